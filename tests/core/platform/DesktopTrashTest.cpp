// The desktop trash on homes of every kind: a fresh empty home, a data home
// named by XDG_DATA_HOME that does not exist yet, a home where no trash can
// be made and no home at all. The working folder is watched throughout: a
// trash that cannot be made must never turn into files/ and info/ there.
#include "DesktopTrash.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives each test its own home and a separate temporary folder for the designs to be trashed, so
// moving a design never starts inside the home. Tests change the environment or the home first,
// then call MoveToTrash and compare its result with what is found on disk.
class DesktopTrashTest : public testing::Test {
protected:
    QString Home() const { return home_.Home(); }
    // The space in the folder name matters: it gives the recorded path something to
    // percent-encode.
    QString Designs() const { return designs_.path() + "/my designs"; }
    QString HomeTrash() const { return Home() + "/.local/share/Trash"; }
    QStringList WorkingFolder() const { return home_.WorkingEntries(); }
    // Writes the file anew on every call, so a test can trash the same name repeatedly.
    QString Design(const QString& name, const QByteArray& bytes = "design") const {
        const QString path = Designs() + "/" + name;
        WriteTestFile(path, bytes);
        return path;
    }

    FreshHome home_;
    QTemporaryDir designs_;
};

TEST_F(DesktopTrashTest, AnEmptyHomeGetsItsTrashWithFilesAndInfo) {
    const QString path = Design("gone.yan", "yarn bytes");
    // Asked before anything is trashed, so the folder's path is known while the folder itself need
    // not exist yet.
    EXPECT_EQ(HomeTrashFolder(), HomeTrash());
    QString trashed;
    ASSERT_EQ(MoveToTrash(path, &trashed), TTrashResult::Moved);
    EXPECT_EQ(trashed, HomeTrash() + "/files/gone.yan");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadTestFile(trashed), "yarn bytes");
    // The trash is its owner's only.
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Masking with both sets leaves out the separate User bits that Qt may report for the current
    // user; what remains must be exactly owner read, write and execute.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(HomeTrash()) & (owner | others), owner);
    const QString info = QString::fromUtf8(ReadTestFile(HomeTrash() + "/info/gone.yan.trashinfo"));
    // Skipping empty parts drops the piece after a final newline, which would otherwise count as a
    // fourth line.
    const QStringList lines = info.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << info.toStdString();
    EXPECT_EQ(lines[0], "[Trash Info]");
    // The original place, percent-encoded with its slashes kept.
    EXPECT_EQ(lines[1], "Path=" + QUrl::toPercentEncoding(path, "/"));
    // The line above is built with the same kind of encoder call, so this one pins the visible
    // result: a space becomes %20.
    EXPECT_TRUE(lines[1].contains("my%20designs"));
    EXPECT_TRUE(lines[2].startsWith("DeletionDate="));
    // The prefix DeletionDate= is 13 characters long; the rest must parse as a date and time to
    // the second, without a zone.
    EXPECT_TRUE(QDateTime::fromString(lines[2].mid(13), "yyyy-MM-ddThh:mm:ss").isValid());
    EXPECT_TRUE(WorkingFolder().isEmpty());
}

TEST_F(DesktopTrashTest, NamesAlreadyInTheTrashAreNeverReplaced) {
    QStringList trashed;
    // Each round recreates gone.yan at the same original path, so the second and third moves meet
    // a name already in the trash. Numbering starts at 2 and goes before the extension.
    for (const QByteArray bytes : {"first", "second", "third"}) {
        QString at;
        ASSERT_EQ(MoveToTrash(Design("gone.yan", bytes), &at), TTrashResult::Moved);
        trashed << at;
    }
    EXPECT_EQ(trashed,
              QStringList({HomeTrash() + "/files/gone.yan", HomeTrash() + "/files/gone.2.yan",
                           HomeTrash() + "/files/gone.3.yan"}));
    EXPECT_EQ(ReadTestFile(trashed[0]), "first");
    EXPECT_EQ(ReadTestFile(trashed[2]), "third");
    EXPECT_TRUE(QFileInfo::exists(HomeTrash() + "/info/gone.3.yan.trashinfo"));
    // A name whose record was left without its file is not taken either.
    WriteTestFile(HomeTrash() + "/info/plain.trashinfo", "orphan");
    // A name counts as taken when either its file or its record exists. Here just the record does,
    // so the design becomes plain.2, with the number at the end because there is no extension.
    QString at;
    ASSERT_EQ(MoveToTrash(Design("plain"), &at), TTrashResult::Moved);
    EXPECT_EQ(at, HomeTrash() + "/files/plain.2");
    EXPECT_EQ(ReadTestFile(HomeTrash() + "/info/plain.trashinfo"), "orphan");
}

TEST_F(DesktopTrashTest, TheDataHomeComesFromTheEnvironmentAndIsMadeWhenMissing) {
    const QString dataHome = designs_.path() + "/data/home";
    // Neither this folder nor its parent data exists yet, so the move has to create the whole
    // chain down to Trash/files and Trash/info.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    ASSERT_EQ(MoveToTrash(Design("a.trl")), TTrashResult::Moved);
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/files/a.trl"));
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/info/a.trl.trashinfo"));
    // A relative data home is no data home: the home's own is used.
    qputenv("XDG_DATA_HOME", "relative/share");
    ASSERT_EQ(MoveToTrash(Design("b.trl")), TTrashResult::Moved);
    EXPECT_TRUE(QFileInfo::exists(HomeTrash() + "/files/b.trl"));
    // A relative data home taken literally would have created relative/share here, in the working
    // folder.
    EXPECT_TRUE(WorkingFolder().isEmpty());
}

TEST_F(DesktopTrashTest, AFolderGoesToTheTrashWhole) {
    // The folder moves as one entry named old, so its contents keep their places beneath
    // files/old.
    WriteTestFile(Designs() + "/old/inner.trl", "inner");
    ASSERT_EQ(MoveToTrash(Designs() + "/old"), TTrashResult::Moved);
    EXPECT_EQ(ReadTestFile(HomeTrash() + "/files/old/inner.trl"), "inner");
    EXPECT_FALSE(QFileInfo::exists(Designs() + "/old"));
}

TEST_F(DesktopTrashTest, WithoutAPlaceForTheTrashNothingMovesAndNothingIsWrittenElsewhere) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        // Even root cannot make a folder where a file stands.
        {"a home whose .local is a file", [this] { WriteTestFile(Home() + "/.local", "x"); }},
        {"no home at all", [] { qputenv("HOME", ""); }},
        {"a data home under a file",
         [this] {
             WriteTestFile(designs_.path() + "/plain", "x");
             // The path runs through a plain file, so no folder can be made below it, whatever the
             // permissions.
             qputenv("XDG_DATA_HOME", QFile::encodeName(designs_.path() + "/plain/share"));
         }},
    };
    // The cases share one fixture, so each must be undone before the next is arranged. The
    // clean-up at the end of the loop covers all three at once; removing a file that is not there
    // just returns false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QString path = Design("kept.trl", "still here");
        // NoTrash means the source was left in place, which the content check after it confirms; a
        // missing source gives Failed instead.
        EXPECT_EQ(MoveToTrash(path), TTrashResult::NoTrash);
        EXPECT_EQ(ReadTestFile(path), "still here");
        EXPECT_TRUE(WorkingFolder().isEmpty()) << WorkingFolder().join(' ').toStdString();
        QFile::remove(Home() + "/.local");
        QFile::remove(designs_.path() + "/plain");
        qputenv("HOME", QFile::encodeName(Home()));
        qunsetenv("XDG_DATA_HOME");
    }
}

TEST_F(DesktopTrashTest, AReadOnlyHomeHasNoTrash) {
    home_.MakeReadOnly();
    const QString path = Design("kept.trl");
    EXPECT_EQ(MoveToTrash(path), TTrashResult::NoTrash);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(WorkingFolder().isEmpty());
}

TEST_F(DesktopTrashTest, AFileOfAnotherFileSystemIsCopiedIntoTheTrash) {
    QTemporaryDir other(QStringLiteral("/dev/shm/trash-test-XXXXXX"));
    // A rename cannot cross file systems, so the copying path is reached just when the two folders
    // lie on different ones. Where /dev/shm is unusable or shares the home's file system, the test
    // is skipped.
    if (!other.isValid() || QStorageInfo(other.path()) == QStorageInfo(Home()))
        GTEST_SKIP() << "no second file system to trash from";
    const QString path = other.path() + "/far.trl";
    WriteTestFile(path, "far away");
    ASSERT_EQ(MoveToTrash(path), TTrashResult::Moved);
    // A copy alone would leave the source behind, so both halves are checked: the original is gone
    // and the bytes have arrived.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadTestFile(HomeTrash() + "/files/far.trl"), "far away");
    // A folder there cannot be copied: the caller asks instead.
    WriteTestFile(other.path() + "/folder/in.trl", "in");
    EXPECT_EQ(MoveToTrash(other.path() + "/folder"), TTrashResult::NoTrash);
    EXPECT_TRUE(QFileInfo::exists(other.path() + "/folder/in.trl"));
}

TEST_F(DesktopTrashTest, AMissingFileFailsAndDeleteForGoodTakesFoldersWhole) {
    EXPECT_EQ(MoveToTrash(Designs() + "/none.trl"), TTrashResult::Failed);
    // A record left behind by the failed move would keep the name none.trl taken for later files,
    // as the orphan record of plain does.
    EXPECT_FALSE(QFileInfo::exists(HomeTrash() + "/info/none.trl.trashinfo"));
    WriteTestFile(Designs() + "/gone/a/b.trl", "b");
    // The file lies two levels down, so the folder can be removed only by deleting its contents
    // too. The same call also takes a single file, as checked below.
    EXPECT_TRUE(DeleteForGood(Designs() + "/gone"));
    EXPECT_FALSE(QFileInfo::exists(Designs() + "/gone"));
    const QString file = Design("x.trl");
    EXPECT_TRUE(DeleteForGood(file));
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
