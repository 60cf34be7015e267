// Where top-level windows open: on their screen, below the main window's
// menu bar, and beside the floating tool windows rather than over them.
#include "WindowPlace.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QRect Room() {
    // Read afresh at each call; this area leaves out the space the desktop reserves for its own
    // panels.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool Inside(const QRect& outer, const QRect& inner) {
    // For upright rectangles two opposite corners are enough. QRect's bottomRight is the last
    // pixel inside, so rectangles that share an edge still count as inside.
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

} // namespace

TEST(WindowPlaceTest, KeepOnScreenMovesAWindowBackInsideItsScreen) {
    QWidget window(nullptr, Qt::Tool);
    window.resize(300, 200);
    // Shown first, because the system's frame is known only then and the expected places use the
    // outer size.
    window.show();
    const QRect room = Room();
    const QSize outer = window.frameGeometry().size(); // with the frame the system adds
    // QRect's right() is the last pixel, hence the + 1: in a room 1920 wide starting at 0, an
    // outer width of 310 gives x = 1610 and a last pixel of 1919. The third case is off on both
    // axes and is corrected on both.
    const struct {
        QPoint asked, placed;
    } cases[] = {
        {room.topLeft() + QPoint(10, 20), room.topLeft() + QPoint(10, 20)}, // fits: kept
        {QPoint(room.right() - 100, room.top() + 5),
         QPoint(room.right() + 1 - outer.width(), room.top() + 5)},
        {QPoint(room.left() - 106, room.bottom()),
         QPoint(room.left(), room.bottom() + 1 - outer.height())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnScreen(&window, c.asked), c.placed) << c.asked.x() << "," << c.asked.y();
}

TEST(WindowPlaceTest, AWindowLargerThanTheScreenIsShrunkToIt) {
    QWidget window(nullptr, Qt::Tool);
    window.resize(Room().width() + 400, Room().height() + 300);
    // Placed before it is shown, when the system has not added a frame yet; the check afterwards
    // includes the frame.
    PlaceWindow(&window, QPoint(5, 5));
    window.show();
    EXPECT_TRUE(Inside(Room(), window.frameGeometry())) << window.frameGeometry().x();
    EXPECT_LE(window.width(), Room().width());
    EXPECT_LE(window.height(), Room().height());
}

TEST(WindowPlaceTest, WindowsOpenBelowTheMainWindowsMenuBar) {
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.setGeometry(Room());
    main.show();
    // The bar has its final place and height once the window is exposed; measured earlier,
    // barBottom could be wrong.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const int barBottom = main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y();

    QWidget window(&main, Qt::Tool);
    window.resize(200, 150);
    PlaceWindow(&window, QPoint(40, 0));
    EXPECT_EQ(window.x(), 40);
    EXPECT_GE(window.y(), barBottom);
    // Where there is room it keeps the place asked for.
    PlaceWindow(&window, QPoint(40, barBottom + 30));
    EXPECT_EQ(window.pos(), QPoint(40, barBottom + 30));
}

TEST(WindowPlaceTest, AWindowOpensBesideAToolWindowNotOverIt) {
    const QRect room = Room();
    QWidget menu(nullptr, Qt::Tool);
    menu.resize(120, 200);
    // About 30 pixels remain to the right of the menu, too few for the editor's 300, so the
    // nearest free place is on its left.
    menu.move(room.right() - 150, room.top() + 100);
    menu.show();
    KeepWindowClear(&menu);
    const QRect menuArea = menu.frameGeometry();

    QWidget editor(nullptr, Qt::Tool);
    editor.resize(300, 200);
    // Asked for under the menu's corner: it would cover the menu.
    PlaceWindow(&editor, QPoint(menuArea.left(), room.top() + 150));
    editor.show();
    EXPECT_FALSE(editor.frameGeometry().intersects(menuArea));
    EXPECT_TRUE(Inside(room, editor.frameGeometry()));
    EXPECT_EQ(editor.frameGeometry().right() + 1, menuArea.left())
        << "nearest free place: beside it";

    // An unmarked window is covered where asked.
    QWidget other(nullptr, Qt::Tool);
    other.resize(120, 200);
    other.move(room.left() + 10, room.top() + 10);
    other.show();
    // The two windows overlap here, yet the place is kept, because the other one was not passed to
    // KeepWindowClear.
    PlaceWindow(&editor, QPoint(room.left() + 20, room.top() + 20));
    EXPECT_EQ(editor.pos(), QPoint(room.left() + 20, room.top() + 20));
}

TEST(WindowPlaceTest, ADialogMarkedToBeCentredOpensInTheMiddleOfTheScreen) {
    QWidget owner(nullptr, Qt::Tool);
    // The owner sits in the top right corner, so a dialog centred over its owner would fail the
    // check.
    owner.setGeometry(Room().right() - 200, Room().top(), 200, 100);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(240, 160);
    CentreWhenShown(&dialog);
    dialog.show();
    const QPoint middle = dialog.frameGeometry().center();
    EXPECT_NEAR(middle.x(), Room().center().x(), 2);
    EXPECT_NEAR(middle.y(), Room().center().y(), 2);
}

TEST(WindowPlaceTest, WindowsOpenAboveTheMainWindowsStatusBar) {
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.statusBar()->showMessage(QStringLiteral("Ready"));
    main.setGeometry(Room());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const int statusTop = main.statusBar()->mapToGlobal(QPoint(0, 0)).y();
    // Guards the test itself: a status bar that is not laid out yet would give a meaningless
    // limit.
    ASSERT_GT(statusTop, Room().center().y());

    QWidget window(&main, Qt::Tool);
    window.resize(200, 150);
    window.show();
    // At this height its 150 pixels would end about 50 below the room, so it has to move up while
    // x stays.
    PlaceWindow(&window, QPoint(40, Room().bottom() - 100));
    EXPECT_EQ(window.x(), 40);
    EXPECT_LT(window.frameGeometry().bottom(), statusTop);
    // A window as high as the screen is cut to the room between the bars.
    window.resize(200, Room().height());
    PlaceWindow(&window, QPoint(40, 0));
    EXPECT_LT(window.frameGeometry().bottom(), statusTop);
    EXPECT_GE(window.frameGeometry().top(),
              main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y());
}

// Between two marked windows there is a gap narrower than the window: a
// window whose layout allows it opens in the gap, narrowed to it; one that
// cannot be narrowed opens where it was asked.
TEST(WindowPlaceTest, AWindowNarrowsIntoTheGapBetweenToolWindows) {
    const QRect room = Room();
    QWidget left(nullptr, Qt::Tool), right(nullptr, Qt::Tool);
    // Without frames the gap runs from 310 to 560, 250 pixels. Outside the two windows just 10
    // pixels are left at the left and top, 20 at the right and 30 below, so the gap is the one
    // place the table can go.
    left.setGeometry(room.left() + 10, room.top() + 10, 300, room.height() - 40);
    right.setGeometry(room.left() + 560, room.top() + 10, room.width() - 580, room.height() - 40);
    for (QWidget* w : {&left, &right}) {
        w->show();
        KeepWindowClear(w);
    }
    // Frames take part of the gap, so it is measured rather than assumed; right() is inclusive,
    // which needs the - 1.
    const int gap = right.frameGeometry().left() - left.frameGeometry().right() - 1;
    ASSERT_GT(gap, 150);

    QWidget table(nullptr, Qt::Tool);
    auto* layout = new QVBoxLayout(&table);
    layout->addWidget(new QScrollArea(&table));
    table.resize(gap + 120, 200);
    ASSERT_LT(table.minimumSizeHint().width(), gap);
    table.show();
    // Without frames its 370 pixels from 200 would reach 570 and cover parts of both windows.
    PlaceWindow(&table, QPoint(room.left() + 200, room.top() + 50));
    EXPECT_FALSE(table.frameGeometry().intersects(left.frameGeometry()));
    EXPECT_FALSE(table.frameGeometry().intersects(right.frameGeometry()));
    EXPECT_EQ(table.frameGeometry().width(), gap);
    EXPECT_EQ(table.y(), room.top() + 50);

    QWidget fixed(nullptr, Qt::Tool);
    fixed.resize(gap + 120, 200);
    fixed.show();
    PlaceWindow(&fixed, QPoint(room.left() + 200, room.top() + 50));
    EXPECT_EQ(fixed.width(), gap + 120);
    EXPECT_EQ(fixed.pos(), QPoint(room.left() + 200, room.top() + 50));
}
