/*
 * Keeps one canvas record, measured in dots, and lets a dialog edit it. The controls hold no size
 * of their own: a chosen paper, orientation or unit changes the record or the unit, then the list
 * and both side fields are written again from it. Writing a field fires its change handler, which
 * converts the text back into the same record, so both directions must agree on unit, resolution
 * and side. OK tests the record before closing, and the registered function copies it out on
 * acceptance.
 */
#include "NewCanvas.h"

#include "CanvasCheck.h"
#include "Configuration.h"
#include "DialogOwner.h"
#include "ErrorCode.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "FramePlugIns.h"
#include "Prompter.h"
#include "Settings.h"
#include "SpinEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Lies a hair below 1/2.54, so a product with it can fall just short of a whole dot; TypedDots
// rounds that away before truncating.
constexpr long double kInchesPerCm = 0.39370078740157477L;

// List order of the named sizes: index 0..4 are types 0..4, 5..7 types 6..8.
uint8_t TypeOfIndex(int index) {
    // Index 5 gives type 6 and index 7 gives type 8. InitSizeTexts holds the reverse step, so the
    // two must change together. The user's own row, index 8, is not to be passed here.
    return static_cast<uint8_t>(index <= 4 ? index : index + 1);
}

// The three tables below share the row index of the list and the order TypeOfIndex expects; a new
// size needs an entry in each of them.
const char* const kSizeNames[8] = {"A4", "A3", "A2", "A1", "A0", "Letter", "Legal", "Tabloid"};
// Fixed texts, shown whatever the resolution or orientation. The dot texts are computed in
// FillSizeTexts instead.
const char* const kInchTexts[8] = {"7.8 Inch * 11.0 Inch",  "11.0 Inch * 15.6 Inch",
                                   "15.6 Inch * 22.0 Inch", "22.0 Inch * 31.2 Inch",
                                   "31.2 Inch * 44.0 Inch", "8.0 Inch * 10.3 Inch",
                                   "8.0 Inch * 13.2 Inch",  "10.3 Inch * 16.0 Inch"};
// Each side is the inch text times 2.54, for example 7.8 * 2.54 = 19.812.
const char* const kCmTexts[8] = {"19.812 Cm * 27.94 Cm",  "27.94 Cm * 39.624 Cm",
                                 "39.624 Cm * 55.88 Cm",  "55.88 Cm * 79.248 Cm",
                                 "79.248 Cm * 111.76 Cm", "20.32 Cm * 26.162 Cm",
                                 "20.32 Cm * 33.528 Cm",  "26.162 Cm * 40.64 Cm"};

// A typed side far outside what a canvas can be still gives a record the
// canvas check refuses, never an overflowing conversion.
int32_t ClampedDots(long double value) {
    // Cuts toward zero: 12.9 becomes 12, and 0.9 becomes 0, which the OK button then refuses for a
    // typed size.
    const long double t = std::trunc(value);
    // NaN is the one value that differs from itself. It would slip through both comparisons below,
    // so it becomes -1, a side below the minimum.
    if (!(t == t)) return -1;
    if (t > 2147483647.0L) return 2147483647;
    if (t < -2147483648.0L) return -2147483647 - 1;
    return static_cast<int32_t>(t);
}

} // namespace

TNewCanvasForm::TNewCanvasForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("NewCanvasForm"));
    texts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("NewCanvas"));
    ApplyFormFont(this);
    setWindowTitle(texts_.GetString(0));

    auto* sizeBox = new QGroupBox(texts_.GetString(1), this);
    auto* sizeGrid = new QGridLayout(sizeBox);
    sizeGrid->addWidget(new QLabel(texts_.GetString(2), sizeBox), 0, 0);
    cbSizeType = new QComboBox(sizeBox);
    sizeGrid->addWidget(cbSizeType, 0, 1, 1, 2);
    Label2 = new QLabel(CommonTable().GetString(42), sizeBox);
    edWidth = new QLineEdit(sizeBox);
    Label3 = new QLabel(sizeBox);
    Label4 = new QLabel(CommonTable().GetString(41), sizeBox);
    edHeight = new QLineEdit(sizeBox);
    Label5 = new QLabel(sizeBox);
    sizeGrid->addWidget(Label2, 1, 0);
    sizeGrid->addWidget(edWidth, 1, 1);
    sizeGrid->addWidget(Label3, 1, 2);
    sizeGrid->addWidget(Label4, 2, 0);
    sizeGrid->addWidget(edHeight, 2, 1);
    sizeGrid->addWidget(Label5, 2, 2);
    sizeGrid->addWidget(new QLabel(texts_.GetString(3), sizeBox), 3, 0);
    seDPI = new TSpinEdit(sizeBox);
    seDPI->setRange(50, 1000);
    seDPI->setValue(160);
    sizeGrid->addWidget(seDPI, 3, 1);
    sizeGrid->addWidget(new QLabel(texts_.GetString(4), sizeBox), 3, 2);

    GroupBox2 = new QGroupBox(texts_.GetString(5), this);
    auto* orientation = new QHBoxLayout(GroupBox2);
    rbPort = new QRadioButton(texts_.GetString(6), GroupBox2);
    rbLand = new QRadioButton(texts_.GetString(7), GroupBox2);
    orientation->addWidget(rbPort);
    orientation->addWidget(rbLand);
    rbPort->setChecked(true);

    auto* unitBox = new QGroupBox(texts_.GetString(8), this);
    auto* unitLayout = new QHBoxLayout(unitBox);
    rgUnit = new QButtonGroup(this);
    // The button ids 0, 1, 2 follow this order and run opposite to the numbering of Unit;
    // rgUnitClick translates them.
    const char* unitNames[] = {"Cm", "Inch", "Dot"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QLatin1String(unitNames[i]), unitBox);
        rgUnit->addButton(radio, i);
        unitLayout->addWidget(radio);
    }
    rgUnit->button(0)->setChecked(true);

    BtnDefault = new QPushButton(texts_.GetString(9), this);
    BtnOK = new QPushButton(texts_.GetString(10), this);
    BtnCancel = new QPushButton(texts_.GetString(11), this);
    BtnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnDefault);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sizeBox);
    auto* row = new QHBoxLayout;
    row->addWidget(GroupBox2);
    row->addWidget(unitBox);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(367, 299);

    // The activated signal comes from a user's choice, not from setCurrentIndex, so refilling the
    // list cannot re-enter the handler. The textChanged signals below do fire on setText, and
    // FillSizeTexts runs the handlers that way.
    connect(cbSizeType, &QComboBox::activated, this, &TNewCanvasForm::cbSizeTypeChange);
    connect(edWidth, &QLineEdit::textChanged, this, &TNewCanvasForm::edWidthChange);
    connect(edHeight, &QLineEdit::textChanged, this, &TNewCanvasForm::edHeightChange);
    edWidth->installEventFilter(this);
    edHeight->installEventFilter(this);
    connect(rbPort, &QRadioButton::clicked, this, &TNewCanvasForm::rbPortClick);
    connect(rbLand, &QRadioButton::clicked, this, &TNewCanvasForm::rbLandClick);
    connect(rgUnit, &QButtonGroup::idClicked, this, &TNewCanvasForm::rgUnitClick);
    connect(BtnDefault, &QPushButton::clicked, this, &TNewCanvasForm::BtnDefaultClick);
    connect(BtnOK, &QPushButton::clicked, this, &TNewCanvasForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the widgets and connections exist: it writes into the fields and disables some
    // of them.
    FormCreate();
    BtnOK->setFocus();
}

// Brings the record, the unit and the controls to their starting state.
void TNewCanvasForm::FormCreate() {
    Unit = 2;
    Canvas = CanvasInfo{};
    Canvas.Landscape = 0;
    // The resolution of the settings decides the first record's dots; the
    // canvas itself is always made at 160 dots per inch.
    Canvas.DPI = static_cast<uint16_t>(std::clamp(StatusSettings::CanvasDpi(), 1, 65535));
    // Clamped before the narrowing cast, so that -1 becomes type 0 and does not wrap to 255.
    const int type = StatusSettings::MainImageSize();
    SetCanvasInfo(Canvas, static_cast<uint8_t>(std::clamp(type, 0, 255)), 0, 0);
    seDPI->setValue(Canvas.DPI);
    // Width and Height keep the dots computed above; from here on the texts divide them by 160.
    Canvas.DPI = 160;
    seDPI->setValue(160);
    seDPI->setEnabled(false);
    SetUserFieldsEnabled(false);
    InitSizeTexts();
}

// The two captions dim together with their fields; the unit words beside them stay as they are.
void TNewCanvasForm::SetUserFieldsEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(edWidth), static_cast<QWidget*>(edHeight),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label4)})
        w->setEnabled(on);
}

// Rebuilds the list and both fields from the record. In landscape the sides are swapped for
// display: a record of 1248 by 1760 dots shows 1760 as its width. The edit handlers swap the same
// way, so the written texts land on the sides they came from.
void TNewCanvasForm::FillSizeTexts() {
    const int32_t w = Canvas.Landscape ? Canvas.Height : Canvas.Width;
    const int32_t h = Canvas.Landscape ? Canvas.Width : Canvas.Height;
    {
        const QSignalBlocker blocker(cbSizeType);
        // Clearing loses the selected row, which is why RefreshSizeTexts and InitSizeTexts set it
        // again afterwards.
        cbSizeType->clear();
        for (int i = 0; i < 8; ++i) {
            QString text;
            if (Unit == 1) {
                text = QStringLiteral("%1 Size (%2)")
                           .arg(QLatin1String(kSizeNames[i]), QLatin1String(kInchTexts[i]));
            } else if (Unit == 2) {
                text = QStringLiteral("%1 Size (%2)")
                           .arg(QLatin1String(kSizeNames[i]), QLatin1String(kCmTexts[i]));
            } else {
                // A scratch record gives the dots of each paper at the current resolution without
                // touching Canvas.
                CanvasInfo paper;
                paper.DPI = Canvas.DPI;
                SetCanvasInfo(paper, TypeOfIndex(i), 0, 0);
                text = QStringLiteral("%1 Size (%2 Dot * %3 Dot)")
                           .arg(QLatin1String(kSizeNames[i]))
                           .arg(paper.Width)
                           .arg(paper.Height);
            }
            cbSizeType->addItem(text);
        }
        // This is row 8, the one cbSizeTypeChange tests for; the English text stands in when the
        // string table has none.
        cbSizeType->addItem(texts_.GetString(12).isEmpty() ? QStringLiteral("User Defines")
                                                           : texts_.GetString(12));
    }
    // A double keeps the divisions below from being integer ones: 1248 / 160 gives 7.8, not 7.
    const double dpi = Canvas.DPI;
    QString unitWord;
    // Each text written runs the field's change handler, as typing does.
    if (Unit == 1) {
        edWidth->setText(FormatGeneral(w / dpi));
        edHeight->setText(FormatGeneral(h / dpi));
        unitWord = QStringLiteral("Inch");
    } else if (Unit == 2) {
        // 1248 dots at 160 dots per inch give 1248 * 2.54 / 160 = 19.812.
        edWidth->setText(FormatGeneral(w * 2.54 / dpi));
        edHeight->setText(FormatGeneral(h * 2.54 / dpi));
        unitWord = QStringLiteral("Cm");
    } else {
        edWidth->setText(QString::number(w));
        edHeight->setText(QString::number(h));
        unitWord = QStringLiteral("Dot");
    }
    Label3->setText(unitWord);
    Label5->setText(unitWord);
}

void TNewCanvasForm::RefreshSizeTexts() {
    // Read before the refill, which would otherwise lose the user's choice.
    const int index = cbSizeType->currentIndex();
    FillSizeTexts();
    const QSignalBlocker blocker(cbSizeType);
    cbSizeType->setCurrentIndex(index);
}

void TNewCanvasForm::InitSizeTexts() {
    FillSizeTexts();
    const int t = Canvas.SizeType;
    const QSignalBlocker blocker(cbSizeType);
    // Undoes TypeOfIndex: type 7 selects row 6, Legal. A type above 8 leaves no row selected.
    cbSizeType->setCurrentIndex(t > 8 ? -1 : t > 5 ? t - 1 : t);
}

void TNewCanvasForm::cbSizeTypeChange() {
    const int index = cbSizeType->currentIndex();
    if (index == 8) {
        // The dots stay as they were, so typing starts from the size last shown. Landscape also
        // keeps its value and still decides which side each field sets, though its buttons are
        // disabled.
        Canvas.SizeType = cstUserDefined;
        SetUserFieldsEnabled(true);
        GroupBox2->setEnabled(false);
        edWidth->setFocus();
    } else if (index >= 0) {
        SetCanvasInfo(Canvas, TypeOfIndex(index), 0, 0);
        SetUserFieldsEnabled(false);
        GroupBox2->setEnabled(true);
        cbSizeType->setFocus();
    }
    RefreshSizeTexts();
}

bool TNewCanvasForm::TypedDots(const QString& text, int32_t& dots) const {
    double number = 0;
    // Infinity and NaN are refused along with texts that are no number, and dots is left
    // unwritten.
    if (!TextToFloat(text.trimmed(), number) || !std::isfinite(number)) return false;
    const long double dpi = Canvas.DPI;
    // The shown texts are converted back as they are written: a value that
    // misses a whole dot only by the conversion's own error counts as that
    // dot, so that showing a size in another unit never shrinks it.
    const auto settled = [](long double value) { return std::round(value * 1e6L) / 1e6L; };
    // 2.54 cm at 160 dots per inch comes out a trace below 160 and would be cut to 159; rounded to
    // six decimals first, it gives 160. A real fraction is still dropped: 7.806 inch is 1248.96,
    // hence 1248.
    if (Unit == 1)
        dots = ClampedDots(settled(number * dpi));
    else if (Unit == 2)
        dots = ClampedDots(settled(number * dpi * kInchesPerCm));
    else
        dots = ClampedDots(number);
    // True says the text was a number, not that the side is usable; zero, negative and clamped
    // values pass through and are judged on OK.
    return true;
}

void TNewCanvasForm::edWidthChange() {
    // A field emptied while retyping leaves the last size in the record.
    if (edWidth->text().isEmpty()) return;
    int32_t dots = 0;
    if (!TypedDots(edWidth->text(), dots)) return; // the record keeps its size
    (Canvas.Landscape ? Canvas.Height : Canvas.Width) = dots;
}

void TNewCanvasForm::edHeightChange() {
    if (edHeight->text().isEmpty()) return;
    int32_t dots = 0;
    if (!TypedDots(edHeight->text(), dots)) return;
    (Canvas.Landscape ? Canvas.Width : Canvas.Height) = dots;
}

void TNewCanvasForm::edWidthEnter() {
    if (!edWidth->text().isEmpty()) return;
    MessageDlg(MessageTable().GetString(8), mtError, mbOK);
    // Focus set from code carries OtherFocusReason, which eventFilter ignores, so the message does
    // not come up again for the same empty field.
    edWidth->setFocus();
}

void TNewCanvasForm::edHeightEnter() {
    if (!edHeight->text().isEmpty()) return;
    MessageDlg(MessageTable().GetString(8), mtError, mbOK);
    edHeight->setFocus();
}

bool TNewCanvasForm::eventFilter(QObject* watched, QEvent* event) {
    // Only focus moved by the user counts: the window's own activation after
    // the error box gives the focus back without asking again.
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason) {
        if (watched == edWidth) edWidthEnter();
        if (watched == edHeight) edHeightEnter();
    }
    // The event goes on to the field in either case, so it still receives its focus.
    return QDialog::eventFilter(watched, event);
}

void TNewCanvasForm::rbPortClick() {
    // The flag alone changes; Width and Height stay, and the refresh shows them in the other
    // order.
    Canvas.Landscape = 0;
    RefreshSizeTexts();
}

void TNewCanvasForm::rbLandClick() {
    Canvas.Landscape = 1;
    RefreshSizeTexts();
}

void TNewCanvasForm::rgUnitClick(int item) {
    // Set before the refresh, because the change handlers it triggers read the new texts in this
    // unit. The record's dots are the common measure between units.
    Unit = item == 0 ? 2 : item == 1 ? 1 : 0;
    RefreshSizeTexts();
}

// Takes A4 upright at 160 dots per inch and closes at once, dropping whatever was chosen or typed.
// The resolution is set before the size, as the dots depend on it.
void TNewCanvasForm::BtnDefaultClick() {
    Canvas.Landscape = 0;
    Canvas.DPI = 160;
    SetCanvasInfo(Canvas, cstA4, 0, 0);
    Unit = 1;
    accept();
}

void TNewCanvasForm::BtnOKClick() {
    // A typed size that is zero, negative or beyond what one picture may
    // take is refused here, before the design window allocates anything.
    if (!IsCanvasInfoUsable(Canvas)) {
        const int32_t w = Canvas.Landscape ? Canvas.Height : Canvas.Width;
        const int32_t h = Canvas.Landscape ? Canvas.Width : Canvas.Height;
        // A named size, or a typed one with both sides at least 1, gets the general error. What
        // remains is a typed side below 1, which can be pointed out.
        if (Canvas.SizeType != cstUserDefined || (w >= 1 && h >= 1)) {
            ShowErrorMessage(0x80000006);
            return;
        }
        // The side that is too small is named with the range of its unit,
        // and gets the focus for the correction.
        const bool width = w < 1;
        // With both sides too small the width is named first; the height follows on the next OK.
        QString lowest, highest;
        CanvasSideRange(Unit, Canvas.DPI, lowest, highest);
        ShowRangeMessage((width ? Label2 : Label4)->text(), lowest,
                         highest + QLatin1Char(' ') + Label3->text());
        (width ? edWidth : edHeight)->setFocus();
        return;
    }
    accept();
}

void RegisterNewCanvas() {
    FramePlugIns().NewCanvasDialog = [](CanvasInfo& info) {
        // A new form for each call, so every opening starts from the settings and nothing typed
        // earlier is carried over.
        TNewCanvasForm form(DialogOwner());
        // On cancel the caller's record stays untouched.
        if (form.exec() != QDialog::Accepted) return false;
        info = form.Canvas;
        return true;
    };
}
