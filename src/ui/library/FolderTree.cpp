#include "FolderTree.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>

namespace {

// The model's order of folder names: numbers by value, letter case aside.
QCollator FolderOrder() {
    QCollator order;
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    return order;
}

} // namespace

void ListFolderAtOnce(QFileSystemModel* model, const QString& folder) {
    if (!model || folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QDir::Filters shown = model->filter() & (QDir::Hidden | QDir::System);
    QStringList names =
        QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | shown, QDir::NoSort);
    const QCollator order = FolderOrder();
    std::sort(names.begin(), names.end(),
              [&order](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    const QDir dir(folder);
    for (const QString& name : names)
        model->index(dir.absoluteFilePath(name));
    // Rows the model knew before (the way to a folder shown) may stand out of
    // order: the model sorts them now, before they are painted, rather than
    // when its reading ends.
    const QModelIndex parent = model->index(folder);
    QStringList rows;
    for (int row = 0; row < model->rowCount(parent); ++row)
        rows << model->fileName(model->index(row, 0, parent));
    if (!std::is_sorted(rows.begin(), rows.end(), [&order](const QString& a, const QString& b) {
            return order.compare(a, b) < 0;
        })) {
        model->sort(0, Qt::DescendingOrder);
        model->sort(0, Qt::AscendingOrder);
    }
}

void ListFolderWay(QFileSystemModel* model, const QString& folder) {
    if (!model || folder.isEmpty()) return;
    QStringList way;
    for (QString path = QFileInfo(QDir::cleanPath(folder)).absolutePath();;
         path = QFileInfo(path).path()) {
        way.prepend(path);
        if (QDir(path).isRoot() || path == QFileInfo(path).path()) break;
    }
    for (const QString& path : way)
        ListFolderAtOnce(model, path);
}

void KeepFolderTreeStill(QTreeView* tree, QFileSystemModel* model) {
    if (!tree || !model) return;
    QObject::connect(tree, &QTreeView::expanded, model, [model](const QModelIndex& opened) {
        ListFolderAtOnce(model, model->filePath(opened));
    });
}

void ShowFolderInTree(QTreeView* tree, const QModelIndex& folder) {
    if (!tree || !folder.isValid() || tree->currentIndex() == folder) return;
    {
        // The view repaints the rows on the signals blocked here: it is
        // told below.
        const QSignalBlocker block(tree->selectionModel());
        tree->setCurrentIndex(folder);
    }
    tree->scrollTo(folder);
    tree->viewport()->update();
}
