/*
 * Checks a colour palette of 256 entries and a list of colours chosen from it, both in memory and
 * through their stored forms. Most storage tests fill a palette, write it to a buffer or a
 * temporary file, read it into a second palette and compare entries and counters separately. Older
 * layouts are built byte by byte, since the tests read them without having a writer for each.
 * Damaged input is checked twice over: the status must be right, and the entries already in the
 * palette must survive.
 */
#include "Palettes.h"
#include "BinaryStream.h"
#include "IniFile.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The status for data that end too early or do not hold together. A file that does not exist gives
// 0x40000101 instead.
constexpr ErrorCode kReadFailed = 0x40000104;

// Collects in memory what the callback writes, so a test can cut, patch or join the bytes before
// reading them. A failed write is reported here, not by the caller.
QByteArray Written(const std::function<void(BinaryWriter&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(buffer);
    write(writer);
    EXPECT_TRUE(writer.ok());
    return buffer.data();
}

// Reads one block from memory in the given form. The optional pos receives where the reader
// stopped, which shows whether the block was used up exactly.
ErrorCode ReadBlock(TPalette& palette, const QByteArray& bytes, int form, int64_t* pos = nullptr) {
    QBuffer buffer;
    // The bytes go in before opening, because QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader reader(buffer);
    const ErrorCode code = palette.ReadFrom(reader, form);
    if (pos) *pos = reader.Pos();
    return code;
}

// A palette with something in every kind of field.
void Fill(TPalette& p) {
    for (int i = 0; i < 256; ++i)
        p.SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    // Entries 2 to 4 replace plain colours set by the loop, so these calls must come after it. The
    // Korean name makes sure that text outside Latin-1 survives storage.
    p.SetQBStandardColor(2, 25, 3, 10, 20, 30);
    p.SetUserColor(3, 7, 1, 40, 50, 60, QStringLiteral("My.ucl"), QStringLiteral("하늘"));
    p.GetColorData(4)->Tags.AddTag(100, 5, 1, "\x01\x02\x03\x04");
    // Raises the colour count from 2 to 41 as well; the round-trip tests and the expected file
    // header rely on 40 and 41.
    p.SetUseColor(40);
}

// Compares the entries only. Tests that care about the use colour and the colour count must check
// them separately.
bool SameEntries(const TPalette& a, const TPalette& b) {
    for (int i = 0; i < 256; ++i)
        if (!(*a.GetColorData(uint8_t(i)) == *b.GetColorData(uint8_t(i)))) return false;
    return true;
}

// Each test gets a fresh folder, which is deleted with the fixture, so file names can be reused
// between tests.
class PaletteFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// The use colour is the index of the last used entry, so the count must be at least one more.
// Raising it to 5 lifts the count to 6; lowering it to 3 leaves the count at 6.
TEST(PaletteTest, Counters) {
    TPalette p;
    EXPECT_EQ(p.GetUseColor(), 1);
    EXPECT_EQ(p.GetColorCount(), 2);
    p.SetUseColor(5);
    EXPECT_EQ(p.GetColorCount(), 6);
    p.SetUseColor(3);
    EXPECT_EQ(p.GetColorCount(), 6);
    p.SetUseColor(1000); // never beyond the last entry
    EXPECT_EQ(p.GetUseColor(), 255);
    EXPECT_EQ(p.GetColorCount(), 256);
    p.SetColorCount(60000);
    EXPECT_EQ(p.GetColorCount(), 256);

    // Each entry takes four bytes in the order blue, green, red, zero: (10, 20, 30) becomes 1e 14
    // 0a 00. The comparison needs the explicit length 8, because the bytes contain zeros.
    uint8_t quads[8] = {};
    p.SetNormal(1, 10, 20, 30);
    p.GetRGBQuads(quads, 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(quads), 8),
              QByteArray("\0\0\0\0\x1e\x14\x0a\0", 8));
    double h, l, s;
    // Entry 0 is black and has no hue; 999 stands in for it, outside the 0 to 360 range of real
    // hues.
    p.GetHLS(0, h, l, s);
    EXPECT_EQ(h, 999.0);
}

TEST(PaletteTest, BlockRoundTripsInBothWrittenForms) {
    TPalette original;
    Fill(original);
    const QByteArray two = Written([&](BinaryWriter& w) { EXPECT_EQ(original.WriteTo(w, 2), 0u); });
    TPalette back;
    int64_t pos = 0;
    ASSERT_EQ(ReadBlock(back, two, 2, &pos), 0u);
    // Stopping exactly at the end matters when more data follow the block in the same stream.
    EXPECT_EQ(pos, two.size());
    EXPECT_TRUE(SameEntries(original, back));
    EXPECT_EQ(back.GetUseColor(), 40);
    EXPECT_EQ(back.GetColorCount(), 41);

    const QByteArray one = Written([&](BinaryWriter& w) { EXPECT_EQ(original.WriteTo(w, 1), 0u); });
    TPalette old;
    // A value other than the default, so the check below can tell a kept use colour from a reset
    // one. The count does not stay at 8: reading form 1 sets it to 256.
    old.SetUseColor(7);
    ASSERT_EQ(ReadBlock(old, one, 1, &pos), 0u);
    EXPECT_EQ(pos, one.size());
    EXPECT_EQ(old.GetUseColor(), 7); // form 1 holds no counters
    EXPECT_EQ(old.GetColorCount(), 256);
    EXPECT_EQ(old.GetColorData(2)->Code, 25);
    EXPECT_EQ(old.GetColorData(3)->ColorName, QStringLiteral("하늘"));
    EXPECT_EQ(old.GetColorData(3)->Flags, kColorUser | kColorHasName | kColorHasFileName);
}

// A form 0 record has ten bytes: two 16-bit fields, two single bytes and a 32-bit colour. There
// are no counters, so 256 records make up the whole block.
TEST(PaletteTest, Form0Block) {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += Written([&](BinaryWriter& w) {
            w.U16(i == 9 ? 1 : 0);
            // Entry 9 alone has its first two fields set. Its 1020 comes back as code 167, so the
            // stored number is converted, not copied.
            w.U16(i == 9 ? 1020 : 0);
            w.U8(3);
            w.U8(0);
            w.U32(uint32_t(i) << 8);
        });
    TPalette p;
    ASSERT_EQ(ReadBlock(p, bytes, 0), 0u);
    EXPECT_EQ(p.GetColorData(200)->GetColorValue(), 200u << 8);
    EXPECT_EQ(p.GetColorData(9)->Kind(), 3);
    EXPECT_EQ(p.GetColorData(9)->Code, 167);
}

TEST(PaletteTest, HostileCountersAreClamped) {
    TPalette original;
    Fill(original);
    QByteArray bytes = Written([&](BinaryWriter& w) { original.WriteTo(w, 2); });
    // Both counters are 16-bit values at bytes 4 to 7 of a form 2 block. Values out of range are
    // brought down to 255 and 256, and the block is still accepted.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = char(0xFF); // use colour and count 65535
    TPalette p;
    ASSERT_EQ(ReadBlock(p, bytes, 2), 0u);
    EXPECT_EQ(p.GetUseColor(), 255);
    EXPECT_EQ(p.GetColorCount(), 256);
}

// Reading must not change the palette until the whole block has arrived. With form 2, a cut at 8
// leaves the counters complete but no entries, so even the counters may not be taken over early.
TEST(PaletteTest, TruncatedOrCorruptBlockLeavesPaletteAlone) {
    TPalette original;
    Fill(original);
    for (int form : {1, 2}) {
        const QByteArray bytes = Written([&](BinaryWriter& w) { original.WriteTo(w, form); });
        for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(8), qsizetype(100),
                              bytes.size() / 2, bytes.size() - 1}) {
            TPalette p;
            p.SetUseColor(9);
            p.SetNormal(5, 1, 2, 3);
            const TPalette before = p;
            EXPECT_EQ(ReadBlock(p, bytes.left(cut), form), kReadFailed) << form << " " << cut;
            EXPECT_TRUE(SameEntries(p, before));
            EXPECT_EQ(p.GetUseColor(), 9);
            EXPECT_EQ(p.GetColorCount(), 10);
        }
    }
}

TEST(PaletteTest, WriterReportsFailure) {
    // On Linux every write to this device fails as if the disk were full. Without Unbuffered,
    // QFile could hold the bytes back and the failure would show only at a later flush, after
    // WriteTo had returned.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    BinaryWriter w(full);
    TPalette p;
    EXPECT_EQ(p.WriteTo(w, 2), 0x40000105u);
}

// What is kept for a palette follows its identity, never its address: a
// palette made where a freed one lay is another palette, a copy is a palette
// of its own, and taking another palette's colours keeps the identity.
TEST(PaletteTest, IdentityEndsWithThePaletteAndIsNeverShared) {
    auto first = std::make_unique<TPalette>();
    first->SetNormal(5, 1, 2, 3);
    // Held weakly, so it does not keep the identity alive, yet its control block stays allocated.
    // No later palette can therefore get the same control block, even at the same address.
    const std::weak_ptr<const void> firstIdentity = first->Identity();
    const void* address = first.get();
    first.reset();
    EXPECT_TRUE(firstIdentity.expired());

    // Freed palettes' places are taken again until one lands on the old address.
    std::vector<std::unique_ptr<TPalette>> later;
    // The allocator need not hand out the old address again, so the search ends after 64 tries.
    // The palettes are kept in the vector, since freeing them would offer the same places over and
    // over.
    for (int i = 0; i < 64 && (later.empty() || later.back().get() != address); ++i)
        later.push_back(std::make_unique<TPalette>());
    for (const auto& palette : later) {
        // Two weak pointers have different owners when either one orders before the other. This
        // also works for an expired pointer, where comparing addresses would not.
        EXPECT_TRUE(firstIdentity.owner_before(palette->Identity()) ||
                    palette->Identity().owner_before(firstIdentity));
        EXPECT_FALSE(palette->Identity().expired());
    }

    TPalette original;
    original.SetNormal(7, 10, 20, 30);
    const TPalette copy = original;
    EXPECT_TRUE(*copy.GetColorData(7) == *original.GetColorData(7));
    EXPECT_TRUE(copy.Identity().owner_before(original.Identity()) ||
                original.Identity().owner_before(copy.Identity()));

    TPalette target;
    const std::weak_ptr<const void> targetIdentity = target.Identity();
    target = original;
    EXPECT_TRUE(*target.GetColorData(7) == *original.GetColorData(7));
    // Neither orders before the other, so assignment has kept the target's own identity while the
    // colours changed.
    EXPECT_FALSE(target.Identity().owner_before(targetIdentity) ||
                 targetIdentity.owner_before(target.Identity()));
}

TEST(PaletteTest, LegacyTableAndIndexes) {
    QByteArray table;
    for (int i = 0; i < 255; ++i)
        table += QByteArray::fromRawData("\x00\x3f\x00\x01\x00\x00\x00\x00", 8);
    TPalette p;
    p.SetFromLegacyTable(reinterpret_cast<const uint8_t*>(table.constData()), 100000); // cut to 255
    EXPECT_EQ(p.GetColorData(0)->GetColorValue(), 0u);
    EXPECT_EQ(p.GetColorData(255)->GetColorValue(), 0xFF0004u);
    // Old entry k goes to entry k + 1, and entry 0 is black. With two old entries, 1 and 2 come
    // from the table and the rest become greys of their own index, so entry 3 is 0x030303.
    p.SetFromLegacyTable(reinterpret_cast<const uint8_t*>(table.constData()), 2);
    EXPECT_EQ(p.GetColorData(2)->GetColorValue(), 0xFF0004u);
    EXPECT_EQ(p.GetColorData(3)->GetColorValue(), 0x030303u);

    p.SetFromLegacyTable(reinterpret_cast<const uint8_t*>(table.constData()), -7); // no old entries
    EXPECT_EQ(p.GetColorData(1)->GetColorValue(), 0x010101u);

    uint8_t pixels[] = {0, 1, 224, 254, 255};
    // Pixels move up by one to match the shifted table. 255 has no next value and stays, so 254
    // and 255 both end as 255.
    RaiseLegacyIndexes(pixels, 5);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(pixels), 5),
              QByteArray("\x01\x02\xe1\xff\xff", 5));
}

TEST_F(PaletteFileTest, SaveAndLoadGiveTheSamePalette) {
    TPalette original;
    Fill(original);
    ASSERT_EQ(original.SaveToFile(Path("a.fcr")), 0u);
    const QByteArray bytes = ReadTestFile(Path("a.fcr"));
    // After "CP" come three little-endian 16-bit numbers: version 112 (0x70), use colour 40 (0x28)
    // and colour count 41 (0x29).
    EXPECT_TRUE(bytes.startsWith(QByteArray("CP\x70\x00\x28\x00\x29\x00", 8)));
    TPalette back;
    ASSERT_EQ(back.LoadFromFile(Path("a.fcr")), 0u);
    EXPECT_TRUE(SameEntries(original, back));
    EXPECT_EQ(back.GetUseColor(), 40);
    EXPECT_EQ(back.GetColorCount(), 41);
}

TEST_F(PaletteFileTest, OlderVersions) {
    TPalette p;
    p.SetNormal(7, 1, 2, 3);
    p.SetUseColor(4);
    const TPalette before = p;
    // Version 111 with nothing after its header is accepted: entries and use colour stay, but the
    // count rises from 5 to 256.
    WriteTestFile(Path("v111.fcr"), QByteArray("CP\x6f\x00", 4));
    ASSERT_EQ(p.LoadFromFile(Path("v111.fcr")), 0u);
    EXPECT_TRUE(SameEntries(p, before));
    EXPECT_EQ(p.GetColorCount(), 256);
    EXPECT_EQ(p.GetUseColor(), 4);

    TPalette source;
    Fill(source);
    const QByteArray form1 = Written([&](BinaryWriter& w) { source.WriteTo(w, 1); });
    // Version 105 is a four-byte header followed directly by a form 1 block.
    WriteTestFile(Path("v105.fcr"), QByteArray("CP\x69\x00", 4) + form1);
    TPalette q;
    ASSERT_EQ(q.LoadFromFile(Path("v105.fcr")), 0u);
    EXPECT_EQ(q.GetColorData(3)->FileName, QStringLiteral("My.ucl"));

    // Version 100 is followed by 256 form 0 records. The colour bytes 05 06 07 00 are read with
    // the lowest first, giving 0x070605.
    QByteArray form0("CP\x64\x00", 4);
    for (int i = 0; i < 256; ++i)
        form0 += QByteArray(6, '\0') + QByteArray("\x05\x06\x07\x00", 4);
    ASSERT_EQ(q.LoadFromFile(Path("v100.fcr")), 0x40000101u); // not yet written
    WriteTestFile(Path("v100.fcr"), form0);
    ASSERT_EQ(q.LoadFromFile(Path("v100.fcr")), 0u);
    EXPECT_EQ(q.GetColorData(255)->GetColorValue(), 0x070605u);
}

// A file that does not start with "CP" is read as a bare table of 225 records of eight bytes, 1800
// bytes in all. Its entries land at 1 to 225, so old record 224 with red 32 is checked at 225, and
// greys follow from 226.
TEST_F(PaletteFileTest, HeaderlessTable) {
    QByteArray table;
    for (int i = 0; i < 225; ++i)
        table += Written([&](BinaryWriter& w) {
            w.U8(0);
            w.U8(uint8_t(i % 64));
            w.U8(0);
            w.U8(0);
            w.U32(0);
        });
    WriteTestFile(Path("old.fcr"), table);
    TPalette p;
    p.SetUseColor(12);
    ASSERT_EQ(p.LoadFromFile(Path("old.fcr")), 0u);
    EXPECT_EQ(p.GetColorData(0)->GetColorValue(), 0u);
    EXPECT_EQ(p.GetColorData(2)->R(), Widen6BitChannel(1));
    EXPECT_EQ(p.GetColorData(225)->R(), Widen6BitChannel(224 % 64));
    EXPECT_EQ(p.GetColorData(226)->GetColorValue(), 0xE2E2E2u);
    EXPECT_EQ(p.GetColorData(255)->GetColorValue(), 0xFFFFFFu);
    EXPECT_EQ(p.GetUseColor(), 12);
    EXPECT_EQ(p.GetColorCount(), 256);
}

TEST_F(PaletteFileTest, ShortAndCorruptFilesGiveTheReadStatus) {
    TPalette source;
    Fill(source);
    ASSERT_EQ(source.SaveToFile(Path("good.fcr")), 0u);
    const QByteArray good = ReadTestFile(Path("good.fcr"));
    // The first record's flags announce a colour name whose count runs past the end.
    const QByteArray hostile = good.left(8 + 5) + QByteArray("\x00\x10", 2) + good.mid(15, 46) +
                               QByteArray("\xff\xff", 2) + good.mid(61);
    // The list covers incomplete headers, a cut counter, cut entries, the overlong name count, a
    // headerless table one byte short of 1800, and a version 101 header without the entries it
    // needs.
    const QList<QByteArray> files = {QByteArray(),
                                     QByteArray("C"),
                                     QByteArray("CP"),
                                     QByteArray("CP\x70"),
                                     QByteArray("CP\x70\x00\x05", 5),
                                     good.left(good.size() - 1),
                                     good.left(1000),
                                     hostile,
                                     QByteArray(1799, '\0'),
                                     QByteArray("CP\x65\x00", 4)};
    for (qsizetype i = 0; i < files.size(); ++i) {
        WriteTestFile(Path("bad.fcr"), files[i]);
        TPalette p;
        p.SetUseColor(3);
        p.SetNormal(9, 1, 1, 1);
        const TPalette before = p;
        EXPECT_EQ(p.LoadFromFile(Path("bad.fcr")), kReadFailed) << i;
        EXPECT_TRUE(SameEntries(p, before)) << i;
        EXPECT_EQ(p.GetUseColor(), 3) << i;
        // The count was 4 before loading. Unlike ReadFrom, a failed LoadFromFile leaves it at 256,
        // although entries and use colour are untouched.
        EXPECT_EQ(p.GetColorCount(), 256) << i;
    }
}

// Saving does not create missing folders; it returns a status of its own and leaves no file
// behind.
TEST_F(PaletteFileTest, SaveFailuresAreReported) {
    TPalette p;
    EXPECT_EQ(p.SaveToFile(Path("no/such/folder/a.fcr")), 0x40000100u);
    EXPECT_FALSE(QFile::exists(Path("no/such/folder/a.fcr")));
}

// IndexOf leads from list position to palette index and PositionOf leads back; both use 255 for
// none. Duplicates and indexes outside 0 to 255 are refused without changing the list.
TEST(ChoiceColorTest, AddAndDelete) {
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette.SetNormal(uint8_t(i), uint8_t(i), 0, 0);
    TChoiceColor list;
    EXPECT_TRUE(list.AddColor(10, palette));
    EXPECT_TRUE(list.AddColor(20, palette));
    EXPECT_TRUE(list.AddColor(30, palette));
    EXPECT_FALSE(list.AddColor(20, palette));
    EXPECT_FALSE(list.AddColor(-1, palette));
    EXPECT_FALSE(list.AddColor(256, palette));
    EXPECT_EQ(list.Count, 3);

    EXPECT_TRUE(list.DeleteColor(10));
    EXPECT_FALSE(list.DeleteColor(10));
    EXPECT_FALSE(list.DeleteColor(300));
    EXPECT_EQ(list.Count, 2);
    // Deleting closes the gap: 20 and 30 move from positions 1 and 2 to 0 and 1, and PositionOf
    // must follow, or later deletions would hit the wrong item.
    EXPECT_EQ(list.IndexOf[0], 20);
    EXPECT_EQ(list.IndexOf[1], 30);
    EXPECT_EQ(list.IndexOf[2], 255);
    EXPECT_EQ(list.PositionOf[20], 0);
    EXPECT_EQ(list.PositionOf[30], 1);
    EXPECT_EQ(list.PositionOf[10], 255);
    EXPECT_EQ(list.Items[0]->R(), 20);

    // A full list: the 257th colour is refused, and the colour at position
    // 255 can still be deleted although its position is the "none" mark.
    list.Clear();
    // Adding from 255 downwards puts colour 0 at position 255. PositionOf alone then cannot tell
    // it from a colour that is not chosen, which is why IsChosen is asked.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(list.AddColor(255 - i, palette));
    EXPECT_FALSE(list.AddColor(0, palette));
    EXPECT_TRUE(list.IsChosen(0));
    EXPECT_TRUE(list.DeleteColor(0));
    EXPECT_FALSE(list.IsChosen(0));
    EXPECT_EQ(list.Count, 255);
    EXPECT_TRUE(list.AddColor(0, palette));
}

TEST_F(PaletteFileTest, ChosenColoursInAnIniSection) {
    TPalette palette;
    palette.SetUserColor(5, 12, 3, 0x12, 0x34, 0x56, QStringLiteral("Lib.ucl"),
                         QStringLiteral("봄"));
    palette.SetQBStandardColor(6, 40, 2, 1, 2, 3);
    TChoiceColor list;
    list.AddColor(6, palette);
    list.AddColor(5, palette);
    const QString ini = Path("c.ini");
    // Saving must clear old keys from its own section and leave the other section alone.
    WriteTestFile(ini, "[Chosen]\nStale=1\n[Other]\nKeep=1\n");
    ASSERT_EQ(list.SaveToFile(ini, "Chosen"), 0u);
    {
        const TIniFile file(ini);
        EXPECT_EQ(file.ReadString("Chosen", "Stale", "gone"), "gone");
        EXPECT_EQ(file.ReadInteger("Chosen", "RGB(1)", 0), 0x123456);
        // Code(n) holds the palette index of item n, here 6, and not the colour's own code, which
        // is 40.
        EXPECT_EQ(file.ReadInteger("Chosen", "Code(0)", 0), 6);
        EXPECT_EQ(file.ReadInteger("Other", "Keep", 0), 1);
    }
    TChoiceColor back;
    // The section is found although its name is written in lower case.
    back.LoadFromFile(ini, "chosen");
    ASSERT_EQ(back.Count, 2);
    EXPECT_EQ(back.Items[1]->Flags, kColorUser | kColorHasName | kColorHasFileName);
    EXPECT_EQ(back.Items[1]->ColorName, QStringLiteral("봄"));
    EXPECT_EQ(back.Items[1]->FileName, QStringLiteral("Lib.ucl"));
    EXPECT_EQ(back.Items[1]->Code, 12);
    EXPECT_EQ(back.Items[1]->GetColorValue(), 0x123456u);
    EXPECT_EQ(back.Items[0]->Kind(), 3);
    EXPECT_EQ(back.PositionOf[5], 1);
    EXPECT_EQ(back.PositionOf[6], 0);

    // An empty list leaves the section as it was.
    ASSERT_EQ(TChoiceColor().SaveToFile(ini, "Chosen"), 0u);
    EXPECT_EQ(TIniFile(ini).ReadInteger("Chosen", "Count", 0), 2);
}

TEST_F(PaletteFileTest, ChosenColoursFromOldOrHostileSections) {
    const QString ini = Path("h.ini");
    // Count is cut to 256, and items without keys still count. Codes 999 and -4 are no palette
    // indexes, so those items stay in the list with index 255.
    QByteArray text = "[S]\nCount=100000\nInfor(0)=147\nCode(0)=999\nInfor(1)=3\nCode(1)=-4\n"
                      "Infor(2)=3\nCode(2)=7\nInfor(3)=3\nCode(3)=7\n";
    WriteTestFile(ini, text);
    TChoiceColor list;
    list.LoadFromFile(ini, "S");
    EXPECT_EQ(list.Count, 256);
    // 147 is 0x93: the low digit 3 stays as the kind, and the upper bits 0x90 become 0xC000 in the
    // wider flags.
    EXPECT_EQ(list.Items[0]->Flags, 0xC003); // old flag byte 0x93
    EXPECT_EQ(list.IndexOf[0], 255);
    EXPECT_EQ(list.IndexOf[1], 255);
    EXPECT_EQ(list.PositionOf[7], 2); // the first of two items naming index 7
    // Only one of the two items naming index 7 goes, so the count falls by one.
    EXPECT_TRUE(list.DeleteColor(7));
    EXPECT_EQ(list.Count, 255);

    WriteTestFile(ini, "[S]\nCount=-3\n");
    // A negative count reads as an empty list, and loading replaces the 255 items still held from
    // before.
    list.LoadFromFile(ini, "S");
    EXPECT_EQ(list.Count, 0);
    list.LoadFromFile(Path("missing.ini"), "S");
    EXPECT_EQ(list.Count, 0);
}

} // namespace
