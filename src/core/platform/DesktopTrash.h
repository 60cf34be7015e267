#pragma once
// The user's desktop trash, laid out as the freedesktop trash has it: the
// home trash is $XDG_DATA_HOME/Trash (~/.local/share/Trash when the variable
// is unset or not absolute), with a file's contents in its files/ folder and
// a .trashinfo record of where it came from in info/. Folders that are
// missing are made. Nothing is ever written anywhere else, least of all into
// the working folder.
#include <QString>

enum class TTrashResult {
    Moved,   // the file is in the trash
    NoTrash, // no trash can be made for it: the caller may ask to delete for good
    Failed,  // the trash is there but the file could not be moved into it
};

// The home trash folder for the environment as it is now.
QString HomeTrashFolder();

// Moves a file or folder into the home trash. A file on another file system
// is copied into the trash and removed; a folder there gives NoTrash.
// `trashed`, when given, receives the path the file has in the trash.
TTrashResult MoveToTrash(const QString& path, QString* trashed = nullptr);

// Deletes a file, or a folder with all it holds, for good.
bool DeleteForGood(const QString& path);
