#pragma once
// Progress of long computations. The core reports its percent steps here
// and never reaches a window: the main window installs its status-bar
// progress as the sink, and without one every report is dropped.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The value that means a full bar; restarts the painting.
    virtual void SetMax(double max) = 0;
    // Shows the progress up to a value between 0 and max.
    virtual void SetPosition(double position) = 0;
    // Shows the full bar, then empties it.
    virtual void Finish() = 0;
};

// Installs the sink (not owned); null removes it.
void SetProgressSink(ProgressSink* sink);
ProgressSink* CurrentProgressSink();

// Reports through the installed sink, or nowhere.
void ProgressSetMax(double max);
void ProgressSetPosition(double position);
void ProgressFinish();
