// Seersucker: inside every warp stripe marked as a seersucker stripe, the
// lightness of the drawn fabric is raised or lowered by a grey picture laid
// over the stripe, scaled by the reproportion and weighted by the
// concentration.
#include "MainImageRecord.h"
#include "PlanInternal.h"

#include "BusyCursor.h"
#include "Progress.h"
#include "Random.h"
#include "Tclrutil.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// A plain copy of a bitmap: size, depth, orientation, colour table, rows.
std::unique_ptr<TMorvatBitmap> CopyBitmap(TMorvatBitmap& source) {
    if (!source.HasPixels()) return nullptr;
    auto copy = std::make_unique<TMorvatBitmap>();
    copy->SetBottomUp(source.BottomUp);
    RGBQUAD table[256];
    if (source.BitsPerPixel == 8) source.GetColors(0, 256, table);
    if (!copy->Create(source.Width, source.Height, source.BitsPerPixel,
                      source.BitsPerPixel == 8 ? table : nullptr))
        return nullptr;
    // The two bitmaps may differ in row length, so the shorter one bounds the copy and neither row
    // is overrun.
    const size_t bytes = size_t(std::min(copy->GetBytesPerLine(), source.GetBytesPerLine()));
    for (int32_t y = 0; y < source.Height; ++y)
        std::memcpy(copy->ScanLine(y), source.ScanLine(y), bytes);
    return copy;
}

// The walk over the warp stripes of one repeat, laid again and again across
// the fabric; in Exact Size each group's stripes take the group's real width.
class StripeWalk {
public:
    // Keeps references, so the tables and marks must outlive the walk. With a = {30}, b = {33}, c
    // = {10, 20} in Exact Size the scale is 1.1: the stripes lie at 0 to 11 and 11 to 33, and the
    // next repeat starts at 33.
    StripeWalk(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
               const std::vector<int32_t>& c, const std::vector<uint8_t>& marks, bool exact)
        : a_(a), b_(b), c_(c), marks_(marks), exact_(exact) {
        Reset();
    }

    void Reset() {
        x0_ = 0;
        passed_ = 0;
        k_ = 0;
        g_ = 0;
        TakeScale();
    }
    double Start() const { return double(x0_) + double(passed_) * scale_; }
    double End() const { return double(x0_) + double(passed_ + Width()) * scale_; }
    bool Marked() const {
        // The stripe number runs on over all repeats and is folded back into one here, so c_ must
        // not be empty. A stripe beyond the marks counts as unmarked.
        const size_t k = size_t(k_ % int64_t(c_.size()));
        return k < marks_.size() && marks_[k] != 0;
    }
    void Advance() {
        passed_ += Width();
        // At the end of a group the start moves by the group's own width, not by its scaled
        // stripes, so fractions do not build up over the repeats. k_ moves last because Width()
        // reads it.
        if (At(a_, g_) <= passed_) {
            x0_ += exact_ ? At(b_, g_) : At(a_, g_);
            passed_ = 0;
            ++g_;
            TakeScale();
        }
        ++k_;
    }

private:
    static int64_t At(const std::vector<int32_t>& t, int64_t i) {
        return t.empty() ? 0 : t[size_t(i % int64_t(t.size()))];
    }
    int64_t Width() const { return At(c_, k_); }
    void TakeScale() {
        const int64_t a = At(a_, g_);
        // A group without whole pixels gets scale 0 instead of a division by zero.
        scale_ = exact_ ? (a > 0 ? double(At(b_, g_)) / double(a) : 0.0) : 1.0;
    }

    const std::vector<int32_t>& a_;
    const std::vector<int32_t>& b_;
    const std::vector<int32_t>& c_;
    const std::vector<uint8_t>& marks_;
    bool exact_;
    int64_t x0_ = 0, passed_ = 0, k_ = 0, g_ = 0;
    double scale_ = 1.0;
};

} // namespace

// Reads the fabric from suckerView and writes to target, so with two separate bitmaps a repeated
// call does not add one shift to another. Unsuitable depths or sizes leave the target as it is,
// without a report.
void TPlan::MakeSucker(TMorvatBitmap* target, bool back) {
    if (!target || !sucker.image || !suckerView || !target->HasPixels() ||
        !suckerView->HasPixels() || target->BitsPerPixel != 16 || suckerView->BitsPerPixel != 16 ||
        target->Width != suckerView->Width || target->Height != suckerView->Height ||
        sucker.image->BitsPerPixel != 8)
        return;
    // Only the copy is resized; the stored picture keeps its size for a later call with another
    // reproportion.
    std::unique_ptr<TMorvatBitmap> picture = CopyBitmap(*sucker.image);
    if (!picture) return;
    const int64_t scaledWidth = TruncToInt64(picture->Width * sucker.reproportion);
    const int64_t scaledHeight = TruncToInt64(picture->Height * sucker.reproportion);
    // A picture scaled to nothing has nothing to lay.
    if (!PictureSizeAllowed(scaledWidth, scaledHeight, 1) ||
        !picture->Resize(int32_t(scaledWidth), int32_t(scaledHeight)))
        return;
    TBusyCursor busy;
    const int64_t pw = picture->Width, ph = picture->Height;
    const int64_t width = target->Width, height = target->Height;
    // Drawn once for the whole call, so all stripes start at the same row of the picture.
    const int64_t r = QbRandom::Next();

    const std::vector<int32_t>& tableC = lowTableC[0];
    // The walk folds its stripe number by the size of this table, which would divide by zero if it
    // were empty.
    if (lowTableA[0].empty() || tableC.empty()) return;
    StripeWalk walk(lowTableA[0], lowTableB[0], tableC, warpMarks, option.IsExactSize());
    // A cycle of stripes that moves on by no pixel ends the walk.
    const int64_t maxStripes = int64_t(tableC.size()) * (width + 2);

    // This first walk only counts the marked stripes, since the progress run needs its total
    // beforehand: one step for each row of each marked stripe.
    int64_t marked = 0;
    for (int64_t i = 0; i < maxStripes && walk.Start() < double(width); ++i, walk.Advance())
        if (walk.Marked()) ++marked;
    ProgressRun run(double(height * marked));
    if (marked == 0) return;

    // Every fabric colour met is turned into HLS once, and every pair of a
    // fabric colour and a picture value is turned back once.
    std::vector<double> hue(0x8000), light(0x8000), saturation(0x8000);
    std::vector<uint8_t> known(0x8000, 0);
    std::unordered_map<uint32_t, uint16_t> shifted;
    const int64_t firstColumn = back ? width - 1 : 0;
    const int64_t direction = back ? -1 : 1;
    double position = 0;
    auto drawStripe = [&](double start, double end) {
        for (int64_t y = 0; y < height; ++y) {
            ProgressSetPosition(++position);
            // The picture repeats downwards from the random start: with ph = 50 and r = 120,
            // fabric row 0 takes picture row 20 and fabric row 30 takes row 0.
            const int64_t py = ((r % ph) + y) % ph;
            const uint8_t* shade = picture->ScanLine(int32_t(py));
            const uint16_t* from =
                reinterpret_cast<const uint16_t*>(suckerView->ScanLine(int32_t(y)));
            uint16_t* to = reinterpret_cast<uint16_t*>(target->ScanLine(int32_t(y)));
            // In Exact Size the bounds can be fractions, so two neighbours may both paint the
            // column they share. Both read the same source pixel and the same picture value there,
            // so the order does not matter.
            for (int64_t x = TruncToInt64(start); double(x) < end && x < width; ++x) {
                if (x < 0) continue;
                const int64_t column = firstColumn + direction * x;
                const uint16_t pixel = from[column] & 0x7FFF;
                if (!known[pixel]) {
                    const uint32_t rgb = UnpackColor555(pixel);
                    RgbToHls(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), hue[pixel],
                             light[pixel], saturation[pixel]);
                    known[pixel] = 1;
                }
                // Counted from the fabric's edge and not from the stripe's, so the picture runs on
                // from stripe to stripe.
                const int v = shade[x % pw];
                const uint32_t key = (uint32_t(pixel) << 8) | uint32_t(v);
                auto found = shifted.find(key);
                if (found == shifted.end()) {
                    // A picture value of 26 leaves the lightness alone. With concentration 0.01
                    // and lightness 0.5, a value of 46 gives 0.7 and a value of 0 gives 0.24.
                    const double l =
                        std::clamp(light[pixel] + (v - 26) * sucker.concentration, 0.0, 1.0);
                    uint8_t red, green, blue;
                    HlsToRgb(hue[pixel], l, saturation[pixel], red, green, blue);
                    const uint32_t rgb = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
                    found = shifted.emplace(key, PackColor555(rgb)).first;
                }
                to[column] = found->second;
            }
        }
    };

    // The counting above has moved the walk on, so it starts again from the left.
    walk.Reset();
    for (int64_t i = 0; i < maxStripes; ++i) {
        const double start = walk.Start(), end = walk.End();
        if (end < double(width)) {
            if (walk.Marked()) drawStripe(start, end);
            walk.Advance();
            continue;
        }
        // The stripe that reaches the right edge is drawn up to it; the walk
        // ends there.
        if (walk.Marked()) drawStripe(start, std::min(end, double(width)));
        break;
    }
    run.End();
    if (MainImageForm) MainImageForm->RefreshColorViews();
}

// Takes copies, so the caller keeps its own bitmaps. Without a usable picture the image stays
// null, and MakeSucker then does nothing.
void TPlan::LoadSuckerImage(const QString& fileName, TMorvatBitmap* picture,
                            TMorvatBitmap* thumbnail, double reproportion, double concentration) {
    sucker.reproportion = reproportion;
    sucker.concentration = concentration;
    sucker.fileName = fileName;
    sucker.image.reset();
    if (picture) sucker.image = CopyBitmap(*picture);
    sucker.thumb.reset();
    // Stored only at the end: when its memory cannot be had, no thumbnail is kept, while the image
    // and the settings stay.
    auto thumb = std::make_unique<TPMemoryArea<uint8_t>>(80, 100);
    if (!thumb->IsAllocated()) return;
    if (thumbnail && thumbnail->HasPixels() && thumbnail->BitsPerPixel == 8) {
        uint8_t* cells = thumb->Lock();
        // A larger thumbnail is cut to 80 by 100 cells, not scaled.
        const int32_t rows = std::min(100, thumbnail->Height);
        const size_t bytes = size_t(std::min(80, thumbnail->Width));
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(cells + int64_t(y) * 80, thumbnail->ScanLine(y), bytes);
        thumb->Unlock();
    }
    sucker.thumb = std::move(thumb);
}
