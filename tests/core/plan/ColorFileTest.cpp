/*
 * Checks colour files, which hold one woven design together with four palettes, its colourways.
 * The fixture weaves a plain design, gives four palettes and four pictures values that tell them
 * apart, and makes the thumbnail from the pictures; Save then writes design, thumbnail and
 * palettes through SaveColorFile. The tests read the result back whole with LoadColorFile, or in
 * steps with LoadDesignFile and raw bytes. ReadColorwayPalettes is also tested alone, as the
 * header's version decides which form it expects. Refused loads and saves are checked for what
 * they must leave untouched.
 */
#include "ColorFile.h"

#include "BinaryStream.h"
#include "Configuration.h"
#include "DesignFile.h"
#include "File.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

// Its three channels are equal, so the value reads the same as a COLORREF and as 0x00RRGGBB.
constexpr uint32_t kWhite = 0xFFFFFF;

// A header of the current form, version 270. The tests use packing 0 and 2, and the test of the
// older form lowers the version itself.
TMorvatFileHeader ColorHeader(const CanvasInfo& canvas, int packing) {
    TMorvatFileHeader h;
    h.Version = QbVersion('P', 'T', 270);
    h.Canvas = canvas;
    h.BitsPerPixel = 16;
    h.Packing = uint8_t(packing);
    return h;
}

// ways and shown hold pointers to the fixture's own palettes and pictures, so a test can exchange
// or clear a single entry to cause a failure.
class ColorFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlainDesign(plan);
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
        // Comes after MakeWeaving, since it draws the woven design; the same canvas is later
        // stored by Save.
        plan.DrawFront(&window.canvas, 160);
        window.canvasInfo.DPI = 160;
        // Fill colours are COLORREFs: red, green, blue, black.
        const uint32_t shades[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
        for (int k = 0; k < 4; ++k) {
            // The palettes differ in entry 7 and in the use colour, so a wrong order shows. For k
            // = 2, entry 7 is red 2, green 12, blue 22 and the use colour is 32.
            palettes[k].SetNormal(7, uint8_t(k), uint8_t(10 + k), uint8_t(20 + k));
            palettes[k].SetUseColor(uint16_t(30 + k));
            ASSERT_TRUE(pictures[k].Create(40, 50, 16, nullptr));
            pictures[k].FillRect(shades[k], QRect(0, 0, 40, 50));
            ways[size_t(k)] = &palettes[k];
            shown[size_t(k)] = &pictures[k];
        }
        // Needs the four entries of shown, so it has to follow the loop.
        ASSERT_EQ(MakeColorFileThumbnail(thumbnail, shown), 0u);
        path = dir.filePath(QStringLiteral("ways.trc"));
    }

    // Takes the fixture's members as they are at the time of the call, so what a test changes in
    // ways or plan beforehand goes into the save.
    ErrorCode Save(const QString& to, int packing = 2) {
        return SaveColorFile(to, *window.palette, ColorHeader(window.canvasInfo, packing),
                             window.canvas, plan, thumbnail, ways);
    }

    TestWindow window{64, 64};
    // Refers into window, which has to be declared first because members are initialised in the
    // order of their declaration.
    TPlan& plan = *window.plan;
    TPalette palettes[4];
    TMorvatBitmap pictures[4];
    TColorwayPalettes ways{};
    TColorwayPictures shown{};
    TMorvatBitmap thumbnail;
    QTemporaryDir dir{JoinPath(TempDir, QStringLiteral("trcXXXXXX"))};
    QString path;
};

// Pixel of a 24-bit thumbnail as 0x00RRGGBB, row from the top.
uint32_t Thumb(const TMorvatBitmap& t, int x, int y) {
    // A bottom-up bitmap stores its lowest row first: with a height of 100, row 0 from the top is
    // stored row 99.
    const int stored = t.BottomUp ? t.Height - 1 - y : y;
    const uint8_t* p = t.ScanLine(stored) + 3 * x;
    // The three bytes of a pixel are stored as blue, green, red.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

} // namespace

TEST_F(ColorFileTest, TheThumbnailShowsTheFourColourwaysInItsQuadrants) {
    // Pictures of 40 x 50, two side by side and two above each other, give 80 x 100.
    ASSERT_EQ(thumbnail.Width, 80);
    ASSERT_EQ(thumbnail.Height, 100);
    ASSERT_EQ(thumbnail.BitsPerPixel, 24);
    // Picture 0 is top left, 1 top right, 2 bottom left and 3 bottom right. The COLORREF 0x0000FF
    // of picture 0 is red and so appears here as 0xFF0000.
    EXPECT_EQ(Thumb(thumbnail, 0, 0), 0xFF0000u);
    EXPECT_EQ(Thumb(thumbnail, 79, 0), 0x00FF00u);
    EXPECT_EQ(Thumb(thumbnail, 0, 99), 0x0000FFu);
    EXPECT_EQ(Thumb(thumbnail, 79, 99), 0u);
    // The cross covers columns 38 to 41 and rows 48 to 51. This is the last pixel of picture 0
    // before it, and (42, 52) below is the first of picture 3 behind it.
    EXPECT_EQ(Thumb(thumbnail, 37, 47), 0xFF0000u);
    // A white cross four pixels wide between them.
    for (int x : {38, 41}) EXPECT_EQ(Thumb(thumbnail, x, 10), kWhite) << x;
    for (int y : {48, 51}) EXPECT_EQ(Thumb(thumbnail, 10, y), kWhite) << y;
    EXPECT_EQ(Thumb(thumbnail, 42, 52), 0u);
    TMorvatBitmap empty, none;
    // One picture that was never created is enough for the thumbnail to be refused.
    shown[2] = &empty;
    EXPECT_EQ(MakeColorFileThumbnail(none, shown), 0x40000011u);
}

TEST_F(ColorFileTest, AColourFileReadsBackWithItsDesignAndFourColourways) {
    for (int packing : {0, 2}) {
        ASSERT_EQ(Save(path, packing), 0u) << packing;
        // New objects in each round, so nothing read with packing 0 can pass for a result of
        // packing 2.
        TPalette palette, back[4];
        TMorvatFileHeader header;
        TMorvatBitmap canvas;
        TPlan read;
        ASSERT_EQ(LoadColorFile(path, palette, header, canvas, read,
                                {&back[0], &back[1], &back[2], &back[3]}),
                  0u);
        EXPECT_EQ(header.Version.Number, 270);
        EXPECT_EQ(header.Packing, packing);
        EXPECT_EQ(Pixels(canvas), Pixels(window.canvas));
        EXPECT_TRUE(read.IsWoven());
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(back[k].GetColorData(7)->GetColorValue(), palettes[k].GetColorData(7)->GetColorValue()) << k;
            EXPECT_EQ(back[k].GetUseColor(), 30 + k);
        }
        // The thumbnail of the file is the quadrant picture.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TFileInfor entry;
        entry.Thumbnail = std::make_unique<QImage>();
        ASSERT_EQ(LoadFromMorvatTag(file, entry, mfkColor), 0u);
        // The mask removes the alpha byte that QImage::pixel returns above the colour. (79, 99)
        // lies in the black picture 3 and (39, 10) in the cross.
        EXPECT_EQ(entry.Thumbnail->pixel(79, 99) & 0xFFFFFF, 0u);
        EXPECT_EQ(entry.Thumbnail->pixel(39, 10) & 0xFFFFFF, kWhite);
    }
}

TEST_F(ColorFileTest, TheColourwaysFollowThePlanBlockAsFourPaletteBlocks) {
    ASSERT_EQ(Save(path), 0u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    TPlan read;
    // Reads to the end of the plan block and leaves the file position there, so the readAll below
    // starts at the first colourway.
    ASSERT_EQ(LoadDesignFile(file, mfkColor, palette, header, canvas, read), 0u);
    // Independent of the palette reader: the first block's header by hand.
    const QByteArray rest = file.readAll();
    ASSERT_GT(rest.size(), 8);
    // Values are stored low byte first. The casts keep bytes above 0x7F from turning negative
    // where char is signed.
    EXPECT_EQ(uint8_t(rest[0]) | uint8_t(rest[1]) << 8, 112);
    // 30 is the use colour given to palettes[0], so the first colourway comes first.
    EXPECT_EQ(uint8_t(rest[4]) | uint8_t(rest[5]) << 8, 30);
    // Header bytes: 'P', 'T', 270, packing at 18.
    file.seek(0);
    const QByteArray head = file.read(32);
    EXPECT_EQ(head.left(2), QByteArray("PT"));
    // 270 is 0x010E, stored as 0E 01.
    EXPECT_EQ(uint8_t(head[2]) | uint8_t(head[3]) << 8, 270);
    EXPECT_EQ(head[18], 2);
    // The 13 bytes after the packing byte fill the header up to 32 and are zero.
    EXPECT_EQ(head.mid(19), QByteArray(13, 0));
}

TEST_F(ColorFileTest, OlderFilesKeepTheirColourwaysAsBareRecords) {
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    BinaryWriter writer(buffer);
    for (const TPalette& p : palettes) ASSERT_EQ(p.WriteTo(writer, 1), 0u);
    TMorvatFileHeader old = ColorHeader(window.canvasInfo, 2);
    old.Version = QbVersion('P', 'T', 260);
    TPalette back[4];
    buffer.seek(0);
    ASSERT_EQ(ReadColorwayPalettes(buffer, old, {&back[0], &back[1], &back[2], &back[3]}), 0u);
    // The four records are used up exactly, with no byte left over.
    EXPECT_EQ(buffer.pos(), buffer.size());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(back[k].GetColorData(7)->GetColorValue(),
                  palettes[k].GetColorData(7)->GetColorValue());
    // The same bytes are too short for the current form: refused, nothing changed.
    buffer.seek(0);
    TPalette kept[4];
    // A marker colour: if it is still 0x090909 after the refusal, the palette was not overwritten.
    kept[0].SetNormal(7, 9, 9, 9);
    EXPECT_EQ(ReadColorwayPalettes(buffer, ColorHeader(window.canvasInfo, 2),
                                   {&kept[0], &kept[1], &kept[2], &kept[3]}),
              0x40000104u);
    EXPECT_EQ(kept[0].GetColorData(7)->GetColorValue(), 0x090909u);
}

TEST_F(ColorFileTest, TruncatedAndCorruptColourFilesAreRefused) {
    ASSERT_EQ(Save(path), 0u);
    const QByteArray whole = ReadTestFile(path);
    const QString cut = dir.filePath(QStringLiteral("cut.trc"));
    QByteArray corrupt = whole;
    corrupt[2] = char(0x7F); // a version this program does not know
    corrupt[3] = char(0x7F);
    // The cut at 20 bytes falls inside the 32-byte header and the one at 132 lies 100 bytes behind
    // it. Removing a single byte damages only the very end of the file.
    std::vector<QByteArray> bad = {whole.left(0), whole.left(20), whole.left(32 + 100),
                                   whole.left(whole.size() / 2), whole.left(whole.size() - 1),
                                   whole.left(whole.size() - 900), corrupt};
    for (const QByteArray& bytes : bad) {
        WriteTestFile(cut, bytes);
        TPalette palette, back[4];
        // The marker sits in the last colourway, the one that the shortest cut reaches.
        back[3].SetNormal(7, 1, 1, 1);
        TMorvatFileHeader header;
        TMorvatBitmap canvas;
        TPlan read;
        EXPECT_NE(LoadColorFile(cut, palette, header, canvas, read,
                                {&back[0], &back[1], &back[2], &back[3]}),
                  0u)
            << bytes.size();
        EXPECT_EQ(back[3].GetColorData(7)->GetColorValue(), 0x010101u) << bytes.size();
    }
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    TPlan read;
    // For a file that does not exist the exact code is checked, not just that loading fails.
    EXPECT_EQ(LoadColorFile(dir.filePath(QStringLiteral("none.trc")), palette, header, canvas, read,
                            ways),
              0x40000101u);
}

TEST_F(ColorFileTest, AFailedSaveLeavesTheOldFileAndNoCutOne) {
    WriteTestFile(path, "precious");
    // A colourway missing: nothing may be half written.
    ways[3] = nullptr;
    EXPECT_EQ(Save(path), 0x40000105u);
    EXPECT_EQ(ReadTestFile(path), "precious");
    // Only the old file may be in the folder, so no temporary file is left behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ways.trc")});
    // A plan block that cannot be written.
    ways[3] = &palettes[3];
    // With the fourth palette back in place, the memo of 70000 characters is the only cause of
    // failure left.
    plan.productMemo1.append(QString(70000, QLatin1Char('x')));
    EXPECT_NE(Save(path), 0u);
    EXPECT_EQ(ReadTestFile(path), "precious");
    // The target folder does not exist, so the save has to report an error.
    EXPECT_NE(Save(dir.filePath(QStringLiteral("no/such/ways.trc"))), 0u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no/such/ways.trc"))));
}

// The comparison is case-sensitive, and any other ending is kept with .trc added behind it, so
// a.trl becomes a.trl.trc.
TEST(ColorFileNameTest, OnlyAnExactTrcEndingIsKept) {
    EXPECT_EQ(ColorFileName(QStringLiteral("a.trc")), QStringLiteral("a.trc"));
    EXPECT_EQ(ColorFileName(QStringLiteral("a.TRC")), QStringLiteral("a.TRC.trc"));
    EXPECT_EQ(ColorFileName(QStringLiteral("a.trl")), QStringLiteral("a.trl.trc"));
    EXPECT_EQ(ColorFileName(QStringLiteral("a")), QStringLiteral("a.trc"));
}
