// The run's private temporary folder, the removal of what runs that ended
// without cleaning up left in the temporary folder, and the one place of the
// running program's socket.
#include "SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(SystemFoldersTest, RunFoldersOfEndedRunsAreRemovedAndOthersKept) {
    QTemporaryDir temp;
    const QString mine = SystemFolders::MakeRunTempFolder(temp.path());
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_TRUE(
        QFileInfo(mine).fileName().startsWith(QStringLiteral("quilba-run-%1-").arg(getpid())));
    EXPECT_EQ(QFileInfo(mine).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // A process that has ended: its id names the crashed run.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString crashed = temp.filePath(QStringLiteral("quilba-run-%1-abcdef").arg(gone));
    ASSERT_TRUE(QDir().mkpath(crashed + "/quilba-layers-x"));
    QFile snapshot(crashed + "/AbCdEf.tmp");
    ASSERT_TRUE(snapshot.open(QIODevice::WriteOnly));
    snapshot.close();
    // Folders of a live process (this one, the parent) and of other programs.
    const QString live = temp.filePath(QStringLiteral("quilba-run-%1-ghijkl").arg(getppid()));
    const QString other = temp.filePath("quilba-other");
    const QString odd = temp.filePath("quilba-run-notanumber-x");
    for (const QString& folder : {live, other, odd})
        ASSERT_TRUE(QDir().mkpath(folder));

    EXPECT_EQ(SystemFolders::RemoveStaleRunTempFolders(temp.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(crashed));
    for (const QString& kept : {mine, live, other, odd})
        EXPECT_TRUE(QFileInfo(kept).isDir()) << kept.toStdString();
}

// A start from a desktop, through su or through ssh sees other run-time,
// temporary and home folders; the place of the running program's socket is
// the user's all the same.
TEST(SystemFoldersTest, TheInstanceFolderIsTheUsersWhateverTheEnvironment) {
    const QString expected = QStringLiteral("/tmp/quilba-%1").arg(geteuid());
    // The test program's sandbox points the folder into itself; not here.
    const QString sandboxed = SystemFolders::OverrideOf(SystemFolders::Kind::Instance);
    SystemFolders::SetOverride(SystemFolders::Kind::Instance, QString());
    const char* names[] = {"XDG_RUNTIME_DIR", "TMPDIR",      "HOME",
                           "XDG_CONFIG_HOME", "QUILBA_TEMP", "QUILBA_APPDATA"};
    std::vector<std::pair<QByteArray, bool>> saved;
    for (const char* name : names)
        saved.emplace_back(qgetenv(name), qEnvironmentVariableIsSet(name));
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> set;
    };
    const Case cases[] = {
        {"a desktop session",
         {{"XDG_RUNTIME_DIR", "/run/user/4242"}, {"TMPDIR", "/var/tmp/desk"}, {"HOME", "/home/a"}}},
        {"su without a run-time folder", {{"TMPDIR", "/tmp/other"}, {"HOME", "/root"}}},
        {"the program's own folders elsewhere",
         {{"QUILBA_TEMP", "/srv/t"}, {"QUILBA_APPDATA", "/srv/a"}, {"XDG_CONFIG_HOME", "/srv/c"}}},
    };
    for (const Case& c : cases) {
        for (const char* name : names)
            qunsetenv(name);
        for (const auto& [name, value] : c.set)
            qputenv(name, value);
        EXPECT_EQ(SystemFolders::Path(SystemFolders::Kind::Instance), expected) << c.what;
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        if (saved[i].second)
            qputenv(names[i], saved[i].first);
        else
            qunsetenv(names[i]);
    }
    SystemFolders::SetOverride(SystemFolders::Kind::Instance, sandboxed);
}

} // namespace
