#pragma once
// The user colour library window: folders of libraries in a tree, their
// files in a list, the open library as a grid of named chips, the file
// commands, the searches across libraries, the verification of a palette's
// user colours and the library's printing.
#include "StringTable.h"
#include "UserColorLibrary.h"

#include <QWidget>
#include <array>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QToolButton;
class QTreeView;
class TPalette;
class TUserColorDataForm;

class TUserColorLibForm : public QWidget {
public:
    explicit TUserColorLibForm(QWidget* owner);
    ~TUserColorLibForm() override;

    TStringTable Texts; // section "UserColor"
    TUserColorList Colors;
    QString CurrentFolder;
    int FileCommand = 0; // 0 Read, 1 Save, 2 Save As, 3 Delete, 4 Rename, 5 New File
    int SelectedCell = 0;
    tagFinderData Finder;
    // The file the print page prints (the palette window's print field).
    QString LocatePrint;
    // The open library becomes the file the print page prints.
    void SetLocatePrint(const QString& path);

    // File routines.
    ErrorCode LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);
    void NewFileFunc(const QString& name);
    void Delete_File(const QString& path);
    void SaveLibraryAs(const QString& name);
    void RenameLibraryFile(const QString& name);
    void FillFileList(const QString& folder, const QString& mask = QStringLiteral("*.ucl"));
    void ChangeFolder(const QString& folder);
    // Opens the folder tree down to the current folder and selects it.
    void ShowCurrentFolderInTree();
    // Selects the current folder in the tree when the tree's choice is another.
    void SelectCurrentFolderInTree();
    void FileListViewDblClick();
    void FileEditEnter();

    // Searches and verification.
    bool FindUserColorByName(const QString& name, const QString& folder, bool subFolders);
    bool FindNearestInLibraries(uint32_t rgb, const QString& folder, bool subFolders,
                                TColorData& destination);
    void GetFoundUserColor(TColorData& destination);
    bool IsNameUnique(const QString& name) const;
    void VerifyUserColorFiles(TPalette& palette);
    // After a colour file is read: a user colour stays one only when the
    // library its file name names holds a colour of its name (that library
    // is then shown); the others become plain colours.
    void VerifyPaletteUserColors(TPalette& palette);
    void UserDataOnChange(TUserColorDataForm& dialog);

    // The grid: cell n (0-based) shows colour n.
    int CellNumber(int row, int column) const;
    void SetCurrentCell(int index);
    void RefreshGrid();
    // As many columns as the grid's width holds, the cell total kept.
    void FitGridColumns();
    void GridRightClick(int row, int column, const QPoint& globalPos);
    void StringGridDblClick();
    void rztbLoadOnPaletteClick();
    QByteArray DragData(const QList<int>& indexes) const;

    bool PrintUserLibrary(int size, int copies, bool method);

    QTreeView* DirectoryShellTree = nullptr;
    QFileSystemModel* FolderModel = nullptr;
    QListWidget* FileListView = nullptr;
    QLabel* DirLabel = nullptr;
    QLineEdit* FileEdit = nullptr;
    QTableWidget* StringGrid = nullptr;
    std::array<QLabel*, 5> StatusPanels{};
    std::array<QToolButton*, 9> ToolButtons{};
    TUserColorDataForm* UserColorDialog = nullptr;

protected:
    // The current folder comes into sight in the tree when the window shows.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool ShowAndLoad(const QString& folder, const QString& path);
    void PutOnPalette(const TColorData& colour, int entry);

    // The folder model is taking rows away or putting them in order: a
    // change of the tree's choice then is not the user's.
    bool foldersMoving_ = false;
    bool folderTreeReady_ = false;
};

// The one user colour library window (null before start-up).
extern TUserColorLibForm* UserColorLibForm;
