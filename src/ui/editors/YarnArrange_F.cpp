/*
 * Edits the yarns, colourways and warp and weft rows of the current design in one tool window. The
 * data lives in the plan's TYarnArrange, which handlers fetch anew through Arrange(), while the
 * widgets merely mirror it. The constructor builds the controls, InitForm then ties the window to
 * the design, and the destructor unties it and stores the settings. An edit typically saves an
 * undo state, changes the arrangement, refreshes the strips and ends in RedrawDesign, directly or
 * through AfterChange; ArrangementChanged must come before that call if the fabric is to be woven
 * again.
 */
#include "YarnArrange_F.h"

#include "Configuration.h"
#include "DesignHost.h"
#include "DyeGrid.h"
#include "ErrorCode.h"
#include "FormHelpers.h"
#include "FormPlace.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "PColorGrid.h"
#include "PHLS.h"
#include "Palettes.h"
#include "Plan.h"
#include "Prompter.h"
#include "StringTable.h"
#include "Tclrutil.h"
#include "Tputils.h"
#include "WindowPlace.h"
#include "YarnArrange.h"
#include "YarnArrangeRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

// The open editor, or null. OpenYarnArrangeMode sets it, and the destructor clears it as well,
// because a parent widget may delete the window without going through CloseYarnArrangeMode.
TYarnArrangeForm* YarnArrangeForm = nullptr;

namespace {

// This spelling is the key under which window places are stored, so changing it would lose the
// places already saved.
const QString kFormSection = QStringLiteral("YanrArrangeForm");
const QString kArraySection = QStringLiteral("YarnArray");
constexpr int kStripWidth = 70;
constexpr int kStripHeight = 22;

QString MainIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Main.ini"));
}

// Gives a pointer into the arrangement, or null without an arrangement, for a slot out of range or
// for a colourway the slot does not have. The colourway number is used as an index only after
// HasColorway has accepted it.
TGradeColorTable* Colorway(TYarnArrange* arrange, int slot, int colorway) {
    if (arrange == nullptr || slot < 0 || slot >= kYarnSlotCount) return nullptr;
    TYarnChoice& choice = arrange->Slots[size_t(slot)];
    return choice.HasColorway(colorway) ? &*choice.Colorways[size_t(colorway)] : nullptr;
}

// The pointer is borrowed from the slot's smart pointer. Fetch it again after the slot is cleared
// or loaded, as LoadSlot and DropYarnFile do.
TYarnData* SlotYarn(TYarnArrange* arrange, int slot) {
    if (arrange == nullptr || slot < 0 || slot >= kYarnSlotCount) return nullptr;
    return arrange->Slots[size_t(slot)].Yarn.get();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

TYarnArrangeForm::TYarnArrangeForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("YarnArrangeForm"));
    // The texts must be loaded before BuildControls, which takes its captions and hints from them.
    texts_.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnArrange"));
    ApplyFormFont(this);
    BuildControls();
    resize(750, 335);
    setWindowTitle(texts_.GetString(0));
}

// The settings are written first, while the window still has its position and size. The ready
// marks, cleared by InitForm for the time of editing, are then set again from what is really
// complete, so CloseYarnArrangeMode can redraw the bars from them afterwards.
TYarnArrangeForm::~TYarnArrangeForm() {
    // FormDestroy
    WriteSettings();
    for (int s = 0; s < kYarnSlotCount; ++s)
        FreeDyeSource(s);
    if (TMainImageForm* design = Design()) {
        // The handler captured this window; left in place, the design would call into a freed
        // object.
        design->onColorsApplied = nullptr;
        if (TYarnArrange* arrange = Arrange()) {
            arrange->WeftReady = IsSideReady(kWeftSide) ? 1 : 0;
            arrange->WarpReady = IsSideReady(kWarpSide) ? 1 : 0;
        }
    }
    if (YarnArrangeForm == this) YarnArrangeForm = nullptr;
}

// Buttons and check boxes are connected through clicked, which setChecked does not emit. Code can
// therefore set their state without running the handlers, and must call a handler itself where its
// effect is wanted.
void TYarnArrangeForm::BuildControls() {
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);

    // ---- left half: the slots
    auto* left = new QVBoxLayout;
    auto* leftBar = new QHBoxLayout;
    rzchkbxTableView = new QCheckBox(texts_.GetString(2), this);
    rzchkbxTableView->setChecked(true);
    connect(rzchkbxTableView, &QCheckBox::clicked, this, &TYarnArrangeForm::rzchkbxTableViewClick);
    sbYarnDye = new QToolButton(this);
    sbYarnDye->setText(texts_.GetString(19));
    sbYarnDye->setCheckable(true);
    leftBar->addWidget(rzchkbxTableView);
    leftBar->addWidget(sbYarnDye);
    leftBar->addStretch();
    left->addLayout(leftBar);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Panel2 is a view 324 pixels wide onto Panel1, which is 849 wide and is slid sideways under
    // it. With slot panels 106 wide, about three slots show at a time.
    Panel2->setFixedSize(318 + 6, 100 + 1 + 116);
    Panel1 = new QWidget(Panel2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 849, Panel2->height());
    DyeGrid = new TDyeGrid(Panel1);
    DyeGrid->move(0, 0);
    // The grid asks for the arrangement whenever it needs it, so it keeps no pointer to a plan
    // that may have been replaced.
    DyeGrid->Arrangement = [] { return Arrange(); };
    DyeGrid->OnMouseDown = [this](Qt::MouseButton b, int x, int y) { DyeGridMouseDown(b, x, y); };
    DyeGrid->OnYarnDropped = [this](const QString& f, const QPoint& p) { DropYarnFile(f, p); };
    DyeGrid->OnDoubleClick = [this](int column) {
        // Until the yarn browser hands yarns over, a slot takes one from a file.
        const QString file =
            ChooseYarnFile ? ChooseYarnFile()
                           : QFileDialog::getOpenFileName(this, texts_.GetString(0), QString(),
                                                          QStringLiteral("Yarn (*.yan *.YAN)"));
        if (file.isEmpty()) return;
        // The point lies one pixel inside the column, so DropYarnFile's ColumnAt leads back to the
        // double-clicked slot.
        DropYarnFile(file, QPoint(column * TDyeGrid::kColumnPitch + 1, 1));
    };

    popupmenuYarnDye = new QMenu(this);
    miDyeNew =
        popupmenuYarnDye->addAction(texts_.GetString(12), this, &TYarnArrangeForm::miDyeNewClick);
    miDyeDelete = popupmenuYarnDye->addAction(CommonTable().GetString(22), this,
                                              &TYarnArrangeForm::miDyeDeleteClick);
    miDyeChange = popupmenuYarnDye->addAction(texts_.GetString(14), this,
                                              &TYarnArrangeForm::miDyeChangeClick);
    // The menu stays disabled until a slot holds a yarn; ShowSlots and LoadSlot enable it.
    EnableDyeMenu(false);
    popupmenuColorGrid = new QMenu(this);
    miColorGridDelete = popupmenuColorGrid->addAction(CommonTable().GetString(22), this,
                                                      &TYarnArrangeForm::miColorGridDeleteClick);

    for (int s = 0; s < kYarnSlotCount; ++s) {
        auto* panel = new QWidget(Panel1);
        panel->setObjectName(QStringLiteral("RzPanel%1").arg(s + 1));
        panel->setGeometry(s * TDyeGrid::kColumnPitch, TDyeGrid::kRowHeight + 1, 106, 116);
        RzPanel[size_t(s)] = panel;
        auto* box = new QScrollArea(panel);
        box->setGeometry(0, 0, 106, 116 - 16);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget;
        // Eight strips of 22 pixels with a gap of 1 each take 8 * 23 = 184 pixels, and the width
        // of 88 holds the 16 pixel label and the 70 pixel strip.
        inner->setFixedSize(88, 8 * kStripHeight + 8);
        Panel8[size_t(s)] = new QWidget(inner);
        Panel8[size_t(s)]->setObjectName(QStringLiteral("Panel%18").arg(s + 1));
        Panel8[size_t(s)]->setGeometry(inner->rect());
        for (int c = 0; c < kYarnColorwayCount; ++c) {
            // Strips are numbered from 1 across the slots, while ColorGrid is indexed from 0. Slot
            // 2, colourway 3 is strip 8 * 2 + 3 + 1 = 20, kept at index 19; the handlers go back
            // with 19 / 8 = 2 and 19 % 8 = 3.
            const int strip = 8 * s + c + 1;
            auto* grid = new TPColorGrid(Panel8[size_t(s)]);
            grid->setObjectName(QStringLiteral("ColorGrid%1").arg(strip));
            grid->setGeometry(16, c * (kStripHeight + 1), kStripWidth, kStripHeight);
            // Without tracking, Qt reports moves only while a button is down, and the palette
            // could not follow the hovering mouse.
            grid->setMouseTracking(true);
            auto* label = new QLabel(QString::number(strip), Panel8[size_t(s)]);
            label->setGeometry(0, c * (kStripHeight + 1), 16, kStripHeight);
            connect(grid, &TPColorGrid::OnMouseDown, this,
                    [this, strip](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
                        ColorGridMouseDown(strip, b, m, x, y);
                    });
            connect(grid, &TPColorGrid::OnMouseMove, this,
                    [this, strip](Qt::KeyboardModifiers, int x, int y) {
                        ColorGridMouseMove(strip, x, y);
                    });
            ColorGrid[size_t(strip - 1)] = grid;
        }
        // This panel lies over the strips as a later sibling and starts hidden. It is shown for a
        // dyed yarn, which is coloured as a whole instead of grade by grade.
        Panel16[size_t(s)] = new QWidget(inner);
        Panel16[size_t(s)]->setObjectName(QStringLiteral("Panel%116").arg(s + 1));
        Panel16[size_t(s)]->setGeometry(0, 0, 88, 96);
        PHLS[size_t(s)] = new TPHLS(Panel16[size_t(s)]);
        PHLS[size_t(s)]->setObjectName(QStringLiteral("PHLS%1").arg(s + 1));
        PHLS[size_t(s)]->SetHLSKind(VSeparation);
        PHLS[size_t(s)]->setGeometry(0, 0, 88, 96);
        connect(PHLS[size_t(s)], &TPHLS::OnColorChange, this, [this, s] { PHLSColorChange(s); });
        Panel16[size_t(s)]->hide();
        // The scroll area takes ownership of inner, which was made without a parent.
        box->setWidget(inner);
        ScrollBar[size_t(s)] = new QScrollBar(Qt::Horizontal, panel);
        ScrollBar[size_t(s)]->setObjectName(QStringLiteral("ScrollBar%1").arg(s + 1));
        ScrollBar[size_t(s)]->setGeometry(0, 116 - 16, 106, 16);
        ScrollBar[size_t(s)]->setEnabled(false);
        connect(ScrollBar[size_t(s)], &QScrollBar::valueChanged, this,
                [this, s] { ScrollBarScroll(s); });
    }
    left->addWidget(Panel2);
    ScrollBarX = new QScrollBar(Qt::Horizontal, this);
    ScrollBarX->setObjectName(QStringLiteral("ScrollBarX"));
    // At the end value 528 the view spans 528 to 852, which takes in the right edge of the 849
    // pixel wide Panel1. A page is two slots of 106.
    ScrollBarX->setRange(0, 528);
    ScrollBarX->setPageStep(212);
    ScrollBarX->setSingleStep(106);
    connect(ScrollBarX, &QScrollBar::valueChanged, this, &TYarnArrangeForm::ScrollBarXScroll);
    left->addWidget(ScrollBarX);
    left->addStretch();
    top->addLayout(left);

    // ---- right half: the rows
    auto* right = new QVBoxLayout;
    auto* rightBar = new QHBoxLayout;
    auto makeButton = [this](const QString& text, const QString& hint, bool checkable) {
        auto* button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(hint);
        button->setCheckable(checkable);
        return button;
    };
    sbWarp = makeButton(texts_.GetString(3), QString(), true);
    sbWeft = makeButton(texts_.GetString(4), QString(), true);
    sbWarp->setChecked(true);
    // One group that allows all up: pressing one raises the other.
    connect(sbWarp, &QToolButton::clicked, this, [this] {
        // Raising the other button emits no clicked, so sbWORWClick runs once per press and sees
        // both buttons in their final state. With both up, no side is chosen.
        if (sbWarp->isChecked()) sbWeft->setChecked(false);
        sbWORWClick();
    });
    connect(sbWeft, &QToolButton::clicked, this, [this] {
        if (sbWeft->isChecked()) sbWarp->setChecked(false);
        sbWORWClick();
    });
    rbYarns = new QRadioButton(texts_.GetString(5), this);
    rbLength = new QRadioButton(CommonTable().GetString(37), this);
    ApplyFormFont(rbYarns);
    ApplyFormFont(rbLength);
    rbYarns->setChecked(true);
    connect(rbYarns, &QRadioButton::clicked, this, [this] { rbClick(0); });
    connect(rbLength, &QRadioButton::clicked, this, [this] { rbClick(1); });
    rightBar->addWidget(sbWarp);
    rightBar->addWidget(sbWeft);
    rightBar->addStretch();
    rightBar->addWidget(rbYarns);
    rightBar->addWidget(rbLength);
    right->addLayout(rightBar);

    BuildArrayGrid();
    right->addWidget(ArrayGrid, 1);

    auto* bottom = new QHBoxLayout;
    sbSelectAll = makeButton(QStringLiteral("+"), texts_.GetString(16), false);
    sbDeselectAll = makeButton(QStringLiteral("-"), texts_.GetString(17), false);
    connect(sbSelectAll, &QToolButton::clicked, this, &TYarnArrangeForm::sbSelectAllClick);
    connect(sbDeselectAll, &QToolButton::clicked, this, &TYarnArrangeForm::sbDeselectAllClick);
    rzchkbxAccount = new QCheckBox(texts_.GetString(6), this);
    connect(rzchkbxAccount, &QCheckBox::clicked, this, &TYarnArrangeForm::rzchkbxAccountClick);
    rzchkbxSucker = new QCheckBox(texts_.GetString(18), this);
    connect(rzchkbxSucker, &QCheckBox::clicked, this, &TYarnArrangeForm::rzchkbxSuckerClick);
    sbSameWarp = makeButton(QStringLiteral("="), texts_.GetString(9), false);
    connect(sbSameWarp, &QToolButton::clicked, this, &TYarnArrangeForm::sbSameWarpClick);
    sbArrayNew = makeButton(QStringLiteral("N"), texts_.GetString(12), false);
    sbArrayNew->setEnabled(false);
    connect(sbArrayNew, &QToolButton::clicked, this, &TYarnArrangeForm::sbArrayNewClick);
    sbArrayInsert = makeButton(QStringLiteral("I"), texts_.GetString(7), true);
    sbArrayDelete = makeButton(QStringLiteral("D"), CommonTable().GetString(22), true);
    sbArrayInsert->setEnabled(false);
    sbArrayDelete->setEnabled(false);
    // Insert and delete exclude each other but may both be up, which a plain exclusive button
    // group would not allow.
    connect(sbArrayInsert, &QToolButton::clicked, this, [this] {
        if (sbArrayInsert->isChecked()) sbArrayDelete->setChecked(false);
    });
    connect(sbArrayDelete, &QToolButton::clicked, this, [this] {
        if (sbArrayDelete->isChecked()) sbArrayInsert->setChecked(false);
    });
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbSelectAll, sbDeselectAll, rzchkbxAccount, rzchkbxSucker,
                                         sbSameWarp, sbArrayNew, sbArrayInsert, sbArrayDelete})
        bottom->addWidget(w);
    bottom->addStretch();
    right->addLayout(bottom);

    auto* status = new QHBoxLayout;
    const int widths[] = {100, 200, 200};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(i == 0 ? QFrame::Raised : QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFixedWidth(widths[i]);
        StatusPanels[size_t(i)] = panel;
        status->addWidget(panel);
    }
    StatusPanels[0]->setText(texts_.GetString(10));
    status->addStretch();
    right->addLayout(status);
    top->addLayout(right, 1);
}

// ---------------------------------------------------------------------------
// State

void TYarnArrangeForm::ReadSettings() {
    // A missing file or key reads as its default.
    const TIniFile ini(MainIniPath());
    // The screen size goes to ReadFormPlace with the stored place; 1600 by 1000 is assumed when Qt
    // reports no primary screen.
    const QSize screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1600, 1000);
    const FormPlace place = ReadFormPlace(ini, kFormSection, FormPlace{4, 300, 750, 335}, screen);
    resize(place.Width, place.Height);
    PlaceWindow(this, QPoint(place.Left, place.Top));
    // InputMode is kept to 0 or 1: a stored 7 reads as 1.
    InputMode = ini.ReadInteger(kArraySection, QStringLiteral("InputMode"), 0) != 0 ? 1 : 0;
}

// Stores what ReadSettings takes back. In Qt, x() and y() of a window include its frame while
// width() and height() do not, which matches placing by position and sizing by resize.
void TYarnArrangeForm::WriteSettings() {
    TIniFile ini(MainIniPath());
    WriteFormPlace(ini, kFormSection, FormPlace{x(), y(), width(), height()});
    ini.WriteInteger(kArraySection, QStringLiteral("InputMode"), InputMode);
    ini.UpdateFile();
}

// Call this once the owner has set the callbacks and before the window is shown. It tolerates a
// missing design or arrangement; the slots then simply stay empty.
void TYarnArrangeForm::InitForm() {
    ReadSettings();
    if (TMainImageForm* design = Design())
        design->onColorsApplied = [this](int slot, int colorway, int color, int entry) {
            YarnColorChanged(slot, colorway, color, entry);
        };
    // Automatic colours start again from the first colourway entry each time the editor opens.
    NextColorIndex = kFirstColorwayEntry;
    InsertedRow = -1;
    (InputMode == 1 ? rbLength : rbYarns)->setChecked(true);
    TYarnArrange* arrange = Arrange();
    if (arrange && arrange->SuckerView) rzchkbxSucker->setChecked(true);
    // -1 means that neither side is shown yet. Code that needs a side regardless, such as
    // DeleteSlot, falls back to the warp.
    Side = -1;
    for (auto& source : DyeSourcePixels)
        source.clear();
    // Both marks are off while editing, so a side is not laid as whole repeats before RedrawDesign
    // or the destructor finds it complete.
    if (arrange) {
        arrange->WarpReady = 0;
        arrange->WeftReady = 0;
    }
    for (int s = 0; s < kYarnSlotCount; ++s)
        if (SlotYarn(arrange, s)) UpdateSlotScrollBar(s);
    ShowSlots();
}

// The design is looked up on each call, so the window works on whichever design is current. The
// result can be null, and callers test it.
TMainImageForm* TYarnArrangeForm::Design() {
    return CurrentMainImageForm();
}

// Null when there is no design, when it has no plan or when the plan has no yarn arrangement; one
// test on the result covers all three.
TYarnArrange* TYarnArrangeForm::Arrange() {
    TMainImageForm* design = Design();
    return design && design->plan ? design->plan->yarnArrange.get() : nullptr;
}

int TYarnArrangeForm::CurrentSlot() const {
    return DyeGrid->Col();
}

bool TYarnArrangeForm::UseCentimetres() const {
    TMainImageForm* design = Design();
    return design && design->displayUnit == uCm;
}

// Takes the strip number counted from 1, not the ColorGrid index. Without an arrangement no strip
// is in use.
bool TYarnArrangeForm::IsStripInUse(int strip) const {
    TYarnArrange* arrange = Arrange();
    return arrange && IsYarnCodeInUse(*arrange, strip);
}

bool TYarnArrangeForm::IsSideReady(int side) const {
    TYarnArrange* arrange = Arrange();
    // The leading :: reaches the free function; without it the name would find this method again.
    return arrange && ::IsSideReady(*arrange, side);
}

// ---------------------------------------------------------------------------
// After a change

void TYarnArrangeForm::RedrawDesign(bool bothBars) {
    TMainImageForm* design = Design();
    if (design == nullptr || Arrange() == nullptr) return;
    // After a change, with both sides complete, the design is woven again so
    // that the fabric shows the arrangement; otherwise only the bar changes.
    // The plan lays whole repeats only for sides marked ready: a side that is
    // no longer complete loses its mark, and both are marked for the weaving.
    TYarnArrange* arrange = Arrange();
    const bool warpReady = IsSideReady(kWarpSide), weftReady = IsSideReady(kWeftSide);
    if (!warpReady) arrange->WarpReady = 0;
    if (!weftReady) arrange->WeftReady = 0;
    // Weaving needs a pending change, two complete sides and a texture arrangement. If something
    // is lacking the flag stays set: a change made while the weft is incomplete is woven by the
    // first later call that finds both sides complete.
    if (arrangementChanged_ && warpReady && weftReady && design->plan->textureArrange &&
        design->plan->textureArrange->HasArrangement) {
        // The flag is cleared before weaving, so a call that came back here during Reweave would
        // not start a second one.
        arrangementChanged_ = false;
        arrange->WarpReady = 1;
        arrange->WeftReady = 1;
        design->Reweave();
        design->yarnsChanged = 0;
        return;
    }
    // With Side at -1 and bothBars false, neither bar is redrawn.
    if (bothBars || Side == kWarpSide) design->RedrawWarpBar();
    if (bothBars || Side == kWeftSide) design->RedrawWeftBar();
}

// Only notes the change and marks the design modified. Nothing is redrawn until RedrawDesign runs,
// so call this first.
void TYarnArrangeForm::ArrangementChanged() {
    arrangementChanged_ = true;
    if (TMainImageForm* design = Design()) design->SetModified(true);
}

// Brings everything that depends on the rows up to date after an edit: the row buttons when the
// shown side has become empty, the totals, the consumption table, then the design. The table is
// refreshed only while visible, which spares the work when nobody sees it.
void TYarnArrangeForm::AfterChange(bool slotsChanged, bool bothBars) {
    if (slotsChanged) DyeGrid->update();
    TYarnArrange* arrange = Arrange();
    if (Side >= 0 && arrange && arrange->RowCount(Side) == 0) ResetRowButtons(false);
    ShowTotals();
    if (AccountVisible && AccountVisible() && AccountRefresh) AccountRefresh();
    RedrawDesign(bothBars);
    ArrayGrid->viewport()->update();
}

// ---------------------------------------------------------------------------
// Slots

void TYarnArrangeForm::ShowSlotStrips(int slot) {
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    if (yarn == nullptr) return;
    for (int c = 0; c < kYarnColorwayCount; ++c) {
        TPColorGrid* strip = ColorGrid[size_t(8 * slot + c)];
        // A dyed yarn has one colour for the whole slot, so its first strip gets a single cell in
        // DyeColor and the other strips get none.
        if (yarn->Dyed) {
            strip->SetColorCount(c == 0 ? 1 : 0);
            if (c == 0) strip->ReDrawCell(0, uint32_t(arrange->Slots[size_t(slot)].DyeColor));
            continue;
        }
        // Each strip gets one cell per grade, but colours are drawn only where the colourway
        // exists. The count must be set first, because RedrawColorway stops at the strip's cell
        // count.
        strip->SetColorCount(yarn->GradeCount());
        if (Colorway(arrange, slot, c)) RedrawColorway(8 * slot + c);
    }
}

// Brings the widgets in line with the yarns already in the arrangement. Empty slots are passed
// over, so this suits a freshly built window and does not clear strips left from an earlier yarn.
void TYarnArrangeForm::ShowSlots() {
    TYarnArrange* arrange = Arrange();
    for (int s = 0; s < kYarnSlotCount; ++s) {
        TYarnData* yarn = SlotYarn(arrange, s);
        if (yarn == nullptr) continue;
        EnableDyeMenu(true);
        ShowSlotStrips(s);
        if (yarn->Dyed) {
            Panel16[size_t(s)]->show();
            ScrollBar[size_t(s)]->hide();
            PrepareDyeSource(s);
        }
    }
    DyeGrid->update();
}

// Puts a yarn into a slot, gives colourway 0 fresh palette colours and updates the slot's widgets.
// It saves no undo state and does not set the change flag; YarnChosen and DropYarnFile take care
// of what their case needs.
void TYarnArrangeForm::LoadSlot(const QString& fileName, int slot) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    if (design == nullptr || arrange == nullptr || slot < 0 || slot >= kYarnSlotCount) return;
    const ErrorCode status = arrange->LoadSlotYarn(fileName, slot, design->DesignResolution());
    if (status != 0) {
        // The slot stays empty; nothing after this needs a yarn that is not there.
        ShowErrorMessage(status);
        return;
    }
    // Filling comes before ShowSlotStrips, which draws the colours found in the table.
    FillColorway(slot, 0, nullptr);
    ShowSlotStrips(slot);
    UpdateSlotScrollBar(slot);
    ScrollSlotIntoView(slot);
    EnableDyeMenu(true);
    if (SlotYarn(arrange, slot)->Dyed) {
        Panel16[size_t(slot)]->show();
        ScrollBar[size_t(slot)]->hide();
        PrepareDyeSource(slot);
    }
    DyeGrid->update();
    RedrawDesign(false);
}

// The yarn goes to the lowest free slot. The order matters: find a slot, try the file, save the
// undo state, then load, so a full arrangement or a bad file ends before anything is recorded.
void TYarnArrangeForm::YarnChosen(const QString& fileName) {
    const int slot = FindFreeSlot();
    if (slot < 0) {
        QApplication::beep();
        ShowMessageBox(MessageTable().GetString(48), windowTitle(), MB_OK);
        return;
    }
    // A file that cannot be read records nothing: the undo history keeps
    // no step for a slot that never changed.
    TYarnData probe;
    const ErrorCode status = probe.LoadFromFile(fileName);
    if (status != 0) {
        ShowErrorMessage(status);
        return;
    }
    // One step for the whole load: the slot's snapshot brings colourway 0
    // back with the yarn on redo.
    SaveStateForUndo(slot, 1);
    LoadSlot(fileName, slot);
}

void TYarnArrangeForm::TableViewClosed() {
    rzchkbxTableView->setChecked(false);
}

void TYarnArrangeForm::AccountClosed() {
    rzchkbxAccount->setChecked(false);
}

// Called by the design when a colour was applied there; this only repaints. The strip is counted
// from 0 here, and the palette index must fit the 0 to 255 of uint8_t. A colour index outside the
// strip skips the cell but still updates the yarn grid.
void TYarnArrangeForm::YarnColorChanged(int slot, int colorway, int colorIndex, int paletteIndex) {
    TMainImageForm* design = Design();
    const int strip = 8 * slot + colorway;
    if (design == nullptr || strip < 0 || strip >= 64 || paletteIndex < 0 || paletteIndex > 255)
        return;
    TPColorGrid* grid = ColorGrid[size_t(strip)];
    if (colorIndex >= 0 && colorIndex < grid->ColorCount())
        grid->ReDrawCell(colorIndex, design->palette->GetCOLORREF(uint8_t(paletteIndex)));
    DyeGrid->update();
}

// Colours the grades of an existing colourway and gives the yarn's own grade colours the same
// values. Without entries each grade takes the next automatic palette entry; with entries the
// given numbers are used and the automatic counter stands still. It does nothing if the colourway
// has not been added yet.
void TYarnArrangeForm::FillColorway(int slot, int colorway, const std::vector<int32_t>* entries) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    TGradeColorTable* table = Colorway(arrange, slot, colorway);
    if (design == nullptr || yarn == nullptr || table == nullptr) return;
    // The yarn and the table may differ in length, so only grades present in both are written.
    const int n = std::min<int>(yarn->GradeCount(), int(table->size()));
    for (int k = 0; k < n; ++k) {
        int p = NextColorIndex;
        // With the entries {5, 300} and three grades, the first takes 5, the second 300 limited to
        // 255 below, and the third, past the end of the list, kFirstColorwayEntry.
        if (entries) p = k < int(entries->size()) ? (*entries)[size_t(k)] : kFirstColorwayEntry;
        p = std::clamp(p, 0, 255);
        const TColorData colour = *design->palette->GetColorData(uint8_t(p));
        (*table)[size_t(k)].SetColor(colour, p);
        yarn->GradeColors[size_t(k)].SetColor(colour, 0);
        if (entries) continue;
        // The palette's count of used colours is raised, never lowered: at 10, handing out entry
        // 12 makes it 12.
        if (design->palette->GetUseColor() < p) design->palette->SetUseColor(uint16_t(p));
        NextColorIndex = AdvanceColorIndex(NextColorIndex);
    }
}

void TYarnArrangeForm::SetColorwayColor(int slot, int colorway, int colorIndex) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    TGradeColorTable* table = Colorway(arrange, slot, colorway);
    if (design == nullptr || yarn == nullptr || table == nullptr || colorIndex < 0 ||
        colorIndex >= int(table->size()))
        return;
    // The undo step is recorded after the range checks and before the colour changes, so it holds
    // the old colour and none is made for a click that does nothing.
    RecordColorUndo(slot, colorway, colorIndex, 3);
    int p = ChosenPaletteEntry ? ChosenPaletteEntry() : 2;
    // Entry 1 is refused for yarns: the designer is told, the palette moves to entry 2, and the
    // grade takes 2.
    if (p == 1) {
        ShowMessageBox(texts_.GetString(13), windowTitle(), MB_OK);
        if (SetPaletteChoice) SetPaletteChoice(2);
        p = 2;
    }
    p = std::clamp(p, 0, 255);
    (*table)[size_t(colorIndex)].SetColor(*design->palette->GetColorData(uint8_t(p)), p);
    FollowColorway(*yarn, *table);
}

// Takes the index counted from 0, which is the strip number less 1. Drawing stops at the shorter
// of strip and table, so the strip's cell count has to be set beforehand.
void TYarnArrangeForm::RedrawColorway(int index) {
    if (index < 0 || index >= 64) return;
    TPColorGrid* strip = ColorGrid[size_t(index)];
    TGradeColorTable* table = Colorway(Arrange(), index / 8, index % 8);
    if (table == nullptr) return;
    for (int k = 0; k < strip->ColorCount() && k < int(table->size()); ++k)
        strip->ReDrawCell(k, (*table)[size_t(k)].GetShade(0)->GetCOLORREF());
}

// Four grades need no scrolling: 4 gives a disabled bar with range 0, 9 gives 0 to 5. When the
// range shrinks below the current value, Qt lowers the value and emits valueChanged, which moves
// the strips along. The slot must be in range, as it is not checked before indexing the bar.
void TYarnArrangeForm::UpdateSlotScrollBar(int slot) {
    TYarnData* yarn = SlotYarn(Arrange(), slot);
    QScrollBar* bar = ScrollBar[size_t(slot)];
    const int n = yarn ? yarn->GradeCount() : 0;
    bar->setEnabled(n >= 5);
    bar->setRange(0, n >= 5 ? n - 4 : 0);
}

// Gives the lowest empty slot, or -1 both when all are taken and when there is no arrangement.
int TYarnArrangeForm::FindFreeSlot() const {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr) return -1;
    for (int s = 0; s < kYarnSlotCount; ++s)
        if (!arrange->Slots[size_t(s)].HasYarn()) return s;
    return -1;
}

void TYarnArrangeForm::EnableDyeMenu(bool enable) {
    miDyeNew->setEnabled(enable);
    miDyeDelete->setEnabled(enable);
    miDyeChange->setEnabled(enable);
}

// clear() alone would keep the memory, hence shrink_to_fit. An empty source also makes
// PHLSColorChange ignore the slot.
void TYarnArrangeForm::FreeDyeSource(int slot) {
    DyeSourcePixels[size_t(slot)].clear();
    DyeSourcePixels[size_t(slot)].shrink_to_fit();
}

void TYarnArrangeForm::ClearStrips(int slot) {
    for (int c = 0; c < kYarnColorwayCount; ++c)
        ColorGrid[size_t(8 * slot + c)]->SetColorCount(0);
}

void TYarnArrangeForm::DeleteSlot(int slot) {
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    if (yarn == nullptr) return;
    // The kind of yarn is read before ClearSlot, after which the yarn pointer must not be used.
    if (yarn->Dyed) {
        Panel16[size_t(slot)]->hide();
        ScrollBar[size_t(slot)]->show();
        FreeDyeSource(slot);
    }
    arrange->ClearSlot(slot);
    ClearStrips(slot);
    UpdateSlotScrollBar(slot);
    const int shown = Side < 0 ? kWarpSide : Side;
    // Works because the two sides are numbered 0 and 1.
    const int other = 1 - shown;
    // The old row count is taken before rows are deleted, so that RefreshArrayGrid is told how
    // many rows there were.
    const int before = std::max(arrange->RowCount(kWarpSide), arrange->RowCount(kWeftSide));
    ::DeleteSlotRows(*arrange, other, slot, false);
    ::DeleteSlotRows(*arrange, shown, slot, false);
    RefreshArrayGrid(before, Side);
    if (arrange->YarnCount == 0) EnableDyeMenu(false);
    AfterChange(true);
}

// The strips of a slot scroll together, so the same grade stays in line across its colourways.
void TYarnArrangeForm::ScrollBarScroll(int slot) {
    const int pos = ScrollBar[size_t(slot)]->value();
    for (int c = 0; c < kYarnColorwayCount; ++c)
        ColorGrid[size_t(8 * slot + c)]->SetPos(pos);
}

void TYarnArrangeForm::DyeGridMouseDown(Qt::MouseButton button, int x, int y) {
    const int column = TDyeGrid::ColumnAt(QPoint(x, y));
    // The column is selected before the menu opens, because the menu's actions work on
    // CurrentSlot(). A press outside the columns keeps the earlier selection.
    if (column >= 0) DyeGrid->SetCol(column);
    if (button == Qt::RightButton) popupmenuYarnDye->popup(DyeGrid->mapToGlobal(QPoint(x, y)));
}

// Starts an empty arrangement: the slots and their widgets first, then the rows of both sides.
// This step cannot be undone, since it saves no state and empties the history at the end.
void TYarnArrangeForm::miDyeNewClick() {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr) return;
    sbDeselectAllClick();
    arrange->ClearSlots();
    for (int s = 0; s < kYarnSlotCount; ++s) {
        Panel16[size_t(s)]->hide();
        ScrollBar[size_t(s)]->show();
        FreeDyeSource(s);
        ClearStrips(s);
        UpdateSlotScrollBar(s);
    }
    EnableDyeMenu(false);
    DyeGrid->update();
    for (int side : {kWeftSide, kWarpSide}) {
        // The row count is needed after ClearRows to refresh the grid, so it is read first.
        const int n = arrange->RowCount(side);
        arrange->ClearRows(side);
        if (side == Side) RefreshArrayGrid(n, side);
    }
    ResetRowButtons(false);
    ArrangementChanged();
    AfterChange(true);
    arrange->ClearUndo();
}

void TYarnArrangeForm::miDyeDeleteClick() {
    sbDeselectAllClick();
    const int slot = CurrentSlot();
    // The state is saved while the yarn and its rows still exist. The 2 goes with removal, as 1
    // does with loading in YarnChosen and 3 with changing in ChangeSlotYarn.
    SaveStateForUndo(slot, 2);
    DeleteSlot(slot);
}

void TYarnArrangeForm::miDyeChangeClick() {
    if (!miDyeChange->isEnabled()) return;
    TYarnData* yarn = SlotYarn(Arrange(), CurrentSlot());
    if (yarn == nullptr) return;
    // The yarn browser's chosen yarn stands here; until it is there, a file.
    const QString file = ChooseYarnFile
                             ? ChooseYarnFile()
                             : QFileDialog::getOpenFileName(this, texts_.GetString(14), QString(),
                                                            QStringLiteral("Yarn (*.yan *.YAN)"));
    if (file.isEmpty()) return;
    TYarnData chosen;
    if (const ErrorCode status = chosen.LoadFromFile(file)) {
        ShowErrorMessage(status);
        return;
    }
    // A dyed yarn is exchanged only for a dyed one and an undyed for an undyed. On a mismatch the
    // name "0" is passed, which makes ChangeSlotYarn show a message and leave the slot alone.
    ChangeSlotYarn((chosen.Dyed != 0) != (yarn->Dyed != 0) ? QStringLiteral("0") : file);
}

void TYarnArrangeForm::miColorGridDeleteClick() {
    // popup() returns at once, so the right-clicked strip was kept in contextStrip_ for the action
    // that follows. It is tested again here because its colourway may be gone by now.
    const int strip = contextStrip_;
    if (!IsStripInUse(strip)) return;
    const int slot = (strip - 1) / 8, colorway = (strip - 1) % 8;
    RecordColorwayUndo(slot, colorway, 2);
    Arrange()->DeleteColorway(slot, colorway);
    ColorGrid[size_t(strip - 1)]->DrawNullSquare();
    // Rows of the colourway now name no yarn; the grid marks them.
    ArrayGrid->viewport()->update();
}

void TYarnArrangeForm::ColorGridMouseDown(int strip, Qt::MouseButton button,
                                          Qt::KeyboardModifiers shift, int x, int y) {
    const int slot = (strip - 1) / 8, colorway = (strip - 1) % 8;
    TPColorGrid* grid = ColorGrid[size_t(strip - 1)];
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr) return;
    if (IsStripInUse(strip)) {
        const bool pick =
            button == Qt::MiddleButton || (button == Qt::LeftButton && (shift & Qt::ShiftModifier));
        // Middle button or Shift with the left button takes the cell's palette entry as the
        // current choice. Nothing in the design changes, so this returns without redrawing.
        if (pick) {
            const int cell = grid->GetColorIndex(x, y);
            TGradeColorTable* table = Colorway(arrange, slot, colorway);
            if (cell >= 0 && table && cell < int(table->size()) && SetPaletteChoice)
                SetPaletteChoice((*table)[size_t(cell)].ColorNumber);
            return;
        }
        if (button == Qt::LeftButton) {
            const int cell = grid->GetColorIndex(x, y);
            // A negative cell means that the press hit no colour, and nothing is set or recorded.
            if (cell >= 0) {
                SetColorwayColor(slot, colorway, cell);
                RedrawColorway(strip - 1);
            }
        } else if (button == Qt::RightButton) {
            contextStrip_ = strip;
            popupmenuColorGrid->popup(grid->mapToGlobal(QPoint(x, y)));
        }
    } else if (arrange->Slots[size_t(slot)].HasYarn() && !arrange->Slots[size_t(slot)].Yarn->Dyed) {
        // A press with any button on an unused strip of an undyed yarn adds that colourway. The
        // order is fixed: the undo state comes before the change, FillColorway needs the added
        // table, and RedrawColorway needs both the colours and the cell count.
        RecordColorwayUndo(slot, colorway, 1);
        arrange->AddColorway(slot, colorway);
        FillColorway(slot, colorway, nullptr);
        grid->SetColorCount(arrange->Slots[size_t(slot)].Yarn->GradeCount());
        RedrawColorway(strip - 1);
    }
    RedrawDesign(false);
    DyeGrid->update();
}

void TYarnArrangeForm::ColorGridMouseMove(int strip, int x, int y) {
    // Unused strips have no palette entries to point at, and without the callback there is no
    // palette to tell.
    if (!IsStripInUse(strip) || !SetPaletteHover) return;
    const int cell = ColorGrid[size_t(strip - 1)]->GetColorIndex(x, y);
    TGradeColorTable* table = Colorway(Arrange(), (strip - 1) / 8, (strip - 1) % 8);
    if (cell >= 0 && table && cell < int(table->size()))
        SetPaletteHover((*table)[size_t(cell)].ColorNumber);
}

void TYarnArrangeForm::rzchkbxAccountClick() {
    if (ShowAccount) ShowAccount(rzchkbxAccount->isChecked());
}

void TYarnArrangeForm::rzchkbxSuckerClick() {
    SetColumnLayout(rzchkbxSucker->isChecked());
    // The choice is kept in the arrangement, where InitForm reads it when the editor opens again.
    if (TYarnArrange* arrange = Arrange()) arrange->SuckerView = rzchkbxSucker->isChecked() ? 1 : 0;
    ArrayGrid->viewport()->update();
}

void TYarnArrangeForm::rzchkbxTableViewClick() {
    // The yarn browser comes with the yarn editors; the box keeps its state.
}

// ---------------------------------------------------------------------------
// Drop, change and dye

void TYarnArrangeForm::DropYarnFile(const QString& fileName, const QPoint& point) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    const int slot = TDyeGrid::ColumnAt(point);
    if (design == nullptr || arrange == nullptr || slot < 0) return;
    TYarnData* old = SlotYarn(arrange, slot);
    // An empty slot passes on only the file: YarnChosen picks the lowest free slot itself, so a
    // drop on empty slot 5 while slot 2 is free fills slot 2.
    if (old == nullptr) {
        YarnChosen(fileName);
        return;
    }
    // The new yarn is read first: a file that cannot be read leaves the slot
    // and its rows as they were.
    TYarnData probe;
    if (const ErrorCode status = probe.LoadFromFile(fileName)) {
        ShowErrorMessage(status);
        return;
    }
    const uint16_t dpi = design->DesignResolution();
    if (old->Dyed) {
        arrange->ClearSlot(slot);
        FreeDyeSource(slot);
        LoadSlot(fileName, slot);
        // LoadSlot brings up the colour panel for a dyed yarn but does not put it away, so the
        // strips and their bar are brought back here when the new yarn is undyed.
        if (SlotYarn(arrange, slot) && !SlotYarn(arrange, slot)->Dyed) {
            Panel16[size_t(slot)]->hide();
            ScrollBar[size_t(slot)]->show();
        }
    } else {
        // Which colourways existed is noted before ClearSlot removes them, so the same ones can be
        // added for the new yarn.
        std::array<bool, kYarnColorwayCount> used{};
        for (int c = 0; c < kYarnColorwayCount; ++c)
            used[size_t(c)] = IsStripInUse(8 * slot + c + 1);
        arrange->ClearSlot(slot);
        ClearStrips(slot);
        if (const ErrorCode status = arrange->SetSlotYarn(fileName, slot, dpi)) {
            ShowErrorMessage(status);
            AfterChange(true, true);
            return;
        }
        TYarnData* yarn = SlotYarn(arrange, slot);
        if (yarn->Dyed) {
            ColorGrid[size_t(8 * slot)]->SetColorCount(1);
            Panel16[size_t(slot)]->show();
            ScrollBar[size_t(slot)]->hide();
            PrepareDyeSource(slot);
            const int shown = Side < 0 ? kWarpSide : Side;
            // Each side's row count is taken before its rows are deleted, and the last refresh
            // gets the larger of the two. The side not shown goes first, as in DeleteSlot.
            const int before = arrange->RowCount(1 - shown);
            ::DeleteSlotRows(*arrange, 1 - shown, slot, true);
            if (Side >= 0) RefreshArrayGrid(before, 1 - shown);
            const int beforeShown = arrange->RowCount(shown);
            ::DeleteSlotRows(*arrange, shown, slot, true);
            RefreshArrayGrid(std::max(before, beforeShown), Side);
            ArrayGrid->viewport()->update();
            if (Side >= 0) ResetRowButtons(arrange->RowCount(Side) != 0);
        } else {
            for (int c = 0; c < kYarnColorwayCount; ++c) {
                ColorGrid[size_t(8 * slot + c)]->SetColorCount(yarn->GradeCount());
                if (!used[size_t(c)]) continue;
                arrange->AddColorway(slot, c);
                // The colourways get fresh automatic colours, even if the grade counts match;
                // ReplaceSlotYarn is the one that can keep the old ones.
                FillColorway(slot, c, nullptr);
                RedrawColorway(8 * slot + c);
            }
            UpdateSlotScrollBar(slot);
        }
        DyeGrid->update();
    }
    // Both marks must be set before RedrawDesign, which weaves only for a pending change and
    // resets yarnsChanged once it has woven.
    design->yarnsChanged = 1;
    ArrangementChanged();
    RedrawDesign(true);
}

void TYarnArrangeForm::ChangeSlotYarn(const QString& fileName) {
    if (fileName == QStringLiteral("0")) {
        ShowMessageBox(texts_.GetString(15), windowTitle(), MB_OK);
        return;
    }
    const int slot = CurrentSlot();
    if (SlotYarn(Arrange(), slot) == nullptr) return;
    SaveStateForUndo(slot, 3);
    ReplaceSlotYarn(fileName, slot);
}

// Swaps the yarn of an occupied slot and keeps its colourways where it can. It records no undo
// step itself; ChangeSlotYarn saves one before calling. The file is tried on a probe first, so an
// unreadable one leaves the slot untouched.
void TYarnArrangeForm::ReplaceSlotYarn(const QString& fileName, int slot) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    TYarnData* old = SlotYarn(arrange, slot);
    if (design == nullptr || old == nullptr || fileName == QStringLiteral("0")) return;
    TYarnData probe;
    if (const ErrorCode status = probe.LoadFromFile(fileName)) {
        ShowErrorMessage(status);
        return;
    }
    design->yarnsChanged = 1;
    // Read now, because the old yarn must not be used once the slot is cleared.
    const int oldColors = old->GradeCount();
    const uint16_t dpi = design->DesignResolution();
    if (old->Dyed) {
        Panel16[size_t(slot)]->hide();
        FreeDyeSource(slot);
        arrange->ClearSlot(slot);
        if (const ErrorCode status = arrange->LoadSlotYarn(fileName, slot, dpi)) {
            ShowErrorMessage(status);
            return;
        }
        ShowSlotStrips(slot);
        if (SlotYarn(arrange, slot)->Dyed) {
            Panel16[size_t(slot)]->show();
            PrepareDyeSource(slot);
        }
    } else {
        // The palette numbers are copied out since the tables go with the slot. The optional tells
        // a missing colourway, which is not added again, from one whose list is empty.
        std::array<std::optional<std::vector<int32_t>>, kYarnColorwayCount> kept;
        for (int c = 0; c < kYarnColorwayCount; ++c)
            if (TGradeColorTable* table = Colorway(arrange, slot, c)) {
                std::vector<int32_t> numbers;
                for (const TGradeColor& grade : *table)
                    numbers.push_back(grade.ColorNumber);
                kept[size_t(c)] = std::move(numbers);
            }
        ClearStrips(slot);
        arrange->ClearSlot(slot);
        if (const ErrorCode status = arrange->SetSlotYarn(fileName, slot, dpi)) {
            ShowErrorMessage(status);
            return;
        }
        TYarnData* yarn = SlotYarn(arrange, slot);
        for (int c = 0; c < kYarnColorwayCount; ++c) {
            ColorGrid[size_t(8 * slot + c)]->SetColorCount(yarn->GradeCount());
            if (!kept[size_t(c)]) continue;
            arrange->AddColorway(slot, c);
            // Old colours fit only if the number of grades is unchanged: from 6 grades to 6 each
            // keeps its entry, from 6 to 4 the colourway takes fresh automatic entries.
            FillColorway(slot, c, yarn->GradeCount() == oldColors ? &*kept[size_t(c)] : nullptr);
            RedrawColorway(8 * slot + c);
        }
        UpdateSlotScrollBar(slot);
    }
    ScrollSlotIntoView(slot);
    if (Side >= 0) {
        // The densities follow the new yarn and the current input mode, and must be reset before
        // the grid is refreshed to show them.
        ResetSlotDensities(*arrange, slot, InputMode);
        RefreshArrayGrid(0, Side);
        ArrayGrid->viewport()->update();
    }
    DyeGrid->update();
    RedrawDesign(true);
}

// Keeps a copy of the dyed yarn's pixels as loaded, with their mean colour, as the base for later
// dyeing. Other slots are left alone.
void TYarnArrangeForm::PrepareDyeSource(int slot) {
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    if (yarn == nullptr || !yarn->Dyed) return;
    const size_t count =
        size_t(std::max(0, int(yarn->StripWidth))) * size_t(std::max(0, int(yarn->StripHeight)));
    std::vector<uint16_t>& source = DyeSourcePixels[size_t(slot)];
    // The length is the smaller of the strip's area and the pixel data: 10 by 20 is 200 pixels,
    // but 300 bytes hold only 150. Negative dimensions count as 0.
    source.assign(std::min(count, yarn->Pixels.size() / 2), 0);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint16_t(yarn->Pixels[2 * i] | yarn->Pixels[2 * i + 1] << 8);
    DyeSourceMean[size_t(slot)] = MeanDyeColor(source);
    if (PHLS[size_t(slot)]->Color() != DyeSourceMean[size_t(slot)]) {
        // If SetColor reports a change, PHLSColorChange sees this flag and does not mark the
        // design modified just for showing the yarn's own colour. The flag goes back to its old
        // value when the block ends.
        const QScopedValueRollback showing(showingDyeColour_, true);
        PHLS[size_t(slot)]->SetColor(DyeSourceMean[size_t(slot)]);
    }
}

void TYarnArrangeForm::PHLSColorChange(int slot) {
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = SlotYarn(arrange, slot);
    // Only a slot with a dye source is dyed again.
    if (yarn == nullptr || !yarn->Dyed || DyeSourcePixels[size_t(slot)].empty()) return;
    const uint32_t chosen = PHLS[size_t(slot)]->Color();
    // Dyeing always starts from the kept source and its mean, not from the pixels dyed last, so
    // trying many colours in a row does not add up rounding losses.
    RedyePixels(DyeSourcePixels[size_t(slot)], DyeSourceMean[size_t(slot)], chosen, yarn->Pixels);
    arrange->Slots[size_t(slot)].DyeColor = int32_t(chosen);
    // Only a colour the designer picks changes the design.
    if (!showingDyeColour_) ArrangementChanged();
    // The first strip mirrors the dye colour, as in ShowSlotStrips. The change flag set above is
    // acted on at the next RedrawDesign, since this method does not call it.
    ColorGrid[size_t(8 * slot)]->SetColorCount(1);
    ColorGrid[size_t(8 * slot)]->ReDrawCell(0, chosen);
    DyeGrid->update();
}

void TYarnArrangeForm::ScrollSlotIntoView(int slot) {
    // This is the slot's left edge as seen in Panel2, negative when it is hidden to the left. With
    // a pitch of 106 and Panel1 at -212, slot 1 lies at -106, so the view moves to position 106
    // and the slot stands at the left edge.
    const int x = Panel1->x() + TDyeGrid::kColumnPitch * slot;
    int pos = -1;
    if (x < 0)
        pos = TDyeGrid::kColumnPitch * slot;
    else if (x > 528)
        pos = TDyeGrid::kColumnPitch * (slot - 4);
    if (pos < 0) return;
    Panel1->move(-pos, Panel1->y());
    // Panel1 has already moved, so the bar takes the new position silently instead of having
    // ScrollBarXScroll move the panel again.
    const QSignalBlocker block(ScrollBarX);
    ScrollBarX->setValue(pos);
}

void TYarnArrangeForm::ScrollBarXScroll() {
    // The panel moves against the bar: value 106 puts Panel1 at -106, which brings the next slot
    // to the left edge.
    Panel1->move(-ScrollBarX->value(), Panel1->y());
}
