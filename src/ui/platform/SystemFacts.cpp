/*
 * Answers the error log's questions from Qt's primary screen and default printer, asked afresh at
 * each call. Without a screen the numbers are 0.
 */
#include "SystemFacts.h"

#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>

int SystemFacts::ScreenWidth() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size().width() : 0;
}

int SystemFacts::ScreenHeight() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size().height() : 0;
}

int SystemFacts::ScreenBitsPerPixel() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 0;
}

QString SystemFacts::DefaultPrinter() const {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) return QString();
    // Name, model and location joined by commas, as in "Office,Laser,Room 2"; an empty part keeps
    // its comma.
    return printer.printerName() + QLatin1Char(',') + printer.makeAndModel() + QLatin1Char(',') +
           printer.location();
}
