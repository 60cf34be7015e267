#pragma once
// A user at the keyboard and the mouse, for window tests: the window is
// shown and active, clicks land on the control, keys go to whatever has
// the focus, and numbers typed are read back as the program reads them.
#include "NumEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace userinput {

// Shows a window and makes it the active one, as a click on it would.
inline void ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    window->raise();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000)) << "the window did not become active";
}

inline QWidget* Focused() {
    return QApplication::focusWidget();
}

// Where a key goes: the focused control, or the active window when no
// control has the focus.
inline QWidget* KeyTarget() {
    return Focused() ? Focused() : QApplication::activeWindow();
}

// A left click on the middle of a control (or on a point of it).
inline void ClickOn(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}
inline void ClickAt(QWidget* control, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(control, Qt::LeftButton, modifiers, at);
}

// Clicks the tab of the page that holds a control.
inline void ShowPageOf(QTabWidget* pages, QWidget* control) {
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(control)) {
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              pages->tabBar()->tabRect(i).center());
            return;
        }
    ADD_FAILURE() << "the control is on no page";
}

// Keys to the focused control, one at a time.
// Each key goes where the focus is when it is pressed: the first key of a
// cell opens its editor, the next ones go into that editor.
inline void Type(const QString& text) {
    for (const QChar c : text) {
        ASSERT_NE(KeyTarget(), nullptr) << "no window is active";
        QTest::keyClicks(KeyTarget(), QString(c));
    }
}
inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_NE(KeyTarget(), nullptr) << "no window is active";
    QTest::keyClick(KeyTarget(), key, modifiers);
}

// Clicks a field, marks all its text with the keyboard and types over it.
inline void TypeOver(QWidget* field, const QString& text) {
    ClickOn(field);
    Press(Qt::Key_End);
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Type(text);
}

// The number a numeric field holds now, as the program reads it.
inline double FieldValue(QWidget* field) {
    if (auto* whole = qobject_cast<QSpinBox*>(field)) return whole->value();
    if (auto* real = qobject_cast<QDoubleSpinBox*>(field)) return real->value();
    if (auto* edit = qobject_cast<TNumEdit*>(field)) return edit->GetValue();
    ADD_FAILURE() << "not a numeric field: " << field->metaObject()->className();
    return 0;
}

// One numeric field of a window: how to reach it and its range.
struct NumericField {
    std::string name;
    std::function<QWidget*()> field;
    double min;
    double max;
};

// Types into a field what a user would (a value inside, the two limits, a
// value below and one above the range), leaves it with Tab and checks what
// the field then holds: the number typed, or the nearer limit. A spin field
// whose range starts at 0 refuses the minus sign, so "-5" gives 5.
inline void ExpectTypedValuesCommitInRange(const NumericField& f) {
    SCOPED_TRACE(f.name);
    QWidget* field = f.field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible()) << "the field is not shown";
    const auto text = [](double v) { return QString::number(v, 'g', 15); };
    const double middle = std::floor((f.min + f.max) / 2);
    std::vector<std::pair<QString, double>> cases = {
        {text(middle), middle},
        {text(f.max), f.max},
        {text(f.max) + QStringLiteral("0"), f.max}, // one digit more than the largest
    };
    if (f.min >= 2 || f.min < 0)
        cases.push_back({text(f.min - 1), f.min});
    else if (!qobject_cast<TNumEdit*>(field)) // a numeric edit takes no lone 0 nor a lone "-"
        cases.push_back(f.min == 1 ? std::pair(QStringLiteral("0"), 1.0)
                                   : std::pair(QStringLiteral("-5"), 5.0));
    cases.push_back({text(f.min), f.min});
    for (const auto& [typed, expected] : cases) {
        TypeOver(field, typed);
        Press(Qt::Key_Tab);
        EXPECT_EQ(FieldValue(field), expected) << "typed " << typed.toStdString();
    }
}

} // namespace userinput
