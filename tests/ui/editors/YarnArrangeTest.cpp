#include "YarnArrange_F.h"

#include "../design/DesignTestSupport.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DyeGrid.h"
#include "FormPlace.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "PColorGrid.h"
#include "PHLS.h"
#include "StringTable.h"
#include "TPSelectImage.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "YarnAccount_F.h"
#include "YarnArrangeMode.h"
#include "YarnArrangeRows.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// The twill of the design tests (slot 0 red warp, slot 1 blue weft, 3 ends
// and 3 picks at 40 per inch), woven, with the editor of mode 1 open on it.
class YarnArrangeTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=106\n48=All slots are in use.\n"
                         "[Common]\nLength=60\n22=Delete\n32=Repeat\n33=Mode\n37=Length\n",
                         "[YarnArrange]\nLength=19\n0=Yarn Arrangement\n5=Yarns\n13=Background\n"
                         "15=Other kind\n[YarnAccount]\nLength=6\n0=Yarn Consumption\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/yarns";
        QDir().mkpath(folder_);

        design_ = NewSmallDesign(60, 48);
        ASSERT_TRUE(design_->plan);
        design_->palette->SetNormal(2, 0, 160, 0);
        design_->displayUnit = uInch;
        MakeTwillDesign(*design_);
        for (TYarnChoice& slot : design_->plan->yarnArrange->Slots)
            if (slot.HasYarn()) slot.FullDensity = 40.0; // 160 dpi / 4 pixels
        design_->Reweave();
        ASSERT_TRUE(design_->plan->IsWoven());
        Open();
    }
    void TearDown() override {
        CloseYarnArrangeMode();
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    void Open() {
        ASSERT_TRUE(OpenYarnArrangeMode(design_.get(), nullptr));
        form_ = YarnArrangeForm;
        form_->ChosenPaletteEntry = [this] { return chosenEntry_; };
        form_->SetPaletteChoice = [this](int entry) { chosenEntry_ = entry; };
        form_->ChooseYarnFile = [this] { return nextFile_; };
        userinput::ShowActive(form_);
    }

    // A yarn file of one colour, `thickness` pixels across.
    QString WriteYarn(const QString& name, const TColorData& colour, int thickness = 4) {
        auto yarn = testdesign::MakeYarn(8, thickness, thickness, thickness, {colour});
        const QString path = folder_ + "/" + name;
        EXPECT_EQ(yarn->SaveToFile(path), 0u);
        return path;
    }
    // A dyed yarn of grey pixels at 5-bit level `level`, one pixel empty.
    QString WriteDyedYarn(const QString& name, int level) {
        TYarnData yarn;
        yarn.Dpi = 160;
        yarn.StripWidth = 4;
        yarn.StripHeight = 4;
        yarn.CoreThickness = 4;
        yarn.Thickness = 4;
        yarn.Dyed = 1;
        yarn.Infor.PlyCount = 1;
        yarn.Infor.Colors = {Colour(128, 128, 128)};
        const uint16_t grey = uint16_t(level << 10 | level << 5 | level);
        for (int i = 0; i < 16; ++i) {
            const uint16_t v = i == 0 ? 0x8000 : grey;
            yarn.Pixels.push_back(uint8_t(v & 0xFF));
            yarn.Pixels.push_back(uint8_t(v >> 8));
        }
        const QString path = folder_ + "/" + name;
        EXPECT_EQ(yarn.SaveToFile(path), 0u);
        return path;
    }

    static QPoint SlotPoint(int slot) { return QPoint(slot * TDyeGrid::kColumnPitch + 10, 10); }
    // A click on a cell of the rows grid, where the user clicks.
    void ClickCell(int column, int row) {
        QTableWidget* grid = form_->ArrayGrid;
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        // The click lands on what is there: a cell editor open on the cell
        // takes it, and the grid sees none.
        QWidget* target = grid->viewport()->childAt(at);
        if (target == nullptr) target = grid->viewport();
        userinput::ClickAt(target, target->mapFrom(grid->viewport(), at));
    }
    // The colour the grid paints a cell in, away from its text, under a
    // cell editor that may be open on it.
    QColor CellColour(int column, int row) {
        QTableWidget* grid = form_->ArrayGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QImage picture(grid->viewport()->size(), QImage::Format_RGB32);
        grid->viewport()->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return picture.pixelColor(cell.topLeft() + QPoint(3, 3));
    }
    // Keys typed where the focus is, then Enter; the grid commits the cell
    // right after the key.
    void TypeAndEnter(const QString& text) {
        userinput::Type(text);
        userinput::Press(Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void TypeInCell(int column, int row, const QString& text) {
        ClickCell(column, row);
        TypeAndEnter(text);
    }
    TYarnArrange& Arrange() { return *design_->plan->yarnArrange; }
    std::vector<uint16_t> Fabric() { return Pixels(*design_->iMainImage->Bitmap); }
    // Pixels of the fabric whose red field is above its blue field.
    int ReddishPixels() {
        int count = 0;
        for (uint16_t p : Fabric())
            if (((p >> 10) & 0x1F) > (p & 0x1F) + 4) ++count;
        return count;
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    QString folder_;
    std::unique_ptr<TMainImageForm> design_;
    TYarnArrangeForm* form_ = nullptr;
    int chosenEntry_ = 5;
    QString nextFile_;
};

} // namespace

// ---------------------------------------------------------------- the window and its state

TEST_F(YarnArrangeTest, OpeningShowsTheWarpRowsAndClosingSetsTheReadyFlags) {
    EXPECT_EQ(form_->Side, kWarpSide);
    EXPECT_EQ(form_->NextColorIndex, 2);
    EXPECT_EQ(form_->InputMode, 0);
    EXPECT_EQ(Arrange().WarpReady, 0); // cleared while the editor is open
    EXPECT_EQ(form_->CellText(1, 1), "1");
    EXPECT_EQ(form_->CellText(4, 1), "3");
    EXPECT_EQ(form_->CellText(5, 1), "40.00");
    EXPECT_TRUE(form_->IsStripInUse(1));
    EXPECT_TRUE(form_->IsStripInUse(9));
    EXPECT_FALSE(form_->IsStripInUse(2));
    EXPECT_EQ(form_->ColorGrid[0]->ColorCount(), 1);
    EXPECT_TRUE(form_->miDyeNew->isEnabled());
    EXPECT_EQ(form_->StatusPanels[1]->text(),
              "Length -> 0.07"); // 3 / 40 = 0.07499...: binary, as printed
    EXPECT_EQ(form_->StatusPanels[2]->text(), "Yarns -> 3");

    form_->rbLength->click();
    form_->move(-40, -5);
    CloseYarnArrangeMode();
    EXPECT_EQ(Arrange().WarpReady, 1);
    EXPECT_EQ(Arrange().WeftReady, 1);
    TIniFile ini(ModuleConfigDir + "/Main.ini");
    EXPECT_EQ(ini.ReadInteger("YanrArrangeForm", "FormLeft", 0), 10);
    EXPECT_EQ(ini.ReadInteger("YanrArrangeForm", "FormTop", 0), 10);
    EXPECT_EQ(ini.ReadInteger("YarnArray", "InputMode", 0), 1);
}

TEST(FormPlaceTest, UnusableCornersAndSizesTakeTheDefaults) {
    TestSandbox sandbox;
    const QString path = sandbox.Root() + "/Main.ini";
    WriteTestFile(path, "[A]\nFormLeft=-300\nFormTop=99999\nFormWidth=-5\nFormHeight=400\n"
                        "[B]\nFormLeft=1599\nFormTop=0\nFormWidth=1601\nFormHeight=0\n");
    const TIniFile ini(path);
    const QSize screen(1600, 1000);
    const FormPlace defaults{4, 300, 750, 335};
    const FormPlace a = ReadFormPlace(ini, "A", defaults, screen);
    EXPECT_EQ(QRect(a.Left, a.Top, a.Width, a.Height), QRect(4, 300, 750, 400));
    const FormPlace b = ReadFormPlace(ini, "B", defaults, screen);
    EXPECT_EQ(QRect(b.Left, b.Top, b.Width, b.Height), QRect(1599, 0, 750, 335));
    const FormPlace missing = ReadFormPlace(ini, "C", defaults, screen);
    EXPECT_EQ(QRect(missing.Left, missing.Top, missing.Width, missing.Height),
              QRect(4, 300, 750, 335));
    // A place without sizes reads none; negative corners are written as 10.
    EXPECT_EQ(ReadFormPlace(ini, "B", FormPlace{7, 8}, screen).Width, 0);
    TIniFile out(path);
    WriteFormPlace(out, "D", FormPlace{-3, -1, 0, 0});
    EXPECT_EQ(out.ReadInteger("D", "FormLeft", 0), 10);
    EXPECT_EQ(out.ReadInteger("D", "FormTop", 0), 10);
    EXPECT_FALSE(out.ValueExists("D", "FormWidth"));
}

TEST_F(YarnArrangeTest, MainIniPlacesTheWindowsAndChoosesTheInputMode) {
    CloseYarnArrangeMode();
    WriteTestFile(ModuleConfigDir + "/Main.ini",
                  "[YanrArrangeForm]\nFormLeft=-300\nFormTop=40\n"
                  "[YarnArray]\nInputMode=7\n[YarnAccount]\nFormLeft=-1\nFormTop=20\n");
    Open();
    EXPECT_EQ(form_->pos(), QPoint(4, 40));
    EXPECT_EQ(form_->InputMode, 1);
    EXPECT_TRUE(form_->rbLength->isChecked());
    EXPECT_GE(YarnAccountForm->x(), 0);
    EXPECT_EQ(YarnAccountForm->y(), 20);
}

// ---------------------------------------------------------------- drop, change, dye

TEST_F(YarnArrangeTest, ADropOnAnEmptySlotFillsTheLowestFreeSlotAndUndoEmptiesIt) {
    const QString green = WriteYarn("green.yan", Colour(0, 160, 0), 8);
    form_->DropYarnFile(green, SlotPoint(6));
    ASSERT_TRUE(Arrange().Slots[2].HasYarn());
    EXPECT_FALSE(Arrange().Slots[6].HasYarn());
    EXPECT_EQ(Arrange().Slots[2].FullDensity, 20.0); // 160 / 8
    // The yarn's one colour took palette entry 2, the next new colour takes 3.
    EXPECT_EQ((*Arrange().Slots[2].Colorways[0])[0].ColorNumber, 2);
    EXPECT_EQ(form_->NextColorIndex, 3);
    EXPECT_TRUE(form_->IsStripInUse(17));

    // The new yarn's code starts a warp row: 40 threads at 20 per inch.
    TypeInCell(1, 2, "17");
    ASSERT_EQ(Arrange().RowCount(kWarpSide), 2);
    TypeInCell(4, 2, "40");
    EXPECT_EQ(form_->CellText(3, 2), "2.00");

    // One Ctrl+Z per action: threads, row, then the whole load.
    for (int i = 0; i < 3; ++i)
        form_->UndoRedo(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(Arrange().Slots[2].HasYarn());
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 1);
    EXPECT_FALSE(form_->IsStripInUse(17));
    form_->UndoRedo(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(Arrange().Slots[2].HasYarn());
    EXPECT_TRUE(form_->IsStripInUse(17));
    EXPECT_EQ(form_->ColorGrid[16]->ColorCount(), 1);
}

TEST_F(YarnArrangeTest, AnUnreadableYarnFileChangesNothingAndSaysSo) {
    WriteTestFile(folder_ + "/cut.yan", QByteArray("QYAN", 4));
    const int undoBefore = Arrange().CanUndo();
    form_->DropYarnFile(folder_ + "/cut.yan", SlotPoint(3)); // empty slot
    form_->DropYarnFile(folder_ + "/cut.yan", SlotPoint(0)); // occupied slot
    nextFile_ = folder_ + "/cut.yan";
    form_->DyeGrid->SetCol(1);
    form_->miDyeChangeClick();
    EXPECT_EQ(TestPrompter().shown().size(), 3u);
    EXPECT_EQ(Arrange().YarnCount, 2);
    EXPECT_FALSE(Arrange().Slots[2].HasYarn());
    ASSERT_TRUE(Arrange().Slots[0].HasYarn());
    EXPECT_EQ(Arrange().Slots[0].Yarn->StripHeight, 4);
    EXPECT_EQ(Arrange().CanUndo(), undoBefore);
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 1);
    // A point on no slot cell does nothing at all.
    form_->DropYarnFile(WriteYarn("g.yan", Colour(0, 255, 0)), QPoint(105, 10));
    EXPECT_EQ(Arrange().YarnCount, 2);
}

TEST_F(YarnArrangeTest, ChangingASlotsYarnRecomputesItsRowsAndReweaves) {
    const std::vector<uint16_t> before = Fabric();
    // A thicker red yarn for slot 0: 160 / 8 = 20 per inch; Yarns mode keeps
    // the 3 threads and the width follows.
    nextFile_ = WriteYarn("thick.yan", Colour(255, 0, 0), 8);
    form_->DyeGrid->SetCol(0);
    form_->miDyeChangeClick();
    const YarnArrayRow& row = *Arrange().GetRow(0, kWarpSide);
    EXPECT_EQ(row.DensityPerInch, 20.0);
    EXPECT_EQ(row.ThreadCount, 3);
    EXPECT_DOUBLE_EQ(row.StripeWidth, 0.15);
    EXPECT_EQ((*Arrange().Slots[0].Colorways[0])[0].ColorNumber, 3); // kept, same colour count
    EXPECT_NE(Fabric(), before);
    EXPECT_EQ(design_->yarnsChanged, 0); // woven again

    // One step: the old yarn and its rows come back.
    form_->Undo();
    EXPECT_EQ(Arrange().Slots[0].Yarn->StripHeight, 4);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->DensityPerInch, 40.0);
    EXPECT_EQ(Fabric(), before);

    // A dyed yarn cannot take the place of a coloured one.
    nextFile_ = WriteDyedYarn("dyed.yan", 16);
    form_->miDyeChangeClick();
    EXPECT_EQ(TestPrompter().shown().back().text, "Other kind");
    EXPECT_FALSE(Arrange().Slots[0].Yarn->Dyed);
}

TEST_F(YarnArrangeTest, TheDyePickerShiftsTheDyedYarnsPictureByChosenMinusMean) {
    form_->DropYarnFile(WriteDyedYarn("dyed.yan", 16), SlotPoint(2));
    ASSERT_TRUE(Arrange().Slots[2].HasYarn());
    const uint32_t mean = form_->DyeSourceMean[2];
    EXPECT_EQ(mean, 0x848484u);
    EXPECT_TRUE(form_->Panel16[2]->isVisibleTo(form_));
    EXPECT_EQ(form_->PHLS[2]->Color(), mean);
    EXPECT_TRUE(form_->IsStripInUse(17));
    EXPECT_FALSE(form_->IsStripInUse(18)); // a dyed yarn has colourway 0 only

    form_->PHLS[2]->SetColor(0xFFFFFF);
    const TYarnData& yarn = *Arrange().Slots[2].Yarn;
    const uint16_t empty = uint16_t(yarn.Pixels[0] | yarn.Pixels[1] << 8);
    const uint16_t dyed = uint16_t(yarn.Pixels[2] | yarn.Pixels[3] << 8);
    EXPECT_EQ(empty, 0x8000);
    EXPECT_EQ(dyed, 0x7FFF);
    EXPECT_EQ(Arrange().Slots[2].DyeColor, 0xFFFFFF);
}

// Showing a dyed slot sets its picker to the yarn's mean colour, which dyes
// nothing: the editor opened on a saved design leaves it unchanged (closing
// it asked to save a design nobody had changed), while a colour the designer
// picks changes it.
TEST_F(YarnArrangeTest, ShowingADyedSlotChangesNothingButAPickedColourDoes) {
    form_->DropYarnFile(WriteDyedYarn("dyed.yan", 16), SlotPoint(2));
    ASSERT_TRUE(Arrange().Slots[2].HasYarn());
    design_->SetModified(false); // as saving leaves it
    TPHLS* picker = form_->PHLS[2];
    userinput::ClickAt(picker, QPoint(picker->width() / 2, picker->height() / 4));
    EXPECT_NE(Arrange().Slots[2].DyeColor, 0x848484);
    EXPECT_TRUE(design_->Modified());

    design_->SetModified(false);
    const std::vector<uint8_t> pixels = Arrange().Slots[2].Yarn->Pixels;
    CloseYarnArrangeMode();
    Open();
    EXPECT_EQ(form_->PHLS[2]->Color(), form_->DyeSourceMean[2]);
    EXPECT_EQ(Arrange().Slots[2].Yarn->Pixels, pixels);
    EXPECT_FALSE(design_->Modified());
    CloseYarnArrangeMode();
    EXPECT_FALSE(design_->Modified());
}

// ---------------------------------------------------------------- rows, undo, the fabric

// Qt's warnings while a story runs.
static QStringList g_warnings;
static void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) g_warnings << message;
}

// Rows are typed as in a spreadsheet: a click on the empty row, then the
// code, the threads, the density and the repeat, each with Enter and no
// further click; the repeat's Enter goes on to the next row's code.
TEST_F(YarnArrangeTest, ARowIsTypedCellAfterCellWithEnterAlone) {
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    ClickCell(1, 2); // the empty row after the last
    TypeAndEnter("9");
    ASSERT_EQ(Arrange().RowCount(kWarpSide), 2);
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->YarnCode, 9);
    EXPECT_EQ(form_->ArrayGrid->currentColumn(), 4);
    TypeAndEnter("12");
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->ThreadCount, 12);
    EXPECT_EQ(form_->ArrayGrid->currentColumn(), 5);
    TypeAndEnter("20");
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->DensityPerInch, 20.0);
    EXPECT_EQ(form_->CellText(3, 2), "0.60");
    TypeAndEnter("2");
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->RepeatCount, 2);
    EXPECT_EQ(form_->ArrayGrid->currentRow(), 3);
    EXPECT_EQ(form_->ArrayGrid->currentColumn(), 1);
    TypeAndEnter("1");
    ASSERT_EQ(Arrange().RowCount(kWarpSide), 3);
    EXPECT_EQ(Arrange().GetRow(2, kWarpSide)->YarnCode, 1);
    EXPECT_EQ(form_->CellText(1, 3), "1");
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.filter("closeEditor").isEmpty()) << g_warnings.join('\n').toStdString();
}

TEST_F(YarnArrangeTest, TabMovesOnAsEnterDoes) {
    ClickCell(1, 2);
    userinput::Type("9");
    userinput::Press(Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(Arrange().RowCount(kWarpSide), 2);
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->YarnCode, 9);
    EXPECT_EQ(form_->ArrayGrid->currentColumn(), 4);
    userinput::Type("12");
    userinput::Press(Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->ThreadCount, 12);
    EXPECT_EQ(form_->ArrayGrid->currentColumn(), 5);
}

TEST_F(YarnArrangeTest, TypedRowsRecalculateBothWays) {
    TypeInCell(5, 1, "20"); // density 20: Yarns keeps 3 threads
    EXPECT_EQ(form_->CellText(3, 1), "0.15");
    TypeInCell(4, 1, "40");
    EXPECT_EQ(form_->CellText(3, 1), "2.00");
    TypeInCell(5, 1, "10");
    EXPECT_EQ(form_->CellText(3, 1), "4.00");
    EXPECT_EQ(form_->CellText(4, 1), "40");
    // Length mode keeps the width: 4 inches at 12.5 per inch is 50 threads.
    form_->rbLength->click();
    TypeInCell(5, 1, "12.5");
    EXPECT_EQ(form_->CellText(4, 1), "50");
    EXPECT_EQ(form_->CellText(3, 1), "4.00");
    // A density of 0 or no number is not taken and the editor stays open.
    TypeInCell(5, 1, "0");
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->DensityPerInch, 12.5);
    // Codes that are no number, out of range, or of a colourway not in use
    // are refused and the cell is emptied.
    for (const char* code : {"x", "0", "65", "2"}) {
        TypeInCell(1, 2, code);
        EXPECT_EQ(Arrange().RowCount(kWarpSide), 1) << code;
    }
    // Centimetres: 2.54 cm typed is an inch.
    design_->displayUnit = uCm;
    TypeInCell(3, 1, "2.54");
    EXPECT_NEAR(Arrange().GetRow(0, kWarpSide)->StripeWidth, 1.0, 1e-6);
    EXPECT_EQ(form_->CellText(3, 1), "2.54");
}

TEST_F(YarnArrangeTest, AWarpStripesNewYarnReweavesTheFabricAndUndoRedoFollow) {
    const std::vector<uint16_t> red = Fabric();
    ASSERT_GT(ReddishPixels(), 0);
    // The warp takes the blue yarn (code 9): no red is left in the fabric.
    TypeInCell(1, 1, "9");
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 9);
    EXPECT_EQ(ReddishPixels(), 0);
    // Woven with both sides complete, so both are marked ready; a side that
    // stops being complete loses its mark.
    EXPECT_EQ(Arrange().WarpReady, 1);
    EXPECT_EQ(Arrange().WeftReady, 1);
    const std::vector<uint16_t> blue = Fabric();

    // A wider stripe of the blue yarn changes the fabric again.
    TypeInCell(4, 1, "6");
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->ThreadCount, 6);

    form_->Undo();
    EXPECT_EQ(Fabric(), blue);
    form_->Undo();
    EXPECT_EQ(Fabric(), red);
    form_->Redo();
    EXPECT_EQ(Fabric(), blue);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 9);

    userinput::ClickOn(form_->sbArrayInsert);
    ClickCell(3, 1); // an empty row before row 1: the warp is not complete
    EXPECT_EQ(Arrange().WarpReady, 0);
    EXPECT_EQ(Arrange().WeftReady, 1);
    EXPECT_EQ(Fabric(), blue); // not woven again
}

TEST_F(YarnArrangeTest, AnUndoOfTheOtherSideFirstShowsThatSide) {
    TypeInCell(6, 1, "2"); // warp repeat
    form_->sbWeft->click();
    ASSERT_EQ(form_->Side, kWeftSide);
    form_->Undo();
    EXPECT_EQ(form_->Side, kWarpSide);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->RepeatCount, 2);
    form_->Undo();
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->RepeatCount, 1);
    // An empty list does nothing and shows nothing.
    form_->Undo();
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(YarnArrangeTest, SelectedRowsChangeTogetherInOneStep) {
    Arrange().Rows[0] = {Row(1, 3, 40), Row(9, 3, 40), Row(1, 3, 40)};
    form_->rzchkbxSucker->click();
    form_->sbWarp->click();
    form_->sbWarp->click(); // the warp shown again, now with the seersucker column
    ASSERT_EQ(form_->ArrayGrid->columnCount(), 8);
    ClickCell(0, 1);
    ClickCell(0, 3);
    EXPECT_TRUE(form_->IsRowSelected(1));
    EXPECT_FALSE(form_->IsRowSelected(2));
    ClickCell(7, 3);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->SuckerStripe, 1);
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->SuckerStripe, 0);
    EXPECT_EQ(Arrange().GetRow(2, kWarpSide)->SuckerStripe, 1);
    // A density typed on a selected row goes to every selected row.
    TypeInCell(5, 3, "20");
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->DensityPerInch, 20.0);
    EXPECT_EQ(Arrange().GetRow(1, kWarpSide)->DensityPerInch, 40.0);
    form_->Undo();
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->DensityPerInch, 40.0);
    EXPECT_EQ(Arrange().GetRow(2, kWarpSide)->SuckerStripe, 1);
    form_->Undo();
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->SuckerStripe, 0);
    EXPECT_EQ(Arrange().GetRow(2, kWarpSide)->SuckerStripe, 0);
}

TEST_F(YarnArrangeTest, ModeClicksInsertAndDeleteAndTheirUndo) {
    Arrange().Rows[0] = {Row(1, 3, 40), Row(9, 3, 40)};
    form_->sbWarp->click();
    form_->sbWarp->click();
    std::vector<QString> modes;
    for (int i = 0; i < 3; ++i) {
        ClickCell(2, 2);
        modes.push_back(form_->CellText(2, 2));
    }
    EXPECT_EQ(modes, (std::vector<QString>{"Reverse", "Center", "Normal"}));
    // Insert: the next click on a row puts an empty row before it.
    userinput::ClickOn(form_->sbArrayInsert);
    ClickCell(3, 1);
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 3);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 0);
    EXPECT_EQ(form_->InsertedRow, 1);
    EXPECT_FALSE(form_->sbArrayInsert->isChecked());
    TypeInCell(1, 1, "9");
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 9);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->DensityPerInch, 40.0);
    EXPECT_EQ(form_->InsertedRow, -1);
    userinput::ClickOn(form_->sbArrayDelete);
    ClickCell(3, 3);
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 2);
    // The row that moved up under the pointer opens no editor.
    EXPECT_EQ(userinput::Focused(), form_->ArrayGrid);
    form_->Undo(); // the delete
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 3);
    form_->Undo(); // the code
    form_->Undo(); // the insert
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 2);
    EXPECT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 1);
}

// A row inserted with a click on a Yarn cell takes the code typed next,
// on either side, and the fabric can be woven again. Until then its Yarn
// cell shows the designer which row keeps the side from weaving.
TEST_F(YarnArrangeTest, AnInsertedRowTakesTheTypedCodeOnBothSides) {
    const QColor plain = CellColour(1, 1);
    for (const int side : {kWarpSide, kWeftSide}) {
        SCOPED_TRACE(side == kWarpSide ? "warp" : "weft");
        if (form_->Side != side) userinput::ClickOn(form_->sbWeft); // the warp shows first
        ASSERT_EQ(form_->Side, side);
        const YarnArrayRow before = *Arrange().GetRow(0, side);
        userinput::ClickOn(form_->sbArrayInsert);
        ClickCell(1, 1); // the new row comes before row 1, its editor open
        ASSERT_EQ(Arrange().RowCount(side), 2);
        EXPECT_EQ(Arrange().GetRow(0, side)->YarnCode, 0);
        EXPECT_FALSE(design_->plan->IsReady());
        const QColor marked = CellColour(1, 1);
        EXPECT_GT(marked.red(), marked.blue() + 40);
        EXPECT_EQ(CellColour(1, 2), plain);

        ClickCell(1, 1); // the user clicks into the new row's Yarn cell
        TypeAndEnter("9");
        TypeAndEnter("6"); // its threads
        const YarnArrayRow& inserted = *Arrange().GetRow(0, side);
        EXPECT_EQ(inserted.YarnCode, 9);
        EXPECT_EQ(inserted.ThreadCount, 6);
        EXPECT_EQ(inserted.DensityPerInch, 40.0);
        const YarnArrayRow& moved = *Arrange().GetRow(1, side);
        EXPECT_EQ(moved.YarnCode, before.YarnCode);
        EXPECT_EQ(moved.ThreadCount, before.ThreadCount);
        EXPECT_EQ(CellColour(1, 1), plain);
        // Both sides complete: the design is woven again and can be woven.
        EXPECT_TRUE(design_->plan->IsWoven());
    }
    CloseYarnArrangeMode();
    EXPECT_TRUE(design_->plan->IsReady());
}

// A colourway deleted under a row leaves a code that names no yarn: the
// row's Yarn cell shows it.
TEST_F(YarnArrangeTest, ARowWhoseColourwayIsDeletedIsMarked) {
    const QColor plain = CellColour(1, 1);
    form_->ColorGridMouseDown(2, Qt::LeftButton, Qt::NoModifier, 5, 5); // colourway 2 of slot 0
    TypeInCell(1, 1, "2");
    ASSERT_EQ(Arrange().GetRow(0, kWarpSide)->YarnCode, 2);
    EXPECT_EQ(CellColour(1, 1), plain);
    form_->ColorGridMouseDown(2, Qt::RightButton, Qt::NoModifier, 5, 5);
    form_->popupmenuColorGrid->close();
    form_->miColorGridDeleteClick();
    ASSERT_FALSE(Arrange().Slots[0].HasColorway(1));
    const QColor marked = CellColour(1, 1);
    EXPECT_GT(marked.red(), marked.blue() + 40);
}

TEST_F(YarnArrangeTest, ColourwaysTakeFreshEntriesAndNeverTheBackground) {
    // A click on a free strip of slot 0 makes colourway 1 with entry 2.
    form_->ColorGridMouseDown(2, Qt::LeftButton, Qt::NoModifier, 5, 5);
    ASSERT_TRUE(Arrange().Slots[0].HasColorway(1));
    EXPECT_EQ((*Arrange().Slots[0].Colorways[1])[0].ColorNumber, 2);
    EXPECT_EQ(form_->ColorGrid[1]->CellColor(0), design_->palette->GetCOLORREF(2));
    // The background entry is refused with a message; entry 2 stands in.
    chosenEntry_ = 1;
    form_->ColorGridMouseDown(1, Qt::LeftButton, Qt::NoModifier, 5, 5);
    EXPECT_EQ(TestPrompter().shown().back().text, "Background");
    EXPECT_EQ(chosenEntry_, 2);
    EXPECT_EQ((*Arrange().Slots[0].Colorways[0])[0].ColorNumber, 2);
    form_->Undo();
    EXPECT_EQ((*Arrange().Slots[0].Colorways[0])[0].ColorNumber, 3);
    form_->Redo();
    EXPECT_EQ((*Arrange().Slots[0].Colorways[0])[0].ColorNumber, 2);
    form_->Undo();
    form_->Undo(); // the new colourway
    EXPECT_FALSE(Arrange().Slots[0].HasColorway(1));
    EXPECT_EQ(form_->ColorGrid[1]->CellColor(0), form_->ColorGrid[1]->BackColor());

    // The design window tells of an edited palette entry through its hook.
    design_->palette->SetNormal(3, 10, 20, 30);
    ASSERT_TRUE(design_->onColorsApplied);
    design_->onColorsApplied(0, 0, 0, 3);
    EXPECT_EQ(form_->ColorGrid[0]->CellColor(0), design_->palette->GetCOLORREF(3));
}

TEST_F(YarnArrangeTest, ASlotOutOfViewIsScrolledIn) {
    form_->ScrollSlotIntoView(7);
    EXPECT_EQ(form_->Panel1->x(), -318);
    EXPECT_EQ(form_->ScrollBarX->value(), 318);
    form_->ScrollSlotIntoView(5); // in view: nothing moves
    EXPECT_EQ(form_->Panel1->x(), -318);
    form_->ScrollSlotIntoView(0);
    EXPECT_EQ(form_->Panel1->x(), 0);
    EXPECT_EQ(form_->ScrollBarX->value(), 0);
}

TEST_F(YarnArrangeTest, DeletingASlotDropsItsRowsAndNewClearsEverything) {
    form_->DyeGrid->SetCol(0);
    form_->miDyeDeleteClick();
    EXPECT_FALSE(Arrange().Slots[0].HasYarn());
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 0);
    EXPECT_EQ(Arrange().RowCount(kWeftSide), 1);
    EXPECT_FALSE(design_->plan->IsWoven()); // the shown side is empty
    EXPECT_FALSE(form_->sbArrayNew->isEnabled());
    form_->Undo();
    EXPECT_TRUE(Arrange().Slots[0].HasYarn());
    EXPECT_EQ(Arrange().RowCount(kWarpSide), 1);

    form_->NextColorIndex = 40;
    form_->miDyeNewClick();
    EXPECT_EQ(Arrange().YarnCount, 0);
    EXPECT_EQ(Arrange().RowCount(kWeftSide), 0);
    EXPECT_FALSE(Arrange().CanUndo());
    EXPECT_FALSE(form_->miDyeDelete->isEnabled());
    EXPECT_EQ(form_->NextColorIndex, 40);
}

// ---------------------------------------------------------------- consumption table and mode

TEST_F(YarnArrangeTest, TheConsumptionTableFollowsTheArrangement) {
    form_->rzchkbxAccount->click();
    ASSERT_TRUE(YarnAccountForm->isVisible());
    EXPECT_EQ(YarnAccountForm->ShownCellText(1, 1, 0), "0.07");
    EXPECT_EQ(YarnAccountForm->ShownCellText(2, 1, 0), "3");
    EXPECT_EQ(YarnAccountForm->ShownCellText(0, 1, 1), "1");
    EXPECT_EQ(YarnAccountForm->ShownCellText(1, 1, 1), ""); // the weft uses slot B
    EXPECT_EQ(YarnAccountForm->ShownCellText(4, 1, 1), "0.07");
    EXPECT_EQ(YarnAccountForm->ThreadTotals[0][0]->text(), "3");
    EXPECT_EQ(YarnAccountForm->LengthTotals[0][1]->text(), "");
    TypeInCell(6, 1, "4"); // repeat 4
    EXPECT_EQ(YarnAccountForm->ThreadTotals[0][0]->text(), "12");
    design_->displayUnit = uCm;
    YarnArrangeUnitChanged();
    EXPECT_EQ(YarnAccountForm->LengthTotals[0][0]->text(), "0.76"); // 0.3 inch
    YarnAccountForm->close();
    EXPECT_FALSE(YarnAccountForm->isVisible());
    EXPECT_FALSE(form_->rzchkbxAccount->isChecked());
}

TEST_F(YarnArrangeTest, TheMainMenusModeOneEntryOpensAndClosesTheEditor) {
    CloseYarnArrangeMode();
    TFramePlugIns& plugIns = FramePlugIns();
    const TToolModeEntry saved = plugIns.ToolModes[1];
    RegisterYarnArrange();
    ASSERT_TRUE(plugIns.ToolModes[1].Open);
    EXPECT_TRUE(plugIns.ToolModes[1].Open(nullptr));
    EXPECT_NE(YarnArrangeForm, nullptr);
    EXPECT_NE(YarnAccountForm, nullptr);
    plugIns.ToolModes[1].Close();
    EXPECT_EQ(YarnArrangeForm, nullptr);
    EXPECT_EQ(YarnAccountForm, nullptr);
    plugIns.ToolModes[1] = saved;
}

namespace {

TEST_F(YarnArrangeTest, ClosingTheEditorDrawsTheBarsInWholeRepeatsAgain) {
    // While the editor is open its sides are not marked ready: the bar shows one pass.
    ASSERT_EQ(CurrentMainImageForm(), design_.get());
    ASSERT_EQ(design_->RedrawWarpBar(), 0u);
    const std::vector<uint16_t> onePass = Pixels(*design_->ImageWarp->Bitmap);
    CloseYarnArrangeMode();
    EXPECT_EQ(design_->plan->yarnArrange->WarpReady, 1);
    const std::vector<uint16_t> closed = Pixels(*design_->ImageWarp->Bitmap);
    EXPECT_NE(closed, onePass);
    ASSERT_EQ(design_->RedrawWarpBar(), 0u);
    EXPECT_EQ(Pixels(*design_->ImageWarp->Bitmap), closed);
}

} // namespace
