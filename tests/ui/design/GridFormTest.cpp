/*
 * Drives the grid dialog, TGridForm, through its public widgets and handlers and checks that its
 * gap, unit, colours and list of entries agree with one another. The fixture loads the sandbox's
 * folders before a test body builds its form. Throughout, unit 0 is dots, 1 is inches and 2 is
 * centimetres, and a colour is an integer with red in its low byte.
 */
#include "Configuration.h"
#include "Grid_F.h"
#include "IniFile.h"
#include "Settings.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class GridFormTest : public testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    static QStringList Entries(const TGridForm& form) {
        QStringList entries;
        for (int i = 0; i < form.lbGrid->count(); ++i)
            entries << form.lbGrid->item(i)->text();
        return entries;
    }
    TestSandbox sandbox_;
};

TEST_F(GridFormTest, UnitChangesKeepThePhysicalGap) {
    TGridForm form;
    // At 160 dots an inch, 16 dots are 16 / 160 = 0.1 inch, or 0.1 * 2.54 = 0.254 cm; 32 dots are
    // 0.2 inch, or 0.508 cm. Back in dots the fields must read 16 and 32 again, with no rounding
    // left over from the two conversions.
    form.designDpi = 160;
    form.SetGap({0, 16.0, 32.0});
    form.SetUnit(1);
    EXPECT_EQ(form.rceGapX->text(), "0.1");
    EXPECT_EQ(form.rceGapY->text(), "0.2");
    form.SetUnit(2);
    EXPECT_EQ(form.rceGapX->text(), "0.254");
    EXPECT_EQ(form.rceGapY->text(), "0.508");
    form.SetUnit(0);
    EXPECT_EQ(form.rceGapX->text(), "16");
    EXPECT_EQ(form.rceGapY->text(), "32");
    const GridGap gap = form.GetGap();
    EXPECT_EQ(gap.unit, 0);
    EXPECT_DOUBLE_EQ(gap.gapX, 16.0);
}

TEST_F(GridFormTest, GapsThatAreNotNumbersKeepTheUnit) {
    TGridForm form;
    form.rceGapX->setText("wide");
    // click() checks button 2 itself, so when "wide" cannot be converted the form has to put the
    // check back on button 0.
    form.rgUnit->button(2)->click();
    EXPECT_EQ(form.CurrentUnit(), 0);
    EXPECT_EQ(form.rgUnit->checkedId(), 0);
    EXPECT_EQ(form.rceGapX->text(), "wide");
}

// OK with a gap that is no number above 0 keeps the dialog, says which
// field and what it takes, and puts the focus there.
TEST_F(GridFormTest, OKWithAGapThatIsNoNumberSaysWhichFieldAndWhatItTakes) {
    TGridForm form;
    userinput::ShowActive(&form);
    for (const char* typed : {"wide", "0", "-2"}) {
        userinput::TypeOver(form.rceGapY, QString::fromLatin1(typed));
        // Messages pile up in the prompter, so it is emptied in each round for the count of one
        // below to hold.
        TestPrompter().Clear();
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        EXPECT_NE(form.result(), QDialog::Accepted) << typed;
        ASSERT_EQ(TestPrompter().shown().size(), 1u) << typed;
        const QString text = TestPrompter().shown()[0].text;
        EXPECT_TRUE(text.contains(CommonTable().GetString(5)) && text.contains("0"))
            << text.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), form.rceGapY) << typed;
    }
}

// The lines per section take what is typed, into 0 to 1000; Enter in the
// dialog's fields never closes it.
TEST_F(GridFormTest, TypedNumbersStayInRangeAndEnterKeepsTheDialog) {
    TGridForm form;
    userinput::ShowActive(&form);
    userinput::ExpectTypedValuesCommitInRange(
        {"lines per section", [&] { return form.seSectionNumber; }, 0, 1000});
    // The casts give both list elements the one type that a braced range needs.
    for (QWidget* field :
         {static_cast<QWidget*>(form.rceGapX), static_cast<QWidget*>(form.seSectionNumber)}) {
        userinput::TypeOver(field, QStringLiteral("2"));
        userinput::Press(Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
    }
}

TEST_F(GridFormTest, CatalogEntriesAreAddedReadAndKeptOnEveryClose) {
    {
        TGridForm form;
        form.SetGap({1, 0.25, 0.5});
        form.sbCatalogAddClick();
        form.sbCatalogAddClick(); // duplicates are allowed
        form.lbGrid->addItem("Cm) 0.50 x 0.50");
        EXPECT_EQ(Entries(form),
                  QStringList({"Inch) 0.25 x 0.50", "Inch) 0.25 x 0.50", "Cm) 0.50 x 0.50"}));
        // Row 2 is the centimetre entry while the form still stands in inches, so the double click
        // must set the unit as well as both gaps. The entry's "0.50" comes back as "0.5".
        form.lbGrid->setCurrentRow(2);
        form.lbGridDblClick();
        EXPECT_EQ(form.rgUnit->checkedId(), 2);
        EXPECT_EQ(form.rceGapX->text(), "0.5");
        EXPECT_EQ(form.rceGapY->text(), "0.5");
        form.reject(); // cancelled: the catalog is still kept
    }
    TGridForm again;
    EXPECT_EQ(Entries(again).size(), 3);
    // Row 0 is one of two equal inch entries. Once it is deleted the other takes its place and the
    // selection, so the double click gives unit 1.
    again.lbGrid->setCurrentRow(0);
    again.sbCatalogDeleteClick();
    again.lbGridDblClick(); // on the entry now selected
    EXPECT_EQ(again.rgUnit->checkedId(), 1);
}

TEST_F(GridFormTest, DefaultLoadsTheEnvironmentsGridAndAddsItsEntry) {
    // The section names neither unit nor gap, so Default must replace the 2 and 3.0 set below with
    // unit 0 and a gap of 1.0. The section colour 65280 is 0x00FF00.
    WriteTestFile(StatusIniPath(), "[Grid]\nColor=255\nLinesPerSection=4\nSectionColor=65280\n");
    TGridForm form;
    form.SetGap({2, 3.0, 3.0});
    for (int i = 0; i < 3; ++i)
        form.btnDefaultClick();
    EXPECT_EQ(form.GetGridColor(), 255);
    EXPECT_EQ(form.GetSectionColor(), 65280);
    EXPECT_EQ(form.GetLinesPerSection(), 4);
    EXPECT_EQ(form.rgUnit->checkedId(), 0);
    EXPECT_EQ(form.rceGapX->text(), "1.0");
    EXPECT_EQ(Entries(form), QStringList(3, "Dot) 1.00 x 1.00"));
}

TEST_F(GridFormTest, PreviewDrawsSectionLinesOverTheGrid) {
    TGridForm form;
    form.SetGridColor(0x0000FF);    // red
    form.SetSectionColor(0xFF0000); // blue
    // Grid lines lie 5 pixels apart here, so with 2 lines per section x 0 and x 10 are section
    // lines and x 5 is not. With 1, each grid line is a section line.
    form.SetLinesPerSection(2);
    form.View();
    const QImage& p = form.Preview();
    EXPECT_EQ(p.pixelColor(0, 3), QColor(0, 0, 255));  // a section line at x 0
    EXPECT_EQ(p.pixelColor(5, 3), QColor(255, 0, 0));  // a grid line at x 5
    EXPECT_EQ(p.pixelColor(10, 3), QColor(0, 0, 255)); // every second one a section line
    EXPECT_EQ(p.pixelColor(2, 3), QColor(Qt::white));
    form.SetLinesPerSection(1);
    form.View();
    EXPECT_EQ(form.Preview().pixelColor(5, 3), QColor(0, 0, 255));
}

TEST_F(GridFormTest, ColourDialogChoosesSwatches) {
    TGridForm form;
    form.RunColorDialog = [](QColor& c) {
        c = QColor(1, 2, 3);
        return true;
    };
    form.shGridColorMouseDown();
    EXPECT_EQ(form.GetGridColor(), 0x030201);
    // A dialog that returns false must leave the swatch alone, so the section colour is still 0.
    form.RunColorDialog = [](QColor&) { return false; };
    form.shSectionColorMouseDown();
    EXPECT_EQ(form.GetSectionColor(), 0);
}

} // namespace
