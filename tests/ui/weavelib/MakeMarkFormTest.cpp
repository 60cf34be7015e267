/*
 * Drives the weave generator dialog and checks which weave each set of inputs produces, or that it
 * is refused with a message. Most tests work on one form held by a fixture: they set its inputs,
 * click OK, and the form's result callback turns the rules into a short text that is compared with
 * the expected one. Refusals show up instead as prompts recorded by TestPrompter, which is cleared
 * before each count. A separate test opens the dialog modally through FramePlugIns, with the
 * clicks queued beforehand because that call returns only once the dialog closes.
 */
#include "MakeMark_F.h"

#include "../design/DesignTestSupport.h"

#include "FramePlugIns.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "WeaveLibrary.h"
#include "WeaveLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Holds a fresh form for each test. A successful OK reaches the test only through OnResult, which
// counts in results_ and leaves the weave as text in picks_; a refused OK changes neither.
class MakeMarkFormTest : public testing::Test {
protected:
    // Prompts are cleared first so that none recorded earlier is counted through shown().
    void SetUp() override {
        TestPrompter().Clear();
        form_.InitForm();
        form_.OnResult = [this](const TMarkRules& rules) {
            ++results_;
            picks_ = Picks(rules);
        };
    }
    void TearDown() override { TestPrompter().Clear(); }

    // Picks the weave type, then its kind. The type goes first because choosing it can reset the
    // kind list. Satin has its list disabled, so kind is ignored for it. ComboBox1Change is called
    // directly because setCurrentIndex signals no change when the index is already the current
    // one.
    void Choose(int type, int kind) {
        QRadioButton* b = type == mwPlain   ? form_.rbPlain
                          : type == mwTwill ? form_.rbTwill
                                            : form_.rbSatin;
        b->click();
        if (type != mwSatin) {
            form_.ComboBox1->setCurrentIndex(kind);
            form_.ComboBox1Change();
        }
    }
    // Writes the numbers into row 0 from the left and empties the remaining cells, so nothing from
    // an earlier fill stays behind. Each cell must already have an item; numbers beyond the last
    // column are dropped.
    static void Fill(QTableWidget* grid, const std::vector<QString>& cells) {
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->item(0, c)->setText(c < int(cells.size()) ? cells[size_t(c)] : QString());
    }
    // The raised ends of every pick, from the last pick down to pick 0, as
    // "0,2|0,1|1,2"; the size in front as "3x3:".
    static std::string Picks(const TMarkRules& r) {
        std::string s = std::to_string(r.ResultWidth) + "x" + std::to_string(r.ResultHeight) + ":";
        for (int p = r.ResultHeight - 1; p >= 0; --p) {
            std::string ends;
            // A pick with no raised end stays empty but keeps its separator, so a weave whose pick
            // 0 is empty ends in "|", as in "6x6:0,3||1,4||2,5|".
            for (int e = 0; e < r.ResultWidth; ++e)
                if (r.Cell(e, p)) ends += (ends.empty() ? "" : ",") + std::to_string(e);
            s += ends + (p ? "|" : "");
        }
        return s;
    }

    TMarkForm form_;
    int results_ = 0;
    std::string picks_;
};

// The expected enabled state after a choice: step is MaskEdit1, repeat is MaskEdit2 and weft is
// WeftCheckBox.
struct EnablingCase {
    int type, kind;
    bool step, repeat, weft;
};

TEST_F(MakeMarkFormTest, EachChoiceEnablesItsInputsAndEmptiesStepAndRepeat) {
    const EnablingCase cases[] = {
        {mwPlain, mkNormal, false, false, false},
        {mwPlain, mkDerivation, false, true, false},
        {mwPlain, mkFancy, false, false, true},
        {mwPlain, mkFancyMat, false, false, false},
        {mwTwill, mkTwillNormal, true, false, true},
        {mwTwill, mkBrokenTwill, true, true, true},
        {mwSatin, 0, true, false, false},
    };
    // One form goes through all the cases, so each choice is made from the state the previous one
    // left and must disable inputs as well as enable them.
    for (const EnablingCase& c : cases) {
        // Both fields are filled before the choice; otherwise finding them empty afterwards would
        // prove nothing.
        form_.MaskEdit1->setText("3");
        form_.MaskEdit2->setText("4");
        Choose(c.type, c.kind);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " kind " << c.kind);
        EXPECT_EQ(form_.MaskEdit1->isEnabled(), c.step);
        EXPECT_EQ(form_.MaskEdit2->isEnabled(), c.repeat);
        EXPECT_EQ(form_.WeftCheckBox->isEnabled(), c.weft);
        EXPECT_TRUE(form_.MaskEdit1->text().isEmpty());
        EXPECT_TRUE(form_.MaskEdit2->text().isEmpty());
    }
}

TEST_F(MakeMarkFormTest, StartStateWeftCheckAndSatinDirection) {
    EXPECT_TRUE(form_.rbPlain->isChecked());
    EXPECT_EQ(form_.ComboBox1->currentText(), "Normal");
    EXPECT_EQ(form_.ComboBox1->count(), 4);
    EXPECT_FALSE(form_.sbRightLeft->isChecked());
    // Fancy with Weft checked, then Normal: checked but disabled; back: enabled, checked.
    Choose(mwPlain, mkFancy);
    form_.WeftCheckBox->setChecked(true);
    Choose(mwPlain, mkNormal);
    EXPECT_TRUE(form_.WeftCheckBox->isChecked());
    EXPECT_FALSE(form_.WeftCheckBox->isEnabled());
    Choose(mwPlain, mkFancy);
    EXPECT_TRUE(form_.WeftCheckBox->isChecked() && form_.WeftCheckBox->isEnabled());
    // Satin after Twill: "Normal" in a disabled list, direction released.
    Choose(mwTwill, mkBrokenTwill);
    form_.sbRightLeft->click();
    EXPECT_TRUE(form_.sbRightLeft->isChecked());
    Choose(mwSatin, 0);
    EXPECT_EQ(form_.ComboBox1->currentText(), "Normal");
    EXPECT_FALSE(form_.ComboBox1->isEnabled());
    EXPECT_FALSE(form_.sbRightLeft->isChecked());
    EXPECT_TRUE(form_.sbRightLeft->isEnabled());
}

TEST_F(MakeMarkFormTest, GridKeysEmptyCellsAndMoveBetweenGrids) {
    Fill(form_.WarpStringGrid, {"2", "3", "4"});
    form_.WarpStringGrid->setCurrentCell(0, 1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form_.WarpStringGrid, &del);
    EXPECT_TRUE(form_.WarpStringGrid->item(0, 1)->text().isEmpty());
    form_.ReadInputs();
    std::vector<int32_t> warp;
    // Reading stops at the first empty cell: with 2, empty, 4 in the grid the count is 1.
    EXPECT_EQ(form_.Rules.ReadWarpNumbers(nullptr, &warp), 1); // the number after it is ignored
    form_.GridKeyDown(form_.WarpStringGrid, Qt::Key_Down);
    form_.GridKeyDown(form_.WeftStringGrid, Qt::Key_Up);
    form_.DeleteAllData->trigger();
    // Cell 0 still held "2" after the Delete key emptied cell 1, so its being empty now comes from
    // DeleteAllData.
    EXPECT_TRUE(form_.WarpStringGrid->item(0, 0)->text().isEmpty());
}

// A click on a filled cell, the current one or another, opens its editor at
// once: digits typed right after the click replace the cell's number, none is
// lost to the wait for a double click.
TEST_F(MakeMarkFormTest, DigitsTypedRightAfterAClickOnAFilledCellGoIntoIt) {
    userinput::ShowActive(&form_);
    Fill(form_.WarpStringGrid, {"2", "3"});
    QTableWidget* grid = form_.WarpStringGrid;
    const auto clickCell = [grid](int column) {
        // The click goes to the viewport, not the grid, because visualItemRect gives viewport
        // coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->item(0, column)).center());
    };
    clickCell(1);
    userinput::Type("7");
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents(); // the cell editor closes queued
    EXPECT_EQ(grid->item(0, 1)->text(), "7");
    // The same cell again, now current and closed: the click opens it.
    clickCell(1);
    userinput::Type("45");
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents();
    // The cell held "7", so "45" shows that typing replaced the number and was not added to it.
    EXPECT_EQ(grid->item(0, 1)->text(), "45");
    EXPECT_EQ(grid->item(0, 0)->text(), "2");
}

// One run of the generator: the texts for both grids and for the step and repeat fields, the
// states of the Weft box and the direction button, and the weave in the format of Picks.
struct RuleCase {
    int type, kind;
    std::vector<QString> warp, weft;
    QString step, repeat;
    bool weft_box, left;
    std::string expected; // empty: the rule fails
};

// The expected texts read from the last pick down. For satin 1 and 4 with step 2 the size is 1 + 4
// = 5, and "0|3|1|4|2" read from pick 0 upwards gives ends 2, 4, 1, 3, 0: each pick moves the
// raised end by 2, modulo 5.
TEST_F(MakeMarkFormTest, EveryGeneratorCaseThroughOK) {
    const RuleCase cases[] = {
        {mwPlain, mkNormal, {"1"}, {"1"}, "", "", false, false, "2x2:0|1"},
        {mwPlain, mkNormal, {"2"}, {"1"}, "", "", false, false, ""},
        {mwPlain, mkNormal, {"1"}, {}, "", "", false, false, ""},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "", "", false, false, "3x3:0,2|0,1|1,2"},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "0", "", false, false, "3x3:0,2|0,1|1,2"},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "1", "", false, true, "3x3:0,2|1,2|0,1"},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "", "", true, false, "3x3:0,1|1,2|0,2"},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "3", "", false, false, ""},
        {mwTwill, mkTwillNormal, {"2"}, {"1"}, "x", "", false, false, ""},
        {mwSatin, 0, {"1"}, {"4"}, "2", "", false, false, "5x5:0|3|1|4|2"},
        {mwSatin, 0, {"1"}, {"5"}, "2", "", false, false, "6x6:0,3||1,4||2,5|"},
        {mwSatin, 0, {"1", "1"}, {"4"}, "2", "", false, false, ""},
        {mwPlain, mkDerivation, {"2"}, {"2"}, "", "", false, false, "4x4:0,1|0,1|2,3|2,3"},
        {mwPlain, mkDerivation, {"2"}, {"2"}, "", "1", false, false, "2x4:0|0|1|1"},
        {mwPlain, mkDerivation, {"2"}, {"2"}, "", "1", false, true, "2x4:1|1|0|0"},
        {mwPlain, mkDerivation, {"2"}, {"1"}, "", "", false, false, ""},
        {mwPlain, mkDerivation, {"1", "2"}, {"2"}, "", "", false, false, ""},
        {mwPlain, mkFancy, {"2"}, {"1"}, "", "", false, false, "2x3:0|0|1"},
        {mwPlain, mkFancy, {"2"}, {"1"}, "", "", true, false, "3x2:0,1|2"},
        {mwPlain, mkFancyMat, {"2"}, {"1"}, "", "", false, false, "3x3:0,1|0,1|2"},
        {mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "", false, false, "6x4:0,3|0,1,5|1,2,4,5|2,3,4"},
        {mwTwill,
         mkBrokenTwill,
         {"2"},
         {"2"},
         "2",
         "",
         false,
         false,
         "8x4:0,3,5,6|0,1,4,5|1,2,4,7|2,3,6,7"},
        {mwTwill, mkBrokenTwill, {"2"}, {"2"}, "1", "2", false, false, "4x4:0|0,1,3|1,2,3|2"},
        {mwTwill,
         mkBrokenTwill,
         {"2"},
         {"2"},
         "2",
         "",
         true,
         false,
         "4x8:0,1|1,2|2,3|0,3|1,2|0,1|0,3|2,3"},
        {mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "4", false, false, ""},
        {mwTwill, mkBrokenTwill, {"2"}, {"2"}, "4", "", false, false, ""},
        {mwTwill, mkTwillNormal, {"2", "a"}, {"1"}, "", "", false, false, ""},
        {mwPlain, mkFancyMat, {}, {}, "", "", false, false, ""}, // no ends: refused
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case expecting " << c.expected);
        // Resets the form so that a case does not depend on the one before it. The choice follows
        // before the fields are filled, since choosing empties step and repeat.
        form_.InitForm();
        Choose(c.type, c.kind);
        Fill(form_.WarpStringGrid, c.warp);
        Fill(form_.WeftStringGrid, c.weft);
        form_.MaskEdit1->setText(c.step);
        form_.MaskEdit2->setText(c.repeat);
        form_.WeftCheckBox->setChecked(c.weft_box);
        // A click toggles the direction, so it is made only when the button is not yet in the
        // wanted state.
        if (form_.sbRightLeft->isChecked() != c.left) form_.sbRightLeft->click();
        TestPrompter().Clear();
        // picks_ is not reset and may still hold an earlier weave, so comparing it below means
        // something only together with results_ being 1.
        results_ = 0;
        form_.OKBtn->click();
        if (c.expected.empty()) {
            EXPECT_EQ(results_, 0);
            // Guards the access to shown()[0]. A failure here ends the whole test, so the later
            // cases do not run.
            ASSERT_EQ(TestPrompter().shown().size(), 1u);
            EXPECT_EQ(TestPrompter().shown()[0].caption, "Warning");
        } else {
            EXPECT_EQ(results_, 1);
            EXPECT_EQ(picks_, c.expected);
            EXPECT_TRUE(TestPrompter().shown().empty());
        }
    }
}

// The designer's entry: a modal dialog that hands over the weave of every
// OK at once and stays open for the next try until Cancel.
TEST(WeaveGeneratorEntryTest, EveryOKHandsItsWeaveOverAndTheDialogStaysOpenUntilCancel) {
    RegisterWeaveLibrary();
    std::vector<TWeaveGeneratorResult> placed;
    bool openAfterOK = false;
    // Queued before the blocking call below, this runs inside the dialog's own event loop. The
    // final Cancel is what lets WeaveGenerator return; a failed ASSERT in the lambda leaves only
    // the lambda.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(MarkForm, nullptr);
        designtest::TypeIntoCell(MarkForm->WarpStringGrid, 0, 0, "1");
        designtest::TypeIntoCell(MarkForm->WeftStringGrid, 0, 0, "1");
        QTest::mouseClick(MarkForm->OKBtn, Qt::LeftButton);
        // Enter on a number grid that is not being edited keeps it open too.
        MarkForm->WarpStringGrid->setFocus();
        QTest::keyClick(MarkForm->WarpStringGrid, Qt::Key_Return);
        openAfterOK = MarkForm != nullptr && MarkForm->isVisible();
        // A second try: a 2/1 twill.
        MarkForm->rbTwill->click();
        designtest::TypeIntoCell(MarkForm->WarpStringGrid, 0, 0, "2");
        designtest::TypeIntoCell(MarkForm->WeftStringGrid, 0, 0, "1");
        QTest::mouseClick(MarkForm->OKBtn, Qt::LeftButton);
        QTest::mouseClick(MarkForm->CancelBtn, Qt::LeftButton);
    });
    FramePlugIns().WeaveGenerator(nullptr,
                                  [&](const TWeaveGeneratorResult& r) { placed.push_back(r); });
    EXPECT_TRUE(openAfterOK);
    EXPECT_EQ(MarkForm, nullptr);
    // Exactly two weaves for two OK clicks: the Enter key pressed between them neither closed the
    // dialog nor handed over a third.
    ASSERT_EQ(placed.size(), 2u);
    ASSERT_EQ(std::pair(placed[0].Width, placed[0].Height), std::pair(2, 2));
    // Columns is indexed by end, then by pick from pick 0. In this plain weave end 0 is down on
    // pick 0 and up on pick 1, and end 1 is the opposite.
    EXPECT_EQ(placed[0].Columns[0], (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(placed[0].Columns[1], (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(std::pair(placed[1].Width, placed[1].Height), std::pair(3, 3));
    // End 0 of the 2/1 twill is up on picks 1 and 2.
    EXPECT_EQ(placed[1].Columns[0], (std::vector<int32_t>{0, 1, 1}));

    // Cancel at once hands nothing over.
    placed.clear();
    // The dialog stays open until cancelled, so this click must be queued before the call or the
    // call would not return.
    QTimer::singleShot(0, [] { QTest::mouseClick(MarkForm->CancelBtn, Qt::LeftButton); });
    FramePlugIns().WeaveGenerator(nullptr,
                                  [&](const TWeaveGeneratorResult& r) { placed.push_back(r); });
    EXPECT_TRUE(placed.empty());
}

} // namespace

// Numbers whose weave would be larger than the largest one are refused with
// a message that gives both sizes.
TEST_F(MakeMarkFormTest, AWeaveBeyondTheLargestSaysHowLargeItWouldBe) {
    form_.InitForm();
    Choose(mwTwill, mkTwillNormal);
    // The twill's size is the sum of its numbers, 999 + 1 = 1000, just one past the largest size
    // of 999, so this tests the limit itself.
    Fill(form_.WarpStringGrid, {"999"});
    Fill(form_.WeftStringGrid, {"1"});
    TestPrompter().Clear();
    results_ = 0;
    form_.OKBtn->click();
    EXPECT_EQ(results_, 0);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    const QString text = TestPrompter().shown()[0].text;
    EXPECT_TRUE(text.contains("1000") && text.contains("999 x 999")) << text.toStdString();
}
