// The PANTONE library window on hand-made books, the user colour library
// window over a temporary colour folder, and the library sheets composed
// and printed to PDF (no printer is installed where the tests run).
#include "ColourLibraries.h"
#include "../design/DesignTestSupport.h"
#include "ColorInfoView_F.h"
#include "ColorLibrary.h"
#include "ColourBookSheets.h"
#include "ColourSheets.h"
#include "CommonPrint.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "FramePlugIns.h"
#include "MadeUpBooks.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "PrinterSetupInput.h"
#include "Printers.h"
#include "StringTable.h"
#include "TestEnvironment.h"
#include "UserColorData_F.h"
#include "UserColorLib_F.h"

#include "Prompter.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

std::vector<TColorData> Book(int n) {
    std::vector<TColorData> v;
    for (int i = 0; i < n; ++i)
        v.push_back(BookColor(i + 1, uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)));
    return v;
}

TColorData UserColour(const QString& name, uint8_t r, uint8_t g, uint8_t b) {
    TColorData c;
    c.SetUserColor(0, 0, r, g, b, std::nullopt, name);
    return c;
}

int PdfPages(const QString& pdf) {
    QProcess info;
    info.start("pdfinfo", {pdf});
    EXPECT_TRUE(info.waitForFinished(20000));
    for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

QRgb Pixel(TMorvatBitmap& bitmap, int x, int y) {
    const QImage image = bitmap.Image();
    return image.pixel(x, y) & 0xFFFFFF;
}

class ColourLibrariesTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        FramePlugIns() = TFramePlugIns{};
        RegisterColourLibraries();
        ColorDir = sandbox_.Root() + "/colour";
        QDir().mkpath(ColorDir + "/Pantone");
        QDir().mkpath(ModuleBinDir);
        QDir().mkpath(ModuleConfigDir);
        SetSheetPdfFolder(sandbox_.Root() + "/pdf");
        qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox_.Root() + "/data"));
        QDir().mkpath(sandbox_.Root() + "/data");
        TestPrompter().Clear();
    }
    TestSandbox sandbox_;
};

TEST_F(ColourLibrariesTest, PantoneWindowPagesAndSearches) {
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", Book(36)));
    TDTPColorLibraryForm window(nullptr);
    window.resize(900, 600);
    ASSERT_EQ(window.LibraryNameComboBx->count(), 1);
    window.SelectBook(0, "Hand Made", 0);
    // Three choices; the second is the one shown first.
    ASSERT_EQ(window.rzcomboTagChange->count(), 3);
    EXPECT_EQ(window.rzcomboTagChange->currentIndex(), 1);
    EXPECT_EQ(window.lbBookName->text(), QString("PANTONE") + QChar(0xAE) + "Hand Made");
    EXPECT_EQ(window.ScrollBarPantone->maximum(), 1);
    EXPECT_EQ(window.EditPage->text(), "1");
    EXPECT_EQ(window.Columns[0].Chips[0].Text, "HM 1001");
    EXPECT_EQ(window.Columns[0].Chips[1].Rgb, 0x07FE03u);
    window.ScrollBarPantone->setValue(1);
    EXPECT_EQ(window.Columns[0].Title, "< 2 >");
    EXPECT_TRUE(window.Columns[4].Chips[0].Visible);
    EXPECT_FALSE(window.Columns[4].Chips[1].Visible);

    TColorData found;
    ASSERT_TRUE(window.FindByText("made-up 3", found, false, false));
    EXPECT_EQ(window.SelectedIndex(), 2);
    EXPECT_EQ(window.ScrollBarPantone->value(), 0);
    EXPECT_TRUE(window.Columns[0].Chips[2].Selected);
    ASSERT_TRUE(window.FindByText("made-up 3", found, true, false));
    EXPECT_EQ(window.SelectedIndex(), 29); // "Made-up 30"
    ASSERT_TRUE(window.FindByText("hm 101", found, true, true));
    EXPECT_EQ(window.SelectedIndex(), 18); // "HM 1019", the last containing one before
    ASSERT_TRUE(window.FindByText("made-up 1", found, true, true));
    EXPECT_EQ(window.SelectedIndex(), 0); // an equal text ends the search
    EXPECT_FALSE(window.FindByText("", found, false, false));

    uint32_t colorref = 0;
    QString text;
    ASSERT_TRUE(window.FindNearestColor(70, 245, 30, colorref, text, &found));
    EXPECT_EQ(window.SelectedIndex(), 10);
    EXPECT_EQ(colorref, PackRGB(70, 245, 30));
    EXPECT_EQ(text, "HM 1011");

    // The tag choice moves to the front and labels the chips.
    window.rzcomboTagChangeCloseUp(2);
    EXPECT_EQ(window.rzcomboTagChange->itemText(0), "PANTONE Color Name");
    EXPECT_EQ(window.ScrollBarPantone->value(), 1);
    EXPECT_EQ(window.Columns[0].Chips[0].Text, "Made-up 8");

    // A middle click selects only; the book file itself is never written.
    window.ChipMouseDown(1, 3, Qt::MiddleButton);
    EXPECT_EQ(window.SelectedIndex(), 17);
    EXPECT_TRUE(window.Columns[1].Chips[3].Selected);
    EXPECT_FALSE(window.Columns[0].Chips[3].Selected);
}

TEST_F(ColourLibrariesTest, PantoneSheetsSmallMakeTwoSheetsFor150Colours) {
    const QString path = sandbox_.Root() + "/book.pcl";
    ASSERT_TRUE(WritePantoneBook(path, Book(150)));
    const std::vector<TPantoneTagChoice> choices = {{"PANTONE Book Order", kTagBookOrder},
                                                    {"Code", kTagPantoneCode}};
    TMorvatBitmap picture;
    int sheets = 0;
    ASSERT_TRUE(
        ComposePantoneSheets(path, choices, 1, "Hand Made", 0, 1, 5, 1200, 1700, picture, &sheets));
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(picture.Width, 1200);
    EXPECT_EQ(picture.Height, 3400);
    // Sheet 1 is the lower band: its first chip is colour 0 = (0, 255, 0).
    const int T = (7 * 160 / 72) * 3 / 2;
    const int chipW = (1200 - 48 - 90) / 10;
    const int chipH = (1700 - 100 - 16 * T) / 14;
    EXPECT_EQ(Pixel(picture, 24 + chipW / 2, 1700 + 50 + T + chipH / 2), 0x00FF00u);
    // Sheet 2 (top band) holds colours 140..149: pages 21 and 22.
    EXPECT_EQ(Pixel(picture, 24 + chipW / 2, 50 + T + chipH / 2),
              qRgb(140 * 7 % 256, 115, 164) & 0xFFFFFF);
    EXPECT_EQ(Pixel(picture, 24 + (chipW + 10) * 2 + chipW / 2, 50 + T + chipH / 2), 0xFFFFFFu);
    // A count of 0 sheets makes nothing.
    EXPECT_FALSE(ComposePantoneSheets(path, choices, 1, "", 0, 1, 0, 1200, 1700, picture));
}

TEST_F(ColourLibrariesTest, PantoneBookPrintsToPdfWithoutPrinter) {
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", Book(150)));
    TDTPColorLibraryForm window(nullptr);
    window.SelectBook(0, "Hand Made", 0);
    TestPrompter().Clear();
    ASSERT_TRUE(window.PrintLibrary(0, 1, 5, 1, 0));
    const QStringList pdfs = QDir(sandbox_.Root() + "/pdf").entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(PdfPages(sandbox_.Root() + "/pdf/" + pdfs[0]), 2);
    // The user is told where the sheets went.
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains(sandbox_.Root() + "/pdf/" + pdfs[0]));
    // Output 2 saves the sheets as a picture.
    window.PicturePath = sandbox_.Root() + "/sheets";
    window.PictureFilterIndex = 5;
    ASSERT_TRUE(window.PrintLibrary(1, 1, 1, 1, 2));
    EXPECT_TRUE(QImage(sandbox_.Root() + "/sheets.png").width() > 0);
}

// A book printed from the print page without a printer: a file typed in
// its Printer Setup takes that print, and the next print goes back to the
// book's own PDF in the sheet folder; the user is told where each went.
TEST_F(ColourLibrariesTest, APrinterSetupFileTakesOneBookPrintOnly) {
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", Book(36)));
    TDTPColorLibraryForm window(nullptr);
    window.SelectBook(0, "Hand Made", 0);
    DTPColorLibraryForm = &window;
    const auto print = [&window](const QString& typed) {
        QTimer::singleShot(0, [typed] {
            auto* dialog = dynamic_cast<TCommonPrintForm*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "the print page is not shown";
                return;
            }
            if (!typed.isEmpty()) {
                userinput::ClosePrinterSetupWhenShown(typed);
                userinput::ClickOn(dialog->btnSetup);
            }
            userinput::ClickOn(dialog->btnOK);
        });
        StartLibraryPrint(&window, 5, 0, 1, 1);
    };
    const QString picked = sandbox_.Root() + "/picked.pdf";
    const QDir sheets(sandbox_.Root() + "/pdf");
    TestPrompter().Clear();
    print(picked);
    EXPECT_EQ(PdfPages(picked), 1);
    ASSERT_EQ(TestPrompter().shown().size(), 2u); // no printer; where the sheets went
    EXPECT_TRUE(TestPrompter().shown()[1].text.contains(picked));
    EXPECT_TRUE(sheets.entryList({"*.pdf"}).isEmpty());

    TestPrompter().Clear();
    print(QString());
    const QStringList own = sheets.entryList({"*.pdf"});
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(own[0].startsWith("DTP Color Library - ")) << own[0].toStdString();
    EXPECT_EQ(PdfPages(sheets.filePath(own[0])), 1);
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_TRUE(TestPrompter().shown()[1].text.contains(sheets.filePath(own[0])));
    EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/picked (2).pdf"));
}

TEST_F(ColourLibrariesTest, UserLibraryWindowFilesAndEdits) {
    TUserColorList colours{UserColour("Moss", 40, 80, 40), UserColour("Sky", 100, 150, 250)};
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/a.ucl", colours), 0);
    QWidget* made = FramePlugIns().CreateUserColorLib(nullptr);
    std::unique_ptr<QWidget> owner(made);
    auto& window = *UserColorLibForm;
    EXPECT_EQ(window.windowTitle(), ColorDir + "/a.ucl");
    ASSERT_EQ(window.Colors.size(), 2u);

    // New on an existing name is refused and the file kept.
    const QByteArray kept = ReadTestFile(ColorDir + "/a.ucl");
    window.NewFileFunc("a");
    EXPECT_EQ(ReadTestFile(ColorDir + "/a.ucl"), kept);
    EXPECT_TRUE(window.Colors.empty());
    ASSERT_EQ(window.LoadFromFile(ColorDir + "/a.ucl"), 0);
    window.NewFileFunc("b");
    EXPECT_EQ(ReadTestFile(ColorDir + "/b.ucl"), QByteArray(4, '\0'));
    EXPECT_EQ(window.FileListView->count(), 2);

    // Rename never replaces an existing file.
    window.FileListView->setCurrentRow(1); // b.ucl
    window.RenameLibraryFile("a");
    EXPECT_EQ(ReadTestFile(ColorDir + "/a.ucl"), kept);
    window.RenameLibraryFile("c");
    EXPECT_TRUE(QFile::exists(ColorDir + "/c.ucl"));
    EXPECT_FALSE(QFile::exists(ColorDir + "/b.ucl"));

    // A colour added on the new-colour cell through the dialog.
    ASSERT_EQ(window.LoadFromFile(ColorDir + "/a.ucl"), 0);
    window.GridRightClick(0, 2, QPoint(10, 10));
    EXPECT_EQ(window.SelectedCell, 3);
    window.UserColorDialog->EditName->setText("sky"); // taken, in another case
    EXPECT_FALSE(window.UserColorDialog->sbOkDelClick(0));
    window.UserColorDialog->EditName->setText("Sand");
    window.UserColorDialog->stHlsCmyClick();
    window.UserColorDialog->spEditCyan->setValue(55);
    ASSERT_TRUE(window.UserColorDialog->sbOkDelClick(0));
    ASSERT_EQ(window.Colors.size(), 3u);
    EXPECT_EQ(window.Colors[2].ColorName, "Sand");
    EXPECT_EQ(window.Colors[2].R(), 200);
    EXPECT_TRUE(window.Colors[2].Flags & kColorUser);
    // Right clicks past the new-colour cell do nothing.
    window.GridRightClick(1, 0, QPoint(10, 10));
    EXPECT_EQ(window.SelectedCell, 3);

    // Dragged colours carry their records.
    const QByteArray drag = window.DragData({0, 2});
    EXPECT_EQ(drag.left(4), QByteArray("\x02\0\0\0", 4));

    // Save As, then delete to the desktop trash.
    window.SaveLibraryAs("d");
    TUserColorList back;
    ASSERT_EQ(LoadUserColorLibrary(ColorDir + "/d.ucl", back), 0);
    EXPECT_EQ(back.size(), 3u);
    TestPrompter().Answer(mrYes);
    window.FileCommand = 3;
    window.FileListView->setCurrentItem(
        window.FileListView->findItems("d.ucl", Qt::MatchExactly)[0]);
    window.FileListViewDblClick();
    EXPECT_FALSE(QFile::exists(ColorDir + "/d.ucl"));
    EXPECT_TRUE(QDir(sandbox_.Root() + "/data/Trash/files").exists("d.ucl"));
    EXPECT_TRUE(window.Colors.empty());
    EXPECT_EQ(window.FileCommand, 0);
}

// New takes the name the user types, not the "*.ucl" the field showed, and
// the focus goes back to the file list.
// The folder tree of the user colour library window never moves under the
// pointer: the window's folder stays as it is while the tree reads the file
// system, and a folder seen as the window opens is the folder a click there
// chooses a moment later. The way to the folder runs through folders with
// many sub-folders the tree has not read before.
TEST_F(ColourLibrariesTest, TheUserLibraryFolderTreeStaysStillWhileItReads) {
    ColorDir = QDir(QStringLiteral(QUILBA_TREE)).absolutePath();
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;
    window.show();
    QCoreApplication::processEvents(); // the first frame the user sees
    QTreeView* tree = window.DirectoryShellTree;
    ASSERT_EQ(window.FolderModel->filePath(tree->currentIndex()), ColorDir);
    const QPoint at = tree->viewport()->rect().center() +
                      QPoint(0, tree->visualRect(tree->currentIndex()).height());
    const QString seen = window.FolderModel->filePath(tree->indexAt(at));
    ASSERT_FALSE(seen.isEmpty());
    ASSERT_NE(seen, ColorDir);

    QTest::qWait(400); // the user aims while the tree reads on
    EXPECT_EQ(window.CurrentFolder, ColorDir);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window.CurrentFolder, seen);
    EXPECT_EQ(window.DirLabel->text(), seen);
    QTest::qWait(200);
    EXPECT_EQ(window.CurrentFolder, seen);
    EXPECT_EQ(window.FolderModel->filePath(tree->currentIndex()), seen);
}

TEST_F(ColourLibrariesTest, NewMakesTheLibraryOfTheTypedName) {
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(window.FileEdit->text(), "*.ucl");
    QTest::mouseClick(window.ToolButtons[5], Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), window.FileEdit);
    QTest::keyClicks(QApplication::focusWidget(), "MyColours");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QDir(ColorDir).entryList(QDir::Files), QStringList{"MyColours.ucl"});
    EXPECT_EQ(ReadTestFile(ColorDir + "/MyColours.ucl"), QByteArray(4, '\0'));
    EXPECT_EQ(QApplication::focusWidget(), window.FileListView);
    EXPECT_EQ(window.FileCommand, 0);
}

// Save As, Rename and New take a typed name only when it names a file of
// the folder shown: one rule with the file manager, and a message.
TEST_F(ColourLibrariesTest, TypedNamesThatLeaveTheFolderAreRefused) {
    TUserColorList colours{UserColour("Moss", 40, 80, 40)};
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/a.ucl", colours), 0);
    const QString above = QFileInfo(ColorDir).absolutePath();
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int button : {2, 4, 5}) {
        for (const char* typed : {"../x", "../../x", "sub/x", ".."}) {
            SCOPED_TRACE(std::string(typed) + " button " + std::to_string(button));
            TestPrompter().Clear();
            window.FileListView->setCurrentRow(0);
            QTest::mouseClick(window.ToolButtons[button], Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), window.FileEdit);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_EQ(TestPrompter().shown().size(), 1u);
            EXPECT_EQ(QDir(ColorDir).entryList(QDir::Files), QStringList{"a.ucl"});
            EXPECT_EQ(QDir(above).entryList({"x*"}, QDir::Files), QStringList());
            EXPECT_FALSE(QFile::exists(QFileInfo(above).absolutePath() + "/x.ucl"));
            window.ToolButtons[0]->click();
        }
    }
}

// The status bar names the colour under the pointer by its book's code.
TEST_F(ColourLibrariesTest, TheStatusBarShowsTheBookCodeOfTheColourUnderThePointer) {
    ASSERT_EQ(CreateColorBooks(QStringLiteral(QUILBA_TREE "/Color")), 0u);
    uint16_t standardPage = 0, textilePage = 0;
    const TStandardColorEntry* standard = StandardColorBook->GetEntry(3, 2, &standardPage);
    const TTextileColorEntry* textile = TextileColorBook->GetEntry(4, 1, &textilePage);
    ASSERT_TRUE(standard && textile);
    TUserColorList colours(4);
    colours[0].SetUserColor(standardPage, uint8_t(standard->Number), standard->R, standard->G,
                            standard->B, std::nullopt, QString("Standard"));
    colours[0].Flags = uint16_t((colours[0].Flags & ~kColorKindMask) | ckQBStandard);
    colours[1].SetUserColor(textilePage, uint8_t(textile->Number), textile->R, textile->G,
                            textile->B, std::nullopt, QString("Textile"));
    colours[1].Flags = uint16_t((colours[1].Flags & ~kColorKindMask) | ckQBTextile);
    colours[2] = UserColour("Plain", 10, 20, 30);
    colours[3].SetUserColor(4 * 15 + 2 + 1, 11, 1, 2, 3, std::nullopt, QString("Guide"));
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/codes.ucl", colours), 0);
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;
    window.resize(900, 600);
    window.show();
    QTableWidget* grid = window.StringGrid;
    const QString expected[4][2] = {
        {"QB Standard Color", StandardColorBook->CodeText(*standard)},
        {"QB Textile Color", TextileColorBook->CodeText(*textile)},
        {"Normal Color", " 245 - 235 - 225"},
        {"Printer Color", TPrinterColor::CodeText(4 * 15 + 2 + 1, 11)},
    };
    for (int n = 0; n < 4; ++n) {
        const int columns = grid->columnCount();
        const QRect cell = grid->visualRect(grid->model()->index(n / columns, n % columns));
        QTest::mouseMove(grid->viewport(), cell.center());
        EXPECT_EQ(window.StatusPanels[1]->text(), QString::number(n + 1)) << n;
        EXPECT_EQ(window.StatusPanels[3]->text(), expected[n][0]) << n;
        EXPECT_EQ(window.StatusPanels[4]->text(), expected[n][1]) << n;
    }
    FreeColorBooks();
}

TEST_F(ColourLibrariesTest, SearchesVerificationAndPrinting) {
    QDir().mkpath(ColorDir + "/more");
    TUserColorList a{UserColour("Moss", 40, 80, 40)};
    TUserColorList b;
    for (int i = 0; i < 141; ++i)
        b.push_back(UserColour(QString("Tone %1").arg(i), uint8_t(i), 10, 200));
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/a.ucl", a), 0);
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/more/b.ucl", b), 0);
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;

    EXPECT_FALSE(window.FindUserColorByName("tone 5", ColorDir, false));
    ASSERT_TRUE(window.FindUserColorByName("TONE 5", ColorDir, true));
    EXPECT_EQ(window.windowTitle(), ColorDir + "/more/b.ucl");
    EXPECT_EQ(window.SelectedCell, 6);
    TColorData found;
    ASSERT_TRUE(window.FindNearestInLibraries(0x2A5028, ColorDir, true, found));
    EXPECT_EQ(found.ColorName, "Moss");
    EXPECT_EQ(window.windowTitle(), ColorDir + "/a.ucl");

    // Verification through the entry the design window calls.
    TPalette palette;
    palette.SetUserColor(7, 0, 0, 1, 2, 3, ColorDir + "/gone.ucl", QString("Lost"));
    palette.SetUserColor(8, 0, 0, 1, 2, 3, ColorDir + "/a.ucl", QString("Moss"));
    FramePlugIns().VerifyUserColorFiles(&window, palette);
    EXPECT_FALSE(palette.GetColorData(7)->Flags & kColorUser);
    EXPECT_TRUE(palette.GetColorData(8)->Flags & kColorUser);
    // Looked up by name: a colour its library no longer holds becomes plain.
    palette.SetUserColor(9, 0, 0, 4, 5, 6, ColorDir + "/a.ucl", QString("Renamed"));
    FramePlugIns().VerifyPaletteUserColors(&window, palette);
    EXPECT_TRUE(palette.GetColorData(8)->Flags & kColorUser);
    EXPECT_FALSE(palette.GetColorData(9)->Flags & kColorUser);
    EXPECT_EQ(palette.GetColorData(9)->B(), 6);

    // 141 colours small: two sheets, the second with one chip, to PDF.
    TMorvatBitmap picture;
    int sheets = 0;
    ASSERT_TRUE(ComposeUserLibrarySheets(b, "b.ucl", 0, 1300, 1700, picture, &sheets));
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(Pixel(picture, 74, 65 + 40), qRgb(140, 10, 200) & 0xFFFFFF); // top band: sheet 2
    EXPECT_EQ(Pixel(picture, 74 + 115, 65 + 40), 0xFFFFFFu);
    EXPECT_EQ(Pixel(picture, 74 + 115, 1700 + 65 + 40), qRgb(1, 10, 200) & 0xFFFFFF);
    FramePlugIns().UserLibraryPrintFile(ColorDir + "/more/b.ucl");
    TestPrompter().Clear();
    ASSERT_TRUE(FramePlugIns().PrintUserLibrary(0, 1, 0));
    const QStringList pdfs = QDir(sandbox_.Root() + "/pdf").entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(PdfPages(sandbox_.Root() + "/pdf/" + pdfs[0]), 2);
    // Named after the library's file, and the user is told where it went.
    EXPECT_EQ(pdfs[0], "User Color Library - b.pdf");
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains(sandbox_.Root() + "/pdf/" + pdfs[0]));
    EXPECT_EQ(window.windowTitle(), ColorDir + "/more/b.ucl");
}

} // namespace

namespace {

// The printer guide: start 0 is page 1; start 36 for three pages gives two
// hue halves, the grey sheet and a light sheet; beyond page 73 nothing.
TEST_F(ColourLibrariesTest, ColourBookSheetsByPage) {
    EXPECT_EQ(PrintColourBookSheets(1, 0, 0, 1, 1, 0, false), 2);
    EXPECT_EQ(PrintColourBookSheets(1, 0, 36, 3, 1, 0, false), 4);
    EXPECT_EQ(PrintColourBookSheets(1, 0, 74, 2, 1, 0, false), 0);

    // A hue sheet's first chip is the guide's colour of page 1, column 1, row 1.
    TMorvatBitmap sheet;
    const int W = 1200, H = 1700;
    ASSERT_TRUE(MakeColourBookSheet(sheet, skGuideHue, 0, 0, W, H));
    TPrinterColor guide;
    guide.SetPosition(0, 0, 0);
    uint8_t r, g, b;
    HlsToRgb(guide.Hue, guide.Lightness, guide.Saturation, r, g, b);
    const int cw = (W - 30) / 18, ch = (H - 100) / 15;
    EXPECT_EQ(Pixel(sheet, 20 + cw / 2, 70 + (ch - 30) / 2), qRgb(r, g, b) & 0xFFFFFF);
    // The grey sheet shows columns 19 to 36 in its lower band.
    ASSERT_TRUE(MakeColourBookSheet(sheet, skGuideGrey, 36, 0, W, H));
    const int hb = (H - 140) / 2, gch = hb / 7;
    guide.SetPosition(36, 18, 0);
    HlsToRgb(guide.Hue, guide.Lightness, guide.Saturation, r, g, b);
    EXPECT_EQ(Pixel(sheet, 20 + cw / 2, 70 + hb + 30 + (gch - 30) / 2), qRgb(r, g, b) & 0xFFFFFF);

    // The QB books shipped with the program: 20 pages a small sheet, 5 large.
    ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Color/Standard.qbc", ColorDir + "/Standard.qbc"));
    const TStandardColor book(ColorDir + "/Standard.qbc");
    ASSERT_GT(book.PageCount(), 0);
    const int small = (book.PageCount() + 19) / 20, large = (book.PageCount() + 4) / 5;
    EXPECT_EQ(PrintColourBookSheets(2, 0, 0, 1000, 1, 0, false), small);
    EXPECT_EQ(PrintColourBookSheets(2, 1, 0, 1000, 1, 0, false), large);
    EXPECT_EQ(PrintColourBookSheets(2, 1, 65535, 1, 1, 0, false), 1); // from the first page

    // Printed: one light sheet, one PDF page, and the user is told where.
    TestPrompter().Clear();
    EXPECT_EQ(PrintColourBookSheets(1, 0, 40, 1, 1, 0, true), 1);
    const QStringList pdfs = QDir(sandbox_.Root() + "/pdf").entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(PdfPages(sandbox_.Root() + "/pdf/" + pdfs[0]), 1);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains(sandbox_.Root() + "/pdf/" + pdfs[0]));
}

// A QB sheet's texts keep clear of the chips: each page's title ends above
// its column's first chip, each code ends above the next chip. Printed
// without a printer, each sheet goes to a PDF of its own named after the
// first page it shows, and three copies are three copies in the file.
TEST_F(ColourLibrariesTest, BookSheetTextsClearTheChipsAndEachSheetHasItsOwnPdf) {
    ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Color/Standard.qbc", ColorDir + "/Standard.qbc"));
    const TStandardColor book(ColorDir + "/Standard.qbc");
    ASSERT_GT(book.PageCount(), 5);
    const int W = 1200, H = 1700;
    for (const int chipSize : {0, 1}) {
        TMorvatBitmap sheet;
        ASSERT_TRUE(MakeColourBookSheet(sheet, skStandard, 0, chipSize, W, H, &book));
        const QImage image = sheet.Image();
        const bool small = chipSize == 0;
        const int cw = (W - 48) / (small ? 10 : 5),
                  ch = (H - (small ? 150 : 70)) / (small ? 14 : 7);
        const int top = small ? 50 : 45, firstChip = small ? 50 + 15 : 70;
        // Titles are red; codes black on their white boxes.
        int lowestTitle = -1, titleRows = 0;
        for (int y = 0; y < firstChip; ++y) {
            bool red = false;
            for (int x = 0; x < cw && !red; ++x) {
                const QColor c = image.pixelColor(x, y);
                red = c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
            if (red && y >= top) {
                lowestTitle = y;
                ++titleRows;
            }
        }
        EXPECT_GT(titleRows, 5) << chipSize;
        EXPECT_LT(lowestTitle, firstChip - 1) << chipSize;
        for (int j = 0; j < 6; ++j) {
            const int boxTop = small ? 50 + (j + 1) * ch - 15 : 40 + (j + 1) * ch;
            const int nextChip = boxTop + 30;
            int lowestCode = -1;
            for (int y = boxTop; y < nextChip; ++y)
                for (int x = 24; x < 24 + cw - 20; ++x)
                    if (qGray(image.pixel(x, y)) < 100) lowestCode = y;
            EXPECT_GT(lowestCode, boxTop) << chipSize << " row " << j;
            EXPECT_LT(lowestCode, nextChip - 2) << chipSize << " row " << j;
        }
    }

    TestPrompter().Clear();
    const QString folder = sandbox_.Root() + "/pdf";
    ASSERT_EQ(PrintColourBookSheets(2, 1, 0, 2, 3, 0, true), 2);
    const QString first = QString("QB Standard Color Library %1.pdf").arg(book.Pages()[0].Number);
    const QString second = QString("QB Standard Color Library %1.pdf").arg(book.Pages()[5].Number);
    QStringList expected{first, second};
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList({"*.pdf"}, QDir::Files, QDir::Name), expected);
    for (const QString& pdf : expected)
        EXPECT_EQ(PdfPages(folder + "/" + pdf), 3) << pdf.toStdString();
}

} // namespace

namespace {

// Book colours found by their code in the dialog become user colours of
// that book: QB Standard with its page and number, a printer-guide colour
// with its running row, a PANTONE colour with its record; an unknown code
// is refused.
TEST_F(ColourLibrariesTest, DialogFindsBookColoursByCode) {
    ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Color/Standard.qbc", ColorDir + "/Standard.qbc"));
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", Book(20)));
    TDTPColorLibraryForm* pantone = PantoneLibraryWindow(nullptr);
    std::unique_ptr<QWidget> pantoneOwner(pantone);
    pantone->SelectBook(0, "Hand Made", 0);
    TUserColorList start{UserColour("Moss", 40, 80, 40)};
    ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/a.ucl", start), 0);
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    auto& window = *UserColorLibForm;
    TUserColorDataForm& dialog = *window.UserColorDialog;

    const TStandardColor book(ColorDir + "/Standard.qbc");
    uint16_t pageNumber = 0;
    const TStandardColorEntry* entry = book.GetEntry(3, 2, &pageNumber);
    ASSERT_TRUE(entry);
    window.GridRightClick(0, 1, QPoint(5, 5));
    dialog.EditName->setText("Std");
    dialog.cbColorBookChange(2);
    dialog.EditSearch->setText("no such code");
    EXPECT_FALSE(dialog.sbOkDelClick(0));
    dialog.EditSearch->setText(book.CodeText(*entry));
    ASSERT_TRUE(dialog.sbOkDelClick(0));
    ASSERT_EQ(window.Colors.size(), 2u);
    EXPECT_EQ(window.Colors[1].Flags & 0x7FFF, 0x4003 | kColorHasName);
    EXPECT_EQ(window.Colors[1].Code, pageNumber);
    EXPECT_EQ(window.Colors[1].Number, entry->Number);
    // Found while the HLS editor state is current: the colour at HLS steps.
    EXPECT_EQ(window.Colors[1].GetColorValue() & 0xFFFFFF, dialog.ColorValue);
    EXPECT_NEAR(window.Colors[1].R(), entry->R, 6);

    // Shown again, the colour's own code is in the search field.
    window.GridRightClick(0, 1, QPoint(5, 5));
    EXPECT_EQ(dialog.cbColorBook->currentIndex(), 2);
    EXPECT_EQ(dialog.EditSearch->text(), book.CodeText(*entry));

    window.GridRightClick(0, 2, QPoint(5, 5));
    dialog.EditName->setText("Guide");
    dialog.cbColorBookChange(1);
    dialog.EditSearch->setText("05-03:12");
    ASSERT_TRUE(dialog.sbOkDelClick(0));
    EXPECT_EQ(window.Colors[2].Code, 4 * 15 + 2 + 1);
    EXPECT_EQ(window.Colors[2].Number, 11);

    window.GridRightClick(0, 3, QPoint(5, 5));
    dialog.EditName->setText("Pantone");
    dialog.cbColorBookChange(4);
    // A PANTONE code is typed as the book writes it.
    dialog.EditSearch->setFocus();
    QTest::keyClicks(dialog.EditSearch, "HM 1007");
    EXPECT_EQ(dialog.EditSearch->text(), "HM 1007");
    ASSERT_TRUE(dialog.sbOkDelClick(0));
    EXPECT_EQ(window.Colors[3].Kind(), ckPantoneLibrary);
    EXPECT_TRUE(window.Colors[3].Flags & kColorUser);
    EXPECT_EQ(PantoneTagText(window.Colors[3], kTagPantoneColorName), "Made-up 7");
    EXPECT_EQ(window.Colors[3].ColorName, "Pantone");

    // The PT 1000 book shipped with the program.
    ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Color/Thousand.ptc", ColorDir + "/Thousand.ptc"));
    const TPantone1000 thousand(ColorDir + "/Thousand.ptc");
    const TPantone1000Entry* ptEntry = thousand.GetEntry(1, 0, &pageNumber);
    ASSERT_TRUE(ptEntry);
    window.GridRightClick(0, 4, QPoint(5, 5));
    dialog.EditName->setText("Thousand");
    dialog.cbColorBookChange(5);
    dialog.EditSearch->setText(thousand.CodeText(*ptEntry));
    ASSERT_TRUE(dialog.sbOkDelClick(0));
    EXPECT_EQ(window.Colors[4].Kind(), ckPantone1000);
    EXPECT_EQ(window.Colors[4].Code, pageNumber);
    EXPECT_NEAR(window.Colors[4].B(), ptEntry->B, 6);
}

} // namespace

namespace {

// The remembered book is selected with or without its extension; a book
// chosen is remembered for the next start; the working copy takes the
// rewrites, never the book file.
TEST_F(ColourLibrariesTest, PantoneSettingsAndWorkingCopy) {
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Alpha.pcl", Book(8)));
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Beta.pcl", Book(9)));
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Upper.PCL", Book(9)));
    const QString ini = ModuleConfigDir + "/ColorLibrary.ini";
    for (const QByteArray& stored : {QByteArray("Beta"), QByteArray("Beta.pcl")}) {
        WriteTestFile(ini, "[PantoneColor]\r\nFileName=" + stored + "\r\n");
        TDTPColorLibraryForm window(nullptr);
        EXPECT_EQ(window.LibraryNameComboBx->count(), 2);
        EXPECT_EQ(window.LibraryNameComboBx->currentText(), "Beta") << stored.constData();
    }
    {
        TDTPColorLibraryForm window(nullptr);
        window.LibraryNameComboBx->setCurrentIndex(0);
        window.LibraryNameComboBxCloseUp();
        EXPECT_EQ(window.Columns[1].Chips[0].Text, "HM 1008");
        TColorData changed = BookColor(1, 9, 9, 9);
        ASSERT_TRUE(RewritePantoneRecord(window.WorkingCopyPath, 7, changed));
        window.ShowPage();
        EXPECT_EQ(window.Columns[1].Chips[0].Rgb, 0x090909u);
    }
    EXPECT_TRUE(ReadTestFile(ini).contains("FileName=Alpha"));
    // A read-only install: the working copy lives in the user's data folder.
    QDir().mkpath(ModuleBinDir);
    ASSERT_TRUE(
        QFile::setPermissions(ModuleBinDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    TestPrompter().Clear();
    {
        TDTPColorLibraryForm window(nullptr);
        EXPECT_TRUE(TestPrompter().shown().empty());
        EXPECT_TRUE(window.WorkingCopyPath.startsWith(sandbox_.Root() + "/data/Drevanic/"))
            << window.WorkingCopyPath.toStdString();
        EXPECT_TRUE(QFile::exists(window.WorkingCopyPath));
    }
    EXPECT_FALSE(QFileInfo::exists(ModuleBinDir + "/Backup"));
    QFile::setPermissions(ModuleBinDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TPantoneBookFile book;
    ASSERT_TRUE(book.Open(ColorDir + "/Pantone/Alpha.pcl"));
    ASSERT_TRUE(book.Skip(7));
    TColorData original;
    ASSERT_TRUE(book.Read(original));
    EXPECT_EQ(original, Book(8)[7]);
}

} // namespace

namespace {

// The windows take their captions from their language sections, keep the
// designed captions where the language file has none, and the print page
// warns with "Message" 103 when no printer is there.
TEST_F(ColourLibrariesTest, CaptionsFromTheLanguageSections) {
    LanguageName = "English";
    WriteTestFile(ModuleBinDir + "/English.lqa",
                  "[DTPColorLibrary]\r\nLength=15\r\n0=Book Window\r\n2=Everything\r\n14=Onward\r\n"
                  "[UserColor]\r\nLength=7\r\n0=Fresh\r\n6=All Up\r\n"
                  "[UserColorData]\r\nLength=7\r\n0=One Colour\r\n1=Called\r\n4=Nothing\r\n");
    TDTPColorLibraryForm pantone(nullptr);
    EXPECT_EQ(pantone.windowTitle(), "Book Window");
    EXPECT_EQ(pantone.sbAllToPalette->text(), "Everything");
    EXPECT_EQ(pantone.ButtonNextPage->text(), "Onward");
    EXPECT_EQ(pantone.ButtonFirstPage->text(), "First"); // not in the file
    std::unique_ptr<QWidget> owner(FramePlugIns().CreateUserColorLib(nullptr));
    EXPECT_EQ(UserColorLibForm->ToolButtons[5]->text(), "Fresh");
    EXPECT_EQ(UserColorLibForm->ToolButtons[7]->text(), "All Up");
    EXPECT_EQ(UserColorLibForm->ToolButtons[6]->text(), "NewFolder");
    EXPECT_EQ(UserColorLibForm->UserColorDialog->windowTitle(), "One Colour");
    EXPECT_EQ(UserColorLibForm->UserColorDialog->LabelSearch->text(), "Nothing");

    TestPrompter().Clear();
    StartLibraryPrint(nullptr, 0, 0, 1, 1);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, MessageTable().GetString(103));
    EXPECT_EQ(TestPrompter().shown()[0].caption, "Warning");
}

// The shipped English and Korean files hold the three sections with the
// texts the windows ask for.
TEST_F(ColourLibrariesTest, ShippedLanguageSections) {
    for (const char* language : {"English", "Korean"}) {
        const QString folder =
            QStringLiteral(QUILBA_SOURCE_DIR "/data/lang/") + language + "/Trelin";
        const QString file = folder + "/" + language + ".lqa";
        QByteArray joined;
        for (const char* section : {"DTPColorLibrary", "UserColor", "UserColorData"})
            joined += ReadTestFile(folder + "/" + section + ".ini") + "\n";
        WriteTestFile(sandbox_.Root() + "/lqa/" + language + ".lqa", joined);
        TStringTable data, library, pantone;
        ASSERT_TRUE(data.LoadFromFile(sandbox_.Root() + "/lqa", language, "UserColorData"));
        ASSERT_TRUE(library.LoadFromFile(sandbox_.Root() + "/lqa", language, "UserColor"));
        ASSERT_TRUE(pantone.LoadFromFile(sandbox_.Root() + "/lqa", language, "DTPColorLibrary"));
        for (int i = 0; i <= 6; ++i)
            EXPECT_FALSE(data.GetString(i).isEmpty()) << language << " UserColorData " << i;
        for (int i : {0, 1, 6})
            EXPECT_FALSE(library.GetString(i).isEmpty()) << language << " UserColor " << i;
        for (int i : {0, 2, 10, 11, 12, 13, 14})
            EXPECT_FALSE(pantone.GetString(i).isEmpty()) << language << " DTPColorLibrary " << i;
    }
}

} // namespace

namespace {

// A right click on a chip that is not read-only runs the user colour
// dialog on its record; O.K. rewrites the record in the working copy only,
// and the window keeps its book and the chip's selection.
TEST_F(ColourLibrariesTest, RightClickEditsAnEditableChip) {
    std::vector<TColorData> book = Book(20);
    book[3] = BookColor(4, 30, 60, 90, 1);
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", book));
    const QByteArray original = ReadTestFile(ColorDir + "/Pantone/Hand Made.pcl");
    TDTPColorLibraryForm window(nullptr);
    window.SelectBook(0, "Hand Made", 0);
    int runs = 0;
    window.RunUserColorDialog = [&](TUserColorDataForm& dialog) {
        ++runs;
        dialog.show();
        EXPECT_EQ(dialog.cbColorBook->currentIndex(), 4);
        EXPECT_EQ(dialog.EditSearch->text(), "HM 1004");
        EXPECT_FALSE(dialog.PantoneComboBx->isEnabled());
        dialog.EditName->setText("Renamed");
        dialog.cbColorBook->setCurrentIndex(0);
        dialog.cbColorBookChange(0);
        dialog.stHlsCmyClick();
        dialog.spEditCyan->setValue(255 - 11);
        dialog.spEditMagenta->setValue(255 - 22);
        dialog.spEditYellow->setValue(255 - 33);
        EXPECT_TRUE(dialog.sbOkDelClick(0));
        return 1;
    };
    window.ChipMouseDown(0, 3, Qt::RightButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(DTPColorLibraryForm, nullptr); // the dialog made no window of its own
    EXPECT_EQ(window.SelectedIndex(), 3);
    EXPECT_EQ(window.BookName, "Hand Made");
    EXPECT_EQ(ReadTestFile(ColorDir + "/Pantone/Hand Made.pcl"), original);
    TPantoneBookFile copy;
    TColorData record;
    ASSERT_TRUE(copy.Open(window.WorkingCopyPath));
    ASSERT_TRUE(copy.Skip(3) && copy.Read(record));
    EXPECT_EQ(record.GetColorValue() & 0xFFFFFF, 0x0B1621u);
    EXPECT_EQ(record.ColorName, "Renamed");
    EXPECT_EQ(PantoneTagText(record, kTagPantoneCode), "HM 1004");
    ASSERT_TRUE(copy.Read(record)); // the records after it are kept
    EXPECT_EQ(PantoneTagText(record, kTagPantoneCode), "HM 1005");
    copy.Close();

    // Cancel changes nothing.
    const QByteArray edited = ReadTestFile(window.WorkingCopyPath);
    window.RunUserColorDialog = [&](TUserColorDataForm& dialog) {
        ++runs;
        dialog.show();
        dialog.EditName->setText("Other");
        dialog.sbCancelClick();
        return 0;
    };
    window.ChipMouseDown(0, 3, Qt::RightButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ReadTestFile(window.WorkingCopyPath), edited);
}

} // namespace

namespace {

// A right click on a read-only chip shows its texts: every value stands
// clear of its caption, long captions included, and inside the dialog.
TEST_F(ColourLibrariesTest, ColourInfoValuesStandClearOfTheirCaptions) {
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Hand Made.pcl", Book(10)));
    TDTPColorLibraryForm window(nullptr);
    window.resize(900, 600);
    window.SelectBook(0, "Hand Made", 0);
    window.show();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* info = dynamic_cast<TColorInfoViewForm*>(QApplication::activeModalWidget());
        ASSERT_NE(info, nullptr);
        shown = true;
        ASSERT_EQ(info->RowLabels.size(), 6u);
        EXPECT_EQ(info->RowLabels[1]->text(), "3");
        int valueLeft = -1;
        for (size_t i = 0; i < info->RowLabels.size(); i += 2) {
            const QRect caption = info->RowLabels[i]->geometry();
            const QRect value = info->RowLabels[i + 1]->geometry();
            EXPECT_LT(caption.right() + 6, value.left())
                << info->RowLabels[i]->text().toStdString();
            EXPECT_LE(value.right(), info->width());
            if (valueLeft >= 0) {
                EXPECT_EQ(value.left(), valueLeft);
            }
            valueLeft = value.left();
        }
        QTest::mouseClick(info->sbOK, Qt::LeftButton);
    });
    QTest::mouseClick(window.PanelPantone, Qt::RightButton, {}, window.ChipRect(0, 2).center());
    EXPECT_TRUE(shown);
}

} // namespace
