#pragma once
// The file manager: the modal browser through which the main window opens
// and saves designs. A folder tree, the matching files of the chosen folder
// and filter entry (thumbnails, icons, a list or a report), a preview, the
// operations on files and one pending operation performed on the file that
// is double-clicked or named in the name box. It knows nothing of designs:
// the caller's callbacks open and save.
#include "ErrorCode.h"
#include "FramePlugIns.h"
#include "StringTable.h"

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;

enum TFileManagerOperation : int8_t {
    fmoRead = 0,
    fmoMerge = 1,
    fmoSave = 2,
    fmoSaveAs = 3,
    fmoDelete = 4,
    fmoRename = 6,
};

class TFileManagerForm : public QDialog {
    Q_OBJECT
public:
    // firstUse: the first file manager of the run starts in the module's
    // document folder.
    explicit TFileManagerForm(QWidget* owner = nullptr, bool firstUse = false);
    ~TFileManagerForm() override;

    // ---- what the caller sets before showing the window
    int CanvasBitsPerPixel = 8; // 0: colour files
    std::function<ErrorCode(const TFMReadParameter&)> OnRead;
    std::function<bool(const QString& path, int fileKind)> OnMerge;
    std::function<QString(const QString& typedName, int fileKind)> OnFileName;
    std::function<ErrorCode(const QString&, const QString&, int, int)> OnSave;
    void SetSaveEnabled(bool on);
    // "Text|*.ext|Text|*.ext|..."
    void SetFilterText(const QString& filter);
    void SetCompress(bool on);
    QString StartDirectory;

    // ---- state
    QString CurrentDirectory, CurrentFilter, CurrentMask;
    int FilterIndex = 0, FilterNumber = 1, ListedFilterIndex = 0;
    int ViewType = 0;
    int8_t FileKind = 0;
    TFileManagerOperation Operation = fmoRead;
    bool SortAscending[4] = {false, false, false, false};
    bool ShowThumbnails = true, Reading = false, Initializing = true, ItemClicked = false;
    bool CutMode = false;
    std::unique_ptr<QStringList> ClipFiles;
    QStringList FileNames;
    QString SelectedName, PreviousInput, FindText;
    int FindStart = 0, FindCount = 0, FindPosition = 0;

    // ---- controls
    QAction *rztbRead = nullptr, *rztbMerge = nullptr, *rztbSave = nullptr, *rztbSaveAs = nullptr,
            *rztbDelete = nullptr, *rztbRename = nullptr, *rztbNewFolder = nullptr,
            *rztbExit = nullptr;
    QToolButton* rztbView = nullptr;
    QMenu* ViewDropDownMenu = nullptr;
    QAction *miLargeView = nullptr, *miSmallView = nullptr, *miListView = nullptr,
            *miReportView = nullptr, *miAllView = nullptr, *miPreview = nullptr;
    QLineEdit* rzShellCombo = nullptr;
    QComboBox* FilterComboBox = nullptr;
    QLineEdit* Input = nullptr;
    QToolButton* SearchSpeedBtn = nullptr;
    QCheckBox* CompressCheckBox = nullptr;
    QLabel* LabelDirectory = nullptr;
    QTreeView* DirectoryListBox = nullptr;
    QWidget* PreviewBox = nullptr;
    QLabel *PreviewImage = nullptr, *lbImagePreview = nullptr;
    QStandardItemModel* Items = nullptr;
    QStackedWidget* Views = nullptr;
    QListView* ListView = nullptr;   // the icon and list styles
    QTreeView* ReportView = nullptr; // the report style
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QMenu* PopupMenuFile = nullptr;
    QAction *Copy2 = nullptr, *Cut2 = nullptr, *Paste2 = nullptr, *Save2 = nullptr,
            *Delete2 = nullptr, *Rename2 = nullptr, *Preference2 = nullptr;
    QFrame* FilePreferBox = nullptr;
    QLabel *FileNameLabel = nullptr, *LocationLabel = nullptr, *SizeLabel = nullptr,
           *CreateLabel = nullptr, *ChangeLabel = nullptr, *LastLabel = nullptr;

    // ---- the folder tree
    QString SelectedPath() const { return selectedPath_; }
    // Selects a folder in the tree, as a click does.
    void SelectDirectory(const QString& folder);

    // ---- listing (thumbnails, preview, sorting, search)
    void InitData(bool onlyIfChanged, const QString& searchText);
    void SetKindFromExtension(const QString& extension);
    void ShowFolderStatus();
    void ImagePreview(int index);
    bool FindNext();
    void ListViewColumnClick(int column);
    void ViewDropDownClick(int tag);
    void miAllViewClick();
    void miPreviewClick();
    void SearchSpeedBtnClick();
    int ItemCount() const;
    QString ItemText(int row, int column) const;
    // Selects exactly the rows given (list order), as clicks do.
    void SelectRows(const QList<int>& rows);
    QList<int> SelectedRows() const;
    // The picture an item shows in the Large view.
    QImage ItemPicture(int row) const;

    // ---- the window and its operations
    void FormShow();
    void FormActivate();
    void UpdateToolButtons();
    void FilterComboBoxChange(int index);
    void DirectoryListBoxChange();
    void SetOperation(TFileManagerOperation operation);
    void ListViewMouseDown();
    void ListViewDblClick();
    void ExecuteInput();
    // Renames the selected file to the name box's name, with the kind's extension.
    void RenameSelected();
    bool SaveFile(const QString& name);
    // Says why a typed name that would leave the listed folder is refused.
    void RefuseName(const QString& name);
    void PopupSaveClick();
    void PopupDeleteClick();
    void NewFolderClick();

    // ---- file operations
    void DeleteListedFile(const QString& name);
    void DeleteFiles(const QStringList& paths);
    void Rename1Click();
    void Preference1Click();
    void Copy1Click();
    void Cut1Click();
    void Paste1Click();
    void InputKeyDown(int key);
    void ListViewKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ListViewKeyUp();
    void ListViewChange();

    // The pictures that stand for a DY file and for a file of a newer version.
    static QImage DYPicture();
    static QImage NewerVersionPicture();
    // The picture of a file whose thumbnail cannot be read (damaged, or no
    // design at all).
    static QImage UnreadablePicture();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ReadSettings(bool firstUse);
    void WriteSettings();
    void ClearListing();
    void RefreshItemImages();
    void SetViewStyle(int viewType);
    int CurrentRow() const;
    void SetToolButton(QAction* button);
    // Gives the name box the focus with its whole text selected, so that a
    // name typed next replaces the one it holds.
    void FocusInput();
    QString Mask(int filterEntry) const;

    TStringTable StringTable;
    QActionGroup* operations_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    QString selectedPath_;
    QStringList filterTexts_, filterMasks_;
    std::vector<QImage> smallIcons_;
    bool shown_ = false;
};

// Sets the main window's File Manager entry.
void RegisterFileManager();
