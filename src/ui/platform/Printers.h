#pragma once
// The program's current printer: the one printer object every print command
// sets up and prints through (the printer the print dialogs choose).
#include <QStringList>

class QPrinter;

QPrinter& Printer();
// The names of the installed printers.
QStringList PrinterNames();
