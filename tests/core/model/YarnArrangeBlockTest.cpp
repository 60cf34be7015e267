#include "YarnArrange.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "ErrorLog.h"
#include "File.h"
#include "HostileYarnBlock.h"
#include "TestEnvironment.h"
#include "YarnReadings.h"
#include "YarnTestSupport.h"

#include <QBuffer>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace yarntest;

namespace {

constexpr ErrorCode kReadFailed = 0x40000104;

class YarnArrangeBlockTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    TestSandbox sandbox_;
    TestDesign design_{300};
};

TQbVersion Stamp(char a, char b, int number) {
    return QbVersion(uint8_t(a), uint8_t(b), uint16_t(number));
}

QByteArray Save(TYarnArrange& arrange, int selector) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    EXPECT_EQ(arrange.SaveToFile(file, selector), 0u);
    return buffer.data();
}

// Reads a block; the number of bytes read comes back through used.
ErrorCode Load(const QByteArray& bytes, TYarnArrange& arrange, TQbVersion version,
               uint16_t dpi = 300, int64_t* used = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader file(buffer);
    const ErrorCode code = arrange.LoadFromFile(file, version, dpi);
    if (used) *used = buffer.pos();
    return code;
}

YarnArrayRow Row(int code, int sucker = 0) {
    YarnArrayRow row;
    row.Spare = 3;
    row.YarnCode = uint8_t(code);
    row.RepeatMode = rmReverse;
    row.Reserved = 4;
    row.StripeWidth = 0.75;
    row.ThreadCount = 12;
    row.DensityPerInch = 16.5;
    row.RepeatCount = 2;
    row.SuckerStripe = uint8_t(sucker);
    return row;
}

// An arrangement with an undyed yarn in slot 1 (colourways 0 and 6), a dyed
// yarn in slot 6 and rows in all four lists.
void Fill(TYarnArrange& arrange) {
    auto& plied = arrange.Slots[1];
    plied.Yarn = std::make_unique<TYarnData>(MakeTwoPlyYarn());
    for (int c : {0, 6}) {
        TGradeColorTable table(5);
        for (int i = 0; i < 5; ++i)
            table[size_t(i)].SetColor(Rgb(10 * i, 20 + c, 30), 100 + 10 * c + i);
        plied.Colorways[size_t(c)] = std::move(table);
    }
    auto& dyed = arrange.Slots[6];
    dyed.Yarn = std::make_unique<TYarnData>(MakeDyedYarn());
    dyed.DyeColor = 0x00345678;
    arrange.YarnCount = 2;
    arrange.Rows[kWarpSide] = {Row(9, 1), Row(0), Row(55)};
    arrange.Rows[kWeftSide] = {Row(15)};
    arrange.ProductRows[kWeftSide] = {Row(64, 1), Row(1)};
}

void ExpectSameArrangement(const TYarnArrange& a, const TYarnArrange& b) {
    EXPECT_EQ(a.YarnCount, b.YarnCount);
    for (int i = 0; i < kYarnSlotCount; ++i) {
        const TYarnChoice& x = a.Slots[size_t(i)];
        const TYarnChoice& y = b.Slots[size_t(i)];
        ASSERT_EQ(x.HasYarn(), y.HasYarn()) << i;
        if (!x.HasYarn()) continue;
        EXPECT_EQ(x.Yarn->Name, y.Yarn->Name);
        ExpectSameYarn(*x.Yarn, *y.Yarn);
        EXPECT_EQ(x.DyeColor, y.DyeColor);
        for (int c = 0; c < kYarnColorwayCount; ++c) {
            ASSERT_EQ(x.HasColorway(c), y.HasColorway(c)) << i << " " << c;
            if (!x.HasColorway(c)) continue;
            const TGradeColorTable& p = *x.Colorways[size_t(c)];
            const TGradeColorTable& q = *y.Colorways[size_t(c)];
            ASSERT_EQ(p.size(), q.size());
            for (size_t k = 0; k < p.size(); ++k) {
                EXPECT_EQ(p[k].ColorNumber, q[k].ColorNumber);
                for (int shade = -3; shade <= 3; ++shade)
                    EXPECT_EQ(p[k].GetShade(shade)->GetColorValue(),
                              q[k].GetShade(shade)->GetColorValue());
            }
        }
    }
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.ProductRows, b.ProductRows);
}

// A 28-byte row by hand.
Bytes& OldRow(Bytes& b, int code, double density) {
    return b.u8(1).u8(code).u8(rmCenter).u8(2).f64(0.5).i32(8).f64(density).i32(3);
}

// A slot record of body version 100 by hand: an undyed single yarn of one
// colour (cotton 30, factor 0.4) and colourway 0 with colour number 7.
Bytes& OldSlotRecord(Bytes& b, bool named) {
    if (named) b.i32(3).raw("Old");
    b.u8(0x80).i16(160).i16(2).i16(1).i16(4).f64(0.4).u8(0);
    b.header100(ytNormal, 1, 30, 3.0).i16(1).color1(10, 20, 30).i16(0);
    b.raw({0x0C, 0x00});
    return b.u8(0x01).i32(7).color1(200, 100, 50);
}

} // namespace

// Blocks written without a list behind records that have no tags, as other
// writers do: where the field after such a record looks like a list, the
// block reads as the list belonging to the field.
TEST_F(YarnArrangeBlockTest, StoredRecordsWithoutListBeforeMarkerLikeFieldsRead) {
    struct Case {
        const char* what;
        int pairCount;
        int firstValue;
        int rowCount;
        int spare;
    } cases[] = {
        {"pair count 0x32, first pair (0, 0)", 0x32, 0, 1, 0},
        {"pair count 0x3FF, first pair (0, 0)", 0x3FF, 0, 1, 0},
        {"row count 0x32, first spare 0", 1, 5, 0x32, 0},
        {"row count 0x2FF", 1, 5, 0x2FF, 0},
        {"row count 0xFF, first spare 0x90", 1, 5, 0xFF, 0x90},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.i32(1).u8(0x01);
        b.utf16(QStringLiteral("Yn"));
        b.u8(0).i16(160).i16(1).i16(1).i16(3).f64(0.4).u8(0);
        b.header110(ytNormal, 1, 30, 3.0).i16(1);
        b.color2(40).i16(c.pairCount);
        for (int i = 0; i < c.pairCount; ++i)
            b.i16(0).i16(i == 0 ? c.firstValue : 7);
        b.f64(3.5).u8(0);
        b.u8(0x01).i32(9);
        b.color2(77).i32(c.rowCount);
        for (int i = 0; i < c.rowCount; ++i) {
            b.u8(i == 0 ? c.spare : 0).u8(0).u8(0).u8(0).zeros(4).f64(0.5).i32(4).zeros(4);
            b.f64(20.0).i32(1).u8(0).zeros(3);
        }
        b.i32(0).i32(0).i32(0);
        TYarnArrange back;
        int64_t used = 0;
        ASSERT_EQ(Load(b.b, back, Stamp('P', 'T', 270), 300, &used), 0u) << c.what;
        EXPECT_EQ(used, b.b.size()) << c.what;
        ASSERT_TRUE(back.Slots[0].HasYarn());
        const TYarnInfor& infor = back.Slots[0].Yarn->Infor;
        ASSERT_EQ(infor.ColorCount(), 1);
        EXPECT_EQ(infor.Colors[0].R(), 40);
        EXPECT_TRUE(infor.Colors[0].Tags.IsEmpty());
        EXPECT_EQ(infor.PairCount(), c.pairCount) << c.what;
        EXPECT_EQ(back.RowCount(kWarpSide), c.rowCount) << c.what;
        ASSERT_TRUE(back.Slots[0].HasColorway(0));
        EXPECT_EQ((*back.Slots[0].Colorways[0])[0].GetShade(0)->R(), 77);
    }
}

namespace {

// Random arrangements whose fields behind colour records - pair counts, yarn
// name lengths, colour numbers, the warp row count - and the other counts
// take values whose bytes may begin like a tag list: 0x32 and 0xFF
// themselves (50, 255), 0x132 and 0x1FF (306, 511) that add a count of 1, a
// marker with another small count above it, 0x3200 and 0xFF00 that put the
// marker second, small counts, zero and negative numbers where the field is
// signed; the bytes after them end the count at 0, 1 or a negative number.
// Form 2 records carry names and tags at random; "V10.0" (form 1) records
// are plain, user, book and PANTONE library colours, only the last keeping a
// list behind it.
class ListLikeFieldArrangements {
public:
    ListLikeFieldArrangements(unsigned seed, int selector) : rng_(seed), selector_(selector) {}

    void Make(TYarnArrange& arrange) {
        for (int i = 1 + Pick(3); i > 0; --i) {
            const int slot = Pick(kYarnSlotCount);
            if (arrange.Slots[size_t(slot)].HasYarn()) continue;
            MakeSlot(arrange.Slots[size_t(slot)]);
            ++arrange.YarnCount;
        }
        for (TYarnRowList* rows :
             {&arrange.Rows[kWarpSide], &arrange.Rows[kWeftSide], &arrange.ProductRows[kWarpSide],
              &arrange.ProductRows[kWeftSide]})
            for (int i = Count(); i > 0; --i)
                rows->push_back(RandomRow());
        // The warp rows' first byte ends a count behind 0x32 at 0 or below 0.
        TYarnRowList& warp = arrange.Rows[kWarpSide];
        if (!warp.empty() && Pick(3) == 0) warp[0].Spare = uint8_t(0x80 + Pick(0x80));
    }

private:
    int Pick(int n) { return int(rng_() % unsigned(n)); }

    int32_t Value(bool negative) {
        switch (Pick(negative ? 10 : 9)) {
        case 0:
            return 0x32;
        case 1:
            return 0xFF;
        case 2:
            return 0x132;
        case 3:
            return 0x1FF;
        case 4:
            return (Pick(2) ? 0x32 : 0xFF) | (2 + Pick(9)) << 8;
        case 5:
            return 0x3200;
        case 6:
            return 0xFF00;
        case 7:
            return 1 + Pick(10);
        case 8:
            return 0;
        default:
            return -1 - Pick(300);
        }
    }
    // A count of a 32-bit field; the large ones only now and then, so that
    // a run stays quick.
    int Count() {
        const int v = Value(false);
        return v >= 0x3200 && Pick(8) != 0 ? Pick(11) : v;
    }

    YarnArrayRow RandomRow() {
        YarnArrayRow row;
        row.YarnCode = uint8_t(Pick(kMaxYarnCode + 1));
        row.RepeatMode = uint8_t(Pick(3));
        row.StripeWidth = 0.25 * Pick(9);
        row.ThreadCount = Pick(40);
        row.DensityPerInch = 10.0 + Pick(30);
        row.RepeatCount = Pick(4);
        row.SuckerStripe = uint8_t(Pick(2));
        return row;
    }

    TColorData Colour() {
        TColorData c;
        const uint8_t r = uint8_t(Pick(256)), g = uint8_t(Pick(256)), b = uint8_t(Pick(256));
        if (selector_ == 1) {
            // Half of them PANTONE library colours, the records with places.
            switch (Pick(6)) {
            case 0:
                c.SetNormal(r, g, b);
                break;
            case 1:
                c.SetQBStandardColor(uint16_t(20 + Pick(100)), uint8_t(Pick(9)), r, g, b);
                break;
            case 2:
                c.SetUserColor(uint16_t(Pick(500)), uint8_t(Pick(9)), r, g, b,
                               QStringLiteral("lib.ucl"), QStringLiteral("u%1").arg(Pick(100)));
                break;
            default: {
                c.SetNormal(r, g, b);
                c.Flags = ckPantoneLibrary;
                const QByteArray code = QByteArray("PANTONE ") + QByteArray::number(Pick(1000));
                c.Tags.AddTag(kTagPantoneCode, 2, uint32_t(code.size() + 1), code.constData());
            }
            }
            return c;
        }
        c.SetNormal(r, g, b);
        c.Code = uint16_t(Pick(0x10000));
        if (Pick(3) == 0) {
            c.SetColorName(QStringLiteral("c%1").arg(Pick(100)));
            c.Flags |= kColorHasName;
        }
        if (Pick(3) == 0) {
            const char data[] = "tag";
            for (int t = Pick(3); t >= 0; --t)
                c.Tags.AddTag(uint16_t(Pick(2) ? 7 : kTagPantoneCode), 1, 4, data);
        }
        return c;
    }

    void Leaf(TYarnInfor& node) {
        node.YarnType = uint8_t(Pick(3));
        const int colours = Pick(4);
        for (int i = 0; i < colours; ++i)
            node.Colors.push_back(Colour());
        // A 16-bit count: 0xFF00 does not fit.
        int pairs = Value(false);
        if (pairs > 0x7FFF) pairs = 0x132;
        for (int i = 0; i < pairs; ++i)
            node.Pairs.push_back({int16_t(Pick(4)), int16_t(Pick(100))});
        // The first pair ends the count: (0, 0) and (0, 256 k) make 0 or k,
        // a value's high byte of 0x80 or more a negative count.
        if (!node.Pairs.empty() && Pick(4) != 0)
            node.Pairs[0] = {0, int16_t(Pick(3) ? 256 * Pick(3) : 0x80 + Pick(0x80))};
    }

    QString Name() {
        int length = Count();
        if (length > 0x1FF) length = 0x1FF;
        QString name(length, QChar(u'n'));
        // The first unit's low byte ends a count behind 0x32: 0 for U+AC00,
        // negative for U+00E9.
        if (length > 0 && selector_ != 1) name[0] = QChar(Pick(2) ? 0xAC00 : 0x00E9);
        return name;
    }

    void MakeSlot(TYarnChoice& slot) {
        auto yarn = std::make_unique<TYarnData>();
        yarn->Name = Name();
        yarn->CountSystem = kIndirectCountSystem;
        yarn->Dpi = 160;
        yarn->StripWidth = 2;
        yarn->StripHeight = 2;
        yarn->CoreThickness = 3;
        yarn->Factor = 0.4;
        yarn->Dyed = uint8_t(Pick(4) == 0);
        yarn->Thickness = yarn->Dyed ? 3.0 : 3.5;
        yarn->Infor.CountValue = 30;
        if (Pick(2)) {
            yarn->Infor.PlyCount = 2;
            yarn->Infor.Children.resize(2);
            for (TYarnInfor& child : yarn->Infor.Children)
                Leaf(child);
        } else {
            Leaf(yarn->Infor);
        }
        yarn->Pixels.assign(size_t(yarn->PixelBytes()), 0);
        yarn->BuildGradeColors();
        if (yarn->Dyed) {
            slot.DyeColor = Value(true);
        } else {
            for (int k = 1 + Pick(2); k > 0; --k) {
                TGradeColorTable table(size_t(yarn->GradeCount()));
                for (TGradeColor& grade : table)
                    grade.SetColor(Colour(), Value(true));
                slot.Colorways[size_t(Pick(kYarnColorwayCount))] = std::move(table);
            }
        }
        slot.Yarn = std::move(yarn);
    }

    std::mt19937 rng_;
    int selector_;
};

// The fields a record of the form keeps.
void ExpectSameStored(const TColorData& a, const TColorData& b, int form) {
    if (form == 2) {
        EXPECT_TRUE(a == b);
        return;
    }
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(a.Number, b.Number);
    EXPECT_EQ(a.GetColorValue(), b.GetColorValue());
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.ColorName, b.ColorName);
    EXPECT_TRUE(a.Tags == b.Tags);
}

void ExpectSameStored(const TYarnInfor& a, const TYarnInfor& b, int form) {
    ASSERT_EQ(a.ColorCount(), b.ColorCount());
    for (int i = 0; i < a.ColorCount(); ++i)
        ExpectSameStored(a.Colors[size_t(i)], b.Colors[size_t(i)], form);
    ASSERT_EQ(a.Children.size(), b.Children.size());
    for (size_t k = 0; k < a.Children.size(); ++k)
        ExpectSameStored(a.Children[k], b.Children[k], form);
}

void ExpectSameStored(const TYarnArrange& a, const TYarnArrange& b, int form) {
    ExpectSameArrangement(a, b);
    for (int i = 0; i < kYarnSlotCount; ++i) {
        const TYarnChoice& slot = a.Slots[size_t(i)];
        if (!slot.HasYarn() || !b.Slots[size_t(i)].HasYarn()) continue;
        ExpectSameStored(slot.Yarn->Infor, b.Slots[size_t(i)].Yarn->Infor, form);
        for (int c = 0; c < kYarnColorwayCount; ++c) {
            if (!slot.HasColorway(c) || !b.Slots[size_t(i)].HasColorway(c)) continue;
            const TGradeColorTable& p = *slot.Colorways[size_t(c)];
            const TGradeColorTable& q = *b.Slots[size_t(i)].Colorways[size_t(c)];
            for (size_t k = 0; k < p.size() && k < q.size(); ++k)
                ExpectSameStored(*p[k].GetShade(0), *q[k].GetShade(0), form);
        }
    }
}

QByteArray SaveListsAsNeeded(const TYarnArrange& arrange, int selector) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    WriteListsAsNeeded(file, arrange, selector);
    EXPECT_TRUE(file.ok());
    return buffer.data();
}

} // namespace

// Written by the program (a list behind every record) and as the format
// says (a list only behind a record with tags), in the current and the
// "V10.0" form, every such arrangement reads back as it was.
TEST_F(YarnArrangeBlockTest, FieldsBehindColourRecordsThatLookLikeTagListsReadBack) {
    struct Case {
        const char* writer;
        int selector;
        int version;
    } cases[] = {
        {"program", 2, 270}, {"program", 1, 250}, {"as needed", 2, 270}, {"as needed", 1, 250}};
    for (const Case& c : cases) {
        const bool asNeeded = c.writer[0] == 'a';
        int decided = 0;
        for (unsigned seed = 1; seed <= 200; ++seed) {
            ListLikeFieldArrangements maker(seed, c.selector);
            TYarnArrange arrange;
            maker.Make(arrange);
            const QByteArray bytes =
                asNeeded ? SaveListsAsNeeded(arrange, c.selector) : Save(arrange, c.selector);
            TYarnArrange back;
            int64_t used = 0;
            ASSERT_EQ(Load(bytes + "\x01tail", back, Stamp('P', 'T', c.version), 300, &used), 0u)
                << c.writer << " " << c.version << " " << seed;
            EXPECT_EQ(used, bytes.size()) << c.writer << " " << c.version << " " << seed;
            ExpectSameStored(arrange, back, c.selector == 1 ? 1 : 2);
            if (HasFailure()) {
                ADD_FAILURE() << c.writer << ", version " << c.version << ", seed " << seed;
                return;
            }
            // Blocks in which the search had places to decide.
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            TYarnSearchStats stats;
            ChooseYarnReading(buffer, YarnBlockLayout(uint16_t(c.version)), &stats);
            decided += stats.Places > 0;
        }
        // Many blocks hold places where a list may begin.
        EXPECT_GE(decided, 40) << c.writer << " " << c.version;
    }
}

namespace {

QString LogText() {
    const QByteArray bytes = ReadTestFile(ErrorLogFilePath());
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

} // namespace

// A block whose last colour record has no list and is followed by a warp row
// count of 0x32 and 50 rows of yarn 1: read with an empty list there, the
// rest reads whole too (one row, then empty row lists). Both readings are
// given, the one with a list behind every record, as this program writes,
// first: on its own the block cannot tell them apart (what follows it in a
// design does). The choice is logged once.
TEST_F(YarnArrangeBlockTest, OfTwoWholeReadingsTheOneWithAListBehindEveryRecordRanksFirst) {
    Bytes b;
    b.i32(1).u8(0x01).utf16(QStringLiteral("Y"));
    b.u8(0x80).i16(160).i16(0).i16(0).i16(3).f64(0.4).u8(0);
    b.header110(ytNormal, 1, 30, 3.0).i16(1);
    // The yarn's colour carries a list of one tag.
    b.color2(40).u8(0xFF).i32(1).i16(7).i16(1).i32(2).raw({'a', 'b'}).i16(0);
    b.f64(3.5);
    b.u8(0x01).i32(9);
    b.color2(77).i32(0x32);
    for (int i = 0; i < 0x32; ++i)
        b.u8(0).u8(1).zeros(38);
    b.i32(0).i32(0).i32(0);

    QBuffer buffer;
    buffer.setData(b.b);
    buffer.open(QIODevice::ReadOnly);
    TYarnSearchStats stats;
    const std::vector<TYarnReading> readings =
        ChooseYarnReadings(buffer, YarnBlockLayout(270), &stats);
    EXPECT_EQ(buffer.pos(), 0);
    ASSERT_GE(readings.size(), 2u);
    EXPECT_GE(stats.WholeReadings, 2);
    EXPECT_TRUE(readings[0].AllLists());
    EXPECT_LT(readings[0].End, b.b.size());
    EXPECT_TRUE(readings[0].Rivalled);
    // The reading the format's writer gives: no empty list, to the end.
    const auto asWritten =
        std::find_if(readings.begin(), readings.end(), [&](const TYarnReading& r) {
            return r.OneWriter() && r.EmptyLists == 0 && r.End == b.b.size();
        });
    ASSERT_NE(asWritten, readings.end());

    const QString before = QFileInfo::exists(ErrorLogFilePath()) ? LogText() : QString();
    TYarnArrange back;
    int64_t used = 0;
    ASSERT_EQ(Load(b.b, back, Stamp('P', 'T', 270), 300, &used), 0u);
    EXPECT_EQ(used, readings[0].End);
    EXPECT_EQ(back.RowCount(kWarpSide), 1);
    TYarnArrange second;
    buffer.seek(0);
    BinaryReader file(buffer);
    ASSERT_EQ(second.LoadFromFile(file, Stamp('P', 'T', 270), 300, *asWritten), 0u);
    EXPECT_EQ(buffer.pos(), b.b.size());
    EXPECT_EQ(second.RowCount(kWarpSide), 0x32);
    EXPECT_EQ(second.Slots[0].Yarn->Infor.Colors[0].Tags.Count(), 1);
    EXPECT_TRUE((*second.Slots[0].Colorways[0])[0].GetShade(0)->Tags.IsEmpty());
    const QString added = LogText().mid(before.size());
    EXPECT_EQ(added.count(QStringLiteral("Type     : NONE")), 1);
    EXPECT_EQ(added.count(QStringLiteral("Function : TYarnArrange::LoadFromFile")), 1);
}

// Blocks of nothing but places where a list may begin, in both forms: the
// search follows no more readings than its bound at once, stays within its
// field reads a byte, and reads the block as written.
TEST_F(YarnArrangeBlockTest, HostileBlocksAreSearchedWithinTheBound) {
    for (int selector : {2, 1}) {
        SCOPED_TRACE(selector);
        const QByteArray block = hostileyarn::Block(200, selector);
        ASSERT_FALSE(block.isEmpty());
        const uint16_t version = selector == 1 ? 250 : 270;
        QBuffer buffer;
        buffer.setData(block);
        buffer.open(QIODevice::ReadOnly);
        TYarnSearchStats stats;
        const auto chosen = ChooseYarnReading(buffer, YarnBlockLayout(version), &stats);
        ASSERT_TRUE(chosen);
        EXPECT_FALSE(stats.GaveUp);
        // Every record of the yarn and its eight colourways is a place.
        EXPECT_GE(stats.Places, 9 * 200);
        EXPECT_LE(stats.MostReadings, kMostYarnReadings);
        EXPECT_LE(stats.Reads, int64_t(kMostYarnReadings) * (block.size() + 64));
        EXPECT_EQ(chosen->Answers, std::vector<bool>(9 * 200, true));

        TYarnArrange back;
        int64_t used = 0;
        ASSERT_EQ(Load(block, back, Stamp('P', 'T', version), 300, &used), 0u);
        EXPECT_EQ(used, block.size());
        EXPECT_EQ(back.Slots[0].Yarn->GradeCount(), 200);
    }
}

TEST_F(YarnArrangeBlockTest, CurrentAndV10FormsReadBack) {
    struct Case {
        int selector;
        int version;
    } cases[] = {{2, 270}, {0, 270}, {1, 250}};
    for (const Case& c : cases) {
        TYarnArrange arrange;
        Fill(arrange);
        const QByteArray bytes = Save(arrange, c.selector);
        TYarnArrange back;
        int64_t used = 0;
        ASSERT_EQ(Load(bytes + "tail", back, Stamp('P', 'T', c.version), 300, &used), 0u)
            << c.selector;
        EXPECT_EQ(used, bytes.size());
        ExpectSameArrangement(arrange, back);
        EXPECT_EQ(back.WarpReady, 1);
        EXPECT_EQ(back.WeftReady, 1);
        EXPECT_DOUBLE_EQ(back.Slots[1].FullDensity, 300.0 / arrange.Slots[1].Yarn->Thickness);
        EXPECT_DOUBLE_EQ(back.Slots[6].FullDensity, 50.0); // 6 pixels at 300 dpi
    }
}

TEST_F(YarnArrangeBlockTest, SelectorsDifferOnlyInTheSlotRecords) {
    TYarnArrange arrange;
    Fill(arrange);
    arrange.Slots[1].Yarn->Name = QString::fromUtf8("\xEC\x8B\xA4");
    const QByteArray current = Save(arrange, 2);
    const QByteArray older = Save(arrange, 1);
    // Yarn count, mask, then the UTF-16 or 8-bit name of slot 1.
    EXPECT_EQ(current.left(5), QByteArray("\x02\x00\x00\x00\x42", 5));
    EXPECT_EQ(older.left(5), current.left(5));
    EXPECT_EQ(current.mid(5, 6), QByteArray("\x01\x00\x00\x00\xE4\xC2", 6));
    EXPECT_EQ(older.mid(5, 6), QByteArray("\x02\x00\x00\x00", 4) + TextToAnsi("\xEC\x8B\xA4"));
    // The row lists at the end are the same.
    const int rows = 4 * 4 + 40 * 6;
    EXPECT_EQ(current.right(rows), older.right(rows));
    // The "V10.0" body is the one of versions 240 to 269.
    for (int version : {240, 250, 269}) {
        TYarnArrange back;
        ASSERT_EQ(Load(older, back, Stamp('P', 'T', version)), 0u) << version;
        ExpectSameArrangement(arrange, back);
    }
}

TEST_F(YarnArrangeBlockTest, TheContainerHeaderChoosesTheForm) {
    TYarnArrange arrange;
    Fill(arrange);
    const QByteArray bytes = Save(arrange, 2);
    TMorvatFileHeader header;
    header.Version = Stamp('P', 'T', 270);
    header.Canvas.DPI = 120;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader file(buffer);
    TYarnArrange back;
    ASSERT_EQ(back.LoadFromFile(file, header), 0u);
    EXPECT_DOUBLE_EQ(back.Slots[6].FullDensity, 20.0);

    // Another first letter reads nothing; a newer version is refused unread.
    for (TQbVersion version : {Stamp('Q', 'T', 270), Stamp('\0', '\0', 0)}) {
        TYarnArrange empty;
        int64_t used = -1;
        EXPECT_EQ(Load(bytes, empty, version, 300, &used), 0u);
        EXPECT_EQ(used, 0);
        EXPECT_EQ(empty.WarpReady, 0);
        EXPECT_EQ(empty.YarnCount, 0);
    }
    TYarnArrange newer;
    int64_t used = -1;
    EXPECT_EQ(Load(bytes, newer, Stamp('P', 'T', 271), 300, &used), 0xC0000017u);
    EXPECT_EQ(used, 0);
}

TEST_F(YarnArrangeBlockTest, VersionTableOfTheBlock) {
    // An arrangement without yarns and rows takes a different number of
    // bytes in every form: that number tells which form the reader chose.
    constexpr int kCurrentOld = 4 + 1 + 2 * 4, kCurrent = 4 + 1 + 4 * 4;
    constexpr int kA = 4 * 184 + 8, kB = 4 * 348 + 8, kC = 4 * 376 + 8;
    struct Case {
        TQbVersion version;
        int bytes;
    } cases[] = {
        {Stamp('P', 'T', 270), kCurrent},    {Stamp('P', 'T', 250), kCurrent},
        {Stamp('P', 'T', 240), kCurrent},    {Stamp('P', 'T', 230), kCurrent},
        {Stamp('P', 'T', 229), kCurrentOld}, {Stamp('P', 'T', 200), kCurrentOld},
        {Stamp('P', 'T', 199), kC},          {Stamp('P', 'V', 0), kA},
        {Stamp('P', 'V', 314), kA},          {Stamp('P', 'C', 315), kB},
        {Stamp('P', 'V', 319), kB},          {Stamp('P', 'C', 320), kC},
        {Stamp('P', 'P', 316), kC},          {Stamp('P', '\0', 0), kC},
    };
    const QByteArray zeros(kC + 100, '\0');
    for (const Case& c : cases) {
        TYarnArrange arrange;
        int64_t used = -1;
        EXPECT_EQ(Load(zeros, arrange, c.version, 300, &used), 0u) << c.version.Number;
        EXPECT_EQ(used, c.bytes) << char(c.version.Method) << c.version.Number;
        EXPECT_EQ(arrange.YarnCount, 0);
        EXPECT_EQ(arrange.WarpReady, 1);
    }
}

TEST_F(YarnArrangeBlockTest, OlderCurrentFormsFromHandMadeBytes) {
    // 224 to 229: four slots (mask bit 4 ignored), names, body version 100,
    // 28-byte rows, the second row set copied.
    Bytes b229;
    b229.i32(1).u8(0x11);
    OldSlotRecord(b229, true);
    OldRow(b229.i32(1), 17, 22.0).i32(0);
    TYarnArrange a229;
    ASSERT_EQ(Load(b229.b, a229, Stamp('P', 'T', 229), 160), 0u);
    EXPECT_EQ(a229.YarnCount, 1);
    ASSERT_TRUE(a229.Slots[0].HasYarn());
    EXPECT_FALSE(a229.Slots[4].HasYarn());
    const TYarnData& yarn = *a229.Slots[0].Yarn;
    EXPECT_EQ(yarn.Name, "Old");
    EXPECT_NEAR(yarn.Thickness, CountToThickness(160, 30, 0x80, 0.4), 1e-12);
    EXPECT_DOUBLE_EQ(a229.Slots[0].FullDensity, 160.0 / yarn.Thickness);
    ASSERT_TRUE(a229.Slots[0].HasColorway(0));
    const TGradeColor& grade = (*a229.Slots[0].Colorways[0])[0];
    EXPECT_EQ(grade.ColorNumber, 7);
    EXPECT_EQ(grade.GetShade(0)->GetColorValue(), 0xC86432u);
    ASSERT_EQ(a229.RowCount(kWarpSide), 1);
    const YarnArrayRow& row = a229.Rows[kWarpSide][0];
    EXPECT_EQ(row.Spare, 1);
    EXPECT_EQ(row.YarnCode, 17);
    EXPECT_EQ(row.RepeatMode, rmCenter);
    EXPECT_EQ(row.Reserved, 2);
    EXPECT_EQ(row.StripeWidth, 0.5);
    EXPECT_EQ(row.ThreadCount, 8);
    EXPECT_EQ(row.DensityPerInch, 22.0);
    EXPECT_EQ(row.RepeatCount, 3);
    EXPECT_EQ(row.SuckerStripe, 0);
    EXPECT_EQ(a229.WarpReady + a229.WeftReady, 2); // an empty weft is ready too
    ASSERT_EQ(a229.ProductRows[kWarpSide].size(), 1u);
    EXPECT_EQ(a229.ProductRows[kWarpSide][0].Spare, 0);
    EXPECT_EQ(a229.ProductRows[kWarpSide][0].DensityPerInch, 22.0);

    // Below 224 the slot records carry no names.
    Bytes b223;
    b223.i32(1).u8(0x01);
    OldSlotRecord(b223, false);
    b223.i32(0).i32(0);
    TYarnArrange a223;
    ASSERT_EQ(Load(b223.b, a223, Stamp('P', 'T', 223)), 0u);
    EXPECT_TRUE(a223.Slots[0].Yarn->Name.isEmpty());

    // 230 to 239: the second row set is stored, in 28-byte rows.
    Bytes b235;
    b235.i32(0).u8(0x00);
    OldRow(b235.i32(1), 1, 10.0).i32(0).i32(0);
    OldRow(b235.i32(1), 2, 11.0);
    TYarnArrange a235;
    ASSERT_EQ(Load(b235.b, a235, Stamp('P', 'T', 235)), 0u);
    EXPECT_TRUE(a235.ProductRows[kWarpSide].empty());
    ASSERT_EQ(a235.ProductRows[kWeftSide].size(), 1u);
    EXPECT_EQ(a235.ProductRows[kWeftSide][0].YarnCode, 2);
}

TEST_F(YarnArrangeBlockTest, SlotRecordsOfDyedAndUncolouredYarns) {
    TYarnArrange arrange;
    arrange.Slots[0].Yarn = std::make_unique<TYarnData>(MakeDyedYarn());
    arrange.Slots[0].DyeColor = 0x0A0B0C;
    arrange.Slots[1].Yarn = std::make_unique<TYarnData>(MakeTwoPlyYarn());
    arrange.YarnCount = 2;
    const QByteArray bytes = Save(arrange, 2);
    TYarnArrange back;
    ASSERT_EQ(Load(bytes, back, Stamp('P', 'T', 270)), 0u);
    EXPECT_EQ(back.Slots[0].DyeColor, 0x0A0B0C);
    for (int c = 0; c < kYarnColorwayCount; ++c)
        EXPECT_FALSE(back.Slots[1].HasColorway(c));

    // A colourway that does not give every colour its grade cannot be stored.
    arrange.Slots[1].Colorways[2].emplace(2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    EXPECT_EQ(arrange.SaveToFile(file, 2), 0x40000105u);
}

TEST_F(YarnArrangeBlockTest, TruncatedBlocksFailAndLeaveTheArrangementAsItWas) {
    TYarnArrange arrange;
    Fill(arrange);
    const QByteArray bytes = Save(arrange, 2);
    for (int n = 0; n < bytes.size(); n += (n < 400 ? 1 : 7)) {
        TYarnArrange back;
        back.Rows[kWeftSide] = {Row(3)};
        EXPECT_EQ(Load(bytes.left(n), back, Stamp('P', 'T', 270)), kReadFailed) << n;
        EXPECT_EQ(back.Rows[kWeftSide], TYarnRowList{Row(3)}) << n;
        EXPECT_EQ(back.WarpReady, 0);
        for (const TYarnChoice& slot : back.Slots)
            EXPECT_FALSE(slot.HasYarn());
    }
}

TEST_F(YarnArrangeBlockTest, HostileCountsAreRefused) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    auto rows = [](int warpCount) { return Bytes().i32(0).u8(0).i32(warpCount); };
    Bytes code65 = rows(1);
    code65.u8(0).u8(65).zeros(38).i32(0).i32(0).i32(0);
    Bytes missingColours;
    missingColours.i32(1).u8(0x01);
    OldSlotRecord(missingColours, true);
    missingColours.b.chop(9); // the colour record of colourway 0
    Case cases[] = {
        {"negative row count", rows(-1).b},
        {"row count beyond the file", rows(0x7FFFFFFF).zeros(80).b},
        {"a yarn code beyond the slots", code65.b},
        {"colourway colours missing", missingColours.b},
    };
    for (const Case& c : cases) {
        TYarnArrange back;
        const TQbVersion version = Stamp('P', 'T', c.bytes == missingColours.b ? 229 : 270);
        EXPECT_EQ(Load(c.bytes, back, version), kReadFailed) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Old layouts

namespace {

// Layout A: a 184-byte fixed part per slot.
QByteArray LayoutASlot(int mask, int ply, int colors, const QByteArray& image, int w, int h) {
    QByteArray fixed(184, '\0');
    fixed[0] = char(mask);
    for (int j = 0; j < 8; ++j)
        for (int m = 0; m < 16; ++m)
            fixed[1 + 16 * j + m] = char(10 * j + m + 9);
    fixed.replace(132, 4, "OLDA");
    auto put16 = [&](int at, int v) {
        fixed[at] = char(v & 0xFF);
        fixed[at + 1] = char((v >> 8) & 0xFF);
    };
    put16(148, w);
    put16(150, h);
    put16(152, 3); // core: differs from the height, so the yarn has hair
    fixed[154] = 1;
    fixed[155] = char(ply);
    fixed[156] = char(colors);
    Bytes tpi;
    tpi.f64(6.5);
    fixed.replace(160, 8, tpi.b);
    fixed[172] = 1; // indirect
    fixed[173] = 0; // cotton
    return mask ? fixed + image : fixed;
}

// The common part of layouts B and C: name, ignored byte, mask, colour
// table (entry j, k, m = 40 j + 8 k + m), ignored double and the 28-byte
// yarn block.
Bytes& OldHead(Bytes& b, int mask, int w, int h, int flags, int types, int colors) {
    QByteArray name("OLDNAME");
    name.resize(14, '\0');
    b.raw(name).u8(0).u8(mask);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 4; ++k)
            for (int m = 0; m < 8; ++m)
                b.u8(40 * (j % 6) + 8 * k + m);
    b.f64(0);
    return b.i16(w).i16(h).i16(2).i16(25).f64(9.0).f64(0.5).u8(flags).u8(types).i16(colors);
}

} // namespace

TEST_F(YarnArrangeBlockTest, OldLayoutAIsConverted) {
    // Two plies, three colours: Melange components of 2 and 1 colours (s = 2).
    // Short pixels: high nibble colour h (component h div 2, colour h mod 2),
    // low nibble shade index.
    const QByteArray image("\xFF\x03\x21\x17", 4);
    Bytes b;
    b.raw(LayoutASlot(0x03, 2, 3, image, 2, 2));
    for (int i = 0; i < 3; ++i)
        b.raw(LayoutASlot(0, 0, 0, {}, 0, 0)); // empty slots: the fixed part only
    OldRow(b.i32(1), 9, 12.0).i32(0);
    TYarnArrange arrange;
    ASSERT_EQ(Load(b.b, arrange, Stamp('P', 'V', 300), 320), 0u);
    EXPECT_EQ(arrange.YarnCount, 1);
    const TYarnChoice& slot = arrange.Slots[0];
    ASSERT_TRUE(slot.HasYarn());
    const TYarnData& yarn = *slot.Yarn;
    EXPECT_EQ(yarn.Name, "OLDA");
    EXPECT_EQ(yarn.Dpi, 160);
    EXPECT_EQ(yarn.CountSystem, 0x80);
    EXPECT_NEAR(yarn.Factor, 2.0 / 3.0, 1e-15);
    // The count from the core thickness: (160 / (28 x 2/3 x 3))^2 = 8.16.
    EXPECT_EQ(yarn.Infor.CountValue, 8);
    EXPECT_EQ(yarn.Infor.Hair, 1);
    EXPECT_EQ(yarn.Infor.TwistZ, 1);
    EXPECT_EQ(yarn.Infor.Tpi, 6.5);
    EXPECT_NEAR(yarn.Thickness, CountToThickness(160, 8, 0x80, 2.0 / 3.0), 1e-12);
    ASSERT_EQ(yarn.Infor.Children.size(), 2u);
    EXPECT_EQ(yarn.Infor.Children[0].YarnType, ytMelange);
    EXPECT_EQ(yarn.Infor.Children[1].YarnType, ytMelange);
    EXPECT_EQ(yarn.Infor.Children[0].ColorCount(), 2);
    EXPECT_EQ(yarn.Infor.Children[1].ColorCount(), 1);
    EXPECT_EQ(yarn.Infor.Children[1].CountValue, 8); // the yarn's own count
    EXPECT_EQ(yarn.Pixels, (std::vector<uint8_t>{0, 4, (2 << 3) + 2, 0}));
    // Colourway j colour i: palette entry short(j, i) + 1.
    for (int j : {0, 1}) {
        ASSERT_TRUE(slot.HasColorway(j));
        const TGradeColorTable& table = *slot.Colorways[size_t(j)];
        ASSERT_EQ(table.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const int entry = 10 * j + i + 10;
            EXPECT_EQ(table[size_t(i)].ColorNumber, entry);
            EXPECT_EQ(table[size_t(i)].GetShade(0)->GetColorValue(), PaletteValue(entry));
        }
    }
    EXPECT_FALSE(slot.HasColorway(2));
    EXPECT_DOUBLE_EQ(slot.FullDensity, 320.0 / yarn.Thickness);
    ASSERT_EQ(arrange.ProductRows[kWarpSide].size(), 1u);
    EXPECT_EQ(arrange.ProductRows[kWarpSide][0].YarnCode, 9);
}

TEST_F(YarnArrangeBlockTest, OldLayoutAShareRules) {
    struct Case {
        int ply, colors;
        int type0;
        std::vector<int> counts;
    } cases[] = {
        {2, 2, ytNormal, {1, 1}},     // one colour a component
        {1, 3, ytRainbow, {3}},       // all colours in one rainbow yarn
        {3, 7, ytMelange, {3, 3, 1}}, // s = 3
        {4, 5, ytMelange, {2, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.raw(LayoutASlot(0x01, c.ply, c.colors, QByteArray(1, '\x10'), 1, 1));
        for (int i = 0; i < 3; ++i)
            b.raw(LayoutASlot(0, 0, 0, {}, 0, 0));
        b.i32(0).i32(0);
        TYarnArrange arrange;
        ASSERT_EQ(Load(b.b, arrange, Stamp('P', 'C', 100)), 0u) << c.ply << "/" << c.colors;
        const TYarnInfor& root = arrange.Slots[0].Yarn->Infor;
        if (c.ply == 1) {
            EXPECT_EQ(root.YarnType, c.type0);
            EXPECT_EQ(root.ColorCount(), c.counts[0]);
        } else {
            for (int k = 0; k < c.ply; ++k) {
                EXPECT_EQ(root.Children[size_t(k)].YarnType, c.type0);
                EXPECT_EQ(root.Children[size_t(k)].ColorCount(), c.counts[size_t(k)]);
            }
        }
    }
    // No plies, more colours than the short table holds, and a rainbow of
    // more colours than a component holds have no conversion.
    for (auto [ply, colors] : {std::pair{0, 2}, std::pair{2, 17}, std::pair{1, 9}}) {
        Bytes b;
        b.raw(LayoutASlot(0x01, ply, colors, QByteArray(1, '\0'), 1, 1));
        TYarnArrange arrange;
        EXPECT_EQ(Load(b.b, arrange, Stamp('P', 'V', 1)), kReadFailed) << ply << "/" << colors;
    }
}

TEST_F(YarnArrangeBlockTest, OldLayoutBIsConverted) {
    // One ply, Rainbow, two colours with stored colour entries.
    Bytes b;
    OldHead(b, 0x01, 3, 1, 1, ytRainbow, 2).zeros(4);
    b.i16(25).u8(0).u8(2).zeros(4);
    for (int k = 1; k < 4; ++k)
        b.i16(0).u8(0).u8(0).zeros(4);
    b.zeros(4);
    b.legacy(63, 0, 0).legacy(0, 0, 63);
    b.raw({0x0F, 0x01, 0x18});
    for (int i = 1; i < 4; ++i) {
        OldHead(b, 0, 0, 0, 0, 0, 0).zeros(4).zeros(32).zeros(4);
    }
    b.i32(0).i32(0);
    EXPECT_EQ(b.b.size(), 4 * 348 + 16 + 3 + 8);
    TYarnArrange arrange;
    ASSERT_EQ(Load(b.b, arrange, Stamp('P', 'V', 316)), 0u);
    ASSERT_TRUE(arrange.Slots[0].HasYarn());
    const TYarnData& yarn = *arrange.Slots[0].Yarn;
    EXPECT_EQ(yarn.Name, "OLDNAME");
    EXPECT_EQ(yarn.Infor.YarnType, ytRainbow);
    EXPECT_EQ(yarn.Infor.CountValue, 25);
    EXPECT_EQ(yarn.Factor, 0.5);
    EXPECT_EQ(yarn.Infor.Colors[0].GetColorValue(), 0xFF0000u);
    EXPECT_EQ(yarn.Infor.Colors[1].GetColorValue(), 0x0000FFu);
    EXPECT_EQ(yarn.Pixels, (std::vector<uint8_t>{0x0F, 0x01, 0x00}));
    const TGradeColorTable& table = *arrange.Slots[0].Colorways[0];
    EXPECT_EQ(table[0].ColorNumber, 1); // entry (0, 0, 0) = 0
    EXPECT_EQ(table[1].ColorNumber, 2);
    EXPECT_EQ(table[1].GetShade(0)->GetColorValue(), PaletteValue(2));
}

TEST_F(YarnArrangeBlockTest, OldLayoutCIsConverted) {
    // Two plies: component 0 Normal with one colour, component 1 Melange
    // with two colours and two pairs; only colourway 7.
    Bytes b;
    OldHead(b, 0x80, 1, 1, 2 | 0x08 | (1 << 5), 0x04, 0);
    b.i16(20).u8(0).u8(1).zeros(4).i16(0).zeros(6);
    b.i16(30).u8(1).u8(2).zeros(4).i16(2).zeros(6);
    b.zeros(32).zeros(4);
    b.legacy(0, 63, 0).legacy(63, 63, 0).legacy(0, 63, 63);
    b.i16(0).i16(70).i16(1).i16(30);
    b.raw({(1 << 6) | (1 << 3) | 3});
    for (int i = 1; i < 4; ++i)
        OldHead(b, 0, 0, 0, 0, 0, 0).zeros(64 + 4);
    b.i32(0).i32(0);
    for (TQbVersion version : {Stamp('P', 'T', 150), Stamp('P', 'C', 320), Stamp('P', 'X', 5)}) {
        TYarnArrange arrange;
        ASSERT_EQ(Load(b.b, arrange, version), 0u);
        const TYarnChoice& slot = arrange.Slots[0];
        ASSERT_TRUE(slot.HasYarn());
        const TYarnData& yarn = *slot.Yarn;
        EXPECT_EQ(yarn.CountSystem, 0x01);
        ASSERT_EQ(yarn.Infor.Children.size(), 2u);
        const TYarnInfor& second = yarn.Infor.Children[1];
        EXPECT_EQ(second.CountValue, 30);
        EXPECT_EQ(second.YarnType, ytMelange);
        EXPECT_EQ(second.TwistZ, 1);
        EXPECT_EQ(second.Pairs, (std::vector<InforPair>{{0, 70}, {1, 30}}));
        EXPECT_EQ(second.Colors[1].GetColorValue(), 0x00FFFFu);
        EXPECT_TRUE(yarn.Infor.Children[0].Pairs.empty());
        EXPECT_EQ(yarn.Pixels, (std::vector<uint8_t>{(2 << 3) + 3}));
        ASSERT_TRUE(slot.HasColorway(7));
        EXPECT_FALSE(slot.HasColorway(0));
        // Colourway 7 uses table row j = 7: entries 40 x (7 mod 6) + 8 k + m, plus 1.
        const TGradeColorTable& table = *slot.Colorways[7];
        EXPECT_EQ(table[0].ColorNumber, 41);
        EXPECT_EQ(table[1].ColorNumber, 49);
        EXPECT_EQ(table[2].ColorNumber, 50);
    }
}

TEST_F(YarnArrangeBlockTest, OldLayoutsNeedThePaletteAndTheirTables) {
    Bytes base;
    OldHead(base, 0x01, 1, 1, 1, 0, 1);
    base.i16(20).u8(0).u8(1).zeros(4).i16(0).zeros(6).zeros(48).zeros(4);
    base.legacy(1, 2, 3).raw({0x01});
    for (int i = 1; i < 4; ++i)
        OldHead(base, 0, 0, 0, 0, 0, 0).zeros(68);
    base.i32(0).i32(0);
    {
        TYarnArrange arrange;
        ASSERT_EQ(Load(base.b, arrange, Stamp('P', 'C', 400)), 0u);
    }
    SetCurrentDesignSource(nullptr);
    TYarnArrange arrange;
    EXPECT_EQ(Load(base.b, arrange, Stamp('P', 'C', 400)), kReadFailed);
    SetCurrentDesignSource(&design_);

    // Nine colours in a component, a negative pair count.
    QByteArray nine = base.b;
    nine[14 + 2 + 256 + 8 + 28 + 3] = 9;
    QByteArray pairs = base.b;
    pairs[14 + 2 + 256 + 8 + 28 + 8] = char(0xFF);
    pairs[14 + 2 + 256 + 8 + 28 + 9] = char(0xFF);
    // No plies, or more plies than the four components.
    QByteArray noPly = base.b;
    noPly[14 + 2 + 256 + 8 + 24] = 0;
    QByteArray fivePly = base.b;
    fivePly[14 + 2 + 256 + 8 + 24] = 5;
    for (const QByteArray& bytes : {nine, pairs, noPly, fivePly}) {
        TYarnArrange bad;
        EXPECT_EQ(Load(bytes, bad, Stamp('P', 'C', 400)), kReadFailed);
    }
    // Cut anywhere: refused, never a crash.
    for (int n = 0; n < base.b.size(); n += 5) {
        TYarnArrange cut;
        EXPECT_EQ(Load(base.b.left(n), cut, Stamp('P', 'C', 400)), kReadFailed) << n;
    }
}
