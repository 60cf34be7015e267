/*
 * Checks how TYarnData reads and writes yarn files: "PT" files of body versions 100 to 120 and
 * above, "PV" files, and a form with no stamp at all. Input bytes come from the program's own
 * writer or are put together by hand, go to disk through LoadBytes, and are loaded again so that
 * the resulting tree, colours, pixels and thickness can be compared. Bad input must end in the
 * expected error code, and a refused save must leave the file on disk as it was. The "PV" and
 * headerless forms take colours from a palette, so their tests create a TestDesign before they
 * load.
 */
#include "Yarn.h"

#include "BinaryStream.h"
#include "TestEnvironment.h"
#include "YarnTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace yarntest;

namespace {

// The three codes tell the stages apart: kOpenFailed for a path that cannot be opened, kReadFailed
// for a file that opens but whose content is refused, and kWriteFailed for a yarn that cannot be
// written.
constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// Failures write error-log records: the folders of a sandbox keep them.
class YarnFileTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Returns the load's code unchecked, so the same helper serves tests that expect success and
    // tests that expect a refusal. The default name is reused: a second call in one test
    // overwrites the first file, so bytes needed later must be held in memory.
    ErrorCode LoadBytes(const QByteArray& bytes, TYarnData& yarn, const QString& name = "y.yan") {
        WriteTestFile(Path(name), bytes);
        return yarn.LoadFromFile(Path(name));
    }
    TestSandbox sandbox_;
    // Googletest builds a new fixture object for each test, so each test starts with an empty
    // folder, and the folder is deleted with the object.
    QTemporaryDir dir_;
};

// A yarn body written by the program's writer.
QByteArray Body(TYarnData& yarn, bool withName, int selector) {
    // Gives the body alone, without the stamp and version that open a file, so the reader has to
    // be told the version. EXPECT is used here because ASSERT cannot stand in a function that
    // returns a value.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(buffer);
    EXPECT_EQ(yarn.WriteData(w, withName, selector), 0u);
    return buffer.data();
}

ErrorCode ReadBody(const QByteArray& bytes, TYarnData& yarn, int version, bool withName) {
    QBuffer buffer;
    // The data has to be set before the buffer is opened, since QBuffer ignores setData while it
    // is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader r(buffer);
    return yarn.LoadFromFile(r, version, withName);
}

// A body of version 110 by hand: a single "Normal" yarn of one colour, a
// 2 x 1 strip, and the stored thickness given.
QByteArray HandBody110(double thickness) {
    Bytes b;
    // In order: count system, dpi, strip width, strip height, core thickness, factor, and the dyed
    // flag. The core of 4 is what a stored thickness of 0.0 falls back to.
    b.u8(0x80).i16(160).i16(2).i16(1).i16(4).f64(0.4).u8(0);
    b.header110(ytNormal, 1, 30, 3.0).i16(1).color1(10, 20, 30).i16(0);
    // Two pixels for the 2 x 1 strip. 0x0C is 12 = (1 << 3) + 4, so grade 1 at shade 0, which lies
    // past this yarn's single colour; loading keeps such a code as it is.
    b.f64(thickness).raw({0x0C, 0x00});
    return b.b;
}

} // namespace

TEST_F(YarnFileTest, SavedYarnReadsBackWithTheFileNameAsName) {
    // The first component has three colours, so the second one's grades start at 3. That is why
    // GradeColors[3] below holds the first colour of component 1.
    TYarnData yarn = MakeTwoPlyYarn();
    ASSERT_EQ(yarn.SaveToFile(Path("a.yan")), 0u);
    const QByteArray bytes = ReadTestFile(Path("a.yan"));
    // The version is a 16-bit number with the low byte first: 0x78 0x00 is 120. Overwriting byte 2
    // alone is therefore enough to turn the file into version 130.
    EXPECT_EQ(bytes.left(4), QByteArray("PT\x78\x00", 4));

    TYarnData back;
    ASSERT_EQ(back.LoadFromFile(Path("a.yan")), 0u);
    ExpectSameYarn(yarn, back);
    EXPECT_EQ(back.Name, Path("a.yan"));
    EXPECT_EQ(back.Infor.Children[1].FirstGrade, 3);
    EXPECT_EQ(back.GradeColors[3].GetShade(0)->GetColorValue(), 0xFAFA00u);

    // Versions above 120 read like 120.
    QByteArray newer = bytes;
    newer[2] = char(130);
    TYarnData later;
    ASSERT_EQ(LoadBytes(newer, later), 0u);
    ExpectSameYarn(yarn, later);

    // Trailing bytes after the pixels are ignored.
    TYarnData longer;
    ASSERT_EQ(LoadBytes(bytes + QByteArray(17, '\x5A'), longer), 0u);
    ExpectSameYarn(yarn, longer);
}

// Yarn files written as the format says, a list only behind a colour with
// tags: the pair count behind each component's last colour, and the pairs
// after it, may begin like a list (0x32 or 0xFF, then a count of 0 or 1),
// in both components of the yarn at once.
TEST_F(YarnFileTest, FilesWithoutListsBehindPlainRecordsReadBack) {
    // Stored low byte first, 0x132 becomes the bytes 32 01 and 0x1FF becomes FF 01, which look
    // like a list start followed by a count of 1. 0x32 and 0xFF give a following 0 instead. 0x3200
    // has the 0x32 in its second byte, and 0, 1 and 10 are ordinary counts. The two loops make 64
    // combinations, so a wrong guess in one component cannot be hidden by the other.
    const int counts[] = {0x32, 0xFF, 0x132, 0x1FF, 0x3200, 0, 1, 10};
    int round = 0;
    for (int first : counts)
        for (int second : counts) {
            TYarnData yarn = MakeTwoPlyYarn();
            int k = 0;
            for (int pairs : {first, second}) {
                TYarnInfor& component = yarn.Infor.Children[size_t(k++)];
                // The filler pair {1, 7} is the same throughout; the first pair alone is varied
                // below, because its bytes follow the count directly. For a count of 0 there is no
                // first pair to change.
                component.Pairs.assign(size_t(pairs), InforPair{1, 7});
                // (0, 0) and (0, 256) end a count of 0 and of 1.
                if (pairs > 0) component.Pairs[0] = {0, int16_t(256 * (round % 2))};
            }
            // Now and then a list of tags behind the first component's last colour.
            if (round++ % 3 == 0) yarn.Infor.Children[0].Colors[2].Tags.AddTag(7, 1, 2, "ab");
            // The stamp and version are written by hand here, because the body comes from the
            // test's own writer and not from SaveToFile.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            BinaryWriter file(buffer);
            file.Write("PT", 2);
            file.U16(120);
            WriteListsAsNeeded(file, yarn, false, 2);
            TYarnData back;
            ASSERT_EQ(LoadBytes(buffer.data(), back), 0u) << first << " " << second;
            // The colours are also compared directly, because the tags hang on them: a list taken
            // for pairs, or pairs taken for a list, would show there.
            ExpectSameYarn(yarn, back);
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(yarn.Infor.Children[size_t(c)].Colors ==
                            back.Infor.Children[size_t(c)].Colors)
                    << first << " " << second;
        }
}

TEST_F(YarnFileTest, ADyedYarnIsSavedWithItsCoreThickness) {
    TYarnData yarn = MakeDyedYarn();
    ASSERT_EQ(yarn.SaveToFile(Path("d.yan")), 0u);
    // Checked on the object that was saved as well as on the one read back, so both must end with
    // a thickness of 6.0.
    EXPECT_EQ(yarn.Thickness, 6.0);
    TYarnData back;
    ASSERT_EQ(back.LoadFromFile(Path("d.yan")), 0u);
    EXPECT_EQ(back.Thickness, 6.0);
    EXPECT_EQ(back.Pixels, yarn.Pixels);
    EXPECT_EQ(back.Dyed, 1);
}

TEST_F(YarnFileTest, BodiesOfBothSelectorsReadBackWithTheirNames) {
    for (int selector : {1, 2, 0}) {
        TYarnData yarn = MakeTwoPlyYarn();
        yarn.Name = QString::fromUtf8("\xEC\x8B\xA4 yarn"); // Korean, in the code page
        const QByteArray body = Body(yarn, true, selector);
        // Selector 1 writes the body that is read as version 110; selectors 2 and 0 both write one
        // that is read as version 120.
        const int version = selector == 1 ? 110 : 120;
        // Selector 1: 8-bit name (3 bytes for "실" + " yarn" = 7) and 9-byte colours.
        if (selector == 1) {
            // The first four bytes are the name's length, low byte first. The Korean syllable
            // takes two bytes in the code page and " yarn" takes five, which gives 7; the same
            // name in UTF-8 would give 8.
            EXPECT_EQ(body.left(4), QByteArray("\x07\x00\x00\x00", 4));
        }
        TYarnData back;
        ASSERT_EQ(ReadBody(body, back, version, true), 0u) << selector;
        EXPECT_EQ(back.Name, yarn.Name);
        ExpectSameYarn(yarn, back);
        // The same body read as the other version does not give the yarn.
        TYarnData wrong;
        // The wrong version may fail to load or may load something else; either is accepted. What
        // must not happen is a load that succeeds with both the same name and the same pixels, as
        // the version would then make no difference.
        const bool same = ReadBody(body, wrong, version == 110 ? 120 : 110, true) == 0 &&
                          wrong.Name == yarn.Name && wrong.Pixels == yarn.Pixels;
        EXPECT_FALSE(same) << selector;
    }
}

TEST_F(YarnFileTest, OlderBodyVersionsFromHandMadeBytes) {
    // Version 100: 12-byte component header, no stored thickness: the
    // thickness comes from the count (cotton 30 at 160 dpi, factor 0.4).
    Bytes b100;
    b100.u8(0x80).i16(160).i16(2).i16(1).i16(4).f64(0.4).u8(0);
    b100.header100(ytNormal, 1, 30, 3.0).i16(1).color1(10, 20, 30).i16(0);
    // The pixels follow the pair count directly. A reader that expected a thickness here would
    // take eight bytes that are not there and fail.
    b100.raw({0x0C, 0x00});
    TYarnData y100;
    // 0x64 is version 100. The expected thickness is 160 / (sqrt(30) x 28 x 0.4), about 2.61, and
    // not the core of 4, so the two sources cannot be confused.
    ASSERT_EQ(LoadBytes(QByteArray("PT\x64\x00", 4) + b100.b, y100), 0u);
    EXPECT_NEAR(y100.Thickness, CountToThickness(160, 30, 0x80, 0.4), 1e-12);
    EXPECT_EQ(y100.Infor.Colors[0].GetColorValue(), 0x0A141Eu);
    EXPECT_EQ(y100.GradeCount(), 1);
    EXPECT_EQ(y100.Pixels, (std::vector<uint8_t>{0x0C, 0x00}));

    // Version 110 with a stored thickness of 0.0 reads the core thickness.
    TYarnData y110;
    // 0x6E is version 110. A stored 0.0 means that no thickness was given, so the core of 4 is
    // used; the stored 2.5 in the next load is kept.
    ASSERT_EQ(LoadBytes(QByteArray("PT\x6E\x00", 4) + HandBody110(0.0), y110), 0u);
    EXPECT_EQ(y110.Thickness, 4.0);
    EXPECT_EQ(y110.Infor.Tpi, 3.0);
    TYarnData stored;
    ASSERT_EQ(LoadBytes(QByteArray("PT\x6E\x00", 4) + HandBody110(2.5), stored), 0u);
    EXPECT_EQ(stored.Thickness, 2.5);
}

TEST_F(YarnFileTest, StampsOfOtherKindsAndMissingFiles) {
    TYarnData yarn;
    EXPECT_EQ(LoadBytes(QByteArray("PX\x78\x00", 4) + HandBody110(1), yarn), kReadFailed);
    // The empty file does exist on disk, so it opens and then fails in reading. That separates it
    // from the missing file, which fails at opening.
    EXPECT_EQ(LoadBytes(QByteArray(), yarn), kReadFailed);
    EXPECT_EQ(LoadBytes(QByteArray("P"), yarn), kReadFailed);
    EXPECT_EQ(yarn.LoadFromFile(Path("missing.yan")), kOpenFailed);
}

TEST_F(YarnFileTest, TruncatedFilesFailAndLeaveAnEmptyYarn) {
    TYarnData yarn = MakeTwoPlyYarn();
    ASSERT_EQ(yarn.SaveToFile(Path("t.yan")), 0u);
    const QByteArray whole = ReadTestFile(Path("t.yan"));
    for (int n = 0; n < whole.size(); ++n) {
        // The target starts as a filled yarn, so anything left over from before the failed load
        // would show up as pixels or grades. The loop cuts the file at each length from 0 to one
        // byte short of whole, so the cut falls inside each field in turn.
        TYarnData back = MakeDyedYarn();
        EXPECT_EQ(LoadBytes(whole.left(n), back, "cut.yan"), kReadFailed) << n;
        EXPECT_TRUE(back.Pixels.empty()) << n;
        EXPECT_EQ(back.GradeCount(), 0) << n;
    }
}

TEST_F(YarnFileTest, CorruptFilesNeverCrash) {
    TYarnData yarn = MakeTwoPlyYarn();
    ASSERT_EQ(yarn.SaveToFile(Path("c.yan")), 0u);
    const QByteArray whole = ReadTestFile(Path("c.yan"));
    // The fixed seed repeats the same byte changes on each run, so a failing round can be found
    // again.
    std::mt19937 random(7);
    // The rounds that change the stamp can reach the older forms, which are refused outright when
    // there is no palette.
    TestDesign design;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = whole;
        for (int k = 0; k < 4; ++k)
            bytes[int(random() % uint32_t(bytes.size()))] = char(random());
        // The stamp letters are set after the random bytes, so a random change cannot undo them. A
        // third of the rounds starts with "PV" form letters, a third with 'Q' in front, and the
        // rest keeps the bytes as corrupted.
        if (round % 3 == 1) bytes[1] = 'V';
        if (round % 3 == 2) bytes[0] = 'Q';
        TYarnData back;
        const ErrorCode code = LoadBytes(bytes, back, "corrupt.yan");
        // Some changes still give a readable yarn. Such a yarn must agree with itself: as many
        // pixel bytes as its strip needs and one grade for each colour in the tree.
        if (code == 0) {
            EXPECT_EQ(int64_t(back.Pixels.size()), back.PixelBytes());
            EXPECT_EQ(back.GradeCount(), TYarnData::GetColorCount(back.Infor, 0));
        } else {
            EXPECT_EQ(code, kReadFailed);
        }
    }
}

TEST_F(YarnFileTest, HostileSizesAndNestingAreRefused) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    auto head = [](int w, int h) {
        Bytes b;
        // Same field order as in HandBody110, with the version 120 stamp in front. The cases
        // append a component header, a colour count and a pair count, and stop where the bad value
        // has done its work.
        b.raw(QByteArray("PT\x78\x00", 4)).u8(0).i16(160).i16(w).i16(h).i16(2).f64(0.4).u8(0);
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"negative width", head(-2, 1).header110(0, 1, 1, 0).i16(0).i16(0).b});
    // 32767 x 32767 undyed pixels would need 1,073,676,289 bytes, while the file ends right after
    // the thickness.
    cases.push_back(
        {"huge strip", head(32767, 32767).header110(0, 1, 1, 0).i16(0).i16(0).f64(1).b});
    cases.push_back({"negative colours", head(1, 1).header110(0, 1, 1, 0).i16(-1).b});
    cases.push_back({"colours not there", head(1, 1).header110(0, 1, 1, 0).i16(30000).b});
    cases.push_back({"negative pairs", head(1, 1).header110(0, 1, 1, 0).i16(0).i16(-3).b});
    cases.push_back({"pairs not there", head(1, 1).header110(0, 1, 1, 0).i16(0).i16(9999).b});
    Bytes deep = head(1, 1);
    // Each header announces two components and has no colours or pairs, so the next header is read
    // as its first component. The tree goes 2000 levels down and no node is ever completed.
    for (int i = 0; i < 2000; ++i)
        deep.header110(0, 2, 1, 0).i16(0).i16(0);
    cases.push_back({"deep nesting", deep.b});
    for (const Case& c : cases) {
        TYarnData yarn;
        EXPECT_EQ(LoadBytes(c.bytes, yarn), kReadFailed) << c.what;
    }
}

TEST_F(YarnFileTest, AFailedSaveKeepsTheOldFile) {
    TYarnData yarn = MakeTwoPlyYarn();
    ASSERT_EQ(yarn.SaveToFile(Path("keep.yan")), 0u);
    const QByteArray before = ReadTestFile(Path("keep.yan"));

    TYarnData broken = MakeTwoPlyYarn();
    broken.Pixels.resize(5); // fewer pixels than the strip
    EXPECT_EQ(broken.SaveToFile(Path("keep.yan")), kWriteFailed);
    TYarnData unbuilt = MakeTwoPlyYarn();
    // PlyCount still says 2 while one component is left. The writer has to notice this itself,
    // since the header alone would promise the reader a second component.
    unbuilt.Infor.Children.pop_back(); // a plied node without all components
    EXPECT_EQ(unbuilt.SaveToFile(Path("keep.yan")), kWriteFailed);
    EXPECT_EQ(ReadTestFile(Path("keep.yan")), before);
    // Besides the unchanged content, the folder must hold keep.yan alone: a failed save may not
    // leave a partly written file under another name.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"keep.yan"});

    // A folder that does not exist cannot hold the file.
    EXPECT_EQ(yarn.SaveToFile(Path("no/such/folder/x.yan")), kOpenFailed);
}

// ---------------------------------------------------------------------------
// The headerless form

namespace {

// A headerless yarn file: 6 x 2 strip, core 2, twist Z, TPI 4, cotton 30.
QByteArray Headerless(int ply, int total, std::initializer_list<int> pixels,
                      std::initializer_list<int> componentCounts = {}) {
    Bytes b;
    // Width, height, core, twist, plies, colour total, three zero bytes and the TPI: 2 + 2 + 2 + 1
    // + 1 + 1 + 3 + 8 = 20 bytes before the strip.
    b.i16(6).i16(2).i16(2).u8(1).u8(ply).u8(total).zeros(3).f64(4.0);
    // 6 x 2 pixels of one byte. The pixels passed in fill the front and the rest stays 0, which is
    // the empty code; at most 12 may be given.
    QByteArray strip(12, '\0');
    int i = 0;
    for (int p : pixels)
        strip[i++] = char(p);
    b.raw(strip).u8(1).u8(0).i32(30);
    // The component counts come last, one 32-bit number each, so a list shorter than the number of
    // plies makes a file that ends too early.
    for (int c : componentCounts)
        b.i32(c);
    return b.b;
}

// The old code of colour c, shade index s.
int OldCode(int c, int s) {
    // Seven shades per colour, with 0 kept for an empty pixel. Colour 2 at shade index 6 is 7 x 2
    // + 6 + 1 = 21; after loading it is (2 << 3) + 7 = 23, as the newer codes leave room for eight
    // values per colour.
    return 7 * c + s + 1;
}

} // namespace

TEST_F(YarnFileTest, HeaderlessSingleYarnOfThreeColoursIsARainbow) {
    TestDesign design;
    TYarnData yarn;
    ASSERT_EQ(LoadBytes(Headerless(1, 3, {OldCode(0, 0), OldCode(2, 6), OldCode(3, 0), 0}), yarn),
              0u);
    EXPECT_EQ(yarn.Dpi, 160);
    EXPECT_EQ(yarn.Dyed, 0);
    // This form stores no factor, so loading supplies 2/3. The thickness follows from the count
    // with that factor, about 1.56, and not from the core of 2.
    EXPECT_NEAR(yarn.Factor, 2.0 / 3.0, 1e-15);
    EXPECT_EQ(yarn.CountSystem, 0x80);
    EXPECT_EQ(yarn.Infor.CountValue, 30);
    EXPECT_EQ(yarn.Infor.TwistZ, 1);
    EXPECT_EQ(yarn.Infor.Hair, 0);
    EXPECT_NEAR(yarn.Thickness, CountToThickness(160, 30, 0x80, 2.0 / 3.0), 1e-12);
    EXPECT_EQ(yarn.Infor.YarnType, ytRainbow);
    ASSERT_EQ(yarn.Infor.ColorCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(yarn.Infor.Colors[size_t(i)].GetColorValue(), PaletteValue(2 + i));
    // The file holds no pairs for a rainbow. Loading makes one for each colour, in order, each
    // with the value 2.
    EXPECT_EQ(yarn.Infor.Pairs, (std::vector<InforPair>{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(yarn.Pixels[0], 1);            // colour 0, shade -3
    EXPECT_EQ(yarn.Pixels[1], (2 << 3) + 7); // colour 2, shade +3
    EXPECT_EQ(yarn.Pixels[2], 0);            // colour 3 is not the yarn's
    EXPECT_EQ(yarn.Pixels[3], 0);
}

TEST_F(YarnFileTest, HeaderlessPliedYarnsShareTheirColours) {
    TestDesign design;
    // Five colours, two plies: Melange components of 2 and 3 colours.
    // q = (5 + 1) div 2 + 1 = 4: colour 1 of component 1 is old colour 5.
    TYarnData melange;
    // Old colours are split by component = c div 4 and colour = c mod 4. Old colour 5 becomes
    // component 1, colour 1, old colour 1 stays in component 0, and old colour 4 is the first of
    // component 1.
    ASSERT_EQ(LoadBytes(Headerless(2, 5, {OldCode(5, 3), OldCode(1, 0), OldCode(4, 0)}, {20, 40}),
                        melange),
              0u);
    EXPECT_EQ(melange.Infor.YarnType, ytMelange);
    ASSERT_EQ(melange.Infor.Children.size(), 2u);
    const TYarnInfor& a = melange.Infor.Children[0];
    const TYarnInfor& b = melange.Infor.Children[1];
    EXPECT_EQ(a.YarnType, ytMelange);
    EXPECT_EQ(a.CountValue, 20);
    EXPECT_EQ(b.CountValue, 40);
    EXPECT_EQ(b.TwistZ, 1);
    EXPECT_EQ(b.Tpi, 4.0);
    EXPECT_EQ(a.Pairs, (std::vector<InforPair>{{0, 50}, {1, 50}}));
    // The shares have to add up to 100, so the last colour takes what the division leaves over: 33
    // + 33 + 34.
    EXPECT_EQ(b.Pairs, (std::vector<InforPair>{{0, 33}, {1, 33}, {2, 34}}));
    // Palette entries start at 2 and run on through the components: component 0 takes 2 and 3, so
    // component 1 begins at 4.
    EXPECT_EQ(b.Colors[0].GetColorValue(), PaletteValue(4));
    EXPECT_EQ(melange.Pixels[0], (3 << 3) + 4); // component 1 (first grade 2), colour 1
    EXPECT_EQ(melange.Pixels[1], (1 << 3) + 1); // component 0, colour 1
    EXPECT_EQ(melange.Pixels[2], (2 << 3) + 1); // component 1, colour 0

    // Two colours, two plies: two "Normal" components of one colour.
    TYarnData normal;
    ASSERT_EQ(LoadBytes(Headerless(2, 2, {OldCode(0, 0)}, {20, 40}), normal), 0u);
    EXPECT_EQ(normal.Infor.YarnType, ytNormal);
    for (const TYarnInfor& child : normal.Infor.Children) {
        EXPECT_EQ(child.YarnType, ytNormal);
        EXPECT_EQ(child.ColorCount(), 1);
        EXPECT_TRUE(child.Pairs.empty());
    }
    EXPECT_EQ(normal.Infor.Children[1].Colors[0].GetColorValue(), PaletteValue(3));
}

TEST_F(YarnFileTest, HeaderlessFilesWithoutAConversionAreRefused) {
    TestDesign design;
    // The cut at 20 bytes leaves the whole header and no pixel. The colour totals of 0, 2 and 255
    // are refused because they cannot be shared among the plies or taken from the palette.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no plies", Headerless(0, 3, {})},
        {"a rainbow of no colours", Headerless(1, 0, {})},
        {"fewer colours than plies", Headerless(3, 2, {}, {1, 2, 3})},
        {"more colours than the palette", Headerless(1, 255, {})},
        {"cut in the pixels", Headerless(1, 3, {}).left(20)},
        {"component counts missing", Headerless(2, 4, {}, {1})},
    };
    for (const Case& c : cases) {
        TYarnData yarn;
        EXPECT_EQ(LoadBytes(c.bytes, yarn), kReadFailed) << c.what;
    }
}

TEST_F(YarnFileTest, OlderFormsNeedTheDesignsPalette) {
    TYarnData yarn;
    EXPECT_EQ(LoadBytes(Headerless(1, 3, {}), yarn), kReadFailed);
    // The same bytes and the same yarn object are used before and after, so the palette is the one
    // thing that changes the outcome.
    TestDesign design;
    EXPECT_EQ(LoadBytes(Headerless(1, 3, {}), yarn), 0u);
}

// ---------------------------------------------------------------------------
// The "PV" form

namespace {

// A "PV" file: 4 x 1 strip, core 3, count 30, TPI 5, factor 0.4.
Bytes PVHead(int bits, int types, int total, std::initializer_list<int> pixels) {
    Bytes b;
    b.raw(QByteArray("PV\x01\x02", 4)).i16(4).i16(1).i16(3).i16(30).f64(5.0).f64(0.4);
    // The strip follows these fields directly and comes before the component records, so callers
    // append the components to what this returns.
    b.u8(bits).u8(types).i16(total);
    QByteArray strip(4, '\0');
    int i = 0;
    for (int p : pixels)
        strip[i++] = char(p);
    return b.raw(strip);
}

int PVCode(int component, int color, int shade) {
    // The component sits in bits 6 and 7, the colour in bits 3 to 5 and the shade in bits 0 to 2.
    // PVCode(1, 2, 5) is 64 + 16 + 5 = 85.
    return (component << 6) | (color << 3) | shade;
}

} // namespace

TEST_F(YarnFileTest, PVPliedYarnWithStoredAndPaletteColours) {
    TestDesign design;
    // Two plies, Z, indirect index 1 (worsted); component 0 Normal with two
    // stored colours, component 1 Melange taking its colours from the palette
    // (first colour 2 of a total of 5: three colours).
    Bytes b = PVHead(2 | 0x08 | (1 << 5) | 0x80, 1 << 2, 5,
                     {PVCode(1, 2, 5), PVCode(0, 1, 1), PVCode(2, 0, 4), PVCode(1, 3, 4)});
    // A component record is its count, its first colour and the number of stored colours, followed
    // by those colours. Stored channels run from 0 to 63, and 63 is read as 255.
    b.i16(44).u8(0).u8(2).legacy(63, 0, 0).legacy(0, 63, 0);
    // With 0 stored colours the palette is used: total 5 less first colour 2 gives three colours,
    // entries 2 to 4 here. The pair count and the pairs follow the colours.
    b.i16(55).u8(2).u8(0).i16(3).i16(0).i16(20).i16(1).i16(30).i16(2).i16(50);
    TYarnData yarn;
    ASSERT_EQ(LoadBytes(b.b, yarn), 0u);
    EXPECT_EQ(yarn.CountSystem, 0x81);
    EXPECT_EQ(yarn.Dpi, 160);
    EXPECT_NEAR(yarn.Thickness, CountToThickness(160, 30, 0x81, 0.4), 1e-12);
    EXPECT_EQ(yarn.Infor.YarnType, ytNormal);
    ASSERT_EQ(yarn.Infor.Children.size(), 2u);
    const TYarnInfor& a = yarn.Infor.Children[0];
    const TYarnInfor& c = yarn.Infor.Children[1];
    EXPECT_EQ(a.CountValue, 44);
    EXPECT_EQ(c.CountValue, 55);
    EXPECT_EQ(c.YarnType, ytMelange);
    EXPECT_EQ(c.TwistZ, 1);
    EXPECT_EQ(c.Tpi, 5.0);
    EXPECT_EQ(a.Colors[0].GetColorValue(), 0xFF0000u);
    ASSERT_EQ(c.ColorCount(), 3);
    EXPECT_EQ(c.Colors[0].GetColorValue(), PaletteValue(2));
    EXPECT_EQ(c.Colors[2].GetColorValue(), PaletteValue(4));
    EXPECT_EQ(c.Pairs, (std::vector<InforPair>{{0, 20}, {1, 30}, {2, 50}}));
    EXPECT_EQ(yarn.GradeCount(), 5);
    // Component 1 starts at grade 2, after the two colours of component 0, so its colour 2 is
    // grade 4 and the code 85 becomes 37.
    EXPECT_EQ(yarn.Pixels[0], ((2 + 2) << 3) + 5);
    EXPECT_EQ(yarn.Pixels[1], (1 << 3) + 1);
    EXPECT_EQ(yarn.Pixels[2], 0); // component 2 of a two-ply yarn
    EXPECT_EQ(yarn.Pixels[3], 0); // colour 3 of a three-colour component
}

TEST_F(YarnFileTest, PVSingleYarnTakesTheColourTotalFromThePalette) {
    TestDesign design;
    // PVCode(3, 1, 7) is 207. With one ply the top two bits are dropped, leaving 15, which is
    // colour 1 at code 7. A reader that looked at component 3 would clear the pixel instead.
    Bytes b = PVHead(1, ytRainbow, 2, {PVCode(3, 1, 7), 0, PVCode(0, 0, 1), 0});
    b.zeros(3).u8(0).i16(2).i16(0).i16(3).i16(1).i16(4);
    TYarnData yarn;
    ASSERT_EQ(LoadBytes(b.b, yarn), 0u);
    EXPECT_EQ(yarn.Infor.YarnType, ytRainbow);
    ASSERT_EQ(yarn.Infor.ColorCount(), 2);
    EXPECT_EQ(yarn.Infor.Colors[1].GetColorValue(), PaletteValue(3));
    EXPECT_EQ(yarn.Pixels[0], (1 << 3) + 7); // the component bits are not looked at
    EXPECT_EQ(yarn.Pixels[2], 1);
}

TEST_F(YarnFileTest, PVFilesBeyondTheirTablesAreRefused) {
    TestDesign design;
    // The negative strip is built by a lambda called on the spot, because PVHead fixes the strip
    // at 4 x 1. In the case of first colours going back, component 0 starts at 3 and component 1
    // at 1, which would give component 0 a negative number of colours.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"five plies", PVHead(5, 0, 0, {}).b},
        {"negative colour total", PVHead(1, 0, -1, {}).b},
        {"negative strip",
         [] {
             Bytes b;
             b.raw(QByteArray("PV\0\0", 4)).i16(-4).i16(1).i16(3).i16(30).f64(5).f64(0.4);
             return b.u8(1).u8(0).i16(0).b;
         }()},
        {"first colours going back", (PVHead(2, 0, 5, {}).i16(1).u8(3).u8(0).i16(1).u8(1).u8(0)).b},
        {"palette run past its end", (PVHead(1, 0, 300, {}).zeros(3).u8(0)).b},
        {"negative pair count", (PVHead(1, ytMelange, 0, {}).zeros(3).u8(0).i16(-1)).b},
        {"cut in the colours", (PVHead(1, 0, 0, {}).zeros(3).u8(2).legacy(1, 1, 1)).b},
    };
    for (const Case& c : cases) {
        TYarnData yarn;
        EXPECT_EQ(LoadBytes(c.bytes, yarn), kReadFailed) << c.what;
    }
}
