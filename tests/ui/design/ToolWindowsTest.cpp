// The windows of the floating main menu's weaving and window tool modes,
// and what the design window draws and copies for them: the weaving
// dialog's controls, enabling and Enter rules and its "Sucker.ini"; the
// window tool's shapes and read-outs; ruler index marks and their snapping;
// the clipboard copy.
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DesignTestSupport.h"
#include "IniFile.h"
#include "MainImage.h"
#include "OwnDisplay.h"
#include "Ruler.h"
#include "SimpleWindow_F.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "Weaving_F.h"
#include "WorkArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

class ToolWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        WriteTestFile(sandbox_.Install() + "/Bin/English.lqa",
                      "[Common]\nLength=70\n30=Undo\n31=Size\n"
                      "[SimpleWindow]\nLength=18\n0=Shape\n1=Full\n3=Off\n17=Window\n");
        LanguageName = "English";
        CommonTable().LoadFromFile(BinDir, "English", "Common");
        ShowDesignArea(host_, area_, 1000, 800);
        TestPrompter().Clear();
    }
    void TearDown() override {
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    std::unique_ptr<TMainImageForm> Design(int32_t width = 60, int32_t height = 48) {
        return NewSmallDesign(width, height);
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
};

// ---------------------------------------------------------------- weaving dialog

TEST_F(ToolWindowsTest, TheWeavingDialogShowsAndReturnsEveryOption) {
    auto design = Design();
    MakeTwillDesign(*design);
    TWeavingForm form(nullptr);
    struct Case {
        TWeavingOption option;
        int simulationIndex;
    };
    auto make = [](uint8_t hair, int ratio, uint8_t woven, uint8_t back, int direction,
                   uint8_t exact, int tension, uint8_t modeFlag) {
        TWeavingOption o;
        o.hairEffect = hair;
        o.hairRatio = ratio;
        o.wovenEffect = woven;
        o.backSide = back;
        o.hairDirection = direction;
        o.exactColor = exact;
        o.tension = tension;
        o.modeFlag = modeFlag;
        o.repeatWidth = 77;
        o.repeatHeight = 88;
        return o;
    };
    const Case cases[] = {
        {make(0, 0, 0, 0, 0, 0, 50, 0), 0}, // Exact Size
        {make(1, 0, 1, 1, 2, 1, 5, 0), 1},  // Exact Color
        {make(4, 6, 2, 1, 0, 0, 20, 1), 2}, // Normal Mode
        {make(3, 3, 0, 0, 1, 1, 33, 1), 3}, // Correction
    };
    for (const Case& c : cases) {
        form.SetOption(c.option);
        EXPECT_EQ(form.rzcbobxHairEffect->currentIndex(), c.option.hairEffect);
        EXPECT_EQ(form.cbHairRatio->currentIndex(), c.option.hairRatio);
        EXPECT_EQ(form.rgWovenEffectItems->checkedId(), c.option.wovenEffect);
        EXPECT_EQ(form.cbBackSide->isChecked(), c.option.backSide != 0);
        EXPECT_EQ(form.rzcbobxHairDir->currentIndex(), c.option.hairDirection);
        EXPECT_EQ(form.rzcbSimulationMode->currentIndex(), c.simulationIndex);
        EXPECT_EQ(form.spTension->value(), c.option.tension);
        TWeavingOption back;
        back.repeatWidth = 5;
        back.repeatHeight = 6;
        form.GetOption(back);
        TWeavingOption expected = c.option;
        // The repeat stays the destination's; the seersucker follows the warp.
        expected.repeatWidth = 5;
        expected.repeatHeight = 6;
        expected.seersucker = 0;
        EXPECT_EQ(back, expected) << "simulation " << c.simulationIndex;
    }
    // A warp row with a seersucker stripe turns the option on.
    design->plan->yarnArrange->Rows[0][0].SuckerStripe = 1;
    TWeavingOption withStripe;
    EXPECT_EQ(form.GetOption(withStripe).seersucker, 1);
}

TEST_F(ToolWindowsTest, TheHairEffectEnablesItsControls) {
    auto design = Design();
    MakeTwillDesign(*design);
    TWeavingForm form(nullptr);
    EXPECT_TRUE(form.btnOK->isEnabled());
    struct Case {
        int effect;
        bool direction, back, ratio, oneRepeat;
    };
    const Case cases[] = {
        {0, false, false, false, true}, {1, true, true, false, false},
        {2, true, true, false, false},  {3, true, true, false, false},
        {4, false, true, true, false},  {0, false, false, false, true},
    };
    for (const Case& c : cases) {
        design->weavesChanged = 0;
        form.rzcbobxHairEffect->setCurrentIndex(c.effect);
        form.rzcbobxHairEffectChange();
        EXPECT_EQ(form.rzlblHairDir->isEnabled(), c.direction) << c.effect;
        EXPECT_EQ(form.rzcbobxHairDir->isEnabled(), c.direction) << c.effect;
        EXPECT_EQ(form.cbBackSide->isEnabled(), c.back) << c.effect;
        EXPECT_EQ(form.rzlblHairRatio->isEnabled(), c.ratio) << c.effect;
        EXPECT_EQ(form.cbHairRatio->isEnabled(), c.ratio) << c.effect;
        EXPECT_EQ(form.btnOneRepeat->isEnabled(), c.oneRepeat) << c.effect;
        EXPECT_EQ(design->weavesChanged, 1);
    }
    // None chosen but the plan's own hair effect is Short: no One Repeat.
    design->plan->option.hairEffect = heShort;
    form.rzcbobxHairEffectChange();
    EXPECT_FALSE(form.btnOneRepeat->isEnabled());
    // Correction mode and old files open with One Repeat off.
    design->plan->option = TWeavingOption{};
    design->plan->option.exactColor = 1;
    design->plan->option.modeFlag = 1;
    TWeavingForm correction(nullptr);
    correction.SetOption(design->plan->option);
    correction.ShowPlanOption();
    EXPECT_EQ(correction.rzcbSimulationMode->currentIndex(), 3);
    EXPECT_FALSE(correction.btnOneRepeat->isEnabled());
    design->plan->option = TWeavingOption{};
    design->plan->oldFileFlag = 1;
    TWeavingForm old(nullptr);
    EXPECT_FALSE(old.btnOneRepeat->isEnabled());
    // Without a plan neither weaving nor One Repeat can be asked for.
    design.reset();
    TWeavingForm none(nullptr);
    EXPECT_FALSE(none.btnOK->isEnabled());
    EXPECT_FALSE(none.btnOneRepeat->isEnabled());
}

// Tension typed and Enter pressed: 70 weaves at 50 and 3 at 5 (the digit
// is never dropped on the way); an emptied field weaves nothing.
TEST_F(ToolWindowsTest, EnterInTheTensionFieldCorrectsTheNumberOrDoesNothing) {
    auto design = Design();
    MakeTwillDesign(*design);
    TWeavingForm form(nullptr);
    form.SetOption(design->plan->option);
    userinput::ShowActive(&form);
    struct Case {
        const char* typed;
        const char* shown;
        int tension;
        bool modified;
    };
    const Case cases[] = {
        {"3", "5", 5, true}, {"70", "50", 50, true}, {"12", "12", 12, true}, {"", "", 12, false}};
    for (const Case& c : cases) {
        design->SetModified(false);
        userinput::TypeOver(form.spTension, QString::fromLatin1(c.typed));
        if (!*c.typed) userinput::Press(Qt::Key_Delete);
        userinput::Press(Qt::Key_Return);
        EXPECT_EQ(form.spTension->text(), QString::fromLatin1(c.shown)) << c.typed;
        TWeavingOption option;
        EXPECT_EQ(form.GetOption(option).tension, c.tension) << c.typed;
        // Enter ran the Weaving button: the design is marked changed.
        EXPECT_EQ(design->Modified(), c.modified) << c.typed;
        EXPECT_EQ(userinput::Focused(), form.spTension);
    }
}

// Every numeric field of the weaving window, typed and left with Tab.
TEST_F(ToolWindowsTest, WeavingFieldsCommitTypedNumbersInRange) {
    auto design = Design();
    MakeTwillDesign(*design);
    TWeavingForm form(nullptr);
    userinput::ShowActive(&form);
    userinput::ExpectTypedValuesCommitInRange({"tension", [&] { return form.spTension; }, 5, 50});
    userinput::ShowPageOf(form.rzpgctrlAP, form.txtRepro);
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"reproportion", [&] { return form.txtRepro; }, 20, 300},
             {"concentration", [&] { return form.txtDensity; }, 0, 100},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
}

TEST_F(ToolWindowsTest, SuckerIniIsReadOnceWhenThePageOpensAndWrittenOnClose) {
    auto design = Design();
    MakeTwillDesign(*design);
    const QString path = TWeavingForm::SuckerIniPath();
    {
        // Never opened: the file is not touched.
        TWeavingForm form(nullptr);
        form.SaveSuckerIni();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    WriteTestFile(path, "[Sucker]\nDirectoryName=/nowhere\nFileName=/nowhere/a.apt\n"
                        "Repro=150\nDensity=999\n");
    TWeavingForm form(nullptr);
    form.rzpgctrlAP->setCurrentIndex(1);
    EXPECT_EQ(form.SuckerPageOpened, 1);
    // The file's values reach the fields and the plan; a value out of range
    // is held to the track bar's.
    EXPECT_EQ(form.txtRepro->value(), 150);
    EXPECT_EQ(form.txtDensity->value(), 100);
    EXPECT_DOUBLE_EQ(design->plan->sucker.reproportion, 1.5);
    EXPECT_DOUBLE_EQ(design->plan->sucker.concentration, 0.02);
    // A picture that is not there leaves the page empty.
    EXPECT_TRUE(form.lblfilename->text().isEmpty());
    EXPECT_EQ(form.SuckerEntry, nullptr);

    // Typed past the maximum the field holds 300 and the plan 3.0; Enter
    // goes on to the next field and weaves nothing.
    userinput::ShowActive(&form);
    design->SetModified(false);
    userinput::TypeOver(form.txtRepro, QStringLiteral("350"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(form.txtRepro->value(), 300);
    EXPECT_EQ(form.rztbRepro->value(), 300);
    EXPECT_DOUBLE_EQ(design->plan->sucker.reproportion, 3.0);
    EXPECT_NE(userinput::Focused(), form.txtRepro);
    EXPECT_FALSE(design->Modified());

    // Read once: a later change of the file is not taken.
    WriteTestFile(path, "[Sucker]\nRepro=40\nDensity=10\n");
    form.rzpgctrlAP->setCurrentIndex(0);
    form.rzpgctrlAP->setCurrentIndex(1);
    EXPECT_EQ(form.txtRepro->value(), 300);

    form.txtDensity->setValue(20);
    form.SaveSuckerIni();
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Sucker", "Repro", 0), 300);
    EXPECT_EQ(ini.ReadInteger("Sucker", "Density", 0), 20);
    // A folder that does not exist gives way to the seersucker folder.
    EXPECT_EQ(ini.ReadString("Sucker", "DirectoryName", QString()), SuckerDir);
}

// The Seer Sucker page opened by a click on its tab takes the shipped
// "Sucker.apt" from the seersucker folder; its thumbnail stands clear of the
// name, the Open button and the fields, all inside the page.
TEST_F(ToolWindowsTest, TheSeerSuckerPageShowsTheShippedPictureClearOfItsFields) {
    auto design = Design();
    MakeTwillDesign(*design);
    ASSERT_TRUE(QDir().mkpath(SuckerDir));
    ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Sucker/Sucker.apt", SuckerDir + "/Sucker.apt"));
    TWeavingForm form(nullptr);
    form.show();
    QTabBar* tabs = form.rzpgctrlAP->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    ASSERT_EQ(form.rzpgctrlAP->currentIndex(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.lblfilename->text(), "Sucker.apt");
    ASSERT_TRUE(design->plan->sucker.image);
    EXPECT_EQ(design->plan->sucker.image->Width, 240);
    EXPECT_FALSE(form.fileimg->pixmap().isNull());

    QWidget* page = form.rztbshtSucker;
    const auto rectOf = [page](QWidget* w) {
        return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
    };
    const QRect picture = rectOf(form.fileimg);
    EXPECT_EQ(picture.size(), QSize(80, 100));
    for (QWidget* w :
         {static_cast<QWidget*>(form.lblfilename), static_cast<QWidget*>(form.rzbtnView),
          static_cast<QWidget*>(form.lbRepro), static_cast<QWidget*>(form.txtRepro),
          static_cast<QWidget*>(form.rztbRepro), static_cast<QWidget*>(form.lbConcen),
          static_cast<QWidget*>(form.txtDensity), static_cast<QWidget*>(form.rztbDensity)}) {
        EXPECT_FALSE(rectOf(w).intersects(picture)) << w->metaObject()->className();
        EXPECT_TRUE(page->rect().contains(rectOf(w))) << w->metaObject()->className();
    }
    // The label shows its whole text.
    EXPECT_GE(form.lbRepro->width(), form.lbRepro->sizeHint().width());
    EXPECT_TRUE(page->rect().contains(picture));
}

// ---------------------------------------------------------------- window tool

TEST(WindowToolTest, SquaresKeepTheFirstCornerAndTakeTheSmallerSpan) {
    struct Case {
        QPoint start, end, constrained;
    };
    const Case cases[] = {
        {{10, 10}, {20, 14}, {14, 14}}, // wider: x shrinks
        {{10, 10}, {0, 14}, {6, 14}},   // wider to the left
        {{10, 10}, {13, 30}, {13, 13}}, // taller: y shrinks
        {{10, 10}, {7, 0}, {7, 7}},     // towards the upper left
        {{5, 5}, {5, 5}, {5, 5}},       // one cell
    };
    for (const Case& c : cases) EXPECT_EQ(ConstrainToSquare(c.start, c.end), c.constrained);
}

TEST(WindowToolTest, TheReadOutGivesDotsInchesOrCentimetres) {
    struct Case {
        int w, h, kind;
        TUnit unit;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 0, uDot, "1 x 1"},           {30, 12, 0, uDot, "30 x 12"},
        {30, 12, 2, uDot, "12 x 12"},       {30, 12, 3, uDot, "12 x 12"},
        {160, 160, 0, uInch, "1.00 x 1.00"}, {160, 160, 1, uCm, "2.54 x 2.54"},
        {80, 240, 0, uInch, "0.50 x 1.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatShapeSize(c.w, c.h, c.kind, c.unit, 160), QString::fromLatin1(c.text));
}

TEST_F(ToolWindowsTest, TheWindowToolSpansShapesUndoesAndReadsOut) {
    auto design = Design(100, 80);
    design->SetUnit(uInch);
    QWidget menu;
    menu.resize(204, 30);
    auto* tool = new TSimpleWindowForm(&menu);
    tool->StartShapeMode();
    EXPECT_EQ(tool->ShapeKind, 0);
    EXPECT_FALSE(tool->sbOff->isEnabled());
    EXPECT_FALSE(tool->sbUndo->isEnabled());

    // A square spanned towards the upper left from (50, 40).
    int key = Qt::Key_2;
    tool->CanvasKeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(tool->sbShapeSquare->isChecked());
    EXPECT_EQ(tool->ShapeKind, 2);
    tool->CanvasMouseDown(Qt::LeftButton, {}, 50, 40);
    EXPECT_EQ(tool->DragState, 11);
    EXPECT_TRUE(design->TempLabel->isVisibleTo(design.get()));
    design->SetUnit(uDot);
    tool->CanvasMouseMove({}, 30, 30);
    EXPECT_EQ(design->TempLabel->text(), "11 x 11");
    EXPECT_EQ(tool->lbShape->text(), "Size : 11 x 11Dot");
    EXPECT_EQ(design->rubberBand, (TRect32{40, 30, 51, 41}));
    // Another button than the left one leaves the shape alone.
    tool->CanvasMouseDown(Qt::RightButton, {}, 30, 30);
    EXPECT_EQ(tool->DragState, 11);
    tool->CanvasMouseDown(Qt::LeftButton, {}, 30, 30);
    EXPECT_EQ(tool->DragState, 0);
    ASSERT_NE(design->workArea->Mask, nullptr);
    EXPECT_EQ(design->workArea->Bounds.width(), 11);
    EXPECT_EQ(design->workArea->Bounds.height(), 11);
    EXPECT_TRUE(tool->sbOff->isEnabled());
    EXPECT_EQ(design->rubberBand, (TRect32{0, 0, 0, 0}));

    // A circle: one more region; Undo brings the square back and reads one
    // less than its cell counts.
    key = Qt::Key_4;
    tool->CanvasKeyDown(key, Qt::NoModifier);
    EXPECT_EQ(tool->ShapeKind, 3);
    tool->CanvasMouseDown(Qt::LeftButton, {}, 10, 10);
    tool->CanvasMouseMove({}, 29, 40);
    EXPECT_EQ(design->TempLabel->text(), "20 x 20");
    tool->CanvasMouseDown(Qt::LeftButton, {}, 29, 40);
    EXPECT_EQ(design->workArea->Bounds.left(), 10);
    EXPECT_EQ(design->workArea->Bounds.width(), 20);
    EXPECT_TRUE(tool->sbUndo->isEnabled());
    tool->sbUndoClick();
    EXPECT_EQ(design->workArea->Bounds.width(), 11);
    EXPECT_EQ(tool->lbShape->text(), "Size : 10 x 10Dot");
    // The read-out's figures are shown whole in the tool as wide as the menu.
    design->SetUnit(uCm);
    tool->CanvasMouseDown(Qt::LeftButton, {}, 10, 10);
    tool->CanvasMouseMove({}, 99, 79);
    menu.show();
    QCoreApplication::processEvents();
    const QString readOut = tool->lbShape->text();
    EXPECT_TRUE(readOut.endsWith(QStringLiteral("Cm"))) << readOut.toStdString();
    EXPECT_GE(tool->lbShape->contentsRect().width(),
              tool->lbShape->fontMetrics().horizontalAdvance(readOut));
    EXPECT_TRUE(tool->lbShape->isVisible());
    tool->CanvasMouseDown(Qt::LeftButton, {}, 99, 79);
    design->SetUnit(uDot);

    // Shift+1 does nothing; the shape stays the circle.
    key = Qt::Key_1;
    tool->CanvasKeyDown(key, Qt::ShiftModifier);
    EXPECT_EQ(tool->ShapeKind, 3);

    // Leaving between the two clicks leaves no work area.
    tool->CanvasMouseDown(Qt::LeftButton, {}, 5, 5);
    tool->CancelShape();
    EXPECT_EQ(design->workArea->Mask, nullptr);
    EXPECT_FALSE(design->TempLabel->isVisibleTo(design.get()));

    // Ctrl+Shift+A still runs Full.
    key = Qt::Key_A;
    tool->CanvasKeyDown(key, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(design->workArea->Mask, nullptr);
    EXPECT_EQ(design->workArea->Bounds, QRect(0, 0, 100, 80));
}

// ---------------------------------------------------------------- index marks

TEST_F(ToolWindowsTest, PointsSnapToMarksAndEdgesFewerThanTenCellsAway) {
    auto design = Design(200, 100);
    design->horzIndexMarks[0] = 50;
    design->horzIndexMarks[1] = 10;
    design->horzIndexCount = 2;
    design->vertIndexMarks[0] = 120;
    design->vertIndexCount = 1;
    // Without Snap to Ruler the point stays.
    EXPECT_EQ(design->SnapToIndexMarks(111, 41), QPoint(111, 41));
    design->sbSnapRuler->setChecked(true);
    struct Case {
        QPoint in, out;
    };
    const Case cases[] = {
        {{111, 41}, {120, 50}}, // 9 away from both marks
        {{110, 40}, {110, 40}}, // 10 away: stays
        {{60, 5}, {60, 10}},    // 5 from row 0 and 5 from a mark: the mark
        {{3, 95}, {0, 99}},     // the edges
        {{195, 70}, {199, 70}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(design->SnapToIndexMarks(c.in.x(), c.in.y()), c.out) << c.in.x() << "," << c.in.y();
}

// A horizontal mark stays on the row it was placed on: after a zoom or a
// scroll its line is drawn where the view shows that row, and nowhere else.
TEST_F(ToolWindowsTest, HorizontalMarksStayOnTheirRowThroughZoomAndScroll) {
    auto design = Design(200, 600); // taller than the window: it scrolls
    design->resize(400, 300);
    design->show();
    TPWeaveImage* body = design->iMainImage;
    design->RulerMouseDown(Qt::LeftButton, {}, 100, design->Ruler->height() - 5);
    ASSERT_EQ(design->placingHorzMark, 1);
    const int row = body->CanvasToBitmapY(body->height() / 2);
    design->iMainImageMouseMove(Qt::NoModifier, 50, row);
    design->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 50, row);
    design->iMainImageMouseUp(Qt::LeftButton, Qt::NoModifier, 50, row);
    ASSERT_EQ(design->horzIndexCount, 1);
    EXPECT_EQ(design->horzIndexMarks[0], row);
    struct Case {
        int zoomIn, zoomOut, scrollBy;
    };
    const Case cases[] = {{1, 1, 0}, {1, 1, -40}, {2, 1, 0}, {2, 1, 25}, {1, 2, 0}, {4, 1, -7}};
    for (const Case& c : cases) {
        design->SetZoom(c.zoomIn, c.zoomOut);
        // The mark's row brought to the middle of the view, then scrolled
        // from there.
        const int middle = body->CanvasToBitmapY(body->height() / 2);
        design->sbVert->setValue(design->sbVert->value() + (row - middle) + c.scrollBy);
        const int expected = body->BitmapToCanvasY(row);
        const QImage shown = body->grab().toImage();
        // Two columns inside the canvas at every zoom (it is 200 wide).
        QList<int> lines;
        for (int y = 0; y < shown.height(); ++y)
            if ((shown.pixel(10, y) & 0xFFFFFF) == 0 && (shown.pixel(40, y) & 0xFFFFFF) == 0)
                lines << y;
        const std::string what = std::to_string(c.zoomIn) + ":" + std::to_string(c.zoomOut) +
                                 " scrolled " + std::to_string(c.scrollBy);
        ASSERT_GE(expected, 0) << what;
        ASSERT_LT(expected, shown.height()) << what;
        EXPECT_EQ(lines, QList<int>{expected}) << what;
        // The line lies on the view row that shows the mark's row.
        EXPECT_LT(std::abs(body->CanvasToBitmapY(expected) - row), c.zoomOut) << what;
    }
}

TEST_F(ToolWindowsTest, TheRulerStartsMarksUpToTwentyAndItsCornerTogglesVisible) {
    auto design = Design(200, 100);
    design->resize(500, 400);
    design->show();
    TPRuler2D* ruler = design->Ruler;
    const int bottom = ruler->height() - 5;
    // The corner square only toggles Visible.
    ASSERT_TRUE(design->Visible1->isChecked());
    design->RulerMouseDown(Qt::LeftButton, {}, 5, bottom);
    EXPECT_FALSE(design->Visible1->isChecked());
    EXPECT_FALSE(design->placingVertMark || design->placingHorzMark);
    design->RulerMouseDown(Qt::LeftButton, {}, 5, bottom);
    EXPECT_TRUE(design->Visible1->isChecked());

    // The left strip starts a vertical mark; the cross line goes off.
    design->sbCrossLine->setChecked(true);
    design->RulerMouseDown(Qt::LeftButton, {}, 5, 100);
    EXPECT_EQ(design->placingVertMark, 1);
    EXPECT_EQ(ruler->cursor().shape(), Qt::SplitHCursor);
    EXPECT_FALSE(design->sbCrossLine->isChecked());
    EXPECT_FALSE(design->sbCrossLine->isEnabled());
    // A second press ends the placement without a mark; lifted marks go.
    design->vertIndexMarks[0] = 30;
    design->vertIndexMarks[1] = TMainImageRecord::kLiftedIndexMark;
    design->vertIndexMarks[2] = 70;
    design->vertIndexCount = 3;
    design->RulerMouseDown(Qt::LeftButton, {}, 5, 100);
    EXPECT_EQ(design->placingVertMark, 0);
    EXPECT_EQ(design->vertIndexCount, 2);
    EXPECT_EQ(design->vertIndexMarks[1], 70);
    EXPECT_TRUE(design->sbCrossLine->isEnabled());

    // Twenty vertical marks: no more on that axis, the other still takes one.
    design->vertIndexCount = 20;
    design->RulerMouseDown(Qt::LeftButton, {}, 5, 100);
    EXPECT_EQ(design->placingVertMark, 0);
    design->RulerMouseDown(Qt::LeftButton, {}, 200, bottom);
    EXPECT_EQ(design->placingHorzMark, 1);
    EXPECT_EQ(ruler->cursor().shape(), Qt::SplitVCursor);
    design->FinishIndexMarkDrag();
    EXPECT_EQ(design->placingHorzMark, 0);
    EXPECT_EQ(ruler->cursor().shape(), Qt::ArrowCursor);
    // Index Reset empties both axes.
    design->horzIndexCount = 3;
    design->N2Click();
    EXPECT_EQ(design->vertIndexCount, 0);
    EXPECT_EQ(design->horzIndexCount, 0);
}

TEST_F(ToolWindowsTest, TheBandIsPaintedOverTheFabricWithoutChangingIt) {
    auto design = Design(60, 48);
    MakeTwillDesign(*design);
    design->Reweave();
    design->resize(400, 360);
    design->show();
    const std::vector<uint16_t> fabric = Pixels(*design->iMainImage->Bitmap);
    const QImage before = design->iMainImage->grab().toImage();
    design->SetRubberBandRect(true, QRect(QPoint(5, 5), QPoint(20, 15)));
    const QImage with = design->iMainImage->grab().toImage();
    EXPECT_NE(with, before);
    EXPECT_EQ(Pixels(*design->iMainImage->Bitmap), fabric);
    design->SetRubberBandRect(false, QRect());
    EXPECT_EQ(design->iMainImage->grab().toImage(), before);
}

TEST_F(ToolWindowsTest, TheCrossLineFollowsThePointerOverTheFabric) {
    auto design = Design(60, 48);
    MakeTwillDesign(*design);
    design->Reweave();
    design->resize(400, 360);
    design->show();
    const QImage plain = design->iMainImage->grab().toImage();
    design->sbCrossLine->click();
    design->iMainImageMouseMove({}, 20, 20);
    const QImage crossed = design->iMainImage->grab().toImage();
    EXPECT_NE(crossed, plain);
    // The lines lie on the pointer's column and row, nowhere else.
    const QPoint at = design->iMainImage->GetCrossPos();
    int changedOff = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (crossed.pixel(x, y) != plain.pixel(x, y) && x != at.x() && y != at.y()) ++changedOff;
    EXPECT_EQ(changedOff, 0);
    design->sbCrossLine->click();
    EXPECT_EQ(design->iMainImage->grab().toImage(), plain);
}

// ---------------------------------------------------------------- clipboard

uint32_t Le32(const QByteArray& b, int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[offset + i]);
    return v;
}

TEST_F(ToolWindowsTest, TheClipboardBlockHoldsTheRowsAndTheInvertedMask) {
    auto design = Design(60, 48);
    MakeTwillDesign(*design);
    design->Reweave();
    design->palette->SetNormal(1, 10, 20, 30);
    TMorvatBitmap& body = *design->iMainImage->Bitmap;
    QByteArray whole;
    ASSERT_EQ(CanvasClipboardBlock(body, nullptr, design->palette->GetCOLORREF(1), 1234, whole),
              0u);
    ASSERT_EQ(whole.size(), 32 + 60 * 2 * 48);
    EXPECT_EQ(uint8_t(whole[0]), 0);
    EXPECT_EQ(Le32(whole, 4), 1234u);
    EXPECT_EQ(Le32(whole, 8), 15u);
    EXPECT_EQ(Le32(whole, 12), 60u);
    EXPECT_EQ(Le32(whole, 16), 48u);
    EXPECT_EQ(uint8_t(whole[24]), 0);
    EXPECT_EQ(Le32(whole, 28), 0x001E140Au); // COLORREF of (10, 20, 30)
    EXPECT_EQ(std::memcmp(whole.constData() + 32 + 7 * 120, body.ScanLine(7), 120), 0);

    // A circle: the box's rows, and outside the region black in the picture
    // and 255 in the mask.
    design->workArea->SetShapeRegion(&body, true, QPoint(10, 10), QPoint(29, 29));
    const TPWorkArea& area = *design->workArea;
    ASSERT_NE(area.Mask, nullptr);
    QByteArray block;
    ASSERT_EQ(CanvasClipboardBlock(body, &area, 0, 0, block), 0u);
    const int w = area.Bounds.width(), h = area.Bounds.height();
    EXPECT_GE(w, 19);
    EXPECT_GE(h, 19);
    const int maskLine = area.Mask->GetBytesPerLine();
    ASSERT_EQ(block.size(), 32 + w * 2 * h + maskLine * area.Mask->Height);
    EXPECT_EQ(uint8_t(block[24]), 1);
    const char* mask = block.constData() + 32 + w * 2 * h;
    const int corner = area.Mask->BitsPerPixel == 8 ? uint8_t(mask[0]) : (uint8_t(mask[0]) >> 7);
    const int centreByte = area.Mask->BitsPerPixel == 8 ? (h / 2) * maskLine + w / 2
                                                        : (h / 2) * maskLine + w / 16;
    EXPECT_EQ(corner, area.Mask->BitsPerPixel == 8 ? 255 : 1);
    EXPECT_EQ(uint8_t(mask[centreByte]), 0);
    const QImage picture = CanvasClipboardImage(body, &area);
    EXPECT_EQ(picture.size(), QSize(w, h));
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_NE(picture.pixel(10, 10) & 0xFFFFFF, 0u);
}

// Reads a clipboard target through xclip while the program serves it.
QByteArray ReadClipboard(const QString& target) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 target, QStringLiteral("-o")});
    QElapsedTimer clock;
    clock.start();
    while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        xclip.waitForFinished(20);
    }
    return xclip.readAllStandardOutput();
}

class ClipboardHost : public FakeHost {
public:
    QString PrivateClipboardFormat() const override { return QStringLiteral("Quilba"); }
};

// The copy reaches the desktop's clipboard: xclip, another program, reads
// the picture and the private block back. Under the offscreen platform of
// the test run the test runs itself again on an Xvfb display.
TEST_F(ToolWindowsTest, EditCopyIsReadBackByAnotherProgram) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/deps.sh installs it)";
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        int exitCode = -1;
        QString output;
        ASSERT_TRUE(RunOnOwnDisplay(
            QStringLiteral("ToolWindowsTest.EditCopyIsReadBackByAnotherProgram"), exitCode, output))
            << "Xvfb could not be started (scripts/deps.sh installs it)";
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    ClipboardHost host;
    host.area = &area_;
    SetDesignHost(&host);
    auto design = Design(60, 48);
    MakeTwillDesign(*design);
    design->Reweave();
    design->EditCopy();
    EXPECT_TRUE(TestPrompter().shown().empty());
    const QByteArray png = ReadClipboard(QStringLiteral("image/png"));
    QImage pasted;
    ASSERT_TRUE(pasted.loadFromData(png, "PNG"));
    EXPECT_EQ(pasted.size(), QSize(60, 48));
    const QImage expected = CanvasClipboardImage(*design->iMainImage->Bitmap, nullptr);
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), expected);
    const QByteArray block = ReadClipboard(QStringLiteral("Quilba"));
    ASSERT_EQ(block.size(), 32 + 60 * 2 * 48);
    EXPECT_EQ(Le32(block, 12), 60u);
    SetDesignHost(&host_);
}

} // namespace
