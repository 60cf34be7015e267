/*
 * Runs the recent-files list against a real menu and a real ini file in a temporary folder. Adding
 * a file rebuilds the menu items, picking an item passes its data to the opener callback, and
 * destroying the history writes the list to the ini file. The tests therefore end a history's life
 * before they read the file or start a second history on it. The callback only records what it was
 * given, so the tests can compare it with what was added.
 */
#include "FileHistory.h"
#include "IniFile.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Opened {
    QString directory, fileName;
    int32_t index = -1;
    uint16_t bytesPerPixel = 0;
};

class FileHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini = dir.filePath("Trelin/Main.ini");
        TestPrompter().Clear();
    }
    std::unique_ptr<TFileHistory> Make() {
        // The 8 is the longest list allowed. The history works on the fixture's menu and its
        // callback writes to the fixture, so it must go before the fixture does; each test keeps
        // it in a local variable.
        return std::make_unique<TFileHistory>(
            ini, 8, &menu, [this](const QString& d, const QString& f, int32_t i, uint16_t b) {
                opened.push_back(Opened{d, f, i, b});
            });
    }
    QStringList Captions() const {
        QStringList captions;
        for (QAction* a : menu.actions())
            captions << a->text();
        return captions;
    }

    QTemporaryDir dir;
    QString ini;
    QMenu menu;
    std::vector<Opened> opened;
};

TEST_F(FileHistoryTest, NewestFirstAtMostEight) {
    {
        auto history = Make();
        EXPECT_TRUE(menu.actions().isEmpty());
        // Nine files go in, f0 to f8, so the oldest, f0, drops out and f1 ends up last.
        for (int i = 0; i < 9; ++i)
            history->Add("/designs", QStringLiteral("f%1.trl").arg(i), 1, 24);
        const QStringList captions = Captions();
        ASSERT_EQ(captions.size(), 8);
        EXPECT_EQ(captions[0], "&1 /designs/f8.trl");
        EXPECT_EQ(captions[7], "&8 /designs/f1.trl");
        // The same name from another folder replaces the entry, at the top.
        history->Add("/elsewhere", "f4.trl", 1, 8);
        EXPECT_EQ(Captions().size(), 8);
        EXPECT_EQ(Captions()[0], "&1 /elsewhere/f4.trl");
        EXPECT_EQ(Captions().filter("f4.trl").size(), 1);
    }
    // Going away writes the list and removes the items.
    EXPECT_TRUE(menu.actions().isEmpty());
    const TIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("History", "Count", -1), 8);
    EXPECT_EQ(file.ReadString("History0", "DirectoryName", ""), "/elsewhere");
    EXPECT_EQ(file.ReadInteger("History0", "BytesPerPixel", 0), 8);
    EXPECT_EQ(file.ReadString("History7", "FileName", ""), "f1.trl");

    // Read back at the next start.
    auto again = Make();
    EXPECT_EQ(Captions().size(), 8);
    // Saved order is kept: the replaced f4 is entry 0, so f8, the newest before it, is entry 1.
    EXPECT_EQ(again->Entries()[1].FileName, "f8.trl");
}

TEST_F(FileHistoryTest, LongerListsAreCutAtTheFirstRebuild) {
    QByteArray text = "[History]\r\nCount=10\r\n";
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("[History%1]\r\nDirectoryName=/d\r\nFileName=n%1.trl\r\n")
                    .arg(i)
                    .toUtf8();
    WriteTestFile(ini, text);
    auto history = Make();
    // The file lists n0 to n9 with the newest first, so the cut drops n8 and n9 and leaves n7
    // last.
    ASSERT_EQ(Captions().size(), 8);
    EXPECT_EQ(history->Entries().back().FileName, "n7.trl");
}

TEST_F(FileHistoryTest, PickingHandsTheFileToTheOpenerAndTakesItOffTheList) {
    WriteTestFile(dir.filePath("here.trl"), "x");
    auto history = Make();
    history->Add(dir.path(), "gone.trl", 1, 24);
    history->Add(dir.path(), "here.trl", 1, 8);
    ASSERT_EQ(menu.actions().size(), 2);

    menu.actions()[0]->trigger(); // here.trl exists
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].directory, dir.path());
    EXPECT_EQ(opened[0].fileName, "here.trl");
    EXPECT_EQ(opened[0].index, 1);
    EXPECT_EQ(opened[0].bytesPerPixel, 8);
    // The opened file leaves the menu until its design is closed again.
    ASSERT_EQ(Captions().size(), 1);
    EXPECT_TRUE(Captions()[0].endsWith("gone.trl"));

    // A file that is gone goes to the opener too, which reports it as it
    // reports any file it cannot open; it leaves the list.
    menu.actions()[0]->trigger(); // gone.trl does not exist
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].fileName, "gone.trl");
    EXPECT_TRUE(TestPrompter().shown().empty());
    EXPECT_TRUE(menu.actions().isEmpty());
    history.reset();
    // The default of -1 tells a written count of 0 from a key that was never written.
    EXPECT_EQ(TIniFile(ini).ReadInteger("History", "Count", -1), 0);
}

TEST_F(FileHistoryTest, AmpersandsInNamesStayLiteral) {
    auto history = Make();
    history->Add("/a&b", "c&d.trl", 1, 24);
    // A single ampersand in a menu text marks the shortcut key, as in the leading &1, so those in
    // the path are doubled.
    EXPECT_EQ(Captions()[0], "&1 /a&&b/c&&d.trl");
}

} // namespace
