#include "Progress.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

class RecordingSink : public ProgressSink {
public:
    void SetMax(double max) override { log += "max " + std::to_string(int(max)) + ";"; }
    void SetPosition(double p) override { log += "pos " + std::to_string(int(p)) + ";"; }
    void Finish() override { log += "finish;"; }
    std::string log;
};

TEST(ProgressTest, ReportsGoToTheInstalledSinkOnly) {
    ProgressSetMax(100); // no sink: dropped
    RecordingSink sink;
    SetProgressSink(&sink);
    EXPECT_EQ(CurrentProgressSink(), &sink);
    ProgressSetMax(100);
    ProgressSetPosition(5);
    ProgressSetPosition(10);
    ProgressFinish();
    SetProgressSink(nullptr);
    ProgressSetPosition(50);
    EXPECT_EQ(sink.log, "max 100;pos 5;pos 10;finish;");
}

// A run ends the bar on every road out of its scope; a run inside another
// leaves the range and the ending to the outer one, and its own steps, in
// its own range, do not reach the bar.
TEST(ProgressTest, TheOutermostRunSetsTheRangeAndEndsTheBarHoweverItEnds) {
    RecordingSink sink;
    SetProgressSink(&sink);
    {
        const ProgressRun outer(5);
        ProgressSetPosition(1);
        {
            const ProgressRun inner(100);
            ProgressSetPosition(60);
        }
        ProgressSetPosition(3);
    }
    EXPECT_EQ(sink.log, "max 5;pos 1;pos 3;finish;");

    sink.log.clear();
    try {
        const ProgressRun failing(100);
        ProgressSetPosition(40);
        throw std::runtime_error("no memory");
    } catch (const std::runtime_error&) {
    }
    {
        ProgressRun ended(10);
        ended.End(); // before a failure is shown
        ended.End();
    }
    // Nothing is left open: the next run is the outermost again.
    { const ProgressRun next(7); }
    SetProgressSink(nullptr);
    EXPECT_EQ(sink.log, "max 100;pos 40;finish;max 10;finish;max 7;finish;");
}

} // namespace
