#pragma once
// The yarn file browser: the yarn files of one folder as thumbnails beside
// a folder tree. With the yarn designer it carries the file toolbar; with
// the yarn arrangement editor it hands over double-clicked yarns and is
// where yarns are dragged from onto the yarn slots.
#include "StringTable.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemModel;
class QLabel;
class QMimeData;
class QToolButton;
class QTreeView;
class QWidget;
class TYarnData;
class TYarnThumbGrid;

class TYarnTableForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnTableForm(QWidget* owner = nullptr);
    ~TYarnTableForm() override;

    void SetEditMode(bool shown);
    void SetDragEnabled(bool enabled);
    void DoFileAction(const QString& path);

    // The folder shown, and choosing another (the file list follows).
    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    // Reads the folder's yarn files again and reloads the thumbnails.
    void RefreshFiles();
    // The ".yan" files of the folder, in the list's order.
    const std::vector<QString>& FileNames() const { return fileNames_; }
    // One entry per file; none where the file could not be read.
    const std::vector<std::unique_ptr<TYarnData>>& ThumbYarns() const { return thumbYarns_; }

    // What the drag of thumbnail i carries: the yarn file, which the yarn
    // slots take. Null for no thumbnail.
    QMimeData* YarnDragData(int index) const;
    // The double-click on thumbnail i, as the grid does it.
    void ThumbDoubleClicked(int index);
    // The status panels for thumbnail i (-1 none).
    void ShowYarnInformation(int index);
    QString PanelText(int panel) const;

    bool EditMode = false;
    bool DragEnabled = false;
    std::function<void(const QString& path)> OnYarnChosen;
    std::function<void()> OnTableClosed;

    QToolButton *rztbRead = nullptr, *rztbSave = nullptr, *rztbSaveAs = nullptr,
                *rztbDelete = nullptr, *rztbRename = nullptr, *rztbtnNewFolder = nullptr,
                *rzbtnSetOrgPath = nullptr, *sbInputBox = nullptr;
    QWidget* rztoolbarFileManager = nullptr;
    QTreeView* rzshtreeDirectory = nullptr;
    TYarnThumbGrid* YarnTableGrid = nullptr;
    QLabel* Label = nullptr;
    std::function<void()> OnInputBox;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TStringTable Texts;
    QFileSystemModel* tree_ = nullptr;
    QString folder_;
    std::vector<QString> fileNames_;
    std::vector<std::unique_ptr<TYarnData>> thumbYarns_;
    std::vector<QLabel*> panels_;
};

// The thumbnails: 100 x 100 cells, as many columns as fit.
class TYarnThumbGrid : public QWidget {
    Q_OBJECT
public:
    explicit TYarnThumbGrid(TYarnTableForm* table, QWidget* parent);
    int ColumnCount() const;
    int CellAt(const QPoint& point) const; // -1 outside every thumbnail
    QSize sizeHint() const override;
    void UpdateLayout();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TYarnTableForm* table_;
    int pressed_ = -1;
    QPoint pressPoint_;
};

extern TYarnTableForm* YarnTableForm;
