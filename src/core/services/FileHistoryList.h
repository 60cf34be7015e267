#pragma once
// The stored list of recently closed design files: section "History" with
// "Count", and one section "History0", "History1", ... per entry, newest
// first. The menu that shows the list lives in the user interface.
#include <QString>
#include <cstdint>
#include <vector>

struct tagHistory {
    QString DirectoryName;
    QString FileName;
    int32_t Index = 0;
    uint16_t BytesPerPixel = 0; // the design's bits per pixel, under this key name
};

// The entries of the file; a missing file or section is an empty list and
// missing keys give empty texts and zeros. At most limit entries are read:
// a list never shows more than its maximum, and a damaged count must not
// make millions of empty entries.
std::vector<tagHistory> ReadFileHistory(const QString& iniPath, int limit);
// Writes "Count" and one section per entry; sections of a longer earlier
// list stay. False when the file cannot be written.
bool WriteFileHistory(const QString& iniPath, const std::vector<tagHistory>& entries);

// Puts a file at the top: every entry of the same file name (compared
// exactly, the folder not compared) is dropped first.
void AddFileHistory(std::vector<tagHistory>& entries, const tagHistory& entry);
// Drops the oldest entries beyond the maximum.
void TrimFileHistory(std::vector<tagHistory>& entries, int maximum);
