/*
 * Checks the helpers shared by the forms: the font they apply, the test for controls that take
 * typed text, the way from a window back to its widget, and the handling of Enter in a dialog. The
 * first three work on controls that are never shown. The last shows a real dialog and sends it
 * clicks and keys, because its result depends on which field has the focus. ProgramFont is a
 * global, so the font test clears it before and after use.
 */
#include "FormHelpers.h"
#include "NumEdit.h"
#include "SpinEdit.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(FormHelpersTest, ApplyFormFont) {
    // With no program font the family passed in stays and only the size goes to 8.
    ProgramFont.reset();
    QFont font(QStringLiteral("DejaVu Serif"), 14);
    ApplyFormFont(font);
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_EQ(font.pointSize(), 8);

    ProgramFont = std::make_unique<QFont>(QStringLiteral("DejaVu Sans Mono"), 11);
    QLabel label;
    ApplyFormFont(&label);
    EXPECT_EQ(label.font().family(), "DejaVu Sans Mono");
    // The program font gives its family but not its 11 points; the size is 8 here too.
    EXPECT_EQ(label.font().pointSize(), 8);
    ProgramFont.reset();
}

TEST(FormHelpersTest, TextInputControls) {
    QLineEdit edit;
    EXPECT_TRUE(IsTextInputControl(&edit));
    edit.setReadOnly(true);
    EXPECT_FALSE(IsTextInputControl(&edit));
    QComboBox list;
    EXPECT_FALSE(IsTextInputControl(&list)); // a drop-down list
    QComboBox combo;
    combo.setEditable(true);
    EXPECT_TRUE(IsTextInputControl(&combo));
    QTableWidget grid(2, 2);
    EXPECT_TRUE(IsTextInputControl(&grid));
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(IsTextInputControl(&grid));
    QTreeView folders;
    QFileSystemModel model;
    EXPECT_FALSE(IsTextInputControl(&folders));
    // A tree view counts as text input only once it shows a file system model.
    folders.setModel(&model);
    EXPECT_TRUE(IsTextInputControl(&folders));
    QLabel label;
    EXPECT_FALSE(IsTextInputControl(&label));
    EXPECT_FALSE(IsTextInputControl(nullptr));
    // Neither call has a result to check; they need only return for a label and for null.
    ProcessMessagesForEdit(&label);
    ProcessMessagesForEdit(nullptr);
}

TEST(FormHelpersTest, FindControlByHandleWalksUpTheWindows) {
    QWidget form;
    // A widget has no QWindow until it is made native, and asking for winId does that.
    form.winId(); // gives the form its window
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(FindControlByHandle(form.windowHandle()), &form);
    // This window belongs to no widget itself, so the search has to go on to its parent. The
    // stranger below has no parent and ends with null.
    QWindow child(form.windowHandle());
    EXPECT_EQ(FindControlByHandle(&child), &form);
    QWindow stranger;
    EXPECT_EQ(FindControlByHandle(&stranger), nullptr);
    EXPECT_EQ(FindControlByHandle(nullptr), nullptr);
}

// Enter in a dialog's fields never reaches its default button: a field
// without an Enter of its own hands the focus on, a numeric edit keeps its
// Enter for its handler, and only a button takes Enter as a click.
TEST(FormHelpersTest, EnterInAFieldNeverClosesTheDialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* count = new TSpinEdit(&dialog, 1, 10, 3);
    auto* width = new TNumEdit(&dialog);
    auto* grid = new QTableWidget(2, 2, &dialog);
    auto* hidden = new QLineEdit(&dialog);
    auto* box = new QCheckBox(QStringLiteral("box"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    for (QWidget* w : std::initializer_list<QWidget*>{name, count, width, grid, hidden, box, ok})
        layout->addWidget(w);
    // Hidden explicitly, so showing the dialog does not bring it back.
    hidden->hide();
    int widthEnters = 0;
    // The handler counts Enter and does not move the focus, so the focus check after it shows that
    // the form helper left this field alone.
    QObject::connect(width, &TNumEdit::OnKeyDown, [&](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return) ++widthEnters;
    });
    KeepEnterInFields(&dialog);
    userinput::ShowActive(&dialog);

    userinput::ClickOn(name);
    userinput::Type(QStringLiteral("Gingham"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(userinput::Focused(), count);
    userinput::Type(QStringLiteral("40"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(count->value(), 10); // committed on the way out
    EXPECT_EQ(userinput::Focused(), width);
    userinput::Type(QStringLiteral("12"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(widthEnters, 1);
    EXPECT_EQ(userinput::Focused(), width); // its handler decides where to go
    userinput::ClickOn(grid->viewport());
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(userinput::Focused(), box); // the hidden field is passed over
    // Rejected is also the result of a dialog that was never closed, so the visibility checks are
    // what prove it stayed open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // A check box and a button keep the dialog's Enter.
    userinput::Press(Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
