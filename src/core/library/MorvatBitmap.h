#pragma once
// The raster of the whole program: design canvases, warp and weft bars,
// thumbnails, masks and undo snapshots are TMorvatBitmap objects over one
// kit bitmap each. The class keeps mirrors of the size and depth, one row
// buffer for row-by-row access, a selection region that survives drawing, a
// change notification for the views, and moves whole pictures to and from
// blocks, tiled streams and image files.
//
// Rows are stored rows: with BottomUp set, stored row 0 is shown at the
// bottom of the picture; rectangles, regions and pixels address stored rows.
// Rectangles are QRect (left, top, width, height).
#include "ImagingKit.h"

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// The virtual operations every bitmap of the program offers; the base does
// nothing and answers false or null.
class QuilbaBitmap {
public:
    QuilbaBitmap() = default;
    QuilbaBitmap(const QuilbaBitmap&) = delete;
    QuilbaBitmap& operator=(const QuilbaBitmap&) = delete;
    virtual ~QuilbaBitmap() = default;

    virtual void SetBottomUp(bool) {}
    virtual void SetBitsPerPixel(uint16_t) {}
    virtual bool Create(int32_t, int32_t, uint16_t, const RGBQUAD*) { return false; }
    virtual void GetColors(int, int, RGBQUAD*) {}
    virtual void SetColors(int, int, const RGBQUAD*) {}
    virtual bool LoadFromFile(const QString&) { return false; }
    virtual TKitDC* GetDC() { return nullptr; }
    virtual void ReleaseDC(TKitDC*) {}
    virtual TKitBitmap* GetHandle() { return nullptr; }

    // Mirrors of the kit bitmap, read by everyone and set only by the class.
    // BitsPerPixel may hold the depth to create at while there are no pixels.
    bool BottomUp = false;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitsPerPixel = 0;
    // Called after the size, depth or orientation changed.
    std::function<void()> OnChange;

protected:
    TKitBitmap Handle;
    bool DCOut = false;
};

class TMorvatBitmap : public QuilbaBitmap {
public:
    TMorvatBitmap() = default;
    ~TMorvatBitmap() override;

    // Resolution of the last image file loaded.
    int32_t Dpi = 0;

    // ---- lifetime and state
    void SetBottomUp(bool bottomUp) override;
    void SetBitsPerPixel(uint16_t bits) override;
    // New zero-filled pixels; at 8 bits with a table its 256 entries become
    // the palette.
    bool Create(int32_t width, int32_t height, uint16_t bitsPerPixel,
                const RGBQUAD* colorTable) override;
    // Ends row access, drops the region and any context still out, frees
    // the pixels.
    void FreeBitmap();
    TKitBitmap* GetHandle() override;
    const TKitBitmap& Kit() const { return Handle; }
    bool HasPixels() const { return Handle.Allocated; }
    int32_t GetBytesPerLine() const { return Handle.BytesPerLine; }

    // ---- row access through the one row buffer
    bool BeginAccess();
    void EndAccess();
    // The row buffer holding stored row y; valid between begin and end. A
    // depth or size change inside the access gives a new buffer.
    uint8_t* GetRow(int32_t y);
    // Writes the row buffer back to stored row y.
    void PutRow(int32_t y);
    int32_t GetAccessCount() const { return AccessCount; }
    bool HasRowBuffer() const { return RowBuffer != nullptr; }

    // ---- direct access for pixel loops: stored row y in place, no copy
    uint8_t* ScanLine(int32_t y) const { return Handle.Row(y); }
    // The stored rows as a QImage over the same memory (see KitImage). Take
    // it anew after any call that may replace the pixels (create, depth and
    // size changes, whole-picture reads and loads).
    QImage Image() const { return KitImage(Handle); }

    // ---- depth, orientation, size
    bool ChangeDepth(uint16_t bits, int flags, RGBQUAD* colorTable, int colorCount);
    bool Resize(int32_t width, int32_t height);
    bool ResizeCanvas(int32_t width, int32_t height, uint32_t fillColor);

    // ---- colours and pixels
    void GetColors(int first, int count, RGBQUAD* table) override;
    void SetColors(int first, int count, const RGBQUAD* table) override;
    uint32_t GetPixel(int32_t x, int32_t y);

    // ---- drawing contexts: one at a time
    TKitDC* GetDC() override;
    void ReleaseDC(TKitDC* dc) override;
    // A painter with a black pen of width 1, a white brush and an 8-point
    // font; null while a context is out.
    QPainter* GetCanvas();
    void ReleaseCanvas(QPainter* canvas);

    // ---- selection region
    // The region in bitmap pixels, taken off the bitmap when remove is set;
    // nothing when the bitmap has none.
    std::optional<QRegion> GetRegion(bool remove);
    void SetRegion(const QRegion& region, int mode);
    void FreeRegion();
    bool HasRegion() const { return Handle.Region.has_value(); }

    // ---- drawing between bitmaps; the selection region is kept
    bool Assign(TMorvatBitmap& source, uint32_t rop);
    bool CopyRect(int32_t x, int32_t y, int32_t width, int32_t height, TMorvatBitmap& source,
                  int32_t sx, int32_t sy, uint32_t rop);
    bool CopyFrom(TMorvatBitmap& source, int32_t sx, int32_t sy, uint32_t rop);
    bool Draw(int32_t x, int32_t y, TMorvatBitmap& source, uint32_t rop);
    // A COLORREF, or 0x01000000 + i for palette entry i of an 8-bit bitmap.
    void FillRect(uint32_t color, const QRect& rect);
    bool RopCopyRect(int32_t x, int32_t y, int32_t width, int32_t height, TMorvatBitmap& source,
                     int32_t sx, int32_t sy, uint32_t rop);

    // ---- whole pictures
    // Rows stride bytes apart; with bottomUp the buffer's first row is the
    // last stored row. Each row moves min(stride, bytes per line) bytes.
    void PutRows(const uint8_t* buffer, int64_t stride, bool bottomUp);
    void GetRows(uint8_t* buffer, int64_t stride, bool bottomUp) const;
    // The part of each row inside the rectangle, packed from the buffer
    // row's first byte.
    bool GetRectRows(uint8_t* buffer, int64_t stride, const QRect& rect) const;
    // Stored row length of a rectangle's rows in WriteCompressedRect.
    int32_t RectRowLength(int32_t width) const;
    // One block of all rows; a failed read leaves the rows unchanged. The
    // rows arrive in new pixel memory.
    bool ReadCompressed(QIODevice& file, int packing);
    bool WriteCompressed(QIODevice& file, int packing) const;
    bool WriteCompressedRect(QIODevice& file, int packing, const QRect& rect) const;
    // The tiled pixel stream of newer picture containers. The writer puts
    // every tile's pixels in, tiles of tile x tile pixels.
    bool ReadTiled(QIODevice& file, int packing);
    bool WriteTiled(QIODevice& file, int packing, uint32_t tile = 256) const;

    // ---- image files
    bool LoadFromFile(const QString& fileName) override;
    bool LoadImageFile(const QString& fileName);
    bool SaveImageFile(const QString& fileName, int format);
    bool SaveImageFile(const QString& fileName, int format, int quality, int dpi);

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    void ReadBackSize();
    bool FitRowBuffer();

    std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock> RowBuffer;
    uint8_t* Row = nullptr;
    int32_t RowBufferSize = 0;
    int32_t AccessCount = 0;
    std::unique_ptr<TKitDC> dc_;
};
