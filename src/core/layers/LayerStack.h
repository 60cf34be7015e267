#pragma once
// A stack of layers of one size and depth, the engine under the layered
// view. Exactly one layer, the active one, keeps its pixels in memory; every
// other layer rests in a file of its own (see LayerTemp.h) and is read only
// while an operation needs it. The stack keeps the composites of the visible
// layers under and over the active one, so that a view shows the whole stack
// by combining three pictures.
//
// Masks: all bits set (palette index 255 at 8 bits, white at 1 bit) is
// transparent, 0 is opaque. Layers combine bit by bit:
// C := (C AND mask) OR (NOT mask AND image). Layer 0 has no mask and is
// copied.
#include "MorvatBitmap.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// The version of the embedding file from which layer names are UTF-16.
inline constexpr int kLayerStreamUnicodeVersion = 302;
// A stack of this many layers takes no further layer by any road (add,
// insert, copy; the user is told), and a stream declaring more is not read.
inline constexpr int kMaxLayers = 99;
// A palette index of an 8-bit fill colour.
inline constexpr uint32_t PaletteIndex(uint8_t i) {
    return 0x01000000u | i;
}

// A rectangle as the layered views take it: left and top inclusive, right
// and bottom exclusive.
struct TLayerRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TLayerRect&) const = default;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

class TPLayer {
public:
    explicit TPLayer(bool hasMask);
    TPLayer(const QString& name, const QString& tempPath, bool hasMask);
    TPLayer(const TPLayer&) = delete;
    TPLayer& operator=(const TPLayer&) = delete;
    // Deletes the layer's file.
    ~TPLayer();

    uint8_t HasMask = 0;
    QString Name;
    QString TempPath;
    uint8_t Visible = 1;
    std::unique_ptr<TMorvatBitmap> Image;
    std::unique_ptr<TMorvatBitmap> Mask; // present when HasMask is 1
    std::unique_ptr<TMorvatBitmap> Preview;

    // The pixel record: width, height, depth, image block, mask block. A
    // read builds new pictures and takes them only when the whole record
    // was good, so a failed read leaves the layer's pixels as they were.
    bool ReadPixels(QIODevice& file, const RGBQUAD* palette);
    bool WritePixels(QIODevice& file) const;
    bool WritePixelsRect(QIODevice& file, const TLayerRect& rect) const;
    bool LoadFromTemp(const RGBQUAD* palette);
    // Writes the file and releases the pixels; on failure they stay.
    bool SaveToTemp();
    void ReleasePixels();
    // Stretches the image, or a rectangle of it (all zeros: the whole), onto
    // the 500 x 500 preview.
    void UpdatePreview(const RGBQUAD* palette, const TLayerRect& rect);
};

// How a view composes: by the library's software raster copy (four raster
// operations per masked layer), or by the kit's blits, where a masked layer
// takes one pass over each row. Both give the same pixels.
enum class TComposePath { Software, Blit };

// Which pixels a fill takes (image row, mask row or null, column), and how
// it paints one (image row, column).
using TFillTest = std::function<bool(uint8_t* row, uint8_t* maskRow, int32_t x)>;
using TFillPaint = std::function<void(uint8_t* row, int32_t x)>;

class TLayerStack {
public:
    // One layer named "Background" without a mask, active, without pixels.
    TLayerStack();
    TLayerStack(const TLayerStack&) = delete;
    TLayerStack& operator=(const TLayerStack&) = delete;
    ~TLayerStack();

    uint8_t BackRequests = 0;
    int32_t ActiveIndex = -1;
    uint32_t BackgroundColor = 0; // COLORREF
    std::unique_ptr<TMorvatBitmap> Below;
    std::unique_ptr<TMorvatBitmap> Above;
    std::unique_ptr<TMorvatBitmap> AboveMask;
    TMorvatBitmap* Shown = nullptr;      // the active layer's image
    TMorvatBitmap* ActiveMask = nullptr; // the active layer's mask
    uint8_t ActiveVisible = 1;
    uint8_t Activated = 1;
    std::array<RGBQUAD, 256> Palette{};
    std::vector<std::unique_ptr<TPLayer>> Layers;
    // The background image while activated with requests, or the cached view
    // picture while deactivated.
    std::unique_ptr<TMorvatBitmap> Extra;
    // Told whenever the shown bitmap becomes another layer's image.
    std::function<void(TMorvatBitmap*)> OnChangeBitmap;

    int32_t Count() const { return static_cast<int32_t>(Layers.size()); }
    bool ValidIndex(int32_t index) const { return index >= 0 && index < Count(); }

    // ---- the stack and its file
    bool Create(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t backgroundColor,
                const RGBQUAD* palette);
    bool ChangeBitmap(TPLayer& layer);
    void CopyRGN(TPLayer& layer);
    void SetIndex(int32_t index);
    // The image of a layer, read from its file when not active; null for an
    // index outside the stack.
    TMorvatBitmap* GetLayerBitmap(int32_t index, TMorvatBitmap** mask);
    void SetLayerBitmap(int32_t index);
    bool SaveToLayerFile(QIODevice& file);
    bool SaveToLayerFile(QIODevice& file, const TLayerRect& rect);
    // Replaces the stack only when the whole stream was good; otherwise the
    // stack stays as it was and false is returned.
    bool LoadFromLayerFile(QIODevice& file, int version, const RGBQUAD* palette);

    // ---- layer operations
    bool MakeBeforeBitmap();
    bool AddLayer(const QString& name, int32_t width, int32_t height, uint16_t bitsPerPixel,
                  uint32_t color, const RGBQUAD* palette);
    bool InsertLayer(const QString& name, int32_t width, int32_t height, uint16_t bitsPerPixel,
                     uint32_t color, const RGBQUAD* palette);
    bool CopyLayer(const QString& name);
    void DeleteLayer();
    void ExchangeLayer(int32_t a, int32_t b);
    void StartLayerVisibleChange(int32_t index, bool visible);
    void LayerVisibleChange(int32_t index, bool visible);
    void EndOfLayerVisibleChange(int32_t index, bool visible);
    void ResizeLayer(int32_t width, int32_t height, uint32_t color);
    void ResizeStretchLayer(int32_t width, int32_t height);
    void ChangeRGBColors(const RGBQUAD* palette);
    void RearrangeColors(const RGBQUAD* palette);
    void SetBackgroundColor(uint32_t color, const RGBQUAD* palette);

    // ---- merging, composition, background, activation
    bool MergeVisibleLayer();
    bool FlattenLayer();
    // The whole stack as one new picture; null on failure.
    std::unique_ptr<TMorvatBitmap> Composition();
    // The composite of the image rectangle (x, y, width, height); sub, when
    // given, draws the floating picture over the active layer.
    std::unique_ptr<TMorvatBitmap> ComposeView(int32_t x, int32_t y, int32_t width, int32_t height,
                                               TComposePath path,
                                               const std::function<void(TMorvatBitmap&)>& sub = {});
    bool MakeBackGround();
    bool IsBack() const;
    bool InitBackGround();
    bool InitBackGround(uint8_t requests);
    void ExitBackGround(uint8_t requests);
    // makePicture builds the cached view picture into Extra while the
    // layers are still in memory; false leaves everything as it was.
    bool Deactivate(const std::function<bool()>& makePicture);
    bool Activate();

    // ---- seed fills over the active layer
    void FloodFill(int32_t x, int32_t y, const TFillTest& test, const TFillPaint& fill,
                   TLayerRect& changed, const TLayerRect* limit);
    bool FloodFillMask(int32_t x, int32_t y, const TFillTest& test, const TFillPaint* fill,
                       TLayerRect& changed, TMorvatBitmap* visited, const TLayerRect* limit);

private:
    TPLayer* Active() { return ValidIndex(ActiveIndex) ? Layers[ActiveIndex].get() : nullptr; }
    // False, after telling the user, when the stack holds kMaxLayers.
    bool RoomForLayer() const;
    bool NewLayerPixels(TPLayer& layer, int32_t width, int32_t height, uint16_t bitsPerPixel,
                        uint32_t color, const RGBQUAD* palette);
    void AfterChange();
    void FreeComposites();
    // Builds the full-size composite of the given layers (in index order) into
    // a new picture, and their combined mask when mask is given.
    bool ComposeLayers(const std::vector<int32_t>& indices, bool withMask,
                       std::unique_ptr<TMorvatBitmap>& image, std::unique_ptr<TMorvatBitmap>& mask);
    void RemoveLayersExcept(const std::vector<int32_t>& removed);
    // The work picture of the composites, kept with them.
    std::unique_ptr<TMorvatBitmap> work_;
};

// Combines image through mask into c at (0, 0) over width x height, reading
// image and mask at (sx, sy); t is the work picture, as large as c.
bool CombineThroughMask(TMorvatBitmap& c, TMorvatBitmap& t, TMorvatBitmap& image,
                        TMorvatBitmap& mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                        TComposePath path);
