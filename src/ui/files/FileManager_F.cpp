/*
 * Runs the modal dialog that browses a folder tree, lists the files matching a filter, and reads,
 * merges, saves, renames, copies or deletes them. A folder or filter change ends in InitData,
 * which fills one item model shared by the icon view and the report view. A press on the list puts
 * the file's name into SelectedName and the name box, and a double click then carries out the
 * current Operation, largely through the caller's callbacks. Filter and callbacks must be set
 * before the dialog is shown, because the first listing is made in the show event; until then
 * Initializing holds listing back.
 */
#include "FileManager_F.h"

#include "BusyCursor.h"
#include "CommonTexts.h"
#include "Configuration.h"
#include "DialogOwner.h"
#include "ErrorLog.h"
#include "File.h"
#include "FileListing.h"
#include "FolderTree.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "IniFile.h"
#include "MainImage.h"
#include "PlainFileName.h"
#include "Prompter.h"
#include "SaveFile.h"
#include "Settings.h"
#include "Trash.h"
#include "WindowPlace.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Names both the section of the string table and the section of Main.ini, so changing it would
// lose the captions and the stored settings together.
const QString kSection = QStringLiteral("FileManager");
constexpr int kVersionRole = Qt::UserRole + 1; // the file's version stamp, 0 for none
constexpr int kPictureRole = Qt::UserRole + 2; // the Large view's picture

QString MainIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Main.ini"));
}

// The start folder of a first use, and the fallback for a folder that is
// not there: the user's home.
QString HomeFolder() {
    return QDir::homePath();
}

// Copies a file over another through a file written beside it, so that a
// failed copy leaves the old target whole.
bool CopyOver(const QString& source, const QString& target) {
    // QSaveFile collects the data in a temporary file and touches the target at the commit. Every
    // early return after it is open leaves without that commit, so the old target survives a read
    // or write error.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error, while 0 is the end of the file. Taking the two as one
        // would commit a file cut short at the error.
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return CommitSaveFile(out);
}

// Adds the owner's write permission before removing, because on some platforms a read-only file
// refuses to be deleted. Paste1Click calls this on a cut source after its copy has succeeded.
bool RemoveFile(const QString& path) {
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

// FAT date and time: two-second resolution.
QString FatDateTime(const QDateTime& time) {
    // The integer division drops the odd second, so 37 seconds are shown as 37 / 2 * 2 = 36.
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%2d-%2d-%d   %2d : %2d : %2d", d.month(), d.day(), d.year(), t.hour(),
                             t.minute(), t.second() / 2 * 2);
}

// Works from the right so that the commas already inserted don't shift the places still to come.
// For 1234567 the first comma goes in at 4, giving 1234,567, and the next at 1, giving 1,234,567.
// Three digits or fewer never enter the loop.
QString GroupedBytes(qint64 bytes) {
    QString digits = QString::number(bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits + QStringLiteral(" Bytes");
}

// Draws a coloured square with a white edge one pixel wide and a white letter in it, at the 16 by
// 16 size that SetViewStyle gives to icons in the small and list views.
QImage FilterIcon(QColor colour, const QString& letter) {
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.fillRect(1, 1, 14, 14, colour);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(icon.rect(), Qt::AlignCenter, letter);
    return icon;
}

} // namespace

// ---------------------------------------------------------------- pictures

QImage TFileManagerForm::DYPicture() {
    QImage picture(80, 100, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    for (int x = 8; x < 72; x += 8)
        painter.drawLine(x, 10, x, 70);
    for (int y = 10; y < 72; y += 8)
        painter.drawLine(8, y, 72, y);
    QFont font = painter.font();
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 72, 80, 26), Qt::AlignCenter, QStringLiteral("DY"));
    return picture;
}

// Used by InitData when a listed file gave no thumbnail and was not marked unreadable, and by
// ImagePreview for the status 0xC0000017.
QImage TFileManagerForm::NewerVersionPicture() {
    QImage picture(80, 100, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0xB0, 0x20, 0x20), 3));
    painter.drawRect(6, 6, 68, 88);
    painter.drawLine(6, 6, 74, 94);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xB0, 0x20, 0x20));
    painter.drawText(QRect(0, 35, 80, 30), Qt::AlignCenter, QStringLiteral("NEW"));
    return picture;
}

QImage TFileManagerForm::UnreadablePicture() {
    QImage picture(80, 100, QImage::Format_RGB888);
    picture.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 3));
    painter.drawRect(6, 6, 68, 88);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, 80, 60), Qt::AlignCenter, QStringLiteral("?"));
    return picture;
}

// ---------------------------------------------------------------- construction

TFileManagerForm::TFileManagerForm(QWidget* owner, bool firstUse) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("FileManagerForm"));
    // The captions must be loaded before BuildControls, which takes them from the table as it
    // makes each control.
    StringTable.LoadFromFile(BinDir, LanguageName, kSection);
    // Stays true until FormActivate. Filling the filter, choosing the view and selecting the start
    // folder all reach code that would otherwise scan the folder, before the caller has set its
    // filter and callbacks.
    Initializing = true;
    ApplyFormFont(this);
    BuildControls();
    ReadSettings(firstUse);
    SetOperation(fmoRead);
    // The stored view is read from the ini file and may be any number, so a value outside 0 to 3
    // falls back to the Large view. ReadSettings has to run first, since it supplies ViewType.
    ViewDropDownClick(ViewType >= 0 && ViewType <= 3 ? ViewType : 0);
    Reading = false;
    // ListViewColumnClick flips the flag before it sorts, so starting from false makes the first
    // click on a column sort it ascending.
    for (bool& ascending : SortAscending)
        ascending = false;
    // The stored folder may have been removed or be on a drive that is gone since the last use.
    if (!QFileInfo(StartDirectory).isDir()) StartDirectory = HomeFolder();
    SelectDirectory(StartDirectory);
    CurrentDirectory = selectedPath_;
    PreviewBox->hide();
}

TFileManagerForm::~TFileManagerForm() {
    // The child controls are deleted later, by the base class destructors, so the filter box and
    // the window position can still be read here.
    WriteSettings();
}

void TFileManagerForm::BuildControls() {
    const TStringTable& common = CommonTable();
    setWindowTitle(StringTable.GetString(13).isEmpty() ? QStringLiteral("File Manager")
                                                       : StringTable.GetString(13));
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    operations_ = new QActionGroup(this);
    operations_->setExclusive(true);
    const auto addOperation = [&](const QString& text, TFileManagerOperation operation) {
        QAction* action = toolbar->addAction(text);
        action->setCheckable(true);
        operations_->addAction(action);
        // The triggered signal comes from the user's click, not from setChecked. Code that changes
        // the operation itself therefore has to call both SetToolButton and SetOperation, or the
        // checked button and Operation would disagree.
        connect(action, &QAction::triggered, this, [this, operation] {
            if (operation == fmoSaveAs) FocusInput();
            SetOperation(operation);
        });
        return action;
    };
    rztbRead = addOperation(common.GetString(19), fmoRead);
    rztbMerge = addOperation(common.GetString(25), fmoMerge);
    rztbSave = addOperation(common.GetString(20), fmoSave);
    rztbSaveAs = addOperation(common.GetString(21), fmoSaveAs);
    rztbDelete = addOperation(common.GetString(22), fmoDelete);
    rztbRename = addOperation(common.GetString(23), fmoRename);
    rztbRead->setChecked(true);
    toolbar->addSeparator();
    rztbNewFolder = toolbar->addAction(StringTable.GetString(0));
    connect(rztbNewFolder, &QAction::triggered, this, &TFileManagerForm::NewFolderClick);
    rztbView = new QToolButton(toolbar);
    rztbView->setText(StringTable.GetString(35));
    rztbView->setPopupMode(QToolButton::InstantPopup);
    ViewDropDownMenu = new QMenu(rztbView);
    // The place in these two arrays is the view's tag: 0 Large, 1 Small, 2 List, 3 Report.
    // ViewDropDownClick, SetViewStyle and the stored ViewType all depend on this order.
    const int viewTexts[] = {6, 7, 8, 9};
    QAction** viewItems[] = {&miLargeView, &miSmallView, &miListView, &miReportView};
    for (int tag = 0; tag < 4; ++tag) {
        *viewItems[tag] = ViewDropDownMenu->addAction(StringTable.GetString(viewTexts[tag]));
        (*viewItems[tag])->setCheckable(true);
        connect(*viewItems[tag], &QAction::triggered, this,
                [this, tag] { ViewDropDownClick(tag); });
    }
    ViewDropDownMenu->addSeparator();
    miAllView = ViewDropDownMenu->addAction(StringTable.GetString(34));
    miAllView->setCheckable(true);
    connect(miAllView, &QAction::triggered, this, &TFileManagerForm::miAllViewClick);
    miPreview = ViewDropDownMenu->addAction(StringTable.GetString(16));
    miPreview->setCheckable(true);
    connect(miPreview, &QAction::triggered, this, &TFileManagerForm::miPreviewClick);
    rztbView->setMenu(ViewDropDownMenu);
    toolbar->addWidget(rztbView);
    toolbar->addSeparator();
    rztbExit = toolbar->addAction(common.GetString(24));
    connect(rztbExit, &QAction::triggered, this, &QDialog::reject);

    rzShellCombo = new QLineEdit(this);
    connect(rzShellCombo, &QLineEdit::returnPressed, this, [this] {
        // Text that names no folder is ignored. A relative path is made absolute so that it can be
        // compared with selectedPath_ and found in the folder model.
        const QString typed = rzShellCombo->text();
        if (QFileInfo(typed).isDir()) SelectDirectory(QFileInfo(typed).absoluteFilePath());
    });
    FilterComboBox = new QComboBox(this);
    connect(FilterComboBox, &QComboBox::currentIndexChanged, this,
            &TFileManagerForm::FilterComboBoxChange);
    Input = new QLineEdit(this);
    // The filter catches Enter in the name box and hands it to InputKeyDown.
    Input->installEventFilter(this);
    SearchSpeedBtn = new QToolButton(this);
    SearchSpeedBtn->setText(StringTable.GetString(3));
    SearchSpeedBtn->setToolTip(StringTable.GetString(3));
    SearchSpeedBtn->setCheckable(true);
    connect(SearchSpeedBtn, &QToolButton::clicked, this, &TFileManagerForm::SearchSpeedBtnClick);
    CompressCheckBox = new QCheckBox(StringTable.GetString(14), this);
    LabelDirectory = new QLabel(this);

    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(StringTable.GetString(36), this), 0, 0);
    rows->addWidget(rzShellCombo, 0, 1, 1, 3);
    rows->addWidget(new QLabel(StringTable.GetString(1), this), 1, 0);
    rows->addWidget(FilterComboBox, 1, 1, 1, 3);
    rows->addWidget(Input, 2, 1);
    rows->addWidget(SearchSpeedBtn, 2, 2);
    rows->addWidget(CompressCheckBox, 2, 3);
    rows->addWidget(new QLabel(StringTable.GetString(2), this), 3, 0);
    rows->addWidget(LabelDirectory, 3, 1, 1, 3);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    folders_->setRootPath(QStringLiteral("/"));
    // A file system model is read-only by default. NewFolderClick opens an editor on the new
    // folder's row, and the rename typed there needs a writable model.
    folders_->setReadOnly(false);
    DirectoryListBox = new QTreeView(this);
    DirectoryListBox->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c)
        DirectoryListBox->hideColumn(c);
    DirectoryListBox->setHeaderHidden(true);
    DirectoryListBox->setEditTriggers(QAbstractItemView::EditKeyPressed);
    connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const QString path = folders_->filePath(current);
                // The test against selectedPath_ keeps a folder from being listed again when the
                // tree reports the one already chosen.
                if (path.isEmpty() || path == selectedPath_) return;
                selectedPath_ = path;
                DirectoryListBoxChange();
            });
    KeepFolderTreeStill(DirectoryListBox, folders_);

    PreviewBox = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(PreviewBox);
    lbImagePreview = new QLabel(StringTable.GetString(17), PreviewBox);
    PreviewImage = new QLabel(PreviewBox);
    PreviewImage->setFixedSize(120, 140);
    PreviewImage->setFrameShape(QFrame::Box);
    previewLayout->addWidget(lbImagePreview, 0, Qt::AlignHCenter);
    previewLayout->addWidget(PreviewImage, 0, Qt::AlignHCenter);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(DirectoryListBox, 1);
    leftLayout->addWidget(PreviewBox);

    Items = new QStandardItemModel(0, 4, this);
    Items->setHorizontalHeaderLabels({StringTable.GetString(10), common.GetString(31),
                                      common.GetString(91), StringTable.GetString(11)});
    // Both views show the one Items model, so a listing, a sort or an icon change is made once for
    // either view.
    ListView = new QListView(this);
    ListView->setModel(Items);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ReportView = new QTreeView(this);
    ReportView->setModel(Items);
    // Sharing the selection lets SelectedRows ask ListView whichever view is on top, and keeps the
    // selection when the view changes. It must follow setModel, which gives the view a selection
    // model of its own.
    ReportView->setSelectionModel(ListView->selectionModel());
    ReportView->setRootIsDecorated(false);
    ReportView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ReportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReportView->setContextMenuPolicy(Qt::CustomContextMenu);
    ReportView->header()->setSectionsClickable(true);
    ReportView->setColumnWidth(0, 300);
    ReportView->setColumnWidth(1, 100);
    ReportView->setColumnWidth(2, 100);
    ReportView->setColumnWidth(3, 200);
    connect(ReportView->header(), &QHeaderView::sectionClicked, this,
            &TFileManagerForm::ListViewColumnClick);
    // Keys arrive at the view itself but mouse moves at its viewport, so the event filter is
    // installed on both. Mouse tracking makes moves arrive with no button held, which the version
    // text in the status bar needs.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(ReportView)}) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->viewport()->setMouseTracking(true);
        connect(view, &QAbstractItemView::pressed, this, &TFileManagerForm::ListViewMouseDown);
        connect(view, &QAbstractItemView::doubleClicked, this, &TFileManagerForm::ListViewDblClick);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // A scrolling view reports the menu position in the coordinates of its viewport, so it
            // is the viewport that maps it to the screen.
            PopupMenuFile->popup(view->viewport()->mapToGlobal(at));
        });
    }
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFileManagerForm::ListViewChange);
    Views = new QStackedWidget(this);
    Views->addWidget(ListView);
    Views->addWidget(ReportView);

    PopupMenuFile = new QMenu(this);
    Copy2 =
        PopupMenuFile->addAction(StringTable.GetString(20), this, &TFileManagerForm::Copy1Click);
    Cut2 = PopupMenuFile->addAction(StringTable.GetString(21), this, &TFileManagerForm::Cut1Click);
    Paste2 =
        PopupMenuFile->addAction(StringTable.GetString(22), this, &TFileManagerForm::Paste1Click);
    // Stays off until Copy1Click has filled ClipFiles.
    Paste2->setEnabled(false);
    PopupMenuFile->addSeparator();
    Save2 = PopupMenuFile->addAction(StringTable.GetString(23), this,
                                     &TFileManagerForm::PopupSaveClick);
    Delete2 = PopupMenuFile->addAction(StringTable.GetString(24), this,
                                       &TFileManagerForm::PopupDeleteClick);
    Rename2 =
        PopupMenuFile->addAction(StringTable.GetString(25), this, &TFileManagerForm::Rename1Click);
    Preference2 = PopupMenuFile->addAction(StringTable.GetString(26), this,
                                           &TFileManagerForm::Preference1Click);

    // A child of the stack but not one of its pages, so it floats over the list at the place
    // Preference1Click gives it and does not replace the view.
    FilePreferBox = new QFrame(Views);
    FilePreferBox->setFrameShape(QFrame::Panel);
    FilePreferBox->setAutoFillBackground(true);
    FilePreferBox->setFixedSize(313, 241);
    auto* prefer = new QGridLayout(FilePreferBox);
    FileNameLabel = new QLabel(FilePreferBox);
    prefer->addWidget(FileNameLabel, 0, 0, 1, 2);
    const char* captions[] = {"Location           :", "File Size           :", "Create Date    :",
                              "Change Date  :", "Last Used        :"};
    QLabel** values[] = {&LocationLabel, &SizeLabel, &CreateLabel, &ChangeLabel, &LastLabel};
    for (int i = 0; i < 5; ++i) {
        prefer->addWidget(new QLabel(QLatin1String(captions[i]), FilePreferBox), i + 1, 0);
        *values[i] = new QLabel(FilePreferBox);
        prefer->addWidget(*values[i], i + 1, 1);
    }
    auto* exitPrefer = new QPushButton(QStringLiteral("OK"), FilePreferBox);
    // Without this a push button in a dialog may take Enter as its own.
    exitPrefer->setAutoDefault(false);
    prefer->addWidget(exitPrefer, 6, 1, Qt::AlignRight);
    connect(exitPrefer, &QPushButton::clicked, FilePreferBox, &QWidget::hide);
    FilePreferBox->hide();

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(Views);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});

    auto* status = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        status->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
    }
    StatusPanels[2]->setMinimumWidth(120);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolbar);
    layout->addLayout(rows);
    layout->addWidget(splitter, 1);
    layout->addLayout(status);
}

void TFileManagerForm::ReadSettings(bool firstUse) {
    TIniFile ini(MainIniPath());
    // On a first use the module's open folder wins over the stored one; when it is empty the
    // stored folder is used as on any later use.
    if (firstUse && !ModuleOpenDir.isEmpty())
        StartDirectory = ModuleOpenDir;
    else
        StartDirectory = ini.ReadString(kSection, QStringLiteral("DirectoryName"), HomeFolder());
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    const int width = ini.ReadInteger(kSection, QStringLiteral("FormWidth"), 847);
    const int height = ini.ReadInteger(kSection, QStringLiteral("FormHeight"), 704);
    // Without a stored place the window is centred: on a screen 1920 wide with the default width,
    // (1920 - 847) / 2 = 536.
    const int leftEdge =
        ini.ReadInteger(kSection, QStringLiteral("FormLeft"), (screen.width() - width) / 2);
    const int topEdge =
        ini.ReadInteger(kSection, QStringLiteral("FormTop"), (screen.height() - height) / 2);
    // A stored size too small to use, or too large for a picture, is not applied.
    if (width >= 200 && height >= 150 && width <= 16384 && height <= 16384) resize(width, height);
    PlaceWindow(this, QPoint(leftEdge, topEdge));
    // Stored as it was read, since the filter entries are not known yet. FormShow brings it into
    // the range of the filter box.
    FilterIndex = ini.ReadInteger(kSection, QStringLiteral("Filter"), 0);
    ViewType = ini.ReadInteger(kSection, QStringLiteral("ViewType"), 0);
}

void TFileManagerForm::WriteSettings() {
    TIniFile ini(MainIniPath());
    ini.WriteString(kSection, QStringLiteral("DirectoryName"), selectedPath_);
    ini.WriteInteger(kSection, QStringLiteral("FormLeft"), x());
    ini.WriteInteger(kSection, QStringLiteral("FormTop"), y());
    ini.WriteInteger(kSection, QStringLiteral("FormWidth"), width());
    ini.WriteInteger(kSection, QStringLiteral("FormHeight"), height());
    ini.WriteInteger(kSection, QStringLiteral("Filter"), FilterComboBox->currentIndex());
    ini.WriteInteger(kSection, QStringLiteral("ViewType"), ViewType);
    UpdateSettingsFile(ini);
}

// ---------------------------------------------------------------- caller settings

void TFileManagerForm::SetSaveEnabled(bool on) {
    rztbSave->setEnabled(on);
    rztbSaveAs->setEnabled(on);
}

void TFileManagerForm::SetCompress(bool on) {
    CompressCheckBox->setChecked(on);
}

// Splits a filter of the form text|mask|text|mask. "Designs|*.trl|Drafts|*.trv" gives the texts
// Designs and Drafts and the masks *.trl and *.trv. A last part without a partner is dropped, as
// is a pair with both parts empty, so an index means the same entry in the texts, the masks and
// the combo box.
void TFileManagerForm::SetFilterText(const QString& filter) {
    filterTexts_.clear();
    filterMasks_.clear();
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        filterTexts_ << parts[i];
        filterMasks_ << parts[i + 1];
    }
    // The masks are complete before the box is filled, because adding the items changes the
    // current index and so calls FilterComboBoxChange, which looks its mask up at once.
    FilterComboBox->clear();
    FilterComboBox->addItems(filterTexts_);
    CurrentFilter = filter;
}

// An index outside the list, such as the -1 of an empty combo box, gives an empty mask.
QString TFileManagerForm::Mask(int filterEntry) const {
    return filterEntry >= 0 && filterEntry < filterMasks_.size() ? filterMasks_[filterEntry]
                                                                 : QString();
}

void TFileManagerForm::SelectDirectory(const QString& folder) {
    // The rows on the way are known before the tree shows them, so that the
    // chosen folder is brought into view once and stays where it is.
    ListFolderWay(folders_, folder);
    const QModelIndex index = folders_->index(folder);
    if (index.isValid()) {
        DirectoryListBox->setCurrentIndex(index);
        DirectoryListBox->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    // For a folder the tree knows, setCurrentIndex has already set selectedPath_ and listed the
    // folder through the currentChanged handler, so nothing is left to do. This branch serves a
    // folder for which the tree has no row.
    if (selectedPath_ != folder) {
        selectedPath_ = folder;
        DirectoryListBoxChange();
    }
}

// ---------------------------------------------------------------- showing

void TFileManagerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow sets up the icons and the filter once, before the first FormActivate lists the
    // folder. It waits for the show event because it needs the colour depth and filter that the
    // caller sets after construction.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    FormActivate();
}

void TFileManagerForm::FormShow() {
    smallIcons_.clear();
    if (CanvasBitsPerPixel != 0) {
        // One icon for each filter entry in order; InitData and RefreshItemImages use the last one
        // for an entry beyond them.
        smallIcons_ = {FilterIcon(QColor(0x20, 0x50, 0xA0), QStringLiteral("T")),
                       FilterIcon(QColor(0x20, 0x50, 0xA0), QStringLiteral("T")),
                       FilterIcon(QColor(0x70, 0x70, 0x70), QStringLiteral("V")),
                       FilterIcon(QColor(0x30, 0x80, 0x30), QStringLiteral("D"))};
        // FilterNumber counts from 1. A stored index of 2 among four entries gives 3, and an index
        // of 9 is brought down to 3 and gives 4. With an empty box the inner maximum keeps the
        // range valid and the result is 1.
        FilterNumber =
            std::clamp(FilterIndex, 0, std::max<int>(0, FilterComboBox->count() - 1)) + 1;
    } else {
        smallIcons_ = {FilterIcon(QColor(0xA0, 0x40, 0x20), QStringLiteral("C"))};
        FilterNumber = 1;
    }
    // The blocker keeps the change from running FilterComboBoxChange, so the mask, the listed
    // index and the file kind are set by hand below.
    const QSignalBlocker blocker(FilterComboBox);
    FilterComboBox->setCurrentIndex(FilterNumber - 1);
    CurrentMask = Mask(FilterNumber - 1);
    ListedFilterIndex = FilterComboBox->currentIndex();
    SetKindFromExtension(QFileInfo(CurrentMask).suffix().prepend(QLatin1Char('.')));
}

void TFileManagerForm::FormActivate() {
    // While OnRead runs the dialog may be shown again; it must then keep the user's folder and not
    // return to the start folder.
    if (!Reading) {
        if (!QFileInfo(StartDirectory).isDir()) StartDirectory = HomeFolder();
        SelectDirectory(StartDirectory);
    }
    CurrentMask = Mask(FilterComboBox->currentIndex());
    // Settles FileKind and ShowThumbnails, which InitData reads, so it has to come before the
    // listing.
    UpdateToolButtons();
    Initializing = false;
    InitData(true, QString());
    CurrentDirectory = selectedPath_;
    CurrentFilter = filterTexts_.join(QLatin1Char('|'));
}

void TFileManagerForm::UpdateToolButtons() {
    rztbRead->setEnabled(bool(OnRead));
    rztbMerge->setEnabled(bool(OnMerge));
    // The kind comes from the mask's last extension: *.trl gives the suffix trl, then .trl, which
    // is kind 1.
    SetKindFromExtension(QFileInfo(CurrentMask).suffix().prepend(QLatin1Char('.')));
    // Saving needs both the callback that forms the name and the one that writes, and is off for
    // kind 3, the .trv files. This replaces whatever SetSaveEnabled set earlier.
    const bool canSave = OnFileName && OnSave && FileKind != 3;
    rztbSave->setEnabled(canSave);
    rztbSaveAs->setEnabled(canSave);
    ShowThumbnails = ViewType == 0 || miAllView->isChecked();
}

void TFileManagerForm::FilterComboBoxChange(int index) {
    CurrentMask = Mask(index);
    // Must run before the listing, which depends on the kind of the newly chosen mask.
    UpdateToolButtons();
    Input->clear();
    ListedFilterIndex = index;
    ImagePreview(-1);
    if (!Initializing) InitData(true, QString());
}

void TFileManagerForm::DirectoryListBoxChange() {
    if (!QFileInfo(selectedPath_).isDir()) return;
    rzShellCombo->setText(selectedPath_);
    // InitData has to come before CurrentDirectory is updated: it compares the two paths to see
    // whether the folder changed, and with the assignment first it would keep the old folder's
    // rows.
    if (!Initializing) InitData(true, QString());
    CurrentDirectory = selectedPath_;
    LabelDirectory->setText(selectedPath_);
    Input->clear();
}

void TFileManagerForm::SetToolButton(QAction* button) {
    // Checks the button without running its handler; the caller sets the operation separately.
    button->setChecked(true);
}

void TFileManagerForm::SetOperation(TFileManagerOperation operation) {
    Operation = operation;
    // Saving replaces the file selected in the list, so a name typed earlier is cleared.
    if (operation == fmoSave) Input->clear();
    // The preview item is hidden in the Large view, where the list shows the pictures itself, so
    // there is nothing to refresh there.
    if (miPreview->isVisible() && miPreview->isChecked()) {
        const int row = CurrentRow();
        if (row >= 0 && ViewType != 0)
            ImagePreview(row);
        else if (row < 0)
            ImagePreview(-1);
    }
}

// ---------------------------------------------------------------- listing

void TFileManagerForm::SetKindFromExtension(const QString& extension) {
    // An extension that matches none of these leaves FileKind as it was. Kind 2 is not set here:
    // SaveFile derives it from kind 1 and the filter entry.
    if (extension == QLatin1String(".trl"))
        FileKind = 1;
    else if (extension == QLatin1String(".trv"))
        FileKind = 3;
    else if (extension == QLatin1String(".dy"))
        FileKind = 4;
    else if (extension == QLatin1String(".trc"))
        FileKind = 5;
}

void TFileManagerForm::ClearListing() {
    Items->removeRows(0, Items->rowCount());
}

// Rebuilds the list from the folder. With onlyIfChanged the scan is skipped when folder, filter
// texts and filter entry are the same as at the last listing; an empty list is scanned again
// regardless. Callers that changed files or the search text pass false. Rows are replaced, so row
// numbers and the selection do not survive the call.
void TFileManagerForm::InitData(bool onlyIfChanged, const QString& searchText) {
    const QString filter = filterTexts_.join(QLatin1Char('|'));
    if (onlyIfChanged && selectedPath_ == CurrentDirectory && filter == CurrentFilter &&
        FilterComboBox->currentIndex() == FilterIndex && Items->rowCount() > 0)
        return;
    TBusyCursor hourGlass;
    ClearListing();
    CurrentDirectory = selectedPath_;
    CurrentFilter = filter;
    FilterIndex = FilterComboBox->currentIndex();
    // FileNames keeps every name the scan returned, including those skipped below as not listed.
    // InputKeyDown checks a Save As name against it.
    FileNames = ScanListFolder(CurrentDirectory, Mask(FilterIndex), searchText);
    const QImage dyPicture = ShowThumbnails && FileKind == 4 ? DYPicture() : QImage();
    const QImage newer = ShowThumbnails ? NewerVersionPicture() : QImage();
    const QImage unreadable = ShowThumbnails ? UnreadablePicture() : QImage();
    const int entryIcon =
        smallIcons_.empty() ? -1 : std::clamp(FilterIndex, 0, int(smallIcons_.size()) - 1);
    for (const QString& name : FileNames) {
        const TListedFile listed = ListFile(CurrentDirectory, name, FileKind, ShowThumbnails);
        if (!listed.Listed) continue;
        auto* caption = new QStandardItem(listed.Texts.Caption);
        if (listed.Unreadable) caption->setToolTip(StringTable.GetString(40));
        QImage picture;
        if (ShowThumbnails) {
            // The order decides: a DY file gets its fixed picture whatever its state, then a
            // thumbnail that was read without error, then the unreadable sign, and what remains is
            // shown as a newer version.
            picture = FileKind == 4                 ? dyPicture
                      : listed.ThumbnailStatus == 0 ? listed.Thumbnail
                      : listed.Unreadable           ? unreadable
                                                    : newer;
            // The picture and version are stored on the name cell, where ItemPicture and the
            // mouse-move code in eventFilter look for them.
            caption->setData(picture, kPictureRole);
            caption->setData(FileKind == 4 ? 0 : int(listed.Version.Number), kVersionRole);
        }
        if (ViewType == 0 && !picture.isNull())
            caption->setIcon(QIcon(QPixmap::fromImage(picture)));
        else if (entryIcon >= 0)
            caption->setIcon(QIcon(QPixmap::fromImage(smallIcons_[size_t(entryIcon)])));
        // The four cells must all be there: ListViewColumnClick reads the text of each without
        // testing for null.
        Items->appendRow({caption, new QStandardItem(listed.Texts.Size),
                          new QStandardItem(listed.Texts.Kind),
                          new QStandardItem(listed.Texts.Date)});
    }
    ListedFilterIndex = FilterIndex;
    ShowFolderStatus();
}

// Gives the rows the small icon of the current filter when the view leaves Large, which saves
// scanning the folder again. Before FormShow has made the icons there is nothing to set.
void TFileManagerForm::RefreshItemImages() {
    if (smallIcons_.empty()) return;
    const int entryIcon =
        std::clamp(FilterComboBox->currentIndex(), 0, int(smallIcons_.size()) - 1);
    if (entryIcon < 0) return;
    const QIcon icon(QPixmap::fromImage(smallIcons_[size_t(entryIcon)]));
    for (int row = 0; row < Items->rowCount(); ++row)
        Items->item(row, 0)->setIcon(icon);
}

void TFileManagerForm::ShowFolderStatus() {
    if (selectedPath_.isEmpty()) return;
    const QStorageInfo storage(selectedPath_);
    if (storage.isValid() && storage.isReady()) {
        // A shift by 20 bits turns bytes into units of 1048576: 5368709120 bytes are shown as
        // 5120.
        const auto free = static_cast<int32_t>(storage.bytesAvailable() >> 20);
        const auto total = static_cast<int32_t>(storage.bytesTotal() >> 20);
        StatusPanels[1]->setText(
            QStringLiteral("Current Free Spaces :  %1 M Bytes, Total Disk Spaces :  %2 M Bytes")
                .arg(free)
                .arg(total));
    } else {
        StatusPanels[1]->clear();
    }
    StatusPanels[0]->setText(QStringLiteral(" %1  Patterns").arg(Items->rowCount()));
}

int TFileManagerForm::ItemCount() const {
    return Items->rowCount();
}

QString TFileManagerForm::ItemText(int row, int column) const {
    const QStandardItem* item = Items->item(row, column);
    return item ? item->text() : QString();
}

QImage TFileManagerForm::ItemPicture(int row) const {
    const QStandardItem* item = Items->item(row, 0);
    return item ? item->data(kPictureRole).value<QImage>() : QImage();
}

QList<int> TFileManagerForm::SelectedRows() const {
    // The icon views select the name only, the report the whole row: a row
    // counts when any of its cells is selected.
    QList<int> rows;
    for (const QModelIndex& index : ListView->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row())) rows << index.row();
    // Sorted, so that the first entry is the topmost selected row, which CurrentRow relies on,
    // whatever order the user clicked in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileManagerForm::SelectRows(const QList<int>& rows) {
    QItemSelectionModel* selection = ListView->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(Items->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current item without touching the selection just made.
    if (!rows.isEmpty())
        selection->setCurrentIndex(Items->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

// The topmost selected row, not the item with the keyboard focus; -1 when nothing is selected.
int TFileManagerForm::CurrentRow() const {
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TFileManagerForm::ListViewColumnClick(int column) {
    if (column < 0 || column > 3) return;
    SortAscending[column] = !SortAscending[column];
    const bool ascending = SortAscending[column];
    // takeRow hands the items over to this vector and appendRow gives them back to the model.
    // Leaving between the two loops would lose them.
    std::vector<QList<QStandardItem*>> rows;
    while (Items->rowCount() > 0)
        rows.push_back(Items->takeRow(0));
    const auto texts = [](const QList<QStandardItem*>& row) {
        return TListItemTexts{row[0]->text(), row[1]->text(), row[2]->text(), row[3]->text()};
    };
    // A stable sort keeps rows with equal values in the order they had, so sorting by name and
    // then by kind leaves the names ordered within each kind.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return CompareListItems(texts(a), texts(b), column, ascending) < 0;
    });
    for (auto& row : rows)
        Items->appendRow(row);
}

void TFileManagerForm::ImagePreview(int index) {
    if (index < 0 || index >= Items->rowCount()) {
        PreviewImage->clear();
        PreviewImage->setVisible(false);
        return;
    }
    PreviewImage->setVisible(true);
    // The file is read again here, because in the small views the rows usually carry no picture.
    const TListedFile listed = ListFile(CurrentDirectory, ItemText(index, 0), FileKind, true);
    QImage picture;
    if (FileKind == 4)
        picture = DYPicture();
    else if (listed.Listed && listed.ThumbnailStatus == 0)
        picture = listed.Thumbnail;
    else if (listed.Listed && listed.Unreadable)
        picture = UnreadablePicture();
    else if (listed.Listed && listed.ThumbnailStatus == 0xC0000017)
        picture = NewerVersionPicture();
    if (picture.isNull()) return; // the previous picture stays
    // Stretched to the fixed size of the preview label, without keeping the proportions.
    PreviewImage->setPixmap(QPixmap::fromImage(
        picture.scaled(120, 140, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

// Selects the first match at or after FindStart and moves FindStart past it, so that F3 goes on
// from there. The walk covers the whole list to count matches too. With matches in rows 2, 5 and 9
// and FindStart at 3, row 5 is selected, FindStart becomes 6 and the status shows 2/3. An empty
// FindText matches nothing.
bool TFileManagerForm::FindNext() {
    FindCount = 0;
    FindPosition = 0;
    bool found = false;
    const QString wanted = FindText.toLower();
    for (int i = 0; i < Items->rowCount(); ++i) {
        if (wanted.isEmpty() || !ItemText(i, 0).toLower().contains(wanted)) continue;
        if (i >= FindStart && !found) {
            SelectRows({i});
            Views->currentWidget()->setFocus();
            static_cast<QAbstractItemView*>(Views->currentWidget())->scrollTo(Items->index(i, 0));
            FindStart = i + 1;
            found = true;
            ++FindCount;
            ++FindPosition;
        } else if (i >= FindStart) {
            ++FindCount;
        } else {
            ++FindCount;
            ++FindPosition;
        }
    }
    // Past the last match the user is told here. A search from the top reports nothing itself,
    // because InputKeyDown has its own message for that.
    if (!found && FindStart != 0) {
        ShowMessageBox(MessageTable().GetString(74), QString(), MB_OK);
        return false;
    }
    StatusPanels[1]->setText(QStringLiteral("%1/%2").arg(FindPosition).arg(FindCount));
    return found;
}

void TFileManagerForm::SetViewStyle(int viewType) {
    if (viewType == 3) {
        Views->setCurrentWidget(ReportView);
        return;
    }
    Views->setCurrentWidget(ListView);
    if (viewType == 0) {
        ListView->setViewMode(QListView::IconMode);
        ListView->setIconSize(QSize(80, 100));
        // Wider and taller than the 80 by 100 icon, to leave room for the file name below it.
        ListView->setGridSize(QSize(104, 130));
        ListView->setFlow(QListView::LeftToRight);
        ListView->setWrapping(true);
    } else if (viewType == 1) {
        ListView->setViewMode(QListView::IconMode);
        ListView->setIconSize(QSize(16, 16));
        ListView->setGridSize(QSize(120, 40));
        ListView->setFlow(QListView::LeftToRight);
        ListView->setWrapping(true);
    } else {
        ListView->setViewMode(QListView::ListMode);
        ListView->setIconSize(QSize(16, 16));
        ListView->setGridSize(QSize());
        ListView->setFlow(QListView::TopToBottom);
        ListView->setWrapping(true);
    }
    // Icon mode lets the user drag items about by default; Static holds them in their places.
    ListView->setMovement(QListView::Static);
}

void TFileManagerForm::ViewDropDownClick(int tag) {
    if (tag == 0) {
        ShowThumbnails = true;
        SetViewStyle(0);
        ViewType = 0;
        // Pictures must be read from the files, so going to Large takes a new listing, made after
        // ViewType is set because InitData chooses the icon by it. The other views need just a
        // change of icons.
        if (!Initializing) InitData(false, QString());
        miAllView->setVisible(true);
        miPreview->setVisible(false);
        if (miPreview->isChecked()) PreviewBox->hide();
    } else {
        ShowThumbnails = false;
        ViewType = tag;
        RefreshItemImages();
        SetViewStyle(tag);
        miAllView->setVisible(false);
        miPreview->setVisible(true);
        if (miPreview->isChecked()) PreviewBox->show();
    }
    // The view items belong to no exclusive group, and a click on the checked one would uncheck
    // it. So each is cleared and the chosen one checked again.
    for (QAction* item : {miLargeView, miSmallView, miListView, miReportView})
        item->setChecked(false);
    (tag == 0   ? miLargeView
     : tag == 1 ? miSmallView
     : tag == 2 ? miListView
                : miReportView)
        ->setChecked(true);
}

void TFileManagerForm::miAllViewClick() {
    // With pictures off InitData reads no thumbnails and the rows get the small filter icon
    // instead.
    ShowThumbnails = miAllView->isChecked();
    InitData(false, QString());
}

void TFileManagerForm::miPreviewClick() {
    if (miPreview->isChecked()) {
        PreviewBox->show();
        lbImagePreview->setText(StringTable.GetString(17));
    } else {
        PreviewBox->hide();
    }
}

void TFileManagerForm::SearchSpeedBtnClick() {
    // A search needs text; with none the button pops back up.
    if (Input->text().isEmpty()) {
        SearchSpeedBtn->setChecked(false);
        return;
    }
    // The button has already changed its state when this runs, so checked means a search begins
    // and unchecked means the full list comes back. InputKeyDown calls this with the button still
    // checked, which searches again with the new text.
    if (SearchSpeedBtn->isChecked()) {
        InitData(false, Input->text());
    } else {
        Input->clear();
        InitData(false, QString());
    }
}

// ---------------------------------------------------------------- operations

void TFileManagerForm::ListViewMouseDown() {
    const int row = CurrentRow();
    if (row < 0) {
        SelectedName.clear();
        return;
    }
    SelectedName = ItemText(row, 0);
    ItemClicked = true;
    // Keeps what the user had typed before the clicked name replaces it; a double click in rename
    // mode needs the typed text back.
    PreviousInput = Input->text();
    Input->setText(SelectedName);
}

void TFileManagerForm::ListViewChange() {
    const QList<int> rows = SelectedRows();
    const bool one = rows.size() == 1;
    Rename2->setEnabled(one);
    Preference2->setEnabled(one);
    // Follows the toolbar button, so the menu offers saving under the same conditions.
    Save2->setEnabled(one && rztbSave->isEnabled());
    if (!one) return;
    if (ViewType != 0 && miPreview->isChecked())
        ImagePreview(rows.first());
    else
        ImagePreview(-1);
}

void TFileManagerForm::FocusInput() {
    Input->setFocus();
    Input->selectAll();
}

void TFileManagerForm::ListViewKeyUp() {
    const int row = CurrentRow();
    if (row < 0) {
        SelectedName.clear();
        ImagePreview(-1);
        return;
    }
    SelectedName = ItemText(row, 0);
    ItemClicked = true;
    // Unlike a mouse press, moving through the list with the keys leaves the name box alone in
    // merge mode. For rename and Save As the focus then goes to the box, with the name selected,
    // ready to be changed.
    if (!rztbMerge->isChecked()) Input->setText(SelectedName);
    if (rztbRename->isChecked() || rztbSaveAs->isChecked()) FocusInput();
}

void TFileManagerForm::ListViewDblClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    SelectedName = ItemText(row, 0);
    // Cases that break fall through to the code below the switch, which lists the folder again and
    // returns to Read. Cases that return have either closed the dialog or settled the state
    // themselves.
    switch (Operation) {
    case fmoRead: {
        if (FileKind == 4) {
            // DY files are written for the loom and never read back: the
            // message names the file and says why it does not open.
            const QString path = JoinPath(selectedPath_, SelectedName);
            if (!QFileInfo::exists(path)) {
                ShowErrorMessage(0x40000102, mbOK, &path);
                return;
            }
            MessageDlg(MessageTable().GetString(146) + QLatin1Char('\n') + path, mtError, mbOK);
            return;
        }
        ErrorCode status = 0;
        {
            TBusyCursor hourGlass;
            if (OnRead) {
                TFMReadParameter parameter;
                parameter.DirectoryName = selectedPath_;
                parameter.FileName = SelectedName;
                parameter.FileKind = FileKind;
                parameter.ColorDepth = 8;
                // Tells FormActivate to leave the folder alone if the dialog is shown again during
                // the read.
                Reading = true;
                status = OnRead(parameter);
                Reading = false;
            }
        }
        // Named like a failed open on every other road; the designs open
        // before are left as they were by the reader.
        if (status != 0) ReportFailedOpen(status, JoinPath(selectedPath_, SelectedName));
        accept();
        return;
    }
    case fmoMerge: {
        bool merged = false;
        {
            TBusyCursor hourGlass;
            if (OnMerge) merged = OnMerge(JoinPath(CurrentDirectory, SelectedName), FileKind);
        }
        if (merged) {
            accept();
            return;
        }
        // The dialog stays open after a merge that did not succeed, back in read mode.
        SetToolButton(rztbRead);
        SetOperation(fmoRead);
        return;
    }
    case fmoSave:
        // The question names the file it would replace.
        if (MessageDlg(MessageTable().GetString(72) + QLatin1Char('\n') +
                           JoinPath(CurrentDirectory, SelectedName),
                       mtConfirmation, mbOK | mbCancel, StringTable.GetString(23)) == mrOk) {
            TBusyCursor hourGlass;
            if (OnSave) SaveFile(SelectedName);
        }
        break;
    case fmoDelete:
        DeleteListedFile(SelectedName);
        break;
    case fmoRename:
        // The first press of the double click put the clicked name into the box. With b.trl typed
        // and a.trl double-clicked, PreviousInput holds b.trl and SelectedName a.trl, so the
        // rename goes from a.trl to b.trl.
        Input->setText(PreviousInput);
        ExecuteInput();
        return;
    case fmoSaveAs:
        break;
    }
    InitData(false, QString());
    SetToolButton(rztbRead);
    SetOperation(fmoRead);
    Input->clear();
}

void TFileManagerForm::ExecuteInput() {
    RenameSelected();
    InitData(false, QString());
    SetToolButton(rztbRead);
    SetOperation(fmoRead);
}

void TFileManagerForm::RenameSelected() {
    if (!OnFileName) return;
    if (CurrentRow() < 0 || Input->text().isEmpty()) {
        ShowErrorMessage(0xC0000013);
        return;
    }
    // The caller's callback turns the typed text into the file name for this kind; the checks
    // below are made on its result, not on the typed text.
    const QString target = OnFileName(Input->text(), FileKind);
    // Never out of the listed folder, and never onto a name that is there
    // (the rename refuses it).
    if (!IsPlainFileName(target)) {
        RefuseName(target);
        return;
    }
    if (!QFile::rename(JoinPath(CurrentDirectory, SelectedName),
                       JoinPath(CurrentDirectory, target)))
        ShowErrorMessage(0x80000004);
}

void TFileManagerForm::RefuseName(const QString& name) {
    RefuseFileName(name);
}

// Writes the design under the given name in the listed folder and returns true when OnSave reports
// 0. It shows its own error messages, so callers need no further one. Asking whether an existing
// file may be replaced is left to the callers, apart from the JPEG copy.
bool TFileManagerForm::SaveFile(const QString& name) {
    if (name.isEmpty()) {
        ShowErrorMessage(0xC0000013);
        return false;
    }
    if (!IsPlainFileName(name)) {
        RefuseName(name);
        return false;
    }
    bool backedUp = false;
    if (FileKind == 1 && StatusSettings::AutoSaveJpg()) {
        const QString jpeg = JoinPath(CurrentDirectory, JpegCopyName(name));
        if (QFileInfo::exists(jpeg)) {
            const QString extra =
                MessageTable().GetString(49) + QStringLiteral(" (") + jpeg + QStringLiteral(")");
            // Cancel ends the save here, before OnSave is called and anything is written.
            if (ShowErrorMessage(0x80000004, mbOK | mbCancel, &extra) != mrOk) return false;
        }
    } else if (QFileInfo::exists(JoinPath(CurrentDirectory, name))) {
        backedUp = MakeBackupFile(CurrentDirectory, name);
    }
    int saveKind = FileKind;
    // The second filter entry of the .trl kind is saved as kind 2. The list's filter decides this,
    // not the extension of the name.
    if (FileKind == 1 && ListedFilterIndex == 1) saveKind = 2;
    const ErrorCode status =
        OnSave ? OnSave(CurrentDirectory, name, saveKind, CompressCheckBox->isChecked() ? 2 : 0)
               : ErrorCode(0x40000200);
    if (status == 0) return true;
    // Puts the old file back after a failed save, provided a backup was made above.
    if (backedUp) RestoreBackupFile(CurrentDirectory, name);
    const QString path = JoinPath(CurrentDirectory, name);
    ShowErrorMessage(status, mbOK, &path);
    return false;
}

void TFileManagerForm::PopupSaveClick() {
    const int row = CurrentRow();
    if (row < 0) return;
    SelectedName = ItemText(row, 0);
    if (MessageDlg(MessageTable().GetString(72) + QLatin1Char('\n') +
                       JoinPath(CurrentDirectory, SelectedName),
                   mtConfirmation, mbOK | mbCancel, StringTable.GetString(23)) == mrOk) {
        TBusyCursor hourGlass;
        if (OnSave) SaveFile(SelectedName);
    }
    InitData(false, QString());
}

void TFileManagerForm::PopupDeleteClick() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    // The paths are collected first, so that the user gets one question for the whole selection
    // and the list can be rebuilt afterwards.
    QStringList paths;
    for (int row : rows) {
        SelectedName = ItemText(row, 0);
        paths << JoinPath(CurrentDirectory, SelectedName);
    }
    DeleteFiles(paths);
    InitData(false, QString());
}

void TFileManagerForm::NewFolderClick() {
    if (selectedPath_.isEmpty()) return;
    QDir parent(selectedPath_);
    const QString base = CommonTable().GetString(76).isEmpty() ? QStringLiteral("New Folder")
                                                               : CommonTable().GetString(76);
    QString name = base;
    // Numbering starts at 2: New Folder, then New Folder (2), New Folder (3), until a name is
    // free.
    for (int n = 2; parent.exists(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    if (!parent.mkdir(name)) {
        ShowErrorMessage(0x40000180);
        return;
    }
    // The new folder takes its place among the others before it is named.
    ListFolderAtOnce(folders_, selectedPath_);
    const QModelIndex index = folders_->index(parent.filePath(name));
    if (index.isValid()) {
        // Making the row current also lists the new, still empty folder through the tree's
        // currentChanged handler. The editor then opens on the name.
        DirectoryListBox->setCurrentIndex(index);
        DirectoryListBox->edit(index);
    }
}

// ---------------------------------------------------------------- file operations

void TFileManagerForm::DeleteListedFile(const QString& name) {
    DeleteFiles({JoinPath(CurrentDirectory, name)});
}

void TFileManagerForm::DeleteFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // The desktop trash asks nothing itself: the question is ours.
    const QString question =
        paths.size() == 1 ? StringTable.GetString(37).arg(QFileInfo(paths.first()).fileName())
                          : StringTable.GetString(38).arg(paths.size());
    if (MessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
    TBusyCursor hourGlass;
    for (const QString& path : paths) {
        // A read-only file goes to the trash like any other; without a
        // trash the user is asked before it is deleted for good.
        if (TrashOrDeleteForGood(path) == TDeleteOutcome::Failed) {
            QB_LOG(0x40000103, "TFileManagerForm::DeleteFiles");
            ShowErrorMessage(0x40000103);
            return;
        }
    }
}

void TFileManagerForm::Rename1Click() {
    const int row = CurrentRow();
    if (row < 0) return;
    SetToolButton(rztbRename);
    SelectedName = ItemText(row, 0);
    Input->setText(SelectedName);
    FocusInput();
    // SetToolButton checks the button without setting the operation, so it is set here. Enter in
    // the name box then runs RenameSelected.
    Operation = fmoRename;
}

void TFileManagerForm::Preference1Click() {
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    SelectedName = ItemText(rows.first(), 0);
    const QFileInfo info(JoinPath(CurrentDirectory, SelectedName));
    FilePreferBox->move(8, 8);
    FilePreferBox->show();
    FilePreferBox->raise();
    FileNameLabel->setText(SelectedName);
    LocationLabel->setText(selectedPath_);
    // A file that cannot be read shows no values of its own.
    if (!info.isFile()) {
        for (QLabel* label : {SizeLabel, CreateLabel, ChangeLabel, LastLabel})
            label->setText(QStringLiteral("(Unknown)"));
        return;
    }
    SizeLabel->setText(GroupedBytes(info.size() & 0xFFFFFFFF));
    const QDateTime created = info.birthTime().toLocalTime();
    // Not every file system records when a file was created, and the time is then invalid.
    CreateLabel->setText(created.isValid() ? FatDateTime(created) : QStringLiteral("(Unknown)"));
    ChangeLabel->setText(FatDateTime(info.lastModified().toLocalTime()));
    const QDate used = info.lastRead().toLocalTime().date();
    // Shows the date without a time, as FAT keeps no time of day for the last access.
    LastLabel->setText(QString::asprintf("%2d-%2d-%d", used.month(), used.day(), used.year()));
}

void TFileManagerForm::Copy1Click() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    CutMode = false;
    ClipFiles = std::make_unique<QStringList>();
    // The list holds two entries for each file, the full source path and then the bare name.
    // Paste1Click takes them off in the same pairs. The full path lets the user change folders
    // before pasting.
    for (int row : rows)
        *ClipFiles << JoinPath(selectedPath_, ItemText(row, 0)) << ItemText(row, 0);
    Paste2->setEnabled(true);
}

void TFileManagerForm::Cut1Click() {
    Copy1Click();
    // Set after Copy1Click, which resets CutMode to false.
    if (ClipFiles) CutMode = true;
}

void TFileManagerForm::Paste1Click() {
    if (!ClipFiles) return;
    {
        TBusyCursor hourGlass;
        while (ClipFiles->size() >= 2) {
            const QString source = ClipFiles->at(0);
            const QString name = ClipFiles->at(1);
            const QString target = JoinPath(selectedPath_, name);
            // QFile::copy refuses a target that exists, so a name already taken ends in the
            // question below.
            if (QFile::copy(source, target)) {
                if (CutMode) RemoveFile(source);
            } else if (QFileInfo::exists(source) &&
                       ShowMessageBox(MessageTable().GetString(49) + QLatin1Char('\n') + target,
                                      MessageTable().GetString(148),
                                      MB_YESNO | MB_ICONQUESTION) == IDYES) {
                // A file pasted onto itself stays where it is.
                const bool same =
                    QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
                // Without this test, pasting a cut file into its own folder would go on to remove
                // the source, which is the very file to be kept.
                if (!same) {
                    if (CutMode) MakeBackupFile(selectedPath_, name);
                    if (!CopyOver(source, target)) {
                        // The target is as it was, and a cut source stays.
                        QB_LOG(0x40000105, "TFileManagerForm::Paste1Click");
                        ShowErrorMessage(0x40000105, mbOK, &target);
                    } else if (CutMode) {
                        RemoveFile(source);
                    }
                }
            }
            ClipFiles->removeFirst();
            ClipFiles->removeFirst();
        }
        // An empty clip makes the next paste return at once, so the same files cannot be pasted
        // twice without a new copy or cut.
        ClipFiles.reset();
    }
    InitData(false, QString());
}

void TFileManagerForm::InputKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    // While the search button is down Enter repeats the search and does not carry out the
    // operation.
    if (SearchSpeedBtn->isChecked()) {
        SearchSpeedBtnClick();
        return;
    }
    switch (Operation) {
    case fmoRead: {
        bool found = false;
        {
            TBusyCursor hourGlass;
            // Enter starts from the top of the list; F3 goes on from the last match.
            FindStart = 0;
            FindText = Input->text();
            found = FindNext();
        }
        if (!found) ShowMessageBox(MessageTable().GetString(73), QString(), MB_OK);
        return;
    }
    case fmoSave:
        // Saving by Enter works on the file selected in the list, so without a selection nothing
        // happens.
        ListViewDblClick();
        return;
    case fmoSaveAs:
        if (OnFileName) {
            TBusyCursor hourGlass;
            const QString name = OnFileName(Input->text(), FileKind);
            // A file of the name is replaced only when the user says so,
            // whether the list shows it or not (hidden names, other kinds).
            const QFileInfo target(JoinPath(CurrentDirectory, name));
            // A link whose target is gone does not count as existing, yet it occupies the name, so
            // links are tested separately.
            bool exists = target.exists() || target.isSymLink();
            for (const QString& listed : FileNames)
                exists = exists || listed.toLower() == name.toLower();
            bool save = true;
            if (exists) {
                const QString extra =
                    MessageTable().GetString(49) + QLatin1Char('\n') + target.filePath();
                save = ShowErrorMessage(0x80000004, mbOK | mbCancel, &extra) == mrOk;
            }
            // Only a design really written is no longer modified; a DY
            // export leaves the design as it was.
            if (save && OnSave && SaveFile(name) && FileKind != 4)
                if (TMainImageForm* design = CurrentMainImageForm()) design->SetModified(false);
        }
        break;
    case fmoRename:
        RenameSelected();
        break;
    case fmoMerge:
    case fmoDelete:
        return;
    }
    InitData(false, QString());
    SetToolButton(rztbRead);
    SetOperation(fmoRead);
}

void TFileManagerForm::ListViewKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Delete) {
        PopupDeleteClick();
    } else if (key == Qt::Key_F2) {
        // F2 also needs an item to have been picked by mouse or key before, besides a selected
        // row.
        if (ItemClicked && CurrentRow() >= 0) Rename1Click();
    } else if (key == Qt::Key_F3) {
        FindNext();
    } else if (modifiers & Qt::ControlModifier) {
        if (key == Qt::Key_C)
            Copy1Click();
        else if (key == Qt::Key_V)
            Paste1Click();
        else if (key == Qt::Key_X)
            Cut1Click();
    }
}

bool TFileManagerForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Input && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            InputKeyDown(key->key());
            return true; // Enter is the name box's, not the dialog's default button
        }
    }
    if ((watched == ListView || watched == ReportView) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        // These keys are consumed here so that the view does not act on them as well; an item view
        // has its own Ctrl+C, for example, which copies the cell's text. Other keys go on to the
        // view, which moves the selection with them.
        if (code == Qt::Key_Delete || code == Qt::Key_F2 || code == Qt::Key_F3 ||
            ((key->modifiers() & Qt::ControlModifier) &&
             (code == Qt::Key_C || code == Qt::Key_V || code == Qt::Key_X))) {
            ListViewKeyDown(code, key->modifiers());
            return true;
        }
    }
    // The release is used because the view has moved the selection by then, on the press.
    if ((watched == ListView || watched == ReportView) && event->type() == QEvent::KeyRelease)
        ListViewKeyUp();
    if (event->type() == QEvent::MouseMove &&
        (watched == ListView->viewport() || watched == ReportView->viewport())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (ViewType != 0) {
            StatusPanels[2]->clear();
        } else {
            const QModelIndex index = ListView->indexAt(mouse->position().toPoint());
            // Items without a stored version give 0, which shows no text. A stamp of 250 is passed
            // on as 250 * 0.01 = 2.5.
            const int version =
                index.isValid() ? Items->item(index.row(), 0)->data(kVersionRole).toInt() : 0;
            StatusPanels[2]->setText(version > 0 ? QStringLiteral(" Version ") +
                                                       FormatGeneral(version * 0.01)
                                                 : QString());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- registration

void RegisterFileManager() {
    FramePlugIns().FileManager = [](TFileManagerRequest& request) {
        // The form lives for one call. Its destructor stores the settings as the function returns,
        // after the chosen folder has been handed back.
        TFileManagerForm form(DialogOwner(), request.FirstOpen);
        form.CanvasBitsPerPixel = request.ColorDepth;
        form.SetSaveEnabled(request.SaveEnabled);
        // Without OnSave, UpdateToolButtons keeps both save buttons off, so a request that forbids
        // saving still does so after the buttons are worked out again.
        if (request.SaveEnabled) form.OnSave = request.OnSave;
        form.SetCompress(request.Compress);
        form.SetFilterText(request.Filter);
        form.OnRead = request.OnRead;
        form.OnFileName = request.OnFileName;
        const bool ok = form.exec() == QDialog::Accepted;
        // Handed back after a cancelled dialog too, so the caller learns where the user was.
        request.SelectedDirectory = form.SelectedPath();
        return ok;
    };
}
