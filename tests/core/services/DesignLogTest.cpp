/*
 * Checks the text that design windows contribute to an error record, first as bare line lists and
 * then inside a log on disk. The first two tests hand one set of facts straight to
 * CurrentDesignBlock and CanvasBlock. The DesignLogRecord tests go the whole way: a FakeFrame is
 * wrapped in a TDesignErrorLogSource, installed with SetErrorLogDesignSource, and WriteErrorLog
 * then takes the log's name and lines from it. The installed source outlasts no test body, so the
 * fixture removes it afterwards.
 */
#include "DesignLog.h"
#include "Configuration.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame of design windows: children that are no design windows are
// empty slots.
class FakeFrame : public TDesignLogProvider {
public:
    QString CurrentFileName() const override {
        // A negative current means that no design is active; the empty name and the nullopt of
        // CurrentDesign have to agree on that.
        return current >= 0 ? QStringLiteral("Two.trl") : QString();
    }
    std::optional<TDesignLogFacts> CurrentDesign() const override {
        if (current < 0) return std::nullopt;
        // The index is not checked, and the chosen child may itself be an empty slot, which then
        // gives nullopt as well.
        return children[size_t(current)];
    }
    int ChildCount() const override { return int(children.size()); }
    // Valid for 0 to ChildCount() - 1 only. An empty slot is returned as nullopt rather than
    // skipped, so later children keep their numbers.
    std::optional<TDesignLogFacts> ChildDesign(int i) const override { return children[size_t(i)]; }
    std::vector<std::optional<TDesignLogFacts>> children;
    int current = -1;
};

TDesignLogFacts Facts24() {
    TDesignLogFacts f;
    f.Caption = QStringLiteral("/home/designs/One.trl");
    f.BitsPerPixel = 24;
    f.Width = 1323;
    f.Height = 1871;
    f.Dpi = 160;
    // Set although 24-bit designs show no colour count, so a missing UseColorCount line proves
    // that the bit depth decides, not a zero count.
    f.UseColor = 17;
    return f;
}

TEST(DesignLog, CurrentBlockLinesAndTheirConditions) {
    TDesignLogFacts f = Facts24();
    EXPECT_EQ(CurrentDesignBlock(f),
              (QStringList{"MainImage:", "            BitsPerPixel : 24",
                           "            Width, Height: 1323, 1871", "            DPI: 160"}));
    // The same 17 colours that gave no line at 24 bits are listed at 8 bits, and the two optional
    // parts add their own headings once they are set.
    f.BitsPerPixel = 8;
    f.WorkArea = TDesignLogFacts::TRange{2, 3, 6, 8};
    f.SubBitmap = TDesignLogFacts::TSize{80, 100};
    EXPECT_EQ(CurrentDesignBlock(f),
              (QStringList{"MainImage:", "            BitsPerPixel : 8",
                           "            Width, Height: 1323, 1871", "            DPI: 160",
                           "            UseColorCount: 17",
                           "WorkArea :", "            Range (LTRB) : 2, 3, 6, 8",
                           "SubBitmap:", "            Width, Height: 80, 100"}));
}

TEST(DesignLog, CanvasBlockLines) {
    TDesignLogFacts f = Facts24();
    // Percent signs must come out unchanged; a caption used as a format string would be mangled
    // here.
    f.Caption = QStringLiteral("%d %ls 100%");
    f.BitsPerPixel = 8;
    f.WorkArea = TDesignLogFacts::TRange{0, 0, 10, 20};
    f.SubBitmap = TDesignLogFacts::TSize{3, 4};
    // The number passed in, 1, is repeated before every label, and work area and sub-bitmap take
    // one line each instead of a heading with a line below.
    EXPECT_EQ(CanvasBlock(1, f),
              (QStringList{"      Canvas [1]:", "            [1] Name   : %d %ls 100%",
                           "            [1] BitsPerPixel : 8",
                           "            [1] Width, Height: 1323, 1871", "            [1] DPI: 160",
                           "            [1] UseColorCount: 17",
                           "            [1] WorkArea Range (LTRB) : 0, 0, 10, 20",
                           "            [1] SubBitmap Width, Height: 3, 4"}));
}

QString ReadUtf16(const QString& path) {
    const QByteArray bytes = ReadTestFile(path);
    // Two bytes make one unit and the byte order mark stays in the text. The constructor copies,
    // so the byte array may go out of scope.
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

class DesignLogRecord : public ::testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    // The source was a local of the test body and is already destroyed here; a pointer left in
    // place would be used by the next record.
    void TearDown() override { SetErrorLogDesignSource(nullptr); }
    TestSandbox sandbox;
};

TEST_F(DesignLogRecord, NoDesignWindow) {
    FakeFrame frame;
    TDesignErrorLogSource source(frame);
    SetErrorLogDesignSource(&source);
    ASSERT_TRUE(WriteErrorLog(0x40000104, "Plan.cpp", "TPlan::LoadFromFile", 7));
    // An empty current file name sends the record to the log NotMainForm.
    const QString text = ReadUtf16(ConfigDir + "/Exception/NotMainForm.log");
    EXPECT_FALSE(text.contains("MainImage:"));
    EXPECT_TRUE(text.contains("Message  : \r\nCanvas Information:\r\n"));
    EXPECT_FALSE(text.contains("Canvas ["));
}

TEST_F(DesignLogRecord, TwoDesignsTheSecondCurrent) {
    FakeFrame frame;
    TDesignLogFacts second = Facts24();
    second.Caption = QStringLiteral("Two.trl");
    second.BitsPerPixel = 8;
    second.WorkArea = TDesignLogFacts::TRange{1, 2, 3, 4};
    // Child 1 is no design window; its index still counts.
    frame.children = {Facts24(), std::nullopt, second};
    frame.current = 2;
    TDesignErrorLogSource source(frame);
    SetErrorLogDesignSource(&source);
    ASSERT_TRUE(WriteErrorLog(0x40000104, "Plan.cpp", "TPlan::LoadFromFile", 7));
    const QString text = ReadUtf16(ConfigDir + "/Exception/Two.trl.log");
    // The dashes directly after the range show that no sub-bitmap block was added.
    EXPECT_TRUE(text.contains("MainImage:\r\n            BitsPerPixel : 8\r\n"
                              "            Width, Height: 1323, 1871\r\n"
                              "            DPI: 160\r\n            UseColorCount: 17\r\n"
                              "WorkArea :\r\n            Range (LTRB) : 1, 2, 3, 4\r\n" +
                              QString(75, '-')));
    EXPECT_TRUE(text.contains("Canvas Information:\r\n      Canvas [0]:\r\n"
                              "            [0] Name   : /home/designs/One.trl\r\n"));
    EXPECT_FALSE(text.contains("Canvas [1]"));
    EXPECT_TRUE(text.contains("      Canvas [2]:\r\n            [2] Name   : Two.trl\r\n"));
    EXPECT_FALSE(text.contains("[0] UseColorCount"));
    EXPECT_TRUE(text.contains("[2] UseColorCount: 17"));
}

} // namespace
