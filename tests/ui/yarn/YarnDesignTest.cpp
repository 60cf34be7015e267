#include "YarnDesign_F.h"

#include "../design/DesignTestSupport.h"
#include "BaseYarnDesign_F.h"
#include "Configuration.h"
#include "DyeGrid.h"
#include "ErrorCode.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "NumEdit.h"
#include "Ruler.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "YarnArrangeMode.h"
#include "YarnArrange_F.h"
#include "YarnDesignMode.h"
#include "YarnRender.h"
#include "YarnRepeat_F.h"
#include "YarnTable_F.h"
#include "YarnUnit_F.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace designtest;

namespace {

// A seeded sequence of the program's kind, so that every Make draws alike.
YarnRandom Seeded(uint32_t seed) {
    auto state = std::make_shared<uint32_t>(seed);
    return [state](int n) {
        *state = *state * 22695477u + 1u;
        const int draw = int((*state >> 16) & 0x7FFF);
        return n > 0 ? draw % n : 0;
    };
}

// A press and release at a point of a widget.
void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

// The Yarn Maker mode opened without a design, its browser on a folder of
// the sandbox.
class YarnDesignTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(), "[Common]\nLength=80\n");
        QDir().mkpath(sandbox_.Root() + "/xdg");
        qputenv("XDG_DATA_HOME", (sandbox_.Root() + "/xdg").toLocal8Bit());
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/yarns";
        QDir().mkpath(folder_);
        QDir().mkpath(YarnDir);
        ASSERT_TRUE(OpenYarnMakerMode(nullptr));
        form_ = YarnDesignForm;
        form_->RandomSource = Seeded(1);
        YarnTableForm->SetFolder(folder_);
    }
    void TearDown() override {
        CloseYarnMakerMode();
        TestPrompter().Clear();
    }

    // Opens the mode afresh, with no kept places, on a main window of the
    // given size at the screen's corner.
    void OpenOnMainWindow(QWidget& main, QSize size) {
        CloseYarnMakerMode();
        ASSERT_TRUE(QFile::remove(ModuleConfigDir + "/YarnDesign.ini"));
        QFile::remove(ModuleConfigDir + "/Main.ini");
        main.resize(size);
        main.move(0, 0);
        main.show();
        ASSERT_TRUE(OpenYarnMakerMode(&main));
        form_ = YarnDesignForm;
        QCoreApplication::processEvents();
    }
    // Back to the mode without a main window, as the other cases have it.
    void ReopenWithoutMainWindow() {
        CloseYarnMakerMode();
        ASSERT_TRUE(OpenYarnMakerMode(nullptr));
        form_ = YarnDesignForm;
        YarnTableForm->SetFolder(folder_);
    }

    // Gives ply i (1-based) a type, count and colours.
    void SetPly(int ply, uint8_t type, int count, std::vector<TColorData> colours,
                std::vector<int16_t> values = {}) {
        TYarnInfor& node = *form_->PlyRecords[size_t(ply - 1)];
        node.YarnType = type;
        node.CountValue = int16_t(count);
        node.Colors = std::move(colours);
        node.Pairs.clear();
        for (size_t i = 0; i < values.size(); ++i)
            node.Pairs.push_back({int16_t(i), values[i]});
    }

    // Two plies: a Melange of red and white (60/40) and a plain blue.
    void MakeTwoPlyMelange() {
        form_->rzchbxYarn[1]->click();
        ASSERT_EQ(form_->PlyCount, 2);
        SetPly(1, ytMelange, 600, {Colour(200, 30, 30), Colour(240, 240, 240)}, {60, 40});
        SetPly(2, ytNormal, 600, {Colour(30, 30, 200)});
        form_->rzchbxYarnClick(nullptr);
        form_->MakeButtonClick();
        ASSERT_EQ(form_->Made, 1);
    }

    std::set<int> CoreColours() const {
        std::set<int> colours;
        for (int y = form_->CoreTop; y < form_->CoreBottom; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint8_t v = form_->PartBitmap.constScanLine(y)[x];
                if (v > 1) colours.insert((v - 2) / 7);
            }
        return colours;
    }

    TestSandbox sandbox_;
    QString folder_;
    TYarnDesignForm* form_ = nullptr;
};

} // namespace

TEST_F(YarnDesignTest, OpensWithoutADesignInCentimetresWithOneNormalPly) {
    EXPECT_EQ(form_->LengthUnit, 2);
    EXPECT_DOUBLE_EQ(form_->seLength->value(), 5.0);
    EXPECT_EQ(form_->Geometry.StripWidth, 800);
    EXPECT_EQ(form_->lbYarn[0]->text(), "1) Normal, 5/1");
    EXPECT_FALSE(form_->rzchbxYarn[2]->isEnabled());
    EXPECT_TRUE(form_->rzchbxYarn[1]->isEnabled());
    // 30 inches is past the longest strip: the field and width are corrected.
    form_->LengthUnit = 1;
    form_->seLength->setValue(30);
    EXPECT_DOUBLE_EQ(form_->seLength->value(), 20.0);
    EXPECT_EQ(form_->Geometry.StripWidth, 3200);
}

// Yarn Maker opens beside the 210 pixels at the main window's right edge,
// where the palette and the Full View stand, however wide its controls make
// it; the place kept at closing is read back the same way.
TEST_F(YarnDesignTest, OpensClearOfThePaletteAndFullViewAndComesBackWhereItWas) {
    CloseYarnMakerMode();
    ASSERT_TRUE(QFile::remove(ModuleConfigDir + "/YarnDesign.ini")); // a first run
    QWidget main;
    main.resize(1900, 1050);
    main.move(15, 20);
    main.show();
    const QRect frame(main.mapToGlobal(QPoint(0, 0)), main.size());
    ASSERT_TRUE(OpenYarnMakerMode(&main));
    form_ = YarnDesignForm;
    // Its place plus its width ends 210 pixels short of the right edge.
    EXPECT_GE(form_->width(), form_->minimumSizeHint().width());
    EXPECT_EQ(form_->pos().x() + form_->width(), frame.right() + 1 - 210);
    EXPECT_EQ(form_->pos().y(), frame.top() + (frame.height() - form_->height()) / 2);
    // Moved and closed, it opens where it was left.
    form_->move(frame.topLeft() + QPoint(40, 30));
    CloseYarnMakerMode();
    ASSERT_TRUE(OpenYarnMakerMode(&main));
    form_ = YarnDesignForm;
    EXPECT_EQ(form_->pos(), frame.topLeft() + QPoint(40, 30));
    CloseYarnMakerMode();
    ASSERT_TRUE(OpenYarnMakerMode(nullptr));
    form_ = YarnDesignForm;
}

// On a full HD main window Yarn Maker is as large as its controls: no
// scroll bar, the repeat strip whole. Its file browser opened from the file
// button stands beside it rather than over its left edge.
TEST_F(YarnDesignTest, OpensAsLargeAsItsControlsAndItsBrowserBesideIt) {
    QWidget main;
    ASSERT_NO_FATAL_FAILURE(OpenOnMainWindow(main, QSize(1920, 1050)));
    const auto* scroller = form_->findChild<QScrollArea*>("Scroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    const QRect strip(form_->RepeatImage->mapTo(scroller->viewport(), QPoint(0, 0)),
                      form_->RepeatImage->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(strip));

    userinput::ClickOn(form_->sbFile);
    ASSERT_TRUE(YarnTableForm->isVisible());
    EXPECT_FALSE(YarnTableForm->frameGeometry().intersects(form_->frameGeometry()))
        << "the browser ends at " << YarnTableForm->frameGeometry().right()
        << ", the designer begins at " << form_->frameGeometry().left();
    ReopenWithoutMainWindow();
}

// On a 1366 pixel main window there is no room beside Yarn Maker: its file
// browser stands in the designer's lower right corner, over the yarn
// picture, and leaves the controls and the repeat strip in sight.
TEST_F(YarnDesignTest, WithoutRoomBesideItTheBrowserLeavesTheControlsInSight) {
    QWidget main;
    ASSERT_NO_FATAL_FAILURE(OpenOnMainWindow(main, QSize(1366, 700)));
    const QRect ownPlace = YarnTableForm->geometry();

    userinput::ClickOn(form_->sbFile);
    ASSERT_TRUE(YarnTableForm->isVisible());
    const QRect browser = YarnTableForm->frameGeometry();
    EXPECT_TRUE(browser.intersects(form_->frameGeometry())) << "the case needs a narrow screen";
    const QWidget* inSight[] = {form_->seLength, form_->sbYarn[0], form_->MakeButton,
                                form_->sbFile, form_->RepeatImage};
    for (const QWidget* control : inSight) {
        const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_FALSE(browser.intersects(at))
            << control->objectName().toStdString() << " at " << at.x() << "," << at.y()
            << " is under the browser at " << browser.x() << "," << browser.y();
    }
    // Closed, the browser goes back to its own place, which is what it keeps.
    YarnTableForm->close();
    EXPECT_EQ(YarnTableForm->geometry(), ownPlace);
    ReopenWithoutMainWindow();
}

TEST_F(YarnDesignTest, RulersFollowTheViewsAndTheDesignWindowsUnit) {
    // A 7.5 inch strip at 160 dpi: 1200 columns, the full view scrolls.
    EXPECT_EQ(form_->Ruler->AUnit, uCm);
    EXPECT_DOUBLE_EQ(form_->Ruler->Zoom, 1.0);
    EXPECT_DOUBLE_EQ(form_->RulerZoom->Zoom, 8.0);
    EXPECT_EQ(form_->RulerZoom->DPI, 160);
    form_->seLength->setValue(7.5 * 2.54);
    ASSERT_EQ(form_->Geometry.StripWidth, 1200);
    form_->MakeButtonClick();
    ASSERT_TRUE(form_->ScrollBar->isEnabled());
    form_->ScrollBar->setValue(100);
    EXPECT_EQ(form_->Ruler->Start, 100);
    Click(form_->FullImage, QPoint(400, 10));
    EXPECT_EQ(form_->PartOffset, 450);
    EXPECT_EQ(form_->RulerZoom->Start, 450);
    form_->RefreshViews(true);
    EXPECT_EQ(form_->Ruler->Start, 0);
    EXPECT_EQ(form_->RulerZoom->Start, 0);

    // The design window's unit reaches the designer through the main menu's notice.
    TFramePlugIns& plugIns = FramePlugIns();
    const TFramePlugIns saved = plugIns;
    RegisterYarnDesign();
    QMdiArea area;
    FakeHost host;
    ShowDesignArea(host, area);
    auto design = NewSmallDesign(60, 48);
    const QImage cm = form_->Ruler->grab().toImage();
    design->displayUnit = uInch;
    plugIns.ToolModes[1].UnitChanged();
    EXPECT_EQ(form_->LengthUnit, 1);
    EXPECT_NEAR(form_->seLength->value(), 7.5, 0.01);
    EXPECT_EQ(form_->lbLengthUnit->text(), "Inch");
    EXPECT_EQ(form_->Ruler->AUnit, uInch);
    EXPECT_EQ(form_->RulerZoom->AUnit, uInch);
    EXPECT_NE(form_->Ruler->grab().toImage(), cm);
    // The same unit again converts nothing.
    plugIns.ToolModes[1].UnitChanged();
    EXPECT_NEAR(form_->seLength->value(), 7.5, 0.01);
    design->SetUnit(uCm);
    plugIns.ToolModes[1].UnitChanged();
    EXPECT_NEAR(form_->seLength->value(), 19.05, 0.01);
    EXPECT_EQ(form_->RulerZoom->AUnit, uCm);
    EXPECT_EQ(form_->Ruler->grab().toImage(), cm);
    EXPECT_EQ(form_->Geometry.StripWidth, 1200);
    // Opened over a design window in centimetres, the 5-inch strip reads 12.70 cm.
    CloseYarnMakerMode();
    ASSERT_TRUE(OpenYarnMakerMode(nullptr));
    form_ = YarnDesignForm;
    EXPECT_EQ(form_->LengthUnit, 2);
    EXPECT_NEAR(form_->seLength->value(), 12.7, 0.01);
    EXPECT_EQ(form_->Geometry.StripWidth, 800);
    EXPECT_EQ(form_->Ruler->AUnit, uCm);
    plugIns = saved;
    design.reset();
    SetDesignHost(nullptr);
}

TEST_F(YarnDesignTest, PlyBoxesCountPliesInOrderAndTheTotalCountFollows) {
    form_->rzchbxYarn[1]->click();
    form_->rzchbxYarn[2]->click();
    EXPECT_EQ(form_->PlyCount, 3);
    // Unchecking box 2 leaves one ply and clears the boxes after it.
    form_->rzchbxYarn[1]->click();
    EXPECT_EQ(form_->PlyCount, 1);
    EXPECT_FALSE(form_->rzchbxYarn[2]->isEnabled());
    EXPECT_FALSE(form_->rzchbxYarn[2]->isChecked());
    EXPECT_FALSE(form_->PlyRecords[1]);

    form_->rzchbxYarn[1]->click();
    SetPly(1, ytNormal, 20, {});
    SetPly(2, ytNormal, 20, {});
    form_->rzchbxYarnClick(nullptr);
    EXPECT_EQ(form_->seCount->value(), 40);
    EXPECT_EQ(form_->lbCount->text(), "20/2");
    SetPly(2, ytNormal, 30, {});
    form_->ShowYarnInfo();
    EXPECT_EQ(form_->lbCount->text(), "20*30/2");
    // A total of 50 shares out as 25 each in Vor, 100 each in Cotton.
    form_->seCount->setValue(50);
    EXPECT_EQ(form_->PlyRecords[0]->CountValue, 25);
    EXPECT_EQ(form_->PlyRecords[1]->CountValue, 25);
    form_->CountUnit = 0x80;
    form_->seCount->setValue(49);
    form_->seCount->setValue(50);
    EXPECT_EQ(form_->PlyRecords[1]->CountValue, 100);
    // Worsted 60 + 60 is 30, written 2/60.
    form_->CountUnit = 0x81;
    SetPly(1, ytNormal, 60, {});
    SetPly(2, ytNormal, 60, {});
    form_->rzchbxYarnClick(nullptr);
    EXPECT_EQ(form_->seCount->value(), 30);
    EXPECT_EQ(form_->lbCount->text(), "2/60");
}

TEST_F(YarnDesignTest, GeometryChangesUncheckFancyButTheTotalCountDoesNot) {
    form_->cbFancy->setChecked(true);
    form_->seCount->setValue(7);
    EXPECT_TRUE(form_->cbFancy->isChecked());
    form_->seTPI->setValue(8);
    EXPECT_FALSE(form_->cbFancy->isChecked());
    form_->cbFancy->setChecked(true);
    form_->rzrdobtnTwistZ->click();
    EXPECT_FALSE(form_->cbFancy->isChecked());
    EXPECT_EQ(form_->TwistZ, 1);
}

TEST_F(YarnDesignTest, MakeRendersATwoPlyMelangeAndTheSameSeedRendersItAgain) {
    MakeTwoPlyMelange();
    EXPECT_EQ(CoreColours(), (std::set<int>{0, 1, 2}));
    EXPECT_GT(form_->CoreTop, 0);
    EXPECT_TRUE(form_->cbSuper->isEnabled());
    // The full view shows the same strip.
    EXPECT_EQ(form_->FullBitmap, form_->PartBitmap);
    const QImage first = form_->PartBitmap.copy();
    form_->RandomSource = Seeded(1);
    form_->CoreTop = 0; // no earlier image: hair is drawn anew
    form_->MakeButtonClick();
    EXPECT_EQ(form_->PartBitmap, first);
    // Hair reaches outside the core.
    int hair = 0;
    for (int y = 0; y < form_->CoreTop; ++y)
        for (int x = 0; x < 800; ++x)
            hair += form_->PartBitmap.constScanLine(y)[x] > 1;
    EXPECT_GT(hair, 0);
}

TEST_F(YarnDesignTest, PenPaintsShadesOfThePickedColourAndUndoTakesItBack) {
    MakeTwoPlyMelange();
    const QImage before = form_->PartBitmap.copy();
    const int row = (form_->CoreTop + form_->CoreBottom) / 2;
    // Shift-click picks the colour under the pointer: the first shade of it.
    const uint8_t picked = form_->PartBitmap.constScanLine(row - 1)[3];
    Click(form_->PartImage, QPoint(3 * 8 + 2, row * 8 - 4), Qt::ShiftModifier);
    EXPECT_EQ(form_->PenColor, 2 + 7 * ((picked - 2) / 7));
    // Width 1 paints the one cell (column 40, row 5 counted from 1).
    form_->spPenWidth->setValue(1);
    Click(form_->PartImage, QPoint(40 * 8 + 3, 4 * 8 + 3));
    const uint8_t painted = form_->PartBitmap.constScanLine(5)[40];
    EXPECT_EQ((painted - 2) / 7, (picked - 2) / 7);
    EXPECT_EQ(before.constScanLine(5)[40], 1);
    form_->sbUndoClick();
    EXPECT_EQ(form_->PartBitmap, before);
    form_->sbUndoClick(); // a second undo redoes
    EXPECT_EQ(form_->PartBitmap.constScanLine(5)[40], painted);
}

TEST_F(YarnDesignTest, SavedYarnReadsBackWithItsPliesTwistAndPixels) {
    MakeTwoPlyMelange();
    form_->rzrdobtnTwistZ->click();
    form_->MakeButtonClick();
    form_->ShowFileTable();
    EXPECT_TRUE(YarnTableForm->rztbSaveAs->isEnabled());
    TestPrompter().AnswerText("sub\\twoply");
    form_->SaveAs();
    const QString path = folder_ + "/twoply.yan";
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(YarnTableForm->FileNames().size(), 1u);

    TYarnData read;
    ASSERT_EQ(read.LoadFromFile(path), 0u);
    EXPECT_EQ(read.Infor.PlyCount, 2);
    EXPECT_EQ(read.Infor.TwistZ, 1);
    EXPECT_EQ(read.StripWidth, 800);
    EXPECT_EQ(read.StripHeight, 80);
    ASSERT_EQ(read.Pixels.size(), 800u * 80u);
    for (int x = 0; x < 800; ++x)
        ASSERT_EQ(read.Pixels[size_t(40 * 800 + x)],
                  StoredPixelOf(form_->PartBitmap.constScanLine(40)[x]));

    // A fresh designer reads it back.
    form_->rzbtnDeleteClick();
    EXPECT_EQ(form_->PlyCount, 1);
    EXPECT_EQ(form_->Made, 0);
    form_->FileRead(path);
    EXPECT_EQ(form_->PlyCount, 2);
    EXPECT_TRUE(form_->rzrdobtnTwistZ->isChecked());
    EXPECT_EQ(form_->PlyRecords[0]->YarnType, ytMelange);
    EXPECT_EQ(form_->PlyRecords[1]->CountValue, 600);
    EXPECT_EQ(form_->Made, 1);
    EXPECT_EQ(CoreColours(), (std::set<int>{0, 1, 2}));
}

TEST_F(YarnDesignTest, SaveAsAndRenameNeverReplaceAFile) {
    MakeTwoPlyMelange();
    const QString taken = folder_ + "/taken.yan";
    WriteTestFile(taken, "keep me");
    YarnTableForm->RefreshFiles();
    TestPrompter().AnswerText("taken");
    form_->SaveAs();
    EXPECT_EQ(ReadTestFile(taken), "keep me");
    ASSERT_FALSE(TestPrompter().shown().empty());

    TestPrompter().AnswerText("mine");
    form_->SaveAs();
    const QString mine = folder_ + "/mine.yan";
    ASSERT_TRUE(QFileInfo::exists(mine));
    const size_t shown = TestPrompter().shown().size();
    TestPrompter().AnswerText("taken.yan");
    form_->RenameYarnFile(mine);
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_EQ(ReadTestFile(taken), "keep me");
    // The name was asked, then refused.
    EXPECT_EQ(TestPrompter().shown().size(), shown + 2);
    // The unchanged name is refused too.
    TestPrompter().AnswerText("mine.yan");
    form_->RenameYarnFile(mine);
    EXPECT_TRUE(QFileInfo::exists(mine));
    TestPrompter().AnswerText("other");
    form_->RenameYarnFile(mine);
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(folder_ + "/other.yan"));
}

// Save As and Rename refuse a name that would leave the folder with the
// message every window gives for it, naming what was typed, and write
// nothing anywhere.
TEST_F(YarnDesignTest, NamesThatWouldLeaveTheFolderAreRefusedByName) {
    MakeTwoPlyMelange();
    const QString mine = folder_ + "/mine.yan";
    TestPrompter().AnswerText("mine");
    form_->SaveAs();
    ASSERT_TRUE(QFileInfo::exists(mine));
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename);
        TestPrompter().Clear();
        TestPrompter().AnswerText("../../x");
        rename ? form_->RenameYarnFile(mine) : form_->SaveAs();
        ASSERT_FALSE(TestPrompter().shown().empty());
        EXPECT_TRUE(TestPrompter().shown().back().text.contains("\"../../x\""))
            << TestPrompter().shown().back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder_ + "/x.yan"));
        EXPECT_TRUE(QFileInfo::exists(mine));
    }
}

TEST_F(YarnDesignTest, DeleteAsksAndMovesTheFileToTheTrash) {
    const QString path = folder_ + "/gone.yan";
    WriteTestFile(path, "yarn");
    TestPrompter().Answer(mrCancel);
    form_->DeleteYarnFile(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    // The question and the name are not run together.
    ASSERT_FALSE(TestPrompter().shown().empty());
    EXPECT_TRUE(TestPrompter().shown().back().text.endsWith("?\ngone.yan"))
        << TestPrompter().shown().back().text.toStdString();
    TestPrompter().Answer(mrOk);
    form_->DeleteYarnFile(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(sandbox_.Root() + "/xdg/Trash/files/gone.yan"));
}

// The browser's Delete on a home that has never had a trash makes the
// trash there; on a read-only home, where none can be made, it asks before
// deleting for good. The working folder gets nothing either way.
TEST_F(YarnDesignTest, TheBrowsersDeleteMakesTheTrashOrAsksBeforeDeletingForGood) {
    FreshHome home;
    WriteTestFile(folder_ + "/gone.yan", "yarn");
    WriteTestFile(folder_ + "/kept.yan", "kept");
    YarnTableForm->RefreshFiles();
    const auto deleteListed = [](const QString& name) {
        const auto names = YarnTableForm->FileNames();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end());
        YarnTableForm->rztbDelete->click();
        YarnTableForm->ThumbDoubleClicked(int(at - names.begin()));
    };
    TestPrompter().Answer(mrOk);
    deleteListed("gone.yan");
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/gone.yan"));
    EXPECT_EQ(ReadTestFile(home.Home() + "/.local/share/Trash/files/gone.yan"), "yarn");
    EXPECT_TRUE(QFileInfo::exists(home.Home() + "/.local/share/Trash/info/gone.yan.trashinfo"));

    home.MakeReadOnly();
    TestPrompter().Clear();
    TestPrompter().Answer(mrOk);
    TestPrompter().Answer(mrNo);
    deleteListed("kept.yan");
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_TRUE(TestPrompter().shown()[1].text.contains("kept.yan"));
    EXPECT_EQ(ReadTestFile(folder_ + "/kept.yan"), "kept");
    TestPrompter().Answer(mrOk);
    TestPrompter().Answer(mrYes);
    deleteListed("kept.yan");
    EXPECT_FALSE(QFileInfo::exists(folder_ + "/kept.yan"));
    EXPECT_TRUE(home.WorkingEntries().isEmpty()) << home.WorkingEntries().join(' ').toStdString();
}

TEST_F(YarnDesignTest, ReadingAMissingFileSaysSoAndChangesNothing) {
    MakeTwoPlyMelange();
    const QImage before = form_->PartBitmap.copy();
    form_->FileRead(folder_ + "/none.yan");
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(form_->PartBitmap, before);
    EXPECT_EQ(form_->PlyCount, 2);
    // A corrupt file is refused the same way.
    WriteTestFile(folder_ + "/cut.yan", QByteArray("PT\x78", 3));
    form_->FileRead(folder_ + "/cut.yan");
    EXPECT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_EQ(form_->PartBitmap, before);
    EXPECT_EQ(form_->Reading, 0);
}

// The yarn designer's whole-number fields take what is typed and commit it
// into their ranges.
TEST_F(YarnDesignTest, NumericFieldsCommitTypedValuesInRange) {
    userinput::ShowActive(form_);
    form_->cbHair->click(); // the hair fields are open with the box ticked
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"count", [&] { return form_->seCount; }, 1, 2000},
             {"twists per inch", [&] { return form_->seTPI; }, 1, 99},
             {"hair length", [&] { return form_->seHairLength; }, 0, 100},
             {"hair density", [&] { return form_->seHairDensity; }, 0, 100},
             {"pen width", [&] { return form_->spPenWidth; }, 1, 5},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
}

TEST_F(YarnDesignTest, BrowserKeepsUnreadableFilesInStep) {
    MakeTwoPlyMelange();
    TestPrompter().AnswerText("a");
    form_->SaveAs();
    WriteTestFile(folder_ + "/b.yan", QByteArray("garbage"));
    TestPrompter().AnswerText("c");
    form_->rzrdobtnTwistZ->click();
    form_->MakeButtonClick();
    form_->SaveAs();
    ASSERT_EQ(YarnTableForm->FileNames().size(), 3u);
    EXPECT_TRUE(YarnTableForm->ThumbYarns()[0]);
    EXPECT_FALSE(YarnTableForm->ThumbYarns()[1]);
    YarnTableForm->ShowYarnInformation(1);
    EXPECT_EQ(YarnTableForm->PanelText(2), "Unreadable");
    YarnTableForm->ShowYarnInformation(2);
    EXPECT_EQ(YarnTableForm->PanelText(1), "c.yan");
    EXPECT_EQ(YarnTableForm->PanelText(2), "1200 Vor");
    EXPECT_EQ(YarnTableForm->PanelText(3), "Z Twist");
    EXPECT_EQ(YarnTableForm->PanelText(4), "2 Twist Yarn");
    EXPECT_EQ(YarnTableForm->PanelText(5), "5 TPI");
    EXPECT_EQ(YarnTableForm->PanelText(6), "Not Dyed");
    EXPECT_EQ(YarnTableForm->PanelText(7), "3 Colors");

    // A double-click in OverWrite mode saves over that very file, then Read
    // is down again.
    form_->show();
    form_->rzrdobtnTwistS->click();
    form_->MakeButtonClick();
    YarnTableForm->rztbSave->setChecked(true);
    QString chosen;
    YarnTableForm->OnYarnChosen = [&chosen](const QString& p) { chosen = p; };
    YarnTableForm->ThumbDoubleClicked(2);
    EXPECT_TRUE(YarnTableForm->rztbRead->isChecked());
    EXPECT_EQ(chosen, folder_ + "/c.yan");
    TYarnData c;
    ASSERT_EQ(c.LoadFromFile(folder_ + "/c.yan"), 0u);
    EXPECT_EQ(c.Infor.TwistZ, 0);
    // An empty cell calls nothing.
    chosen.clear();
    YarnTableForm->ThumbDoubleClicked(5);
    EXPECT_TRUE(chosen.isEmpty());
}

// The browser's yarn folder button moves the tree's highlight to the yarn
// folder on the screen at once: the folder left stayed highlighted until
// something else painted the tree again.
TEST_F(YarnDesignTest, TheYarnFolderButtonMovesTheTreesHighlightThere) {
    const QString cotton = YarnDir + "/COTTON";
    ASSERT_TRUE(QDir().mkpath(cotton));
    YarnTableForm->SetFolder(cotton);
    YarnTableForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(YarnTableForm));
    QTreeView* tree = YarnTableForm->rzshtreeDirectory;
    const auto* model = static_cast<const QFileSystemModel*>(tree->model());
    const QColor base = tree->palette().color(QPalette::Base);
    // Whether the row of a folder comes to be painted highlighted, or not,
    // as the window shows it (near the row's right end, clear of its text),
    // within five seconds: the tree paints on a timer, and the folder model
    // may still be sorting its rows.
    const auto shown = [&](const QString& folder, bool highlighted) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QRect row = tree->visualRect(model->index(folder));
            const QPoint at = tree->viewport()->mapTo(
                YarnTableForm, QPoint(tree->viewport()->width() - 3, row.center().y()));
            const QImage picture =
                YarnTableForm->screen()->grabWindow(YarnTableForm->winId()).toImage();
            const bool rowInSight = tree->viewport()->rect().contains(row.center());
            if (rowInSight && (picture.pixelColor(at) != base) == highlighted) return true;
            if (clock.elapsed() > 5000) return false;
        }
    };
    // Both rows in sight, so that nothing need scroll, once the model has
    // sorted them.
    const auto inSight = [&](const QString& folder) {
        return tree->viewport()->rect().contains(tree->visualRect(model->index(folder)).center());
    };
    QElapsedTimer sorting;
    sorting.start();
    do {
        tree->scrollTo(model->index(YarnDir), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (!(inSight(YarnDir) && inSight(cotton)) && sorting.elapsed() < 5000);
    ASSERT_TRUE(shown(cotton, true));
    ASSERT_TRUE(shown(YarnDir, false));

    QTest::mouseClick(YarnTableForm->rzbtnSetOrgPath, Qt::LeftButton);
    EXPECT_EQ(YarnTableForm->Folder(), QDir::cleanPath(YarnDir));
    EXPECT_EQ(model->filePath(tree->currentIndex()), QDir::cleanPath(YarnDir));
    EXPECT_TRUE(shown(YarnDir, true));
    EXPECT_TRUE(shown(cotton, false));
}

TEST(YarnUnitFormTest, ShowsTheGivenSystemAndReturnsTheChoice) {
    TYarnUnitForm fresh;
    fresh.SetYarnUnit(0x82);
    EXPECT_TRUE(fresh.rgKind[4]->isChecked());
    EXPECT_EQ(fresh.YarnUnitChoice, 0x82);
    fresh.rgKind[5]->click();
    EXPECT_EQ(fresh.YarnUnitChoice, 0x83);
    TYarnUnitForm other;
    other.SetYarnUnit(0x05);
    EXPECT_TRUE(other.rgKind[0]->isChecked());
    EXPECT_EQ(other.YarnUnitChoice, 0x05);
}

// Typed as a designer does: the number of colours, a click on a colour,
// its density and Enter, which takes the density and leaves the dialog open.
TEST(BaseYarnDesignFormTest, MelangeDensitiesAndRainbowLengthsAreTypedWithEnter) {
    TYarnInfor node;
    node.YarnType = ytMelange;
    node.CountValue = 12;
    node.Tpi = 5;
    TBaseYarnDesignForm dialog;
    dialog.SetNode(&node);
    dialog.SetUnits(0x81, true);
    userinput::ShowActive(&dialog);
    ASSERT_EQ(dialog.MelangeEntries.size(), 1u);
    EXPECT_EQ(dialog.MelangeEntries[0].Value, 100);
    EXPECT_EQ(dialog.lbCount->text(), "1/12");
    EXPECT_EQ(userinput::Focused(), dialog.btnOK);

    userinput::TypeOver(dialog.seColors, QStringLiteral("3"));
    userinput::Press(Qt::Key_Tab);
    ASSERT_EQ(dialog.MelangeEntries.size(), 3u);
    userinput::ClickOn(dialog.edDenLen);
    userinput::Press(Qt::Key_End);
    userinput::Press(Qt::Key_Home, Qt::ShiftModifier);
    userinput::Type(QStringLiteral("30"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(userinput::Focused(), dialog.edDenLen);
    EXPECT_EQ(dialog.MelangeEntries[0].Value, 30);
    EXPECT_EQ(dialog.MelangeEntries[1].Value, 35);
    EXPECT_EQ(dialog.MelangeEntries[2].Value, 35);

    // Colour 3: the label and the field speak of it.
    userinput::ClickOn(dialog.cgTable[2]);
    EXPECT_EQ(dialog.lbChoiceIndex->text(), "3");
    EXPECT_EQ(dialog.edDenLen->text(), "35");
    userinput::TypeOver(dialog.edDenLen, QStringLiteral("50"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.MelangeEntries[0].Value, 30);
    EXPECT_EQ(dialog.MelangeEntries[1].Value, 20);
    EXPECT_EQ(dialog.MelangeEntries[2].Value, 50);
    // More colours: the label still names the chosen colour, not the count.
    userinput::TypeOver(dialog.seColors, QStringLiteral("5"));
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(dialog.lbChoiceIndex->text(), "3");
    EXPECT_EQ(dialog.edDenLen->text(), "50");

    // Rainbow lengths in inches: 20.01 is refused, 20 taken.
    dialog.cbType->setFocus(Qt::TabFocusReason);
    userinput::Press(Qt::Key_Down);
    ASSERT_EQ(dialog.Type, ytRainbow);
    userinput::TypeOver(dialog.edDenLen, QStringLiteral("20.01"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.RainbowEntries[0].Value, 1);
    EXPECT_EQ(dialog.edDenLen->text(), "0.01"); // the stored length again
    userinput::TypeOver(dialog.edDenLen, QStringLiteral("20"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.RainbowEntries[0].Value, 3200);
    EXPECT_TRUE(dialog.isVisible());

    // Back to Melange: its shares are as they were.
    dialog.cbType->setFocus(Qt::TabFocusReason);
    userinput::Press(Qt::Key_Up);
    ASSERT_EQ(dialog.Type, ytMelange);
    EXPECT_EQ(dialog.MelangeEntries[2].Value, 50);
    userinput::TypeOver(dialog.seColors, QStringLiteral("12"));
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(dialog.seColors->value(), 8);
    // Enter in the count goes on to O.K; O.K writes the component.
    userinput::TypeOver(dialog.seCount, QStringLiteral("30"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(userinput::Focused(), dialog.btnOK);
    EXPECT_TRUE(dialog.isVisible());
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(node.CountValue, 30);
    EXPECT_EQ(node.ColorCount(), 8);
    ASSERT_EQ(node.PairCount(), 8);
    EXPECT_EQ(node.Pairs[0].Value, 30);
    EXPECT_EQ(node.Pairs[2].Value, 50);
}

// Every numeric field of the component dialog takes what is typed and
// commits it into its range.
TEST(BaseYarnDesignFormTest, NumericFieldsCommitTypedValuesInRange) {
    TYarnInfor node;
    node.YarnType = ytNormal;
    TBaseYarnDesignForm dialog;
    dialog.SetNode(&node);
    userinput::ShowActive(&dialog);
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"TPI", [&] { return dialog.seTPI; }, 1, 100},
             {"count", [&] { return dialog.seCount; }, 1, 2000},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
}

TEST(BaseYarnDesignFormTest, CancelLeavesTheComponentAsItWas) {
    TYarnInfor node;
    node.YarnType = ytMelange;
    node.CountValue = 9;
    node.Tpi = 5;
    for (int i = 0; i < 3; ++i)
        node.Colors.push_back(Colour(uint8_t(50 * i), 0, 0));
    TBaseYarnDesignForm dialog;
    dialog.SetNode(&node);
    dialog.show();
    // Loaded without pairs: 33 each until one is entered.
    ASSERT_EQ(dialog.MelangeEntries.size(), 3u);
    EXPECT_EQ(dialog.MelangeEntries[2].Value, 33);
    dialog.cbTypeChange(ytNormal);
    dialog.seCount->setValue(40);
    dialog.reject();
    EXPECT_EQ(node.YarnType, ytMelange);
    EXPECT_EQ(node.CountValue, 9);
    EXPECT_EQ(node.ColorCount(), 3);
    EXPECT_EQ(node.PairCount(), 0);
}

// The yarn made here goes into the yarn arrangement of a design, which is
// woven again with it.
TEST_F(YarnDesignTest, AMadeYarnDroppedIntoTheArrangementReweavesTheDesign) {
    MakeTwoPlyMelange();
    TestPrompter().AnswerText("melange");
    form_->SaveAs();
    CloseYarnMakerMode();

    QMdiArea area;
    FakeHost host;
    ShowDesignArea(host, area);
    auto design = NewSmallDesign(60, 48);
    design->displayUnit = uInch;
    MakeTwillDesign(*design);
    design->Reweave();
    const std::vector<uint16_t> before = Pixels(*design->iMainImage->Bitmap);
    ASSERT_TRUE(OpenYarnArrangeMode(design.get(), nullptr));
    ASSERT_TRUE(OpenYarnBrowserForArrange(nullptr));
    YarnTableForm->SetFolder(folder_);
    ASSERT_EQ(YarnTableForm->FileNames().size(), 1u);
    EXPECT_TRUE(YarnTableForm->DragEnabled);
    // The drag carries the file the slot strip takes.
    std::unique_ptr<QMimeData> data(YarnTableForm->YarnDragData(0));
    ASSERT_TRUE(data && data->hasUrls());
    YarnArrangeForm->DropYarnFile(data->urls()[0].toLocalFile(),
                                  QPoint(0 * TDyeGrid::kColumnPitch + 10, 10));
    EXPECT_EQ(design->plan->yarnArrange->Slots[0].Yarn->Infor.PlyCount, 2);
    EXPECT_NE(Pixels(*design->iMainImage->Bitmap), before);
    CloseYarnBrowserForArrange();
    CloseYarnArrangeMode();
    design.reset();
    SetDesignHost(nullptr);
}

TEST_F(YarnDesignTest, APickedRepeatRangeTilesTheStripAndTheEditorRetouchesIt) {
    MakeTwoPlyMelange();
    // Repeat with nothing to undo yet says so and opens no editor.
    bool opened = false;
    form_->RunRepeatEditor = [&opened](TYarnRepeatForm&) {
        opened = true;
        return int(QDialog::Rejected);
    };
    form_->sbRepeatClick();
    EXPECT_FALSE(opened);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);

    const QImage before = form_->PartBitmap.copy();
    form_->RepeatImageMouseDown(40);
    form_->RepeatImageMouseDown(40); // the same column: nothing
    EXPECT_FALSE(form_->sbRepeat->isEnabled());
    form_->RepeatImageMouseDown(10);
    form_->RepeatImageMouseDown(42);
    ASSERT_TRUE(form_->sbRepeat->isEnabled());
    for (int y = form_->CoreTop; y < form_->CoreBottom; ++y)
        for (int x = 0; x + 32 < 800; ++x)
            ASSERT_EQ(form_->PartBitmap.constScanLine(y)[x],
                      form_->PartBitmap.constScanLine(y)[x + 32]);
    // Super keeps the hair outside the core.
    for (int y = 0; y < form_->CoreTop; ++y)
        for (int x = 0; x < 800; ++x)
            if (before.constScanLine(y)[x] > 1) {
                ASSERT_EQ(form_->PartBitmap.constScanLine(y)[x], before.constScanLine(y)[x]);
            }

    // The editor's retouch is tiled too: one empty pixel per repeat.
    form_->RunRepeatEditor = [this](TYarnRepeatForm& editor) {
        editor.spPenWidth->setValue(1);
        editor.BeginStroke(0, form_->CoreTop + 1);
        editor.EndStroke(0, form_->CoreTop + 1);
        editor.bbOKClick();
        return int(QDialog::Accepted);
    };
    form_->sbRepeatClick();
    const int row = form_->CoreTop + 1;
    for (int x = 0; x < 800; ++x)
        EXPECT_EQ(form_->PartBitmap.constScanLine(row)[x] == 1, x % 32 == 16) << x;
}

// Paint, O.K, open the editor again: it shows the repeat as it was left,
// and a second paint adds to the first instead of replacing it.
TEST_F(YarnDesignTest, TheRepeatEditorOpensAgainOnItsOwnRetouch) {
    MakeTwoPlyMelange();
    form_->RepeatImageMouseDown(10);
    form_->RepeatImageMouseDown(42);
    ASSERT_TRUE(form_->sbRepeat->isEnabled());
    const int row = form_->CoreTop + 1;
    // A dab of the one-pixel pen at an image point of the editor's view.
    const auto paintAt = [this, row](int x) {
        form_->RunRepeatEditor = [x, row](TYarnRepeatForm& editor) {
            editor.spPenWidth->setValue(1);
            const int zoom = editor.Image->Zoom();
            const QPointF at(x * zoom + zoom / 2, row * zoom + zoom / 2);
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, editor.Image->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(editor.Image, &event);
            }
            editor.bbOK->click();
            return int(QDialog::Accepted);
        };
        form_->sbRepeatClick();
    };
    const auto emptyColumns = [this, row] {
        std::set<int> columns;
        for (int x = 0; x < 800; ++x)
            if (form_->PartBitmap.constScanLine(row)[x] == 1) columns.insert(x % 32);
        return columns;
    };
    paintAt(0);
    EXPECT_EQ(emptyColumns(), std::set<int>({16}));
    // Opened again and left with O.K untouched: the retouch stays.
    form_->RunRepeatEditor = [](TYarnRepeatForm& editor) {
        editor.bbOK->click();
        return int(QDialog::Accepted);
    };
    form_->sbRepeatClick();
    EXPECT_EQ(emptyColumns(), std::set<int>({16}));
    paintAt(4);
    EXPECT_EQ(emptyColumns(), std::set<int>({16, 20}));
    // A new range starts from the strip as it is now.
    form_->RepeatImageMouseDown(10);
    form_->RepeatImageMouseDown(42);
    paintAt(8);
    EXPECT_EQ(emptyColumns().count(24), 1u);
}

TEST_F(YarnDesignTest, TheWindowsOutlineRunsOnceASecondUntilTheWindowIsTakenOff) {
    MakeTwoPlyMelange();
    EXPECT_EQ(form_->Timer1->interval(), 1000);
    EXPECT_TRUE(form_->Timer1->isActive());
    form_->sbWindow->click();
    form_->WindowMouseDown(2, 3);
    form_->WindowMouseDown(9, 12);
    ASSERT_EQ(form_->Window, QRect(QPoint(2, 2), QPoint(9, 11)));
    const QImage first = form_->PartImage->grab().toImage();
    form_->Timer1Timer();
    const QImage second = form_->PartImage->grab().toImage();
    EXPECT_NE(first, second);
    // Only the outline runs: the cells inside and the strip outside stay.
    const QRect outline(2 * 8, 2 * 8, 8 * 8, 10 * 8);
    EXPECT_EQ(first.copy(outline.adjusted(1, 1, -1, -1)),
              second.copy(outline.adjusted(1, 1, -1, -1)));
    EXPECT_EQ(first.copy(0, 200, 800, 400), second.copy(0, 200, 800, 400));
    for (int i = 1; i < 8; ++i)
        form_->Timer1Timer();
    EXPECT_EQ(form_->PartImage->grab().toImage(), first);
    // The window tool switched off takes the window and its outline away.
    form_->sbWindow->click();
    const QImage bare = form_->PartImage->grab().toImage();
    EXPECT_NE(bare.copy(outline), first.copy(outline));
    form_->Timer1Timer();
    EXPECT_EQ(form_->PartImage->grab().toImage(), bare);
}

TEST_F(YarnDesignTest, WindowMoveAndCopyEditTheStrip) {
    MakeTwoPlyMelange();
    const int top = form_->CoreTop;
    form_->sbWindow->click();
    ASSERT_EQ(form_->ToolMode, 1);
    // Corners (5, row top+10) and (2, row top+3), rows counted from 1.
    form_->WindowMouseDown(5, top + 10);
    form_->WindowMouseDown(2, top + 3);
    EXPECT_EQ(form_->Window, QRect(QPoint(2, top + 2), QPoint(5, top + 9)));
    EXPECT_TRUE(form_->sbMove->isEnabled());

    // A pending move is undone by switching the window tool off.
    const QImage before = form_->PartBitmap.copy();
    form_->sbMove->click();
    form_->MoveCopyMouseMove(300, top + 20);
    EXPECT_NE(form_->PartBitmap, before);
    form_->sbWindow->click();
    EXPECT_EQ(form_->PartBitmap, before);
    EXPECT_EQ(form_->ToolMode, 0);
    EXPECT_FALSE(form_->sbMove->isEnabled());

    // Move a 4 x 8 window to column 0: the piece lands flush at 0, its
    // source empties and the window follows it.
    form_->sbWindow->click();
    form_->WindowMouseDown(100, top + 1);
    form_->WindowMouseDown(103, top + 8);
    const QImage piece = form_->PartBitmap.copy(form_->Window);
    form_->sbMove->click();
    form_->MoveCopyMouseDown(0, top + 4);
    EXPECT_EQ(form_->ToolMode, 0);
    EXPECT_EQ(form_->Window.topLeft().x(), 0);
    EXPECT_EQ(form_->PartBitmap.copy(form_->Window).convertToFormat(QImage::Format_RGB32),
              piece.convertToFormat(QImage::Format_RGB32));
    for (int y = top; y < top + 8; ++y)
        for (int x = 100; x < 104; ++x)
            EXPECT_EQ(form_->PartBitmap.constScanLine(y)[x], 1);

    // Copy stamps a copy at every press; the window stays where it was.
    const QRect window = form_->Window;
    form_->sbCopy->click();
    for (const int c : {200, 300, 400})
        form_->MoveCopyMouseDown(c, top + 4);
    EXPECT_EQ(form_->ToolMode, 3);
    EXPECT_EQ(form_->Window, window);
    for (const int c : {200, 300, 400})
        EXPECT_EQ(form_->PartBitmap.copy(QRect(c - 2, window.top(), 4, 8))
                      .convertToFormat(QImage::Format_RGB32),
                  piece.convertToFormat(QImage::Format_RGB32))
            << c;
}

TEST_F(YarnDesignTest, ADyedYarnIsShownAsStoredAndSavesWhiteAsEmpty) {
    // 1200 x 60 dyed pixels, blue, one white.
    TYarnData dyed;
    dyed.Dpi = 160;
    dyed.StripWidth = 1200;
    dyed.StripHeight = 60;
    dyed.CoreThickness = 20;
    dyed.Dyed = 1;
    dyed.Infor.PlyCount = 1;
    dyed.Infor.TwistZ = 1;
    for (int i = 0; i < 1200 * 60; ++i) {
        const uint16_t v = i == 5 ? uint16_t(0x8000) : uint16_t(0x001F);
        dyed.Pixels.push_back(uint8_t(v & 0xFF));
        dyed.Pixels.push_back(uint8_t(v >> 8));
    }
    const QString path = folder_ + "/dyed.yan";
    ASSERT_EQ(dyed.SaveToFile(path), 0u);
    form_->FileRead(path);
    EXPECT_EQ(form_->ImageDepth, 16);
    EXPECT_EQ(form_->PartBitmap.width(), 1200);
    EXPECT_TRUE(form_->ScrollBar->isEnabled());
    EXPECT_EQ(form_->ScrollBar->maximum(), 400);
    EXPECT_FALSE(form_->MakeButton->isEnabled());
    EXPECT_TRUE(form_->rzrdobtnTwistZ->isChecked());
    const auto at = [this](int x, int y) {
        return reinterpret_cast<const uint16_t*>(form_->PartBitmap.constScanLine(y))[x];
    };
    EXPECT_EQ(at(0, 9), 0x7FFF);
    EXPECT_EQ(at(0, 10), 0x001F);
    EXPECT_EQ(at(5, 10), 0x7FFF); // the empty pixel shows white
    EXPECT_EQ(at(0, 69), 0x001F);
    EXPECT_EQ(at(0, 70), 0x7FFF);
    EXPECT_TRUE(YarnTableForm->rztbSave->isEnabled());

    // Saved again, white is stored as empty.
    form_->OverwriteYarn(path);
    TYarnData back;
    ASSERT_EQ(back.LoadFromFile(path), 0u);
    ASSERT_EQ(back.StripHeight, 80);
    const auto stored = [&back](int x, int y) {
        const size_t i = (size_t(y) * 1200 + size_t(x)) * 2;
        return uint16_t(back.Pixels[i] | back.Pixels[i + 1] << 8);
    };
    EXPECT_EQ(stored(0, 0), 0x8000);
    EXPECT_EQ(stored(5, 10), 0x8000);
    EXPECT_EQ(stored(0, 10), 0x001F);
    // Delete returns to an empty 8-bit strip with the yarn controls.
    form_->rzbtnDeleteClick();
    EXPECT_EQ(form_->ImageDepth, 8);
    EXPECT_TRUE(form_->MakeButton->isEnabled());
}

TEST(YarnDesignModeTest, TheModesOpenThroughTheMainWindowsEntryAndOtherModesPassOn) {
    TestSandbox sandbox;
    sandbox.LoadFolders();
    QDir().mkpath(YarnDir);
    TFramePlugIns& plugIns = FramePlugIns();
    const TFramePlugIns saved = plugIns;
    int otherMode = 0;
    plugIns.OpenModeWindows = [&otherMode](int mode, QWidget*) { otherMode = mode; };
    plugIns.FreeModeWindows = nullptr;
    QWidget designer;
    plugIns.ModeWindow = [&designer](int mode) { return mode == 3 ? &designer : nullptr; };
    RegisterYarnDesign();
    plugIns.OpenModeWindows(1, nullptr);
    EXPECT_TRUE(YarnDesignForm && YarnDesignForm->isVisible());
    EXPECT_EQ(plugIns.ModeWindow(1), YarnDesignForm);
    plugIns.FreeModeWindows(1);
    EXPECT_EQ(YarnDesignForm, nullptr);
    EXPECT_EQ(YarnTableForm, nullptr);
    plugIns.OpenModeWindows(3, nullptr);
    EXPECT_EQ(otherMode, 3);
    EXPECT_EQ(plugIns.ModeWindow(3), &designer);
    plugIns.FreeModeWindows(3); // nothing of its own to free: no crash
    plugIns = saved;
}
