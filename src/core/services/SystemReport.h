#pragma once
// The report of the machine that ends every error-log record: the operating
// system, processor, memory, disks, display, printer and running processes,
// read from Linux's own sources.
#include <QStringList>

class ErrorLogSystemSource;

namespace SystemReport {

QStringList OperatingSystemLines();
QStringList CpuLines();
QStringList MemoryLines();
QStringList DiskLines();
QStringList MonitorLines(const ErrorLogSystemSource* source);
QStringList PrinterLines(const ErrorLogSystemSource* source);
// False when the list of running processes cannot be taken.
bool ProcessLines(QStringList& lines);

} // namespace SystemReport
