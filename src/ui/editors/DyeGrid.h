#pragma once
// The yarn arrangement editor's slot strip: eight cells of 105 x 100 pixels,
// one for each yarn slot, showing the slot's yarn picture and file name. It
// takes yarn files dropped on it and tells its window of clicks.
#include <QWidget>
#include <functional>

class TYarnArrange;

class TDyeGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 105;
    static constexpr int kColumnPitch = 106; // the column and its grid line
    static constexpr int kRowHeight = 100;
    static constexpr int kColumnCount = 8;

    explicit TDyeGrid(QWidget* parent = nullptr);

    int Col() const { return col_; }
    void SetCol(int col);
    // The column whose cell holds the point, -1 when none.
    static int ColumnAt(const QPoint& point);

    std::function<TYarnArrange*()> Arrangement;
    std::function<void(Qt::MouseButton, int x, int y)> OnMouseDown;
    std::function<void(int column)> OnDoubleClick;
    // A yarn file dropped at a point.
    std::function<void(const QString& fileName, const QPoint& point)> OnYarnDropped;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int col_ = 0;
};
