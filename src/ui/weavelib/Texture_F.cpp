/*
 * The window shows a library of weaves as thumbnails and moves weaves between it and the editor
 * that owns the window. The category buttons and lists pick a group, LibraryCategory, SubCategory
 * and SelectedGroup hold that pick, and SelectedItem turns it into the group used everywhere else.
 * A toolbar mode only arms an action; a double click on a weave or a group carries it out and then
 * returns to Read or Merge. The constructor builds the controls, but InitForm must load the
 * library before there is anything to show. Closing hides the window and keeps all of this state.
 */
#include "Texture_F.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "FormPlace.h"
#include "IniFile.h"
#include "LibraryTexts.h"
#include "Prompter.h"
#include "Texture.h"
#include "WeaveLink.h"
#include "WindowPlace.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TTextureForm* TextureForm = nullptr;

namespace {

const QString kPlaceSection = QStringLiteral("TextureTable");

// InitForm reads the window's place from this file and the destructor writes it there, so both
// take the path from here.
QString MainIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Main.ini"));
}

// A weave whose arrays match its sizes can be drawn and handed on.
bool IsDrawable(const TVorBitData& weave) {
    // RenderThumbnail divides by both sizes and indexes the cells without checks of its own, so a
    // weave must pass here first. A width of 0 would be a division by zero.
    return weave.Width > 0 && weave.Height > 0 && weave.IsConsistent();
}

// The table holds no items; its cells are only places, and the form draws each one straight from
// the library.
class TTextureGridDelegate : public QStyledItemDelegate {
public:
    TTextureGridDelegate(TTextureForm* form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The form changes the pen and the frame below changes the brush, so the painter's state
        // is put back for the next cell.
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        form_->TextureGridDrawCell(*painter, index.column(), index.row(), option.rect);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // A pen of one pixel draws a rectangle one pixel wider and higher than its size, so it
            // is shrunk to stay inside the cell.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TTextureForm* form_;
};

} // namespace

// No weaves are read here. Until InitForm runs, Library is null and SelectedItem answers null,
// which the drawing and layout code accepts.
TTextureForm::TTextureForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TextureForm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    ApplyFormFont(this);
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("Texture"));
    BuildControls();
    resize(325, 586);
}

TTextureForm::~TTextureForm() {
    // FormDestroy: the place is kept for the next run.
    TIniFile ini(MainIniPath());
    // The place is taken at destruction, not when the window is closed, since closing merely hides
    // it.
    WriteFormPlace(ini, kPlaceSection, FormPlace{x(), y(), width(), height()});
    ini.UpdateFile();
    // The pointer is cleared only if it still names this window.
    if (TextureForm == this) TextureForm = nullptr;
}

void TTextureForm::BuildControls() {
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(Texts, 0, QStringLiteral("Texture")));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    // Flat buttons with words of any length stand apart.
    bar->setSpacing(6);
    // Adds each button to the bar as it is made, so the order of the calls below is the order on
    // screen.
    auto button = [&](const QString& text, bool checkable) {
        auto* b = new QToolButton(toolbar);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        // Never narrower than its caption: the window widens instead.
        b->setMinimumWidth(std::max(40, b->sizeHint().width()));
        bar->addWidget(b);
        return b;
    };
    rztbRead = button(TextOr(common, 0x13, QStringLiteral("Read")), true);
    rztbReadDropDown = button(QString(), false);
    rztbReadDropDown->setArrowType(Qt::DownArrow);
    // The narrow width replaces the minimum of 40 that the helper gave, which is meant for buttons
    // with a caption.
    rztbReadDropDown->setMinimumWidth(14);
    rztbReadDropDown->setPopupMode(QToolButton::InstantPopup);
    // The button's own arrow is the drop-down mark: no second one for the menu.
    rztbReadDropDown->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    rztbSave = button(TextOr(common, 0x14, QStringLiteral("Save")), true);
    rztbSaveAs = button(TextOr(common, 0x15, QStringLiteral("Save As")), false);
    rztbDelete = button(TextOr(common, 0x16, QStringLiteral("Delete")), true);
    rztbRename = button(TextOr(common, 0x17, QStringLiteral("Rename")), true);
    rztbNewFolder = button(TextOr(common, 0x4C, QStringLiteral("New Folder")), false);
    bar->addStretch(1);
    // These four exclude each other and show the armed mode. Save As and New Folder act at once
    // and are therefore not part of the group.
    auto* modes = new QButtonGroup(this);
    for (QToolButton* b : {rztbRead, rztbSave, rztbDelete, rztbRename})
        modes->addButton(b);
    rztbRead->setChecked(true);
    pumnReadBtn = new QMenu(this);
    mnitmRead = pumnReadBtn->addAction(TextOr(common, 0x13, QStringLiteral("Read")));
    mnitmMerge = pumnReadBtn->addAction(TextOr(common, 0x19, QStringLiteral("Merge")));
    // The choice between Read and Merge is kept apart from the toolbar mode, so it outlasts a
    // Save, Delete or Rename; ReturnToReadMode looks it up here.
    auto* readGroup = new QActionGroup(this);
    for (QAction* a : {mnitmRead, mnitmMerge}) {
        a->setCheckable(true);
        readGroup->addAction(a);
    }
    mnitmRead->setChecked(true);
    rztbReadDropDown->setMenu(pumnReadBtn);
    root->addWidget(toolbar);

    Panel2 = new QWidget(this);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(2, 2, 2, 2);
    p2->setSpacing(2);
    auto category = [&](int text, const char* english) {
        auto* b = new QPushButton(TextOr(Texts, text, QString::fromLatin1(english)), Panel2);
        b->setCheckable(true);
        p2->addWidget(b, 1);
        return b;
    };
    rzbtnFound = category(1, "FOUNDATION");
    rzbtnDerive = category(2, "DERIVATION");
    rzbtnSpecial = category(3, "SPECIALITY");
    auto* categories = new QButtonGroup(this);
    for (QPushButton* b : {rzbtnFound, rzbtnDerive, rzbtnSpecial})
        categories->addButton(b);
    rzbtnFound->setChecked(true);
    sbZoomIn = new QToolButton(Panel2);
    sbZoomIn->setText(QStringLiteral("+"));
    // The text of this field is the only store of the zoom: Zoom reads it back and the two buttons
    // rewrite it.
    ZoEdit = new QLineEdit(QStringLiteral("3"), Panel2);
    ZoEdit->setReadOnly(true);
    ZoEdit->setAlignment(Qt::AlignCenter);
    ZoEdit->setFixedWidth(24);
    sbZoomout = new QToolButton(Panel2);
    sbZoomout->setText(QStringLiteral("-"));
    p2->addWidget(sbZoomIn);
    p2->addWidget(ZoEdit);
    p2->addWidget(sbZoomout);
    root->addWidget(Panel2);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Panel1 = new QWidget(Splitter1);
    auto* p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(0);
    // Creates a heading and its list and stores both in the members passed by reference. The three
    // lists share the height equally.
    auto list = [&](QLabel*& label, QListWidget*& box, int text, const char* english) {
        label = new QLabel(TextOr(Texts, text, QString::fromLatin1(english)), Panel1);
        box = new QListWidget(Panel1);
        box->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
        p1->addWidget(label);
        p1->addWidget(box, 1);
    };
    list(PlainText, PlainListBox, 4, "Plain");
    list(TwillText, TwillListBox, 5, "Twill");
    list(SatinText, SatinListBox, 6, "Satin");
    Panel1->resize(160, Panel1->height());

    TextureGrid = new QTableWidget(Splitter1);
    TextureGrid->horizontalHeader()->hide();
    TextureGrid->verticalHeader()->hide();
    TextureGrid->horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    TextureGrid->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    TextureGrid->horizontalHeader()->setMinimumSectionSize(1);
    TextureGrid->verticalHeader()->setMinimumSectionSize(1);
    // LayoutGrid picks a number of columns that fits the width, so only the rows may need
    // scrolling.
    TextureGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextureGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Editing is off, so a double click is free to carry out the armed mode.
    TextureGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TextureGrid->setSelectionMode(QAbstractItemView::NoSelection);
    TextureGrid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #c0c0c0; }"));
    TextureGrid->setItemDelegate(new TTextureGridDelegate(this, TextureGrid));
    TextureGrid->setColumnCount(1);
    TextureGrid->setRowCount(1);
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(TextureGrid);
    // Extra width goes to the thumbnails; the lists keep theirs until the user moves the splitter.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({160, 165});
    root->addWidget(Splitter1, 1);

    // These signals come from the user's clicks, not from setChecked, so the handlers can set the
    // check marks without calling each other.
    connect(rztbRead, &QToolButton::clicked, this, [this] { rztbReadClick(); });
    connect(mnitmRead, &QAction::triggered, this, [this] { mnitmReadClick(); });
    connect(mnitmMerge, &QAction::triggered, this, [this] { mnitmMergeClick(); });
    connect(rztbSave, &QToolButton::clicked, this, [this] { rztbSaveClick(); });
    connect(rztbSaveAs, &QToolButton::clicked, this, [this] { rztbSaveAsClick(); });
    connect(rztbDelete, &QToolButton::clicked, this, [this] { rztbDeleteClick(); });
    connect(rztbRename, &QToolButton::clicked, this, [this] { rztbRenameClick(); });
    connect(rztbNewFolder, &QToolButton::clicked, this, [this] { rztbNewFolderClick(); });
    connect(rzbtnFound, &QPushButton::clicked, this, [this] { rzbtnFoundClick(); });
    connect(rzbtnDerive, &QPushButton::clicked, this, [this] { rzbtnDeriveClick(); });
    connect(rzbtnSpecial, &QPushButton::clicked, this, [this] { rzbtnSpecialClick(); });
    connect(sbZoomIn, &QToolButton::clicked, this, [this] { sbZoomInClick(); });
    connect(sbZoomout, &QToolButton::clicked, this, [this] { sbZoomoutClick(); });
    for (QListWidget* box : {PlainListBox, TwillListBox, SatinListBox}) {
        connect(box, &QListWidget::itemClicked, this, [this, box] { ListBoxClick(box); });
        connect(box, &QListWidget::itemDoubleClicked, this, [this, box] { ListBoxDlbClick(box); });
    }
    connect(TextureGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // TextureGridDblClick works on the current cell, so the cell that was hit is made current
        // first.
        TextureGrid->setCurrentCell(row, column);
        TextureGridDblClick();
    });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    // The grid's columns follow its own width, which the layouts settle
    // after the window's resize.
    TextureGrid->viewport()->installEventFilter(this);
}

bool TTextureForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed, and the table still does its own resizing.
    if (watched == TextureGrid->viewport() && event->type() == QEvent::Resize) LayoutGrid(false);
    return QWidget::eventFilter(watched, event);
}

// The library comes first, because the lists and the first selection are taken from it. The layout
// comes near the end, when the window has its final size and a group is selected.
void TTextureForm::InitForm() {
    Library = std::make_unique<TTexture>();
    Library->LoadFromDirectory(TextureDir);
    // The image is 20 pixels lower than a cell, which leaves a strip for the caption. Each pixel
    // is one byte, an index into the two colours: 0 is white and 1 is black.
    ThumbBitmap = QImage(kDefaultColWidth, kDefaultRowHeight - 20, QImage::Format_Indexed8);
    ThumbBitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    ThumbBitmap.fill(0);

    const TIniFile ini(MainIniPath());
    // This size stands in when there is no screen to ask.
    QSize screen(4096, 4096);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry().size();
    // The default place is centred on the parent's height, or on the screen's without a parent. A
    // height of 1000 gives a top of (1000 - 620) / 2 = 190; a height of 500 gives -60, which is
    // raised to 0 when the window is placed.
    const int parentHeight = parentWidget() ? parentWidget()->height() : screen.height();
    const FormPlace place = ReadFormPlace(
        ini, kPlaceSection, FormPlace{10, (parentHeight - 620) / 2, 333, 620}, screen);
    // A stored size that is not positive is ignored, and the constructor's size stays.
    if (place.Width > 0 && place.Height > 0) resize(place.Width, place.Height);
    PlaceWindow(this, QPoint(place.Left, std::max(0, place.Top)));

    // The category is set before the lists are filled, because ListOfSubCategory looks at it to
    // choose the list box.
    LibraryCategory = 0;
    SelectedGroup = 0;
    SubCategory = 0;
    FillFoundLists();
    SingleList = 0;
    // From here on -1 means that no group is selected.
    if (!SelectedItem()) SelectedGroup = -1;
    mnitmReadClick();
    LayoutGrid(true);
    UpdateSaveButtons();
}

// The editor may be null, which counts as kind 0. The Save buttons are checked again, since a
// Found group is compared with the size of this editor's design.
void TTextureForm::SetOwnerEditor(TTextureOwner* owner) {
    owner_ = owner;
    SetOwner(owner ? owner->OwnerKind() : 0);
    UpdateSaveButtons();
}

void TTextureForm::SetOwner(int owner) {
    LibraryOwner = owner;
    // Kind 1 loses the menu that offers Merge, and is put into Read mode in case Merge was active.
    rztbReadDropDown->setVisible(owner != 1);
    // The arrangement editor can only read.
    if (owner == 1) mnitmReadClick();
}

// The one place where the selection becomes a group. It gives null before InitForm and while no
// group is selected, so callers must test the result.
TTextureItem* TTextureForm::SelectedItem() const {
    if (!Library || SelectedGroup < 0) return nullptr;
    return Library->Item(LibraryCategory, SubCategory, SelectedGroup);
}

int TTextureForm::ColCount() const {
    // At least 1, as the cell numbering and the row count of FitGridRows depend on it.
    return std::max(1, TextureGrid->columnCount());
}

int TTextureForm::RowCount() const {
    return TextureGrid->rowCount();
}

// Cells count along the rows: with 3 columns, row 1 and column 2 give 1 * 3 + 2 = 5.
// TextureGridDrawCell counts the same way, so the weave acted on is the one seen in that cell.
// Without a current cell the answer is 0.
int TTextureForm::SelectedWeaveIndex() const {
    const int row = std::max(0, TextureGrid->currentRow());
    const int column = std::max(0, TextureGrid->currentColumn());
    return row * ColCount() + column;
}

// The cells behind the last weave give null. The group keeps ownership, so the pointer must not be
// used after the weave is deleted.
TVorBitData* TTextureForm::GetSelectedWeave() const {
    TTextureItem* group = SelectedItem();
    if (!group) return nullptr;
    const int k = SelectedWeaveIndex();
    if (k < 0 || k >= int(group->Textures.size())) return nullptr;
    return group->Textures[size_t(k)].get();
}

int TTextureForm::Zoom() const {
    // A text that is no number reads as 0 and becomes 1, so the drawing code never divides by
    // zero.
    return std::clamp(ZoEdit->text().toInt(), 1, 9);
}

// ---------------------------------------------------------------------------
// Lists

void TTextureForm::FillFoundLists() {
    for (QListWidget* box : {PlainListBox, TwillListBox, SatinListBox})
        box->clear();
    // Groups are added in library order, so a row number in a list is also the group's index;
    // ListBoxClick and the delete and rename code rely on this.
    for (int sub = 0; sub < 3; ++sub) {
        const TTextureList* list = Library ? Library->List(tcFound, sub) : nullptr;
        if (!list) continue;
        for (const auto& group : *list) {
            const int n = group->GetSize();
            // A Found group is shown by its size, so one of size 4 appears as "  4 x 4".
            ListOfSubCategory(sub)->addItem(QStringLiteral("  %1 x %2").arg(n).arg(n));
        }
    }
    // This only marks the row. It is no click, so ListBoxClick does not run and the caller sets
    // SelectedGroup itself.
    if (PlainListBox->count() > 0) PlainListBox->setCurrentRow(0);
}

void TTextureForm::FillDerivLists() {
    for (QListWidget* box : {PlainListBox, TwillListBox, SatinListBox})
        box->clear();
    for (int sub = 0; sub < 3; ++sub) {
        const TTextureList* list = Library ? Library->List(tcDeriv, sub) : nullptr;
        if (!list) continue;
        for (const auto& group : *list)
            ListOfSubCategory(sub)->addItem(group->Name);
    }
    if (PlainListBox->count() > 0) PlainListBox->setCurrentRow(0);
}

void TTextureForm::FillSpecialList() {
    for (QListWidget* box : {PlainListBox, TwillListBox, SatinListBox})
        box->clear();
    // This category has one list of groups, under subcategory 0, and shows it in the first box.
    if (const TTextureList* list = Library ? Library->List(tcSpecial, 0) : nullptr)
        for (const auto& group : *list)
            PlainListBox->addItem(group->Name);
    if (PlainListBox->count() > 0) PlainListBox->setCurrentRow(0);
}

// The fill methods and the New Folder, delete and rename code all find their box here, so
// LibraryCategory must already be the category on show.
QListWidget* TTextureForm::ListOfSubCategory(int subCategory) const {
    if (LibraryCategory == tcSpecial) return PlainListBox;
    return subCategory == 0 ? PlainListBox : subCategory == 1 ? TwillListBox : SatinListBox;
}

// The three boxes act as one selection: a row marked in one clears the mark in the others.
void TTextureForm::ClearOtherLists(QListWidget* keep) {
    for (QListWidget* box : {PlainListBox, TwillListBox, SatinListBox})
        if (box != keep) box->setCurrentRow(-1);
}

// Starts the new category at its first group in its first list. The fill methods depend on
// LibraryCategory, and the grid and Save buttons depend on the selected group, so the order of the
// steps matters.
void TTextureForm::ShowCategory(int category) {
    LibraryCategory = uint8_t(category);
    SubCategory = 0;
    SelectedGroup = 0;
    SingleList = category == tcSpecial ? 1 : 0;
    PlainText->setText(category == tcSpecial ? TextOr(Texts, 7, QStringLiteral("Special"))
                                             : TextOr(Texts, 4, QStringLiteral("Plain")));
    // With a single list, the second and third boxes and their headings are hidden and the first
    // takes the whole height.
    for (QWidget* w :
         std::initializer_list<QWidget*>{TwillText, TwillListBox, SatinText, SatinListBox})
        w->setVisible(!SingleList);
    if (category == tcFound)
        FillFoundLists();
    else if (category == tcDeriv)
        FillDerivLists();
    else
        FillSpecialList();
    // An empty list names no group: nothing is drawn and nothing is saved.
    if (!SelectedItem()) SelectedGroup = -1;
    // The new group may hold more weaves than the grid has cells.
    FitGridRows();
    TextureGrid->viewport()->update();
    UpdateSaveButtons();
}

void TTextureForm::rzbtnFoundClick() {
    rzbtnFound->setChecked(true);
    ShowCategory(tcFound);
}

void TTextureForm::rzbtnDeriveClick() {
    rzbtnDerive->setChecked(true);
    ShowCategory(tcDeriv);
}

void TTextureForm::rzbtnSpecialClick() {
    rzbtnSpecial->setChecked(true);
    ShowCategory(tcSpecial);
}

void TTextureForm::ListBoxClick(QListWidget* sender) {
    // In the Special category only the first box is visible, so this gives 0 there.
    SubCategory = sender == PlainListBox ? 0 : sender == TwillListBox ? 1 : 2;
    ClearOtherLists(sender);
    const int i = sender->currentRow();
    const TTextureList* list = Library ? Library->List(LibraryCategory, SubCategory) : nullptr;
    if (!list || i < 0 || i >= int(list->size())) return;
    SelectedGroup = int16_t(i);
    FitGridRows();
    // The first weave becomes current, so a cell chosen in the previous group does not carry over.
    TextureGrid->setCurrentCell(0, 0);
    TextureGrid->viewport()->update();
    UpdateSaveButtons();
}

// The first click of a double click has already run ListBoxClick, so the group under the mouse is
// the selected one. Only Delete and Rename act on groups; in the other modes the double click
// changes nothing.
void TTextureForm::ListBoxDlbClick(QListWidget* sender) {
    const int i = sender->currentRow();
    const TTextureList* list = Library ? Library->List(LibraryCategory, SubCategory) : nullptr;
    if (!list || i < 0 || i >= int(list->size())) return;
    if (LibraryMode == int(TWeaveLibraryMode::Delete)) {
        DeleteSelectedGroup();
    } else if (LibraryMode == int(TWeaveLibraryMode::Rename)) {
        // Found groups keep their size as their name.
        if (rzbtnFound->isChecked()) return;
        RenameSelectedGroup();
    } else {
        return;
    }
    // The mode is spent even when the user cancels the question or the new name.
    ReturnToReadMode();
}

// ---------------------------------------------------------------------------
// The grid

void TTextureForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The image is null until InitForm creates it. The new one needs no clearing, because
    // RenderThumbnail writes every pixel before it is drawn.
    if (!ThumbBitmap.isNull()) {
        ThumbBitmap = QImage(kDefaultColWidth, kDefaultRowHeight - 20, QImage::Format_Indexed8);
        ThumbBitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    LayoutGrid(true);
}

void TTextureForm::Splitter1Moved() {
    LayoutGrid(false);
}

// Runs on window resizes, on splitter moves and when the viewport changes size. It sets the
// columns and rows that fit, then lets FitGridRows add rows for the weaves that remain.
void TTextureForm::LayoutGrid(bool fromResize) {
    // This is the size without scroll bars, so a vertical bar that appears or goes does not change
    // the number of columns.
    const QSize area = TextureGrid->maximumViewportSize();
    int columns = area.width() / kDefaultColWidth;
    if (columns < 1 && !widening_ && isVisible()) {
        // Room for one column at least.
        widening_ = true;
        // The window grows by just the missing width. Its resize leads back into this method, and
        // widening_ keeps that inner call from widening again.
        resize(width() + kDefaultColWidth - area.width(), height());
        widening_ = false;
    }
    columns = std::max(1, columns);
    TextureGrid->setColumnCount(columns);
    // The count is reset to what fits, which also drops rows added earlier for a larger group.
    TextureGrid->setRowCount(std::max(1, area.height() / kDefaultRowHeight));
    FitGridRows();
    if (fromResize) TextureGrid->viewport()->update();
}

// Only adds rows. With 3 columns and 2 rows, 10 weaves need 4 rows, as 3 * 3 = 9 is still too few.
// A smaller group leaves the extra rows blank.
void TTextureForm::FitGridRows() {
    const TTextureItem* group = SelectedItem();
    if (!group) return;
    const int count = int(group->Textures.size());
    int rows = TextureGrid->rowCount();
    while (ColCount() * rows < count)
        ++rows;
    if (rows != TextureGrid->rowCount()) TextureGrid->setRowCount(rows);
}

void TTextureForm::sbZoomInClick() {
    const int z = Zoom();
    // At the limit nothing changes, so nothing is drawn again.
    if (z < 9) {
        ZoEdit->setText(QString::number(z + 1));
        TextureGrid->viewport()->update();
    }
}

void TTextureForm::sbZoomoutClick() {
    const int z = Zoom();
    if (z > 1) {
        ZoEdit->setText(QString::number(z - 1));
        TextureGrid->viewport()->update();
    }
}

// Fills the shared image with the weave repeated from the lower left corner, each thread z pixels
// wide. The weave must have passed IsDrawable and z must be at least 1. The image is reused for
// every cell, so it has to be drawn before the next call.
void TTextureForm::RenderThumbnail(const TVorBitData& weave, int z) {
    const int w = ThumbBitmap.width(), h = ThumbBitmap.height();
    for (int y = 0; y < h; ++y) {
        // y counts from the bottom row: the first pick lies lowest.
        uchar* row = ThumbBitmap.scanLine(h - 1 - y);
        // With a zoom of 3 and a height of 4, y = 13 gives 13 / 3 = 4 and 4 % 4 = 0: the first
        // pick again.
        const int pick = (y / z) % weave.Height;
        // The cells are stored pick after pick, Width bytes each.
        const uint8_t* cells = weave.Cells.data() + size_t(pick) * size_t(weave.Width);
        for (int x = 0; x < w; ++x)
            row[x] = cells[(x / z) % weave.Width] ? 1 : 0;
    }
}

// Below a zoom of 4 there are no lines, from 4 to 6 only the red ones where the weave repeats, and
// from 7 up also blue ones between the threads. With a width of 4 and a zoom of 5, red lines stand
// at x = 0, 20, 40 and so on.
void TTextureForm::DrawThumbnailGrid(QPainter& painter, const QRect& rect, const TVorBitData& weave,
                                     int z) {
    if (z < 4) return;
    const int L = rect.left(), T = rect.top();
    const int Wt = ThumbBitmap.width(), Ht = ThumbBitmap.height();
    // Rows are measured up from the lower edge of the image, as in RenderThumbnail, so the lines
    // meet the edges of the drawn cells.
    const int B = T + Ht;
    const QColor red(255, 0, 0), blue(0, 0, 255);
    const bool all = z >= 7;
    for (int x = 0; x < Wt; ++x) {
        if (x % z != 0) continue;
        const bool repeat = x % (weave.Width * z) == 0;
        if (!repeat && !all) continue;
        painter.setPen(repeat ? red : blue);
        painter.drawLine(L + x, B, L + x, B - Ht);
    }
    for (int y = 0; y < Ht; ++y) {
        if (y % z != 0) continue;
        const bool repeat = y % (weave.Height * z) == 0;
        if (!repeat && !all) continue;
        painter.setPen(repeat ? red : blue);
        painter.drawLine(L, B - y, L + Wt, B - y);
    }
}

// Only the name is shortened; the brackets and the size stay readable. Found weaves are shown
// without a size.
QString ThumbnailCaption(const QFontMetrics& metrics, const QString& name, int width, int height,
                         bool foundation, int room) {
    const auto captionOf = [&](const QString& shown) {
        return foundation ? QStringLiteral("<< %1 >>").arg(shown)
                          : QStringLiteral("<< %1 >> %2 x %3").arg(shown).arg(width).arg(height);
    };
    const QString whole = captionOf(name);
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    // The caption is measured without a name to see what is left for it: with a room of 100 and 70
    // for the rest, the name gets 30 pixels. If the rest alone is too wide the name gets 0, and
    // the caller's clip cuts the remainder.
    const int rest = metrics.horizontalAdvance(captionOf(QString()));
    return captionOf(metrics.elidedText(name, Qt::ElideRight, std::max(0, room - rest)));
}

// Called by the delegate for each visible cell, on a white ground. Cells behind the last weave
// stay blank.
void TTextureForm::TextureGridDrawCell(QPainter& painter, int column, int row, const QRect& rect) {
    const TTextureItem* group = SelectedItem();
    if (!group) return;
    const int k = ColCount() * row + column;
    if (k < 0 || k >= int(group->Textures.size())) return;
    const TVorBitData& weave = *group->Textures[size_t(k)];
    // A weave that cannot be drawn still gets its caption, so the user can find it and delete or
    // rename it.
    if (IsDrawable(weave)) {
        const int z = Zoom();
        RenderThumbnail(weave, z);
        painter.drawImage(rect.topLeft(), ThumbBitmap);
        DrawThumbnailGrid(painter, rect, weave, z);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const QString caption = ThumbnailCaption(metrics, weave.Name, weave.Width, weave.Height,
                                             LibraryCategory == tcFound, kDefaultColWidth - 4);
    painter.setPen(Qt::black);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int tx = std::max(0, (kDefaultColWidth - textWidth) / 2);
    // QRect's bottom is the last row inside the cell, hence the + 1. The strip starts 18 pixels
    // above the cell's lower edge and is 16 high, which leaves 2 pixels free below.
    const QRect clip(rect.left(), rect.bottom() + 1 - 18, kDefaultColWidth, 16);
    painter.save();
    painter.setClipRect(clip);
    // drawText takes the baseline, not the top of the text, so the font's ascent is added.
    painter.drawText(
        QPoint(rect.left() + tx, rect.bottom() + 1 - 16 + painter.fontMetrics().ascent()), caption);
    painter.restore();
}

// Carries out the armed mode on the current weave. A double click on a blank cell returns at once
// and leaves the mode armed for another try.
void TTextureForm::TextureGridDblClick() {
    TTextureItem* group = SelectedItem();
    TVorBitData* weave = GetSelectedWeave();
    if (!group || !weave) return;
    switch (TWeaveLibraryMode(LibraryMode)) {
    case TWeaveLibraryMode::Read:
        if (owner_ && IsDrawable(*weave)) owner_->ReadNormal(*weave);
        break;
    case TWeaveLibraryMode::Merge:
        if (owner_ && IsDrawable(*weave)) {
            // Kind 1 takes a weave by ReadNormal in either mode.
            if (LibraryOwner == 1)
                owner_->ReadNormal(*weave);
            else
                owner_->ReadWindow(*weave);
        }
        break;
    case TWeaveLibraryMode::Save:
        // The Save button may have been disabled since the mode was chosen:
        // a Found group takes only weaves of its own size.
        if (owner_ && rztbSave->isEnabled()) {
            // The design is written over the weave inside the group, so there is no new weave to
            // hand to AddBitData and it gets null.
            owner_->CopyToVorBitData(*weave);
            Library->AddBitData(LibraryCategory, SubCategory, SelectedGroup, nullptr);
            TextureGrid->viewport()->update();
        }
        break;
    case TWeaveLibraryMode::Delete:
        DeleteSelectedWeave();
        break;
    case TWeaveLibraryMode::Rename:
        RenameSelectedWeave();
        break;
    default:
        break;
    }
    // Save, Delete and Rename serve for one double click, so a second one cannot overwrite or
    // remove another weave by accident.
    ReturnToReadMode();
}

// ---------------------------------------------------------------------------
// Modes and commands

void TTextureForm::ReturnToReadMode() {
    if (mnitmRead->isChecked())
        mnitmReadClick();
    else
        mnitmMergeClick();
}

void TTextureForm::rztbReadClick() {
    if (LibraryOwner == 1)
        mnitmReadClick();
    else
        rztbRead->setChecked(true);
}

// The menu mark, the caption, the toolbar button and LibraryMode change together here, as they do
// for Merge; setting one alone would show a mode that is not in force.
void TTextureForm::mnitmReadClick() {
    mnitmRead->setChecked(true);
    rztbRead->setText(TextOr(CommonTable(), 0x13, QStringLiteral("Read")));
    rztbRead->setChecked(true);
    LibraryMode = int(TWeaveLibraryMode::Read);
}

void TTextureForm::mnitmMergeClick() {
    // Kind 1 has no Merge, so a request for it ends in Read.
    if (LibraryOwner == 1) return mnitmReadClick();
    mnitmMerge->setChecked(true);
    rztbRead->setText(TextOr(CommonTable(), 0x19, QStringLiteral("Merge")));
    rztbRead->setChecked(true);
    LibraryMode = int(TWeaveLibraryMode::Merge);
}

// Nothing is written yet: the design goes into the library when a weave in the grid is
// double-clicked.
void TTextureForm::rztbSaveClick() {
    rztbSave->setChecked(true);
    LibraryMode = int(TWeaveLibraryMode::Save);
}

void TTextureForm::rztbDeleteClick() {
    rztbDelete->setChecked(true);
    LibraryMode = int(TWeaveLibraryMode::Delete);
}

void TTextureForm::rztbRenameClick() {
    rztbRename->setChecked(true);
    LibraryMode = int(TWeaveLibraryMode::Rename);
}

// Must run after each change of the group, the category or the editor. In the Found category both
// sides of the design must equal the group's size: a 4 x 8 design cannot go into the group for 4.
void TTextureForm::UpdateSaveButtons() {
    bool on = true;
    const TTextureItem* group = SelectedItem();
    if (!group) {
        on = false;
    } else if (LibraryCategory == tcFound) {
        const int n = group->GetSize();
        // Without an editor the size is -1, which matches no real group size.
        const int w = owner_ ? owner_->DesignWidth() : -1;
        const int h = owner_ ? owner_->DesignHeight() : -1;
        on = n == w && n == h;
    }
    rztbSave->setEnabled(on);
    rztbSaveAs->setEnabled(on);
}

// Adds the design as a new weave to the selected group, while Save replaces an existing one.
void TTextureForm::rztbSaveAsClick() {
    const TStringTable& common = CommonTable();
    QString name;
    if (!CurrentPrompter().InputQuery(TextOr(common, 0x4F, QStringLiteral("New Weave")),
                                      TextOr(common, 0x4B, QStringLiteral("Name")), name) ||
        name.isEmpty()) {
        ReturnToReadMode();
        return;
    }
    TTextureItem* group = SelectedItem();
    if (!group || !owner_ || !rztbSaveAs->isEnabled()) return;
    // Names are unique within a group, and upper and lower case count as different.
    for (const auto& weave : group->Textures)
        if (weave->Name == name) {
            MessageDlg(MessageTable().GetString(4), mtWarning, mbOK);
            return;
        }
    auto weave = std::make_unique<TVorBitData>();
    weave->Name = name;
    owner_->CopyToVorBitData(*weave);
    // The name is set again so that the typed one holds, whatever the copy put there.
    weave->Name = name;
    // The owner has reported a design it could not copy.
    if (!IsDrawable(*weave)) return;
    // The library takes the weave over, and the local pointer is empty afterwards. The grid may
    // need another row before it is redrawn.
    Library->AddBitData(LibraryCategory, SubCategory, SelectedGroup, std::move(weave));
    FitGridRows();
    TextureGrid->viewport()->update();
    ReturnToReadMode();
}

void TTextureForm::rztbNewFolderClick() {
    // The width of the design is needed as the name of a Found group.
    if (!owner_) return;
    NewFolder(owner_->DesignWidth());
}

// In the Found category the width names the group and no question is asked, so a design 8 wide
// gives the group "8", shown as "  8 x 8". The other categories ask for a name.
void TTextureForm::NewFolder(int width) {
    QString name;
    if (LibraryCategory == tcFound) {
        name = QString::number(width);
    } else {
        const TStringTable& common = CommonTable();
        if (!CurrentPrompter().InputQuery(TextOr(common, 0x4C, QStringLiteral("New Folder")),
                                          TextOr(common, 0x4B, QStringLiteral("Name")), name))
            return;
    }
    const TTextureList* list = Library ? Library->List(LibraryCategory, SubCategory) : nullptr;
    // An empty name creates nothing and brings no message.
    if (!name.isEmpty() && list) {
        bool taken = false;
        for (const auto& group : *list)
            taken = taken || group->Name == name;
        if (taken) {
            MessageDlg(name + QLatin1Char(' ') + MessageTable().GetString(0x2F), mtWarning, mbOK);
        } else if (Library->AddItem(LibraryCategory, SubCategory, TextureDir, name)) {
            // The row is added last. Row numbers stand for group indexes, so this relies on the
            // library adding the group at the end too.
            QListWidget* box = ListOfSubCategory(SubCategory);
            box->addItem(LibraryCategory == tcFound ? QStringLiteral("  %1 x %2").arg(name, name)
                                                    : name);
            box->setCurrentRow(box->count() - 1);
        }
    }
    ReturnToReadMode();
}

// Asks first, naming the weave and its size; any answer but OK leaves it in place.
void TTextureForm::DeleteSelectedWeave() {
    TVorBitData* weave = GetSelectedWeave();
    if (!weave) return;
    const QString question =
        QStringLiteral("<< %1 >> %2 x %3").arg(weave->Name).arg(weave->Width).arg(weave->Height) +
        MessageTable().GetString(1);
    if (MessageDlg(question, mtWarning, mbOK | mbCancel) != mrOk) return;
    // This ends the life of the weave, so its pointer is not used afterwards.
    Library->DeleteBitData(LibraryCategory, SubCategory, SelectedGroup, SelectedWeaveIndex());
    TextureGrid->viewport()->update();
}

void TTextureForm::DeleteSelectedGroup() {
    TTextureItem* group = SelectedItem();
    if (!group) return;
    const QString shown =
        LibraryCategory == tcFound
            ? QStringLiteral("%1 x %2").arg(group->GetSize()).arg(group->GetSize())
            : group->Name;
    const QString question = QStringLiteral(" \"%1\"").arg(shown) + MessageTable().GetString(2);
    if (MessageDlg(question, mtWarning, mbOK | mbCancel) != mrOk) return;
    const int index = SelectedGroup;
    // If the library could not remove the group, its row stays too, so list and library keep the
    // same numbering.
    if (!Library->DeleteItem(LibraryCategory, SubCategory, index)) return;
    QListWidget* box = LibraryCategory == tcSpecial ? PlainListBox : ListOfSubCategory(SubCategory);
    // takeItem hands the row over to the caller, who has to delete it.
    delete box->takeItem(index);
    // With the last group gone the list names none: no cells, no Save.
    SelectedGroup = 0;
    if (!SelectedItem()) SelectedGroup = -1;
    // A row of -1 clears the mark in the empty list.
    box->setCurrentRow(SelectedGroup);
    TextureGrid->viewport()->update();
    UpdateSaveButtons();
}

namespace {

// The new name of a rename; false when cancelled or empty.
bool AskNewName(QString& name) {
    const TStringTable& common = CommonTable();
    return CurrentPrompter().InputQuery(TextOr(common, 0x17, QStringLiteral("Rename")),
                                        TextOr(common, 0x4B, QStringLiteral("Name")), name) &&
           !name.isEmpty();
}

} // namespace

void TTextureForm::RenameSelectedWeave() {
    QString name;
    // The weave is checked before the question, so no name is asked for when there is nothing to
    // rename.
    if (!GetSelectedWeave() || !AskNewName(name)) return;
    Library->RenameBitData(LibraryCategory, SubCategory, SelectedGroup, SelectedWeaveIndex(), name);
    TextureGrid->viewport()->update();
}

void TTextureForm::RenameSelectedGroup() {
    QString name;
    if (!SelectedItem() || !AskNewName(name)) return;
    // The row keeps its old text unless the library accepted the new name.
    if (!Library->RenameItem(LibraryCategory, SubCategory, SelectedGroup, name)) return;
    QListWidget* box = ListOfSubCategory(SubCategory);
    if (QListWidgetItem* item = box->item(SelectedGroup)) item->setText(name);
}

void TTextureForm::closeEvent(QCloseEvent* event) {
    // The close box hides the window; the library stays loaded.
    event->ignore();
    // OnClosed, when set, takes the place of the editor's own LibraryClosed; only one of the two
    // is told.
    hide();
    if (OnClosed)
        OnClosed();
    else if (owner_)
        owner_->LibraryClosed();
}
