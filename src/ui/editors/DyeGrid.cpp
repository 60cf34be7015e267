/*
 * Paints a row of yarn cells from an arrangement fetched through a callback at each repaint, and
 * reports clicks, double clicks and dropped yarn files through further callbacks. The widget
 * itself stores only the selected column, so a change to the arrangement needs a repaint to show.
 * Drag enter, drag move and drop share one file test, so a drag that is accepted is also one the
 * drop can use.
 */
#include "DyeGrid.h"

#include "YarnArrange.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

// The first local yarn file among dropped URLs, empty when none.
QString DroppedYarnFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).suffix().compare(QStringLiteral("yan"), Qt::CaseInsensitive) == 0)
            return path;
    }
    return QString();
}

} // namespace

TDyeGrid::TDyeGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DyeGrid"));
    setFixedSize(kColumnPitch * kColumnCount, kRowHeight + 1);
    setAcceptDrops(true);
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDyeGrid::SetCol(int col) {
    // Reselecting the current column returns here too, which avoids a needless repaint.
    if (col < 0 || col >= kColumnCount || col == col_) return;
    col_ = col;
    update();
}

int TDyeGrid::ColumnAt(const QPoint& point) {
    if (point.x() < 0 || point.y() < 0 || point.y() >= kRowHeight) return -1;
    const int column = point.x() / kColumnPitch;
    // The remainder test excludes the grid line: x = 105 gives column 0 with remainder 105 and so
    // -1, while x = 106 is column 1.
    if (column >= kColumnCount || point.x() % kColumnPitch >= kColumnWidth) return -1;
    return column;
}

void TDyeGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    TYarnArrange* arrange = Arrangement ? Arrangement() : nullptr;
    for (int s = 0; s < kColumnCount; ++s) {
        const QRect r(s * kColumnPitch, 0, kColumnWidth, kRowHeight);
        painter.fillRect(r, Qt::white);
        if (s == col_) {
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (arrange == nullptr || !arrange->Slots[size_t(s)].HasYarn()) continue;
        const TYarnData& yarn = *arrange->Slots[size_t(s)].Yarn;
        // The picture clipped to 100 x 76, centred in height.
        QImage picture(100, 76, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // A strip 40 high starts at 18; one 96 high starts at -10, above the picture's top edge.
        yarn.Draw(picture, nullptr, 0, (76 - yarn.StripHeight) >> 1, 100);
        painter.drawImage(r.left() + 2, r.top() + 2, picture);
        const QString name = QFileInfo(yarn.Name).fileName();
        painter.setPen(Qt::black);
        const QRect textRect(r.left(), r.top() + 80, r.width(), r.height() - 80);
        const int textWidth = painter.fontMetrics().horizontalAdvance(name);
        // A name wider than 104 pixels gets a start left of the cell, so the clip keeps it off the
        // neighbours. It must be lifted before the next cell is painted.
        painter.setClipRect(textRect);
        painter.drawText(r.left() + (104 - textWidth) / 2,
                         r.top() + 85 + painter.fontMetrics().ascent(), name);
        painter.setClipping(false);
    }
}

void TDyeGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int column = ColumnAt(p);
    if (column >= 0) SetCol(column);
    // Runs after the selection has moved, so a handler reading Col() sees the new column, and runs
    // even for a press on a grid line.
    if (OnMouseDown) OnMouseDown(event->button(), p.x(), p.y());
}

void TDyeGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int column = ColumnAt(event->position().toPoint());
    if (column >= 0 && OnDoubleClick) OnDoubleClick(column);
}

void TDyeGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedYarnFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TDyeGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedYarnFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TDyeGrid::dropEvent(QDropEvent* event) {
    const QString path = DroppedYarnFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The selection is left alone; the receiver gets the raw point, which ColumnAt can turn into a
    // column or -1.
    if (OnYarnDropped) OnYarnDropped(path, event->position().toPoint());
}
