#pragma once
// The hourglass of long computations: Qt's wait cursor over the whole program.
#include "BusyCursor.h"

class QtBusyCursor : public BusyCursorHook {
public:
    void Show() override;
    void Restore() override;
};
