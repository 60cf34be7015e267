// The palette file manager's listing of a folder and its merging of one
// palette into another.
#include "PaletteFiles.h"
#include "Palettes.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A palette whose entry i holds the colour (i, 1, 2) and counts as given.
TPalette Numbered(uint16_t colorCount, uint16_t useColor) {
    TPalette palette;
    for (int i = 0; i < TPalette::kEntryCount; ++i)
        palette.SetNormal(uint8_t(i), uint8_t(i), 1, 2);
    palette.SetColorCount(colorCount);
    palette.SetUseColor(useColor);
    return palette;
}

TEST(PaletteFilesTest, MergingAppendsAfterTheUsedEntriesUpToEntry251) {
    struct Case {
        uint16_t designCount, designUse, fileCount;
        int firstWritten, lastWritten; // design entries; none when first > last
        uint16_t countAfter;
    };
    const Case cases[] = {
        {30, 40, 12, 41, 50, 51},      // 12 into 40: 41..50, count raised to 51
        {90, 40, 12, 41, 50, 90},      // a larger count stays
        {241, 240, 30, 241, 251, 252}, // stops at the table's end
        {252, 251, 30, 0, -1, 252},    // no room left
        {10, 5, 1, 0, -1, 10},         // a file with no colours to give
    };
    for (const Case& c : cases) {
        TPalette design;
        design.SetColorCount(c.designCount);
        design.SetUseColor(c.designUse);
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            design.SetNormal(uint8_t(i), 9, 9, 9);
        const TPalette file = Numbered(c.fileCount, 0);
        const int written = MergePaletteEntries(design, file);
        EXPECT_EQ(written, c.lastWritten - c.firstWritten + 1) << c.designUse << "+" << c.fileCount;
        for (int i = 0; i < TPalette::kEntryCount; ++i) {
            const uint32_t expected = i >= c.firstWritten && i <= c.lastWritten
                                          ? (uint32_t(i - c.designUse + 1) << 16) | 0x0102
                                          : 0x090909;
            ASSERT_EQ(design.GetColorData(uint8_t(i))->GetColorValue(), expected) << "entry " << i;
        }
        EXPECT_EQ(design.GetColorCount(), c.countAfter);
        EXPECT_EQ(design.GetUseColor(), c.designUse);
    }
}

TEST(PaletteFilesTest, ListingIsSortedWithoutCaseAndLeavesOutHiddenFilesAndFolders) {
    QTemporaryDir dir;
    for (const char* name : {"b.fcr", "A.FCR", "c.Fcr", ".hidden.fcr", "note.txt"})
        WriteTestFile(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("folder.fcr");
    EXPECT_EQ(ListPaletteFiles(dir.path(), "*.fcr"), (QStringList{"A.FCR", "b.fcr", "c.Fcr"}));
    EXPECT_TRUE(ListPaletteFiles(dir.path(), "").isEmpty());
    EXPECT_TRUE(ListPaletteFiles("", "*.fcr").isEmpty());
    QTemporaryDir empty;
    EXPECT_TRUE(ListPaletteFiles(empty.path(), "*.fcr").isEmpty());
}

} // namespace
