/*
 * Composes the weave sheet in memory and hands it to a picture file or the printer.
 * ComposeWeaveSheet is the centre: it checks the data, builds the title, takes all positions from
 * WeaveSheetLayout and draws three blocks with DrawSheetBlock, then the corner frame that joins
 * them. The offsets in the layout and in the frame belong together and have to change together.
 * Saving and printing differ in the header flag, which adds the date and organisation to the title
 * and makes room for them.
 */
#include "WeaveSheet.h"

#include "ImageFiles.h"
#include "MorvatBitmap.h"
#include "PrintBitmap.h"
#include "Registry.h"
#include "TPChart.h"
#include "WeaveLink.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int64_t kMaxSheetSide = 65535;

// The drawing indexes the three byte arrays without further checks, so their lengths have to fit
// exactly. A weave of 8 x 8 on 4 shafts needs 64 weave, 32 lifting and 32 threading bytes. No
// shafts at all is allowed and means the last two are empty.
bool DataMatches(const TWeaveSheetData& d) {
    if (d.Width < 1 || d.Height < 1 || d.Shafts < 0) return false;
    const size_t w = size_t(d.Width), h = size_t(d.Height), v = size_t(d.Shafts);
    return d.Weave.size() == w * h && d.LiftPlan.size() == h * v && d.Threading.size() == v * w;
}

} // namespace

int SheetCellSize(int sizeIndex) {
    return sizeIndex == 0 ? 8 : sizeIndex == 1 ? 16 : 32;
}

QString RegisteredOrganization() {
    const TRegistryIniFile registry(RegistryRoot::LocalMachine,
                                    QStringLiteral("\\SOFTWARE\\MicroSoft\\Windows"));
    return registry.ReadString(QStringLiteral("CurrentVersion"),
                               QStringLiteral("RegisteredOrganization"), QString());
}

QString WeaveSheetTitle(const TWeaveSheetData& data, bool header) {
    QString title = QStringLiteral("[ TEXTURE SIZE : %1 x %2 ]").arg(data.Width).arg(data.Height);
    if (header) {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        const QString when = locale.toString(now.date(), QLocale::ShortFormat) +
                             QStringLiteral("   ") +
                             locale.toString(now.time(), QLocale::LongFormat);
        title +=
            QStringLiteral("        ") + when + QStringLiteral(", ") + RegisteredOrganization();
    }
    return title;
}

// For W = H = 8, 4 shafts, p = q = 2, b = 16 and no header, the width is 16 * (4 + 16) + 114 = 434
// and the height 16 * 20 + 152 = 472. The 24 characters of the title ask for only 8 * 24 + 64 =
// 256, so the blocks decide; on a small weave the title does. The lifting plan starts at x = 256 +
// 53 = 309 and the threading at y = 256 + 107 = 363.
TWeaveSheetLayout WeaveSheetLayout(const TWeaveSheetData& data, int p, int q, int b,
                                   int titleLength, bool header) {
    TWeaveSheetLayout l;
    // Sums in 64 bits keep large repeats from wrapping round, so that the caller's size check sees
    // the true size.
    const int64_t W = data.Width, H = data.Height, v = data.Shafts;
    const int64_t c = titleLength;
    l.Width = std::max<int64_t>(b * (v + W * p) + 114, header ? 15 * c + 114 : 8 * c + 64);
    l.Height = b * (v + H * q) + (header ? 252 : 152);
    l.WeaveBlock = QPoint(11, 50);
    l.LiftBlock = QPoint(int(b * W * p + 53), 50);
    l.ThreadingBlock = QPoint(11, int(b * H * q + 107));
    return l;
}

void DrawSheetBlock(QPainter& canvas, int x, int y, int columns, int rows, const uint8_t* bytes,
                    int rowLength, int rowCount, int b, int p, int q, int kind) {
    TPChart chart(&canvas, x, y, columns, rows, b, b, p, q, kind);
    chart.DrawGridRepeat(7);
    if (rowLength < 1 || rowCount < 1) return;
    // The lifting plan (kind 1) repeats only down and the threading (kind 2) only across, as each
    // runs along one side of the weave. The modulo below finds the source cell: with 4 rows
    // repeated twice, row 5 shows row 1 again.
    const int down = kind == 2 ? 1 : q;
    const int across = kind == 1 ? 1 : p;
    const QColor navy(0, 0, 128);
    for (int i = 0; i < rowCount * down; ++i) {
        const uint8_t* row = bytes + size_t(i % rowCount) * size_t(rowLength);
        for (int j = 0; j < rowLength * across; ++j)
            if (row[j % rowLength]) chart.DrawCell(j, i, navy);
    }
}

bool ComposeWeaveSheet(TMorvatBitmap& sheet, const TWeaveSheetData& data, int p, int q, int b,
                       bool header) {
    if (!DataMatches(data) || p < 1 || q < 1 || b < 1) return false;
    const int W = data.Width, H = data.Height, v = data.Shafts;
    const QString title = WeaveSheetTitle(data, header);
    const TWeaveSheetLayout l = WeaveSheetLayout(data, p, q, b, int(title.size()), header);
    // Up to here the bitmap is untouched, so data or sizes that are refused leave its old picture
    // in place. A failure further down has already freed it.
    if (l.Width > kMaxSheetSide || l.Height > kMaxSheetSide) return false;
    sheet.FreeBitmap();
    if (!sheet.Create(int32_t(l.Width), int32_t(l.Height), 16, nullptr)) return false;
    sheet.FillRect(0xFFFFFF, QRect(0, 0, sheet.Width, sheet.Height));
    QPainter* canvas = sheet.GetCanvas();
    if (!canvas) return false;
    canvas->setBrush(Qt::white);
    QFont font = canvas->font();
    font.setPointSize(12);
    canvas->setFont(font);
    canvas->setPen(QColor(128, 0, 128));
    // drawText takes the y of the base line; adding the ascent makes the layout's y the top of the
    // letters.
    canvas->drawText(QPoint(l.Title.x(), l.Title.y() + canvas->fontMetrics().ascent()), title);
    font.setPointSize(8);
    canvas->setFont(font);
    canvas->setPen(Qt::black);

    DrawSheetBlock(*canvas, l.WeaveBlock.x(), l.WeaveBlock.y(), W, H, data.Weave.data(), W, H, b, p,
                   q, 0);
    DrawSheetBlock(*canvas, l.LiftBlock.x(), l.LiftBlock.y(), v, H, data.LiftPlan.data(), v, H, b,
                   p, q, 1);
    DrawSheetBlock(*canvas, l.ThreadingBlock.x(), l.ThreadingBlock.y(), W, v, data.Threading.data(),
                   W, v, b, p, q, 2);

    // The frame of the corner between threading and lifting plan.
    const int X = b * W * p, Y = b * H * q, bv = b * v;
    canvas->drawLine(X + 53, Y + 107, X + 85 + bv, Y + 107);
    canvas->drawLine(X + 85 + bv, Y + 76, X + 85 + bv, Y + 107);
    canvas->drawLine(X + 53, Y + 107 + bv, X + 85, Y + 107 + bv);
    canvas->drawLine(X + 85, Y + 76, X + 85, Y + 107 + bv);
    // The canvas has to be given back before the bitmap is saved or printed.
    sheet.ReleaseCanvas(canvas);
    return true;
}

bool SaveWeaveSheetPicture(const QString& fileName, bool jpeg, const TWeaveSheetData& data, int p,
                           int q, int b) {
    TMorvatBitmap sheet;
    if (!ComposeWeaveSheet(sheet, data, p, q, b, false)) return false;
    if (!jpeg) return sheet.SaveImageFile(fileName, kffBitmap);
    // The JPEG is written from a 24-bit copy, as the composed sheet has 16 bits; the bitmap form
    // above saves the sheet as it is.
    TMorvatBitmap copy;
    if (!copy.Create(sheet.Width, sheet.Height, 24, nullptr) || !copy.Assign(sheet, SRCCOPY))
        return false;
    return copy.SaveImageFile(fileName, kffJfif, 30, 160);
}

bool PrintWeaveSheet(const TWeaveSheetData& data, int p, int q, int b, int copies, int method) {
    TMorvatBitmap sheet;
    // False here can mean that the sheet was not composed or that it was not printed; the caller
    // cannot tell which.
    if (!ComposeWeaveSheet(sheet, data, p, q, b, true)) return false;
    return PrintBitmap(sheet, QStringLiteral("Texture"), copies, 160, method, ppLeftTop, 0, 0);
}
