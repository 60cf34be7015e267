// The user colour dialog offscreen: a new colour, the HLS and CMY editors,
// the book codes under their masks, the PANTONE book a colour came from,
// and the panel heights of its states.
#include "BinaryStream.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "MadeUpBooks.h"
#include "PCMY.h"
#include "PHLS.h"
#include "PantoneBook.h"
#include "Prompter.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "UserColorData_F.h"
#include "UserInput.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// A book of n colours whose colours depend on the seed.
std::vector<TColorData> MadeUpBook(int n, int seed) {
    // Numbers, names and codes do not depend on the seed, so two books of different seeds agree in
    // all but red and blue. MadeUpBook(10, 90)[2] is number 3 with code HM 1003, red 2 * 7 + 90 =
    // 104, green 198 and blue 90.
    std::vector<TColorData> v;
    for (int i = 0; i < n; ++i)
        v.push_back(BookColor(i + 1, uint8_t(i * 7 + seed), uint8_t(200 - i), uint8_t(seed), 1));
    return v;
}

// A QB Textile book of one page numbered 7; codes are prefix 15 and a serial.
QByteArray TextileBook() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(buffer);
    w.Write("CL", 2);
    w.U16(300);
    w.U16(1);
    w.U16(7);
    w.U16(2);
    const struct { uint16_t number, code; uint8_t r, g, b; } entries[] = {{1, 41, 10, 20, 30},
                                                                        {3, 42, 70, 80, 90}};
    for (const auto& e : entries) {
        w.U16(e.number);
        w.U16(15);
        w.U16(e.code);
        // Blue goes into the top byte, then green, then red, and the lowest byte stays zero: 70,
        // 80, 90 is written as 0x5A504600.
        w.U32((uint32_t(e.b) << 24) | (uint32_t(e.g) << 16) | (uint32_t(e.r) << 8));
    }
    return buffer.data();
}

// Gives each test its own colour folder and a count of the dialog's OnChange calls. A test that
// needs a book writes its file below ColorDir before it makes the dialog.
class UserColorDataTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        ColorDir = sandbox_.Root() + "/colour";
        QDir().mkpath(ColorDir + "/Pantone");
        QDir().mkpath(ModuleBinDir);
        QDir().mkpath(ModuleConfigDir);
        // The prompter outlives a single test and the tests read its last message, so messages
        // left by an earlier test must go first.
        TestPrompter().Clear();
    }
    // Shows the dialog on source the way the library window does.
    void Show(TUserColorDataForm& dialog, const TColorData* source) {
        // The handler has to be in place before show(), because showing already calls it with
        // ResultCode 2, the dialog's request for the colour to edit. Only the pointer is captured,
        // so the source must stay alive while the dialog can still ask for it.
        dialog.OnChange = [this, source](TUserColorDataForm& d) {
            ++changes_;
            if (d.ResultCode == 2) d.SourceColor = source;
        };
        dialog.EditExisting = source != nullptr;
        dialog.show();
    }
    QRgb Swatch(const TUserColorDataForm& dialog) const {
        // QPalette colours carry an alpha of 0xFF in the top byte; the mask drops it so that the
        // result compares with plain 0xRRGGBB values.
        return dialog.UserShape->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    }
    TestSandbox sandbox_;
    // Showing the dialog adds one and an accepted O.K. adds another; a refused O.K. adds none.
    int changes_ = 0;
};

// One dialog passes through all these states in turn, so each step starts from what the step
// before it left behind.
TEST_F(UserColorDataTest, NewPlainColourThroughTheEditors) {
    TUserColorDataForm dialog;
    // Takes "moss" as used in any mix of case, which is why "MOSS" is refused below.
    dialog.NameIsUnique = [](const QString& name) { return name.compare("moss", Qt::CaseInsensitive) != 0; };
    Show(dialog, nullptr);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(dialog.ResultCode, 2);
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 0);
    EXPECT_EQ(dialog.EditName->selectedText(), "Undefined");
    EXPECT_EQ(Swatch(dialog), 0xFFFFFFu);
    // The button panel keeps its distance from the bottom edge when the dialog changes height: 312
    // - 271 = 41 here and 200 - 159 = 41 once a book is chosen.
    EXPECT_EQ(dialog.height(), 312);
    EXPECT_EQ(dialog.ButtonPanel->y(), 271);
    EXPECT_TRUE(dialog.PanelHls->isVisible());
    EXPECT_FALSE(dialog.PanelCmy->isVisible());
    EXPECT_EQ(dialog.stHlsCmy->text(), "HLS");

    // "Undefined" and a used name are refused, the name emptied.
    EXPECT_FALSE(dialog.sbOkDelClick(0));
    EXPECT_EQ(TestPrompter().shown().back().text, MessageTable().GetString(0));
    EXPECT_TRUE(dialog.EditName->text().isEmpty());
    dialog.EditName->setText("MOSS");
    EXPECT_FALSE(dialog.sbOkDelClick(1));
    EXPECT_EQ(TestPrompter().shown().back().text, MessageTable().GetString(4));
    EXPECT_EQ(changes_, 1);

    // Typed values beyond the fields' ranges go back to their limits.
    userinput::ShowActive(&dialog);
    // Leaving the field with Tab settles the typed value. A hue of 400 stops at 359 and is not
    // wrapped round to 40.
    userinput::TypeOver(dialog.spEditHue, QStringLiteral("400"));
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(dialog.spEditHue->value(), 359);
    EXPECT_EQ(dialog.HLS->Hue(), 359);
    userinput::TypeOver(dialog.spEditLig, QStringLiteral("150"));
    userinput::Press(Qt::Key_Tab);
    EXPECT_EQ(dialog.spEditLig->value(), 100);
    for (const auto& [field, typed] :
         {std::pair{dialog.spEditLig, "50"}, std::pair{dialog.spEditSat, "100"},
          std::pair{dialog.spEditHue, "120"}}) {
        userinput::TypeOver(field, QString::fromLatin1(typed));
        userinput::Press(Qt::Key_Tab);
    }
    // The fields count lightness and saturation in percent while HlsToRgbValue takes them from 0
    // to 1, in the order hue, lightness, saturation: 50 becomes 0.5 and 100 becomes 1.0.
    EXPECT_EQ(dialog.ColorValue, HlsToRgbValue(120, 0.5, 1.0));
    EXPECT_EQ(Swatch(dialog), dialog.ColorValue);

    // CMY is exact; a book and back to "Normal Color" shows HLS again.
    dialog.stHlsCmyClick();
    EXPECT_EQ(dialog.EditorMode, 1);
    EXPECT_TRUE(dialog.PanelCmy->isVisible());
    EXPECT_FALSE(dialog.PanelHls->isVisible());
    EXPECT_EQ(dialog.stHlsCmy->text(), "CMY");
    // Each part is 255 less its ink: red 255 - 55 = 200 (0xC8), green 255 - 0 = 0xFF, blue 255 -
    // 255 = 0.
    dialog.spEditCyan->setValue(55);
    dialog.spEditMagenta->setValue(0);
    dialog.spEditYellow->setValue(255);
    EXPECT_EQ(dialog.ColorValue, 0xC8FF00u);
    EXPECT_EQ(Swatch(dialog), 0xC8FF00u);
    dialog.cbColorBookChange(1);
    EXPECT_EQ(dialog.height(), 200);
    EXPECT_EQ(dialog.ButtonPanel->y(), 159);
    EXPECT_EQ(dialog.stHlsCmy->text(), "No Change");
    EXPECT_FALSE(dialog.PanelHls->isVisible());
    dialog.stHlsCmyClick(); // no editor for a book colour
    EXPECT_EQ(dialog.EditorMode, 1);
    EXPECT_FALSE(dialog.PanelCmy->isVisible());
    // The handler is called by hand after the index is set, so the step does not depend on which
    // signal of the combo box is connected.
    dialog.cbColorBook->setCurrentIndex(0);
    dialog.cbColorBookChange(0);
    EXPECT_EQ(dialog.stHlsCmy->text(), "HLS");
    EXPECT_TRUE(dialog.PanelHls->isVisible());
    dialog.stHlsCmyClick();
    EXPECT_EQ(dialog.stHlsCmy->text(), "CMY");

    EXPECT_EQ(Swatch(dialog), dialog.ColorValue); // "Normal Color" shows the colour itself

    dialog.EditName->setText("Sand");
    ASSERT_TRUE(dialog.sbOkDelClick(0));
    EXPECT_EQ(dialog.ResultCode, 0);
    // The first call came from showing the dialog and the second from this O.K.; the edits and
    // refusals between them made none.
    EXPECT_EQ(changes_, 2);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UserColorDataTest, PrinterGuideCodeUnderItsMask) {
    TPrinterColor guide;
    guide.SetPosition(4, 11, 2);
    const uint32_t colour = HlsToRgbValue(guide.Hue, guide.Lightness, guide.Saturation);
    TColorData source;
    // Position counts from zero, and page and row share one number with 15 rows to a page: 4 * 15
    // + 2 + 1 = 63. Taken back, (63 - 1) / 15 gives page 4 with row 2 left over, shown as 05-03:12
    // because each part is displayed from one.
    source.SetUserColor(4 * 15 + 2 + 1, 11, uint8_t(colour >> 16), uint8_t(colour >> 8),
                        uint8_t(colour), std::nullopt, QString("Guide"));
    TUserColorDataForm dialog;
    TColorData plain;
    plain.SetUserColor(0, 0, 0, 240, 120, std::nullopt, QString("Green"));
    Show(dialog, &plain);
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 0);
    EXPECT_EQ(Swatch(dialog), dialog.ColorValue);
    EXPECT_NE(Swatch(dialog), 0xFFFFFFu);
    dialog.hide();
    // The same dialog is used again on purpose: what the plain colour set has to be replaced by
    // the book, its mask and its code.
    Show(dialog, &source);
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 1);
    EXPECT_FALSE(dialog.PlainColor);
    EXPECT_EQ(dialog.EditSearch->displayText(), "05-03:12");
    // The label may come from the text table or, where that entry is empty, from the built-in
    // word, so the test holds with or without a language file.
    EXPECT_EQ(dialog.LabelSearch->text(), dialog.Texts.GetString(5).isEmpty() ? "Found" : dialog.Texts.GetString(5));
    EXPECT_EQ(dialog.PrinterPage, 5);
    EXPECT_EQ(dialog.PrinterRow, 3);
    EXPECT_EQ(dialog.PrinterColumn, 12);

    // A code that names no place: white swatch, and O.K. is refused.
    dialog.EditSearch->setText("990101");
    EXPECT_EQ(dialog.EditSearch->displayText(), "99-01:01");
    EXPECT_EQ(Swatch(dialog), 0xFFFFFFu);
    EXPECT_FALSE(dialog.sbOkDelClick(0));
    EXPECT_EQ(TestPrompter().shown().back().text,
              dialog.Texts.GetString(6).isEmpty() ? "The color code was not found in the chosen book."
                                                  : dialog.Texts.GetString(6));
    // Enter in the search field with a code found acts as O.K.
    dialog.EditSearch->setText("050312");
    EXPECT_NE(Swatch(dialog), 0xFFFFFFu);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key straight to the field and returns when it is handled, so the
    // field needs no focus and the result can be checked at once.
    QApplication::sendEvent(dialog.EditSearch, &enter);
    EXPECT_EQ(dialog.ResultCode, 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UserColorDataTest, QBTextileCodeFoundAgainUnderItsMask) {
    WriteTestFile(ColorDir + "/" + kTextileBookFile, TextileBook());
    TColorData source;
    // The source holds page 7, number 3 and the colour, but not the code. The 15 and 42 stand only
    // in the book file, so "15-0042" shows that the entry was looked up there.
    source.SetUserColor(7, 3, 70, 80, 90, std::nullopt, QString("Slate"));
    source.SetFlags(0x4004);
    TUserColorDataForm dialog;
    Show(dialog, &source);
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 3);
    EXPECT_TRUE(dialog.EditSearch->inputMask().startsWith("00-0000"));
    EXPECT_EQ(dialog.EditSearch->displayText(), "15-0042");
    EXPECT_EQ(dialog.BookPage, 7);
    EXPECT_EQ(dialog.BookNumber, 3);
    EXPECT_EQ(Swatch(dialog), qRgb(70, 80, 90) & 0xFFFFFFu);

    // A pure white book colour counts as no colour: the field stays empty.
    TColorData white = source;
    white.SetColorValue(0xFFFFFF);
    dialog.hide();
    Show(dialog, &white);
    // Under a mask text() leaves out the blanks but keeps the separator, so the '-' is removed
    // before the test for emptiness.
    EXPECT_TRUE(dialog.EditSearch->text().remove('-').trimmed().isEmpty());
}

TEST_F(UserColorDataTest, PantoneColourShownInTheBookItCameFrom) {
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Alpha.pcl", MadeUpBook(10, 0)));
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Beta.pcl", MadeUpBook(10, 90)));
    TUserColorDataForm dialog;
    ASSERT_TRUE(DTPColorLibraryForm);
    EXPECT_EQ(dialog.PantoneComboBx->count(), 2);
    EXPECT_EQ(DTPColorLibraryForm->BookName, "Alpha");

    // Found by reading the record at its stored place in each book.
    TColorData source = MadeUpBook(10, 90)[2];
    source.SetColorName(QString("Beta three"));
    Show(dialog, &source);
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 4);
    EXPECT_EQ(dialog.PantoneComboBx->currentText(), "Beta");
    EXPECT_EQ(DTPColorLibraryForm->BookName, "Beta");
    EXPECT_EQ(dialog.EditSearch->text(), "HM 1003");
    EXPECT_EQ(dialog.WorkColor.R(), source.R());
    EXPECT_EQ(dialog.height(), 233);
    EXPECT_EQ(dialog.ButtonPanel->y(), 191);
    EXPECT_TRUE(dialog.PantonePanel->isVisible());

    // No place stored: the book named by tag 104 is taken.
    TColorData named;
    named.SetNormal(1, 2, 3);
    named.Flags = ckPantoneLibrary;
    // The lengths 8 and 5 include the closing zero byte, as in the tags that BookColor writes.
    const QByteArray code("HM 1005", 8), book("Beta", 5);
    named.Tags.AddTag(kTagPantoneCode, 2, code.size(), code.constData());
    named.Tags.AddTag(kTagPantoneBookName, 2, book.size(), book.constData());
    dialog.hide();
    // Puts the library back on Alpha, so that Beta below can only come from the tag and not from
    // the colour shown before.
    DTPColorLibraryForm->SelectBook(0, "Alpha", 0);
    Show(dialog, &named);
    EXPECT_EQ(dialog.PantoneComboBx->currentText(), "Beta");
    EXPECT_EQ(DTPColorLibraryForm->BookName, "Beta");
    // The colour itself says red 1. The work colour has the book's red for HM 1005, 4 * 7 + 90 =
    // 118.
    EXPECT_EQ(dialog.WorkColor.R(), MadeUpBook(10, 90)[4].R());
}

} // namespace
