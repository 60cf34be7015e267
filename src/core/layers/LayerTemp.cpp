/*
 * Hands out new empty files in one folder that is made at the first request and held by a
 * function-local static, whose destructor removes it with its contents at normal exit.
 */
#include "LayerTemp.h"

#include "SystemFolders.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

namespace LayerTemp {

namespace {
std::unique_ptr<QTemporaryDir>& FolderObject() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}
} // namespace

QString Folder() {
    std::unique_ptr<QTemporaryDir>& folder = FolderObject();
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(SystemFolders::Path(SystemFolders::Kind::Temp) +
                                                 "/quilba-layers-XXXXXX");
        if (!folder->isValid()) {
            // Dropping the invalid object lets the next call try again.
            folder.reset();
            return {};
        }
    }
    return folder->path();
}

QString MakeLayerTempName() {
    const QString folder = Folder();
    if (folder.isEmpty()) return {};
    QTemporaryFile file(folder + "/TPLXXXXXX.TMP");
    // The caller gets just the name, so the file must outlive this local object.
    file.setAutoRemove(false);
    if (!file.open()) return {};
    return file.fileName();
}

} // namespace LayerTemp
