// The palette file manager's operations on a folder of palette files:
// read, merge, save, save as (asking before it replaces), rename (never
// over another file) and delete (asked, to the trash).
#include "PalFileManager.h"
#include "DIB256Palette.h"
#include "DesignTestSupport.h"
#include "Palette.h"
#include "Palettes.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// Fixture with a sandboxed folder, a document palette and the manager opened on that folder. Tests
// write palette files, pick one with Select and start the chosen operation through the
// double-click handler or a typed name; results are read from design_, the files and the
// prompter's record. design_ starts with every entry at 7, 7, 7, a colour count of 20 and use
// colour 10, so a changed entry stands out.
class PalFileManagerTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=60\n0=Please enter a name.\n49=Overwrite it?\n"
                         "[PalFileManager]\nLength=12\n3=Read\n10=Choose a file first\n");
        // The desktop trash of the sandbox.
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        // The desktop trash lives under this directory, so a deleted file lands in the sandbox and
        // not in the user's own trash. The old value is kept for TearDown.
        qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox_.Root() + "/share"));
        QDir().mkpath(sandbox_.Root() + "/share");
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/palettes";
        QDir().mkpath(folder_);
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            design_.SetNormal(uint8_t(i), 7, 7, 7);
        design_.SetColorCount(20);
        design_.SetUseColor(10);
        form_ = std::make_unique<TPaletteForm>(nullptr);
        form_->show();
        form_->ShowDocumentPalette(&design_);
        // The manager is built on the form, so it is created after it and, in TearDown, destroyed
        // before it.
        manager_ = std::make_unique<TPFMForm>(form_.get());
        manager_->SetFolder(folder_);
    }
    void TearDown() override {
        manager_.reset();
        form_.reset();
        TestPrompter().Clear();
        if (savedDataHome_.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    // A palette file of `count` colours whose entry i is (i, g, 0).
    QString WritePalette(const QString& name, uint16_t count, uint16_t use, uint8_t g) {
        // Colours read back as red, green and blue from the high byte down: entry 5 with g = 100
        // is 0x056400. The use colour may lie beyond the count; one test relies on that.
        TPalette palette;
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            palette.SetNormal(uint8_t(i), uint8_t(i), g, 0);
        palette.SetColorCount(count);
        palette.SetUseColor(use);
        const QString path = folder_ + "/" + name;
        EXPECT_EQ(palette.SaveToFile(path), 0u);
        return path;
    }
    void Select(const QString& name) {
        // Refreshing first brings files the test has just written into the list. setCurrentItem
        // sends no click, so the click handler is called by hand.
        manager_->RefreshFileList();
        const auto items = manager_->ListView->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        manager_->ListView->setCurrentItem(items[0]);
        manager_->ListViewClick();
    }
    void Type(const QString& name) {
        manager_->FileEdit->setText(name);
        // Setting the text applies nothing; this step runs the chosen operation on the name.
        manager_->ApplyTypedName();
    }
    uint32_t Entry(int i) const { return design_.GetColorData(uint8_t(i))->GetColorValue(); }

    TestSandbox sandbox_;
    QByteArray savedDataHome_;
    QString folder_;
    TPalette design_;
    std::unique_ptr<TPaletteForm> form_;
    std::unique_ptr<TPFMForm> manager_;
};

TEST_F(PalFileManagerTest, ReadReplacesTheDesignPaletteAndMergeAppendsToIt) {
    WritePalette("warm.fcr", 30, 40, 100); // use colour not below the count
    Select("warm.fcr");
    EXPECT_EQ(manager_->FileEdit->text(), "warm.fcr");
    // The preview shows the file; the design is untouched by a click.
    EXPECT_EQ(manager_->PreviewPalette->GetColorData(5)->GetColorValue(), 0x056400u);
    EXPECT_EQ(Entry(5), 0x070707u);
    manager_->ListViewDblClick();
    EXPECT_EQ(Entry(5), 0x056400u);
    EXPECT_EQ(design_.GetUseColor(), 40);
    // Use colour 40 lies past the file's count of 30, so the count is raised to 40 + 1.
    EXPECT_EQ(design_.GetColorCount(), 41);
    EXPECT_EQ(manager_->Operation, TPFMForm::opRead);

    // Merge: 12 colours after the 40 used ones.
    WritePalette("twelve.fcr", 12, 3, 200);
    manager_->ChooseOperation(TPFMForm::opMerge);
    Select("twelve.fcr");
    manager_->ListViewDblClick();
    // Entries 2 to 11 of the merged file land at 41 to 50, right after the use colour: entry 41
    // becomes 0x02C800. The file's first two entries are left out, so the count grows by 10, from
    // 41 to 51.
    for (int i = 41; i <= 50; ++i)
        EXPECT_EQ(Entry(i), (uint32_t(i - 39) << 16) | 0xC800u) << i;
    EXPECT_EQ(Entry(51), 0x336400u); // the read file's own entry 51
    EXPECT_EQ(design_.GetUseColor(), 40);
    EXPECT_EQ(design_.GetColorCount(), 51);
    EXPECT_EQ(manager_->Operation, TPFMForm::opRead);
}

TEST_F(PalFileManagerTest, AFileThatCannotBeReadLeavesTheDesignPaletteAsItWas) {
    // The length is given because the bytes hold a zero, which would end a plain string early.
    WriteTestFile(folder_ + "/cut.fcr", QByteArray("CP\x70\x00\x05", 5));
    Select("cut.fcr");
    TestPrompter().Answer(mrOk);
    manager_->ListViewDblClick();
    EXPECT_EQ(Entry(5), 0x070707u);
    EXPECT_EQ(design_.GetColorCount(), 20);
    EXPECT_EQ(design_.GetUseColor(), 10);
    // One message for both steps, so the preview click in Select stayed silent.
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    manager_->ChooseOperation(TPFMForm::opMerge);
    TestPrompter().Answer(mrOk);
    // The file is still selected from before. Entry 11, one past use colour 10, is the first one a
    // merge would write.
    manager_->ListViewDblClick();
    EXPECT_EQ(Entry(11), 0x070707u);
    EXPECT_EQ(design_.GetColorCount(), 20);
}

TEST_F(PalFileManagerTest, SaveAsAsksBeforeItReplacesAFile) {
    const QString blue = WritePalette("blue.fcr", 5, 1, 1);
    const QByteArray old = ReadTestFile(blue);
    // The manager was opened on an empty folder, so its list has to be refreshed before it can
    // show blue.fcr.
    manager_->RefreshFileList();

    struct Case {
        const char* typed;
        const char* written;
    };
    // The extension is appended even to a name that has another one or has it in capitals: red.FCR
    // becomes red.FCR.fcr.
    for (const Case c :
         {Case{"green", "green.fcr"}, Case{"red.FCR", "red.FCR.fcr"}, Case{"a.txt", "a.txt.fcr"}}) {
        // A finished save falls back to opRead, so Save As is chosen again for every name.
        manager_->ChooseOperation(TPFMForm::opSaveAs);
        Type(c.typed);
        EXPECT_TRUE(QFile::exists(folder_ + "/" + c.written)) << c.written;
        EXPECT_EQ(manager_->Operation, TPFMForm::opRead);
    }
    EXPECT_TRUE(TestPrompter().shown().empty());

    // The name of a listed file: Cancel keeps it, OK replaces it.
    manager_->ChooseOperation(TPFMForm::opSaveAs);
    TestPrompter().Answer(mrCancel);
    // Capitals still match blue.fcr: the question comes for BLUE too.
    Type("BLUE");
    EXPECT_EQ(ReadTestFile(blue), old);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    manager_->ChooseOperation(TPFMForm::opSaveAs);
    TestPrompter().Answer(mrOk);
    Type("blue");
    EXPECT_NE(ReadTestFile(blue), old);

    // A hidden file the list does not show is asked for too.
    WriteTestFile(folder_ + "/.secret.fcr", "keep");
    manager_->ChooseOperation(TPFMForm::opSaveAs);
    TestPrompter().Answer(mrCancel);
    Type(".secret");
    EXPECT_EQ(ReadTestFile(folder_ + "/.secret.fcr"), "keep");

    // An empty name writes nothing.
    manager_->ChooseOperation(TPFMForm::opSaveAs);
    TestPrompter().Answer(mrOk);
    // Hidden files are counted as well, because an empty name with the extension added would be
    // .fcr, which a plain listing leaves out.
    const int files = int(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size());
    Type("");
    EXPECT_EQ(int(QDir(folder_).entryList(QDir::Files | QDir::Hidden).size()), files);
}

TEST_F(PalFileManagerTest, SaveWritesTheDoubleClickedFileAndAFailedSaveKeepsIt) {
    const QString path = WritePalette("mine.fcr", 5, 1, 1);
    manager_->ChooseOperation(TPFMForm::opSave);
    Select("mine.fcr");
    manager_->ListViewDblClick();
    TPalette back;
    ASSERT_EQ(back.LoadFromFile(path), 0u);
    EXPECT_EQ(back.GetColorData(5)->GetColorValue(), 0x070707u);
    EXPECT_EQ(manager_->Operation, TPFMForm::opRead);

    // A save that cannot be written leaves the old file and the operation.
    const QByteArray before = ReadTestFile(path);
    manager_->ChooseOperation(TPFMForm::opSave);
    Select("mine.fcr");
    TestPrompter().Answer(mrOk);
    {
        // The limit lasts for this block, so it is gone when the file is read back. The file
        // already held the design from the first save, so the comparison below detects a file that
        // was cut short or lost.
        FileSizeLimit full(100);
        manager_->ListViewDblClick();
    }
    EXPECT_EQ(ReadTestFile(path), before);
    EXPECT_EQ(manager_->Operation, TPFMForm::opSave);
}

TEST_F(PalFileManagerTest, RenameAddsTheExtensionAndNeverReplacesAnotherFile) {
    WritePalette("one.fcr", 5, 1, 1);
    const QString two = WritePalette("two.fcr", 5, 1, 2);
    const QByteArray twoBytes = ReadTestFile(two);
    struct Case {
        const char* from;
        const char* typed;
        const char* result;
    };
    // The second case renames the result of the first. Unlike in Save As, a typed name that has an
    // extension is taken as it is: blue.txt stays blue.txt.
    for (const Case c :
         {Case{"one.fcr", "blue", "blue.fcr"}, Case{"blue.fcr", "blue.txt", "blue.txt"}}) {
        manager_->ChooseOperation(TPFMForm::opRename);
        Select(c.from);
        Type(c.typed);
        EXPECT_TRUE(QFile::exists(folder_ + "/" + c.result)) << c.result;
        EXPECT_FALSE(QFile::exists(folder_ + "/" + c.from));
    }
    WritePalette("three.fcr", 5, 1, 3);
    manager_->ChooseOperation(TPFMForm::opRename);
    Select("three.fcr");
    Type("two");
    EXPECT_EQ(ReadTestFile(two), twoBytes);
    EXPECT_TRUE(QFile::exists(folder_ + "/three.fcr"));

    // Nothing selected: an error, nothing renamed.
    manager_->RefreshFileList();
    manager_->ChooseOperation(TPFMForm::opRename);
    // Drops what the refused rename may have recorded, so the count below covers this attempt
    // alone.
    TestPrompter().Clear();
    TestPrompter().Answer(mrOk);
    Type("four");
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    // Unlike a failed save, this error ends the operation.
    EXPECT_EQ(manager_->Operation, TPFMForm::opRead);
}

// A name typed for Save As or Rename that would reach outside the folder
// shown is refused with a message, as the file manager refuses it: nothing
// is written or moved anywhere.
TEST_F(PalFileManagerTest, TypedNamesThatLeaveTheFolderAreRefused) {
    const QString mine = WritePalette("mine.fcr", 5, 1, 1);
    manager_->show();
    manager_->activateWindow();
    // focusWidget returns null while no window of the application is active, and the keys below
    // are sent to that widget.
    QApplication::setActiveWindow(manager_.get());
    const QString outside = sandbox_.Root();
    for (const int operation : {int(TPFMForm::opSaveAs), int(TPFMForm::opRename)}) {
        for (const char* typed : {"../x", "../../x.fcr", "sub/x", ".."}) {
            SCOPED_TRACE(std::string(typed) + " operation " + std::to_string(operation));
            TestPrompter().Clear();
            // Selected before the operation is chosen, because Rename offers the selected name in
            // the edit.
            if (operation == TPFMForm::opRename) Select("mine.fcr");
            manager_->ChooseOperation(TPFMForm::TOperation(operation));
            ASSERT_EQ(QApplication::focusWidget(), manager_->FileEdit);
            // Rename offers the selected name: the user types over it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // One message, the one every window gives, naming what was typed.
            ASSERT_EQ(TestPrompter().shown().size(), 1u);
            EXPECT_TRUE(TestPrompter().shown()[0].text.contains(QString::fromLatin1(typed)))
                << TestPrompter().shown()[0].text.toStdString();
            EXPECT_TRUE(QFile::exists(mine));
            // From the folder, ../x would land in the sandbox root and ../../x.fcr beside that
            // root, so the three checks look at the folder, the root and the root's parent.
            EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.fcr"});
            EXPECT_EQ(QDir(outside).entryList({"x*"}, QDir::Files), QStringList());
            EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/../x.fcr"));
        }
    }
}

TEST_F(PalFileManagerTest, DeleteAsksAndMovesTheFileToTheTrash) {
    const QString path = WritePalette("old.fcr", 5, 1, 1);
    manager_->ChooseOperation(TPFMForm::opDelete);
    Select("old.fcr");
    TestPrompter().Answer(mrNo);
    manager_->ListViewDblClick();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(manager_->Operation, TPFMForm::opRead);

    manager_->ChooseOperation(TPFMForm::opDelete);
    Select("old.fcr");
    TestPrompter().Answer(mrYes);
    manager_->ListViewDblClick();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(sandbox_.Root() + "/share/Trash/files/old.fcr"));
    EXPECT_TRUE(manager_->FileNames.isEmpty());
    // With no file left the preview is blank, every entry white.
    for (int i = 0; i < TPalette::kEntryCount; ++i)
        ASSERT_EQ(manager_->PreviewPalette->GetColorData(uint8_t(i))->GetColorValue(), 0xFFFFFFu);
}

TEST_F(PalFileManagerTest, HoveringThePreviewShowsTheEntryAndItsCmy) {
    WritePalette("p.fcr", 30, 1, 100);
    Select("p.fcr");
    // The handler works from the cursor index, so that is set first. Index 2 is shown as 1, one
    // less.
    manager_->ReviewPalette->SetCursorIndex(2);
    manager_->ReviewPaletteMouseMove();
    EXPECT_EQ(manager_->StatusPanel[0]->text(), "1");
    // These are 255 less each part of entry 2, which is (2, 100, 0).
    EXPECT_EQ(manager_->StatusPanel[1]->text(), "253 - 155 - 255");
}

} // namespace
