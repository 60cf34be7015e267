/*
 * Passes progress reports to one installed sink and counts open runs, so that nested work leaves
 * the outer bar alone.
 */
#include "Progress.h"

namespace {
ProgressSink* installedSink = nullptr;
int openRuns = 0;
} // namespace

void SetProgressSink(ProgressSink* sink) {
    installedSink = sink;
}
ProgressSink* CurrentProgressSink() {
    return installedSink;
}

void ProgressSetMax(double max) {
    if (installedSink) installedSink->SetMax(max);
}

void ProgressSetPosition(double position) {
    // A count of 0 passes too, for reports made outside a run.
    if (installedSink && openRuns <= 1) installedSink->SetPosition(position);
}

void ProgressFinish() {
    if (installedSink) installedSink->Finish();
}

ProgressRun::ProgressRun(double max) : outermost_(openRuns == 0) {
    ++openRuns;
    if (outermost_) ProgressSetMax(max);
}

ProgressRun::~ProgressRun() {
    End();
}

void ProgressRun::End() {
    // Keeps the destructor from lowering the count again after an early End.
    if (!open_) return;
    open_ = false;
    --openRuns;
    if (outermost_) ProgressFinish();
}
