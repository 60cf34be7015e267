#pragma once
// Ending a whole-file save. QSaveFile buffers what is written and its commit
// does not notice a flush that stops short (a full disk, a file-size limit),
// so it would put a cut file in place of the old one. Every save ends here.
class QSaveFile;

// Flushes and commits; on any failure the temporary file is dropped, the
// old file stays as it was, and false is returned.
bool CommitSaveFile(QSaveFile& file);

class QString;

// A new empty file beside path, made exclusively and with the mode any new
// file of the user gets (the umask applied); empty when none can be made.
// For writers that need a file name rather than a device.
QString CreateFileBeside(const QString& path);
// Puts the finished file in place of path in one step, replacing what was
// there; on failure the finished file is removed and path left as it was.
bool ReplaceWithFile(const QString& finished, const QString& path);
