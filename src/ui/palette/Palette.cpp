/*
 * Runs the palette tool window: a grid of the bound palette's colours, swatches for the
 * background, the chosen and the pointed-at entry, and buttons for the side panels. PanelMode
 * names the open panel, and the code that reacts to a new choice, refreshes an editor or closes a
 * panel branches on it. Old colours are kept in one undo list per palette and must be recorded
 * before a new colour is written. The design is then recoloured at once or through Timer300.
 * RegisterPalette puts the window's functions into FramePlugIns for other parts to call.
 */
#include "Palette.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "DIB256Palette.h"
#include "DesignHost.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "KShape.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "PalFileManager.h"
#include "Palettes.h"
#include "TPWeaveImage.h"
#include "UserColorLibrary.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Set by the constructor; the destructor clears it only if it still names the window that is going
// away.
TPaletteForm* PaletteForm = nullptr;

namespace {

constexpr int kWidth = 210;
constexpr int kExitHeight = 7;
// 125 - 7 = 118. The collapse bar starts at y 117, so the collapsed window cuts it off but for one
// row of pixels, and a taller window brings it into view.
constexpr int kCollapsedHeight = 125 - kExitHeight;
constexpr int kPanelTop = 126;

QColor ColorOfRef(uint32_t colorRef) {
    uint8_t r = 0, g = 0, b = 0;
    UnpackRGB(colorRef, r, g, b);
    return QColor(r, g, b);
}

// The toolbar's two-state pictures: a letter, sunken when down.
QToolButton* ToolButton(QWidget* parent, const char* name, int left, const QString& glyph,
                        bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 91, 20, 20);
    button->setText(glyph);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

// The collapse bar's two pictures: 0 a panel is open (arrow up), 1 none.
QIcon ExitGlyph(int image) {
    // Nine by five pixels, the same as the icon size that CreateControls gives the bar; change the
    // two together.
    QPixmap picture(9, 5);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    const QPolygon up({QPoint(0, 4), QPoint(8, 4), QPoint(4, 0)});
    const QPolygon down({QPoint(0, 0), QPoint(8, 0), QPoint(4, 4)});
    painter.drawPolygon(image == 0 ? up : down);
    return QIcon(picture);
}

} // namespace

// A tool window of the main window, as the colour windows are: kept above
// it and its designs, not above the program's dialogs or other programs.
TPaletteForm::TPaletteForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("PaletteForm"));
    // Its buttons are single letters: their hints show whichever of the
    // program's windows is the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    PaletteForm = this;
    texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("Palette"));
    // The three builders come before ApplyFont and ApplyTexts, which work on the controls they
    // make. rzedLocateSearch and PageControlLibrary, used further down, must exist by then as
    // well.
    CreateControls();
    CreateEditorPage();
    CreateLibraryPanel();
    ApplyFont();
    ApplyTexts();
    rzedLocateSearch->setText(ColorDir);

    // FormCreate
    SetClientHeight(kCollapsedHeight);
    PanelMode = 0;
    EditorOpen = EditUndoRecorded = UndoRunning = false;
    EditorEventsOn = EditedSinceMatch = true;
    rzbtLibrarySearchOK->setEnabled(false);
    sbProtect->setEnabled(false);
    PageControlLibrary->raise();
}

// The watches are disconnected by hand first. Qt would drop them too, but only in the QObject
// destructor, after the members are gone, and ForgetPalette must not be called on a form in that
// state.
TPaletteForm::~TPaletteForm() {
    // FormDestroy: the undo steps and the PANTONE window go with the window.
    for (auto& [palette, connection] : watches_)
        disconnect(connection);
    undoLists_.clear();
    // Deleting a null pointer does nothing, so no test is needed for the case that the window does
    // not exist.
    delete DTPColorLibraryForm.data();
    if (PaletteForm == this) PaletteForm = nullptr;
}

void TPaletteForm::CreateControls() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, 0, 30, 85);
    BGColor = new TKShape(Panel1);
    BGColor->setObjectName(QStringLiteral("BGColor"));
    BGColor->setGeometry(2, 2, 26, 23);
    FGColor = new TKShape(Panel1);
    FGColor->setObjectName(QStringLiteral("FGColor"));
    FGColor->setGeometry(2, 25, 26, 32);
    // Two numbers share this swatch: UpdateFGColor puts the chosen entry in the upper one and the
    // last used entry in the lower one.
    FGColor->SetTextX(15);
    FGColor->SetTextY(2);
    FGColor->SetTextX1(15);
    FGColor->SetTextY1(17);
    CursorColor = new TKShape(Panel1);
    CursorColor->setObjectName(QStringLiteral("CursorColor"));
    CursorColor->setGeometry(2, 57, 26, 26);
    CursorColor->SetTextX(15);
    CursorColor->SetTextY(10);

    DIB256Palette = new TDIB256Palette(this);
    DIB256Palette->setObjectName(QStringLiteral("DIB256Palette"));
    DIB256Palette->setGeometry(26, 0, 180, 85);
    DIB256Palette->SetNumXSquares(10);
    DIB256Palette->SetNumYSquares(5);
    DIB256Palette->SetTab(2);
    DIB256Palette->setAcceptDrops(true);
    // The filter sees the grid's events before the grid does, which lets this form handle
    // right-clicks and dropped colours itself.
    DIB256Palette->installEventFilter(this);
    connect(DIB256Palette, &TDIB256Palette::OnChoiceIndexChange, this,
            &TPaletteForm::DIB256PaletteChoiceIndexChange);
    connect(DIB256Palette, &TDIB256Palette::OnColorChange, this,
            &TPaletteForm::DIB256PaletteColorChange);
    connect(DIB256Palette, &TDIB256Palette::OnCursorIndexChange, this,
            &TPaletteForm::DIB256PaletteCursorIndexChange);
    connect(DIB256Palette, &TDIB256Palette::OnUseColorChange, this,
            &TPaletteForm::DIB256PaletteUseColorChange);
    connect(BGColor, &TKShape::OnClick, this, &TPaletteForm::BGColorClick);
    connect(BGColor, &TShapeControl::OnMouseMove, this, [this] { BGColorMouseMove(); });

    sbCMYHLS = ToolButton(this, "sbCMYHLS", 8, QStringLiteral("E"), true);
    sbLibrary = ToolButton(this, "sbLibrary", 34, QStringLiteral("B"), true);
    sbFile = ToolButton(this, "sbFile", 60, QStringLiteral("F"), true);
    sbChart = ToolButton(this, "sbChart", 86, QStringLiteral("#"), true);
    sbProtect = ToolButton(this, "sbProtect", 112, QStringLiteral("P"), true);
    sbUndo = ToolButton(this, "sbUndo", 164, QStringLiteral("U"), false);
    sbUndo->setEnabled(false);
    sbRearrange = ToolButton(this, "sbRearrange", 138, QStringLiteral("R"), false);
    sbRearrange->hide();
    connect(sbCMYHLS, &QToolButton::clicked, this, &TPaletteForm::sbCMYHLSClick);
    connect(sbLibrary, &QToolButton::clicked, this, &TPaletteForm::sbLibraryClick);
    connect(sbFile, &QToolButton::clicked, this, &TPaletteForm::sbFileClick);
    connect(sbChart, &QToolButton::clicked, this, &TPaletteForm::sbChartClick);
    connect(sbUndo, &QToolButton::clicked, this, &TPaletteForm::sbUndoClick);

    SpeedButtonExit = new QToolButton(this);
    SpeedButtonExit->setObjectName(QStringLiteral("SpeedButtonExit"));
    SpeedButtonExit->setAutoRaise(true);
    SpeedButtonExit->setGeometry(2, 117, 204, kExitHeight);
    SpeedButtonExit->setIconSize(QSize(9, 5));
    SpeedButtonExit->setIcon(ExitGlyph(1));
    connect(SpeedButtonExit, &QToolButton::clicked, this, &TPaletteForm::SpeedButtonExitClick);

    PanelProtect = new QWidget(this);
    PanelProtect->setObjectName(QStringLiteral("PanelProtect"));
    PanelProtect->setGeometry(0, kPanelTop, 208, 137);
    PanelProtect->setEnabled(false);
    PanelProtect->hide();

    Timer300 = new QTimer(this);
    Timer300->setObjectName(QStringLiteral("Timer300"));
    Timer300->setInterval(300);
    connect(Timer300, &QTimer::timeout, this, &TPaletteForm::Timer300Timer);
}

// The buttons keep their letters in each language; only the title and the hints come from the text
// tables.
void TPaletteForm::ApplyTexts() {
    auto t = [this](int n) { return texts.GetString(n); };
    setWindowTitle(t(0));
    sbCMYHLS->setToolTip(t(19) + QLatin1Char('/') + t(20) + QLatin1Char('/') + t(29));
    sbLibrary->setToolTip(t(21));
    sbFile->setToolTip(CommonTable().GetString(36));
    sbChart->setToolTip(t(22));
    sbProtect->setToolTip(t(23));
    sbUndo->setToolTip(t(24));
}

void TPaletteForm::ApplyFont() {
    ApplyFormFont(this);
}

// A fixed size sets the height and also keeps the user from dragging the window's edges.
void TPaletteForm::SetClientHeight(int height) {
    setFixedSize(kWidth, height);
}

// Adds the 125 above the panel to the panel's own height, so a panel of 200 gives a window of 325.
void TPaletteForm::FitLibraryPanel() {
    SetClientHeight(PanelLibrary->height() + 125);
}

void TPaletteForm::SetExitButtonGlyph(int image) {
    SpeedButtonExit->setIcon(ExitGlyph(image));
}

// Null while no palette is bound, a state that ForgetPalette brings about when the shown design
// goes away. Code that reads entries through it must test first.
TPalette* TPaletteForm::BoundPalette() const {
    return DIB256Palette->GetPalette();
}

TMainImageForm* TPaletteForm::DesignOrNone() const {
    return CurrentMainImageForm();
}

// The window is asked of the host at each call, and without a host the result is null, so callers
// test it before use.
QWidget* TPaletteForm::ColorLibraryWindow() const {
    TDesignHost* host = DesignHost();
    return host ? host->ColorLibraryWindow() : nullptr;
}

QWidget* TPaletteForm::UserColorLibWindow() const {
    TDesignHost* host = DesignHost();
    return host ? host->UserColorLibWindow() : nullptr;
}

void TPaletteForm::HideUserColorLib() const {
    TDesignHost* host = DesignHost();
    if (QWidget* user = host ? host->MadeUserColorLibWindow() : nullptr) user->hide();
}

QWidget* TPaletteForm::ColorChartWindow() const {
    TDesignHost* host = DesignHost();
    return host ? host->ColorChartWindow() : nullptr;
}

// ---------------------------------------------------------------- binding

void TPaletteForm::ShowDocumentPalette(TPalette* palette) {
    // A hidden window ignores the call and keeps its old binding, so a new palette is taken over
    // only when this is called while the window is visible.
    if (!isVisible()) return;
    // The undo step of an edit under way belongs to the palette it began on:
    // the first edit of another palette records a step of its own.
    if (palette != BoundPalette()) EditUndoRecorded = false;
    // The binding comes first: UndoList looks up the palette bound at that moment, and the
    // swatches read their colours from the control.
    DIB256Palette->SetPalette(palette);
    DropListsOfPalettesGone();
    sbUndo->setEnabled(!UndoList().empty());
    DIB256PaletteColorChange();
}

// The library panel, mode 3, stays open when another design becomes active; a panel of another
// mode is closed.
void TPaletteForm::DocumentActivated(int) {
    if (PanelMode != 3) ClosePanel();
}

void TPaletteForm::CloseAllPanels() {
    // The side panel that was open closes as its button would close it: left
    // shown beneath the collapsed window, with its button down, it showed
    // through the next design's other panel, or hid it.
    ClosePanel();
    SetClientHeight(kCollapsedHeight);
    // ClosePanel hides the companion windows only in mode 3 and the chart only in mode 5; here
    // they are hidden whatever the mode was.
    HideCompanionWindows();
    if (QWidget* chart = ColorChartWindow()) chart->hide();
    PanelProtect->setEnabled(false);
    PanelProtect->hide();
    sbProtect->setChecked(false);
    PanelMode = 0;
    EditorOpen = false;
}

void TPaletteForm::HideCompanionWindows() {
    if (QWidget* library = ColorLibraryWindow()) library->hide();
    HideUserColorLib();
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
}

void TPaletteForm::HandleProtectEnter(int&, Qt::KeyboardModifiers) {
    // The protection panel is never shown, so no key is taken here.
}

void TPaletteForm::ImagePaint(TMainImageForm* design) {
    // Removes the callback if one is set, so that later paints do not call it again. A missing
    // design or image is passed over.
    if (design && design->iMainImage && design->iMainImage->OnPaintLocate)
        design->iMainImage->OnPaintLocate = nullptr;
}

// Modes 1, 2 and 7 are the colour editors that share pnCMYHLS, and the same three cases return in
// DIB256PaletteChoiceIndexChange and ClosePanel. Mode 3 is the library and mode 5 the chart; they
// have no editor to refresh. A new editor mode has to be added in all three places.
void TPaletteForm::RefreshColorEditor() {
    switch (PanelMode) {
    case 1:
        RefreshCmyEditor();
        break;
    case 2:
        RefreshHlsEditor();
        break;
    case 7:
        RefreshRgbEditor();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- undo

const std::vector<TPaletteUndoRecord>& TPaletteForm::UndoList() const {
    // Static, because the function returns a reference and the empty list must outlive the call.
    // Looking up with find does not create a list for a palette that has none.
    static const std::vector<TPaletteUndoRecord> none;
    const TPalette* palette = BoundPalette();
    if (!palette) return none;
    const auto found = undoLists_.find(palette->Identity());
    return found == undoLists_.end() ? none : found->second;
}

// Gives the list itself, so that sbUndoClick can take steps off it. Null covers both no bound
// palette and no list for it. The pointer is good only while undoLists_ keeps that entry.
std::vector<TPaletteUndoRecord>* TPaletteForm::BoundUndoList() {
    DropListsOfPalettesGone();
    const TPalette* palette = BoundPalette();
    if (!palette) return nullptr;
    const auto found = undoLists_.find(palette->Identity());
    return found == undoLists_.end() ? nullptr : &found->second;
}

// The lists are keyed by the palette's Identity and not by its address, and the key expires with
// the palette. A new palette that happens to get the old address therefore does not inherit the
// steps of the one before.
void TPaletteForm::DropListsOfPalettesGone() {
    std::erase_if(undoLists_, [](const auto& list) { return list.first.expired(); });
}

void TPaletteForm::ForgetPalette(const TPalette* palette) {
    // The palette may be freed already: only its address is used here.
    DropListsOfPalettesGone();
    const auto watch = watches_.find(palette);
    if (watch != watches_.end()) {
        disconnect(watch->second);
        watches_.erase(watch);
    }
    // Unbinds the grid only if it still shows this palette; another one may have been bound since
    // the watch was made.
    if (palette == BoundPalette()) {
        DIB256Palette->SetPalette(nullptr);
        sbUndo->setEnabled(false);
    }
}

// Must be called before the entry is changed, because it stores the colour found there now. A
// negative index stands for the chosen entry, and the mask keeps the index within 0 to 255.
// Nothing is recorded while an undo runs, or the undo itself would add a new step.
void TPaletteForm::RecordPaletteUndo(int index) {
    if (UndoRunning) return;
    TPalette* palette = BoundPalette();
    if (!palette) return;
    if (index < 0) index = DIB256Palette->GetChoiceIndex();
    index &= 0xFF;
    DropListsOfPalettesGone();
    undoLists_[palette->Identity()].push_back(
        {uint32_t(index), *palette->GetColorData(uint8_t(index))});
    // A design's palette that goes away is no longer shown.
    TMainImageForm* design = DesignOrNone();
    // One watch per palette, and only for a palette that is the current design's own. The
    // destroyed signal comes from the QObject destructor, when the design's own members are
    // already gone, so the captured pointer serves as a key and must not be read through.
    if (design && design->palette.get() == palette && !watches_.count(palette))
        watches_[palette] =
            connect(design, &QObject::destroyed, this, [this, palette] { ForgetPalette(palette); });
    sbUndo->setEnabled(true);
    if (design) design->SetModified(true);
}

// Takes back one step: with steps for entry 5 and then entry 7, the first click restores 7 and the
// second restores 5, which empties the list and disables the button. UndoRunning stays up
// throughout, as a change of choice can lead through DIB256PaletteChoiceIndexChange to
// RecordPaletteUndo. An early return that leaves the flag up would stop later edits from being
// recorded.
void TPaletteForm::sbUndoClick() {
    UndoRunning = true;
    std::vector<TPaletteUndoRecord>* list = BoundUndoList();
    if (list && !list->empty()) {
        const TPaletteUndoRecord record = list->back();
        DIB256Palette->Copy(uint8_t(record.Index), record.Color);
        DIB256Palette->SetChoiceIndex(uint8_t(record.Index));
        list->pop_back();
        if (list->empty()) {
            sbUndo->setEnabled(false);
            // With no step left, the next edit has to record its starting colour again.
            EditUndoRecorded = false;
        }
        RestartRedrawTimer();
        DIB256Palette->update();
    }
    RefreshColorEditor();
    UndoRunning = false;
}

// ---------------------------------------------------------------- redraw

void TPaletteForm::RestartRedrawTimer() {
    // A running timer is left alone and not started over, so changes at 0, 100 and 200 ms share
    // one redraw at about 300 ms, and a long series of changes still redraws along the way.
    if (!Timer300->isActive()) Timer300->start();
}

void TPaletteForm::Timer300Timer() {
    // The timer would repeat by itself; stopping it here makes one start give one redraw. The
    // entry passed on is the one chosen now, not the one chosen when the timer was started.
    Timer300->stop();
    const int chosen = DIB256Palette->GetChoiceIndex();
    const TFramePlugIns& plugIns = FramePlugIns();
    if (plugIns.ColourwayWindowExists && plugIns.ColourwayWindowExists()) {
        if (plugIns.ColourwayPaletteChanged) plugIns.ColourwayPaletteChanged(chosen);
        return;
    }
    if (TMainImageForm* design = DesignOrNone()) design->ApplyPaletteChange(chosen);
}

// Recolours within the call, without waiting for Timer300. An existing colourway window takes the
// change and the document is left alone, also when the hook for it is not set.
void TPaletteForm::RecolourAtOnce() {
    const TFramePlugIns& plugIns = FramePlugIns();
    if (plugIns.ColourwayWindowExists && plugIns.ColourwayWindowExists()) {
        if (plugIns.ColourwayDropColor) plugIns.ColourwayDropColor();
        return;
    }
    RecolourCurrentDocument();
}

// ---------------------------------------------------------------- swatches

void TPaletteForm::UpdateFGColor() {
    const int choice = DIB256Palette->GetChoiceIndex();
    // Entries 0 and 1 show the background colour, and from 2 on the chosen colour is shown. The
    // numbers are one lower than the stored ones, so choice 12 with a used value of 20 reads 11
    // above 19.
    const uint32_t colorRef =
        choice > 1 ? DIB256Palette->GetFGColor() : DIB256Palette->GetBGColor();
    FGColor->SetBrush(QBrush(ColorOfRef(colorRef)));
    FGColor->SetText(QString::number(choice - 1));
    FGColor->SetText1(QString::number(int(DIB256Palette->GetUseColor()) - 1));
}

void TPaletteForm::DIB256PaletteChoiceIndexChange() {
    const int choice = DIB256Palette->GetChoiceIndex();
    // With an editor open, the step is recorded as soon as an entry is chosen, while its colour is
    // still untouched, so that undo can return to it.
    if (PanelMode == 1 || PanelMode == 2 || PanelMode == 7) RecordPaletteUndo(choice);
    switch (PanelMode) {
    case 1:
    case 2:
    case 7:
        RefreshColorEditor();
        break;
    case 3:
        // The library window follows the choice only for BookKind 0, while the finder page
        // searches for the new entry whatever the kind.
        if (BookKind == 0) {
            if (QWidget* library = ColorLibraryWindow()) {
                if (FramePlugIns().ColorLibrarySetTableRow)
                    FramePlugIns().ColorLibrarySetTableRow(library, choice);
                if (FramePlugIns().ColorLibraryRefreshView)
                    FramePlugIns().ColorLibraryRefreshView(library);
            }
        }
        if (PageControlLibrary->currentWidget() == TabSheetLibraryFinder) FindInLibrary(choice);
        break;
    case 5:
        if (QWidget* chart = ColorChartWindow(); chart && FramePlugIns().ColorChartSelectEntry)
            FramePlugIns().ColorChartSelectEntry(chart, choice);
        break;
    default:
        break;
    }
    UpdateFGColor();
}

void TPaletteForm::DIB256PaletteColorChange() {
    BGColor->SetBrush(QBrush(ColorOfRef(DIB256Palette->GetBGColor())));
    UpdateFGColor();
}

void TPaletteForm::DIB256PaletteCursorIndexChange() {
    CursorColor->SetBrush(QBrush(ColorOfRef(DIB256Palette->GetCursorColor())));
    CursorColor->SetText(QString::number(int(DIB256Palette->GetCursorIndex()) - 1));
}

void TPaletteForm::DIB256PaletteUseColorChange() {
    FGColor->SetText1(QString::number(int(DIB256Palette->GetUseColor()) - 1));
}

// Entry 1 holds the background colour, so this swatch acts like a cell of the grid: a click
// chooses the entry, and moving the pointer over it makes it the cursor entry.
void TPaletteForm::BGColorClick() {
    DIB256Palette->SetChoiceIndex(1);
}

void TPaletteForm::BGColorMouseMove() {
    DIB256Palette->SetCursorIndex(1);
}

// A right-click on a cell makes it the last used entry. Nothing changes without a design that has
// a bitmap, or when that bitmap has 8 bits per pixel.
void TPaletteForm::DIB256PaletteMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::RightButton) return;
    TMainImageForm* design = DesignOrNone();
    if (!design || !design->iMainImage || !design->iMainImage->Bitmap) return;
    if (design->iMainImage->Bitmap->BitsPerPixel == 8) return;
    // Cells beyond the end of the table count as its last entry: a click on cell 254 gives 251.
    const int cell = std::min(DIB256Palette->MouseCoord(x, y), 251);
    // The count of used colours is kept with the design's palette.
    if (design->palette->GetUseColor() != cell) design->SetModified(true);
    design->palette->SetUseColor(uint16_t(cell));
    // The grid can show a palette other than the design's own; both then get the same value, so
    // that the number shown fits either.
    if (TPalette* bound = BoundPalette(); bound && bound != design->palette.get())
        bound->SetUseColor(uint16_t(cell));
    FGColor->SetText1(QString::number(cell - 1));
}

// ---------------------------------------------------------------- drops

int TPaletteForm::DropUserColors(int target, const std::vector<TColorData>& colors) {
    // Writes the colours to consecutive entries and returns how many fitted: five colours dropped
    // on entry 250 fill 250 and 251 and give 2. Each colour gets its own undo step, recorded
    // before the write, so taking back the whole drop needs as many clicks.
    int k = 0;
    for (const TColorData& color : colors) {
        // The palette table ends at entry 251: nothing beyond it is written.
        if (target + k > 251) break;
        RecordPaletteUndo(target + k);
        DIB256Palette->SetUserColor(uint8_t(target + k), color);
        RecolourAtOnce();
        ++k;
    }
    return k;
}

bool TPaletteForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rzedLibrarySearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        rzedLibrarySearchKeyDown(key);
        // Only Return and Enter are swallowed; other keys still reach the search field after the
        // handler has seen them.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    if (watched != DIB256Palette) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        // The press is not consumed, so the grid goes on to handle it in its own way.
        DIB256PaletteMouseDown(mouse->button(), p.x(), p.y());
        break;
    }
    // In Qt a drag-enter event is also a drag-move event, so one cast serves both cases.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Colours dragged out of a user colour library's grid.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool accept = drag->mimeData()->hasFormat(QString::fromLatin1(kUserColorMimeType));
        accept ? drag->acceptProposedAction() : drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        TUserColorList colors;
        // A drop that cannot be read or holds no colours is refused, but true is still returned so
        // that the grid does not handle it a second time.
        if (!ReadUserColorDrag(drop->mimeData()->data(QString::fromLatin1(kUserColorMimeType)),
                               colors) ||
            colors.empty()) {
            drop->ignore();
            return true;
        }
        const QPoint p = drop->position().toPoint();
        DropUserColors(DIB256Palette->MouseCoord(p.x(), p.y()), colors);
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- panels

void TPaletteForm::ClosePanel() {
    // Closes the panel that PanelMode names and releases its button; in mode 0 only the height and
    // the state are set. PanelMode is reset after the switch, so SaveColorMode still runs with the
    // editor's mode in place.
    SetClientHeight(kCollapsedHeight);
    switch (PanelMode) {
    case 1:
    case 2:
    case 7:
        pnCMYHLS->hide();
        sbCMYHLS->setChecked(false);
        SaveColorMode();
        break;
    case 3:
        if (QWidget* library = ColorLibraryWindow()) {
            if (FramePlugIns().ColorLibraryClearView) FramePlugIns().ColorLibraryClearView(library);
        }
        HideCompanionWindows();
        PanelLibrary->setEnabled(false);
        PanelLibrary->hide();
        sbLibrary->setChecked(false);
        break;
    case 5:
        if (QWidget* chart = ColorChartWindow()) chart->hide();
        sbChart->setChecked(false);
        break;
    default:
        break;
    }
    PanelMode = 0;
    EditorOpen = false;
}

// Beyond closing the panel, this ends the edit under way: with EditUndoRecorded cleared, the next
// edit records a step of its own.
void TPaletteForm::SpeedButtonExitClick() {
    SetExitButtonGlyph(1);
    ClosePanel();
    SetClientHeight(kCollapsedHeight);
    EditUndoRecorded = false;
    EditorOpen = false;
}

void TPaletteForm::sbChartClick() {
    // Read before ClosePanel, which sets PanelMode back to 0.
    const bool wasOpen = PanelMode == 5;
    ClosePanel();
    // After the chart hid itself the button only comes back up.
    if (wasOpen || chartClosedByItself_) {
        chartClosedByItself_ = false;
        sbChart->setChecked(false);
        return;
    }
    PanelMode = 5;
    sbChart->setChecked(true);
    if (QWidget* chart = ColorChartWindow()) {
        chart->show();
        if (FramePlugIns().ColorChartSelectEntry)
            FramePlugIns().ColorChartSelectEntry(chart, DIB256Palette->GetChoiceIndex());
    }
}

// PanelMode is left as it is, and the next ClosePanel resets it. The flag is raised only if the
// chart was the open panel; it tells sbChartClick that the next click releases the button instead
// of opening the chart.
void TPaletteForm::ChartClosed() {
    sbChart->setChecked(false);
    chartClosedByItself_ = PanelMode == 5;
}

void TPaletteForm::sbFileClick() {
    // Closed first, so that no colour editor is open while the manager replaces the palette's
    // colours.
    ClosePanel();
    {
        // exec returns once the dialog is closed, and the block then destroys it before the button
        // comes up.
        TPFMForm manager(this);
        manager.exec();
    }
    sbFile->setChecked(false);
}

void TPaletteForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window object alive: closing only hides it, and the undo lists
    // are still there when it is shown again.
    event->ignore();
    hide();
    if (OnPaletteClose) OnPaletteClose();
}

// ---------------------------------------------------------------- plug-ins

void RegisterPalette() {
    TFramePlugIns& plugIns = FramePlugIns();
    // The cast gives null for a null window or one of another class; the hooks below then do
    // nothing or return a fallback value. They capture this lambda by copy, because they outlive
    // the function.
    auto form = [](QWidget* window) { return qobject_cast<TPaletteForm*>(window); };
    // The new window belongs to the owner passed in, which deletes it along with its other
    // children.
    plugIns.CreatePalette = [](QWidget* owner) -> QWidget* { return new TPaletteForm(owner); };
    plugIns.PaletteShowDocument = [form](QWidget* window, TPalette* palette) {
        if (auto* f = form(window)) f->ShowDocumentPalette(palette);
    };
    plugIns.PaletteCloseAllPanels = [form](QWidget* window) {
        if (auto* f = form(window)) f->CloseAllPanels();
    };
    plugIns.PaletteApplyFont = [form](QWidget* window) {
        if (auto* f = form(window)) f->ApplyFont();
    };
    plugIns.PaletteDocumentActivated = [form](QWidget* window) {
        if (auto* f = form(window)) f->DocumentActivated(0);
    };
    plugIns.PaletteSetCursorIndex = [form](QWidget* window, uint8_t index) {
        if (auto* f = form(window)) f->DIB256Palette->SetCursorIndex(index);
    };
    plugIns.PaletteChoiceIndex = [form](QWidget* window) {
        auto* f = form(window);
        return f ? int(f->DIB256Palette->GetChoiceIndex()) : 0;
    };
    plugIns.PaletteSetChoiceIndex = [form](QWidget* window, uint8_t index) {
        if (auto* f = form(window)) f->DIB256Palette->SetChoiceIndex(index);
    };
    plugIns.PaletteImagePaint = [form](QWidget* window, TMainImageForm* design) {
        if (auto* f = form(window)) f->ImagePaint(design);
    };
    plugIns.PaletteRefresh = [form](QWidget* window) {
        if (auto* f = form(window)) f->DIB256Palette->update();
    };
    plugIns.PaletteSetStartPage = [form](QWidget* window, int page) {
        if (auto* f = form(window)) f->SetPrintStartPage(page);
    };
    plugIns.PaletteControl = [form](QWidget* window) -> TDIB256Palette* {
        auto* f = form(window);
        return f ? f->DIB256Palette : nullptr;
    };
    plugIns.PaletteSetPrintFile = [form](QWidget* window, const QString& file) {
        if (auto* f = form(window)) f->rzedLocatePrint->setText(file);
    };
    // Both results are set in each case, to -1 when the window is not a palette window, so the
    // caller is not left with old values.
    plugIns.PaletteFoundEntry = [form](QWidget* window, int& page, int& entry) {
        auto* f = form(window);
        page = f ? f->FoundPageIndex : -1;
        entry = f ? f->FoundEntryIndex : -1;
    };
    // The index here runs from 0 to 255, so the negative value that stands for the chosen entry
    // cannot arrive this way.
    plugIns.PaletteRecordUndo = [form](QWidget* window, uint8_t index) {
        if (auto* f = form(window)) f->RecordPaletteUndo(index);
    };
    plugIns.PaletteChartClosed = [form](QWidget* window) {
        if (auto* f = form(window)) f->ChartClosed();
    };
}
