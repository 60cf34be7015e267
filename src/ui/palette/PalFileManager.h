#pragma once
// The palette file manager: a modal dialog over the palette files (".fcr")
// of a folder that reads one into the design palette (the palette the
// palette window shows), merges one after its used entries, saves the
// design palette, saves it under a new name, renames and deletes files.
#include "StringTable.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;
class QToolButton;
class QTreeView;
class QFileSystemModel;
class TDIB256Palette;
class TPalette;
class TPaletteForm;

class TPFMForm : public QDialog {
    Q_OBJECT
public:
    explicit TPFMForm(TPaletteForm* owner);
    ~TPFMForm() override;

    enum TOperation {
        opRead = 0,
        opMerge = 1,
        opSave = 2,
        opSaveAs = 3,
        opRename = 4,
        opDelete = 5
    };

    // ---- controls
    QToolButton* rztbRead = nullptr;
    QToolButton* rztbMerge = nullptr;
    QToolButton* rztbSave = nullptr;
    QToolButton* rztbSaveAs = nullptr;
    QToolButton* rztbDelete = nullptr;
    QToolButton* rztbRename = nullptr;
    QToolButton* rztbExit = nullptr;
    QLineEdit* RzShellCombo = nullptr;
    QLineEdit* FileEdit = nullptr;
    QLabel* dirLabel = nullptr;
    QTreeView* PFMDirectoryShellTree = nullptr;
    TDIB256Palette* ReviewPalette = nullptr;
    QListWidget* ListView = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[3] = {nullptr, nullptr, nullptr};

    // ---- state
    QString Folder;
    int Operation = opRead;
    QStringList FileNames;
    std::unique_ptr<TPalette> PreviewPalette;

    // ---- operations
    void SetFolder(const QString& folder);
    void RefreshFileList();
    void ChooseOperation(int operation);
    void ListViewClick();
    void ListViewDblClick();
    void ReviewPaletteMouseMove();
    void ApplyTypedName();
    void MergePaletteFile(const QString& path);
    // False when the file could not be written.
    bool SavePaletteFile(const QString& name);
    void Delete_File(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPalette* DesignPalette() const;
    void Recolour();
    void BackToRead();
    QString SelectedName() const;

    TPaletteForm* owner_;
    TStringTable texts;
    QButtonGroup* operations_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
};
