#pragma once
// The New Canvas dialog: one of eight named paper sizes or a size of the
// user's own, the orientation and the unit the sizes are shown in. It hands
// back one canvas record; the command makes the design window from it.
#include "CanvasInfo.h"
#include "StringTable.h"

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TNewCanvasForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewCanvasForm(QWidget* owner = nullptr);

    // Unit of the shown sizes: 0 dots, 1 inch, 2 centimetres.
    uint8_t Unit = 2;
    // What the command reads after OK.
    CanvasInfo Canvas;

    QComboBox* cbSizeType = nullptr;
    QLineEdit *edWidth = nullptr, *edHeight = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QSpinBox* seDPI = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton *rbPort = nullptr, *rbLand = nullptr;
    QButtonGroup* rgUnit = nullptr;
    QPushButton *BtnDefault = nullptr, *BtnOK = nullptr, *BtnCancel = nullptr;

    void RefreshSizeTexts();
    void InitSizeTexts();

    void cbSizeTypeChange();
    void edWidthChange();
    void edHeightChange();
    void edWidthEnter();
    void edHeightEnter();
    void rbPortClick();
    void rbLandClick();
    void rgUnitClick(int item);
    void BtnDefaultClick();
    // OK: only a canvas the program can hold leaves the dialog.
    void BtnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FillSizeTexts();
    // Dots of a typed side in the current unit; false when the text is no number.
    bool TypedDots(const QString& text, int32_t& dots) const;
    void SetUserFieldsEnabled(bool on);

    TStringTable texts_;
};

// Sets the main window's New Canvas entry.
void RegisterNewCanvas();
