#pragma once
// The window, move and copy tools of the yarn designer's part view and of
// the repeat editor work alike on an 8-bit strip picture (0 and 1 empty)
// or an RGB555 one (bit 15 empty): these are their shared steps.
#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

// The animated outline steps through this many phases, one a second.
constexpr int kOutlinePhases = 8;

// The pixels from one corner to the other, both included, in any order.
QRect PixelSpan(QPoint a, QPoint b);
// The contents of a rectangle of the picture, with its colour table.
QImage CopyPiece(const QImage& picture, const QRect& r);
// Where a piece centred on a point lands: wholly inside the picture.
QPoint PiecePlace(const QImage& picture, const QImage& piece, QPoint centre);
// A plain copy of a piece into a picture of the same depth.
void DrawPiece(QImage& picture, const QImage& piece, QPoint at);
// Empties a rectangle: 1 in an 8-bit picture, 0xFFFF in a 16-bit one.
void EmptyPixels(QImage& picture, const QRect& r);
// The window's outline in control pixels (right and bottom edges inside),
// black and white dashes shifted by the phase so the outline seems to run.
void DrawWindowOutline(QPainter& painter, const QRect& r, int phase);
// The band of a window being drawn: a dotted black line on white.
void DrawWindowBand(QPainter& painter, const QRect& r);
