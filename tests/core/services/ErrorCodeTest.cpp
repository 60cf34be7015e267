/*
 * Checks how an error code becomes a text and a dialog. The fixture writes a string table whose
 * entry i reads "text i", so the text that comes back reveals which number a code was mapped to.
 * MessageTable() and TestPrompter() are shared between tests: each fixture test starts with a
 * loaded table and no recorded dialogs, and leaves an empty table behind.
 */
#include "ErrorCode.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CodeIndex {
    ErrorCode code;
    int index;
};

// Every code of the table with its text number.
const CodeIndex kTable[] = {
    {0x40000010, 21}, {0x40000011, 22}, {0x40000012, 23}, {0x40000020, 24}, {0x40000100, 34},
    {0x40000101, 25}, {0x40000102, 40}, {0x40000103, 26}, {0x40000104, 29}, {0x40000105, 30},
    {0x40000180, 50}, {0x40000181, 51}, {0x40000200, 31}, {0x40000300, 32}, {0x40000400, 35},
    {0x40000401, 36}, {0x40000402, 37}, {0x40000500, 53}, {0x40000600, 52}, {0x40000601, 61},
    {0x40000602, 100}, {0x80000001, 27}, {0x80000002, 41}, {0x80000003, 42}, {0x80000004, 4},
    {0x80000005, 43}, {0x80000006, 44}, {0x80000007, 46}, {0x80000008, 47}, {0x80000009, 49},
    {0x80000010, 54}, {0x80000011, 55}, {0x80000012, 57}, {0x80000013, 59}, {0x80000014, 62},
    {0x80000015, 63}, {0x80000016, 64}, {0x80000017, 66}, {0x80000018, 83}, {0x80000019, 84},
    {0x80000020, 85}, {0xC0000001, 28}, {0xC0000002, 9},  {0xC0000003, 65}, {0xC0000010, 33},
    {0xC0000011, 45}, {0xC0000012, 56}, {0xC0000013, 60}, {0xC0000014, 71}, {0xC0000016, 90},
    {0xC0000017, 101},
};

class ErrorCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A "Message" section whose text i is "text i".
        QByteArray ini("[Message]\nLength=110\n");
        // Fills 0 to 109 to match Length; the highest number in kTable is 101, so no listed code
        // can run past the end.
        for (int i = 0; i < 110; ++i) ini += "" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
        WriteTestFile(dir.filePath("English.lqa"), ini);
        ASSERT_TRUE(MessageTable().LoadFromFile(dir.path(), "English", "Message"));
        TestPrompter().Clear();
    }
    void TearDown() override { MessageTable() = TStringTable(); }
    QTemporaryDir dir;
};

TEST_F(ErrorCodeTest, EveryListedCodeGivesItsText) {
    for (const CodeIndex& c : kTable)
        EXPECT_EQ(GetErrorMessage(c.code), QStringLiteral("text %1").arg(c.index)) << std::hex << c.code;
}

TEST_F(ErrorCodeTest, GapsSuccessAndSilentCodesAreUndefined) {
    // The codes count in decimal-looking steps: 0x80000009 is followed by 0x80000010, which leaves
    // 0x8000000A a gap.
    for (ErrorCode c : {0u, 0x8000000Au, 0xC0000015u, 0x10000001u, 0x40000013u, 0xFFFFFFFFu})
        EXPECT_EQ(GetErrorMessage(c), "Undefined Error") << std::hex << c;
}

TEST_F(ErrorCodeTest, SeverityChoosesTheDialog) {
    const QString abc = "abc";
    // No answer has been set yet, and mrOk comes back.
    EXPECT_EQ(ShowErrorMessage(0x40000104, mbOK, &abc), mrOk);
    EXPECT_EQ(ShowErrorMessage(0xC0000017, mbOK, nullptr), mrOk);
    // Must precede the call it answers.
    TestPrompter().Answer(mrCancel);
    EXPECT_EQ(ShowErrorMessage(0x80000004, mbOK | mbCancel, &abc), mrCancel);
    // Code 0 and severity 0x1 return 0 without a dialog, so five calls leave three records.
    EXPECT_EQ(ShowErrorMessage(0), 0);
    EXPECT_EQ(ShowErrorMessage(0x10000001), 0);
    const auto& shown = TestPrompter().shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].type, mtError);
    // The extra text goes on a line of its own; with a null pointer, as in the next call, no line
    // break is added.
    EXPECT_EQ(shown[0].text, "text 29\nabc");
    EXPECT_EQ(shown[1].type, mtInformation);
    EXPECT_EQ(shown[1].text, "text 101");
    EXPECT_EQ(shown[2].type, mtWarning);
    EXPECT_EQ(shown[2].buttons, mbOK | mbCancel);
}

TEST(ErrorCodeUnloaded, ListedCodesAreEmptyBeforeTheTableLoads) {
    // This test has no fixture, so it empties the shared table itself.
    MessageTable() = TStringTable();
    // A known code whose text is not loaded gives an empty string, not "Undefined Error".
    for (const CodeIndex& c : kTable) EXPECT_TRUE(GetErrorMessage(c.code).isEmpty());
    EXPECT_FALSE(GetErrorMessage(0x40000001).isEmpty()); // the run-time's own text
}

} // namespace
