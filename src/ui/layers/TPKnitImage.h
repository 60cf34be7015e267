#pragma once
// The stitch-grid view: one bitmap pixel per stitch, anchored at the bottom
// left of the control with its vertical position counted from the bottom.
// It owns an array of bitmaps (the picture, the stitch-code map and a third
// of its own size) and shows one of them. At 16 screen pixels a stitch,
// while the stitch-code map is shown, it paints the picture with the
// stitch symbols inverted over it, taken from a one-bit mark bitmap at 16
// pixels a stitch.
#include "TPImage.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>
#include <vector>

// One stitch symbol: a one-bit picture whose width + 1 and height + 1 pixels
// are copied into the marks (white is ink).
struct TPStitchData {
    TMorvatBitmap Picture;
};

// A cell of the stitch-code map.
inline constexpr uint8_t kStitchCodeBits = 0x3F;
inline constexpr uint8_t kStitchAlternate = 0x40; // code 1: entry 1 instead of 0
inline constexpr uint8_t kStitchCovered = 0x80;   // under the symbol of a cell to its left
inline constexpr int32_t kStitchCell = 16;

class TPKnitImage : public TPImage {
    Q_OBJECT
public:
    explicit TPKnitImage(QWidget* parent = nullptr);
    ~TPKnitImage() override;

    std::unique_ptr<TMorvatBitmap> MarkBitmap;
    int32_t SourceRow = 0;    // the first bitmap row shown at the top
    int32_t PaintOffsetY = 0; // screen rows above the picture
    int32_t ArrayCount() const { return static_cast<int32_t>(array_.size()); }
    int32_t ArrayIndex() const { return index_; }
    bool OwnsArray() const { return !array_.empty(); }
    TMorvatBitmap* Element(int32_t i) {
        return i >= 0 && i < ArrayCount() ? array_[i].get() : nullptr;
    }
    QColor MarkColor = Qt::black;

    bool SetArrayCount(int32_t count);
    void SetArrayIndex(int32_t index);
    void SetBitmap(TMorvatBitmap* bitmap);
    bool Create(int32_t width, int32_t height, int32_t width2, int32_t height2,
                const RGBQUAD* palette);
    void SetStitch(const std::vector<const TPStitchData*>* table);
    void SetMarkColor(const QColor& color);
    void SetCrossPos(QPoint point);
    void ChangeRGBColors(const RGBQUAD* palette);
    bool StitchMode();

    // ---- painting: pictures of the control as the paints draw them
    QImage PaintBottom();
    // Draws the view's part of a bitmap rectangle (right and bottom
    // exclusive) on the control picture; false when nothing was drawn.
    bool RectPaint(const QRect& rect);
    // The repaint while an edit is under way: the rectangle grown by one
    // stitch, with edit drawing the preview at bitmap scale (painter, bitmap
    // x and y of its top left) before the one stretch to the control.
    bool RectEditPaint(const QRect& rect,
                       const std::function<void(QPainter&, int32_t x, int32_t y)>& edit);
    QImage FullViewPaint(int32_t n, int32_t d);
    // Advances the moving outline of the selection region and repaints it.
    void OutlineBitmapRgn(bool byKit);
    const QImage& ControlPicture() const { return picture_; }

    // ---- marks (none repaints)
    bool CreateMark();
    bool SetMark();
    bool SetMark(const QRect& cells);
    bool DrawMark(int32_t x, int32_t y, int32_t code);
    bool ClearMark(int32_t x, int32_t y, int32_t w, int32_t h);

    int32_t BitmapToCanvasX(int32_t x);
    int32_t BitmapToCanvasY(int32_t y);
    int32_t CanvasToBitmapX(int32_t x);
    int32_t CanvasToBitmapY(int32_t y);

    bool PositionChange() override;
    void PropertyChange() override;

protected:
    void Paint(QPainter& painter, const QRegion& dirty) override;
    QPoint ConvertMouse(QPoint point) override;
    QRect BitmapRectToControl(const QRect& pictureRect) override;

private:
    // A part of the shown bitmap: the source rectangle, its drawn size and,
    // for the grid and the marks, the origin (ox, oy) in the rows of a
    // bitmap refHeight rows high (a parent's bitmap while following one).
    struct Part {
        int32_t sx = 0, sy = 0, srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        int32_t ox = 0, oy = 0, refHeight = 0;
    };
    enum class Marks { None, Invert };
    void Show(TMorvatBitmap* bitmap);
    // Sets the grid and mark origin of a part whose top left lies l, t
    // bitmap pixels into the view.
    void PlaceOrigin(Part& part, int32_t l, int32_t t);
    // A bitmap rectangle clipped and rounded to the view; false when
    // nothing of it shows.
    bool RectPart(const QRect& rect, Part& part, QPoint& at);
    // The source rectangle stretched to dstW x dstH, with mask, preview,
    // grid, cross line and marks; at is its place on the control.
    QImage Compose(const Part& part, QPoint at, bool events, Marks marks,
                   const std::function<void(QPainter&, int32_t, int32_t)>& edit = {});
    void DrawGrid(QPainter& painter, const Part& part);
    void DrawCross(QPainter& painter, QPoint origin, const Part& part);
    bool ParentGrid() const { return ParentImage ? ParentImage->Grid : Grid; }
    // Draws the part's picture on the control picture at its place.
    void Put(const QImage& image, QPoint at);
    bool MarkInk(const Part& part, int32_t x, int32_t y) const;
    void CopyPicture(const TPStitchData& entry, int32_t x, int32_t y);
    void Blacken(int32_t x, int32_t y, int32_t w, int32_t h);
    void MarksFromRow(int32_t y, int32_t from, int32_t to, bool clearFirst);

    std::vector<std::unique_ptr<TMorvatBitmap>> array_;
    int32_t index_ = 0;
    const std::vector<const TPStitchData*>* stitches_ = nullptr;
    QImage picture_;
    // The part of the control picture a partial repaint drew and that the
    // next paint shows as it stands.
    QRegion drawn_;
};
