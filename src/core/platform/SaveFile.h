#pragma once
// Ending a whole-file save. QSaveFile buffers what is written and its commit
// does not notice a flush that stops short (a full disk, a file-size limit),
// so it would put a cut file in place of the old one. Every save ends here.
class QSaveFile;

// Flushes and commits; on any failure the temporary file is dropped, the
// old file stays as it was, and false is returned.
bool CommitSaveFile(QSaveFile& file);
