/*
 * Lets the user preview a palette file with a click and act on it with a double-click or with
 * Enter in the name field. Choosing a folder in the tree refills the list, and a click loads the
 * file into the preview control and copies its name to the field. Operation joins the parts:
 * ChooseOperation sets it, ListViewDblClick carries out Read, Merge, Save and Delete, and
 * ApplyTypedName carries out Save As and Rename. Read and Merge change the palette bound to the
 * owner's control, then update the owner's swatches and recolour.
 */
#include "PalFileManager.h"

#include "Configuration.h"
#include "DIB256Palette.h"
#include "ErrorCode.h"
#include "FolderTree.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "Palette.h"
#include "PaletteFiles.h"
#include "Palettes.h"
#include "PlainFileName.h"
#include "Prompter.h"
#include "Trash.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kMask = QStringLiteral("*.fcr");

} // namespace

// Builds the controls first and fills them last: ChooseOperation needs the button group and the
// status labels, and SetFolder needs the path field, the folder label and the list, so neither may
// run before those exist.
TPFMForm::TPFMForm(TPaletteForm* owner) : QDialog(owner), owner_(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("PFMForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("PalFileManager"));
    ApplyFormFont(this);
    const QString caption = texts.GetString(0);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Palette File Manager  ( *.fcr )") : caption);
    resize(459, 422);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    operations_ = new QButtonGroup(this);
    operations_->setExclusive(true);
    auto tool = [this, toolbar](const char* name, int text) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(CommonTable().GetString(text));
        // As wide as its caption needs: some languages say "Save As" at length.
        button->setFixedSize(std::max(60, button->sizeHint().width()), 40);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolbar->addWidget(button);
        return button;
    };
    rztbRead = tool("rztbRead", 19);
    rztbMerge = tool("rztbMerge", 25);
    rztbSave = tool("rztbSave", 20);
    rztbSaveAs = tool("rztbSaveAs", 21);
    rztbDelete = tool("rztbDelete", 22);
    rztbRename = tool("rztbRename", 23);
    rztbExit = tool("rztbExit", 24);
    toolbar->addStretch();
    const std::pair<QToolButton*, int> group[] = {{rztbRead, opRead},     {rztbMerge, opMerge},
                                                  {rztbSave, opSave},     {rztbSaveAs, opSaveAs},
                                                  {rztbRename, opRename}, {rztbDelete, opDelete}};
    for (const auto& [button, operation] : group) {
        button->setCheckable(true);
        operations_->addButton(button, operation);
    }
    // idClicked reports only clicks by the user, so the setChecked calls in ChooseOperation and
    // BackToRead do not lead back here. For the same reason the constructor calls ChooseOperation
    // itself to set the first state.
    connect(operations_, &QButtonGroup::idClicked, this, &TPFMForm::ChooseOperation);
    connect(rztbExit, &QToolButton::clicked, this, [this] { done(1); });
    layout->addLayout(toolbar);

    // A caption stands apart from the text it names.
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(6);
    pathRow->setContentsMargins(4, 2, 4, 2);
    pathRow->addWidget(new QLabel(texts.GetString(12), this));
    RzShellCombo = new QLineEdit(this);
    RzShellCombo->setReadOnly(true);
    pathRow->addWidget(RzShellCombo, 1);
    FileEdit = new QLineEdit(kMask, this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->installEventFilter(this);
    pathRow->addWidget(FileEdit);
    layout->addLayout(pathRow);

    auto* dirRow = new QHBoxLayout;
    dirRow->setSpacing(6);
    dirRow->setContentsMargins(4, 2, 4, 2);
    dirRow->addWidget(new QLabel(texts.GetString(13), this));
    dirLabel = new QLabel(this);
    dirRow->addWidget(dirLabel, 1);
    layout->addLayout(dirRow);

    auto* treeRow = new QHBoxLayout;
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders_->setRootPath(QStringLiteral("/"));
    PFMDirectoryShellTree = new QTreeView(this);
    PFMDirectoryShellTree->setObjectName(QStringLiteral("PFMDirectoryShellTree"));
    PFMDirectoryShellTree->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        PFMDirectoryShellTree->hideColumn(column);
    PFMDirectoryShellTree->header()->hide();
    PFMDirectoryShellTree->setFixedHeight(168);
    treeRow->addWidget(PFMDirectoryShellTree, 1);
    ReviewPalette = new TDIB256Palette(this);
    ReviewPalette->setObjectName(QStringLiteral("ReviewPalette"));
    ReviewPalette->SetNumXSquares(10);
    ReviewPalette->SetNumYSquares(10);
    ReviewPalette->SetTab(2);
    ReviewPalette->setFixedSize(180, 168);
    treeRow->addWidget(ReviewPalette);
    layout->addLayout(treeRow);

    ListView = new QListWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setViewMode(QListView::ListMode);
    ListView->setFlow(QListView::TopToBottom);
    ListView->setWrapping(true);
    layout->addWidget(ListView, 1);

    StatusBar1 = new QStatusBar(this);
    const int widths[3] = {50, 100, 200};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setMinimumWidth(widths[i]);
        if (i < 2) StatusPanel[i]->setAlignment(Qt::AlignCenter);
        StatusBar1->addWidget(StatusPanel[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(StatusBar1);

    connect(ListView, &QListWidget::itemClicked, this, [this] { ListViewClick(); });
    connect(ListView, &QListWidget::itemDoubleClicked, this, [this] { ListViewDblClick(); });
    connect(ReviewPalette, &TDIB256Palette::OnCursorIndexChange, this,
            &TPFMForm::ReviewPaletteMouseMove);
    connect(PFMDirectoryShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) SetFolder(folders_->filePath(current));
            });

    // FormCreate: the colour folder, a copy of the design palette as the
    // preview, Read chosen.
    PreviewPalette = std::make_unique<TPalette>();
    if (const TPalette* design = DesignPalette()) {
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            PreviewPalette->AssignEntry(uint8_t(i), *design->GetColorData(uint8_t(i)));
        PreviewPalette->SetColorCount(design->GetColorCount());
        PreviewPalette->SetUseColor(design->GetUseColor());
    }
    // The control gets the bare pointer while the dialog keeps ownership, and
    // ReviewPaletteMouseMove reads the same object. It is separate from the design palette, so a
    // preview leaves the design's colours alone.
    ReviewPalette->SetPalette(PreviewPalette.get());
    ReviewPalette->update();
    rztbRead->setChecked(true);
    ChooseOperation(opRead);
    // Fills the list even when the tree has no row for ColorDir. If it has one, setCurrentIndex
    // below leads to SetFolder once more through currentChanged.
    SetFolder(ColorDir);
    // The rows on the way are known before the tree shows them: the choice
    // is brought into sight once, and no row moves while the user aims.
    KeepFolderTreeStill(PFMDirectoryShellTree, folders_);
    ListFolderWay(folders_, ColorDir);
    const QModelIndex start = folders_->index(ColorDir);
    if (start.isValid()) {
        PFMDirectoryShellTree->setCurrentIndex(start);
        for (QModelIndex up = start.parent(); up.isValid(); up = up.parent())
            PFMDirectoryShellTree->expand(up);
        // Queued, so the scroll waits until the event loop runs, after the constructor has
        // returned. With the dialog as context, the call is dropped if the dialog is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this] { PFMDirectoryShellTree->scrollTo(PFMDirectoryShellTree->currentIndex()); },
            Qt::QueuedConnection);
    }
    CentreWindow(this);
}

// Defined here and not in the header, because unique_ptr must see the full TPalette to delete it
// and the header only declares that class.
TPFMForm::~TPFMForm() = default;

// Looked up at each call and not kept, since the owner's control can be bound to another palette.
// Callers must test for null.
TPalette* TPFMForm::DesignPalette() const {
    return owner_ ? owner_->DIB256Palette->GetPalette() : nullptr;
}

void TPFMForm::SetFolder(const QString& folder) {
    Folder = folder;
    RzShellCombo->setText(folder);
    dirLabel->setText(folder);
    RefreshFileList();
}

// Clearing the list also drops the selection, so SelectedName is empty until the user picks a row
// again. FileNames keeps the same names for the check for existing files in ApplyTypedName.
void TPFMForm::RefreshFileList() {
    FileNames = ListPaletteFiles(Folder, kMask);
    ListView->clear();
    ListView->addItems(FileNames);
}

// A row can be current, through keyboard focus, without being selected; such a row does not count
// as the user's choice.
QString TPFMForm::SelectedName() const {
    const QListWidgetItem* item = ListView->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Ids outside 0 to 5 are refused before they index statusTexts. The table follows the order of
// TOperation, so opRename, which is 4, takes text 10 and opDelete, which is 5, takes text 7; a new
// operation needs its entry at the matching place.
void TPFMForm::ChooseOperation(int operation) {
    static const int statusTexts[] = {3, 4, 5, 6, 10, 7};
    if (operation < opRead || operation > opDelete) return;
    Operation = operation;
    if (QAbstractButton* button = operations_->button(operation)) button->setChecked(true);
    StatusPanel[2]->setText(texts.GetString(statusTexts[operation]));
    if (operation == opSaveAs) {
        FileEdit->clear();
        FileEdit->setFocus();
    }
}

// Reaches the same state as ChooseOperation(opRead), whose table also gives text 3, so the two
// must be changed together. It runs after a finished merge, save, rename or delete, so that the
// next double-click reads a file instead of repeating the operation.
void TPFMForm::BackToRead() {
    rztbRead->setChecked(true);
    Operation = opRead;
    StatusPanel[2]->setText(texts.GetString(3));
}

void TPFMForm::ListViewClick() {
    const QString name = SelectedName();
    if (!name.isEmpty()) {
        ReviewPalette->LoadFromFile(JoinPath(Folder, name));
        FileEdit->setText(name);
    }
    ReviewPalette->update();
}

// Entries are shown one lower than they are stored, so entry 12 reads as 11. The colour is shown
// as the complement of its red, green and blue: 200, 100, 0 reads as 55 - 155 - 255.
void TPFMForm::ReviewPaletteMouseMove() {
    const int k = ReviewPalette->GetCursorIndex();
    const TColorData& color = *PreviewPalette->GetColorData(uint8_t(k));
    StatusPanel[0]->setText(QString::number(k - 1));
    StatusPanel[1]->setText(QStringLiteral("%1 - %2 - %3")
                                .arg(255 - color.R())
                                .arg(255 - color.G())
                                .arg(255 - color.B()));
}

// An existing colourway window takes the change in place of the document; the function then
// returns even if ColourwayDropColor is not set.
void TPFMForm::Recolour() {
    const TFramePlugIns& plugIns = FramePlugIns();
    if (plugIns.ColourwayWindowExists && plugIns.ColourwayWindowExists()) {
        if (plugIns.ColourwayDropColor) plugIns.ColourwayDropColor();
        return;
    }
    RecolourCurrentDocument();
}

void TPFMForm::ListViewDblClick() {
    const QString name = SelectedName();
    if (name.isEmpty()) return;
    const QString path = JoinPath(Folder, name);
    switch (Operation) {
    case opRead: {
        TPalette* design = DesignPalette();
        if (!design) return;
        // Tried first on its own, so that a file that cannot be read leaves
        // the design palette as it was.
        TPalette probe;
        if (const ErrorCode status = probe.LoadFromFile(path); status != 0) {
            ShowErrorMessage(status);
            return;
        }
        owner_->DIB256Palette->LoadFromFile(path);
        // The used value is an entry index, so the count must be at least one more: with 20 used
        // and a count of 20, the count becomes 21.
        if (design->GetUseColor() + 1 > design->GetColorCount())
            design->SetColorCount(uint16_t(design->GetUseColor() + 1));
        owner_->DIB256PaletteColorChange();
        Recolour();
        break;
    }
    case opMerge:
        MergePaletteFile(path);
        BackToRead();
        break;
    case opSave:
        if (SavePaletteFile(FileEdit->text())) BackToRead();
        break;
    case opDelete:
        Delete_File(path);
        RefreshFileList();
        BackToRead();
        ReviewPalette->ClearAll();
        break;
    default:
        break;
    }
}

// The file goes into a local palette first, so a failed load returns before the design palette is
// touched. The grid, the swatches and the recolouring come after the merge because they work from
// the merged colours.
void TPFMForm::MergePaletteFile(const QString& path) {
    TPalette* design = DesignPalette();
    if (!design) return;
    TPalette file;
    if (const ErrorCode status = file.LoadFromFile(path); status != 0) {
        ShowErrorMessage(status);
        return;
    }
    MergePaletteEntries(*design, file);
    owner_->DIB256Palette->update();
    owner_->DIB256PaletteColorChange();
    Recolour();
}

// True means the operation is over, not that a file was written: no selected row and an empty name
// also return true, and the caller goes back to Read. Only a failed write returns false, which
// keeps Save chosen for another try.
bool TPFMForm::SavePaletteFile(const QString& typed) {
    if (SelectedName().isEmpty()) return true;
    QString name = typed;
    if (name.isEmpty()) {
        QApplication::beep();
        MessageDlg(MessageTable().GetString(0), mtWarning, mbOK | mbCancel);
        RefreshFileList();
        return true;
    }
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".fcr");
    if (const ErrorCode status = owner_->DIB256Palette->SaveToFile(JoinPath(Folder, name));
        status != 0) {
        // The old file stays; the list and the operation stay as they were.
        ShowErrorMessage(status);
        return false;
    }
    RefreshFileList();
    return true;
}

// Runs on Enter in the name field and acts only for Save As and Rename. Each path ends in
// BackToRead, including a refused name, a cancelled overwrite and a failed write, so a second try
// needs the operation chosen again.
void TPFMForm::ApplyTypedName() {
    QString name = FileEdit->text();
    // A typed name names a file of the folder shown, nothing outside it.
    if (!name.isEmpty() && !IsPlainFileName(name) &&
        (Operation == opSaveAs || Operation == opRename)) {
        RefuseFileName(name);
    } else if (Operation == opSaveAs) {
        if (name.isEmpty()) {
            QApplication::beep();
            MessageDlg(MessageTable().GetString(0), mtWarning, mbOK | mbCancel);
        } else {
            // Only the ending .fcr counts here: blue.v2 becomes blue.v2.fcr, whereas Rename leaves
            // a name with another suffix as typed.
            if (!name.endsWith(QStringLiteral(".fcr"))) {
                name += QStringLiteral(".fcr");
                FileEdit->setText(name);
            }
            const QString path = JoinPath(Folder, name);
            // Also a file the list does not show (a hidden one) is asked for.
            bool exists = QFileInfo::exists(path);
            // Names that differ only in case count as the same file, so typing blue.fcr with
            // Blue.fcr listed asks first, also where the file system would keep the two apart.
            for (const QString& listed : FileNames)
                if (listed.toLower() == name.toLower()) exists = true;
            bool write = true;
            if (exists) {
                const QString extra = MessageTable().GetString(49) + QLatin1Char('\n') + path;
                write = ShowErrorMessage(0x80000004, mbOK | mbCancel, &extra) == mrOk;
            }
            if (write) {
                if (const ErrorCode status = owner_->DIB256Palette->SaveToFile(path); status != 0)
                    ShowErrorMessage(status);
            }
            RefreshFileList();
        }
    } else if (Operation == opRename && !name.isEmpty()) {
        if (QFileInfo(name).suffix().isEmpty()) {
            name += QStringLiteral(".fcr");
            FileEdit->setText(name);
        }
        // Read before the list is refilled, because RefreshFileList clears the selection that
        // names the file to rename.
        const QString selected = SelectedName();
        if (!selected.isEmpty()) {
            // A rename never replaces another file: QFile refuses an
            // existing target, and the list shows the outcome.
            QFile::rename(JoinPath(Folder, selected), JoinPath(Folder, name));
            RefreshFileList();
        } else {
            MessageDlg(texts.GetString(10), mtError, mbOK);
        }
    }
    BackToRead();
}

void TPFMForm::Delete_File(const QString& path) {
    // The desktop asks before a file goes to its trash.
    const QString question = texts.GetString(11) + QLatin1Char('\n') + QFileInfo(path).fileName();
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
    if (TrashOrDeleteForGood(path) == TDeleteOutcome::Failed) ShowErrorMessage(0x40000103);
}

bool TPFMForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FileEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the number pad. Returning true stops the key
        // here, so neither the field nor the dialog handles it as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyTypedName();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
