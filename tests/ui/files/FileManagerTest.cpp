// The file manager over a temporary folder: what it lists and how, the
// sort, the operations on files (with the desktop trash in a folder of the
// test's own), and designs saved, closed and opened again through it.
#include "../frame/FrameTestSupport.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "ContainerBuilder.h"
#include "ErrorLog.h"
#include "FileManager_F.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "Main.h"
#include "MainImage.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

const QString kDesignFilter =
    QStringLiteral("Quilba Trelin File (*.trl)|*.trl|Quilba Trelin File - V10.0 (*.trl)|*.trl|"
                   "Quilba Trelin File - V7.01 (*.trv)|*.trv|DY File (*.dy)|*.dy|");

QString WithTrl(const QString& typed, int) {
    return typed.endsWith(".trl", Qt::CaseInsensitive) ? typed : typed + ".trl";
}

// The program's own English texts, as the build lays them out.
void UseShippedTexts() {
    QDir().mkpath(BinDir);
    QFile::copy(QUILBA_TREE "/Bin/English.lqa", JoinPath(BinDir, "English.lqa"));
    LanguageName = "English";
    MessageTable().LoadFromFile(BinDir, "English", "Message");
    CommonTable().LoadFromFile(BinDir, "English", "Common");
}

class FileManagerTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        UseShippedTexts();
        FramePlugIns() = TFramePlugIns{};
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/designs";
        other_ = sandbox_.Root() + "/other";
        QDir().mkpath(folder_);
        QDir().mkpath(other_);
        // The desktop trash of this test.
        previousDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox_.Root() + "/data"));
        QDir().mkpath(sandbox_.Root() + "/data");
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", previousDataHome_);
        FramePlugIns() = TFramePlugIns{};
        TestPrompter().Clear();
        Flush();
    }

    // A window over a folder, as the main window sets it up.
    std::unique_ptr<TFileManagerForm> Open(const QString& folder, int filter = 0) {
        TIniFile ini(JoinPath(ModuleConfigDir, "Main.ini"));
        ini.WriteString("FileManager", "DirectoryName", folder);
        ini.WriteInteger("FileManager", "Filter", filter);
        UpdateSettingsFile(ini);
        auto form = std::make_unique<TFileManagerForm>();
        form->SetFilterText(kDesignFilter);
        form->OnFileName = WithTrl;
        form->OnRead = [this](const TFMReadParameter& p) {
            reads_ << JoinPath(p.DirectoryName, p.FileName);
            return ErrorCode(0);
        };
        form->FormShow();
        form->FormActivate();
        return form;
    }
    QStringList Captions(const TFileManagerForm& form) const {
        QStringList names;
        for (int i = 0; i < form.ItemCount(); ++i)
            names << form.ItemText(i, 0);
        return names;
    }
    void Write(const QString& folder, const QString& name, const QByteArray& bytes) {
        WriteTestFile(JoinPath(folder, name), bytes);
    }

    TestSandbox sandbox_;
    QString folder_, other_;
    QByteArray previousDataHome_;
    QStringList reads_;
};

TEST_F(FileManagerTest, ListsReadableDesignsWithTheirTextsAndPictures) {
    Write(folder_, "b.trl", testcontainer::DesignBytes(270, 1));
    Write(folder_, "A.TRL", testcontainer::DesignBytes(270, 2));
    Write(folder_, "newer.trl", testcontainer::DesignBytes(280));
    Write(folder_, ".hidden.trl", testcontainer::DesignBytes());
    Write(folder_, "old.trv", "V7");
    QDir(folder_).mkdir("sub.trl");
    auto form = Open(folder_);
    EXPECT_EQ(form->SelectedPath(), folder_);
    EXPECT_EQ(Captions(*form), QStringList({"A.TRL", "b.trl", "newer.trl"}));
    EXPECT_EQ(form->ItemText(0, 2), ".TRL");
    EXPECT_EQ(form->ItemText(0, 1),
              QString::number(testcontainer::DesignBytes().size() * 0.001) + "KB");
    EXPECT_TRUE(form->ItemText(0, 3).contains("  "));
    EXPECT_EQ(form->StatusPanels[0]->text(), " 3  Patterns");
    EXPECT_TRUE(form->StatusPanels[1]->text().startsWith("Current Free Spaces :  "));
    // Each file's own thumbnail; the placeholder for the newer file.
    EXPECT_EQ(qBlue(form->ItemPicture(0).pixel(0, 10)), 12);
    EXPECT_EQ(qBlue(form->ItemPicture(1).pixel(0, 10)), 11);
    EXPECT_EQ(form->ItemPicture(2), TFileManagerForm::NewerVersionPicture());
    EXPECT_TRUE(TestPrompter().shown().empty());

    // The V7.01 entry lists its own kind and cannot save.
    // Without thumbnails a file is listed from its name and facts alone.
    form->ViewDropDownClick(1);
    form->FilterComboBox->setCurrentIndex(2);
    EXPECT_EQ(form->FileKind, 3);
    EXPECT_EQ(Captions(*form), QStringList({"old.trv"}));
    EXPECT_FALSE(form->rztbSave->isEnabled());
}

TEST_F(FileManagerTest, ColumnsSortAndAlternate) {
    Write(folder_, "a.trl", testcontainer::DesignBytes() + QByteArray(3000, 'x'));
    Write(folder_, "B.trl", testcontainer::DesignBytes());
    Write(folder_, "c.trl", testcontainer::DesignBytes() + QByteArray(9000, 'x'));
    auto form = Open(folder_);
    EXPECT_EQ(Captions(*form), QStringList({"a.trl", "B.trl", "c.trl"}));
    form->ListViewColumnClick(0);
    EXPECT_EQ(Captions(*form), QStringList({"B.trl", "a.trl", "c.trl"}));
    form->ListViewColumnClick(0);
    EXPECT_EQ(Captions(*form), QStringList({"c.trl", "a.trl", "B.trl"}));
    form->ListViewColumnClick(1);
    EXPECT_EQ(Captions(*form), QStringList({"B.trl", "a.trl", "c.trl"}));
    form->ListViewColumnClick(1);
    EXPECT_EQ(Captions(*form), QStringList({"c.trl", "a.trl", "B.trl"}));
    form->ListViewColumnClick(0);
    EXPECT_EQ(Captions(*form), QStringList({"B.trl", "a.trl", "c.trl"}));
}

TEST_F(FileManagerTest, ReadingHandsTheFileToTheCallerAndDYIsRefused) {
    Write(folder_, "one.trl", testcontainer::DesignBytes());
    Write(folder_, "loom.dy", "1 2 3");
    {
        auto form = Open(folder_);
        form->SelectRows({0});
        form->ListViewDblClick();
        EXPECT_EQ(reads_, QStringList({JoinPath(folder_, "one.trl")}));
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    auto form = Open(folder_, 3);
    EXPECT_EQ(form->FileKind, 4);
    ASSERT_EQ(Captions(*form), QStringList({"loom.dy"}));
    EXPECT_EQ(form->ItemPicture(0), TFileManagerForm::DYPicture());
    form->SelectRows({0});
    form->ListViewDblClick();
    EXPECT_EQ(reads_.size(), 1);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text,
              MessageTable().GetString(146) + "\n" + JoinPath(folder_, "loom.dy"));
}

// A double click on a DY file says which file does not open and why: the
// program writes DY files for the loom and never reads them, and a file gone
// since the list was made is named as missing. The window stays in Read.
TEST_F(FileManagerTest, ADoubleClickedDYFileIsNamedWithWhyItDoesNotOpen) {
    Write(folder_, "loom.dy", "1 2 3");
    auto form = Open(folder_, 3);
    form->resize(847, 704);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(Captions(*form), QStringList({"loom.dy"}));
    QWidget* viewport = form->ListView->viewport();
    const QPoint at = form->ListView->visualRect(form->Items->index(0, 0)).center();
    const auto doubleClick = [viewport, at] {
        for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                     std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    };
    const QString path = JoinPath(folder_, "loom.dy");
    const struct {
        bool present;
        QString text;
    } cases[] = {
        {true,
         "A DY file is written for the loom; the program does not open it as a design:\n" + path},
        {false, "The file does not exist.\n" + path},
    };
    for (const auto& c : cases) {
        if (!c.present) {
            ASSERT_TRUE(QFile::remove(path));
        }
        TestPrompter().Clear();
        doubleClick();
        ASSERT_EQ(TestPrompter().shown().size(), 1u);
        EXPECT_EQ(TestPrompter().shown()[0].text, c.text);
        EXPECT_EQ(TestPrompter().shown()[0].type, int(mtError));
        EXPECT_EQ(TestPrompter().shown()[0].caption, "Error");
        EXPECT_TRUE(reads_.isEmpty());
        EXPECT_EQ(form->Operation, fmoRead);
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
}

TEST_F(FileManagerTest, AClickNamesTheFileAndADoubleClickReadsIt) {
    Write(folder_, "one.trl", testcontainer::DesignBytes());
    auto form = Open(folder_);
    form->resize(847, 704);
    form->show();
    QCoreApplication::processEvents();
    QWidget* viewport = form->ListView->viewport();
    const QPoint at = form->ListView->visualRect(form->Items->index(0, 0)).center();
    const auto send = [viewport, at](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(form->Input->text(), "one.trl");
    EXPECT_TRUE(reads_.isEmpty());
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(reads_, QStringList({JoinPath(folder_, "one.trl")}));
}

// The bytes of every error log of the run so far.
qint64 ErrorLogBytes() {
    qint64 bytes = 0;
    for (const QFileInfo& log : QDir(ErrorLogFolder()).entryInfoList({"*.log"}, QDir::Files))
        bytes += log.size();
    return bytes;
}

// A damaged design in a folder is the user's, not a fault of the program:
// browsing shows it as unreadable, however often, and writes no error log.
TEST_F(FileManagerTest, ADamagedDesignIsShownUnreadableAndLogsNothing) {
    Write(folder_, "good.trl", testcontainer::DesignBytes());
    Write(folder_, "broken.trl", testcontainer::DesignBytes().left(100));
    Write(folder_, "foreign.trl", QByteArray(5000, 'q'));
    const qint64 logged = ErrorLogBytes();
    for (int browse = 0; browse < 3; ++browse) {
        auto form = Open(folder_);
        ASSERT_EQ(Captions(*form), QStringList({"broken.trl", "foreign.trl", "good.trl"}));
        EXPECT_EQ(form->StatusPanels[0]->text(), " 3  Patterns");
        for (int row : {0, 1}) {
            EXPECT_EQ(form->ItemPicture(row), TFileManagerForm::UnreadablePicture()) << row;
            EXPECT_EQ(form->Items->item(row, 0)->toolTip(),
                      "The file cannot be read: it is damaged, or not a file of this kind.");
        }
        EXPECT_TRUE(form->Items->item(2, 0)->toolTip().isEmpty());
        // A click names the damaged file, as any other.
        form->resize(847, 704);
        form->show();
        QCoreApplication::processEvents();
        QWidget* viewport = form->ListView->viewport();
        const QPoint at = form->ListView->visualRect(form->Items->index(0, 0)).center();
        for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
        EXPECT_EQ(form->Input->text(), "broken.trl");
    }
    EXPECT_EQ(ErrorLogBytes(), logged);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(FileManagerTest, DeleteMovesToTheTrashOnlyAfterOurQuestion) {
    Write(folder_, "keep.trl", testcontainer::DesignBytes());
    Write(folder_, "gone.trl", testcontainer::DesignBytes());
    QFile(JoinPath(folder_, "gone.trl")).setPermissions(QFileDevice::ReadOwner);
    auto form = Open(folder_);
    ASSERT_EQ(Captions(*form), QStringList({"gone.trl", "keep.trl"}));
    form->SelectRows({0});
    TestPrompter().Answer(mrNo);
    form->PopupDeleteClick();
    EXPECT_TRUE(QFile::exists(JoinPath(folder_, "gone.trl")));
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains("gone.trl"));

    form->SelectRows({0});
    TestPrompter().Answer(mrYes);
    form->PopupDeleteClick();
    EXPECT_FALSE(QFile::exists(JoinPath(folder_, "gone.trl")));
    const QString trash = sandbox_.Root() + "/data/Trash";
    EXPECT_EQ(ReadTestFile(trash + "/files/gone.trl"), testcontainer::DesignBytes());
    const QByteArray info = ReadTestFile(trash + "/info/gone.trl.trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]"));
    EXPECT_TRUE(info.contains("gone.trl"));
    EXPECT_EQ(Captions(*form), QStringList({"keep.trl"}));
}

// On a home that has never had a trash the trash is made there; on a
// read-only home, where none can be made, the user is asked before the file
// is deleted for good. The working folder gets nothing either way.
TEST_F(FileManagerTest, DeleteMakesTheTrashOrAsksBeforeDeletingForGood) {
    FreshHome home;
    Write(folder_, "gone.trl", testcontainer::DesignBytes());
    Write(folder_, "kept.trl", testcontainer::DesignBytes());
    auto form = Open(folder_);
    ASSERT_EQ(Captions(*form), QStringList({"gone.trl", "kept.trl"}));
    form->SelectRows({0});
    TestPrompter().Answer(mrYes);
    form->PopupDeleteClick();
    const QString trash = home.Home() + "/.local/share/Trash";
    EXPECT_EQ(ReadTestFile(trash + "/files/gone.trl"), testcontainer::DesignBytes());
    EXPECT_TRUE(ReadTestFile(trash + "/info/gone.trl.trashinfo").startsWith("[Trash Info]"));

    home.MakeReadOnly();
    ASSERT_EQ(Captions(*form), QStringList({"kept.trl"}));
    form->SelectRows({0});
    TestPrompter().Clear();
    TestPrompter().Answer(mrYes);
    TestPrompter().Answer(mrNo);
    form->PopupDeleteClick();
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_TRUE(TestPrompter().shown()[1].text.contains("kept.trl"));
    EXPECT_EQ(Captions(*form), QStringList({"kept.trl"}));
    form->SelectRows({0});
    TestPrompter().Answer(mrYes);
    TestPrompter().Answer(mrYes);
    form->PopupDeleteClick();
    EXPECT_FALSE(QFile::exists(JoinPath(folder_, "kept.trl")));
    EXPECT_TRUE(Captions(*form).isEmpty());
    EXPECT_TRUE(home.WorkingEntries().isEmpty()) << home.WorkingEntries().join(' ').toStdString();
}

TEST_F(FileManagerTest, RenameNeverLandsOnAnExistingName) {
    Write(folder_, "a.trl", "first");
    Write(folder_, "b.trl", "second");
    auto form = Open(folder_, 3); // DY entry: names are listed without thumbnails
    form->FilterComboBox->setCurrentIndex(0);
    form->miAllView->setChecked(false);
    form->ViewDropDownClick(3);
    form->InitData(false, QString());
    ASSERT_EQ(Captions(*form), QStringList({"a.trl", "b.trl"}));
    form->SelectRows({0});
    form->ListViewMouseDown();
    form->Rename1Click();
    EXPECT_EQ(form->Operation, fmoRename);
    form->Input->setText("b");
    form->InputKeyDown(Qt::Key_Return);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, MessageTable().GetString(4));
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "a.trl")), "first");
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "b.trl")), "second");
    EXPECT_EQ(form->Operation, fmoRead);

    // A name with a folder in it is refused, and the message says why; a
    // free name is taken.
    TestPrompter().Clear();
    form->SelectRows({0});
    form->ListViewMouseDown();
    form->Rename1Click();
    form->Input->setText("../escaped");
    form->InputKeyDown(Qt::Key_Return);
    EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/escaped.trl"));
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text,
              "The name \"../escaped.trl\" cannot be used: a file name may not contain \"/\" "
              "and may not be \".\" or \"..\".");
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "a.trl")), "first");
    form->SelectRows({0});
    form->ListViewMouseDown();
    form->Rename1Click();
    form->Input->setText("c");
    form->InputKeyDown(Qt::Key_Return);
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "c.trl")), "first");
    EXPECT_EQ(Captions(*form), QStringList({"b.trl", "c.trl"}));

    // Without a selection there is nothing to rename.
    TestPrompter().Clear();
    form->SelectRows({});
    form->Rename2->trigger();
    form->Operation = fmoRename;
    form->Input->setText("d");
    form->InputKeyDown(Qt::Key_Return);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, MessageTable().GetString(60));
}

TEST_F(FileManagerTest, CopyCutAndPasteBetweenFoldersWithTheOverwriteQuestion) {
    for (const char* name : {"x.trl", "y.trl", "z.trl"})
        Write(folder_, name, name);
    Write(other_, "y.trl", "old y");
    auto form = Open(folder_);
    form->miAllView->setChecked(false);
    form->ViewDropDownClick(2);
    form->InitData(false, QString());
    ASSERT_EQ(form->ItemCount(), 3);
    form->SelectRows({0, 1, 2});
    form->ListViewKeyDown(Qt::Key_C, Qt::ControlModifier);
    form->SelectDirectory(other_);
    TestPrompter().Answer(IDNO);
    form->ListViewKeyDown(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].caption, "File already exists");
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "x.trl")), "x.trl");
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "y.trl")), "old y");
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "z.trl")), "z.trl");
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "x.trl")), "x.trl");
    EXPECT_EQ(form->ItemCount(), 3);
    EXPECT_EQ(form->ClipFiles, nullptr);

    // Cut and Yes: the old target is backed up, overwritten, the source gone.
    form->SelectDirectory(folder_);
    form->SelectRows({1});
    form->ListViewKeyDown(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(form->CutMode);
    form->SelectDirectory(other_);
    TestPrompter().Clear();
    TestPrompter().Answer(IDYES);
    form->Paste1Click();
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "y.trl")), "y.trl");
    EXPECT_FALSE(QFile::exists(JoinPath(folder_, "y.trl")));
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "Backup/y.trl.bak")), "old y");

    // A cut file pasted onto itself with Yes stays.
    form->SelectRows({0});
    form->Cut1Click();
    TestPrompter().Clear();
    TestPrompter().Answer(IDYES);
    form->Paste1Click();
    EXPECT_EQ(ReadTestFile(JoinPath(other_, "x.trl")), "x.trl");
}

TEST_F(FileManagerTest, PropertiesShowTheFilesFacts) {
    Write(folder_, "p.trl", QByteArray(1234567, 'p'));
    auto form = Open(folder_, 3);
    form->FilterComboBox->setCurrentIndex(0);
    form->ViewDropDownClick(3);
    form->InitData(false, QString());
    ASSERT_EQ(form->ItemCount(), 1);
    form->SelectRows({0});
    form->Preference1Click();
    EXPECT_FALSE(form->FilePreferBox->isHidden());
    EXPECT_EQ(form->SizeLabel->text(), "1,234,567 Bytes");
    EXPECT_EQ(form->LocationLabel->text(), folder_);
    const QDateTime changed = QFileInfo(JoinPath(folder_, "p.trl")).lastModified();
    EXPECT_TRUE(form->ChangeLabel->text().endsWith(
        QString::asprintf("%2d", changed.time().second() / 2 * 2)));
}

TEST_F(FileManagerTest, WindowStateIsKeptInMainIni) {
    {
        auto form = Open(folder_);
        form->ViewDropDownClick(3);
        form->FilterComboBox->setCurrentIndex(1);
        form->SelectDirectory(other_);
    }
    TIniFile ini(JoinPath(ModuleConfigDir, "Main.ini"));
    EXPECT_EQ(ini.ReadString("FileManager", "DirectoryName", ""), other_);
    EXPECT_EQ(ini.ReadInteger("FileManager", "ViewType", -1), 3);
    EXPECT_EQ(ini.ReadInteger("FileManager", "Filter", -1), 1);
    EXPECT_GT(ini.ReadInteger("FileManager", "FormWidth", 0), 0);
}

// The folder tree shows the chosen folder, however far down the tree it
// lies, once the tree has read the folders on the way.
TEST_F(FileManagerTest, TheFolderTreeScrollsToTheChosenFolder) {
    const QString crowd = sandbox_.Root() + "/crowd";
    for (int i = 0; i < 80; ++i)
        QDir().mkpath(QString("%1/f%2").arg(crowd).arg(i, 2, 10, QChar('0')));
    const QString chosen = crowd + "/f79/deep";
    QDir().mkpath(chosen);
    auto form = Open(chosen);
    form->show();
    QTreeView* tree = form->DirectoryListBox;
    const auto inView = [&] {
        const QModelIndex index = tree->currentIndex();
        return index.isValid() && QDir(form->SelectedPath()) == QDir(chosen) &&
               tree->viewport()->rect().contains(tree->visualRect(index));
    };
    EXPECT_TRUE(QTest::qWaitFor(inView, 5000)) << "the chosen folder is out of view";
}

// The tree never moves under the pointer while it reads the file system: the
// folder seen at a place as the window opens is the folder a click there
// chooses a moment later, and the listing is that folder's. The way to the
// start folder runs through folders with many sub-folders the tree has not
// read before.
TEST_F(FileManagerTest, AFolderClickWhileTheTreeLoadsLandsOnTheFolderClicked) {
    const QString start = QDir(QStringLiteral(QUILBA_TREE)).absolutePath();
    auto form = Open(start);
    form->show();
    QCoreApplication::processEvents(); // the first frame the user sees
    QTreeView* tree = form->DirectoryListBox;
    const auto* folders = qobject_cast<const QFileSystemModel*>(tree->model());
    ASSERT_NE(folders, nullptr);
    const QModelIndex chosen = tree->currentIndex();
    ASSERT_EQ(folders->filePath(chosen), start);
    // The folder one row below the middle of the tree, as the user sees it.
    const QPoint at =
        tree->viewport()->rect().center() + QPoint(0, tree->visualRect(chosen).height());
    const QString seen = folders->filePath(tree->indexAt(at));
    ASSERT_FALSE(seen.isEmpty());
    ASSERT_NE(seen, start);

    QTest::qWait(400); // the user aims while the tree reads on
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(form->SelectedPath(), seen);
    EXPECT_EQ(form->LabelDirectory->text(), seen);
    EXPECT_EQ(folders->filePath(tree->currentIndex()), seen);
}

TEST_F(FileManagerTest, AFailedSaveRestoresTheFileThatWasThere) {
    Write(folder_, "kept.trl", "the old design");
    auto form = Open(folder_);
    form->OnSave = [](const QString& folder, const QString& name, int, int) {
        // A writer that damages the file before it fails.
        WriteTestFile(JoinPath(folder, name), "half");
        return ErrorCode(0x40000105);
    };
    EXPECT_FALSE(form->SaveFile("kept.trl"));
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "kept.trl")), "the old design");
    // The message says what failed, and names the file.
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text,
              MessageTable().GetString(30) + "\n" + JoinPath(folder_, "kept.trl"));
}

class FileManagerInFrameTest : public FileManagerTest {
protected:
    void SetUp() override {
        FileManagerTest::SetUp();
        RegisterFileManager();
    }
    // A window over the designs folder that saves through the main window.
    std::unique_ptr<TFileManagerForm> OpenSaving(TMainForm& main) {
        auto form = Open(folder_);
        form->OnSave = [&main](const QString& f, const QString& n, int k, int c) {
            return main.FMOnSave(f, n, k, c);
        };
        form->OnFileName = [&main](const QString& n, int k) { return main.FMOnFileName(n, k); };
        form->UpdateToolButtons();
        return form;
    }
    // A new 40 x 30 design, the main window's active one.
    TMainImageForm* NewDesign(TMainForm& main) { return OpenNewDesign(main, 40, 30); }
};

TEST_F(FileManagerInFrameTest, ANewDesignIsSavedAndItsModifiedFlagCleared) {
    TMainForm main;
    ASSERT_TRUE(main.Created());
    TMainImageForm* design = NewDesign(main);
    design->SetModified(true);

    auto form = OpenSaving(main);
    ASSERT_TRUE(form->rztbSaveAs->isEnabled());
    form->rztbSaveAs->trigger();
    form->Input->setText("first");
    form->InputKeyDown(Qt::Key_Return);
    EXPECT_EQ(Captions(*form), QStringList({"first.trl"}));
    EXPECT_FALSE(design->Modified());
    EXPECT_EQ(form->Operation, fmoRead);
    EXPECT_TRUE(TestPrompter().shown().empty());

    // A design never woven has no "V10.0" form: the refusal is shown, nothing
    // is written and the design stays modified.
    design->SetModified(true);
    form->FilterComboBox->setCurrentIndex(1);
    form->rztbSaveAs->trigger();
    form->Input->setText("older");
    form->InputKeyDown(Qt::Key_Return);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(JoinPath(folder_, "older.trl")));
    EXPECT_TRUE(design->Modified());
}

// Save As asks before it replaces a file, whether the list shows the file
// or not: a hidden design of the typed name stays after Cancel and is
// replaced after OK.
TEST_F(FileManagerInFrameTest, SaveAsAsksBeforeReplacingAFileTheListDoesNotShow) {
    TMainForm main;
    ASSERT_TRUE(main.Created());
    NewDesign(main);
    Write(folder_, ".x.trl", "the hidden design");

    auto form = OpenSaving(main);
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_FALSE(Captions(*form).contains(".x.trl"));
    for (const int answer : {mrCancel, mrOk}) {
        SCOPED_TRACE(answer);
        TestPrompter().Clear();
        TestPrompter().Answer(answer);
        form->rztbSaveAs->trigger();
        ASSERT_EQ(QApplication::focusWidget(), form->Input);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), ".x");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(TestPrompter().shown().size(), 1u);
        // The question names the file it would replace.
        EXPECT_TRUE(TestPrompter().shown()[0].text.endsWith(MessageTable().GetString(49) + "\n" +
                                                            JoinPath(folder_, ".x.trl")))
            << TestPrompter().shown()[0].text.toStdString();
        if (answer == mrCancel) {
            EXPECT_EQ(ReadTestFile(JoinPath(folder_, ".x.trl")), "the hidden design");
        }
    }
    const QByteArray written = ReadTestFile(JoinPath(folder_, ".x.trl"));
    EXPECT_NE(written, "the hidden design");
    TMainImageForm reopened;
    EXPECT_EQ(reopened.InitFormFile(folder_, ".x.trl"), 0u);
}

// A name typed after Save As, or after F2 on a listed file, is the name the
// file gets: the name box comes with its text selected, so typing replaces
// the name a click on the list or an earlier Save As left there.
TEST_F(FileManagerInFrameTest, ATypedNameReplacesTheOneTheNameBoxHeld) {
    TMainForm main;
    ASSERT_TRUE(main.Created());
    NewDesign(main);

    auto form = OpenSaving(main);
    form->resize(847, 704);
    form->show();
    QApplication::setActiveWindow(form.get());
    QCoreApplication::processEvents();
    auto* toolbar = form->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    const auto clickButton = [toolbar](QAction* action) {
        QWidget* button = toolbar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto clickItem = [&form](int row) {
        QWidget* viewport = form->ListView->viewport();
        const QPoint at = form->ListView->visualRect(form->Items->index(row, 0)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    };
    const auto type = [](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };

    clickButton(form->rztbSaveAs);
    ASSERT_EQ(form->Operation, fmoSaveAs);
    ASSERT_EQ(QApplication::focusWidget(), form->Input);
    type("first");
    ASSERT_EQ(Captions(*form), QStringList({"first.trl"}));
    // The box still holds "first"; a second Save As takes the new name whole.
    EXPECT_EQ(form->Input->text(), "first");
    clickButton(form->rztbSaveAs);
    ASSERT_EQ(QApplication::focusWidget(), form->Input);
    type("second");
    EXPECT_EQ(Captions(*form), QStringList({"first.trl", "second.trl"}));

    // A click names a listed file in the box; Save As then types over it.
    clickItem(0);
    EXPECT_EQ(form->Input->text(), "first.trl");
    clickButton(form->rztbSaveAs);
    type("third");
    EXPECT_EQ(Captions(*form), QStringList({"first.trl", "second.trl", "third.trl"}));

    // F2 on a listed file offers its name to be typed over.
    clickItem(1);
    QTest::keyClick(form->ListView, Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), form->Input);
    type("renamed");
    EXPECT_EQ(Captions(*form), QStringList({"first.trl", "renamed.trl", "third.trl"}));
    for (const auto& shown : TestPrompter().shown())
        ADD_FAILURE() << shown.text.toStdString();
}

// A design opened from an older ".trv" file goes, saved under that name,
// to a ".trl" file beside it; a name leaving the folder is refused with its
// reason and writes nothing.
TEST_F(FileManagerInFrameTest, SavedUnderItsOldNameADesignGoesToTrlBesideIt) {
    {
        TMainImageForm saved;
        CanvasInfo info;
        SetCanvasInfo(info, cstUserDefined, 40, 30);
        ASSERT_EQ(saved.InitForm(info), 0u);
        ASSERT_EQ(saved.SaveToFile(folder_, "old.trv", 3, 2), 0u);
    }
    const QByteArray before = ReadTestFile(JoinPath(folder_, "old.trv"));
    TMainForm main;
    ASSERT_TRUE(main.Created());
    main.OpenFile(folder_, "old.trv");
    TMainImageForm* design = main.ActiveDesignWindow();
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(design->designFileName, "old.trl");
    design->SetModified(true);
    auto form = OpenSaving(main);
    form->show();
    for (const char* typed : {"../evil", "old.trv"}) {
        form->rztbSaveAs->trigger();
        QTest::keyClick(form->Input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->Input, QString::fromLatin1(typed));
        QTest::keyClick(form->Input, Qt::Key_Return);
    }
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(
        TestPrompter().shown()[0].text.startsWith("The name \"../evil.trl\" cannot be used"));
    EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/evil.trl"));
    EXPECT_TRUE(QFile::exists(JoinPath(folder_, "old.trl")));
    EXPECT_FALSE(QFile::exists(JoinPath(folder_, "old.trv.trl")));
    EXPECT_EQ(ReadTestFile(JoinPath(folder_, "old.trv")), before);
    EXPECT_FALSE(design->Modified());
}

TEST_F(FileManagerInFrameTest, ASampleSavedClosedAndOpenedAgainKeepsEveryBlock) {
    const QString samples = QStringLiteral(QUILBA_TREE "/Samples");
    TMainForm main;
    ASSERT_TRUE(main.Created());
    const auto wire = [&main](TFileManagerForm& form) {
        form.OnRead = [&main](const TFMReadParameter& p) { return main.FMOnRead(p); };
        form.OnSave = [&main](const QString& f, const QString& n, int k, int c) {
            return main.FMOnSave(f, n, k, c);
        };
        form.OnFileName = [&main](const QString& n, int k) { return main.FMOnFileName(n, k); };
        form.SetCompress(true);
        form.UpdateToolButtons();
    };
    {
        auto form = Open(samples);
        wire(*form);
        const QStringList names = Captions(*form);
        ASSERT_TRUE(names.contains("Gingham.trl"));
        form->SelectRows({int(names.indexOf("Gingham.trl"))});
        form->ListViewDblClick();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    TMainImageForm* sample = CurrentMainImageForm();
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(sample->designFileName, "Gingham.trl");
    {
        auto form = Open(folder_);
        wire(*form);
        form->rztbSaveAs->trigger();
        form->Input->setText("check");
        form->InputKeyDown(Qt::Key_Return);
        form->FilterComboBox->setCurrentIndex(1);
        form->rztbSaveAs->trigger();
        form->Input->setText("check10.trl");
        form->InputKeyDown(Qt::Key_Return);
        EXPECT_EQ(Captions(*form), QStringList({"check.trl", "check10.trl"}));
    }
    for (const auto& shown : TestPrompter().shown())
        ADD_FAILURE() << shown.text.toStdString();
    const QByteArray saved = ReadTestFile(JoinPath(folder_, "check.trl"));
    const QByteArray older = ReadTestFile(JoinPath(folder_, "check10.trl"));
    ASSERT_GE(older.size(), 4);
    EXPECT_EQ(saved.left(2), "PT");
    EXPECT_EQ(saved[18], 2);                     // compressed, as the box says
    EXPECT_NE(saved.mid(2, 2), older.mid(2, 2)); // two version stamps
    sample->close();
    Flush();

    // Opened through the window and saved again, every block is as it was.
    const struct {
        const char* name;
        int kind;
        const QByteArray* bytes;
    } reopened[] = {{"check.trl", 1, &saved}, {"check10.trl", 2, &older}};
    for (const auto& r : reopened) {
        {
            auto form = Open(folder_);
            wire(*form);
            form->SelectRows({int(Captions(*form).indexOf(r.name))});
            form->ListViewDblClick();
        }
        TMainImageForm* opened = CurrentMainImageForm();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->designFileName, r.name);
        ASSERT_EQ(main.FMOnSave(other_, "again.trl", r.kind, 2), 0u);
        EXPECT_EQ(ReadTestFile(JoinPath(other_, "again.trl")), *r.bytes) << r.name;
        opened->close();
        Flush();
    }
    EXPECT_TRUE(TestPrompter().shown().empty());
}

// A cut design read through the file manager fails as it does on every
// other road: one message names the file, and the designs open before stay
// as they were, the active one and its maximised state included.
TEST_F(FileManagerInFrameTest, AFailedReadNamesTheFileAndKeepsTheActiveDesign) {
    const QString samples = QStringLiteral(QUILBA_TREE "/Samples");
    const QByteArray whole = ReadTestFile(samples + "/Gingham.trl");
    ASSERT_GT(whole.size(), 600);
    Write(folder_, "cut.trl", whole.left(whole.size() / 2));
    TMainForm main;
    ASSERT_TRUE(main.Created());
    main.ActivationState = 2; // no first design of its own
    main.show();
    main.OpenFile(samples, "Gingham.trl");
    main.OpenFile(samples, "Herringbone.trl");
    ASSERT_EQ(main.DesignWindows().size(), 2);
    TMainImageForm* first = main.DesignWindows()[0];
    main.MdiArea()->setActiveSubWindow(first);
    first->showMaximized();
    ASSERT_TRUE(TestPrompter().shown().empty());

    // The same file opened the way the recent files and drops open it.
    main.OpenFile(folder_, "cut.trl");
    Flush();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    const QString expected = TestPrompter().shown()[0].text;
    EXPECT_TRUE(expected.endsWith("\n" + JoinPath(folder_, "cut.trl"))) << expected.toStdString();
    TestPrompter().Clear();

    auto form = Open(folder_);
    form->OnRead = [&main](const TFMReadParameter& p) { return main.FMOnRead(p); };
    form->SelectRows({int(Captions(*form).indexOf("cut.trl"))});
    form->ListViewDblClick();
    Flush();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, expected);
    EXPECT_EQ(main.DesignWindows().size(), 2);
    EXPECT_EQ(main.ActiveDesignWindow(), first);
    EXPECT_EQ(CurrentMainImageForm(), first);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(main.rztabctrlCanvas->currentIndex(), main.TabIndexOf(first));
}

} // namespace
