/*
 * Checks that a plan saved into the plan block of a design file reads back equal, that blocks of
 * older versions read in their own layout, and that damaged blocks give the expected status. Data
 * takes two routes: a woven plan is saved to memory or to a file, loaded into a second plan and
 * compared, or a block is put together field by field with Bytes, so that the reader is tested
 * without the writer. Many loads also check the read position, which catches a reader that stops
 * early or runs on even when the fields look right. Weaving draws on the shared QbRandom state, so
 * it is reset before a weave whose result must be repeatable. The offset arithmetic in the
 * bad-input tests follows the layout in VersionBlock and has to change with it.
 */
#include "Plan.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "Configuration.h"
#include "DesignFile.h"
#include "File.h"
#include "LittleEndianBytes.h"
#include "PlanTestSupport.h"
#include "Productdatactype.h"
#include "Progress.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;
constexpr ErrorCode kNewer = 0xC0000017;
constexpr uint32_t kWhite = 0xFFFFFF;

// The bytes of the plan block by hand.
struct Bytes : LittleEndianBytes<Bytes> {
    // Writes exactly the given number of 16-bit units: a shorter text is filled up with zeros and
    // a longer one is cut. With 128 units the field takes 256 bytes whatever the text.
    Bytes& utf16Field(const QString& text, int units) {
        for (int i = 0; i < units; ++i)
            i16(i < text.size() ? text[i].unicode() : 0);
        return *this;
    }
    // A text field of the plan block: 16-bit length, then the text.
    Bytes& text(const QString& t, bool ansi) {
        // The 8-bit form counts the bytes after conversion, which need not equal the number of
        // characters, so the conversion has to come before the length is written.
        if (ansi) {
            const QByteArray raw8 = TextToAnsi(t);
            return i16(int(raw8.size())).raw(raw8);
        }
        // The length counts 16-bit units, not bytes: "t0" is stored as 2 and then four bytes.
        i16(int(t.size()));
        for (QChar c : t)
            i16(c.unicode());
        return *this;
    }
};

// The defaults describe a 'P', 'T' file with a 64 x 64 canvas, the size of the fixture's window.
// Packing 0 stores the blocks plainly, while with 2 the maps and pictures each get a length and
// may be zlib streams.
TMorvatFileHeader Header(uint16_t version, int packing, int width = 64, int height = 64,
                         uint8_t first = 'P', uint8_t second = 'T') {
    TMorvatFileHeader h;
    h.Version = QbVersion(first, second, version);
    h.Canvas.Width = width;
    h.Canvas.Height = height;
    h.BitsPerPixel = 16;
    h.Packing = uint8_t(packing);
    return h;
}

// Returns whatever reached the buffer even when the save fails, so a test can pass the failure it
// expects and then check that nothing was written.
QByteArray SaveBlock(TPlan& plan, const TMorvatFileHeader& header, ErrorCode expected = 0) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(plan.SaveToFile(buffer, header), expected);
    return buffer.data();
}

// The position is reported for failed loads too. Comparing it with the block's size shows whether
// the reader consumed just its own bytes, which the status alone cannot tell.
ErrorCode LoadBlock(const QByteArray& bytes, TPlan& plan, const TMorvatFileHeader& header,
                    int64_t* used = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const ErrorCode code = plan.LoadFromFile(buffer, header);
    if (used) *used = buffer.pos();
    return code;
}

// Product sheets are compared by their stored bytes, so a field that is not stored plays no part
// in the comparison.
QByteArray ProductBytes(const TProductDataCtype& sheet) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter out(buffer);
    EXPECT_EQ(sheet.SaveToFile(out), 0u);
    return buffer.data();
}

// The cells are copied out between Lock and Unlock, so the result stays valid after the area is
// unlocked.
std::vector<uint8_t> ThumbCells(TPMemoryArea<uint8_t>& thumb) {
    const uint8_t* p = thumb.Lock();
    std::vector<uint8_t> out(p, p + 8000);
    thumb.Unlock();
    return out;
}

// Takes Width bytes of each row, one per pixel, and so leaves out the padding at the row's end,
// which says nothing about the picture.
std::vector<uint8_t> Rows8(const TMorvatBitmap& bitmap) {
    std::vector<uint8_t> out;
    for (int y = 0; y < bitmap.Height; ++y)
        out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width);
    return out;
}

// Everything the block stores is equal in the two plans.
void ExpectSameStoredPlan(TPlan& a, TPlan& b, bool withProductData) {
    // A failed ASSERT here returns from this helper alone, and the calling test goes on. The
    // asserts come before the pointers are followed, so a missing map or pattern is reported as a
    // failure instead of crashing the run.
    EXPECT_EQ(a.option, b.option);
    ASSERT_TRUE(b.frontMap && b.backMap);
    EXPECT_EQ(Cells(*a.frontMap), Cells(*b.frontMap));
    EXPECT_EQ(Cells(*a.backMap), Cells(*b.backMap));
    EXPECT_EQ(b.frontMap->Width(), a.frontMap->Width());
    ASSERT_TRUE(b.frontPattern && b.backPattern);
    EXPECT_EQ(Pixels(*a.frontPattern), Pixels(*b.frontPattern));
    EXPECT_EQ(Pixels(*a.backPattern), Pixels(*b.backPattern));
    EXPECT_EQ(b.frontPattern->Width, a.frontPattern->Width);
    EXPECT_EQ(a.positionTables, b.positionTables);
    EXPECT_EQ(a.productTexts, b.productTexts);
    EXPECT_EQ(a.productMemo1, b.productMemo1);
    EXPECT_EQ(a.productMemo2, b.productMemo2);
    // For the yarn rows just the number of warp rows is compared. A test that changes the rows
    // themselves has to compare their contents on its own.
    EXPECT_EQ(a.yarnArrange->Rows[0].size(), b.yarnArrange->Rows[0].size());
    EXPECT_EQ(a.textureArrange->Slots[TTextureArrange::kPatternSlot].Cells,
              b.textureArrange->Slots[TTextureArrange::kPatternSlot].Cells);
    EXPECT_TRUE(b.IsWoven());
    EXPECT_EQ(b.oldFileFlag, 0);
    EXPECT_EQ(b.oldFilePending, 0);
    // Callers pass false where the sheet is not expected to survive: for version 250, which does
    // not store it, and for blocks whose sheet was damaged on purpose.
    if (withProductData) {
        EXPECT_EQ(ProductBytes(*a.productData), ProductBytes(*b.productData));
    }
    EXPECT_EQ(a.sucker.fileName, b.sucker.fileName);
    // The picture, its colours, the thumb and the two factors are compared when the first plan has
    // a picture. The file name above is compared in either case.
    if (a.sucker.image) {
        ASSERT_TRUE(b.sucker.image && b.sucker.thumb);
        EXPECT_EQ(Rows8(*a.sucker.image), Rows8(*b.sucker.image));
        RGBQUAD ca[256], cb[256];
        a.sucker.image->GetColors(0, 256, ca);
        b.sucker.image->GetColors(0, 256, cb);
        EXPECT_TRUE(std::equal(ca, ca + 256, cb));
        EXPECT_EQ(ThumbCells(*a.sucker.thumb), ThumbCells(*b.sucker.thumb));
        EXPECT_EQ(a.sucker.reproportion, b.sucker.reproportion);
        EXPECT_EQ(a.sucker.concentration, b.sucker.concentration);
    }
}

// A woven plain design with texts, memo lists, a seersucker picture and
// product data, in a design window of 64 x 64 dots.
class PlanBlockTest : public ::testing::Test {
protected:
    // The two sides are woven at once (side 2), so both maps and both patterns exist before a test
    // saves the plan. The memo lines have different lengths, and one is Korean, so that length
    // fields and the 8-bit conversion of version 250 are really exercised.
    void SetUp() override {
        MakePlainDesign(plan);
        plan.yarnArrange->Rows[0].push_back(Row(MakeYarnCode(0, 0), 2, 20));
        QbRandom::Reset();
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
        plan.DrawFront(&window.canvas, 160);
        plan.productTexts[0] = QStringLiteral("Reed 12");
        plan.productTexts[8] = QStringLiteral("1.2345");
        plan.productMemo1 = {QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("ccc")};
        plan.productMemo2 = {QString::fromUtf8("경사 밀도")};
        plan.productData->DraftText = QStringLiteral("2(1, 2) ");
        plan.productData->HeaderTexts = QStringList(10, QStringLiteral("h"));
    }

    // Saves the window's design as a whole packed file of that version.
    void SaveWholeFile(const QString& path, uint16_t version) {
        // The canvas description comes from the window rather than from the defaults of Header, so
        // it matches the pixels being saved. Nothing here commits the QSaveFile, so the tests that
        // reopen the path rely on SaveDesignFile having done it.
        TMorvatFileHeader header = Header(version, 2);
        header.Canvas = window.canvasInfo;
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(SaveDesignFile(file, *window.palette, header, window.canvas, plan), 0u);
    }

    TestWindow window{64, 64};
    // Refers into window and therefore has to be declared after it, since members are initialised
    // in the order of their declaration.
    TPlan& plan = *window.plan;
};

} // namespace

// ---------------------------------------------------------------------------
// Round trips

TEST_F(PlanBlockTest, TheCurrentFormReadsBackWhole) {
    AddSeersucker(plan);
    // The plain and the packed form have different layouts around the maps, patterns and picture,
    // so each is written and read on its own.
    for (int packing : {0, 2}) {
        const TMorvatFileHeader header = Header(270, packing);
        const QByteArray block = SaveBlock(plan, header);
        TPlan back;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(block, back, header, &used), 0u) << packing;
        EXPECT_EQ(used, block.size());
        ExpectSameStoredPlan(plan, back, true);
    }
}

// The Korean memo line goes out through TextToAnsi's 8-bit form and has to come back unchanged,
// which the comparison of productMemo2 checks.
TEST_F(PlanBlockTest, TheV10FormReadsBackWithAnsiTextsAndNoProductData) {
    AddSeersucker(plan);
    const TMorvatFileHeader header = Header(250, 2);
    const QByteArray block = SaveBlock(plan, header);
    TPlan back;
    int64_t used = 0;
    ASSERT_EQ(LoadBlock(block, back, header, &used), 0u);
    EXPECT_EQ(used, block.size());
    ExpectSameStoredPlan(plan, back, false);
    // The sheet stays as a new plan has it.
    EXPECT_EQ(ProductBytes(*back.productData), ProductBytes(TProductDataCtype()));
    // The seersucker name went as 128 bytes of 8-bit text.
    const QByteArray name = QByteArray("silk.apt").leftJustified(128, '\0');
    EXPECT_TRUE(block.contains(name));
}

TEST_F(PlanBlockTest, AWholeDesignFileReadsBackIntoANewPlan) {
    AddSeersucker(plan);
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("designXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    for (uint16_t version : {uint16_t(270), uint16_t(250)}) {
        const QString path = dir.filePath(QStringLiteral("cloth%1.trl").arg(version));
        // The asserts inside SaveWholeFile leave just that function. The wrapper stops this test
        // as well, so that it does not go on to read a file that was never written.
        ASSERT_NO_FATAL_FAILURE(SaveWholeFile(path, version));

        TPalette palette;
        TMorvatFileHeader read;
        TMorvatBitmap canvas;
        TPlan back;
        ASSERT_EQ(LoadDesignFile(path, palette, read, canvas, back), 0u) << version;
        EXPECT_EQ(read.Version.Number, version);
        EXPECT_EQ(Pixels(canvas), Pixels(window.canvas));
        EXPECT_EQ(palette.GetColorData(1)->GetColorValue(), kWhite);
        ExpectSameStoredPlan(plan, back, version == 270);
    }
}

// Saving and opening a woven design show their progress as the blocks go:
// the canvas, then each map and pattern; the open by the bytes read.
TEST_F(PlanBlockTest, SavingAndOpeningReportTheirProgressBlockByBlock) {
    // Keeps each call in order, so the test sees the exact sequence of positions and not just the
    // last one.
    struct Recording : ProgressSink {
        void SetMax(double value) override { max.push_back(value); }
        void SetPosition(double value) override { positions.push_back(value); }
        void Finish() override { ++finished; }
        std::vector<double> max, positions;
        int finished = 0;
    };
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("designXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cloth.trl"));
    Recording saving;
    // The sink is set by pointer to a local object, so it is taken off again once the save is over
    // and before the second recorder goes in.
    SetProgressSink(&saving);
    SaveWholeFile(path, 270);
    SetProgressSink(nullptr);
    // Saving counts blocks: the canvas, two maps and two patterns make 5, and the position moves
    // by one after each.
    EXPECT_EQ(saving.max, std::vector<double>{5});
    EXPECT_EQ(saving.positions, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(saving.finished, 1);

    Recording opening;
    SetProgressSink(&opening);
    TPalette palette;
    TMorvatFileHeader read;
    TMorvatBitmap canvas;
    TPlan back;
    ASSERT_EQ(LoadDesignFile(path, palette, read, canvas, back), 0u);
    SetProgressSink(nullptr);
    const double size = double(QFileInfo(path).size());
    // Opening counts bytes instead, so the maximum is the file's size. The same five blocks
    // report, but their positions depend on how well the data packed; hence just order and bounds
    // are checked.
    EXPECT_EQ(opening.max, std::vector<double>{size});
    ASSERT_EQ(opening.positions.size(), 5u);
    EXPECT_TRUE(std::is_sorted(opening.positions.begin(), opening.positions.end()));
    EXPECT_GT(opening.positions.front(), 0);
    EXPECT_LE(opening.positions.back(), size);
    EXPECT_EQ(opening.finished, 1);
}

// The fields after a yarn's colour records take the bytes of a tag list (a
// marker, then a count of 0): the next yarn's name length, a pair count and
// the warp row count. Every design saved reopens.
TEST_F(PlanBlockTest, DesignsWhoseFieldsAfterColourRecordsLookLikeTagListsReopen) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("designXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    TYarnArrange& yarns = *plan.yarnArrange;
    // Each entry changes the fixture's plan and none of the changes is undone, so the third file
    // carries all three patterns together.
    const std::function<void()> changes[] = {
        [&] {
            // A name of 0x32 units whose first unit is 0xAC00 puts the length 0x32 in front of a
            // byte of 0, since the low byte of that unit comes first.
            QString name(0x32, QLatin1Char('n'));
            name[0] = QChar(0xAC00);
            yarns.Slots[1].Yarn->Name = name;
        },
        [&] {
            // The list gets 0x32 pairs and the first of them has the value 0, so zeros follow the
            // pair count. The other pairs keep 5 and show whether the reader stayed in step.
            TYarnInfor& infor = yarns.Slots[0].Yarn->Infor;
            infor.Pairs.assign(0x32, InforPair{0, 5});
            infor.Pairs[0].Value = 0;
        },
        [&] {
            // 0xFF copies of the first warp row make the row count 0xFF, and the spare field of
            // the first row is cleared so that zeros come after it.
            TYarnRowList& warp = yarns.Rows[0];
            warp.resize(0xFF, warp[0]);
            warp[0].Spare = 0;
        },
    };
    int step = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(step);
        change();
        QbRandom::Reset();
        // The arrangement has just changed, so the maps and patterns are woven again before they
        // are saved with it.
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
        const QString path = dir.filePath(QStringLiteral("cloth%1.trl").arg(step++));
        ASSERT_NO_FATAL_FAILURE(SaveWholeFile(path, 270));
        TPalette palette;
        TMorvatFileHeader read;
        TMorvatBitmap canvas;
        TPlan back;
        ASSERT_EQ(LoadDesignFile(path, palette, read, canvas, back), 0u);
        ExpectSameStoredPlan(plan, back, true);
        EXPECT_EQ(back.yarnArrange->Slots[1].Yarn->Name, yarns.Slots[1].Yarn->Name);
        EXPECT_EQ(back.yarnArrange->Slots[0].Yarn->Infor.Pairs, yarns.Slots[0].Yarn->Infor.Pairs);
        EXPECT_EQ(back.yarnArrange->Rows[0], yarns.Rows[0]);
    }
}

// Woven again for one side after its repeat changed, a design saves both
// patterns at the new repeat and reopens as the same fabric.
TEST_F(PlanBlockTest, ADesignWovenAgainForOneSideAfterItsRepeatChangedSavesAndReopens) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("designXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    for (int16_t side : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(side);
        const int32_t repeatBefore = plan.frontMap->Width();
        // The second argument is 3 in the first pass and 4 in the second, so the repeat differs
        // each time from the one left by the pass before. The assertion below makes sure of that,
        // as otherwise the test would prove nothing.
        plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 3 + side, 20),
                                     Row(MakeYarnCode(1, 0), 1, 40)};
        QbRandom::Reset();
        // Weaves one side after the repeat changed. The pattern of the other side was made for the
        // former repeat, so the two could end up with different sizes.
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, side, 160));
        ASSERT_NE(plan.frontMap->Width(), repeatBefore);

        const QString path = dir.filePath(QStringLiteral("side%1.trl").arg(side));
        ASSERT_NO_FATAL_FAILURE(SaveWholeFile(path, 270));
        TPalette palette;
        TMorvatFileHeader read;
        TMorvatBitmap canvas;
        TPlan back;
        ASSERT_EQ(LoadDesignFile(path, palette, read, canvas, back), 0u);
        ExpectSameStoredPlan(plan, back, true);
        EXPECT_TRUE(back.CheckPatternSize(canvas.Width, canvas.Height));

        // The same fabric as both sides woven at once.
        QbRandom::Reset();
        // This replaces the plan's own patterns with a weave of both sides from the same random
        // start. The reloaded plan still holds what the one-sided weave stored, so the two can be
        // compared pixel by pixel. It also leaves the plan whole for the next pass.
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
        EXPECT_EQ(Pixels(*back.frontPattern), Pixels(*plan.frontPattern));
        EXPECT_EQ(Pixels(*back.backPattern), Pixels(*plan.backPattern));
    }
}

// A plan without maps is a valid state in this form: it is ready, meaning it has what it needs to
// be woven, but it is not woven.
TEST_F(PlanBlockTest, ANeverWovenDesignStoresNoMapsInTheCurrentForm) {
    TPlan fresh;
    MakePlainDesign(fresh);
    const TMorvatFileHeader header = Header(270, 2);
    const QByteArray block = SaveBlock(fresh, header);
    TPlan back;
    ASSERT_EQ(LoadBlock(block, back, header), 0u);
    EXPECT_FALSE(back.frontMap || back.backMap || back.frontPattern);
    EXPECT_TRUE(back.IsReady());
    EXPECT_FALSE(back.IsWoven());
}

TEST_F(PlanBlockTest, ANeverWovenDesignIsRefusedInTheV10FormBeforeAnythingIsWritten) {
    TPlan fresh;
    MakePlainDesign(fresh);
    // An empty result is the point here: the refusal has to come before the first byte, not after
    // the settings and arrangements have gone out.
    EXPECT_TRUE(SaveBlock(fresh, Header(250, 2), kWriteFailed).isEmpty());

    // Saving over a file that is there leaves it as it was, and nothing else.
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("keepXXXXXX")));
    const QString path = dir.filePath(QStringLiteral("kept.trl"));
    WriteTestFile(path, "precious");
    // QSaveFile writes to a temporary file and replaces the target on commit. The object is still
    // alive when the folder is listed below, so the temporary file must already be gone by then,
    // not just when the object is destroyed.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(SaveDesignFile(file, *window.palette, Header(250, 2), window.canvas, fresh),
              kWriteFailed);
    EXPECT_EQ(ReadTestFile(path), "precious");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.trl")});
    // By path no file is even begun.
    const QString other = dir.filePath(QStringLiteral("new.trl"));
    EXPECT_EQ(SaveDesignFile(other, *window.palette, Header(250, 2), window.canvas, fresh),
              kWriteFailed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.trl")});
    // A folder that is not there.
    EXPECT_EQ(SaveDesignFile(dir.filePath(QStringLiteral("no/such.trl")), *window.palette,
                             Header(270, 2), window.canvas, plan),
              0x40000100u);
}

// The canvas and arrangements are written before the memo lists, so this save fails half way. A
// line of 70000 units does not fit 16 bits: cut to them the length would say 4464, and a reader
// would lose its place in the units left over.
TEST_F(PlanBlockTest, ASaveThatFailsInThePlanBlockLeavesTheOldFile) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("keepXXXXXX")));
    const QString path = dir.filePath(QStringLiteral("kept.trl"));
    WriteTestFile(path, "precious");
    // A memo line longer than its 16-bit length can say.
    plan.productMemo1.append(QString(70000, QLatin1Char('x')));
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(SaveDesignFile(file, *window.palette, Header(270, 2), window.canvas, plan),
              kWriteFailed);
    EXPECT_EQ(ReadTestFile(path), "precious");
}

TEST_F(PlanBlockTest, ASaveCutShortByAFullDiskLeavesTheOldFile) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("fullXXXXXX")));
    const QString path = dir.filePath(QStringLiteral("kept.trl"));
    WriteTestFile(path, "precious");
    // One byte short of the whole file: only the last flush fails.
    const QString whole = dir.filePath(QStringLiteral("whole.trl"));
    // The size is measured with a save that has no limit, and that file is removed again so the
    // folder listing below can expect kept.trl alone.
    ASSERT_EQ(SaveDesignFile(whole, *window.palette, Header(270, 2), window.canvas, plan), 0u);
    const qint64 size = QFileInfo(whole).size();
    ASSERT_TRUE(QFile::remove(whole));
    // With 4096 bytes the disk fills early in the save. With one byte less than the whole file the
    // shortage can show as late as the last flush, where a writer that looked just at its earlier
    // writes would miss it.
    for (const qint64 limitBytes : {size - 1, qint64(4096)}) {
        const FileSizeLimit limit((unsigned long)limitBytes);
        EXPECT_EQ(SaveDesignFile(path, *window.palette, Header(270, 2), window.canvas, plan),
                  kWriteFailed)
            << limitBytes;
        EXPECT_EQ(ReadTestFile(path), "precious");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.trl")});
    }
}

// Without a name there is no picture, palette or thumb to store. The two sizes differ by the name
// field alone, 128 units of 2 bytes making 256 in the current form and 128 single bytes in version
// 250.
TEST_F(PlanBlockTest, SeersuckerOnWithoutANameStoresTheNameFieldOnly) {
    plan.option.seersucker = 1;
    const QByteArray with = SaveBlock(plan, Header(270, 0));
    plan.option.seersucker = 0;
    const QByteArray without = SaveBlock(plan, Header(270, 0));
    EXPECT_EQ(with.size(), without.size() + 256);
    plan.option.seersucker = 1;
    const QByteArray v10with = SaveBlock(plan, Header(250, 0));
    plan.option.seersucker = 0;
    EXPECT_EQ(v10with.size(), SaveBlock(plan, Header(250, 0)).size() + 128);
}

// ---------------------------------------------------------------------------
// zlib blocks against Python's zlib

namespace {

// A python3 that cannot be started makes waitForFinished return false, and one without zlib ends
// with a nonzero exit code. Either way the test is skipped rather than failed.
bool HavePython() {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import zlib")});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// Python's zlib.compress or zlib.decompress of the bytes.
QByteArray PythonZlib(const QByteArray& bytes, bool compress) {
    QProcess p;
    const QString script = compress ? QStringLiteral("import sys,zlib;sys.stdout.buffer.write("
                                                     "zlib.compress(sys.stdin.buffer.read(),9))")
                                    : QStringLiteral("import sys,zlib;sys.stdout.buffer.write("
                                                     "zlib.decompress(sys.stdin.buffer.read()))");
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    p.waitForStarted();
    p.write(bytes);
    // The script reads until end of input, so the write side has to be closed; left open, Python
    // would wait until the time limit ran out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    return p.readAllStandardOutput();
}

// Takes the cells as they lie in memory. They match the file's low-byte-first form on a
// little-endian machine.
QByteArray MapBytes(TYarnMap& map) {
    const std::vector<uint16_t> cells = Cells(map);
    return QByteArray(reinterpret_cast<const char*>(cells.data()), qsizetype(cells.size() * 2));
}

// Whole rows with their padding, unlike Rows8, because the block stores rows that way: a row of
// three 8-bit pixels takes four bytes.
QByteArray BitmapBytes(const TMorvatBitmap& bitmap) {
    QByteArray out;
    for (int y = 0; y < bitmap.Height; ++y)
        out.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bitmap.GetBytesPerLine());
    return out;
}

} // namespace

TEST_F(PlanBlockTest, CompressedBlocksAreZlibStreamsBothWays) {
    if (!HavePython()) GTEST_SKIP() << "python3 with zlib is not available";
    const TMorvatFileHeader header = Header(270, 2);
    const QByteArray block = SaveBlock(plan, header);
    // The maps follow the settings, the two arrangement blocks and the flags.
    QBuffer arrangements;
    arrangements.open(QIODevice::WriteOnly);
    BinaryWriter out(arrangements);
    // The two arrangements are saved once more into a separate buffer to learn their length, which
    // varies with the yarns and weaves. The first map then starts after 36 bytes of settings,
    // these arrangements and the two one-byte flags.
    ASSERT_EQ(plan.yarnArrange->SaveToFile(out, 2), 0u);
    const int64_t yarnBytes = arrangements.pos();
    ASSERT_EQ(plan.textureArrange->SaveToFile(arrangements, kTextureFormatCurrent), 0u);
    int64_t at = 36 + arrangements.pos() + 2;
    ASSERT_GT(yarnBytes, 0);

    // Reads a 32-bit length, low byte first, returns the bytes it covers and moves the position
    // past both, so repeated calls walk through neighbouring blocks.
    auto takeBlock = [&](int64_t& pos) {
        const auto* p = reinterpret_cast<const uint8_t*>(block.constData()) + pos;
        const uint32_t length =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        const QByteArray stream = block.mid(pos + 4, length);
        pos += 4 + length;
        return stream;
    };
    EXPECT_EQ(PythonZlib(takeBlock(at), false), MapBytes(*plan.frontMap));
    EXPECT_EQ(PythonZlib(takeBlock(at), false), MapBytes(*plan.backMap));
    // Skips the patterns' width and height, two 32-bit numbers that stand once in front of both
    // patterns.
    at += 8;
    EXPECT_EQ(PythonZlib(takeBlock(at), false), BitmapBytes(*plan.frontPattern));

    // A block whose streams Python made reads as the plan that gave the data.
    Bytes fixture;
    // Everything up to the first map is copied as it is, and just the streams are exchanged.
    // Python packs at level 9, so their lengths may differ from the program's own, and the reader
    // has to go by the stored length.
    fixture.raw(block.left(36 + arrangements.pos() + 2));
    for (const QByteArray& data : {MapBytes(*plan.frontMap), MapBytes(*plan.backMap)}) {
        const QByteArray packed = PythonZlib(data, true);
        fixture.i32(packed.size()).raw(packed);
    }
    fixture.i32(plan.frontPattern->Width).i32(plan.frontPattern->Height);
    for (const TMorvatBitmap* p : {plan.frontPattern.get(), plan.backPattern.get()}) {
        const QByteArray packed = PythonZlib(BitmapBytes(*p), true);
        fixture.i32(packed.size()).raw(packed);
    }
    // The front pattern has been taken above, so this position is at the length of the back
    // pattern. One more step leads to the texts and all that follows, which the fixture takes over
    // unchanged.
    int64_t rest = at;
    takeBlock(rest); // the back pattern
    fixture.raw(block.mid(rest));
    TPlan back;
    int64_t used = 0;
    ASSERT_EQ(LoadBlock(fixture.b, back, header, &used), 0u);
    EXPECT_EQ(used, fixture.b.size());
    ExpectSameStoredPlan(plan, back, true);
}

// ---------------------------------------------------------------------------
// The version table

namespace {

// The canvas is 3 x 2, the hand-made maps are 5 x 4 and the patterns 4 x 3, so a reader that takes
// the size from the wrong place gets a visibly wrong result.
constexpr int kCanvasW = 3, kCanvasH = 2;

// One row per side: yarn code 1, two threads at 40 per inch.
Bytes& RowsOf(Bytes& b, bool full) {
    // The figures agree with one another: two threads at 40 per inch take 2 / 40 = 0.05 inch. With
    // its count a list takes 32 bytes in the short form and 44 in the full one, which has three
    // gaps of 4 bytes more.
    b.i32(1).u8(0).u8(1).u8(0).u8(0);
    if (full) b.zeros(4);
    b.f64(0.05).i32(2);
    if (full) b.zeros(4);
    b.f64(40.0).i32(1);
    if (full) b.u8(0).zeros(3);
    return b;
}

// A plan block of a current-form version by hand, with a woven design
// (maps 5 x 4 from 240 on, canvas-sized before), seersucker on (stored from
// 240), texts and, from 260, the product data block.
QByteArray VersionBlock(uint16_t v, bool ansiTexts = true) {
    // Builds the block front to back, each step choosing its form by version. The order of the
    // steps is the file's order, and the reader has no marks to find its place by, so a field
    // missing in one step would shift everything after it.
    Bytes b;
    // Settings: every field different from its default.
    Bytes settings;
    settings.u8(2)
        .zeros(3)
        .i32(3)
        .u8(1)
        .u8(1)
        .zeros(2)
        .i32(2)
        .u8(1)
        .zeros(3)
        .i32(33)
        .i32(5)
        .i32(4)
        .u8(1)
        .u8(0)
        .zeros(2);
    // The settings grew at the end, so an older version holds a prefix of the 36 bytes. Version
    // 222 stops after 12, before the hair direction at offset 12, and version 239 after 24, right
    // behind the tension at offset 20.
    const int stored = v < 223 ? 12 : v < 225 ? 16 : v < 230 ? 20 : v < 240 ? 24 : 36;
    b.raw(settings.b.left(stored));
    // Yarn arrangement of no yarns.
    b.i32(0).u8(0);
    const bool full = v >= 240;
    for (int list = 0; list < (v >= 230 ? 4 : 2); ++list)
        RowsOf(b, full);
    if (v >= 255) b.u8(1);
    // Weave arrangement of no weaves: before 240 an empty array, then the
    // pattern in the record form of the version.
    b.i32(0).u8(0);
    if (v < 240) {
        b.i32(0);
    } else {
        b.u8(0).u8(0);
        if (v >= 270)
            b.i32(0).i32(0);
        else
            b.zeros(44);
        // A plain weave of 2 x 2 cells: the sizes, a 32-bit number from 250 on, the cells 1 0 and
        // 0 1, and one closing byte.
        b.i16(2).i16(2);
        if (v >= 250) b.i32(0);
        b.u8(1).u8(0).u8(0).u8(1).u8(0);
    }
    if (v >= 255) b.u8(1);
    // Before 240 a map has the canvas's 3 x 2 = 6 cells; from then on it has the 5 x 4 = 20 cells
    // of the repeat given in the settings. The cells count from 1 on the front and from 101 on the
    // back, so that swapped sides show.
    const int mapCells = v < 240 ? kCanvasW * kCanvasH : 5 * 4;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < mapCells; ++i)
            b.i16(side * 100 + i + 1);
    // The oldest forms end with the maps. OldFormsSaveInTheCurrentFormAndReopen relies on this
    // when it replaces the last bytes of such a block.
    if (v < 240) return b.b;
    b.i32(4).i32(3);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 12; ++i)
            b.i16(0x1000 * side + i);
    // The two group counts, 1 and 1, are followed by four tables of one entry. They are not stored
    // in index order: 7 belongs to table 2, then 4 to table 0 and 3 to table 1.
    b.i32(1).i32(1).i32(7).i32(6).i32(4).i32(3);
    // Seersucker.
    if (v < 255)
        b.field("silk.apt", 128);
    else
        b.utf16Field(QStringLiteral("silk.apt"), 128);
    b.f64(1.5).f64(0.01);
    // A grey palette of 256 entries with 4 bytes each, which the 8-bit picture after it uses.
    for (int i = 0; i < 256; ++i)
        b.u8(i).u8(i).u8(i).u8(0);
    // The picture is 3 x 2 pixels, and each row is filled up to 4 bytes, so 8 bytes are stored
    // instead of 6.
    b.i32(3).i32(2).raw(QByteArray("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
    b.zeros(8000);
    // These texts become 16-bit at version 270, later than the seersucker name, which changes at
    // 255. Versions 255 to 269 therefore mix the two forms in one block.
    const bool ansi = v < 270 && ansiTexts;
    for (int i = 0; i < 9; ++i)
        b.text(QStringLiteral("t%1").arg(i), ansi);
    b.i16(2).text(QStringLiteral("a"), ansi).text(QStringLiteral("bb"), ansi);
    b.i16(0);
    if (v >= 260) b.raw(ProductBytes(TProductDataCtype()));
    return b.b;
}

} // namespace

TEST(PlanBlockVersions, EveryThresholdReadsItsForm) {
    struct Case {
        uint16_t v;
    };
    // The list holds the versions on both sides of each threshold, such as 222 and 223, so a
    // comparison that is off by one reads the wrong form and fails.
    for (uint16_t v :
         {200, 222, 223, 224, 225, 229, 230, 239, 240, 249, 250, 254, 255, 259, 260, 269, 270}) {
        SCOPED_TRACE(v);
        const QByteArray block = VersionBlock(v);
        TPlan plan;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(block, plan, Header(v, 0, kCanvasW, kCanvasH), &used), 0u);
        EXPECT_EQ(used, block.size());
        const TWeavingOption& o = plan.option;
        EXPECT_EQ(o.hairEffect, 2);
        EXPECT_EQ(o.hairRatio, 3);
        EXPECT_EQ(o.wovenEffect, 1);
        EXPECT_EQ(o.backSide, 1);
        // Settings that a version does not store have to come out with a plan's default values:
        // direction 0, tension 20. The stored values are all different from those.
        EXPECT_EQ(o.hairDirection, v < 223 ? 0 : 2);
        // Versions 225 to 229 already hold the four bytes at offset 16, yet the setting is
        // expected to stay 0 until 230.
        EXPECT_EQ(o.exactColor, v < 230 ? 0 : 1);
        EXPECT_EQ(o.tension, v < 230 ? 20 : 33);
        // Without a stored repeat the canvas size takes its place, and the maps of these versions
        // have just that size.
        EXPECT_EQ(o.repeatWidth, v < 240 ? kCanvasW : 5);
        EXPECT_EQ(o.repeatHeight, v < 240 ? kCanvasH : 4);
        EXPECT_EQ(o.seersucker, v < 240 ? 0 : 1);
        EXPECT_EQ(o.modeFlag, v < 240 ? 1 : 0);
        EXPECT_EQ(plan.oldFileFlag, v < 240 ? 1 : 0);
        EXPECT_EQ(plan.oldFilePending, v < 240 ? 1 : 0);
        ASSERT_TRUE(plan.frontMap && plan.backMap);
        EXPECT_EQ(plan.frontMap->Width(), o.repeatWidth);
        EXPECT_EQ(Cells(*plan.backMap)[0], 101);
        EXPECT_TRUE(plan.IsReady());
        if (v < 240) {
            EXPECT_FALSE(plan.frontPattern);
            EXPECT_EQ(plan.productTexts[0], "0");
            // Nothing after the maps is stored before 240, so the checks below would look for
            // patterns and a picture that are not there.
            continue;
        }
        ASSERT_TRUE(plan.frontPattern && plan.backPattern);
        EXPECT_EQ(plan.frontPattern->Width, 4);
        // Stored cell 0 of the back pattern, 0x1000, turns up in row 2 counted from the top, the
        // last of three: pattern rows are stored from the bottom up.
        EXPECT_EQ(TopRow(*plan.backPattern, 2)[0], 0x1000);
        EXPECT_EQ(plan.positionTables[2], (std::vector<int32_t>{7}));
        EXPECT_EQ(plan.positionTables[1], (std::vector<int32_t>{3}));
        EXPECT_EQ(plan.sucker.fileName, "silk.apt");
        ASSERT_TRUE(plan.sucker.image);
        EXPECT_EQ(plan.sucker.image->Width, 3);
        EXPECT_EQ(plan.sucker.reproportion, 1.5);
        EXPECT_EQ(plan.productTexts[8], "t8");
        EXPECT_EQ(plan.productMemo1, (QStringList{"a", "bb"}));
        EXPECT_TRUE(plan.productMemo2.isEmpty());
    }
}

// Old forms (200 to 239) store canvas-sized maps and no patterns; saved in
// the current form they store patterns of the maps' size and reopen.
TEST(PlanBlockVersions, OldFormsSaveInTheCurrentFormAndReopen) {
    for (uint16_t v : {uint16_t(200), uint16_t(229), uint16_t(239)}) {
        SCOPED_TRACE(v);
        QByteArray block = VersionBlock(v);
        // Direct colours in both maps, so that the patterns colour without
        // yarns.
        const int cells = 2 * kCanvasW * kCanvasH;
        // The top bit marks a cell as a direct colour. The step 0x0421 adds 1 to each of three
        // 5-bit parts, so cell 3 becomes 0x8C63 and the largest, cell 11, 0xAD6B, without a carry
        // from one part into the next.
        Bytes maps;
        for (int i = 0; i < cells; ++i)
            maps.i16(0x8000 | (i * 0x0421));
        // The two maps are the last 12 cells of 2 bytes in a block of this age, so the last 24
        // bytes are exchanged.
        block.replace(block.size() - 2 * cells, 2 * cells, maps.b);
        TPlan plan;
        ASSERT_EQ(LoadBlock(block, plan, Header(v, 0, kCanvasW, kCanvasH)), 0u);

        const TMorvatFileHeader current = Header(270, 0, kCanvasW, kCanvasH);
        const QByteArray saved = SaveBlock(plan, current);
        TPlan back;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(saved, back, current, &used), 0u);
        EXPECT_EQ(used, saved.size());
        EXPECT_EQ(back.oldFileFlag, 0);
        EXPECT_EQ(Cells(*back.frontMap), Cells(*plan.frontMap));
        EXPECT_EQ(Cells(*back.backMap), Cells(*plan.backMap));
        ASSERT_TRUE(back.frontPattern && back.backPattern);
        EXPECT_EQ(back.frontPattern->Width, kCanvasW);
        EXPECT_EQ(back.frontPattern->Height, kCanvasH);
        for (int y = 0; y < kCanvasH; ++y)
            for (int x = 0; x < kCanvasW; ++x) {
                // The pattern keeps the colour without its mark. Front cell 3, at x = 0 and y = 1,
                // gives 0x0C63, and the back cell at the same place is number 6 + 3 = 9 and gives
                // 0x2529. Map rows run from the top down, so y is used directly here.
                const int cell = y * kCanvasW + x;
                EXPECT_EQ(TopRow(*back.frontPattern, y)[x], (cell * 0x0421) & 0x7FFF);
                EXPECT_EQ(TopRow(*back.backPattern, y)[x], ((cells / 2 + cell) * 0x0421) & 0x7FFF);
            }
    }
}

TEST(PlanBlockVersions, OlderAnsiTextsComeThroughTheCodePage) {
    // Before 270 texts are 8-bit; the reader turns their bytes back into the
    // program's characters.
    Bytes b;
    const QString korean = QString::fromUtf8("경사");
    const QByteArray block = VersionBlock(260);
    // Replace text 0 ("t0") by the Korean text in its 8-bit form.
    const QByteArray old = Bytes().text(QStringLiteral("t0"), true).b;
    const QByteArray now = Bytes().text(korean, true).b;
    QByteArray changed = block;
    const qsizetype at = changed.indexOf(old);
    ASSERT_GE(at, 0);
    changed.replace(at, old.size(), now);
    TPlan plan;
    ASSERT_EQ(LoadBlock(changed, plan, Header(260, 0, kCanvasW, kCanvasH)), 0u);
    EXPECT_EQ(plan.productTexts[0], korean);
}

// The arrangements of a legacy block: four empty slots of the oldest yarn
// layout, no rows; no weaves, no array. The settings word follows.
Bytes LegacyArrangements() {
    Bytes arrangements;
    for (int slot = 0; slot < 4; ++slot) {
        arrangements.field("", 14).u8(0).u8(0);
        for (int i = 0; i < 256; ++i)
            arrangements.u8(0);
        arrangements.f64(0).i16(0).i16(0).i16(2).i16(25).f64(9.0).f64(0.5).u8(0).u8(0).i16(0);
        arrangements.zeros(64 + 4);
    }
    // Two empty row lists end the yarn part, then a byte and a count of 0 stand for no weaves and
    // no array.
    arrangements.i32(0).i32(0);
    arrangements.u8(0).i32(0);
    return arrangements;
}

TEST(PlanBlockVersions, LegacyBlocksReadTheArrangementsAndASettingsWord) {
    const Bytes arrangements = LegacyArrangements();
    struct Case {
        uint8_t second;
        uint16_t v;
        bool word16;
    };
    // The versions cover both forms of the settings: 'T' 150 and 'C' 333 have a 16-bit word, 'C'
    // 320 a single byte.
    for (const Case c : {Case{'T', 150, true}, Case{'C', 320, false}, Case{'C', 333, true}}) {
        SCOPED_TRACE(c.v);
        Bytes b = arrangements;
        // The word packs three settings: the low bits hold the hair effect 2, the bits from 8 on
        // the woven effect 2 and those from 10 on the hair ratio 5, together 0x1602. The single
        // byte 0x03 comes out as hair effect 3, woven effect 1 and ratio 0.
        if (c.word16)
            b.i16(0x0002 | (0x2 << 8) | (0x5 << 10));
        else
            b.u8(0x03);
        TPlan plan;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(b.b, plan, Header(c.v, 0, 8, 8, 'P', c.second), &used), 0u);
        EXPECT_EQ(used, b.b.size());
        EXPECT_EQ(plan.option.hairEffect, c.word16 ? 2 : 3);
        EXPECT_EQ(plan.option.wovenEffect, c.word16 ? 2 : 1);
        EXPECT_EQ(plan.option.hairRatio, c.word16 ? 5 : 0);
        EXPECT_EQ(plan.option.tension, 20);
        EXPECT_EQ(plan.option.hairDirection, 0);
        EXPECT_EQ(plan.oldFileFlag, 1);
        EXPECT_EQ(plan.oldFilePending, 1);
        EXPECT_FALSE(plan.frontMap);
    }
}

TEST(PlanBlockVersions, ANewerVersionReadsNothingAndLeavesThePlanAsMade) {
    TPlan plan;
    // Starts at -1 so that the 0 expected below must come from the load. The bytes are a readable
    // 270 block, hence the refusal rests on the header's version alone.
    int64_t used = -1;
    EXPECT_EQ(LoadBlock(VersionBlock(270), plan, Header(271, 0, kCanvasW, kCanvasH), &used),
              kNewer);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(plan.oldFileFlag, 0);
    EXPECT_EQ(plan.option, TWeavingOption{});
}

// Without a 'P' the plan block holds nothing but, from version 260, the
// product data block; a legacy block of such a version is followed by one too.
TEST(PlanBlockVersions, AHeaderNotBeginningWithPOrALegacyBlockReadsOnlyTheProductData) {
    TProductDataCtype stored;
    stored.DraftText = QStringLiteral("3(1, 2, 3) ");
    stored.WarpTotal = 96;
    const QByteArray product = ProductBytes(stored);
    struct Case {
        uint8_t first, second;
        uint16_t v;
        QByteArray before; // the legacy block
        bool product;
    } cases[] = {
        {'Q', 'T', 270, {}, true},
        {'Q', 'T', 260, {}, true},
        {'Q', 'T', 259, {}, false},
        {'P', 'C', 320, LegacyArrangements().raw({0x03}).b, true},
        {'P', 'T', 150, LegacyArrangements().i16(0).b, false},
    };
    // The letter, the version and the legacy block decide together. 'Q' with 259 reads no bytes at
    // all, 'Q' with 260 the sheet, 'P', 'C', 320 the legacy block and then the sheet, and 'P',
    // 'T', 150 the legacy block alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        TPlan plan;
        int64_t used = -1;
        const QByteArray bytes = c.before + (c.product ? product : QByteArray());
        // The extra "tail" shows that the reader stops where its data ends instead of taking
        // whatever is left.
        ASSERT_EQ(LoadBlock(bytes + "tail", plan, Header(c.v, 0, 3, 2, c.first, c.second), &used),
                  0u);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(plan.oldFileFlag, 1);
        EXPECT_FALSE(plan.frontMap);
        EXPECT_EQ(plan.productData->DraftText,
                  c.product ? stored.DraftText : TProductDataCtype().DraftText);
        EXPECT_EQ(plan.productData->WarpTotal, c.product ? 96 : 0);
    }
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(PlanBlockTest, CutsAnywhereInTheBlockAreRefused) {
    AddSeersucker(plan);
    for (uint16_t version : {uint16_t(270), uint16_t(250)}) {
        for (int packing : {0, 2}) {
            const TMorvatFileHeader header = Header(version, packing);
            const QByteArray block = SaveBlock(plan, header);
            // Cuts through every part of the block (each failure is logged,
            // which is what takes the time), and through its last fields.
            std::vector<qsizetype> cuts;
            // Steps of 7 go closely through the settings and the start of the arrangements, and
            // steps of 211 through the long data after them. The last 60 bytes are then tried
            // every 4 bytes.
            for (qsizetype n = 0; n < block.size(); n += (n < 300 ? 7 : 211))
                cuts.push_back(n);
            for (qsizetype n = std::max<qsizetype>(0, block.size() - 60); n < block.size(); n += 4)
                cuts.push_back(n);
            cuts.push_back(block.size() - 1);
            // Everything before the product data block is needed; a cut
            // inside that block costs only the sheet.
            const qsizetype productAt = version == 270
                                            ? block.size() - ProductBytes(*plan.productData).size()
                                            : block.size();
            for (qsizetype n : cuts) {
                TPlan back;
                const ErrorCode code = LoadBlock(block.left(n), back, header);
                // A cut exactly at the start of the product data block counts as inside it: the
                // sheet is missing altogether and the design still opens. For version 250 the
                // limit is the block's size, so all its cuts have to fail.
                if (n < productAt) {
                    EXPECT_NE(code, 0u) << version << "/" << packing << " cut at " << n;
                } else {
                    EXPECT_EQ(code, 0u) << version << "/" << packing << " cut at " << n;
                    EXPECT_EQ(ProductBytes(*back.productData), ProductBytes(TProductDataCtype()));
                }
            }
        }
    }
}

// Each byte goes through uint8_t first, since a plain char may be negative and would spread its
// sign over the higher bits. The top byte is shifted as unsigned to keep clear of the sign bit.
static int I32In(const QByteArray& b, int at) {
    return int(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8) | (uint8_t(b[at + 2]) << 16) |
               (uint32_t(uint8_t(b[at + 3])) << 24));
}

TEST(PlanBlockVersions, HostileSizesAndCountsAreRefused) {
    const TMorvatFileHeader header = Header(260, 0, kCanvasW, kCanvasH);
    const QByteArray good = VersionBlock(260);
    const int settingsAt = 0;
    // Offsets: after the settings (36), the yarn block (5 + 4 x 44), the
    // present flag, the weave block (5 + 2 + 44 + 4 + 4 + 4 + 1), the woven flag.
    const int mapsAt = 36 + 5 + 4 * 44 + 1 + (5 + 2 + 44 + 4 + 4 + 4 + 1) + 1;
    const int patternAt = mapsAt + 2 * 20 * 2;
    const int groupsAt = patternAt + 8 + 2 * 24;
    // Overwrites four bytes and keeps the length, so the rest of the block stays in place and a
    // refusal can be put down to that one number.
    auto patched = [&](int at, int64_t value) {
        QByteArray b = good;
        const QByteArray v = Bytes().i32(value).b;
        b.replace(at, 4, v);
        return b;
    };
    {
        // The block as it stands reads.
        TPlan plan;
        ASSERT_EQ(LoadBlock(good, plan, header), 0u);
        EXPECT_EQ(plan.positionTables[0], (std::vector<int32_t>{4}));
    }
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Offsets 24 and 28 of the settings are the repeat's width and height. A width of 60000 asks
    // for 60000 x 4 x 2 = 480000 bytes per map, and a pattern height of 1000 for 8000 bytes per
    // pattern, 16000 for the two.
    const Case cases[] = {
        {"map wider than a picture", patched(settingsAt + 24, 70000)},
        {"map of no width", patched(settingsAt + 24, 0)},
        {"map of negative height", patched(settingsAt + 28, -4)},
        {"map larger than the block", patched(settingsAt + 24, 60000)},
        {"pattern of 2 GiB", patched(patternAt, 65535)},
        {"pattern of no height", patched(patternAt + 4, 0)},
        {"pattern larger than the block", patched(patternAt + 4, 1000)},
        {"group count of four billion", patched(groupsAt, 0xFFFFFFFFll)},
    };
    for (const Case& c : cases) {
        TPlan plan;
        EXPECT_EQ(LoadBlock(c.bytes, plan, header), kReadFailed) << c.what;
    }

    // Group counts other than the arrangement's, with their tables as long
    // as they say, are read as stored: nothing after them goes astray.
    const int gw = I32In(good, groupsAt), gf = I32In(good, groupsAt + 4);
    ASSERT_EQ(gw, 1);
    const int tablesAt = groupsAt + 8;
    struct Counts {
        int warp, weft;
    };
    for (const Counts n : {Counts{2, gf}, Counts{gw, 0}, Counts{0, gf + 1}}) {
        SCOPED_TRACE(testing::Message() << n.warp << " " << n.weft);
        // Makes a table of the wanted length from the stored entries and fills it up with 100 plus
        // the index. For the counts 2 and 1 the first table becomes 7 and 101, while a count of 0
        // gives no bytes.
        auto table = [&](int at, int count, int stored) {
            QByteArray t = good.mid(at, 4 * std::min(count, stored));
            for (int i = stored; i < count; ++i)
                t += Bytes().i32(100 + i).b;
            return t;
        };
        QByteArray b = good.left(groupsAt) + Bytes().i32(n.warp).i32(n.weft).b;
        b += table(tablesAt, n.warp, gw);
        b += table(tablesAt + 4 * gw, n.weft, gf);
        b += table(tablesAt + 4 * (gw + gf), n.warp, gw);
        b += table(tablesAt + 4 * (2 * gw + gf), n.weft, gf);
        // Leaves out the four stored tables, 8 x (1 + 1) = 16 bytes, and goes on with the
        // seersucker name. The product texts compared below show that the reader arrived there.
        b += good.mid(tablesAt + 8 * (gw + gf));
        TPlan plan;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(b, plan, header, &used), 0u);
        EXPECT_EQ(used, b.size());
        EXPECT_EQ(plan.positionTables[0].size(), size_t(n.warp));
        EXPECT_EQ(plan.positionTables[3].size(), size_t(n.weft));
        TPlan reference;
        ASSERT_EQ(LoadBlock(good, reference, header), 0u);
        EXPECT_EQ(plan.productTexts, reference.productTexts);
    }
}

TEST(PlanBlockVersions, CompressedBlockLengthsBeyondTheBlockAreRefused) {
    // The same block in packed form: each map a stored length, then bytes.
    const QByteArray raw = VersionBlock(260);
    const int mapsAt = 36 + 5 + 4 * 44 + 1 + (5 + 2 + 44 + 4 + 4 + 4 + 1) + 1;
    QByteArray packed = raw.left(mapsAt);
    // Each map has 5 x 4 x 2 = 40 bytes. They are plain bytes, not a zlib stream, and their stored
    // length equals the unpacked size; the first load below shows that the reader accepts this.
    packed += Bytes().i32(40).b + raw.mid(mapsAt, 40);
    packed += Bytes().i32(40).b + raw.mid(mapsAt + 40);
    const TMorvatFileHeader header = Header(260, 2, kCanvasW, kCanvasH);
    // Pattern blocks too need their lengths: 24 bytes each.
    const int patternAt = mapsAt + 8 + 80 + 8;
    // The lengths go in from front to back, so each offset has to count those already inserted:
    // the back pattern's length stands 4 + 24 bytes after the front's. The picture is searched for
    // afterwards for the same reason.
    packed.insert(patternAt, Bytes().i32(24).b);
    packed.insert(patternAt + 4 + 24, Bytes().i32(24).b);
    // ... and the seersucker picture (8 bytes).
    const qsizetype pictureAt = packed.indexOf(QByteArray("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
    ASSERT_GT(pictureAt, 0);
    packed.insert(pictureAt, Bytes().i32(8).b);
    {
        TPlan plan;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(packed, plan, header, &used), 0u);
        EXPECT_EQ(used, packed.size());
    }
    struct Case {
        const char* what;
        qsizetype at;
    };
    for (const Case c : {Case{"front map", mapsAt}, Case{"back map", mapsAt + 44},
                         Case{"front pattern", patternAt}, Case{"picture", pictureAt}}) {
        // The three lengths fail for different reasons: 2^31 is negative when taken as a signed
        // number, the block's own size is more than what is left, and 3 is neither the plain size
        // nor enough for a zlib stream with its header and checksum.
        for (int64_t length : {int64_t(1) << 31, int64_t(packed.size()), int64_t(3)}) {
            QByteArray b = packed;
            b.replace(c.at, 4, Bytes().i32(length).b);
            TPlan plan;
            EXPECT_EQ(LoadBlock(b, plan, header), kReadFailed) << c.what << " " << length;
        }
    }
}

TEST(PlanBlockVersions, CorruptStreamsAndCountsAreRefused) {
    const TMorvatFileHeader header = Header(270, 0, kCanvasW, kCanvasH);
    const QByteArray good = VersionBlock(270);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray memoCount = good;
    // The first memo list's count (two lines) made 60000.
    const QByteArray memo = Bytes().i16(2).text("a", false).b;
    // The count is searched for together with the first line "a", because a lone 2 would be found
    // in many places.
    const qsizetype memoAt = memoCount.indexOf(memo);
    ASSERT_GT(memoAt, 0);
    memoCount.replace(memoAt, 2, Bytes().i16(60000).b);
    QByteArray textLength = good;
    const QByteArray t0 = Bytes().text("t0", false).b;
    const qsizetype textAt = textLength.indexOf(t0);
    textLength.replace(textAt, 2, Bytes().i16(0xFFFF).b);
    for (const Case& c : {Case{"memo count beyond the block", memoCount},
                          Case{"text beyond the block", textLength}}) {
        TPlan plan;
        EXPECT_EQ(LoadBlock(c.bytes, plan, header), kReadFailed) << c.what;
    }
    // A damaged zlib stream.
    const TMorvatFileHeader packed = Header(270, 2);
    TestWindow window(32, 32);
    MakePlainDesign(*window.plan);
    QbRandom::Reset();
    ASSERT_TRUE(window.plan->MakeWeaving(&window.canvas, kWhite, 2, 160));
    QByteArray block = SaveBlock(*window.plan, packed);
    QBuffer arrangements;
    arrangements.open(QIODevice::WriteOnly);
    BinaryWriter out(arrangements);
    window.plan->yarnArrange->SaveToFile(out, 2);
    window.plan->textureArrange->SaveToFile(arrangements, kTextureFormatCurrent);
    // The first stream begins after the settings, the arrangements, the two flags and its own
    // 4-byte length. The byte changed next is the fourth of the stream, past the two header bytes,
    // and the exclusive or with 0x55 makes sure that it really changes.
    const qsizetype streamAt = qsizetype(36 + arrangements.pos() + 2 + 4);
    block[streamAt + 3] = char(block.at(streamAt + 3) ^ 0x55);
    TPlan plan;
    EXPECT_EQ(LoadBlock(block, plan, packed), kReadFailed);
}

// Only a 1 says that the weave arrangement or the maps follow.
TEST_F(PlanBlockTest, PresentAndWovenBytesOtherThanOneMeanLeftOut) {
    TPlan fresh;
    MakePlainDesign(fresh);
    fresh.textureArrange->HasArrangement = 0;
    // A text stored behind the flags. It reads back right just when the reader took neither flag
    // as a sign that more data follows.
    fresh.productTexts[3] = QStringLiteral("after the flags");
    const TMorvatFileHeader header = Header(270, 2);
    const QByteArray block = SaveBlock(fresh, header);
    QBuffer yarns;
    yarns.open(QIODevice::WriteOnly);
    BinaryWriter out(yarns);
    ASSERT_EQ(fresh.yarnArrange->SaveToFile(out, 2), 0u);
    // Without a weave arrangement the woven flag stands directly behind the present flag, which is
    // why both can be set at neighbouring offsets.
    const qsizetype presentAt = 36 + yarns.size();
    ASSERT_EQ(block.at(presentAt), 0);
    ASSERT_EQ(block.at(presentAt + 1), 0); // never woven
    for (uint8_t flag : {0, 2, 255}) {
        SCOPED_TRACE(flag);
        QByteArray bytes = block;
        bytes[presentAt] = char(flag);
        bytes[presentAt + 1] = char(flag);
        TPlan back;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(bytes, back, header, &used), 0u);
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(back.textureArrange->HasArrangement, 0);
        EXPECT_FALSE(back.frontMap || back.backMap || back.frontPattern);
        EXPECT_FALSE(back.IsWoven());
        EXPECT_EQ(back.productTexts[3], QStringLiteral("after the flags"));
    }
}

// The product data block is the sheet's alone: when it cannot be read the
// design still opens, with the sheet of a new plan.
TEST_F(PlanBlockTest, ADamagedProductDataBlockCostsOnlyTheSheet) {
    auto& sheet = *plan.productData;
    sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
    sheet.WarpArrange->Items = {{1, 2, 3, QStringLiteral("a")}, {4, 5, 6, QStringLiteral("b")}};
    sheet.WarpArrange->Repeats = {{0, 2, 2}};
    const TMorvatFileHeader header = Header(270, 2);
    const QByteArray block = SaveBlock(plan, header);
    const QByteArray product = ProductBytes(sheet);
    const qsizetype at = block.size() - product.size();
    ASSERT_EQ(block.mid(at), product);
    // The warp stripe table: item count, two items with one-unit labels,
    // one span, no nested spans; then the weft flag.
    const qsizetype tableAt = block.size() - 1 - (4 + 2 * 18 + 4 + 12 + 4);
    ASSERT_EQ(block.at(tableAt - 1), 1);
    const QByteArray newSheet = ProductBytes(TProductDataCtype());
    auto patched = [&](qsizetype offset, int32_t value) {
        QByteArray b = block;
        b.replace(offset, 4, Bytes().i32(value).b);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Wrong versions, early ends and counts that do not fit are all taken as damage to the sheet,
    // so the load succeeds with the rest of the plan intact. The offset 234 of the last case is
    // checked further down.
    const Case cases[] = {
        {"block version 111", patched(at, 111)},
        {"block version 99", patched(at, 99)},
        {"cut after its version", block.left(at + 4)},
        {"stripe table cut short", block.left(tableAt + 20)},
        {"stripe table of no items but a span", patched(tableAt, 0)},
        {"yarn line count beyond the block", patched(at + 234, 0x01000000)},
    };
    // What follows the block (a colour file's palettes) is not read from the
    // middle of a block whose end is unknown: the file is left at its end.
    for (const QByteArray& after : {QByteArray(), QByteArray("palettes")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QByteArray bytes = c.bytes + after;
            TPlan back;
            int64_t used = 0;
            ASSERT_EQ(LoadBlock(bytes, back, header, &used), 0u);
            EXPECT_EQ(used, bytes.size());
            ExpectSameStoredPlan(plan, back, false);
            EXPECT_EQ(ProductBytes(*back.productData), newSheet);
            EXPECT_FALSE(back.productData->WarpArrange);
        }
    }
    // The whole block reads, and leaves what follows it where it lies.
    {
        TPlan back;
        int64_t used = 0;
        ASSERT_EQ(LoadBlock(block + "palettes", back, header, &used), 0u);
        EXPECT_EQ(used, block.size());
        ExpectSameStoredPlan(plan, back, true);
    }
    // A stored Top or header list longer than the sheet's fails the read.
    // The header list follows the 23 blank Top texts, no Peg/Note texts and
    // the Draft text of 8 units; the warp yarn lines follow its 10 texts.
    const qsizetype headerAt = at + 8 + 23 * 6 + 4 + 4 + 2 * 8;
    ASSERT_EQ(block.mid(headerAt, 4), Bytes().i32(10).b);
    ASSERT_EQ(block.mid(at + 234, 4), Bytes().i32(0).b);
    // Unlike the damage above, these two counts, 24 instead of 23 and 11 instead of 10, make the
    // whole load fail and not just the sheet.
    for (const QByteArray& bytes : {patched(at + 4, 24), patched(headerAt, 11)}) {
        TPlan back;
        EXPECT_EQ(LoadBlock(bytes, back, header), kReadFailed);
    }

    // A whole design file with a damaged sheet opens with its canvas, maps
    // and arrangements.
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("sheetXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cloth.trl"));
    TMorvatFileHeader fileHeader = header;
    fileHeader.Canvas = window.canvasInfo;
    ASSERT_EQ(SaveDesignFile(path, *window.palette, fileHeader, window.canvas, plan), 0u);
    const QByteArray whole = ReadTestFile(path);
    // The plan block ends the file, so positions are counted back from the end. That spares
    // working out the length of the header, palette and canvas before it.
    const qsizetype fileAt = whole.size() - product.size();
    const qsizetype fileTableAt = whole.size() - (block.size() - tableAt);
    QByteArray badVersion = whole;
    badVersion.replace(fileAt, 4, Bytes().i32(111).b);
    for (const QByteArray& bytes : {badVersion, whole.left(fileTableAt + 20)}) {
        WriteTestFile(path, bytes);
        TPalette palette;
        TMorvatFileHeader read;
        TMorvatBitmap canvas;
        TPlan back;
        ASSERT_EQ(LoadDesignFile(path, palette, read, canvas, back), 0u);
        EXPECT_EQ(Pixels(canvas), Pixels(window.canvas));
        ExpectSameStoredPlan(plan, back, false);
        EXPECT_EQ(ProductBytes(*back.productData), newSheet);
    }
}

// ---------------------------------------------------------------------------
// Pattern fit

TEST_F(PlanBlockTest, StoredPatternsFitTheCanvasTheyWereWovenFor) {
    const TMorvatFileHeader header = Header(270, 2);
    const QByteArray block = SaveBlock(plan, header);
    TPlan back;
    ASSERT_EQ(LoadBlock(block, back, header), 0u);
    EXPECT_TRUE(back.CheckPatternSize(64, 64));
    // A canvas too small for the repeat asks for weaving again.
    TPlan other;
    ASSERT_EQ(LoadBlock(block, other, header), 0u);
    EXPECT_FALSE(other.CheckPatternSize(5, 5));
    // An old design always fits.
    other.oldFileFlag = 1;
    EXPECT_TRUE(other.CheckPatternSize(5, 5));
}

TEST_F(PlanBlockTest, AMissingOrDamagedDesignFileGivesTheReadersStatus) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("missXXXXXX")));
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    TPlan back;
    EXPECT_EQ(
        LoadDesignFile(dir.filePath(QStringLiteral("none.trl")), palette, header, canvas, back),
        0x40000101u);
    EXPECT_FALSE(canvas.HasPixels());
    // A whole file cut inside its plan block: the plan block reader's status.
    const QString path = dir.filePath(QStringLiteral("cut.trl"));
    {
        TMorvatFileHeader h = Header(270, 2);
        h.Canvas = window.canvasInfo;
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(SaveDesignFile(file, *window.palette, h, window.canvas, plan), 0u);
    }
    const QByteArray whole = ReadTestFile(path);
    // The 300 bytes reach back past the product data block. A cut within that block would cost
    // just the sheet, and the file would still open.
    WriteTestFile(path, whole.left(whole.size() - 300));
    EXPECT_EQ(LoadDesignFile(path, palette, header, canvas, back), kReadFailed);
    // A file written by a newer program.
    QByteArray newer = whole;
    // The version number is in bytes 2 and 3, low byte first: 271 is 0x010F, so 0x0F is followed
    // by 0x01.
    newer[2] = char(271 & 0xFF);
    newer[3] = char(271 >> 8);
    WriteTestFile(path, newer);
    TPlan other;
    EXPECT_EQ(LoadDesignFile(path, palette, header, canvas, other), kNewer);
}
