/*
 * Drives the Full View window together with a real design window, because each changes the other.
 * UpdateView hands the form a design's weave image; from then on thumbnail drags, the track bar
 * and the grid dialog act on that design, while its scrolling and zooming come back to the form.
 * Measuring starts from presses and moves on the design, keeps its state in the form and shows its
 * line and length in the design window. The form reads its settings when it is made, so files and
 * text tables must be ready before that. The design host is shared by all windows and has to stay
 * valid as long as they use it.
 */
#include "FullView.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DesignTestSupport.h"
#include "FramePlugIns.h"
#include "Grid_F.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Settings.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace designtest;

namespace {

class FullViewTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        WriteTestFile(sandbox_.Install() + "/Bin/English.lqa",
                      "[Common]\nLength=60\n2=Zoom\n3=Grid\n4=Horizontal\n5=Vertical\n6=Oblique\n"
                      "58=Unit\n"
                      "[FullView]\nLength=4\n0=Full View\n1=Measure\n3=Off\n"
                      "[Message]\nLength=151\n149=can't play screencam movie.\n");
        LanguageName = "English";
        CommonTable().LoadFromFile(BinDir, "English", "Common");
        MessageTable().LoadFromFile(BinDir, "English", "Message");
        area_.resize(1200, 900);
        area_.show();
        host_.area = &area_;
        SetDesignHost(&host_);
        TestPrompter().Clear();
        // Made last, when the language, the tables and the host it may turn to are all set.
        fullView_ = std::make_unique<TFullViewForm>();
        fullView_->show();
    }
    void TearDown() override {
        // The form goes while the host is still set. The host pointer is cleared next, since it
        // points at a member that dies with the fixture.
        fullView_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // A design window of a user-defined canvas, followed by the Full View.
    std::unique_ptr<TMainImageForm> Design(int32_t width, int32_t height) {
        auto window = std::make_unique<TMainImageForm>();
        CanvasInfo info;
        SetCanvasInfo(info, cstUserDefined, width, height);
        EXPECT_EQ(window->InitForm(info), 0u);
        window->resize(400, 360);
        // Qt holds back the resize event of a hidden window until it is shown, so the layout is
        // run by hand. It has to come before UpdateView, which works out the thumbnail from the
        // size of the view.
        window->FormResize();
        fullView_->UpdateView(window->iMainImage);
        return window;
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TFullViewForm> fullView_;
};

TEST_F(FullViewTest, MadeWithItsTextsAndTheGridSettings) {
    // SetUp has already made a form without these settings; a second one is needed to read the
    // file just written.
    WriteTestFile(StatusIniPath(),
                  "[Grid]\nColor=255\nUnit=1\nGapX=0.5\nGapY=0.25\nLinesPerSection=4\n");
    fullView_ = std::make_unique<TFullViewForm>();
    // The new form is made before the assignment destroys the old one, so the old one's end must
    // not clear the global pointer that now names its successor.
    EXPECT_EQ(FullViewForm, fullView_.get());
    EXPECT_EQ(fullView_->windowTitle(), "Full View");
    EXPECT_EQ(fullView_->size(), QSize(206, 139));
    EXPECT_EQ(fullView_->itemOBLIQUE->text(), "Oblique");
    EXPECT_EQ(fullView_->itemROff->text(), "Off");
    EXPECT_EQ(fullView_->rzmenuBtnRuler->toolTip(), "Measure");
    EXPECT_EQ(fullView_->TrackBar->value(), 8);
    EXPECT_EQ(fullView_->gridColor, 255);
    EXPECT_EQ(fullView_->gridGap.unit, 1);
    EXPECT_DOUBLE_EQ(fullView_->gridGap.gapX, 0.5);
    EXPECT_DOUBLE_EQ(fullView_->gridGap.gapY, 0.25);
    EXPECT_EQ(fullView_->linesPerSection, 4);
    // The value from the settings and the one the grid dialog opens with are kept apart: the first
    // is 4 here, the second still starts at 0.
    EXPECT_EQ(fullView_->dialogLinesPerSection, 0);
}

TEST_F(FullViewTest, ThumbnailFitsThePanelByAWholeFactor) {
    struct Case {
        int width, height, scale;
        bool magnified;
        QSize size;
        int top;
    };
    // The sizes agree with a room of 92 by 129. 2000 / 92 is 21.7, rounded up to 22, which gives
    // 90 by 68; 92 / 40 is 2.3, rounded down to 2, which gives 80 by 60. A design that fits
    // exactly has factor 1 and counts as magnified. The top leaves 4 below the thumbnail in a
    // height of 137.
    const Case cases[] = {
        {2000, 1500, 22, false, QSize(90, 68), 137 - 68 - 4},
        {40, 30, 2, true, QSize(80, 60), 137 - 60 - 4},
        {92, 129, 1, true, QSize(92, 129), 4},
    };
    for (const Case& c : cases) {
        auto window = Design(c.width, c.height);
        EXPECT_EQ(fullView_->thumbScale, c.scale) << c.width;
        EXPECT_EQ(fullView_->magnified != 0, c.magnified) << c.width;
        EXPECT_EQ(fullView_->Image->size(), c.size) << c.width;
        EXPECT_EQ(fullView_->Image->pos(), QPoint(4, c.top)) << c.width;
    }
}

TEST_F(FullViewTest, ThumbnailDragScrollsTheBodyAndPinsItsEdges) {
    auto window = Design(2000, 1500);
    TPWeaveImage* body = window->iMainImage;
    // Starts away from the edges, so that reaching 0 on both axes shows a real scroll.
    body->SetPosition(500, 500);
    const int tw = fullView_->Image->width(), th = fullView_->Image->height();
    // Pressed and released near the left and the bottom edge: the body's
    // first column and its first (bottom) row.
    fullView_->ImageMouseDown(Qt::LeftButton, 5, th - 5);
    EXPECT_EQ(body->PositionX, 500); // the press only moves the rectangle
    fullView_->ImageMouseUp(5, th - 5);
    EXPECT_EQ(body->PositionX, 0);
    EXPECT_EQ(body->PositionY, 0);
    EXPECT_EQ(fullView_->dragging, 0);
    // Near the right and the top edge: the last column and row the body can
    // show.
    fullView_->ImageMouseDown(Qt::LeftButton, tw - 5, 5);
    fullView_->ImageMouseMove(tw - 5, 5);
    const QPoint visible(body->width(), body->height());
    // The thumbnail's 90 columns stand for only 90 * 22 = 1980 of the 2000, and its 68 rows for
    // 1496 of the 1500. Scaling the mouse position alone would leave the last ones out of reach,
    // so the rectangle at the edge must mean the design's true end.
    EXPECT_EQ(body->PositionX, 2000 - visible.x());
    EXPECT_EQ(body->PositionY, 1500 - visible.y());
    fullView_->ImageMouseUp(tw - 5, 5);
    // The rectangle follows the body.
    EXPECT_EQ(fullView_->viewRect.left(), body->PositionX / 22);
    EXPECT_EQ(fullView_->viewRect.width(), visible.x() / 22);
    // PositionY counts up from the bottom row while the thumbnail's y runs down, hence the
    // subtraction. QRect::bottom() is the last row inside the rectangle, so one is added to get
    // its edge.
    EXPECT_EQ(fullView_->viewRect.bottom() + 1, th - body->PositionY / 22);
    body->SetPosition(220, 0);
    EXPECT_EQ(fullView_->viewRect.left(), 10);
    EXPECT_EQ(fullView_->viewRect.bottom() + 1, th);
}

TEST_F(FullViewTest, AViewAsLargeAsTheDesignStaysAtTheFirstColumn) {
    auto window = Design(40, 30);
    // The thumbnail is 80 wide at factor 2, so 79 is its last column. With nothing to scroll, the
    // position must neither move nor turn negative.
    for (int x : {0, 30, 79}) {
        fullView_->ImageMouseDown(Qt::LeftButton, x, 20);
        fullView_->ImageMouseUp(x, 20);
        EXPECT_EQ(window->iMainImage->PositionX, 0) << x;
    }
}

TEST_F(FullViewTest, TrackBarAndDesignZoomFollowEachOther) {
    auto window = Design(400, 300);
    // The track bar counts steps in a list of zooms and not the zoom itself: 7 is 2/3, 8 is 1 and
    // 15 is 12.
    fullView_->TrackBar->setValue(7);
    EXPECT_EQ(window->iMainImage->ZoomIn, 2);
    EXPECT_EQ(window->iMainImage->ZoomOut, 3);
    EXPECT_EQ(fullView_->LabelZoom->text(), "Zoom : 2/3");
    window->sbZoomIn->click();
    EXPECT_EQ(fullView_->TrackBar->value(), 8);
    EXPECT_EQ(fullView_->LabelZoom->text(), "Zoom : 1");
    window->SetZoom(12, 1);
    EXPECT_EQ(fullView_->TrackBar->value(), 15);
    // The width in screen pixels divided by the zoom gives design pixels, and divided by the
    // thumbnail's factor gives thumbnail pixels.
    EXPECT_EQ(fullView_->viewSize.x(), window->iMainImage->width() / 12 / fullView_->thumbScale);
}

TEST_F(FullViewTest, GridGapsKeepTheirSizeAndShowInTheDesignsUnit) {
    auto window = Design(400, 300);
    // Half an inch and a quarter inch. At 160 dots to the inch they are 80 and 40 dots, and in
    // centimetres 1.27 and 0.635, shown as 0.64. Only the texts follow the unit; the gaps in dots
    // stay.
    fullView_->gridGap = GridGap{1, 0.5, 0.25};
    struct Case {
        TUnit unit;
        const char* x;
        const char* y;
    };
    for (const Case& c :
         {Case{uDot, "80.00", "40.00"}, Case{uInch, "0.50", "0.25"}, Case{uCm, "1.27", "0.64"}}) {
        window->SetUnit(c.unit); // the unit change applies the grid again
        EXPECT_DOUBLE_EQ(window->iMainImage->GridGapX, 80.0);
        EXPECT_DOUBLE_EQ(window->iMainImage->GridGapY, 40.0);
        EXPECT_EQ(fullView_->stGridX->text(), c.x);
        EXPECT_EQ(fullView_->stGridY->text(), c.y);
    }
    // A design of another resolution gets the same physical gaps.
    auto fine = std::make_unique<TMainImageForm>();
    CanvasInfo info;
    info.DPI = 320;
    SetCanvasInfo(info, cstUserDefined, 400, 300);
    ASSERT_EQ(fine->InitForm(info), 0u);
    fullView_->UpdateView(fine->iMainImage);
    // The same half inch at 320 dots to the inch: 0.5 * 320 = 160.
    EXPECT_DOUBLE_EQ(fine->iMainImage->GridGapX, 160.0);
}

TEST_F(FullViewTest, GridDialogStartsAtZeroLinesPerSectionThenKeepsTheConfirmedValue) {
    auto window = Design(400, 300);
    window->sbGrid->click();
    EXPECT_TRUE(window->iMainImage->Grid);
    std::vector<int> shown;
    // Takes the place of the modal dialog: it notes the number the dialog opened with, fills in
    // new values and returns true for O.K.
    fullView_->RunGridDialog = [&](TGridForm& dialog) {
        shown.push_back(dialog.seSectionNumber->value());
        dialog.SetGap(GridGap{2, 2.54, 1.27});
        dialog.SetLinesPerSection(5);
        dialog.seSectionNumber->setValue(5);
        return true;
    };
    fullView_->linesPerSection = 3;
    fullView_->sbGridClick();
    fullView_->sbGridClick();
    // The first opening shows 0 although linesPerSection is 3; the second shows the 5 confirmed
    // the first time.
    EXPECT_EQ(shown, (std::vector<int>{0, 5}));
    EXPECT_EQ(fullView_->dialogLinesPerSection, 5);
    EXPECT_EQ(window->iMainImage->GridMark, 5);
    // 2.54 cm is one inch, 160 dots, and 1.27 cm is 80. The conversion can leave a rounding error,
    // hence the tolerance.
    EXPECT_NEAR(window->iMainImage->GridGapX, 160.0, 1e-9);
    EXPECT_NEAR(window->iMainImage->GridGapY, 80.0, 1e-9);

    // Cancelled: nothing changes.
    fullView_->RunGridDialog = [](TGridForm& dialog) {
        dialog.SetLinesPerSection(9);
        return false;
    };
    fullView_->sbGridClick();
    EXPECT_EQ(window->iMainImage->GridMark, 5);
}

TEST_F(FullViewTest, TheMeasuringButtonShowsTheChosenDirection) {
    auto picture = [&] { return fullView_->rzmenuBtnRuler->icon().pixmap(16, 16).toImage(); };
    const QImage off = picture();
    std::vector<QImage> seen{off};
    for (QAction* item :
         {fullView_->itemOBLIQUE, fullView_->itemHORIZONTAL, fullView_->itemVERTICAL}) {
        fullView_->itemOBLIQUEClick(item);
        // Each new picture is compared with all the earlier ones, so by the end the four are known
        // to differ from one another.
        for (const QImage& other : seen)
            EXPECT_NE(picture(), other);
        seen.push_back(picture());
    }
    fullView_->itemOBLIQUEClick(fullView_->itemROff);
    EXPECT_EQ(picture(), off);
}

TEST_F(FullViewTest, ObliqueMeasureInEachUnit) {
    auto window = Design(400, 300);
    fullView_->itemOBLIQUEClick(fullView_->itemOBLIQUE);
    EXPECT_EQ(fullView_->measureMode, 3);
    EXPECT_TRUE(fullView_->rzmenuBtnRuler->isChecked());
    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
    window->iMainImageMouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
    EXPECT_EQ(fullView_->measureState, 1);
    // The design window is never shown in this test, so isVisible() would be false whatever the
    // label's state; isVisibleTo asks whether it would show along with its panel.
    EXPECT_TRUE(window->TempLabel->isVisibleTo(window->Panel));
    // The move to (30, 40) makes a 3-4-5 triangle of 50 dots; 50 / 160 is 0.3125 inch, and times
    // 2.54 it is 0.79 cm.
    for (const auto& [unit, text] :
         {std::pair{uDot, "50.00"}, std::pair{uInch, "0.31"}, std::pair{uCm, "0.79"}}) {
        window->SetUnit(unit);
        window->iMainImageMouseMove(Qt::NoModifier, 30, 40);
        EXPECT_EQ(window->TempLabel->text(), text);
    }
    EXPECT_EQ(fullView_->measuring, 1);
    EXPECT_EQ(window->measureSegmentCount, 1);
    ASSERT_EQ(window->measureLines.size(), 1u);
    EXPECT_EQ(window->measureLines[0].second, QPoint(30, 40));
    EXPECT_TRUE(window->iMainImage->OnPaintLocate);
    // The label sits up and left of the second point (down-right of the first).
    const int lx = window->iMainImage->BitmapToCanvasX(30);
    EXPECT_EQ(window->TempLabel->x(), lx - 5 - window->TempLabel->width());

    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 30, 40);
    EXPECT_EQ(fullView_->measureState, 0);
    EXPECT_EQ(fullView_->measuring, 0);
    EXPECT_FALSE(window->TempLabel->isVisibleTo(window->Panel));
    EXPECT_FALSE(window->iMainImage->OnPaintLocate);
}

// Click, move, click on a red fabric: while the second point is sought the
// line shows black over the fabric with its length beside it, and a refresh
// of the views (as the frame does whenever the focus comes back) neither
// ends the measure nor loses the line; the second click takes it away.
TEST_F(FullViewTest, TheMeasuredLineIsPaintedUntilTheSecondClick) {
    auto window = Design(400, 300);
    // Both grab() and the isVisible() checks below need a window that is really on show.
    window->show();
    window->SetUnit(uDot);
    TMorvatBitmap& body = *window->iMainImage->Bitmap;
    body.FillRect(0x000000FF, QRect(0, 0, body.Width, body.Height)); // a COLORREF
    fullView_->itemOBLIQUEClick(fullView_->itemHORIZONTAL);
    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 280);
    window->iMainImageMouseUp(Qt::LeftButton, Qt::NoModifier, 10, 280);
    window->RefreshColorViews();
    EXPECT_EQ(fullView_->measureMode, 1);
    // The mouse strays to row 285 but the line keeps to row 280, so the length is 60 - 10 = 50 and
    // the pixels are looked for on row 280.
    window->iMainImageMouseMove(Qt::NoModifier, 60, 285);
    EXPECT_EQ(window->TempLabel->text(), "50.00");
    EXPECT_TRUE(window->TempLabel->isVisible());
    window->RefreshColorViews();

    TPWeaveImage* view = window->iMainImage;
    const int y = view->BitmapToCanvasY(280);
    const int x0 = view->BitmapToCanvasX(10), x1 = view->BitmapToCanvasX(60);
    // Keeps the row read below, and the one 6 pixels under it, inside the view; QImage::pixel
    // gives nothing usable outside the picture.
    ASSERT_GE(y, 0);
    ASSERT_LT(y + 6, view->height());
    // Grabs the view afresh at each call, so the same row can be compared before and after the
    // second click.
    const auto row = [&] {
        const QImage shown = view->grab().toImage();
        std::vector<QRgb> pixels;
        for (int x = x0; x <= x1; ++x)
            pixels.push_back(shown.pixel(x, y));
        return pixels;
    };
    for (QRgb pixel : row())
        ASSERT_EQ(pixel, qRgb(0, 0, 0));
    // Off the line the fabric shows as it is.
    EXPECT_EQ(view->grab().toImage().pixel(x0, y + 6), qRgb(255, 0, 0));

    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 60, 285);
    EXPECT_FALSE(window->TempLabel->isVisible());
    for (QRgb pixel : row())
        ASSERT_EQ(pixel, qRgb(255, 0, 0));
}

TEST_F(FullViewTest, HorizontalAndVerticalMeasuresKeepTheirLine) {
    auto window = Design(400, 300);
    window->SetUnit(uDot);
    fullView_->itemOBLIQUEClick(fullView_->itemHORIZONTAL);
    fullView_->MeasureMouseDown(10, 20);
    fullView_->MeasureMouseMove(40, 5); // above the first point
    EXPECT_EQ(fullView_->measureTo, QPoint(40, 20));
    EXPECT_EQ(window->TempLabel->text(), "30.00");
    // The closing click is brought onto the line just as the move was: its row 5 is ignored and
    // the end stays at row 20.
    fullView_->MeasureMouseDown(40, 5);
    EXPECT_EQ(fullView_->measureTo, QPoint(40, 20));

    fullView_->itemOBLIQUEClick(fullView_->itemVERTICAL);
    fullView_->MeasureMouseDown(10, 20);
    fullView_->MeasureMouseMove(70, 3);
    EXPECT_EQ(fullView_->measureTo, QPoint(10, 3));
    // The column stays at 10 and only the rows count: 20 - 3 = 17.
    EXPECT_EQ(window->TempLabel->text(), "17.00");

    // A zero-length measure ends the cycle.
    fullView_->MeasureMouseDown(10, 3);
    fullView_->MeasureMouseDown(5, 5);
    fullView_->MeasureMouseDown(5, 5);
    EXPECT_EQ(fullView_->measureState, 0);
}

TEST_F(FullViewTest, ScrollingPausesTheMeasureWhichResumesFromTheSamePoint) {
    auto window = Design(1000, 800);
    window->SetUnit(uDot);
    fullView_->itemOBLIQUEClick(fullView_->itemOBLIQUE);
    fullView_->MeasureMouseDown(3, 4);
    fullView_->MeasureMouseMove(6, 8);
    ASSERT_EQ(window->TempLabel->text(), "5.00");
    window->sbHorz->setValue(10);
    // measureState says that a first point is set, measuring that a line is being drawn. Scrolling
    // clears only the second, so the next move takes the measure up again.
    EXPECT_EQ(fullView_->measuring, 0);
    EXPECT_EQ(window->TempLabel->text(), "");
    EXPECT_EQ(window->TempLabel->pos(), QPoint(0, 0));
    EXPECT_TRUE(window->TempLabel->isVisibleTo(window->Panel));
    EXPECT_EQ(fullView_->measureState, 1);
    fullView_->MeasureMouseMove(9, 8);
    // From (3, 4) to (9, 8) is 6 across and 4 down, the root of 52. Measure points are design
    // pixels, so the scroll by 10 does not shift the first one.
    EXPECT_EQ(window->TempLabel->text(), "7.21");
    EXPECT_EQ(fullView_->measureFrom, QPoint(3, 4));
}

TEST_F(FullViewTest, WithTheToolOffPressesMeasureNothing) {
    auto window = Design(400, 300);
    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
    window->iMainImageMouseMove(Qt::NoModifier, 50, 50);
    EXPECT_EQ(fullView_->measureState, 0);
    EXPECT_FALSE(window->TempLabel->isVisibleTo(window->Panel));
    EXPECT_TRUE(window->measureLines.empty());
}

TEST_F(FullViewTest, ChoosingAnItemOrClosingEndsTheMeasure) {
    auto window = Design(400, 300);
    fullView_->itemOBLIQUEClick(fullView_->itemOBLIQUE);
    fullView_->MeasureMouseDown(3, 4);
    fullView_->itemOBLIQUEClick(fullView_->itemHORIZONTAL);
    EXPECT_EQ(fullView_->measureState, 0);
    EXPECT_TRUE(window->measureLines.empty());
    EXPECT_EQ(fullView_->measureMode, 1);
    // Starts another measure, so that closing the window has one to end.
    fullView_->MeasureMouseDown(3, 4);
    int closed = 0;
    fullView_->onClosed = [&](QWidget*) { ++closed; };
    fullView_->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(fullView_->isVisible());
    EXPECT_EQ(fullView_->measureMode, 0);
    EXPECT_FALSE(fullView_->rzmenuBtnRuler->isChecked());
    EXPECT_FALSE(window->TempLabel->isVisibleTo(window->Panel));
}

TEST_F(FullViewTest, ADesignGoingAwayIsLetGoEvenWhileTheWindowIsHidden) {
    auto window = Design(400, 300);
    ASSERT_EQ(fullView_->docImage, window->iMainImage);
    fullView_->hide();
    window.reset();
    EXPECT_TRUE(fullView_->docImage.isNull());
    // The paint hook has to go along with the pointer, or the thumbnail's next paint would still
    // call one set for a design that no longer exists.
    EXPECT_FALSE(fullView_->Image->OnPaintImage);
}

TEST_F(FullViewTest, TheHelpMovieWithoutItsPlayerSaysSo) {
    fullView_->sbGridMouseDown();
    // SetUp emptied the prompter, so a count of one means that this press gave exactly one
    // message.
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, "can't play screencam movie.");
}

TEST_F(FullViewTest, TheMainWindowsEntriesMakeAndFollow) {
    RegisterFullView();
    // The fixture's form goes first, so that FullViewForm can only name the one made through the
    // entry.
    fullView_.reset();
    QWidget owner;
    QWidget* made = FramePlugIns().CreateFullView(&owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, FullViewForm);
    made->show();
    auto window = std::make_unique<TMainImageForm>();
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 40, 30);
    ASSERT_EQ(window->InitForm(info), 0u);
    FramePlugIns().FullViewUpdateView(made, window.get());
    EXPECT_EQ(FullViewForm->docImage, window->iMainImage);
    FramePlugIns().FullViewUpdateView(made, nullptr);
    EXPECT_TRUE(FullViewForm->docImage.isNull());
    window.reset();
    // The table of entries is shared by the whole program; an empty one keeps this registration
    // from reaching later tests.
    FramePlugIns() = TFramePlugIns();
}

} // namespace
