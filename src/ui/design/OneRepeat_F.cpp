/*
 * Weaves the current design at the printing resolution and shows one repeat of it, pixel for
 * pixel, in a tool window with a warp bar, a weft bar, a ruler and scroll bars. Weaving fills the
 * three bitmaps and records the repeat's size, and only then can the window be sized and laid out,
 * since the layout reads the weft bitmap's width. The repeat's view holds the scroll position: the
 * scroll bars only set it, and its change signal brings the ruler, the bars and both yarn strips
 * into line.
 */
#include "OneRepeat_F.h"

#include "ErrorLog.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Plan.h"
#include "Prompter.h"
#include "Ruler.h"
#include "Settings.h"
#include "StringTable.h"
#include "TPWeaveImage.h"
#include "WindowPlace.h"

#include <QFrame>
#include <QScrollBar>
#include <QSignalBlocker>

TOneRepeatForm* OneRepeatForm = nullptr;

namespace {
// Used by the layout only until the weft bitmap has a width of its own.
constexpr int kStripThickness = 50;
constexpr int kBarThickness = 16;
} // namespace

TOneRepeatForm::TOneRepeatForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("OneRepeatForm"));
    setWindowTitle(CommonText(102, QStringLiteral("One Repeat In High Resolution")));
    resize(401, 453);
    WarpImage = new TPWeaveImage(this);
    WeftImage = new TPWeaveImage(this);
    Ruler = new TPRuler2D(this);
    Ruler->SetUnit(uInch);
    Ruler->SetCoordinateSystem(csBottomLeft);
    sbHorz = new QScrollBar(Qt::Horizontal, this);
    sbVert = new QScrollBar(Qt::Vertical, this);
    sbVert->setValue(100);
    Panel = new QFrame(this);
    OneRepeatImage = new TPWeaveImage(Panel);
    OneRepeatImage->setObjectName(QStringLiteral("OneRepeatImage"));
    for (TPWeaveImage* view : {WarpImage, WeftImage, OneRepeatImage}) {
        view->SetGridGapX(1);
        view->SetGridGapY(1);
    }
    // The ruler's rectangle runs on beneath the panel, so the panel has to lie above it for the
    // fabric to be seen.
    Ruler->lower();
    Panel->raise();
    // Connected last, so the values set while building the window call no handler.
    connect(sbHorz, &QScrollBar::valueChanged, this, &TOneRepeatForm::sbHorzScroll);
    connect(sbVert, &QScrollBar::valueChanged, this, &TOneRepeatForm::sbVertScroll);
    connect(OneRepeatImage, &TPImage::OnPositionChange, this,
            &TOneRepeatForm::OneRepeatImagePositionChange);
}

TOneRepeatForm::~TOneRepeatForm() {
    // Another instance may be the registered one, and its pointer must survive this window's end.
    if (OneRepeatForm == this) OneRepeatForm = nullptr;
}

bool TOneRepeatForm::Weaving() {
    TMainImageForm* design = CurrentMainImageForm();
    TPlan* plan = design ? design->plan.get() : nullptr;
    if (!plan) return false;
    // A resolution out of any printer's reach is taken as the default.
    RepeatDPI = StatusSettings::PrintingDpi();
    if (RepeatDPI < 1 || RepeatDPI > 4800) RepeatDPI = 480;
    Ruler->SetDPI(RepeatDPI);
    setWindowTitle(CommonText(103, QStringLiteral("One Repeat")) +
                   QStringLiteral("  (%1 DPI)").arg(RepeatDPI));
    const uint32_t background = design->BackgroundColor();
    // The yarn images are made at the same resolution as the weaving that follows, so both must be
    // given RepeatDPI.
    plan->MakeYarnImages(RepeatDPI);
    // No target bitmap is given; the result is picked up from the plan's own patterns below.
    const bool woven = plan->MakeWeaving(nullptr, background, 0, RepeatDPI);
    // Below the high resolution the weaving leaves the screen pattern.
    TMorvatBitmap* pattern = plan->frontPatternHigh && plan->frontPatternHigh->HasPixels()
                                 ? plan->frontPatternHigh.get()
                                 : plan->frontPattern.get();
    if (!woven || !pattern || !pattern->HasPixels()) {
        QB_LOG(0x40000010, "TOneRepeatForm::Weaving");
        ShowErrorMessage(0x40000010);
        // The window may still be showing an earlier repeat, which must not pass for the new one.
        hide();
        return false;
    }
    repeatWidth_ = pattern->Width;
    repeatHeight_ = pattern->Height;
    // A fifth of an inch: 96 pixels at 480 DPI, 60 at 300. The multiplication must come first, as
    // 32 / 160 alone is 0 in integers.
    const int32_t strip = RepeatDPI * 32 / 160;
    // The warp strip is as wide as the repeat and the weft strip as high, so one scroll position
    // fits all three views.
    if (!OneRepeatImage->Bitmap->Create(repeatWidth_, repeatHeight_, 16, nullptr) ||
        !WarpImage->Bitmap->Create(repeatWidth_, strip, 16, nullptr) ||
        !WeftImage->Bitmap->Create(strip, repeatHeight_, 16, nullptr)) {
        QB_LOG(0x40000010, "TOneRepeatForm::Weaving");
        ShowErrorMessage(0x40000010);
        hide();
        return false;
    }
    plan->DrawFront(OneRepeatImage->Bitmap, RepeatDPI);
    plan->DrawWarpBar(WarpImage->Bitmap, background, RepeatDPI, false);
    plan->DrawWeftBar(WeftImage->Bitmap, background, RepeatDPI);
    // Sized and placed before show, so the window does not appear at its old size first.
    ArrangeViews();
    show();
    for (TPWeaveImage* view : {OneRepeatImage, WarpImage, WeftImage}) view->update();
    return true;
}

void TOneRepeatForm::ArrangeViews() {
    TMainImageForm* design = CurrentMainImageForm();
    if (design) Ruler->SetUnit(design->displayUnit);
    const int t = Ruler->Thick;
    const int strip = WeftImage->Bitmap->Width > 0 ? WeftImage->Bitmap->Width : kStripThickness;
    // A repeat 400 wide at 480 DPI asks for 400 + 96 + 16 + 6 = 518 pixels plus the ruler's
    // thickness.
    int width = repeatWidth_ + strip + kBarThickness + t + 6;
    int height = repeatHeight_ + strip + kBarThickness + t + 6;
    if (design) {
        // The window stays 100 pixels smaller than the design's, but the limit itself never falls
        // below 100.
        width = std::min(width, std::max(100, design->width() - 100));
        height = std::min(height, std::max(100, design->height() - 100));
    }
    resize(width, height);
    // Qt holds back the resize event of a hidden window until it is shown, so the layout is done
    // here directly.
    LayOut();
    OneRepeatImage->SetPosition(0, 0);
    WarpImage->SetPosition();
    WeftImage->SetPosition();
    PlaceWindow(this, QPoint(30, 65));
}

void TOneRepeatForm::LayOut() {
    const int t = Ruler->Thick;
    const int strip = WeftImage->Bitmap->Width > 0 ? WeftImage->Bitmap->Width : kStripThickness;
    const int w = width(), h = height();
    sbVert->setGeometry(w - kBarThickness, 0, kBarThickness, h - kBarThickness);
    sbHorz->setGeometry(0, h - kBarThickness, w - kBarThickness, kBarThickness);
    WarpImage->setGeometry(t, 0, std::max(0, w - t - strip - kBarThickness), strip);
    // Set before the weft strip and the panel, which take their places from the ruler's new size.
    // The max calls keep a very small window from giving negative sizes.
    Ruler->setGeometry(0, strip, std::max(0, w - strip - kBarThickness),
                       std::max(0, h - strip - kBarThickness));
    WeftImage->setGeometry(Ruler->width(), strip + 3, strip,
                           std::max(0, Ruler->height() - 3 - t));
    // The panel leaves the ruler's thickness free at the left and at the bottom, where the scales
    // are seen.
    Panel->setGeometry(t, Ruler->y(), std::max(0, Ruler->width() - t),
                       std::max(0, Ruler->height() - t));
    OneRepeatImage->setGeometry(Panel->rect());
    // There is no zoom here, so the range is a plain difference: a repeat 1000 wide in a panel of
    // 700 scrolls from 0 to 300, in steps of 30 and pages of 60.
    const int maxX = repeatWidth_ > Panel->width() ? repeatWidth_ - Panel->width() : 0;
    const int maxY = repeatHeight_ >= Panel->height() ? repeatHeight_ - Panel->height() : 0;
    const QSignalBlocker blockH(sbHorz), blockV(sbVert);
    sbHorz->setRange(0, maxX);
    sbHorz->setSingleStep(maxX / 10);
    sbHorz->setPageStep(maxX / 5);
    sbVert->setRange(0, maxY);
    sbVert->setSingleStep(maxY / 10);
    sbVert->setPageStep(maxY / 5);
}

void TOneRepeatForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
    OneRepeatImage->SetPosition();
    WarpImage->SetPosition();
    WeftImage->SetPosition();
}

void TOneRepeatForm::sbHorzScroll() {
    // Only the view is moved; the ruler and the warp strip follow through its change signal.
    OneRepeatImage->SetPositionX(sbHorz->value());
}

void TOneRepeatForm::sbVertScroll() {
    // The bar runs from the top; the view counts its rows from the bottom.
    OneRepeatImage->SetPositionY(sbVert->maximum() - sbVert->value());
}

void TOneRepeatForm::OneRepeatImagePositionChange() {
    Ruler->SetStartX(OneRepeatImage->PositionX);
    Ruler->SetStartY(OneRepeatImage->PositionY);
    {
        // Without the blockers, setting the bars would call the scroll handlers and move the view
        // again.
        const QSignalBlocker blockH(sbHorz), blockV(sbVert);
        sbHorz->setValue(OneRepeatImage->PositionX);
        // The inverse of sbVertScroll: with a maximum of 300, position 0 puts the bar at 300, its
        // lower end.
        sbVert->setValue(sbVert->maximum() - OneRepeatImage->PositionY);
    }
    WarpImage->SetPositionX(OneRepeatImage->PositionX);
    WeftImage->SetPositionY(OneRepeatImage->PositionY);
}
