/*
 * Drives the document view through its public calls and synthetic mouse events: grid dots,
 * snapping of positions, conversion between screen and document points, hit testing, selection and
 * dragging. A small grey box stands for the elements, owned by a sheet that the view merely refers
 * to. Mouse presses are converted by zoom and position, snapped to the grid and then passed to the
 * owner or used to drag the selected element. The sheets are declared before the views, so a view
 * is destroyed before the sheet it shows.
 */
#include "TPDocument.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A plain element: a grey box.
class Box : public TPDocElement {
public:
    Box(int l, int t, int r, int b) { Left = l, Top = t, Right = r, Bottom = b; }
    void DrawDesign(QPainter& painter, const TPDocViewStatus&, bool) override {
        // A QRect built from two points includes both, so Right and Bottom are the last pixels of
        // the box: 16 to 47 is 32 pixels wide.
        painter.fillRect(QRect(QPoint(Left, Top), QPoint(Right, Bottom)), Qt::gray);
    }
};

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(at), QPointF(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

TEST(TPDocumentTest, ANewViewShowsGridDotsEveryEightPixels) {
    TPDocument view;
    EXPECT_EQ(view.size(), QSize(105, 105));
    EXPECT_TRUE(view.Design);
    const QImage shown = view.Render();
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 105; ++x)
            ASSERT_EQ(shown.pixel(x, y) == QColor(Qt::black).rgb(), x % 8 == 0 && y % 8 == 0)
                << x << "," << y;
    // 8 document pixels at 1/2 are 4 on the screen, too dense, so no dots are drawn and the corner
    // is white.
    view.SetZoom(1, 2); // an on-screen step of 4
    EXPECT_EQ(view.Render().pixel(0, 0), QColor(Qt::white).rgb());
    view.SetZoom(1, 1);
    view.SetGridSpace(5);
    EXPECT_EQ(view.Render().pixel(5, 10), QColor(Qt::black).rgb());
}

TEST(TPDocumentTest, PositionsSnapToTheGrid) {
    TPDocument view;
    // SetPosX rounds down to the grid, 13 to 8, and does not go below 0, while SetPosition stores
    // its values as given.
    view.SetPosX(13);
    EXPECT_EQ(view.Status.PosX, 8);
    view.SetPosX(-3);
    EXPECT_EQ(view.Status.PosX, 0);
    view.SetPosition(13, -3);
    EXPECT_EQ(view.GetViewStatus().PosX, 13);
    EXPECT_EQ(view.GetViewStatus().PosY, -3);
    view.SetPosition(13, 27);
    view.GridSpace = 10; // the field alone moves nothing
    EXPECT_EQ(view.Status.PosY, 27);
    view.GridSpace = 8;
    // The setter snaps the position again with the new spacing: 13 becomes 10 and 27 becomes 20.
    view.SetGridSpace(10);
    EXPECT_EQ(view.Status.PosX, 10);
    EXPECT_EQ(view.Status.PosY, 20);
}

TEST(TPDocumentTest, PressesReachTheOwnerAsSnappedDocumentPoints) {
    TPDocument view;
    view.SetZoom(2, 1);
    view.SetPosition(16, 0);
    QPoint reached(-1, -1);
    int presses = 0;
    QObject::connect(&view, &TPDocument::OnMouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                         reached = QPoint(x, y), ++presses;
                     });
    // Screen to document divides by the zoom and adds the position: 10 / 2 + 16 = 21 and 10 / 2 +
    // 0 = 5. The press then snaps (21, 5) down to (16, 0). ChangePoint goes the other way without
    // snapping.
    EXPECT_EQ(view.ScreenToDocument(QPoint(10, 10)), QPoint(21, 5));
    Send(&view, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_EQ(reached, QPoint(16, 0));
    Send(&view, QEvent::MouseButtonDblClick, QPoint(10, 10));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(view.ChangePoint(QPoint(21, 5)), QPoint(10, 10));
}

TEST(TPDocumentTest, HitTestsFindHandlesAndTheNearestElement) {
    Box box(100, 50, 140, 90);
    struct Case {
        int x, y;
        uint8_t part;
    };
    // Parts count row by row from the top left: 1 to 3 on top, 4 and 5 at the sides, 6 to 8 at the
    // bottom, then 9 for the inside and 0 for a miss. A handle reaches two pixels, so x = 98 hits
    // the corner at 100 and x = 97 does not.
    for (const Case& c : {Case{98, 50, 1}, Case{97, 50, 0}, Case{120, 52, 2}, Case{142, 48, 3},
                          Case{100, 70, 4}, Case{140, 72, 5}, Case{100, 90, 6}, Case{120, 92, 7},
                          Case{141, 89, 8}, Case{110, 60, 9}, Case{150, 60, 0}})
        EXPECT_EQ(box.HitTestPart(c.x, c.y), c.part) << c.x << "," << c.y;

    TPDocSheet sheet;
    sheet.Elements.push_back(std::make_unique<Box>(0, 0, 40, 40));
    sheet.Elements.push_back(std::make_unique<Box>(10, 10, 50, 50));
    sheet.Elements.push_back(std::make_unique<Box>(0, 0, 40, 40));
    // The centres are (20, 20) and (30, 30). The point (35, 35) lies in all three boxes and goes
    // to the second, whose centre is nearer. At (15, 15) the first and third are equally near, and
    // the earlier one wins.
    EXPECT_EQ(sheet.ElementAt(15, 15), sheet.Elements[0].get());
    EXPECT_EQ(sheet.ElementAt(35, 35), sheet.Elements[1].get());
    EXPECT_EQ(sheet.ElementAt(60, 60), nullptr);
    TPDocument view;
    view.SetSheet(&sheet);
    EXPECT_TRUE(view.Select(QPoint(35, 35), true));
    EXPECT_EQ(view.GetSelectElement(false), sheet.Elements[1].get());
    EXPECT_EQ(view.GetSelectElement(true), nullptr);
    view.RemoveSelect();
    EXPECT_EQ(sheet.Elements.size(), 2u);
    view.RemoveData();
    EXPECT_TRUE(sheet.Elements.empty());
}

TEST(TPDocumentTest, DraggingMovesTheElementAndResizeHandlesOnlyTheOutline) {
    TPDocSheet sheet;
    sheet.Elements.push_back(std::make_unique<Box>(16, 16, 47, 47));
    TPDocElement& box = *sheet.Elements[0];
    TPDocument view;
    view.SetSheet(&sheet);
    view.Select(QPoint(20, 20), true);
    // Rendered after Select, so whatever marks the selection is already in the picture and later
    // differences come from the drag alone.
    const QImage before = view.Render();

    // The right handle: the outline follows, the bounds stay.
    Send(&view, QEvent::MouseMove, QPoint(47, 32));
    EXPECT_EQ(view.HoverPart, 5);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);
    Send(&view, QEvent::MouseButtonPress, QPoint(47, 32));
    EXPECT_EQ(box.DragPart, 5);
    Send(&view, QEvent::MouseMove, QPoint(70, 32));
    // The pointer at 70 snaps down to 64, while Right itself stays 47.
    EXPECT_EQ(box.DragRight, 64);
    Send(&view, QEvent::MouseButtonRelease, QPoint(70, 32));
    EXPECT_EQ(box.Right, 47);
    EXPECT_EQ(box.DragPart, 0);

    // Inside: no outline at the press, two while moving, the element moved at the end.
    Send(&view, QEvent::MouseMove, QPoint(30, 30));
    EXPECT_EQ(view.HoverPart, 9);
    Send(&view, QEvent::MouseButtonPress, QPoint(30, 30));
    EXPECT_EQ(view.Shown(), before);
    Send(&view, QEvent::MouseMove, QPoint(50, 30));
    EXPECT_NE(view.Shown(), before);
    EXPECT_NE(view.Shown().pixel(16, 30), before.pixel(16, 30)); // the old place
    EXPECT_NE(view.Shown().pixel(40, 30), before.pixel(40, 30)); // the new place
    Send(&view, QEvent::MouseButtonRelease, QPoint(50, 30));
    // Both ends of the drag are snapped before they are subtracted: 30 gives 24 and 50 gives 48,
    // so the box moves by 24, from 16 to 40 and from 47 to 71. The unsnapped distance would be 20.
    EXPECT_EQ(box.Left, 40);
    EXPECT_EQ(box.Right, 71);
    EXPECT_EQ(box.Top, 16);
}

} // namespace
