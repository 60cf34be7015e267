#pragma once
// Paints the boxes of a sheet table (cells of width x height pixels with
// one-pixel grid lines) on a painter, as the sheet editor shows them and as
// the printed sheet draws them.
#include "SheetLayout.h"

#include <QColor>
#include <QRect>

class QPainter;

// The ground of caption boxes and the grid lines.
QColor SheetFaceColor();
QColor SheetLineColor();

// The rectangle of the box inside the grid lines.
QRect SheetBoxRect(const TSheetBox& box, int cellWidth, int cellHeight);
// Grid lines over rows x 24 cells, then every box filled and its text set.
void PaintSheetTable(QPainter& painter, const TSheetTable& table, int cellWidth, int cellHeight);
// Text set in a rectangle in one of the sheet's formats.
void PaintSheetText(QPainter& painter, const QRect& rect, const QString& text,
                    TSheetTextFormat format);
