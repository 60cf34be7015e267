/*
 * Runs the weave designer window: it builds the controls, turns mouse clicks on cells into edits
 * of the weave, and keeps undo steps. The views send cell positions, ToolState picks the handler,
 * and the handler changes the grid and repaints. Previews are drawn into the live grid itself, so
 * the code puts TempBitmap or BaseBitmap back before it draws again, commits or saves a step. In
 * detail mode the threading and the lifting plan are edited and the weave follows from them. Sizes
 * and mode take effect only when applied. The window is built, shown and then set up by InitForm,
 * in that order.
 */
#include "TextureDesign_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "DesignerDetail.h"
#include "DesignerTransforms.h"
#include "DesignerView.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "Prompter.h"
#include "Ruler.h"
#include "Texture.h"
#include "TextureArrangeCanvas.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

// The open designer or null. OpenTextureDesignMode sets it, the destructor clears it, and the
// hooks of RegisterWeaveDesigner read it at the time of each call.
TTextureDesignForm* TextureDesignForm = nullptr;

namespace {

// Reported when a library weave cannot be created or the data of the print sheet cannot be
// prepared.
constexpr ErrorCode kNoMemory = 0x40000010;
// Reported when a library weave does not pass IsUsableSlotWeave.
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr int kRulerThickness = 20;
// Pixels a cell in the three detail views. LayoutDetail rounds view sizes and counts scroll steps
// with a plain 10, so the two must change together.
constexpr int kDetailZoom = 10;
constexpr int kBarThickness = 16;
// The least width of the tools' column; BuildControls widens it when the translated texts need
// more room.
constexpr int kToolPanelWidth = 236;
// The band of the selection window: border cells XOR this value.
constexpr uint8_t kBandValue = 7;
const QString kPlaceSection = QStringLiteral("TextureDesign");

// Logs first and then shows the message. The caller passes its own __LINE__, since one taken here
// would always name this function.
void Fail(ErrorCode code, const char* routine, int line) {
    WriteErrorLog(code, ErrorLogDetail::BaseName(__FILE__), routine, line);
    ShowErrorMessage(code);
}

// An index that yields an empty text falls back to the English one, so a control is labelled even
// when the language file lacks its entry.
QString TextOr(const TStringTable& texts, int index, const QString& english) {
    const QString text = texts.GetString(index);
    return text.isEmpty() ? english : text;
}

// A designer step kept for undo: mode 0 the weave (First); detail mode 1 the
// lifting plan (First), 2 the threading (Second), 3 both.
class TDesignerUndoData : public TUndoData {
public:
    // The mode goes to the base class as the record's kind, which UndoStep reads back to know
    // which grids are filled.
    explicit TDesignerUndoData(uint8_t mode) : TUndoData(mode) {}
    int GetOperation() const override { return 1; }
    // A grid that the mode does not use stays empty. UndoStep exchanges these grids with the live
    // ones, so one record serves undo and redo in turn.
    TWeaveGrid First;
    TWeaveGrid Second;
};

// Copies the source into the target with their bottom-left corners together:
// the first ends and the first picks stay, the rest of the target keeps its
// cells.
void CopyBottomLeft(const TWeaveGrid& source, TWeaveGrid& target) {
    const int32_t w = std::min(source.Width, target.Width);
    const int32_t h = std::min(source.Height, target.Height);
    // Rows are paired from the bottom. From a 20 x 20 source into a 30 x 10 target, w is 20 and h
    // is 10: source row 19 goes to target row 9, source row 10 to target row 0, and columns 20 to
    // 29 keep what they had.
    for (int32_t k = 0; k < h; ++k)
        std::copy_n(&source.Cells[size_t(source.Height - 1 - k) * size_t(source.Width)], w,
                    &target.Cells[size_t(target.Height - 1 - k) * size_t(target.Width)]);
}

// A grid of the view's row order from rows stored first pick first.
TWeaveGrid GridFromPicks(const uint8_t* rows, int32_t width, int32_t height) {
    // The buffer must hold width x height bytes. With a height of 3, the stored row 0 lands in
    // grid row 2. Every byte other than 0 becomes 1, so that a cell holds just the two values the
    // designer draws with.
    TWeaveGrid g(width, height);
    for (int32_t k = 0; k < height; ++k)
        for (int32_t x = 0; x < width; ++x)
            g.At(x, height - 1 - k) = rows[size_t(k) * size_t(width) + size_t(x)] != 0 ? 1 : 0;
    return g;
}

// The grid's rows stored first pick (bottom row) first.
void GridToPicks(const TWeaveGrid& g, uint8_t* rows) {
    // The inverse of GridFromPicks: pick k is read from grid row Height - 1 - k and written at
    // byte k x Width. The caller provides a buffer of Width x Height bytes.
    for (int32_t k = 0; k < g.Height; ++k)
        for (int32_t x = 0; x < g.Width; ++x)
            rows[size_t(k) * size_t(g.Width) + size_t(x)] = g.At(x, g.Height - 1 - k) != 0 ? 1 : 0;
}

// A tool shows what its hint says, in the program's language.
QToolButton* ToolButton(QWidget* parent, const QString& hint, bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setText(hint);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(48);
    return b;
}

// Builds an edit for ends, picks or shafts with a least value of 2. Three digits are enough for
// the largest limit passed here, 999.
TNumEdit* SizeEdit(QWidget* parent, int max) {
    auto* e = new TNumEdit(parent);
    e->SetIntegerOnly(true);
    e->SetMin(2);
    e->SetMax(max);
    e->SetMaxLength(3);
    e->SetCheckRange(true);
    // Every digit typed stays until Enter or leaving puts the value in range.
    e->SetLimitWhileTyping(false);
    e->SetAllowBlank(true);
    e->SetBlankValue(2);
    // The starting value matches the 20 x 20 grids that InitForm makes.
    e->SetValue(20);
    e->setFixedWidth(48);
    return e;
}

// The designer's own changes of a size edit are no edits of the user's:
// they leave Run and Cancel as they are.
void ShowValue(TNumEdit* edit, int32_t value) {
    // With signals blocked EditChange does not run, so callers that change the ends call
    // ShowShaftRange themselves. The block ends when the function returns.
    const QSignalBlocker block(edit);
    edit->SetValue(value);
}

// Changes the button's look only. ToolState is not touched, so the caller has to set it to match.
void SetPressed(QToolButton* button, bool down) {
    const QSignalBlocker block(button);
    button->setChecked(down);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TTextureDesignForm::TTextureDesignForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      owner_(owner) {
    setObjectName(QStringLiteral("TextureDesignForm"));
    // The texts must be loaded before BuildControls, which labels the controls from this table.
    DesignerTexts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("TextureDesign"));
    // The font first, so that the tools are measured in it.
    ApplyFormFont(this);
    BuildControls();
    setWindowTitle(TextOr(DesignerTexts, 0, QStringLiteral("Weave Designer")));
    resize(758, 588);
    // This limit also bounds the size that ReadPlace restores, because Qt keeps a resize within
    // the maximum size.
    setMaximumSize(950, 836);
}

// Stores the window's place while the window still exists, then hides the library browser if it is
// the active tool.
TTextureDesignForm::~TTextureDesignForm() {
    WritePlace();
    if (ToolState == 6 && FramePlugIns().WeaveLibraryShow)
        FramePlugIns().WeaveLibraryShow(this, false);
    // Covers a deletion that does not come through CloseTextureDesignMode. The test keeps a form
    // that is not the current one from clearing the pointer to another.
    if (TextureDesignForm == this) TextureDesignForm = nullptr;
}

// Creates the tools' column on the left and the client area on the right, and connects the signals
// last, when every widget the handlers use exists.
void TTextureDesignForm::BuildControls() {
    const TStringTable& t = DesignerTexts;
    const TStringTable& c = CommonTable();
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(4);

    auto* tools = new QWidget(this);
    tools->setFixedWidth(kToolPanelWidth);
    auto* column = new QVBoxLayout(tools);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    top->addWidget(tools);

    // Mode and sizes.
    rgMode = new QGroupBox(TextOr(t, 2, QStringLiteral("Mode")), tools);
    auto* modeRow = new QHBoxLayout(rgMode);
    rgModeNormal = new QRadioButton(TextOr(t, 33, QStringLiteral("Normal")), rgMode);
    rgModeDetail = new QRadioButton(TextOr(t, 3, QStringLiteral("Detail")), rgMode);
    rgModeNormal->setChecked(true);
    modeRow->addWidget(rgModeNormal);
    modeRow->addWidget(rgModeDetail);
    modeRow->addStretch(1);
    column->addWidget(rgMode);

    auto* sizes = new QGroupBox(TextOr(t, 1, QStringLiteral("Weave")), tools);
    auto* grid = new QGridLayout(sizes);
    grid->setContentsMargins(4, 4, 4, 4);
    EditCol = SizeEdit(sizes, 999);
    EditRow = SizeEdit(sizes, 999);
    EditShaft = SizeEdit(sizes, 20);
    EditShaft->setEnabled(false);
    ShaftLabel = new QLabel(sizes);
    // Needs EditCol, EditShaft and ShaftLabel, so it comes after all three. It replaces the limit
    // of 20 given to EditShaft by one that follows the ends.
    ShowShaftRange();
    grid->addWidget(new QLabel(TextOr(t, 4, QStringLiteral("Ends")), sizes), 0, 0);
    grid->addWidget(EditCol, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("(2 - 999)"), sizes), 0, 2);
    grid->addWidget(new QLabel(TextOr(t, 5, QStringLiteral("Picks")), sizes), 1, 0);
    grid->addWidget(EditRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("(2 - 999)"), sizes), 1, 2);
    grid->addWidget(new QLabel(TextOr(t, 6, QStringLiteral("Shafts")), sizes), 2, 0);
    grid->addWidget(EditShaft, 2, 1);
    grid->addWidget(ShaftLabel, 2, 2);
    rzbtnRun = new QPushButton(TextOr(c, 26, QStringLiteral("Apply")), sizes);
    rzbtnCancel = new QPushButton(TextOr(c, 8, QStringLiteral("Cancel")), sizes);
    // Both stay off until a size is edited or a mode is clicked, since before that there is
    // nothing to apply or take back.
    rzbtnRun->setEnabled(false);
    rzbtnCancel->setEnabled(false);
    grid->addWidget(rzbtnRun, 3, 0, 1, 2);
    grid->addWidget(rzbtnCancel, 3, 2);
    column->addWidget(sizes);

    // Zoom and position.
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(TextOr(c, 2, QStringLiteral("Zoom")), tools));
    sbZoomOut = ToolButton(tools, QStringLiteral("-"));
    ZoomText = new QLabel(QStringLiteral("5"), tools);
    ZoomText->setAlignment(Qt::AlignCenter);
    ZoomText->setMinimumWidth(20);
    sbZoomIn = ToolButton(tools, QStringLiteral("+"));
    sbZoomOut->setMinimumWidth(24);
    sbZoomIn->setMinimumWidth(24);
    // ToolButton gave the buttons their signs as hints too; a hint that only repeats the sign is
    // removed.
    sbZoomOut->setToolTip(QString());
    sbZoomIn->setToolTip(QString());
    zoomRow->addWidget(sbZoomOut);
    zoomRow->addWidget(ZoomText);
    zoomRow->addWidget(sbZoomIn);
    TextX = new QLabel(QStringLiteral("0"), tools);
    TextY = new QLabel(QStringLiteral("0"), tools);
    zoomRow->addWidget(new QLabel(TextOr(c, 34, QStringLiteral("Position")), tools));
    zoomRow->addWidget(TextX);
    zoomRow->addWidget(TextY);
    column->addLayout(zoomRow);

    // Sketch: draw functions, library, print, generator.
    auto* sketch = new QGroupBox(TextOr(t, 8, QStringLiteral("Sketch")), tools);
    auto* sketchGrid = new QGridLayout(sketch);
    sketchGrid->setContentsMargins(3, 3, 3, 3);
    sbDrawDot = ToolButton(sketch, TextOr(t, 9, QStringLiteral("Dot")), true);
    sbDrawCLine = ToolButton(sketch, TextOr(c, 69, QStringLiteral("Continuous line")), true);
    sbDrawSLine = ToolButton(sketch, TextOr(c, 70, QStringLiteral("Straight line")), true);
    // The ids 0, 1 and 2 reach sbDrawFunctionClick and become DrawFunction: dot, continuous line
    // and straight line.
    auto* drawGroup = new QButtonGroup(this);
    drawGroup->setExclusive(true);
    drawGroup->addButton(sbDrawDot, 0);
    drawGroup->addButton(sbDrawCLine, 1);
    drawGroup->addButton(sbDrawSLine, 2);
    sbDrawDot->setChecked(true);
    // Shows the current draw value: SetDrawValue paints its background black for 1 and white for
    // 0.
    BlackShape = new QLabel(sketch);
    BlackShape->setFixedSize(22, 22);
    BlackShape->setFrameShape(QFrame::Box);
    BlackShape->setAutoFillBackground(true);
    sbReadSave = ToolButton(sketch, TextOr(t, 10, QStringLiteral("Weave Library")));
    sbPrint = ToolButton(sketch, TextOr(c, 27, QStringLiteral("Print")));
    sbCommon = ToolButton(sketch, TextOr(t, 34, QStringLiteral("Weave Generator")));
    sketchGrid->addWidget(sbDrawDot, 0, 0);
    sketchGrid->addWidget(sbDrawCLine, 0, 1);
    sketchGrid->addWidget(sbDrawSLine, 0, 2);
    sketchGrid->addWidget(BlackShape, 0, 3);
    sketchGrid->addWidget(sbReadSave, 1, 0);
    sketchGrid->addWidget(sbPrint, 1, 1);
    sketchGrid->addWidget(sbCommon, 1, 2);
    column->addWidget(sketch);

    // The selection window and its functions.
    auto* window = new QGroupBox(TextOr(c, 49, QStringLiteral("Window")), tools);
    auto* windowGrid = new QGridLayout(window);
    windowGrid->setContentsMargins(3, 3, 3, 3);
    sbWinOn = ToolButton(window, TextOr(t, 12, QStringLiteral("Selection window")), true);
    sbClear = ToolButton(window, TextOr(c, 22, QStringLiteral("Clear")));
    sbMove = ToolButton(window, TextOr(c, 64, QStringLiteral("Move")), true);
    sbCopy = ToolButton(window, TextOr(c, 63, QStringLiteral("Copy")), true);
    sbRepeat = ToolButton(window, TextOr(c, 32, QStringLiteral("Repeat")), true);
    sbFill = ToolButton(window, TextOr(c, 71, QStringLiteral("Fill")), true);
    // These work on the cells of a selection window, so SetWindowFunctions enables them once there
    // is one.
    for (QToolButton* b : {sbMove, sbCopy, sbRepeat, sbFill})
        b->setEnabled(false);
    windowGrid->addWidget(sbWinOn, 0, 0);
    windowGrid->addWidget(sbClear, 0, 1);
    windowGrid->addWidget(sbMove, 1, 0);
    windowGrid->addWidget(sbCopy, 1, 1);
    windowGrid->addWidget(sbRepeat, 1, 2);
    windowGrid->addWidget(sbFill, 1, 3);
    column->addWidget(window);

    // Views, colour and shafts.
    auto* preview = new QGroupBox(TextOr(t, 14, QStringLiteral("View")), tools);
    auto* previewGrid = new QGridLayout(preview);
    previewGrid->setContentsMargins(3, 3, 3, 3);
    sbDesign = ToolButton(preview, TextOr(t, 16, QStringLiteral("Design View")), true);
    sbSpread = ToolButton(preview, TextOr(t, 17, QStringLiteral("Spread View")), true);
    // A button group is exclusive unless told otherwise, so choosing one view releases the other.
    auto* viewGroup = new QButtonGroup(this);
    viewGroup->addButton(sbDesign);
    viewGroup->addButton(sbSpread);
    sbDesign->setChecked(true);
    sbReverse = ToolButton(preview, TextOr(t, 15, QStringLiteral("Color Reverse")));
    sbMinShaft = ToolButton(preview, TextOr(t, 18, QStringLiteral("Shaft Minimize")));
    sbMinShaft->setEnabled(false);
    previewGrid->addWidget(sbDesign, 0, 0);
    previewGrid->addWidget(sbSpread, 0, 1);
    previewGrid->addWidget(sbReverse, 1, 0);
    previewGrid->addWidget(sbMinShaft, 1, 1);
    column->addWidget(preview);

    // Transforms.
    auto* rotate = new QGroupBox(TextOr(t, 19, QStringLiteral("Rotate")), tools);
    auto* rotateGrid = new QGridLayout(rotate);
    rotateGrid->setContentsMargins(3, 3, 3, 3);
    sbUpdown = ToolButton(rotate, TextOr(c, 66, QStringLiteral("Flip up and down")));
    sbMirror = ToolButton(rotate, TextOr(c, 67, QStringLiteral("Mirror left and right")));
    sbRotateL = ToolButton(rotate, TextOr(t, 20, QStringLiteral("Rotate left")));
    sbRotateR = ToolButton(rotate, TextOr(t, 21, QStringLiteral("Rotate right")));
    rotateGrid->addWidget(sbUpdown, 0, 0);
    rotateGrid->addWidget(sbMirror, 0, 1);
    rotateGrid->addWidget(sbRotateL, 1, 0);
    rotateGrid->addWidget(sbRotateR, 1, 1);
    column->addWidget(rotate);

    auto* shift = new QGroupBox(TextOr(t, 32, QStringLiteral("Shift")), tools);
    auto* shiftGrid = new QGridLayout(shift);
    shiftGrid->setContentsMargins(3, 3, 3, 3);
    sbShiftU = ToolButton(shift, TextOr(t, 23, QStringLiteral("Shift up")));
    sbShiftD = ToolButton(shift, TextOr(t, 26, QStringLiteral("Shift down")));
    sbShiftL = ToolButton(shift, TextOr(t, 24, QStringLiteral("Shift left")));
    sbShiftR = ToolButton(shift, TextOr(t, 25, QStringLiteral("Shift right")));
    shiftGrid->addWidget(sbShiftU, 0, 0);
    shiftGrid->addWidget(sbShiftD, 0, 1);
    shiftGrid->addWidget(sbShiftL, 0, 2);
    shiftGrid->addWidget(sbShiftR, 0, 3);
    column->addWidget(shift);
    column->addStretch(1);
    // The tools' faces are their hints in the program's language: the
    // column widens to show them whole.
    tools->setFixedWidth(std::max(kToolPanelWidth, tools->sizeHint().width()));

    // The client area: the normal panel and the detail scroll box over each
    // other; the one in front is shown.
    ClientArea = new QWidget(this);
    // The client area has no layout for its two children; the filter sees its resize events and
    // fits the visible one to it.
    ClientArea->installEventFilter(this);
    top->addWidget(ClientArea, 1);
    NormalPanel = new QWidget(ClientArea);
    Ruler = new TPRuler2D(NormalPanel);
    Ruler->SetCoordinateSystem(csBottomLeft);
    Ruler->SetThick(kRulerThickness);
    Ruler->SetZoom(16.0);
    // The rulers count ends and picks.
    Ruler->SetDotLabels(TDotLabels::Count);
    Image = new TDesignerView(NormalPanel);
    // Only this view tiles its grid. The detail views show theirs once, with the grey colour
    // beyond it.
    Image->View.Repeat = true;
    // The view keeps a pointer to the member, not a copy. Assigning a new grid to Weave therefore
    // shows at the next repaint without another SetGrid, but a changed size still needs
    // UpdateScrollBars.
    Image->SetGrid(&Weave);
    ScrollBarV = new QScrollBar(Qt::Vertical, NormalPanel);
    ScrollBarH = new QScrollBar(Qt::Horizontal, NormalPanel);
    ScrollBarH->setEnabled(false);
    ScrollBarV->setEnabled(false);

    DetailScrollBox = new QScrollArea(ClientArea);
    // LayoutDetail gives the panel its size, so the scroll area must not stretch it.
    DetailScrollBox->setWidgetResizable(false);
    DetailScrollBox->setBackgroundRole(QPalette::Mid);
    // Created without a parent because setWidget below takes ownership of it.
    DetailPanel = new QWidget;
    DetailPanel->setAutoFillBackground(true);
    QPalette silver = DetailPanel->palette();
    // The same grey that the views paint beyond their grids and that LayoutDetail gives the corner
    // picture, so the three blend together.
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    DetailPanel->setPalette(silver);
    DetailScrollBox->setWidget(DetailPanel);
    CenterImage = new TDesignerView(DetailPanel);
    LiftImage = new TDesignerView(DetailPanel);
    DrawImage = new TDesignerView(DetailPanel);
    CenterImage->SetGrid(&DetailWeave);
    LiftImage->SetGrid(&LiftPlan);
    DrawImage->SetGrid(&Threading);
    for (TDesignerView* v : {CenterImage, LiftImage, DrawImage})
        v->SetZoom(kDetailZoom);
    LineImage = new QLabel(DetailPanel);
    auto ruler = [this](TROrientations orientation) {
        auto* r = new TRuler(DetailPanel);
        r->SetOrientations(orientation);
        r->SetZoom(double(kDetailZoom));
        r->SetDotLabels(TDotLabels::Count);
        return r;
    };
    CRulerH = ruler(soRHori);
    LRulerH = ruler(soRHori);
    CRulerV = ruler(soBVert);
    DRulerV = ruler(soBVert);
    CScrollBarH = new QScrollBar(Qt::Horizontal, DetailPanel);
    CScrollBarV = new QScrollBar(Qt::Vertical, DetailPanel);
    LScrollBarH = new QScrollBar(Qt::Horizontal, DetailPanel);
    DScrollBarV = new QScrollBar(Qt::Vertical, DetailPanel);
    for (QScrollBar* b : {CScrollBarH, CScrollBarV, LScrollBarH, DScrollBarV})
        b->setEnabled(false);
    DetailScrollBox->hide();
    // The filter on the views redirects the wheel to the scroll bar that belongs to each of them.
    for (TDesignerView* v : {Image, CenterImage, LiftImage, DrawImage})
        v->installEventFilter(this);

    Timer = new QTimer(this);
    // InitForm starts the timer. Each tick moves the dashes of the selection outline by one.
    Timer->setInterval(1000);

    // ---- wiring
    connect(rgModeNormal, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    connect(rgModeDetail, &QRadioButton::clicked, this, [this] { rgModeClick(); });
    // All three edits share the handlers; the captured pointer tells EditChange and EditKeyDown
    // which one sent the signal.
    for (TNumEdit* e : {EditCol, EditRow, EditShaft}) {
        connect(e, &TNumEdit::OnChange, this, [this, e] { EditChange(e); });
        connect(e, &TNumEdit::OnKeyDown, this,
                [this, e](int& key, Qt::KeyboardModifiers) { EditKeyDown(e, key); });
    }
    connect(rzbtnRun, &QPushButton::clicked, this, [this] { rzbtnRunClick(); });
    connect(rzbtnCancel, &QPushButton::clicked, this, [this] { rzbtnCancelClick(); });
    connect(sbZoomIn, &QToolButton::clicked, this, [this] { sbZoomClick(true); });
    connect(sbZoomOut, &QToolButton::clicked, this, [this] { sbZoomClick(false); });
    connect(drawGroup, &QButtonGroup::idClicked, this, [this](int id) { sbDrawFunctionClick(id); });
    connect(sbReadSave, &QToolButton::clicked, this, [this] { sbReadSaveClick(); });
    connect(sbPrint, &QToolButton::clicked, this, [this] { sbPrintClick(); });
    connect(sbCommon, &QToolButton::clicked, this, [this] { sbCommonClick(); });
    connect(sbWinOn, &QToolButton::clicked, this, [this] { sbWinOnClick(); });
    connect(sbClear, &QToolButton::clicked, this, [this] { sbClearClick(); });
    for (QToolButton* b : {sbMove, sbCopy, sbRepeat, sbFill})
        connect(b, &QToolButton::clicked, this, [this, b] { FunctionClick(b); });
    connect(sbDesign, &QToolButton::clicked, this, [this] { sbDesignClick(); });
    connect(sbSpread, &QToolButton::clicked, this, [this] { sbSpreadClick(); });
    connect(sbReverse, &QToolButton::clicked, this, [this] { sbReverseClick(); });
    connect(sbMinShaft, &QToolButton::clicked, this, [this] { sbMinShaftClick(); });
    // Each button carries its transform number, so one handler serves all eight.
    const std::pair<QToolButton*, int> transforms[] = {
        {sbUpdown, wtUpDown}, {sbMirror, wtMirror}, {sbRotateL, wtRotateL}, {sbRotateR, wtRotateR},
        {sbShiftU, wtShiftU}, {sbShiftD, wtShiftD}, {sbShiftL, wtShiftL},   {sbShiftR, wtShiftR}};
    for (const auto& [button, transform] : transforms)
        connect(button, &QToolButton::clicked, this, [this, t = transform] { Transform(t); });
    connect(ScrollBarH, &QScrollBar::valueChanged, this, [this] { ScrollBarHScroll(); });
    connect(ScrollBarV, &QScrollBar::valueChanged, this, [this] { ScrollBarVScroll(); });
    // Weave and threading have the same ends as columns, so one bar moves both, together with the
    // ruler above the weave.
    connect(CScrollBarH, &QScrollBar::valueChanged, this, [this](int p) {
        CRulerH->SetStart(p);
        CenterImage->SetFirstColumn(p);
        DrawImage->SetFirstColumn(p);
    });
    connect(CScrollBarV, &QScrollBar::valueChanged, this, [this](int p) {
        // A vertical bar has 0 at its top, while the views count rows up from the first pick. With
        // a maximum of 12, position 12 gives row 0 and position 0 gives row 12.
        const int v = CScrollBarV->maximum() - p;
        CRulerV->SetStart(v);
        CenterImage->SetFirstRowFromBottom(v);
        // The lifting plan has the same picks as rows as the weave and must scroll with it.
        LiftImage->SetFirstRowFromBottom(v);
    });
    // The plan's columns are shafts, which no other view has as columns, so this bar moves only
    // the plan and its ruler.
    connect(LScrollBarH, &QScrollBar::valueChanged, this, [this](int p) {
        LiftImage->SetFirstColumn(p);
        LRulerH->SetStart(p);
    });
    // The threading's rows are shafts and scroll on their own; the position is turned round as for
    // the picks.
    connect(DScrollBarV, &QScrollBar::valueChanged, this, [this](int p) {
        const int v = DScrollBarV->maximum() - p;
        DrawImage->SetFirstRowFromBottom(v);
        DRulerV->SetStart(v);
    });
    connect(Image, &TDesignerView::CellMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                ImageMouseDown(b, x, y);
            });
    connect(
        Image, &TDesignerView::CellMouseMove, this,
        [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { ImageMouseMove(x, y); });
    connect(Image, &TDesignerView::CellMouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { ImageMouseUp(x, y); });
    connect(DrawImage, &TDesignerView::CellMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                DrawImageMouseDown(b, x, y);
            });
    // Moving over the threading only shows the position, because a mark is set by a single press
    // and not by dragging.
    connect(DrawImage, &TDesignerView::CellMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                ShowPosition(x, y, Threading.Height);
            });
    connect(LiftImage, &TDesignerView::CellMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                LiftImageMouseDown(b, x, y);
            });
    connect(LiftImage, &TDesignerView::CellMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                LiftImageMouseMove(x, y);
            });
    connect(
        LiftImage, &TDesignerView::CellMouseUp, this,
        [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { LiftImageMouseUp(x, y); });
    // Leaving the plan ends dot drawing and takes a stretched line out of the plan.
    connect(LiftImage, &TDesignerView::MouseLeave, this, [this] { LiftImageMouseLeave(); });
    connect(CenterImage, &TDesignerView::CellMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                CenterImageMouseDown(b, x, y);
            });
    connect(CenterImage, &TDesignerView::CellMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                CenterImageMouseMove(x, y);
            });
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

// Restores size and place relative to the owner's client area. Stored values are checked against
// that area in the order size, then position, because shrinking the size also moves the window to
// the edge.
void TTextureDesignForm::ReadPlace() {
    const QRect client = owner_ ? QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size())
                                : QRect(QPoint(0, 0), QSize(1280, 900));
    TIniFile ini(ModuleConfigDir + QStringLiteral("/Main.ini"));
    // The defaults leave 210 pixels free on the right and centre the window in height. For a
    // client area of 1280 x 900 that gives a left of 302 and a top of 140.
    int left =
        ini.ReadInteger(kPlaceSection, QStringLiteral("FormLeft"), client.width() - 210 - 768);
    int top =
        ini.ReadInteger(kPlaceSection, QStringLiteral("FormTop"), (client.height() - 620) / 2);
    int height = ini.ReadInteger(kPlaceSection, QStringLiteral("FormHeight"), 620);
    int width = ini.ReadInteger(kPlaceSection, QStringLiteral("FormWidth"), 768);
    // Sizes from the file that no window can have take the defaults.
    if (width < 200 || width > 4 * client.width()) width = 768;
    if (height < 200 || height > 4 * client.height()) height = 620;
    // A window too wide for the area without its right 210 pixels is narrowed and put at the left
    // edge. For a client width of 900 the default 768 becomes 690; below 610 the width stays at
    // 400.
    if (client.width() - 210 < width) {
        width = std::max(400, client.width() - 210);
        left = 0;
    }
    if (client.height() < height) {
        height = client.height();
        top = 0;
    }
    // Keeps the top-left corner at least 100 pixels inside the right and lower edges, so that the
    // window can still be reached after the owner has shrunk.
    left = std::clamp(left, 0, std::max(0, client.width() - 100));
    top = std::clamp(top, 0, std::max(0, client.height() - 100));
    resize(width, height);
    PlaceWindow(this, client.topLeft() + QPoint(left, top));
}

// The counterpart of ReadPlace: the position is stored as an offset from the owner's client
// origin. Without an owner there is nothing to measure from, and nothing is written.
void TTextureDesignForm::WritePlace() {
    if (!owner_) return;
    TIniFile ini(ModuleConfigDir + QStringLiteral("/Main.ini"));
    const QPoint at = pos() - owner_->mapToGlobal(QPoint(0, 0));
    // A window moved partly beyond the owner's left or top edge comes back at 10.
    ini.WriteInteger(kPlaceSection, QStringLiteral("FormLeft"), at.x() < 0 ? 10 : at.x());
    ini.WriteInteger(kPlaceSection, QStringLiteral("FormTop"), at.y() < 0 ? 10 : at.y());
    ini.WriteInteger(kPlaceSection, QStringLiteral("FormHeight"), height());
    ini.WriteInteger(kPlaceSection, QStringLiteral("FormWidth"), width());
}

// Puts the designer into its starting state: an empty 20 x 20 weave in normal mode with the dot
// tool. Grids and zoom are set before ViewNormalPanel, which works out the scroll ranges from
// them.
void TTextureDesignForm::InitForm() {
    ReadPlace();
    Weave = TWeaveGrid(20, 20);
    DetailWeave = TWeaveGrid(20, 20);
    LiftPlan = TWeaveGrid(20, 20);
    Threading = TWeaveGrid(20, 20);
    // Empty copies match the size of no real grid, so the size tests before a restore refuse them
    // until a tool has filled them.
    TempBitmap = TWeaveGrid();
    BaseBitmap = TWeaveGrid();
    WindowRect = {};
    Image->SetZoom(16);
    Ruler->SetZoom(16.0);
    ZoomLevel = 5;
    DrawFunction = 0;
    ToolState = 0;
    DrawValue = 0;
    FunctionPreview = 0;
    LinePreview = 0;
    BandShown = 0;
    CurrentMode = 0;
    EditShaft->setEnabled(false);
    sbMinShaft->setEnabled(false);
    Undo = std::make_unique<TUndo>(kTextureDesignerUndoOwner);
    // Cleared only while a selection band is being stretched.
    UndoKeysEnabled = 1;
    // The right button stands for value 0, so this also paints the colour sample white.
    SetDrawValue(Qt::RightButton);
    ViewNormalPanel();
    EnableRotate(true);
    Timer->start();
}

// ---------------------------------------------------------------------------
// State

int32_t TTextureDesignForm::EditValue(const TNumEdit* edit) const {
    // The value is limited before it is narrowed to 32 bits. The callers then refuse anything
    // below their own least size, which the lower limit of -1 falls under.
    return int32_t(std::clamp<int64_t>(edit->GetIntValue(), -1, 100000));
}

// The upper limit is the number of ends, held between the designer's least and greatest shaft
// counts. Call it after each change of EditCol, also after one made through ShowValue.
void TTextureDesignForm::ShowShaftRange() {
    const int32_t most = std::clamp(EditValue(EditCol), kMinDetailShafts, kMaxDetailShafts);
    EditShaft->SetMin(kMinDetailShafts);
    EditShaft->SetMax(most);
    ShaftLabel->setText(QStringLiteral("(%1 - %2)").arg(kMinDetailShafts).arg(most));
}

// Passes the selection window to the view before the repaint; a change of WindowRect is not seen
// until this runs. Right and Bottom lie one past the last cell, so width and height are handed
// over.
void TTextureDesignForm::RepaintImage() {
    Image->View.Window = HasWindow() ? QRect(WindowRect.Left, WindowRect.Top, WindowRect.Width(),
                                             WindowRect.Height())
                                     : QRect();
    Image->update();
}

// Positions are shown counted from 1, with the picks counted from the bottom. In a grid 20 high,
// row 19 shows as 1 and row 0 as 20.
void TTextureDesignForm::ShowPosition(int x, int y, int height) {
    TextX->setText(QString::number(x + 1));
    TextY->setText(QString::number(height - y));
}

// The left button draws black and the right one white. Any other button keeps the value of the
// last press.
void TTextureDesignForm::SetDrawValue(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        DrawValue = 1;
    else if (button == Qt::RightButton)
        DrawValue = 0;
    QPalette p = BlackShape->palette();
    p.setColor(QPalette::Window, DrawValue ? Qt::black : Qt::white);
    BlackShape->setPalette(p);
}

// Releases only the faces of the buttons; the caller resets ToolState.
void TTextureDesignForm::ReleaseFunctionButtons() {
    for (QToolButton* b : {sbMove, sbCopy, sbFill, sbRepeat})
        SetPressed(b, false);
}

// Takes a stretched line out of the grid and forgets its start point, whichever line tool drew it.
// FinishLine differs: it leaves a straight line as it is drawn.
void TTextureDesignForm::DropPendingLine() {
    if (LinePreview) {
        TWeaveGrid& target = CurrentMode == 1 ? LiftPlan : Weave;
        // TempBitmap also serves as the piece to paste for the window and library tools, so it
        // goes back only when its size is that of the grid.
        if (TempBitmap.Width == target.Width && TempBitmap.Height == target.Height)
            target = TempBitmap;
        RepaintImage();
        RepaintDetailImages();
    }
    StartSet = 0;
    LinePreview = 0;
}

// Ends a preview or a half-drawn selection band. If neither is shown it does nothing, and
// ToolState keeps its value, which sbReadSaveClick relies on to see an open library.
void TTextureDesignForm::CancelFunction() {
    if (FunctionPreview) {
        if (CurrentMode == 1) {
            if (BaseBitmap.Width == DetailWeave.Width && BaseBitmap.Height == DetailWeave.Height)
                DetailWeave = BaseBitmap;
            // A merge preview changed only the weave, but threading and plan must fit it again.
            // They are cleared and then derived from the restored weave.
            ClearImage(LiftPlan);
            ClearImage(Threading);
            SetDetailImage();
            RepaintDetailImages();
        } else if (BaseBitmap.Width == Weave.Width && BaseBitmap.Height == Weave.Height) {
            Weave = BaseBitmap;
        }
        RepaintImage();
        // The library browser has to be told that it is closed; the other tools only have a
        // pressed button to release.
        if (ToolState == 6)
            LibraryClosed();
        else
            ReleaseFunctionButtons();
        ToolState = 0;
        FunctionPreview = 0;
    } else if (BandShown) {
        // Draws the band a second time, which removes it. StartPoint and EndPoint must still be
        // those it was drawn with.
        WorkAreaDraw();
        BandShown = 0;
        ToolState = 0;
        StartSet = 0;
        // WindowMouseDown switched the keys off at the first corner.
        UndoKeysEnabled = 1;
        SetPressed(sbWinOn, HasWindow());
        RepaintImage();
    }
}

// Ends line drawing before another action. Of a continuous line the segment still following the
// mouse is dropped, while the segments already clicked are part of TempBitmap and stay.
void TTextureDesignForm::FinishLine() {
    if (LinePreview) {
        TWeaveGrid& target = CurrentMode == 1 ? LiftPlan : Weave;
        if (DrawFunction == 1 && StartSet && TempBitmap.Width == target.Width &&
            TempBitmap.Height == target.Height)
            target = TempBitmap;
    }
    StartSet = 0;
    LinePreview = 0;
    if (CurrentMode == 1)
        RepaintDetailImages();
    else
        RepaintImage();
}

// Called with true only when WindowRect holds cells. It enables the four window functions and
// colours the selection button green.
void TTextureDesignForm::SetWindowFunctions(bool on) {
    for (QToolButton* b : {sbMove, sbCopy, sbRepeat, sbFill})
        b->setEnabled(on);
    // Only the enabled look changes colour: disabled in detail mode, the
    // button must still look disabled.
    QPalette p = sbWinOn->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::ButtonText, on ? QColor(0, 0x80, 0) : QColor(Qt::black));
    sbWinOn->setPalette(p);
    // A quarter turn needs a square. Without a window the whole weave decides, and the callers
    // that remove the window make that test themselves.
    if (on) EnableRotate(WindowRect.Width() == WindowRect.Height());
}

// The turns exist only in normal mode, so a true from the caller has no effect in detail mode.
// CurrentMode must be up to date before the call.
void TTextureDesignForm::EnableRotate(bool on) {
    sbRotateL->setEnabled(on && CurrentMode == 0);
    sbRotateR->setEnabled(on && CurrentMode == 0);
}

// Fits both bars to the zoom, the weave's size and the view's size. The bars' signals are blocked,
// so views and rulers are set here directly. The horizontal position is kept where the new range
// allows it; the vertical one returns to the first pick.
void TTextureDesignForm::UpdateScrollBars() {
    const int32_t z = Image->View.Zoom;
    const int32_t vw = Image->width(), vh = Image->height();
    const QSignalBlocker bh(ScrollBarH), bv(ScrollBarV);
    if (vw < z * Weave.Width) {
        ScrollBarH->setEnabled(true);
        // The extra step brings the last end fully into view. At zoom 16, 100 ends need 1600
        // pixels; a view of 500 leaves 1100, which is 68 whole cells, so the range ends at 69.
        // From column 69 the view shows 31 whole cells, up to column 99.
        ScrollBarH->setRange(0, (z * Weave.Width - vw) / z + 1);
        ScrollBarH->setPageStep(std::max(1, vw / z));
        Image->SetFirstColumn(ScrollBarH->value());
    } else {
        ScrollBarH->setRange(0, 0);
        ScrollBarH->setValue(0);
        Image->SetFirstColumn(0);
        ScrollBarH->setEnabled(false);
    }
    Ruler->SetStartX(Image->View.FirstColumn);
    if (vh < z * Weave.Height) {
        ScrollBarV->setEnabled(true);
        const int max = (z * Weave.Height - vh) / z + 1;
        ScrollBarV->setRange(0, max);
        ScrollBarV->setPageStep(std::max(1, vh / z));
        // The bar's maximum is its lower end and stands for row 0, the first pick.
        ScrollBarV->setValue(max);
        Image->SetFirstRowFromBottom(0);
    } else {
        ScrollBarV->setRange(0, 0);
        ScrollBarV->setValue(0);
        Image->SetFirstRowFromBottom(0);
        ScrollBarV->setEnabled(false);
    }
    Ruler->SetStartY(Image->View.FirstRowFromBottom);
}

void TTextureDesignForm::ScrollBarHScroll() {
    Image->SetFirstColumn(ScrollBarH->value());
    Ruler->SetStartX(Image->View.FirstColumn);
}

void TTextureDesignForm::ScrollBarVScroll() {
    // The bar counts from the top and the view from the bottom, so the value is turned round, as
    // for the detail bars.
    Image->SetFirstRowFromBottom(ScrollBarV->maximum() - ScrollBarV->value());
    Ruler->SetStartY(Image->View.FirstRowFromBottom);
}

// With a selection window only its cells are cleared, cut to the grid; without one the whole grid
// is. Applying detail mode empties the window, so there the whole grid is cleared.
void TTextureDesignForm::ClearImage(TWeaveGrid& grid) {
    if (HasWindow()) {
        for (int32_t y = std::max(0, WindowRect.Top); y < std::min(grid.Height, WindowRect.Bottom);
             ++y)
            for (int32_t x = std::max(0, WindowRect.Left);
                 x < std::min(grid.Width, WindowRect.Right); ++x)
                grid.At(x, y) = 0;
    } else {
        std::fill(grid.Cells.begin(), grid.Cells.end(), uint8_t(0));
    }
}

// Reached by the user's changes only, since ShowValue blocks the signal. Nothing is resized here;
// that waits for Apply or Enter.
void TTextureDesignForm::EditChange(TNumEdit* edit) {
    if (edit->GetValue() > 0) {
        rzbtnRun->setEnabled(true);
        rzbtnCancel->setEnabled(true);
    }
    if (edit == EditCol) ShowShaftRange();
}

// Choosing a mode only prepares the change. CurrentMode and the panels stay as they are until
// CommitSettings, and Cancel can take the choice back.
void TTextureDesignForm::rgModeClick() {
    // A record belongs to the mode it was saved in, kind 0 for normal and 1 to 3 for detail, so
    // the lists are emptied here. Clicking the mode that is already chosen empties them too.
    ClearUndoLists();
    CancelFunction();
    const bool detail = rgModeDetail->isChecked();
    EditShaft->setEnabled(detail);
    sbCommon->setEnabled(!detail);
    rzbtnRun->setEnabled(true);
    rzbtnCancel->setEnabled(true);
    FinishLine();
}

// A preview is cancelled first, so that it is not copied into the resized grids. If the sizes are
// refused, the buttons stay enabled and the mode stays as it was.
void TTextureDesignForm::CommitSettings() {
    CancelFunction();
    if (!ApplySettings()) return;
    CurrentMode = rgModeDetail->isChecked() ? 1 : 0;
    rzbtnRun->setEnabled(false);
    rzbtnCancel->setEnabled(false);
    rgMode->setFocus();
    // The library hears of it because size and mode decide how its weaves are read in.
    if (FramePlugIns().WeaveLibraryOwnerChanged) FramePlugIns().WeaveLibraryOwnerChanged();
}

// Rebuilds the grids for the chosen mode and sizes. Until the end of each branch CurrentMode still
// holds the mode being left, which tells where the cells come from.
bool TTextureDesignForm::ApplySettings() {
    const int32_t ends = EditValue(EditCol), picks = EditValue(EditRow);
    int32_t shafts = EditValue(EditShaft);
    if (ends < 1 || picks < 1 || shafts < 1) return false;
    if (rgModeDetail->isChecked()) {
        ViewDetailScrollBox();
        DetailScrollBox->setVisible(true);
        NormalPanel->setVisible(false);
        WindowRect = {};
        SetWindowFunctions(false);
        // Shafts beyond the number of ends are cut off, in the edit as well, because
        // SetLocateImage reads the edit again.
        if (shafts > ends) {
            ShowValue(EditShaft, ends);
            shafts = ends;
        }
        // Coming from normal mode, the weave is copied in and the threading and the lifting plan
        // are derived from it.
        if (CurrentMode == 0) {
            SetLocateImage();
            SetCenterImage(Weave);
            SetDetailImage();
        } else {
            // Staying in detail mode, threading and plan are the source. They are set aside
            // because SetLocateImage replaces the grids with empty ones, then put back, and the
            // weave is computed from them.
            KeepDetailCopies();
            SetLocateImage();
            RestoreDetailCopies();
            CenterImageChange();
        }
        RepaintDetailImages();
        // The mode changes after this; the tools follow the new one.
        CurrentMode = 1;
        EnableNormalTools(false);
    } else {
        NormalPanel->setVisible(true);
        DetailScrollBox->setVisible(false);
        ViewNormalPanel();
        WindowRect = {};
        SetWindowFunctions(false);
        // Must run before CurrentMode is set, since it picks DetailWeave or Weave as its source by
        // the mode being left.
        SetNormalImage();
        CurrentMode = 0;
        RepaintImage();
        // ViewNormalPanel has set the bars for the old weave; the new size and zoom need them set
        // again.
        UpdateScrollBars();
        // This enables the turn buttons whatever the shape, so EnableRotate has to follow.
        EnableNormalTools(true);
        EnableRotate(ends == picks);
    }
    return true;
}

void TTextureDesignForm::sbZoomClick(bool zoomIn) {
    CancelFunction();
    ZoomLevel = std::clamp(ZoomLevel + (zoomIn ? 1 : -1), 1, 5);
    // The rest of the code takes level 5 as 16 pixels a cell and level 1 as 1 pixel.
    const int32_t p = ZoomFactorOfLevel(ZoomLevel);
    Image->SetZoom(p);
    ZoomText->setText(QString::number(ZoomLevel));
    Ruler->SetZoom(double(p));
    UpdateScrollBars();
    FinishLine();
}

// Shows the weave for editing. In detail mode that means the three views, where the zoom is fixed;
// in normal mode it means the largest zoom.
void TTextureDesignForm::sbDesignClick() {
    SetPressed(sbDesign, true);
    SetPressed(sbSpread, false);
    if (CurrentMode == 1) {
        sbZoomIn->setEnabled(false);
        sbZoomOut->setEnabled(false);
        NormalPanel->setVisible(false);
        DetailScrollBox->setVisible(true);
        DetailScrollBox->raise();
    } else {
        CancelFunction();
        Image->SetZoom(16);
        ZoomText->setText(QStringLiteral("5"));
        ZoomLevel = 5;
        Ruler->SetZoom(16.0);
        UpdateScrollBars();
    }
    FinishLine();
}

// Shows the repeated weave at one pixel a cell. In detail mode the weave is first copied into the
// normal panel, and CurrentMode stays 1, so sbDesignClick can lead back to the three views.
void TTextureDesignForm::sbSpreadClick() {
    SetPressed(sbDesign, false);
    SetPressed(sbSpread, true);
    if (CurrentMode == 1) {
        sbZoomIn->setEnabled(true);
        sbZoomOut->setEnabled(true);
        NormalPanel->setVisible(true);
        NormalPanel->raise();
        ViewNormalPanel();
        // Sets the zoom to 16 as it copies, so the zoom of 1 has to be set after it.
        SetNormalImage();
    } else {
        CancelFunction();
    }
    Image->SetZoom(1);
    ZoomText->setText(QStringLiteral("1"));
    Ruler->SetZoom(1.0);
    ZoomLevel = 1;
    UpdateScrollBars();
    FinishLine();
}

void TTextureDesignForm::sbClearClick() {
    if (CurrentMode == 1) {
        SaveUndo(3);
        ClearImage(DetailWeave);
        ClearImage(LiftPlan);
        std::fill(Threading.Cells.begin(), Threading.Cells.end(), uint8_t(0));
        // Each end gets its mark in the last row, the first shaft, so that no end is left without
        // a shaft.
        if (Threading.Height > 0)
            for (int32_t x = 0; x < Threading.Width; ++x)
                Threading.At(x, Threading.Height - 1) = 1;
        RepaintDetailImages();
    } else {
        // A preview must be out of the weave before SaveUndo copies it.
        CancelFunction();
        SaveUndo(0);
        ClearImage(Weave);
        WindowRect = {};
        SetWindowFunctions(false);
        EnableRotate(Weave.Width == Weave.Height);
        SetPressed(sbWinOn, false);
    }
    FinishLine();
    ToolState = 0;
    StartSet = 0;
}

void TTextureDesignForm::TimerTimer() {
    if (!HasWindow()) return;
    // The phase runs from 0 to 7, the same cycle of 8 that PaintDesignerCells uses for its dash
    // offsets.
    outlinePhase_ = (outlinePhase_ + 1) % 8;
    Image->View.OutlinePhase = outlinePhase_;
    Image->update();
}

// ModeWindowMayClose can refuse the closing. The call to the main window is queued because leaving
// the mode deletes this form, which must not happen while its own event handler is running. An
// owner without that method is passed over.
void TTextureDesignForm::closeEvent(QCloseEvent* event) {
    if (!ModeWindowMayClose(this, owner_, event)) {
        event->ignore();
        return;
    }
    // The main window leaves its mode, which frees the designer.
    if (owner_ && owner_->metaObject()->indexOfMethod("WMLeaveMode()") >= 0)
        QMetaObject::invokeMethod(owner_, "WMLeaveMode", Qt::QueuedConnection);
    event->accept();
}

void TTextureDesignForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The pointers are tested because a resize can arrive before BuildControls has made the
    // panels. In detail mode only the box is fitted; its views keep their arrangement until
    // LayoutDetail runs again.
    if (DetailScrollBox && DetailScrollBox->isVisible())
        ViewDetailScrollBox();
    else if (NormalPanel && NormalPanel->isVisible())
        ViewNormalPanel();
}

// Handles two things: resizing of the client area, to which the visible panel is fitted, and the
// wheel over any of the four views.
bool TTextureDesignForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ClientArea && event->type() == QEvent::Resize) {
        if (DetailScrollBox->isVisible()) ViewDetailScrollBox();
        if (NormalPanel->isVisible()) ViewNormalPanel();
    }
    if (event->type() == QEvent::Wheel) {
        // The wheel over a view moves the view's own scroll bar: across with
        // Shift or a sideways wheel, else up and down.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const bool across = (wheel->modifiers() & Qt::ShiftModifier) ||
                            std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y());
        QScrollBar* bar = nullptr;
        if (watched == Image)
            bar = across ? ScrollBarH : ScrollBarV;
        else if (watched == CenterImage)
            bar = across ? CScrollBarH : CScrollBarV;
        else if (watched == LiftImage)
            bar = across ? LScrollBarH : CScrollBarV;
        else if (watched == DrawImage)
            bar = across ? CScrollBarH : DScrollBarV;
        // A view whose bar has nothing to scroll leaves the wheel to the box.
        if (bar && bar->isEnabled()) {
            // Example: a sideways turn of (120, 0) is passed on as (0, 120). Shift is removed from
            // the copy, because a scroll bar would take it as a wish to move by whole pages.
            const QPoint delta = wheel->angleDelta();
            // The bars take an up-and-down turn; a sideways one is turned.
            QWheelEvent turned(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(),
                               across && delta.y() == 0 ? QPoint(0, delta.x()) : delta,
                               wheel->buttons(), wheel->modifiers() & ~Qt::ShiftModifier,
                               wheel->phase(), wheel->inverted());
            // The event is handled before sendEvent returns, so a local object is enough.
            // Returning true then keeps the wheel from scrolling the surrounding box as well.
            QApplication::sendEvent(bar, &turned);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Ctrl+Z and Ctrl+Y are accepted even when UndoRedo has nothing to do, so that they do not travel
// on to a parent widget. Other keys go to the base class.
void TTextureDesignForm::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier &&
        (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
        UndoRedo(event->key(), event->modifiers());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Drawing tools

void TTextureDesignForm::ImageMouseDown(Qt::MouseButton button, int x, int y) {
    // ToolState is 0 for drawing, 1 for setting the window, 2 for move, 3 for copy, 4 for repeat,
    // 5 for fill and 6 for the library. In state 0 DrawFunction chooses between dots, a continuous
    // line and a straight line.
    switch (ToolState) {
    case 0:
        SetDrawValue(button);
        if (DrawFunction == 0) {
            // Tested before SaveUndo, so that a press beyond the weave leaves no empty undo step.
            if (x < 0 || y < 0 || x >= Weave.Width || y >= Weave.Height) return;
            SaveUndo(0);
            // From here until the release each mouse move sets a dot, all within the one undo step
            // just saved.
            DotDrawing = 1;
            DrawDot(Weave, x, y);
        } else if (!StartSet) {
            // The first point of a line. The weave is copied before the dot is drawn, so that each
            // mouse move can start again from cells without the line.
            SaveUndo(0);
            StartPoint = EndPoint = QPoint(x, y);
            CopyToTempBitmap(Weave);
            DrawLine(Weave, DrawValue);
            StartSet = 1;
        } else if (DrawFunction == 1) {
            // The preview is taken out first, so that the undo step holds the weave up to the last
            // click. Each segment of a continuous line is then its own step.
            if (LinePreview) Weave = TempBitmap;
            SaveUndo(0);
            EndPoint = QPoint(x, y);
            DrawLine(Weave, DrawValue);
            StartPoint = EndPoint;
            // DrawLine has set LinePreview again, so the next move restores this copy. It must
            // therefore already contain the segment just fixed.
            CopyToTempBitmap(Weave);
        } else {
            // The second click ends a straight line. Its undo step was saved at the first click,
            // so none is saved here.
            if (LinePreview) Weave = TempBitmap;
            EndPoint = QPoint(x, y);
            DrawLine(Weave, DrawValue);
            // Reset after DrawLine, which sets it. Left at 1, DropPendingLine would later take the
            // finished line out again.
            LinePreview = 0;
            StartSet = 0;
        }
        break;
    case 1:
        if (button == Qt::LeftButton) WindowMouseDown(x, y);
        break;
    case 2:
    case 3:
        if (button == Qt::LeftButton) MoveCopyMouseDown(x, y);
        break;
    case 4:
        if (button == Qt::LeftButton) RepeatMouseDown(x, y);
        break;
    case 5:
        if (button == Qt::LeftButton) FillMouseDown(x, y);
        break;
    case 6:
        if (button == Qt::LeftButton && FramePlugIns().WeaveLibraryMode &&
            FramePlugIns().WeaveLibraryMode() == TWeaveLibraryMode::Merge)
            MergeMouseDown(x, y);
        else if (button == Qt::RightButton) {
            // If a preview is shown, this closes the library and sets ToolState to 0. ShowLibrary
            // then opens it and sets 6, so the order matters.
            CancelFunction();
            ShowLibrary();
        }
        break;
    default:
        break;
    }
}

void TTextureDesignForm::ImageMouseMove(int x, int y) {
    // Shows what a click at this cell would do, then the position. No state saves an undo step
    // here.
    switch (ToolState) {
    case 0:
        if (DrawFunction == 0) {
            // Moves without a pressed button come here too; DrawDot ignores them because
            // DotDrawing is 0.
            DrawDot(Weave, x, y);
        } else if (StartSet) {
            // Removes the line drawn at the previous move before the new one is drawn.
            if (LinePreview) Weave = TempBitmap;
            EndPoint = QPoint(x, y);
            DrawLine(Weave, DrawValue);
        }
        break;
    case 1:
        WindowMouseMove(x, y);
        break;
    case 2:
    case 3:
    case 5:
        // Fill shares this preview with move and copy: one piece under the mouse. The whole weave
        // is filled only at the click.
        FunctionMouseMove(x, y);
        break;
    case 4:
        RepeatMouseMove(x, y);
        break;
    case 6:
        if (FramePlugIns().WeaveLibraryMode &&
            FramePlugIns().WeaveLibraryMode() == TWeaveLibraryMode::Merge)
            MergeMouseMove(x, y);
        break;
    default:
        break;
    }
    ShowPosition(x, y, Weave.Height);
}

void TTextureDesignForm::ImageMouseUp(int x, int y) {
    // Sets the dot at the release point, then stops later moves from drawing.
    if (DrawFunction == 0 && ToolState == 0) {
        DrawDot(Weave, x, y);
        DotDrawing = 0;
    }
}

// A line still being stretched with the former tool is taken back, as its start point means
// nothing to the new one.
void TTextureDesignForm::sbDrawFunctionClick(int tag) {
    CancelFunction();
    DrawFunction = uint8_t(std::clamp(tag, 0, 2));
    {
        const QSignalBlocker b1(sbDrawDot), b2(sbDrawCLine), b3(sbDrawSLine);
        sbDrawDot->setChecked(DrawFunction == 0);
        sbDrawCLine->setChecked(DrawFunction == 1);
        sbDrawSLine->setChecked(DrawFunction == 2);
    }
    if (LinePreview) {
        TWeaveGrid& target = CurrentMode == 1 ? LiftPlan : Weave;
        if (TempBitmap.Width == target.Width && TempBitmap.Height == target.Height)
            target = TempBitmap;
        StartSet = 0;
    }
    LinePreview = 0;
    if (CurrentMode == 1)
        RepaintDetailImages();
    else
        RepaintImage();
    // Choosing a drawing tool leaves whatever window tool was active.
    ToolState = 0;
}

void TTextureDesignForm::DrawDot(TWeaveGrid& grid, int x, int y) {
    if (!DotDrawing) return;
    if (!::DrawDot(grid, x, y, uint8_t(DrawValue))) return;
    // The grid is told by its address: a dot in the lifting plan is repainted by its own handlers,
    // which also recompute the weave.
    if (&grid == &Weave) RepaintImage();
}

void TTextureDesignForm::DrawLine(TWeaveGrid& grid, int value) {
    // The line is not confined to the selection window.
    ::DrawLine(grid, StartPoint.x(), StartPoint.y(), EndPoint.x(), EndPoint.y(), uint8_t(value));
    // Set for each line drawn, final or not, so callers that finish a line must reset it or copy
    // the grid to TempBitmap afterwards.
    LinePreview = 1;
    if (&grid == &Weave) RepaintImage();
}

// For the line tools TempBitmap is the grid without the segment being stretched. FunctionClick and
// ReadWindow use the same member for the cells to be pasted.
void TTextureDesignForm::CopyToTempBitmap(const TWeaveGrid& grid) {
    TempBitmap = grid;
}

// Each call switches the band on or off: 0 becomes 7 and 1 becomes 6, and a second XOR gives 0 and
// 1 back. BandShown must follow each call, and the two points must not change between a pair of
// calls.
void TTextureDesignForm::WorkAreaDraw() {
    XorRangeOutline(Weave, StartPoint.x() + 1, StartPoint.y() + 1, EndPoint.x() + 1,
                    EndPoint.y() + 1, kBandValue);
}

// The window is set by two clicks, one for each corner, not by dragging. StartSet tells which
// click this is.
void TTextureDesignForm::WindowMouseDown(int x, int y) {
    if (!StartSet) {
        WindowRect = {};
        StartPoint = QPoint(x, y);
        BandShown = 0;
        StartSet = 1;
        // While the band may be drawn into the weave, an undo step would store or exchange cells
        // holding band values.
        UndoKeysEnabled = 0;
        SetWindowFunctions(false);
        RepaintImage();
        return;
    }
    // The band goes out before EndPoint changes, otherwise the second XOR would hit other cells.
    if (BandShown) WorkAreaDraw();
    BandShown = 0;
    EndPoint = QPoint(x, y);
    // The corners may come in any order and may lie outside the weave. The rectangle is cut to the
    // grid: in a weave of 20 ends Right is at most 20, one past column 19.
    TCellRect r = RectFromCorners(StartPoint.x(), StartPoint.y(), x, y);
    r.Left = std::max(0, r.Left);
    r.Top = std::max(0, r.Top);
    r.Right = std::min(Weave.Width, r.Right);
    r.Bottom = std::min(Weave.Height, r.Bottom);
    // Two corners beyond the same edge leave nothing after the cut, which counts as no window.
    WindowRect = r.Width() > 0 && r.Height() > 0 ? r : TCellRect{};
    SetWindowFunctions(HasWindow());
    // Setting the window is finished, so the next click draws again or uses a window function.
    ToolState = 0;
    StartSet = 0;
    UndoKeysEnabled = 1;
    SetPressed(sbWinOn, HasWindow());
    RepaintImage();
}

void TTextureDesignForm::WindowMouseMove(int x, int y) {
    if (!StartSet) return;
    // Order matters: erase with the old end point, move the point, then draw with the new one.
    if (BandShown) WorkAreaDraw();
    EndPoint = QPoint(x, y);
    WorkAreaDraw();
    BandShown = 1;
    RepaintImage();
}

// Like CancelFunction for the weave, but a cancelled preview leaves ToolState and the buttons
// alone, because FunctionClick sets both right after.
void TTextureDesignForm::CancelWindowPreview() {
    if (FunctionPreview) {
        if (BaseBitmap.Width == Weave.Width && BaseBitmap.Height == Weave.Height)
            Weave = BaseBitmap;
        RepaintImage();
        FunctionPreview = 0;
    } else if (BandShown) {
        WorkAreaDraw();
        BandShown = 0;
        ToolState = 0;
        StartSet = 0;
        UndoKeysEnabled = 1;
        SetPressed(sbWinOn, HasWindow());
    }
}

// Previews and stretched lines are removed first, since the weave is copied below as the base for
// the new tool.
void TTextureDesignForm::FunctionClick(QToolButton* sender) {
    CancelWindowPreview();
    FinishLine();
    // One window function at a time; all may be up.
    for (QToolButton* b : {sbMove, sbCopy, sbRepeat, sbFill})
        if (b != sender) SetPressed(b, false);
    // A released button, or one pressed without a window, leads back to drawing.
    if (sender->isChecked() && HasWindow()) {
        ToolState = sender == sbMove ? 2 : sender == sbCopy ? 3 : sender == sbRepeat ? 4 : 5;
        // TempBitmap takes the window's cells as the piece to paste, and BaseBitmap the whole
        // weave, from which each preview starts again.
        TempBitmap = CopyCells(Weave, WindowRect);
        BaseBitmap = Weave;
    } else {
        SetPressed(sender, false);
        ToolState = 0;
    }
}

void TTextureDesignForm::MoveCopyMouseDown(int x, int y) {
    // Takes the preview out, so that the undo step holds the weave as it was before the tool
    // touched it.
    Weave = BaseBitmap;
    SaveUndo(0);
    const int32_t px = WindowPlacement(x, TempBitmap.Width, Weave.Width);
    const int32_t py = WindowPlacement(y, TempBitmap.Height, Weave.Height);
    if (ToolState == 2) {
        // Moving is done once: the window follows its cells to the new place and the tool ends.
        WindowRect = MoveWindowCells(Weave, WindowRect, px, py);
        SetPressed(sbMove, false);
        ToolState = 0;
        SetWindowFunctions(true);
    } else {
        // Copying goes on. The pasted weave becomes the new base, so that the next preview or
        // click keeps this copy and adds another.
        PasteCells(Weave, TempBitmap, px, py);
        BaseBitmap = Weave;
    }
    FunctionPreview = 0;
    RepaintImage();
}

void TTextureDesignForm::FunctionMouseMove(int x, int y) {
    // If the weave has changed size since the base was taken, the preview is left out.
    if (BaseBitmap.Width != Weave.Width || BaseBitmap.Height != Weave.Height) return;
    Weave = BaseBitmap;
    PasteCells(Weave, TempBitmap, WindowPlacement(x, TempBitmap.Width, Weave.Width),
               WindowPlacement(y, TempBitmap.Height, Weave.Height));
    FunctionPreview = 1;
    RepaintImage();
}

// Lays the piece over the whole weave, starting from the same placement that the preview showed,
// and ends the tool.
void TTextureDesignForm::FillMouseDown(int x, int y) {
    Weave = BaseBitmap;
    SaveUndo(0);
    FillWithTile(Weave, TempBitmap, WindowPlacement(x, TempBitmap.Width, Weave.Width),
                 WindowPlacement(y, TempBitmap.Height, Weave.Height));
    SetPressed(sbFill, false);
    ToolState = 0;
    FunctionPreview = 0;
    RepaintImage();
}

// Previews the window's cells repeated as far as the cell under the mouse, starting from the
// untouched base each time.
void TTextureDesignForm::RepeatMouseMove(int x, int y) {
    if (BaseBitmap.Width != Weave.Width || BaseBitmap.Height != Weave.Height) return;
    Weave = BaseBitmap;
    RepeatWindowCells(Weave, TempBitmap, WindowRect, x, y);
    FunctionPreview = 1;
    RepaintImage();
}

void TTextureDesignForm::RepeatMouseDown(int x, int y) {
    Weave = BaseBitmap;
    SaveUndo(0);
    // The click commits by drawing the preview once more at this cell. Undo has been saved before
    // it, while the weave equals the base.
    RepeatMouseMove(x, y);
    SetPressed(sbRepeat, false);
    ToolState = 0;
    // RepeatMouseMove has set the flag. Left at 1, the next CancelFunction would put BaseBitmap
    // back and lose the repeat.
    FunctionPreview = 0;
    RepaintImage();
}

// ---------------------------------------------------------------------------
// Transforms

void TTextureDesignForm::Transform(int transform) {
    // Works on the selection window if there is one, else on the whole weave. Lines and previews
    // are dropped first, so that only settled cells are transformed.
    if (CurrentMode != 0) return;
    DropPendingLine();
    CancelFunction();
    const TCellRect r = TransformRect(Weave, HasWindow() ? &WindowRect : nullptr);
    const bool turn = transform == wtRotateL || transform == wtRotateR;
    // A quarter turn of a rectangle that is not square changes nothing.
    if (turn && r.Width() != r.Height()) return;
    // Saved after the test above, so that a refused turn leaves no undo step.
    SaveUndo(0);
    TransformCells(Weave, r, TWeaveTransform(transform));
    RepaintImage();
}

void TTextureDesignForm::sbReverseClick() {
    if (CurrentMode == 1) {
        SaveUndo(3);
        // Weave and plan are reversed together and the threading stays. A cell of the weave
        // follows the plan at its end's shaft, so reversing the plan alone already means a
        // reversed weave, and the two keep agreeing.
        ReverseBitmap(DetailWeave, {0, 0, DetailWeave.Width, DetailWeave.Height});
        ReverseBitmap(LiftPlan, {0, 0, LiftPlan.Width, LiftPlan.Height});
        RepaintDetailImages();
    } else {
        CancelFunction();
        SaveUndo(0);
        ReverseBitmap(Weave, TransformRect(Weave, HasWindow() ? &WindowRect : nullptr));
        RepaintImage();
    }
    FinishLine();
}

// ---------------------------------------------------------------------------
// The library

void TTextureDesignForm::sbReadSaveClick() {
    DropPendingLine();
    CancelFunction();
    // If a merge preview was shown, CancelFunction has already closed the library and set
    // ToolState to 0, so this click brings the browser back instead.
    if (ToolState == 6)
        LibraryClosed();
    else
        ShowLibrary();
}

// Without a registered library the tool does not change. Any weave waiting to be merged is
// forgotten when the browser is shown again.
void TTextureDesignForm::ShowLibrary() {
    if (!FramePlugIns().WeaveLibraryShow) return;
    FramePlugIns().WeaveLibraryShow(this, true);
    MergePending = 0;
    ToolState = 6;
}

// May also be called when the library is not the active tool; then it only resets the state and
// the browser is not called.
void TTextureDesignForm::LibraryClosed() {
    const bool wasOpen = ToolState == 6;
    ToolState = 0;
    MergePending = 0;
    if (wasOpen && FramePlugIns().WeaveLibraryShow) FramePlugIns().WeaveLibraryShow(this, false);
}

// Replaces the design by a library weave and takes over its size. The edits are set first, because
// in detail mode SetLocateImage takes the new grid sizes from them.
void TTextureDesignForm::ReadNormal(const TVorBitData& weave) {
    // Sizes from the library file are checked before any grid is made.
    if (!IsUsableSlotWeave(weave)) {
        Fail(kReadFailed, "TTextureDesignForm::ReadNormal", __LINE__);
        return;
    }
    const int32_t w = weave.Width, h = weave.Height;
    ShowValue(EditCol, w);
    ShowShaftRange();
    ShowValue(EditRow, h);
    if (CurrentMode == 1) {
        // Loom data beyond the designer's shafts are derived again instead.
        const bool shafts = weave.HasShafts != 0 && weave.ShaftCount >= kMinDetailShafts &&
                            weave.ShaftCount <= kMaxDetailShafts;
        ShowValue(EditShaft, shafts ? weave.ShaftCount : std::min(w, kMaxDetailShafts));
        // Makes empty grids of the new sizes, so the cells can be filled in only after it.
        SetLocateImage();
        DetailWeave = GridFromPicks(weave.Cells.data(), w, h);
        if (shafts) {
            const int32_t s = weave.ShaftCount;
            // One column for each shaft and one row for each pick, so its width is the shaft
            // count.
            LiftPlan = GridFromPicks(weave.LiftPlan.data(), s, h);
            // The threading's rows start with its bottom row, as the picks do.
            Threading = GridFromPicks(weave.Threading.data(), w, s);
        } else {
            // The weave has no usable shaft data of its own; threading and plan are worked out
            // from DetailWeave, which is already filled.
            sbMinShaftClick();
        }
        RepaintDetailImages();
    } else {
        SetPressed(sbWinOn, false);
        WindowRect = {};
        SetWindowFunctions(false);
        Weave = GridFromPicks(weave.Cells.data(), w, h);
        UpdateScrollBars();
        RepaintImage();
    }
    // The edits now show the sizes of the grids, so there is nothing left to apply.
    rzbtnRun->setEnabled(false);
    rzbtnCancel->setEnabled(false);
    EnableRotate(w == h);
    ReleaseFunctionButtons();
    LibraryClosed();
    StartSet = 0;
    if (FramePlugIns().WeaveLibraryOwnerChanged) FramePlugIns().WeaveLibraryOwnerChanged();
}

// Prepares a library weave to be merged into the design: it is kept as the piece to paste and the
// mouse then places it. The design itself is not changed here.
void TTextureDesignForm::ReadWindow(const TVorBitData& weave) {
    if (!IsUsableSlotWeave(weave)) {
        Fail(kReadFailed, "TTextureDesignForm::ReadWindow", __LINE__);
        return;
    }
    const TWeaveGrid& target = CurrentWeave();
    if (weave.Width > target.Width || weave.Height > target.Height) {
        // A sound weave that only does not fit: the user is told which sizes
        // clash, not that the file is bad.
        ShowMessageBox(TextOr(DesignerTexts, 35,
                              QStringLiteral("The weave is larger than the design and cannot be "
                                             "merged into it.")) +
                           QStringLiteral(" (%1 x %2 > %3 x %4)")
                               .arg(weave.Width)
                               .arg(weave.Height)
                               .arg(target.Width)
                               .arg(target.Height),
                       DefaultDialogCaption(mtWarning), MB_OK);
        return;
    }
    TempBitmap = GridFromPicks(weave.Cells.data(), weave.Width, weave.Height);
    // Taken as the unchanged design, to which each preview returns.
    BaseBitmap = CurrentWeave();
    // The browser is hidden but stays the designer's open library.
    if (FramePlugIns().WeaveLibraryShow) FramePlugIns().WeaveLibraryShow(this, false);
    ToolState = 6;
    // Arms the two merge handlers, which do nothing while this is 0.
    MergePending = 1;
}

// Previews the library weave under the mouse in whichever weave the mode shows. Threading and plan
// are not derived during the preview, only at the click.
void TTextureDesignForm::MergeMouseMove(int x, int y) {
    if (!MergePending) return;
    TWeaveGrid& target = CurrentWeave();
    if (BaseBitmap.Width != target.Width || BaseBitmap.Height != target.Height) return;
    target = BaseBitmap;
    PasteCells(target, TempBitmap, WindowPlacement(x, TempBitmap.Width, target.Width),
               WindowPlacement(y, TempBitmap.Height, target.Height));
    FunctionPreview = 1;
    if (CurrentMode == 1)
        CenterImage->update();
    else
        RepaintImage();
}

// Places the piece and leaves the merge armed, so further clicks place it again.
void TTextureDesignForm::MergeMouseDown(int x, int y) {
    if (!MergePending) return;
    TWeaveGrid& target = CurrentWeave();
    if (BaseBitmap.Width != target.Width || BaseBitmap.Height != target.Height) return;
    target = BaseBitmap;
    PasteCells(target, TempBitmap, WindowPlacement(x, TempBitmap.Width, target.Width),
               WindowPlacement(y, TempBitmap.Height, target.Height));
    // The merged weave becomes the new base; otherwise the next move would take this placement
    // out.
    BaseBitmap = target;
    if (CurrentMode == 1) {
        // The old threading and plan no longer describe the weave. They are emptied and derived
        // from it again.
        ClearImage(LiftPlan);
        ClearImage(Threading);
        SetDetailImage();
        RepaintDetailImages();
    }
    FunctionPreview = 0;
    RepaintImage();
}

namespace {
// The designer's weave into a library weave already sized for it.
void FillVorBitData(const TWeaveGrid& weave, const TWeaveGrid* lift, const TWeaveGrid* threading,
                    TVorBitData& out) {
    // The buffers must already have the sizes of the grids. Lifting plan and threading go
    // together; if one is missing, neither is written.
    GridToPicks(weave, out.Cells.data());
    if (lift && threading) {
        GridToPicks(*lift, out.LiftPlan.data());
        GridToPicks(*threading, out.Threading.data());
    }
}
} // namespace

// Overwrites a weave that the caller owns, giving it the design's size first. If the resize fails,
// no cells are written. In normal mode the shaft count is 0 and only the weave is stored.
void TTextureDesignForm::CopyToVorBitData(TVorBitData& weave) {
    if (CurrentMode == 1) {
        if (!weave.Resize(DetailWeave.Width, DetailWeave.Height, Threading.Height)) return;
        FillVorBitData(DetailWeave, &LiftPlan, &Threading, weave);
    } else {
        if (!weave.Resize(Weave.Width, Weave.Height, 0)) return;
        FillVorBitData(Weave, nullptr, nullptr, weave);
    }
}

// Makes a new library weave of the design, owned by the caller. On failure the error has been
// shown already and the result is null.
std::unique_ptr<TVorBitData> TTextureDesignForm::GetVorBitData(const QString& name) {
    auto weave = std::make_unique<TVorBitData>();
    const bool detail = CurrentMode != 0;
    const TWeaveGrid& cells = detail ? DetailWeave : Weave;
    if (!weave->Create(name, cells.Width, cells.Height, detail ? Threading.Height : 0)) {
        Fail(kNoMemory, "TTextureDesignForm::GetVorBitData", __LINE__);
        return nullptr;
    }
    FillVorBitData(cells, detail ? &LiftPlan : nullptr, detail ? &Threading : nullptr, *weave);
    return weave;
}

// ---------------------------------------------------------------------------
// Detail mode

int32_t TTextureDesignForm::SetDetailImage() {
    // Goes from the weave to threading and lifting plan, the opposite way to CenterImageChange.
    // Use it when the weave is the part that changed.
    return ::SetDetailImage(DetailWeave, Threading, LiftPlan);
}

// Goes from threading and lifting plan to the weave. Call it after a change to either of them,
// since the weave does not follow by itself.
void TTextureDesignForm::CenterImageChange() {
    ::CenterImageChange(Threading, LiftPlan, DetailWeave);
    CenterImage->update();
}

void TTextureDesignForm::sbMinShaftClick() {
    // Both plans can be replaced and change size, so the step keeps both.
    SaveUndoAll();
    const int32_t n = ShaftMinimize(DetailWeave, Threading, LiftPlan);
    if (n > 1) {
        ShowValue(EditShaft, n);
        // A new shaft count changes the width of the plan and the height of the threading, so the
        // views and bars need a new arrangement.
        LayoutDetail();
    }
    RepaintDetailImages();
}

void TTextureDesignForm::DrawImageMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::LeftButton) {
        // A press beyond the ends changes nothing and saves no step.
        if (x < 0 || x >= Threading.Width) return;
        // Kind 2 keeps the threading alone, as the lifting plan is not changed here.
        SaveUndo(2);
        // Below the last row the end loses its mark and follows shaft 0.
        for (int32_t r = 0; r < Threading.Height; ++r)
            Threading.At(x, r) = r == y ? 1 : 0;
        CenterImageChange();
        DrawImage->update();
    } else if (button == Qt::RightButton && ToolState == 6) {
        ShowLibrary();
    }
}

// Draws in the lifting plan with the same tools and the same steps as ImageMouseDown does in the
// weave, and recomputes the weave after each settled change.
void TTextureDesignForm::LiftImageMouseDown(Qt::MouseButton button, int x, int y) {
    SetDrawValue(button);
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        SaveUndo(1);
        if (DrawFunction == 0) {
            if (x >= 0 && x < LiftPlan.Width && y >= 0 && y < LiftPlan.Height) {
                DotDrawing = 1;
                DrawDot(LiftPlan, x, y);
                CenterImageChange();
            }
        } else if (!StartSet) {
            StartPoint = EndPoint = QPoint(x, y);
            CopyToTempBitmap(LiftPlan);
            DrawLine(LiftPlan, DrawValue);
            StartSet = 1;
            CenterImageChange();
        } else if (DrawFunction == 1) {
            // Takes the stretched segment out before the clicked one is drawn; TempBitmap then
            // moves on to include it.
            if (LinePreview) LiftPlan = TempBitmap;
            EndPoint = QPoint(x, y);
            DrawLine(LiftPlan, DrawValue);
            StartPoint = EndPoint;
            CopyToTempBitmap(LiftPlan);
            CenterImageChange();
        } else {
            if (LinePreview) LiftPlan = TempBitmap;
            EndPoint = QPoint(x, y);
            DrawLine(LiftPlan, DrawValue);
            // Both flags are cleared after the last DrawLine, so the finished line no longer
            // counts as a preview.
            LinePreview = 0;
            StartSet = 0;
            CenterImageChange();
        }
    }
    // While a library weave waits to be placed, the right button brings the browser back.
    if (button == Qt::RightButton && ToolState == 6) ShowLibrary();
    LiftImage->update();
}

void TTextureDesignForm::LiftImageMouseMove(int x, int y) {
    if (DrawFunction == 0) {
        if (x >= 0 && x < LiftPlan.Width && y >= 0 && y < LiftPlan.Height) {
            DrawDot(LiftPlan, x, y);
            // Recomputes the weave only while dots are being drawn, not at every move of the
            // mouse.
            if (DotDrawing) CenterImageChange();
        }
    } else if (StartSet) {
        // The line follows the mouse in the plan only. The weave is recomputed at the click that
        // fixes it.
        if (LinePreview) LiftPlan = TempBitmap;
        EndPoint = QPoint(x, y);
        DrawLine(LiftPlan, DrawValue);
    }
    LiftImage->update();
    ShowPosition(x, y, LiftPlan.Height);
}

void TTextureDesignForm::LiftImageMouseUp(int x, int y) {
    if (DrawFunction != 0) return;
    DrawDot(LiftPlan, x, y);
    CenterImageChange();
    LiftImage->update();
    DotDrawing = 0;
}

// Takes a stretched line out of the plan, but StartSet stays, so the line goes on from the same
// start point when the mouse comes back.
void TTextureDesignForm::LiftImageMouseLeave() {
    DotDrawing = 0;
    if (LinePreview) {
        if (TempBitmap.Width == LiftPlan.Width && TempBitmap.Height == LiftPlan.Height)
            LiftPlan = TempBitmap;
        LinePreview = 0;
        LiftImage->update();
    }
}

// The weave is not drawn on directly in detail mode. Presses here only place a library weave or
// bring the browser back.
void TTextureDesignForm::CenterImageMouseDown(Qt::MouseButton button, int x, int y) {
    if (ToolState == 6) {
        const bool merge = FramePlugIns().WeaveLibraryMode &&
                           FramePlugIns().WeaveLibraryMode() == TWeaveLibraryMode::Merge;
        if (button == Qt::LeftButton && merge && MergePending) {
            // The placement derives threading and lifting plan again, so
            // the step keeps both.
            SaveUndo(3);
            MergeMouseDown(x, y);
        } else if (button == Qt::RightButton) {
            ShowLibrary();
        }
    }
    RepaintDetailImages();
}

// Outside a merge only the position is shown.
void TTextureDesignForm::CenterImageMouseMove(int x, int y) {
    if (ToolState == 6 && FramePlugIns().WeaveLibraryMode &&
        FramePlugIns().WeaveLibraryMode() == TWeaveLibraryMode::Merge) {
        MergeMouseMove(x, y);
        RepaintDetailImages();
    }
    ShowPosition(x, y, DetailWeave.Height);
}

// ---------------------------------------------------------------------------
// Views

void TTextureDesignForm::SetNormalImage() {
    // The source is a copy by value, because Weave itself is replaced two lines below and may be
    // that source.
    const TWeaveGrid source = CurrentMode == 1 ? DetailWeave : Weave;
    BaseBitmap = source;
    // The new weave takes the sizes in the edits. Cells beyond the source are 0, and the first
    // ends and picks stay at the lower left.
    Weave = TWeaveGrid(std::max(1, EditValue(EditCol)), std::max(1, EditValue(EditRow)));
    CopyBottomLeft(source, Weave);
    Image->SetZoom(16);
    ZoomText->setText(QStringLiteral("5"));
    Ruler->SetZoom(16.0);
    ZoomLevel = 5;
    RepaintImage();
}

// Replaces all three detail grids by empty ones of the sizes in the edits. Whoever calls it must
// have kept what is still needed, and must fill the grids afterwards.
void TTextureDesignForm::SetLocateImage() {
    DetailScrollBox->horizontalScrollBar()->setValue(0);
    DetailScrollBox->verticalScrollBar()->setValue(0);
    const int32_t w = std::max(1, EditValue(EditCol)), h = std::max(1, EditValue(EditRow));
    const int32_t s = std::max(1, EditValue(EditShaft));
    DetailWeave = TWeaveGrid(w, h);
    // The plan has shafts across and picks up; the threading has ends across and shafts up. Each
    // shares one side with the weave, which the layout and the shared scroll bars depend on.
    LiftPlan = TWeaveGrid(s, h);
    Threading = TWeaveGrid(w, s);
    LayoutDetail();
}

// Places weave, lifting plan and threading around a corner point (mx, my): the weave at its upper
// left, the plan to the right and the threading below. Each direction is either shown whole or cut
// to whole cells with scroll bars.
void TTextureDesignForm::LayoutDetail() {
    const int32_t cw = kDetailZoom * DetailWeave.Width, ch = kDetailZoom * DetailWeave.Height;
    // Serves twice: as the width of the lifting plan and as the height of the threading, both one
    // cell a shaft.
    const int32_t sw = kDetailZoom * Threading.Height;
    // A large weave is laid out in a box of at most 727 x 796 pixels with
    // 117 and 116 of them kept for the lifting plan and the threading; a
    // smaller scroll box takes the place of that box, so that the plans stay
    // in view and only the views' own bars scroll.
    const QSize box = DetailScrollBox->maximumViewportSize();
    const int32_t bw = cw <= 300 ? box.width() : std::min(727, box.width());
    const int32_t bh = ch <= 300 ? box.height() : std::min(796, box.height());
    // The corner starts in the middle of the box and is moved only if the weave or the plans need
    // the room.
    int32_t mx = bw / 2, my = bh / 2;
    QRect center, lift, draw;
    // A maximum of 0 or less gives a disabled bar at 0. Signals are blocked, so the views are set
    // to their first cells by hand further down.
    auto setBar = [](QScrollBar* bar, int max, bool atMax) {
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(0, max));
        bar->setValue(atMax ? std::max(0, max) : 0);
        bar->setEnabled(max > 0);
    };
    int32_t barX = 0, barY = 0;
    // All fits across. With 20 ends, 8 shafts and a box of 700, 200 + 80 + 81 is 361, so no bars
    // are needed: mx stays 350, the weave starts at 350 - 26 - 200 = 124 and the plan at 360.
    if (cw + sw + 81 < bw) {
        // Moves the corner right until the weave starts 35 pixels from the left edge, which leaves
        // room for the ruler beside it.
        if (mx - 61 < cw) mx = cw + 61;
        // QRect::setLeft moves the left edge alone and so changes the width; the width must be set
        // after it.
        center.setLeft(mx - 26 - cw);
        center.setWidth(cw);
        lift.setLeft(mx + 10);
        lift.setWidth(sw);
        barX = mx - 26;
        setBar(CScrollBarH, 0, false);
        setBar(LScrollBarH, 0, false);
    } else {
        // Shares the width in proportion to the two views but keeps 117 pixels for the plan. With
        // 100 ends, 8 shafts and bw 727, the share is 664 and the limits are 610 and 610, so mx is
        // 610.
        mx = int32_t(
            std::min<int64_t>(std::min(610, bw - 117), int64_t(bw) * (cw + 61) / (cw + sw + 81)));
        // Rounded down to whole cells of 10 pixels. With mx 610, 549 becomes 540, which is 54 of
        // 100 ends, and the bar runs from 0 to 46.
        const int32_t width = std::max(10, (mx - 61) / 10 * 10);
        center.setLeft(35);
        center.setWidth(width);
        setBar(CScrollBarH, (cw - width) / 10, false);
        barX = 35 + width;
        // The same rounding for the plan: 727 - 610 - 20 is 97 and gives 90. Eight shafts need 80,
        // so the plan is shown whole and its bar is disabled.
        const int32_t liftWidth = std::max(10, (bw - mx - 20) / 10 * 10);
        lift.setLeft(mx + 10);
        lift.setWidth(std::min(liftWidth, sw));
        setBar(LScrollBarH, liftWidth < sw ? (sw - liftWidth) / 10 : 0, false);
    }
    if (ch + sw + 81 < bh) {
        // If the weave is the taller of the two, the corner moves down until the weave starts at
        // 35. With ch 200, sw 80 and bh 500, my goes from 250 to 261.
        if (ch > sw && my - 61 < ch) my = ch + 61;
        // If the threading is at least as tall as the weave, the corner moves so that the
        // threading ends 20 pixels above the lower edge.
        if (ch <= sw && my - 61 < sw) my = bh - sw - 20;
        center.setTop(my - 26 - ch);
        center.setHeight(ch);
        draw.setTop(my);
        draw.setHeight(sw);
        barY = my - 26;
        setBar(CScrollBarV, 0, false);
        setBar(DScrollBarV, 0, false);
    } else {
        // The same sharing in height, with 116 pixels kept for the threading. With 100 picks, 8
        // shafts and bh 796 the share is 727, so the limit of 680 counts.
        my = int32_t(
            std::min<int64_t>(std::min(680, bh - 116), int64_t(bh) * (ch + 61) / (ch + sw + 81)));
        const int32_t height = std::max(10, (my - 61) / 10 * 10);
        center.setTop(35);
        center.setHeight(height);
        // The bar starts at its maximum, the lower end, which is the first pick. With my 680 the
        // view is 610 high and the maximum is 39.
        setBar(CScrollBarV, (ch - height) / 10, true);
        barY = 35 + height;
        const int32_t drawHeight = std::max(10, (bh - my - 20) / 10 * 10);
        draw.setTop(my + 10);
        draw.setHeight(std::min(drawHeight, sw));
        setBar(DScrollBarV, drawHeight < sw ? (sw - drawHeight) / 10 : 0, true);
    }
    // The plan shares the picks with the weave and the threading shares the ends, so the shared
    // sides must line up exactly.
    lift.setTop(center.top());
    lift.setHeight(center.height());
    draw.setLeft(center.left());
    draw.setWidth(center.width());
    // The views end 11 pixels inside the box; only a box too small for the
    // least views needs the box's own bars.
    DetailPanel->resize(std::max(bw, lift.right() + 11), std::max(bh, draw.bottom() + 11));
    CenterImage->setGeometry(center);
    LiftImage->setGeometry(lift);
    DrawImage->setGeometry(draw);
    // The bars lie in the gap of 26 pixels between the weave and the corner point, next to the
    // views they move.
    CScrollBarH->setGeometry(center.left(), barY, center.width(), kBarThickness);
    LScrollBarH->setGeometry(lift.left(), barY, lift.width(), kBarThickness);
    CScrollBarV->setGeometry(barX, center.top(), kBarThickness, center.height());
    DScrollBarV->setGeometry(barX, draw.top(), kBarThickness, draw.height());
    // The rulers follow their views.
    constexpr int kRulerSize = 20;
    CRulerH->setGeometry(center.left(), center.top() - 26, center.width(), kRulerSize);
    LRulerH->setGeometry(lift.left(), lift.top() - 26, lift.width(), kRulerSize);
    CRulerV->setGeometry(center.left() - 24, center.top(), kRulerSize, center.height());
    DRulerV->setGeometry(draw.left() - 24, draw.top(), kRulerSize, draw.height());
    // Rulers and views go back to their first cells explicitly, because the bars were set with
    // their signals blocked.
    for (TRuler* r : {CRulerH, LRulerH, CRulerV, DRulerV})
        r->SetStart(0);
    CenterImage->SetFirstColumn(0);
    DrawImage->SetFirstColumn(0);
    LiftImage->SetFirstColumn(0);
    CenterImage->SetFirstRowFromBottom(0);
    LiftImage->SetFirstRowFromBottom(0);
    DrawImage->SetFirstRowFromBottom(0);

    // The corner picture: two bent red lines that frame the corner between
    // threading and lifting plan.
    const QRect corner(mx, my, std::max(1, bw - mx - 5), std::max(1, bh - my - 5));
    QPixmap picture(corner.size());
    picture.fill(QColor(0xC0, 0xC0, 0xC0));
    {
        // The block ends the painter before the picture is handed to the label.
        QPainter p(&picture);
        p.setPen(QPen(QColor(255, 0, 0), 3));
        const int lw = lift.width(), dh = draw.height();
        p.drawPolyline(QPolygon({QPoint(0, 15), QPoint(lw + 5, 15), QPoint(lw + 5, 0)}));
        p.drawPolyline(QPolygon({QPoint(0, dh + 5), QPoint(15, dh + 5), QPoint(15, 0)}));
    }
    LineImage->setGeometry(corner);
    LineImage->setPixmap(picture);
    // The picture covers the same area as the plan and the threading in part, so it must lie
    // behind them.
    LineImage->lower();
}

// DetailWeave must already have its new size; cells that do not fit are left out and the first
// ends and picks stay in place.
void TTextureDesignForm::SetCenterImage(const TWeaveGrid& source) {
    CopyBottomLeft(source, DetailWeave);
}

void TTextureDesignForm::RepaintDetailImages() {
    CenterImage->update();
    LiftImage->update();
    DrawImage->update();
}

// Switches the tools between the modes. Rotation is enabled here without a look at the shape. The
// state of sbWinOn set here is also what Cancel reads to find the mode in force.
void TTextureDesignForm::EnableNormalTools(bool normal) {
    for (QToolButton* b : {sbShiftU, sbShiftD, sbShiftL, sbShiftR, sbWinOn, sbUpdown, sbMirror,
                           sbRotateR, sbRotateL, sbZoomOut, sbZoomIn})
        b->setEnabled(normal);
    sbMinShaft->setEnabled(!normal);
    EditShaft->setEnabled(!normal);
    if (HasWindow())
        for (QToolButton* b : {sbMove, sbCopy, sbRepeat, sbFill})
            b->setEnabled(normal);
}

// Lays out ruler, view and bars by hand. In a panel of 700 x 500 the ruler area is 684 x 484; with
// a thickness of 20 the view starts at x 20, y 0 and is 664 x 464, which leaves the lower ruler
// beneath it.
void TTextureDesignForm::ViewNormalPanel() {
    NormalPanel->setGeometry(ClientArea->rect());
    const QSize size = NormalPanel->size();
    const QRect ruler(0, 0, size.width() - kBarThickness, size.height() - kBarThickness);
    Ruler->setGeometry(ruler);
    Image->setGeometry(ruler.left() + Ruler->Thick, ruler.top(), ruler.width() - Ruler->Thick,
                       ruler.height() - Ruler->Thick);
    ScrollBarV->setGeometry(ruler.right() + 1, 0, kBarThickness, ruler.height());
    ScrollBarH->setGeometry(0, ruler.bottom() + 1, ruler.width(), kBarThickness);
    // The view's size decides whether bars are needed. This also returns the weave to its first
    // pick after each resize.
    UpdateScrollBars();
    NormalPanel->raise();
}

void TTextureDesignForm::ViewDetailScrollBox() {
    DetailScrollBox->setGeometry(ClientArea->rect());
    DetailScrollBox->raise();
}

// Call before SetLocateImage, which replaces both grids; RestoreDetailCopies puts the cells into
// the new ones and empties the copies.
void TTextureDesignForm::KeepDetailCopies() {
    keptLift_ = LiftPlan;
    keptThreading_ = Threading;
}

void TTextureDesignForm::RestoreDetailCopies() {
    // The kept rows stay aligned with the last rows of the new drawings.
    auto put = [](const TWeaveGrid& kept, TWeaveGrid& target) {
        // Example: 8 kept rows in 10 new ones give dy 2, so row 0 goes to row 2 and row 7 to row
        // 9. With 6 new rows dy is -2 and the kept rows 0 and 1, the highest shafts, are left out.
        const int32_t dy = target.Height - kept.Height;
        for (int32_t r = 0; r < kept.Height; ++r) {
            const int32_t y = r + dy;
            if (y < 0 || y >= target.Height) continue;
            for (int32_t x = 0; x < std::min(kept.Width, target.Width); ++x)
                target.At(x, y) = kept.At(x, r);
        }
    };
    put(keptLift_, LiftPlan);
    put(keptThreading_, Threading);
    keptLift_ = TWeaveGrid();
    keptThreading_ = TWeaveGrid();
    // Every end gets a shaft; ends without one go onto the last row.
    const int32_t s = Threading.Height;
    for (int32_t x = 0; x < Threading.Width; ++x) {
        bool set = false;
        // Looks at the rows above the last one only. If none is marked, the last row is set, which
        // changes nothing if it was set already. Added ends and ends whose shaft was cut off are
        // caught this way.
        for (int32_t r = 0; r < s - 1 && !set; ++r)
            set = Threading.At(x, r) != 0;
        if (!set && s > 0) Threading.At(x, s - 1) = 1;
    }
}

// ---------------------------------------------------------------------------
// Undo, Run and Cancel

void TTextureDesignForm::SaveUndo(uint8_t kind) {
    // Call before the change, with no preview or band in the grid, as the cells are copied as they
    // stand. In normal mode the kind is ignored and the weave is kept.
    if (!Undo) return;
    std::unique_ptr<TDesignerUndoData> record;
    if (CurrentMode == 1) {
        // An unknown kind, such as 0 in detail mode, keeps both plans.
        const uint8_t mode = kind >= 1 && kind <= 3 ? kind : 3;
        record = std::make_unique<TDesignerUndoData>(mode);
        // The weave of detail mode is not stored, because UndoStep computes it again from the two
        // plans.
        if (mode != 2) record->First = LiftPlan;
        if (mode != 1) record->Second = Threading;
    } else {
        record = std::make_unique<TDesignerUndoData>(0);
        record->First = Weave;
    }
    Undo->PushUndo(std::move(record));
    // After a new change the steps taken back no longer follow from the present state.
    Undo->ClearRedo();
}

void TTextureDesignForm::SaveUndoAll() {
    SaveUndo(CurrentMode == 1 ? 3 : 0);
}

void TTextureDesignForm::ClearUndoLists() {
    if (!Undo) return;
    Undo->ClearUndo();
    Undo->ClearRedo();
}

// Reached from keyPressEvent and from the main window's key hook, so it tests the keys itself.
// UndoKeysEnabled is 0 while a selection band is open.
void TTextureDesignForm::UndoRedo(int key, Qt::KeyboardModifiers shift) {
    if (!(shift & Qt::ControlModifier) || !UndoKeysEnabled) return;
    if (key != Qt::Key_Z && key != Qt::Key_Y) return;
    // The copy tool stays active between clicks and keeps a base of the present weave. It is ended
    // first, since that base would be out of date after the step.
    if (ToolState == 3) {
        SetPressed(sbCopy, false);
        FunctionClick(sbCopy);
    }
    UndoStep(key == Qt::Key_Z);
}

// Exchanges the record's grids with the live ones and puts the same record on the other list, so
// undo and redo share this code.
void TTextureDesignForm::UndoStep(bool undo) {
    if (!Undo || !(undo ? Undo->CanUndo() : Undo->CanRedo())) return;
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    auto* record = dynamic_cast<TDesignerUndoData*>(popped.get());
    if (!record) return;
    const uint8_t mode = record->GetKind();
    if (mode == 0) {
        // After the swap the record holds the weave that was shown, which the size test below
        // compares with the restored one.
        std::swap(Weave, record->First);
        if (Weave.Width != record->First.Width || Weave.Height != record->First.Height) {
            ShowValue(EditCol, Weave.Width);
            ShowShaftRange();
            ShowValue(EditRow, Weave.Height);
            UpdateScrollBars();
            EnableRotate(Weave.Width == Weave.Height);
            // A window the restored weave cannot hold goes.
            WindowRect = {};
            SetWindowFunctions(false);
            if (FramePlugIns().WeaveLibraryOwnerChanged) FramePlugIns().WeaveLibraryOwnerChanged();
        }
        RepaintImage();
    } else {
        // Mode 1 carries only the lifting plan and mode 2 only the threading; the other grid stays
        // as it is now.
        TWeaveGrid lift = mode != 2 ? std::move(record->First) : LiftPlan;
        TWeaveGrid threading = mode != 1 ? std::move(record->Second) : Threading;
        // The live grids go into the record for the way back, before they are replaced.
        record->First = mode != 2 ? LiftPlan : TWeaveGrid();
        record->Second = mode != 1 ? Threading : TWeaveGrid();
        const bool resized = threading.Width != Threading.Width || lift.Height != LiftPlan.Height ||
                             threading.Height != Threading.Height;
        // Only a step with both plans can change the size. The edits are set first, because
        // SetLocateImage takes the sizes from them and arranges the views.
        if (resized && mode == 3) {
            ShowValue(EditCol, threading.Width);
            ShowShaftRange();
            ShowValue(EditRow, lift.Height);
            ShowValue(EditShaft, threading.Height);
            SetLocateImage();
        }
        // A step with one plan is put back only if its size still matches, since threading and
        // lifting plan must agree in shafts.
        if (!resized || mode == 3) {
            LiftPlan = std::move(lift);
            Threading = std::move(threading);
            CenterImageChange();
        }
        RepaintDetailImages();
    }
    // The record changes owner here; the raw pointer to it must not be used afterwards.
    if (undo)
        Undo->PushRedo(std::move(popped));
    else
        Undo->PushUndo(std::move(popped));
}

// Applies sizes and mode. A size below 2 switches the button off and leaves the design alone.
void TTextureDesignForm::rzbtnRunClick() {
    const int32_t ends = EditValue(EditCol), picks = EditValue(EditRow),
                  shafts = EditValue(EditShaft);
    if (ends < 2 || picks < 2 || shafts < 2) {
        rzbtnRun->setEnabled(false);
        return;
    }
    DropPendingLine();
    // In detail mode ends and shafts are read from the threading and picks from the lifting plan.
    const bool changed = CurrentMode == 1 ? Threading.Width != ends || LiftPlan.Height != picks ||
                                                Threading.Height != shafts
                                          : Weave.Width != ends || Weave.Height != picks;
    // Saved while the old grids are still in place. An Apply that changes no size adds no step.
    if (changed) SaveUndoAll();
    CommitSettings();
}

void TTextureDesignForm::rzbtnCancelClick() {
    DropPendingLine();
    CancelFunction();
    ShowValue(EditCol, Weave.Width);
    ShowShaftRange();
    ShowValue(EditRow, Weave.Height);
    // The selection button is enabled in normal mode only, so it tells which mode is really in
    // force, whatever the radio buttons show.
    CurrentMode = sbWinOn->isEnabled() ? 0 : 1;
    {
        const QSignalBlocker b1(rgModeNormal), b2(rgModeDetail);
        (CurrentMode == 0 ? rgModeNormal : rgModeDetail)->setChecked(true);
    }
    rzbtnRun->setEnabled(false);
    rzbtnCancel->setEnabled(false);
}

void TTextureDesignForm::EditKeyDown(TNumEdit* edit, int key) {
    // A size beyond the range is first put to its limit in the box; the
    // next Enter applies what the box then shows.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && rzbtnRun->isEnabled() &&
        edit->GetValue() > 1 && !edit->EnterCorrected())
        rzbtnRunClick();
}

// Pressing the button arms the two clicks that set the window; releasing it removes the window and
// returns to drawing.
void TTextureDesignForm::sbWinOnClick() {
    CancelFunction();
    if (sbWinOn->isChecked()) {
        ToolState = 1;
    } else {
        ToolState = 0;
        StartSet = 0;
        WindowRect = {};
        SetWindowFunctions(false);
        // Without a window the turns work on the whole weave, so its own shape decides.
        EnableRotate(Weave.Width == Weave.Height);
    }
    FinishLine();
}

// ---------------------------------------------------------------------------
// Generator and print sheet

void TTextureDesignForm::sbCommonClick() {
    if (!FramePlugIns().WeaveGenerator) return;
    // Every OK of the generator replaces the weave, each its own undo step.
    FramePlugIns().WeaveGenerator(
        this, [this](const TWeaveGeneratorResult& result) { RunMakeMark(result); });
}

// Takes over a generated weave, giving true if it was accepted. Columns holds one list for each
// end, counted from the first pick, and both levels are checked against Width and Height before
// they are indexed.
bool TTextureDesignForm::RunMakeMark(const TWeaveGeneratorResult& result) {
    const int32_t w = result.Width, h = result.Height;
    // A result the designer cannot hold is refused before anything changes.
    if (w < 1 || h < 1 || w > kMaxCanvasSize || h > kMaxCanvasSize ||
        result.Columns.size() != size_t(w))
        return false;
    for (const auto& c : result.Columns)
        if (c.size() != size_t(h)) return false;
    // The old weave is saved only after the result has passed its checks.
    SaveUndoAll();
    NormalPanel->raise();
    WindowRect = {};
    SetWindowFunctions(false);
    Weave = TWeaveGrid(w, h);
    // The grid's row 0 is at the top, so pick y goes to row h - 1 - y: with 8 picks, pick 0 lands
    // in row 7.
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            if (result.Columns[size_t(x)][size_t(y)] != 0) Weave.At(x, h - 1 - y) = 1;
    Image->SetZoom(16);
    ZoomLevel = 5;
    ZoomText->setText(QStringLiteral("5"));
    Ruler->SetZoom(16.0);
    ShowValue(EditCol, w);
    ShowShaftRange();
    ShowValue(EditRow, h);
    rzbtnRun->setEnabled(false);
    EnableRotate(w == h);
    UpdateScrollBars();
    RepaintImage();
    if (FramePlugIns().WeaveLibraryOwnerChanged) FramePlugIns().WeaveLibraryOwnerChanged();
    return true;
}

// Copies the design into the sheet's form, rows stored first pick first. False means an empty
// weave, plans whose sizes do not agree, or shafts that cannot be derived.
bool TTextureDesignForm::PrepareSheetData(TWeaveSheetData& data) const {
    const bool detail = CurrentMode == 1;
    const TWeaveGrid& weave = detail ? DetailWeave : Weave;
    const int32_t w = weave.Width, h = weave.Height;
    if (w < 1 || h < 1) return false;
    data.Title = QStringLiteral("Texture");
    data.Width = w;
    data.Height = h;
    // GridToPicks writes into the buffer without growing it, so it gets its full size first.
    data.Weave.assign(size_t(w) * size_t(h), 0);
    GridToPicks(weave, data.Weave.data());
    if (detail) {
        const int32_t s = LiftPlan.Width;
        // The three grids must agree in ends, picks and shafts, as the sheet is given only one
        // number for each.
        if (Threading.Height != s || Threading.Width != w || LiftPlan.Height != h) return false;
        data.Shafts = s;
        data.LiftPlan.assign(size_t(s) * size_t(h), 0);
        data.Threading.assign(size_t(s) * size_t(w), 0);
        GridToPicks(LiftPlan, data.LiftPlan.data());
        GridToPicks(Threading, data.Threading.data());
        return true;
    }
    // Normal mode: alike ends share a shaft, numbered by their first end.
    TWeaveShafts draft;
    if (!DeriveShafts(data.Weave.data(), w, h, draft)) return false;
    const int32_t s = draft.ShaftCount;
    data.Shafts = s;
    data.LiftPlan.assign(size_t(s) * size_t(h), 0);
    data.Threading.assign(size_t(s) * size_t(w), 0);
    // The derived plan keeps its rows LiftRowBytes apart, the sheet keeps them s apart, so the
    // rows are copied one by one. With 5 shafts and rows 8 bytes apart, pick 2 goes from byte 16
    // to byte 10.
    for (int32_t p = 0; p < h; ++p)
        std::copy_n(&draft.LiftPlan[size_t(p) * size_t(draft.LiftRowBytes)], s,
                    &data.LiftPlan[size_t(p) * size_t(s)]);
    for (int32_t e = 0; e < w; ++e) {
        // Turns the shaft number of each end into a mark. With 20 ends, end 3 on shaft 2 marks
        // byte 2 x 20 + 3 = 43. A number outside the shafts sets no mark.
        const int32_t k = draft.EndShaft[size_t(e)];
        if (k >= 0 && k < s) data.Threading[size_t(k) * size_t(w) + size_t(e)] = 1;
    }
    return true;
}

void TTextureDesignForm::sbPrintClick() {
    // Takes the segment of a continuous line that still follows the mouse out of the weave, so
    // that it is not printed.
    FinishLine();
    if (!FramePlugIns().WeaveSheetPrint) return;
    TWeaveSheetData data;
    if (!PrepareSheetData(data)) {
        Fail(kNoMemory, "TTextureDesignForm::sbPrintClick", __LINE__);
        return;
    }
    FramePlugIns().WeaveSheetPrint(this, data);
}

// ---------------------------------------------------------------------------
// The mode

void OpenTextureDesignMode(QWidget* owner) {
    // Only one designer is open at a time. The old one is deleted first, which also stores its
    // place for the new one to read.
    CloseTextureDesignMode();
    auto* form = new TTextureDesignForm(owner);
    TextureDesignForm = form;
    // Shown before InitForm, because the layout gives the client area its size when the window is
    // shown, and InitForm fits the panel to that size.
    form->show();
    form->InitForm();
}

void CloseTextureDesignMode() {
    // Deleting null does nothing, so this may be called when no designer is open.
    delete TextureDesignForm;
    TextureDesignForm = nullptr;
}

// Adds the designer to the program as mode 3. The hooks registered earlier are copied into the new
// ones, which pass the other modes on to them, so this must run after those were set.
void RegisterWeaveDesigner() {
    TFramePlugIns& p = FramePlugIns();
    // The yarn modes (1 and 2) keep whatever was registered for them.
    auto open = p.OpenModeWindows;
    auto free = p.FreeModeWindows;
    auto window = p.ModeWindow;
    p.OpenModeWindows = [open](int mode, QWidget* owner) {
        if (mode == 3)
            OpenTextureDesignMode(owner);
        else if (open)
            open(mode, owner);
    };
    p.FreeModeWindows = [free](int mode) {
        if (mode == 3)
            CloseTextureDesignMode();
        else if (free)
            free(mode);
    };
    // The pointer is read at each call, so the answer is null while the designer is closed.
    p.ModeWindow = [window](int mode) -> QWidget* {
        if (mode == 3) return TextureDesignForm;
        return window ? window(mode) : nullptr;
    };
    auto keyDown = p.ModeKeyDown;
    // Lets the main window pass its keys on, so that undo and redo also work when the designer
    // does not have the focus.
    p.ModeKeyDown = [keyDown](int mode, int& key, Qt::KeyboardModifiers shift) {
        if (mode != 3) {
            if (keyDown) keyDown(mode, key, shift);
        } else if (TextureDesignForm) {
            TextureDesignForm->UndoRedo(key, shift);
        }
    };
}
