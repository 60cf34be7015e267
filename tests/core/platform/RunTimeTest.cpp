// The shared number formats, the random sequence, the code page and the
// little-endian streams.
#include "BinaryStream.h"
#include "CodePage.h"
#include "Formats.h"
#include "Random.h"
#include "Tputils.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

TEST(Formats, FixedAndGeneralTexts) {
    EXPECT_EQ(FormatFixed(5.0), "5.00");
    EXPECT_EQ(FormatFixed(12.7), "12.70");
    EXPECT_EQ(FormatFixed(-0.125, 1), "-0.1");
    EXPECT_EQ(FormatGeneral(3.0), "3");
    EXPECT_EQ(FormatGeneral(62.5), "62.5");
    EXPECT_EQ(FormatGeneral(0.1), "0.1");
    // The sum is 0.30000000000000004 as a double; 15 significant digits hide the tail.
    EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
    // The exponent form starts below 0.0001 and, at the other end, at 1e15, the first whole number
    // with 16 digits.
    EXPECT_EQ(FormatGeneral(0.00001), "1E-5");
    EXPECT_EQ(FormatGeneral(0.0001), "0.0001");
    EXPECT_EQ(FormatGeneral(1e15), "1E15");
    EXPECT_EQ(FormatGeneral(999999999999999.0), "999999999999999");
    EXPECT_EQ(FormatGeneral(-1.5e20), "-1.5E20");
    EXPECT_EQ(FormatGeneral(2.0 / 3.0), "0.666666666666667");
    EXPECT_EQ(FormatGeneral(0.0), "0");
}

// The user's locale never turns the point into a comma. A German locale is
// made for the test when the system has none.
TEST(Formats, TextsDoNotFollowTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string saved = previous ? previous : "C";
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    QTemporaryDir made;
    const QByteArray oldLocPath = qgetenv("LOCPATH");
    if (!comma && made.isValid() &&
        QProcess::execute("localedef",
                          {"-i", "de_DE", "-f", "UTF-8", made.filePath("de_DE.UTF-8")}) == 0) {
        // The C library searches LOCPATH when setlocale runs, so it must be set before the second
        // try.
        qputenv("LOCPATH", made.path().toLocal8Bit());
        comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 5.25);
    const QString fixed = FormatFixed(5.25), general = FormatGeneral(62.5);
    // The results are already held in locals, so the locale and LOCPATH are restored before a
    // check can fail.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (oldLocPath.isEmpty())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldLocPath);
    // Proves that the comma locale was in force; without this the two checks below could pass for
    // nothing.
    EXPECT_STREQ(probe, "5,25"); // the C library does follow it
    EXPECT_EQ(fixed, "5.25");
    EXPECT_EQ(general, "62.5");
}

TEST(Formats, RoundingIsHalfToEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    // The second argument is a power of ten: -1 rounds to tenths, 2 to hundreds. 1.25 is 12.5
    // tenths, a tie that goes to the even 12, giving 1.2.
    EXPECT_DOUBLE_EQ(RoundTo(1.25, -1), 1.2);
    EXPECT_DOUBLE_EQ(RoundTo(1.35, -1), 1.4);
    EXPECT_DOUBLE_EQ(RoundTo(1234.0, 2), 1200.0);
}

TEST(Formats, FloatsReadWithPointOrComma) {
    double v = 0;
    EXPECT_TRUE(TextToFloat(" 2,5 ", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_FALSE(TextToFloat("abc", v));
    // A failed read leaves the caller's value as it was.
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_EQ(StrToIntDef("12", 0), 12);
    EXPECT_EQ(StrToIntDef("12a", 7), 7);
}

TEST(Random, FollowsTheProgramsSequence) {
    QbRandom::Reset();
    // State 1, one draw thrown away: state 22695478. The next draws, by hand:
    // 22695478 * 22695477 + 1 mod 2^32, then the upper 15 bits.
    uint32_t s = 22695478u;
    for (int i = 0; i < 5; ++i) {
        s = s * 22695477u + 1u;
        // Bits 16 to 30 make the draw, so it lies in 0 .. 32767.
        EXPECT_EQ(QbRandom::Next(), static_cast<int>((s >> 16) & 0x7FFF));
    }
    QbRandom::Reset();
    const int a = Random(100);
    QbRandom::Reset();
    EXPECT_EQ(Random(100), a);
    EXPECT_EQ(Random(0), 0);
}

TEST(Random, StepsOnACallersStateFollowTheSequence) {
    QbRandom::SetState(0xFFFFFFFFu);
    uint32_t state = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i) {
        // Two steps at once land where two single steps do, from any state.
        EXPECT_EQ(QbRandom::StateAfterTwo(state), QbRandom::NextState(QbRandom::NextState(state)));
        // Step advances the caller's state in place and returns the draw, while Next does the same
        // on the shared state.
        EXPECT_EQ(QbRandom::Step(state), QbRandom::Next());
        EXPECT_EQ(state, QbRandom::State());
        state ^= uint32_t(i) * 0x9E3779B9u; // stray from the sequence now and then
        // The shared state must take the same change, or the two would part on the next pass. Only
        // i = 0 leaves the state as it was.
        QbRandom::SetState(state);
    }
}

TEST(CodePage, KoreanRoundTrip) {
    const QString text = QStringLiteral("조직 Weave");
    const QByteArray ansi = TextToAnsi(text);
    // Each Korean letter takes two bytes and each ASCII character one, 10 bytes in all.
    EXPECT_EQ(ansi, QByteArray("\xC1\xB6\xC1\xF7 Weave"));
    EXPECT_EQ(AnsiToText(ansi), text);
}

TEST(BinaryStream, RoundTripOfEveryField) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    BinaryWriter w(buffer);
    w.U8(0xAB);
    w.U16(0x1234);
    w.I32(-5);
    w.F64(0.1);
    w.F80(-1234.5);
    w.Utf16Text(QStringLiteral("직물"));
    ASSERT_TRUE(w.ok());
    // Offset 1 skips the U8; the low byte 0x34 comes first.
    EXPECT_EQ(buffer.data().mid(1, 2), QByteArray("\x34\x12"));
    // Writer and reader share the buffer's position, which stands at the end after writing.
    buffer.seek(0);
    BinaryReader r(buffer);
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.I32(), -5);
    EXPECT_DOUBLE_EQ(r.F64(), 0.1);
    EXPECT_DOUBLE_EQ(r.F80(), -1234.5);
    EXPECT_EQ(r.Utf16Text(), QStringLiteral("직물"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.Remaining(), 0);
}

TEST(BinaryStream, ExtendedMatchesTheMachinesLongDouble) {
    for (double v : {1.0, 0.4, -3.75, 1e-300, 123456789.125}) {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        BinaryWriter(buffer).F80(v);
        const long double ld = v;
        // Only the first 10 bytes of an x86 long double hold the value; the rest is padding. The
        // step from double to long double is exact, so the bytes can be compared directly.
        EXPECT_EQ(buffer.data(), QByteArray(reinterpret_cast<const char*>(&ld), 10)) << v;
    }
}

TEST(BinaryStream, ShortAndHostileInputFailsWithoutReadingOn) {
    // Read low byte first, the counts are 0x7FFFFFFF and -2. The second literal is split because a
    // and b are hex digits and would join the escape before them.
    const QByteArray cases[] = {
        QByteArray("\x01", 1), // a u32 from one byte
        QByteArray("\xFF\xFF\xFF\x7F"
                   "ab",
                   6),                     // a text count far beyond the data
        QByteArray("\xFE\xFF\xFF\xFF", 4), // a negative text count
    };
    for (const QByteArray& bytes : cases) {
        // QBuffer needs an array it may change, so the constant case is copied.
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader r(buffer);
        if (bytes.size() == 1)
            r.U32();
        else
            r.Utf16Text();
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.U8(), 0); // sticky
        EXPECT_TRUE(r.Bytes(1).isEmpty());
    }
}

// A reader over bytes in memory reads, positions, seeks, skips and fails
// exactly as one over a device holding the same bytes, from a start inside
// them.
TEST(BinaryStream, BytesInMemoryReadAsTheDeviceHoldingThem) {
    QByteArray bytes("head");
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::Append);
        BinaryWriter w(buffer);
        w.U16(0x1234);
        w.Utf16Text(QStringLiteral("kette"));
        w.U32(7);
    }
    // Records every result as text, so that two readers can be compared step by step. Skip(2)
    // stops in the middle of the final U32 with 2 bytes left, and Seek(1000) aims far past the
    // end.
    const auto story = [](BinaryReader& r) {
        QStringList seen;
        const int64_t start = r.Pos();
        seen << QString::number(r.U16()) << r.Utf16Text() << QString::number(r.Pos());
        seen << QString::number(r.Skip(2)) << QString::number(r.Remaining());
        seen << QString::number(r.Seek(start)) << QString::number(r.U16());
        seen << QString::number(r.Seek(1000)) << QString::number(r.ok());
        return seen;
    };
    // Leaves 3 bytes and asks for a U32, which needs 4, then records what the reader reports after
    // the failure.
    const auto ending = [](BinaryReader& r) {
        QStringList seen;
        r.Skip(r.Remaining() - 3);
        seen << QString::number(r.U32()) << QString::number(r.ok())
             << QString::number(r.Remaining()) << QString::number(r.Bytes(1).size());
        return seen;
    };
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    using Walk = QStringList (*)(BinaryReader&);
    // The two lambdas have different types; as they capture nothing, both convert to one function
    // pointer type and fit in one list.
    for (const Walk walk : {Walk(story), Walk(ending)}) {
        // The walk before has moved the device, so each pass goes back to 4, just behind "head",
        // where the memory reader starts too.
        buffer.seek(4);
        BinaryReader device(buffer);
        BinaryReader memory(bytes.constData(), bytes.size(), 4);
        EXPECT_EQ(walk(memory), walk(device));
    }
    // A start beyond the end fails at construction, before anything is read.
    EXPECT_FALSE(BinaryReader(bytes.constData(), bytes.size(), bytes.size() + 1).ok());
}

TEST(Tputils, FractionsAndGcd) {
    TFraction f(10);
    struct Case {
        double x;
        eSign sign;
        int num, den;
    };
    for (const Case& c : {Case{0.375, plus, 3, 8}, Case{2, plus, 2, 1}, Case{1.5, plus, 3, 2},
                          Case{-0.25, minus, 1, 4}}) {
        // The same object is reused, so Value must replace the sign and both numbers. The sign is
        // kept apart: -0.25 gives minus with 1 and 4.
        f.Value(c.x);
        EXPECT_EQ(f.sign, c.sign) << c.x;
        EXPECT_EQ(f.numerator, c.num) << c.x;
        EXPECT_EQ(f.denominator, c.den) << c.x;
    }
    EXPECT_EQ(gcd(-12, 18), 6);
    EXPECT_EQ(gcd(7, 0), 7);
    EXPECT_EQ(gcd(0, 0), 0);
}

TEST(Tputils, FillRectPutsCornersInOrderAndClips) {
    uint8_t bits[6 * 6] = {};
    // The corners (5,5) and (2,3) are swapped into order, and the right and lower edges are left
    // out: columns 2 to 4 and rows 3 to 4 are filled.
    FillRect(bits, 6, 6, 5, 5, 2, 3, 9);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(bits[y * 6 + x], (x >= 2 && x <= 4 && y >= 3 && y <= 4) ? 9 : 0)
                << x << "," << y;
    FillRect(bits, 6, 6, -10, -10, 100, 100, 1); // clipped, no write outside
    // The last cell, which the first fill left at 0, shows that clipping still reaches the far
    // corner.
    EXPECT_EQ(bits[35], 1);
}

TEST(Tputils, MaxValueAndTransfer) {
    TMaxValue m;
    m.SetSize(3);
    m.Append(7, 2);
    m.Append(9, 3);
    m.Append(7, 2);
    m.Append(1, 1);
    // The three places are taken by 7, 9 and 1, as the second 7 adds to the first. With room, the
    // weight 50 would have won.
    m.Append(2, 50); // no room left: dropped
    // 7 wins with 2 + 2 = 4 against 3 for 9. The call also empties the list, as the count shows.
    EXPECT_EQ(m.Maximum(), 7);
    EXPECT_EQ(m.count, 0);
    TTransfer t;
    t.scaling(2, 3);
    t.translation(1, 1);
    // Scaling comes first: (1,1) becomes (2,3), then (3,4). The other order would give (4,6).
    double x = 1, y = 1;
    t.convert(x, y);
    EXPECT_DOUBLE_EQ(x, 3);
    EXPECT_DOUBLE_EQ(y, 4);
}
