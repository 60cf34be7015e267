#include "MainMenu.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "Main.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Prompter.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TMainMenuForm* MainMenuForm = nullptr;

namespace {
constexpr int kExitBarHeight = 7;
constexpr int kColourPanelHeight = 29;
} // namespace

TMainMenuForm::TMainMenuForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("MainMenuForm"));
    MenuTexts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("MainMenu"));
    ApplyFormFont(this);
    setWindowTitle(MenuTexts.GetString(7));

    rzMenuPanel = new QFrame(this);
    rzMenuPanel->setFixedHeight(30);
    auto* row = new QHBoxLayout(rzMenuPanel);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(4);
    struct ButtonText {
        QToolButton** button;
        const char* name;
        int hint;
        bool mode;
    };
    const ButtonText buttons[] = {
        {&sbYarn, "sbYarn", 0, true},       {&sbTexture, "sbTexture", 1, true},
        {&sbWeaving, "sbWeaving", 2, true}, {&sbColor, "sbColor", 8, true},
        {&sbNew, "sbNew", 3, false},        {&sbWindow, "sbWindow", 4, true},
        {&sbFile, "sbFile", 5, false},      {&sbPrint, "sbPrint", 6, false},
    };
    for (const ButtonText& b : buttons) {
        auto* button = new QToolButton(rzMenuPanel);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        button->setFixedSize(20, 20);
        button->setToolTip(MenuTexts.GetString(b.hint));
        button->setCheckable(b.mode);
        row->addWidget(button);
        *b.button = button;
    }
    row->addStretch();
    connect(sbYarn, &QToolButton::clicked, this, &TMainMenuForm::sbYarnClick);
    connect(sbTexture, &QToolButton::clicked, this, &TMainMenuForm::sbTextureClick);
    connect(sbWeaving, &QToolButton::clicked, this, &TMainMenuForm::sbWeavingClick);
    connect(sbColor, &QToolButton::clicked, this, &TMainMenuForm::sbColorClick);
    connect(sbNew, &QToolButton::clicked, this, &TMainMenuForm::sbNewClick);
    connect(sbWindow, &QToolButton::clicked, this, &TMainMenuForm::sbWindowClick);
    connect(sbFile, &QToolButton::clicked, this, &TMainMenuForm::sbFileClick);
    connect(sbPrint, &QToolButton::clicked, this, &TMainMenuForm::sbPrintClick);

    sbExit = new QToolButton(this);
    sbExit->setObjectName(QStringLiteral("sbExit"));
    sbExit->setAutoRaise(true);
    sbExit->setFixedHeight(kExitBarHeight);
    sbExit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(sbExit, &QToolButton::clicked, this, &TMainMenuForm::CloseMode);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(kColourPanelHeight);
    auto* colourRow = new QHBoxLayout(Panel1);
    colourRow->setContentsMargins(1, 3, 1, 3);
    sbColorFile = new QPushButton(MenuTexts.GetString(5), Panel1);
    sbColorPrint = new QPushButton(MenuTexts.GetString(6), Panel1);
    colourRow->addWidget(sbColorFile);
    colourRow->addWidget(sbColorPrint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rzMenuPanel);
    layout->addWidget(sbExit);
    layout->addWidget(Panel1);
    layout->addStretch();
    // Only the button row shows while no mode is open.
    SetClientHeight(NormalClientHeight);
}

TMainMenuForm::~TMainMenuForm() {
    if (MainMenuForm == this) MainMenuForm = nullptr;
}

void TMainMenuForm::SetClientHeight(int height) {
    setFixedSize(NormalClientWidth, height);
    sbExit->setVisible(height > NormalClientHeight);
    Panel1->setVisible(height >= NormalClientHeight + kExitBarHeight + kColourPanelHeight);
}

QToolButton* TMainMenuForm::ModeButton(int mode) const {
    switch (mode) {
    case 1:
        return sbYarn;
    case 2:
        return sbTexture;
    case 3:
        return sbWeaving;
    case 4:
        return sbWindow;
    case 5:
        return sbColor;
    default:
        return nullptr;
    }
}

void TMainMenuForm::CloseMode() {
    if (ToolMode != 0) {
        show();
        if (ToolMode >= 1 && ToolMode <= 5 && FramePlugIns().CloseToolMode)
            FramePlugIns().CloseToolMode(ToolMode);
        if (QToolButton* button = ModeButton(ToolMode)) button->setChecked(false);
        // Leaving colourways writes the chosen colourway into the design.
        if (ToolMode == 5 && CurrentMainImageForm()) CurrentMainImageForm()->SetModified(true);
        SetClientHeight(NormalClientHeight);
        ToolMode = 0;
    }
    if (CurrentMainImageForm() && FramePlugIns().FullViewUpdateView && MainForm &&
        MainForm->FullViewForm)
        FramePlugIns().FullViewUpdateView(MainForm->FullViewForm, CurrentMainImageForm());
}

void TMainMenuForm::ModeButtonClick(int mode, QToolButton* button) {
    if (!MainForm || !MainForm->LeaveMode(false)) {
        button->setChecked(ToolMode == mode);
        return;
    }
    const bool wasOpen = ToolMode == mode;
    CloseMode();
    if (wasOpen) return; // a second click closes the mode
    const bool opened = FramePlugIns().OpenToolMode && FramePlugIns().OpenToolMode(mode, this);
    if (opened) ToolMode = static_cast<int8_t>(mode);
    button->setChecked(opened);
}

void TMainMenuForm::sbYarnClick() {
    ModeButtonClick(1, sbYarn);
}
void TMainMenuForm::sbTextureClick() {
    ModeButtonClick(2, sbTexture);
}
void TMainMenuForm::sbWeavingClick() {
    ModeButtonClick(3, sbWeaving);
}
void TMainMenuForm::sbWindowClick() {
    ModeButtonClick(4, sbWindow);
}
void TMainMenuForm::sbColorClick() {
    ModeButtonClick(5, sbColor);
}

void TMainMenuForm::sbNewClick() {
    if (!MainForm || !MainForm->LeaveMode(false)) return;
    CloseMode();
    TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    if (MessageDlg(MenuTexts.GetString(9), mtConfirmation, mbOK | mbCancel,
                   MenuTexts.GetString(3)) != mrOk)
        return;
    // The canvas and both bars start again in white.
    for (TPImage* view :
         {static_cast<TPImage*>(design->iMainImage), static_cast<TPImage*>(design->ImageWarp),
          static_cast<TPImage*>(design->ImageWeft)}) {
        TMorvatBitmap* bitmap = view->Bitmap;
        if (bitmap && bitmap->HasPixels())
            bitmap->FillRect(0x00FFFFFF, QRect(0, 0, bitmap->Width, bitmap->Height));
        view->update();
    }
    if (design->workArea) {
        design->workArea->PushRegion();
        design->workArea->RemoveRegion(nullptr);
    }
    if (FramePlugIns().FullViewUpdateView && MainForm->FullViewForm)
        FramePlugIns().FullViewUpdateView(MainForm->FullViewForm, design);
}

void TMainMenuForm::sbFileClick() {
    if (MainForm) MainForm->FFileManagerItemClick();
}

void TMainMenuForm::sbPrintClick() {
    if (MainForm) MainForm->FPrintingItemClick();
}

void TMainMenuForm::SetDocumentButtonsEnabled(bool enabled) {
    for (QToolButton* b : {sbYarn, sbTexture, sbWeaving, sbColor, sbNew, sbWindow, sbPrint})
        b->setEnabled(enabled);
}

void TMainMenuForm::NotifyUnitChanged() {}

bool TMainMenuForm::CanvasMouseDown(TMainImageForm*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                    int) {
    return ToolMode == 0;
}

bool TMainMenuForm::CanvasMouseMove(TMainImageForm*, Qt::KeyboardModifiers, int, int) {
    return ToolMode == 0;
}

bool TMainMenuForm::CanvasMouseUp(TMainImageForm*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                  int) {
    return ToolMode == 0;
}

bool TMainMenuForm::CanvasPaint(TMainImageForm*) {
    return ToolMode == 0;
}

void TMainMenuForm::PostUserCommand(int code) {
    QMetaObject::invokeMethod(
        this, [this, code] { WMUserCommand(code); }, Qt::QueuedConnection);
}

void TMainMenuForm::WMUserCommand(int code) {
    if (ToolMode != 0 && FramePlugIns().ToolModeRequest)
        FramePlugIns().ToolModeRequest(ToolMode, code);
    CloseMode();
}

void TMainMenuForm::closeEvent(QCloseEvent* event) {
    CloseMode();
    hide();
    event->ignore();
    if (OnMenuClose) OnMenuClose();
}
