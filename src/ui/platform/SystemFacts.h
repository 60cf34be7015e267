#pragma once
// What the error log reports of the display and the printers.
#include "ErrorLog.h"

class SystemFacts : public ErrorLogSystemSource {
public:
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int ScreenBitsPerPixel() const override;
    QString DefaultPrinter() const override;
};
