// The seersucker pictures that the build writes into the program tree's
// Sucker folder: each file read back with the program's picture readers is
// the picture its generator made, and a shipped picture laid over a marked
// stripe puckers the fabric around its own lightness.
#include "File.h"
#include "Plan.h"
#include "PlanInternal.h"
#include "PlanTestSupport.h"
#include "SuckerPictures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>

using namespace plantest;

namespace {

const QString kFolder = QStringLiteral(QUILBA_TREE "/Sucker");

struct Read {
    ErrorCode status = 0;
    TMorvatFileHeader header;
    TPalette palette;
    TMorvatBitmap picture;
};

void ReadPicture(const QString& path, Read& read) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    read.status =
        LoadFromMorvatFile(file, read.palette, read.header, read.picture, mfkAfterProcess);
}

std::vector<uint8_t> Rows(const TMorvatBitmap& picture) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.Height; ++y)
        rows.insert(rows.end(), picture.ScanLine(y), picture.ScanLine(y) + picture.Width);
    return rows;
}

TEST(StarterSuckerPictures, EveryShippedPictureReadsBackAsItWasMade) {
    std::set<QString> expected;
    for (const TSuckerPicture& entry : StarterSuckerPictures())
        expected.insert(entry.FileName);
    const QStringList shipped = QDir(kFolder).entryList({QStringLiteral("*.apt")}, QDir::Files);
    EXPECT_EQ(std::set<QString>(shipped.begin(), shipped.end()), expected);
    // The weaving dialog's first choice is among them.
    EXPECT_TRUE(expected.count(QStringLiteral("Sucker.apt")));

    TPalette grey;
    SuckerPalette(grey);
    for (const TSuckerPicture& entry : StarterSuckerPictures()) {
        SCOPED_TRACE(entry.FileName.toStdString());
        TMorvatBitmap made;
        ASSERT_TRUE(entry.Make(made));
        Read read;
        ReadPicture(kFolder + QLatin1Char('/') + entry.FileName, read);
        ASSERT_EQ(read.status, 0u);
        // Written in the form every reader of the program takes.
        EXPECT_EQ(read.header.Version.Number, kMorvatFileVersion);
        EXPECT_EQ(read.header.BitsPerPixel, 8);
        ASSERT_EQ(std::pair(read.picture.Width, read.picture.Height),
                  std::pair(made.Width, made.Height));
        EXPECT_EQ(Rows(read.picture), Rows(made));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(read.palette.GetCOLORREF(uint8_t(i)), grey.GetCOLORREF(uint8_t(i))) << i;

        // The thumbnail, as the picture table reads it: the whole picture
        // shrunk into 80 x 100 in the picture's greys.
        QFile file(kFolder + QLatin1Char('/') + entry.FileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TFileInfor tag;
        tag.Thumbnail = std::make_unique<QImage>();
        ASSERT_EQ(LoadFromMorvatTag(file, tag, mfkAfterProcess), 0u);
        ASSERT_EQ(tag.Thumbnail->size(), QSize(kTagWidth, kTagHeight));
        EXPECT_EQ(tag.Thumbnail->format(), QImage::Format_Indexed8);
        TMorvatBitmap thumbnail;
        MakeMorvatTag(thumbnail, made, QRect(0, 0, made.Width, made.Height));
        for (int y = 0; y < kTagHeight; ++y)
            ASSERT_EQ(
                0, std::memcmp(tag.Thumbnail->constScanLine(y), thumbnail.ScanLine(y), kTagWidth))
                << "thumbnail row " << y;

        // Around the value that leaves the fabric alone, within a quarter
        // of the lightness either way at full strength.
        const std::vector<uint8_t> pixels = Rows(made);
        double sum = 0;
        uint8_t low = 255, high = 0;
        for (uint8_t v : pixels) {
            sum += v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_NEAR(sum / double(pixels.size()), 26.0, 1.5);
        EXPECT_LT(low, 20);
        EXPECT_GT(high, 32);
        EXPECT_LE(high, 52);
    }
}

// The classic pucker over a grey fabric with one marked stripe of 8 pixels
// in a group of 20: the marked stripe turns lighter and darker in bands
// across it, its mean lightness kept; the unmarked stripe stays grey.
TEST(StarterSuckerPictures, ThePuckerCrinklesAMarkedStripeOnly) {
    constexpr uint16_t kGrey = 0x4210;
    constexpr int kWidth = 20, kHeight = 120;
    TestWindow window(kWidth, kHeight);
    TPlan plan;
    plan.option.modeFlag = 1;
    plan.option.seersucker = 1;
    plan.lowTableA[0] = {20};
    plan.lowTableB[0] = {20};
    plan.lowTableC[0] = {8, 12};
    plan.warpMarks = {1, 0};
    plan.suckerView = NewPatternBitmap(kWidth, kHeight);
    auto target = NewPatternBitmap(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            reinterpret_cast<uint16_t*>(plan.suckerView->ScanLine(y))[x] = kGrey;
            reinterpret_cast<uint16_t*>(target->ScanLine(y))[x] = kGrey;
        }
    Read read;
    ReadPicture(kFolder + QStringLiteral("/Sucker.apt"), read);
    ASSERT_EQ(read.status, 0u);
    TMorvatBitmap thumb;
    ASSERT_TRUE(thumb.Create(80, 100, 8, nullptr));
    plan.LoadSuckerImage("Sucker.apt", &read.picture, &thumb, 1.0, 0.01);
    plan.MakeSucker(target.get(), false);

    int lighter = 0, darker = 0;
    double level = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(target->ScanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int blue = row[x] & 31;
            if (x >= 8) {
                ASSERT_EQ(row[x], kGrey) << x << "," << y;
                continue;
            }
            level += blue;
            lighter += blue > 16;
            darker += blue < 16;
        }
    }
    EXPECT_GT(lighter, kHeight * 8 / 4);
    EXPECT_GT(darker, kHeight * 8 / 4);
    EXPECT_NEAR(level / (kHeight * 8), 16.0, 1.0);
}

} // namespace
