#pragma once
// Folder trees over the file system that never move under the pointer. The
// file system model reads folders in the background and adds and sorts their
// rows as they come in, seconds later on a slow disk: a tree would shift
// while the user aims at a folder, and a click would land on another one.
// Here the folders a tree shows are read at once, in the model's own order,
// before they are shown; what the model reads later finds them there.
class QFileSystemModel;
class QModelIndex;
class QString;
class QTreeView;

// The sub-folders of a folder, known to the model at once.
void ListFolderAtOnce(QFileSystemModel* model, const QString& folder);
// The same for every folder on the way from the root down to the folder's
// parent: the rows a tree opened down to the folder shows.
void ListFolderWay(QFileSystemModel* model, const QString& folder);
// Every folder the tree opens is read at once before its rows show.
void KeepFolderTreeStill(QTreeView* tree, QFileSystemModel* model);
// Makes a folder the tree's current row and brings it into sight, without
// the tree's own change handlers (the window has chosen the folder itself);
// the rows whose highlight moved are painted again.
void ShowFolderInTree(QTreeView* tree, const QModelIndex& folder);
