#pragma once
// The Enlarge Canvas dialog: shows the current canvas size and takes a new
// one in centimetres, inches or dots. It changes nothing itself; the command
// reads the new width and height in dots after OK.
#include "CanvasInfo.h"
#include "StringTable.h"

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TNumEdit;

class TEnlargeCanvasForm : public QDialog {
    Q_OBJECT
public:
    explicit TEnlargeCanvasForm(QWidget* owner = nullptr);

    // Unit of the shown values: 0 dots, 1 inches, 2 centimetres.
    uint8_t Unit = 2;
    // The current design's canvas, copied in by the caller.
    CanvasInfo Canvas;
    int32_t NewWidth = 0;
    int32_t NewHeight = 0;

    QLabel *lbCSWidth = nullptr, *lbCSHeight = nullptr;
    TNumEdit *edNSWidth = nullptr, *edNSHeight = nullptr;
    QLabel *lbNSWidthUnit = nullptr, *lbNSHeightUnit = nullptr;
    QButtonGroup* rgUnit = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

    void FormActivate();
    void ShowSizes();
    void edNSWidthChange();
    void edNSHeightChange();
    void rgUnitClick(int item);
    // OK: a new size the program cannot hold is refused before the canvas
    // is grown.
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Dots of an edit's value in the current unit; false for a negative value.
    bool ValueDots(const TNumEdit* edit, int32_t& dots) const;

    TStringTable texts_;
};

// Sets the main window's Enlarge Canvas entry.
void RegisterEnlargeCanvas();
