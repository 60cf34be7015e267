// What the composers draw on a page besides the design: the header band and
// page frame, the yarn legend with its colour chips, and the small weave
// pictures of the image and free pages.
#include "PageComposer.h"

#include "ColorCode.h"
#include "Formats.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Palettes.h"
#include "Plan.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

// Text drawn with its top at y, as the canvas of the pages places it.
void TextAt(QPainter& c, int x, int y, const QString& text) {
    // drawText takes y as the baseline, so the ascent is added. It belongs to the current font,
    // which must therefore be set before the call.
    c.drawText(x, y + c.fontMetrics().ascent(), text);
}

// Also replaces the pen with a plain one, so a wider pen has to be set after this call. Qt does
// not accept point sizes of zero or less, hence the lower bound of 1.
void SetFontSize(QPainter& c, int points, const QColor& colour) {
    QFont font = c.font();
    font.setPointSize(std::max(1, points));
    c.setFont(font);
    c.setPen(colour);
}

const QColor kPurple(128, 0, 128), kBlue(0, 0, 255), kRed(255, 0, 0);

QString HairEffectText(int hair) {
    switch (hair) {
    case 1: return QStringLiteral("HAIR EFFECT  :  FICTION (SHORT)");
    case 2: return QStringLiteral("HAIR EFFECT  :  FICTION (NORMAL)");
    case 3: return QStringLiteral("HAIR EFFECT  :  FICTION (LONG)");
    case 4: return QStringLiteral("HAIR EFFECT  :  ACTUAL");
    default: return QStringLiteral("HAIR EFFECT  :  NONE");
    }
}

// The header of both kinds: scaled lengths at dpi, the organisation raised
// footRise dots above the page foot, the hair text only when asked.
bool DrawHeader(TMorvatBitmap& page, const TMainImageRecord& form, int32_t top, int32_t dpi,
                bool hairText, int32_t footRise, const QString& organisation,
                const QString& dateTime) {
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return false;
    QPainter& c = *canvas;
    const auto s = [dpi](int32_t v) { return ScaleLength(v, dpi); };
    // The last column and row come from the form's page size, not from the bitmap, which may hold
    // several pages one below the other. top moves the whole header and frame to one of them: with
    // pageHeight = 1000, top = 1000 and s(22) = 22, the frame's lower edge is at 1000 + 999 - 22 =
    // 1977.
    const int W = form.pageWidth - 1, B = form.pageHeight - 1;
    SetFontSize(c, s(15), kPurple);
    // One dot of line per 160 dpi, rounded down but at least 1: 320 and 400 give 2, 600 gives 3.
    c.setPen(QPen(kPurple, std::max(1, dpi / 160)));
    const QPoint band[] = {{0, top}, {W, top}, {W, top + s(30)}, {0, top + s(30)}, {0, top}};
    c.drawPolyline(band, 5);
    TextAt(c, s(30), top + s(5), QStringLiteral("PATTERN NAME : ") + form.designFileName);
    if (hairText) {
        const QString hair = HairEffectText(form.plan ? form.plan->option.hairEffect : 0);
        TextAt(c, (W - c.fontMetrics().horizontalAdvance(hair)) / 2, top + s(5), hair);
    }
    QString when = dateTime;
    // A text given by the caller puts the same stamp on each page; an empty one reads the clock
    // anew at each call.
    if (when.isEmpty()) {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale;
        when = locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("   ") +
               locale.toString(now.time(), QLocale::LongFormat);
    }
    TextAt(c, W - c.fontMetrics().horizontalAdvance(when) - s(20), top + s(5), when);
    SetFontSize(c, s(12), Qt::black);
    c.setPen(QPen(Qt::black, std::max(1, dpi / 160)));
    const QPoint frame[] = {{0, top + s(35)}, {W, top + s(35)}, {W, top + B - s(22)},
                            {0, top + B - s(22)}, {0, top + s(35)}};
    c.drawPolyline(frame, 5);
    TextAt(c, W - c.fontMetrics().horizontalAdvance(organisation) - s(80), top + B - footRise,
           organisation);
    page.ReleaseCanvas(canvas);
    return true;
}

// Indexed by slot, with eight yarn codes to a slot: slot 2 holds codes 17 to 24. The table has to
// cover the slots DrawYarnLegend walks through.
const char* const kSlotRanges[8] = {": 1~8> ",   ": 9~16> ",  ": 17~24> ", ": 25~32> ",
                                    ": 33~40> ", ": 41~48> ", ": 49~56> ", ": 57~64> "};

} // namespace

// Builds the legend text in one of three layouts: two for plied yarn and one for a ply below 2.
// The unit stays empty when the count system is not in the table. Each arg call fills the lowest
// marker still open, so the calls must keep the order of the markers.
QString YarnLegendLine(const QString& title, const TYarnData& yarn) {
    const int row = YarnCountSystemRow(yarn.CountSystem);
    const QString unit = row >= 0 ? QString::fromLatin1(YarnCountSystems[size_t(row)].Name) : QString();
    const TYarnInfor& root = yarn.Infor;
    const int ply = root.PlyCount;
    const QString twist = root.TwistZ ? QStringLiteral("Z") : QStringLiteral("S");
    const QString tpi = FormatFixed(root.Tpi, 2);
    if (ply >= 2) {
        // Equal child counts are written once, and a plied yarn without children uses the root's
        // count. Differing counts are joined and zero ones left out: 20, 0 and 30 give 20*30.
        bool same = true;
        for (size_t i = 1; i < root.Children.size(); ++i)
            same = same && root.Children[i].CountValue == root.Children[i - 1].CountValue;
        QString count;
        if (same) {
            count = root.Children.empty() ? QString::number(root.CountValue)
                                          : QString::number(root.Children[0].CountValue);
        } else {
            for (size_t i = 0; i < root.Children.size(); ++i) {
                if (root.Children[i].CountValue == 0) continue;
                if (i > 0) count += QLatin1Char('*');
                count += QString::number(root.Children[i].CountValue);
            }
        }
        // The low seven bits select the system and the flag is tested apart from them. The order
        // of the numbers depends on it: for 2 ply of count 30, systems 1 and 2 with the flag write
        // 2 / 30, the rest 30 / 2.
        const int index = yarn.CountSystem & 0x7F;
        if ((yarn.CountSystem & kIndirectCountSystem) && (index == 1 || index == 2))
            return QStringLiteral("%1 %2 / %3  %4, %5 twist yarn, %6 twist , %7 TPI.")
                .arg(title).arg(ply, 2).arg(count, unit).arg(ply, 2).arg(twist, tpi);
        return QStringLiteral("%1 %2 / %3  %4, %5 twist yarn, %6 twist , %7 TPI.")
            .arg(title, count).arg(ply, 2).arg(unit).arg(ply, 2).arg(twist, tpi);
    }
    return QStringLiteral("%1 %2 %3,  %4 twist yarn,  %5 twist,  %6 TPI.")
        .arg(title).arg(int(root.CountValue), 4).arg(unit).arg(ply, 2).arg(twist, tpi);
}

namespace {

// The first row of a side with a yarn code, or none.
const YarnArrayRow* FirstRowWithCode(const TYarnRowList& rows, int code) {
    // The result points into the list, so it holds only while the rows stay unchanged.
    for (const YarnArrayRow& r : rows)
        if (r.YarnCode == code) return &r;
    return nullptr;
}

} // namespace

bool TPageComposer::DrawPageHeader(TMorvatBitmap& page, int32_t top, int32_t dpi) {
    // The foot rise is passed in page dots, since DrawHeader does not scale it; that is why it is
    // scaled here, while the header fixed at 160 dpi passes a plain number.
    return DrawHeader(page, form_, top, dpi, true, ScaleLength(19, dpi), organisation,
                      dateTimeText);
}

bool TPageComposer::DrawProductDataBHeader(TMorvatBitmap& page, int32_t top) {
    return DrawHeader(page, form_, top, 160, false, 119, organisation, dateTimeText);
}

bool TPageComposer::IsYarnSlotUsed(int slot) const {
    if (!form_.plan || !form_.plan->yarnArrange) return false;
    // Code 9 gives (9 - 1) / 8 = slot 1. The test for codes of at least 1 matters because (0 - 1)
    // / 8 is also 0 in C++, so a code of 0 would mark slot 0 as used.
    for (const TYarnRowList& rows : form_.plan->yarnArrange->Rows)
        for (const YarnArrayRow& r : rows)
            if (r.YarnCode >= 1 && r.YarnCode != kNoYarnCode && (r.YarnCode - 1) / 8 == slot)
                return true;
    return false;
}

bool TPageComposer::IsWeftYarnCode(int code) const {
    if (!form_.plan || !form_.plan->yarnArrange) return false;
    return FirstRowWithCode(form_.plan->yarnArrange->Rows[1], code) != nullptr;
}

// Writes one text line for each used slot, then the colour chips below. y comes in as the top of
// the legend and, on success, goes out below the last thing drawn.
bool TPageComposer::DrawYarnLegend(TMorvatBitmap& bitmap, int32_t x, int32_t& y, bool paged,
                                   int32_t pageHeight) {
    QPainter* canvas = bitmap.GetCanvas();
    if (!canvas) return false;
    TYarnArrange* arrange = form_.plan ? form_.plan->yarnArrange.get() : nullptr;
    canvas->setPen(kBlue);
    int32_t lastPage = -1;
    for (int s = 0; arrange && s < kYarnSlotCount; ++s) {
        const TYarnChoice& slot = arrange->Slots[size_t(s)];
        if (!slot.HasYarn() || !IsYarnSlotUsed(s)) continue;
        const QString title = form_.texts.GetString(7) + QString::fromLatin1(kSlotRanges[s]);
        TextAt(*canvas, x, y, YarnLegendLine(title, *slot.Yarn));
        y += 20;
        if (paged && pageHeight > 0) {
            // A line that would come within 25 dots of the page foot starts 45 below the next
            // page's top: with pageHeight = 1000, y = 980 gives p = 1 and y = 1045. lastPage stops
            // the following lines on that page from being set back to 1045 as well.
            const int32_t p = (y + 25) / pageHeight;
            if (p != 0 && p != lastPage) {
                y = p * pageHeight + 45;
                lastPage = p;
            }
        }
    }
    // The painter is given back before the chips, because DrawColorChips copies pixel rows
    // straight into this bitmap.
    bitmap.ReleaseCanvas(canvas);
    // Both values live across the slots, so the next slot's chips go on in the same row instead of
    // opening a new one.
    int32_t chipX = 5, rowHeight = 0;
    for (int s = 0; arrange && s < kYarnSlotCount; ++s) {
        if (!arrange->Slots[size_t(s)].HasYarn() || !IsYarnSlotUsed(s)) continue;
        // The foot of the page that holds y: y = 1045 with pages of 1000 gives 2000. It is worked
        // out again for each slot, as the chips before may have moved y.
        int32_t pageLimit = paged && pageHeight > 0 ? (y / pageHeight + 1) * pageHeight : 0;
        if (!DrawColorChips(bitmap, s, pageLimit, paged && pageHeight > 0, rowHeight, y, chipX))
            return false;
    }
    // A chipX other than 5 means the last row is only partly filled, so y still has to pass it.
    // After a full row DrawColorChips has already moved y down.
    if (chipX != 5) y += rowHeight + 10;
    return true;
}

bool TPageComposer::DrawColorChips(TMorvatBitmap& bitmap, int slot, int32_t& pageLimit,
                                   bool paged, int32_t& rowHeight, int32_t& y, int32_t& x) {
    TYarnArrange* arrange = form_.plan->yarnArrange.get();
    const TYarnChoice& choice = arrange->Slots[size_t(slot)];
    const TYarnData& yarn = *choice.Yarn;
    const int n = std::max(1, yarn.GradeCount());
    // Six chips to a row, each with a gap of 10: a bitmap 1240 wide gives 206 - 10 = 196. Below a
    // width of 66 nothing is left and the call fails.
    const int32_t cw = bitmap.Width / 6 - 10, hw = cw / 2;
    if (cw <= 0) return false;
    TMorvatBitmap chip;
    // Two colours share a row of 90 dots: one or two grades need 170 dots, three need 260.
    if (!CreatePage(chip, cw, int64_t(n - 1) / 2 * 90 + 170)) return false;
    const int32_t ch = chip.Height;
    // The first chip of a row sets its height; a taller chip from a later slot raises it, so the
    // next row clears them both.
    rowHeight = x == 5 ? ch : std::max(rowHeight, ch);
    const int32_t pageHeight = form_.pageHeight;
    QRect dest(x, y, cw, ch);
    if (paged && y + ch > pageLimit) {
        y = pageLimit + 45;
        dest.moveTop(y);
        pageLimit += pageHeight;
    }
    for (int k = 1; k <= 8; ++k) {
        // The reverse of (code - 1) / 8: slot 2 with k = 3 is code 19. A code found on neither
        // side is skipped without moving x, so it leaves no gap.
        const int code = 8 * slot + k;
        const YarnArrayRow* warpRow = FirstRowWithCode(arrange->Rows[0], code);
        QString title;
        if (warpRow) {
            title = form_.texts.GetString(7) + QStringLiteral(": %1: ").arg(code) + form_.texts.GetString(5);
            if (IsWeftYarnCode(code)) title += QStringLiteral(" / ") + form_.texts.GetString(6);
        } else if (FirstRowWithCode(arrange->Rows[1], code)) {
            title = form_.texts.GetString(7) + QStringLiteral(": %1: ").arg(code) + form_.texts.GetString(6);
        } else {
            continue;
        }
        // One chip bitmap serves all codes of the slot, so the previous yarn must be wiped first.
        chip.FillRect(0xFFFFFF, QRect(0, 0, chip.Width, chip.Height));
        const auto& colorway = choice.Colorways[size_t(k - 1)];
        const TGradeColorTable* table = colorway ? &*colorway : nullptr;
        {
            // The strip is centred in the 50 rows between title and swatches: a StripHeight of 30
            // starts at 10 + 20 = 30. The block ends the QImage before a painter is opened on the
            // same chip.
            QImage image = chip.Image();
            yarn.Draw(image, table, 0, (50 - yarn.StripHeight) / 2 + 20, cw);
        }
        QPainter* c = chip.GetCanvas();
        if (!c) return false;
        SetFontSize(*c, 12, Qt::black);
        TextAt(*c, 10, 4, title);
        SetFontSize(*c, 8, Qt::black);
        for (int j = 0; table && j < int(table->size()); ++j) {
            // Swatches run left to right, then down: j = 3 is the right one of the second row,
            // with its top at 160 and its label at 230.
            const int r = j / 2, q = j % 2;
            const QRect swatch(q * hw + 2, 70 + 90 * r, hw - 5, 70);
            const int index = (*table)[size_t(j)].ColorNumber;
            // Without a palette, or with a number outside 0 to 255, there is no colour: the swatch
            // stays white and the label empty. The range is tested before the cast, which would
            // otherwise wrap the number to a different entry.
            const TColorData* colour =
                form_.palette && index >= 0 && index < 256 ? form_.palette->GetColorData(uint8_t(index)) : nullptr;
            if (colour) c->fillRect(swatch, QColor(colour->R(), colour->G(), colour->B()));
            const QRect label(q * hw + 2, 140 + 90 * r, hw - 5, 20);
            c->fillRect(label, Qt::white);
            if (colour) {
                const QString code = GetColorBookCode(*colour);
                // A code wider than its label gets a negative offset and is cut evenly at both
                // ends; restore lifts the clip again for the next swatch.
                c->save();
                c->setClipRect(label);
                const int tw = c->fontMetrics().horizontalAdvance(code);
                TextAt(*c, label.left() + (hw - 5 - tw) / 2, label.top() + 4, code);
                c->restore();
            }
        }
        chip.ReleaseCanvas(c);
        CopyPiece(bitmap, dest.left(), dest.top(), chip, 0, 0, cw, ch);
        x = dest.left() + cw + 10;
        y = dest.top();
        if (x + cw > bitmap.Width - 1) {
            x = 5;
            y = dest.top() + rowHeight + 10;
            rowHeight = ch;
        }
        dest = QRect(x, y, cw, ch);
        // The break is tested for the chip to come, even after the last one, so x, y and pageLimit
        // are ready for the next slot's first chip.
        if (paged && y + ch > pageLimit) {
            y = pageLimit + 45;
            dest.moveTop(y);
            pageLimit += pageHeight;
        }
    }
    return true;
}

int32_t TPageComposer::EstimateChipAreaHeight() const {
    std::array<int32_t, 6> totals{};
    int n = 0;
    const TYarnArrange* arrange = form_.plan ? form_.plan->yarnArrange.get() : nullptr;
    for (int c = 1; arrange && c <= 32; ++c) {
        if (!FirstRowWithCode(arrange->Rows[0], c) && !FirstRowWithCode(arrange->Rows[1], c)) continue;
        const TYarnChoice& slot = arrange->Slots[size_t((c - 1) / 8)];
        const int m = slot.HasYarn() ? slot.Yarn->GradeCount() : 0;
        // Two grades to a row plus 90 fixed: m = 3 gives 2 * 90 + 90 = 270, and a slot without
        // yarn 90.
        const int32_t h = ((m + 1) / 2) * 90 + 90;
        if (totals[size_t(n % 6)] < h) totals[size_t(n % 6)] += h;
        ++n;
    }
    return *std::max_element(totals.begin(), totals.end());
}

// Returns the y below the pictures, which moves down 231 even when there is no weave to draw, or 0
// when the bitmap gives no painter.
int32_t TPageComposer::DrawTextureThumbnails(TMorvatBitmap& bitmap, int32_t y) {
    QPainter* canvas = bitmap.GetCanvas();
    if (!canvas) return 0;
    QPainter& c = *canvas;
    const TTextureArrange* arrange = form_.plan ? form_.plan->textureArrange.get() : nullptr;
    struct Level {
        int n, cell, a, b;
    };
    // n cells of cell dots fill the 200 dot box in each entry, as 10 * 20 or 50 * 4. a and b are
    // where the red square starts and ends within a cell. The list must stay sorted by n, because
    // the first that fits is taken.
    static constexpr Level kLevels[] = {{10, 20, 2, 18}, {20, 10, 2, 8}, {40, 5, 1, 4}, {50, 4, 1, 3}};
    const int count = arrange ? std::clamp(arrange->TextureCount, 0, 15) : 0;
    for (int i = 0; i < count; ++i) {
        const TTextureChoice& weave = arrange->Slots[size_t(i)];
        const int W = weave.Width, H = weave.Height;
        const int x0 = 11 + 211 * i, yb = y + 220;
        c.setPen(Qt::black);
        TextAt(c, x0, y, QStringLiteral("Texture size : %1 x %2").arg(W).arg(H));
        c.setBrush(Qt::white);
        c.drawRect(x0, y + 20, 200, 200);
        // A zero size would divide by zero in set, and too few cells would be read past their end;
        // such a weave keeps its caption and an empty box.
        if (W <= 0 || H <= 0 || int64_t(W) * H > int64_t(weave.Cells.size())) continue;
        const auto set = [&](int k, int r) {
            return weave.Cells[size_t((r % H) * W + (k % W))] != 0;
        };
        // n must be greater than both sizes, so at least one line between repeats shows: a 10 x 10
        // weave takes the 20 cell level, not the 10 cell one.
        const Level* level = nullptr;
        for (const Level& l : kLevels)
            if (l.n > W && l.n > H) {
                level = &l;
                break;
            }
        if (level) {
            const auto [n, cell, a, b] = *level;
            c.setPen(kBlue);
            for (int k = 1; k < n; ++k)
                for (int r = 1; r < n; ++r)
                    c.drawPoint(x0 + k * cell, yb - r * cell);
            for (int k = W; k < n; k += W)
                c.drawLine(x0 + k * cell, yb - 199, x0 + k * cell, yb + 1);
            for (int r = H; r < n; r += H)
                c.drawLine(x0 + 1, yb - r * cell, x0 + 199, yb - r * cell);
            // Rows count upwards from yb, so weave row 0 is at the bottom. QRect built from two
            // points includes both, hence the - 1: a cell of 20 gets a square of 16 dots with 2
            // free on each side.
            for (int r = 0; r < n; ++r)
                for (int k = 0; k < n; ++k)
                    if (set(k, r))
                        c.fillRect(QRect(QPoint(x0 + k * cell + a, yb - r * cell - b),
                                         QPoint(x0 + k * cell + b - 1, yb - r * cell - a - 1)),
                                   kRed);
        } else {
            c.setPen(kRed);
            // Weaves of 50 or more in either direction get one dot per cell. The 199 dots are the
            // inside of the frame, and what does not fit is left out.
            for (int r = 0; r <= 198; ++r)
                for (int k = 0; k <= 198; ++k)
                    if (set(k, r)) c.drawPoint(x0 + k + 1, yb - r - 1);
        }
    }
    bitmap.ReleaseCanvas(canvas);
    return y + 231;
}
