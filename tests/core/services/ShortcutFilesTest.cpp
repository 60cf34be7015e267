/*
 * Writes a key file and a text file into a temporary folder, has ReadShortcutFiles apply both to
 * two known actions, and checks the shortcuts, hints, excluded keys and display-only rows that
 * result. The fixture passes the same three vectors to each reading, so a second Read within a
 * test shows whether earlier results are cleared.
 */
#include "ShortcutFiles.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TShortcutAction Action(const char* category, const char* caption) {
    TShortcutAction action;
    action.Category = QLatin1String(category);
    action.Caption = QLatin1String(caption);
    return action;
}

class ShortcutFilesTest : public ::testing::Test {
protected:
    void Read(const QByteArray& keys, const QByteArray& texts) {
        WriteTestFile(dir.filePath("keys.hkf"), keys);
        WriteTestFile(dir.filePath("texts.kqa"), texts);
        ReadShortcutFiles(dir.filePath("keys.hkf"), dir.filePath("texts.kqa"), actions, excluded,
                          displayOnly);
    }
    QTemporaryDir dir;
    std::vector<TShortcutAction> actions = {Action("Main", "New"), Action("Normal", "ZoomIn")};
    std::vector<int> excluded;
    std::vector<TShortcutAction> displayOnly;
};

// Files that users edit: counts that lie are bounded by the entries present,
// and a second reading leaves nothing of the first behind.
TEST_F(ShortcutFilesTest, EditedCountsAndRereadsGiveOnlyWhatTheFilesHold) {
    // The key file spells the section and key in lower case while the action is Main/New, so the
    // match has to ignore case.
    Read("[main]\nnew=16462\n[ExcludedShortCuts]\nCount=3\n0=16470\n1=16474\n2=16475\n",
         "[Main]\nNew=New canvas\n[DisplayOnly]\nCount=2000000000\n0V=A\n0T=Zoom in\n");
    EXPECT_EQ(actions[0].ShortCut, 16462);
    EXPECT_EQ(actions[0].Hint, "New canvas");
    // ZoomIn has no entry in either file: its shortcut is 0, and its Tag equals its position in
    // the vector.
    EXPECT_EQ(actions[1].ShortCut, 0);
    EXPECT_EQ(actions[1].Tag, 1);
    EXPECT_EQ(excluded, (std::vector<int>{16470, 16474, 16475}));
    ASSERT_GE(displayOnly.size(), 1u);
    EXPECT_LE(displayOnly.size(), 3u); // Count, 0V and 0T
    EXPECT_EQ(displayOnly[0].Caption, "A");
    EXPECT_EQ(displayOnly[0].Hint, "Zoom in");

    // A negative count gives an empty list even though an entry 0 is present.
    Read("[ExcludedShortCuts]\nCount=-3\n0=1\n", "[DisplayOnly]\nCount=-1\n0V=A\n");
    EXPECT_EQ(actions[0].ShortCut, 0);
    EXPECT_EQ(actions[0].Hint, "");
    EXPECT_TRUE(excluded.empty());
    EXPECT_TRUE(displayOnly.empty());
}

} // namespace
