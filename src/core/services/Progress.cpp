#include "Progress.h"

namespace {
ProgressSink* installedSink = nullptr;
}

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
    if (installedSink) installedSink->SetPosition(position);
}

void ProgressFinish() {
    if (installedSink) installedSink->Finish();
}
