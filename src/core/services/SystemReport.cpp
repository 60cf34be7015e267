/*
 * Builds each part of the report as a heading followed by indented lines, mostly from text files
 * under /proc and partly from Qt and system calls. ReadText and ProcKilobytes turn those files
 * into text and name-to-number tables, and the public functions format them. A source that cannot
 * be read yields empty texts or zeros, so a report still comes out; ProcessLines alone signals
 * failure. No state is shared between the functions.
 */
#include "SystemReport.h"

#include "ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStorageInfo>
#include <QSysInfo>

#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString kIndent = QString(12, QLatin1Char(' '));

// A file that cannot be opened reads as empty text, so callers meet missing values and need no
// error path.
QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll());
}

// "Key:   value kB" lines of a /proc file, values in bytes.
QHash<QString, qint64> ProcKilobytes(const QString& path) {
    QHash<QString, qint64> values;
    const QStringList lines = ReadText(path).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Skips lines without a colon and those with nothing before it, which have no name to
        // store under.
        if (colon <= 0) continue;
        const QStringList parts = line.mid(colon + 1).simplified().split(QLatin1Char(' '));
        if (parts.isEmpty()) continue;
        bool ok = false;
        qint64 v = parts[0].toLongLong(&ok);
        // Values that are not numbers are dropped, such as the "S (sleeping)" of a State line.
        if (!ok) continue;
        // Only values marked kB are scaled: "VmRSS: 2048 kB" is stored as 2097152, while "Threads:
        // 4" stays 4.
        if (parts.size() > 1 && parts[1] == QLatin1String("kB")) v *= 1024;
        values.insert(line.left(colon).trimmed(), v);
    }
    return values;
}

// Memory labels line up their colons after the longest label.
QString MemoryLine(const char* label, const QString& value) {
    // A label longer than 36 characters is not cut; its colon then moves to the right.
    return kIndent + QString::fromLatin1(label).leftJustified(36) + QStringLiteral(" : ") + value;
}

QString MbLine(const char* label, qint64 bytes) {
    // The division drops the fraction, so 1572864 bytes show as 1 MB.
    return MemoryLine(label, QStringLiteral("%1 MB").arg(bytes / 1048576));
}

} // namespace

namespace SystemReport {

QStringList OperatingSystemLines() {
    QStringList lines{QStringLiteral("Operating System:")};
    const QString name = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    // The kernel goes in brackets after the product name, or stands alone when the system gives no
    // name.
    lines << kIndent + (name.isEmpty() ? kernel : name + QStringLiteral(" (") + kernel + QLatin1Char(')'));
    return lines;
}

QStringList CpuLines() {
    QStringList lines{QStringLiteral("CPU      :")};
    QString model;
    // Zero means not found yet. Model and stepping end up packed in one number as the revision:
    // model 158 with stepping 10 gives 158 x 256 + 10 = 40458.
    int family = 0, cpuModel = 0, stepping = 0;
    const QStringList info = ReadText(QStringLiteral("/proc/cpuinfo")).split(QLatin1Char('\n'));
    // The file repeats a block for each processor with an empty line between them. The first
    // filled value of each field is kept, and the loop stops at the first empty line after a model
    // name. Without a model name it runs through the whole file.
    for (const QString& line : info) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (key == QLatin1String("model name") && model.isEmpty()) model = value;
        else if (key == QLatin1String("cpu family") && family == 0) family = value.toInt();
        else if (key == QLatin1String("model") && cpuModel == 0) cpuModel = value.toInt();
        else if (key == QLatin1String("stepping") && stepping == 0) stepping = value.toInt();
        else if (key.isEmpty() && !model.isEmpty()) break;
    }
    lines << kIndent + QSysInfo::currentCpuArchitecture() +
                 (model.isEmpty() ? QString() : QLatin1Char(' ') + model);
    const long page = sysconf(_SC_PAGESIZE);
    cpu_set_t set;
    CPU_ZERO(&set);
    // Bit i is set when this process may run on processor i, for the first 64 processors: 0 to 3
    // give 15. The mask stays 0 if the call fails.
    qulonglong mask = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < 64; ++i)
            if (CPU_ISSET(i, &set)) mask |= 1ull << i;
    // Counts the processors online in the system, which can be more than the bits in the mask when
    // the process is confined to some of them.
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // The page size is given in bytes; the label is kept as it stands.
    lines << kIndent + QStringLiteral("PageSize                  : %1 MB").arg(page)
          << kIndent + QStringLiteral("MinimumApplicationAddress : %1").arg(page)
          << kIndent + QStringLiteral("MaximumApplicationAddress : %1").arg(qulonglong(0x7FFFFFFFEFFFull))
          << kIndent + QStringLiteral("ActiveProcessorMask       : %1").arg(mask)
          << kIndent + QStringLiteral("NumberOfProcessors        : %1").arg(processors)
          << kIndent + QStringLiteral("ProcessorType             : %1").arg(family)
          << kIndent + QStringLiteral("AllocationGranularity     : %1 KB").arg(page / 1024)
          << kIndent + QStringLiteral("ProcessorRevision         : %1").arg((cpuModel << 8) | stepping);
    return lines;
}

QStringList MemoryLines() {
    const QHash<QString, qint64> mem = ProcKilobytes(QStringLiteral("/proc/meminfo"));
    const QHash<QString, qint64> self = ProcKilobytes(QStringLiteral("/proc/self/status"));
    const qint64 total = mem.value(QStringLiteral("MemTotal"));
    // MemAvailable includes cache the kernel can reclaim; kernels that do not report it leave the
    // smaller MemFree as the fallback.
    const qint64 avail = mem.value(QStringLiteral("MemAvailable"), mem.value(QStringLiteral("MemFree")));
    const qint64 commitLimit = mem.value(QStringLiteral("CommitLimit"));
    const qint64 committed = mem.value(QStringLiteral("Committed_AS"));
    // Percentage in use, rounded down: 16000 in total with 4000 available gives 75. The test
    // avoids a division by zero when meminfo could not be read.
    const qint64 load = total > 0 ? (total - avail) * 100 / total : 0;
    // A fixed figure, not a measured one; the available virtual memory below is this less the
    // process's VmSize.
    const qint64 virtualTotal = 0x7FFFFFFEFFFFll;
    const qint64 vmSize = self.value(QStringLiteral("VmSize"));
    qint64 faults = 0;
    // The process name stands in brackets and may contain spaces, which would shift the fields.
    // Cutting after the bracket makes the state field 0, and the two fault counters fields 7 and
    // 9.
    const QStringList stat = ReadText(QStringLiteral("/proc/self/stat"))
                                 .section(QLatin1Char(')'), 1).simplified().split(QLatin1Char(' '));
    if (stat.size() > 9) faults = stat[7].toLongLong() + stat[9].toLongLong(); // minflt + majflt
    QStringList lines{QStringLiteral("Memory   :")};
    // Entries absent from the tables show as 0 MB. Committed memory may exceed the limit when the
    // kernel overcommits, hence the floor of 0 for AvailPageFile. Both pagefile lines of the
    // process show the same VmSwap value.
    lines << MemoryLine("(Global) MemoryLoad", QStringLiteral("%1 %").arg(load))
          << MbLine("(Global) TotalPhys", total)
          << MbLine("(Global) AvailPhys", avail)
          << MbLine("(Global) TotalPageFile", commitLimit)
          << MbLine("(Global) AvailPageFile", qMax<qint64>(0, commitLimit - committed))
          << MbLine("(Global) TotalVirtual", virtualTotal)
          << MbLine("(Global) AvailVirtual", virtualTotal - vmSize)
          << MemoryLine("(Process) PageFaultCount", QString::number(faults))
          << MbLine("(Process) PeakWorkingSetSize", self.value(QStringLiteral("VmHWM")))
          << MbLine("(Process) WorkingSetSize", self.value(QStringLiteral("VmRSS")))
          << MbLine("(Process) QuotaPeakPagedPoolUsage", self.value(QStringLiteral("VmPeak")))
          << MbLine("(Process) QuotaPagedPoolUsage", vmSize)
          << MbLine("(Process) QuotaPeakNonPagedPoolUsage", self.value(QStringLiteral("VmLck")))
          << MbLine("(Process) QuotaNonPagedPoolUsage", self.value(QStringLiteral("VmPin")))
          << MbLine("(Process) PagefileUsage", self.value(QStringLiteral("VmSwap")))
          << MbLine("(Process) PeakPagefileUsage", self.value(QStringLiteral("VmSwap")));
    return lines;
}

QStringList DiskLines() {
    QStringList lines{QStringLiteral("Disk     :")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        const QByteArray type = volume.fileSystemType();
        if (!volume.device().startsWith("/dev/")) continue; // only real disks
        // These are read-only images, mounted through a device of their own, where free space
        // means nothing.
        if (type == "squashfs" || type == "iso9660") continue;
        // The free figure is what the current user may still fill, which can be less than all free
        // blocks.
        lines << kIndent + QStringLiteral("%1 Drive Disk (DiskFree MB / DiskSize MB) : %2 MB / %3 MB")
                               .arg(volume.rootPath())
                               .arg(volume.bytesAvailable() / 1048576)
                               .arg(volume.bytesTotal() / 1048576);
    }
    return lines;
}

QStringList MonitorLines(const ErrorLogSystemSource* source) {
    QStringList lines{QStringLiteral("Monitor  :")};
    // Without a source the three lines still appear, with zeros.
    lines << kIndent + QStringLiteral("Horizontal : %1").arg(source ? source->ScreenWidth() : 0)
          << kIndent + QStringLiteral("Vertical   : %1").arg(source ? source->ScreenHeight() : 0)
          << kIndent + QStringLiteral("Colors (Bits)   : %1").arg(source ? source->ScreenBitsPerPixel() : 0);
    return lines;
}

QStringList PrinterLines(const ErrorLogSystemSource* source) {
    QStringList lines{QStringLiteral("Printer  :")};
    // The printer name is cut to 1023 characters; without a source the line holds the indent
    // alone.
    lines << kIndent + (source ? source->DefaultPrinter().left(1023) : QString());
    return lines;
}

bool ProcessLines(QStringList& lines) {
    const QDir proc(QStringLiteral("/proc"));
    // Leaves before anything is appended, so on false the caller's list is unchanged.
    if (!proc.exists()) return false;
    lines << QStringLiteral("Process  :")
          << kIndent + QStringLiteral("PID       CPU       Memory\t\tProcess");
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        // Only directories with a numeric name are processes; others in /proc, such as "sys", are
        // passed over.
        if (!isPid) continue;
        const QHash<QString, qint64> status = ProcKilobytes(QStringLiteral("/proc/%1/status").arg(pid));
        QString name = ReadText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        if (name.isEmpty()) continue; // gone meanwhile
        // The column headed CPU holds the number of threads, and Memory the resident size turned
        // back from bytes to KB. Kernel threads have no VmRSS and show 0. The name is filled in
        // last, so that a "%1" inside it is not taken for a placeholder.
        lines << QStringLiteral("     %1%2%3 KB\t\t%4")
                     .arg(pid, 10)
                     .arg(status.value(QStringLiteral("Threads")), 10)
                     .arg(status.value(QStringLiteral("VmRSS")) / 1024, 10)
                     .arg(name);
    }
    return true;
}

} // namespace SystemReport
