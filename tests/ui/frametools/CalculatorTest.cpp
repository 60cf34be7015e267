/*
 * Drives the calculator form as a user would, by clicking its buttons or sending it key events,
 * and reads the outcome from the line edit attached to it. Running totals that the edit does not
 * show are read through the operand text, and closing through the dialog's result. Number
 * formatting and the conversions between Qt and Windows key codes are checked directly, without a
 * form.
 */
#include "Calc_F.h"
#include "WinKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Presses the buttons of a sequence of captions separated by blanks.
void Press(TCalcForm& calc, const QString& keys) {
    // Splitting at blanks keeps captions of several characters whole, such as "+/-" and "<-";
    // digits need a blank between them to count as separate presses.
    for (const QString& caption : keys.split(' ', Qt::SkipEmptyParts)) {
        QPushButton* button = calc.Button(caption);
        // A fatal assertion in a helper returns from the helper only: after an unknown caption the
        // rest of the sequence is dropped, but the calling test goes on.
        ASSERT_NE(button, nullptr) << caption.toStdString();
        button->click();
    }
}

struct CalcCase {
    const char* start; // the edit's text when attached
    const char* keys;
    const char* shown; // the edit afterwards
    bool closed;
};

TEST(CalculatorTest, ButtonSequences) {
    // An operator works out the pending operation but leaves the last entry in the edit, so "5 + 3
    // +" shows 3 and not 8. Of eleven digits typed the last is dropped. 9999999999 squared is
    // 99999999980000000001, shown to ten significant digits with an exponent.
    const CalcCase cases[] = {
        {"12", "5", "5", false},
        {"12", ".", "12.", false},
        {"12", ". 5", "5", false},
        {"0", "7 + 3 =", "10", true},
        {"0", "1 / 3 =", "0.3333333333", true},
        {"0", "8 / 0 =", "0", true},
        {"0", "5 + 3 +", "3", false},
        {"0", "5 + 3 + 2 =", "10", true},
        {"0", "1 2 3 4 5 6 7 8 9 1 2", "1234567891", false},
        {"5", "<-", "0", false},
        {"-5", "<-", "-5", false}, // "-" is no number: reset, the edit keeps its text
        {"0", "+/-", "0", false},
        {"4", "+/-", "-4", false},
        {"007", "=", "7", true},
        {"0", "9 * 9 C", "0", false},
        {"0", "2 * 3 - 1 =", "5", true},
        {"0", "7 + =", "7", true},
        {"0", "9 9 9 9 9 9 9 9 9 9 * 9 9 9 9 9 9 9 9 9 9 =", "9.999999998E19", true},
    };
    for (const CalcCase& c : cases) {
        // The edit is declared before the form, so it outlives the form that is attached to it.
        QLineEdit edit(QString::fromLatin1(c.start));
        TCalcForm calc;
        calc.Attach(&edit);
        Press(calc, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.start << " | " << c.keys;
        // A dialog's result starts as Rejected, so this also catches a form that accepts before
        // "=" was pressed.
        EXPECT_EQ(calc.result() == QDialog::Accepted, c.closed) << c.keys;
    }
}

// Both switches to an exponent are pinned: 0.00001 is still written out while 0.000001 is not, and
// 1e10, which would need eleven digits, becomes "1E10".
TEST(CalculatorTest, NumberText) {
    EXPECT_EQ(CalcNumberText(10), "10");
    EXPECT_EQ(CalcNumberText(1.0 / 3), "0.3333333333");
    EXPECT_EQ(CalcNumberText(0.00001), "0.00001");
    EXPECT_EQ(CalcNumberText(0.000001), "1E-6");
    EXPECT_EQ(CalcNumberText(1e10), "1E10");
    EXPECT_EQ(CalcNumberText(-2.5), "-2.5");
}

TEST(CalculatorTest, KeysPressButtons) {
    struct KeyCase {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        const char* shown;
    };
    // Each starts from an entry of "6" after "2 +" (operand 2, + pending).
    const KeyCase cases[] = {
        {Qt::Key_Asterisk, Qt::ShiftModifier, "48"}, // Shift+8 is "*": (2 + 6) * 6
        {Qt::Key_8, Qt::NoModifier, "68"},
        {Qt::Key_Equal, Qt::NoModifier, "8"},        // the plus/equals key alone is "="
        {Qt::Key_Plus, Qt::ShiftModifier, "6"},      // with Shift it is "+": the edit keeps the entry
        {Qt::Key_Minus, Qt::KeypadModifier, "6"},
        {Qt::Key_Backspace, Qt::NoModifier, "0"},
        {Qt::Key_Return, Qt::NoModifier, "8"},
    };
    for (const KeyCase& c : cases) {
        QLineEdit edit("0");
        TCalcForm calc;
        calc.Attach(&edit);
        Press(calc, "2 + 6");
        if (c.qtKey == Qt::Key_Asterisk) {
            QKeyEvent key(QEvent::KeyPress, c.qtKey, c.modifiers);
            QCoreApplication::sendEvent(&calc, &key);
            // The edit still shows 6 after "*", so "=" is needed to make the product visible.
            Press(calc, "=");
        } else if (c.qtKey == Qt::Key_Plus || c.qtKey == Qt::Key_Minus) {
            QKeyEvent key(QEvent::KeyPress, c.qtKey, c.modifiers);
            QCoreApplication::sendEvent(&calc, &key);
            // The edit alone cannot tell whether the operator arrived, as it reads "6" before and
            // after; the operand moving from 2 to 2 + 6 = 8 can.
            EXPECT_EQ(calc.OperandText(), "8") << c.qtKey;
        } else {
            QKeyEvent key(QEvent::KeyPress, c.qtKey, c.modifiers);
            QCoreApplication::sendEvent(&calc, &key);
        }
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.qtKey;
    }
}

TEST(CalculatorTest, KeyCodeTable) {
    struct Row {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int windows;
    };
    // One Qt key can have several Windows codes, told apart by the modifiers: "+" is 107 on the
    // keypad but 187 with Shift.
    const Row rows[] = {
        {Qt::Key_A, Qt::NoModifier, 65},          {Qt::Key_0, Qt::NoModifier, 48},
        {Qt::Key_0, Qt::KeypadModifier, 96},      {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_F4, Qt::NoModifier, 115},        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},  {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Delete, Qt::NoModifier, 46},     {Qt::Key_Asterisk, Qt::ShiftModifier, 56},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106}, {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Plus, Qt::ShiftModifier, 187},   {Qt::Key_Equal, Qt::NoModifier, 187},
        {Qt::Key_Minus, Qt::NoModifier, 189},     {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_Period, Qt::KeypadModifier, 110}, {Qt::Key_Slash, Qt::NoModifier, 191},
        {Qt::Key_Tab, Qt::NoModifier, 9},         {Qt::Key_Left, Qt::NoModifier, 37},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(WindowsKeyCode(r.qtKey, r.modifiers), r.windows) << r.qtKey;
    EXPECT_EQ(QtKeyOf(65), Qt::Key_A);
    // Going back from 187 gives the unshifted key, though Shift and "+" lead to the same code.
    EXPECT_EQ(QtKeyOf(187), Qt::Key_Equal);
    EXPECT_EQ(QtKeyOf(115), Qt::Key_F4);
    // The modifier is a high bit over the key code: 78 is 0x4E, and Ctrl adds 0x4000. Without a
    // key the result is 0, whatever Ctrl says.
    EXPECT_EQ(ShortcutOf(78, Qt::ControlModifier), 0x404E);
    EXPECT_EQ(ShortcutOf(65, Qt::ShiftModifier), 0x2041);
    EXPECT_EQ(ShortcutOf(115, Qt::AltModifier), 0x8073);
    EXPECT_EQ(ShortcutOf(0, Qt::ControlModifier), 0);
}

} // namespace
