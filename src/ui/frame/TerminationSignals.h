#pragma once
// The system's requests to end (SIGTERM at logout or shut-down, SIGHUP when
// the terminal or the connection it ran from goes away) end the run the
// normal way: the signal handler only writes a byte to a pipe, and the event
// loop, seeing it, calls what it was given, so that the main window is freed
// and the run's folder removed as after File > Exit.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    // One at a time; while it lives the signals come to onRequest.
    explicit TTerminationSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TTerminationSignals() override; // the signals end the program again

    // A request came. One handled while the start still processes its
    // events, before the message loop runs, is kept here: ending a loop
    // that does not run yet would do nothing.
    bool Requested() const { return requested_; }

private:
    std::function<void()> onRequest_;
    bool requested_ = false;
    QSocketNotifier* notifier_ = nullptr;
};
