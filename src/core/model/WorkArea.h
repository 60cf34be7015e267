#pragma once
// The work area: the editing region of a picture, held as the selection
// region of the owner's bitmap. It sets the region from two cells as a
// rectangle or an ellipse, takes it away, keeps a bounded history of earlier
// regions for undo, and keeps a mask and the bounds of the region for the
// editors that work pixel by pixel.
//
// The region, the bounds and the mask are in stored rows, as the bitmap
// holds them. Cells given to SetShapeRegion and SetRectRegion are picture
// cells as the views report them (rows from the top of the picture shown);
// for a bottom-up bitmap they are turned into stored rows here.
#include "MorvatBitmap.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

class TPWorkArea {
public:
    // The owner keeps its bitmap pointer at this address, so a bitmap the
    // owner replaces is the one acted on.
    explicit TPWorkArea(TMorvatBitmap** ownerBitmap);
    ~TPWorkArea();
    TPWorkArea(const TPWorkArea&) = delete;
    TPWorkArea& operator=(const TPWorkArea&) = delete;

    void FreeMask();
    // Deletes every saved region, newest first.
    void ClearHistory();
    // Builds the mask of a region (none: no mask, true). False, with no
    // mask left, when the mask cannot be made.
    bool BuildMask(const QRegion* region);
    // Takes the region off the owner's bitmap and drops the mask.
    void FreeRegion(bool clearHistory);
    // Saves the bitmap's present region; a bitmap without one saves nothing.
    bool PushRegion();
    // Gives the bitmap back the newest saved region.
    void UndoRegion();
    bool CanUndo() const { return !History.empty(); }
    // The bitmap's region becomes the rectangle (or the ellipse inscribed
    // in it) over the cells from a to b, both corner cells inside.
    void SetShapeRegion(TMorvatBitmap* bitmap, bool ellipse, QPoint a, QPoint b);
    void SetRectRegion(TMorvatBitmap* bitmap, QPoint a, QPoint b);
    // Takes the region away: out (when given) receives a copy; the result
    // is the region's bounds in stored rows, for the owner to repaint, or
    // an empty rectangle when there was no region.
    QRect RemoveRegion(QRegion* out);

    // The owner's bitmap now, or none.
    TMorvatBitmap* OwnerBitmap() const { return ownerBitmap_ ? *ownerBitmap_ : nullptr; }

    // Saved regions, oldest first.
    std::vector<QRegion> History;
    // Bounds of the region the mask was last built from (left, top, right,
    // bottom exclusive as a QRect of that size).
    QRect Bounds;
    // Mask of the current region over the bounds: white inside. 8 bits
    // with a grey palette (inside 255) for an 8-bit owner, else 1 bit.
    std::unique_ptr<TMorvatBitmap> Mask;
    // Most regions the history keeps; the design window sets it from
    // "status.ini" [Window] "MaxUndo".
    int32_t Limit = 0;
    // The region needs more than 4000 bytes of region data.
    bool LargeRegion = false;

private:
    void SetCellRegion(TMorvatBitmap* bitmap, bool ellipse, QPoint a, QPoint b);

    TMorvatBitmap** ownerBitmap_;
};

// Bytes of region data a region needs: a 32-byte header and 16 bytes per
// rectangle.
int64_t RegionDataSize(const QRegion& region);
// The rectangle spanned by two cells, both inside (right and bottom
// exclusive).
QRect CellRect(QPoint a, QPoint b);
// The history depth of the design window: "status.ini" [Window] "MaxUndo"
// in the module's configuration folder, 5 when missing.
int32_t WorkAreaUndoLimit();
