#pragma once
// Helpers of the memory, bitmap and container tests: outside programs
// (python3, ImageMagick) run as references, and in-memory files.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with arguments, feeding input; a program that cannot start
// gives exit code -1.
ToolResult RunTool(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {});
// Runs a python3 script given as text, with extra arguments.
ToolResult RunPython(const QString& script, const QByteArray& input = {},
                     const QStringList& arguments = {});

// A read-write buffer over bytes, positioned at 0.
class MemoryFile : public QBuffer {
public:
    explicit MemoryFile(const QByteArray& bytes = {});
};
