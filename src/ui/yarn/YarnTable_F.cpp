/*
 * Browses yarn files folder by folder, as a folder tree beside a grid of drawn thumbnails, and
 * hands the file the user picks to the yarn design form or to callbacks. Choosing a folder leads
 * to SetFolder, which rereads the file list and the loaded yarns; the grid keeps no copy and reads
 * both lists through its table. Pointer events go the other way: the grid turns a point into a
 * file index and the table turns the index into information text, drag data or a file action. File
 * names and loaded yarns share one index, with -1 meaning no file. Window place and folder are
 * read from the settings when the table is built and written back when it is destroyed.
 */
#include "YarnTable_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "FolderTree.h"
#include "FormHelpers.h"
#include "IniFile.h"
#include "WindowPlace.h"
#include "Yarn.h"
#include "YarnDesignRules.h"
#include "YarnDesign_F.h"
#include "YarnTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

// The form's destructor sets this back to null, so test it before use.
TYarnTableForm* YarnTableForm = nullptr;

namespace {

// Side of a square cell in pixels. The painting splits it into a picture part of 80 and a name
// strip of 20, so those numbers must change along with this one.
constexpr int kCell = 100;

QString SettingsPath() {
    return ModuleConfigDir + QStringLiteral("/Main.ini");
}

// Up to 15 significant digits without trailing zeros: 12.5 gives "12.5" and 12.0 gives "12".
QString GeneralNumber(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

TYarnTableForm::TYarnTableForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("YarnTableForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnTable"));
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(Texts, 0, "Yarn Table"));
    ApplyFormFont(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(TextOr(Texts, 1, "Current Directory :"), this));
    Label = new QLabel(QStringLiteral("C://"), this);
    Label->setObjectName(QStringLiteral("Label"));
    path->addWidget(Label, 1);
    rzbtnSetOrgPath = new QToolButton(this);
    rzbtnSetOrgPath->setText(QStringLiteral("~"));
    rzbtnSetOrgPath->setToolTip(TextOr(Texts, 3, "Yarn folder"));
    path->addWidget(rzbtnSetOrgPath);
    sbInputBox = new QToolButton(this);
    sbInputBox->setObjectName(QStringLiteral("sbInputBox"));
    sbInputBox->setText(TextOr(common, 21, "Save As"));
    sbInputBox->hide();
    path->addWidget(sbInputBox);
    layout->addLayout(path);

    rztoolbarFileManager = new QWidget(this);
    auto* bar = new QHBoxLayout(rztoolbarFileManager);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* modes = new QButtonGroup(this);
    // A button made with mode true joins the exclusive group, so exactly one of Read, OverWrite,
    // Delete and Rename is down at a time, and DoFileAction reads that state later. The others act
    // at once when clicked.
    const auto tool = [&](const char* name, const QString& text, bool mode) {
        auto* b = new QToolButton(rztoolbarFileManager);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setMinimumSize(60, 40);
        if (mode) {
            b->setCheckable(true);
            modes->addButton(b);
        }
        bar->addWidget(b);
        return b;
    };
    rztbRead = tool("rztbRead", TextOr(common, 19, "Read"), true);
    rztbRead->setChecked(true);
    rztbSave = tool("rztbSave", TextOr(common, 20, "OverWrite"), true);
    rztbSaveAs = tool("rztbSaveAs", TextOr(common, 21, "Save As"), false);
    rztbDelete = tool("rztbDelete", TextOr(common, 22, "Delete"), true);
    rztbRename = tool("rztbRename", TextOr(common, 23, "Rename"), true);
    rztbtnNewFolder = tool("rztbtnNewFolder", TextOr(common, 76, "New Folder"), false);
    bar->addStretch(1);
    rztoolbarFileManager->hide();
    layout->addWidget(rztoolbarFileManager);

    auto* split = new QSplitter(this);
    tree_ = new QFileSystemModel(this);
    // Folders alone are listed in the tree, hidden ones included; the yarn files appear in the
    // grid.
    tree_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    tree_->setRootPath(QDir::rootPath());
    rzshtreeDirectory = new QTreeView(split);
    rzshtreeDirectory->setObjectName(QStringLiteral("rzshtreeDirectory"));
    rzshtreeDirectory->setModel(tree_);
    // Leaves column 0, the folder name, as the one column shown.
    for (int c = 1; c < tree_->columnCount(); ++c)
        rzshtreeDirectory->hideColumn(c);
    rzshtreeDirectory->setHeaderHidden(true);
    rzshtreeDirectory->setMinimumWidth(198);
    KeepFolderTreeStill(rzshtreeDirectory, tree_);
    auto* scroll = new QScrollArea(split);
    YarnTableGrid = new TYarnThumbGrid(this, scroll);
    YarnTableGrid->setObjectName(QStringLiteral("YarnTableGrid"));
    scroll->setWidget(YarnTableGrid);
    // Lets the scroll area set the grid's width, from which the number of columns follows. The
    // height is held up by the minimum that UpdateLayout sets, and that is what makes the area
    // scroll.
    scroll->setWidgetResizable(true);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    auto* status = new QHBoxLayout;
    auto* first = new QLabel(TextOr(Texts, 2, "Yarn Information"), this);
    first->setFixedWidth(150);
    first->setFrameStyle(QFrame::Panel | QFrame::Raised);
    status->addWidget(first);
    // The caption takes index 0, so the yarn panels made below sit at 1 to 7, the numbers
    // ShowYarnInformation uses.
    panels_.push_back(first);
    for (int i = 1; i < 8; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("YarnInforPanel%1").arg(i));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(panel, 1);
        panels_.push_back(panel);
    }
    layout->addLayout(status);

    // Must come after setModel, which gives the view a new selection model. SetFolder stores
    // folder_ before it touches the tree, so a change of row that it causes itself finds the same
    // path here and does not call it again.
    connect(rzshtreeDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                const QString chosen = tree_->filePath(index);
                if (!chosen.isEmpty() && chosen != folder_) SetFolder(chosen);
            });
    connect(rzbtnSetOrgPath, &QToolButton::clicked, this, [this] { SetFolder(YarnDir); });
    connect(rztbSaveAs, &QToolButton::clicked, this, [] {
        if (YarnDesignForm) YarnDesignForm->SaveAs();
    });
    // The mode goes back to Read even when the design form is hidden and no folder is made.
    connect(rztbtnNewFolder, &QToolButton::clicked, this, [this] {
        if (YarnDesignForm && YarnDesignForm->isVisible()) YarnDesignForm->NewFolder();
        rztbRead->setChecked(true);
    });
    connect(sbInputBox, &QToolButton::clicked, this, [this] {
        if (OnInputBox) OnInputBox();
    });

    const TIniFile ini(SettingsPath());
    const QString section = QStringLiteral("YarnTable");
    resize(ini.ReadInteger(section, QStringLiteral("FormWidth"), 740),
           ini.ReadInteger(section, QStringLiteral("FormHeight"), 235));
    PlaceWindow(this, QPoint(ini.ReadInteger(section, QStringLiteral("FormLeft"), 4),
                             ini.ReadInteger(section, QStringLiteral("FormTop"), 66)));
    const QString folder = ini.ReadString(section, QStringLiteral("DirectoryName"),
                                          YarnDir + QStringLiteral("/COTTON"));
    // Comes last because SetFolder uses the label, the tree and the grid. A remembered folder that
    // no longer exists is replaced by the yarn folder.
    SetFolder(QFileInfo(folder).isDir() ? folder : YarnDir);
}

TYarnTableForm::~TYarnTableForm() {
    TIniFile ini(SettingsPath());
    const QString section = QStringLiteral("YarnTable");
    // The corner of its frame, where it is placed again.
    const QRect g(pos(), size());
    // A corner beyond the left or top edge is stored as 10: a left of -3 comes back as 10, while 0
    // is kept.
    ini.WriteInteger(section, QStringLiteral("FormLeft"), g.left() < 0 ? 10 : g.left());
    ini.WriteInteger(section, QStringLiteral("FormTop"), g.top() < 0 ? 10 : g.top());
    ini.WriteInteger(section, QStringLiteral("FormWidth"), g.width());
    ini.WriteInteger(section, QStringLiteral("FormHeight"), g.height());
    ini.WriteString(section, QStringLiteral("DirectoryName"), folder_);
    ini.UpdateFile();
    // Clears the global only when it still points here, so destroying one form does not drop a
    // pointer to another.
    if (YarnTableForm == this) YarnTableForm = nullptr;
}

// Shows or hides the file buttons without changing the checked mode. DoFileAction does not look at
// EditMode but at whether the design form is visible.
void TYarnTableForm::SetEditMode(bool shown) {
    EditMode = shown;
    rztoolbarFileManager->setVisible(shown);
}

void TYarnTableForm::SetDragEnabled(bool enabled) {
    DragEnabled = enabled;
}

// Sets folder_ first, since the tree's handler compares against it and RefreshFiles lists it. The
// path is not checked: a missing folder gives an empty grid.
void TYarnTableForm::SetFolder(const QString& folder) {
    folder_ = QDir::cleanPath(folder);
    Label->setText(folder_);
    ListFolderWay(tree_, folder_);
    ShowFolderInTree(rzshtreeDirectory, tree_->index(folder_));
    RefreshFiles();
}

// Rebuilds both lists from the disk, sorted by name without regard to case. Every file is loaded
// in full before this returns, so a large folder takes time. Call it after files in the folder
// have changed.
void TYarnTableForm::RefreshFiles() {
    fileNames_.clear();
    thumbYarns_.clear();
    const QDir dir(folder_);
    const QStringList names = dir.entryList({QStringLiteral("*.yan")}, QDir::Files | QDir::Readable,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        fileNames_.push_back(name);
        // An unreadable file keeps its place (shown as unreadable) so the
        // thumbnails stay in step with the file list.
        auto yarn = std::make_unique<TYarnData>();
        // Zero from LoadFromFile means success; any other result leaves a null entry, which
        // readers of the list must test for.
        if (yarn->LoadFromFile(dir.filePath(name)) != 0) yarn.reset();
        thumbYarns_.push_back(std::move(yarn));
    }
    // Needs the finished list, because the grid's height comes from the number of files.
    YarnTableGrid->UpdateLayout();
}

// Carries the file's path as a local URL, not the yarn itself. The caller owns the result, which
// is null for an index outside the list.
QMimeData* TYarnTableForm::YarnDragData(int index) const {
    if (index < 0 || index >= int(fileNames_.size())) return nullptr;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QDir(folder_).filePath(fileNames_[size_t(index)]))});
    return data;
}

// Accepts the -1 that CellAt gives for an empty spot. The path is built before the action runs, so
// the callback still gets the right file if the action changes the list. OnYarnChosen is called in
// whichever mode was set.
void TYarnTableForm::ThumbDoubleClicked(int index) {
    if (index < 0 || index >= int(fileNames_.size())) return;
    const QString path = QDir(folder_).filePath(fileNames_[size_t(index)]);
    DoFileAction(path);
    if (OnYarnChosen) OnYarnChosen(path);
}

// Applies the checked mode to the file, provided the design form is visible; otherwise nothing is
// done to it.
void TYarnTableForm::DoFileAction(const QString& path) {
    if (YarnDesignForm && YarnDesignForm->isVisible()) {
        if (rztbRead->isChecked())
            YarnDesignForm->FileRead(path);
        else if (rztbSave->isChecked())
            YarnDesignForm->OverwriteYarn(path);
        else if (rztbDelete->isChecked())
            YarnDesignForm->DeleteYarnFile(path);
        else if (rztbRename->isChecked())
            YarnDesignForm->RenameYarnFile(path);
    }
    // A mode lasts for one file: after a Delete, the next double click reads unless Delete is
    // pressed again.
    rztbRead->setChecked(true);
}

// Clears panels 1 to 7 first, so an index of -1 leaves them blank and no text of the previous yarn
// remains. Panel 0 keeps its caption.
void TYarnTableForm::ShowYarnInformation(int index) {
    for (int i = 1; i < 8; ++i)
        panels_[size_t(i)]->clear();
    if (index < 0 || index >= int(fileNames_.size())) return;
    panels_[1]->setText(fileNames_[size_t(index)]);
    const TYarnData* y = thumbYarns_[size_t(index)].get();
    if (!y) {
        panels_[2]->setText(QStringLiteral("Unreadable"));
        return;
    }
    const TYarnInfor& t = y->Infor;
    panels_[2]->setText(
        QStringLiteral("%1 %2").arg(t.CountValue).arg(YarnUnitName(y->CountSystem)));
    panels_[3]->setText(t.TwistZ ? QStringLiteral("Z Twist") : QStringLiteral("S Twist"));
    panels_[4]->setText(QStringLiteral("%1 Twist Yarn").arg(t.PlyCount));
    panels_[5]->setText(GeneralNumber(t.Tpi) + QStringLiteral(" TPI"));
    panels_[6]->setText(y->Dyed ? QStringLiteral("Dyed") : QStringLiteral("Not Dyed"));
    panels_[7]->setText(QStringLiteral("%1 Colors").arg(y->GradeCount()));
}

QString TYarnTableForm::PanelText(int panel) const {
    return panel >= 0 && panel < int(panels_.size()) ? panels_[size_t(panel)]->text() : QString();
}

// Ignoring the event keeps the form alive, with its folder and thumbnails, and hide() then takes
// it off the screen. The callback runs after that, when the table is no longer visible.
void TYarnTableForm::closeEvent(QCloseEvent* event) {
    if (sbInputBox->isVisible()) sbInputBox->hide();
    event->ignore();
    hide();
    if (OnTableClosed) OnTableClosed();
}

// ---------------------------------------------------------------------------
// Thumbnails

TYarnThumbGrid::TYarnThumbGrid(TYarnTableForm* table, QWidget* parent)
    : QWidget(parent), table_(table) {
    // Without tracking, move events would come only with a button held, and the information panels
    // would not follow the pointer.
    setMouseTracking(true);
}

// A width of 404 gives 4 columns and 403 gives 3. The minimum of 1 protects the divisions by this
// number in a very narrow grid.
int TYarnThumbGrid::ColumnCount() const {
    return std::max(1, (width() - 4) / kCell);
}

// With 4 columns, the point (250, 130) is column 2 of row 1, so index 6. Points right of the last
// column or after the last file give -1. Negative points are refused first, because -50 / 100 is 0
// and would count as the first column.
int TYarnThumbGrid::CellAt(const QPoint& point) const {
    if (point.x() < 0 || point.y() < 0) return -1;
    const int column = point.x() / kCell, row = point.y() / kCell;
    if (column >= ColumnCount()) return -1;
    const int index = row * ColumnCount() + column;
    return index < int(table_->FileNames().size()) ? index : -1;
}

QSize TYarnThumbGrid::sizeHint() const {
    const int n = int(table_->FileNames().size());
    // 704 pixels is the width at which ColumnCount gives exactly 7.
    return QSize(7 * kCell + 4, ((n - 1) / ColumnCount() + 1) * kCell);
}

void TYarnThumbGrid::UpdateLayout() {
    const int n = int(table_->FileNames().size());
    // Rounds up to whole rows: with 7 columns, 14 files need 2 rows and 15 need 3. An empty folder
    // still gets one row.
    setMinimumHeight(((std::max(n, 1) - 1) / ColumnCount() + 1) * kCell);
    update();
}

void TYarnThumbGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int columns = ColumnCount();
    const int n = int(table_->FileNames().size());
    p.setPen(QColor(192, 192, 192));
    // Runs to at least one full row, so 2 files in 7 columns are followed by 5 empty frames.
    for (int i = 0; i < std::max(n, columns); ++i) {
        const QRect r((i % columns) * kCell, (i / columns) * kCell, kCell, kCell);
        // Set again for each cell, as the texts below leave the pen black.
        p.setPen(QColor(192, 192, 192));
        // One pixel less each way, because drawRect paints its right and bottom lines just outside
        // the rectangle it is given.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (i >= n) continue;
        const TYarnData* yarn = table_->ThumbYarns()[size_t(i)].get();
        if (yarn) {
            QImage picture(96, 76, QImage::Format_RGB32);
            picture.fill(Qt::white);
            // Centres the strip in height: a StripHeight of 40 starts at row 18 of the 76.
            yarn->Draw(picture, nullptr, 0, (76 - yarn->StripHeight) / 2, 96);
            p.drawImage(r.left() + 2, r.top() + 2, picture);
        } else {
            p.setPen(Qt::red);
            p.drawText(QRect(r.left(), r.top(), kCell, 80), Qt::AlignCenter,
                       QStringLiteral("Unreadable"));
        }
        p.setPen(Qt::black);
        const QString name = table_->FileNames()[size_t(i)];
        p.drawText(QRect(r.left(), r.top() + 80, kCell, 20), Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, kCell - 4));
    }
}

// Remembers where a drag would begin. A press on an empty spot stores -1, which keeps
// mouseMoveEvent from starting one.
void TYarnThumbGrid::mousePressEvent(QMouseEvent* e) {
    pressed_ = CellAt(e->position().toPoint());
    pressPoint_ = e->position().toPoint();
}

void TYarnThumbGrid::mouseMoveEvent(QMouseEvent* e) {
    table_->ShowYarnInformation(CellAt(e->position().toPoint()));
    if (!(e->buttons() & Qt::LeftButton) || !table_->DragEnabled || pressed_ < 0) return;
    // Sideways and downward movement are added, so 6 and 4 pixels count as 10. Shorter moves are
    // treated as part of a click.
    if ((e->position().toPoint() - pressPoint_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    // Takes the file that was pressed, not the one now under the pointer. The drag becomes owner
    // of the data.
    drag->setMimeData(table_->YarnDragData(pressed_));
    // Cleared before exec, which returns only when the drag has ended, so further moves cannot
    // start a second drag from the same press.
    pressed_ = -1;
    drag->exec(Qt::CopyAction);
}

void TYarnThumbGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    table_->ThumbDoubleClicked(CellAt(e->position().toPoint()));
}
