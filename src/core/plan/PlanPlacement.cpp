// Yarn placement, the yarn walk with its yarn count, the yarn pictures at a
// resolution and the yarn painters that copy one line of a yarn picture
// across the yarn into a layer, a strip map or a strip bitmap.
#include "PlanInternal.h"

#include "Tclrutil.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Placement

bool TPlan::GetYarnPlacement(YarnPlacement& placement, int side, int32_t rowIndex) {
    // Pitch and count are cleared first, so a return of true with yarnCount 0 means the row lays
    // nothing, while false means a yarn row whose group or pitch can't be used. The other fields
    // may still hold the previous row's values, so check yarnCount before reading them.
    placement.pitch = 0.0;
    placement.yarnCount = 0;
    const TYarnRowList& rows = SideRows(side);
    if (rowIndex < 0 || size_t(rowIndex) >= rows.size()) return true;
    const YarnArrayRow& row = rows[size_t(rowIndex)];
    if (row.ThreadCount <= 0) return true;
    const int code = row.YarnCode;
    if (code == 0) return true;
    // Yarn codes count from one, eight colourways to a slot: code 11 gives 10, so slot 1 and
    // colourway 2.
    placement.slot = (code - 1) >> 3;
    placement.colourway = (code - 1) & 7;
    const TYarnData* yarn = SlotYarn(yarnArrange.get(), placement.slot);
    if (!yarn) return true;
    const TYarnChoice& choice = yarnArrange->Slots[size_t(placement.slot)];
    // An undyed yarn takes its colours from the colourway, which is dereferenced for grades at the
    // end, so it must exist here. A dyed yarn carries its colours in the picture and passes
    // without one.
    if (!yarn->Dyed && !choice.HasColorway(placement.colourway)) return true;
    // A yarn whose picture is missing or shorter than its sizes lays nothing.
    if (!YarnPictureUsable(*yarn)) return true;
    // A missing group is an error, unlike the empty cases above: false makes TYarnWalk set failed
    // and stop.
    const YarnTableRec* group = RowGroupRec(side, rowIndex);
    if (!group) return false;

    const int32_t core = yarn->CoreThickness;
    // This branch uses the picture at its stored size, whatever dpi is, and may narrow the core to
    // the pitch.
    if (oldFileFlag || option.modeFlag) {
        placement.imageWidth = yarn->StripWidth;
        placement.imageHeight = yarn->StripHeight;
        placement.coreWidth = core;
        // Half of the rows outside the core, rounded down: 20 rows with a core of 12 leave 4 on
        // each side. It is taken before the core may be narrowed below, so it keeps describing the
        // whole picture.
        placement.hairRows = (placement.imageHeight - placement.coreWidth) >> 1;
        placement.dyed = yarn->Dyed ? 1 : 0;
        double pitch;
        int64_t count;
        if (option.exactColor) {
            pitch = group->yarnPx;
            // Written as a negated comparison so that a NaN pitch is refused along with one that
            // is too small. The division in the next step relies on it.
            if (!(pitch >= kMinPitch)) return false;
            // The count comes from the stripe width here, not from ThreadCount, and is rounded to
            // the nearest whole yarn: a width of 2 at pitch 7 gives 320 / 7 + 0.5 = 46.2, so 46
            // yarns.
            count = TruncToInt64(160.0 * row.StripeWidth / pitch + 0.5);
        } else {
            pitch = double(group->stripePx) / double(row.ThreadCount);
            if (!(pitch >= kMinPitch)) return false;
            count = row.ThreadCount;
        }
        const double g = pitch - placement.coreWidth;
        if (g > 0) {
            double play = (placement.coreWidth / g) * g;
            if (placement.coreWidth < play) play = placement.coreWidth;
            placement.play = play;
        } else {
            // The core is as wide as the pitch or wider, so play becomes zero or negative and the
            // core is cut to the pitch rounded up: core 10 at pitch 7.5 gives play -2.5 and core
            // 8.
            placement.play = g;
            placement.coreWidth = ClampInt32(CeilToInt64(pitch));
        }
        placement.pitch = pitch;
        placement.yarnCount = ClampInt32(std::max<int64_t>(count, 0));
        placement.shift = 0;
        placement.pixels = yarn->Pixels.data();
        placement.pictureWidth = yarn->StripWidth;
        placement.pictureHeight = yarn->StripHeight;
    } else {
        // A yarn without a core has no height at any resolution.
        if (core <= 0) return true;
        // The factor 0.00625 is 1/160, so sizes scale by dpi / 160. Width is cut down while the
        // core is rounded up, and MakeSlotImage must use the same formulas and rounding: if they
        // differ, the size check below misses and the picture is resampled on every call.
        placement.imageWidth = ClampInt32(TruncToInt64(yarn->StripWidth * double(dpi) * 0.00625));
        placement.coreWidth =
            dpi == kBaseDpi
                ? core
                : ClampInt32(CeilToInt64(double(dpi) * PositiveOrZero(yarn->Thickness) * 0.00625));
        // The height follows the rounded core, not dpi, which keeps the proportion of hair to
        // core: 24 rows with core 12 become 36 when the core becomes 18. The product is taken in
        // 64 bits before dividing.
        placement.imageHeight =
            ClampInt32(int64_t(yarn->StripHeight) * int64_t(placement.coreWidth) / core);
        placement.hairRows = (placement.imageHeight - placement.coreWidth) >> 1;
        placement.dyed = yarn->Dyed ? 1 : 0;
        const double pitch = double(group->stripePx) / double(row.ThreadCount);
        if (!(pitch >= kMinPitch)) return false;
        placement.pitch = pitch;
        placement.yarnCount = row.ThreadCount;
        const double density = PositiveOrZero(row.DensityPerInch);
        // Distance between yarns in pixels from the density, rounded up. At 240 dpi and 20 per
        // inch it is 12, so a core of 9 gets a shift of 3 and a core of 15 gets none. Zero density
        // gives no shift.
        const int64_t spacing = density > 0 ? CeilToInt64(double(dpi) / density) : 0;
        const int64_t shift = placement.coreWidth < spacing ? spacing - placement.coreWidth : 0;
        // The shift is stored in 16 bits, so it is capped before the cast to keep a very low
        // density from wrapping it.
        placement.shift = static_cast<int16_t>(std::min<int64_t>(shift, INT16_MAX));
        // Room is measured with the unscaled core and 160 rather than dpi, so the choice to allow
        // play is the same at every resolution. Density 20 with core 6 leaves 8 - 6 = 2 and allows
        // it; core 7 leaves 1 and does not.
        const double room = density > 0 ? std::ceil(160.0 / density) - core : 0.0;
        double play = room > 1.0 ? double(placement.shift) : 0.0;
        if (play > 0) {
            play = (placement.coreWidth / play) * play;
            if (placement.coreWidth < play) play = placement.coreWidth;
        }
        placement.play = play;
        if (dpi == kBaseDpi) {
            placement.pixels = yarn->Pixels.data();
            placement.pictureWidth = yarn->StripWidth;
            placement.pictureHeight = yarn->StripHeight;
        } else {
            // Any other resolution reads the picture resampled to it, whose
            // sizes are the placement's, so no painter reads past it.
            const TSlotImage* image = slotImages[size_t(placement.slot)].get();
            // The cached picture serves only if its resolution and both sizes match; otherwise it
            // is rebuilt on demand and the pointer fetched again, because MakeSlotImage replaces
            // the object.
            if (!image || image->dpi != dpi || image->width != placement.imageWidth ||
                image->height != placement.imageHeight) {
                if (!MakeSlotImage(placement.slot, dpi)) {
                    // Pitch and count were already filled in, so they are taken back: a picture
                    // that can't be made leaves an empty row and does not fail the walk.
                    placement.pitch = 0.0;
                    placement.yarnCount = 0;
                    return true;
                }
                image = slotImages[size_t(placement.slot)].get();
            }
            // The pixels are borrowed from the slot image. Another MakeSlotImage for this slot
            // frees them, so a placement must not be used across such a call.
            placement.pixels = image->pixels.data();
            placement.pictureWidth = image->width;
            placement.pictureHeight = image->height;
        }
    }
    // The phase runs over the picture's own columns only.
    placement.imageWidth = std::min(placement.imageWidth, placement.pictureWidth);
    // A narrow picture at a low resolution can shrink to no columns, for example 3 * 40 / 160 cut
    // down to 0. Rows that lay yarn thus have at least one column for the phase to wrap in.
    if (placement.imageWidth <= 0) {
        placement.pitch = 0.0;
        placement.yarnCount = 0;
        return true;
    }
    // Computed after any narrowing of the core, so the part that is kept is the middle: 20 rows
    // with the core cut to 8 start at row 6.
    placement.coreOffset = (placement.imageHeight - placement.coreWidth) >> 1;
    placement.grades = placement.dyed ? nullptr : &*choice.Colorways[size_t(placement.colourway)];
    // The colourway fills bits 8 to 10 and the slot starts at bit 11, leaving the low eight bits
    // zero. Slot 1 with colourway 2 gives 2560.
    placement.code = static_cast<uint16_t>(placement.slot * 2048 + placement.colourway * 256);
    return true;
}

// ---------------------------------------------------------------------------
// Yarn pictures at a resolution

bool TPlan::MakeSlotImage(int slot, int32_t resolution) {
    if (slot < 0 || slot >= kSlotImageCount) return false;
    // The old picture goes first, so any failure below leaves the slot empty instead of holding a
    // picture of another resolution.
    slotImages[size_t(slot)].reset();
    const TYarnData* yarn = SlotYarn(yarnArrange.get(), slot);
    if (!yarn || !YarnPictureUsable(*yarn) || yarn->CoreThickness <= 0 || resolution <= 0)
        return false;
    const int64_t thick = CeilToInt64(PositiveOrZero(yarn->Thickness) * resolution * 0.00625);
    const int64_t width = TruncToInt64(yarn->StripWidth * double(resolution) * 0.00625);
    // A thickness of zero gives height 0, so the row loop does not run and never divides by thick.
    const int64_t height = thick > 0 ? int64_t(yarn->StripHeight) * thick / yarn->CoreThickness : 0;
    const int bytes = yarn->BytesPerPixel();
    if (!PictureSizeAllowed(width, height, bytes)) return false;
    auto image = std::make_unique<TSlotImage>();
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->dpi = resolution;
    image->dyed = yarn->Dyed ? 1 : 0;
    try {
        image->pixels.resize(size_t(width * height * bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The source column depends only on x, so it is worked out once and shared by all rows.
    // Sampling takes the column at or before the exact place: at 320 dpi, column 5 maps to 2.5 and
    // reads 2. The minimum guards the last column.
    std::vector<int32_t> sourceColumn(static_cast<size_t>(width), 0);
    for (int64_t x = 0; x < width; ++x)
        sourceColumn[size_t(x)] = int32_t(
            std::min<int64_t>(TruncToInt64(double(x) * 160.0 / resolution), yarn->StripWidth - 1));
    for (int64_t y = 0; y < height; ++y) {
        // Rows scale by the ratio of the cores, matching the height above: with core 12 and thick
        // 18, row 10 reads row 120 / 18 = 6.
        const int64_t sy =
            std::min<int64_t>(y * yarn->CoreThickness / thick, yarn->StripHeight - 1);
        const uint8_t* from = yarn->Pixels.data() + sy * yarn->StripWidth * bytes;
        uint8_t* to = image->pixels.data() + y * width * bytes;
        if (bytes == 1) {
            for (int64_t x = 0; x < width; ++x)
                to[x] = from[sourceColumn[size_t(x)]];
        } else {
            // Both bytes of a two-byte pixel are copied unchanged from the same source pixel, so
            // no colours are blended.
            for (int64_t x = 0; x < width; ++x) {
                to[2 * x] = from[2 * sourceColumn[size_t(x)]];
                to[2 * x + 1] = from[2 * sourceColumn[size_t(x)] + 1];
            }
        }
    }
    // The picture is stored only once complete, so a slot holds either a full picture or none.
    slotImages[size_t(slot)] = std::move(image);
    return true;
}

// Results are ignored: a slot without a usable yarn simply ends up empty. Pictures held for
// another resolution are dropped too.
void TPlan::MakeYarnImages(int32_t resolution) {
    for (int slot = 0; slot < kSlotImageCount; ++slot)
        MakeSlotImage(slot, resolution);
}

// ---------------------------------------------------------------------------
// Yarn walk

TYarnWalk::TYarnWalk(TPlan& plan, int side, double length)
    : plan_(plan), side_(side), length_(length), walk_(plan.StartWalk(side)) {
    // With any table except Correction, each stripe end is pulled to the sum of stripe widths;
    // with Correction the position is the plain sum of pitches.
    snap_ = plan.CurrentTableKind() != TPlan::TableKind::Correction;
    if (plan.SideRows(side).empty()) {
        done_ = true;
        return;
    }
    if (!plan.GetYarnPlacement(placement, side, walk_.outRow)) {
        failed = true;
        done_ = true;
    }
}

// The end of a stripe, or a row without yarn: on to the next row.
bool TYarnWalk::EndOfStripe() {
    // An empty row has count 0, so this test is false at once and the walk moves on. After a true
    // return the placement belongs to the current row, which may itself be empty.
    if (inStripe_ < placement.yarnCount) return true;
    inStripe_ = 0;
    // Snapping drops the drift between yarns laid and stripe width: 46 yarns at pitch 7 reach 322,
    // but a stripe of 320 starts the next one at 320. It must come before NextArrayRow, which
    // moves walk_ off the finished row.
    if (snap_) {
        sum_ += plan_.WalkStripePx(side_, walk_.outRow);
        p = sum_;
    }
    if (plan_.NextArrayRow(side_, walk_) == 1) {
        done_ = true;
        return false;
    }
    if (walk_.restarts != restarts_) {
        // A whole pass that laid nothing would never move on.
        if (yarnsInPass_ == 0) {
            done_ = true;
            return false;
        }
        // The count starts afresh for each pass over the rows, so the check above judges one pass
        // at a time.
        yarnsInPass_ = 0;
        restarts_ = walk_.restarts;
    }
    if (!plan_.GetYarnPlacement(placement, side_, walk_.outRow)) {
        failed = true;
        done_ = true;
        return false;
    }
    return true;
}

bool TYarnWalk::Next() {
    if (done_) return false;
    // The step past a yarn waits until the following call, so p and placement still describe the
    // yarn just returned while the caller uses them.
    if (laid_) {
        laid_ = false;
        ++inStripe_;
        p += placement.pitch;
        if (!EndOfStripe()) return false;
    }
    for (;;) {
        // A yarn must end strictly before the length: at length 100 and pitch 10 the last one
        // starts at 80, as one at 90 would end exactly on 100. The negated form also ends the walk
        // if a position is NaN.
        if (!(p + placement.pitch < length_)) {
            done_ = true;
            return false;
        }
        if (placement.yarnCount > 0) {
            laid_ = true;
            ++yarnsInPass_;
            return true;
        }
        if (!EndOfStripe()) return false;
    }
}

int32_t TPlan::CountYarns(int side, int32_t length) {
    TYarnWalk walk(*this, side, length);
    int64_t count = 0;
    while (walk.Next())
        ++count;
    // A failed walk gives 0 even if yarns were counted before the failure, so callers can't tell
    // it from a side without yarns.
    return walk.failed ? 0 : ClampInt32(count);
}

// ---------------------------------------------------------------------------
// Painters

namespace {

// The picture column of a line: the phase, kept inside the picture.
inline int32_t LayerColumn(const std::vector<int32_t>& phases, const YarnPlacement& p) {
    if (p.yarnIndex < 0 || size_t(p.yarnIndex) >= phases.size()) return 0;
    const int32_t c = phases[size_t(p.yarnIndex)];
    return (c >= 0 && c < p.pictureWidth) ? c : 0;
}

// Each yarn has its own phase, moved one column per call and wrapped at imageWidth: width 4 runs
// 0, 1, 2, 3, 0. An index outside the buffer is ignored.
inline void AdvancePhase(std::vector<int32_t>& phases, const YarnPlacement& p) {
    if (p.yarnIndex < 0 || size_t(p.yarnIndex) >= phases.size()) return;
    int32_t& c = phases[size_t(p.yarnIndex)];
    if (++c >= p.imageWidth) c = 0;
}

inline int32_t BarColumn(const std::vector<int32_t>& phases, const YarnPlacement& p, int32_t line) {
    if (p.imageWidth <= 0) return 0;
    const int64_t phase =
        (p.yarnIndex >= 0 && size_t(p.yarnIndex) < phases.size()) ? phases[size_t(p.yarnIndex)] : 0;
    int64_t c = (phase + int64_t(line)) % p.imageWidth;
    // The remainder takes the sign of the dividend in C++, so a negative sum is brought back into
    // range: -1 with width 4 becomes 3.
    if (c < 0) c += p.imageWidth;
    return c < p.pictureWidth ? int32_t(c) : 0;
}

inline bool MapReady(const TYarnMap* map) {
    return map && map->Elements() && map->Width() > 0 && map->Height() > 0;
}

} // namespace

// Warp layers: one row of the layer per call.
void TPlan::PutWarpYarn8(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Height() && p.pixels)
        CopyCore<false>(p, LayerColumn(columnBuffer, p), layer->GetPointer(0, line), 1,
                        layer->Width(), p.code);
    // The phase advances even when nothing was drawn, so a skipped line doesn't put the pattern
    // out of step. Call once per yarn and line, in line order.
    AdvancePhase(columnBuffer, p);
}

// Dyed pixels are 16-bit values of their own, so nothing is added to them, where the undyed
// painter adds the slot and colourway code.
void TPlan::PutWarpYarn16(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Height() && p.pixels)
        CopyCore<true>(p, LayerColumn(columnBuffer, p), layer->GetPointer(0, line), 1,
                       layer->Width(), 0);
    AdvancePhase(columnBuffer, p);
}

void TPlan::PutWarpYarnHair8(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Height() && p.pixels) {
        const int32_t c = LayerColumn(columnBuffer, p);
        // Hair is optional: without a usable hair layer, or past its last row, the core is still
        // drawn.
        if (MapReady(hairLayer.get()) && line < hairLayer->Height()) {
            uint16_t* hair = hairLayer->GetPointer(0, line);
            // The hair rows go on both sides of the core, from the same picture column. With 20
            // rows, core 12, 4 hair rows and position 30, rows 0 to 3 go to cells 26 to 29 and
            // rows 16 to 19 to cells 42 to 45.
            CopyHair<false>(p, c, 0, int64_t(p.position) - p.hairRows, hair, 1, hairLayer->Width(),
                            p.code);
            CopyHair<false>(p, c, int64_t(p.imageHeight) - p.hairRows,
                            int64_t(p.position) + p.coreWidth, hair, 1, hairLayer->Width(), p.code);
        }
        CopyCore<false>(p, c, layer->GetPointer(0, line), 1, layer->Width(), p.code);
    }
    AdvancePhase(columnBuffer, p);
}

void TPlan::PutWarpYarnHair16(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Height() && p.pixels) {
        const int32_t c = LayerColumn(columnBuffer, p);
        if (MapReady(hairLayer.get()) && line < hairLayer->Height()) {
            uint16_t* hair = hairLayer->GetPointer(0, line);
            CopyHair<true>(p, c, 0, int64_t(p.position) - p.hairRows, hair, 1, hairLayer->Width(),
                           0);
            CopyHair<true>(p, c, int64_t(p.imageHeight) - p.hairRows,
                           int64_t(p.position) + p.coreWidth, hair, 1, hairLayer->Width(), 0);
        }
        CopyCore<true>(p, c, layer->GetPointer(0, line), 1, layer->Width(), 0);
    }
    AdvancePhase(columnBuffer, p);
}

// Weft layers: one column of the layer per call, the cells a row apart.
void TPlan::PutWeftYarn8(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    // The weft phases live in rowBuffer, apart from the warp's. Stepping by the layer width moves
    // one row down per cell, and kWeftCellBit marks the cells as weft.
    if (MapReady(layer) && line >= 0 && line < layer->Width() && p.pixels)
        CopyCore<false>(p, LayerColumn(rowBuffer, p), layer->GetPointer(line, 0), layer->Width(),
                        layer->Height(), uint16_t(p.code + kWeftCellBit));
    AdvancePhase(rowBuffer, p);
}

void TPlan::PutWeftYarn16(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Width() && p.pixels)
        CopyCore<true>(p, LayerColumn(rowBuffer, p), layer->GetPointer(line, 0), layer->Width(),
                       layer->Height(), 0);
    AdvancePhase(rowBuffer, p);
}

void TPlan::PutWeftYarnHair8(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Width() && p.pixels) {
        const int32_t c = LayerColumn(rowBuffer, p);
        const uint16_t add = uint16_t(p.code + kWeftCellBit);
        if (MapReady(hairLayer.get()) && line < hairLayer->Width()) {
            uint16_t* hair = hairLayer->GetPointer(line, 0);
            // The stride is the hair layer's own width, since a step taken from the other layer
            // would slant the column if their widths differed.
            const int64_t stride = hairLayer->Width();
            CopyHair<false>(p, c, 0, int64_t(p.position) - p.hairRows, hair, stride,
                            hairLayer->Height(), add);
            CopyHair<false>(p, c, int64_t(p.imageHeight) - p.hairRows,
                            int64_t(p.position) + p.coreWidth, hair, stride, hairLayer->Height(),
                            add);
        }
        CopyCore<false>(p, c, layer->GetPointer(line, 0), layer->Width(), layer->Height(), add);
    }
    AdvancePhase(rowBuffer, p);
}

void TPlan::PutWeftYarnHair16(const YarnPlacement& p, TYarnMap* layer, int32_t line) {
    if (MapReady(layer) && line >= 0 && line < layer->Width() && p.pixels) {
        const int32_t c = LayerColumn(rowBuffer, p);
        if (MapReady(hairLayer.get()) && line < hairLayer->Width()) {
            uint16_t* hair = hairLayer->GetPointer(line, 0);
            const int64_t stride = hairLayer->Width();
            CopyHair<true>(p, c, 0, int64_t(p.position) - p.hairRows, hair, stride,
                           hairLayer->Height(), 0);
            CopyHair<true>(p, c, int64_t(p.imageHeight) - p.hairRows,
                           int64_t(p.position) + p.coreWidth, hair, stride, hairLayer->Height(), 0);
        }
        CopyCore<true>(p, c, layer->GetPointer(line, 0), layer->Width(), layer->Height(), 0);
    }
    AdvancePhase(rowBuffer, p);
}

// Strip maps: the picture column follows the strip line; the phase stays.
void TPlan::PutWarpBarYarn8(const YarnPlacement& p, TYarnMap* strip, int32_t line) {
    if (!MapReady(strip) || line < 0 || line >= strip->Height() || !p.pixels) return;
    CopyCore<false>(p, BarColumn(columnBuffer, p, line), strip->GetPointer(0, line), 1,
                    strip->Width(), p.code);
}

void TPlan::PutWarpBarYarn16(const YarnPlacement& p, TYarnMap* strip, int32_t line) {
    if (!MapReady(strip) || line < 0 || line >= strip->Height() || !p.pixels) return;
    CopyCore<true>(p, BarColumn(columnBuffer, p, line), strip->GetPointer(0, line), 1,
                   strip->Width(), 0);
}

// Strip cells take the plain code, without the kWeftCellBit that the weft layers add.
void TPlan::PutWeftBarYarn8(const YarnPlacement& p, TYarnMap* strip, int32_t line) {
    if (!MapReady(strip) || line < 0 || line >= strip->Width() || !p.pixels) return;
    CopyCore<false>(p, BarColumn(rowBuffer, p, line), strip->GetPointer(line, 0), strip->Width(),
                    strip->Height(), p.code);
}

void TPlan::PutWeftBarYarn16(const YarnPlacement& p, TYarnMap* strip, int32_t line) {
    if (!MapReady(strip) || line < 0 || line >= strip->Width() || !p.pixels) return;
    CopyCore<true>(p, BarColumn(rowBuffer, p, line), strip->GetPointer(line, 0), strip->Width(),
                   strip->Height(), 0);
}

// Colour strips: the picture pixels go straight into a 16-bit bitmap.
namespace {

// The kind sets the direction: WarpFront runs from the left edge, WarpBack is mirrored from the
// right, and Weft counts up from the last scan line.
enum class BarKind { WarpFront, WarpBack, Weft };

template <bool Dyed>
void PaintBarLine(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line, int32_t c,
                  uint8_t wovenEffect, BarKind kind) {
    if (!bar || !bar->HasPixels() || bar->BitsPerPixel != 16 || !p.pixels) return;
    if (!Dyed && !p.grades) return;
    const int64_t width = bar->Width, height = bar->Height;
    // For the warp kinds line is a scan line, for Weft it is a column, so it is checked against a
    // different side of the bitmap.
    if (kind != BarKind::Weft && (line < 0 || line >= height)) return;
    if (kind == BarKind::Weft && (line < 0 || line >= width)) return;
    const int64_t pw = p.pictureWidth;
    for (int64_t r = 0; r < p.coreWidth; ++r) {
        // Reading starts at coreOffset, so the hair rows of the picture stay out of the strip.
        const int64_t row = int64_t(p.coreOffset) + r;
        if (row < 0 || row >= p.pictureHeight) continue;
        const int64_t across = int64_t(p.position) + r;
        uint16_t* cell;
        if (kind == BarKind::Weft) {
            const int64_t stored = height - 1 - across;
            if (stored < 0 || stored >= height) continue;
            cell = reinterpret_cast<uint16_t*>(bar->ScanLine(int32_t(stored))) + line;
        } else {
            const int64_t x = kind == BarKind::WarpBack ? width - 1 - across : across;
            if (x < 0 || x >= width) continue;
            cell = reinterpret_cast<uint16_t*>(bar->ScanLine(line)) + x;
        }
        if constexpr (Dyed) {
            const uint16_t v = Pixel16(p.pixels, row * pw + c);
            // Zero pixels and those with kDirectColorBit set are skipped, so the bitmap keeps what
            // it had there.
            if (v != 0 && !(v & kDirectColorBit)) *cell = v;
        } else {
            const uint8_t v = p.pixels[row * pw + c];
            if (v == 0) continue;
            const TGradeColorTable& grades = *p.grades;
            if (grades.empty()) continue;
            // The upper five bits choose the grade and the lower three the shade: 46 gives grade 5
            // and shade 6 - 4 = 2. A grade beyond the table falls back to the first.
            const size_t index = size_t(v >> 3) < grades.size() ? size_t(v >> 3) : 0;
            // Low bits of 0 would give -4, so the range is held to -3 to 3. With weSolid every
            // pixel takes shade 0, which flattens the yarn.
            const int shade = std::clamp(wovenEffect == weSolid ? 0 : (v & 7) - 4, -3, 3);
            *cell = PackColor555(grades[index].GetShade(shade)->GetColorValue() & 0xFFFFFF);
        }
    }
}

} // namespace

void TPlan::PaintWarpBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<false>(p, bar, line, BarColumn(columnBuffer, p, line), option.wovenEffect,
                        BarKind::WarpFront);
}

// The column is chosen as for the front strip, so the back differs only in being mirrored across
// its width.
void TPlan::PaintWarpBackBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<false>(p, bar, line, BarColumn(columnBuffer, p, line), option.wovenEffect,
                        BarKind::WarpBack);
}

// The woven effect is passed along but has no influence here, because dyed pixels are copied as
// they are.
void TPlan::PaintWarpBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<true>(p, bar, line, BarColumn(columnBuffer, p, line), option.wovenEffect,
                       BarKind::WarpFront);
}

void TPlan::PaintWarpBackBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<true>(p, bar, line, BarColumn(columnBuffer, p, line), option.wovenEffect,
                       BarKind::WarpBack);
}

// The weft strip takes its phases from rowBuffer, as the weft layers do, and leaves them
// unchanged.
void TPlan::PaintWeftBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<false>(p, bar, line, BarColumn(rowBuffer, p, line), option.wovenEffect,
                        BarKind::Weft);
}

void TPlan::PaintWeftBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line) {
    PaintBarLine<true>(p, bar, line, BarColumn(rowBuffer, p, line), option.wovenEffect,
                       BarKind::Weft);
}
