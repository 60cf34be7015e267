#include "BusyCursor.h"

namespace {
BusyCursorHook* installedHook = nullptr;
}

void SetBusyCursorHook(BusyCursorHook* hook) {
    installedHook = hook;
}

BusyCursorHook* CurrentBusyCursorHook() {
    return installedHook;
}

TBusyCursor::TBusyCursor() : hook_(installedHook) {
    if (hook_) hook_->Show();
}

TBusyCursor::~TBusyCursor() {
    // The hook that showed the cursor restores it, even if another was
    // installed meanwhile.
    if (hook_) hook_->Restore();
}
