// The product data pages: A and B run over several printer pages of one
// tall bitmap, broken by the painters at multiples of the page height; C
// stacks the seven pieces of the product data sheet.
#include "PageComposer.h"

#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Formats.h"
#include "Plan.h"
#include "StringTable.h"

#include <QPainter>
#include <vector>
#include <algorithm>
#include <array>

namespace {

// Captions, headings and labels are written in this colour, the values beside them in black.
const QColor kTableBlue(0, 0, 255);

// QPainter::drawText takes the baseline, so the ascent of the current font is added to make y the
// top of the text. The font must therefore be set before the call.
void TextTop(QPainter& c, int x, int y, const QString& text) {
    c.drawText(x, y + c.fontMetrics().ascent(), text);
}

// Changes the size and the pen but keeps the font family. The setting stays on the painter until
// the next call, and the centring code measures its texts with it.
void Font(QPainter& c, int points, const QColor& colour) {
    QFont f = c.font();
    f.setPointSize(points);
    c.setFont(f);
    c.setPen(colour);
}

// A table whose rows of height h are laid from top down the pages of
// height H: a row that would end within the margin above a page's end moves,
// with the rows after it, to 45 below that page's top.
struct PagedTable {
    std::vector<int32_t> left; // column lefts, then the right edge
    std::vector<int32_t> rowTop;
    int32_t rowHeight = 30;

    // H of zero or less turns paging off. With H = 1000, h = 30 and margin = 20, a row at 950 ends
    // at 980 and stays, while the next one at 980 would end at 1010 and moves to 1045. The tops
    // are fixed here once, and the drawing methods read them from rowTop without any page
    // arithmetic of their own.
    PagedTable(std::vector<int32_t> columns, int32_t top, int rows, int32_t h, int32_t H,
               int32_t margin)
        : left(std::move(columns)), rowHeight(h) {
        int32_t t = top;
        for (int r = 0; r < rows; ++r) {
            if (H > 0) {
                const int32_t p = t / H + 1;
                if (t + h > p * H - margin) t = p * H + 45;
            }
            rowTop.push_back(t);
            t += h;
        }
    }
    // The foot of the last row, page breaks included; 0 for a table without rows.
    int32_t Bottom() const { return rowTop.empty() ? 0 : rowTop.back() + rowHeight; }
    // The list holds one edge more than there are columns, so it must have at least one entry.
    int Columns() const { return int(left.size()) - 1; }

    void DrawLines(QPainter& c) const {
        c.setPen(QPen(Qt::black, 1));
        const int32_t x0 = left.front(), x1 = left.back();
        for (size_t r = 0; r < rowTop.size(); ++r) {
            c.drawLine(x0, rowTop[r], x1, rowTop[r]);
            // The row before a page break closes with its own bottom line.
            const bool last = r + 1 == rowTop.size();
            // A gap between this row's foot and the next row's top can only come from a page
            // break, so the rows need no page number to find it.
            if (last || rowTop[r + 1] != rowTop[r] + rowHeight)
                c.drawLine(x0, rowTop[r] + rowHeight, x1, rowTop[r] + rowHeight);
        }
        // Column lines in one piece per run of rows on one page.
        size_t first = 0;
        for (size_t r = 0; r < rowTop.size(); ++r) {
            // Rows at 920, 950 and 1045 with height 30 form two runs, so the column lines go from
            // 920 to 980 and start again at 1045 instead of crossing the page margin.
            const bool endOfRun = r + 1 == rowTop.size() || rowTop[r + 1] != rowTop[r] + rowHeight;
            if (!endOfRun) continue;
            for (int32_t x : left)
                c.drawLine(x, rowTop[first], x, rowTop[r] + rowHeight);
            first = r + 1;
        }
    }
    // A text wider than its cell is written smaller, so that it stays
    // between the cell's lines.
    void Centred(QPainter& c, int column, int row, const QString& text, int32_t down) const {
        // Cells outside the table are skipped, so an index past the last row or column draws
        // nothing.
        if (row < 0 || row >= int(rowTop.size()) || column < 0 || column >= Columns()) return;
        const int32_t w = left[size_t(column) + 1] - left[size_t(column)];
        const QFont font = c.font();
        // The size goes down one point at a time until the text leaves 4 dots free in the cell, or
        // until 4 points is reached. The metrics are taken for the painter's own device, since the
        // same point size covers a different number of dots at another resolution.
        QFont fitted = font;
        for (int points = font.pointSize();
             points > 4 && QFontMetrics(fitted, c.device()).horizontalAdvance(text) > w - 4;)
            fitted.setPointSize(--points);
        c.setFont(fitted);
        // Half of what the text leaves free goes to its left: a 40 dot text in a 100 dot cell
        // starts 30 dots in.
        TextTop(c, left[size_t(column)] + (w - c.fontMetrics().horizontalAdvance(text)) / 2,
                rowTop[size_t(row)] + down, text);
        // The caller's font comes back, so one long text does not shrink the cells written after
        // it.
        c.setFont(font);
    }
};

// Returns n + 1 edges. The step is rounded down and the last column takes the remainder: 100 dots
// from x0 = 10 in 6 columns give lefts 10, 26, 42, 58, 74, 90 and a right edge at 110.
std::vector<int32_t> EvenColumns(int32_t x0, int32_t width, int n) {
    std::vector<int32_t> lefts;
    for (int i = 0; i < n; ++i)
        lefts.push_back(x0 + i * (width / n));
    lefts.push_back(x0 + width);
    return lefts;
}

// Remakes a side's yarn list from the arrangement, keeping what the product
// data dialogs wrote into its items yarn by yarn: that is what the page prints.
template <typename Item, typename Remake, typename Keep>
void RemakeKeeping(std::vector<Item>& list, Remake remake, Keep keep) {
    // A full copy, because remake rewrites the very list that is passed in. Items are matched by
    // yarn code, the first match counts, and a yarn that was not in the old list keeps what remake
    // gave it.
    const std::vector<Item> before = list;
    remake();
    for (Item& item : list) {
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const Item& b) { return b.code == item.code; });
        if (old != before.end()) keep(item, *old);
    }
}

// A mode other than 1 or 2 prints as Normal.
QString RepeatModeText(int mode) {
    return mode == 1 ? QStringLiteral("Reverse") : mode == 2 ? QStringLiteral("Center") : QStringLiteral("Normal");
}

} // namespace

// Draws both sides next to each other, and under each weight table the product rows of that side.
// Returns the y where the next block may start, or 0 when nothing was drawn because the weft width
// is no number or the plan or canvas is absent; a caller must not take that 0 as a position.
int32_t TPageComposer::DrawYarnWeightTables(TMorvatBitmap& page, int32_t y, int32_t H,
                                            const TProductDataAValues& values) {
    bool number = false;
    // The entered text may use a decimal comma: "1,5" is read as 1.5. An empty text fails the
    // conversion and ends the drawing before a canvas is taken.
    const float weftWidth = values.texts[3].trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&number);
    if (!number || !form_.plan) return 0;
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return 0;
    QPainter& c = *canvas;
    TPlan& plan = *form_.plan;
    const TStringTable& texts = form_.texts;
    const TStringTable& common = CommonTable();
    const bool cm = form_.displayUnit == uCm;
    // Factors from stored to shown units: fL turns inches into centimetres, fW is the length of a
    // yard in metres. Both are 1 when inches are shown, so the formulas below need no second
    // branch.
    const double fL = cm ? 2.54 : 1.0, fW = cm ? 0.9144 : 1.0;
    // Two halves with 10 dots between them. A page 1300 wide gives R = 1289 and tw = 634, so the
    // tables start at 10 and 654.
    const int32_t L = 10, R = page.Width - 11, tw = (R - L - 10) / 2;
    const auto weightRows = [&](int side) {
        // A heading, a row per yarn, a total and a foot row, with room for at least six yarns: 7
        // yarns need 10 rows, 2 yarns still get 9. Both sides use the larger count, so their rows
        // break across pages at the same heights.
        const int n = int(plan.usageLists[size_t(side)].size());
        return n > 6 ? n + 3 : 9;
    };
    const int rows = std::max(weightRows(0), weightRows(1));
    // Without an arrangement the pointer is null and both counts are 0, which keeps the row loop
    // below from reading through it.
    const TYarnRowList* product = plan.yarnArrange ? plan.yarnArrange->ProductRows.data() : nullptr;
    const int productCount[2] = {product ? int(product[0].size()) : 0, product ? int(product[1].size()) : 0};
    // One row more for the heading and one for the total.
    const int rows2 = std::max(productCount[0], productCount[1]) + 2;
    int32_t bottom = y;
    for (int side = 0; side < 2; ++side) {
        const int32_t x0 = side == 0 ? L : L + tw + 10;
        Font(c, 12, kTableBlue);
        TextTop(c, x0 + 20, y, QStringLiteral("<<") + texts.GetString(side == 0 ? 5 : 6) + QStringLiteral(">>"));
        if (side == 1) {
            const QString unit = cm ? QStringLiteral("<Unit : Cm>") : QStringLiteral("<Unit : Inch>");
            TextTop(c, x0 + tw - c.fontMetrics().horizontalAdvance(unit) - 20, y, unit);
        }
        const PagedTable table(EvenColumns(x0, tw, 6), y + 30, rows, 30, H, 20);
        table.DrawLines(c);
        Font(c, 12, kTableBlue);
        table.Centred(c, 1, 0, texts.GetString(7), 5);
        table.Centred(c, 2, 0, common.GetString(37), 5);
        table.Centred(c, 3, 0, texts.GetString(21), 5);
        table.Centred(c, 4, 0, texts.GetString(13) + (cm ? QStringLiteral(" (kg/m)") : QStringLiteral(" (kg/yd)")), 5);
        table.Centred(c, 5, 0, texts.GetString(13) + QStringLiteral(" (kg)"), 5);
        // The letters cover the spare rows too: a table of 9 rows shows A to F even with two
        // yarns.
        for (int r = 1; r <= rows - 3; ++r)
            table.Centred(c, 0, r, QString(QChar(u'A' + r - 1)), 5);
        Font(c, 12, Qt::black);
        double sumPerLength = 0, sumWeight = 0;
        const auto& usage = plan.usageLists[size_t(side)];
        for (size_t i = 0; i < usage.size(); ++i) {
            const YarnUsageItem& item = usage[i];
            const int r = int(i) + 1;
            // Weight per yard divided by 0.9144 is weight per metre: 0.25 kg/yd becomes 0.2734
            // kg/m.
            const double perLength = item.weightPerYard / fW;
            // The width is entered in the shown unit, so it is brought to yards before it meets
            // the weight per yard: 1.8288 m / 0.9144 = 2 yd, times 0.25 kg/yd = 0.5 kg.
            const double weight = weftWidth / fW * item.weightPerYard;
            // The sums add the unrounded numbers, so a printed total can differ in its last
            // decimal from the sum of the printed rows.
            sumPerLength += perLength;
            sumWeight += weight;
            table.Centred(c, 1, r, QString::number(item.code), 5);
            table.Centred(c, 2, r, FormatFixed(item.width * fL, 2), 5);
            table.Centred(c, 3, r, QString::number(item.threads), 5);
            table.Centred(c, 4, r, FormatFixed(perLength, 4), 5);
            table.Centred(c, 5, r, FormatFixed(weight, 4), 5);
        }
        // The last two rows, 7 and 8 in a table of 9. The row count above leaves them free of
        // yarns.
        const int totalRow = rows - 2, footRow = rows - 1;
        Font(c, 12, kTableBlue);
        table.Centred(c, 0, totalRow, texts.GetString(23), 5);
        Font(c, 12, Qt::black);
        // Width and thread totals come ready from the caller; the two weight totals are the sums
        // made in the loop above.
        table.Centred(c, 2, totalRow, FormatFixed((side == 0 ? values.warpTotalWidth : values.weftTotalWidth) * fL, 2), 5);
        table.Centred(c, 3, totalRow, QString::number(side == 0 ? values.warpTotalThreads : values.weftTotalThreads), 5);
        table.Centred(c, 4, totalRow, FormatFixed(sumPerLength, 4), 5);
        table.Centred(c, 5, totalRow, FormatFixed(sumWeight, 4), 5);
        // Label and value set their own font on each call, so the foot row can alternate between
        // them in any order.
        const auto label = [&](int column, const QString& text) {
            Font(c, 9, kTableBlue);
            table.Centred(c, column, footRow, text, 5);
        };
        const auto value = [&](int column, const QString& text) {
            Font(c, 12, Qt::black);
            table.Centred(c, column, footRow, text, 5);
        };
        if (side == 0) {
            label(0, texts.GetString(18));
            value(1, values.texts[0]);
            label(2, texts.GetString(15));
            value(3, values.texts[2]);
            label(4, texts.GetString(20) + (cm ? QStringLiteral(" (kg/m)") : QStringLiteral(" (kg/yd)")));
            value(5, values.texts[4]);
        } else {
            label(0, texts.GetString(19));
            value(1, values.texts[1]);
            label(2, texts.GetString(24) + (cm ? QStringLiteral(" (m)") : QStringLiteral(" (yd)")));
            value(3, values.texts[3]);
            label(4, texts.GetString(20) + QStringLiteral(" (kg)"));
            value(5, values.texts[5]);
        }
        // The product copy of the arrangement below, paged the same way.
        int32_t top2 = table.rowTop.back() + 60;
        // A start in the last 20 dots of a page goes to 45 below the next page's top: with H =
        // 1000, 985 becomes 1045.
        if (H > 0 && top2 > (top2 / H + 1) * H - 20) top2 = (top2 / H + 1) * H + 45;
        const PagedTable arrange(EvenColumns(x0, tw, 7), top2, rows2, 30, H, 20);
        arrange.DrawLines(c);
        Font(c, 12, kTableBlue);
        const QString heads[7] = {QStringLiteral("No"), texts.GetString(7), common.GetString(33),
                                  common.GetString(37), texts.GetString(21), texts.GetString(22),
                                  common.GetString(32)};
        for (int k = 0; k < 7; ++k)
            arrange.Centred(c, k, 0, heads[k], 5);
        // The row count of the table is that of the longer side, but just this side's own rows are
        // filled in.
        const int count = productCount[side];
        for (int j = 0; j < count; ++j) {
            const YarnArrayRow& row = product[side][size_t(j)];
            Font(c, 12, kTableBlue);
            arrange.Centred(c, 0, j + 1, QString::number(j + 1), 5);
            Font(c, 12, Qt::black);
            arrange.Centred(c, 1, j + 1, QString::number(row.YarnCode), 5);
            arrange.Centred(c, 2, j + 1, RepeatModeText(row.RepeatMode), 5);
            arrange.Centred(c, 3, j + 1, FormatFixed(row.StripeWidth * fL, 2), 5);
            arrange.Centred(c, 4, j + 1, QString::number(row.ThreadCount), 5);
            // A density goes the other way from a width: 50.8 threads per inch divided by 2.54 are
            // 20 per centimetre.
            arrange.Centred(c, 5, j + 1, FormatFixed(row.DensityPerInch / fL, 2), 5);
            arrange.Centred(c, 6, j + 1, QString::number(row.RepeatCount), 5);
        }
        Font(c, 12, kTableBlue);
        // The total comes right after this side's last row, so on the shorter side the empty rows
        // lie below it.
        arrange.Centred(c, 0, count + 1, texts.GetString(23), 5);
        Font(c, 12, Qt::black);
        arrange.Centred(c, 3, count + 1, FormatFixed((side == 0 ? values.warpTotalWidth : values.weftTotalWidth) * fL, 2), 5);
        arrange.Centred(c, 4, count + 1, QString::number(side == 0 ? values.warpTotalThreads : values.weftTotalThreads), 5);
        // The top of the total row plus its 30 dots and a gap of 50. The longer side decides where
        // the next block starts.
        bottom = std::max(bottom, arrange.rowTop[size_t(std::min(count + 1, rows2 - 1))] + 80);
    }
    page.ReleaseCanvas(canvas);
    return bottom;
}

// Here the sides stand one below the other over the full page width, and the second starts from
// the bottom of the first. Returns the bottom of the second table, or y unchanged when there is no
// plan or canvas.
int32_t TPageComposer::DrawYarnSpecTables(TMorvatBitmap& page, int32_t y, int32_t H) {
    if (!form_.plan) return y;
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return y;
    QPainter& c = *canvas;
    TPlan& plan = *form_.plan;
    const TStringTable& texts = form_.texts;
    // The other columns take 540 dots from x = 10, so this width puts the right edge at page.Width
    // - 11.
    const int32_t L = 10, WW = page.Width - 561;
    std::vector<int32_t> lefts{L};
    for (int32_t w : {40, 80, 80, 80, 80, 80, WW, 100})
        lefts.push_back(lefts.back() + w);
    int32_t B = 0;
    for (int side = 0; side < 2; ++side) {
        int32_t ty = y;
        if (side == 0) {
            // The caption is kept on the page where its table starts: with H = 1000 and y = 960, y
            // + 55 falls on the next page and the caption moves to 1045.
            if (H > 0 && (y + 55) / H > y / H) ty = ((y + 55) / H) * H + 45;
        } else {
            const int32_t t = H > 0 ? (B + 100) / H : 0;
            ty = (H <= 0 || B + 50 > t * H) ? B + 20 : t * H + 45;
        }
        Font(c, 12, kTableBlue);
        TextTop(c, L + 20, ty, QStringLiteral("<<") + texts.GetString(side == 0 ? 5 : 6) + QStringLiteral(">>"));
        const auto& specs = plan.specLists[size_t(side)];
        const auto& order = plan.sequenceLists[size_t(side)];
        const int rowsA = std::max(int(specs.size()) + 1, 7);
        // A heading, then two rows for each sixteen entries of the sequence, one of letters and
        // one of thread counts: 20 entries need 2 * 2 + 1 = 5 rows. The table takes this or the
        // yarn rows, whichever is more.
        const int rowsB = 2 * ((int(order.size()) + 15) / 16) + 1;
        const PagedTable table(lefts, ty + 30, std::max(rowsA, rowsB), 40, H, 30);
        table.DrawLines(c);
        for (int k = 1; k <= 6; ++k)
            table.Centred(c, k, 0, texts.GetString(6 + k), 10);
        Font(c, 8, kTableBlue);
        table.Centred(c, 7, 0, texts.GetString(13) + QStringLiteral("(kg/yd)"), 10);
        // Column 6 is left out here; it holds the thread sequence, which runs down the table
        // independently of the yarn rows beside it.
        for (size_t k = 0; k < specs.size(); ++k) {
            const YarnSpecItem& item = specs[k];
            const int r = int(k) + 1;
            Font(c, 12, kTableBlue);
            table.Centred(c, 0, r, QString(QChar(u'A' + int(k))), 10);
            Font(c, 12, Qt::black);
            table.Centred(c, 1, r, QString::number(item.code), 10);
            table.Centred(c, 2, r, item.specText1, 10);
            table.Centred(c, 3, r, item.specText2, 10);
            table.Centred(c, 4, r, QString::number(item.count), 10);
            table.Centred(c, 5, r, item.specText3, 10);
            table.Centred(c, 7, r, item.specText4, 10);
        }
        Font(c, 12, Qt::black);
        for (size_t q = 0; q < order.size(); ++q) {
            // Entry 17 has g = 1 and at = 1: its letter goes in row 3, its count in row 4, at x =
            // 450 + 15 + 40 = 505. The heights come from rowTop, so the sequence follows the table
            // over a page break.
            const int g = int(q / 16), at = int(q % 16);
            const int letters = 2 * g + 1, counts = 2 * g + 2;
            const int32_t x = lefts[6] + 15 + 40 * at;
            if (letters < int(table.rowTop.size()))
                TextTop(c, x, table.rowTop[size_t(letters)] + 10, QString(QChar(order[q].letter)));
            if (counts < int(table.rowTop.size()))
                TextTop(c, x, table.rowTop[size_t(counts)] + 10, QString::number(order[q].threads));
        }
        B = table.Bottom();
    }
    page.ReleaseCanvas(canvas);
    return B;
}

// Draws from y + 40 to y + 320 and does no paging itself, so the caller has to make sure that
// these 320 dots fit on the page.
void TPageComposer::DrawProductDataBValues(TMorvatBitmap& page, int32_t y) {
    if (!form_.plan) return;
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return;
    QPainter& c = *canvas;
    const auto& t = form_.plan->productTexts;
    const int32_t top = y + 40;
    c.setPen(QPen(Qt::black, 1));
    // Seven rows of 40 need eight lines, the last of them at the 280 where the column lines end.
    for (int r = 0; r <= 7; ++r)
        c.drawLine(10, top + 40 * r, 410, top + 40 * r);
    for (int32_t x : {10, 210, 410})
        c.drawLine(x, top, x, top + 280);
    // The weight shows four decimals as in the dialogs, also when an older
    // file kept it shorter ("0.267").
    double weight = 0.0;
    // A text that does not convert is printed as it stands.
    const QString weightText = TextToFloat(t[8], weight) ? FormatFixed(weight, 4) : t[8];
    const QString values[7] = {t[0] + QStringLiteral(" M x ") + t[1] + QStringLiteral(" = ") + t[2],
                               t[3], t[4], t[5], t[6], t[7], weightText};
    // The order of the seven values must match the order of the label strings 14 to 20, as one
    // index serves both.
    for (int r = 0; r < 7; ++r) {
        const QString label = form_.texts.GetString(14 + r);
        Font(c, 12, kTableBlue);
        TextTop(c, 10 + (200 - c.fontMetrics().horizontalAdvance(label)) / 2, top + 40 * r + 10, label);
        Font(c, 12, Qt::black);
        TextTop(c, 210 + (200 - c.fontMetrics().horizontalAdvance(values[r])) / 2, top + 40 * r + 10, values[r]);
    }
    page.ReleaseCanvas(canvas);
}

// The height of the frame alone: three lines give 130. 0 stands for no memo, and the caller then
// skips the block.
int32_t TPageComposer::GetMemoBlockHeight(bool first) const {
    if (!form_.plan) return 0;
    const QStringList& memo = first ? form_.plan->productMemo1 : form_.plan->productMemo2;
    return memo.isEmpty() ? 0 : 40 * int32_t(memo.size()) + 10;
}

// Returns the y below the block, or y unchanged when there is nothing to draw. Three lines from y
// = 100 get a frame from 140 to 270 when the page end does not shorten it, and the result is 280.
int32_t TPageComposer::DrawMemoBlock(TMorvatBitmap& page, int32_t y, bool first) {
    if (!form_.plan) return y;
    const QStringList& memo = first ? form_.plan->productMemo1 : form_.plan->productMemo2;
    if (memo.isEmpty()) return y;
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return y;
    QPainter& c = *canvas;
    Font(c, 12, Qt::black);
    // The page height is read from the form, so the composing method must have stored it there
    // before this is called.
    const int32_t top = y + 40, H = form_.pageHeight;
    int32_t bottom = top + 40 * int32_t(memo.size()) + 10;
    // The second block ends 30 dots above its page's end at the latest.
    if (!first && H > 0) bottom = std::min(bottom, ((top / H) + 1) * H - 30);
    // Without this a brush left on the painter would fill the frame.
    c.setBrush(Qt::NoBrush);
    c.drawRect(QRect(QPoint(10, top), QPoint(page.Width - 11, bottom)));
    for (int k = 0; k < memo.size(); ++k)
        TextTop(c, 20, top + 40 * k + 10, memo[k]);
    page.ReleaseCanvas(canvas);
    return bottom + 10;
}

namespace {

// Which weave pictures a page shows: the drawn pattern, or every weave.
std::vector<int> PictureSlots(const TTextureArrange& a) {
    // When the mode is 0 but no pattern has been drawn, the choice falls through to the list of
    // weaves.
    if (a.ArrayMode == 0 && a.Slots[TTextureArrange::kPatternSlot].HoldsWeave())
        return {TTextureArrange::kPatternSlot};
    std::vector<int> shown;
    // The count is clamped before it is used as an index, so a negative count gives an empty list
    // and a large one stops after 15 slots.
    for (int i = 0; i < std::clamp(a.TextureCount, 0, 15); ++i)
        if (a.Slots[size_t(i)].HoldsWeave()) shown.push_back(i);
    return shown;
}

// 16 dots per cell when weave and shafts fit side by side, otherwise what the page width allows.
// With 8 shafts, a weave of 100 x 60 and a page of 1300, 108 * 16 + 76 is too wide and 1172 / 108
// gives 10. A very large weave comes out as 0, and the caller leaves it out.
int32_t CellSize(int32_t S, int32_t W, int32_t H, int32_t pageWidth) {
    if ((S + W) * 16 + 76 < pageWidth - 22) return 16;
    return H > W ? (pageWidth - 116) / std::max(1, S + H) : (pageWidth - 128) / std::max(1, S + W);
}

// A point-paper chart with the set cells red: step lines, dotted every 5,
// solid every 10.
void DrawTextureGrid(QPainter& c, int32_t x, int32_t y, int32_t columns, int32_t rows,
                     const uint8_t* cells, int32_t dataWidth, int32_t dataHeight, int32_t cell) {
    if (cell <= 0) return;
    // The cells are filled before the lines are drawn, so the grid stays visible over the red. The
    // bounds keep the reading inside the dataWidth x dataHeight bytes that cells must hold.
    for (int32_t r = 0; r < std::min(rows, dataHeight); ++r)
        for (int32_t k = 0; k < std::min(columns, dataWidth); ++k)
            if (cells[size_t(r) * size_t(dataWidth) + size_t(k)])
                c.fillRect(x + k * cell, y + r * cell, cell, cell, QColor(255, 0, 0));
    const auto pen = [](int32_t i) {
        return i % 10 == 0 ? QPen(Qt::black, 1) : i % 5 == 0 ? QPen(Qt::black, 1, Qt::DotLine)
                                                             : QPen(QColor(160, 160, 160), 1);
    };
    // One line more than there are columns, to close the right edge.
    for (int32_t k = 0; k <= columns; ++k) {
        c.setPen(pen(k));
        c.drawLine(x + k * cell, y, x + k * cell, y + rows * cell);
    }
    for (int32_t r = 0; r <= rows; ++r) {
        c.setPen(pen(r));
        c.drawLine(x, y + r * cell, x + columns * cell, y + r * cell);
    }
}

} // namespace

// Adds up the heights of the pictures so that the page can be created before they are drawn. It
// makes the shaft data for the count of shafts and frees it again; the drawing makes its own. On
// false the height is 0.
bool TPageComposer::EstimateTexturePictureHeight(int32_t pageWidth, int32_t& height) {
    height = 0;
    TTextureArrange* a = form_.plan ? form_.plan->textureArrange.get() : nullptr;
    if (!a || !a->MakeShaftData()) return false;
    for (int slot : PictureSlots(*a)) {
        const TTextureChoice& w = a->Slots[size_t(slot)];
        const int32_t S = a->ShaftData[size_t(slot)].ShaftCount;
        int32_t cell = 2;
        // The largest of the four sizes that fits the width counts, or 2 when none does.
        for (int32_t c : {16, 8, 4, 2})
            if ((S + w.Width) * c + 76 < pageWidth - 22) {
                cell = c;
                break;
            }
        // Weave and threading stand one above the other, with 94 dots for text and gaps: 8 shafts
        // and 8 rows at 16 dots give 16 * 16 + 94 = 350.
        height += (S + w.Height) * cell + 94;
    }
    a->FreeShaftData();
    return true;
}

// Draws each weave into a bitmap of its own and copies that onto the page. y moves past the
// pictures on success; on false it keeps its value, even if some pictures were already copied.
bool TPageComposer::DrawTexturePictures(TMorvatBitmap& page, int32_t& y, int32_t H) {
    TTextureArrange* a = form_.plan ? form_.plan->textureArrange.get() : nullptr;
    if (!a || !a->MakeShaftData()) return false;
    // Frees the shaft data on every way out, the early returns inside the loop included.
    struct Free {
        TTextureArrange* a;
        ~Free() { a->FreeShaftData(); }
    } free{a};
    int32_t t = y;
    for (int slot : PictureSlots(*a)) {
        const TTextureChoice& w = a->Slots[size_t(slot)];
        const TextureShaftData& shafts = a->ShaftData[size_t(slot)];
        const int32_t S = shafts.ShaftCount, W = w.Width, Hh = w.Height;
        const int32_t c = CellSize(S, W, Hh, form_.pageWidth);
        if (c <= 0) continue;
        const int32_t height = (S + Hh) * c + 94;
        if (H > 0) {
            // With H = 1000 and t = 900 there is room for 75 dots. A higher picture moves on by 75
            // + 70 to 1045, which is 45 below the next page's top.
            const int32_t room = H - (t % H) - 25;
            if (height > room) t += room + 70;
        }
        TMorvatBitmap picture;
        if (!CreatePage(picture, int64_t(page.Width) - 22, height)) return false;
        QPainter* canvas = picture.GetCanvas();
        if (!canvas) return false;
        QPainter& p = *canvas;
        p.setPen(Qt::black);
        TextTop(p, 11, 0, QStringLiteral("Texture size : %1 x %2").arg(W).arg(Hh));
        DrawTextureGrid(p, 11, 20, W, Hh, w.Cells.data(), W, Hh, c);
        // The lifting plan's rows are LiftRowBytes wide; its first S bytes count.
        std::vector<uint8_t> lift(size_t(S) * size_t(Hh), 0);
        for (int32_t r = 0; r < Hh && shafts.LiftRowBytes > 0; ++r)
            for (int32_t k = 0; k < S; ++k) {
                // Source and copy have different row lengths: with 8 shafts and rows of 10 bytes,
                // row 2, shaft 3 is read at 23 and stored at 19. Where the plan is too short, the
                // cell stays empty.
                const size_t at = size_t(r) * size_t(shafts.LiftRowBytes) + size_t(k);
                if (at < shafts.LiftPlan.size()) lift[size_t(r) * size_t(S) + size_t(k)] = shafts.LiftPlan[at];
            }
        // The lifting plan stands to the right of the weave and shares its rows; the threading
        // stands below and shares its columns. All three use the same cell size, so they line up.
        DrawTextureGrid(p, W * c + 53, 20, S, Hh, lift.data(), S, Hh, c);
        // Left out when there are fewer bytes than shafts times columns, since the grid reads that
        // many. The product is taken in 64 bits.
        if (int64_t(shafts.Threading.size()) >= int64_t(S) * W)
            DrawTextureGrid(p, 11, Hh * c + 57, W, S, shafts.Threading.data(), W, S, c);
        p.setPen(QPen(Qt::black, 1));
        // These four lines lie in the corner below the lifting plan and to the right of the
        // threading.
        p.drawLine(W * c + 53, Hh * c + 57, (S + W) * c + 85, Hh * c + 57);
        p.drawLine((S + W) * c + 85, Hh * c + 46, (S + W) * c + 85, Hh * c + 57);
        p.drawLine(W * c + 53, (S + Hh) * c + 57, W * c + 85, (S + Hh) * c + 57);
        p.drawLine(W * c + 85, Hh * c + 46, W * c + 85, (S + Hh) * c + 57);
        // The painter is given back before the picture's pixels are read for the copy.
        picture.ReleaseCanvas(canvas);
        CopyPiece(page, 10, t, picture, 0, 0, picture.Width, picture.Height);
        t += height;
    }
    y = t;
    return true;
}

// Rebuilds the lists, estimates the height, draws from the top down on a page made too tall, and
// then cuts it to whole pages. The page size goes into form_ first, because the picture and memo
// drawing read it from there.
bool TPageComposer::ComposeProductDataAPage(TMorvatBitmap& page, const TProductDataAValues& values) {
    TPlan* plan = form_.plan.get();
    if (!plan || !plan->yarnArrange) return false;
    const QSize a4 = A4PageSize(printer_, 160);
    const int32_t W = a4.width(), H = a4.height();
    form_.pageWidth = W;
    form_.pageHeight = H;
    int32_t loaded = 0;
    for (const TYarnChoice& s : plan->yarnArrange->Slots)
        loaded += s.HasYarn() ? 1 : 0;
    int32_t pictures = 0;
    if (!EstimateTexturePictureHeight(W, pictures)) return false;
    int32_t m1 = 0;
    for (int side = 0; side < 2; ++side) {
        auto& usage = plan->usageLists[size_t(side)];
        // The weight per yard is carried over by yarn code, since the weight tables below multiply
        // by it.
        RemakeKeeping(usage, [&] {
            int32_t threads = 0;
            double width = 0;
            plan->MakeYarnUsageList(side, threads, width);
        }, [](YarnUsageItem& item, const YarnUsageItem& old) { item.weightPerYard = old.weightPerYard; });
        const int32_t n = int32_t(usage.size());
        m1 = std::max(m1, n > 6 ? n + 2 : 8);
    }
    const int32_t m2 = int32_t(std::max(plan->yarnArrange->ProductRows[0].size(),
                                        plan->yarnArrange->ProductRows[1].size())) + 2;
    // The sum covers the blocks but not the gaps left at page breaks; the 5000 rows added below
    // give space for those.
    const int64_t estimate = 20 * int64_t(loaded) + EstimateChipAreaHeight() + 30 * int64_t(m1 + m2) + 60 + pictures;
    if (!CreatePage(page, W, estimate + 5000)) return false;
    int32_t y = 45;
    if (!DrawYarnLegend(page, 10, y, true, H)) return false;
    const int32_t below = DrawYarnWeightTables(page, y, H, values);
    // With 0 no table was drawn, and the pictures start where the tables would have been.
    if (below > 0) y = below;
    DrawTexturePictures(page, y, H);
    // The page that y lies on counts in full: y = 2300 with H = 1000 makes 3 pages.
    const int32_t pages = y / H + 1;
    if (!page.ResizeCanvas(W, pages * H, 0xFFFFFF)) return false;
    // The headers come last, because the number of pages is known only after all blocks are
    // placed.
    for (int32_t i = 0; i < pages; ++i)
        DrawPageHeader(page, i * H, 160);
    return true;
}

// Goes the same way as page A, with the blocks in the order legend, yarn tables, first memo,
// values, pattern and second memo. Each block starts from the y left by the one before, so
// changing their order changes the page breaks as well.
bool TPageComposer::ComposeProductDataBPage(TMorvatBitmap& page) {
    TPlan* plan = form_.plan.get();
    if (!plan || !plan->yarnArrange || !plan->textureArrange) return false;
    const QSize a4 = A4PageSize(printer_, 160);
    const int32_t W = a4.width(), H = a4.height();
    form_.pageWidth = W;
    form_.pageHeight = H;
    int32_t loaded = 0;
    for (const TYarnChoice& s : plan->yarnArrange->Slots)
        loaded += s.HasYarn() ? 1 : 0;
    int32_t r[2] = {8, 8};
    for (int side = 0; side < 2; ++side) {
        RemakeKeeping(plan->specLists[size_t(side)], [&] {
            int32_t threads = 0;
            double width = 0;
            plan->MakeYarnSpecList(side, threads, width);
        }, [](YarnSpecItem& item, const YarnSpecItem& old) {
            // These four texts are printed in the yarn tables and would be lost with the old
            // items.
            item.specText1 = old.specText1;
            item.specText2 = old.specText2;
            item.specText3 = old.specText3;
            item.specText4 = old.specText4;
        });
        const int32_t n = int32_t(plan->sequenceLists[size_t(side)].size());
        const int32_t firstCount = int32_t(plan->specLists[size_t(side)].size());
        r[side] = 2 * ((n + 15) / 16) + 2;
        if (firstCount > n) r[side] = firstCount > 6 ? int32_t(plan->usageLists[size_t(side)].size()) + 2 : 8;
    }
    const int64_t estimate = 20 * int64_t(loaded) + EstimateChipAreaHeight() + 40 * int64_t(r[0] + r[1]) + 80 + 280;
    if (!CreatePage(page, W, estimate + 3000)) return false;
    int32_t y = 45;
    if (!DrawYarnLegend(page, 10, y, true, H)) return false;
    y = DrawYarnSpecTables(page, y, H);
    const auto memo = [&](bool first) {
        const int32_t h = GetMemoBlockHeight(first);
        if (h <= 0) return;
        // A block that would cross a page end moves to the next page: with H = 1000 and y = 900, a
        // memo of 130 ends at 1030, so it starts at 1045.
        if (y / H != (y + h) / H) y = ((y + h) / H) * H + 45;
        y = DrawMemoBlock(page, y, first);
    };
    memo(true);
    // 320 is the lead of 40 and the 280 of the value table. From y = 700 it would reach 1020, so
    // it moves to 1045.
    if (y / H != (y + 320) / H) y = ((y + 320) / H) * H + 45;
    DrawProductDataBValues(page, y);
    // The same 320 and a gap of 40 before the pictures.
    y += 360;
    TTextureArrange& arrange = *plan->textureArrange;
    const uint8_t mode = arrange.ArrayMode;
    // Mode 0 makes the picture drawing pick the drawn pattern alone, if there is one. The plan's
    // own mode is put back right after, so composing a page does not change the plan.
    arrange.ArrayMode = 0;
    DrawTexturePictures(page, y, H);
    arrange.ArrayMode = mode;
    memo(false);
    const int32_t pages = y / H + 1;
    if (!page.ResizeCanvas(W, pages * H, 0xFFFFFF)) return false;
    for (int32_t i = 0; i < pages; ++i)
        DrawProductDataBHeader(page, i * H);
    return true;
}
// Lets the drawer make all the pieces first, because the page height is the sum of theirs, and
// then stacks them from the top with 2 dots after each.
bool TPageComposer::ComposeProductDataCPage(TMorvatBitmap& page, const TSheetDrawer& drawer) {
    if (!drawer) return false;
    std::array<TMorvatBitmap, kSheetPieces> pieces;
    std::array<int32_t, kSheetPieces> widths{}, heights{};
    int64_t total = 0;
    for (int i = 0; i < kSheetPieces; ++i) {
        if (!drawer(pieces[size_t(i)], i, widths[size_t(i)], heights[size_t(i)])) {
            // A failed piece gets no height but still adds its 2 dots, and the sheet goes on
            // without it.
            widths[size_t(i)] = heights[size_t(i)] = 0;
        }
        total += std::max(heights[size_t(i)], 0) + 2;
    }
    // The first piece sets the width of the page, so without it there is no sheet.
    const int32_t w0 = widths[0];
    if (w0 <= 0 || total <= 0) return false;
    // The sheet page is 24 bits: the pieces keep their own colours.
    const int64_t stride = (int64_t(w0) * 3 + 3) & ~int64_t(3);
    // Checked in 64 bits before the sizes are narrowed to 32 bits for Create.
    if (w0 > kMaxPageSide || total > kMaxPageSide || stride * total > kMaxPageBytes) return false;
    page.FreeBitmap();
    page.SetBottomUp(false);
    if (!page.Create(w0, int32_t(total), 24, nullptr)) return false;
    // White shows in the gaps and to the right of pieces narrower than the page.
    page.FillRect(0xFFFFFF, QRect(0, 0, w0, int(total)));
    int64_t y = 0;
    for (int i = 0; i < kSheetPieces; ++i) {
        TMorvatBitmap& piece = pieces[size_t(i)];
        // The height is tested as well, since a failed piece may have left pixels behind.
        if (piece.HasPixels() && heights[size_t(i)] > 0) {
            QImage image = piece.Image();
            // Rows are put in order from the top, as drawImage lays them down that way.
            if (piece.BottomUp) image = image.mirrored(false, true);
            QPainter* canvas = page.GetCanvas();
            if (!canvas) return false;
            // A piece wider than the page is cut at the right edge, not scaled.
            canvas->drawImage(QPoint(0, int(y)), image, QRect(0, 0, std::min(w0, piece.Width), heights[size_t(i)]));
            page.ReleaseCanvas(canvas);
        }
        // The same step as in the total above, so the last piece ends inside the page.
        y += std::max(heights[size_t(i)], 0) + 2;
    }
    return true;
}
