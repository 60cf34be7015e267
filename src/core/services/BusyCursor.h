#pragma once
// The hourglass shown while a long computation runs. The core asks for it
// here and never reaches a window: the user interface installs a hook that
// shows the busy cursor and later puts the previous cursor back. Without a
// hook nothing is shown.
class BusyCursorHook {
public:
    virtual ~BusyCursorHook() = default;
    // Keeps the present cursor and shows the busy one.
    virtual void Show() = 0;
    // Puts back the cursor kept by the matching Show.
    virtual void Restore() = 0;
};

// Installs the hook (not owned); null removes it.
void SetBusyCursorHook(BusyCursorHook* hook);
BusyCursorHook* CurrentBusyCursorHook();

// Shows the busy cursor for its lifetime, on every way out of a routine.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    BusyCursorHook* hook_;
};
