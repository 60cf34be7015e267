#include "Printers.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

QPrinter& Printer() {
    // Made on first use, when the application exists.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

QStringList PrinterNames() {
    return QPrinterInfo::availablePrinterNames();
}
