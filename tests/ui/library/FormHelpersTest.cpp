#include "FormHelpers.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(FormHelpersTest, ApplyFormFont) {
    ProgramFont.reset();
    QFont font(QStringLiteral("DejaVu Serif"), 14);
    ApplyFormFont(font);
    EXPECT_EQ(font.family(), "DejaVu Serif");
    EXPECT_EQ(font.pointSize(), 8);

    ProgramFont = std::make_unique<QFont>(QStringLiteral("DejaVu Sans Mono"), 11);
    QLabel label;
    ApplyFormFont(&label);
    EXPECT_EQ(label.font().family(), "DejaVu Sans Mono");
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
    folders.setModel(&model);
    EXPECT_TRUE(IsTextInputControl(&folders));
    QLabel label;
    EXPECT_FALSE(IsTextInputControl(&label));
    EXPECT_FALSE(IsTextInputControl(nullptr));
    ProcessMessagesForEdit(&label);
    ProcessMessagesForEdit(nullptr);
}

TEST(FormHelpersTest, FindControlByHandleWalksUpTheWindows) {
    QWidget form;
    form.winId(); // gives the form its window
    ASSERT_NE(form.windowHandle(), nullptr);
    EXPECT_EQ(FindControlByHandle(form.windowHandle()), &form);
    QWindow child(form.windowHandle());
    EXPECT_EQ(FindControlByHandle(&child), &form);
    QWindow stranger;
    EXPECT_EQ(FindControlByHandle(&stranger), nullptr);
    EXPECT_EQ(FindControlByHandle(nullptr), nullptr);
}

} // namespace

TEST(FormHelpersTest, KeepOnScreenMovesAWindowBackInsideItsScreen) {
    QWidget window(nullptr, Qt::Tool);
    window.resize(300, 200);
    window.show();
    const QRect room = window.screen()->availableGeometry();
    const QSize outer = window.frameGeometry().size(); // with the frame the system adds
    const struct {
        QPoint asked, placed;
    } cases[] = {
        {room.topLeft() + QPoint(10, 20), room.topLeft() + QPoint(10, 20)}, // fits: kept
        {QPoint(room.right() - 100, room.top() + 5), QPoint(room.right() + 1 - outer.width(), room.top() + 5)},
        {QPoint(room.left() - 50, room.bottom()), QPoint(room.left(), room.bottom() + 1 - outer.height())},
    };
    for (const auto& c : cases) {
        const QPoint placed = KeepOnScreen(&window, c.asked);
        EXPECT_GE(placed.x(), room.left());
        EXPECT_LE(placed.x() + outer.width(), room.right() + 1);
        EXPECT_EQ(placed, c.placed) << c.asked.x() << "," << c.asked.y();
    }
}
