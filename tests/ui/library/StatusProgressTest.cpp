#include "StatusProgress.h"
#include "ControlEvents.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb kNavy = 0x000080;

// Panels 100, 50, 50, 60 and 126 wide: panel 4 begins at 260, its blocks at 264.
class StatusProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(500, 22);
        for (int w : {100, 50, 50, 60, 126})
            bar.AddPanel(w);
    }
    // The blocks that show navy.
    std::vector<int> Blocks() {
        const QImage image = Painted(&bar);
        std::vector<int> blocks;
        for (int i = 0; i < 12; ++i) {
            const int x = 264 + 12 * i;
            if (x + 8 >= image.width()) break;
            bool all = true;
            for (int dx = 0; dx < 9; ++dx)
                for (int y = 4; y < 17; ++y)
                    all &= Probe(image, x + dx, y) == kNavy;
            if (all) blocks.push_back(i);
            // The gaps and the rows outside 4-16 stay clear.
            EXPECT_NE(Probe(image, x + 10, 10), kNavy);
            EXPECT_NE(Probe(image, x + 4, 3), kNavy);
            EXPECT_NE(Probe(image, x + 4, 17), kNavy);
        }
        return blocks;
    }
    TStatusBar bar;
};

TEST_F(StatusProgressTest, BlocksFollowThePosition) {
    TStatusProgress progress(&bar, 4);
    EXPECT_EQ(progress.PanelLeft(), 264);
    EXPECT_EQ(progress.PanelWidth(), 126);
    progress.SetMax(100);
    progress.SetPosition(50); // n = 60: blocks 0 to 4
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(progress.BlocksPainted(), 4);
    progress.SetPosition(100); // n = 120: blocks up to 9
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(progress.BlockRect(), QRect(QPoint(372, 4), QPoint(380, 16)));
}

TEST_F(StatusProgressTest, NoMaxPaintsNothing) {
    TStatusProgress progress(&bar, 4);
    progress.SetMax(0);
    progress.SetPosition(50);
    EXPECT_TRUE(Blocks().empty());
    progress.SetMax(-5);
    progress.SetPosition(50);
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(progress.Position(), 50);
}

TEST_F(StatusProgressTest, FinishFillsThenWipes) {
    bar.SetPanelText(4, QStringLiteral("Ready"));
    const QImage before = Painted(&bar);
    TStatusProgress progress(&bar, 4);
    progress.SetMax(100);
    progress.SetPosition(30);
    EXPECT_EQ(Blocks().size(), 3u);
    progress.Finish();
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(progress.BlockRect().right(), 380); // the full bar was painted first
    EXPECT_EQ(progress.Position(), 0);
    // The panel shows as it was.
    EXPECT_EQ(Painted(&bar), before);
    // The next run starts with SetMax.
    progress.SetMax(100);
    progress.SetPosition(20); // n = 24
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1}));
}

TEST_F(StatusProgressTest, BoundsFollowThePanels) {
    TStatusProgress progress(&bar, 2);
    EXPECT_EQ(progress.PanelLeft(), 154);
    bar.SetPanelWidth(0, 80);
    progress.UpdateBounds();
    EXPECT_EQ(progress.PanelLeft(), 134);
}

// The core's long computations report through the main window's progress.
TEST_F(StatusProgressTest, CoreReportsReachTheMainProgress) {
    CreateMainProgress(&bar, 4);
    EXPECT_EQ(CurrentProgressSink(), MainProgress.get());
    ProgressSetMax(100);
    for (int p = 5; p <= 50; p += 5)
        ProgressSetPosition(p);
    EXPECT_EQ(Blocks().size(), 5u);
    ProgressFinish();
    EXPECT_TRUE(Blocks().empty());
    FreeMainProgress();
    EXPECT_EQ(CurrentProgressSink(), nullptr);
    ProgressSetPosition(50); // nowhere to go: nothing happens
}

} // namespace
