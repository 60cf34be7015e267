#pragma once
// A four-function calculator that edits the number of one edit of another
// dialog: the edit is its display. Made anew for each use by its opener,
// attached to the edit, shown modally and freed.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>

class QLineEdit;
class QPushButton;

class TCalcForm : public QDialog {
public:
    explicit TCalcForm(QWidget* owner = nullptr);
    ~TCalcForm() override;

    // Binds the edit (none: the calculator closes), takes its text as the
    // entry and places the calculator under it.
    void Attach(QLineEdit* edit);
    void UpdateDisplay();

    // The button of a caption ("7", "+", "=", "C", "<-", "+/-", ".").
    QPushButton* Button(const QString& caption) const;

    // ---- handlers (the clicked button's caption picks the digit or operator)
    void btnNumClick(const QString& digit);
    void btnDotClick();
    void btnOperatorClick(const QString& op);
    void btnResultClick();
    void btnPosNegClick();
    void btnClearClick();
    void btnBackSpaceClick();
    // Windows virtual key code and Shift: the key presses one button.
    void KeyDown(int virtualKey, bool shift);

    const QString& EntryText() const { return entry_; }
    const QString& OperandText() const { return operand_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Reset();
    void PlaceUnderEdit();
    // a op b; false on a conversion failure or an arithmetic fault.
    bool Apply(double& result);

    QString operand_ = QStringLiteral("0");
    QString entry_ = QStringLiteral("0");
    bool firstOperand_ = true;
    bool newEntry_ = true;
    uint8_t pending_ = 0; // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
    QPointer<QLineEdit> edit_;
    std::array<QPushButton*, 19> buttons_{};
};

// The calculator's text of a number: 10 significant digits, the shorter of
// fixed and scientific notation, scientific from exponent 10 or below -5.
QString CalcNumberText(double value);

// Runs a new calculator on the edit, modal, owned by owner.
void ShowCalculator(QLineEdit* edit, QWidget* owner);
