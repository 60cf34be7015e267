#pragma once
// The colour chart: the palette's entries 1 to 251 sixteen to a row, each
// row headed by the numbers it holds; the status line names the colour
// under the pointer, and Print prints the whole chart on one page.
#include "StringTable.h"

#include <QWidget>

class QLabel;
class QPushButton;
class TMorvatBitmap;

class TColorChartGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorChartGrid(QWidget* parent = nullptr);
    int ColumnWidth = 30, RowHeight = 30;
    int Column = 1, Row = 0; // the selected cell
    // The cell under a point; false outside the cells.
    bool CellAt(QPoint point, int& column, int& row) const;
    QRect CellRect(int column, int row) const;

signals:
    void PointerMoved(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class TColorChartForm : public QWidget {
    Q_OBJECT
public:
    explicit TColorChartForm(QWidget* owner = nullptr);

    void ApplyFont();
    // The cell of a palette entry becomes the selected one.
    void SelectEntry(int index);
    void ColorChartGridMouseMove(QPoint point);
    void PrintButtonClick();
    // The printed page at a page size of 160-dpi pixels.
    bool ComposeChartPage(TMorvatBitmap& page, int width, int height);

    TStringTable Texts;
    TColorChartGrid* ColorChartGrid = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* stText = nullptr;
    QPushButton* PrintButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowStatus(const QString& text);
    QString statusText_;
};
