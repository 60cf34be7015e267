/*
 * Checks weaves in memory, the loom shafts derived from their cells, the binary group files that
 * hold them, the folder library of such files and the conversion of an older file form. Expected
 * files are spelled out byte by byte with Bytes, so the tests pin the stored layout independently
 * of the code that writes it. Each fixture builds on the one before it: message table and sandbox
 * folder first, then sample group files, then library helpers, then old-form records. Many
 * failures are recognised by the messages collected in the test prompter, which is therefore
 * cleared before a step whose messages are to be compared.
 */
#include "Texture.h"

#include "CodePage.h"
#include "Configuration.h"
#include "LittleEndianBytes.h"
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// The bytes of the weave files by hand.
struct Bytes : LittleEndianBytes<Bytes> {
    // One byte per cell in pick order, so cells({1, 0, 0, 1}) is a whole 2 x 2 plain weave. The
    // same form serves for lifting plans and threadings, which are also one byte per entry.
    Bytes& cells(std::initializer_list<int> v) { return raw(v); }
    // The stamp of an old group file: 'P', 'T' and two bytes nobody reads.
    Bytes& stamp() { return raw(QByteArray("PT\x01\x00", 4)); }
    // A 22-byte 8-bit name of the old library.
    Bytes& oldName(const QString& s) { return field(TextToAnsi(s), 22); }
};

// A weave from its picks, pick 0 first; '1' marks an end up.
TVorBitData Weave(const QString& name, std::initializer_list<const char*> picks) {
    // The list must hold at least one pick, because the width is read from the first one, and no
    // later pick may be shorter than that, because the loop below reads every pick over the full
    // width.
    TVorBitData w;
    const int height = int(picks.size());
    const int width = int(std::strlen(*picks.begin()));
    // No shafts, so the result carries no loom data. This is an EXPECT because the fatal ASSERT
    // macros can't be used in a function that returns a value.
    EXPECT_TRUE(w.Create(name, width, height, 0));
    int y = 0;
    for (const char* pick : picks) {
        for (int x = 0; x < width; ++x)
            w.SetCell(x, y, pick[x] == '1');
        ++y;
    }
    return w;
}

// The loom arrays count only when a weave has shafts. HasShafts is compared first, so testing it
// on one side then speaks for both.
bool SameWeave(const TVorBitData& a, const TVorBitData& b) {
    return a.Name == b.Name && a.HasShafts == b.HasShafts && a.Width == b.Width &&
           a.Height == b.Height && a.Cells == b.Cells &&
           (a.HasShafts == 0 || (a.ShaftCount == b.ShaftCount && a.LiftPlan == b.LiftPlan &&
                                 a.Threading == b.Threading));
}

// Writes one weave to memory, which gives the record alone, without the group name and weave count
// that come before it in a file.
QByteArray RecordBytes(const TVorBitData& w) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(w.SaveToFile(buffer), 0u);
    return buffer.data();
}

// Message texts are "text i", so a shown code can be told by its number.
class MessageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Length has to match the entries written below, numbered 0 to 109.
        QByteArray ini("[Message]\nLength=110\n");
        for (int i = 0; i < 110; ++i)
            ini += QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
        WriteTestFile(lang.filePath("English.lqa"), ini);
        // A fatal failure in SetUp skips the test body, so no test compares messages against a
        // table that did not load.
        ASSERT_TRUE(MessageTable().LoadFromFile(lang.path(), "English", "Message"));
        sandbox.LoadFolders();
        // Taken after the sandbox has loaded its folders, so the tests work under the TextureDir
        // that is in force then.
        root = TextureDir;
        TestPrompter().Clear();
    }
    // The message table and the prompter are shared by the whole process. Both are emptied here so
    // that the numbered texts and recorded messages don't reach later tests.
    void TearDown() override {
        MessageTable() = TStringTable();
        TestPrompter().Clear();
    }
    // Returns the texts in the order they were shown. Comparing the whole list makes an additional
    // message fail a test just as a missing one does.
    QStringList ShownTexts() const {
        QStringList texts;
        for (const auto& s : TestPrompter().shown())
            texts << s.text;
        return texts;
    }
    QTemporaryDir lang;
    TestSandbox sandbox;
    QString root;
};

// ---------------------------------------------------------------------------
// Weaves in memory

TEST(WeaveData, CreateWithAndWithoutShafts) {
    TVorBitData w;
    ASSERT_TRUE(w.Create("a", 8, 6, 4));
    EXPECT_EQ(w.HasShafts, 1);
    EXPECT_EQ(w.ShaftCount, 4);
    // 8 ends x 6 picks give 48 cells, 6 picks x 4 shafts give 24 lifting-plan bytes, and 4 shafts
    // x 8 ends give 32 threading bytes.
    EXPECT_EQ(w.Cells, std::vector<uint8_t>(48, 0));
    EXPECT_EQ(w.LiftPlan, std::vector<uint8_t>(24, 0));
    EXPECT_EQ(w.Threading, std::vector<uint8_t>(32, 0));

    // The same object is used again, so the loom arrays of the first weave must be dropped and not
    // just left unused.
    ASSERT_TRUE(w.Create("b", 3, 2, 0));
    EXPECT_EQ(w.Name, "b");
    EXPECT_EQ(w.HasShafts, 0);
    EXPECT_EQ(w.ShaftCount, 0);
    EXPECT_EQ(w.Cells.size(), 6u);
    EXPECT_TRUE(w.LiftPlan.empty());
    EXPECT_TRUE(w.Threading.empty());

    // Sizes are stored as signed 16-bit numbers, so 32768 is the first value too large. A refused
    // Create leaves the cells empty, whereas a refused Resize keeps the old weave.
    for (auto [wd, ht, s] : {std::tuple{-1, 2, 0}, {2, -1, 0}, {32768, 2, 0}, {2, 2, 40000}}) {
        EXPECT_FALSE(w.Create("c", wd, ht, s)) << wd << " " << ht << " " << s;
        EXPECT_TRUE(w.Cells.empty());
    }
}

TEST(WeaveData, ResizeKeepsSameSizesAndClearsOthers) {
    TVorBitData w;
    ASSERT_TRUE(w.Create("a", 4, 4, 2));
    w.SetCell(1, 2, 1);
    // The lifting plan is stored pick by pick, so with two shafts index 3 is pick 1, shaft 1 (1 *
    // 2 + 1).
    w.LiftPlan[3] = 1;
    ASSERT_TRUE(w.Resize(4, 4, 2));
    EXPECT_EQ(w.Cell(1, 2), 1);
    EXPECT_EQ(w.LiftPlan[3], 1);

    // Cell (1, 2) would still lie inside 5 x 3, yet it must read 0: a new size starts blank and
    // does not carry the overlapping part over. The loom arrays become 3 x 2 = 6 and 2 x 5 = 10
    // bytes.
    ASSERT_TRUE(w.Resize(5, 3, 2));
    EXPECT_EQ(w.Cells, std::vector<uint8_t>(15, 0));
    EXPECT_EQ(w.LiftPlan.size(), 6u);
    EXPECT_EQ(w.Threading.size(), 10u);
    // A change of the shaft count alone also counts as a new size.
    ASSERT_TRUE(w.Resize(5, 3, 0));
    EXPECT_EQ(w.HasShafts, 0);
    EXPECT_TRUE(w.LiftPlan.empty());

    // A refused size leaves the weave as it was.
    w.SetCell(0, 0, 1);
    EXPECT_FALSE(w.Resize(-3, 3, 0));
    EXPECT_EQ(w.Width, 5);
    EXPECT_EQ(w.Cell(0, 0), 1);

    // After FreeData the sizes stay but the arrays are gone: the same sizes
    // must bring the arrays back rather than report success without them.
    w.FreeData();
    ASSERT_TRUE(w.Resize(5, 3, 0));
    EXPECT_EQ(w.Cells.size(), 15u);
    ASSERT_TRUE(w.Create("d", 4, 4, 0));
    // Width and height are unchanged here, so comparing just those two would miss that loom data
    // must be added: 4 picks x 2 shafts = 8 lifting-plan bytes.
    ASSERT_TRUE(w.Resize(4, 4, 2));
    EXPECT_EQ(w.HasShafts, 1);
    EXPECT_EQ(w.LiftPlan.size(), 8u);
}

// ---------------------------------------------------------------------------
// Loom data: ends that are alike share a shaft

struct DraftCase {
    const char* name;
    // An initializer_list does not own its elements. These stay alive because the cases are
    // brace-initialised in place as local aggregates; a copy kept beyond that scope would dangle.
    std::initializer_list<const char*> picks;
    // The expected count, which equals the number of different columns in picks.
    int shafts;
};

// Every end lies on exactly one shaft and each cell is the lift of its end's
// shaft on its pick; shafts are numbered by their first end from the left.
void ExpectConsistentDraft(const TWeaveShafts& s, const TVorBitData& w) {
    // Checked first because the loops index EndShaft by end. A fatal failure leaves just this
    // helper, and the calling test goes on.
    ASSERT_EQ(s.EndShaft.size(), size_t(w.Width));
    // The number the next unseen shaft must have. End shafts 0, 1, 0, 2 pass; 0, 2 fails at the
    // second end, because 2 is above the expected 1.
    int nextNew = 0;
    for (int x = 0; x < w.Width; ++x) {
        const int k = s.EndShaft[x];
        ASSERT_GE(k, 0);
        ASSERT_LT(k, s.ShaftCount);
        ASSERT_LE(k, nextNew);
        if (k == nextNew) ++nextNew;
        // Threading has one row of Width bytes per shaft. Going through all shafts for an end
        // shows that its column holds a single 1, at the shaft EndShaft names.
        for (int shaft = 0; shaft < s.ShaftCount; ++shaft)
            EXPECT_EQ(s.Threading[size_t(shaft) * w.Width + x], shaft == k ? 1 : 0);
        // Lifting-plan rows are LiftRowBytes apart, which need not equal the shaft count, so
        // indexing by ShaftCount would read the wrong pick.
        for (int y = 0; y < w.Height; ++y)
            EXPECT_EQ(w.Cell(x, y), s.LiftPlan[size_t(y) * s.LiftRowBytes + k]) << x << "," << y;
    }
}

TEST(WeaveShafts, TextbookDraftsGetTheirShaftCounts) {
    // The count follows from comparing columns. In the basket, ends 0 and 1 both read 1, 1, 0, 0
    // from pick 0 down and ends 2 and 3 both read 0, 0, 1, 1, so two shafts do; in the 2/2 twill
    // the four columns all differ.
    const DraftCase cases[] = {
        {"plain", {"10", "01"}, 2},
        {"plain 8x8",
         {"10101010", "01010101", "10101010", "01010101", "10101010", "01010101", "10101010",
          "01010101"},
         2},
        {"2/2 twill", {"1100", "0110", "0011", "1001"}, 4},
        {"5-end satin", {"10000", "00100", "00001", "01000", "00010"}, 5},
        {"2/2 basket", {"1100", "1100", "0011", "0011"}, 2},
        {"A B A B", {"1010", "1010", "0101", "1111"}, 2},
        {"all alike", {"111", "000"}, 1},
    };
    for (const DraftCase& c : cases) {
        // Names the draft in each failure below, including those raised inside
        // ExpectConsistentDraft.
        SCOPED_TRACE(c.name);
        const TVorBitData w = Weave(c.name, c.picks);
        TWeaveShafts s;
        ASSERT_TRUE(DeriveShafts(w.Cells.data(), w.Width, w.Height, s));
        EXPECT_EQ(s.ShaftCount, c.shafts);
        // A derived draft never needs more shafts than it has ends, so rows of Width bytes have
        // room for every shaft.
        EXPECT_EQ(s.LiftRowBytes, w.Width);
        ExpectConsistentDraft(s, w);
    }
}

TEST(WeaveShafts, AlikeEndsShareTheShaftOfTheFirst) {
    const TVorBitData w = Weave("abab", {"1010", "1010", "0101", "1111"});
    TWeaveShafts s;
    ASSERT_TRUE(DeriveShafts(w.Cells.data(), w.Width, w.Height, s));
    ASSERT_EQ(s.ShaftCount, 2);
    // Row 0 is shaft 0 with ends 0 and 2, row 1 is shaft 1 with ends 1 and 3.
    EXPECT_EQ(s.Threading, (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1}));
    // Lifting plan columns A (end 0) and B (end 1), rows of Width bytes.
    EXPECT_EQ(s.LiftPlan, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0}));
}

TEST(WeaveShafts, WeaveTakesDerivedShaftsInItsOwnLayout) {
    TVorBitData w = Weave("2/2", {"1100", "0110", "0011", "1001"});
    // DeriveShafts leaves lifting-plan rows LiftRowBytes apart, while a weave packs them to its
    // ShaftCount. The two agree here at 4 bytes, so the plan can be compared with the cells
    // directly.
    ASSERT_TRUE(SetDerivedShafts(w));
    EXPECT_EQ(w.HasShafts, 1);
    ASSERT_EQ(w.ShaftCount, 4);
    EXPECT_TRUE(w.IsConsistent());
    // Lifting plan picks x shafts; a twill lifts the cells themselves here.
    EXPECT_EQ(w.LiftPlan, w.Cells);
    // No two ends of the twill are alike, so end x opens shaft x and the threading is a diagonal.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(w.Threading[y * 4 + x], x == y ? 1 : 0);
    // Its own loom data are then used as they stand.
    TWeaveShafts s;
    ASSERT_TRUE(MakeWeaveShafts(w, s));
    ExpectConsistentDraft(s, w);
}

TEST(WeaveShafts, MoreShaftsThanEndsStayInsideTheirRows) {
    // A weave from a file may carry more shafts than ends; every lifting-plan
    // byte must land in its own row, none past it.
    TVorBitData w;
    // 3 picks x 5 shafts make 15 lifting-plan bytes. Rows of Width bytes would offer 2 places for
    // 5 shafts, so shafts 2 to 4 would run into the following picks.
    ASSERT_TRUE(w.Create("wide lift", 2, 3, 5));
    // The values 1 to 15 are all different, so a byte that lands in the wrong row or column shows
    // up.
    for (size_t i = 0; i < w.LiftPlan.size(); ++i)
        w.LiftPlan[i] = uint8_t(i + 1);
    // The index is shaft * Width + end: end 0 goes on shaft 0 and end 1 on shaft 4, the last one.
    w.Threading[0 * 2 + 0] = 1;
    w.Threading[4 * 2 + 1] = 1;
    TWeaveShafts s;
    ASSERT_TRUE(MakeWeaveShafts(w, s));
    EXPECT_EQ(s.ShaftCount, 5);
    // The row length follows the shaft count here, not the width of 2. Code that walks the plan
    // must use LiftRowBytes and not assume either size.
    ASSERT_EQ(s.LiftRowBytes, 5);
    ASSERT_EQ(s.LiftPlan.size(), 15u);
    for (int y = 0; y < 3; ++y)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(s.LiftPlan[y * 5 + k], w.LiftPlan[y * 5 + k]);
    EXPECT_EQ(s.EndShaft, (std::vector<int32_t>{0, 4}));
}

TEST(WeaveShafts, BadInputIsRefused) {
    TWeaveShafts s;
    // A null cell pointer is refused when the sizes say there are cells to read; the next line
    // adds a negative width.
    EXPECT_FALSE(DeriveShafts(nullptr, 4, 4, s));
    EXPECT_FALSE(DeriveShafts(nullptr, -1, 4, s));
    TVorBitData broken;
    ASSERT_TRUE(broken.Create("x", 4, 4, 2));
    // Leaves 7 of the 8 bytes that 4 picks x 2 shafts need.
    broken.LiftPlan.pop_back();
    EXPECT_FALSE(MakeWeaveShafts(broken, s));
    // The old loom data would be replaced anyway, but a weave whose arrays don't match its sizes
    // is still refused.
    EXPECT_FALSE(SetDerivedShafts(broken));
}

// ---------------------------------------------------------------------------
// The stored weave record and the group file

TEST(WeaveRecord, RecordLayoutFieldByField) {
    TVorBitData w;
    ASSERT_TRUE(w.Create("ab", 2, 2, 2));
    // Direct assignment passes by Create's sizing, so each list must keep the 4 bytes that 2 x 2
    // sizes call for; SaveToFile refuses a mismatch.
    w.Cells = {1, 0, 0, 1};
    w.LiftPlan = {1, 0, 0, 1};
    w.Threading = {1, 0, 0, 1};
    // The order is name, HasShafts, width, height and cells, then shaft count, lifting plan and
    // threading. The shaft count comes after the cells, so a reader has to get through these
    // before it knows how long the loom data are.
    const QByteArray expected = Bytes()
                                    .utf16("ab")
                                    .i16(1)
                                    .i16(2)
                                    .i16(2)
                                    .cells({1, 0, 0, 1})
                                    .i16(2)
                                    .cells({1, 0, 0, 1})
                                    .cells({1, 0, 0, 1})
                                    .b;
    EXPECT_EQ(RecordBytes(w), expected);

    // Without loom data the record ends with the cells.
    TVorBitData plain = Weave("p", {"10", "01"});
    EXPECT_EQ(RecordBytes(plain), Bytes().utf16("p").i16(0).i16(2).i16(2).cells({1, 0, 0, 1}).b);

    // 4 shafts, 8 ends, 6 picks: 48 + 2 + 24 + 32 bytes after the sizes.
    ASSERT_TRUE(w.Create("", 8, 6, 4));
    // The empty name still takes the 4 bytes of its length, followed by three 2-byte fields. With
    // the arrays and the 2-byte shaft count the record comes to 116 bytes.
    EXPECT_EQ(RecordBytes(w).size(), 4 + 2 + 2 + 2 + 48 + 2 + 24 + 32);
}

TEST(WeaveRecord, InconsistentArraysAreNotWritten) {
    TVorBitData w;
    ASSERT_TRUE(w.Create("x", 4, 4, 0));
    // 3 bytes where 4 x 4 needs 16. The save returns a status instead of writing a record whose
    // sizes don't fit its arrays.
    w.Cells.resize(3);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(w.SaveToFile(buffer), 0x40000105u);
}

class WeaveGroupFile : public MessageFixture {
protected:
    QString FilePath(const QString& name) const { return root + "/" + name; }
    // A group with a plain weave and a 2/2 twill that carries its loom data.
    void WriteSample(const QString& path) {
        // The name is a decimal number on purpose, so GetSize can be checked on the loaded group.
        // Tests also rely on the order: the plain weave at index 0, the twill with loom data at
        // index 1.
        TTextureItem item(path, "4");
        item.Textures.push_back(std::make_unique<TVorBitData>(Weave("plain", {"10", "01"})));
        auto twill =
            std::make_unique<TVorBitData>(Weave("twill", {"1100", "0110", "0011", "1001"}));
        ASSERT_TRUE(SetDerivedShafts(*twill));
        item.Textures.push_back(std::move(twill));
        // SaveToFile does not create missing folders; without this the save can fail because its
        // file can't be created.
        QDir().mkpath(root);
        ASSERT_EQ(item.SaveToFile(), 0u);
    }
};

TEST_F(WeaveGroupFile, GroupRoundTrip) {
    const QString path = FilePath("g.ksd");
    WriteSample(path);
    TTextureItem item;
    ASSERT_TRUE(item.LoadFromFile(path));
    // The path comes from the load call. The file itself holds the group name, the weave count and
    // the records.
    EXPECT_EQ(item.Path, path);
    EXPECT_EQ(item.Name, "4");
    ASSERT_EQ(item.Textures.size(), 2u);
    EXPECT_TRUE(SameWeave(*item.Textures[0], Weave("plain", {"10", "01"})));
    EXPECT_EQ(item.Textures[1]->HasShafts, 1);
    EXPECT_EQ(item.Textures[1]->ShaftCount, 4);
    EXPECT_EQ(item.GetSize(), 4);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(WeaveGroupFile, EmptyGroupIsNameAndZero) {
    const QString path = FilePath("empty.ksd");
    QDir().mkpath(root);
    TTextureItem item(path, "Empty");
    ASSERT_EQ(item.SaveToFile(), 0u);
    // The weave count is a 32-bit number, unlike the 16-bit sizes inside a record.
    EXPECT_EQ(ReadTestFile(path), Bytes().utf16("Empty").i32(0).b);
    TTextureItem back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.Name, "Empty");
    EXPECT_TRUE(back.Textures.empty());
}

TEST_F(WeaveGroupFile, BytesAfterTheLastRecordAreIgnored) {
    const QString path = FilePath("tail.ksd");
    WriteSample(path);
    QByteArray bytes = ReadTestFile(path);
    // The loader takes as many records as the count states and does not insist that the file ends
    // there.
    WriteTestFile(path, bytes + QByteArray(37, '\x7F'));
    TTextureItem item;
    ASSERT_TRUE(item.LoadFromFile(path));
    ASSERT_EQ(item.Textures.size(), 2u);
    // A rewrite with fewer weaves reads as the new content.
    item.Textures.pop_back();
    ASSERT_EQ(item.SaveToFile(), 0u);
    TTextureItem back;
    ASSERT_TRUE(back.LoadFromFile(path));
    ASSERT_EQ(back.Textures.size(), 1u);
    EXPECT_EQ(back.Textures[0]->Name, "plain");
}

TEST_F(WeaveGroupFile, EveryTruncationGivesTheReadStatus) {
    const QString path = FilePath("whole.ksd");
    WriteSample(path);
    const QByteArray whole = ReadTestFile(path);
    const QString cut = FilePath("cut.ksd");
    // Stops one byte short of the full size, since the whole file loads. The last record carries
    // loom data, so the cuts fall in every kind of field: names, counts, sizes, cells, lifting
    // plan and threading.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        WriteTestFile(cut, whole.left(n));
        // Cleared in each round, so that the size of 1 below means one message for this load and
        // not a sum over earlier ones.
        TestPrompter().Clear();
        TTextureItem item;
        EXPECT_FALSE(item.LoadFromFile(cut)) << n;
        ASSERT_EQ(TestPrompter().shown().size(), 1u) << n;
        EXPECT_EQ(TestPrompter().shown()[0].text, GetErrorMessage(0x40000104)) << n;
    }
}

TEST_F(WeaveGroupFile, HostileCountsAndSizesAreRefused) {
    // A valid record, so the cases that use it fail because of the count in front of it and not
    // because of the record.
    const QByteArray plainRecord = Bytes().utf16("p").i16(0).i16(2).i16(2).cells({1, 0, 0, 1}).b;
    // Each case breaks one length or count and must end in the same read status. For instance,
    // 32767 x 32767 claims 1073676289 cells where 2 bytes follow, and 32767 shafts on a 2 x 2
    // weave claim 65534 bytes for each loom array where none follow. The empty weave with
    // HasShafts set has no cells to read, but its shaft count must still be there.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"negative name length", Bytes().i32(-1).i32(0).b},
        {"name longer than the file", Bytes().i32(0x7FFFFFFF).i32(0).b},
        {"negative weave count", Bytes().utf16("g").i32(-1).b},
        {"huge weave count", Bytes().utf16("g").i32(0x7FFFFFFF).raw(plainRecord).b},
        {"count beyond the records", Bytes().utf16("g").i32(2).raw(plainRecord).b},
        {"negative width",
         Bytes().utf16("g").i32(1).utf16("w").i16(0).i16(-2).i16(2).cells({1, 0, 0, 1}).b},
        {"negative height",
         Bytes().utf16("g").i32(1).utf16("w").i16(0).i16(2).i16(-1).cells({1, 0}).b},
        {"loom data of an empty weave missing",
         Bytes().utf16("g").i32(1).utf16("w").i16(1).i16(0).i16(3).b},
        {"cells beyond the file",
         Bytes().utf16("g").i32(1).utf16("w").i16(0).i16(32767).i16(32767).cells({1, 0}).b},
        {"negative shafts",
         Bytes().utf16("g").i32(1).utf16("w").i16(1).i16(2).i16(2).cells({1, 0, 0, 1}).i16(-3).b},
        {"loom data beyond the file", Bytes()
                                          .utf16("g")
                                          .i32(1)
                                          .utf16("w")
                                          .i16(1)
                                          .i16(2)
                                          .i16(2)
                                          .cells({1, 0, 0, 1})
                                          .i16(32767)
                                          .b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = FilePath("bad.ksd");
        WriteTestFile(path, c.bytes);
        TestPrompter().Clear();
        TTextureItem item;
        EXPECT_FALSE(item.LoadFromFile(path));
        // Compares the whole list, so each refused file reports exactly once.
        EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000104)});
    }
}

TEST_F(WeaveGroupFile, EmptyWeavesReadBackAsWritten) {
    // Weaves 0 ends wide or 0 picks high, with and without loom data, among
    // ordinary ones: the group saves and comes back whole.
    const QString path = FilePath("empties.ksd");
    QDir().mkpath(root);
    TTextureItem item(path, "Mixed");
    item.Textures.push_back(std::make_unique<TVorBitData>(Weave("plain", {"10", "01"})));
    // Loom arrays can be empty one at a time: 0 picks with 3 shafts over 4 ends has no lifting
    // plan but 12 threading bytes, and 0 ends with 2 shafts over 6 picks has 12 lifting-plan bytes
    // and no threading.
    const struct {
        const char* name;
        int width, height, shafts;
    } empties[] = {{"no ends", 0, 5, 0},
                   {"no picks", 7, 0, 0},
                   {"nothing", 0, 0, 0},
                   {"no picks, 3 shafts", 4, 0, 3},
                   {"no ends, 2 shafts", 0, 6, 2}};
    for (const auto& e : empties) {
        auto weave = std::make_unique<TVorBitData>();
        ASSERT_TRUE(weave->Create(e.name, e.width, e.height, e.shafts)) << e.name;
        item.Textures.push_back(std::move(weave));
    }
    // An ordinary weave after the empty ones: if an empty record were read a few bytes too long or
    // too short, this one would come back wrong.
    auto twill = std::make_unique<TVorBitData>(Weave("twill", {"1100", "0110", "0011", "1001"}));
    ASSERT_TRUE(SetDerivedShafts(*twill));
    item.Textures.push_back(std::move(twill));
    ASSERT_EQ(item.SaveToFile(), 0u);

    TTextureItem back;
    ASSERT_TRUE(back.LoadFromFile(path));
    ASSERT_EQ(back.Textures.size(), item.Textures.size());
    for (size_t i = 0; i < item.Textures.size(); ++i) {
        EXPECT_TRUE(SameWeave(*back.Textures[i], *item.Textures[i])) << i;
        EXPECT_TRUE(back.Textures[i]->IsConsistent()) << i;
    }
    // Index 4 is "no picks, 3 shafts", as the plain weave stands before the empties. Its shaft
    // count must survive although there is no pick to lift.
    EXPECT_EQ(back.Textures[4]->ShaftCount, 3);
    EXPECT_TRUE(TestPrompter().shown().empty());

    // The record of an empty weave is its sizes and nothing more.
    EXPECT_EQ(RecordBytes(*item.Textures[1]), Bytes().utf16("no ends").i16(0).i16(0).i16(5).b);
    // Loom data and derived shafts of empty weaves stay within their arrays.
    for (const auto& w : back.Textures) {
        TWeaveShafts shafts;
        EXPECT_TRUE(MakeWeaveShafts(*w, shafts)) << w->Name.toStdString();
        // A copy, so that deriving new shafts leaves the loaded group as it was.
        TVorBitData copy = *w;
        EXPECT_TRUE(SetDerivedShafts(copy)) << w->Name.toStdString();
        EXPECT_TRUE(copy.IsConsistent()) << w->Name.toStdString();
    }

    // The library keeps the group.
    const QString libraryPath = root + "/Special/x.ksd";
    // QFile::copy does not create the target folder.
    QDir().mkpath(root + "/Special");
    ASSERT_TRUE(QFile::copy(path, libraryPath));
    TTexture library;
    ASSERT_TRUE(library.LoadFromDirectory(root));
    ASSERT_EQ(library.List(tcSpecial, 0)->size(), 1u);
    EXPECT_EQ(library.Item(tcSpecial, 0, 0)->Textures.size(), item.Textures.size());
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(WeaveGroupFile, RandomDamageNeverCrashes) {
    const QString path = FilePath("sample.ksd");
    WriteSample(path);
    const QByteArray whole = ReadTestFile(path);
    // A fixed seed, and mt19937 gives the same sequence everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(20240611);
    const QString damaged = FilePath("damaged.ksd");
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = whole;
        const int flips = 1 + int(random() % 4);
        // Positions may repeat and a new byte may equal the old one, so some rounds can leave the
        // file as it was. That does no harm, because both outcomes are accepted below.
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = char(random() & 0xFF);
        WriteTestFile(damaged, bytes);
        TTextureItem item;
        // Either answer is right for a damaged file. What must hold is that a group which does
        // load has arrays that match its sizes.
        if (!item.LoadFromFile(damaged)) continue;
        for (const auto& w : item.Textures) {
            EXPECT_TRUE(w->IsConsistent());
        }
    }
    TestPrompter().Clear();
}

TEST_F(WeaveGroupFile, MissingFileGivesTheOpenStatus) {
    TTextureItem item;
    // The open status differs from the read status, so a user can tell an absent file from a
    // damaged one.
    EXPECT_FALSE(item.LoadFromFile(FilePath("none.ksd")));
    EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000101)});
}

TEST(WeaveGroupSize, NameAsDecimal) {
    // The whole name must be a decimal number: leading zeros are fine, while letters, a number
    // with words, an empty name and a value too large for a 32-bit int give -1.
    const std::pair<const char*, int> cases[] = {{"12", 12}, {"twill 12", -1}, {"", -1},
                                                 {"5a", -1}, {"007", 7},       {"99999999999", -1}};
    for (const auto& [name, size] : cases)
        EXPECT_EQ(TTextureItem("", name).GetSize(), size) << name;
}

// ---------------------------------------------------------------------------
// The library

class WeaveLibrary : public WeaveGroupFile {
protected:
    // Writes a group without weaves, which is enough for tests that look at names, order and
    // paths. The folder is made first because SaveToFile won't.
    void WriteGroup(const QString& relative, const QString& name) {
        TTextureItem item(root + "/" + relative, name);
        QDir().mkpath(QFileInfo(item.Path).path());
        ASSERT_EQ(item.SaveToFile(), 0u);
    }
    // Newly added groups go to the end of their list, so the last entry is the one just made. The
    // list must not be empty; the extra 1 drops the slash after root.
    QString LastPath(TTexture& library, int category, int sub) {
        return library.List(category, sub)->back()->Path.mid(root.size() + 1);
    }
};

TEST_F(WeaveLibrary, ListsAreAbsentBeforeALoad) {
    TTexture library;
    EXPECT_EQ(library.List(tcFound, tsPlain), nullptr);
    ASSERT_TRUE(library.LoadFromDirectory(root));
    // After a load all nine combinations have a list, even when no folder exists, so callers can
    // tell an empty list from a library that was never loaded.
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 3; ++s)
            ASSERT_NE(library.List(c, s), nullptr);
    EXPECT_EQ(library.List(3, 0), nullptr);
    // The special category is not divided, so a different sub index leads to the same list.
    EXPECT_EQ(library.List(tcSpecial, 2), library.List(tcSpecial, 0));
    // Clear brings back the state before a load, with null instead of empty lists. Pointers taken
    // from List must not be used after it.
    library.Clear();
    EXPECT_EQ(library.List(tcFound, tsPlain), nullptr);
}

TEST_F(WeaveLibrary, NewGroupsTakeTheFirstFreeName) {
    {
        TTexture library;
        library.LoadFromDirectory(root);
        // The number in the file name is the first free one and has nothing to do with the group
        // name "2".
        ASSERT_TRUE(library.AddItem(tcFound, tsPlain, root, "2"));
        EXPECT_EQ(LastPath(library, tcFound, tsPlain), "Found/Plain/Found_Plain_0.ksd");
        EXPECT_EQ(ReadTestFile(root + "/Found/Plain/Found_Plain_0.ksd"),
                  Bytes().utf16("2").i32(0).b);
        ASSERT_TRUE(library.AddItem(tcFound, tsPlain, root, "4"));
        EXPECT_EQ(LastPath(library, tcFound, tsPlain), "Found/Plain/Found_Plain_1.ksd");
        // The sub index 2 plays no part for the special category: the file name has no sub part
        // and the group shows up in list 0.
        ASSERT_TRUE(library.AddItem(tcSpecial, 2, root, "mine"));
        EXPECT_EQ(LastPath(library, tcSpecial, 0), "Special/Special_0.ksd");
        ASSERT_TRUE(library.AddItem(tcDeriv, tsTwill, root, "broken"));
        EXPECT_EQ(LastPath(library, tcDeriv, tsTwill), "Deriv/Twill/Deriv_Twill_0.ksd");
    }
    {
        // Two files, two groups: the next is _2.
        TTexture library;
        // A new library in each block, so the choice of name rests on what is on disk and not on
        // what an earlier object remembers.
        library.LoadFromDirectory(root);
        ASSERT_EQ(library.List(tcFound, tsPlain)->size(), 2u);
        ASSERT_TRUE(library.AddItem(tcFound, tsPlain, root, "6"));
        EXPECT_EQ(LastPath(library, tcFound, tsPlain), "Found/Plain/Found_Plain_2.ksd");
    }
    {
        // Only _1 left: _0 is free again.
        QFile::remove(root + "/Found/Plain/Found_Plain_0.ksd");
        // With _2 gone as well, one group is left and it holds _1. A name made from the number of
        // groups would be _1 and collide, so free names have to be looked up.
        QFile::remove(root + "/Found/Plain/Found_Plain_2.ksd");
        TTexture library;
        library.LoadFromDirectory(root);
        ASSERT_TRUE(library.AddItem(tcFound, tsPlain, root, "8"));
        EXPECT_EQ(LastPath(library, tcFound, tsPlain), "Found/Plain/Found_Plain_0.ksd");
    }
    {
        // A file that is not a group (left out of the list) still takes its name.
        WriteTestFile(root + "/Found/Satin/Found_Satin_0.ksd", "junk");
        TTexture library;
        library.LoadFromDirectory(root);
        // The loader takes the four letters as the length of a name, far more than the file holds,
        // and so leaves the file out. The list therefore can't be used to find out which names are
        // taken.
        ASSERT_TRUE(library.List(tcFound, tsSatin)->empty());
        TestPrompter().Clear();
        ASSERT_TRUE(library.AddItem(tcFound, tsSatin, root, "5"));
        EXPECT_EQ(LastPath(library, tcFound, tsSatin), "Found/Satin/Found_Satin_1.ksd");
        // The foreign file must keep its content, since it may be something the user can still
        // recover.
        EXPECT_EQ(ReadTestFile(root + "/Found/Satin/Found_Satin_0.ksd"), "junk");
    }
}

TEST_F(WeaveLibrary, UnreadableGroupIsLeftOutAndTheRestLoads) {
    WriteGroup("Found/Twill/a.ksd", "3");
    // Promises 5 weaves and ends there, so it fails between two good files and shows that the load
    // goes on.
    WriteTestFile(root + "/Found/Twill/b.ksd", Bytes().utf16("bad").i32(5).b);
    // The upper-case ending must be accepted too. The text file below has another ending and isn't
    // tried at all, which is why a single message is expected.
    WriteGroup("Found/Twill/c.KSD", "4");
    WriteTestFile(root + "/Found/Twill/notes.txt", "not a group");
    TTexture library;
    ASSERT_TRUE(library.LoadFromDirectory(root));
    const TTextureList& list = *library.List(tcFound, tsTwill);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Name, "3");
    EXPECT_EQ(list[1]->Name, "4");
    EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000104)});
}

TEST_F(WeaveLibrary, FoldersAreFoundWhateverTheirCase) {
    WriteGroup("FOUND/satin/s.ksd", "5");
    TTexture library;
    library.LoadFromDirectory(root);
    ASSERT_EQ(library.List(tcFound, tsSatin)->size(), 1u);
    ASSERT_TRUE(library.AddItem(tcFound, tsSatin, root, "8"));
    // The new file goes into the folder as it is spelled on disk, while the file name keeps its
    // own fixed spelling. Building the folder name afresh would start a second tree on a
    // case-sensitive file system.
    EXPECT_EQ(LastPath(library, tcFound, tsSatin), "FOUND/satin/Found_Satin_0.ksd");
}

TEST_F(WeaveLibrary, ChangesAreWrittenAtOnce) {
    TTexture library;
    library.LoadFromDirectory(root);
    ASSERT_TRUE(library.AddItem(tcDeriv, tsPlain, root, "Basket"));
    ASSERT_TRUE(library.AddBitData(
        tcDeriv, tsPlain, 0,
        std::make_unique<TVorBitData>(Weave("2/2", {"1100", "1100", "0011", "0011"}))));
    ASSERT_TRUE(library.AddBitData(tcDeriv, tsPlain, 0,
                                   std::make_unique<TVorBitData>(Weave("plain", {"10", "01"}))));
    // A null weave counts as success and adds nothing: the group still has two weaves, which the
    // rename of index 1 and the deletion of index 0 below rely on.
    ASSERT_TRUE(library.AddBitData(tcDeriv, tsPlain, 0, nullptr));
    ASSERT_TRUE(library.RenameBitData(tcDeriv, tsPlain, 0, 1, "Plain"));
    ASSERT_TRUE(library.DeleteBitData(tcDeriv, tsPlain, 0, 0));

    // A second library sees just what is on disk, so this proves that each change was saved
    // without a separate save call.
    TTexture reread;
    reread.LoadFromDirectory(root);
    const TTextureItem* group = reread.Item(tcDeriv, tsPlain, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Name, "Basket");
    ASSERT_EQ(group->Textures.size(), 1u);
    EXPECT_TRUE(SameWeave(*group->Textures[0], Weave("Plain", {"10", "01"})));

    const QString path = group->Path;
    // Deleting a group removes its file as well as its list entry.
    ASSERT_TRUE(library.DeleteItem(tcDeriv, tsPlain, 0));
    EXPECT_TRUE(library.List(tcDeriv, tsPlain)->empty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(TestPrompter().shown().empty());
    // Indexes outside the lists change nothing.
    EXPECT_FALSE(library.DeleteItem(tcDeriv, tsPlain, 0));
    EXPECT_FALSE(library.RenameItem(tcFound, 5, 0, "x"));
}

TEST_F(WeaveLibrary, RenamesRefuseDuplicatesExactly) {
    TTexture library;
    library.LoadFromDirectory(root);
    ASSERT_TRUE(library.AddItem(tcSpecial, 0, root, "Abc"));
    ASSERT_TRUE(library.AddItem(tcSpecial, 0, root, "Def"));
    // Its own name and another group's name are refused with the warning.
    EXPECT_FALSE(library.RenameItem(tcSpecial, 0, 0, "Abc"));
    EXPECT_FALSE(library.RenameItem(tcSpecial, 0, 0, "Def"));
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    // The text is the refused name followed by message 47. The warning about weaves inside a
    // group, further down, is message 4 without a name.
    EXPECT_EQ(TestPrompter().shown()[0].text, "Abc text 47");
    EXPECT_EQ(TestPrompter().shown()[0].type, mtWarning);
    EXPECT_EQ(TestPrompter().shown()[0].buttons, mbOK);
    // Letter case makes a different name.
    EXPECT_TRUE(library.RenameItem(tcSpecial, 0, 0, "abc"));
    // Read back from the file, because the library's own copy would show the new name even if it
    // had not been saved.
    TTextureItem back;
    ASSERT_TRUE(back.LoadFromFile(library.Item(tcSpecial, 0, 0)->Path));
    EXPECT_EQ(back.Name, "abc");

    ASSERT_TRUE(library.AddBitData(tcSpecial, 0, 1,
                                   std::make_unique<TVorBitData>(Weave("a", {"10", "01"}))));
    ASSERT_TRUE(library.AddBitData(tcSpecial, 0, 1,
                                   std::make_unique<TVorBitData>(Weave("b", {"10", "01"}))));
    TestPrompter().Clear();
    // Weave names must be unique within their group, and after a refusal the old name stays.
    EXPECT_FALSE(library.RenameBitData(tcSpecial, 0, 1, 1, "a"));
    EXPECT_EQ(ShownTexts(), QStringList{"text 4"});
    EXPECT_EQ(library.Item(tcSpecial, 0, 1)->Textures[1]->Name, "b");
}

TEST_F(WeaveLibrary, AFailedRewriteKeepsTheOldFileAndSaysSo) {
    TTexture library;
    library.LoadFromDirectory(root);
    ASSERT_TRUE(library.AddItem(tcFound, tsTwill, root, "4"));
    ASSERT_TRUE(library.AddBitData(
        tcFound, tsTwill, 0,
        std::make_unique<TVorBitData>(Weave("t", {"1100", "0110", "0011", "1001"}))));
    // A reference to the library's own group, so the change of Path below acts on what the library
    // will save.
    TTextureItem& group = *library.Item(tcFound, tsTwill, 0);
    const QByteArray before = ReadTestFile(group.Path);
    TestPrompter().Clear();

    // A weave that cannot be written fails the save half-way.
    auto broken = std::make_unique<TVorBitData>(Weave("broken", {"10", "01"}));
    // 1 cell where 2 x 2 needs 4, which makes SaveToFile return the status checked below.
    broken->Cells.resize(1);
    EXPECT_FALSE(library.AddBitData(tcFound, tsTwill, 0, std::move(broken)));
    // The file must keep its old bytes, so the rewrite may not empty it before the new content is
    // complete.
    EXPECT_EQ(ReadTestFile(group.Path), before);
    // The weave was handed over before the save failed and has to be taken out again, or memory
    // would hold a weave the file lacks.
    EXPECT_EQ(group.Textures.size(), 1u);
    EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000105)});
    // One file in the folder means that the failed save left no partial or temporary file behind.
    EXPECT_EQ(QDir(QFileInfo(group.Path).path()).entryList(QDir::Files).size(), 1);

    // A file that cannot be created: rename and delete report it and keep memory as the disk.
    const QString goodPath = group.Path;
    // A missing folder makes creating the file fail, and with a status of its own.
    group.Path = root + "/no such folder/x.ksd";
    TestPrompter().Clear();
    EXPECT_FALSE(library.RenameItem(tcFound, tsTwill, 0, "5"));
    EXPECT_EQ(group.Name, "4");
    EXPECT_FALSE(library.RenameBitData(tcFound, tsTwill, 0, 0, "u"));
    EXPECT_EQ(group.Textures[0]->Name, "t");
    EXPECT_FALSE(library.DeleteBitData(tcFound, tsTwill, 0, 0));
    // The deleted weave has to come back with its content, so it can't be destroyed until the save
    // has succeeded.
    ASSERT_EQ(group.Textures.size(), 1u);
    EXPECT_EQ(group.Textures[0]->Name, "t");
    // Three refused changes, three messages: each call reports its own failure.
    EXPECT_EQ(ShownTexts(), QStringList(3, GetErrorMessage(0x40000100)));
    group.Path = goodPath;
    EXPECT_EQ(ReadTestFile(goodPath), before);
}

// ---------------------------------------------------------------------------
// The old library

class OldWeaveLibrary : public WeaveLibrary {
protected:
    // An old-form record: 22-byte name, HasShafts, sizes, cells, loom data.
    static QByteArray OldRecord(const QString& name, int w, int h,
                                std::initializer_list<int> cells) {
        // HasShafts is written as 0, so the record ends with its cells. A test that needs old loom
        // data has to spell the record out.
        return Bytes().oldName(name).i16(0).i16(w).i16(h).cells(cells).b;
    }
    static QByteArray OldestRecord(int w, int h, std::initializer_list<int> cells) {
        // No name and no HasShafts, just sizes and cells. This form belongs in files without the
        // stamp.
        return Bytes().i16(w).i16(h).cells(cells).b;
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(root + "/" + relative); }
};

TEST_F(OldWeaveLibrary, FoundGroupsBecomeGroupFilesBesideTheOldOnes) {
    // The index gives the number of groups, then a size and a weave count for each: size 4 with 2
    // weaves, size 6 with 1. The size is also the ending of the group's old file, here plain.4.
    WriteTestFile(root + "/Found/plain/plain.inf", Bytes().i16(2).i16(4).i16(2).i16(6).i16(1).b);
    WriteTestFile(
        root + "/Found/plain/plain.4",
        Bytes()
            .stamp()
            .raw(OldRecord("basket", 4, 4, {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1}))
            .oldName("shafted")
            .i16(1)
            .i16(2)
            .i16(2)
            .cells({1, 0, 0, 1})
            .i16(2)
            .cells({1, 0, 0, 1})
            .cells({1, 0, 0, 1})
            .b);
    // The group of size 6 has no old file: it is skipped.
    TTexture library;
    // Loading converts old files first and then reads the folders, so the converted group is in
    // the list after the same call.
    ASSERT_TRUE(library.LoadFromDirectory(root));
    EXPECT_TRUE(TestPrompter().shown().empty());
    EXPECT_TRUE(Exists("Found/plain/plain.4.ksd"));
    // Old files are moved, not deleted, so the data from before the conversion stay at hand.
    EXPECT_TRUE(Exists("Found/plain/OldBackup/plain.4"));
    EXPECT_TRUE(Exists("Found/plain/OldBackup/plain.inf"));
    EXPECT_FALSE(Exists("Found/plain/plain.4"));
    EXPECT_FALSE(Exists("Found/plain/plain.inf"));

    const TTextureList& list = *library.List(tcFound, tsPlain);
    ASSERT_EQ(list.size(), 1u);
    // Old groups of this category have no name of their own, so the size from the index becomes
    // the name.
    EXPECT_EQ(list[0]->Name, "4");
    ASSERT_EQ(list[0]->Textures.size(), 2u);
    EXPECT_EQ(list[0]->Textures[0]->Name, "basket");
    EXPECT_EQ(list[0]->Textures[0]->HasShafts, 0);
    EXPECT_EQ(list[0]->Textures[1]->Name, "shafted");
    EXPECT_EQ(list[0]->Textures[1]->ShaftCount, 2);
    EXPECT_EQ(list[0]->Textures[1]->Threading, (std::vector<uint8_t>{1, 0, 0, 1}));

    // A second load finds nothing left to convert.
    TTexture again;
    ASSERT_TRUE(again.LoadFromDirectory(root));
    // The list still has one group: neither the backup folder nor a second conversion adds
    // another.
    EXPECT_EQ(again.List(tcFound, tsPlain)->size(), 1u);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(OldWeaveLibrary, SpecialAndDerivGroupsKeepTheirNames) {
    // A name outside ASCII, which must come back unchanged from the 8-bit text of the old index to
    // the Unicode name of the new group.
    const QString korean = QString::fromUtf8("\xEB\x8A\xA5\xEC\xA7\x81"); // "twill" in Korean
    // In these categories the index holds a 22-byte name and a weave count per group, and the old
    // files are numbered by position from 1. Beta would be Special.2; that file doesn't exist, so
    // one group is expected.
    WriteTestFile(root + "/Special/Special.inf",
                  Bytes().i16(2).oldName("Alpha").i16(2).oldName("Beta").i16(1).b);
    // Without the stamp: weaves named by their position, no loom data.
    WriteTestFile(root + "/Special/Special.1",
                  Bytes().raw(OldestRecord(2, 2, {1, 0, 0, 1})).raw(OldestRecord(2, 1, {1, 0})).b);
    WriteTestFile(root + "/Deriv/twill/twill.inf", Bytes().i16(1).oldName(korean).i16(1).b);
    WriteTestFile(root + "/Deriv/twill/twill.1",
                  Bytes().stamp().raw(OldRecord("t", 2, 2, {1, 0, 1, 0})).b);

    TTexture library;
    ASSERT_TRUE(library.LoadFromDirectory(root));
    EXPECT_TRUE(Exists("Special/Special.1.ksd"));
    EXPECT_TRUE(Exists("Special/OldBackup/Special.inf"));
    const TTextureList& special = *library.List(tcSpecial, 0);
    ASSERT_EQ(special.size(), 1u);
    EXPECT_EQ(special[0]->Name, "Alpha");
    ASSERT_EQ(special[0]->Textures.size(), 2u);
    // Records without the stamp have no names, so the weaves are called "1" and "2" by their place
    // in the file.
    EXPECT_EQ(special[0]->Textures[0]->Name, "1");
    EXPECT_EQ(special[0]->Textures[1]->Name, "2");
    EXPECT_EQ(special[0]->Textures[1]->Height, 1);
    EXPECT_EQ(special[0]->Textures[1]->HasShafts, 0);

    const TTextureList& deriv = *library.List(tcDeriv, tsTwill);
    ASSERT_EQ(deriv.size(), 1u);
    EXPECT_EQ(deriv[0]->Name, korean);
    EXPECT_TRUE(Exists("Deriv/twill/twill.1.ksd"));
}

TEST_F(OldWeaveLibrary, NothingToConvertIsSuccess) {
    TTexture library;
    // A folder without old files is no error, and checking it must not create the category
    // folders.
    EXPECT_TRUE(library.CheckOldTextureFile(root));
    EXPECT_FALSE(Exists("Found"));
    // Without a "Special" index the conversion ends after "Deriv".
    WriteTestFile(root + "/Deriv/satin/satin.inf", Bytes().i16(0).b);
    EXPECT_TRUE(library.CheckOldTextureFile(root));
    EXPECT_TRUE(Exists("Deriv/satin/OldBackup/satin.inf"));
    EXPECT_FALSE(Exists("Special"));
}

TEST_F(OldWeaveLibrary, ADamagedOldGroupStopsTheConversion) {
    // Two groups of one weave each, sizes 3 and 4. The good one comes first, so the test can see
    // how far the conversion got.
    WriteTestFile(root + "/Found/twill/twill.inf", Bytes().i16(2).i16(3).i16(1).i16(4).i16(1).b);
    WriteTestFile(root + "/Found/twill/twill.3",
                  Bytes().stamp().raw(OldRecord("t3", 3, 1, {1, 0, 0})).b);
    // Claims 4 x 4 cells and holds three.
    WriteTestFile(root + "/Found/twill/twill.4",
                  Bytes().stamp().oldName("t4").i16(0).i16(4).i16(4).cells({1, 0, 0}).b);
    TTexture library;
    // The conversion reports the failure to its caller and shows a single message for it.
    EXPECT_FALSE(library.CheckOldTextureFile(root));
    EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000104)});
    // The first group is converted and moved; the damaged one and the index stay.
    EXPECT_TRUE(Exists("Found/twill/twill.3.ksd"));
    EXPECT_TRUE(Exists("Found/twill/OldBackup/twill.3"));
    EXPECT_TRUE(Exists("Found/twill/twill.4"));
    EXPECT_FALSE(Exists("Found/twill/twill.4.ksd"));
    // The index is moved after its last group is done. If it went earlier, a later load could not
    // know which groups are still to be converted.
    EXPECT_TRUE(Exists("Found/twill/twill.inf"));

    // Repaired, the next load converts the rest; the moved group is skipped.
    WriteTestFile(root + "/Found/twill/twill.4",
                  Bytes().stamp().raw(OldRecord("t4", 4, 1, {1, 0, 0, 0})).b);
    TestPrompter().Clear();
    // twill.3 is no longer beside the index, so it is passed over like a group without a file, and
    // its converted group file is simply read.
    ASSERT_TRUE(library.LoadFromDirectory(root));
    EXPECT_TRUE(TestPrompter().shown().empty());
    EXPECT_EQ(library.List(tcFound, tsTwill)->size(), 2u);
    EXPECT_TRUE(Exists("Found/twill/OldBackup/twill.inf"));
}

TEST_F(OldWeaveLibrary, HostileIndexCountsAreRefused) {
    // An empty group means that no group file is written, because the index alone must be refused.
    // In the last two cases the index is well formed and the conflict shows up in the group file:
    // 32767 weaves claimed with one present, and a width of -2.
    const struct {
        const char* what;
        QByteArray index;
        QByteArray group;
    } cases[] = {
        {"negative group count", Bytes().i16(-5).b, {}},
        {"index shorter than its groups", Bytes().i16(3).i16(4).b, {}},
        {"negative weave count", Bytes().i16(1).i16(4).i16(-1).b, {}},
        {"weave count beyond the group file", Bytes().i16(1).i16(4).i16(32767).b,
         Bytes().raw(OldestRecord(2, 2, {1, 0, 0, 1})).b},
        {"negative width", Bytes().i16(1).i16(4).i16(1).b, Bytes().i16(-2).i16(2).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty folder, so no index, group or backup of the previous case
        // takes part.
        QDir(root).removeRecursively();
        WriteTestFile(root + "/Found/satin/satin.inf", c.index);
        if (!c.group.isEmpty()) WriteTestFile(root + "/Found/satin/satin.4", c.group);
        TestPrompter().Clear();
        TTexture library;
        EXPECT_FALSE(library.CheckOldTextureFile(root));
        EXPECT_EQ(ShownTexts(), QStringList{GetErrorMessage(0x40000104)});
        // After a refusal the index stays in its place instead of going to the backup folder.
        EXPECT_TRUE(Exists("Found/satin/satin.inf"));
    }
}

TEST_F(OldWeaveLibrary, ABackupNeverReplacesAnother) {
    WriteTestFile(root + "/Found/plain/OldBackup/plain.inf", "earlier backup");
    // An index without groups is the shortest way to a backup, as no group files are needed.
    WriteTestFile(root + "/Found/plain/plain.inf", Bytes().i16(0).b);
    TTexture library;
    ASSERT_TRUE(library.CheckOldTextureFile(root));
    EXPECT_EQ(ReadTestFile(root + "/Found/plain/OldBackup/plain.inf"), "earlier backup");
    // The second backup gets a number at its end, so both contents are kept.
    EXPECT_EQ(ReadTestFile(root + "/Found/plain/OldBackup/plain.inf.1"), Bytes().i16(0).b);
    EXPECT_FALSE(Exists("Found/plain/plain.inf"));
}

} // namespace
