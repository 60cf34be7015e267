// Draws the splash picture shown while the program starts: a band of 2/2
// twill in two yarn colours, every float shaded round like a yarn, above the
// program's name and version; and the program's icon, a square of the same
// twill in a dark frame.
//
//   quilba_splashgen <splash.bmp> <icon.png>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;
constexpr int kBand = 150; // height of the woven band
constexpr int kCell = 10;  // one end or pick, in pixels

const QColor kWarp(38, 70, 96);     // indigo
const QColor kWeft(226, 214, 186);  // undyed cotton
const QColor kText(38, 52, 64);

// One float across a cell: lighter along its middle, darker at its edges.
void DrawFloat(QPainter& painter, const QRect& cell, const QColor& colour, bool alongX) {
    QLinearGradient shade(alongX ? QPointF(0, cell.top()) : QPointF(cell.left(), 0),
                          alongX ? QPointF(0, cell.bottom() + 1) : QPointF(cell.right() + 1, 0));
    shade.setColorAt(0.0, colour.darker(150));
    shade.setColorAt(0.45, colour.lighter(115));
    shade.setColorAt(1.0, colour.darker(160));
    painter.fillRect(cell, shade);
}

void DrawTwill(QPainter& painter, const QRect& area, int cellSize) {
    for (int y = 0; y < area.height() / cellSize; ++y)
        for (int x = 0; x < area.width() / cellSize; ++x) {
            const QRect cell(area.left() + x * cellSize, area.top() + y * cellSize, cellSize,
                             cellSize);
            // 2/2 twill: the warp is up on two of every four, one step a pick.
            const bool warpUp = ((x + y) & 3) < 2;
            DrawFloat(painter, cell, warpUp ? kWarp : kWeft, !warpUp);
        }
}

constexpr int kIconSize = 64;
constexpr int kIconCell = 7;

QImage DrawIcon() {
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kWarp.darker(170));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, kIconSize, kIconSize), 10, 10);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int side = 8 * kIconCell, margin = (kIconSize - side) / 2;
    DrawTwill(painter, QRect(margin, margin, side, side), kIconCell);
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quilba_splashgen <splash.bmp> <icon.png>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(QColor(246, 243, 236));
    {
        QPainter painter(&picture);
        DrawTwill(painter, QRect(0, 0, kWidth, kBand), kCell);
        painter.fillRect(QRect(0, kBand, kWidth, 3), kWarp);
        painter.setPen(kText);
        QFont title(QStringLiteral("DejaVu Sans"));
        title.setPixelSize(30);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(0, kBand + 22, kWidth, 40), Qt::AlignCenter,
                         QStringLiteral("Quilba Trelin"));
        QFont line(QStringLiteral("DejaVu Sans"));
        line.setPixelSize(15);
        painter.setFont(line);
        painter.drawText(QRect(0, kBand + 66, kWidth, 24), Qt::AlignCenter,
                         QStringLiteral("Quilba Design CAD System"));
        painter.drawText(QRect(0, kBand + 92, kWidth, 24), Qt::AlignCenter,
                         QStringLiteral("Version 11.0"));
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    }
    if (!picture.convertToFormat(QImage::Format_RGB888).save(QString::fromLocal8Bit(argv[1]),
                                                            "BMP")) {
        std::fprintf(stderr, "quilba_splashgen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!DrawIcon().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "quilba_splashgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
