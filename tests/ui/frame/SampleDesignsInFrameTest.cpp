// The sample designs shipped in the tree's Samples folder, opened in the
// main window as a user would: each opens without a message and shows its
// woven fabric, turns to its back and zooms through every step, and saved
// under a new name it writes the same design file again. The DY save of the
// file manager exports the loom file of the open design.
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DY_file.h"
#include "DesignBuilder.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Plan.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "ZoomSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <bit>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <vector>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

using testdesign::Pixels;

size_t ColoursBesidesWhite(const std::vector<uint16_t>& pixels) {
    std::set<uint16_t> colours;
    for (uint16_t p : pixels)
        if ((p & 0x7FFF) != 0x7FFF) colours.insert(p & 0x7FFF);
    return colours.size();
}

// Distinct colours other than white in what the body paints on screen.
size_t PaintedColoursBesidesWhite(QWidget& body) {
    const QImage shot = body.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) colours.insert(row[x] & 0xFFFFFF);
    }
    return colours.size();
}

class SampleInFrameTest : public FrameTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        RegisterFullView();
        ASSERT_TRUE(saved_.isValid());
        ASSERT_TRUE(QFileInfo(kSampleFolder + "/" + GetParam()).isFile());
    }

    QTemporaryDir saved_{JoinPath(TempDir, QStringLiteral("savedXXXXXX"))};
};

TEST_P(SampleInFrameTest, OpensShowsTurnsZoomsAndSavesTheSameFile) {
    const QString name = QString::fromUtf8(GetParam());
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.resize(1400, 1000);
    form.show();

    form.OpenFile(kSampleFolder, name);
    EXPECT_TRUE(TestPrompter().shown().empty());
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* window = form.DesignWindows()[0];
    EXPECT_EQ(CurrentMainImageForm(), window);
    EXPECT_EQ(window->designFileName, name);
    EXPECT_TRUE(window->plan->IsWoven());
    EXPECT_EQ(window->ShownSide(), 0);
    EXPECT_EQ(window->iMainImage->Bitmap->Width, 1247);
    EXPECT_EQ(window->iMainImage->Bitmap->Height, 1760);

    // The woven fabric: several yarn colours in the canvas and on screen.
    const std::vector<uint16_t> front = Pixels(*window->iMainImage->Bitmap);
    EXPECT_GE(ColoursBesidesWhite(front), 4u);
    window->resize(900, 700);
    EXPECT_GE(PaintedColoursBesidesWhite(*window->iMainImage), 4u);

    // The back is another face of the cloth; turning again shows the front.
    window->sbFrontBack->click();
    EXPECT_EQ(window->ShownSide(), 1);
    const std::vector<uint16_t> back = Pixels(*window->iMainImage->Bitmap);
    EXPECT_NE(back, front);
    EXPECT_GE(ColoursBesidesWhite(back), 4u);
    window->sbFrontBack->click();
    EXPECT_EQ(window->ShownSide(), 0);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), front);

    // Up to 16:1 and down to 1:16 step by step; the canvas stays as it is.
    ASSERT_EQ(ZoomStepIndex(window->iMainImage->ZoomIn, window->iMainImage->ZoomOut), 8);
    for (size_t step = 9; step < kZoomSteps.size(); ++step) {
        window->sbZoomIn->click();
        EXPECT_EQ(window->iMainImage->ZoomIn, kZoomSteps[step].zoomIn);
        EXPECT_EQ(window->iMainImage->ZoomOut, kZoomSteps[step].zoomOut);
    }
    EXPECT_GE(PaintedColoursBesidesWhite(*window->iMainImage), 2u);
    for (int step = int(kZoomSteps.size()) - 2; step >= 0; --step) {
        window->sbZoomOut->click();
        EXPECT_EQ(window->iMainImage->ZoomIn, kZoomSteps[size_t(step)].zoomIn);
        EXPECT_EQ(window->iMainImage->ZoomOut, kZoomSteps[size_t(step)].zoomOut);
    }
    EXPECT_GE(PaintedColoursBesidesWhite(*window->iMainImage), 4u);
    for (int step = 0; step < 8; ++step)
        window->sbZoomIn->click();
    EXPECT_EQ(window->iMainImage->ZoomIn, 1);
    EXPECT_EQ(window->iMainImage->ZoomOut, 1);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), front);

    // Saved under a new name through the file manager's callback, the
    // design file is the shipped one byte for byte: container and plan
    // block alike.
    const QString copyName = QStringLiteral("Copy of ") + name;
    ASSERT_EQ(form.FMOnSave(saved_.path(), copyName, 1, 2), 0u);
    EXPECT_EQ(window->designFileName, copyName);
    EXPECT_FALSE(window->Modified());
    const QByteArray shipped = ReadTestFile(kSampleFolder + "/" + name);
    const QByteArray copy = ReadTestFile(saved_.filePath(copyName));
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(copy.size(), shipped.size());
    EXPECT_TRUE(copy == shipped);

    form.OpenFile(saved_.path(), copyName);
    EXPECT_TRUE(TestPrompter().shown().empty());
    ASSERT_EQ(form.DesignWindows().size(), 2);
    TMainImageForm* reopened = form.DesignWindows()[1];
    EXPECT_EQ(reopened->designFileName, copyName);
    EXPECT_TRUE(reopened->plan->IsWoven());
    EXPECT_EQ(Pixels(*reopened->iMainImage->Bitmap), front);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SampleInFrameTest,
                         testing::Values("Gingham.trl", "Twill Stripe.trl", "Satin Check.trl",
                                         "Herringbone.trl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromUtf8(info.param);
                             name.chop(4);
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

class DYSaveTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }

    QTemporaryDir folder_{JoinPath(TempDir, QStringLiteral("dyXXXXXX"))};
};

// The herringbone's pattern is sixteen ends of 2/2 twill on four picks, four
// distinct ends, under 32 picks of one weft yarn at one density: the loom
// file has 32 picks, each lifting two of the first four shafts, with the
// first yarn's and the first density's selector bits.
TEST_F(DYSaveTest, TheKind4SaveWritesTheOpenDesignsLoomFile) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.OpenFile(kSampleFolder, QStringLiteral("Herringbone.trl"));
    ASSERT_EQ(form.DesignWindows().size(), 1);
    ASSERT_EQ(form.FMOnSave(folder_.path(), QStringLiteral("Herringbone.dy"), 4, 2), 0u);
    EXPECT_TRUE(TestPrompter().shown().empty());

    QList<QByteArray> lines = ReadTestFile(folder_.filePath("Herringbone.dy")).split('\r');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().isEmpty()); // every line ends with CR
    lines.removeLast();
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], "32");
    const int64_t firstFour =
        (int64_t(1) << 21) | (int64_t(1) << 20) | (int64_t(1) << 19) | (int64_t(1) << 18);
    std::set<int64_t> lifts;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QList<QByteArray> fields = lines[k].split(',');
        ASSERT_EQ(fields.size(), 3) << k;
        const int64_t lift = fields[0].toLongLong();
        EXPECT_EQ(lift & ~firstFour, 0) << k;
        EXPECT_EQ(std::popcount(uint64_t(lift)), 2) << k;
        EXPECT_EQ(fields[1], "128") << k;
        EXPECT_EQ(fields[2], "8") << k;
        lifts.insert(lift);
    }
    // The twill moves on every pick: four different lifts in turn.
    EXPECT_EQ(lifts.size(), 4u);
}

TEST_F(DYSaveTest, ADesignWithoutAWeaveWritesNothingAndHandsTheStatusBack) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 40, 30);
    auto* window = new TMainImageForm();
    ASSERT_EQ(window->InitForm(info), 0u);
    EXPECT_EQ(form.FMOnSave(folder_.path(), QStringLiteral("none.dy"), 4, 2),
              TDYformat::kNotExportable);
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("none.dy")));
    // The file manager shows the status it is given; the callback says
    // nothing itself, so that one failure makes one message.
    EXPECT_TRUE(TestPrompter().shown().empty());
}

} // namespace
