// The after-processing table over a folder of seersucker pictures: the grid
// rows, the placeholder of a newer file, a cut file left out, the zoom and
// the double click that hands a file on.
#include "Configuration.h"
#include "ContainerBuilder.h"
#include "FileManager_F.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "SimpleAPTable_F.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class SimpleAPTableTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        folder_ = sandbox_.Root() + "/sucker";
        QDir().mkpath(folder_);
    }
    TestSandbox sandbox_;
    QString folder_;
};

TEST_F(SimpleAPTableTest, AFolderWithoutPicturesGivesOneEmptyRow) {
    WriteTestFile(folder_ + "/design.trl", testcontainer::DesignBytes());
    TSimpleAPTableForm form;
    form.SelectDirectory(folder_);
    EXPECT_TRUE(form.Entries.empty());
    EXPECT_EQ(form.RowCount(), 1);
}

TEST_F(SimpleAPTableTest, ElevenPicturesFillThreeRowsAndACutFileShiftsTheRest) {
    for (int i = 0; i < 10; ++i)
        WriteTestFile(folder_ + QString("/p%1.apt").arg(i, 2, 10, QChar('0')),
                      testcontainer::DesignBytes(303, uint8_t(i), mfkAfterProcess));
    WriteTestFile(folder_ + "/p05b.apt",
                  testcontainer::DesignBytes(303, 0, mfkAfterProcess).left(300)); // cut
    WriteTestFile(folder_ + "/p99.APT", testcontainer::DesignBytes(400));         // newer
    QStringList handed;
    bool enabled = false;
    {
        TSimpleAPTableForm form;
        form.LoadSuckerImage = [&handed](const QString& path) { handed << path; };
        form.EnableViewButton = [&enabled] { enabled = true; };
        form.SelectDirectory(folder_);
        ASSERT_EQ(form.Entries.size(), 11u);
        EXPECT_EQ(form.RowCount(), 3);
        EXPECT_EQ(form.Entries[6].FileName, "p06.apt"); // after the cut file, one cell on
        EXPECT_EQ(form.Entries[10].Thumbnail, TFileManagerForm::NewerVersionPicture());

        // Row 1, column 1 is entry 6; a cell past the last entry does nothing.
        form.DrawGridDblClick(1, 2);
        EXPECT_TRUE(handed.isEmpty());
        form.DrawGridDblClick(1, 1);
        EXPECT_EQ(handed, QStringList({folder_ + "/p06.apt"}));
    }
    EXPECT_TRUE(enabled);
    TIniFile ini(JoinPath(ModuleConfigDir, "Main.ini"));
    EXPECT_EQ(ini.ReadString("SimpleAPTable", "DirectoryName", ""), folder_);
}

TEST_F(SimpleAPTableTest, ZoomShowsTheTopLeftOfEveryThumbnailEnlarged) {
    WriteTestFile(folder_ + "/a.apt", testcontainer::DesignBytes(303, 0, mfkAfterProcess));
    TSimpleAPTableForm form;
    form.SelectDirectory(folder_);
    EXPECT_EQ(form.ZoomSource(), QRect(0, 0, 80, 100));
    form.sbZoomOutClick();
    EXPECT_EQ(form.txtZoom->text(), "1");
    form.sbZoomClick();
    EXPECT_EQ(form.ZoomSource(), QRect(0, 0, 60, 75));
    form.txtZoom->setText("4");
    EXPECT_EQ(form.ZoomSource(), QRect(0, 0, 40, 50));
    form.txtZoom->setText("0");
    EXPECT_TRUE(form.ZoomSource().isEmpty());

    ASSERT_EQ(form.Entries.size(), 1u);
    EXPECT_EQ(qBlue(form.Entries[0].Thumbnail.pixel(10, 0)), 0);
    EXPECT_EQ(qBlue(form.Entries[0].Thumbnail.pixel(10, 74)), 74);
    // At zoom 2 the thumbnail's row 74 (blue 74) is drawn at the box's bottom.
    form.txtZoom->setText("2");
    QImage cell(100, 130, QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        QPainter painter(&cell);
        form.DrawGridDrawCell(painter, 0, 0, cell.rect());
    }
    EXPECT_EQ(qBlue(cell.pixel(20, 5)), 0);
    EXPECT_EQ(qBlue(cell.pixel(20, 5 + 99)), 74);
}

} // namespace

namespace {

// The names the tree shows under an index, hidden rows left out.
QStringList ShownFolders(const QTreeView& tree, const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < tree.model()->rowCount(parent); ++row)
        if (!tree.isRowHidden(row, parent))
            names << tree.model()->index(row, 0, parent).data().toString();
    return names;
}

// The table of the weaving dialog: its tree shows the seersucker folder with
// what lies below it, not the whole file system; it opens centred on the
// screen; pictures saved after it was made appear when it is shown.
TEST_F(SimpleAPTableTest, TheTableShowsTheSeersuckerFolderCentredAndUpToDate) {
    ASSERT_TRUE(QDir().mkpath(SuckerDir + "/Mine"));
    ASSERT_TRUE(QDir().mkpath(SuckerDir + "/../Beside"));
    WriteTestFile(SuckerDir + "/a.apt", testcontainer::DesignBytes(270, 0, mfkAfterProcess));
    RegisterSimpleAPTable();
    std::unique_ptr<QWidget> table(
        FramePlugIns().CreatePictureTable(nullptr, SuckerDir, [](const QString&) {}));
    auto* form = qobject_cast<TSimpleAPTableForm*>(table.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TreeRoot(), SuckerDir);
    ASSERT_EQ(form->Entries.size(), 1u);

    QTreeView& tree = *form->DirectoryListBox;
    const QModelIndex top = tree.rootIndex();
    // The folder beside the seersucker folder stays hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(top) > 1; }, 5000));
    EXPECT_EQ(ShownFolders(tree, top), QStringList({QFileInfo(SuckerDir).fileName()}));
    int suckerRow = -1;
    for (int row = 0; row < tree.model()->rowCount(top); ++row)
        if (!tree.isRowHidden(row, top)) suckerRow = row;
    const QModelIndex sucker = tree.model()->index(suckerRow, 0, top);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (tree.model()->canFetchMore(sucker)) tree.model()->fetchMore(sucker);
            return tree.model()->rowCount(sucker) == 1;
        },
        5000));
    EXPECT_EQ(ShownFolders(tree, sucker), QStringList({"Mine"}));

    // A picture saved meanwhile is there when the table is shown.
    WriteTestFile(SuckerDir + "/b.apt", testcontainer::DesignBytes(270, 1, mfkAfterProcess));
    form->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Entries.size(), 2u);
    EXPECT_EQ(form->Entries[1].FileName, "b.apt");
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2)
        << form->frameGeometry().x() << "," << form->frameGeometry().y();

    // A folder chosen outside the seersucker folder becomes the tree's top.
    form->SelectDirectory(folder_);
    EXPECT_EQ(form->TreeRoot(), folder_);
}

TEST_F(SimpleAPTableTest, TheWeavingDialogsEntryMakesAHiddenTableThatHandsPicturesOn) {
    WriteTestFile(folder_ + "/a.apt", testcontainer::DesignBytes(303, 0, mfkAfterProcess));
    RegisterSimpleAPTable();
    const TFramePlugIns& plugIns = FramePlugIns();
    ASSERT_TRUE(plugIns.CreatePictureTable && plugIns.PictureTableFolder);
    QStringList handed;
    std::unique_ptr<QWidget> table(plugIns.CreatePictureTable(
        nullptr, folder_, [&handed](const QString& path) { handed << path; }));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(plugIns.PictureTableFolder(table.get()), folder_);
    auto* form = qobject_cast<TSimpleAPTableForm*>(table.get());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Entries.size(), 1u);
    form->DrawGridDblClick(0, 0);
    EXPECT_EQ(handed, QStringList({folder_ + "/a.apt"}));
}

} // namespace
