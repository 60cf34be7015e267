#include "SaveFile.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile& file) {
    if (!file.isOpen()) return false;
    if (!file.flush()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file; reports false
        return false;
    }
    return file.commit();
}
