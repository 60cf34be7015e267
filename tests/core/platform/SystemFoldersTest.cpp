// The run's private temporary folder, and the removal of what runs that
// ended without cleaning up left in the temporary folder.
#include "SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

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

} // namespace
