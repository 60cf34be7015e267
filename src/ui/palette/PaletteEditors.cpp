// The colour editor page of the palette window: the chosen entry edited as
// a plain RGB colour in CMY (gauges), HLS (the picker) or RGB (gauges), each
// with three spin edits; the model is kept in Palette.ini.
#include "Palette.h"

#include "ColorCode.h"
#include "Configuration.h"
#include "DIB256Palette.h"
#include "IniFile.h"
#include "KShape.h"
#include "PGauge.h"
#include "PHLS.h"
#include "Palettes.h"
#include "RgbValue.h"
#include "SpinEdit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace {

// The lowest control, lbColorName, ends at 246 + 17 = 263, so 265 just holds the page.
// sbCMYHLSClick adds 125 to this for the window height, giving 390, so a taller page also makes
// the window taller.
constexpr int kEditorPageHeight = 265;

// Takes a value laid out as 0x00RRGGBB, the order EditColor is kept in. A Windows colour reference
// has red in the low byte and must go through SwapRedBlue first.
QColor ColorOfValue(uint32_t v) {
    return QColor(RedOf(v), GreenOf(v), BlueOf(v));
}

// Sets a control only when it shows another value, so that unchanged
// controls neither repaint nor fire.
void SetValue(QSpinBox* edit, int value) {
    if (edit->value() != value) edit->setValue(value);
}
void SetProgress(TPGauge* gauge, int value) {
    if (gauge->Progress() != value) gauge->SetProgress(value);
}

// Both the reading in sbCMYHLSClick and the writing in SaveColorMode go through this path, so the
// stored model is found again.
QString PaletteIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Palette.ini"));
}

// The code text of a book kind for a colour's code and number.
QString KindCodeText(const TColorData& color, uint16_t kind) {
    // The probe carries the code, number and tags but only the kind asked for as its flags, so
    // GetColorCode formats by that kind and not by the flags of the entry itself. EntryNameText
    // relies on this to drop the user bit and to show one kind in the form of another.
    TColorData probe;
    probe.Code = color.Code;
    probe.Number = color.Number;
    probe.Tags = color.Tags;
    probe.SetFlags(kind);
    return GetColorCode(probe);
}

} // namespace

// Builds the page once and leaves it hidden. The Show, Refresh and Apply routines use these
// controls without a null check, so this has to run before any of them.
void TPaletteForm::CreateEditorPage() {
    pnCMYHLS = new QWidget(this);
    pnCMYHLS->setObjectName(QStringLiteral("pnCMYHLS"));
    pnCMYHLS->setAutoFillBackground(true);
    // The page keeps a line under its buttons for the origin of the colour.
    pnCMYHLS->setGeometry(0, 126, 204, kEditorPageHeight);
    pnCMYHLS->hide();

    // The three model panels share one rectangle, so just one may be visible at a time; each Show
    // routine shows its own and hides the other two.
    auto page = [this](const char* name) {
        auto* panel = new QWidget(pnCMYHLS);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setGeometry(8, 8, 185, 154);
        return panel;
    };
    PanelCMY = page("PanelCMY");
    PanelRGB = page("PanelRGB");
    PanelHLS = page("PanelHLS");
    auto gauge = [this](QWidget* parent, const char* name, int left, const QColor& color) {
        auto* g = new TPGauge(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(left, 6, 30, 139);
        g->SetForeColor(color);
        // Phases 0, 1 and 2 stand for press, move and release. The gauge pointer is captured by
        // value, so one handler serves all six gauges and tells them apart by address.
        connect(g, &TPGauge::OnMouseDown, this, [this, g](int y) { GaugeEvent(g, 0, y); });
        connect(g, &TPGauge::OnMouseMove, this, [this, g](int y) { GaugeEvent(g, 1, y); });
        connect(g, &TPGauge::OnMouseUp, this, [this, g](int y) { GaugeEvent(g, 2, y); });
        return g;
    };
    PGaugeCyan = gauge(PanelCMY, "PGaugeCyan", 27, Qt::cyan);
    PGaugeMagenta = gauge(PanelCMY, "PGaugeMagenta", 79, Qt::magenta);
    PGaugeYellow = gauge(PanelCMY, "PGaugeYellow", 134, Qt::yellow);
    PGaugeRed = gauge(PanelRGB, "PGaugeRed", 27, Qt::red);
    PGaugeGreen = gauge(PanelRGB, "PGaugeGreen", 79, QColor(0, 128, 0));
    PGaugeBlue = gauge(PanelRGB, "PGaugeBlue", 134, Qt::blue);
    PHLS = new TPHLS(PanelHLS);
    PHLS->setObjectName(QStringLiteral("PHLS"));
    PHLS->setGeometry(15, -1, 156, 155);
    PHLS->SetHLSKind(Union);
    // The three picker signals all hand over the whole triple. The flag is off while ApplyHlsEdit
    // sets hue, lightness and saturation one after another, so a signal raised in between cannot
    // apply a mix of new and old values.
    auto hlsChange = [this] {
        if (EditorEventsOn) ApplyHlsEdit(PHLS->Hue(), PHLS->Lig(), PHLS->Sat());
    };
    connect(PHLS, &TPHLS::OnHueChange, this, hlsChange);
    connect(PHLS, &TPHLS::OnLigChange, this, hlsChange);
    connect(PHLS, &TPHLS::OnSatChange, this, hlsChange);

    ShapeColor = new TKShape(pnCMYHLS);
    ShapeColor->setObjectName(QStringLiteral("ShapeColor"));
    ShapeColor->setGeometry(87, 169, 47, 23);
    ShapeOriginColor = new TKShape(pnCMYHLS);
    ShapeOriginColor->setObjectName(QStringLiteral("ShapeOriginColor"));
    ShapeOriginColor->setGeometry(140, 169, 47, 23);
    connect(ShapeOriginColor, &TShapeControl::OnMouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
                if (button == Qt::LeftButton) ShapeOriginColorMouseDown();
            });

    rzmenubtCMYHLS = new QToolButton(pnCMYHLS);
    rzmenubtCMYHLS->setObjectName(QStringLiteral("rzmenubtCMYHLS"));
    rzmenubtCMYHLS->setGeometry(22, 168, 50, 22);
    rzmenubtCMYHLS->setText(QStringLiteral("CMY"));
    rzmenubtCMYHLS->setPopupMode(QToolButton::InstantPopup);
    popmenuCMYHLS = new QMenu(rzmenubtCMYHLS);
    menuitemCMY =
        popmenuCMYHLS->addAction(QStringLiteral("CMY"), this, [this] { ShowCmyEditor(); });
    menuitemHLS =
        popmenuCMYHLS->addAction(QStringLiteral("HLS"), this, [this] { ShowHlsEditor(); });
    menuitemRGB =
        popmenuCMYHLS->addAction(QStringLiteral("RGB"), this, [this] { ShowRgbEditor(); });
    // The items are checkable but not in an exclusive group, so each Show routine has to set all
    // three marks itself.
    for (QAction* item : {menuitemCMY, menuitemHLS, menuitemRGB})
        item->setCheckable(true);
    menuitemCMY->setChecked(true);
    rzmenubtCMYHLS->setMenu(popmenuCMYHLS);

    auto spinPanel = [this](const char* name) {
        auto* panel = new QWidget(pnCMYHLS);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setGeometry(0, 192, 204, 30);
        return panel;
    };
    auto label = [](QWidget* parent, int left, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(left, 6, 12, 18);
        return l;
    };
    auto spin = [this](QWidget* parent, const char* name, int left, int maximum) {
        auto* s = new TSpinEdit(parent);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(left, 3, 48, 24);
        // The range is set before the signal is connected, so it cannot call SpinEditChange while
        // the members that handler compares against are still unset.
        s->setRange(0, maximum);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        connect(s, &QSpinBox::valueChanged, this, [this, s] { SpinEditChange(s); });
        return s;
    };
    rzpnlEditCmyHls = spinPanel("rzpnlEditCmyHls");
    lbCHA = label(rzpnlEditCmyHls, 4, QStringLiteral("C"));
    lbCHB = label(rzpnlEditCmyHls, 70, QStringLiteral("M"));
    lbCHC = label(rzpnlEditCmyHls, 136, QStringLiteral("Y"));
    // The handlers hold each value within the shown model's bounds, so the
    // edits take any three digits.
    rzSpinEditA = spin(rzpnlEditCmyHls, "rzSpinEditA", 16, 999);
    rzSpinEditB = spin(rzpnlEditCmyHls, "rzSpinEditB", 82, 999);
    rzSpinEditC = spin(rzpnlEditCmyHls, "rzSpinEditC", 148, 999);
    rzpnlEditRgb = spinPanel("rzpnlEditRgb");
    label(rzpnlEditRgb, 4, QStringLiteral("R"));
    label(rzpnlEditRgb, 70, QStringLiteral("G"));
    label(rzpnlEditRgb, 136, QStringLiteral("B"));
    rzSpinEditRed = spin(rzpnlEditRgb, "rzSpinEditRed", 16, 255);
    rzSpinEditGreen = spin(rzpnlEditRgb, "rzSpinEditGreen", 82, 255);
    rzSpinEditBlue = spin(rzpnlEditRgb, "rzSpinEditBlue", 148, 255);
    // A channel takes what is typed when Enter or leaving commits it, put
    // to 255 when beyond: the colour never takes the number typed so far
    // (30 on the way to 300).
    for (QSpinBox* channel : {rzSpinEditRed, rzSpinEditGreen, rzSpinEditBlue})
        channel->setKeyboardTracking(false);
    // This panel lies in the same place as rzpnlEditCmyHls, so it starts hidden to agree with the
    // CMY item checked above.
    rzpnlEditRgb->hide();

    lbColorName = new QLabel(pnCMYHLS);
    lbColorName->setObjectName(QStringLiteral("lbColorName"));
    lbColorName->setGeometry(6, 246, 192, 17);

    rzbtToLibrary = new QPushButton(pnCMYHLS);
    rzbtToLibrary->setObjectName(QStringLiteral("rzbtToLibrary"));
    rzbtToLibrary->setGeometry(6, 222, 94, 22);
    rzbtToPantone = new QPushButton(pnCMYHLS);
    rzbtToPantone->setObjectName(QStringLiteral("rzbtToPantone"));
    rzbtToPantone->setGeometry(104, 222, 94, 22);
    connect(rzbtToLibrary, &QPushButton::clicked, this, &TPaletteForm::rzbtToLibraryClick);
    connect(rzbtToPantone, &QPushButton::clicked, this, &TPaletteForm::rzbtToPantoneClick);

    auto t = [this](int n) { return texts.GetString(n); };
    rzbtToLibrary->setText(t(18));
    rzbtToLibrary->setToolTip(t(30));
    rzbtToPantone->setText(t(26));
    rzbtToPantone->setToolTip(t(31));
    // An empty text keeps the built-in label. The Show routines copy the item's text to the menu
    // button, so a text set here appears there too.
    if (!t(19).isEmpty()) menuitemCMY->setText(t(19));
    if (!t(20).isEmpty()) menuitemHLS->setText(t(20));
    if (!t(29).isEmpty()) menuitemRGB->setText(t(29));
}

// ---------------------------------------------------------------- opening

void TPaletteForm::sbCMYHLSClick() {
    // Read before ClosePanel, so that a second click on the button closes the editor instead of
    // opening it again.
    const bool wasOpen = PanelMode == 1 || PanelMode == 2 || PanelMode == 7;
    ClosePanel();
    // Starts a new editing session: the next FinishApply with the editor open records one undo
    // step, and later edits belong to it.
    EditUndoRecorded = false;
    EditorOpen = false;
    if (!wasOpen) {
        // Must be set before the Show routine below, because the loading already runs through
        // FinishApply. The undo step is therefore taken on opening, while the entry still holds
        // its old colour.
        EditorOpen = true;
        setFixedSize(width(), kEditorPageHeight + 125);
        pnCMYHLS->move(0, 126);
        // In front, as the library panel comes: the last design window's
        // closing leaves the panel that was open where it was, beneath.
        pnCMYHLS->raise();
        pnCMYHLS->show();
        sbCMYHLS->setChecked(true);
        // A missing key reads as 1. Values other than 2 and 7, including the numbers of the
        // library and chart panels, also end in the CMY editor.
        const int mode =
            TIniFile(PaletteIniPath())
                .ReadInteger(QStringLiteral("Palette"), QStringLiteral("ColorMode"), 1);
        if (mode == 2)
            ShowHlsEditor();
        else if (mode == 7)
            ShowRgbEditor();
        else
            ShowCmyEditor();
        ShowColorName();
    }
    show();
    SetExitButtonGlyph(0);
}

// Stores PanelMode as it stands, so it is meant to be called while an editor is shown (1, 2 or 7);
// another number would open CMY next time.
void TPaletteForm::SaveColorMode() {
    TIniFile ini(PaletteIniPath());
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("ColorMode"), PanelMode);
    ini.UpdateFile();
}

void TPaletteForm::ShowCmyEditor() {
    PanelCMY->show();
    PanelHLS->hide();
    PanelRGB->hide();
    menuitemCMY->setChecked(true);
    menuitemHLS->setChecked(false);
    menuitemRGB->setChecked(false);
    rzpnlEditCmyHls->show();
    rzpnlEditRgb->hide();
    lbCHA->setText(QStringLiteral("C"));
    lbCHB->setText(QStringLiteral("M"));
    lbCHC->setText(QStringLiteral("Y"));
    // Set before the refresh because SpinEditChange bounds edits A to C by the mode even while
    // events are off. With mode 2 still in force, a green of 55 would give magenta 200, and the
    // edit would be cut to 100.
    PanelMode = 1;
    RefreshCmyEditor();
    rzmenubtCMYHLS->setText(menuitemCMY->text());
    show();
}

void TPaletteForm::ShowHlsEditor() {
    PanelHLS->show();
    PanelCMY->hide();
    PanelRGB->hide();
    menuitemHLS->setChecked(true);
    menuitemCMY->setChecked(false);
    menuitemRGB->setChecked(false);
    rzpnlEditCmyHls->show();
    rzpnlEditRgb->hide();
    lbCHA->setText(QStringLiteral("H"));
    lbCHB->setText(QStringLiteral("L"));
    lbCHC->setText(QStringLiteral("S"));
    // The mode comes before the refresh here too: under mode 1 a hue of 300 would be cut to 255 as
    // it is loaded.
    PanelMode = 2;
    RefreshHlsEditor();
    rzmenubtCMYHLS->setText(menuitemHLS->text());
    show();
}

void TPaletteForm::ShowRgbEditor() {
    PanelRGB->show();
    PanelCMY->hide();
    PanelHLS->hide();
    menuitemRGB->setChecked(true);
    menuitemCMY->setChecked(false);
    menuitemHLS->setChecked(false);
    rzpnlEditRgb->show();
    rzpnlEditCmyHls->hide();
    // These edits are hidden in RGB mode, but ApplyRgbEdit still fills them with hue, lightness
    // and saturation, so the labels follow.
    lbCHA->setText(QStringLiteral("H"));
    lbCHB->setText(QStringLiteral("L"));
    lbCHC->setText(QStringLiteral("S"));
    PanelMode = 7;
    RefreshRgbEditor();
    rzmenubtCMYHLS->setText(menuitemRGB->text());
    show();
}

// ---------------------------------------------------------------- loading

void TPaletteForm::RefreshCmyEditor() {
    const uint32_t rgb = DIB256Palette->GetForegroundRgb();
    // The origin is kept in the model's own terms, each ink being 255 less its channel: 0xFF8000
    // gives cyan 0, magenta 127 and yellow 255. A click on the origin swatch turns it back.
    OriginCyan = 255 - RedOf(rgb);
    OriginMagenta = 255 - GreenOf(rgb);
    OriginYellow = 255 - BlueOf(rgb);
    // Set before the apply call so that it finds no change: the controls are filled, but the
    // palette entry is not written just by being shown.
    EditColor = rgb;
    ApplyCmyEdit(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
    ShapeOriginColor->SetBrush(QBrush(ColorOfValue(EditColor)));
}

void TPaletteForm::RefreshRgbEditor() {
    const uint32_t rgb = DIB256Palette->GetForegroundRgb();
    OriginRed = RedOf(rgb);
    OriginGreen = GreenOf(rgb);
    OriginBlue = BlueOf(rgb);
    // As in the CMY editor, this makes the apply call see an unchanged colour and leave the entry
    // alone.
    EditColor = rgb;
    ApplyRgbEdit(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
    ShapeOriginColor->SetBrush(QBrush(ColorOfValue(EditColor)));
}

void TPaletteForm::RefreshHlsEditor() {
    const uint32_t rgb = DIB256Palette->GetForegroundRgb();
    double h = 0, l = 0, s = 0;
    ColorRefToHls(PackRGB(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)), h, l, s);
    int hue = 0, lig = 0, sat = 0;
    // Fractions become whole percents by rounding: a lightness of 0.502 gives int(50.2 + 0.5) =
    // 50. Hue has no meaning for greys and neither hue nor saturation has one for black, so the
    // cases below put them to 0.
    if (l != 0 && s != 0) {
        hue = int(h + 0.5);
        lig = int(l * 100 + 0.5);
        sat = int(s * 100 + 0.5);
    }
    if (s == 0) {
        hue = 0;
        lig = int(l * 100 + 0.5);
        sat = 0;
    }
    if (l == 0) hue = lig = sat = 0;
    // Stored first so that ApplyHlsEdit compares equal and does not write the entry. EditColor is
    // then rebuilt from the rounded triple and may differ slightly from the entry, and that
    // difference must not reach the palette by opening the editor.
    EditHue = hue;
    EditLig = lig;
    EditSat = sat;
    ApplyHlsEdit(hue, lig, sat);
    OriginHue = EditHue;
    OriginLig = EditLig;
    OriginSat = EditSat;
    // HlsToColorRef returns red in the low byte, so the value is swapped for ColorOfValue. The
    // swatch is built from the rounded triple and so shows just what a click on it brings back.
    ShapeOriginColor->SetBrush(
        QBrush(ColorOfValue(SwapRedBlue(HlsToColorRef(EditHue, EditLig * 0.01, EditSat * 0.01)))));
}

// ---------------------------------------------------------------- applying

// Steps 4 to 8 of every apply routine: the undo step when due, the entry
// written when the colour changed, the swatches, a fresh countdown.
void TPaletteForm::FinishApply(bool changed) {
    // The step has to be recorded before SetNormal below, since it copies the entry as it is now.
    // The flag makes a whole drag one step, and UndoRunning keeps an undo from recording itself.
    if (EditorOpen && !EditUndoRecorded && !UndoRunning) {
        RecordPaletteUndo();
        EditUndoRecorded = true;
    }
    // Writing only on a change keeps an entry that came from a colour book as it is when it is
    // merely looked at.
    if (changed)
        DIB256Palette->SetNormal(DIB256Palette->GetChoiceIndex(), RedOf(EditColor),
                                 GreenOf(EditColor), BlueOf(EditColor));
    const QBrush brush(ColorOfValue(EditColor));
    CursorColor->SetBrush(brush);
    FGColor->SetBrush(brush);
    ShapeColor->SetBrush(brush);
    // Restarted on each edit, changed or not, so the recolouring waits until 300 ms have passed
    // since the last one; a drag does not recolour at every move.
    Timer300->stop();
    RestartRedrawTimer();
    // The apply routines switch events off at their start and rely on this line to switch them on
    // again, so each must end here.
    EditorEventsOn = true;
}

void TPaletteForm::ApplyCmyEdit(int r, int g, int b) {
    // Every setValue below fires valueChanged into SpinEditChange; with events off those calls do
    // not start another apply.
    EditorEventsOn = false;
    const uint32_t value = RgbValue(r, g, b);
    // Compared before EditColor is overwritten on the next line; the other way round, no edit
    // would ever reach the palette.
    const bool changed = value != EditColor;
    EditColor = value;
    SetValue(rzSpinEditA, 255 - r);
    SetValue(rzSpinEditB, 255 - g);
    SetValue(rzSpinEditC, 255 - b);
    // The hidden RGB edits are kept in step, but the RGB gauges are not; ShowRgbEditor fills those
    // when it refreshes.
    SetValue(rzSpinEditRed, r);
    SetValue(rzSpinEditGreen, g);
    SetValue(rzSpinEditBlue, b);
    SetProgress(PGaugeCyan, 255 - r);
    SetProgress(PGaugeMagenta, 255 - g);
    SetProgress(PGaugeYellow, 255 - b);
    FinishApply(changed);
}

void TPaletteForm::ApplyHlsEdit(int h, int l, int s) {
    EditorEventsOn = false;
    // The triple is compared, not the colour, so moving the hue of a grey counts as a change
    // although the RGB value stays the same. The hue is thus kept for when saturation is raised
    // again.
    const bool changed = h != EditHue || l != EditLig || s != EditSat;
    EditHue = h;
    EditLig = l;
    EditSat = s;
    SetValue(rzSpinEditA, h);
    SetValue(rzSpinEditB, l);
    SetValue(rzSpinEditC, s);
    if (PHLS->Hue() != h) PHLS->SetHue(h);
    if (PHLS->Lig() != l) PHLS->SetLig(l);
    if (PHLS->Sat() != s) PHLS->SetSat(s);
    // Lightness and saturation are whole percents here and fractions for the conversion: 50
    // becomes 0.5. Unlike HlsToColorRef, the result is already in EditColor's byte order.
    EditColor = HlsToRgbValue(EditHue, EditLig * 0.01, EditSat * 0.01);
    SetValue(rzSpinEditRed, RedOf(EditColor));
    SetValue(rzSpinEditGreen, GreenOf(EditColor));
    SetValue(rzSpinEditBlue, BlueOf(EditColor));
    FinishApply(changed);
}

void TPaletteForm::ApplyRgbEdit(int r, int g, int b) {
    EditorEventsOn = false;
    const uint32_t value = RgbValue(r, g, b);
    const bool changed = value != EditColor;
    EditColor = value;
    SetValue(rzSpinEditRed, r);
    SetValue(rzSpinEditGreen, g);
    SetValue(rzSpinEditBlue, b);
    SetProgress(PGaugeRed, r);
    SetProgress(PGaugeGreen, g);
    SetProgress(PGaugeBlue, b);
    double h = 0, l = 0, s = 0;
    // The casts keep only the low byte, so channels must be within 0 to 255; the range of the RGB
    // edits sees to that for typed values.
    RgbToHls(uint8_t(r), uint8_t(g), uint8_t(b), h, l, s);
    // Cut, not rounded as in RefreshHlsEditor: a lightness of 0.996 gives 99 here and 100 there.
    // ShowHlsEditor works out its own triple from the entry, so these numbers do not carry over
    // into it.
    EditHue = int(h);
    EditLig = int(l * 100);
    EditSat = int(s * 100);
    SetValue(rzSpinEditA, EditHue);
    SetValue(rzSpinEditB, EditLig);
    SetValue(rzSpinEditC, EditSat);
    FinishApply(changed);
}

// ---------------------------------------------------------------- control events

void TPaletteForm::GaugeEvent(TPGauge* gauge, int phase, int y) {
    if (!EditorEventsOn) return;
    const bool cmy = gauge == PGaugeCyan || gauge == PGaugeMagenta || gauge == PGaugeYellow;
    // A reference, so the assignments below set the member flag itself. Each ink has its own flag,
    // while the three RGB gauges share one.
    bool& dragging = gauge == PGaugeCyan      ? CyanDragging
                     : gauge == PGaugeMagenta ? MagentaDragging
                     : gauge == PGaugeYellow  ? YellowDragging
                                              : RgbDragging;
    if (phase == 0) {
        dragging = true;
        EditedSinceMatch = true;
    } else if (!dragging) {
        return;
    }
    // At least 1, so the division below cannot be by zero.
    const int height = std::max(1, gauge->height());
    // The top of the gauge is full and the bottom empty. At height 139, y = 0 gives 255, y = 139
    // gives 0 and y = 70 gives 69 * 255 / 139 = 126.
    gauge->SetProgress((height - y) * 255 / height);
    // Read back from the gauge, so that the colour takes the value the gauge really holds.
    const int progress = gauge->Progress();
    // The two channels not being dragged come from EditColor. An ink drives its opposite channel:
    // a cyan progress of 126 sets red to 255 - 126 = 129.
    int r = RedOf(EditColor), g = GreenOf(EditColor), b = BlueOf(EditColor);
    if (cmy) {
        (gauge == PGaugeCyan ? r : gauge == PGaugeMagenta ? g : b) = 255 - progress;
        ApplyCmyEdit(r, g, b);
    } else {
        (gauge == PGaugeRed ? r : gauge == PGaugeGreen ? g : b) = progress;
        ApplyRgbEdit(r, g, b);
    }
    // Cleared only after the release position has been applied, so the last point of the drag
    // counts.
    if (phase == 2) dragging = false;
}

void TPaletteForm::SpinEditChange(QSpinBox* edit) {
    const bool abc = edit == rzSpinEditA || edit == rzSpinEditB || edit == rzSpinEditC;
    if (!abc) {
        // The RGB edits also change while the CMY or HLS editor fills them; the mode check drops
        // those calls.
        if (PanelMode != 7 || !EditorEventsOn) return;
        EditedSinceMatch = true;
        int r = RedOf(EditColor), g = GreenOf(EditColor), b = BlueOf(EditColor);
        (edit == rzSpinEditRed ? r : edit == rzSpinEditGreen ? g : b) = edit->value();
        ApplyRgbEdit(r, g, b);
        return;
    }
    EditedSinceMatch = true;
    if (PanelMode == 1) {
        // The bound is checked before the events flag. Typing 300 calls setValue(255), which
        // re-enters this handler and applies 255, so the outer call has nothing left to do.
        if (edit->value() > 255) {
            edit->setValue(255); // comes back here with the bound
            return;
        }
        if (!EditorEventsOn) return;
        int r = RedOf(EditColor), g = GreenOf(EditColor), b = BlueOf(EditColor);
        (edit == rzSpinEditA ? r : edit == rzSpinEditB ? g : b) = 255 - edit->value();
        ApplyCmyEdit(r, g, b);
        return;
    }
    // Hue runs from 0 to 359 degrees, lightness and saturation from 0 to 100 percent.
    const int bound = edit == rzSpinEditA ? 359 : 100;
    if (edit->value() > bound) {
        edit->setValue(bound);
        return;
    }
    // In RGB mode edits A to C are only filled by ApplyRgbEdit, so their changes end here.
    if (PanelMode != 2 || !EditorEventsOn) return;
    // Only the edited value is read from its control; the other two come from the stored triple,
    // which holds even if their controls are not yet updated.
    ApplyHlsEdit(edit == rzSpinEditA ? edit->value() : EditHue,
                 edit == rzSpinEditB ? edit->value() : EditLig,
                 edit == rzSpinEditC ? edit->value() : EditSat);
}

// Goes back to the colour loaded at the last refresh, through the usual apply routine, so the
// entry, swatches and countdown follow as for an edit. Each model restores its own origin values,
// which avoids a conversion between models.
void TPaletteForm::ShapeOriginColorMouseDown() {
    switch (PanelMode) {
    case 1:
        ApplyCmyEdit(255 - OriginCyan, 255 - OriginMagenta, 255 - OriginYellow);
        break;
    case 2:
        ApplyHlsEdit(OriginHue, OriginLig, OriginSat);
        break;
    case 7:
        ApplyRgbEdit(OriginRed, OriginGreen, OriginBlue);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- origin text

void TPaletteForm::ShowColorName() {
    lbColorName->setText(EntryNameText(DIB256Palette->GetChoiceIndex()));
}

QString TPaletteForm::EntryNameText(int index) const {
    const TPalette* palette = DIB256Palette->GetPalette();
    // The range is checked before the cast to uint8_t, which would otherwise turn 256 into entry
    // 0. No palette gives an empty text.
    if (!palette || index < 0 || index > 255) return {};
    const TColorData& color = *palette->GetColorData(uint8_t(index));
    // For a user library colour the low four bits give the kind, and the text starts with the
    // library's file and the colour's name. Either may be unset and then counts as empty.
    if (color.Flags & kColorUser) {
        const uint16_t kind = color.Flags & 0x000F;
        const QString file = color.FileName.value_or(QString());
        const QString name = color.ColorName.value_or(QString());
        // A plain user colour without a code shows only file and name; the others add the code in
        // brackets, in the form "file - name:(code)".
        if (kind == ckNormal && color.Code == 0) return QStringLiteral("%1 - %2 ").arg(file, name);
        if (kind == 5 || kind > ckPantoneLibrary) return {};
        return QStringLiteral("%1 - %2:(%3)").arg(file, name, KindCodeText(color, kind));
    }
    // Twelve bits are compared here, not four, so a flag set above the low four bits leads to the
    // default case unless the whole value is a known kind.
    const uint16_t kind = color.Flags & 0x0FFF;
    switch (kind) {
    case ckNormal:
        // A plain colour with code 0 has no origin to show, so the line stays empty.
        return color.Code == 0 ? QString() : KindCodeText(color, ckNormal);
    case ckPantone1000:
    case ckPantoneTextile:
    case ckQBStandard:
    case ckQBTextile:
    case ckPantoneLibrary:
        return KindCodeText(color, kind);
    // This kind borrows the textile form of the code, which is why the kind is passed to
    // KindCodeText separately from the entry's flags.
    case ckPantoneColor:
        return KindCodeText(color, ckPantoneTextile);
    default:
        return {};
    }
}
