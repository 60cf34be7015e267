#pragma once
// The yarn repeat pixel editor: one repeat of the yarn strip enlarged, its
// seam turned into the middle, retouched with the pen and written back on
// O.K. Cancel leaves the repeat as it was given.
#include "StringTable.h"
#include "YarnRender.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;

class TYarnRepeatView;

class TYarnRepeatForm : public QDialog {
    Q_OBJECT
public:
    explicit TYarnRepeatForm(QWidget* owner = nullptr);

    // The block (width x height values, borrowed) of strip values with the
    // strip palette, or of RGB555 values; false when it cannot be shown.
    bool SetImage8(uint8_t* block, int width, int height, const std::array<uint32_t, 256>& palette);
    bool SetImage16(uint16_t* block, int width, int height);

    // The editing actions at an image point, as the view's clicks do them.
    void Pick(int x, int y);
    void BeginStroke(int x, int y);
    void PaintAt(int x, int y);
    void EndStroke(int x, int y);
    void sbZoomClick(bool in);
    void sbUndoClick();
    void bbOKClick();

    // The window tool and the move or copy of the window's contents, at
    // image points.
    void sbWindowClick(bool down);
    void sbMoveCopyClick(QToolButton* sender, bool down);
    void WindowMouseDown(int x, int y);
    void WindowMouseMove(int x, int y);
    void MoveCopyMouseDown(int x, int y);
    void MoveCopyMouseMove(int x, int y);
    // The next phase of the window's outline (the timer's tick).
    void Timer1Timer();

    int ToolMode = 0;    // 0 pen, 1 window, 2 move, 3 copy
    int WindowState = 0; // 0 no corner yet, 1 first corner set
    QPoint Corner1, Corner2;
    QRect WorkArea, Band; // image pixels
    QImage MoveBackup, MovePiece;
    int OutlinePhase = 0;

    int ZoomLevel = 4;
    uint16_t PenValue = 1;
    std::array<uint16_t, 9> SampleColours{};
    QImage Picture; // the image as shown: rows turned by half the width
    YarnRandom RandomSource;

    TYarnRepeatView* Image = nullptr;
    QToolButton *sbGrid = nullptr, *sbUndo = nullptr, *sbZoomIn = nullptr, *sbZoomOut = nullptr,
                *sbWindow = nullptr, *sbMove = nullptr, *sbCopy = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* ZoomText = nullptr;
    QWidget* Shape = nullptr;
    QSpinBox* spPenWidth = nullptr;
    QScrollBar *ScrollBarH = nullptr, *ScrollBarV = nullptr;
    QPushButton *bbOK = nullptr, *BitBtn1 = nullptr;

private:
    uint16_t PixelAt(int x, int y) const;
    void UpdateScrollBars();
    void PaintShape();
    // Ends a move or copy under way: the image as it was, pen mode.
    void EndMoveCopy();

    TStringTable Texts;
    int bits_ = 8;
    uint8_t* block8_ = nullptr;
    uint16_t* block16_ = nullptr;
    int width_ = 0, height_ = 0;
    bool drawing_ = false;
    double before_ = 0, after_ = 1;
    QImage undo_;
    uint32_t sampleCounter_ = 0;
    int undoTag_ = 0;
};

// The enlarged image of the repeat editor.
class TYarnRepeatView : public QWidget {
    Q_OBJECT
public:
    TYarnRepeatView(TYarnRepeatForm* form, QWidget* parent);
    int Zoom() const { return 1 << (form_->ZoomLevel - 1); }
    QPoint ImagePoint(const QPoint& p) const;
    int PositionX = 0, PositionY = 0;
    bool Grid = true;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TYarnRepeatForm* form_;
};
