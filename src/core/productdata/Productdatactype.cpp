#include "Productdatactype.h"

#include "Configuration.h"
#include "Formats.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kTopColumns = 24;
constexpr int32_t kWhite = 0xFFFFFF;

// The Top text a cell of the Top table shows (without the caption refusal),
// or -1 for a cell outside the table.
int TopTextOfCell(int column, int row) {
    if (column < 0 || column >= kTopColumns || row < 0 || row > 2) return -1;
    if (row == 2 && (column == 2 || column == 3)) return column + 19;
    const int group = (kTopColumns * row + column) / 4;
    // The last group of each row has an extra value in its first two columns.
    if ((group == 5 || group == 11 || group == 17) && column % 4 <= 1) return 18 + group / 6;
    return group;
}

int64_t ClampToInt32(int64_t value) {
    return std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
}

// A numeric cell or a thread count as the whole number the sheet takes it
// for: the one reading behind both what a numeric cell accepts and what the
// warp total adds, so a stored cell always counts as the number it was
// accepted as. A blank, or a text that is no whole number (from a file),
// counts 0.
int64_t CellNumber(const QString& text) {
    int value = 0;
    return TextToInt(text, value) ? value : 0;
}

} // namespace

QString FormatShare(double value) {
    QString text = FormatFixed(value, 2);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype digitsStart = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = (point < 0 ? text.size() : point) - 3; at > digitsStart; at -= 3)
        text.insert(at, QLatin1Char(','));
    return text;
}

TProductDataCtype::TProductDataCtype() {
    MakeDefaultTexts();
    Strings.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("ProductDataTypeCForm"));
}

void TProductDataCtype::MakeDefaultTexts() {
    const QString blank = QStringLiteral(" ");
    if (HeaderTexts.isEmpty())
        for (int i = 0; i < kHeaderTextCount; ++i)
            HeaderTexts.append(blank);
    if (TopTexts.isEmpty())
        for (int i = 0; i < kTopTextCount; ++i)
            TopTexts.append(blank);
}

bool TProductDataCtype::SetTopCellText(int column, int row, int index, const QString& text) {
    if (TopTexts.isEmpty()) MakeDefaultTexts();
    if (index != -1) {
        if (index < 0 || index >= TopTexts.size()) return false;
        TopTexts[index] = text;
        return true;
    }
    // The first column of a label pair.
    if (column % 4 == 1 && column < 20) return false;
    const int slot = TopTextOfCell(column, row);
    if (slot < 0 || slot >= TopTexts.size()) return false;
    if (slot == kFirstExtraEnds || slot == kSecondExtraEnds) {
        // A text that is no whole number, or a count below 0, is not
        // stored. Both cells count in the warp total, so either one brings
        // the total and the shares up to date.
        int value = 0;
        if (TextToInt(text, value) && value >= 0) {
            TopTexts[slot] = text;
            UpdateWarpTotal();
        }
        return false;
    }
    TopTexts[slot] = text;
    return true;
}

QString TProductDataCtype::GetTopCellText(int column, int row, int index) const {
    const int slot = index != -1 ? index : TopTextOfCell(column, row);
    if (slot < 0 || slot >= TopTexts.size()) return {};
    return TopTexts[slot];
}

bool TProductDataCtype::SetYarnWeightCellText(int side, int column, int row, const QString& text) {
    TYarnUsageLines& lines = Yarns(side);
    const int line = row - 2;
    if (line < 0 || line >= int64_t(lines.size()) || column < 0) return false;
    SYarnColorAndUsages& entry = lines[size_t(line)];
    const int field = column % kYarnColumns;
    switch (field) {
    case 0:
        if (text == entry.Name) return true;
        entry.Name = text;
        ChangeYarnName(side, QString(entry.Number), text);
        return false;
    case 1:
        if (text == entry.Texts[0]) return true;
        entry.Texts[0] = text;
        ChangeYarnDetail(side, QString(entry.Number), text);
        return false;
    case 2:
    case 3:
    case 4:
    case 5:
        entry.Texts[size_t(field - 1)] = text;
        return true;
    case 7:
        entry.Text7 = text;
        return true;
    case 9:
        entry.Text9 = text;
        return true;
    case 10:
        entry.Text10 = text;
        return true;
    case 11:
        entry.Text11 = text;
        return true;
    default: // 6 and 8, threads and share, are computed
        return true;
    }
}

QString TProductDataCtype::GetYarnWeightCellText(int side, int column, int row) const {
    const TYarnUsageLines& lines = Yarns(side);
    const int line = row - 2;
    if (line < 0 || line >= int64_t(lines.size()) || column < 0) return {};
    const SYarnColorAndUsages& entry = lines[size_t(line)];
    switch (const int field = column % kYarnColumns) {
    case 0:
        return entry.Name;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return entry.Texts[size_t(field - 1)];
    case 6:
        return entry.Threads;
    case 7:
        return entry.Text7;
    case 8:
        return entry.Percent;
    case 9:
        return entry.Text9;
    case 10:
        return entry.Text10;
    default:
        return entry.Text11;
    }
}

int32_t TProductDataCtype::GetYarnWeightCellColor(int side, int column, int row) const {
    const TYarnUsageLines& lines = Yarns(side);
    const int line = row - 2;
    if (line < 0 || line >= int64_t(lines.size()) || column < 0 || column % kYarnColumns != 1)
        return kWhite;
    return lines[size_t(line)].Color;
}

void TProductDataCtype::SetPegText(const QString& text) {
    if (PegNoteTexts.isEmpty())
        PegNoteTexts.append(text);
    else
        PegNoteTexts[0] = text;
}

QString TProductDataCtype::GetPegText() const {
    return PegNoteTexts.isEmpty() ? QString() : PegNoteTexts[0];
}

void TProductDataCtype::SetNoteText(const QString& text) {
    if (PegNoteTexts.isEmpty()) PegNoteTexts.append(QStringLiteral(" "));
    if (PegNoteTexts.size() == 1)
        PegNoteTexts.append(text);
    else
        PegNoteTexts[1] = text;
}

QString TProductDataCtype::GetNoteText() const {
    return PegNoteTexts.size() == 2 ? PegNoteTexts[1] : QString();
}

void TProductDataCtype::AllocWidthTable(int side, int n) {
    std::vector<int32_t>& table = side == 0 ? WarpCellWidths : WeftCellWidths;
    table.assign(size_t(std::max(n, 0)), 0);
}

int32_t TProductDataCtype::WidthCount(int side) const {
    return int32_t((side == 0 ? WarpCellWidths : WeftCellWidths).size());
}

int64_t TProductDataCtype::ExtraEnds() const {
    int64_t extra = 0;
    // A count below 0 (only a file can hold one) counts as none.
    for (int slot : {kFirstExtraEnds, kSecondExtraEnds})
        if (slot < TopTexts.size()) extra += std::max<int64_t>(CellNumber(TopTexts[slot]), 0);
    return extra;
}

QString TProductDataCtype::ShareTotalText(int side) const {
    const int32_t total = side == 0 ? WarpTotal : WeftTotal;
    if (total == 0) return QStringLiteral("0");
    int64_t threads = side == 0 ? ExtraEnds() : 0;
    for (const SYarnColorAndUsages& line : Yarns(side))
        threads += CellNumber(line.Threads);
    return FormatGeneral(RoundTo(double(threads) * 100.0 / double(total), -2));
}

void TProductDataCtype::UpdateWarpTotal() {
    // Summed in 64 bits: the texts come from the user and from files.
    int64_t total = ExtraEnds();
    for (const SYarnColorAndUsages& line : WarpYarns)
        total += CellNumber(line.Threads);
    WarpTotal = int32_t(ClampToInt32(total));

    for (SYarnColorAndUsages& line : WarpYarns) {
        const double share =
            WarpTotal != 0 ? double(CellNumber(line.Threads)) * 100.0 / double(WarpTotal) : 0.0;
        line.Percent = FormatShare(share);
    }
}

bool TProductDataCtype::ChangeYarnName(int side, const QString& number, const QString& name) {
    int yarnCode = 0;
    if (!TextToInt(number, yarnCode)) return false;
    for (YarnArrangeProductData* view : {WarpArrange.get(), WeftArrange.get()})
        if (view) view->SetLabel(yarnCode, name);
    for (SYarnColorAndUsages& line : Yarns(side == 0 ? 1 : 0))
        if (line.Number == number) line.Name = name;
    return true;
}

void TProductDataCtype::ChangeYarnDetail(int side, const QString& number, const QString& text) {
    for (SYarnColorAndUsages& line : Yarns(side == 0 ? 1 : 0))
        if (line.Number == number) line.Texts[0] = text;
}
