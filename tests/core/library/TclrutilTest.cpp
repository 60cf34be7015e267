/*
 * Checks colour records in their stored forms 0, 1 and 2, the search for the nearest colour, and
 * the conversions between colour models and packings. Records are written through Written into
 * memory and read back through ReadRecord, whose end position shows whether exactly the stored
 * bytes were used. Old forms must turn into present kinds and codes, and damaged records must fail
 * without touching their target. The HLS conversions are compared with values from a python3
 * process, which must be installed, and the 15-bit packing with Qt's own conversion.
 */
#include "Tclrutil.h"
#include "BinaryStream.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the given function on a writer over memory and returns a copy of the bytes. The writer must
// end without an error, so tests of failing writes set up their own buffer.
QByteArray Written(const std::function<void(BinaryWriter&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(buffer);
    write(writer);
    EXPECT_TRUE(writer.ok());
    return buffer.data();
}

// Reads one record of a form from bytes; returns the position after it.
struct ReadResult {
    bool ok = false;
    int64_t pos = 0;
};
// The reader starts at 0, so the returned position is also the number of bytes that the record
// took.
ReadResult ReadRecord(const QByteArray& bytes, TColorData& record, int form) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader reader(buffer);
    const bool ok = record.ReadFrom(reader, form);
    return {ok, reader.Pos()};
}

// Lays out a form 0 record of 10 bytes by hand: flags, code, number, a zero byte and the colour
// value. The tests of old kinds need it to store values as given, without going through a writer
// of records.
QByteArray Form0(uint16_t flags, uint16_t code, uint8_t number, uint32_t colorValue) {
    return Written([&](BinaryWriter& w) {
        w.U16(flags);
        w.U16(code);
        w.U8(number);
        w.U8(0);
        w.U32(colorValue);
    });
}

// A record with its optional parts filled: both texts, reserved fields, a value and two tags, so
// that a field lost in a round trip shows. The setter goes first because setters may reset other
// fields, as SetNormal does with Reserved0.
TColorData FullRecord() {
    TColorData c;
    c.SetUserColor(321, 7, 10, 20, 30, QStringLiteral("Lib/나의색.ucl"), QStringLiteral("Rose"));
    c.Reserved0 = 9;
    c.Reserved1 = 8;
    c.Reserved2[1] = 0x1234;
    c.Values[3] = 0.5;
    const uint32_t longs[2] = {1, 0xDEADBEEF};
    // The third argument counts elements, not bytes: two of 4 bytes each here, and in the next tag
    // four characters, the closing zero included.
    c.Tags.AddTag(100, 4, 2, longs);
    c.Tags.AddTag(101, 2, 4, "abc");
    return c;
}

// Runs python3 with a script that reads stdin and prints one line per input line.
QStringList Python(const QString& script, const QString& input) {
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    // If python3 does not start, the function goes on and returns no lines; the callers' check of
    // the line count then stops them.
    EXPECT_TRUE(process.waitForStarted(10000)) << "python3 is needed for reference values";
    process.write(input.toUtf8());
    // Ends the script's input. Without it the loop over stdin would wait for more and the process
    // would not finish.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Dropping empty parts removes the one after the last newline, so the number of lines can
    // equal the number of inputs.
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(ColorDataTest, NewRecordAndSetters) {
    TColorData c;
    EXPECT_EQ(c.Flags, 0);
    EXPECT_EQ(c.Code, 0);
    EXPECT_EQ(c.GetColorValue(), 0u);
    EXPECT_FALSE(c.ColorName || c.FileName);
    EXPECT_TRUE(c.Tags.IsEmpty());
    // 999 marks a value that has not been set.
    for (double v : c.Values)
        EXPECT_EQ(v, 999.0);

    c.Flags = kColorProtected | 5;
    c.Reserved0 = 3;
    c.SetNormal(1, 2, 3);
    EXPECT_EQ(c.Flags, kColorProtected); // kind 0, protected bit kept
    EXPECT_EQ(c.Reserved0, 0);
    // The colour value has red in the high byte, a COLORREF has it in the low one.
    EXPECT_EQ(c.GetColorValue(), 0x010203u);
    EXPECT_EQ(c.GetCOLORREF(), 0x030201u);
    EXPECT_EQ(c.Values[0], 1.0);
    // SetNormal fills the values for red, green and blue; the fourth goes back to or stays at the
    // unset mark.
    EXPECT_EQ(c.Values[3], 999.0);

    c.SetUserColor(4, 5, 6, 7, 8, QStringLiteral("f"), std::nullopt);
    // The setter derives the text flags from what it is given: a file name but no colour name
    // here, so only kColorHasFileName is set.
    EXPECT_EQ(c.Flags, kColorProtected | kColorUser | kColorHasFileName);
    EXPECT_EQ(c.FileName, QStringLiteral("f"));
    c.SetQBTextileColor(1001, 2, 1, 1, 1); // drops the texts
    EXPECT_EQ(c.Flags, kColorProtected | ckQBTextile);
    EXPECT_FALSE(c.FileName);

    TColorData copy;
    copy.AssignPantoneColor(FullRecord());
    // The source is a user colour, yet the copy becomes kind 6; texts and tags come along.
    EXPECT_EQ(copy.Kind(), 6);
    EXPECT_EQ(copy.ColorName, QStringLiteral("Rose"));
    EXPECT_EQ(copy.Tags.Count(), 2);
    EXPECT_EQ(copy.Tags.GetTagType(101), 2);
    EXPECT_EQ(*copy.Tags.GetTagData(101), QByteArray("abc", 4));
    copy.Tags.RemoveTag(100);
    // A missing tag gives a null pointer, which callers must test before reading the data.
    EXPECT_EQ(copy.Tags.GetTagData(100), nullptr);
}

// The old byte keeps the kind in its low four bits, and higher bits move up: 0x13 gives 0x4003 and
// 0x93 gives 0xC003. 128 alone sets both upper bits, although 0x10 is not in it.
TEST(ColorDataTest, SetInforTellsOldFlagBytes) {
    const struct {
        uint32_t in;
        uint16_t flags;
    } cases[] = {{0, 0}, {3, 3}, {15, 15}, {0x13, 0x4003}, {0x93, 0xC003}, {128, 0xC000}};
    for (const auto& c : cases) {
        TColorData d;
        d.SetInfor(c.in);
        EXPECT_EQ(d.Flags, c.flags) << c.in;
    }
}

// Kinds 1 and 2 are turned into 3 and 4 while reading, and their codes are renumbered: kind 1 has
// no single offset (11 becomes 20, but 14 stays), while code 5 of kind 2 becomes 1005. Kind 5
// keeps its code 11, and the protected bit survives the change.
TEST(ColorDataTest, LegacyKindsBecomeBookKinds) {
    const struct {
        uint16_t flags, code;
        uint16_t kind, newCode;
    } cases[] = {{1, 11, 3, 20},  {1, 20, 3, 23},      {1, 1020, 3, 167}, {1, 14, 3, 14},
                 {2, 5, 4, 1005}, {0x8001, 11, 3, 20}, {5, 11, 5, 11}};
    for (const auto& c : cases) {
        TColorData d;
        ASSERT_TRUE(ReadRecord(Form0(c.flags, c.code, 4, 0x112233), d, 0).ok);
        EXPECT_EQ(d.Kind(), c.kind) << c.flags << "/" << c.code;
        EXPECT_EQ(d.Code, c.newCode) << c.flags << "/" << c.code;
        EXPECT_EQ(d.Flags & kColorProtected, c.flags & kColorProtected);
        EXPECT_EQ(d.Number, 4);
        EXPECT_EQ(d.GetColorValue(), 0x112233u);
    }
}

TEST(ColorDataTest, OldPaletteEntry) {
    // Kind first, then red, green and blue of 6 bits, the code from the fifth byte and the number
    // in the seventh. The last byte leaves no trace in the fields checked.
    const uint8_t entry[8] = {1, 63, 32, 0, 11, 0, 9, 0xAA};
    TColorData d;
    // A name left over from earlier use must not survive the new entry.
    d.ColorName = QStringLiteral("gone");
    d.SetFromLegacyEntry(entry);
    EXPECT_EQ(d.Kind(), 3);
    EXPECT_EQ(d.Code, 20);
    EXPECT_EQ(d.Number, 9);
    // A component v widens to 4v + v / 16, so 32 gives 128 + 2 and 63 gives 252 + 3.
    EXPECT_EQ(d.GetColorValue(), 0xFF8200u); // 63 -> 255, 32 -> 130, 0 -> 0
    EXPECT_FALSE(d.ColorName);
    // Kind 7 is not taken over: flags and code end as 0 in spite of the stored 11, while the
    // colour is still used.
    const uint8_t other[8] = {7, 1, 2, 3, 11, 0, 9, 0};
    d.SetFromLegacyEntry(other);
    EXPECT_EQ(d.Flags, 0);
    EXPECT_EQ(d.Code, 0);
    EXPECT_EQ(d.GetColorValue(), 0x04080Cu);
}

TEST(ColorDataTest, Form2RoundTripAndSize) {
    const TColorData original = FullRecord();
    const QByteArray bytes = Written([&](BinaryWriter& w) { EXPECT_TRUE(original.WriteTo(w, 2)); });
    TColorData back;
    const ReadResult r = ReadRecord(bytes, back, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pos, bytes.size());
    EXPECT_TRUE(back == original);

    // A three-character name stores n = 4 and 8 bytes; skipping moves over the
    // same bytes as reading.
    TColorData named;
    named.SetNormal(1, 2, 3);
    named.ColorName = QStringLiteral("Red");
    // Assigning the text directly leaves the flags alone, so the name's flag has to be set by
    // hand.
    named.Flags |= kColorHasName;
    const QByteArray two = Written([&](BinaryWriter& w) {
        named.WriteTo(w, 2);
        // Written as form 7 but skipped below as form 2, which works only if both take the same
        // number of bytes.
        original.WriteTo(w, 7);
    });
    // The part before the name takes 53 bytes, so the count of the name starts here.
    EXPECT_EQ(static_cast<uint8_t>(two[53]), 4);
    QBuffer buffer;
    buffer.setData(two);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader reader(buffer);
    ASSERT_TRUE(TColorData::SkipRecords(reader, 2, 1));
    // Two bytes of count and four characters of two bytes follow the fixed part. The absent file
    // name takes no room.
    EXPECT_EQ(reader.Pos(), 53 + 2 + 8);
    ASSERT_TRUE(TColorData::SkipRecords(reader, 2, 1));
    EXPECT_EQ(reader.Pos(), two.size());
}

// Form 1 keeps less than form 2: a user colour loses its tags and its protected bit but keeps both
// texts, and a library colour keeps its code, which comes back as a tag.
TEST(ColorDataTest, Form1UserAndLibraryColours) {
    TColorData user = FullRecord();
    user.Flags |= kColorProtected; // form 1 does not store it
    const QByteArray bytes = Written([&](BinaryWriter& w) { user.WriteTo(w, 1); });
    // User colours are marked by 0x10 in the stored byte, not by their present flag.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x10);
    TColorData back;
    ASSERT_TRUE(ReadRecord(bytes, back, 1).ok);
    EXPECT_EQ(back.Flags, kColorUser | kColorHasName | kColorHasFileName);
    EXPECT_EQ(back.FileName, QStringLiteral("Lib/나의색.ucl")); // through the 8-bit code page
    EXPECT_EQ(back.ColorName, QStringLiteral("Rose"));
    EXPECT_TRUE(back.Tags.IsEmpty());

    TColorData library;
    library.SetNormal(9, 9, 9);
    library.Flags |= ckPantoneLibrary;
    library.Tags.AddTag(kTagPantoneCode, 2, 8, "19-4052");
    const QByteArray libBytes = Written([&](BinaryWriter& w) { library.WriteTo(w, 1); });
    // The fixed part is 2 + 2 + 1 + 4 = 9 bytes, then come a count of two bytes and the 7
    // characters without their closing zero.
    EXPECT_EQ(libBytes.size(), 9 + 2 + 7);
    TColorData libBack;
    ASSERT_TRUE(ReadRecord(libBytes, libBack, 1).ok);
    EXPECT_EQ(libBack.Kind(), 6);
    ASSERT_NE(libBack.Tags.GetTagData(kTagPantoneCode), nullptr);
    // Reading puts the closing zero back, so the tag again has 8 bytes.
    EXPECT_EQ(*libBack.Tags.GetTagData(kTagPantoneCode), QByteArray("19-4052", 8));
}

// The stored flags are translated first and the old kinds after that: 0x81 with code 11 ends as
// the protected kind 3 with code 20, just as from form 0.
TEST(ColorDataTest, Form1StoredFlags) {
    const struct {
        uint16_t stored, code;
        uint16_t flags, newCode;
    } cases[] = {{0x13, 5, 0x4003, 5}, {0x93, 5, 0xC003, 5}, {0x81, 11, 0x8003, 20}};
    for (const auto& c : cases) {
        const QByteArray bytes = Written([&](BinaryWriter& w) {
            w.U16(c.stored);
            w.U16(c.code);
            w.U8(1);
            w.U32(0x00ABCDEF);
            // The bit 0x10 announces two texts, so their counts must follow even when both are
            // zero. Zero counts leave both names unset rather than empty.
            if (c.stored & 0x10) {
                w.U16(0);
                w.U16(0);
            }
        });
        TColorData d;
        const ReadResult r = ReadRecord(bytes, d, 1);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.pos, bytes.size());
        EXPECT_EQ(d.Flags, c.flags) << c.stored;
        EXPECT_EQ(d.Code, c.newCode) << c.stored;
        EXPECT_FALSE(d.ColorName || d.FileName);
    }
}

// A tag list is optional: after its marker comes a count from 0 to 10, then for each tag an id, a
// type, a number of elements and the data. Without a valid count ReadTags still succeeds and gives
// the bytes back to whatever follows.
TEST(ColorDataTest, TagListMarkersCountsAndOldIds) {
    // Counts above 10 or below 0 are no list: the position goes back to the marker.
    for (const int32_t count : {11, -1, INT32_MIN}) {
        const QByteArray noList = Written([count](BinaryWriter& w) {
            w.U8(0xFF);
            w.I32(count);
            w.U32(0);
        });
        QBuffer b;
        b.setData(noList);
        b.open(QIODevice::ReadOnly);
        BinaryReader r(b);
        TColorData d;
        ASSERT_TRUE(d.ReadTags(r));
        EXPECT_EQ(r.Pos(), 0);
        EXPECT_TRUE(d.Tags.IsEmpty());
    }
    // Marker 0x32, an old id and type, and the high bytes that are dropped.
    const QByteArray list = Written([](BinaryWriter& w) {
        w.U8(0x32);
        w.I32(3);
        w.U16(0x0114); // id 20 -> 100
        w.U16(0x0103);
        // One element of type 3, which is two bytes wide.
        w.U32(1);
        w.U16(0x1234);
        w.U16(40); // -> 200
        w.U16(2);
        w.U32(2);
        // Two bytes are written, the letter and the closing zero of the literal.
        w.Write("x", 2);
        w.U16(50); // -> 0xFFFF, type 50 -> 0xFFFF, kept only because it is empty
        w.U16(50);
        w.U32(0);
        w.U8(0x77); // the next record begins here
    });
    QBuffer b;
    b.setData(list);
    b.open(QIODevice::ReadOnly);
    BinaryReader r(b);
    TColorData d;
    ASSERT_TRUE(d.ReadTags(r));
    // Reading must stop before the 0x77, otherwise the next record would lose its first byte.
    EXPECT_EQ(r.Pos(), list.size() - 1);
    ASSERT_EQ(d.Tags.Count(), 3);
    EXPECT_EQ(d.Tags.Tag(0).Id, 100);
    EXPECT_EQ(d.Tags.Tag(0).Type, 3);
    // Numbers are stored with the low byte first, and the tag keeps them so.
    EXPECT_EQ(d.Tags.Tag(0).Data, QByteArray("\x34\x12", 2));
    EXPECT_EQ(d.Tags.Tag(1).Id, 200);
    EXPECT_EQ(d.Tags.Tag(2).Id, 0xFFFF);
    EXPECT_EQ(d.Tags.Tag(2).Type, 0xFFFF);
}

TEST(ColorDataTest, WritersReportFailure) {
    TColorData tooMany;
    for (int i = 0; i < 11; ++i)
        tooMany.Tags.AddTag(uint16_t(i), 1, 0, nullptr);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        BinaryWriter w(buffer);
        EXPECT_FALSE(tooMany.WriteTo(w, 2)); // a reader would take 11 tags for no list
    }
    TColorData longName;
    // 70000 characters do not fit a count of 16 bits, whose largest value is 65535. Cutting the
    // count would leave a record that cannot be read back.
    longName.ColorName = QString(70000, QChar('a'));
    {
        BinaryWriter w(buffer);
        EXPECT_FALSE(longName.WriteTo(w, 2));
    }
    // Form 1 is tried with a user colour, whose texts it stores.
    longName.Flags |= kColorUser;
    {
        BinaryWriter w(buffer);
        EXPECT_FALSE(longName.WriteTo(w, 1));
    }
    QFile full(QStringLiteral("/dev/full"));
    // Writes to /dev/full fail for want of space. Unbuffered, the failure shows during the write
    // and not at a later flush.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    BinaryWriter w(full);
    EXPECT_FALSE(FullRecord().WriteTo(w, 2));
    EXPECT_FALSE(FullRecord().WriteTo(w, 1));
    EXPECT_FALSE(TAdditionalColorData().AddTag(1, 9, 1, "x")); // a type without a width
}

// Cuts records of two kinds in two forms at nearly every length. Reading must fail and leave the
// target equal to its copy, so a reader may not fill the record's fields before it knows that the
// whole record is there. Skipping has to notice the missing bytes as well.
TEST(ColorDataTest, TruncatedAndCorruptRecordsFailAndChangeNothing) {
    const TColorData full = FullRecord();
    TColorData library = FullRecord();
    library.Flags = (library.Flags & ~kColorKindMask) | ckPantoneLibrary;
    // The tags are replaced by the code alone, the tag that form 1 stores for a library colour.
    library.Tags.Clear();
    library.Tags.AddTag(kTagPantoneCode, 2, 3, "ab");
    for (int form : {1, 2}) {
        for (const TColorData* source : std::array<const TColorData*, 2>{&full, &library}) {
            const QByteArray bytes = Written([&](BinaryWriter& w) { source->WriteTo(w, form); });
            // Cut just before its tag list a record is whole, only without tags.
            TColorData bare = *source;
            bare.Tags.Clear();
            // This length is measured by writing the same record without its tags, so it stays
            // right if the layout changes.
            const qsizetype whole = Written([&](BinaryWriter& w) { bare.WriteTo(w, form); }).size();
            for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
                if (cut == whole) continue;
                TColorData d;
                // The target is filled beforehand; with a new record, fields reset by a failed
                // read would go unnoticed.
                d.SetNormal(1, 2, 3);
                d.ColorName = QStringLiteral("keep");
                d.Flags |= kColorHasName;
                const TColorData before = d;
                EXPECT_FALSE(ReadRecord(bytes.left(cut), d, form).ok) << form << " cut " << cut;
                EXPECT_TRUE(d == before) << form << " cut " << cut;
                QBuffer b;
                b.setData(bytes.left(cut));
                b.open(QIODevice::ReadOnly);
                BinaryReader r(b);
                EXPECT_FALSE(TColorData::SkipRecords(r, form, 1));
            }
        }
    }
    // A tag that claims four thousand million elements, and one whose type
    // has no width: both are refused without reading past the file.
    for (uint16_t type : {uint16_t(5), uint16_t(9)}) {
        QByteArray bytes = Written([&](BinaryWriter& w) { TColorData().WriteTo(w, 2); });
        bytes += Written([&](BinaryWriter& w) {
            w.U8(0xFF);
            w.I32(1);
            w.U16(1);
            w.U16(type);
            // The number of elements is far beyond the four bytes that follow, and it must be
            // checked before memory is taken for it.
            w.U32(0xFFFFFFFF);
            w.U32(0);
        });
        TColorData d;
        EXPECT_FALSE(ReadRecord(bytes, d, 2).ok) << type;
    }
    // Huge and negative record counts for a skip stop at the end of the data.
    const QByteArray one = Written([&](BinaryWriter& w) { full.WriteTo(w, 2); });
    QBuffer b;
    b.setData(one);
    b.open(QIODevice::ReadOnly);
    BinaryReader r(b);
    // A negative count skips nothing and succeeds, so the same reader can be used for the next
    // line.
    EXPECT_TRUE(TColorData::SkipRecords(r, 2, -5));
    // After the one record the next finds no data and the skip fails there, long before 2 to the
    // power of 40 rounds.
    EXPECT_FALSE(TColorData::SkipRecords(r, 2, int64_t(1) << 40));
}

// TestColor returns 0 for a colour that is no better, 1 for a better one and 2 for an exact match.
// The differences are summed first: (10,0,0), (5,5,0) and (4,3,3) all sum to 10, but their largest
// differences 10, 5 and 4 make each better than the last.
TEST(SearchColorTest, JudgesBySumThenLargestDifference) {
    TSearchColor s(0, 0, 0);
    EXPECT_EQ(s.TestColor(10, 0, 0), 1);
    EXPECT_EQ(s.TestColor(5, 5, 0), 1);
    EXPECT_EQ(s.TestColor(4, 3, 3), 1);
    EXPECT_EQ(s.TestColor(4, 4, 2), 0);
    EXPECT_EQ(s.TestColor(3, 4, 3), 0); // a full tie keeps the earlier one
    EXPECT_EQ(s.TestColor(20, 0, 0), 0);
    EXPECT_EQ(s.TestColor(0, 0, 0), 2);
    // The exact match did not update the best sum, so callers must go by the returned 2 and not by
    // these fields.
    EXPECT_EQ(s.BestSum, 10);
    EXPECT_EQ(s.BestLargest, 4);
}

TEST(ColorConversionTest, FixedValues) {
    uint8_t r, g, b;
    HlsToRgb(0, 0.5, 1, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
    HlsToRgb(77, 0.5, 0, r, g, b);
    // Without saturation the hue has no effect, and 0.5 x 255 = 127.5 is cut to 127, not rounded.
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{127, 127, 127}));
    double h, l, s;
    RgbToHls(128, 128, 128, h, l, s);
    // Grey has no hue, which 999 stands for; callers must not take it for an angle.
    EXPECT_EQ(h, 999.0);
    EXPECT_EQ(s, 0.0);
    // Green sits in the middle byte of both packings, so only the blue on the next line shows
    // which order is meant.
    EXPECT_EQ(HlsToColorRef(120, 0.5, 1), 0x00FF00u);
    EXPECT_EQ(HlsToRgbValue(240, 0.5, 1), 0x0000FFu);
    ColorRefToHls(0x0000FF, h, l, s); // red as a COLORREF
    EXPECT_DOUBLE_EQ(h, 0.0);
    RgbValueToHls(0x0000FF, h, l, s); // blue as a colour value
    EXPECT_DOUBLE_EQ(h, 240.0);
    EXPECT_EQ(PackRGB(1, 2, 3), 0x030201u);
    // The top byte is ignored here, and SwapRedBlue clears it.
    UnpackRGB(0xAA030201, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(SwapRedBlue(0xFF112233), 0x00332211u);
    // The top bit of the 16 is dropped; the red field of 31 becomes 255. Packing again gives
    // 0x7C00, without that bit.
    EXPECT_EQ(UnpackColor555(0xFC00), 0x00FF0000u);
    EXPECT_EQ(PackColor555(0x00FF0000), 0x7C00);
    // The two colours differ by one step of red, so they pin the limit between black and white
    // text.
    EXPECT_EQ(ContrastTextColor(0x808080), 0u);
    EXPECT_EQ(ContrastTextColor(0x7F8080), 0xFFFFFFu);
    EXPECT_EQ(MinOf3(3, -1, 2), -1);
    EXPECT_EQ(MaxOf3(3, -1, 2), 3);
}

// Reference values from Python's colorsys, whose hue is a fraction of a turn.
TEST(ColorConversionTest, RgbToHlsMatchesColorsys) {
    QString input;
    std::vector<std::array<int, 3>> colours;
    // Steps of 15 and 17 meet only at 0 and 255, so black and white are the only greys in the
    // list.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 15)
                colours.push_back({r, g, b});
    colours.push_back({1, 2, 3});
    colours.push_back({254, 255, 255});
    for (const auto& c : colours)
        input += QStringLiteral("%1 %2 %3\n").arg(c[0]).arg(c[1]).arg(c[2]);
    const QStringList lines =
        Python(QStringLiteral("import sys, colorsys\n"
                              "for line in sys.stdin:\n"
                              "  r, g, b = (int(v) / 255.0 for v in line.split())\n"
                              "  h, l, s = colorsys.rgb_to_hls(r, g, b)\n"
                              "  print(repr(h * 360.0), repr(l), repr(s))\n"),
               input);
    // The lines are matched to the colours by index, so a missing one must stop the test before it
    // is read.
    ASSERT_EQ(lines.size(), qsizetype(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) {
        const QStringList v = lines[qsizetype(i)].split(' ');
        double h, l, s;
        RgbToHls(uint8_t(colours[i][0]), uint8_t(colours[i][1]), uint8_t(colours[i][2]), h, l, s);
        EXPECT_NEAR(l, v[1].toDouble(), 1e-12) << lines[qsizetype(i)].toStdString();
        EXPECT_NEAR(s, v[2].toDouble(), 1e-12) << lines[qsizetype(i)].toStdString();
        // For greys colorsys gives a hue of 0 where this conversion gives 999, so the two cannot
        // be compared.
        if (colours[i][0] == colours[i][1] && colours[i][1] == colours[i][2])
            EXPECT_EQ(h, 999.0);
        else
            EXPECT_NEAR(h, v[0].toDouble(), 1e-9) << lines[qsizetype(i)].toStdString();
    }
}

TEST(ColorConversionTest, HlsToRgbMatchesColorsys) {
    QString input;
    std::vector<std::array<double, 3>> points;
    for (int h = 0; h < 360; h += 7)
        for (int l = 0; l <= 20; ++l)
            for (int s = 0; s <= 10; ++s)
                points.push_back({double(h), l / 20.0, s / 10.0});
    // 17 significant digits bring a double back unchanged, so both sides start from the same
    // numbers.
    for (const auto& p : points)
        input += QStringLiteral("%1 %2 %3\n")
                     .arg(p[0], 0, 'g', 17)
                     .arg(p[1], 0, 'g', 17)
                     .arg(p[2], 0, 'g', 17);
    const QStringList lines =
        Python(QStringLiteral(
                   "import sys, colorsys\n"
                   "for line in sys.stdin:\n"
                   "  h, l, s = (float(v) for v in line.split())\n"
                   "  print(*(repr(c * 255.0) for c in colorsys.hls_to_rgb(h / 360.0, l, s)))\n"),
               input);
    ASSERT_EQ(lines.size(), qsizetype(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        uint8_t rgb[3];
        HlsToRgb(points[i][0], points[i][1], points[i][2], rgb[0], rgb[1], rgb[2]);
        const QStringList v = lines[qsizetype(i)].split(' ');
        for (int c = 0; c < 3; ++c) {
            const double reference = v[c].toDouble();
            // Both sides floor 255 x channel; where that lands on a whole number
            // the two roundings may fall on either side of it.
            const double nearest = std::round(reference);
            // For example, 0.2 x 255 is 51, but a channel that comes out a hair lower is cut to
            // 50; a difference of one is allowed only there.
            if (std::fabs(reference - nearest) < 1e-9)
                EXPECT_NEAR(rgb[c], nearest, 1.0) << lines[qsizetype(i)].toStdString();
            else
                EXPECT_EQ(rgb[c], std::floor(reference)) << lines[qsizetype(i)].toStdString();
        }
    }
}

// Qt's own RGB555 to RGB32 conversion widens every field as the program does.
TEST(ColorConversionTest, Rgb555WideningMatchesQt) {
    // One row holds the 32768 values with the top bit clear, the other the same values with it
    // set, so the whole 16-bit range is covered.
    QImage image(32768, 2, QImage::Format_RGB555);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int i = 0; i < 32768; ++i)
            row[i] = static_cast<uint16_t>(i | (y ? 0x8000 : 0));
    }
    const QImage wide = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(wide.constScanLine(y));
        for (int i = 0; i < 32768; ++i) {
            const uint32_t ours = UnpackColor555(uint32_t(i) | (y ? 0x8000u : 0u));
            // RGB32 pixels carry 0xFF in the top byte, which UnpackColor555 leaves at zero.
            ASSERT_EQ(ours, row[i] & 0xFFFFFF) << i;
            // Packing undoes the widening for each value, except for the top bit, so both rows
            // come back as i.
            ASSERT_EQ(PackColor555(ours), i);
        }
    }
}

} // namespace
