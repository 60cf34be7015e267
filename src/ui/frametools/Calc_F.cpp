/*
 * A small calculator that works directly on a line edit: Attach takes the edit's text as the first
 * entry, and UpdateDisplay writes each change back. Numbers are kept as text, entry_ for the one
 * being typed and operand_ for the running total, with pending_ as the operator waiting between
 * them. Mouse and keyboard share one path, since KeyDown clicks the buttons. Operators are worked
 * out from left to right without precedence, and input that is not a finite number resets the
 * state.
 */
#include "Calc_F.h"
#include "FormHelpers.h"
#include "StringTable.h"
#include "WinKeys.h"
#include "WindowPlace.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cmath>

namespace {

// Row, column, columns spanned and caption of the nineteen buttons.
struct ButtonPlace {
    int row, column, span;
    const char* caption;
};
constexpr std::array<ButtonPlace, 19> kButtons{{
    {0, 0, 1, "7"}, {0, 1, 1, "8"}, {0, 2, 1, "9"}, {0, 3, 1, "/"},
    {1, 0, 1, "4"}, {1, 1, 1, "5"}, {1, 2, 1, "6"}, {1, 3, 1, "*"},
    {2, 0, 1, "1"}, {2, 1, 1, "2"}, {2, 2, 1, "3"}, {2, 3, 1, "-"},
    {3, 0, 1, "0"}, {3, 1, 1, "."}, {3, 2, 1, "+/-"}, {3, 3, 1, "+"},
    {4, 0, 1, "C"}, {4, 1, 1, "<-"}, {4, 2, 2, "="},
}};

// Text such as "inf" or "nan" may convert, but is refused here like any other non-number.
bool ToNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString TrimZeros(QString text) {
    // Without a point the zeros count: "100" stays, while "12.500" becomes "12.5" and "3.000"
    // becomes "3".
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace

// Gives ten significant digits, in plain form for exponents from -5 to 9 and with an E otherwise.
QString CalcNumberText(double value) {
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    // The exponent is taken after rounding: 9999999999.6 rounds to 1.000000000e+10 and so comes
    // out as 1E10, not as eleven digits.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 9).ptr;
    const QString scientific = QString::fromLatin1(buffer, int(end - buffer));
    const int e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    if (exponent >= 10 || exponent < -5)
        return TrimZeros(scientific.left(e)) + QLatin1Char('E') + QString::number(exponent);
    // 123.456 has exponent 2 and gets 7 decimals, "123.4560000", trimmed to "123.456".
    end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9 - exponent).ptr;
    return TrimZeros(QString::fromLatin1(buffer, int(end - buffer)));
}

TCalcForm::TCalcForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    ApplyFormFont(this);
    setWindowTitle(CommonText(101, QStringLiteral("Calculator")));
    QFont face(QStringLiteral("Verdana"));
    face.setBold(true);
    face.setPixelSize(11);
    const QString style = QStringLiteral(
        "QPushButton { color: #005FBD; background: #F4F0F0; border: 1px solid #003A74; }"
        "QPushButton:hover { background: #FFFFFF; }");
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonPlace& place = kButtons[i];
        auto* button = new QPushButton(QString::fromLatin1(place.caption), this);
        QFont font = face;
        if (QLatin1String(place.caption) == QLatin1String("+/-")) font.setPixelSize(7);
        button->setFont(font);
        button->setStyleSheet(style);
        // Without focus on the buttons, key presses reach the form's keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        // Buttons are 23 wide at steps of 22, so neighbours share a border line. The "=" button
        // starts at 44 and is 45 wide, ending at 89, the width of the form.
        button->setGeometry(place.column * 22, place.row * 22, 23 + (place.span - 1) * 22, 23);
        buttons_[i] = button;
        const QString caption = button->text();
        connect(button, &QPushButton::clicked, this, [this, caption] {
            if (caption.size() == 1 && caption[0].isDigit())
                btnNumClick(caption);
            else if (caption == QLatin1String("."))
                btnDotClick();
            else if (caption == QLatin1String("=") )
                btnResultClick();
            else if (caption == QLatin1String("C"))
                btnClearClick();
            else if (caption == QLatin1String("<-"))
                btnBackSpaceClick();
            else if (caption == QLatin1String("+/-"))
                btnPosNegClick();
            else
                btnOperatorClick(caption);
        });
    }
    Button(QStringLiteral("="))->setDefault(true);
    setFixedSize(89, 111);
}

TCalcForm::~TCalcForm() {
    if (edit_) edit_->selectAll();
}

// Null for an unknown caption. KeyDown uses the result unchecked, so its captions must match
// kButtons exactly.
QPushButton* TCalcForm::Button(const QString& caption) const {
    for (QPushButton* button : buttons_)
        if (button->text() == caption) return button;
    return nullptr;
}

void TCalcForm::Attach(QLineEdit* edit) {
    edit_ = edit;
    if (!edit) {
        reject();
        return;
    }
    entry_ = edit->text();
    PlaceUnderEdit();
    UpdateDisplay();
}

void TCalcForm::PlaceUnderEdit() {
    if (!edit_) return;
    const QPoint origin = edit_->mapToGlobal(QPoint(0, 0));
    PlaceWindow(this, QPoint(origin.x(), origin.y() + edit_->height()));
}

// Changes the state only; the edit shows it after UpdateDisplay.
void TCalcForm::Reset() {
    operand_ = QStringLiteral("0");
    entry_ = QStringLiteral("0");
    firstOperand_ = true;
    pending_ = 0;
}

void TCalcForm::UpdateDisplay() {
    if (!edit_) return;
    double v = 0;
    if (!ToNumber(entry_, v)) {
        Reset();
        return;
    }
    // An entry without a point is rewritten from its value, which is how "0" followed by 7 turns
    // from "07" into "7". One with a point is kept as typed, so that "1." and "1.50" can be
    // entered.
    if (!entry_.contains(QLatin1Char('.'))) entry_ = v == 0 ? QStringLiteral("0") : CalcNumberText(v);
    edit_->setText(entry_);
    edit_->repaint();
}

void TCalcForm::btnNumClick(const QString& digit) {
    if (newEntry_) {
        entry_.clear();
        newEntry_ = false;
    }
    // Until a digit follows the first operator there is no second operand. Pressing 5, + and then
    // * therefore only changes the operator and keeps 5 as the total.
    if (pending_ != 0) firstOperand_ = false;
    // The ten characters include sign and point.
    if (entry_.size() < 10) entry_ += digit;
    UpdateDisplay();
}

void TCalcForm::btnDotClick() {
    if (!entry_.contains(QLatin1Char('.'))) entry_ += QLatin1Char('.');
    UpdateDisplay();
}

// Computes operand_ pending_ entry_ into a, or just takes the entry while firstOperand_ holds. For
// 7 - 2 * 3, the * first makes 5 of 7 - 2, and "=" then gives 15. False means an unreadable number
// or an overflow, and both callers answer with a reset.
bool TCalcForm::Apply(double& a) {
    double b = 0;
    if (!ToNumber(operand_, a) || !ToNumber(entry_, b)) return false;
    if (firstOperand_) {
        a = b;
        return true;
    }
    switch (pending_) {
    case 1: a += b; break;
    case 2: a -= b; break;
    case 3: a *= b; break;
    // Division by zero yields 0 and is not treated as a failure.
    case 4: a = b == 0 ? 0 : a / b; break;
    default: break;
    }
    return std::isfinite(a);
}

void TCalcForm::btnOperatorClick(const QString& op) {
    double a = 0;
    if (!Apply(a)) {
        Reset();
        return;
    }
    pending_ = op == QLatin1String("+")   ? 1
               : op == QLatin1String("-") ? 2
               : op == QLatin1String("*") ? 3
                                          : 4;
    // The total is rounded to ten digits at each operator, so 1 / 3 * 3 goes on from 0.3333333333
    // and gives 0.9999999999.
    operand_ = CalcNumberText(a);
    newEntry_ = true;
}

void TCalcForm::btnResultClick() {
    double a = 0, b = 0;
    if (!ToNumber(operand_, a) || !ToNumber(entry_, b)) {
        Reset();
        return;
    }
    // With no operator waiting, "=" only closes the calculator; the entry is in the edit already.
    if (pending_ == 0) {
        accept();
        return;
    }
    if (!Apply(a)) {
        Reset();
        return;
    }
    entry_ = CalcNumberText(a);
    operand_ = QStringLiteral("0");
    firstOperand_ = true;
    pending_ = 0;
    // Writes the result to the edit before the dialog closes.
    UpdateDisplay();
    accept();
}

void TCalcForm::btnPosNegClick() {
    double v = 0;
    if (!ToNumber(entry_, v)) {
        Reset();
        return;
    }
    if (v >= 0)
        entry_.prepend(QLatin1Char('-'));
    else
        entry_.remove(0, 1);
    UpdateDisplay();
}

void TCalcForm::btnClearClick() {
    Reset();
    UpdateDisplay();
}

void TCalcForm::btnBackSpaceClick() {
    // The last character gives way to "0", since an empty entry would not read as a number.
    if (entry_.size() > 1)
        entry_.chop(1);
    else
        entry_ = QStringLiteral("0");
    UpdateDisplay();
}

// Takes Windows virtual key codes. The order matters where Shift gives a key a second meaning.
void TCalcForm::KeyDown(int key, bool shift) {
    auto press = [this](const char* caption) { Button(QString::fromLatin1(caption))->click(); };
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (key == 8) return press("<-");
    if (key == 13 || key == 61) return press("=");
    if (key == 27) return reject();
    if (key == 46 || key == 110) return press(".");
    // Shift with 8 is left out here so that it reaches the test for "*" further down.
    if (key >= 48 && key <= 57 && (key != 56 || !shift)) return press(kDigits[key - 48]);
    if (key >= 96 && key <= 105 && (key != 104 || !shift)) return press(kDigits[key - 96]);
    if (key == 67) return press("C");
    if (key == 106) return press("*");
    if (key == 107) return press("+");
    if (key == 109) return press("-");
    if (key == 111) return press("/");
    if (shift && key == 187) return press("+");
    if (!shift && key == 189) return press("-");
    if (shift && key == 56) return press("*");
    if (!shift && key == 191) return press("/");
    if (!shift && key == 190) return press(".");
    if (!shift && key == 187) return press("=");
}

void TCalcForm::keyPressEvent(QKeyEvent* event) {
    KeyDown(WindowsKeyCode(*event), event->modifiers() & Qt::ShiftModifier);
}

// Returns once the dialog has closed; the result is found in the edit itself.
void ShowCalculator(QLineEdit* edit, QWidget* owner) {
    if (!edit) return;
    TCalcForm calculator(owner);
    calculator.Attach(edit);
    calculator.exec();
}
