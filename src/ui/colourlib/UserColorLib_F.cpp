/*
 * Shows one user colour library at a time as a grid of named chips, with a folder tree and file
 * list to pick it from and a dialog to edit its colours. Colors holds the library in memory; the
 * grid has no items of its own and paints, drags and reports straight from that list. A button
 * first sets FileCommand; a double click in the file list or Enter in the name field then carries
 * it out. Searches, palette checks and printing load libraries into the same window, so they
 * replace what Colors held. SelectedCell counts from 1, cells and list indexes from 0.
 */
#include "UserColorLib_F.h"
#include "BinaryStream.h"
#include "ColorLibrary.h"
#include "ColourLibTexts.h"
#include "ColourLibraries.h"
#include "ColourSheets.h"
#include "Configuration.h"
#include "DIB256Palette.h"
#include "DesignHost.h"
#include "FolderTree.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "PlainFileName.h"
#include "Prompter.h"
#include "StringTable.h"
#include "Trash.h"
#include "UserColorData_F.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TUserColorLibForm* UserColorLibForm = nullptr;

namespace {

// The code a colour book gives an entry of its page and number; empty for a
// book that is not loaded or has no such entry.
template <class Book>
QString CodeOf(const std::unique_ptr<Book>& book, uint16_t code, uint8_t number) {
    return book ? book->CodeTextOf(code, number) : QString();
}

// The kinds are the low flag bits UserDataOnChange gives a colour: 1 and 2 for the PT books, 3 and
// 4 for the QB books. Kinds 0 and 6 have no case here, because StatusFor builds their text itself
// before it turns to the books.
QString BookCodeText(int kind, uint16_t code, uint8_t number) {
    switch (kind) {
    case 1:
        return CodeOf(Pantone1000Book, code, number);
    case 2:
        return CodeOf(PantoneTextileBook, code, number);
    case 3:
        return CodeOf(StandardColorBook, code, number);
    case 4:
        return CodeOf(TextileColorBook, code, number);
    default:
        return {};
    }
}

// Draws a cell from the window's colours: the chip, the white name box and
// the name, or "Undefined" in red after the last colour.
class TUserColorCellDelegate : public QStyledItemDelegate {
public:
    explicit TUserColorCellDelegate(TUserColorLibForm* form)
        : QStyledItemDelegate(form), form_(form) {}
    // Nothing is cached: each repaint reads Colors through the form, so a change of the list needs
    // no more than RefreshGrid. Every cell past the end of the list is drawn as undefined, not
    // just the first free one.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        p->fillRect(r, QColor(0xC0, 0xC0, 0xC0));
        if (option.state & QStyle::State_Selected) p->fillRect(r, QColor(0x80, 0x80, 0xA0));
        const int n = form_->CellNumber(index.row(), index.column());
        // The offsets go with the row height of 120 set by the grid: the chip then ends 90 below
        // the cell's top and the name box starts at 95. In rows higher than 125 the chip would run
        // under the box.
        const QRect nameRect(r.left() + 5, r.top() + 95, r.width() - 10, r.height() - 100);
        p->setPen(Qt::black);
        if (n < int(form_->Colors.size())) {
            const TColorData& c = form_->Colors[size_t(n)];
            const QRect chip(r.left() + 5, r.top() + 5, r.width() - 10, r.height() - 35);
            p->fillRect(chip, QColor(c.R(), c.G(), c.B()));
            p->drawRect(chip.adjusted(0, 0, -1, -1));
        }
        p->fillRect(nameRect, Qt::white);
        // The painter goes on to the other cells, so the clip and the red pen must not outlive
        // this one.
        p->save();
        p->setClipRect(nameRect);
        QString text = QStringLiteral("Undefined");
        if (n < int(form_->Colors.size()))
            text = form_->Colors[size_t(n)].ColorName.value_or(QString());
        else
            p->setPen(Qt::red);
        const QFontMetrics m(option.font);
        // Centres the text on a fixed width of 90: a name 50 wide starts 20 in, one 110 wide
        // starts at -10 and loses both ends to the clip.
        p->drawText(nameRect.left() + (90 - m.horizontalAdvance(text)) / 2,
                    nameRect.top() + 2 + m.ascent(), text);
        p->restore();
    }

private:
    TUserColorLibForm* form_;
};

// The chip grid: drags the selected colours out, reports right clicks.
class TUserColorGrid : public QTableWidget {
public:
    // The 50 by 7 cells are only a start; FitGridColumns later spreads them over as many columns
    // as the width takes. Mouse tracking is on because the status line follows the pointer with no
    // button held.
    explicit TUserColorGrid(TUserColorLibForm* form) : QTableWidget(50, 7, form), form_(form) {
        horizontalHeader()->hide();
        verticalHeader()->hide();
        horizontalHeader()->setDefaultSectionSize(100);
        verticalHeader()->setDefaultSectionSize(120);
        setEditTriggers(NoEditTriggers);
        setSelectionMode(ContiguousSelection);
        setDragEnabled(true);
        setDragDropMode(DragOnly);
        setMouseTracking(true);
        setItemDelegate(new TUserColorCellDelegate(form));
    }

protected:
    // A right press is not passed on to the table, so Qt starts no selection or drag from it;
    // GridRightClick makes the cell current itself. A press outside the cells does nothing.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            const QModelIndex index = indexAt(event->position().toPoint());
            if (index.isValid())
                form_->GridRightClick(index.row(), index.column(),
                                      event->globalPosition().toPoint());
            return;
        }
        QTableWidget::mousePressEvent(event);
    }
    // Panels 1 to 4 are filled from the colour under the pointer. Over an undefined cell hover_
    // and the panels stay as they were, so the last real colour remains readable.
    void mouseMoveEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            const int n = form_->CellNumber(index.row(), index.column());
            if (n < int(form_->Colors.size())) {
                hover_ = n;
                for (int panel = 1; panel < 5; ++panel)
                    form_->StatusPanels[size_t(panel)]->setText(StatusFor(panel));
            }
        }
        QTableWidget::mouseMoveEvent(event);
    }
    // The table's own handling is left out; a left double click only puts the current colour on
    // the palette. The first press of the pair has already made the cell current, which
    // StringGridDblClick relies on.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) form_->StringGridDblClick();
    }
    void resizeEvent(QResizeEvent* event) override {
        QTableWidget::resizeEvent(event);
        form_->FitGridColumns();
    }
    // Undefined cells in the selection are left out, and a selection of nothing else starts no
    // drag.
    void startDrag(Qt::DropActions) override {
        QList<int> indexes;
        for (const QModelIndex& index : selectedIndexes()) {
            const int n = form_->CellNumber(index.row(), index.column());
            if (n < int(form_->Colors.size())) indexes << n;
        }
        if (indexes.isEmpty()) return;
        // The selection comes in no promised order; sorting makes the colours travel in library
        // order.
        std::sort(indexes.begin(), indexes.end());
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(kUserColorMimeType), form_->DragData(indexes));
        auto* drag = new QDrag(this);
        // The drag takes ownership of the mime data. The colours were written into it as bytes
        // beforehand, so a change of Colors during the drag does not touch them.
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }

private:
    // Gives the text for one status panel: 1 the number from 1, 2 the name, 3 the kind, 4 the
    // code. It indexes Colors with hover_ unchecked, so it may only be called right after
    // mouseMoveEvent has tested the cell against the list.
    QString StatusFor(int panel) const {
        const TColorData& c = form_->Colors[size_t(hover_)];
        // Printer and normal colours share kind 0; only a Code other than zero tells a printer
        // colour apart. UserDataOnChange keeps to this by numbering printer codes from 1 and
        // storing 0 for a normal colour.
        const int kind = c.Flags & 0xFFF & kColorKindMask;
        switch (panel) {
        case 1:
            return QString::number(hover_ + 1);
        case 2:
            return c.ColorName.value_or(QString());
        case 3:
            switch (kind) {
            case 0:
                return c.Code ? QStringLiteral("Printer Color") : QStringLiteral("Normal Color");
            case 1:
                return QStringLiteral("PT 1000 Color");
            case 2:
                return QStringLiteral("PT Textile Color");
            case 3:
                return QStringLiteral("QB Standard Color");
            case 4:
                return QStringLiteral("QB Textile Color");
            case 6:
                return QStringLiteral("PANTONE") + QChar(0xAE) + QStringLiteral(" Color");
            default:
                return {};
            }
        default:
            if (kind == 0 && c.Code) return TPrinterColor::CodeText(c.Code, c.Number);
            // A normal colour has no code, so its CMY values are shown as the complements of RGB:
            // 255, 128, 0 reads " 0 - 127 - 255".
            if (kind == 0)
                return QStringLiteral(" %1 - %2 - %3")
                    .arg(255 - c.R())
                    .arg(255 - c.G())
                    .arg(255 - c.B());
            if (kind == 6) {
                const QByteArray* code = c.Tags.GetTagData(kTagPantoneCode);
                return code ? QString::fromLatin1(code->constData()) : QString();
            }
            return BookCodeText(kind, c.Code, c.Number);
        }
    }
    TUserColorLibForm* form_;
    int hover_ = 0;
};

} // namespace

// Builds the widgets, then wires them, and only at the end opens the first folder. That order
// matters: ChangeFolder writes to the label, the file list and the grid, and its selection of a
// file fills the name field.
TUserColorLibForm::TUserColorLibForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("UserColor"));
    setWindowTitle(QStringLiteral("/noname.ucl"));
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    const char* captions[] = {"Read",   "Save",    "SaveAs",    "Delete",
                              "Rename", "NewFile", "NewFolder", "LoadAll On Palette",
                              "Exit"};
    // Read to Rename and Exit from "Common", the others from "UserColor".
    const int common[] = {19, 20, 21, 22, 23, -1, -1, -1, 24};
    const int own[] = {-1, -1, -1, -1, -1, 0, 1, 6, -1};
    // Buttons 0 to 5 are modes: they stay down, exclude each other and set FileCommand to their
    // own index, which FileListViewDblClick and FileEditEnter switch on. Buttons 6 to 8 act at
    // once and leave the mode alone.
    for (int i = 0; i < 9; ++i) {
        auto* button = new QToolButton(this);
        const QString design = QString::fromLatin1(captions[i]);
        button->setText(common[i] >= 0 ? LanguageText(CommonTable(), common[i], design)
                                       : LanguageText(Texts, own[i], design));
        // As wide as its caption needs ("LoadAll On Palette" takes more than 105).
        button->setMinimumSize(std::max(i == 7 ? 105 : 80, button->sizeHint().width()), 40);
        button->setCheckable(i < 6);
        button->setAutoExclusive(i < 6);
        toolbar->addWidget(button);
        ToolButtons[size_t(i)] = button;
        if (i < 6)
            connect(button, &QToolButton::clicked, this, [this, i] {
                FileCommand = i;
                // Save As starts from an empty field, Rename from the name of the selected file.
                // The lambda uses fields created further down, which is fine because no click
                // arrives before the constructor is done.
                if (i == 2) FileEdit->clear();
                if (i == 4 && FileListView->currentItem())
                    FileEdit->setText(FileListView->currentItem()->text());
                if (i == 2 || i == 4 || i == 5) {
                    // What is typed replaces the field's text ("*.ucl" or the old name).
                    FileEdit->setFocus();
                    FileEdit->selectAll();
                }
            });
    }
    ToolButtons[0]->setChecked(true);
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    connect(ToolButtons[6], &QToolButton::clicked, this, [this] {
        // A new folder under the tree's selection, its name open for editing.
        const QModelIndex parent = DirectoryShellTree->currentIndex();
        if (!parent.isValid()) return;
        QString name = QStringLiteral("New Folder");
        // Counts up until the name is free: with "New Folder" and "New Folder (2)" present, the
        // next is "New Folder (3)".
        for (int i = 2; QFileInfo::exists(JoinPath(FolderModel->filePath(parent), name)); ++i)
            name = QStringLiteral("New Folder (%1)").arg(i);
        // Persistent, because listing the parent again can move the rows, and a plain index would
        // then point at another folder or at none.
        const QPersistentModelIndex made = FolderModel->mkdir(parent, name);
        // The new folder takes its place among the others before it is named.
        ListFolderAtOnce(FolderModel, FolderModel->filePath(parent));
        if (made.isValid()) DirectoryShellTree->edit(made);
    });
    connect(ToolButtons[7], &QToolButton::clicked, this, [this] { rztbLoadOnPaletteClick(); });
    connect(ToolButtons[8], &QToolButton::clicked, this, [this] { hide(); });

    auto* top = new QHBoxLayout;
    DirLabel = new QLabel(this);
    FileEdit = new QLineEdit(QStringLiteral("*.ucl"), this);
    FileEdit->setMaximumWidth(250);
    top->addWidget(DirLabel, 1);
    top->addWidget(FileEdit);
    layout->addLayout(top);
    connect(FileEdit, &QLineEdit::returnPressed, this, [this] { FileEditEnter(); });

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    FolderModel = new QFileSystemModel(this);
    FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // QFileSystemModel is read-only by default; making folders and naming them in the tree needs
    // this off.
    FolderModel->setReadOnly(false);
    DirectoryShellTree = new QTreeView(left);
    DirectoryShellTree->setModel(FolderModel);
    for (int c = 1; c < FolderModel->columnCount(); ++c)
        DirectoryShellTree->hideColumn(c);
    DirectoryShellTree->header()->hide();
    DirectoryShellTree->setMinimumHeight(247);
    // The folders a tree shows are read at once: no row moves while the
    // user aims, and the current folder is in the tree from the start.
    KeepFolderTreeStill(DirectoryShellTree, FolderModel);
    // While the model removes or rearranges rows, the tree's current index can move without the
    // user choosing anything. The flag keeps the currentChanged handler below from taking such a
    // move for a change of folder.
    const auto moving = [this] { foldersMoving_ = true; };
    // The selection is put back through the event loop, after the other receivers of the model's
    // signal have finished with the change.
    const auto still = [this] {
        foldersMoving_ = false;
        // A choice the model's change moved goes back to the folder.
        QMetaObject::invokeMethod(
            this, [this] { SelectCurrentFolderInTree(); }, Qt::QueuedConnection);
    };
    connect(FolderModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, moving);
    connect(FolderModel, &QAbstractItemModel::rowsRemoved, this, still);
    connect(FolderModel, &QAbstractItemModel::layoutAboutToBeChanged, this, moving);
    connect(FolderModel, &QAbstractItemModel::layoutChanged, this, still);
    FileListView = new QListWidget(left);
    leftLayout->addWidget(DirectoryShellTree);
    leftLayout->addWidget(FileListView);
    left->setMinimumWidth(257);
    StringGrid = new TUserColorGrid(this);
    splitter->addWidget(left);
    splitter->addWidget(StringGrid);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    auto* status = new QHBoxLayout;
    const int widths[] = {250, 50, 100, 150, 100};
    // The first panel takes the spare width, aligned left; the other four are centred and filled
    // by the grid as the pointer moves.
    for (int i = 0; i < 5; ++i) {
        StatusPanels[size_t(i)] = new QLabel(this);
        StatusPanels[size_t(i)]->setMinimumWidth(widths[i]);
        StatusPanels[size_t(i)]->setFrameShape(QFrame::Panel);
        StatusPanels[size_t(i)]->setAlignment(i ? Qt::AlignCenter : Qt::AlignLeft);
        status->addWidget(StatusPanels[size_t(i)], i == 0 ? 1 : 0);
    }
    layout->addLayout(status);

    connect(DirectoryShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (!foldersMoving_) ChangeFolder(FolderModel->filePath(index));
            });
    // Clearing the list gives an empty text, which puts the mask back into the name field.
    connect(FileListView, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        FileEdit->setText(text.isEmpty() ? QStringLiteral("*.ucl") : text);
    });
    connect(FileListView, &QListWidget::itemDoubleClicked, this,
            [this] { FileListViewDblClick(); });

    // One dialog serves the whole life of the window, as its child. It never touches Colors
    // itself: it asks for its colour and hands back its result through OnChange, and asks about
    // names through NameIsUnique.
    UserColorDialog = new TUserColorDataForm(this);
    UserColorDialog->OnChange = [this](TUserColorDataForm& dialog) { UserDataOnChange(dialog); };
    UserColorDialog->NameIsUnique = [this](const QString& name) { return IsNameUnique(name); };

    resize(795, 626);
    move(40, 80);
    // The window is not shown yet, so the tree part of ChangeFolder returns at once and showEvent
    // makes up for it. The file list is filled and its first library loaded already here.
    ChangeFolder(ColorDir);
    if (FileListView->count() == 0) setWindowTitle(CurrentFolder + QStringLiteral("/noname.ucl"));
}

// Clears the global pointer only if it means this window, so destroying another instance leaves it
// valid.
TUserColorLibForm::~TUserColorLibForm() {
    if (UserColorLibForm == this) UserColorLibForm = nullptr;
}

// Redraws whatever the result, so the grid shows what Colors holds after the attempt. Title and
// LocatePrint are left to the callers, which set them only on success.
ErrorCode TUserColorLibForm::LoadFromFile(const QString& path) {
    const ErrorCode code = LoadUserColorLibrary(path, Colors);
    RefreshGrid();
    return code;
}

// An empty list writes nothing and says nothing. An existing file is replaced only after O.K.;
// only a successful save makes the path the one to print.
void TUserColorLibForm::SaveToFile(const QString& path) {
    if (Colors.empty()) return;
    if (QFileInfo::exists(path) &&
        CurrentPrompter().MessageDlg(MessageTable().GetString(72), mtWarning, mbOK | mbCancel,
                                     DefaultDialogCaption(mtWarning)) != mrOk)
        return;
    const ErrorCode code = SaveUserColorLibrary(path, Colors);
    if (code != 0) {
        ShowErrorMessage(code);
        return;
    }
    SetLocatePrint(path);
}

void TUserColorLibForm::NewFileFunc(const QString& name) {
    if (name.isEmpty()) return;
    Colors.clear();
    RefreshGrid();
    const ErrorCode code =
        CreateEmptyUserColorLibrary(NewUserColorLibraryPath(CurrentFolder, name));
    if (code != 0) {
        ShowErrorMessage(code);
        return;
    }
    FillFileList(CurrentFolder);
}

void TUserColorLibForm::Delete_File(const QString& path) {
    // Into the desktop trash, after the user said so.
    if (CurrentPrompter().MessageDlg(
            QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(path).fileName()),
            mtConfirmation, mbYes | mbNo, QString()) != mrYes)
        return;
    if (TrashOrDeleteForGood(path) == TDeleteOutcome::Failed) ShowErrorMessage(0x40000103);
}

void TUserColorLibForm::SaveLibraryAs(const QString& name) {
    if (name.isEmpty()) return;
    SaveToFile(NewUserColorLibraryPath(CurrentFolder, name));
    FillFileList(CurrentFolder);
}

// Works on the file selected in the list, not on the library loaded, and needs both a selection
// and a new name.
void TUserColorLibForm::RenameLibraryFile(const QString& name) {
    QListWidgetItem* item = FileListView->currentItem();
    if (!item || name.isEmpty()) {
        ShowErrorMessage(0xC0000013);
        return;
    }
    const QString target = NewUserColorLibraryPath(CurrentFolder, name);
    // QFile::rename never replaces an existing file.
    if (QFileInfo::exists(target) ||
        !QFile::rename(JoinPath(CurrentFolder, item->text()), target)) {
        ShowErrorMessage(kUclFileExists);
        return;
    }
    FillFileList(CurrentFolder);
}

// Falls back to comparing suffixes without regard to case when the mask finds nothing: "*.ucl"
// gives "ucl", which also takes "A.UCL". An empty folder name just leaves the list empty.
void TUserColorLibForm::FillFileList(const QString& folder, const QString& mask) {
    FileListView->clear();
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    QStringList names = dir.entryList({mask}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        const QString ext = QFileInfo(mask).suffix();
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            if (QFileInfo(name).suffix().compare(ext, Qt::CaseInsensitive) == 0) names << name;
    }
    FileListView->addItems(names);
}

void TUserColorLibForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The folder tree is read when the window is first shown, not while the
    // program starts with the window hidden.
    if (!folderTreeReady_) {
        // Set before the call below, since ShowCurrentFolderInTree returns at once while the tree
        // is not ready.
        folderTreeReady_ = true;
        FolderModel->setRootPath(QDir::rootPath());
        ShowCurrentFolderInTree();
    }
    // Runs from the event loop, once the showing is done, so that centring works with the tree's
    // real size.
    QTimer::singleShot(0, this, [this] {
        if (DirectoryShellTree->currentIndex().isValid())
            DirectoryShellTree->scrollTo(DirectoryShellTree->currentIndex(),
                                         QAbstractItemView::PositionAtCenter);
    });
}

// Lists the folders on the way down first, as the model reads them only on demand, and then
// selects. Does nothing before the first showing.
void TUserColorLibForm::ShowCurrentFolderInTree() {
    if (CurrentFolder.isEmpty() || !folderTreeReady_) return;
    ListFolderWay(FolderModel, CurrentFolder);
    SelectCurrentFolderInTree();
}

// The selecting half alone, also queued after the model has changed, when the folders are already
// listed. Closed parents are opened from the inside out; open ones are left alone.
void TUserColorLibForm::SelectCurrentFolderInTree() {
    if (CurrentFolder.isEmpty() || !folderTreeReady_) return;
    const QModelIndex index = FolderModel->index(CurrentFolder);
    if (!index.isValid()) return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (!DirectoryShellTree->isExpanded(up)) DirectoryShellTree->expand(up);
    ShowFolderInTree(DirectoryShellTree, index);
}

// Anything that is not a folder is ignored and the current one stays. Otherwise the first library
// of the folder is loaded; if it cannot be read, no message appears and the title and LocatePrint
// stay as they were. A folder with no library leaves Colors unchanged.
void TUserColorLibForm::ChangeFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return;
    CurrentFolder = QDir::cleanPath(folder);
    DirLabel->setText(CurrentFolder);
    ShowCurrentFolderInTree();
    FillFileList(CurrentFolder);
    if (FileListView->count() > 0) {
        FileListView->setCurrentRow(0);
        const QString path = JoinPath(CurrentFolder, FileListView->item(0)->text());
        if (LoadFromFile(path) == 0) {
            setWindowTitle(path);
            SetLocatePrint(path);
        }
    }
}

// Carries out Read, Save and Delete on the file clicked. Save As, Rename and New File need a typed
// name, so a double click leaves them pending for FileEditEnter.
void TUserColorLibForm::FileListViewDblClick() {
    QListWidgetItem* item = FileListView->currentItem();
    if (!item) return;
    const QString path = JoinPath(CurrentFolder, item->text());
    switch (FileCommand) {
    case 0: {
        const ErrorCode code = LoadFromFile(path);
        if (code != 0) {
            ShowErrorMessage(code);
        } else {
            SetLocatePrint(path);
            setWindowTitle(path);
        }
        return;
    }
    case 1:
        SaveToFile(path);
        break;
    case 3:
        Delete_File(path);
        FillFileList(CurrentFolder);
        Colors.clear();
        RefreshGrid();
        break;
    default:
        return;
    }
    // setChecked does not emit clicked, so FileCommand has to be reset separately. Going back to
    // Read keeps the next double click from saving or deleting again.
    ToolButtons[0]->setChecked(true);
    FileCommand = 0;
}

// Carries out Save As, Rename and New File. A refused name returns early and keeps the command, so
// the user can correct it; in the other modes Enter only goes back to Read.
void TUserColorLibForm::FileEditEnter() {
    const QString name = FileEdit->text();
    if (name.isEmpty()) return;
    // A typed name names a file of the folder shown, nothing outside it.
    if (!IsPlainFileName(name) && (FileCommand == 2 || FileCommand == 4 || FileCommand == 5)) {
        RefuseFileName(name);
        return;
    }
    if (FileCommand == 2) SaveLibraryAs(name);
    if (FileCommand == 4) RenameLibraryFile(name);
    if (FileCommand == 5) NewFileFunc(name);
    ToolButtons[0]->setChecked(true);
    FileCommand = 0;
    FileListView->setFocus();
}

// Remembers the library PrintUserLibrary will print and passes it to the palette window, if there
// is one and the plug-in function is set.
void TUserColorLibForm::SetLocatePrint(const QString& path) {
    LocatePrint = path;
    QWidget* palette = DesignHost() ? DesignHost()->PaletteWindow() : nullptr;
    if (palette && FramePlugIns().PaletteSetPrintFile)
        FramePlugIns().PaletteSetPrintFile(palette, path);
}

// Brings a given library into the window, with the folder tree and file list following. The file
// asked for is loaded last, so it replaces whatever the change of folder may have shown.
// LocatePrint is not set here; callers do that once they accept the library.
bool TUserColorLibForm::ShowAndLoad(const QString& folder, const QString& path) {
    if (CurrentFolder != QDir::cleanPath(folder)) {
        CurrentFolder = QDir::cleanPath(folder);
        DirLabel->setText(CurrentFolder);
        ShowCurrentFolderInTree();
        FillFileList(CurrentFolder);
    }
    const auto items = FileListView->findItems(QFileInfo(path).fileName(), Qt::MatchExactly);
    if (!items.isEmpty()) FileListView->setCurrentItem(items.first());
    if (LoadFromFile(path) != 0) return false;
    setWindowTitle(path);
    return true;
}

// Loads each library into the window until one has the name. The callback returns true to walk on,
// also past a library that cannot be read, and false to stop. Without a match the last library
// loaded stays on show.
bool TUserColorLibForm::FindUserColorByName(const QString& name, const QString& folder,
                                            bool subFolders) {
    bool found = false;
    WalkUserColorLibraries(folder, subFolders, [&](const QString& path) {
        if (!ShowAndLoad(QFileInfo(path).absolutePath(), path)) return true;
        const int index = FindColorName(Colors, name);
        if (index < 0) return true;
        SelectedCell = index + 1;
        SetLocatePrint(path);
        SetCurrentCell(index);
        found = true;
        return false;
    });
    return found;
}

bool TUserColorLibForm::FindNearestInLibraries(uint32_t rgb, const QString& folder, bool subFolders,
                                               TColorData& destination) {
    // Finder carries the best match from one library to the next, so it is reset once per search
    // and not per file. A negative BestIndex afterwards means no colour was found, and destination
    // is left untouched.
    Finder = tagFinderData{};
    Finder.BestFile = folder;
    // The walk reads the libraries without showing each one.
    WalkUserColorLibraries(folder, subFolders, [&](const QString& path) {
        TUserColorList colors;
        if (LoadUserColorLibrary(path, colors) == 0)
            FindNearestUserColor(colors, rgb, path, Finder);
        return true;
    });
    if (Finder.BestIndex < 0) return false;
    if (!ShowAndLoad(QFileInfo(Finder.BestFile).absolutePath(), Finder.BestFile)) return false;
    SetLocatePrint(Finder.BestFile);
    // Must come before GetFoundUserColor, which reads its colour through SelectedCell: BestIndex 4
    // becomes cell 5, which is read back as Colors[4].
    SelectedCell = Finder.BestIndex + 1;
    SetCurrentCell(Finder.BestIndex);
    GetFoundUserColor(destination);
    return true;
}

// Leaves destination unchanged when SelectedCell is 0, stands on the free cell after the last
// colour or is otherwise out of range.
void TUserColorLibForm::GetFoundUserColor(TColorData& destination) {
    if (Colors.empty() || SelectedCell < 1 || SelectedCell > int(Colors.size())) return;
    const TColorData& source = Colors[size_t(SelectedCell - 1)];
    destination.ColorName = source.ColorName;
    destination.FileName = source.FileName;
    destination.SetFlags(source.GetFlags());
    destination.Code = source.Code;
    destination.Number = source.Number;
    destination.SetColorValue(source.GetColorValue());
}

bool TUserColorLibForm::IsNameUnique(const QString& name) const {
    return ::IsNameUnique(Colors, name, SelectedCell);
}

void TUserColorLibForm::VerifyUserColorFiles(TPalette& palette) {
    ::VerifyUserColorFiles(palette);
}

// Checks that each user colour in entries 0 to 251 still exists by name in its library file. If
// the file or the name is gone, the entry becomes a normal colour with the same RGB, so the
// picture looks the same. Every library it looks into is loaded into the window.
void TUserColorLibForm::VerifyPaletteUserColors(TPalette& palette) {
    for (int i = 0; i <= 251; ++i) {
        TColorData* entry = palette.GetColorData(uint8_t(i));
        if (!(entry->Flags & kColorUser)) continue;
        const QString file = entry->FileName.value_or(QString());
        bool found = false;
        if (QFileInfo(file).isFile() && ShowAndLoad(QFileInfo(file).absolutePath(), file)) {
            const int index = FindColorName(Colors, entry->ColorName.value_or(QString()));
            if (index >= 0) {
                found = true;
                SelectedCell = index + 1;
                SetLocatePrint(file);
                SetCurrentCell(index);
            }
        }
        if (!found) entry->SetNormal(entry->R(), entry->G(), entry->B());
    }
}

// The dialog's three results meet here: 2 asks for the colour to edit, 0 stores it, 1 deletes it
// after a question. SelectedCell equal to count + 1 means a new colour, so the source is then
// null.
void TUserColorLibForm::UserDataOnChange(TUserColorDataForm& dialog) {
    const int count = int(Colors.size());
    if (dialog.ResultCode == 2 || (dialog.ResultCode == 1 && SelectedCell > count)) {
        // This points into Colors and holds only until the list grows, shrinks or is reloaded; the
        // next showing of the dialog fetches it anew.
        dialog.SourceColor = SelectedCell >= 1 && SelectedCell <= count
                                 ? &Colors[size_t(SelectedCell - 1)]
                                 : nullptr;
        if (dialog.ResultCode == 2) return;
    }
    if (dialog.ResultCode == 0) {
        // Appending comes before the reference below is taken, since growing the vector can move
        // its elements.
        if (SelectedCell == count + 1) Colors.emplace_back();
        if (SelectedCell < 1 || SelectedCell > int(Colors.size())) return;
        TColorData& target = Colors[size_t(SelectedCell - 1)];
        // Flags, code and number by the book the colour was found in.
        static const uint16_t kFlags[] = {0x4000, 0x4000, 0x4003, 0x4004, 0x4006, 0x4001, 0x4002};
        // The table is indexed by the dialog's book choice, and its low digits are the kinds
        // StatusFor reads: book 2 gives 3, book 5 gives 1. A PANTONE colour is taken whole from
        // WorkColor, so code, number and colour value are not set again for it.
        const int book = std::clamp(dialog.BookIndex, 0, 6);
        if (book == 4) target.Assign(dialog.WorkColor);
        target.SetFlags(kFlags[book]);
        if (book == 0) {
            target.Code = 0;
            target.Number = 0;
        } else if (book == 1) {
            // Numbers the printer rows on from 1 across the pages: 15 to a page, but only 7 on
            // page 37. Page 2 row 3 gives 15 + 2 + 1 = 18, page 36 row 15 gives 540, page 37
            // starts at 541 and page 38 at 548. Columns count from 0.
            const int p = dialog.PrinterPage - 1, r = dialog.PrinterRow - 1;
            target.Code = uint16_t(p < 36    ? p * 15 + r + 1
                                   : p == 36 ? 541 + r
                                             : (p - 37) * 15 + r + 548);
            target.Number = uint8_t(dialog.PrinterColumn - 1);
        } else if (book != 4) {
            target.Code = uint16_t(dialog.BookPage);
            target.Number = uint8_t(dialog.BookNumber);
        }
        if (book != 4) target.SetColorValue(dialog.ColorValue);
        target.SetColorName(dialog.EditName->text());
        target.Flags |= kColorHasName;
    } else if (dialog.ResultCode == 1 && SelectedCell >= 1 && SelectedCell <= count) {
        if (CurrentPrompter().MessageDlg(MessageTable().GetString(3), mtConfirmation, mbYes | mbNo,
                                         QString()) == mrYes)
            Colors.erase(Colors.begin() + (SelectedCell - 1));
    }
    RefreshGrid();
}

// Numbers the cells row by row: with 7 columns, row 2 and column 3 give 17. The result depends on
// the present column count, so a cell number must not be turned into row and column before a refit
// and used after it.
int TUserColorLibForm::CellNumber(int row, int column) const {
    return row * StringGrid->columnCount() + column;
}

// The reverse of CellNumber: 17 with 7 columns is row 2, column 3.
void TUserColorLibForm::SetCurrentCell(int index) {
    const int columns = StringGrid->columnCount();
    StringGrid->setCurrentCell(index / columns, index % columns);
}

// A repaint is enough, as the delegate reads Colors afresh; there are no table items to update.
void TUserColorLibForm::RefreshGrid() {
    StringGrid->viewport()->update();
}

// Opens the dialog on a colour, or on the first free cell to add one; cells beyond that are
// ignored, so the list never gets gaps.
void TUserColorLibForm::GridRightClick(int row, int column, const QPoint& globalPos) {
    StringGrid->setCurrentCell(row, column);
    const int m = CellNumber(row, column) + 1;
    const int count = int(Colors.size());
    if (m > count + 1) return;
    // An open dialog is hidden first, because only a real showing starts a fresh edit.
    // SelectedCell and EditExisting must be set before show(), which already asks for the colour.
    UserColorDialog->hide();
    SelectedCell = m;
    // Showing the dialog asks for the colour through UserDataOnChange.
    UserColorDialog->EditExisting = m <= count;
    QPoint place = globalPos;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (place.x() > area.width() / 2) place.rx() -= UserColorDialog->width();
        if (place.y() > area.height() / 2) place.ry() -= UserColorDialog->height();
    }
    PlaceWindow(UserColorDialog, place);
    UserColorDialog->show();
    UserColorDialog->raise();
}

// Does nothing without a palette or for an entry outside 0 to 251. The entry is recorded before it
// is changed, and the recolouring follows the change.
void TUserColorLibForm::PutOnPalette(const TColorData& colour, int entry) {
    TDIB256Palette* control = ShownPaletteControl();
    if (!control || !control->GetPalette() || entry < 0 || entry > 251) return;
    RecordPaletteEntry(entry);
    control->SetUserColor(uint8_t(entry), colour);
    RecolourAfterDrop();
}

void TUserColorLibForm::StringGridDblClick() {
    const int n = CellNumber(StringGrid->currentRow(), StringGrid->currentColumn());
    // With no current cell Qt gives -1 for row and column, which makes n negative (-8 with 7
    // columns).
    if (n < 0 || n >= int(Colors.size())) return;
    PutOnPalette(Colors[size_t(n)], ChosenPaletteEntry());
}

// Lays the library on the palette from the chosen entry onwards and drops what does not fit: from
// entry 240 only the first 12 colours are used.
void TUserColorLibForm::rztbLoadOnPaletteClick() {
    const int first = ChosenPaletteEntry();
    for (int i = 0; i < int(Colors.size()) && first + i <= 251; ++i)
        PutOnPalette(Colors[size_t(i)], first + i);
}

QByteArray TUserColorLibForm::DragData(const QList<int>& indexes) const {
    return WriteUserColorDrag(Colors, std::vector<int>(indexes.begin(), indexes.end()));
}

// Fits the columns to the width, 101 for each after 21 are taken off, and at least one: 728 gives
// 707 / 101 = 7. The cell total is read before either count changes; 350 cells over 9 columns make
// 38 rows.
void TUserColorLibForm::FitGridColumns() {
    const int columns = std::max(1, (StringGrid->width() - 20 - 1) / (100 + 1));
    const int total = StringGrid->columnCount() * StringGrid->rowCount();
    if (columns != StringGrid->columnCount()) {
        StringGrid->setColumnCount(columns);
        StringGrid->setRowCount(total / columns);
    }
    RefreshGrid();
}

void TUserColorLibForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitGridColumns();
}

// Prints the library last read or saved, not unsaved edits: the file is loaded again first and so
// replaces Colors. No such file counts as nothing to do and returns true; false means that
// loading, page size, composing or printing failed.
bool TUserColorLibForm::PrintUserLibrary(int size, int copies, bool method) {
    const QString file = LocatePrint;
    if (!QFileInfo(file).isFile()) return true;
    if (!ShowAndLoad(QFileInfo(file).absolutePath(), file)) return false;
    int width = 0, height = 0;
    if (!SheetPageSize(width, height)) return false;
    TMorvatBitmap picture;
    if (!ComposeUserLibrarySheets(Colors, file, size, width, height, picture)) return false;
    QString pdf;
    if (!PrintSheets(picture,
                     QStringLiteral("User Color Library - ") + QFileInfo(file).completeBaseName(),
                     copies, method ? 1 : 0, &pdf))
        return false;
    ReportSheetPdfs(pdf.isEmpty() ? QStringList() : QStringList{pdf});
    return true;
}
