/*
 * Drives a child process from start to exit and gathers its output, errors and exit code in a
 * ToolResult; RunPython is a thin layer over the same path.
 */
#include "BitmapTestSupport.h"

#include <QProcess>

ToolResult RunTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(10000)) return result;
    process.write(input);
    // Closing the channel gives the child end of file; a script that reads all of stdin would
    // otherwise wait until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

ToolResult RunPython(const QString& script, const QByteArray& input, const QStringList& arguments) {
    return RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments,
                   input);
}

MemoryFile::MemoryFile(const QByteArray& bytes) {
    setData(bytes);
    open(QIODevice::ReadWrite);
}
