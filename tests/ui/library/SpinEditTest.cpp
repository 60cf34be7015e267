#include "SpinEdit.h"
#include "UserInput.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace userinput;

namespace {

// A small window holding a spin field and a second control to leave it for.
struct SpinWindow {
    QWidget window;
    QLineEdit* other;
    TSpinEdit* spin;
    SpinWindow(int minimum, int maximum, int value) {
        auto* layout = new QVBoxLayout(&window);
        spin = new TSpinEdit(&window, minimum, maximum, value);
        other = new QLineEdit(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        ShowActive(&window);
    }
};

// Every digit typed stays in the text; leaving the field puts the number
// into the range: 70 becomes 50, not 7.
TEST(SpinEditTest, TypedDigitsStayAndLeavingTakesTheNearerLimit) {
    const struct {
        const char* typed;
        int whileTyping; // the value the field reports before it is left
        int left;        // and after
    } cases[] = {{"30", 30, 30}, {"70", 7, 50}, {"3", 20, 5}, {"500", 50, 50}, {"5", 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SpinWindow w(5, 50, 20);
        QSignalSpy changes(w.spin, &QSpinBox::valueChanged);
        TypeOver(w.spin, QString::fromLatin1(c.typed));
        EXPECT_EQ(w.spin->text(), QString::fromLatin1(c.typed)) << "every digit stays";
        EXPECT_EQ(w.spin->value(), c.whileTyping);
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), w.other);
        EXPECT_EQ(w.spin->value(), c.left);
        EXPECT_EQ(w.spin->text(), QString::number(c.left));
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last().at(0).toInt(), c.left);
    }
    // An emptied field takes its lower limit.
    SpinWindow w(5, 50, 20);
    TypeOver(w.spin, QStringLiteral("1"));
    Press(Qt::Key_Backspace);
    EXPECT_EQ(w.spin->text(), "");
    Press(Qt::Key_Tab);
    EXPECT_EQ(w.spin->value(), 5);
}

TEST(SpinEditTest, EnterAndTheArrowsCommitToo) {
    SpinWindow w(320, 720, 480);
    TypeOver(w.spin, QStringLiteral("900"));
    Press(Qt::Key_Return);
    EXPECT_EQ(w.spin->value(), 720);
    EXPECT_EQ(w.spin->text(), "720");
    // An arrow commits what was typed first: the 9 goes to 320.
    TypeOver(w.spin, QStringLiteral("9"));
    Press(Qt::Key_Down);
    EXPECT_EQ(w.spin->value(), 320);
    Press(Qt::Key_Up);
    EXPECT_EQ(w.spin->value(), 321);
}

// No sign where the range has no negative numbers; a negative range takes it.
TEST(SpinEditTest, TheMinusSignOnlyWhereTheRangeGoesBelowZero) {
    SpinWindow positive(0, 255, 10);
    TypeOver(positive.spin, QStringLiteral("-30"));
    EXPECT_EQ(positive.spin->text(), "30");
    SpinWindow negative(-100, 100, 0);
    TypeOver(negative.spin, QStringLiteral("-300"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(negative.spin->value(), -100);
}

TEST(SpinEditTest, DecimalsAreKeptToTheFieldsPlaces) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* spin = new TFloatSpinEdit(&window);
    spin->setDecimals(2);
    spin->setRange(0, 100);
    spin->setValue(5);
    layout->addWidget(spin);
    layout->addWidget(new QLineEdit(&window));
    ShowActive(&window);
    TypeOver(spin, QStringLiteral("250.125"));
    EXPECT_EQ(spin->text(), "250.12"); // a third decimal is refused
    Press(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(spin->value(), 100.0);
    TypeOver(spin, QStringLiteral("12.5"));
    Press(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(spin->value(), 12.5);
}

} // namespace
