// Every kind of file the program writes, in every version it writes, read
// back by the program gives what was written: the parts that matter are
// compared, and the file written again from what was read holds the same
// bytes.
#include "BinaryStream.h"
#include "ColorFile.h"
#include "Configuration.h"
#include "DY_file.h"
#include "DesignFile.h"
#include "File.h"
#include "PantoneBook.h"
#include "PlanTestSupport.h"
#include "Productdatactype.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "UserColorLibrary.h"
#include "Yarn.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A colour with what a record can hold besides its RGB: a book place, a
// name and library file, tags (a PANTONE code among them), the protected bit.
TColorData RichColour(int i) {
    // The result depends on i alone, so a test can call this again with the same i to get the
    // expected colour. i % 4 picks the kind, and any four numbers in a row cover all kinds.
    TColorData c;
    switch (i % 4) {
    case 0:
        c.SetQBStandardColor(uint16_t(20 + i), uint8_t(i % 9), uint8_t(i), 40, 200);
        break;
    case 1:
        c.SetUserColor(uint16_t(i), 3, 250, uint8_t(i), 9, QStringLiteral("lib.ucl"),
                       QString::fromUtf8("빨강 %1").arg(i));
        break;
    // The braces are needed: without them the jump to default would pass over the initialisation
    // of code, which C++ does not allow.
    case 2: {
        c.SetNormal(uint8_t(i), 128, 0);
        c.Flags = ckPantoneLibrary;
        const QByteArray code = "PANTONE 18-" + QByteArray::number(1000 + i);
        // The count is one more than the text's length, so the closing zero byte belongs to the
        // tag.
        c.Tags.AddTag(kTagPantoneCode, 2, uint32_t(code.size() + 1), code.constData());
        break;
    }
    default:
        c.SetNormal(1, 2, uint8_t(i));
        c.Flags |= kColorProtected;
        // The data contain zero bytes, so their length cannot be found as for a text; it has to
        // follow from the type and count given before them.
        c.Tags.AddTag(7, 4, 2, "\1\0\0\0\2\0\0\0");
        c.Tags.AddTag(9, 3, 1, "\x32\0");
    }
    return c;
}

// A two-ply yarn whose colours are rich ones, with shares and segments.
std::unique_ptr<TYarnData> RichYarn() {
    auto yarn = MakeYarn(6, 4, 4, 4.0, {});
    yarn->Name = QString::fromUtf8("실 yarn");
    yarn->CountSystem = kIndirectCountSystem;
    yarn->Infor.PlyCount = 2;
    // The colours belong to the two plies, so the yarn itself keeps none. PlyCount and the number
    // of children have to agree.
    yarn->Infor.Colors.clear();
    yarn->Infor.Children.resize(2);
    for (int k = 0; k < 2; ++k) {
        TYarnInfor& child = yarn->Infor.Children[size_t(k)];
        child.YarnType = uint8_t(k == 0 ? ytMelange : ytRainbow);
        child.CountValue = 60;
        child.Colors = {RichColour(4 * k), RichColour(4 * k + 1), RichColour(4 * k + 2),
                        RichColour(4 * k + 3)};
        // Each pair begins with the index of one of the ply's four colours. 0x132 does not fit in
        // one byte, so a file that kept only the low byte would give back 0x32 and be noticed.
        child.Pairs = {{0, 0x32}, {1, 0x132}, {2, 10}, {3, 8}};
    }
    // The low three bits run from 1 to 7 and are never 0; the bits above run from 0 to 7, as many
    // values as the two plies have colours. For i = 10 the byte is (2 << 3) + 1 + 3 = 20.
    for (size_t i = 0; i < yarn->Pixels.size(); ++i)
        yarn->Pixels[i] = uint8_t(((i % 8) << 3) + 1 + i % 7);
    // Called once the plies are complete, because MakeYarn was given no colours and the grades are
    // to come from those of the plies.
    yarn->BuildGradeColors();
    return yarn;
}

std::vector<uint8_t> StoredRows(const TMorvatBitmap& bitmap) {
    std::vector<uint8_t> out;
    // Only the bytes that the width needs are taken from each row, so anything after them in
    // memory has no part in the comparison. Going through ScanLine makes the result independent of
    // how the rows are ordered in memory.
    const int bytes = bitmap.RectRowLength(bitmap.Width);
    for (int y = 0; y < bitmap.Height; ++y)
        out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bytes);
    return out;
}

void ExpectSamePalette(const TPalette& a, const TPalette& b) {
    EXPECT_EQ(a.GetUseColor(), b.GetUseColor());
    // The index is an int and is narrowed only for the call: a uint8_t counter could not get past
    // 255 to end a loop over 256 entries.
    for (int i = 0; i < TPalette::kEntryCount; ++i)
        EXPECT_TRUE(*a.GetColorData(uint8_t(i)) == *b.GetColorData(uint8_t(i))) << i;
}

// One kind of file in one version: write writes it at a path from the
// test's objects; reread reads it back, compares and writes what it read at
// the same path.
struct Writer {
    // The name is shown with each failure, which is the only way to tell the writers apart inside
    // the one test that runs them.
    std::string what;
    // Both functions return void because the ASSERT macros leave by a plain return. They hold a
    // pointer to the fixture where they need its objects, so a Writer must not outlive the test
    // that made it.
    std::function<void(const QString&)> write;
    std::function<void(const QString&)> reread;
};

// A woven design of three yarns (one of them rich), rich palette entries, a
// seersucker picture and product data, in a window of 64 x 48 dots.
class FileWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        MakePlainDesign(plan);
        SetSlot(plan, 2, RichYarn());
        TYarnChoice& rich = plan.yarnArrange->Slots[2];
        // One entry for each grade of the yarn, so the table fits the yarn it is used with. It is
        // stored at index 5, away from the start, so that a reader has to restore the index and
        // not just the number of colourways.
        TGradeColorTable colourway(size_t(rich.Yarn->GradeCount()));
        for (size_t i = 0; i < colourway.size(); ++i)
            colourway[i].SetColor(RichColour(int(i) + 3), 0x32 + int(i));
        rich.Colorways[5] = std::move(colourway);
        // The slot, its colourway, the count and the rows must all be in place before MakeWeaving,
        // which works from them. Warp and weft both use the rich yarn, with colourways 5 and 0.
        plan.yarnArrange->YarnCount = 3;
        plan.yarnArrange->Rows[0].push_back(Row(MakeYarnCode(2, 5), 3, 30));
        plan.yarnArrange->Rows[1].push_back(Row(MakeYarnCode(2, 0), 2, 20));
        QbRandom::Reset();
        ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
        plan.DrawFront(&window.canvas, 160);
        // The same resolution the weaving and the front were made with; DesignHeader copies it
        // into the files.
        window.canvasInfo.DPI = 160;
        // 38 entries in a row, so each kind of RichColour occurs at least nine times. Entries 0
        // and 1 keep what the window gave them.
        for (int i = 2; i < 40; ++i) {
            *window.palette->GetColorData(uint8_t(i)) = RichColour(i);
        }
        window.palette->SetUseColor(40);
        plan.productTexts[2] = QString::fromUtf8("경사 40");
        plan.productData->DraftText = QStringLiteral("2(1, 2) ");
        // A failed ASSERT in a helper only leaves the helper; the macro makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(AddSeersucker(plan));
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The header is built anew on each call from the window's present canvas data, and only the
    // version differs between callers.
    TMorvatFileHeader DesignHeader(uint16_t version) const {
        TMorvatFileHeader header;
        header.Version = QbVersion('P', 'T', version);
        header.Canvas = window.canvasInfo;
        header.BitsPerPixel = 16;
        header.Packing = 2;
        return header;
    }

    Writer Design(uint16_t version) {
        return {"design " + std::to_string(version),
                [this, version](const QString& path) {
                    // Nothing is saved when Design is called; the lambda saves when the test runs
                    // it. version is captured by value because the parameter is gone by then.
                    ASSERT_EQ(SaveDesignFile(path, *window.palette, DesignHeader(version),
                                             window.canvas, plan),
                              0u);
                },
                [this, version](const QString& path) {
                    TPalette palette;
                    TMorvatFileHeader header;
                    TMorvatBitmap canvas;
                    canvas.SetBottomUp(true);
                    TPlan read;
                    ASSERT_EQ(LoadDesignFile(path, palette, header, canvas, read), 0u);
                    EXPECT_EQ(header.Version.Number, version);
                    // Files of version 250 are not held to an equal palette. What was read from
                    // them must still give the same bytes when written again.
                    if (version >= 270) ExpectSamePalette(palette, *window.palette);
                    EXPECT_EQ(Pixels(canvas), Pixels(window.canvas));
                    EXPECT_EQ(read.yarnArrange->Rows, plan.yarnArrange->Rows);
                    // Colourway 5 must come back at its own index, since the warp row names it by
                    // that index in its yarn code.
                    ASSERT_TRUE(read.yarnArrange->Slots[2].HasColorway(5));
                    // Saved with the header that was read, so the second file gets its version
                    // from the first file and not from the test.
                    ASSERT_EQ(SaveDesignFile(path, palette, header, canvas, read), 0u);
                }};
    }

    Writer ColourFile() {
        return {"colour file",
                [this](const QString& path) {
                    // Kept in the fixture because LoadColorFile does not hand the thumbnail back;
                    // the second save needs the same one to reach the same bytes.
                    thumbnail_ = std::make_unique<TMorvatBitmap>();
                    ASSERT_EQ(MakeColorFileThumbnail(*thumbnail_, {&window.canvas, &window.canvas,
                                                                   &window.canvas, &window.canvas}),
                              0u);
                    // Two of the four palettes are changed, each in its own way, so palettes read
                    // back in the wrong order would not compare equal. The changes stay in ways_
                    // as the expected values, so this function has to run before the other one.
                    ways_[1].SetUserColor(9, 1, 2, 3, 4, 5, QStringLiteral("w.ucl"),
                                          QStringLiteral("way"));
                    *ways_[3].GetColorData(200) = RichColour(2);
                    ASSERT_EQ(SaveColorFile(path, *window.palette, DesignHeader(270), window.canvas,
                                            plan, *thumbnail_,
                                            {&ways_[0], &ways_[1], &ways_[2], &ways_[3]}),
                              0u);
                },
                [this](const QString& path) {
                    TPalette palette, ways[4];
                    TMorvatFileHeader header;
                    TMorvatBitmap canvas;
                    // Set before loading, as the load fills the bitmap.
                    canvas.SetBottomUp(true);
                    TPlan read;
                    ASSERT_EQ(LoadColorFile(path, palette, header, canvas, read,
                                            {&ways[0], &ways[1], &ways[2], &ways[3]}),
                              0u);
                    ExpectSamePalette(palette, *window.palette);
                    for (int k = 0; k < 4; ++k)
                        ExpectSamePalette(ways[k], ways_[k]);
                    ASSERT_EQ(SaveColorFile(path, palette, header, canvas, read, *thumbnail_,
                                            {&ways[0], &ways[1], &ways[2], &ways[3]}),
                              0u);
                }};
    }

    // The program reads no loom file: what is read back is its text, a count
    // and one line per pick.
    Writer LoomFile() {
        return {"DY loom file",
                [this](const QString& path) {
                    // ExportDYFile takes a folder and a name, so the path is cut to its file name;
                    // path must therefore lie directly in dir_.
                    ASSERT_EQ(ExportDYFile(plan, dir_.path(), QFileInfo(path).fileName()), 0u);
                },
                [this](const QString& path) {
                    const QByteArray text = ReadTestFile(path);
                    QList<QByteArray> lines = text.split('\r');
                    // The last line ends with CR, so the split leaves an empty piece that has to
                    // go before the lines are counted.
                    ASSERT_TRUE(lines.takeLast().isEmpty());
                    ASSERT_FALSE(lines.isEmpty());
                    const int count = lines.takeFirst().toInt();
                    EXPECT_EQ(count, lines.size());
                    for (const QByteArray& line : lines)
                        EXPECT_EQ(line.count(','), 2) << line.constData();
                    // The second export starts from the plan again, as there is no object read
                    // from the file. Equal bytes show here that exporting leaves the plan
                    // unchanged in what it writes.
                    ASSERT_EQ(ExportDYFile(plan, dir_.path(), QFileInfo(path).fileName()), 0u);
                }};
    }

    Writer PaletteFile() {
        return {"palette file",
                [this](const QString& path) { ASSERT_EQ(window.palette->SaveToFile(path), 0u); },
                [this](const QString& path) {
                    // A fresh palette, so an entry the load missed would keep its initial colour
                    // and fail against the rich ones.
                    TPalette read;
                    ASSERT_EQ(read.LoadFromFile(path), 0u);
                    ExpectSamePalette(read, *window.palette);
                    ASSERT_EQ(read.SaveToFile(path), 0u);
                }};
    }

    Writer YarnFile() {
        return {"yarn file",
                [this](const QString& path) {
                    ASSERT_EQ(plan.yarnArrange->Slots[2].Yarn->SaveToFile(path), 0u);
                },
                [this](const QString& path) {
                    TYarnData read;
                    ASSERT_EQ(read.LoadFromFile(path), 0u);
                    const TYarnData& yarn = *plan.yarnArrange->Slots[2].Yarn;
                    // The colours are compared ply by ply, because the yarn's own list was cleared
                    // in RichYarn.
                    for (int k = 0; k < 2; ++k)
                        EXPECT_TRUE(read.Infor.Children[size_t(k)].Colors ==
                                    yarn.Infor.Children[size_t(k)].Colors);
                    EXPECT_EQ(read.Pixels, yarn.Pixels);
                    ASSERT_EQ(read.SaveToFile(path), 0u);
                }};
    }

    Writer WeaveGroup() {
        return {"weave group",
                [](const QString& path) {
                    TTextureItem group(path, QStringLiteral("4"));
                    // One weave is made without shafts and one with three. The fill loops go by
                    // the sizes that Create has set, so they hold for both.
                    for (int shafts : {0, 3}) {
                        auto weave = std::make_unique<TVorBitData>();
                        ASSERT_TRUE(
                            weave->Create(QString::fromUtf8("능직 %1").arg(shafts), 4, 3, shafts));
                        for (size_t i = 0; i < weave->Cells.size(); ++i)
                            weave->Cells[i] = uint8_t(i % 3 == 0);
                        for (size_t i = 0; i < weave->LiftPlan.size(); ++i)
                            weave->LiftPlan[i] = uint8_t(i % 2);
                        group.Textures.push_back(std::move(weave));
                    }
                    // SaveToFile takes no path: the group uses the one it was built with, and
                    // after loading the one it was loaded from.
                    ASSERT_EQ(group.SaveToFile(), 0u);
                },
                [](const QString& path) {
                    TTextureItem group;
                    ASSERT_TRUE(group.LoadFromFile(path));
                    ASSERT_EQ(group.Textures.size(), 2u);
                    EXPECT_EQ(group.Textures[1]->ShaftCount, 3);
                    ASSERT_EQ(group.SaveToFile(), 0u);
                }};
    }

    // Pictures of 300 x 70 pixels: tiles of 256 from version 300, the
    // last ones cut.
    Writer Picture(int kind, uint16_t version, int bits) {
        const std::string what = "picture of kind " + std::to_string(kind) + ", version " +
                                 std::to_string(version) + ", " + std::to_string(bits) + " bits";
        return {what,
                [this, kind, version, bits](const QString& path) {
                    // The picture and its tag stay in the fixture as the expected values, and each
                    // picture writer replaces them. A write must therefore be followed by its own
                    // reread before the next picture is written.
                    picture_ = std::make_unique<TMorvatBitmap>();
                    ASSERT_TRUE(picture_->Create(300, 70, uint16_t(bits), nullptr));
                    // The byte changes with both x and y, so shifted or exchanged tiles show up.
                    // It wraps at 256: x = 40, y = 1 gives 293, stored as 37. The loop counts
                    // bytes, not pixels, which at 24 bits is three for each pixel.
                    for (int y = 0; y < 70; ++y)
                        for (int x = 0; x < picture_->RectRowLength(300); ++x)
                            picture_->ScanLine(y)[x] = uint8_t(x * 7 + y * 13);
                    pictureTag_ = std::make_unique<TMorvatBitmap>();
                    MakeMorvatTag(*pictureTag_, *picture_, QRect(0, 0, 300, 70));
                    TMorvatFileHeader header;
                    header.Version = QbVersion('P', 'T', version);
                    header.Canvas = window.canvasInfo;
                    // The canvas copied from the window is 64 x 48; its size has to become that of
                    // the picture before the header is saved.
                    SetCanvasInfo(header.Canvas, cstUserDefined, 300, 70);
                    header.BitsPerPixel = uint16_t(bits);
                    header.Packing = 2;
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    ASSERT_TRUE(SaveToMorvatFile(file, *window.palette, header, *pictureTag_,
                                                 *picture_, kind));
                },
                [this, kind](const QString& path) {
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    TPalette palette;
                    TMorvatFileHeader header;
                    TMorvatBitmap read;
                    ASSERT_EQ(LoadFromMorvatFile(file, palette, header, read, kind), 0u);
                    // Closed before the path is opened again for writing, which cuts the file to
                    // nothing.
                    file.close();
                    EXPECT_EQ(StoredRows(read), StoredRows(*picture_));
                    QFile again(path);
                    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
                    // The tag is the one from the first write, since the load returns only the
                    // picture, the palette and the header.
                    ASSERT_TRUE(SaveToMorvatFile(again, palette, header, *pictureTag_, read, kind));
                }};
    }

    Writer PantoneBook() {
        return {"PANTONE book",
                [](const QString& path) {
                    std::vector<TColorData> records;
                    for (int i = 0; i < 9; ++i)
                        records.push_back(RichColour(i));
                    ASSERT_TRUE(WritePantoneBook(path, records));
                },
                [](const QString& path) {
                    TPantoneBookFile book;
                    ASSERT_TRUE(book.Open(path));
                    // Count is known once the book is open; the records are then read one after
                    // another from the start.
                    std::vector<TColorData> records(size_t(book.Count));
                    for (TColorData& record : records)
                        ASSERT_TRUE(book.Read(record));
                    // The book has to let go of the file before a new one is written at the same
                    // path.
                    book.Close();
                    // Ends the function if the number is wrong, so that the loop below cannot
                    // index past the end.
                    ASSERT_EQ(records.size(), 9u);
                    for (int i = 0; i < 9; ++i)
                        EXPECT_TRUE(records[size_t(i)] == RichColour(i)) << i;
                    ASSERT_TRUE(WritePantoneBook(path, records));
                }};
    }

    Writer UserLibrary() {
        return {"user colour library",
                [](const QString& path) {
                    TUserColorList colours;
                    for (int i = 0; i < 9; ++i)
                        colours.push_back(RichColour(i));
                    ASSERT_EQ(SaveUserColorLibrary(path, colours), 0u);
                },
                [](const QString& path) {
                    TUserColorList colours;
                    ASSERT_EQ(LoadUserColorLibrary(path, colours), 0u);
                    ASSERT_EQ(colours.size(), 9u);
                    for (int i = 0; i < 9; ++i) {
                        // Colour value and tags are compared one by one here, not the whole record
                        // as for the book; the comparison of bytes covers what else the library
                        // stores.
                        EXPECT_EQ(colours[size_t(i)].GetColorValue(),
                                  RichColour(i).GetColorValue());
                        EXPECT_TRUE(colours[size_t(i)].Tags == RichColour(i).Tags) << i;
                    }
                    ASSERT_EQ(SaveUserColorLibrary(path, colours), 0u);
                }};
    }

    Writer ProductData() {
        return {"product data",
                [this](const QString& path) {
                    // This is the plan's own sheet, so the texts stay changed for the rest of the
                    // test. A writer placed after this one would save them with the design too.
                    TProductDataCtype& sheet = *plan.productData;
                    for (int i = 0; i < 23; ++i)
                        sheet.TopTexts[i] = QString::fromUtf8("값 %1").arg(i);
                    sheet.WarpTotal = 130;
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    BinaryWriter out(file);
                    ASSERT_EQ(sheet.SaveToFile(out), 0u);
                },
                [this](const QString& path) {
                    TProductDataCtype sheet;
                    {
                        // The inner block closes the file before it is opened for writing. Nothing
                        // may remain after the load, so the reader has to take exactly as many
                        // bytes as the writer put out.
                        QFile file(path);
                        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                        BinaryReader in(file);
                        ASSERT_EQ(sheet.LoadFromFile(in), 0u);
                        EXPECT_EQ(in.Remaining(), 0);
                    }
                    EXPECT_EQ(sheet.TopTexts, plan.productData->TopTexts);
                    EXPECT_EQ(sheet.DraftText, plan.productData->DraftText);
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    BinaryWriter out(file);
                    ASSERT_EQ(sheet.SaveToFile(out), 0u);
                }};
    }

    TestWindow window{64, 48};
    // Bound to window's plan, so window must be declared before it.
    TPlan& plan = *window.plan;
    TPalette ways_[4];
    std::unique_ptr<TMorvatBitmap> thumbnail_, picture_, pictureTag_;
    QTemporaryDir dir_{JoinPath(TempDir, QStringLiteral("writersXXXXXX"))};
};

} // namespace

TEST_F(FileWritersTest, EveryWriterReadsBackAsWritten) {
    // Building the list only makes closures; no file exists until the loop calls them. A new kind
    // of file needs a function returning a Writer and an entry here.
    const Writer writers[] = {
        Design(270),
        Design(250),
        ColourFile(),
        LoomFile(),
        PaletteFile(),
        YarnFile(),
        WeaveGroup(),
        Picture(mfkPicture256, kPagePictureVersion, 8),
        Picture(mfkPictureFull, kPagePictureVersion, 24),
        Picture(mfkPicture256, 303, 8),
        Picture(mfkPictureFull, 303, 24),
        Picture(mfkAfterProcess, kPagePictureVersion, 8),
        Picture(mfkAfterProcess, 303, 8),
        PantoneBook(),
        UserLibrary(),
        ProductData(),
    };
    int n = 0;
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        // Each writer gets a name of its own, file0, file1 and so on, so none can read what
        // another one left.
        const QString path = Path(QStringLiteral("file%1").arg(n++));
        // A fatal failure in one writer ends the whole test, and the writers after it are not run.
        ASSERT_NO_FATAL_FAILURE(writer.write(path));
        // The first file's bytes are taken now, because reread writes over the same path. A reread
        // that did not save would make the comparison pass for nothing, which is why each one
        // asserts that its save succeeded.
        const QByteArray written = ReadTestFile(path);
        ASSERT_FALSE(written.isEmpty());
        ASSERT_NO_FATAL_FAILURE(writer.reread(path));
        // Compared inside EXPECT_TRUE, so a failure prints the writer's name and not the contents
        // of two binary files.
        EXPECT_TRUE(ReadTestFile(path) == written);
    }
}
