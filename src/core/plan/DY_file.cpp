// The DY loom export and the drafting and pegging texts built from the same
// reduction of the pattern weave to shafts.
#include "DY_file.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "MainImageRecord.h"
#include "Plan.h"
#include "SaveFile.h"

#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>

namespace {

constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kWriteFailed = 0x40000105;
constexpr ErrorCode kCreateFailed = 0x40000100;

// Gives null both for a refused size and for a failed Create, so callers have one test to make and
// log the failure themselves.
std::unique_ptr<TMorvatBitmap> NewImage(int64_t width, int64_t height,
                                        const std::array<RGBQUAD, 256>& palette) {
    // The limit applies to rows padded to a multiple of four bytes. A width of 65535 counts as
    // 65536, so 32768 rows just reach 2^31 and pass, while 32769 are refused.
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        ((width + 3) / 4 * 4) * height > (int64_t(1) << 31))
        return nullptr;
    auto image = std::make_unique<TMorvatBitmap>();
    if (!image->Create(int32_t(width), int32_t(height), 8, palette.data())) return nullptr;
    return image;
}

// Null when there is no main image form or when the form holds no plan; the overloads without a
// plan argument turn that into kNotExportable or false.
const TPlan* CurrentPlan() {
    return MainImageForm ? MainImageForm->plan.get() : nullptr;
}

} // namespace

TDYformat::TDYformat() {
    const uint8_t colours[8][3] = {{255, 255, 255}, {0, 0, 0},     {0, 0, 255},   {0, 255, 0},
                                   {255, 0, 0},     {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    // Entries in B, G, R order: white, black, red, green, blue, cyan,
    // magenta, yellow.
    for (int i = 0; i < 8; ++i) {
        Palette[size_t(i)].rgbBlue = colours[i][0];
        Palette[size_t(i)].rgbGreen = colours[i][1];
        Palette[size_t(i)].rgbRed = colours[i][2];
    }
}

TDYformat::~TDYformat() = default;

// ---------------------------------------------------------------------------
// The shafts

bool TDYformat::LoadDesign() {
    const TPlan* plan = CurrentPlan();
    if (!plan) {
        QB_LOG(kNotExportable, "TDYformat::LoadDesign");
        return false;
    }
    return LoadDesign(*plan);
}

// Drops the earlier images first, so a failed load cannot leave the previous design's shafts
// behind. LiftingPlan and WeftList are not touched here: MakeLiftingPlan and MakeWeftList have to
// run again after each load.
bool TDYformat::LoadDesign(const TPlan& plan) {
    DetailImage.reset();
    LiftingImage.reset();
    ThreadingImage.reset();
    Drafting.clear();
    const TTextureChoice* pattern =
        plan.textureArrange ? &plan.textureArrange->Slots[TTextureArrange::kPatternSlot] : nullptr;
    if (!pattern || !pattern->HoldsWeave() || pattern->Width <= 0 || pattern->Height <= 0) {
        QB_LOG(kNotExportable, "TDYformat::LoadDesign");
        return false;
    }
    const int64_t W = pattern->Width, H = pattern->Height;
    // C is the room for shafts. Up to 255 ends there is one row per end, so the shafts fit
    // whatever the pattern; a pattern of 300 ends gets 200 rows and may turn out to need more.
    const int64_t C = W > 255 ? kMaxShafts : W;
    DetailImage = NewImage(W, H, Palette);
    LiftingImage = NewImage(C, H, Palette);
    ThreadingImage = NewImage(W, C, Palette);
    if (!DetailImage || !LiftingImage || !ThreadingImage) {
        QB_LOG(kNoMemory, "TDYformat::LoadDesign");
        return false;
    }
    // Pattern row 0 at the bottom of the picture.
    for (int64_t y = 0; y < H; ++y)
        std::memcpy(DetailImage->ScanLine(int32_t(y)), pattern->Cells.data() + (H - 1 - y) * W,
                    size_t(W));
    // MinShaft drops both images when the reduced ones cannot be made, and has logged it by then,
    // hence the bare return below. When there are more distinct ends than C it leaves the images
    // unreduced, which the distinctEnds_ test catches.
    MinShaft();
    if (!LiftingImage || !ThreadingImage) return false;
    // Ends of a wide pattern beyond the images' room would lose their
    // shafts, and the drafting with them.
    if (distinctEnds_ > C) {
        QB_LOG(kNotExportable, "TDYformat::LoadDesign");
        LiftingImage.reset();
        ThreadingImage.reset();
        return false;
    }
    // Only sized here, one zero per end; MakeDraftingArray fills in the shaft numbers.
    Drafting.assign(size_t(W), 0);
    return true;
}

// Shafts are handed out from the bottom threading row upwards and from the left lifting column
// rightwards. With C = 4 and ends A B A C, A takes row 3 and column 0, B row 2 and column 1, the
// second A row 3 again, C row 1 and column 2, and the result is 3.
int32_t TDYformat::SetDetailImage() {
    distinctEnds_ = 0;
    if (!DetailImage || !LiftingImage || !ThreadingImage) return 0;
    const int64_t W = DetailImage->Width, H = DetailImage->Height;
    const int64_t C = LiftingImage->Width;
    // The ends as columns of cells, for the comparison of whole ends.
    std::vector<std::string> ends(size_t(W), std::string(size_t(H), '\0'));
    for (int64_t y = 0; y < H; ++y) {
        const uint8_t* row = DetailImage->ScanLine(int32_t(y));
        for (int64_t c = 0; c < W; ++c)
            ends[size_t(c)][size_t(y)] = char(row[c]);
    }
    // Maps the cells of a whole end to the threading row its first occurrence received, so a later
    // equal end finds its shaft without comparing it to every earlier one.
    std::unordered_map<std::string, int64_t> firstRow;
    int64_t s = C - 1;
    int64_t shafts = 0;
    // Writes the whole column, so an end is marked on exactly one row. Rows outside the image are
    // ignored, since s goes below zero once there are more distinct ends than room.
    auto thread = [&](int64_t c, int64_t r) {
        if (r < 0 || r >= ThreadingImage->Height) return;
        for (int64_t k = 0; k < ThreadingImage->Height; ++k)
            ThreadingImage->ScanLine(int32_t(k))[c] = k == r ? 1 : 0;
    };
    for (int64_t c = 0; c < W; ++c) {
        const auto found = firstRow.find(ends[size_t(c)]);
        if (found != firstRow.end()) {
            thread(c, found->second);
            continue;
        }
        // A new shaft: its threading row, and the end's cells in its lifting
        // column while the images have room.
        firstRow.emplace(ends[size_t(c)], s);
        thread(c, s);
        if (s >= 0 && s <= C - 1) {
            const int64_t column = C - 1 - s;
            for (int64_t y = 0; y < H; ++y)
                LiftingImage->ScanLine(int32_t(y))[column] = uint8_t(ends[size_t(c)][size_t(y)]);
        }
        // Counting goes on after the room is used up, so that the callers can see how far the
        // pattern exceeds it.
        --s;
        ++shafts;
    }
    distinctEnds_ = int32_t(std::min<int64_t>(shafts, INT32_MAX));
    return distinctEnds_;
}

// Cuts the images to the n shafts in use. With fewer than two shafts they keep their full size,
// which does no harm to the numbering: shaft 1 is still the bottom threading row and the first
// lifting column.
void TDYformat::MinShaft() {
    const int32_t n = SetDetailImage();
    if (n < 2 || !LiftingImage || !ThreadingImage) return;
    const int64_t W = ThreadingImage->Width, H = LiftingImage->Height;
    const int64_t C = ThreadingImage->Height;
    if (n > C) return;
    auto threading = NewImage(W, n, Palette);
    auto lifting = NewImage(n, H, Palette);
    if (!threading || !lifting) {
        QB_LOG(kNoMemory, "TDYformat::MinShaft");
        ShowErrorMessage(kNoMemory, mbOK);
        LiftingImage.reset();
        ThreadingImage.reset();
        return;
    }
    // The used rows are the last n, because SetDetailImage fills from the bottom: with C = 4 and n
    // = 3, rows 1 to 3 become rows 0 to 2. In the lifting image the used columns are the first n,
    // so each row is copied from its start.
    for (int64_t r = 0; r < n; ++r)
        std::memcpy(threading->ScanLine(int32_t(r)), ThreadingImage->ScanLine(int32_t(C - n + r)),
                    size_t(W));
    for (int64_t y = 0; y < H; ++y)
        std::memcpy(lifting->ScanLine(int32_t(y)), LiftingImage->ScanLine(int32_t(y)), size_t(n));
    ThreadingImage = std::move(threading);
    LiftingImage = std::move(lifting);
}

// Needs the images of LoadDesign. Row y of the plan is row y of the picture, so entry 0 is the
// last pattern row; any cell other than zero counts as lifted.
void TDYformat::MakeLiftingPlan() {
    LiftingPlan.clear();
    LiftingCount = 0;
    ShaftCount = 0;
    if (!LiftingImage) return;
    LiftingCount = LiftingImage->Height;
    ShaftCount = std::min(LiftingImage->Width, kLineShafts);
    LiftingPlan.assign(size_t(LiftingCount), std::vector<uint16_t>(size_t(ShaftCount), 0));
    for (int32_t y = 0; y < LiftingCount; ++y) {
        const uint8_t* row = LiftingImage->ScanLine(y);
        for (int32_t j = 0; j < ShaftCount; ++j)
            LiftingPlan[size_t(y)][size_t(j)] = row[j] != 0 ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------
// The weft picks

void TDYformat::ExpandRepeats(const TPlan& plan) {
    rowStripes_.clear();
    yarnCodes_.clear();
    densities_.clear();
    if (!plan.yarnArrange) return;
    const TYarnRowList& rows = plan.yarnArrange->Rows[1];
    std::vector<DYStripe> pending;
    auto release = [&] { rowStripes_.insert(rowStripes_.end(), pending.begin(), pending.end()); };
    for (const YarnArrayRow& row : rows) {
        if (std::find(yarnCodes_.begin(), yarnCodes_.end(), row.YarnCode) == yarnCodes_.end())
            yarnCodes_.push_back(row.YarnCode);
        if (std::find(densities_.begin(), densities_.end(), row.DensityPerInch) == densities_.end())
            densities_.push_back(row.DensityPerInch);
        const DYStripe stripe{row.YarnCode, row.ThreadCount, row.DensityPerInch, row.RepeatCount};
        if (row.RepeatMode == rmReverse) {
            // Held back until a centre row mirrors them. If a row of another mode comes first, or
            // the rows end, they are released once in their own order, without a mirror.
            pending.push_back(stripe);
        } else if (row.RepeatMode == rmCenter) {
            // A B C, center D: A B C D C B A.
            release();
            rowStripes_.push_back(stripe);
            rowStripes_.insert(rowStripes_.end(), pending.rbegin(), pending.rend());
            pending.clear();
        } else {
            release();
            pending.clear();
            rowStripes_.push_back(stripe);
        }
    }
    release();
}

// Neighbouring stripes with the same repeat count are repeated together as a block: A and B with
// count 2 followed by C with count 1 give A B A B C, not A A B B C. A count of zero or less plays
// once.
void TDYformat::ExpandRepeatCounts() {
    Stripes.clear();
    size_t i = 0;
    while (i < rowStripes_.size()) {
        size_t end = i + 1;
        while (end < rowStripes_.size() &&
               rowStripes_[end].repeatCount == rowStripes_[i].repeatCount)
            ++end;
        const int64_t passes = std::max<int64_t>(rowStripes_[i].repeatCount, 1);
        for (int64_t pass = 0; pass < passes; ++pass)
            for (size_t k = i; k < end; ++k) {
                DYStripe stripe = rowStripes_[k];
                stripe.repeatCount = 1;
                Stripes.push_back(stripe);
            }
        i = end;
    }
}

bool TDYformat::MakeWeftList() {
    const TPlan* plan = CurrentPlan();
    if (!plan) {
        QB_LOG(kNotExportable, "TDYformat::MakeWeftList");
        return false;
    }
    return MakeWeftList(*plan);
}

bool TDYformat::MakeWeftList(const TPlan& plan) {
    Stripes.clear();
    WeftList.clear();
    WeftCount = 0;
    ExpandRepeats(plan);
    // Stripes and picks counted before anything is made of them: repeat
    // counts and thread counts come from the file.
    int64_t entries = 0, picks = 0;
    // Groups the runs exactly as ExpandRepeatCounts does; the two loops must stay in step, or the
    // limit would be tested against a different list. A run of 20 and 10 threads with count 2 adds
    // 4 entries and 60 picks.
    for (size_t i = 0; i < rowStripes_.size();) {
        size_t end = i + 1;
        while (end < rowStripes_.size() &&
               rowStripes_[end].repeatCount == rowStripes_[i].repeatCount)
            ++end;
        const int64_t passes = std::max<int64_t>(rowStripes_[i].repeatCount, 1);
        int64_t runPicks = 0;
        // A negative thread count adds nothing, just as the loop that fills WeftList makes no pick
        // for it.
        for (size_t k = i; k < end; ++k)
            runPicks += std::max(rowStripes_[k].threadCount, 0);
        entries += passes * int64_t(end - i);
        picks += passes * runPicks;
        if (entries > kMaxPicks || picks > kMaxPicks) {
            QB_LOG(kNotExportable, "TDYformat::MakeWeftList");
            rowStripes_.clear();
            return false;
        }
        i = end;
    }
    ExpandRepeatCounts();
    WeftList.reserve(size_t(picks));
    for (const DYStripe& stripe : Stripes) {
        const auto code = std::find(yarnCodes_.begin(), yarnCodes_.end(), stripe.yarnCode);
        const auto density = std::find(densities_.begin(), densities_.end(), stripe.density);
        const uint16_t x = uint16_t(std::min<ptrdiff_t>(code - yarnCodes_.begin(), 0xFFFF));
        const uint16_t y = uint16_t(std::min<ptrdiff_t>(density - densities_.begin(), 0xFFFF));
        for (int32_t t = 0; t < stripe.threadCount; ++t)
            WeftList.push_back({x, y});
    }
    // Weft rows that yield no pick leave a count of zero and still return true; ExportDYFile tests
    // for that itself.
    WeftCount = int32_t(WeftList.size());
    return true;
}

// ---------------------------------------------------------------------------
// The file

QByteArray TDYformat::MakeFileText() const {
    if (LiftingCount <= 0 || WeftCount <= 0 || int64_t(LiftingPlan.size()) < LiftingCount ||
        int64_t(WeftList.size()) < WeftCount)
        return {};
    const int64_t a = LiftingCount, b = WeftCount;
    // The least common multiple, so that both sequences end together on the last line: 8 lifting
    // rows and 12 picks give 24 lines, three rounds of the one and two of the other.
    const int64_t n = a / std::gcd(a, b) * b;
    if (n > kMaxPicks) return {};
    QByteArray text;
    // A line takes at most 14 bytes (seven digits, three digits, one digit, two commas and the
    // CR), so 16 per line hold the text without growing it.
    text.reserve(qsizetype(n * 16 + 16));
    text += QByteArray::number(qlonglong(n));
    text += '\r';
    for (int64_t k = 1; k <= n; ++k) {
        const std::vector<uint16_t>& p = LiftingPlan[size_t((k - 1) % a)];
        // The picks are read from the last to the first, because the lifting rows also start with
        // the last pattern row. Both run backwards through the design and stay paired.
        const std::array<uint16_t, 2>& w = WeftList[size_t(b - 1 - (k - 1) % b)];
        // The first shaft has the highest bit, 21, and the 22nd bit 0. Shafts 1 and 3 with yarn
        // index 0 and density index 1 give 2621440,128,4. ShaftCount is at most kLineShafts, which
        // keeps the shift from going negative.
        int64_t lift = 0;
        for (int32_t j = 0; j < ShaftCount && size_t(j) < p.size(); ++j)
            if (p[size_t(j)]) lift += int64_t(1) << (21 - j);
        const int64_t yarn = w[0] <= 7 ? (int64_t(1) << (7 - w[0])) : 0;
        const int64_t density = w[1] <= 3 ? (int64_t(1) << (3 - w[1])) : 0;
        text += QByteArray::number(qlonglong(lift));
        text += ',';
        text += QByteArray::number(qlonglong(yarn));
        text += ',';
        text += QByteArray::number(qlonglong(density));
        text += '\r';
    }
    return text;
}

int32_t TDYformat::SaveToFile(const QString& folder, const QString& name) {
    const QByteArray text = MakeFileText();
    if (text.isEmpty()) {
        QB_LOG(kNotExportable, "TDYformat::SaveToFile");
        return -1;
    }
    // Written beside the old file and put in its place only when whole.
    QSaveFile file(JoinPath(folder, name));
    if (!file.open(QIODevice::WriteOnly)) {
        QB_LOG(kCreateFailed, "TDYformat::SaveToFile");
        return -1;
    }
    // The commit is tried only after every byte was accepted.
    if (file.write(text) != text.size() || !CommitSaveFile(file)) {
        file.cancelWriting();
        QB_LOG(kWriteFailed, "TDYformat::SaveToFile");
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Drafting and pegging

bool TDYformat::MakeDraftingArray() {
    if (!ThreadingImage) return false;
    if (!ThreadingImage->HasPixels()) {
        QB_LOG(kNoMemory, "TDYformat::MakeDraftingArray");
        ShowErrorMessage(kNoMemory, mbOK);
        return false;
    }
    const int64_t W = ThreadingImage->Width, rows = ThreadingImage->Height;
    Drafting.assign(size_t(W), 0);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = ThreadingImage->ScanLine(int32_t(r));
        // Rows are counted from the bottom, so the numbers agree with the lifting columns: of 3
        // rows, row 2 is shaft 1, which is column 0. An end without a mark would keep 0.
        for (int64_t c = 0; c < W; ++c)
            if (row[c]) Drafting[size_t(c)] = int32_t(rows - r);
    }
    return true;
}

void TDYformat::MakeDraftingString(int mode, QString& text) {
    text.clear();
    if (!MakeDraftingArray()) return;
    const std::vector<int32_t>& d = Drafting;
    const int64_t W = int64_t(d.size());
    if (mode != 0) {
        QStringList parts;
        for (int32_t v : d)
            parts.append(QString::number(v));
        text = parts.join(QStringLiteral(", "));
        return;
    }
    // b is the first end not yet written and e searches for the next end on the same shaft; their
    // distance is the only block length tried from b. The drafting 1 2 1 2 3 becomes 2(1, 2) 3,
    // while 1 2 1 3 has no whole copy and is written number by number.
    int64_t b = 0, e = b + 1;
    while (e < W) {
        if (d[size_t(e)] == d[size_t(b)]) {
            const int64_t p = e - b;
            // Whole copies of the block d[b .. e-1] one after the other.
            int64_t count = 1;
            // The length is tested first, so the comparison does not read past the last end.
            while (b + (count + 1) * p <= W &&
                   std::equal(d.begin() + b, d.begin() + e, d.begin() + b + count * p))
                ++count;
            if (count == 1) {
                text += QString::number(d[size_t(b)]) + QLatin1Char(' ');
                b += 1;
            } else {
                QStringList block;
                for (int64_t i = b; i < e; ++i)
                    block.append(QString::number(d[size_t(i)]));
                text += QString::number(count) + QLatin1Char('(') +
                        block.join(QStringLiteral(", ")) + QStringLiteral(") ");
                b += p * count;
            }
            e = b;
        }
        // The search has reached the last end without a block starting at b, so that number is
        // written alone and the search restarts at the next one. This has to follow the comparison
        // above, or a block ending on the last end would be missed.
        if (e == W - 1 && b < W) {
            text += QString::number(d[size_t(b)]) + QLatin1Char(' ');
            b += 1;
            e = b;
        }
        e += 1;
    }
    // Writes the end still open after the loop, among them the only end of a pattern one end wide,
    // for which the loop does not run.
    if (b < W) text += QString::number(d[size_t(b)]);
}

void TDYformat::MakePegingStrings() {
    PegStrings.clear();
    if (!LiftingImage) return;
    if (!LiftingImage->HasPixels()) {
        QB_LOG(kNoMemory, "TDYformat::MakePegingStrings");
        ShowErrorMessage(kNoMemory, mbOK);
        return;
    }
    const int32_t height = LiftingImage->Height, width = LiftingImage->Width;
    // From the bottom row up, so the first string belongs to pattern row 0, the reverse of the
    // loom file's order. Cells 1 0 1 give the shafts 1 and 3; a pick that lifts nothing keeps an
    // empty string, so the strings still count the picks.
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* row = LiftingImage->ScanLine(y);
        QString line;
        for (int32_t j = 0; j < width; ++j)
            if (row[j]) line += QString::number(j + 1) + QLatin1Char(' ');
        PegStrings.append(line);
    }
}

// ---------------------------------------------------------------------------

ErrorCode ExportDYFile(const QString& folder, const QString& name) {
    const TPlan* plan = CurrentPlan();
    if (!plan) {
        QB_LOG(TDYformat::kNotExportable, "ExportDYFile");
        return TDYformat::kNotExportable;
    }
    return ExportDYFile(*plan, folder, name);
}

ErrorCode ExportDYFile(const TPlan& plan, const QString& folder, const QString& name) {
    TDYformat dy;
    if (!dy.LoadDesign(plan)) return TDYformat::kNotExportable;
    // The loom file's limit, stricter than what the drafting can hold.
    if (dy.DistinctEnds() > TDYformat::kMaxShafts) {
        QB_LOG(TDYformat::kNotExportable, "ExportDYFile");
        return TDYformat::kNotExportable;
    }
    dy.MakeLiftingPlan();
    if (!dy.MakeWeftList(plan)) return TDYformat::kNotExportable;
    if (dy.LiftingCount <= 0 || dy.WeftCount <= 0) {
        // No pick to write: the loom file would have no line.
        QB_LOG(TDYformat::kNotExportable, "ExportDYFile");
        return TDYformat::kNotExportable;
    }
    // MakeFileText applies the same limit, but SaveToFile reports every failure as -1, which
    // becomes kWriteFailed below. Testing here lets the caller tell a design that is too long from
    // a disk error.
    const int64_t a = dy.LiftingCount, b = dy.WeftCount;
    if (a / std::gcd(a, b) * b > TDYformat::kMaxPicks) {
        QB_LOG(TDYformat::kNotExportable, "ExportDYFile");
        return TDYformat::kNotExportable;
    }
    return dy.SaveToFile(folder, name) == 0 ? 0 : kWriteFailed;
}
