#include "NumEdit.h"
#include "ControlEvents.h"

#include <QClipboard>
#include <gtest/gtest.h>

namespace {

TEST(NumEditTest, ConstructorValues) {
    TNumEdit edit;
    EXPECT_TRUE(edit.IntegerOnly());
    EXPECT_TRUE(edit.AllowBlank());
    EXPECT_FALSE(edit.CheckRange());
    EXPECT_EQ(edit.MaxLen(), 15);
    EXPECT_EQ(edit.Alignment(), taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.SetMaxLength(20);
    EXPECT_EQ(edit.MaxLen(), 15);
    EXPECT_EQ(edit.maxLength(), 15);
    edit.SetMaxLength(4);
    EXPECT_EQ(edit.maxLength(), 4);
    edit.SetAlignment(taCenter);
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
}

TEST(NumEditTest, WholeNumbers) {
    TNumEdit edit;
    // A lone 0 is refused: the last valid value comes back.
    Type(&edit, "0");
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.GetValue(), 0);
    edit.selectAll();
    Type(&edit, "5");
    EXPECT_EQ(edit.text(), "5");
    EXPECT_EQ(edit.GetValue(), 5);
    Key(&edit, Qt::Key_Home);
    Type(&edit, "-");
    EXPECT_EQ(edit.text(), "-5");
    EXPECT_EQ(edit.GetValue(), -5);
    Key(&edit, Qt::Key_End);
    Type(&edit, "x");
    EXPECT_EQ(edit.text(), "-5");
    Type(&edit, "20");
    EXPECT_EQ(edit.GetValue(), -520);
    EXPECT_EQ(edit.GetIntValue(), -520);

    // "-" into an empty edit is taken as a key, but the text "-" is no
    // number: the last valid value comes back.
    TNumEdit empty;
    SignalCount changes(&empty, &TNumEdit::OnChange);
    Type(&empty, "-");
    EXPECT_EQ(empty.text(), "0");
    EXPECT_EQ(empty.GetValue(), 0);
    EXPECT_GE(changes.count(), 1);
}

TEST(NumEditTest, Decimals) {
    TNumEdit edit;
    edit.SetIntegerOnly(false);
    edit.SetDecimals(2);
    Type(&edit, "-");
    EXPECT_EQ(edit.text(), "-");
    EXPECT_EQ(edit.GetValue(), 0);
    Type(&edit, "1.25");
    EXPECT_EQ(edit.text(), "-1.25");
    EXPECT_DOUBLE_EQ(edit.GetValue(), -1.25);
    // A third digit after the point is undone.
    Type(&edit, "7");
    EXPECT_EQ(edit.text(), "-1.25");
    EXPECT_DOUBLE_EQ(edit.GetValue(), -1.25);
    // A second point is refused.
    Key(&edit, Qt::Key_Home);
    Key(&edit, Qt::Key_Right);
    Type(&edit, ".");
    EXPECT_EQ(edit.text(), "-1.25");
    // Backspace is always taken.
    Key(&edit, Qt::Key_End);
    Key(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.text(), "-1.2");
    EXPECT_DOUBLE_EQ(edit.GetValue(), -1.2);
}

TEST(NumEditTest, SetValueRoundsHalvesToEven) {
    TNumEdit edit;
    edit.SetIntegerOnly(false);
    edit.SetDecimals(2);
    edit.SetValue(0.125);
    EXPECT_EQ(edit.text(), "0.12");
    EXPECT_DOUBLE_EQ(edit.GetValue(), 0.12);
    edit.SetValue(0.375);
    EXPECT_EQ(edit.text(), "0.38");
    edit.SetDecimals(0);
    edit.SetValue(2.5);
    EXPECT_EQ(edit.text(), "2");
    EXPECT_EQ(edit.LastValidValue(), 2);
    TNumEdit whole;
    whole.SetValue(7.5);
    EXPECT_EQ(whole.text(), "8");
    EXPECT_EQ(whole.GetIntValue(), 8);
}

TEST(NumEditTest, RangeOnTypingEnterAndLeaving) {
    TNumEdit edit;
    edit.SetCheckRange(true);
    edit.SetMin(10);
    edit.SetMax(20);
    Type(&edit, "25");
    EXPECT_EQ(edit.text(), "20"); // above Max: at once
    EXPECT_EQ(edit.GetValue(), 20);

    edit.setText(QString());
    Type(&edit, "5");
    EXPECT_EQ(edit.GetValue(), 10); // below Min: the text stays as typed
    EXPECT_EQ(edit.text(), "5");
    SignalCount keyDown(&edit, &TNumEdit::OnKeyDown);
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(edit.text(), "10");
    EXPECT_EQ(keyDown.count(), 1);

    edit.setText(QString());
    Type(&edit, "7");
    EXPECT_EQ(edit.text(), "7");
    SignalCount exits(&edit, &TNumEdit::OnExit);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), "10");
    EXPECT_EQ(edit.GetValue(), 10);
    EXPECT_EQ(exits.count(), 1);

    // Without a range Enter shows the value's own text.
    TNumEdit free;
    free.setText(QStringLiteral("0012"));
    EXPECT_EQ(free.GetValue(), 12);
    Key(&free, Qt::Key_Enter, QStringLiteral("\r"));
    EXPECT_EQ(free.text(), "12");
}

TEST(NumEditTest, BlankValue) {
    TNumEdit edit;
    edit.SetBlankValue(3);
    edit.SetValue(8);
    edit.setText(QString());
    EXPECT_EQ(edit.text(), ""); // blank allowed
    EXPECT_EQ(edit.GetValue(), 3);
    edit.SetAllowBlank(false);
    edit.SetValue(8);
    edit.selectAll();
    Key(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "3");
    EXPECT_EQ(edit.GetValue(), 3);
    EXPECT_EQ(edit.cursorPosition(), 1);
}

// A size box of three digits with the range 2 to 999: a fourth digit makes
// a number beyond the range, so the box shows 999 rather than dropping the
// digit; Enter on a number below the range shows the limit and tells its
// handler that it had to.
TEST(NumEditTest, NumbersBeyondTheRangeGoToTheLimitNeverLoseADigit) {
    TNumEdit edit;
    edit.SetCheckRange(true);
    edit.SetMin(2);
    edit.SetMax(999);
    edit.SetMaxLength(3);
    edit.SetValue(20);
    edit.selectAll();
    Type(&edit, "1000");
    EXPECT_EQ(edit.text(), "999");
    EXPECT_EQ(edit.GetValue(), 999);

    bool corrected = false;
    QObject::connect(&edit, &TNumEdit::OnKeyDown,
                     [&](int&, Qt::KeyboardModifiers) { corrected = edit.EnterCorrected(); });
    edit.selectAll();
    Type(&edit, "1");
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(edit.text(), "2");
    EXPECT_TRUE(corrected);
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(corrected); // the second Enter takes the 2 as it stands
    edit.selectAll();
    Type(&edit, "12");
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(corrected);
    EXPECT_EQ(edit.GetValue(), 12);
}

// With the limit left to the commit, a number above Max stays as typed, text
// and value, until Enter or leaving puts it to Max.
TEST(NumEditTest, ALimitLeftToTheCommitKeepsEveryDigitTyped) {
    TNumEdit edit;
    edit.SetCheckRange(true);
    edit.SetMin(2);
    edit.SetMax(20);
    edit.SetMaxLength(3);
    edit.SetLimitWhileTyping(false);
    bool corrected = false;
    QObject::connect(&edit, &TNumEdit::OnKeyDown,
                     [&](int&, Qt::KeyboardModifiers) { corrected = edit.EnterCorrected(); });
    Type(&edit, "35");
    EXPECT_EQ(edit.text(), "35");
    EXPECT_EQ(edit.GetValue(), 35);
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(edit.text(), "20");
    EXPECT_EQ(edit.GetValue(), 20);
    EXPECT_TRUE(corrected);
    edit.selectAll();
    Type(&edit, "250");
    EXPECT_EQ(edit.text(), "250");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), "20");
    EXPECT_EQ(edit.GetValue(), 20);
}

// Fixed decimals show every place of Decimals, trailing zeros too, whether
// the value is set or typed and committed.
TEST(NumEditTest, FixedDecimalsShowEveryPlace) {
    TNumEdit edit;
    edit.SetIntegerOnly(false);
    edit.SetDecimals(4);
    edit.SetFixedDecimals(true);
    for (const auto& [value, text] : {std::pair{0.267, "0.2670"}, std::pair{0.0, "0.0000"},
                                      std::pair{1.23456, "1.2346"}, std::pair{12.0, "12.0000"}}) {
        edit.SetValue(value);
        EXPECT_EQ(edit.text(), text) << value;
    }
    edit.selectAll();
    Type(&edit, "0.5");
    EXPECT_EQ(edit.text(), "0.5"); // as typed while typing
    Key(&edit, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(edit.text(), "0.5000");
    EXPECT_DOUBLE_EQ(edit.GetValue(), 0.5);
}

// Pasting by keyboard counts as a refused character: the change is undone.
TEST(NumEditTest, PastingIsUndone) {
    TNumEdit edit;
    edit.SetValue(12);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    Key(&edit, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(edit.GetValue(), 12);
}

} // namespace
