#include "Progress.h"

#include <gtest/gtest.h>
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

} // namespace
