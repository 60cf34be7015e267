#include "StatusProgress.h"
#include "ControlEvents.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kNavy = 0x000080;

// Counts the paints a widget gets and notes the clock at each.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, const int64_t& clock) : clock_(clock) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) times.push_back(clock_);
        return false;
    }
    std::vector<int64_t> times;

private:
    const int64_t& clock_;
};

// Panels 100, 50, 50, 60 and 126 wide: panel 4 begins at 260, its blocks at
// 264. The progress reads the test's clock, in milliseconds.
class StatusProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(500, 22);
        for (int w : {100, 50, 50, 60, 126})
            bar.AddPanel(w);
    }
    ProgressClock Clock() {
        return [this] { return now; };
    }
    // A step of long work: far enough from the last that the bar shows it.
    void LongStep(TStatusProgress& progress, double position) {
        now += 200;
        progress.SetPosition(position);
    }
    void ShowBar() {
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        QTest::qWait(50); // the paints that showing asked for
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
    int64_t now = 1000;
};

TEST_F(StatusProgressTest, BlocksFollowThePosition) {
    TStatusProgress progress(&bar, 4, Clock());
    EXPECT_EQ(progress.PanelLeft(), 264);
    EXPECT_EQ(progress.PanelWidth(), 126);
    progress.SetMax(100);
    LongStep(progress, 50); // n = 60: blocks 0 to 4
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(progress.BlocksPainted(), 4);
    LongStep(progress, 100); // n = 120: blocks up to 9
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(progress.BlockRect(), QRect(QPoint(372, 4), QPoint(380, 16)));
}

TEST_F(StatusProgressTest, NoMaxPaintsNothing) {
    TStatusProgress progress(&bar, 4, Clock());
    progress.SetMax(0);
    LongStep(progress, 50);
    EXPECT_TRUE(Blocks().empty());
    progress.SetMax(-5);
    LongStep(progress, 50);
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(progress.Position(), 50);
}

TEST_F(StatusProgressTest, FinishFillsThenWipes) {
    bar.SetPanelText(4, QStringLiteral("Ready"));
    const QImage before = Painted(&bar);
    TStatusProgress progress(&bar, 4, Clock());
    progress.SetMax(100);
    LongStep(progress, 30);
    EXPECT_EQ(Blocks().size(), 3u);
    now += 200;
    progress.Finish();
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(progress.BlockRect().right(), 380); // the full bar was painted first
    EXPECT_EQ(progress.Position(), 0);
    // The panel shows as it was.
    EXPECT_EQ(Painted(&bar), before);
    // The next run starts with SetMax.
    progress.SetMax(100);
    LongStep(progress, 20); // n = 24
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1}));
}

// A report that comes after the run ended, before the next run's SetMax
// (a step of work nested in the run that ended, say), leaves the wiped
// blocks wiped: the bar stays empty between runs.
TEST_F(StatusProgressTest, AReportAfterTheFinishLeavesTheBarEmpty) {
    TStatusProgress progress(&bar, 4, Clock());
    progress.SetMax(5);
    LongStep(progress, 1);
    LongStep(progress, 100); // a nested step past the run's max
    EXPECT_FALSE(Blocks().empty());
    now += 200;
    progress.Finish();
    ASSERT_TRUE(Blocks().empty());
    LongStep(progress, 3);
    EXPECT_TRUE(Blocks().empty());
    progress.SetMax(100);
    LongStep(progress, 20);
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
    CreateMainProgress(&bar, 4, Clock());
    EXPECT_EQ(CurrentProgressSink(), MainProgress.get());
    ProgressSetMax(100);
    for (int p = 5; p <= 50; p += 5) {
        now += 60;
        ProgressSetPosition(p);
    }
    EXPECT_EQ(Blocks().size(), 5u);
    ProgressFinish();
    EXPECT_TRUE(Blocks().empty());
    FreeMainProgress();
    EXPECT_EQ(CurrentProgressSink(), nullptr);
    ProgressSetPosition(50); // nowhere to go: nothing happens
}

// Work of a step every `stepMs` for `steps` steps, from 0 to 100 %: the bar
// is painted while the work runs only once it has lasted 100 ms, then at
// most every 50 ms and only when a block was added (ten in all), and never
// for short work, not even after it.
struct Pace {
    int64_t stepMs;
    int steps;
    size_t fewestPaints, mostPaints;
};

class ProgressPacingTest : public StatusProgressTest, public testing::WithParamInterface<Pace> {};

TEST_P(ProgressPacingTest, PaintsAtMostEvery50MsAfterTheFirst100) {
    const Pace pace = GetParam();
    ShowBar();
    PaintLog log(&bar, now);
    TStatusProgress progress(&bar, 4, Clock());
    const int64_t start = now;
    progress.SetMax(pace.steps);
    for (int i = 1; i <= pace.steps; ++i) {
        now += pace.stepMs;
        progress.SetPosition(i);
    }
    now += pace.stepMs;
    progress.Finish();
    const std::vector<int64_t> during = log.times;
    EXPECT_GE(during.size(), pace.fewestPaints);
    EXPECT_LE(during.size(), pace.mostPaints);
    for (size_t i = 0; i < during.size(); ++i) {
        EXPECT_GE(during[i] - start, TStatusProgress::kFirstShowMs);
        if (i > 0) {
            EXPECT_GE(during[i] - during[i - 1], TStatusProgress::kShowIntervalMs);
        }
    }
    // Back in the event loop the bar is empty again; work that never showed
    // its bar has nothing to wipe and no paint to ask for.
    QCoreApplication::processEvents();
    if (during.empty()) {
        EXPECT_TRUE(log.times.empty());
    }
    EXPECT_TRUE(Blocks().empty());
}

INSTANTIATE_TEST_SUITE_P(Work, ProgressPacingTest,
                         testing::Values(Pace{1, 20, 0, 0},     // an edit: 20 ms
                                         Pace{4, 23, 0, 0},     // just under 100 ms
                                         Pace{2, 100, 3, 3},    // a block every 20 ms
                                         Pace{10, 100, 10, 10}, // a second of weaving
                                         Pace{1, 3000, 10, 10}, // 3 s in many small steps
                                         Pace{400, 10, 10, 10}  // a few slow steps
                                         ));

// While the work holds the event loop, the bar shows how far it got, and
// the other windows still paint what they were asked to.
TEST_F(StatusProgressTest, LongWorkShowsItsBlocksAndLetsWindowsPaint) {
    ShowBar();
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCoreApplication::processEvents();
    PaintLog otherPaints(&other, now);
    TStatusProgress progress(&bar, 4, Clock());
    progress.SetMax(100);
    other.update();
    now += 150;
    progress.SetPosition(50);
    EXPECT_EQ(otherPaints.times.size(), 1u);
    EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2, 3, 4}));
    progress.Finish();
}

// The panels' texts are drawn once and kept; a new text shows at once.
TEST_F(StatusProgressTest, PanelTextsShowAfterEachChange) {
    bar.SetPanelText(1, QStringLiteral("160 dpi"));
    const QImage first = Painted(&bar);
    bar.SetPanelText(1, QStringLiteral("480 dpi"));
    const QImage second = Painted(&bar);
    EXPECT_NE(first, second);
    bar.SetPanelText(1, QStringLiteral("160 dpi"));
    EXPECT_EQ(Painted(&bar), first);
    bar.SetPanelWidth(0, 80);
    EXPECT_NE(Painted(&bar), first);
}

} // namespace
