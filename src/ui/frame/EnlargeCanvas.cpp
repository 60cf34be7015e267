/*
 * The dialog asks for a new canvas size in centimetres, inches or dots. NewWidth and NewHeight,
 * always in dots, hold the answer: ShowSizes converts them for the edits, and each change in an
 * edit is converted back through ValueDots. Unit, which is 2 for centimetres, 1 for inches and 0
 * for dots, governs both directions and must be set before either runs. Canvas has to be filled in
 * before the dialog is shown, because showing it copies the starting size from there. OK checks
 * the dots, and the registered function passes them on only after acceptance.
 */
#include "EnlargeCanvas.h"

#include "CanvasCheck.h"
#include "Configuration.h"
#include "DialogOwner.h"
#include "ErrorCode.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "FramePlugIns.h"
#include "NumEdit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr double kInchesPerCm = 0.393700787401575;

// Cuts the fraction off and holds the result within 32 bits, since casting a double outside that
// range is undefined. A huge finite entry that overflows to infinity when multiplied thus ends at
// 2147483647.
int32_t ClampedDots(double value) {
    const double t = std::trunc(value);
    // Only NaN differs from itself. It has to be caught first, because both range tests below are
    // false for it and it would reach the cast.
    if (!(t == t)) return -1;
    if (t > 2147483647.0) return 2147483647;
    if (t < -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(t);
}

TNumEdit* MakeSizeEdit(QWidget* parent) {
    auto* edit = new TNumEdit(parent);
    // Fractions are accepted in every unit; for dots ValueDots drops them later.
    edit->SetIntegerOnly(false);
    edit->SetAllowBlank(true);
    edit->SetDecimals(2);
    edit->SetAlignment(taRightJustify);
    return edit;
}

} // namespace

TEnlargeCanvasForm::TEnlargeCanvasForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("EnlargeCanvasForm"));
    ApplyFormFont(this);
    texts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("EnlargeCanvas"));
    const TStringTable& common = CommonTable();
    setWindowTitle(texts_.GetString(2));

    auto* current = new QGroupBox(texts_.GetString(0), this);
    auto* currentLayout = new QVBoxLayout(current);
    lbCSWidth = new QLabel(common.GetString(0x2A), current);
    lbCSHeight = new QLabel(common.GetString(0x29), current);
    lbCSWidth->setMinimumWidth(227);
    currentLayout->addWidget(lbCSWidth);
    currentLayout->addWidget(lbCSHeight);

    auto* gbNewSize = new QGroupBox(texts_.GetString(1), this);
    auto* grid = new QGridLayout(gbNewSize);
    edNSWidth = MakeSizeEdit(gbNewSize);
    edNSHeight = MakeSizeEdit(gbNewSize);
    lbNSWidthUnit = new QLabel(common.GetString(0x3B), gbNewSize);
    lbNSHeightUnit = new QLabel(common.GetString(0x3B), gbNewSize);
    grid->addWidget(new QLabel(common.GetString(0x2A), gbNewSize), 0, 0);
    grid->addWidget(edNSWidth, 0, 1);
    grid->addWidget(lbNSWidthUnit, 0, 2);
    grid->addWidget(new QLabel(common.GetString(0x29), gbNewSize), 1, 0);
    grid->addWidget(edNSHeight, 1, 1);
    grid->addWidget(lbNSHeightUnit, 1, 2);

    auto* unitBox = new QGroupBox(common.GetString(0x3A), this);
    auto* unitLayout = new QVBoxLayout(unitBox);
    rgUnit = new QButtonGroup(this);
    // The position in this list becomes the button's id, which rgUnitClick translates: 0, 1 and 2
    // stand for Unit 2, 1 and 0. A new order here needs the same change there.
    const int unitTexts[] = {0x3B, 0x3D, 0x3C};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(common.GetString(unitTexts[i]), unitBox);
        rgUnit->addButton(radio, i);
        unitLayout->addWidget(radio);
    }
    // The first button matches the Unit of 2 that FormActivate sets. Checking it in code does not
    // emit idClicked, so no conversion runs yet.
    rgUnit->button(0)->setChecked(true);

    OKBtn = new QPushButton(common.GetString(7), this);
    CancelBtn = new QPushButton(common.GetString(8), this);
    // Enter in an edit moves on; it never closes the dialog.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(current, 0, 0);
    layout->addWidget(gbNewSize, 1, 0);
    layout->addWidget(unitBox, 0, 1, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, 2, 0, 1, 2);
    resize(369, 177);

    connect(edNSWidth, &TNumEdit::OnChange, this, &TEnlargeCanvasForm::edNSWidthChange);
    connect(edNSHeight, &TNumEdit::OnChange, this, &TEnlargeCanvasForm::edNSHeightChange);
    // Enter moves on to the next control, as Tab does.
    for (TNumEdit* edit : {edNSWidth, edNSHeight})
        connect(edit, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) focusNextChild();
        });
    connect(rgUnit, &QButtonGroup::idClicked, this, &TEnlargeCanvasForm::rgUnitClick);
    connect(OKBtn, &QPushButton::clicked, this, &TEnlargeCanvasForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TEnlargeCanvasForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The size is taken over at show time rather than in the constructor, where Canvas has not yet
    // been given its values.
    FormActivate();
}

void TEnlargeCanvasForm::FormActivate() {
    NewWidth = Canvas.Width;
    NewHeight = Canvas.Height;
    Unit = 2;
    ShowSizes();
}

void TEnlargeCanvasForm::ShowSizes() {
    const TStringTable& common = CommonTable();
    // A canvas without a resolution is measured at 160 dots per inch; ValueDots uses the same
    // figure, so that both directions agree and nothing is divided by 0.
    const double d = Canvas.DPI ? Canvas.DPI : 160;
    // New width and height are read before the edits write them back.
    const int32_t width = NewWidth, height = NewHeight;
    if (Unit == 2 || Unit == 1) {
        // Dots divided by the resolution are inches, and 2.54 turns these into centimetres: 1600
        // dots at 160 are 10 inches or 25.4 cm.
        const double factor = Unit == 2 ? 2.54 : 1.0;
        const QString word = Unit == 2 ? QStringLiteral(" Cm") : QStringLiteral(" Inch");
        lbCSWidth->setText(common.GetString(0x2A) + QStringLiteral(" : ") +
                           FormatFixed(Canvas.Width * factor / d) + word);
        lbCSHeight->setText(common.GetString(0x29) + QStringLiteral(" : ") +
                            FormatFixed(Canvas.Height * factor / d) + word);
        edNSWidth->SetValue(width * factor / d);
        edNSHeight->SetValue(height * factor / d);
    } else {
        lbCSWidth->setText(common.GetString(0x2A) + QStringLiteral(" : %1 Dots").arg(Canvas.Width));
        lbCSHeight->setText(common.GetString(0x29) +
                            QStringLiteral(" : %1 Dots").arg(Canvas.Height));
        edNSWidth->SetValue(width);
        edNSHeight->SetValue(height);
    }
}

bool TEnlargeCanvasForm::ValueDots(const TNumEdit* edit, int32_t& dots) const {
    const double v = edit->GetValue();
    // Written as a negation so that NaN is refused along with negative values. On refusal dots is
    // left untouched; 0 passes here and is turned down by OKBtnClick.
    if (!(v >= 0) || !std::isfinite(v)) return false;
    const double d = Canvas.DPI ? Canvas.DPI : 160;
    if (Unit == 2)
        dots = ClampedDots(v * d * kInchesPerCm + 0.5);
    else if (Unit == 1)
        dots = ClampedDots(v * d + 0.5);
    else
        dots = ClampedDots(v);
    return true;
}

void TEnlargeCanvasForm::edNSWidthChange() {
    int32_t dots = 0;
    // A refused entry leaves NewWidth at the last value that could be converted; the height works
    // the same way.
    if (ValueDots(edNSWidth, dots)) NewWidth = dots;
}

void TEnlargeCanvasForm::edNSHeightChange() {
    int32_t dots = 0;
    if (ValueDots(edNSHeight, dots)) NewHeight = dots;
}

void TEnlargeCanvasForm::rgUnitClick(int item) {
    const char* word = item == 0 ? "Cm" : item == 1 ? "Inch" : "Dots";
    // Unit must change before ShowSizes fills the edits, because their change handlers read the
    // new numbers back in this unit. The size in dots is the source, so switching units converts
    // it rather than keeping the typed figure.
    Unit = item == 0 ? 2 : item == 1 ? 1 : 0;
    lbNSWidthUnit->setText(QLatin1String(word));
    lbNSHeightUnit->setText(QLatin1String(word));
    ShowSizes();
}

void TEnlargeCanvasForm::OKBtnClick() {
    // The check works on a copy, so Canvas still describes the present size if the dialog stays
    // open.
    CanvasInfo grown = Canvas;
    grown.SizeType = cstUserDefined;
    grown.Width = NewWidth;
    grown.Height = NewHeight;
    if (!IsCanvasInfoUsable(grown)) {
        // Both sides are at least 1 here, so neither can be named as too small and a general error
        // is shown instead.
        if (NewWidth >= 1 && NewHeight >= 1) {
            ShowErrorMessage(0x80000006);
            return;
        }
        // The side that is too small is named with the range of its unit,
        // and gets the focus for the correction.
        const bool width = NewWidth < 1;
        QString lowest, highest;
        CanvasSideRange(Unit, Canvas.DPI ? Canvas.DPI : 160, lowest, highest);
        ShowRangeMessage(CommonTable().GetString(width ? 0x2A : 0x29), lowest,
                         highest + QLatin1Char(' ') + lbNSWidthUnit->text());
        (width ? edNSWidth : edNSHeight)->setFocus();
        return;
    }
    accept();
}

void RegisterEnlargeCanvas() {
    FramePlugIns().EnlargeCanvasDialog = [](const CanvasInfo& current, int32_t& width,
                                            int32_t& height) {
        TEnlargeCanvasForm form(DialogOwner());
        // Canvas is set before exec, which shows the dialog and so reads it. On cancel the
        // function returns false and leaves the caller's width and height unchanged.
        form.Canvas = current;
        if (form.exec() != QDialog::Accepted) return false;
        width = form.NewWidth;
        height = form.NewHeight;
        return true;
    };
}
