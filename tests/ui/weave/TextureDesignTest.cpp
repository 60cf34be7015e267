#include "TextureDesign_F.h"

#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "DesignerDetail.h"
#include "DesignerView.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "PrintBitmap.h"
#include "PrinterSetupInput.h"
#include "Printers.h"
#include "Ruler.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "TexturePrint.h"
#include "UserInput.h"
#include "WeaveLibrary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace designtest;

namespace {

// A grid from its rows as the view shows them, top row first.
TWeaveGrid Rows(std::initializer_list<const char*> rows) {
    const int h = int(rows.size());
    const int w = int(strlen(*rows.begin()));
    TWeaveGrid g(w, h);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x)
            g.At(x, y) = r[x] == '1' ? 1 : 0;
        ++y;
    }
    return g;
}

// The textbook weaves by their rule on end e and pick p (pick 0 the first).
TWeaveGrid ByRule(int w, int h, const std::function<bool(int e, int p)>& raised) {
    TWeaveGrid g(w, h);
    for (int p = 0; p < h; ++p)
        for (int e = 0; e < w; ++e)
            g.At(e, h - 1 - p) = raised(e, p) ? 1 : 0;
    return g;
}

TWeaveGeneratorResult ResultOf(const TWeaveGrid& g) {
    TWeaveGeneratorResult r;
    r.Width = g.Width;
    r.Height = g.Height;
    r.Columns.assign(size_t(g.Width), std::vector<int32_t>(size_t(g.Height), 0));
    for (int e = 0; e < g.Width; ++e)
        for (int p = 0; p < g.Height; ++p)
            r.Columns[size_t(e)][size_t(p)] = g.At(e, g.Height - 1 - p);
    return r;
}

class TextureDesignTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=109\n1=x\n"
                         "72=A file with this name already exists. Do you want to overwrite it?\n"
                         "104=The pages were written to:\n"
                         "108=No keeps that file and writes the pages to this one instead:\n"
                         "[Common]\nLength=70\n8=Cancel\n26=Apply\n",
                         "[TextureDesign]\nLength=35\n0=Weave Designer\n");
        TestPrompter().Clear();
        saved_ = FramePlugIns();
        form_ = std::make_unique<TTextureDesignForm>(nullptr);
        form_->show();
        form_->InitForm();
        form_->resize(900, 700);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        form_.reset();
        FramePlugIns() = saved_;
        TestPrompter().Clear();
    }
    TTextureDesignForm& F() { return *form_; }
    void Size(int ends, int picks, int shafts = 20) {
        F().EditCol->SetValue(ends);
        F().EditRow->SetValue(picks);
        F().EditShaft->SetValue(shafts);
        F().rzbtnRunClick();
    }
    void Detail(int shafts) {
        F().rgModeDetail->click();
        F().EditShaft->SetValue(shafts);
        F().rzbtnRunClick();
    }
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(form_.get(), &e);
    }
    // Presses and releases at a cell.
    void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        F().ImageMouseDown(b, x, y);
        F().ImageMouseUp(x, y);
    }

    TestSandbox sandbox_;
    TFramePlugIns saved_;
    std::unique_ptr<TTextureDesignForm> form_;
};

TEST_F(TextureDesignTest, ANewDesignerShowsAWhiteTwentyByTwentyWeaveAtSixteenPixels) {
    EXPECT_EQ(F().Weave, TWeaveGrid(20, 20));
    EXPECT_EQ(F().Image->View.Zoom, 16);
    EXPECT_EQ(F().ZoomText->text(), "5");
    EXPECT_EQ(F().EditCol->GetIntValue(), 20);
    EXPECT_FALSE(F().EditShaft->isEnabled());
    EXPECT_FALSE(F().sbMinShaft->isEnabled());
    EXPECT_FALSE(F().sbMove->isEnabled());
    // Zoom stops at 5 and at 1; the text shows the level.
    F().sbZoomIn->click();
    EXPECT_EQ(F().ZoomText->text(), "5");
    for (int i = 0; i < 6; ++i)
        F().sbZoomOut->click();
    EXPECT_EQ(F().ZoomText->text(), "1");
    EXPECT_EQ(F().Image->View.Zoom, 1);
}

TEST_F(TextureDesignTest, DotsAndLinesDrawATwillThatThePixelsShow) {
    Size(4, 4);
    // 2/2 twill: end e raised on pick p when (e - p) mod 4 is 0 or 1.
    const TWeaveGrid twill = ByRule(4, 4, [](int e, int p) { return ((e - p) % 4 + 4) % 4 < 2; });
    // A separate line along the main diagonal (first pick at the bottom)...
    F().sbDrawSLine->click();
    Click(0, 3);
    F().ImageMouseMove(2, 1); // the rubber band
    Click(3, 0);
    // ...a continuous line for the second diagonal, and dots for the rest.
    F().sbDrawCLine->click();
    Click(1, 3);
    Click(3, 1);
    F().ImageMouseMove(0, 0);
    F().sbDrawDot->click(); // takes back the band from the last point
    Click(0, 0);
    // A right press draws white; a press outside the weave does nothing.
    Click(2, 2, Qt::RightButton);
    Click(2, 2);
    Click(7, 2);
    EXPECT_EQ(F().Weave, twill);
    // Painted: the first end's first pick is the bottom-left cell, black.
    const QImage shot = F().Image->grab().toImage();
    const int bottom = F().Image->height() - 8;
    EXPECT_EQ(shot.pixel(8, bottom) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.pixel(8 + 32, bottom) & 0xFFFFFF, 0xFFFFFFu); // end 3 on pick 1 is white
    // Through the view's own mouse events: the cell at pixel (8, bottom).
    F().sbDrawDot->click();
    QMouseEvent move(QEvent::MouseMove, QPointF(8 + 32, bottom), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(F().Image, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(8 + 32, bottom), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(8 + 32, bottom), QPointF(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(F().Image, &press);
    QApplication::sendEvent(F().Image, &release);
    EXPECT_EQ(F().Weave.At(2, 3), 1);
    EXPECT_EQ(F().TextX->text(), "3");
}

TEST_F(TextureDesignTest, TextbookDraftsGiveTheirShaftsAndTheWeaveFollowsThem) {
    struct Case {
        const char* name;
        TWeaveGrid weave;
        int shafts;
    };
    const std::vector<Case> cases = {
        {"plain", ByRule(8, 8, [](int e, int p) { return (e + p) % 2 == 0; }), 2},
        {"2/2 twill", ByRule(8, 8, [](int e, int p) { return ((e - p) % 4 + 4) % 4 < 2; }), 4},
        {"5-end satin", ByRule(10, 10, [](int e, int p) { return (e * 2) % 5 == p % 5; }), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F().rgModeNormal->click();
        Size(2, 2);
        ASSERT_TRUE(F().RunMakeMark(ResultOf(c.weave)));
        Detail(8);
        EXPECT_EQ(F().CurrentMode, 1);
        EXPECT_EQ(F().DetailWeave, c.weave);
        // Ends alike share a shaft; shaft 0 (first end) is the lowest row.
        EXPECT_EQ(F().Threading.At(0, 7), 1);
        F().sbMinShaft->click();
        EXPECT_EQ(F().EditShaft->GetIntValue(), c.shafts);
        EXPECT_FALSE(F().rzbtnRun->isEnabled()); // the designer's own count is no edit
        ASSERT_EQ(F().Threading.Height, c.shafts);
        ASSERT_EQ(F().LiftPlan.Width, c.shafts);
        for (int e = 0; e < c.weave.Width; ++e) {
            int marks = 0;
            for (int r = 0; r < c.shafts; ++r)
                marks += F().Threading.At(e, r);
            EXPECT_EQ(marks, 1) << "end " << e;
        }
        // The weave recomputed from threading and lifting plan is the weave.
        TWeaveGrid again(c.weave.Width, c.weave.Height);
        ASSERT_TRUE(CenterImageChange(F().Threading, F().LiftPlan, again));
        EXPECT_EQ(again, c.weave);
    }
}

TEST_F(TextureDesignTest, ThreadingAndLiftingPlanEditsRedrawTheWeave) {
    ASSERT_TRUE(
        F().RunMakeMark(ResultOf(ByRule(4, 4, [](int e, int p) { return (e + p) % 2 == 0; }))));
    Detail(4);
    F().sbMinShaft->click();
    ASSERT_EQ(F().Threading.Height, 2);
    // End 1 (second end) goes onto shaft 0 (lowest row): it weaves as end 0.
    F().DrawImageMouseDown(Qt::LeftButton, 1, 1);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(F().DetailWeave.At(1, p), F().DetailWeave.At(0, p));
    // A dot in the lifting plan lifts shaft 1 on the top pick.
    const uint8_t before = F().LiftPlan.At(1, 0);
    F().LiftImageMouseDown(before ? Qt::RightButton : Qt::LeftButton, 1, 0);
    F().LiftImageMouseUp(1, 0);
    EXPECT_NE(F().LiftPlan.At(1, 0), before);
    EXPECT_EQ(F().DetailWeave.At(3, 0), F().LiftPlan.At(1, 0));
    // Undo takes the lifting plan back and the weave follows; then the threading.
    Key(Qt::Key_Z);
    EXPECT_EQ(F().LiftPlan.At(1, 0), before);
    Key(Qt::Key_Z);
    EXPECT_NE(F().DetailWeave.At(1, 1), F().DetailWeave.At(0, 1));
    Key(Qt::Key_Y);
    EXPECT_EQ(F().DetailWeave.At(1, 1), F().DetailWeave.At(0, 1));
    // Colour reverse in detail mode: weave and lifting plan invert, threading stays.
    const TWeaveGrid threading = F().Threading, lift = F().LiftPlan;
    F().sbReverse->click();
    EXPECT_EQ(F().Threading, threading);
    EXPECT_NE(F().LiftPlan.At(0, 0), lift.At(0, 0));
    // Growing the shafts keeps the drawings aligned with their last rows.
    F().EditShaft->SetValue(3);
    F().rzbtnRunClick();
    EXPECT_EQ(F().Threading.Height, 3);
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(F().Threading.At(e, 2), threading.At(e, 1)) << e;
}

TEST_F(TextureDesignTest, ShaftMinimizeKeepsToTwentyShaftsAndTheShaftsThereAre) {
    // 24 ends all different: more distinct ends than the 20 shafts.
    TWeaveGrid weave(24, 24);
    for (int e = 0; e < 24; ++e)
        weave.At(e, e) = 1;
    ASSERT_TRUE(F().RunMakeMark(ResultOf(weave)));
    Detail(20);
    F().sbMinShaft->click();
    EXPECT_EQ(F().EditShaft->GetIntValue(), 20);
    EXPECT_EQ(F().Threading.Height, 20);
    EXPECT_EQ(F().LiftPlan.Width, 20);
    // With fewer shafts than distinct ends it never cuts beyond them.
    F().EditShaft->SetValue(6);
    F().rzbtnRunClick();
    F().sbMinShaft->click();
    EXPECT_EQ(F().Threading.Height, 6);
}

TEST_F(TextureDesignTest, TransformsActOnTheWindowOrTheWholeWeave) {
    Size(2, 2);
    F().Weave = Rows({"10", "00"});
    F().sbRotateR->click();
    EXPECT_EQ(F().Weave, Rows({"01", "00"}));
    F().sbRotateL->click();
    F().sbRotateL->click();
    EXPECT_EQ(F().Weave, Rows({"00", "10"}));
    // A 6 x 3 weave: no rotation; shifts wrap; a window limits a transform.
    Size(6, 3);
    EXPECT_FALSE(F().sbRotateL->isEnabled());
    F().Weave = Rows({"100000", "010000", "001000"});
    const TWeaveGrid start = F().Weave;
    for (int i = 0; i < 6; ++i)
        F().sbShiftL->click();
    EXPECT_EQ(F().Weave, start);
    F().sbShiftU->click();
    EXPECT_EQ(F().Weave, Rows({"010000", "001000", "100000"}));
    F().sbMirror->click();
    EXPECT_EQ(F().Weave, Rows({"000010", "000100", "000001"}));
    // Window of ends 4..5 (x 3..4), all picks.
    F().sbWinOn->click();
    Click(3, 0);
    Key(Qt::Key_Z); // between the corners undo does nothing
    EXPECT_EQ(F().Weave, Rows({"000010", "000100", "000001"}));
    Click(4, 2);
    ASSERT_TRUE(F().HasWindow());
    EXPECT_TRUE(F().sbMove->isEnabled());
    F().sbUpdown->click();
    EXPECT_EQ(F().Weave, Rows({"000000", "000100", "000011"}));
    F().sbReverse->click();
    EXPECT_EQ(F().Weave, Rows({"000110", "000010", "000101"}));
    Key(Qt::Key_Z);
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave, Rows({"000010", "000100", "000001"}));
}

TEST_F(TextureDesignTest, WindowFunctionsMoveCopyFillAndRepeat) {
    Size(6, 4);
    F().Weave = Rows({"110000", "010000", "000000", "000000"});
    F().sbWinOn->click();
    Click(0, 0);
    Click(1, 1);
    // Fill: the window repeats over the whole weave from where it is put.
    F().sbFill->click();
    ASSERT_EQ(F().ToolState, 5);
    F().ImageMouseMove(1, 1);
    EXPECT_EQ(F().FunctionPreview, 1);
    Click(0, 0);
    EXPECT_EQ(F().Weave, Rows({"111111", "010101", "111111", "010101"}));
    Key(Qt::Key_Z);
    // Repeat: the window's pattern continued up to the pointer's column.
    F().sbRepeat->click();
    Click(3, 1);
    EXPECT_EQ(F().Weave, Rows({"111100", "010100", "000000", "000000"}));
    Key(Qt::Key_Z);
    // Move: the source turns white, the window follows.
    F().sbMove->click();
    Click(5, 3);
    EXPECT_EQ(F().Weave, Rows({"000000", "000000", "000011", "000001"}));
    EXPECT_EQ(F().WindowRect, (TCellRect{4, 2, 6, 4}));
    // Copy stays on for further presses; Ctrl+Z first ends it.
    F().sbCopy->click();
    Click(0, 0);
    Click(3, 0);
    EXPECT_EQ(F().Weave, Rows({"111100", "010100", "000011", "000001"}));
    Key(Qt::Key_Z);
    EXPECT_EQ(F().ToolState, 0);
    EXPECT_FALSE(F().sbCopy->isChecked());
    EXPECT_EQ(F().Weave, Rows({"110000", "010000", "000011", "000001"}));
    // Clear with a window clears only the window and removes it.
    F().sbClearClick();
    EXPECT_FALSE(F().HasWindow());
    EXPECT_EQ(F().Weave, Rows({"110000", "010000", "000000", "000000"}));
}

TEST_F(TextureDesignTest, UndoAndRedoWalkBackThroughEdits) {
    const TWeaveGrid blank = F().Weave;
    Click(0, 0);
    const TWeaveGrid dot = F().Weave;
    Size(8, 6);
    ASSERT_TRUE(F().RunMakeMark(ResultOf(ByRule(3, 3, [](int e, int p) { return e == p; }))));
    EXPECT_EQ(F().EditCol->GetIntValue(), 3);
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave.Width, 8);
    EXPECT_EQ(F().EditCol->GetIntValue(), 8);
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave, dot);
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave, blank);
    Key(Qt::Key_Z); // nothing left
    Key(Qt::Key_Y);
    Key(Qt::Key_Y);
    Key(Qt::Key_Y);
    EXPECT_EQ(F().Weave.Width, 3);
    EXPECT_EQ(F().Weave.At(0, 2), 1);
    // A new step after an undo ends redo.
    Key(Qt::Key_Z);
    Click(1, 1);
    Key(Qt::Key_Y);
    EXPECT_EQ(F().Weave.Width, 8);
    // A result the designer cannot hold changes nothing.
    EXPECT_FALSE(F().RunMakeMark(TWeaveGeneratorResult{}));
    EXPECT_EQ(F().Weave.Width, 8);
}

TEST_F(TextureDesignTest, RunAndCancelApplyOrDropTheSizes) {
    F().EditCol->SetValue(1);
    F().rzbtnRunClick();
    EXPECT_EQ(F().Weave.Width, 20);
    EXPECT_FALSE(F().rzbtnRun->isEnabled());
    // Cancel shows the weave's size again.
    F().EditCol->SetValue(12);
    F().rzbtnCancelClick();
    EXPECT_EQ(F().EditCol->GetIntValue(), 20);
    // Making a weave smaller keeps its first ends and first picks.
    F().Weave.At(0, 19) = 1; // first end, first pick
    F().Weave.At(0, 0) = 1;  // first end, last pick
    Size(6, 12);
    EXPECT_EQ(F().Weave.At(0, 11), 1);
    EXPECT_EQ(F().Weave.At(0, 0), 0);
    // Detail with more shafts than ends: the shafts become the ends.
    Size(8, 8);
    Detail(12);
    EXPECT_EQ(F().EditShaft->GetIntValue(), 8);
    EXPECT_EQ(F().Threading.Height, 8);
    EXPECT_FALSE(F().sbWinOn->isEnabled());
    EXPECT_FALSE(F().sbRotateL->isEnabled());
}

// Sizes typed as a designer does: 1 and Enter shows the limit 2 in the box
// and cuts nothing; the next Enter applies what the box shows.
TEST_F(TextureDesignTest, ATypedSizeBeyondTheRangeIsShownBeforeItApplies) {
    userinput::ShowActive(form_.get());
    F().Weave.At(5, 5) = 1;
    userinput::TypeOver(F().EditCol, QStringLiteral("1"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(F().EditCol->text(), "2");
    EXPECT_EQ(F().Weave.Width, 20);
    EXPECT_EQ(F().Weave.At(5, 5), 1);
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(F().Weave.Width, 2);
    userinput::TypeOver(F().EditCol, QStringLiteral("12"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(F().Weave.Width, 12);
    // Four digits in a box of three: the largest size, never 100.
    userinput::TypeOver(F().EditRow, QStringLiteral("1000"));
    EXPECT_EQ(F().EditRow->text(), "999");
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(F().Weave.Height, 999);
}

// The wheel over a view scrolls it; Shift turns it across.
TEST_F(TextureDesignTest, TheWheelScrollsTheWeave) {
    Size(999, 999);
    const auto wheel = [](QWidget* view, QPoint delta, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at(view->width() / 2, view->height() / 2);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    ASSERT_EQ(F().Image->View.FirstRowFromBottom, 0);
    wheel(F().Image, QPoint(0, 120)); // up: higher picks come into view
    EXPECT_GT(F().Image->View.FirstRowFromBottom, 0);
    EXPECT_EQ(F().Ruler->StartY, F().Image->View.FirstRowFromBottom);
    wheel(F().Image, QPoint(0, -120));
    EXPECT_EQ(F().Image->View.FirstRowFromBottom, 0);
    wheel(F().Image, QPoint(0, -120), Qt::ShiftModifier); // across: later ends
    EXPECT_GT(F().Image->View.FirstColumn, 0);
    Detail(20);
    const int column = F().CScrollBarH->value();
    wheel(F().CenterImage, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(F().CScrollBarH->value(), column);
    const int pick = F().CScrollBarV->value();
    wheel(F().CenterImage, QPoint(0, 120));
    EXPECT_LT(F().CScrollBarV->value(), pick);
}

// In detail mode the window tool cannot be used, and its button looks so.
TEST_F(TextureDesignTest, TheWindowButtonLooksDisabledInDetailMode) {
    userinput::ShowActive(form_.get());
    F().sbWinOn->click();
    F().sbWinOn->click();
    Detail(4);
    ASSERT_FALSE(F().sbWinOn->isEnabled());
    const QPalette palette = F().sbWinOn->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::ButtonText));
    userinput::ClickOn(F().sbWinOn);
    EXPECT_FALSE(F().sbWinOn->isChecked());
}

TEST_F(TextureDesignTest, SizeBoxesCommitTypedValuesInRange) {
    userinput::ShowActive(form_.get());
    F().rgModeDetail->click(); // the shafts box opens for the next Run
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"ends", [&] { return F().EditCol; }, 2, 999},
             {"picks", [&] { return F().EditRow; }, 2, 999},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
    // The shafts box takes up to the ends typed, 20 at most.
    userinput::TypeOver(F().EditCol, "40");
    userinput::Press(Qt::Key_Tab);
    userinput::ExpectTypedValuesCommitInRange({"shafts", [&] { return F().EditShaft; }, 2, 20});
}

// The shafts label shows the range the shafts box takes, 2 up to the ends and
// 20 at most, in either mode and after Cancel. Digits typed into the box stay
// while typing; Enter or leaving puts a number beyond the range to its limit,
// without a message.
TEST_F(TextureDesignTest, TheShaftsLabelShowsTheRangeTheBoxTakes) {
    userinput::ShowActive(form_.get());
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 20)");
    // Normal mode: a weave of 4 ends takes 4 shafts at most.
    userinput::TypeOver(F().EditCol, "4");
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 4)");
    userinput::Press(Qt::Key_Return); // Run
    EXPECT_EQ(F().Weave.Width, 4);
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 4)");
    // Ends typed and cancelled: the label follows the ends shown again.
    userinput::TypeOver(F().EditCol, "999");
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 20)");
    userinput::ClickOn(F().rzbtnCancel);
    EXPECT_EQ(F().EditCol->GetIntValue(), 4);
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 4)");

    // Detail mode with 40 ends: 20 shafts at most.
    userinput::ClickOn(F().rgModeDetail);
    userinput::TypeOver(F().EditCol, "40");
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 20)");
    userinput::TypeOver(F().EditShaft, "3");
    userinput::Type("5");
    EXPECT_EQ(F().EditShaft->text(), "35"); // the digit stays while typing
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(F().EditShaft->text(), "20");
    EXPECT_EQ(F().EditShaft->GetIntValue(), 20);
    EXPECT_EQ(QApplication::focusWidget(), F().EditShaft);
    // With 8 ends the box takes 8 at most: leaving it puts 15 there.
    userinput::TypeOver(F().EditCol, "8");
    EXPECT_EQ(F().ShaftLabel->text(), "(2 - 8)");
    userinput::TypeOver(F().EditShaft, "15");
    EXPECT_EQ(F().EditShaft->text(), "15");
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(F().EditShaft->GetIntValue(), 8);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(TextureDesignTest, LargeWeavesScrollAndTheirDetailViewsFit) {
    Size(3, 999);
    EXPECT_FALSE(F().ScrollBarH->isEnabled());
    EXPECT_TRUE(F().ScrollBarV->isEnabled());
    EXPECT_EQ(F().ScrollBarV->value(), F().ScrollBarV->maximum()); // first pick at the bottom
    EXPECT_EQ(F().Image->View.FirstRowFromBottom, 0);
    F().ScrollBarV->setValue(0);
    EXPECT_GT(F().Image->View.FirstRowFromBottom, 900);
    Size(999, 999);
    Detail(20);
    // In a scroll box smaller than 727 x 796 the layout keeps to the box:
    // the lifting plan and the threading end inside it.
    const QSize box = F().DetailScrollBox->maximumViewportSize();
    ASSERT_LT(box.width(), 727);
    EXPECT_LE(F().LiftImage->geometry().right(), box.width());
    EXPECT_LE(F().DrawImage->geometry().bottom(), box.height());
    EXPECT_EQ(F().CScrollBarH->maximum(), (9990 - F().CenterImage->width()) / 10);
    EXPECT_EQ(F().CScrollBarV->value(), F().CScrollBarV->maximum());
    // The weave takes the share of the box the layout gives it, its bar
    // the rest of the ends: at 664 pixels, 470 of them and 952 steps.
    if (box.width() == 664) {
        EXPECT_EQ(F().CenterImage->width(), 470);
        EXPECT_EQ(F().CScrollBarH->maximum(), 952);
    }
}

TEST_F(TextureDesignTest, LibraryWeavesAreCheckedBeforeTheDesignerTakesThem) {
    TVorBitData weave;
    ASSERT_TRUE(weave.Create("Rib", 24, 16, 0));
    weave.SetCell(0, 0, 1); // first end, first pick
    F().ReadNormal(weave);
    EXPECT_EQ(F().Weave.Width, 24);
    EXPECT_EQ(F().EditRow->GetIntValue(), 16);
    EXPECT_EQ(F().Weave.At(0, 15), 1); // the first pick is the bottom row
    EXPECT_FALSE(F().sbRotateL->isEnabled());
    EXPECT_TRUE(TestPrompter().shown().empty());
    // Faulty library weaves: nothing changes, the read status is shown.
    TVorBitData moreShafts;
    ASSERT_TRUE(moreShafts.Create("Bad", 4, 4, 4));
    moreShafts.ShaftCount = 6;
    TVorBitData cut;
    ASSERT_TRUE(cut.Create("Cut", 4, 4, 0));
    cut.Cells.resize(5);
    TVorBitData empty;
    empty.Width = 0;
    empty.Height = 4;
    for (const TVorBitData* bad : {&moreShafts, &cut, &empty}) {
        TestPrompter().Clear();
        F().ReadNormal(*bad);
        EXPECT_EQ(TestPrompter().shown().size(), 1u);
        EXPECT_EQ(F().Weave.Width, 24);
    }
    // Merging a weave larger than the design is refused, saying why: the
    // weave is sound, it only does not fit.
    for (auto [w, h] : {std::pair(30, 4), std::pair(4, 30)}) {
        TVorBitData large;
        ASSERT_TRUE(large.Create("Large", w, h, 0));
        TestPrompter().Clear();
        F().ReadWindow(large);
        ASSERT_EQ(TestPrompter().shown().size(), 1u);
        const QString said = TestPrompter().shown()[0].text;
        EXPECT_TRUE(said.contains("larger than the design")) << said.toStdString();
        EXPECT_TRUE(said.contains(QString("(%1 x %2 > 24 x ").arg(w).arg(h))) << said.toStdString();
        EXPECT_EQ(F().MergePending, 0);
    }
}

TEST_F(TextureDesignTest, MergePlacesLibraryWeavesAndSaveWritesTheDesign) {
    TTextureOwner* shownFor = nullptr;
    bool shown = false;
    FramePlugIns().WeaveLibraryShow = [&](TTextureOwner* owner, bool show) {
        shownFor = owner;
        shown = show;
    };
    FramePlugIns().WeaveLibraryMode = [] { return TWeaveLibraryMode::Merge; };
    F().sbReadSave->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownFor, form_.get());
    EXPECT_EQ(F().ToolState, 6);
    TVorBitData small;
    ASSERT_TRUE(small.Create("Dot", 4, 4, 0));
    std::fill(small.Cells.begin(), small.Cells.end(), uint8_t(1));
    F().ReadWindow(small);
    EXPECT_FALSE(shown);
    EXPECT_EQ(F().ToolState, 6);
    F().ImageMouseMove(0, 19);
    EXPECT_EQ(F().Weave.At(0, 16), 1); // preview at (0, 16)
    F().ImageMouseDown(Qt::LeftButton, 19, 0);
    F().ImageMouseDown(Qt::LeftButton, 0, 19);
    EXPECT_EQ(F().Weave.At(16, 0), 1);
    EXPECT_EQ(F().Weave.At(3, 19), 1);
    EXPECT_EQ(F().Weave.At(8, 8), 0);
    // Save in normal mode leaves a weave without shafts.
    TVorBitData target;
    ASSERT_TRUE(target.Create("T", 4, 4, 4));
    F().CopyToVorBitData(target);
    EXPECT_EQ(target.HasShafts, 0);
    EXPECT_EQ(target.Width, 20);
    EXPECT_EQ(target.Cell(0, 0), 1); // pick 0 is the bottom row
    EXPECT_EQ(target.Cell(19, 19), 1);
    // Save As of a detail design carries shafts, lifting plan and threading.
    F().ImageMouseDown(Qt::RightButton, 0, 0); // ends the merge
    Size(4, 4);
    F().Weave = ByRule(4, 4, [](int e, int p) { return (e + p) % 2 == 0; });
    Detail(4);
    F().sbMinShaft->click();
    const std::unique_ptr<TVorBitData> saved = F().GetVorBitData("Plain");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->HasShafts, 1);
    EXPECT_EQ(saved->ShaftCount, 2);
    EXPECT_EQ(saved->Threading[0], 1); // end 0 on shaft 0
    EXPECT_TRUE(IsUsableSlotWeave(*saved));
    // Read back in detail mode: the loom data are taken as they are.
    F().ReadNormal(*saved);
    EXPECT_EQ(F().Threading.Height, 2);
    EXPECT_EQ(F().DetailWeave, ByRule(4, 4, [](int e, int p) { return (e + p) % 2 == 0; }));
}

TEST_F(TextureDesignTest, ThePrintSheetGetsShaftsDerivedInNormalMode) {
    // Without a print entry the button does nothing.
    F().sbPrint->click();
    TWeaveSheetData data;
    int prints = 0;
    FramePlugIns().WeaveSheetPrint = [&](QWidget*, const TWeaveSheetData& d) {
        data = d;
        ++prints;
    };
    struct Case {
        TWeaveGrid weave;
        int shafts;
    };
    const std::vector<Case> cases = {
        {ByRule(4, 4, [](int e, int p) { return ((e - p) % 4 + 4) % 4 < 2; }), 4},
        {ByRule(2, 2, [](int e, int p) { return (e + p) % 2 == 0; }), 2},
        {ByRule(8, 4, [](int e, int p) { return ((e + 1) >> p) & 1; }), 8},
        {ByRule(6, 2, [](int, int p) { return p == 0; }), 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(F().RunMakeMark(ResultOf(c.weave)));
        F().sbPrint->click();
        EXPECT_EQ(data.Shafts, c.shafts);
        EXPECT_EQ(data.Width, c.weave.Width);
        ASSERT_EQ(data.Threading.size(), size_t(c.shafts * c.weave.Width));
        for (int e = 0; e < c.weave.Width; ++e) {
            int marks = 0;
            for (int k = 0; k < c.shafts; ++k)
                marks += data.Threading[size_t(k * c.weave.Width + e)];
            EXPECT_EQ(marks, 1);
        }
        // The weave bytes start with the first pick.
        EXPECT_EQ(data.Weave[0], c.weave.At(0, c.weave.Height - 1));
    }
    EXPECT_EQ(prints, 4);
}

TEST_F(TextureDesignTest, EachOfTheGeneratorsResultsReplacesTheWeaveAsItsOwnStep) {
    F().sbCommon->click(); // no generator: nothing
    const TWeaveGrid before = F().Weave;
    // The generator open once, its OK pressed twice with other settings.
    const TWeaveGrid twill = ByRule(3, 3, [](int e, int p) { return (e - p + 3) % 3 != 2; });
    FramePlugIns().WeaveGenerator = [&](QWidget*, auto place) {
        place(ResultOf(ByRule(2, 2, [](int e, int p) { return (e + p) % 2 == 0; })));
        EXPECT_EQ(F().Weave, Rows({"01", "10"}));
        place(ResultOf(twill));
    };
    F().Image->SetZoom(2);
    F().sbCommon->click();
    EXPECT_EQ(F().Weave, twill);
    EXPECT_EQ(F().ZoomText->text(), "5");
    EXPECT_TRUE(F().sbRotateR->isEnabled());
    EXPECT_FALSE(F().rzbtnRun->isEnabled());
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave, Rows({"01", "10"}));
    Key(Qt::Key_Z);
    EXPECT_EQ(F().Weave, before);
    // In detail the generator cannot be reached.
    F().rgModeDetail->click();
    EXPECT_FALSE(F().sbCommon->isEnabled());
}

TEST_F(TextureDesignTest, ItOpensWhereMainIniSaysAndAtItsDefaultsOtherwise) {
    // Without entries: 210 pixels from the owner's right edge, centred.
    EXPECT_EQ(F().pos(), QPoint(1280 - 210 - 768, (900 - 620) / 2));
    form_.reset();
    {
        TIniFile ini(ModuleConfigDir + "/Main.ini");
        ini.WriteInteger("TextureDesign", "FormLeft", -40);
        ini.WriteInteger("TextureDesign", "FormTop", 30);
        ini.WriteInteger("TextureDesign", "FormWidth", 700);
        ini.WriteInteger("TextureDesign", "FormHeight", 100000);
    }
    form_ = std::make_unique<TTextureDesignForm>(nullptr);
    form_->show();
    form_->InitForm();
    EXPECT_EQ(F().pos(), QPoint(0, 30));
    EXPECT_EQ(F().width(), 700);
    EXPECT_EQ(F().height(), 620); // a size no window can have takes the default
}

TEST_F(TextureDesignTest, DetailModeReadsDeriveShaftsAndClearThreadsEveryEndOnTheFirst) {
    Detail(20);
    TVorBitData twill;
    ASSERT_TRUE(twill.Create("Twill", 8, 8, 0));
    const TWeaveGrid cells = ByRule(8, 8, [](int e, int p) { return ((e - p) % 4 + 4) % 4 < 2; });
    for (int p = 0; p < 8; ++p)
        for (int e = 0; e < 8; ++e)
            twill.SetCell(e, p, cells.At(e, 7 - p));
    F().ReadNormal(twill); // no loom data: derived and minimised
    EXPECT_EQ(F().DetailWeave, cells);
    EXPECT_EQ(F().EditShaft->GetIntValue(), 4);
    EXPECT_EQ(F().Threading.Height, 4);
    F().sbClear->click();
    EXPECT_EQ(F().DetailWeave, TWeaveGrid(8, 8));
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(F().Threading.At(e, 3), 1);
    Key(Qt::Key_Z);
    EXPECT_EQ(F().DetailWeave, cells);
}

TEST(WeaveDesignerModeTest, TextureDesignOpensTheDesignerAndKeepsTheYarnModes) {
    const TFramePlugIns saved = FramePlugIns();
    int yarnOpened = 0;
    FramePlugIns().OpenModeWindows = [&](int mode, QWidget*) { yarnOpened = mode; };
    FramePlugIns().FreeModeWindows = nullptr;
    FramePlugIns().ModeWindow = nullptr;
    RegisterWeaveDesigner();
    FramePlugIns().OpenModeWindows(1, nullptr);
    EXPECT_EQ(yarnOpened, 1);
    EXPECT_EQ(FramePlugIns().ModeWindow(3), nullptr);
    FramePlugIns().OpenModeWindows(3, nullptr);
    EXPECT_EQ(yarnOpened, 1);
    ASSERT_TRUE(TextureDesignForm);
    EXPECT_EQ(FramePlugIns().ModeWindow(3), TextureDesignForm);
    EXPECT_EQ(TextureDesignForm->Weave.Width, 20);
    FramePlugIns().FreeModeWindows(3);
    EXPECT_EQ(TextureDesignForm, nullptr);
    FramePlugIns() = saved;
}

} // namespace

namespace {

// Print pressed in the designer; the print options are closed with OK after
// Printer Setup when typed is not empty (typed going into the printer
// dialog's file field). The options' printer line before OK is returned.
QString PrintSheet(QToolButton* printButton, const QString& typed = QString()) {
    return userinput::PrintThroughDialog<TTexturePrintForm>(
        [printButton] { userinput::ClickOn(printButton); }, typed);
}

int PdfPages(const QString& pdf) {
    QProcess info;
    info.start("pdfinfo", {pdf});
    EXPECT_TRUE(info.waitForFinished(30000));
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)")
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

// Print without a printer: each weave sheet goes to a PDF in the documents
// folder named after the weave and its size, and the user is told where.
// The same sheet again shows its options first, then asks before replacing
// the file, No taking the next free numbered name; a file typed in Printer
// Setup takes that one print only.
TEST_F(TextureDesignTest, WeaveSheetsPrintedWithoutAPrinterEachKeepAPdf) {
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    RegisterWeaveLibrary();
    Printer().setOutputFileName(QString());
    QTemporaryDir documents;
    TPdfWithoutPrinter::SetDefaultFolder(documents.path());
    struct DefaultFolderBack {
        ~DefaultFolderBack() { TPdfWithoutPrinter::SetDefaultFolder(QString()); }
    } folderBack;
    const auto told = userinput::ToldTexts;
    const auto writtenTo = userinput::PagesWrittenTo;
    const auto names = userinput::TextNames;
    const QString twill = documents.filePath("Texture 4 x 4 - Weave Sheet.pdf");
    ASSERT_TRUE(F().RunMakeMark(
        ResultOf(ByRule(4, 4, [](int e, int p) { return ((e - p) % 4 + 4) % 4 < 2; }))));

    EXPECT_EQ(PrintSheet(F().sbPrint), "Printer : " + twill);
    EXPECT_GE(PdfPages(twill), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(twill)});
    const QByteArray firstSheet = ReadTestFile(twill);

    // The same sheet again: the options name the file, then the question
    // names it and the other name; No keeps it.
    const QString twillAgain = documents.filePath("Texture 4 x 4 - Weave Sheet (2).pdf");
    TestPrompter().Clear();
    TestPrompter().Answer(IDNO);
    EXPECT_EQ(PrintSheet(F().sbPrint), "Printer : " + twill);
    ASSERT_EQ(told().size(), 2u);
    EXPECT_TRUE(names(told()[0], twill) && names(told()[0], twillAgain)) << told()[0];
    EXPECT_EQ(told()[1], writtenTo(twillAgain));
    EXPECT_GE(PdfPages(twillAgain), 1);
    EXPECT_EQ(ReadTestFile(twill), firstSheet);

    // Cancel at the question prints nothing.
    TestPrompter().Clear();
    TestPrompter().Answer(IDCANCEL);
    PrintSheet(F().sbPrint);
    EXPECT_EQ(told().size(), 1u);
    EXPECT_EQ(ReadTestFile(twill), firstSheet);
    EXPECT_FALSE(QFile::exists(documents.filePath("Texture 4 x 4 - Weave Sheet (3).pdf")));

    // Another weave, its own file; a file typed in Printer Setup takes one
    // print, and the next goes back to the sheet's own name.
    ASSERT_TRUE(
        F().RunMakeMark(ResultOf(ByRule(2, 2, [](int e, int p) { return (e + p) % 2 == 0; }))));
    const QString picked = documents.filePath("picked.pdf");
    TestPrompter().Clear();
    EXPECT_EQ(PrintSheet(F().sbPrint, picked), "Printer : " + picked);
    EXPECT_GE(PdfPages(picked), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(picked)});
    const QString plain = documents.filePath("Texture 2 x 2 - Weave Sheet.pdf");
    TestPrompter().Clear();
    EXPECT_EQ(PrintSheet(F().sbPrint), "Printer : " + plain);
    EXPECT_GE(PdfPages(plain), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(plain)});
    EXPECT_TRUE(Printer().outputFileName().isEmpty());
}
