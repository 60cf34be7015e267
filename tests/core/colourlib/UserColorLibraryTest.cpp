/*
 * Checks loading, saving, creating and searching user colour libraries, and the verification of
 * palette colours that refer to them. Old files are assembled byte by byte with OldRecord and
 * Int32, because saving produces version 501 only; current files come from SaveUserColorLibrary
 * itself. The first number of a file decides its layout: 501 is a version with the count behind
 * it, while smaller numbers are the count of an old file. Each test works in its own temporary
 * folder, so paths and search results depend only on what that test wrote.
 */
#include "UserColorLibrary.h"
#include "BinaryStream.h"
#include "Palettes.h"
#include "TempFileTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TColorData Named(const QString& name, uint8_t r, uint8_t g, uint8_t b) {
    TColorData c;
    c.SetUserColor(0, 0, r, g, b, std::nullopt, name);
    return c;
}

// One record of the old layout: 22-byte name, Infor, code, number, B G R x,
// and for kind 6 the two 50-byte texts.
QByteArray OldRecord(const QByteArray& name, uint32_t infor, uint16_t code, uint8_t number,
                     uint8_t r, uint8_t g, uint8_t b, const QByteArray& pantone = {},
                     const QByteArray& book = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(buffer);
    QByteArray field = name.left(22);
    // Pads short names with zeros. A name of 22 characters fills the field and leaves no
    // terminator, a case the old-record test uses.
    field.resize(22, '\0');
    w.Bytes(field);
    w.U32(infor);
    w.U16(code);
    w.U8(number);
    w.U8(b);
    w.U8(g);
    w.U8(r);
    w.U8(0xEE);
    // The low four bits of Infor are the kind. A record takes 22 + 4 + 2 + 1 + 4 = 33 bytes, and
    // one of kind 6 takes 133.
    if ((infor & 15) == 6) {
        QByteArray p = pantone, k = book;
        p.resize(50, '\0');
        k.resize(50, '\0');
        w.Bytes(p);
        w.Bytes(k);
    }
    return bytes;
}

QByteArray Int32(int32_t v) {
    QByteArray b(4, '\0');
    // Copies the number in the byte order of the host, so the expected bytes match the files on
    // little-endian machines.
    std::memcpy(b.data(), &v, 4);
    return b;
}

class UserColorLibraryTest : public TempFileTest {};

TEST_F(UserColorLibraryTest, EmptyLibrariesAndVersions) {
    // The list starts with a colour in it, so that the checks below prove that loading clears it.
    TUserColorList colors{Named("x", 1, 2, 3)};
    EXPECT_EQ(LoadUserColorLibrary(Write("a.ucl", Int32(0)), colors), 0);
    EXPECT_TRUE(colors.empty());
    EXPECT_EQ(LoadUserColorLibrary(Write("b.ucl", Int32(501) + Int32(0)), colors), 0);
    EXPECT_TRUE(colors.empty());
    colors = {Named("x", 1, 2, 3)};
    // A version above 501 is refused with its own code, and the list is emptied all the same.
    EXPECT_EQ(LoadUserColorLibrary(Write("c.ucl", Int32(502) + Int32(0)), colors), kUclNewerVersion);
    EXPECT_TRUE(colors.empty());
    EXPECT_EQ(LoadUserColorLibrary(dir.filePath("none.ucl"), colors), kUclOpenFailed);
}

// The old 33-byte records: kinds and marks from Infor, the PANTONE texts as tags.
TEST_F(UserColorLibraryTest, OldRecordsWithKindsAndMarks) {
    // Infor 0x10 is kind 0 with the user mark. 0x96 is kind 6 with bits 0x10 and 0x80 set and
    // loads as a protected user colour. 3 is a bare kind without the user mark.
    const QByteArray file = Int32(4) + OldRecord("Sand", 0x10, 0, 0, 200, 180, 150) +
                            OldRecord("Deep Tone", 0x96, 12, 3, 10, 20, 30, "XC 123", "My Book") +
                            OldRecord("Std", 3, 77, 2, 1, 2, 3) +
                            OldRecord("ABCDEFGHIJKLMNOPQRSTUV", 0x10, 0, 0, 0, 0, 0);
    TUserColorList colors;
    ASSERT_EQ(LoadUserColorLibrary(Write("old.ucl", file), colors), 0);
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[0].Kind(), 0);
    EXPECT_TRUE(colors[0].Flags & kColorUser);
    EXPECT_EQ(colors[0].R(), 200);
    EXPECT_EQ(colors[0].B(), 150);
    EXPECT_EQ(colors[0].ColorName, "Sand");
    // An old record holds no library path, and loading does not add one.
    EXPECT_FALSE(colors[0].FileName);

    EXPECT_EQ(colors[1].Kind(), ckPantoneLibrary);
    EXPECT_TRUE(colors[1].Flags & kColorUser);
    EXPECT_TRUE(colors[1].IsProtected());
    EXPECT_EQ(colors[1].Code, 12);
    EXPECT_EQ(colors[1].Number, 3);
    // The tag keeps the 6 characters and one terminating zero; the rest of the 50-byte field is
    // dropped.
    EXPECT_EQ(*colors[1].Tags.GetTagData(kTagPantoneCode), QByteArray("XC 123", 7));
    EXPECT_EQ(*colors[1].Tags.GetTagData(104), QByteArray("My Book", 8));

    EXPECT_EQ(colors[2].Kind(), ckQBStandard);
    EXPECT_FALSE(colors[2].Flags & kColorUser);
    // All 22 characters must arrive, without reading on into the Infor bytes behind them.
    EXPECT_EQ(colors[3].ColorName, "ABCDEFGHIJKLMNOPQRSTUV");
}

// Load, save, reload: the old file becomes version 501 with names and the path.
TEST_F(UserColorLibraryTest, OldLibrarySavedBecomesCurrent) {
    const QString path = Write("round.ucl", Int32(2) + OldRecord("Sand", 0x10, 0, 0, 200, 180, 150) +
                                                OldRecord("Deep", 0x96, 1, 1, 1, 2, 3, "A1", "B"));
    TUserColorList colors;
    ASSERT_EQ(LoadUserColorLibrary(path, colors), 0);
    ASSERT_EQ(SaveUserColorLibrary(path, colors), 0);
    // The first eight bytes are now the version and the count, where the old file had the count
    // alone.
    EXPECT_EQ(Bytes(path).left(8), Int32(501) + Int32(2));
    TUserColorList again;
    ASSERT_EQ(LoadUserColorLibrary(path, again), 0);
    ASSERT_EQ(again.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(again[i], colors[i]);
        EXPECT_EQ(again[i].FileName, path);
    }
    EXPECT_EQ(again[0].ColorName, "Sand");
    EXPECT_EQ(*again[1].Tags.GetTagData(kTagPantoneCode), QByteArray("A1", 3));

    // Saved over a longer file, it reads back exactly its own records.
    TUserColorList one{Named("Only", 9, 9, 9)};
    ASSERT_EQ(SaveUserColorLibrary(path, one), 0);
    ASSERT_EQ(LoadUserColorLibrary(path, again), 0);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].ColorName, "Only");
    // No colours: the file stays as it was.
    const QByteArray kept = Bytes(path);
    TUserColorList none;
    // Saving an empty list reports success without writing, so a library cannot be emptied this
    // way.
    EXPECT_EQ(SaveUserColorLibrary(path, none), 0);
    EXPECT_EQ(Bytes(path), kept);
}

// Every cut of a good file, and counts beyond the file, fail cleanly.
TEST_F(UserColorLibraryTest, TruncatedAndCorruptFilesLeaveAnEmptyLibrary) {
    TUserColorList two{Named("One", 1, 1, 1), Named("Two", 2, 2, 2)};
    const QString good = dir.filePath("good.ucl");
    ASSERT_EQ(SaveUserColorLibrary(good, two), 0);
    const QByteArray bytes = Bytes(good);
    // Starts at 1 and stops one byte short of the full size, so each proper prefix is tried: cuts
    // inside the version, the count and both records.
    for (int cut = 1; cut < bytes.size(); ++cut) {
        TUserColorList colors{Named("x", 1, 2, 3)};
        const ErrorCode code = LoadUserColorLibrary(Write("cut.ucl", bytes.left(cut)), colors);
        EXPECT_NE(code, 0) << cut;
        EXPECT_TRUE(colors.empty()) << cut;
    }
    // One plain record and one of kind 6, so that cuts also fall inside the two 50-byte texts. The
    // file has 4 + 33 + 133 = 170 bytes.
    const QByteArray old = Int32(2) + OldRecord("A", 0x10, 0, 0, 1, 1, 1) +
                           OldRecord("P", 0x16, 0, 0, 1, 1, 1, "c", "b");
    for (int cut = 1; cut < old.size(); ++cut) {
        TUserColorList colors;
        EXPECT_EQ(LoadUserColorLibrary(Write("oldcut.ucl", old.left(cut)), colors),
                  kUclReadFailed)
            << cut;
    }
    TUserColorList colors;
    EXPECT_EQ(LoadUserColorLibrary(Write("huge.ucl", Int32(501) + Int32(0x7FFFFFFF)), colors),
              kUclReadFailed);
    EXPECT_EQ(LoadUserColorLibrary(Write("neg.ucl", Int32(501) + Int32(-5)), colors),
              kUclReadFailed);
    // 500 is still taken as the count of an old file, and there are no records behind it.
    EXPECT_EQ(LoadUserColorLibrary(Write("oldhuge.ucl", Int32(500)), colors), kUclReadFailed);
}

TEST_F(UserColorLibraryTest, NewLibraryIsRefusedOverAnExistingFile) {
    EXPECT_EQ(NewUserColorLibraryPath(dir.path(), "Mine"), dir.filePath("Mine.ucl"));
    EXPECT_EQ(NewUserColorLibraryPath(dir.path() + "/", "Mine.ucl"), dir.filePath("Mine.ucl"));
    // Only the lower-case extension is recognised, so ".UCL" counts as part of the name and ".ucl"
    // is added.
    EXPECT_EQ(NewUserColorLibraryPath(dir.path(), "Mine.UCL"), dir.filePath("Mine.UCL.ucl"));
    const QString path = NewUserColorLibraryPath(dir.path(), "Mine");
    ASSERT_EQ(CreateEmptyUserColorLibrary(path), 0);
    // A new library is just a count of zero, that is, an empty file in the old layout.
    EXPECT_EQ(Bytes(path), Int32(0));
    TUserColorList one{Named("Kept", 1, 1, 1)};
    ASSERT_EQ(SaveUserColorLibrary(path, one), 0);
    const QByteArray kept = Bytes(path);
    // Creating refuses an existing file and leaves its bytes alone, whereas the save above may
    // write over one.
    EXPECT_EQ(CreateEmptyUserColorLibrary(path), kUclFileExists);
    EXPECT_EQ(Bytes(path), kept);
    EXPECT_EQ(PathNameReturn("/a/b", "c.ucl"), PathNameReturn("/a/b/", "c.ucl"));
}

// Name search and nearest search over a folder tree, ties to the first met.
TEST_F(UserColorLibraryTest, SearchesAcrossLibraries) {
    QDir(dir.path()).mkpath("sub");
    TUserColorList a{Named("Moss", 40, 80, 40), Named("Sky", 100, 150, 250)};
    TUserColorList b{Named("sky", 10, 10, 10), Named("Twin", 104, 150, 250)};
    ASSERT_EQ(SaveUserColorLibrary(dir.filePath("a.ucl"), a), 0);
    ASSERT_EQ(SaveUserColorLibrary(dir.filePath("sub/b.ucl"), b), 0);
    Write("c.UCL", {});
    QStringList walked;
    WalkUserColorLibraries(dir.path(), true, [&](const QString& p) {
        walked << QFileInfo(p).fileName();
        return true;
    });
    // c.UCL is passed over because of its capitals. The folder's own file comes before the one in
    // the subfolder, and the tie below depends on this order.
    EXPECT_EQ(walked, (QStringList{"a.ucl", "b.ucl"}));
    walked.clear();
    WalkUserColorLibraries(dir.path(), false, [&](const QString& p) {
        walked << QFileInfo(p).fileName();
        return true;
    });
    EXPECT_EQ(walked, QStringList{"a.ucl"});

    EXPECT_EQ(FindColorName(a, "SKY"), 1);
    EXPECT_EQ(FindColorName(a, "none"), -1);
    // (101,150,250): a's Sky is 1 off, b's Twin 3 off: Sky wins;
    // (102,150,250) is equally far from both: the first met wins.
    for (uint32_t rgb : {0x6596FAu, 0x6696FAu}) {
        // One finder is carried through all libraries of a search and holds the best match so far;
        // each colour needs a fresh one.
        tagFinderData finder;
        WalkUserColorLibraries(dir.path(), true, [&](const QString& p) {
            TUserColorList colors;
            if (LoadUserColorLibrary(p, colors) == 0) FindNearestUserColor(colors, rgb, p, finder);
            return true;
        });
        // Sky and Twin both have index 1 in their lists, so only the file name tells which of them
        // won.
        EXPECT_EQ(finder.BestIndex, 1);
        EXPECT_EQ(QFileInfo(finder.BestFile).fileName(), "a.ucl");
    }
    // "Moss" is in the list once, in other letter case: the name is refused with 2 as last
    // argument and accepted with 1.
    EXPECT_FALSE(IsNameUnique(a, "moss", 2));
    EXPECT_TRUE(IsNameUnique(a, "moss", 1));
    EXPECT_TRUE(IsNameUnique({}, "x", 1));
}

// A user colour whose library is gone becomes a plain colour of the same RGB.
TEST_F(UserColorLibraryTest, VerificationDropsColoursOfMissingLibraries) {
    // This library exists but is empty. Entry 3 still stays a user colour, so the file's existence
    // decides and not whether the colour is in it.
    const QString there = Write("there.ucl", Int32(0));
    TPalette palette;
    palette.SetUserColor(3, 5, 6, 10, 20, 30, there, QString("Kept"));
    palette.SetUserColor(4, 5, 6, 40, 50, 60, dir.filePath("gone.ucl"), QString("Lost"));
    // No file name at all is treated like a missing library. Entry 253 has none either but stays
    // as it is, so the result is 2, for entries 4 and 5.
    palette.SetUserColor(5, 0, 0, 70, 80, 90, std::nullopt, QString("NoFile"));
    palette.SetUserColor(253, 0, 0, 1, 2, 3, std::nullopt, QString("High"));
    EXPECT_EQ(VerifyUserColorFiles(palette), 2);
    EXPECT_TRUE(palette.GetColorData(3)->Flags & kColorUser);
    for (uint8_t i : {4, 5}) {
        const TColorData* e = palette.GetColorData(i);
        // Both the user mark and the kind bits must be gone, along with the name and path, while
        // the RGB values stay.
        EXPECT_EQ(e->Flags & (kColorUser | kColorKindMask), 0);
        EXPECT_FALSE(e->ColorName);
        EXPECT_FALSE(e->FileName);
    }
    EXPECT_EQ(palette.GetColorData(4)->R(), 40);
    EXPECT_EQ(palette.GetColorData(4)->B(), 60);
    EXPECT_TRUE(palette.GetColorData(253)->Flags & kColorUser);
}

} // namespace
