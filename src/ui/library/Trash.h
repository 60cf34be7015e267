#pragma once
// Deleting a file the way every window of the program does: into the
// desktop trash, from where it can come back. Where no trash can be made
// (a read-only home, a folder on another file system) the user is told so
// and asked before the file is deleted for good.
#include <QString>

enum class TDeleteOutcome {
    Gone,   // in the trash, or deleted for good because the user said so
    Kept,   // the user kept the file rather than lose it for good
    Failed, // the file could not be moved or deleted
};

TDeleteOutcome TrashOrDeleteForGood(const QString& path);
