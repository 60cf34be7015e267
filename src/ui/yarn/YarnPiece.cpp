#include "YarnPiece.h"

#include <QPainter>
#include <algorithm>

QRect PixelSpan(QPoint a, QPoint b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QImage CopyPiece(const QImage& picture, const QRect& r) {
    QImage piece = picture.copy(r);
    if (piece.format() == QImage::Format_Indexed8) piece.setColorTable(picture.colorTable());
    return piece;
}

QPoint PiecePlace(const QImage& picture, const QImage& piece, QPoint centre) {
    int px = std::max(0, centre.x() - piece.width() / 2);
    int py = std::max(0, centre.y() - piece.height() / 2);
    px = std::min(px, picture.width() - piece.width());
    py = std::min(py, picture.height() - piece.height());
    return QPoint(px, py);
}

void DrawPiece(QImage& picture, const QImage& piece, QPoint at) {
    const int bytes = piece.depth() / 8;
    for (int y = 0; y < piece.height(); ++y)
        std::copy_n(piece.constScanLine(y), piece.width() * bytes,
                    picture.scanLine(at.y() + y) + at.x() * bytes);
}

void EmptyPixels(QImage& picture, const QRect& r) {
    const QRect inside = r.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        if (picture.depth() == 8)
            std::fill_n(picture.scanLine(y) + inside.left(), inside.width(), uint8_t(1));
        else
            std::fill_n(reinterpret_cast<uint16_t*>(picture.scanLine(y)) + inside.left(),
                        inside.width(), uint16_t(0xFFFF));
}

void DrawWindowOutline(QPainter& painter, const QRect& r, int phase) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    QPen dashes(Qt::black, 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    dashes.setDashOffset(kOutlinePhases - phase % kOutlinePhases);
    painter.setPen(dashes);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

void DrawWindowBand(QPainter& painter, const QRect& r) {
    painter.save();
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}
