/*
 * Runs the tool window that collects library weaves in slots and combines them into one pattern,
 * either from a list of rows naming a slot and a repeat count, or by drawing and range filling on
 * a canvas. Slots, rows, mode flag and history belong to the current design's plan and are fetched
 * through Arrange(), while the drawing lives in the bitmap of TextureImage. A typical edit records
 * an undo step, changes the arrangement or the canvas, refreshes the grids and marks the design.
 * The canvas is copied into the pattern slot by BitmapToData when the window is destroyed, not as
 * dots are drawn. RegisterTextureArrange hooks opening, closing and the undo keys into the frame.
 */
#include "TextureArrange_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "NumEdit.h"
#include "Plan.h"
#include "Prompter.h"
#include "Ruler.h"
#include "TPWeaveImage.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrangeCanvas.h"
#include "TextureChooser.h"
#include "WeaveLink.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Null while no editor is open. OpenTextureArrangeMode sets it and the destructor clears it, so
// the key hook tests it before forwarding a key.
TTextureArrangeForm* TextureArrangeForm = nullptr;

namespace {
// A text of the language section, or the English given when the installed
// language files predate it.
QString TextOr(const TStringTable& texts, int index, const QString& english) {
    // An empty string counts as a missing text, so a blank entry in a language file also falls
    // back to the English.
    const QString text = texts.GetString(index);
    return text.isEmpty() ? english : text;
}


// Stands for a bitmap that could not be created as well as for canvas cells that could not be read
// or written.
constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kReadFailed = 0x40000104;
// These two also fix the thumbnail: FormCreate reads them back from the grid headers and takes 20
// off the height for the caption, giving 80 x 70 pixels.
constexpr int kChoiceColumnWidth = 80;
constexpr int kChoiceRowHeight = 90;
// Row 0 holds the headings, which leaves 30 rows for the array. Array row i is shown in grid row i
// + 1, an offset that the grid handlers below convert by hand.
constexpr int kArrayGridRows = 31;
// The canvas image is inset by this much from the ruler's left and bottom edges, so both layout
// routines must use the same value.
constexpr int kRulerThickness = 20;
// The cells of a shown range outline are XORed with yellow's entry.
constexpr uint8_t kOutlineValue = 7;

const QString kSettingsName = QStringLiteral("TextureArrange.ini");

// Built at each call, so it follows whatever ModuleConfigDir holds at that moment.
QString SettingsPath() {
    return ModuleConfigDir + QLatin1Char('/') + kSettingsName;
}

// Shows a status raised and logged by the routine named.
void Fail(ErrorCode code, const char* routine, int line) {
    // The line comes from the caller because __LINE__ in this helper would name the helper itself;
    // __FILE__ can be taken here since the callers share this source.
    WriteErrorLog(code, ErrorLogDetail::BaseName(__FILE__), routine, line);
    ShowErrorMessage(code);
}

// The editor as the library browser's owner 1: a Read takes the weave under
// the browser's current cell into the next slot, a Save writes the canvas.
class TArrangeLibraryOwner : public QObject, public TTextureOwner {
public:
    // The form is the QObject parent and also holds this object in libraryOwner_. That member goes
    // before the QWidget base deletes its children, and a deleted QObject leaves its parent's
    // list, so it is destroyed once.
    explicit TArrangeLibraryOwner(TTextureArrangeForm* form) : QObject(form), form_(form) {}
    int OwnerKind() const override { return 1; }
    // Read live from the canvas, so the browser gets the new size when SetCanvasSize announces a
    // change.
    int DesignWidth() const override { return form_->Canvas().Width; }
    int DesignHeight() const override { return form_->Canvas().Height; }
    // The weave passed in is ignored. AddTexture needs the position in the library to label the
    // slot and to detect duplicates, and the browser's selection hook supplies that position.
    void ReadNormal(const TVorBitData&) override {
        const auto& selection = FramePlugIns().WeaveLibrarySelection;
        int category = 0, subCategory = 0, group = 0, weave = 0;
        // An unset hook and a selection without a library both end as null here, and then no slot
        // is filled.
        const TTexture* library =
            selection ? selection(category, subCategory, group, weave) : nullptr;
        if (library) form_->AddTexture(*library, category, subCategory, group, weave);
    }
    void ReadWindow(const TVorBitData& weave) override { ReadNormal(weave); }
    void CopyToVorBitData(TVorBitData& weave) override { form_->CopyToVorBitData(weave); }
    void LibraryClosed() override { form_->TextureFormClosed(); }

private:
    TTextureArrangeForm* form_;
};

// The choice grid draws each slot's thumbnail and caption.
class TChoiceGridDelegate : public QStyledItemDelegate {
public:
    // The form does the drawing, while the parent owns the delegate: setItemDelegate does not take
    // ownership, so the grid is passed as parent to have it deleted.
    TChoiceGridDelegate(TTextureArrangeForm* form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Pen changes made while drawing a cell must not leak into the next one, hence the save
        // and restore around the whole cell. The column number is the slot number.
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        form_->ChoiceDataGridDrawCell(*painter, index.column(), option.rect);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Qt::blue, 1, Qt::DotLine));
            // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
            // height. In a cell 80 wide the rectangle is cut to 79, so the frame ends on the
            // cell's last pixel.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TTextureArrangeForm* form_;
};

} // namespace

// The array grid draws its texts from the arrangement and commits a cell on
// Enter through the form.
class TArrayGridDelegate : public QStyledItemDelegate {
public:
    TArrayGridDelegate(TTextureArrangeForm* form, QObject* parent)
        : QStyledItemDelegate(parent), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Row 0 and column 0 are headings: they keep the grey ground even when a selection covers
        // them.
        const bool fixed = index.row() == 0 || index.column() == 0;
        painter->save();
        QColor back = fixed ? QColor(240, 240, 240) : Qt::white;
        if (!fixed && (option.state & QStyle::State_Selected)) back = QColor(200, 220, 255);
        painter->fillRect(option.rect, back);
        painter->setPen(QColor(192, 192, 192));
        // Drawing just the bottom and right edge gives neighbouring cells one shared line instead
        // of two.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->setPen(Qt::black);
        // The text is asked from the form, not taken from the grid item. Item texts still matter,
        // because an editor starts from them and the inserted row is shown from them.
        painter->drawText(option.rect, Qt::AlignCenter,
                          form_->ArrayCellText(index.column(), index.row()));
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Only the weave and repeat columns are edited, and only while a
        // weave is chosen.
        const TTextureArrange* arrange = form_->Arrange();
        if (!arrange || arrange->TextureCount <= 0 || index.row() < 1 || index.column() < 1 ||
            index.column() > 2)
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Remembered so that CloseArrayEditor can close it and ArrayDataGridKeyDown can tell that
        // an Enter belongs to an open editor.
        form_->openEditor_ = editor;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Compared first, because a newer editor may already be recorded when an older one is
        // destroyed; clearing blindly would lose track of the new one.
        if (form_->openEditor_ == editor) form_->openEditor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // No commitData goes with it, so the view does not write the editor's text into the item; a
    // value accepted on Enter was already stored by ArrayDataGridKeyDown. NoHint keeps the view
    // from opening the next cell.
    void Close(QWidget* editor) { emit closeEditor(editor, QAbstractItemDelegate::NoHint); }

protected:
    // Enter is taken before the base filter sees it, since that would commit and close the editor
    // by itself. It is swallowed even when the form refuses the text, so a refused entry leaves
    // the editor open for another try.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* line = qobject_cast<QLineEdit*>(object);
            if (line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                form_->ArrayDataGridKeyDown(key->key(), line->text());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TTextureArrangeForm* form_;
};

// ---------------------------------------------------------------------------
// Opening and closing

TTextureArrangeForm::TTextureArrangeForm(QWidget* owner, QWidget* parentWindow)
    : QWidget(parentWindow ? parentWindow : owner,
              Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The order below matters: FormCreate puts texts on the widgets and creates the canvas bitmap
    // inside TextureImage, so BuildControls must have made them.
    setObjectName(QStringLiteral("TextureArrangeForm"));
    // Closing does not delete the window. closeEvent hides it and asks to leave the mode, and
    // CloseTextureArrangeMode does the deleting.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    FormCreate();
}

TTextureArrangeForm::~TTextureArrangeForm() {
    // The browser is told to hide while its owner object still exists. FormDestroy follows, when
    // the widgets are still alive for it to read the modes, the canvas and the size edits.
    if (libraryOwner_ && FramePlugIns().WeaveLibraryShow)
        FramePlugIns().WeaveLibraryShow(libraryOwner_.get(), false);
    FormDestroy();
    // Cleared only when it still names this window, so destroying one editor cannot wipe the
    // pointer to another.
    if (TextureArrangeForm == this) TextureArrangeForm = nullptr;
}

// Creates the widgets and connects their signals. Captions set here are those needing no language
// text or standing in until FormCreate replaces them; values are mostly set before the connections
// so that handlers do not run on a half-built form.
void TTextureArrangeForm::BuildControls() {
    // A hidden widget gets its resize event when it is shown, so this does not reach
    // LayoutCanvasPanel before the ruler and scroll bars exist.
    resize(427, 586);
    // ReadSettings uses this maximum as the upper limit for a stored window size.
    setMaximumSize(660, 915);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    // Top bar.
    auto* top = new QHBoxLayout;
    Label3 = new QLabel(this);
    rzchbxTableView = new QCheckBox(this);
    rzchbxTableView->setChecked(true);
    sbZoomOut = new QToolButton(this);
    sbZoomOut->setText(QStringLiteral("-"));
    ZoomText = new QLabel(QStringLiteral("4"), this);
    ZoomText->setAlignment(Qt::AlignCenter);
    ZoomText->setMinimumWidth(16);
    sbZoomIn = new QToolButton(this);
    sbZoomIn->setText(QStringLiteral("+"));
    top->addWidget(Label3);
    top->addStretch();
    top->addWidget(rzchbxTableView);
    top->addWidget(sbZoomOut);
    top->addWidget(ZoomText);
    top->addWidget(sbZoomIn);
    layout->addLayout(top);

    // The weave slots.
    ChoiceDataGrid = new QTableWidget(1, TTextureArrange::kMaxTextures, this);
    ChoiceDataGrid->setObjectName(QStringLiteral("ChoiceDataGrid"));
    ChoiceDataGrid->horizontalHeader()->hide();
    ChoiceDataGrid->verticalHeader()->hide();
    ChoiceDataGrid->horizontalHeader()->setDefaultSectionSize(kChoiceColumnWidth);
    ChoiceDataGrid->verticalHeader()->setDefaultSectionSize(kChoiceRowHeight);
    ChoiceDataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChoiceDataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ChoiceDataGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ChoiceDataGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChoiceDataGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ChoiceDataGrid->setItemDelegate(new TChoiceGridDelegate(this, ChoiceDataGrid));
    // The horizontal bar is always shown, so its height is added to the row; without it the bar
    // would cover the captions at the bottom of the cells.
    ChoiceDataGrid->setFixedHeight(kChoiceRowHeight +
                                   ChoiceDataGrid->horizontalScrollBar()->sizeHint().height() + 4);
    ChoiceDataGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The current column is the weave used for range filling and for deletion, so it starts on the
    // first slot instead of on none.
    ChoiceDataGrid->setCurrentCell(0, 0);
    pumnTexture = new QMenu(this);
    mnitmAddTexture = pumnTexture->addAction(QString());
    pumnTexture->addSeparator();
    mnitmNewTexture = pumnTexture->addAction(QString());
    mnitmDeleteTexture = pumnTexture->addAction(QString());
    layout->addWidget(ChoiceDataGrid);

    // The mode panels beside the mode choice and the transforms.
    auto* middle = new QHBoxLayout;
    // The two pages match the two mode buttons. They are switched by FormCreate and rgModeClick,
    // since checking a button from code does not turn the page.
    ModePanels = new QStackedWidget(this);
    pnNormal = new QWidget(ModePanels);
    auto* normal = new QVBoxLayout(pnNormal);
    normal->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("TEXTURE ARRAY"), pnNormal);
    ArrayDataGrid = new QTableWidget(kArrayGridRows, 4, pnNormal);
    ArrayDataGrid->setObjectName(QStringLiteral("ArrayDataGrid"));
    ArrayDataGrid->horizontalHeader()->hide();
    ArrayDataGrid->verticalHeader()->hide();
    const int widths[] = {40, 40, 40, 116};
    for (int c = 0; c < 4; ++c)
        ArrayDataGrid->setColumnWidth(c, widths[c]);
    ArrayDataGrid->verticalHeader()->setDefaultSectionSize(20);
    // Every cell gets an item up front. The insert and delete handlers read the text of item(r, c)
    // directly, and SetArrayGridText has nothing to write to without one.
    for (int r = 0; r < kArrayGridRows; ++r)
        for (int c = 0; c < 4; ++c)
            ArrayDataGrid->setItem(r, c, new QTableWidgetItem);
    // A starting value: ArrayDataGridSelectCell turns key editing on and off as the cursor moves
    // between columns.
    ArrayDataGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    ArrayDataGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    ArrayDataGrid->setItemDelegate(new TArrayGridDelegate(this, ArrayDataGrid));
    ArrayDataGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Set before currentCellChanged is connected, so the handler does not run for it and the edit
    // trigger above stays in force.
    ArrayDataGrid->setCurrentCell(1, 1);
    pumnTextureArray = new QMenu(this);
    mnitmNewArray = pumnTextureArray->addAction(QString());
    mnitmInsertArray = pumnTextureArray->addAction(QString());
    mnitmDeleteArray = pumnTextureArray->addAction(QString());
    normal->addWidget(Label2);
    normal->addWidget(ArrayDataGrid);

    pnAdvanced = new QWidget(ModePanels);
    auto* advanced = new QVBoxLayout(pnAdvanced);
    advanced->setContentsMargins(0, 0, 0, 0);
    Label6 = new QLabel(QStringLiteral("ADVANCED MENU"), pnAdvanced);
    rgDot = new QGroupBox(pnAdvanced);
    auto* dots = new QHBoxLayout(rgDot);
    // Item 0 draws single dots, item 1 fills ranges with the chosen weave. Radio buttons with the
    // same parent exclude one another, so no button group is needed.
    for (size_t i = 0; i < rgDotItems.size(); ++i) {
        rgDotItems[i] = new QRadioButton(rgDot);
        dots->addWidget(rgDotItems[i]);
    }
    rgDotItems[1]->setChecked(true);
    auto* tools = new QHBoxLayout;
    sbNew = new QToolButton(pnAdvanced);
    sbNew->setText(QStringLiteral("New Canvas"));
    sbMinShaft = new QToolButton(pnAdvanced);
    sbMinShaft->setText(QStringLiteral("Minimize"));
    sbMinShaft->setToolTip(QStringLiteral("Minimize"));
    sbUndo = new QToolButton(pnAdvanced);
    sbUndo->hide();
    tools->addWidget(sbNew);
    tools->addWidget(sbMinShaft);
    tools->addWidget(sbUndo);
    tools->addStretch();
    GroupBox2 = new QGroupBox(pnAdvanced);
    auto* sizes = new QGridLayout(GroupBox2);
    Label4 = new QLabel(GroupBox2);
    Label5 = new QLabel(GroupBox2);
    auto makeEdit = [this](QWidget* parent) {
        auto* edit = new TNumEdit(parent);
        edit->SetIntegerOnly(true);
        edit->SetAllowBlank(true);
        edit->SetCheckRange(true);
        edit->SetMin(kMinCanvasSize);
        edit->SetMax(kMaxCanvasSize);
        edit->SetMaxLength(5);
        // Set before OnChange is connected: EditChange touches btnRun and btnCancel, which are
        // created further down.
        edit->SetValue(50);
        edit->setMaximumWidth(60);
        connect(edit, &TNumEdit::OnChange, this, [this] { EditChange(); });
        return edit;
    };
    EditCol = makeEdit(GroupBox2);
    EditRow = makeEdit(GroupBox2);
    ColLabel = new QLabel(QStringLiteral("(2 - 999)"), GroupBox2);
    RowLabel = new QLabel(QStringLiteral("(2 - 999)"), GroupBox2);
    btnRun = new QPushButton(GroupBox2);
    btnCancel = new QPushButton(GroupBox2);
    // Run and Cancel wait for an edit of the sizes; EditChange enables both together, and the
    // routines that settle a size disable them again.
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
    sizes->addWidget(Label4, 0, 0);
    sizes->addWidget(EditCol, 0, 1);
    sizes->addWidget(ColLabel, 0, 2);
    sizes->addWidget(btnRun, 0, 3);
    sizes->addWidget(Label5, 1, 0);
    sizes->addWidget(EditRow, 1, 1);
    sizes->addWidget(RowLabel, 1, 2);
    sizes->addWidget(btnCancel, 1, 3);
    advanced->addWidget(Label6);
    advanced->addWidget(rgDot);
    advanced->addLayout(tools);
    advanced->addWidget(GroupBox2);
    advanced->addStretch();
    ModePanels->addWidget(pnNormal);
    ModePanels->addWidget(pnAdvanced);
    ModePanels->setFixedHeight(200);
    middle->addWidget(ModePanels, 1);

    auto* side = new QVBoxLayout;
    rgMode = new QGroupBox(this);
    auto* modes = new QVBoxLayout(rgMode);
    // Item 0 is the array mode, item 1 the drawing mode.
    for (size_t i = 0; i < rgModeItems.size(); ++i) {
        rgModeItems[i] = new QRadioButton(rgMode);
        modes->addWidget(rgModeItems[i]);
    }
    rgModeItems[0]->setChecked(true);
    GroupBox1 = new QGroupBox(this);
    auto* turns = new QGridLayout(GroupBox1);
    // The table holds the addresses of the member pointers, so that one loop can create the four
    // buttons and store each in its own member.
    const std::pair<QToolButton**, const char*> turnButtons[] = {{&sbUpdown, "\u2195"},
                                                                 {&sbMirror, "\u2194"},
                                                                 {&sbRotateL, "\u21ba"},
                                                                 {&sbRotateR, "\u21bb"}};
    int at = 0;
    for (const auto& [button, glyph] : turnButtons) {
        *button = new QToolButton(GroupBox1);
        (*button)->setText(QString::fromUtf8(glyph));
        (*button)->setFixedSize(28, 28);
        // Fills a grid two columns wide: the third button, at = 2, lands in row 1, column 0, which
        // puts the two rotations under the two flips.
        turns->addWidget(*button, at / 2, at % 2);
        ++at;
    }
    side->addWidget(rgMode);
    side->addWidget(GroupBox1);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);

    // The canvas with its ruler and scroll bars.
    CanvasPanel = new QWidget(this);
    CanvasPanel->setObjectName(QStringLiteral("CanvasPanel"));
    CanvasPanel->setMinimumHeight(120);
    // The panel has no layout; its children are placed by LayoutCanvasPanel. Watching its resize
    // events keeps them in place when the layout around it changes its size.
    CanvasPanel->installEventFilter(this);
    Label1 = new QLabel(QStringLiteral("D\nO\nT"), CanvasPanel);
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Ruler = new TPRuler2D(CanvasPanel);
    Ruler->SetCoordinateSystem(csBottomLeft);
    Ruler->SetThick(kRulerThickness);
    Ruler->SetZoom(8.0);
    TextureImage = new TPWeaveImage(CanvasPanel);
    TextureImage->setObjectName(QStringLiteral("TextureImage"));
    TextureImage->setMouseTracking(true);
    TextureImage->SetRepeat(true);
    TextureImage->SetBorderColor(Qt::red);
    TextureImage->SetGridColor(Qt::blue);
    TextureImage->SetGridGapX(1);
    TextureImage->SetGridGapY(1);
    TextureImage->SetGrid(true);
    ScrollBarH = new QScrollBar(Qt::Horizontal, CanvasPanel);
    ScrollBarV = new QScrollBar(Qt::Vertical, CanvasPanel);
    layout->addWidget(CanvasPanel, 1);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(2, 0, 2, 2);
    // Panel 0 shows the cell under the pointer and panel 1 the pattern size.
    for (size_t i = 0; i < StatusPanels.size(); ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setMinimumWidth(i == 0 ? 200 : 50);
        status->addWidget(StatusPanels[i], i == 0 ? 0 : 1);
    }
    layout->addLayout(status);

    // Handlers.
    connect(sbZoomIn, &QToolButton::clicked, this, [this] { sbZoomClick(true); });
    connect(sbZoomOut, &QToolButton::clicked, this, [this] { sbZoomClick(false); });
    // The clicked signal comes from the user, not from setChecked, so code that changes the box
    // must call the handler itself, as TextureFormClosed does.
    connect(rzchbxTableView, &QCheckBox::clicked, this, [this] { rzchbxTableViewClick(); });
    connect(ScrollBarH, &QScrollBar::valueChanged, this, [this] { ScrollBarHScroll(); });
    connect(ScrollBarV, &QScrollBar::valueChanged, this, [this] { ScrollBarVScroll(); });
    // Likewise SetModeIndex does not run rgModeClick, so restoring the mode on opening neither
    // changes ArrayMode nor clears the history.
    for (QRadioButton* item : rgModeItems)
        connect(item, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    connect(ChoiceDataGrid, &QTableWidget::cellClicked, this, [this] { ChoiceDataGridClick(); });
    connect(ChoiceDataGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The cell under the pointer is made current before the menu opens, because the menu
        // commands act on the current column. A click beside the cells keeps the earlier one.
        const QModelIndex index = ChoiceDataGrid->indexAt(p);
        if (index.isValid()) ChoiceDataGrid->setCurrentCell(0, index.column());
        pumnTexture->popup(ChoiceDataGrid->viewport()->mapToGlobal(p));
    });
    // The signal gives row before column, while the handler takes column first.
    connect(ArrayDataGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { ArrayDataGridSelectCell(column, row); });
    connect(ArrayDataGrid, &QTableWidget::cellClicked, this, [this] { ArrayDataGridClick(); });
    connect(ArrayDataGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // As in the slot grid, the insert and delete commands work on the current row, so the
        // clicked cell is selected first.
        const QModelIndex index = ArrayDataGrid->indexAt(p);
        if (index.isValid()) ArrayDataGrid->setCurrentCell(index.row(), index.column());
        pumnTextureArray->popup(ArrayDataGrid->viewport()->mapToGlobal(p));
    });
    // Scrolling the grid closes its cell editor.
    connect(ArrayDataGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { CloseArrayEditor(); });
    connect(mnitmAddTexture, &QAction::triggered, this, [this] { mnitmAddTextureClick(); });
    connect(mnitmNewTexture, &QAction::triggered, this, [this] { mnitmNewTextureClick(); });
    connect(mnitmDeleteTexture, &QAction::triggered, this, [this] { mnitmDeleteTextureClick(); });
    connect(mnitmNewArray, &QAction::triggered, this, [this] { mnitmNewArrayClick(); });
    connect(mnitmInsertArray, &QAction::triggered, this, [this] { mnitmInsertArrayClick(); });
    connect(mnitmDeleteArray, &QAction::triggered, this, [this] { mnitmDeleteArrayClick(); });
    connect(sbNew, &QToolButton::clicked, this, [this] { sbNewClick(); });
    connect(sbMinShaft, &QToolButton::clicked, this, [this] { sbMinShaftClick(); });
    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The key arrives by reference but is passed on by value, so the edit still gets it unchanged
    // after the handler.
    connect(EditCol, &TNumEdit::OnKeyDown, this,
            [this](int& key, Qt::KeyboardModifiers) { EditKeyDown(EditCol, key); });
    connect(EditRow, &TNumEdit::OnKeyDown, this,
            [this](int& key, Qt::KeyboardModifiers) { EditKeyDown(EditRow, key); });
    connect(sbUpdown, &QToolButton::clicked, this, [this] { sbUpdownClick(); });
    connect(sbMirror, &QToolButton::clicked, this, [this] { sbMirrorClick(); });
    connect(sbRotateL, &QToolButton::clicked, this, [this] { sbRotateLClick(); });
    connect(sbRotateR, &QToolButton::clicked, this, [this] { sbRotateRClick(); });
    connect(TextureImage, &TPImage::OnMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                TextureImageMouseDown(b, x, y);
            });
    connect(TextureImage, &TPImage::OnMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                TextureImageMouseMove(x, y);
            });
    connect(TextureImage, &TPImage::OnMouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { TextureImageMouseUp(); });
}

// Loads the texts and settings, creates the canvas and shows what the arrangement holds. An early
// return leaves created_ false, and FormDestroy then stores nothing, so a failed opening cannot
// overwrite the arrangement or the settings.
void TTextureArrangeForm::FormCreate() {
    WorkBitmap = std::make_unique<TMorvatBitmap>();

    // Must come before the captions below, which are looked up by index in this section; shared
    // words come from the common table.
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("TextureArrange"));
    ApplyFormFont(this);
    const TStringTable& common = CommonTable();
    setWindowTitle(Texts.GetString(0));
    Label3->setText(Texts.GetString(1));
    rzchbxTableView->setText(Texts.GetString(2));
    mnitmNewTexture->setText(Texts.GetString(8));
    mnitmAddTexture->setText(TextOr(Texts, 23, QStringLiteral("Add Weave...")));
    sbMinShaft->setText(TextOr(Texts, 25, QStringLiteral("Minimize")));
    sbMinShaft->setToolTip(sbMinShaft->text());
    mnitmNewArray->setText(Texts.GetString(8));
    rgMode->setTitle(Texts.GetString(9));
    rgModeItems[0]->setText(Texts.GetString(10));
    rgModeItems[1]->setText(Texts.GetString(11));
    Label4->setText(Texts.GetString(12));
    Label5->setText(Texts.GetString(13));
    mnitmInsertArray->setText(Texts.GetString(16));
    sbRotateL->setToolTip(Texts.GetString(21));
    sbRotateR->setToolTip(Texts.GetString(22));
    mnitmDeleteTexture->setText(common.GetString(22));
    mnitmDeleteArray->setText(common.GetString(22));
    btnRun->setText(common.GetString(7));
    btnCancel->setText(common.GetString(8));
    GroupBox2->setTitle(common.GetString(31));
    rgDot->setTitle(common.GetString(50));
    rgDotItems[0]->setText(common.GetString(10));
    rgDotItems[1]->setText(common.GetString(9));
    sbUpdown->setToolTip(common.GetString(66));
    sbMirror->setToolTip(common.GetString(67));

    // White, black, red, green, blue, cyan, magenta, yellow; the rest black.
    const uint8_t colours[8][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                                   {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {255, 255, 0}};
    // The unused entries get a defined colour too, since the whole palette is handed to the
    // bitmap.
    EditorPalette.fill(RGBQUAD{});
    // RGBQUAD lists blue first, so the order is turned round: entry 2, red, is written above as
    // {255, 0, 0} and becomes {0, 0, 255, 0}.
    for (int i = 0; i < 8; ++i)
        EditorPalette[size_t(i)] = RGBQUAD{colours[i][2], colours[i][1], colours[i][0], 0};

    // Taken from the headers so that thumbnail and cell agree. The 20 pixels left off the height
    // hold the caption drawn by ChoiceDataGridDrawCell.
    const int thumbWidth = ChoiceDataGrid->horizontalHeader()->defaultSectionSize();
    const int thumbHeight = ChoiceDataGrid->verticalHeader()->defaultSectionSize() - 20;
    ThumbBitmap = QImage(thumbWidth, thumbHeight, QImage::Format_Indexed8);
    if (ThumbBitmap.isNull()) {
        Fail(kNoMemory, "TTextureArrangeForm::FormCreate", __LINE__);
        return;
    }
    // Thumbnail pixels are indices: 0 shows white and 1 black, the same meaning these values have
    // on the canvas.
    ThumbBitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    RangeShown = 0;
    DotDrawing = 0;
    // The first switch to the drawing mode fills the size edits from the settings and clears this;
    // later switches leave what the user entered.
    SizesPending = 1;

    TTextureArrange* arrange = Arrange();
    // Cleared while the editor is open. BitmapToData sets it again on closing, so a session that
    // ends with nothing to store leaves it at 0.
    if (arrange) arrange->HasArrangement = 0;

    // Read before the canvas is created, because the stored pattern size decides its dimensions.
    ReadSettings();

    TMorvatBitmap& canvas = Canvas();
    canvas.SetBottomUp(true);
    if (!canvas.Create(settingsWarp_, settingsWeft_, 8, EditorPalette.data())) {
        Fail(kNoMemory, "TTextureArrangeForm::FormCreate", __LINE__);
        return;
    }
    canvas.SetBottomUp(true);
    // Image factor, zoom level and ruler scale have to agree. They are set together here and
    // afterwards in sbZoomClick.
    TextureImage->SetZoom(8, 1);
    ZoomLevel = 4;
    Ruler->SetZoom(8.0);

    if (arrange && arrange->TextureCount > 0)
        EnableTextureMenu(true);
    else
        EnableTextureMenu(false);
    // Apart from the menu this enables the mode choice, which the branches below may lock again.
    EnableArrayMenu(0);
    // ArrayMode counts the other way round from the mode buttons: 1 is the array mode, shown by
    // button 0, and 0 is the drawing mode, shown by button 1.
    if (!arrange || arrange->ArrayMode == 1) {
        SetModeIndex(0);
        ModePanels->setCurrentWidget(pnNormal);
        // With rows present the canvas shows the pattern stored at the last closing.
        // EnableArrayMenu(1) also locks the mode choice.
        if (arrange && !arrange->ArrayRows.empty()) {
            EnableArrayMenu(1);
            PatternDataToBitmap();
        }
    } else {
        SetModeIndex(1);
        SetDotIndex(dotSetting_);
        ModePanels->setCurrentWidget(pnAdvanced);
        EditCol->SetValue(settingsWarp_);
        EditRow->SetValue(settingsWeft_);
        // A stored drawing locks the mode choice, as a mouse click on the canvas does; New Canvas
        // and Run release it.
        if (arrange->Slots[TTextureArrange::kPatternSlot].HoldsWeave()) {
            PatternDataToBitmap();
            rgMode->setEnabled(false);
        }
    }
    // The opening set the size edits; Run waits for the user's own edit.
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
    ShowPatternSize();
    UpdateScrollBars();
    UndoEnabled = 1;
    // From here on FormDestroy has something to store. It is set after the canvas exists, since
    // FormDestroy reads it.
    created_ = true;
    // The library browser serves this editor while the Table View box is ticked.
    libraryOwner_ = std::make_unique<TArrangeLibraryOwner>(this);
    // Called directly because the box was ticked in code, which sends no click.
    rzchbxTableViewClick();
}

// Stores the result of the session. In the array mode the pattern is kept whenever a weave is
// chosen, in the drawing mode only when something is drawn.
void TTextureArrangeForm::FormDestroy() {
    // Also keeps a second call from storing again.
    if (!created_) return;
    created_ = false;
    // A shown outline is XORed into the canvas cells, so it has to be taken out before
    // BitmapToData reads them.
    DropRange();
    CloseArrayEditor();
    if (TTextureArrange* arrange = Arrange()) {
        if (ModeIndex() == 0) {
            if (arrange->TextureCount > 0) {
                arrange->HasArrangement = 1;
                // Weaves were chosen but no row was entered: one row is added and drawn, so that
                // there is a pattern to store.
                if (arrange->ArrayRows.empty()) {
                    arrange->AddArray(1, 1);
                    ArrayToBitmap();
                }
                BitmapToData();
            }
        } else if (IsPatternDrawn()) {
            BitmapToData();
        }
    }
    // Comes last but still within the destructor's body, while the edits and the window size it
    // saves can be read.
    WriteSettings();
    WorkBitmap.reset();
}

// Fills settingsWarp_, settingsWeft_ and dotSetting_ and applies the stored window size. Missing
// entries take the defaults given in the calls.
void TTextureArrangeForm::ReadSettings() {
    TIniFile ini(SettingsPath());
    // A stored size outside the allowed range is brought to the nearer limit, so the canvas never
    // starts from an unusable number in the file.
    settingsWarp_ =
        std::clamp(ini.ReadInteger(QStringLiteral("PatternSize"), QStringLiteral("Warp"), 50),
                   kMinCanvasSize, kMaxCanvasSize);
    settingsWeft_ =
        std::clamp(ini.ReadInteger(QStringLiteral("PatternSize"), QStringLiteral("Weft"), 50),
                   kMinCanvasSize, kMaxCanvasSize);
    const int height =
        ini.ReadInteger(QStringLiteral("FormSize"), QStringLiteral("FormHeight"), 620);
    const int width = ini.ReadInteger(QStringLiteral("FormSize"), QStringLiteral("FormWidth"), 435);
    // Anything but 0 counts as 1: a stored 3 selects range filling.
    dotSetting_ =
        ini.ReadInteger(QStringLiteral("Advance"), QStringLiteral("Draw"), 1) == 0 ? 0 : 1;
    // With the maximum set in BuildControls, a stored height of 2000 becomes 915 and a stored
    // width of 50 becomes 200.
    resize(std::clamp(width, 200, maximumWidth()), std::clamp(height, 200, maximumHeight()));
}

// Saves the sizes standing in the edits, which can differ from the canvas when the user typed a
// size and did not press Run.
void TTextureArrangeForm::WriteSettings() {
    TIniFile ini(SettingsPath());
    ini.WriteInteger(QStringLiteral("FormSize"), QStringLiteral("FormHeight"), height());
    ini.WriteInteger(QStringLiteral("FormSize"), QStringLiteral("FormWidth"), width());
    ini.WriteInteger(QStringLiteral("PatternSize"), QStringLiteral("Warp"),
                     int(EditCol->GetIntValue()));
    ini.WriteInteger(QStringLiteral("PatternSize"), QStringLiteral("Weft"),
                     int(EditRow->GetIntValue()));
    ini.WriteInteger(QStringLiteral("Advance"), QStringLiteral("Draw"), DotIndex());
    // UpdateFile reports the outcome for the entries set above; a failure is shown to the user,
    // and closing goes on.
    if (!ini.UpdateFile()) ShowErrorMessage(0x40000105);
}

// ---------------------------------------------------------------------------
// State shared by the modes

TTextureArrange* TTextureArrangeForm::Arrange() const {
    TMainImageForm* design = CurrentMainImageForm();
    return design && design->plan ? design->plan->textureArrange.get() : nullptr;
}

void TTextureArrangeForm::MarkDesignModified() const {
    if (TMainImageForm* design = CurrentMainImageForm()) design->SetModified(true);
}

// For edits that change slots, rows or dots. A mode change alone uses MarkDesignModified, which
// leaves weavesChanged as it is.
void TTextureArrangeForm::MarkReweaveNeeded() const {
    if (TMainImageForm* design = CurrentMainImageForm()) design->weavesChanged = 1;
    MarkDesignModified();
}

// The reference stays good across SetCanvasSize, which frees and recreates the pixels inside the
// same bitmap object.
TMorvatBitmap& TTextureArrangeForm::Canvas() const {
    return *TextureImage->Bitmap;
}

// Gives 0 when neither button is checked, so the array mode is the fallback.
int TTextureArrangeForm::ModeIndex() const {
    return rgModeItems[1]->isChecked() ? 1 : 0;
}

int TTextureArrangeForm::DotIndex() const {
    return rgDotItems[0]->isChecked() ? 0 : 1;
}

void TTextureArrangeForm::SetModeIndex(int item) {
    rgModeItems[item == 1 ? 1 : 0]->setChecked(true);
}

// Other values than 0 select range filling, in line with the reading of the setting.
void TTextureArrangeForm::SetDotIndex(int item) {
    rgDotItems[item == 0 ? 0 : 1]->setChecked(true);
}

// Gives false when the cells cannot be read and leaves reporting to the caller. The grid is filled
// from the canvas, so changes to it show only after GridToBitmap.
bool TTextureArrangeForm::ReadCanvas(TWeaveGrid& grid) const {
    return GridFromBitmap(Canvas(), grid);
}

// Resizes only when the sizes differ, because SetCanvasSize discards the pixels, scrolls back to
// the origin and notifies the library browser.
void TTextureArrangeForm::WriteCanvas(const TWeaveGrid& grid) {
    TMorvatBitmap& canvas = Canvas();
    if (canvas.Width != grid.Width || canvas.Height != grid.Height)
        SetCanvasSize(grid.Width, grid.Height);
    GridToBitmap(grid, canvas);
    TextureImage->update();
}

void TTextureArrangeForm::ShowCanvasSize(int64_t ends, int64_t picks) {
    StatusPanels[1]->setText(Texts.GetString(5) +
                             QStringLiteral(":  %1 x %2").arg(ends).arg(picks));
}

// Replaces the canvas by a new one; earlier cells are lost, so callers read them before and write
// the new contents afterwards. If creation fails the canvas is left without pixels, which later
// steps detect through HasPixels.
void TTextureArrangeForm::SetCanvasSize(int32_t ends, int32_t picks) {
    // A canvas is never made smaller than one cell a side.
    ends = std::max(ends, 1);
    // The ends are limited in the same way above; a request for 0 x 0 gives 1 x 1.
    picks = std::max(picks, 1);
    TMorvatBitmap& canvas = Canvas();
    canvas.FreeBitmap();
    canvas.SetBottomUp(true);
    if (!canvas.Create(ends, picks, 8, EditorPalette.data())) {
        Fail(kNoMemory, "TTextureArrangeForm::SetCanvasSize", __LINE__);
        return;
    }
    canvas.SetBottomUp(true);
    ShowCanvasSize(ends, picks);
    UpdateScrollBars();
    // A quarter turn swaps the sides, so it fits the same canvas only when both are equal.
    sbRotateL->setEnabled(ends == picks);
    sbRotateR->setEnabled(ends == picks);
    TextureImage->update();
    // A Found group takes only weaves of its own size.
    if (FramePlugIns().WeaveLibraryOwnerChanged) FramePlugIns().WeaveLibraryOwnerChanged();
}

// Fits the bars to the zoom, the canvas and the view, then scrolls back to the bottom left corner.
// Anything that calls it, such as a zoom or a resize, therefore loses the scroll position.
void TTextureArrangeForm::UpdateScrollBars() {
    const TMorvatBitmap& canvas = Canvas();
    const int32_t z = TextureImage->GetZoomIn();
    // Changing range and value would run the scroll handlers in between, with a new range and an
    // old value; the positions are set directly below instead.
    const QSignalBlocker blockH(ScrollBarH), blockV(ScrollBarV);
    const int32_t maxH = ScrollBarMaximum(z, canvas.Width, TextureImage->width());
    // A negative maximum disables the bar and is raised to 0 for the range, because the bar needs
    // a valid one.
    ScrollBarH->setEnabled(maxH >= 0);
    ScrollBarH->setRange(0, std::max(maxH, 0));
    ScrollBarH->setValue(0);
    TextureImage->SetPositionX(0);
    Ruler->SetStartX(0);
    const int32_t maxV = ScrollBarMaximum(z, canvas.Height, TextureImage->height());
    ScrollBarV->setEnabled(maxV >= 0);
    ScrollBarV->setRange(0, std::max(maxV, 0));
    // The vertical bar counts from the top while the canvas counts from the bottom, so the maximum
    // stands for position 0.
    ScrollBarV->setValue(std::max(maxV, 0));
    TextureImage->SetPositionY(0);
    Ruler->SetStartY(0);
}

void TTextureArrangeForm::ScrollBarHScroll() {
    TextureImage->SetPositionX(ScrollBarH->value());
    Ruler->SetStartX(ScrollBarH->value());
}

void TTextureArrangeForm::ScrollBarVScroll() {
    // Turns the bar's value into rows from the bottom: with a maximum of 30, the value 30 gives 0
    // and the value 10 gives 20.
    const int32_t rows = ScrollBarV->maximum() - ScrollBarV->value();
    TextureImage->SetPositionY(rows);
    Ruler->SetStartY(rows);
}

// In the drawing mode the canvas is the pattern. In the array mode the size is worked out from the
// rows, so it is also right while the canvas has not been rebuilt, as after inserting a row.
void TTextureArrangeForm::ShowPatternSize() {
    int64_t w = 0, h = 0;
    const TTextureArrange* arrange = Arrange();
    if (ModeIndex() == 1) {
        w = Canvas().Width;
        h = Canvas().Height;
    } else if (arrange && !arrange->ArrayRows.empty()) {
        for (const TextureArrayRow& row : arrange->ArrayRows) {
            // Rows stand side by side, so their ends add up, while the heights are combined by the
            // least common multiple: heights 4 and 6 meet at 12.
            w += row.EndCount;
            // Weave numbers count from 1 and slots from 0. A number outside the slots, such as the
            // 0 of an unfilled row, counts as height 0.
            const int32_t s = row.TextureNo - 1;
            const int32_t weaveHeight =
                s >= 0 && s < TTextureArrange::kMaxTextures ? arrange->Slots[size_t(s)].Height : 0;
            // The running height is 64 bits wide but the function takes 32, so it is capped before
            // it goes back in.
            h = TTextureArrange::LeastCommonMultiple(weaveHeight,
                                                     int32_t(std::min<int64_t>(h, INT32_MAX)));
        }
    }
    ShowCanvasSize(w, h);
}

void TTextureArrangeForm::sbZoomClick(bool zoomIn) {
    // At level 5 another step in has no effect, nor has a step out at level 1.
    ZoomLevel = std::clamp(ZoomLevel + (zoomIn ? 1 : -1), 1, 5);
    const int32_t factor = ZoomFactorOfLevel(ZoomLevel);
    TextureImage->SetZoom(factor, 1);
    ZoomText->setText(QString::number(ZoomLevel));
    Ruler->SetZoom(double(factor));
    UpdateScrollBars();
    // The thumbnails are drawn at the same zoom level, so the slots have to be repainted too.
    ChoiceDataGrid->viewport()->update();
    TextureImage->update();
}

// Shows the page of the chosen mode and stores the mode in the arrangement. Clicking the mode
// already in force leaves the history and the modified mark alone.
void TTextureArrangeForm::rgModeClick() {
    TTextureArrange* arrange = Arrange();
    bool changed = false;
    if (ModeIndex() == 1) {
        ModePanels->setCurrentWidget(pnAdvanced);
        if (SizesPending) {
            ReadSettings();
            EditCol->SetValue(settingsWarp_);
            EditRow->SetValue(settingsWeft_);
            // Filling the edits above runs EditChange, which enables Run and Cancel; they are
            // switched off again because the user has typed nothing.
            btnRun->setEnabled(false);
            btnCancel->setEnabled(false);
            SizesPending = 0;
        }
        if (arrange && arrange->ArrayMode != 0) {
            arrange->ArrayMode = 0;
            changed = true;
        }
    } else {
        ModePanels->setCurrentWidget(pnNormal);
        if (arrange && arrange->ArrayMode != 1) {
            arrange->ArrayMode = 1;
            changed = true;
        }
    }
    ShowPatternSize();
    // The changed flag is set only with an arrangement at hand, so the pointer needs no further
    // test here. The history starts afresh in the new mode, with one step recorded for each slot
    // in use.
    if (changed) {
        MarkDesignModified();
        arrange->ClearUndo();
        for (int i = 0; i < arrange->TextureCount; ++i)
            arrange->SaveStateForUndo(1, i);
    }
}

// Copies the stored pattern onto the canvas. Without a stored pattern the canvas stays as it is,
// and later drawing does not touch the slot because the cells were copied.
void TTextureArrangeForm::PatternDataToBitmap() {
    const TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const TTextureChoice& pattern = arrange->Slots[TTextureArrange::kPatternSlot];
    if (!pattern.HoldsWeave()) return;
    TWeaveGrid grid;
    grid.Width = pattern.Width;
    grid.Height = pattern.Height;
    grid.Cells = pattern.Cells;
    // The canvas takes the pattern's size first, so that the grid and the bitmap match cell for
    // cell.
    SetCanvasSize(grid.Width, grid.Height);
    if (!GridToBitmap(grid, Canvas()))
        Fail(kNoMemory, "TTextureArrangeForm::PatternDataToBitmap", __LINE__);
    TextureImage->update();
}

// Stores the canvas in the pattern slot, the counterpart of PatternDataToBitmap. The slot is
// emptied first and marked as holding an arrangement.
void TTextureArrangeForm::BitmapToData() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    arrange->HasArrangement = 1;
    TTextureChoice& pattern = arrange->Slots[TTextureArrange::kPatternSlot];
    arrange->FreeTexture(TTextureArrange::kPatternSlot);
    const TMorvatBitmap& canvas = Canvas();
    // The slot keeps its sizes in 16 bits, so they are limited before the cast. A canvas beyond
    // kMaxWeaveSize then no longer matches the grid, and the check below reports it.
    pattern.Width = int16_t(std::clamp(canvas.Width, 0, int32_t(kMaxWeaveSize)));
    pattern.Height = int16_t(std::clamp(canvas.Height, 0, int32_t(kMaxWeaveSize)));
    // Filled with 0 in advance, so the cell count fits the sizes even when the reading below
    // fails.
    pattern.Cells.assign(size_t(pattern.Width) * size_t(pattern.Height), 0);
    TWeaveGrid grid;
    if (!ReadCanvas(grid) || grid.Width != pattern.Width || grid.Height != pattern.Height) {
        Fail(kNoMemory, "TTextureArrangeForm::BitmapToData", __LINE__);
        return;
    }
    // Only 0 and 1 are weave values: an outline never reaches the pattern.
    for (size_t i = 0; i < grid.Cells.size(); ++i)
        pattern.Cells[i] = grid.Cells[i] == 1 ? 1 : 0;
    // The drawn pattern carries no loom data of its own.
    pattern.HasShafts = 0;
    pattern.ShaftCount = 0;
}

// A canvas that cannot be read counts as not drawn, and FormDestroy then leaves the stored pattern
// alone.
bool TTextureArrangeForm::IsPatternDrawn() const {
    TWeaveGrid grid;
    return ReadCanvas(grid) && ::IsPatternDrawn(grid);
}

// ---------------------------------------------------------------------------
// Normal mode

int32_t TTextureArrangeForm::CalcArrayEnds(const TextureArrayRow& row) const {
    const TTextureArrange* arrange = Arrange();
    if (!arrange || row.TextureNo < 1 || row.TextureNo > arrange->TextureCount) return 0;
    // Multiplied in 64 bits and then limited, so a huge repeat count ends at the largest 32 bit
    // number instead of wrapping.
    const int64_t ends = int64_t(arrange->Slots[size_t(row.TextureNo - 1)].Width) * row.Repeats;
    return int32_t(std::clamp<int64_t>(ends, 0, INT32_MAX));
}

// With 3 weaves chosen, column 1 takes 1 to 3 and refuses 4; column 2 takes 0 and above. Column 3
// is computed and takes no input, and text that is not a whole number is refused.
bool TTextureArrangeForm::IsValidArrayCell(int column, const QString& text) const {
    if (text.isEmpty() || column == 3) return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok) return false;
    const TTextureArrange* arrange = Arrange();
    if (column == 1) return arrange && v >= 1 && v <= arrange->TextureCount;
    // A repeat below 0 would give a band of negative ends.
    if (column == 2) return v >= 0;
    return false;
}

// Also decides on the mode choice: while the array has rows the mode is locked, and it is released
// when the last row is gone.
void TTextureArrangeForm::EnableArrayMenu(int flag) {
    const bool on = flag == 1;
    mnitmNewArray->setEnabled(on);
    mnitmInsertArray->setEnabled(on);
    mnitmDeleteArray->setEnabled(on);
    rgMode->setEnabled(!on);
}

// Supplies what TArrayGridDelegate paints. Rows come straight from the arrangement, so a repaint
// is enough to show a changed row.
QString TTextureArrangeForm::ArrayCellText(int column, int row) const {
    if (row == 0) {
        switch (column) {
        case 0:
            return QStringLiteral("No.");
        case 1:
            return Texts.GetString(6);
        case 2:
            return CommonTable().GetString(32);
        default:
            return Texts.GetString(7);
        }
    }
    // The row number itself serves as the label, since grid rows below the heading count from 1.
    if (column == 0) return QString::number(row);
    // The row waiting for its weave number shows what was typed.
    if (row == InsertedRow) {
        const QTableWidgetItem* item = ArrayDataGrid->item(row, column);
        return item ? item->text() : QString();
    }
    const TTextureArrange* arrange = Arrange();
    // Grid rows past the end of the array stay blank.
    if (!arrange || row - 1 >= int(arrange->ArrayRows.size())) return QString();
    const TextureArrayRow& r = arrange->ArrayRows[size_t(row - 1)];
    switch (column) {
    case 1:
        return QString::number(r.TextureNo);
    case 2:
        return QString::number(r.Repeats);
    default: {
        // Shows the sum behind the band, for instance 8 x 5 = 40. The last number is the stored
        // EndCount, not a fresh product.
        const int s = r.TextureNo - 1;
        const int width =
            s >= 0 && s < TTextureArrange::kMaxTextures ? arrange->Slots[size_t(s)].Width : 0;
        return QStringLiteral("%1 x %2 = %3").arg(width).arg(r.Repeats).arg(r.EndCount);
    }
    }
}

void TTextureArrangeForm::SetArrayGridText(int column, int row, const QString& text) {
    // Rows outside the grid are ignored, so callers may clear row n + 1 without a test: with 30
    // array rows that is row 31, which does not exist.
    if (row < 0 || row >= kArrayGridRows) return;
    if (QTableWidgetItem* item = ArrayDataGrid->item(row, column)) item->setText(text);
}

void TTextureArrangeForm::ArrayDataGridSelectCell(int column, int row) {
    const TTextureArrange* arrange = Arrange();
    if (!arrange || arrange->TextureCount <= 0) return;
    // Typing opens an editor in the weave and repeat columns only; without any chosen weave the
    // triggers are left unchanged.
    const bool editing = row >= 1 && (column == 1 || column == 2);
    ArrayDataGrid->setEditTriggers(editing ? QAbstractItemView::AnyKeyPressed
                                           : QAbstractItemView::NoEditTriggers);
}

// Opens the editor on a single click. Clicking the computed column closes an open one.
void TTextureArrangeForm::ArrayDataGridClick() {
    const TTextureArrange* arrange = Arrange();
    const int r = ArrayDataGrid->currentRow(), c = ArrayDataGrid->currentColumn();
    if (arrange && arrange->TextureCount > 0 && r >= 1 && c >= 1) {
        const int n = int(arrange->ArrayRows.size());
        // The row just after the last accepts a weave number, which is how a row is appended, but
        // no repeat yet. With 3 rows, grid row 4 opens in column 1 and not in column 2.
        if ((c == 1 && r - 1 <= n) || (c == 2 && r - 1 < n))
            ArrayDataGrid->editItem(ArrayDataGrid->item(r, c));
        else if (c == 3)
            CloseArrayEditor();
    }
    ArrayDataGrid->viewport()->update();
}

bool TTextureArrangeForm::ArrayEditorOpen() const {
    return openEditor_ != nullptr;
}

void TTextureArrangeForm::CloseArrayEditor() {
    if (!openEditor_) return;
    // The cast holds because BuildControls gives this grid a TArrayGridDelegate.
    auto* delegate = static_cast<TArrayGridDelegate*>(ArrayDataGrid->itemDelegate());
    delegate->Close(openEditor_);
    // Cleared here as well as in destroyEditor, so that ArrayEditorOpen answers no from this point
    // on.
    openEditor_ = nullptr;
}

// Commits the cell being edited. False means that the key or text was ignored, true that it was
// dealt with, including a number refused as out of range. With 3 rows, 2 typed in grid row 4
// appends {2, 0, 0} and moves to column 2; 5 typed there, with a weave 8 wide, gives 40 ends,
// rebuilds the canvas and moves to row 5, column 1.
bool TTextureArrangeForm::ArrayDataGridKeyDown(int key, const QString& text) {
    bool whole = false;
    text.toInt(&whole);
    if (!whole) return false;
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !ArrayEditorOpen()) return false;
    TTextureArrange* arrange = Arrange();
    if (!arrange) return false;
    const int r = ArrayDataGrid->currentRow(), c = ArrayDataGrid->currentColumn();
    SetArrayGridText(c, r, text);
    if (!IsValidArrayCell(c, text)) {
        // A refused number is wiped from both the item and the editor, which stays open for
        // another try.
        SetArrayGridText(c, r, QString());
        if (auto* line = qobject_cast<QLineEdit*>(openEditor_)) line->clear();
        return true;
    }
    const int v = text.toInt();
    const int n = int(arrange->ArrayRows.size());
    int nextRow = r, nextColumn = c;
    if (r - 1 == n && c == 1) {
        // The step is recorded before the row exists. The new row has no repeats and no ends yet,
        // so the canvas is not rebuilt until its repeat is entered.
        RecordArrayUndo(1, r - 1);
        arrange->ArrayRows.push_back(TextureArrayRow{v, 0, 0});
        nextColumn = 2;
        EnableArrayMenu(1);
    } else if (r - 1 < n) {
        RecordArrayUndo(3, r - 1);
        TextureArrayRow& row = arrange->ArrayRows[size_t(r - 1)];
        if (c == 1) {
            row.TextureNo = v;
            row.EndCount = CalcArrayEnds(row);
            // A row without repeats has no ends, so choosing its weave first leaves the canvas as
            // it was.
            if (row.EndCount > 0) ArrayToBitmap();
            // The inserted row now has its weave number, so from here it is painted from the
            // arrangement like the others.
            if (InsertedRow >= 0) InsertedRow = -1;
            nextColumn = 2;
        } else {
            row.Repeats = v;
            row.EndCount = CalcArrayEnds(row);
            if (row.EndCount > 0) ArrayToBitmap();
            // The last grid row has no next row; the cursor stays on it.
            nextRow = std::min(r + 1, kArrayGridRows - 1);
            nextColumn = 1;
        }
    }
    // Closed before the cursor moves, so the old editor does not stay open over a cell that is no
    // longer current.
    CloseArrayEditor();
    if (nextRow != r || nextColumn != c) ArrayDataGrid->setCurrentCell(nextRow, nextColumn);
    ArrayDataGrid->viewport()->update();
    ShowPatternSize();
    MarkReweaveNeeded();
    return true;
}

// Rebuilds the canvas from the rows. An empty result leaves the old canvas in place, so callers
// that empty the array set a blank one through SettingsCanvas.
void TTextureArrangeForm::ArrayToBitmap() {
    const TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    TWeaveGrid grid;
    if (arrange->BuildArrayCells(grid) != TTextureArrange::PatternResult::Built) {
        Fail(kNoMemory, "TTextureArrangeForm::ArrayToBitmap", __LINE__);
        return;
    }
    if (grid.Width < 1 || grid.Height < 1) return;
    SetCanvasSize(grid.Width, grid.Height);
    if (!GridToBitmap(grid, Canvas()))
        Fail(kNoMemory, "TTextureArrangeForm::ArrayToBitmap", __LINE__);
    TextureImage->update();
}

// Called after a slot was removed; RemoveTextureFromArray adapts the rows, then the item texts are
// brought into line with them.
void TTextureArrangeForm::RefreshArrayGrid(int slot) {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    // The count before the change is needed to clear the rows that fell away: with 5 rows of which
    // 2 go, rows 1 to 3 are rewritten and 4 and 5 are blanked.
    const int n0 = int(arrange->ArrayRows.size());
    arrange->RemoveTextureFromArray(slot);
    const int n1 = int(arrange->ArrayRows.size());
    for (int r = 1; r <= n0 && r < kArrayGridRows; ++r) {
        const bool kept = r <= n1;
        const TextureArrayRow* row = kept ? &arrange->ArrayRows[size_t(r - 1)] : nullptr;
        SetArrayGridText(1, r, kept ? QString::number(row->TextureNo) : QString());
        SetArrayGridText(2, r, kept ? QString::number(row->Repeats) : QString());
        SetArrayGridText(3, r, kept ? QString::number(row->EndCount) : QString());
    }
    ShowPatternSize();
    ArrayDataGrid->viewport()->update();
}

// ---------------------------------------------------------------------------
// Advanced mode

void TTextureArrangeForm::TextureImageMouseMove(int x, int y) {
    const TMorvatBitmap& canvas = Canvas();
    int32_t column = 0, row = 0;
    // Turns the pixel position into a cell counted from 1, using the scroll position and zoom.
    // Outside the canvas it gives false and the last position stays displayed.
    if (!PointerToCell(x, y, TextureImage->height(), TextureImage->GetZoomIn(),
                       TextureImage->PositionX, TextureImage->PositionY, canvas.Width,
                       canvas.Height, column, row))
        return;
    StatusPanels[0]->setText(QStringLiteral("  %1 :%2").arg(column).arg(row));
    const TTextureArrange* arrange = Arrange();
    if (!arrange || arrange->ArrayMode != 0) return;
    if (DotIndex() == 1) {
        // Until a first click has set the anchor there is no range to stretch.
        if (RangeState != 1) return;
        const int slot = ChoiceDataGrid->currentColumn();
        if (slot < 0 || slot >= arrange->TextureCount) return;
        const TTextureChoice& weave = arrange->Slots[size_t(slot)];
        int32_t endColumn = 0, endRow = 0;
        // The end of the range is snapped using the size of the chosen weave. When no end results,
        // the earlier outline stays.
        if (!SnapRangeEnd(RangeStart.x(), RangeStart.y(), column, row, weave.Width, weave.Height,
                          canvas.Width, canvas.Height, endColumn, endRow))
            return;
        // The old outline is taken off while RangeEnd still holds its corner; moving RangeEnd
        // first would XOR the wrong cells and leave traces on the canvas.
        if (RangeShown) RangeDraw();
        RangeEnd = QPoint(endColumn, endRow);
        RangeShown = 1;
        RangeDraw();
        TextureImage->update();
    } else if (DotDrawing) {
        DrawDot(column, row);
    }
}

// In dot mode a press starts a stroke. In range mode the first click sets the anchor and the
// second fills the range, with the outline following the pointer in between.
void TTextureArrangeForm::TextureImageMouseDown(Qt::MouseButton button, int x, int y) {
    TTextureArrange* arrange = Arrange();
    if (!arrange || arrange->ArrayMode != 0) return;
    const TMorvatBitmap& canvas = Canvas();
    int32_t column = 0, row = 0;
    if (!PointerToCell(x, y, TextureImage->height(), TextureImage->GetZoomIn(),
                       TextureImage->PositionX, TextureImage->PositionY, canvas.Width,
                       canvas.Height, column, row))
        return;
    // Work on the canvas has begun, so the mode can no longer be changed; New Canvas and Run
    // release it.
    rgMode->setEnabled(false);
    if (DotIndex() == 0) {
        // Recorded once at the press, so the whole stroke up to the release is undone in one step.
        RecordPatternUndo();
        // The right button erases, any other button draws.
        DotValue = button == Qt::RightButton ? 0 : 1;
        DotDrawing = 1;
        DrawDot(column, row);
        return;
    }
    const int slot = ChoiceDataGrid->currentColumn();
    if (slot < 0 || slot >= arrange->TextureCount || !arrange->Slots[size_t(slot)].HoldsWeave())
        return;
    // Setting the anchor changes no cell, so no step is recorded yet.
    if (RangeState == 0) {
        RangeStart = RangeEnd = QPoint(column, row);
        RangeState = 1;
        RangeShown = 0;
        // The tool choice and undo are locked until the second click: switching tools or restoring
        // an older canvas would leave the outline without its counterpart.
        rgDot->setEnabled(false);
        UndoEnabled = 0;
    } else {
        RangeState = 0;
        // Taken off before the step is recorded, otherwise undo would bring the outline back as
        // part of the drawing.
        if (RangeShown) {
            RangeDraw();
            RangeShown = 0;
        }
        rgDot->setEnabled(true);
        // A second click without a stretched range has equal corners and simply cancels the
        // anchor.
        if (RangeStart.x() != RangeEnd.x() && RangeStart.y() != RangeEnd.y()) {
            RecordPatternUndo();
            FillRange();
        }
        UndoEnabled = 1;
    }
    TextureImage->update();
}

// Ends the stroke. In the drawing mode the weave is marked as changed here, once for each release
// and not for every dot.
void TTextureArrangeForm::TextureImageMouseUp() {
    DotDrawing = 0;
    if (ModeIndex() == 1) MarkReweaveNeeded();
}

void TTextureArrangeForm::DrawDot(int32_t column, int32_t row) {
    if (!DotDrawing) return;
    TMorvatBitmap& canvas = Canvas();
    // Cells count from 1, so column and row run up to and including the canvas size. A cell
    // outside is ignored quietly, a canvas without pixels is reported.
    if (!canvas.HasPixels() || column < 1 || column > canvas.Width || row < 1 ||
        row > canvas.Height) {
        if (!canvas.HasPixels()) Fail(kNoMemory, "TTextureArrangeForm::DrawDot", __LINE__);
        return;
    }
    const int32_t stored = canvas.BottomUp ? row - 1 : canvas.Height - row;
    canvas.ScanLine(stored)[column - 1] = uint8_t(DotValue);
    TextureImage->update();
}

// Draws the outline or removes it, since XOR applied twice restores the cells: 0 becomes 7 and
// then 0 again, 1 becomes 6 and then 1. RangeShown keeps track of which of the two states holds.
void TTextureArrangeForm::RangeDraw() {
    // The same test applies when drawing and when removing, so the calls stay paired as long as
    // the corners do not change in between.
    if (RangeStart.x() == RangeEnd.x() || RangeStart.y() == RangeEnd.y()) return;
    TWeaveGrid grid;
    if (!ReadCanvas(grid)) {
        Fail(kNoMemory, "TTextureArrangeForm::RangeDraw", __LINE__);
        return;
    }
    XorRangeOutline(grid, RangeStart.x(), RangeStart.y(), RangeEnd.x(), RangeEnd.y(),
                    kOutlineValue);
    GridToBitmap(grid, Canvas());
}

// Fills the range between the stored corners with the weave of the current slot. It records no
// step itself; the caller does so after removing the outline.
void TTextureArrangeForm::FillRange() {
    const TTextureArrange* arrange = Arrange();
    const int slot = ChoiceDataGrid->currentColumn();
    if (!arrange || slot < 0 || slot >= arrange->TextureCount) return;
    const TTextureChoice& weave = arrange->Slots[size_t(slot)];
    if (!weave.HoldsWeave()) return;
    TWeaveGrid grid;
    if (!ReadCanvas(grid)) {
        Fail(kNoMemory, "TTextureArrangeForm::FillRange", __LINE__);
        return;
    }
    ::FillRange(grid, RangeStart.x(), RangeStart.y(), RangeEnd.x(), RangeEnd.y(),
                weave.Cells.data(), weave.Width, weave.Height);
    GridToBitmap(grid, Canvas());
    TextureImage->update();
}

// Gives up a pending range and restores clean cells. Routines that read or replace the canvas call
// it first; without a range it does nothing.
void TTextureArrangeForm::DropRange() {
    if (RangeShown) {
        RangeDraw();
        RangeShown = 0;
    }
    // An anchor can be pending with no outline shown, so it is released separately, together with
    // the tool choice and undo that it locked.
    if (RangeState != 0) {
        RangeState = 0;
        rgDot->setEnabled(true);
        UndoEnabled = 1;
    }
}

void TTextureArrangeForm::sbNewClick() {
    // Ignored while an outline is shown, so the DropRange that follows deals with a bare anchor.
    if (RangeShown) return;
    DropRange();
    RecordPatternUndo();
    TMorvatBitmap& canvas = Canvas();
    if (!canvas.HasPixels()) {
        Fail(kNoMemory, "TTextureArrangeForm::sbNewClick", __LINE__);
        return;
    }
    // Same size as before, so the canvas is not recreated and the library browser is not notified.
    WriteCanvas(TWeaveGrid(canvas.Width, canvas.Height));
    // The stored pattern is dropped as well; otherwise the discarded drawing would come back when
    // the editor is next opened.
    if (TTextureArrange* arrange = Arrange();
        arrange && arrange->Slots[TTextureArrange::kPatternSlot].HoldsWeave())
        arrange->FreeTexture(TTextureArrange::kPatternSlot);
    rgMode->setEnabled(true);
    UpdateScrollBars();
    TextureImage->update();
    ChoiceDataGrid->setFocus();
}

// Cuts the canvas down to the extent that DrawnExtent finds, keeping the bottom left corner in
// place.
void TTextureArrangeForm::sbMinShaftClick() {
    if (RangeShown) return;
    DropRange();
    TWeaveGrid grid;
    if (!ReadCanvas(grid)) return;
    // Recorded after the cells could be read and before the canvas is replaced, so a failed read
    // leaves no empty step.
    RecordPatternUndo();
    int32_t columns = 1, rows = 1;
    DrawnExtent(grid, columns, rows);
    EditCol->SetValue(columns);
    EditRow->SetValue(rows);
    WriteCanvas(ResizeKeepingBottomLeft(grid, columns, rows));
    // Setting the edits ran EditChange; they now match the canvas, so there is nothing left to run
    // or cancel.
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
}

// Gives the canvas the typed size and keeps the drawing anchored at the bottom left.
void TTextureArrangeForm::btnRunClick() {
    DropRange();
    TWeaveGrid grid;
    if (!ReadCanvas(grid)) return;
    const int32_t ends = CanvasSizeFromText(EditCol->text(), grid.Width);
    const int32_t picks = CanvasSizeFromText(EditRow->text(), grid.Height);
    RecordPatternUndo();
    // The sizes in use are written back, since they may differ from what was typed.
    EditCol->SetValue(ends);
    EditRow->SetValue(picks);
    WriteCanvas(ResizeKeepingBottomLeft(grid, ends, picks));
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
    rgMode->setEnabled(true);
}

// Discards the typed sizes by showing those of the canvas again. The buttons are disabled last,
// because setting the edits enables them.
void TTextureArrangeForm::btnCancelClick() {
    EditCol->SetValue(Canvas().Width);
    EditRow->SetValue(Canvas().Height);
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
}

// Runs for values set in code too, which is why the routines that fill the edits disable both
// buttons afterwards.
void TTextureArrangeForm::EditChange() {
    btnRun->setEnabled(true);
    btnCancel->setEnabled(true);
}

// Enter in the first edit moves to the second with its text selected; Enter in the second presses
// Run if a size was changed.
void TTextureArrangeForm::EditKeyDown(TNumEdit* edit, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (edit == EditCol) {
        EditRow->setFocus();
        EditRow->selectAll();
    } else if (btnRun->isEnabled()) {
        btnRun->click();
    }
}

// ---------------------------------------------------------------------------
// Slots and the library

bool TTextureArrangeForm::IsTextureChosen(int category, int subCategory, const QString& groupLabel,
                                          const QString& name) const {
    // A weave is recognised by category, subcategory, group label and name together, not by its
    // cells, so the same design under another name can be chosen as well.
    const TTextureArrange* arrange = Arrange();
    if (!arrange) return false;
    for (int i = 0; i < arrange->TextureCount && i < TTextureArrange::kMaxTextures; ++i) {
        const TTextureChoice& s = arrange->Slots[size_t(i)];
        if (s.Category == category && s.SubCategory == subCategory && s.GroupName == groupLabel &&
            s.TextureName == name)
            return true;
    }
    return false;
}

// Puts a weave of the library into the next free slot. Positions are checked against the library's
// lists, and a full set, an unusable weave or a duplicate ends with false and no slot added.
bool TTextureArrangeForm::AddTexture(const TTexture& library, int category, int subCategory,
                                     int groupIndex, int weaveIndex) {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return false;
    if (arrange->TextureCount >= TTextureArrange::kMaxTextures) {
        arrange->TextureCount = TTextureArrange::kMaxTextures;
        QApplication::beep();
        ShowMessageBox(MessageTable().GetString(48), QString(), MB_OK);
        return false;
    }
    const TTextureList* list = library.List(category, subCategory);
    if (!list || groupIndex < 0 || groupIndex >= int(list->size())) return false;
    const TTextureItem& group = *(*list)[size_t(groupIndex)];
    if (weaveIndex < 0 || weaveIndex >= int(group.Textures.size())) return false;
    const TVorBitData& weave = *group.Textures[size_t(weaveIndex)];
    // A group file's sizes are checked before a slot and the canvas use them.
    if (!IsUsableSlotWeave(weave)) {
        Fail(kReadFailed, "TTextureArrangeForm::AddTexture", __LINE__);
        return false;
    }
    // Special weaves are stored with subcategory 0. The duplicate test must use the same adjusted
    // values as are stored below, or it would never match.
    const int sub = category == tcSpecial ? 0 : subCategory;
    const QString label = SlotGroupLabel(category, group.Name);
    if (IsTextureChosen(category, sub, label, weave.Name)) {
        QApplication::beep();
        return false;
    }
    // The count is raised only after the slot was filled, so a failure leaves the number of chosen
    // weaves unchanged.
    const int i = arrange->TextureCount;
    TTextureChoice& slot = arrange->Slots[size_t(i)];
    if (!arrange->SetTexture(i, weave)) {
        Fail(kNoMemory, "TTextureArrangeForm::AddTexture", __LINE__);
        return false;
    }
    slot.Category = uint8_t(category);
    slot.SubCategory = uint8_t(sub);
    slot.GroupName = label;
    slot.TextureName = weave.Name;
    arrange->TextureCount = i + 1;
    // An added weave is recorded once it is in its slot, unlike a deletion, which is recorded
    // while the weave is still there.
    SaveStateForUndo(1, i);
    MarkReweaveNeeded();
    EnableTextureMenu(true);
    ChoiceDataGrid->viewport()->update();
    return true;
}

// Closes the gap by moving the later slots down. With 5 weaves and slot 1 removed, slots 2, 3 and
// 4 move to 1, 2 and 3, and slot 4 is emptied. TextureCount is left to the caller.
void TTextureArrangeForm::RemoveTexture(int slot) {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const int count = std::min(arrange->TextureCount, int(TTextureArrange::kMaxTextures));
    if (slot < 0 || slot >= count) return;
    for (int j = slot; j < count - 1; ++j) {
        TTextureChoice& to = arrange->Slots[size_t(j)];
        const TTextureChoice& from = arrange->Slots[size_t(j + 1)];
        to.Category = from.Category;
        to.SubCategory = from.SubCategory;
        to.GroupName = from.GroupName;
        to.TextureName = from.TextureName;
        // The slot's old weave is released before it takes the next one; the source is slot j + 1,
        // which this call does not name.
        arrange->FreeTexture(j);
        arrange->CopyTexture(j, from);
    }
    // Category 3 marks an emptied slot, the same value mnitmNewTextureClick writes.
    arrange->Slots[size_t(count - 1)].Category = 3;
    arrange->FreeTexture(count - 1);
}

void TTextureArrangeForm::EnableTextureMenu(bool on) {
    mnitmNewTexture->setEnabled(on);
    mnitmDeleteTexture->setEnabled(on);
}

// Hands the canvas to the library browser for saving. A pending range is dropped first so its
// outline is not saved as part of the weave.
bool TTextureArrangeForm::CopyToVorBitData(TVorBitData& weave) {
    DropRange();
    TWeaveGrid grid;
    if (!ReadCanvas(grid)) return false;
    if (!weave.Resize(grid.Width, grid.Height, 0)) {
        Fail(kNoMemory, "TTextureArrangeForm::CopyToVorBitData", __LINE__);
        return false;
    }
    // Cells other than 1 become 0, so palette values beyond the two weave values do not leave the
    // editor.
    for (size_t i = 0; i < grid.Cells.size(); ++i)
        weave.Cells[i] = grid.Cells[i] == 1 ? 1 : 0;
    return true;
}

// Called when the browser is closed from its own side. The box is cleared in code, which sends no
// click, so the handler is run by hand.
void TTextureArrangeForm::TextureFormClosed() {
    rzchbxTableView->setChecked(false);
    rzchbxTableViewClick();
}

void TTextureArrangeForm::ChoiceDataGridClick() {
    const TTextureArrange* arrange = Arrange();
    if (!arrange || arrange->TextureCount == 0) EnableTextureMenu(false);
}

// Paints one slot: the thumbnail at the top, red lines at its repeats, the caption below. The one
// ThumbBitmap is reused for each cell, so its contents are good only until the next call.
void TTextureArrangeForm::ChoiceDataGridDrawCell(QPainter& painter, int column, const QRect& rect) {
    const TTextureArrange* arrange = Arrange();
    if (!arrange || column < 0 || column >= arrange->TextureCount ||
        column >= TTextureArrange::kMaxTextures || ThumbBitmap.isNull())
        return;
    const TTextureChoice& slot = arrange->Slots[size_t(column)];
    const int tw = ThumbBitmap.width(), th = ThumbBitmap.height();
    // A slot without a weave passes null for its cells.
    const std::vector<uint8_t> pixels =
        TextureThumbPixels(slot.HoldsWeave() ? slot.Cells.data() : nullptr, slot.Width, slot.Height,
                           ZoomLevel, tw, th);
    // Copied line by line because QImage pads its scan lines to 4 bytes: at a width of 78 a line
    // takes 80, and one copy of the whole block would shear the picture.
    for (int y = 0; y < th; ++y)
        std::copy_n(pixels.data() + size_t(y) * size_t(tw), size_t(tw), ThumbBitmap.scanLine(y));
    painter.drawImage(rect.topLeft(), ThumbBitmap);
    // The repeat lines appear at the two highest zoom levels only.
    if (ZoomLevel >= 4) {
        painter.setPen(Qt::red);
        for (int32_t x : ThumbRepeatLines(slot.Width, ZoomLevel, tw))
            painter.drawLine(rect.left() + x, rect.top(), rect.left() + x, rect.top() + th - 1);
        for (int32_t d : ThumbRepeatLines(slot.Height, ZoomLevel, th)) {
            // Distances are measured from the bottom, as on the canvas: with a thumbnail 70 high,
            // a distance of 10 is drawn 59 pixels below the top.
            const int y = rect.top() + th - 1 - d;
            painter.drawLine(rect.left(), y, rect.left() + tw - 1, y);
        }
    }
    const QString caption =
        QStringLiteral("< %1 > %2 x %3").arg(column + 1).arg(slot.Width).arg(slot.Height);
    const int columnWidth = ChoiceDataGrid->horizontalHeader()->defaultSectionSize();
    const int textWidth = painter.fontMetrics().horizontalAdvance(caption);
    // Centres the caption: text 60 wide in a column of 80 starts 10 pixels in. Text wider than the
    // column starts at the left edge instead of before it.
    const int left = rect.left() + std::max((columnWidth - textWidth) / 2, 0);
    const QRect band(rect.left(), rect.bottom() - 18, rect.width(), 16);
    painter.save();
    // A long caption is cut at the edge of the cell so that it does not run into the next slot.
    painter.setClipRect(band);
    painter.setPen(Qt::black);
    painter.drawText(QRect(left, band.top(), rect.right() - left, band.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.restore();
}

// ---------------------------------------------------------------------------
// Transforms

bool TTextureArrangeForm::Transform(const char* routine, bool (*mapping)(TWeaveGrid&)) {
    // A shown outline and a pending anchor are dropped first: neither may
    // be turned into the pattern.
    DropRange();
    // The canvas is changed only after the mapping has succeeded on a copy of its cells, so a
    // failure leaves the drawing as it was.
    TMorvatBitmap& canvas = Canvas();
    // Created again if it has been released.
    if (!WorkBitmap) WorkBitmap = std::make_unique<TMorvatBitmap>();
    WorkBitmap->SetBottomUp(true);
    if (!canvas.HasPixels() ||
        !WorkBitmap->Create(canvas.Width, canvas.Height, 8, EditorPalette.data())) {
        Fail(kNoMemory, "TTextureArrangeForm::ReadyToTempBitmap", __LINE__);
        WorkBitmap->FreeBitmap();
        Fail(kNoMemory, routine, __LINE__);
        return false;
    }
    // The cells pass through WorkBitmap on their way to the mapping; the test stops at the first
    // step that fails.
    TWeaveGrid grid;
    if (!ReadCanvas(grid) || !GridToBitmap(grid, *WorkBitmap) ||
        !GridFromBitmap(*WorkBitmap, grid) || !mapping(grid)) {
        Fail(kNoMemory, routine, __LINE__);
        return false;
    }
    GridToBitmap(grid, canvas);
    TextureImage->update();
    MarkReweaveNeeded();
    return true;
}

void TTextureArrangeForm::sbUpdownClick() {
    // The flip returns a new grid, so the lambda puts it in the place of the old one and reports
    // success in the form Transform expects.
    Transform("TTextureArrangeForm::sbUpdownClick", [](TWeaveGrid& g) {
        g = FlipUpDown(g);
        return true;
    });
}

void TTextureArrangeForm::sbMirrorClick() {
    Transform("TTextureArrangeForm::sbMirrorClick", [](TWeaveGrid& g) {
        g = MirrorLeftRight(g);
        return true;
    });
}

void TTextureArrangeForm::sbRotateLClick() {
    // The button is disabled for such a canvas too; the test here covers a call by another way.
    if (Canvas().Width != Canvas().Height) return;
    Transform("TTextureArrangeForm::sbRotateLClick", &RotateLeft);
}

void TTextureArrangeForm::sbRotateRClick() {
    if (Canvas().Width != Canvas().Height) return;
    Transform("TTextureArrangeForm::sbRotateRClick", &RotateRight);
}

// Places the children by hand. In a panel of 400 x 300 with bars 16 wide, the ruler gets 372 x 284
// at x = 12 and the image 352 x 264 at x = 32. The limits at 0 keep a very small panel from giving
// negative sizes.
void TTextureArrangeForm::LayoutCanvasPanel() {
    const int w = CanvasPanel->width(), h = CanvasPanel->height();
    const int bar = ScrollBarV->sizeHint().width();
    const int label = 12;
    Label1->setGeometry(0, std::max(h - 60, 0), label, 60);
    const QRect ruler(label, 0, std::max(w - label - bar, 0), std::max(h - bar, 0));
    Ruler->setGeometry(ruler);
    // QRect::right() is the last column inside the rectangle, so 1 is added to put the bar beside
    // the ruler; the same holds for bottom() below.
    ScrollBarV->setGeometry(ruler.right() + 1, 0, bar, ruler.height());
    ScrollBarH->setGeometry(ruler.left() + kRulerThickness, ruler.bottom() + 1,
                            std::max(ruler.width() - kRulerThickness, 0), bar);
    FormResize();
}

// Sets the image inside the ruler, leaving free the strips on the left and at the bottom. The view
// size has changed, so the scroll ranges are worked out again.
void TTextureArrangeForm::FormResize() {
    const QRect r = Ruler->geometry();
    TextureImage->setGeometry(r.left() + kRulerThickness, r.top(),
                              std::max(r.width() - kRulerThickness, 0),
                              std::max(r.height() - kRulerThickness, 0));
    UpdateScrollBars();
    TextureImage->update();
}

void TTextureArrangeForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutCanvasPanel();
}

bool TTextureArrangeForm::eventFilter(QObject* watched, QEvent* event) {
    // The panel can change its size on its own, for instance through the layout, so its events are
    // followed as well as those of the window. The event still goes on to the panel.
    if (watched == CanvasPanel && event->type() == QEvent::Resize) LayoutCanvasPanel();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Undo and menus

// Each step is recorded just before its edit: the design is modified from here.
void TTextureArrangeForm::RecordPatternUndo() {
    // Takes the canvas as it stands, so it must be called before the first changed cell and after
    // an outline was removed.
    if (TTextureArrange* arrange = Arrange()) arrange->RecordPatternUndo(Canvas());
    MarkDesignModified();
}

// Kind 1 records an added weave, kind 2 one about to be deleted. A deletion must name a slot in
// use, hence the test against TextureCount.
void TTextureArrangeForm::SaveStateForUndo(uint8_t kind, int32_t slot) {
    TTextureArrange* arrange = Arrange();
    if (!arrange || (kind == 2 && slot >= arrange->TextureCount)) return;
    arrange->SaveStateForUndo(kind, slot);
    MarkDesignModified();
}

// The kinds used by the callers are 1 for an appended row, 2 for a deleted one, 3 for a changed
// one, 4 for an inserted one and 5 for clearing the array.
void TTextureArrangeForm::RecordArrayUndo(uint8_t kind, int32_t rowIndex) {
    if (TTextureArrange* arrange = Arrange()) arrange->RecordArrayUndo(kind, rowIndex);
    MarkDesignModified();
}

// Reached from this window's own key handler and from the hook for the design window. UndoEnabled
// is 0 while a range is pending, and the keys are then ignored.
void TTextureArrangeForm::UndoRedo(int key, Qt::KeyboardModifiers shift) {
    if (!(shift & Qt::ControlModifier) || UndoEnabled != 1) return;
    if (key == Qt::Key_Z)
        Undo();
    else if (key == Qt::Key_Y)
        Redo();
    TextureImage->update();
}

// Entry 2 is the tool mode that RegisterTextureArrange fills, and its Close deletes this window.
// That must not happen while its own close event is running, so the event is refused and the
// window just hidden.
void TTextureArrangeForm::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
    CloseToolModeLater(2);
}

void TTextureArrangeForm::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier &&
        (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
        UndoRedo(event->key(), event->modifiers());
        return;
    }
    QWidget::keyPressEvent(event);
}

// Redraws the canvas when the rows can give a pattern. A single row without ends has nothing to
// draw and leaves the canvas unchanged.
void TTextureArrangeForm::RebuildAfterUndo() {
    const TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const size_t n = arrange->ArrayRows.size();
    if (n >= 2 || (n == 1 && arrange->ArrayRows[0].EndCount > 0)) ArrayToBitmap();
}

// Brings the controls into line with a canvas that UndoPattern or RedoPattern has replaced, since
// that did not go through SetCanvasSize.
void TTextureArrangeForm::AfterPatternUndo(bool enableMode) {
    TMorvatBitmap& canvas = Canvas();
    // The restored cells keep the editor's palette and orientation.
    canvas.SetColors(0, 256, EditorPalette.data());
    EditCol->SetValue(canvas.Width);
    EditRow->SetValue(canvas.Height);
    // The status bar shows the size of the canvas the step gave back.
    ShowCanvasSize(canvas.Width, canvas.Height);
    // Comes after the edits are set, because setting them enables both buttons.
    btnRun->setEnabled(false);
    btnCancel->setEnabled(false);
    if (enableMode) {
        const TTextureArrange* arrange = Arrange();
        // The mode is released after an undo only if the arrangement is in the array mode; in the
        // drawing mode it stays locked.
        rgMode->setEnabled(arrange && arrange->ArrayMode == 1);
    }
    sbRotateL->setEnabled(canvas.Width == canvas.Height);
    sbRotateR->setEnabled(canvas.Width == canvas.Height);
    // The scroll bars follow a canvas whose size the step changed.
    UpdateScrollBars();
    TextureImage->PropertyChange();
}

void TTextureArrangeForm::AfterSlotUndo() {
    const TTextureArrange* arrange = Arrange();
    // The canvas is rebuilt first, from rows that may name the weave just restored or removed; the
    // displays follow from the new state.
    RebuildAfterUndo();
    CloseArrayEditor();
    ArrayDataGrid->viewport()->update();
    ShowPatternSize();
    EnableTextureMenu(arrange && arrange->TextureCount > 0);
    ChoiceDataGrid->viewport()->update();
}

void TTextureArrangeForm::AfterArrayUndo() {
    const TTextureArrange* arrange = Arrange();
    // The row numbers may have shifted, so a row waiting for its weave number can no longer be
    // trusted to be the same one.
    InsertedRow = -1;
    RebuildAfterUndo();
    const int n = arrange ? int(arrange->ArrayRows.size()) : 0;
    // The row after the last may hold text of a row that the step took away. It is not painted,
    // but an editor opened there would start with it.
    for (int c = 1; c <= 3; ++c)
        SetArrayGridText(c, n + 1, QString());
    CloseArrayEditor();
    ArrayDataGrid->viewport()->update();
    ShowPatternSize();
    EnableArrayMenu(n > 0 ? 1 : 0);
}

void TTextureArrangeForm::Undo() {
    StepHistory(true);
}

void TTextureArrangeForm::Redo() {
    StepHistory(false);
}

// One routine for both directions, so undo and redo refresh the same displays. Operation 1 is a
// drawing step, 2 and 3 are slot steps and 4 is a step of the array.
void TTextureArrangeForm::StepHistory(bool undo) {
    TTextureArrange* arrange = Arrange();
    if (!arrange || !(undo ? arrange->CanUndo() : arrange->CanRedo())) return;
    MarkDesignModified();
    switch (undo ? arrange->UndoOperation() : arrange->RedoOperation()) {
    case 1:
        // Only an undone drawing step gives the mode choice the arrangement's say.
        if (undo ? arrange->UndoPattern(Canvas()) : arrange->RedoPattern(Canvas()))
            AfterPatternUndo(undo);
        break;
    case 2:
    case 3:
        undo ? arrange->UndoState() : arrange->RedoState();
        AfterSlotUndo();
        break;
    case 4: {
        // Both values are required by the call but not needed here, as AfterArrayUndo refreshes
        // the whole array.
        uint8_t kind = 0;
        int32_t index = 0;
        undo ? arrange->UndoArray(kind, index) : arrange->RedoArray(kind, index);
        AfterArrayUndo();
        break;
    }
    default:
        break;
    }
}

// Gives a new canvas in the stored pattern size, used when the array has become empty and there is
// nothing to build from.
void TTextureArrangeForm::SettingsCanvas() {
    ReadSettings();
    SetCanvasSize(settingsWarp_, settingsWeft_);
}

void TTextureArrangeForm::mnitmAddTextureClick() {
    // Read afresh each time: the group files may have changed since.
    TTexture library;
    library.LoadFromDirectory(TextureDir);
    // The chooser's result is a set of positions in this library, so the same object has to last
    // until AddTexture has looked them up.
    TTextureChooserForm chooser(library, TextOr(Texts, 24, QStringLiteral("Weave Library")), this);
    if (chooser.exec() != QDialog::Accepted) return;
    int category = 0, subCategory = 0, group = 0, weave = 0;
    if (chooser.Chosen(category, subCategory, group, weave))
        AddTexture(library, category, subCategory, group, weave);
}

// Empties the slots and the rows and starts afresh. The history is cleared as well, so this cannot
// be undone.
void TTextureArrangeForm::mnitmNewTextureClick() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    for (int i = 0; i < arrange->TextureCount && i < TTextureArrange::kMaxTextures; ++i) {
        arrange->Slots[size_t(i)].Category = 3;
        arrange->FreeTexture(i);
    }
    arrange->ClearArray();
    // Set to 0 after the loop, which still needs the old count.
    arrange->TextureCount = 0;
    ChoiceDataGrid->viewport()->update();
    ArrayDataGrid->viewport()->update();
    arrange->ClearUndo();
    MarkReweaveNeeded();
    DropRange();
    // After DropRange, whose outline belongs to the old canvas and has to be removed from it.
    SettingsCanvas();
    EnableArrayMenu(0);
    EnableTextureMenu(false);
    ShowPatternSize();
    ArrayDataGrid->viewport()->update();
}

// Deletes the weave of the current slot and, in the array mode, adapts the rows that refer to
// slots by number.
void TTextureArrangeForm::mnitmDeleteTextureClick() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const int i = ChoiceDataGrid->currentColumn();
    if (i >= 0 && i < arrange->TextureCount) {
        DropRange();
        // Recorded before the slot is emptied, while its weave can still be saved; the count must
        // still include it, too.
        SaveStateForUndo(2, i);
        RemoveTexture(i);
        // RemoveTexture moves the slots but leaves the count, which must be right before the rows
        // are refreshed and the canvas rebuilt.
        arrange->TextureCount -= 1;
        if (ModeIndex() == 0) {
            RefreshArrayGrid(i);
            if (arrange->ArrayRows.empty())
                SettingsCanvas();
            else
                ArrayToBitmap();
        }
        ChoiceDataGrid->viewport()->update();
        MarkReweaveNeeded();
    }
    if (arrange->TextureCount == 0) EnableTextureMenu(false);
    if (arrange->ArrayRows.empty()) EnableArrayMenu(0);
}

void TTextureArrangeForm::mnitmNewArrayClick() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    // Recorded before the rows are cleared, so that they can be brought back.
    RecordArrayUndo(5, 0);
    for (int r = kArrayGridRows - 1; r >= 1; --r)
        for (int c = 1; c <= 3; ++c)
            SetArrayGridText(c, r, QString());
    // The stored pattern goes too; otherwise it would remain in its slot after the rows it was
    // made from are gone.
    if (arrange->Slots[TTextureArrange::kPatternSlot].HoldsWeave())
        arrange->FreeTexture(TTextureArrange::kPatternSlot);
    arrange->ClearArray();
    InsertedRow = -1;
    SettingsCanvas();
    EnableArrayMenu(0);
    ShowPatternSize();
    ArrayDataGrid->viewport()->update();
    MarkReweaveNeeded();
}

// Opens an empty row at the cursor. The canvas is not rebuilt here; that waits until the new row
// has been given its numbers.
void TTextureArrangeForm::mnitmInsertArrayClick() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const int g = ArrayDataGrid->currentRow(), i = g - 1;
    if (i >= 0 && i < int(arrange->ArrayRows.size())) {
        RecordArrayUndo(4, i);
        arrange->InsertArray(i);
        // Grid numbering, not array numbering. Until a weave number is entered this row shows its
        // typed text instead of its placeholder values.
        InsertedRow = g;
        const int last = std::min(int(arrange->ArrayRows.size()), kArrayGridRows - 1);
        // Runs from the bottom up so that no text is overwritten before it was copied. Inserting
        // at grid row 2 of 3 moves row 3 to 4 and row 2 to 3, then row 2 is blanked.
        for (int r = last; r >= g + 1; --r)
            for (int c = 1; c <= 3; ++c)
                SetArrayGridText(c, r, ArrayDataGrid->item(r - 1, c)->text());
        for (int c = 1; c <= 3; ++c)
            SetArrayGridText(c, g, QString());
        ShowPatternSize();
        MarkReweaveNeeded();
    }
    CloseArrayEditor();
    ArrayDataGrid->viewport()->update();
    if (arrange->ArrayRows.empty()) EnableArrayMenu(0);
}

void TTextureArrangeForm::mnitmDeleteArrayClick() {
    TTextureArrange* arrange = Arrange();
    if (!arrange) return;
    const int g = ArrayDataGrid->currentRow(), i = g - 1;
    if (i >= 0 && i < int(arrange->ArrayRows.size())) {
        RecordArrayUndo(2, i);
        arrange->DeleteArray(i);
        // The waiting row itself was deleted, so no row is waiting any more.
        if (g == InsertedRow) InsertedRow = -1;
        const int n = int(arrange->ArrayRows.size());
        // Runs from the top down, the reverse of inserting. Deleting grid row 2 of 4 moves row 3
        // to 2 and row 4 to 3, then row 4 is blanked.
        for (int r = g; r <= n && r + 1 < kArrayGridRows; ++r)
            for (int c = 1; c <= 3; ++c)
                SetArrayGridText(c, r, ArrayDataGrid->item(r + 1, c)->text());
        for (int c = 1; c <= 3; ++c)
            SetArrayGridText(c, n + 1, QString());
        // The last row is gone and there is nothing to build, so a blank canvas takes its place.
        if (n == 0)
            SettingsCanvas();
        else
            ArrayToBitmap();
        ShowPatternSize();
        MarkReweaveNeeded();
    }
    CloseArrayEditor();
    ArrayDataGrid->viewport()->update();
    if (arrange->ArrayRows.empty()) EnableArrayMenu(0);
}

// A browser held by the form itself takes precedence; otherwise the request goes through the
// frame's hook with this editor as owner.
void TTextureArrangeForm::rzchbxTableViewClick() {
    if (libraryBrowser_) libraryBrowser_->setVisible(rzchbxTableView->isChecked());
    else if (libraryOwner_ && FramePlugIns().WeaveLibraryShow)
        FramePlugIns().WeaveLibraryShow(libraryOwner_.get(), rzchbxTableView->isChecked());
}

// Returns the canvas as a new weave that the caller owns, or null after an error was shown.
std::unique_ptr<TVorBitData> TTextureArrangeForm::GetVorBitData(const QString& name) {
    DropRange();
    auto weave = std::make_unique<TVorBitData>();
    TWeaveGrid grid;
    if (!ReadCanvas(grid) || !weave->Create(name, grid.Width, grid.Height, 0)) {
        Fail(kNoMemory, "TTextureArrangeForm::GetVorBitData", __LINE__);
        return nullptr;
    }
    for (size_t i = 0; i < grid.Cells.size(); ++i)
        weave->Cells[i] = grid.Cells[i] == 1 ? 1 : 0;
    return weave;
}

// ---------------------------------------------------------------------------
// The mode

bool OpenTextureArrangeMode(TMainImageForm* design, QWidget* owner) {
    if (!design || !design->plan) return false;
    // An editor still open is closed first, so that its pattern is stored before the new one reads
    // the arrangement.
    CloseTextureArrangeMode();
    QWidget* parentWindow = owner && owner->parentWidget() ? owner->parentWidget() : owner;
    auto* form = new TTextureArrangeForm(owner, parentWindow);
    TextureArrangeForm = form;
    form->show();
    if (owner) {
        // Under the main menu where it fits; beside the tool windows, never
        // over them, and wholly on the screen.
        const QRect frame = owner->frameGeometry();
        QPoint at(frame.left(), frame.bottom() + 4);
        // frameGeometry() is in screen coordinates for a window but in the parent's for a child
        // widget, so a child's position is converted before placing.
        if (!owner->isWindow() && owner->parentWidget())
            at = owner->parentWidget()->mapToGlobal(at);
        PlaceWindow(form, at);
    }
    form->ChoiceDataGrid->setFocus();
    return true;
}

// Does nothing when no editor is open, as deleting null is allowed.
void CloseTextureArrangeMode() {
    // Destroying the window stores the pattern into the arrangement.
    delete TextureArrangeForm;
    TextureArrangeForm = nullptr;
}

void RegisterTextureArrange() {
    // Index 2 must match the number closeEvent passes to CloseToolModeLater.
    TToolModeEntry& entry = FramePlugIns().ToolModes[2];
    // The current design is looked up when the mode is opened, not when it is registered.
    entry.Open = [](QWidget* menu) {
        return OpenTextureArrangeMode(CurrentMainImageForm(), menu);
    };
    entry.Close = CloseTextureArrangeMode;
    // Undo and redo reach the editor while the design window has the keys.
    entry.KeyDown = [](int& key, Qt::KeyboardModifiers shift) {
        if (TextureArrangeForm) TextureArrangeForm->UndoRedo(key, shift);
    };
}
