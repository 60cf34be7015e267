#include "../design/DesignTestSupport.h"
#include "../library/ControlEvents.h"

#include "Formats.h"
#include "NewProductData.h"
#include "OldProductData.h"
#include "PlanProductData.h"
#include "ProductDataSheet.h"
#include "ProductData_TypeC.h"
#include "ProductWeights.h"
#include "SheetPainting.h"
#include "Productdatactype.h"

#include "NumEdit.h"
#include "UserInput.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace designtest;

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

class ProductDataWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=31\n4=Exists\n30=Not written\n"
                         "[Common]\nLength=62\n7=OK\n8=Cancel\n58=Unit\n59=Cm\n61=Inch\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // A design whose warp is 2400 ends of one yarn over 40 inches and whose
    // weft is 700 picks at 50 per inch, both yarns Vor 30.
    std::unique_ptr<TMainImageForm> WeighedDesign() {
        auto window = NewSmallDesign(40, 30);
        TPlan& plan = *window->plan;
        for (int slot : {0, 1}) {
            auto yarn = MakeYarn(8, 4, Colour(255, 0, 0));
            yarn->Infor.CountValue = 30;
            SetSlot(plan, slot, std::move(yarn), 3 + slot);
        }
        plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 2400, 60)};
        plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 700, 50)};
        testdesign::SetPattern(plan, 3, 3, {1, 1, 0, 0, 1, 1, 1, 0, 1});
        testdesign::MarkReady(plan);
        window->FormActivate();
        return window;
    }

    static void ClickCell(TSheetGrid* grid, int column, int row) {
        Click(grid, grid->CellRect(column, row).center());
    }

    TestSandbox sandbox_;
    FakeHost host_;
    QMdiArea area_;
    QString folder_;
};

// ---------------------------------------------------------------- dialog B

// Dialog B filled in at the keyboard: each Enter computes what its field
// asks and moves on; no Enter closes the dialog.
TEST_F(ProductDataWindowsTest, DialogBWeighsTheYarnsAndOkStores) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    TNewProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    EXPECT_EQ(dialog.sgWarp->item(0, 0)->text(), QStringLiteral("A"));
    EXPECT_EQ(dialog.sgWarp->item(0, 1)->text(), QString::number(MakeYarnCode(0, 0)));
    EXPECT_EQ(dialog.sgWarp->item(0, 4)->text(), QStringLiteral("30"));
    // The weft density of the repeat fills a weft of 0.
    EXPECT_DOUBLE_EQ(dialog.edWeft->GetValue(), 50.0);
    userinput::TypeOver(dialog.edWidth, QStringLiteral("60"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.sgWarp->item(0, 7)->text(), QStringLiteral("0.1086"));
    EXPECT_EQ(dialog.sgWeft->item(0, 7)->text(), QStringLiteral("0.0753"));
    EXPECT_EQ(dialog.edWarp->text(), QStringLiteral("3600"));
    EXPECT_EQ(userinput::Focused(), dialog.edReed);
    userinput::TypeOver(dialog.edWarpingFront, QStringLiteral("3"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(userinput::Focused(), dialog.edWarpingBack);
    userinput::Type(QStringLiteral("4"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.lbWarping->text(), QStringLiteral("12"));
    EXPECT_EQ(userinput::Focused(), dialog.edWidth);
    userinput::ClickAt(dialog.sgWarp->viewport(),
                       dialog.sgWarp->visualItemRect(dialog.sgWarp->item(0, 2)).center());
    userinput::Type(QStringLiteral("Cotton"));
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents(); // the cell editor closes queued
    EXPECT_EQ(dialog.sgWarp->currentColumn(), 3);
    userinput::ClickOn(dialog.Memo1);
    userinput::Type(QStringLiteral("one"));
    userinput::Press(Qt::Key_Return);
    userinput::Type(QStringLiteral("two"));
    EXPECT_TRUE(dialog.isVisible());
    // Nothing reaches the plan before OK.
    EXPECT_EQ(plan.productTexts[2], QStringLiteral("0"));
    userinput::ClickOn(dialog.btOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(plan.productTexts[0], QStringLiteral("3"));
    EXPECT_EQ(plan.productTexts[2], QStringLiteral("12"));
    EXPECT_EQ(plan.productTexts[6], QStringLiteral("60"));
    EXPECT_EQ(plan.productTexts[7], QStringLiteral("50"));
    EXPECT_EQ(plan.productTexts[8], dialog.edWeight->text());
    EXPECT_EQ(plan.productMemo1, QStringList({"one", "two"}));
    EXPECT_EQ(plan.specLists[0][0].specText1, QStringLiteral("Cotton"));
    EXPECT_EQ(plan.specLists[0][0].specText4, QStringLiteral("0.1086"));
}

// A stray Enter in any field of dialog B closes nothing (it once printed
// the page); in a field without an Enter of its own it does nothing at all.
TEST_F(ProductDataWindowsTest, DialogBKeepsEveryEnterOfItsFields) {
    auto design = WeighedDesign();
    TNewProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    for (TNumEdit* field : {dialog.edWarpingFront, dialog.edWarpingBack, dialog.edReed,
                            dialog.edInserting, dialog.edWidth, dialog.edWeft}) {
        userinput::TypeOver(field, QStringLiteral("7"));
        userinput::Press(Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << field->objectName().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(userinput::Focused(), dialog.edReed); // Enter in the weft moves on to the reed
    userinput::ClickOn(dialog.edInserting);
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(userinput::Focused(), dialog.edInserting);
}

TEST_F(ProductDataWindowsTest, DialogBCancelLeavesThePlanAndEnterWalksTheFreeTexts) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    const auto texts = plan.productTexts;
    TNewProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    userinput::TypeOver(dialog.edWidth, QStringLiteral("60"));
    userinput::Press(Qt::Key_Return);
    userinput::ClickAt(dialog.sgWarp->viewport(),
                       dialog.sgWarp->visualItemRect(dialog.sgWarp->item(0, 2)).center());
    for (const char* text : {"a", "b", "c"}) {
        userinput::Type(QString::fromLatin1(text));
        userinput::Press(Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell editor closes queued
    }
    // Columns 2, 3 and 5; the one spec row is the last: Enter stays on it.
    EXPECT_EQ(dialog.sgWarp->item(0, 2)->text(), QStringLiteral("a"));
    EXPECT_EQ(dialog.sgWarp->item(0, 3)->text(), QStringLiteral("b"));
    EXPECT_EQ(dialog.sgWarp->item(0, 5)->text(), QStringLiteral("c"));
    EXPECT_TRUE(dialog.isVisible());
    dialog.btCancel->click();
    EXPECT_EQ(plan.productTexts, texts);
    // The yarn lists the opening made never reached the plan.
    EXPECT_TRUE(plan.specLists[0].empty());
    EXPECT_FALSE(design->Modified());
}

// A reopening shows what OK stored; Cancel then leaves the texts, weights
// and memos of page B exactly as they were, and the design unmodified.
TEST_F(ProductDataWindowsTest, DialogBReopenedAndCancelledKeepsWhatOkStored) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    const auto typeIntoCell = [](QTableWidget* grid, int row, int column, const QString& text) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->item(row, column)).center());
        ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    const auto typeIntoMemo = [](QPlainTextEdit* memo, const QString& text) {
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_EQ(QApplication::focusWidget(), memo);
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    const auto click = [](QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    };
    {
        TNewProductDataForm dialog(nullptr);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        typeIntoCell(dialog.sgWarp, 0, 2, QStringLiteral("COTTON"));
        typeIntoMemo(dialog.Memo1, QStringLiteral("LOT 7"));
        click(dialog.btOK);
    }
    ASSERT_EQ(plan.specLists[0].size(), 1u);
    EXPECT_EQ(plan.specLists[0][0].specText1, QStringLiteral("COTTON"));
    EXPECT_EQ(plan.productMemo1, QStringList({"LOT 7"}));
    EXPECT_TRUE(design->Modified());
    design->SetModified(false);
    const auto specs = plan.specLists;
    const auto sequences = plan.sequenceLists;
    const auto texts = plan.productTexts;
    {
        TNewProductDataForm dialog(nullptr);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_EQ(dialog.sgWarp->item(0, 2)->text(), QStringLiteral("COTTON"));
        EXPECT_EQ(dialog.Memo1->toPlainText(), QStringLiteral("LOT 7"));
        typeIntoCell(dialog.sgWarp, 0, 2, QStringLiteral("WOOL"));
        typeIntoMemo(dialog.Memo1, QStringLiteral("X"));
        click(dialog.btCancel);
    }
    EXPECT_EQ(plan.specLists[0][0].specText1, QStringLiteral("COTTON"));
    EXPECT_EQ(plan.specLists[0][0].specText4, specs[0][0].specText4);
    EXPECT_EQ(plan.sequenceLists[0].size(), sequences[0].size());
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_EQ(plan.productMemo1, QStringList({"LOT 7"}));
    EXPECT_FALSE(design->Modified());
    // OK with nothing changed stores the same values: still unmodified.
    {
        TNewProductDataForm dialog(nullptr);
        dialog.show();
        click(dialog.btOK);
    }
    EXPECT_EQ(plan.specLists[0][0].specText1, QStringLiteral("COTTON"));
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_FALSE(design->Modified());
}

TEST_F(ProductDataWindowsTest, DialogBGrowsItsTableForLongSequences) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    for (const auto& [entries, rows] : {std::pair{35, 26}, std::pair{140, 28}}) {
        plan.yarnArrange->Rows[0].assign(size_t(entries), Row(MakeYarnCode(0, 0), 10, 40));
        TNewProductDataForm dialog(nullptr);
        // Data rows below the header: 2 x ceil(n / 10) + 1 rows in all, 27 at least.
        EXPECT_EQ(dialog.sgWarp->rowCount(), rows) << entries;
    }
}

// The texts of a table that its columns cut: a cell narrower than its
// text with the cell's margins, or a table that scrolls sideways.
QStringList CutCells(QTableWidget* grid) {
    QStringList cut;
    if (grid->horizontalScrollBar()->isVisible()) cut << grid->objectName() + " scrolls sideways";
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            if (!item || item->text().isEmpty()) continue;
            if (grid->fontMetrics().horizontalAdvance(item->text()) + 6 > grid->columnWidth(c))
                cut << QString("\"%1\" in %2 pixels").arg(item->text()).arg(grid->columnWidth(c));
        }
    return cut;
}

// Both dialogs show their yarn tables' texts whole: dialog A its repeat
// modes, dialog B a long free text as it is typed and when it comes back.
TEST_F(ProductDataWindowsTest, DialogsShowTheirTableTextsWhole) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    plan.yarnArrange->Rows[1][0].RepeatMode = rmReverse;
    {
        TProductDataForm dialog(nullptr);
        userinput::ShowActive(&dialog);
        ASSERT_EQ(dialog.sgWarpArray->item(0, 2)->text(), QStringLiteral("Normal"));
        for (QTableWidget* grid :
             {dialog.sgWarp, dialog.sgWeft, dialog.sgWarpArray, dialog.sgWeftArray})
            EXPECT_EQ(CutCells(grid), QStringList());
        dialog.btCancel->click();
    }
    const QString text = QStringLiteral("COTTON 100% COMBED, MERCERISED");
    {
        TNewProductDataForm dialog(nullptr);
        userinput::ShowActive(&dialog);
        userinput::ClickAt(dialog.sgWarp->viewport(),
                           dialog.sgWarp->visualItemRect(dialog.sgWarp->item(0, 2)).center());
        userinput::Type(text);
        userinput::Press(Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell editor closes queued
        ASSERT_EQ(dialog.sgWarp->item(0, 2)->text(), text);
        EXPECT_EQ(CutCells(dialog.sgWarp), QStringList());
        EXPECT_EQ(CutCells(dialog.sgWeft), QStringList());
        userinput::ClickOn(dialog.btOK);
    }
    TNewProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    ASSERT_EQ(dialog.sgWarp->item(0, 2)->text(), text);
    EXPECT_EQ(CutCells(dialog.sgWarp), QStringList());
}

// ---------------------------------------------------------------- dialog A

TEST_F(ProductDataWindowsTest, DialogAComputesWarpCountAndWeightsAndOkStores) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    design->displayUnit = uInch;
    TProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    EXPECT_FALSE(dialog.Metric());
    EXPECT_EQ(dialog.sgWarpArray->item(0, 2)->text(), QStringLiteral("Normal"));
    // Reed width, weft density and length, each with Enter and no click.
    userinput::TypeOver(dialog.edWidth, QStringLiteral("60"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(dialog.edWarpCount->GetIntValue(), 3600);
    EXPECT_EQ(userinput::Focused(), dialog.edWeft);
    userinput::Type(QStringLiteral("50"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(userinput::Focused(), dialog.edWeftWidth);
    userinput::Type(QStringLiteral("10"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.sgWarp->item(0, 4)->text(), QStringLiteral("0.1086"));
    EXPECT_EQ(dialog.sgWeft->item(0, 4)->text(), QStringLiteral("0.0753"));
    EXPECT_EQ(dialog.sgWarp->item(0, 5)->text(), QStringLiteral("1.0863"));
    userinput::ClickOn(dialog.btOK);
    EXPECT_EQ(plan.productTexts[3], QStringLiteral("3600"));
    EXPECT_EQ(plan.productTexts[6], QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(plan.productValue1, 10.0);
    // 60 x 60 x 2400 / 2400 x 30 / (1093.6 x 1000) x 1.1, unrounded
    EXPECT_NEAR(plan.usageLists[0][0].weightPerYard, 0.1086320, 1e-7);
    EXPECT_EQ(plan.yarnArrange->ProductRows[0], plan.yarnArrange->Rows[0]);
    EXPECT_EQ(dialog.Result.ReedWidthText, QStringLiteral("60.00"));
    EXPECT_EQ(dialog.Result.WarpCountText, QStringLiteral("3600"));
    EXPECT_EQ(dialog.Result.WarpThreads, 2400);
    EXPECT_DOUBLE_EQ(dialog.Result.WarpWidth, 40.0);
}

TEST_F(ProductDataWindowsTest, DialogAShowsMetricAndCancelLeavesThePlan) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    // The plan keeps inches whatever the window shows.
    plan.productTexts[6] = QStringLiteral("10");
    design->displayUnit = uCm;
    const auto texts = plan.productTexts;
    TProductDataForm dialog(nullptr);
    EXPECT_TRUE(dialog.Metric());
    EXPECT_DOUBLE_EQ(dialog.ReedWidth, 10.0);
    EXPECT_DOUBLE_EQ(dialog.edWidth->GetValue(), 25.4);
    dialog.btUnitClick();
    EXPECT_DOUBLE_EQ(dialog.edWidth->GetValue(), 10.0);
    dialog.btUnitClick();
    EXPECT_DOUBLE_EQ(dialog.edWidth->GetValue(), 25.4);
    dialog.btCancel->click();
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_TRUE(plan.yarnArrange->ProductRows[0].empty());
    EXPECT_TRUE(dialog.Result.ReedWidthText.isEmpty());
    EXPECT_TRUE(plan.usageLists[0].empty());
    EXPECT_FALSE(design->Modified());
}

// Weights show four decimals, trailing zeros too: a design without a reed
// width weighs "0.0000", and 62 inches of reed at 50 picks an inch weigh
// 0.19001 kg a yard, "0.1900", in both dialogs and in what they store.
TEST_F(ProductDataWindowsTest, WeightsShowFourDecimalsWithTheirTrailingZeros) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    design->displayUnit = uInch;
    {
        TProductDataForm dialog(nullptr);
        userinput::ShowActive(&dialog);
        EXPECT_EQ(dialog.edWeight->text(), QStringLiteral("0.0000"));
        EXPECT_EQ(dialog.edWeights->text(), QStringLiteral("0.0000"));
        for (const auto& [field, text] :
             {std::pair{dialog.edWidth, "62"}, {dialog.edWeft, "50"}, {dialog.edWeftWidth, "10"}}) {
            userinput::TypeOver(field, QString::fromLatin1(text));
            userinput::Press(Qt::Key_Return);
        }
        EXPECT_EQ(dialog.edWeight->text(), QStringLiteral("0.1900"));
        EXPECT_EQ(dialog.edWeights->text(), QStringLiteral("1.9001"));
        userinput::ClickOn(dialog.btOK);
        EXPECT_EQ(dialog.Result.WeightText, QStringLiteral("0.1900"));
        EXPECT_EQ(dialog.Result.TotalWeightText, QStringLiteral("1.9001"));
    }
    EXPECT_EQ(plan.productTexts[8], QStringLiteral("0.1900"));
    TNewProductDataForm dialog(nullptr);
    userinput::ShowActive(&dialog);
    EXPECT_EQ(dialog.edWeight->text(), QStringLiteral("0.1900"));
    userinput::ClickOn(dialog.btOK);
    EXPECT_EQ(plan.productTexts[8], QStringLiteral("0.1900"));
}

// The weights OK gave page A survive a reopening that is cancelled.
TEST_F(ProductDataWindowsTest, DialogAReopenedAndCancelledKeepsTheWeightsOfPageA) {
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    design->displayUnit = uInch;
    // The reed width typed into the shown dialog, which is closed by a button.
    const auto typeWidth = [](const QString& width, QPushButton* TProductDataForm::*button) {
        TProductDataForm dialog(nullptr);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        TNumEdit* edit = dialog.edWidth;
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, width);
        QTest::keyClick(edit, Qt::Key_Return);
        QPushButton* close = dialog.*button;
        QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    };
    typeWidth(QStringLiteral("60"), &TProductDataForm::btOK);
    ASSERT_EQ(plan.usageLists[0].size(), 1u);
    const double weight = plan.usageLists[0][0].weightPerYard;
    EXPECT_NEAR(weight, 0.1086320, 1e-7);
    EXPECT_EQ(plan.productTexts[6], QStringLiteral("60"));
    EXPECT_TRUE(design->Modified());
    design->SetModified(false);
    const auto rows = plan.yarnArrange->ProductRows;
    const auto texts = plan.productTexts;
    typeWidth(QStringLiteral("30"), &TProductDataForm::btCancel);
    ASSERT_EQ(plan.usageLists[0].size(), 1u);
    EXPECT_EQ(plan.usageLists[0][0].weightPerYard, weight);
    EXPECT_EQ(plan.yarnArrange->ProductRows, rows);
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_FALSE(design->Modified());
}

// ---------------------------------------------------------------- A and B together

// Reed width, weft density and length typed into one product data dialog,
// then what the other one shows, in each unit of the design window. The
// design: 2400 warp ends over 40 inches (60 ends an inch), 700 picks, both
// yarns Vor 30; k = 1.1, k' = 1.0. By hand, with R inches and P picks per inch:
//   warp count      = 60 x R, to the nearest end
//   warp kg per yd  = 60 x R x 30 / 1093600 x 1.1
//   weft kg per yd  = R x P x 0.9144 x 30 / 1093600
// and per metre, as dialog A shows them in centimetres, divided by 0.9144.
// The figures a dialog shows: reed width, weft density, warp count, the warp
// and the weft yarn's weight per length and the weight per length.
struct Figures {
    const char *width, *weft, *warp, *warpWeight, *weftWeight, *weight;
};

struct UnitCase {
    const char* name;
    TUnit unit;
    bool aFirst;
    // typed: reed width, weft density, length; A in the window's unit, B in inches
    struct {
        const char *width, *weft, *length;
    } typed;
    Figures a, b;
    // what the plan keeps for page B: inches and picks per inch
    struct {
        const char *width, *weft;
    } stored;
};

const UnitCase kUnitCases[] = {
    // 150 cm = 59.0551 in: 60 x 59.0551 = 3543.3 ends; 20 picks/cm = 50.8/in;
    // warp 0.10692 kg/yd = 0.1169 kg/m, weft 59.0551 x 50.8 x 0.9144 x 30 /
    // 1093600 = 0.07525 kg/yd = 0.0823 kg/m; 0.18217 kg/yd = 0.1992 kg/m.
    {"CentimetresAThenB",
     uCm,
     true,
     {"150", "20", "10"},
     {"150", "20", "3543", "0.1169", "0.0823", "0.1992"},
     {"59.0551", "50.8", "3543", "0.1069", "0.0753", "0.1822"},
     {"59.0551", "50.8"}},
    // 60 in: 3600 ends; warp 0.10863, weft 60 x 50 x 0.9144 x 30 / 1093600 =
    // 0.07525; 0.18388 kg/yd.
    {"InchesAThenB",
     uInch,
     true,
     {"60", "50", "10"},
     {"60", "50", "3600", "0.1086", "0.0753", "0.1839"},
     {"60", "50", "3600", "0.1086", "0.0753", "0.1839"},
     {"60", "50"}},
    // 60 in = 152.4 cm, 50.8 picks/in = 20/cm; weft 60 x 50.8 x 0.9144 x 30 /
    // 1093600 = 0.07646 kg/yd = 0.0836 kg/m; 0.18509 kg/yd = 0.2024 kg/m.
    {"CentimetresBThenA",
     uCm,
     false,
     {"60", "50.8", ""},
     {"152.4", "20", "3600", "0.1188", "0.0836", "0.2024"},
     {"60", "50.8", "3600", "0.1086", "0.0765", "0.1851"},
     {"60", "50.8"}},
    {"InchesBThenA",
     uInch,
     false,
     {"60", "50.8", ""},
     {"60", "50.8", "3600", "0.1086", "0.0765", "0.1851"},
     {"60", "50.8", "3600", "0.1086", "0.0765", "0.1851"},
     {"60", "50.8"}},
};

class ProductDataUnitsTest : public ProductDataWindowsTest,
                             public testing::WithParamInterface<UnitCase> {};

TEST_P(ProductDataUnitsTest, BothDialogsAndPagesShowTheSameFigures) {
    const UnitCase& c = GetParam();
    auto design = WeighedDesign();
    TPlan& plan = *design->plan;
    design->displayUnit = c.unit;
    const auto typeInto = [](TNumEdit* field, const char* text) {
        userinput::TypeOver(field, QString::fromLatin1(text));
        userinput::Press(Qt::Key_Return);
    };
    TProductDataAResult pageA;
    const auto dialogA = [&](bool type) {
        TProductDataForm dialog(nullptr);
        userinput::ShowActive(&dialog);
        if (type) {
            typeInto(dialog.edWidth, c.typed.width);
            typeInto(dialog.edWeft, c.typed.weft);
            typeInto(dialog.edWeftWidth, c.typed.length);
        }
        SCOPED_TRACE("dialog A");
        EXPECT_EQ(dialog.edWidth->text(), c.a.width);
        EXPECT_EQ(dialog.edWeft->text(), c.a.weft);
        EXPECT_EQ(dialog.edWarpCount->text(), c.a.warp);
        EXPECT_EQ(dialog.edWeight->text(), c.a.weight);
        // The tables show their cells through the unit.
        EXPECT_EQ(dialog.ShownCell(dialog.sgWarp, 0, 4), c.a.warpWeight);
        EXPECT_EQ(dialog.ShownCell(dialog.sgWeft, 0, 4), c.a.weftWeight);
        userinput::ClickOn(dialog.btOK);
        pageA = dialog.Result;
    };
    const auto dialogB = [&](bool type) {
        TNewProductDataForm dialog(nullptr);
        userinput::ShowActive(&dialog);
        if (type) {
            typeInto(dialog.edWidth, c.typed.width);
            typeInto(dialog.edWeft, c.typed.weft);
        }
        SCOPED_TRACE("dialog B");
        EXPECT_EQ(dialog.edWidth->text(), c.b.width);
        EXPECT_EQ(dialog.edWeft->text(), c.b.weft);
        EXPECT_EQ(dialog.edWarp->text(), c.b.warp);
        EXPECT_EQ(dialog.sgWarp->item(0, 7)->text(), c.b.warpWeight);
        EXPECT_EQ(dialog.sgWeft->item(0, 7)->text(), c.b.weftWeight);
        EXPECT_EQ(dialog.edWeight->text(), c.b.weight);
        userinput::ClickOn(dialog.btOK);
    };
    if (c.aFirst) {
        dialogA(true);
        dialogB(false);
    } else {
        dialogB(true);
        dialogA(false);
    }
    // Page B prints the plan's texts, page A the texts dialog A left.
    EXPECT_EQ(plan.productTexts[6], c.stored.width);
    EXPECT_EQ(plan.productTexts[7], c.stored.weft);
    EXPECT_EQ(plan.productTexts[3], c.b.warp);
    EXPECT_EQ(plan.productTexts[8], c.b.weight);
    EXPECT_EQ(pageA.ReedWidthText, FormatFixed(QString::fromLatin1(c.a.width).toDouble(), 2));
    EXPECT_EQ(pageA.WeftDensityText, FormatFixed(QString::fromLatin1(c.a.weft).toDouble(), 2));
    EXPECT_EQ(pageA.WarpCountText, c.a.warp);
    EXPECT_EQ(pageA.WeightText, c.a.weight);
    // Page A's per-length column: the kept weight per yard in the unit.
    const double perLength = c.unit == uCm ? 0.9144 : 1.0;
    EXPECT_EQ(FormatFixed(plan.usageLists[0][0].weightPerYard / perLength, 4), c.a.warpWeight);
    EXPECT_EQ(FormatFixed(plan.usageLists[1][0].weightPerYard / perLength, 4), c.a.weftWeight);
}

INSTANTIATE_TEST_SUITE_P(Units, ProductDataUnitsTest, testing::ValuesIn(kUnitCases),
                         [](const testing::TestParamInfo<UnitCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- sheet editor

TEST_F(ProductDataWindowsTest, SheetOfASampleIsEditedSavedAndReadBackTheSame) {
    TMainImageForm window;
    ASSERT_EQ(window.InitFormFile(kSampleFolder, QStringLiteral("Gingham.trl")), 0u);
    window.FormActivate();
    TProductDataCtype& sheet = *PlanSheet(*window.plan);
    {
        TProductDataTypeCForm editor(nullptr);
        ASSERT_TRUE(editor.InitFromDesign());
        userinput::ShowActive(&editor);
        ASSERT_FALSE(sheet.WarpYarns.empty());
        ASSERT_TRUE(sheet.WarpArrange && sheet.WeftArrange);
        EXPECT_GT(sheet.WarpArrange->ItemCount(), 0);
        EXPECT_FALSE(sheet.DraftText.isEmpty());
        EXPECT_FALSE(sheet.GetPegText().isEmpty());
        EXPECT_EQ(sheet.CellWidth, 44);

        // A value pair of the Top table: the edit covers both cells.
        ClickCell(editor.TntStringGridTop, 3, 0);
        EXPECT_EQ(editor.EditCol, 3);
        EXPECT_TRUE(editor.isVisible());
        ASSERT_TRUE(editor.TntEditTemp->isVisible());
        EXPECT_EQ(editor.TntEditTemp->width(), 2 * 44 + 1);
        ASSERT_EQ(userinput::Focused(), editor.TntEditTemp);
        Type(userinput::Focused(), QStringLiteral("울 100%")); // keys with their Korean text
        userinput::Press(Qt::Key_Return);
        EXPECT_FALSE(editor.TntEditTemp->isVisible());
        EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("울 100%"));
        // A caption opens nothing.
        ClickCell(editor.TntStringGridTop, 0, 0);
        EXPECT_FALSE(editor.TntEditTemp->isVisible());
        // A yarn cell commits when another table is clicked.
        ClickCell(editor.TntStringGridYarnWeight, 3, 2);
        ASSERT_TRUE(editor.TntEditTemp->isVisible());
        userinput::Type(QStringLiteral("Mill"));
        ClickCell(editor.TntStringGridWarp, 5, 0);
        EXPECT_EQ(sheet.WarpYarns[0].Texts[2], QStringLiteral("Mill"));
        // The numeric cell takes whole numbers only.
        ClickCell(editor.TntStringGridTop, 2, 2);
        userinput::Type(QStringLiteral("12"));
        userinput::Press(Qt::Key_Return);
        EXPECT_EQ(sheet.TopTexts[21], QStringLiteral("12"));
        ClickCell(editor.TntStringGridTop, 3, 2);
        userinput::Press(Qt::Key_End);
        userinput::Press(Qt::Key_Home, Qt::ShiftModifier);
        userinput::Type(QStringLiteral("ab"));
        userinput::Press(Qt::Key_Return);
        EXPECT_NE(sheet.TopTexts[22], QStringLiteral("ab"));
        // Header fields and memos commit when the window closes.
        userinput::ClickOn(editor.edBuyer);
        userinput::Type(QStringLiteral("Buyer Co."));
        userinput::ClickOn(editor.tntNote);
        userinput::Type(QStringLiteral("note 1"));
        userinput::Press(Qt::Key_Return);
        userinput::Type(QStringLiteral("note 2"));
        editor.done(QDialog::Accepted);
        EXPECT_EQ(sheet.HeaderTexts[3], QStringLiteral("Buyer Co."));
        EXPECT_EQ(sheet.GetNoteText(), QStringLiteral("note 1\r\nnote 2"));
    }
    ASSERT_EQ(window.SaveToFile(folder_, QStringLiteral("sheet.trl"), 1, 2), 0u);

    TMainImageForm reopened;
    ASSERT_EQ(reopened.InitFormFile(folder_, QStringLiteral("sheet.trl")), 0u);
    const TProductDataCtype& back = *PlanSheet(*reopened.plan);
    EXPECT_EQ(back.TopTexts, sheet.TopTexts);
    EXPECT_EQ(back.HeaderTexts, sheet.HeaderTexts);
    EXPECT_EQ(back.PegNoteTexts, sheet.PegNoteTexts);
    EXPECT_EQ(back.DraftText, sheet.DraftText);
    EXPECT_EQ(back.WarpYarns, sheet.WarpYarns);
    EXPECT_EQ(back.WeftYarns, sheet.WeftYarns);
    EXPECT_EQ(back.WarpTotal, sheet.WarpTotal);
    ASSERT_TRUE(back.WarpArrange);
    EXPECT_EQ(back.WarpArrange->Items, sheet.WarpArrange->Items);
    EXPECT_EQ(back.WarpArrange->Repeats, sheet.WarpArrange->Repeats);
}

// The sheet's untouched texts are a single blank; what is typed is stored
// as typed, without that blank, and after Enter the keys go to the table,
// so a typed blank presses no button.
TEST_F(ProductDataWindowsTest, SheetTextsAreStoredAsTypedAndEnterLeavesTheFocusOnTheTable) {
    auto design = WeighedDesign();
    TProductDataCtype& sheet = *PlanSheet(*design->plan);
    TProductDataTypeCForm editor(nullptr);
    ASSERT_TRUE(editor.InitFromDesign());
    int exports = 0;
    editor.ChooseExportFile = [&](QString&) {
        ++exports;
        return false;
    };
    userinput::ShowActive(&editor);
    ASSERT_EQ(sheet.HeaderTexts[0], QStringLiteral(" "));
    userinput::ClickOn(editor.edMainTitle);
    userinput::Type(QStringLiteral("Summer Gingham"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(sheet.HeaderTexts[0], QStringLiteral("Summer Gingham"));
    EXPECT_EQ(userinput::Focused(), editor.edMainTitle);
    EXPECT_TRUE(editor.isVisible());

    ClickCell(editor.TntStringGridTop, 3, 0);
    ASSERT_EQ(userinput::Focused(), editor.TntEditTemp);
    EXPECT_EQ(editor.TntEditTemp->text(), QString());
    userinput::Type(QStringLiteral("Cotton"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("Cotton"));
    EXPECT_EQ(userinput::Focused(), editor.TntStringGridTop);
    userinput::Type(QStringLiteral(" "));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(editor.isVisible());

    // A field left untouched keeps the sheet's text.
    userinput::ClickOn(editor.edBuyer);
    userinput::Press(Qt::Key_Tab);
    editor.done(QDialog::Accepted);
    EXPECT_EQ(sheet.HeaderTexts[3], QStringLiteral(" "));
    EXPECT_EQ(sheet.HeaderTexts[0], QStringLiteral("Summer Gingham"));
}

// The extra-ends cells take no count below 0: typed, it is refused and the
// cell keeps its count, and the shares, their Total and the workbook agree.
TEST_F(ProductDataWindowsTest, ANegativeExtraEndsCountIsRefusedAndTheTotalsAgree) {
    auto design = WeighedDesign();
    TProductDataCtype& sheet = *PlanSheet(*design->plan);
    TProductDataTypeCForm editor(nullptr);
    ASSERT_TRUE(editor.InitFromDesign());
    const QString target = sandbox_.Root() + "/sheet";
    editor.ChooseExportFile = [&](QString& name) {
        name = target;
        return true;
    };
    userinput::ShowActive(&editor);
    ASSERT_EQ(sheet.WarpTotal, 2400);
    const auto typeCount = [&](int column, const QString& count) {
        ClickCell(editor.TntStringGridTop, column, 2);
        ASSERT_EQ(userinput::Focused(), editor.NumericEdit);
        userinput::Press(Qt::Key_End);
        userinput::Press(Qt::Key_Home, Qt::ShiftModifier);
        userinput::Type(count);
        userinput::Press(Qt::Key_Return);
        EXPECT_FALSE(editor.NumericEdit->isVisible());
        EXPECT_EQ(userinput::Focused(), editor.TntStringGridTop);
    };
    typeCount(2, QStringLiteral("24"));
    typeCount(2, QStringLiteral("-2424")); // would leave no warp at all
    typeCount(3, QStringLiteral("-24"));
    EXPECT_EQ(sheet.TopTexts[21], QStringLiteral("24"));
    EXPECT_EQ(sheet.TopTexts[22], QStringLiteral(" "));
    EXPECT_EQ(sheet.WarpTotal, 2424);

    // What the tables show: the cells, each share, and the Total row.
    EXPECT_EQ(LayoutTopTable(sheet).BoxAt(2, 2)->Text, QStringLiteral("24"));
    EXPECT_EQ(LayoutTopTable(sheet).BoxAt(3, 2)->Text, QStringLiteral(" "));
    const TSheetTable table = LayoutYarnWeightTable(sheet);
    ASSERT_EQ(table.Rows, 5); // one yarn line, the extra ends, the Total
    EXPECT_EQ(table.BoxAt(8, 2)->Text, QStringLiteral("99.01"));
    EXPECT_EQ(table.BoxAt(6, 3)->Text, QStringLiteral("24"));
    EXPECT_EQ(table.BoxAt(8, 3)->Text, QStringLiteral("0.99"));
    EXPECT_EQ(table.BoxAt(6, 4)->Text, QStringLiteral("2424"));
    EXPECT_EQ(table.BoxAt(8, 4)->Text, QStringLiteral("100"));

    userinput::ClickOn(editor.btnSaveExcel);
    // The workbook's yarn table is its last one with the warp total.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "r = max(c.row for c in ws['G'] if c.value == '2424')\n"
                                 "print(*[ws.cell(r - i, k).value for i in (2, 1, 0) "
                                 "for k in (7, 9)], sep='|')"),
                  target + QStringLiteral(".xlsx")});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("2400|99.01|24|0.99|2424|100"));
}

TEST_F(ProductDataWindowsTest, EditorExportsTheWorkbookAndKeepsTheOldOneOnCancel) {
    auto design = WeighedDesign();
    TProductDataTypeCForm editor(nullptr);
    ASSERT_TRUE(editor.InitFromDesign());
    const QString target = sandbox_.Root() + "/out";
    editor.ChooseExportFile = [&](QString& name) {
        name = target;
        return true;
    };
    editor.btnSaveExcelClick();
    ASSERT_TRUE(QFile::exists(target + ".xlsx"));
    EXPECT_EQ(ReadTestFile(target + ".xlsx").left(2), QByteArray("PK"));
    // An existing file is replaced only when the user agrees.
    TestPrompter().Answer(mrCancel);
    WriteTestFile(target + ".xlsx", "kept");
    editor.btnSaveExcelClick();
    EXPECT_EQ(ReadTestFile(target + ".xlsx"), QByteArray("kept"));
}

// Saving over an existing workbook through the file dialog asks once: the
// program's own question, not the file dialog's as well.
TEST_F(ProductDataWindowsTest, ReplacingAWorkbookAsksOnce) {
    auto design = WeighedDesign();
    TProductDataTypeCForm editor(nullptr);
    ASSERT_TRUE(editor.InitFromDesign());
    userinput::ShowActive(&editor);
    const QString target = sandbox_.Root() + "/book.xlsx";
    WriteTestFile(target, "old");
    int fileDialogQuestions = 0;
    bool typed = false;
    // The user types the existing name into the file dialog and presses
    // Enter; a question box of the dialog's own is counted and agreed to.
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++fileDialogQuestions;
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        } else if (qobject_cast<QFileDialog*>(modal) && !typed) {
            // The keys go to the dialog once it has the focus.
            if (!modal->isAncestorOf(QApplication::focusWidget())) {
                QApplication::setActiveWindow(modal);
                return;
            }
            typed = true;
            // Typed from a call of its own: a question the Enter opens
            // runs its loop inside it, where this timer keeps looking.
            QMetaObject::invokeMethod(
                modal,
                [&] {
                    QTest::keyClicks(QApplication::focusWidget(), target);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                },
                Qt::QueuedConnection);
        }
    });
    user.start();
    TestPrompter().Answer(mrOk);
    userinput::ClickOn(editor.btnSaveExcel);
    user.stop();
    EXPECT_TRUE(typed);
    EXPECT_EQ(fileDialogQuestions, 0);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(ReadTestFile(target).left(2), QByteArray("PK"));
}

// ---------------------------------------------------------------- drawing

TEST_F(ProductDataWindowsTest, SheetPiecesHaveTheirSizesAndColourChips) {
    auto design = WeighedDesign();
    TProductDataCtype& sheet = *PlanSheet(*design->plan);
    CompleteSheetFromDesign(*design->plan);
    sheet.CellWidth = 44;
    sheet.CellHeight = 24;
    struct Size {
        TProductSheetPiece piece;
        int height;
    };
    const Size sizes[] = {{TProductSheetPiece::Header, 76},
                          {TProductSheetPiece::TopTable, 76},
                          {TProductSheetPiece::WarpTable, 8 * 25 + 1},
                          {TProductSheetPiece::WeftTable, 5 * 25 + 1},
                          {TProductSheetPiece::YarnWeightTable, 5 * 25 + 1},
                          {TProductSheetPiece::DraftPegNote, 2 * 25 + 1},
                          {TProductSheetPiece::Footer, 26}};
    for (const Size& s : sizes) {
        TMorvatBitmap bitmap;
        int32_t width = 0, height = 0;
        DrawProductSheetPiece(s.piece, sheet, bitmap, width, height);
        EXPECT_EQ(width, 1081) << int(s.piece);
        EXPECT_EQ(height, s.height) << int(s.piece);
        EXPECT_EQ(bitmap.Kit().Width, width);
        EXPECT_EQ(bitmap.Kit().BitsPerPixel, 24);
    }
    // The red warp yarn's chip in column 1 of the first yarn row.
    TMorvatBitmap bitmap;
    int32_t width = 0, height = 0;
    DrawProductSheetPiece(TProductSheetPiece::YarnWeightTable, sheet, bitmap, width, height);
    const QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(image.pixel(45 + 3, 2 * 25 + 3)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(45 * 3 + 3, 2 * 25 + 3)), QColor(Qt::white));
}

TEST_F(ProductDataWindowsTest, RegisteringFillsTheEntries) {
    RegisterProductData();
    EXPECT_TRUE(FramePlugIns().ProductDataEditor);
    EXPECT_TRUE(FramePlugIns().ProductDataDialogA);
    EXPECT_TRUE(FramePlugIns().ProductDataDialogB);
    EXPECT_TRUE(FramePlugIns().DrawProductSheet);
}

} // namespace

namespace {

// The sheet's one-line captions in cells narrower than they are, as on a
// laptop's screen: each is written smaller and whole, its ink clear of the
// edges it is not set against.
TEST(SheetPaintingTest, ACaptionWiderThanItsCellIsWrittenSmallerNotCut) {
    constexpr int kCellWidth = 44, kCellHeight = 24;
    for (const auto format : {TSheetTextFormat::Centered, TSheetTextFormat::Left}) {
        for (const QString caption : {"Extra Ends", "Reg / Note", "Supplier", "Yarn"}) {
            SCOPED_TRACE(caption.toStdString());
            TSheetTable table;
            table.Rows = 1;
            table.Boxes.push_back({0, 0, 1, 1, TSheetFill::White, 0xFFFFFF, 0, caption, format});
            QImage image((kCellWidth + 1) * TSheetTable::kColumns + 1, kCellHeight + 2,
                         QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QFont font = painter.font();
            font.setPointSize(9);
            painter.setFont(font);
            PaintSheetTable(painter, table, kCellWidth, kCellHeight);
            const bool fits = QFontMetrics(font).horizontalAdvance(caption) <= kCellWidth - 2;
            painter.end();
            const QRect cell = SheetBoxRect(table.Boxes[0], kCellWidth, kCellHeight);
            int left = image.width(), right = -1;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, 0) << "no text";
            // A left-set caption starts on the cell's edge; a centred one
            // keeps clear of both.
            if (format == TSheetTextFormat::Centered) {
                EXPECT_GT(left, cell.left());
            }
            EXPECT_LT(right, cell.right());
            if (fits) continue;
            // Smaller, yet still most of the cell wide.
            EXPECT_GE(right - left, kCellWidth / 2);
        }
    }
}

} // namespace
