/*
 * The form shows the ".apt" pictures of one folder as a grid painted cell by cell. Whether a
 * folder is typed, clicked in the tree or passed in by a caller, it ends up in Folder, and
 * LoadFolder then rebuilds Entries and has the grid work out its scroll range again. The grid
 * holds no pictures itself: painting and double clicks go back to the form as a column and a row,
 * which the form turns into an index into Entries. A caller sets LoadSuckerImage before a picture
 * can be picked, and SelectDirectory must have run before there is a folder to list.
 */
#include "SimpleAPTable_F.h"
#include "FramePlugIns.h"

#include "Configuration.h"
#include "FileManager_F.h"
#include "FolderTree.h"
#include "FormHelpers.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "Settings.h"
#include "StringTable.h"
#include "WindowPlace.h"

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// The thumbnail grid: five columns of 100 pixels, rows of 130.
class TAPTableGrid : public QAbstractScrollArea {
public:
    explicit TAPTableGrid(TSimpleAPTableForm* form) : QAbstractScrollArea(form), form_(form) {
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
    }
    void UpdateRows() {
        const int content = form_->RowCount() * TSimpleAPTableForm::kRowHeight;
        // The range is what does not fit into the viewport, and 0 when everything fits. Twelve
        // entries make 3 rows, or 390 pixels; in a viewport 300 high the bar runs from 0 to 90.
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        const int top = verticalScrollBar()->value();
        for (int row = 0; row < form_->RowCount(); ++row)
            for (int column = 0; column < TSimpleAPTableForm::kColumns; ++column) {
                const QRect cell(column * TSimpleAPTableForm::kColumnWidth,
                                 row * TSimpleAPTableForm::kRowHeight - top,
                                 TSimpleAPTableForm::kColumnWidth, TSimpleAPTableForm::kRowHeight);
                // Cells scrolled out of view are skipped, so a long folder costs no drawing beyond
                // the visible rows.
                if (cell.bottom() < 0 || cell.top() > viewport()->height()) continue;
                form_->DrawGridDrawCell(painter, column, row, cell);
            }
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        // A new height changes both the page step and the part that does not fit, so the range
        // must follow each resize.
        UpdateRows();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const int column = at.x() / TSimpleAPTableForm::kColumnWidth;
        // The scroll offset turns the viewport position into one in the whole grid: y = 50 with
        // the bar at 100 gives 150 / 130, row 1.
        const int row = (at.y() + verticalScrollBar()->value()) / TSimpleAPTableForm::kRowHeight;
        // Without this test a click to the right of the last column would give column 5, whose
        // index is that of the first picture in the next row.
        if (column < TSimpleAPTableForm::kColumns) form_->DrawGridDblClick(column, row);
    }

private:
    TSimpleAPTableForm* form_;
};

TSimpleAPTableForm::TSimpleAPTableForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("SimpleAPTableForm"));
    setWindowTitle(CommonText(97, QStringLiteral("After Processing Table")));
    setWindowFlag(Qt::Tool);
    ApplyFormFont(this);

    rzShellCombo = new QLineEdit(this);
    // Text that names no existing folder is ignored and stays in the box for correction.
    connect(rzShellCombo, &QLineEdit::returnPressed, this, [this] {
        if (QFileInfo(rzShellCombo->text()).isDir())
            SelectDirectory(QFileInfo(rzShellCombo->text()).absoluteFilePath());
    });
    sbZoom = new QToolButton(this);
    sbZoom->setText(QStringLiteral("+"));
    sbZoom->setToolTip(CommonText(98, QStringLiteral("Zoom In")));
    sbZoom->setAutoRaise(true);
    txtZoom = new TNumEdit(this);
    txtZoom->SetAlignment(taCenter);
    txtZoom->SetAllowBlank(true);
    txtZoom->SetValue(1);
    txtZoom->setFixedWidth(40);
    sbZoomOut = new QToolButton(this);
    sbZoomOut->setText(QStringLiteral("-"));
    sbZoomOut->setToolTip(CommonText(99, QStringLiteral("Zoom Out")));
    sbZoomOut->setAutoRaise(true);
    connect(sbZoom, &QToolButton::clicked, this, &TSimpleAPTableForm::sbZoomClick);
    connect(sbZoomOut, &QToolButton::clicked, this, &TSimpleAPTableForm::sbZoomOutClick);
    auto* panel = new QHBoxLayout;
    panel->addWidget(rzShellCombo, 1);
    panel->addWidget(sbZoom);
    panel->addWidget(txtZoom);
    panel->addWidget(sbZoomOut);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // The model reads folders in the background, and rows that arrive late would appear beside the
    // top folder, so the hiding is repeated after each load.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] { HideOtherFolders(); });
    DirectoryListBox = new QTreeView(this);
    DirectoryListBox->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c)
        DirectoryListBox->hideColumn(c);
    DirectoryListBox->setHeaderHidden(true);
    DirectoryListBox->setMinimumWidth(183);
    KeepFolderTreeStill(DirectoryListBox, folders_);
    // The selection model exists only once the view has its model, so this connection must come
    // after setModel. The comparison with Folder keeps a selection of the folder already shown
    // from loading it again.
    connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const QString path = folders_->filePath(current);
                if (!path.isEmpty() && path != Folder) {
                    Folder = path;
                    DirectoryListBoxChange();
                }
            });
    DrawGrid = new TAPTableGrid(this);
    // A new zoom only repaints; the thumbnails in memory are reused and the folder is not read.
    connect(txtZoom, &TNumEdit::OnChange, DrawGrid->viewport(), qOverload<>(&QWidget::update));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(DirectoryListBox);
    splitter->addWidget(DrawGrid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({183, kColumns * kColumnWidth + 20});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(splitter, 1);
    resize(695, 611);
}

TSimpleAPTableForm::~TSimpleAPTableForm() {
    // The caller may have left the callback unset. The folder last shown is then written to the
    // settings under "SimpleAPTable".
    if (EnableViewButton) EnableViewButton();
    TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")));
    ini.WriteString(QStringLiteral("SimpleAPTable"), QStringLiteral("DirectoryName"), Folder);
    UpdateSettingsFile(ini);
}

void TSimpleAPTableForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show centres the window; later ones leave it where the user moved it.
    if (!placed_) {
        placed_ = true;
        CentreWindow(this);
    }
    // Pictures saved since the folder was read last appear.
    if (!Folder.isEmpty()) LoadFolder();
}

namespace {
// Tells whether a folder is the top folder or lies below it. The slash added to the top keeps
// "/data/ab" from counting as inside "/data/a"; a file system root already ends in one and gets no
// second.
bool IsInside(const QString& folder, const QString& top) {
    const QString a = QDir::cleanPath(folder), b = QDir::cleanPath(top);
    return a == b || a.startsWith(b.endsWith(QLatin1Char('/')) ? b : b + QLatin1Char('/'));
}
} // namespace

void TSimpleAPTableForm::SetTreeRoot(const QString& folder) {
    treeRoot_ = QDir::cleanPath(folder);
    // The tree hangs from the top folder's parent, where every other folder
    // is hidden: the top folder itself stays in view and can be chosen.
    QDir parent(treeRoot_);
    // A file system root has no parent, so the tree then hangs from the root itself. Otherwise
    // "/data/pictures" hangs from "/data".
    const bool hasParent = parent.cdUp() && parent.absolutePath() != treeRoot_;
    const QString hangFrom = hasParent ? parent.absolutePath() : treeRoot_;
    // The rows the tree shows are known before it shows them.
    ListFolderAtOnce(folders_, hangFrom);
    ListFolderAtOnce(folders_, treeRoot_);
    folders_->setRootPath(hangFrom);
    DirectoryListBox->setRootIndex(folders_->index(hangFrom));
    HideOtherFolders();
    DirectoryListBox->expand(folders_->index(treeRoot_));
}

void TSimpleAPTableForm::HideOtherFolders() {
    const QModelIndex top = folders_->index(treeRoot_);
    const QModelIndex hangFrom = DirectoryListBox->rootIndex();
    // When the tree hangs from the top folder itself, that folder is no child of the root index
    // and there are no neighbours to hide. The same exit is taken before a top folder has been
    // set.
    if (!top.isValid() || top.parent() != hangFrom) return;
    // Every row is set, not just the hidden ones, so that a new top folder under the same parent
    // becomes visible again after having been hidden.
    for (int row = 0; row < folders_->rowCount(hangFrom); ++row)
        DirectoryListBox->setRowHidden(row, hangFrom, row != top.row());
}

void TSimpleAPTableForm::SelectDirectory(const QString& folder) {
    // The present top is kept while it contains the folder. Otherwise SuckerDir becomes the top if
    // it contains the folder, and failing that the folder itself does.
    if (treeRoot_.isEmpty() || !IsInside(folder, treeRoot_))
        SetTreeRoot(!SuckerDir.isEmpty() && IsInside(folder, SuckerDir) ? SuckerDir : folder);
    ListFolderWay(folders_, folder);
    const QModelIndex index = folders_->index(folder);
    if (index.isValid()) DirectoryListBox->setCurrentIndex(index);
    // Setting the current index normally runs the tree's handler, which has already stored and
    // loaded the folder. This branch covers the cases where it did not, such as an invalid index.
    if (Folder != folder) {
        Folder = folder;
        DirectoryListBoxChange();
    }
}

void TSimpleAPTableForm::DirectoryListBoxChange() {
    rzShellCombo->setText(Folder);
    LoadFolder();
}

void TSimpleAPTableForm::LoadFolder() {
    // FileNames keeps every name found, while Entries leaves some out, so an index into one must
    // not be used on the other.
    FileNames = ScanListFolder(Folder, QStringLiteral("*.apt"));
    Entries.clear();
    for (const QString& name : FileNames) {
        // Kind 6: after-processing pictures. Unreadable files are left out.
        const TListedFile listed = ListFile(Folder, name, 6, true);
        if (!listed.Listed || listed.Unreadable) continue;
        // A status other than 0 means there is no thumbnail to show, and the entry gets the
        // newer-version picture but can still be picked.
        Entries.push_back({name, listed.ThumbnailStatus == 0
                                     ? listed.Thumbnail
                                     : TFileManagerForm::NewerVersionPicture()});
    }
    // The number of rows may have changed, so the scroll range is renewed along with the picture.
    DrawGrid->UpdateRows();
}

int TSimpleAPTableForm::RowCount() const {
    // Rounds up to whole rows: 5 entries give 1 row and 6 give 2. An empty folder still counts as
    // one row, which avoids dividing up a size of -1.
    return Entries.empty() ? 1 : int(Entries.size() - 1) / kColumns + 1;
}

QRect TSimpleAPTableForm::ZoomSource() const {
    int z = 0;
    bool ok = false;
    z = txtZoom->text().trimmed().toInt(&ok);
    // Below 1 the source would be larger than the thumbnail: nothing is drawn.
    if (!ok || z < 1) return QRect();
    // The source starts at the top left corner and shrinks as the zoom grows: 1 takes the whole 80
    // x 100, 2 takes 60 x 75 and 4 takes 40 x 50, which is twice the size on screen. Above 238 the
    // width becomes 0 and nothing is drawn.
    return QRect(0, 0, 80 * 3 / (z + 2), 100 * 3 / (z + 2));
}

void TSimpleAPTableForm::DrawGridDrawCell(QPainter& painter, int column, int row,
                                          const QRect& cell) const {
    const QRect source = ZoomSource();
    if (source.isEmpty()) return;
    const int i = row * kColumns + column;
    if (i < 0 || i >= int(Entries.size())) return;
    const TEntry& entry = Entries[size_t(i)];
    // The target keeps its size at each zoom, so a smaller source is stretched to fill it.
    painter.drawImage(QRect(cell.left() + 10, cell.top() + 5, 80, 100), entry.Thumbnail, source);
    const QRect text(cell.left() + 5, cell.top() + 110, 80, painter.fontMetrics().height());
    // The grid uses one painter for all cells, so the clip that cuts a long name to 80 pixels must
    // be undone before the next cell.
    painter.save();
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, entry.FileName);
    painter.restore();
}

void TSimpleAPTableForm::DrawGridDblClick(int column, int row) {
    const int i = row * kColumns + column;
    // The last row can have empty cells: with 7 entries, row 1 and column 3 give index 8, and the
    // click does nothing.
    if (i < 0 || i >= int(Entries.size())) return;
    if (LoadSuckerImage) LoadSuckerImage(JoinPath(Folder, Entries[size_t(i)].FileName));
    close();
}

void TSimpleAPTableForm::sbZoomClick() {
    bool ok = false;
    const int z = txtZoom->text().trimmed().toInt(&ok);
    // Blank or non-numeric text is left as it is, here and in sbZoomOutClick, which also stops at
    // 1.
    if (ok) txtZoom->SetValue(z + 1);
}

void TSimpleAPTableForm::sbZoomOutClick() {
    bool ok = false;
    const int z = txtZoom->text().trimmed().toInt(&ok);
    if (ok) txtZoom->SetValue(std::max(1, z - 1));
}

void RegisterSimpleAPTable() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.CreatePictureTable = [](QWidget* owner, const QString& folder,
                                    std::function<void(const QString&)> picked) -> QWidget* {
        auto* table = new TSimpleAPTableForm(owner);
        // The callback is in place before the folder is loaded. The table is handed back hidden,
        // and showing it reads the folder once more.
        table->LoadSuckerImage = std::move(picked);
        table->SelectDirectory(folder);
        table->hide();
        return table;
    };
    plugIns.PictureTableFolder = [](QWidget* table) {
        auto* form = qobject_cast<TSimpleAPTableForm*>(table);
        // A null pointer or a widget of another class gives an empty string.
        return form ? form->Folder : QString();
    };
}
