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

// One piece of work as the bar shows it, from its start to its end however
// it ends (a return, a failure, an exception): the outermost run sets the
// bar's range and empties the bar when it ends; a run inside another one
// leaves both to the outer run, and what is reported while it is open, in
// its own range, is dropped (the percent steps of a pattern made while a
// design is saved would run the save's bar far past its end).
class ProgressRun {
public:
    explicit ProgressRun(double max);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    // Ends the run before its scope does (before a failure is shown); once.
    void End();

private:
    bool open_ = true;
    bool outermost_ = false;
};
