/*
 * Turns two picked cells into the selection region of the owner's bitmap and derives the mask and
 * bounds from it. Both setters go through SetCellRegion, which changes the bitmap first and then
 * hands the region it reads back to BuildMask; UndoRegion follows the same path with the newest
 * history entry. Setting a region saves nothing by itself, so PushRegion has to run before the
 * change that is to be undone. Dropping the mask leaves Bounds and LargeRegion at their last
 * values, so a null Mask is the sign that they are stale.
 */
#include "WorkArea.h"

#include "Configuration.h"
#include "IniFile.h"

#include <algorithm>
#include <array>

namespace {

// Region data of the drawing interface: a header, then one record per
// rectangle. Regions above this need the large-region handling.
constexpr int64_t kRegionHeaderBytes = 32;
constexpr int64_t kRegionRectBytes = 16;
constexpr int64_t kLargeRegionBytes = 4000;

// Picture rows to stored rows: a bottom-up bitmap keeps its top row last.
QRect PictureToStored(const TMorvatBitmap& bitmap, const QRect& rect) {
    if (!bitmap.BottomUp) return rect;
    // QRect::bottom() is the last row inside, hence the extra 1: in a bitmap of height 100,
    // picture rows 10 to 19 become stored rows 80 to 89.
    return QRect(rect.left(), bitmap.Height - 1 - rect.bottom(), rect.width(), rect.height());
}

} // namespace

int64_t RegionDataSize(const QRegion& region) {
    return kRegionHeaderBytes + kRegionRectBytes * int64_t(region.rectCount());
}

QRect CellRect(QPoint a, QPoint b) {
    const int left = std::min(a.x(), b.x()), top = std::min(a.y(), b.y());
    const int right = std::max(a.x(), b.x()) + 1, bottom = std::max(a.y(), b.y()) + 1;
    // This QRect constructor takes inclusive corners, so the 1 added above comes off again. Cells
    // (5,2) and (3,2) give left 3, width 3, height 1.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int32_t WorkAreaUndoLimit() {
    const TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("status.ini")));
    return ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("MaxUndo"), 5);
}

TPWorkArea::TPWorkArea(TMorvatBitmap** ownerBitmap) : ownerBitmap_(ownerBitmap) {}

TPWorkArea::~TPWorkArea() {
    FreeMask();
    ClearHistory();
}

void TPWorkArea::FreeMask() {
    Mask.reset();
}

void TPWorkArea::ClearHistory() {
    while (!History.empty())
        History.pop_back();
}

bool TPWorkArea::BuildMask(const QRegion* region) {
    FreeMask();
    if (!region) return true;
    // 248 rectangles need exactly 4000 bytes and still count as small; the 249th makes the region
    // large.
    LargeRegion = RegionDataSize(*region) > kLargeRegionBytes;
    Bounds = region->boundingRect();
    // Mask pixel (0,0) stands for the top-left of Bounds, so the region is moved there before the
    // fill.
    const QRegion local = region->translated(-Bounds.topLeft());

    auto mask = std::make_unique<TMorvatBitmap>();
    const TMorvatBitmap* owner = OwnerBitmap();
    bool made;
    if (owner && owner->BitsPerPixel == 8) {
        std::array<RGBQUAD, 256> grey;
        for (int i = 0; i < 256; ++i)
            grey[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        made = mask->Create(Bounds.width(), Bounds.height(), 8, grey.data());
    } else {
        made = mask->Create(Bounds.width(), Bounds.height(), 1, nullptr);
    }
    if (!made) return false;
    // Black everywhere (the new pixels are zero), white inside the region.
    TKitBitmap* kit = mask->GetHandle();
    // The region confines the white fill to its own shape, and is freed afterwards because the
    // mask itself carries no selection.
    KitSetRegion(*kit, local, krmSet);
    KitFill(*kit, 0x00FFFFFF);
    KitFreeRegion(*kit);
    Mask = std::move(mask);
    return true;
}

void TPWorkArea::FreeRegion(bool clearHistory) {
    TMorvatBitmap* bitmap = OwnerBitmap();
    if (bitmap && bitmap->HasPixels() && bitmap->HasRegion()) bitmap->FreeRegion();
    BuildMask(nullptr);
    if (clearHistory) ClearHistory();
}

bool TPWorkArea::PushRegion() {
    TMorvatBitmap* bitmap = OwnerBitmap();
    if (!bitmap || !bitmap->HasPixels() || !bitmap->HasRegion()) return true;
    History.push_back(*bitmap->GetRegion(false));
    // A negative limit is raised to 0 before the cast, which would otherwise make it huge and the
    // history unbounded. With 0 the region just pushed is dropped at once.
    const size_t limit = size_t(std::max(Limit, 0));
    while (History.size() > limit)
        History.erase(History.begin());
    return true;
}

void TPWorkArea::UndoRegion() {
    TMorvatBitmap* bitmap = OwnerBitmap();
    if (History.empty() || !bitmap || !bitmap->HasPixels()) return;
    bitmap->SetRegion(History.back(), krmSet);
    // The mask follows what the bitmap now reports. The region being replaced is not saved, so
    // this step has no redo.
    const std::optional<QRegion> now = bitmap->GetRegion(false);
    BuildMask(now ? &*now : nullptr);
    History.pop_back();
}

void TPWorkArea::SetCellRegion(TMorvatBitmap* bitmap, bool ellipse, QPoint a, QPoint b) {
    if (!bitmap || !bitmap->HasPixels()) return;
    const QRect rect = PictureToStored(*bitmap, CellRect(a, b));
    TKitBitmap* kit = bitmap->GetHandle();
    if (ellipse)
        KitSetEllipseRegion(*kit, rect, krmSet);
    else
        KitSetRectRegion(*kit, rect, krmSet);
    const std::optional<QRegion> now = bitmap->GetRegion(false);
    BuildMask(now ? &*now : nullptr);
}

void TPWorkArea::SetShapeRegion(TMorvatBitmap* bitmap, bool ellipse, QPoint a, QPoint b) {
    SetCellRegion(bitmap, ellipse, a, b);
}

void TPWorkArea::SetRectRegion(TMorvatBitmap* bitmap, QPoint a, QPoint b) {
    SetCellRegion(bitmap, false, a, b);
}

QRect TPWorkArea::RemoveRegion(QRegion* out) {
    TMorvatBitmap* bitmap = OwnerBitmap();
    if (!bitmap || !bitmap->HasRegion()) return QRect();
    // The copy outlives the bitmap's own region and still supplies the bounds after the removal.
    const QRegion region = *bitmap->GetRegion(true);
    if (out) *out = region;
    BuildMask(nullptr);
    return region.boundingRect();
}
