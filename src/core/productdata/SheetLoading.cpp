// Filling the sheet from the design: the Peg text from the lifted shafts of
// every pick, and the yarn tables from the yarns a side's repeat uses.
#include "Productdatactype.h"

#include "Formats.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <algorithm>

namespace {

constexpr int kTabWidth = 8;

// "(m)" on the first pick of each pair, blanks on the second.
QString PairNumber(int i, int& pairs) {
    if (i % 2 != 0) return QString();
    ++pairs;
    return QStringLiteral("(%1)").arg(pairs);
}

} // namespace

bool TProductDataCtype::LoadPeg(const QStringList& pickLines) {
    PegLines = pickLines;
    const int n = int(PegLines.size());
    QStringList numbered;
    numbered.reserve(n);
    int pairs = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            const QString pad = i < 9    ? QStringLiteral("  ")
                                : i < 99 ? QStringLiteral(" ")
                                         : QString();
            numbered.append(PairNumber(i, pairs) + pad + QLatin1Char('\t') + PegLines[i]);
        } else {
            numbered.append(QStringLiteral("     \t") + PegLines[i]);
        }
    }
    // Four lines at a time: two in the left column, two in the right one,
    // the right column lined up on the tab stop after the widest left line.
    qsizetype widest = 0;
    for (int k = 0; k < n; k += 4) {
        widest = std::max(widest, numbered[k].size());
        if (k + 1 < n) widest = std::max(widest, numbered[k + 1].size());
    }
    const qsizetype stops = widest / kTabWidth;
    const auto gap = [stops](qsizetype length) {
        const bool three =
            length / kTabWidth < stops || (length / kTabWidth == stops && length % kTabWidth == 0);
        return three ? QStringLiteral("\t\t\t") : QStringLiteral("\t\t");
    };
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    for (int k = 0; k < n; k += 4) {
        text += numbered[k] + gap(numbered[k].size());
        if (k + 2 < n) text += numbered[k + 2];
        text += lineEnd;
        const bool second = k + 1 < n;
        if (second) text += numbered[k + 1];
        text += gap(second ? numbered[k + 1].size() : numbered[k].size());
        if (k + 3 < n) text += numbered[k + 3];
        text += lineEnd;
    }
    SetPegText(text);
    return true;
}

QString TProductDataCtype::GetPegSheetText() const {
    QString text;
    int pairs = 0;
    for (int i = 0; i < PegLines.size(); ++i) {
        if (i % 2 == 0)
            text += PairNumber(i, pairs) + (i < 9 ? QStringLiteral("  ") : QString()) +
                    QStringLiteral("   ");
        else
            text += QString(9, QLatin1Char(' '));
        text += PegLines[i] + QLatin1Char('\n');
    }
    return text;
}

QString TProductDataCtype::GetNoteSheetText() const {
    QString note = GetNoteText();
    note.remove(QLatin1Char('\r'));
    return note;
}

void TProductDataCtype::LoadYarnInformation(int side, bool overwrite,
                                            const std::vector<TSheetYarnUsage>& usage,
                                            const TYarnArrange* arrange) {
    TYarnUsageLines& lines = Yarns(side);
    if (!overwrite && !lines.empty()) return;
    int32_t& total = side == 0 ? WarpTotal : WeftTotal;
    int64_t sum = 0;
    lines.clear();
    for (const TSheetYarnUsage& item : usage) {
        SYarnColorAndUsages line;
        line.Number = QString::number(item.Code);
        line.Name = line.Number;
        line.Threads = QString::number(item.Threads);
        line.Color = 0xFFFFFF;
        const int slot = (int(item.Code) - 1) / 8;
        const int colorway = (int(item.Code) - 1) % 8;
        if (arrange && slot >= 0 && slot < kYarnSlotCount && colorway >= 0) {
            const TYarnChoice& choice = arrange->Slots[size_t(slot)];
            // A dyed yarn has no grade colours: its line stays white.
            if (choice.Yarn && !choice.Yarn->Dyed && choice.Colorways[size_t(colorway)] &&
                !choice.Colorways[size_t(colorway)]->empty()) {
                const TColorData* shade = choice.Colorways[size_t(colorway)]->front().GetShade(0);
                if (shade) line.Color = int32_t(shade->GetCOLORREF());
            }
        }
        sum += item.Threads;
        lines.push_back(std::move(line));
    }
    // The warp's extra ends count in its total: the shares of the yarns and
    // of the extra ends make up the whole warp.
    if (side == 0) {
        UpdateWarpTotal();
        return;
    }
    total = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    for (SYarnColorAndUsages& line : lines) {
        // A side without threads shares nothing rather than dividing by 0.
        const double share =
            total != 0 ? double(line.Threads.toLongLong()) * 100.0 / double(total) : 0.0;
        line.Percent = FormatShare(share);
    }
}
