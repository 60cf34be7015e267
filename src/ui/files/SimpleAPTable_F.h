#pragma once
// The after-processing table: the seersucker pictures (".apt") of one folder
// as a grid of thumbnails with their names, a folder tree and a zoom. A
// double click hands the file to the weaving window and closes the table.
// The tree shows the seersucker folder and what lies below it; the table
// opens centred on the screen and reads its folder again whenever it is
// shown, so that pictures saved meanwhile appear.
#include "FileListing.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QFileSystemModel;
class QLineEdit;
class QToolButton;
class QTreeView;
class TNumEdit;
class TAPTableGrid;

class TSimpleAPTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleAPTableForm(QWidget* owner = nullptr);
    ~TSimpleAPTableForm() override;

    static constexpr int kColumns = 5;
    static constexpr int kColumnWidth = 100;
    static constexpr int kRowHeight = 130;

    // What the weaving window sets: the file picked by a double click, and
    // the view button that the table's end enables again.
    std::function<void(const QString& path)> LoadSuckerImage;
    std::function<void()> EnableViewButton;

    struct TEntry {
        QString FileName;
        QImage Thumbnail; // 80 x 100
    };
    QString Folder;
    QStringList FileNames;
    std::vector<TEntry> Entries;

    QLineEdit* rzShellCombo = nullptr;
    QToolButton *sbZoom = nullptr, *sbZoomOut = nullptr;
    TNumEdit* txtZoom = nullptr;
    QTreeView* DirectoryListBox = nullptr;
    TAPTableGrid* DrawGrid = nullptr;

    // Selects a folder in the tree, as a click does. A folder outside the
    // tree's top folder becomes the new top.
    void SelectDirectory(const QString& folder);
    // The folder the tree shows at its top: the seersucker folder, or the
    // folder chosen when it lies elsewhere.
    QString TreeRoot() const { return treeRoot_; }
    void Refresh() { LoadFolder(); }
    void LoadFolder();
    int RowCount() const;
    // The part of a thumbnail drawn at a zoom; empty when the zoom text is
    // not a whole number of at least 1.
    QRect ZoomSource() const;
    // Paints one cell as the grid does.
    void DrawGridDrawCell(QPainter& painter, int column, int row, const QRect& cell) const;
    // A double click on the cell at that column and row.
    void DrawGridDblClick(int column, int row);
    void sbZoomClick();
    void sbZoomOutClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DirectoryListBoxChange();
    void SetTreeRoot(const QString& folder);
    void HideOtherFolders();

    QFileSystemModel* folders_ = nullptr;
    QString treeRoot_;
    bool placed_ = false;
};

// Lets the weaving dialog make the table through the main window's entries.
void RegisterSimpleAPTable();
