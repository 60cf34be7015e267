// The New Canvas and Enlarge Canvas dialogs: the paper lists in three units,
// the typed sizes and their refusal, and the commands that use them.
#include "CanvasInfo.h"
#include "Configuration.h"
#include "EnlargeCanvas.h"
#include "FrameTestSupport.h"
#include "IniFile.h"
#include "MainImage.h"
#include "NewCanvas.h"
#include "NumEdit.h"
#include "Settings.h"
#include "TPWeaveImage.h"
#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList Entries(const TNewCanvasForm& form) {
    QStringList entries;
    for (int i = 0; i < form.cbSizeType->count(); ++i)
        entries << form.cbSizeType->itemText(i);
    return entries;
}

// setCurrentIndex does not emit activated, the signal Qt keeps for a user's own pick, so the
// change handler is called directly. Index 8 is "User Defines"; 0 to 7 are the fixed sheets.
void Pick(TNewCanvasForm& form, int index) {
    form.cbSizeType->setCurrentIndex(index);
    form.cbSizeTypeChange();
}

using NewCanvasTest = FrameTest;

// The list texts and the edit fields come from different figures. The list gives the nominal
// sheet, 7.8 inches or 19.812 Cm for A4, while the fields convert the stored dots: 1247 / 160 =
// 7.79375 inches, times 2.54 = 19.796125 Cm.
TEST_F(NewCanvasTest, TheListIsWrittenInEachUnit) {
    TNewCanvasForm form;
    // It opens in centimetres, portrait, on A4 at 160 dots per inch.
    EXPECT_EQ(form.Unit, 2);
    EXPECT_EQ(form.Canvas, (CanvasInfo{cstA4, 0, 160, 1247, 1760}));
    EXPECT_EQ(form.cbSizeType->currentIndex(), 0);
    EXPECT_EQ(Entries(form),
              QStringList({"A4 Size (19.812 Cm * 27.94 Cm)", "A3 Size (27.94 Cm * 39.624 Cm)",
                           "A2 Size (39.624 Cm * 55.88 Cm)", "A1 Size (55.88 Cm * 79.248 Cm)",
                           "A0 Size (79.248 Cm * 111.76 Cm)", "Letter Size (20.32 Cm * 26.162 Cm)",
                           "Legal Size (20.32 Cm * 33.528 Cm)",
                           "Tabloid Size (26.162 Cm * 40.64 Cm)", "User Defines"}));
    EXPECT_EQ(form.edWidth->text(), "19.796125");
    EXPECT_EQ(form.Label3->text(), "Cm");
    EXPECT_FALSE(form.edWidth->isEnabled());
    EXPECT_FALSE(form.seDPI->isEnabled());

    // Button order and Unit value run opposite ways: button 0 is centimetres (Unit 2), button 1
    // inches (Unit 1) and button 2 dots (Unit 0).
    form.rgUnit->button(1)->click();
    EXPECT_EQ(form.Unit, 1);
    EXPECT_EQ(Entries(form)[0], "A4 Size (7.8 Inch * 11.0 Inch)");
    EXPECT_EQ(Entries(form)[7], "Tabloid Size (10.3 Inch * 16.0 Inch)");
    EXPECT_EQ(form.edWidth->text(), "7.79375");
    EXPECT_EQ(form.edHeight->text(), "11");
    EXPECT_EQ(form.Label5->text(), "Inch");

    form.rgUnit->button(2)->click();
    EXPECT_EQ(form.Unit, 0);
    const QStringList dots = Entries(form);
    // The dot figures are the stored ones, which can lie one below the plain product: 7.8 * 160 is
    // 1248, yet the sheet has 1247 dots. Tabloid comes out even, 10.3 * 160 = 1648.
    EXPECT_EQ(dots[0], "A4 Size (1247 Dot * 1760 Dot)");
    EXPECT_EQ(dots[1], "A3 Size (1760 Dot * 2495 Dot)");
    EXPECT_EQ(dots[4], "A0 Size (4991 Dot * 7040 Dot)");
    EXPECT_EQ(dots[6], "Legal Size (1280 Dot * 2111 Dot)");
    EXPECT_EQ(dots[7], "Tabloid Size (1648 Dot * 2560 Dot)");
    EXPECT_EQ(dots[8], "User Defines");
    EXPECT_EQ(form.edWidth->text(), "1247");
    EXPECT_EQ(form.Label3->text(), "Dot");
    // Rewriting the entries for another unit must leave the chosen sheet selected.
    EXPECT_EQ(form.cbSizeType->currentIndex(), 0);
}

// The size has to be stored before the form is made, because the form picks its opening entry from
// it without any further call.
TEST_F(NewCanvasTest, AStoredTabloidOpensOnItsEntry) {
    ASSERT_TRUE(StatusSettings::WriteMainImageSize(cstTabloid));
    TNewCanvasForm form;
    EXPECT_EQ(form.cbSizeType->currentIndex(), 7);
    EXPECT_EQ(form.cbSizeType->currentText(), "Tabloid Size (26.162 Cm * 40.64 Cm)");
    EXPECT_EQ(form.Canvas.SizeType, cstTabloid);
    EXPECT_EQ(form.Canvas.Width, 1648);
}

// In landscape the record stays portrait and the fields show it turned, so the typed width lands
// in Canvas.Height and the typed height in Canvas.Width. At 160 dots per inch, 10 inches become
// 1600 dots and 5 inches 800.
TEST_F(NewCanvasTest, LandscapeThenUserDefinesTakesTheTypedSideTurned) {
    TNewCanvasForm form;
    form.rgUnit->button(1)->click();
    form.rbLand->click();
    EXPECT_EQ(form.Canvas.Landscape, 1);
    Pick(form, 8);
    EXPECT_EQ(form.Canvas.SizeType, cstUserDefined);
    EXPECT_TRUE(form.edWidth->isEnabled());
    // User Defines locks the orientation group but keeps the earlier choice, and that choice still
    // decides which side each field writes to.
    EXPECT_FALSE(form.GroupBox2->isEnabled());
    EXPECT_TRUE(form.rbLand->isChecked());
    form.edWidth->setText("10");
    EXPECT_EQ(form.Canvas.Height, 1600);
    form.edHeight->setText("5");
    EXPECT_EQ(form.Canvas.Width, 800);
    form.BtnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

// Landscape changes only what the fields show: Canvas keeps 1760 by 2495 for A3, while edWidth
// reads 2495 and edHeight 1760. Code that needs the turned size has to look at Canvas.Landscape as
// well.
TEST_F(NewCanvasTest, TurningAPickedSheetKeepsItsRecord) {
    TNewCanvasForm form;
    form.rgUnit->button(2)->click();
    Pick(form, 1);
    form.rbLand->click();
    EXPECT_EQ(form.Canvas.Width, 1760);
    EXPECT_EQ(form.Canvas.Height, 2495);
    EXPECT_EQ(form.edWidth->text(), "2495");
    EXPECT_EQ(form.edHeight->text(), "1760");
}

// Two limits apply at OK: each side must be 1 to 65535 dots, and the whole picture must stay below
// the memory bound. 60000 * 60000 * 2 bytes is 7.2 billion, so it fails although both sides pass
// alone; 65535 by 10 sits on the side limit and is taken.
TEST_F(NewCanvasTest, NegativeZeroAndOversizedSizesAreRefused) {
    const struct {
        const char* width;
        const char* height;
        bool accepted;
    } cases[] = {
        {"-5", "100", false},      {"0", "100", false},   {"100", "70000", false},
        {"60000", "60000", false}, // within a side, beyond 2 GiB at 16 bits
        {"1e30", "10", false},     {"65535", "10", true}, {"300", "200", true},
    };
    for (const auto& c : cases) {
        // The prompter outlives each form, so messages from the case before would otherwise count
        // against this one.
        TestPrompter().Clear();
        TNewCanvasForm form;
        form.rgUnit->button(2)->click();
        Pick(form, 8);
        form.edWidth->setText(c.width);
        form.edHeight->setText(c.height);
        form.BtnOKClick();
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.width << " " << c.height;
        EXPECT_EQ(TestPrompter().shown().empty(), c.accepted) << c.width;
    }
}

// The program's own English texts, as the build lays them out.
void UseShippedTexts() {
    // QFile::copy neither creates the target folder nor overwrites a file, so the folder is made
    // first. The tables are then loaded from the copy in BinDir, which lets the tests compare
    // whole English sentences.
    QDir().mkpath(BinDir);
    QFile::copy(QUILBA_TREE "/Bin/English.lqa", BinDir + "/English.lqa");
    LanguageName = "English";
    MessageTable().LoadFromFile(BinDir, "English", "Message");
    CommonTable().LoadFromFile(BinDir, "English", "Common");
}

// A side refused at OK: the one message is the warning that names it with
// its range, and the field has the focus for the correction.
void ExpectSideRefused(const QDialog& form, const QWidget* field, const char* message) {
    EXPECT_NE(form.result(), QDialog::Accepted);
    // A failed ASSERT leaves only this helper, before shown()[0] could be read from an empty list;
    // the caller's loop goes on with its next case.
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, message);
    EXPECT_EQ(TestPrompter().shown()[0].type, int(mtWarning));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// A side typed too small is refused at OK by a message that names the field
// and the sides its unit takes; the field gets the focus.
TEST_F(NewCanvasTest, ASideTooSmallIsNamedWithTheRangeOfItsUnit) {
    UseShippedTexts();
    // The ranges are 1 and 65535 dots converted at 160 dots per inch and written with two
    // decimals. One dot is 0.015875 Cm, shown as 0.02; 65535 dots are 1040.368 Cm, shown as
    // 1040.36, so the upper figure is cut rather than rounded up past the limit.
    const struct {
        int unitButton;
        bool width;
        const char* message;
    } cases[] = {
        {0, true, "Width must be between 0.02 and 1040.36 Cm."},
        {1, false, "Height must be between 0.01 and 409.59 Inch."},
        {2, true, "Width must be between 1 and 65535 Dot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TestPrompter().Clear();
        TNewCanvasForm form;
        // The form has to be shown and active, since QApplication reports a focus widget only for
        // an active window.
        userinput::ShowActive(&form);
        userinput::ClickOn(form.rgUnit->button(c.unitButton));
        // The size fields are disabled for a fixed sheet, so User Defines comes before any typing.
        Pick(form, 8);
        userinput::TypeOver(c.width ? form.edWidth : form.edHeight, "0");
        userinput::ClickOn(form.BtnOK);
        ExpectSideRefused(form, c.width ? form.edWidth : form.edHeight, c.message);
    }
}

// Unreadable or empty text leaves the last good size in Canvas, here A4's 1247 by 1760, and raises
// no message by itself. The single message comes from edHeightEnter finding the field empty.
TEST_F(NewCanvasTest, TextThatIsNoNumberKeepsTheSizeAndAnEmptyFieldIsAskedFor) {
    TNewCanvasForm form;
    form.rgUnit->button(2)->click();
    Pick(form, 8);
    form.edWidth->setText("wide");
    EXPECT_EQ(form.Canvas.Width, 1247);
    form.edHeight->clear();
    EXPECT_EQ(form.Canvas.Height, 1760);
    form.edHeightEnter();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, MessageTable().GetString(8));
}

// Default overrides a pending choice, here A1 in landscape, and accepts the dialog without a click
// on OK.
TEST_F(NewCanvasTest, DefaultMakesAPortraitA4AtOnce) {
    TNewCanvasForm form;
    Pick(form, 3);
    form.rbLand->click();
    form.BtnDefault->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Canvas, (CanvasInfo{cstA4, 0, 160, 1247, 1760}));
}

TEST_F(NewCanvasTest, TheMenuCommandMakesAnA3DesignWindow) {
    RegisterNewCanvas();
    TMainForm main;
    ASSERT_TRUE(main.Created());
    const qsizetype before = main.DesignWindows().size();
    // The command blocks in the dialog's own event loop, so the steps are queued beforehand and
    // run inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TNewCanvasForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Pick(*dialog, 1);
        dialog->BtnOK->click();
    });
    main.FNewCanvasItemClick();
    ASSERT_EQ(main.DesignWindows().size(), before + 1);
    TMainImageForm* design = main.DesignWindows().back();
    EXPECT_EQ(design->canvasInfo.SizeType, cstA3);
    EXPECT_EQ(design->iMainImage->Bitmap->Width, 1760);
    EXPECT_EQ(design->iMainImage->Bitmap->Height, 2495);
    EXPECT_TRUE(design->designFileName.startsWith("Noname"));
}

using EnlargeCanvasTest = FrameTest;

// The edits hold two decimals and NewWidth is worked out from them, so changing units can lose a
// dot: 1247 dots show as 7.79 inches, and 7.79 * 160 = 1246.4 gives 1246. Back in centimetres that
// is 19.78, not 19.80. The labels read from Canvas, which does not change, and so keep showing
// 19.80 Cm and 1247 Dots.
TEST_F(EnlargeCanvasTest, SizesFollowTheUnitThroughTheRoundedEdits) {
    TEnlargeCanvasForm form;
    form.Canvas = CanvasInfo{cstA4, 0, 160, 1247, 1760};
    form.FormActivate();
    EXPECT_TRUE(form.lbCSWidth->text().endsWith(" : 19.80 Cm"));
    EXPECT_TRUE(form.lbCSHeight->text().endsWith(" : 27.94 Cm"));
    EXPECT_DOUBLE_EQ(form.edNSWidth->GetValue(), 19.8);
    EXPECT_EQ(form.NewWidth, 1247);
    EXPECT_EQ(form.NewHeight, 1760);

    form.rgUnit->button(1)->click();
    EXPECT_TRUE(form.lbCSWidth->text().endsWith(" : 7.79 Inch"));
    EXPECT_EQ(form.NewWidth, 1246);
    EXPECT_EQ(form.NewHeight, 1760);
    form.rgUnit->button(0)->click();
    EXPECT_DOUBLE_EQ(form.edNSWidth->GetValue(), 19.78);
    EXPECT_TRUE(form.lbCSWidth->text().endsWith(" : 19.80 Cm"));

    form.rgUnit->button(2)->click();
    EXPECT_TRUE(form.lbCSWidth->text().endsWith(" : 1247 Dots"));
    EXPECT_EQ(form.lbNSWidthUnit->text(), "Dots");
    EXPECT_EQ(form.edNSWidth->GetValue(), 1246);
}

// A negative entry leaves NewWidth at its last value, whereas zero or too large a number is
// refused only at OK, with one message. 70000 exceeds the 65535 dot side, and 999999999999 does
// not even fit a 32-bit integer.
TEST_F(EnlargeCanvasTest, NegativeEntriesAreIgnoredAndImpossibleSizesRefused) {
    TEnlargeCanvasForm form;
    form.Canvas = CanvasInfo{cstUserDefined, 0, 160, 300, 200};
    form.FormActivate();
    form.rgUnit->button(2)->click();
    form.edNSWidth->setText("-5");
    EXPECT_EQ(form.NewWidth, 300);
    form.edNSWidth->setText("400");
    EXPECT_EQ(form.NewWidth, 400);
    form.OKBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(TestPrompter().shown().empty());

    for (const char* width : {"0", "70000", "999999999999"}) {
        TestPrompter().Clear();
        TEnlargeCanvasForm big;
        big.Canvas = CanvasInfo{cstUserDefined, 0, 160, 300, 200};
        big.FormActivate();
        big.rgUnit->button(2)->click();
        big.edNSWidth->setText(width);
        big.OKBtnClick();
        EXPECT_NE(big.result(), QDialog::Accepted) << width;
        EXPECT_EQ(TestPrompter().shown().size(), 1u) << width;
    }
}

// A side typed as nothing is named with the sides its unit takes at the
// canvas's resolution; the field gets the focus.
TEST_F(EnlargeCanvasTest, ASideTooSmallIsNamedWithTheRangeOfItsUnit) {
    UseShippedTexts();
    // The range follows the canvas's own resolution, here 320 dots per inch: 65535 / 320 * 2.54 =
    // 520.184, shown as 520.18 Cm. In dots the range stays 1 to 65535 at either resolution.
    const struct {
        int unitButton;
        bool width;
        const char* message;
    } cases[] = {
        {0, false, "Height must be between 0.01 and 520.18 Cm."},
        {2, true, "Width must be between 1 and 65535 Dots."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TestPrompter().Clear();
        TEnlargeCanvasForm form;
        form.Canvas = CanvasInfo{cstUserDefined, 0, 320, 300, 200};
        userinput::ShowActive(&form);
        userinput::ClickOn(form.rgUnit->button(c.unitButton));
        userinput::TypeOver(c.width ? form.edNSWidth : form.edNSHeight, "0");
        userinput::ClickOn(form.OKBtn);
        ExpectSideRefused(form, c.width ? form.edNSWidth : form.edNSHeight, c.message);
    }
}

TEST_F(EnlargeCanvasTest, TheMenuCommandGrowsTheCanvas) {
    RegisterEnlargeCanvas();
    TMainForm main;
    ASSERT_TRUE(main.Created());
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 300, 200);
    auto* design = new TMainImageForm();
    ASSERT_EQ(design->InitForm(info), 0u);
    // The command works on the active design, so the new window is activated and the menu state
    // brought up to date before the command runs.
    main.MdiArea()->setActiveSubWindow(design);
    main.UpdateMenuState();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TEnlargeCanvasForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Dots are chosen before the sizes are typed, because a number is read in the unit then
        // set; the dialog's first unit is centimetres.
        dialog->rgUnit->button(2)->click();
        dialog->edNSWidth->setText("450");
        dialog->edNSHeight->setText("260");
        dialog->OKBtn->click();
    });
    main.FEnlargeCanvasItemClick();
    EXPECT_EQ(design->iMainImage->Bitmap->Width, 450);
    EXPECT_EQ(design->iMainImage->Bitmap->Height, 260);
}

} // namespace
