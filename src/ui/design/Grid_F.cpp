/*
 * Edits one pair of grid gaps with its unit, colours and section spacing, and draws a small sample
 * of the result. The opener fills the fields through the setters, runs the dialog and reads them
 * back through the getters. currentUnit_ names the unit the two gap texts are written in, while
 * the radio buttons may already show the newly clicked one. A click on a radio button therefore
 * converts the texts from currentUnit_ by way of dots, and code that replaces the texts outright
 * sets currentUnit_ itself. The catalog list is read at construction and written back at
 * destruction, so its changes stay even after Cancel.
 */
#include "Grid_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "FramePlugIns.h"
#include "Prompter.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "StringTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One divided by 2.54. Dots per inch times this gives dots per centimetre, so 160 dpi is about
// 62.99 dots per centimetre.
constexpr double kInchesPerCm = 0.3937007874015748;
constexpr int kPreviewWidth = 93;
constexpr int kPreviewHeight = 83;
constexpr int kPreviewStep = 5;

// A class-library colour value (0x00BBGGRR) as a colour to draw with.
QColor ToQColor(int color) {
    // Red sits in the lowest byte, so 0x00FF8000 gives red 0, green 128, blue 255. The unsigned
    // cast keeps the shifts free of sign bits, and the top byte is ignored.
    const auto c = static_cast<uint32_t>(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int FromQColor(const QColor& color) {
    // The reverse of ToQColor. Alpha is dropped and the top byte stays 0.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// The number of dots one unit spans at the given resolution. Dots, and a unit value not listed
// here, count as 1.
double DotsPerUnit(uint8_t unit, uint16_t dpi) {
    switch (unit) {
    case kGridGapInch:
        return dpi;
    case kGridGapCm:
        return dpi * kInchesPerCm;
    default:
        return 1.0;
    }
}

bool ReadNumber(const QLineEdit* edit, double& value) {
    const QString text = edit->text().trimmed();
    // Empty or blank text is refused before the conversion, which leaves value as the caller set
    // it.
    return !text.isEmpty() && TextToFloat(text, value);
}

} // namespace

TGridForm::TGridForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("GridForm"));
    texts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("Grid"));
    ApplyFormFont(this);
    setWindowFlag(Qt::Tool);
    setWindowTitle(texts_.GetString(0));

    auto* unitBox = new QGroupBox(CommonTable().GetString(58), this);
    auto* unitLayout = new QVBoxLayout(unitBox);
    rgUnit = new QButtonGroup(this);
    const char* unitNames[] = {"Dot", "Inch", "Cm"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QLatin1String(unitNames[i]), unitBox);
        // The button ids are the unit values of GridGap, so checkedId() can be stored as the unit
        // directly.
        rgUnit->addButton(radio, i);
        unitLayout->addWidget(radio);
    }
    rgUnit->button(0)->setChecked(true);
    // idClicked comes from clicks, not from setChecked. Code that checks a button does not start a
    // conversion unless it calls rgUnitClick itself.
    connect(rgUnit, &QButtonGroup::idClicked, this, &TGridForm::rgUnitClick);

    auto makeGapEdit = [this](const char* name) {
        auto* edit = new QLineEdit(QStringLiteral("1"), this);
        edit->setObjectName(QLatin1String(name));
        QAction* calc = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        calc->setText(QStringLiteral("..."));
        connect(calc, &QAction::triggered, this, [this, edit] { CalcButtonClick(edit); });
        connect(edit, &QLineEdit::textChanged, this, &TGridForm::View);
        return edit;
    };
    rceGapX = makeGapEdit("rceGapX");
    rceGapY = makeGapEdit("rceGapY");

    lbGrid = new QListWidget(this);
    connect(lbGrid, &QListWidget::itemDoubleClicked, this, &TGridForm::lbGridDblClick);
    sbCatalogAdd = new QToolButton(this);
    sbCatalogAdd->setText(QStringLiteral("+"));
    connect(sbCatalogAdd, &QToolButton::clicked, this, &TGridForm::sbCatalogAddClick);
    sbCatalogDelete = new QToolButton(this);
    sbCatalogDelete->setText(QStringLiteral("-"));
    connect(sbCatalogDelete, &QToolButton::clicked, this, &TGridForm::sbCatalogDeleteClick);

    auto makeSwatch = [this] {
        auto* swatch = new QFrame(this);
        swatch->setFrameShape(QFrame::Box);
        swatch->setFixedSize(40, 16);
        swatch->setAutoFillBackground(true);
        // A plain frame has no clicked signal, so the dialog's event filter picks up the mouse
        // presses on the swatches.
        swatch->installEventFilter(this);
        return swatch;
    };
    shGridColor = makeSwatch();
    shSectionColor = makeSwatch();

    seSectionNumber = new TSpinEdit(this);
    seSectionNumber->setRange(0, 1000);
    seSectionNumber->installEventFilter(this);
    connect(seSectionNumber, &QSpinBox::textChanged, this, &TGridForm::seSectionNumberChange);

    Image = new QLabel(this);
    Image->setFixedSize(kPreviewWidth, kPreviewHeight);
    preview_ = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    preview_.fill(Qt::white);

    OKBtn = new QPushButton(CommonTable().GetString(7), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TGridForm::OKBtnClick);
    CancelBtn = new QPushButton(CommonTable().GetString(8), this);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    btnDefault = new QPushButton(texts_.GetString(5), this);
    connect(btnDefault, &QPushButton::clicked, this, &TGridForm::btnDefaultClick);

    auto* gaps = new QGridLayout;
    gaps->addWidget(new QLabel(CommonTable().GetString(4), this), 0, 0);
    gaps->addWidget(rceGapX, 0, 1);
    gaps->addWidget(new QLabel(CommonTable().GetString(5), this), 1, 0);
    gaps->addWidget(rceGapY, 1, 1);
    gaps->addWidget(new QLabel(texts_.GetString(2), this), 2, 0);
    gaps->addWidget(shGridColor, 2, 1);
    gaps->addWidget(new QLabel(texts_.GetString(6), this), 3, 0);
    gaps->addWidget(seSectionNumber, 3, 1);
    gaps->addWidget(new QLabel(texts_.GetString(7), this), 4, 0);
    gaps->addWidget(shSectionColor, 4, 1);

    auto* catalog = new QVBoxLayout;
    catalog->addWidget(new QLabel(texts_.GetString(3), this));
    catalog->addWidget(lbGrid);
    auto* catalogButtons = new QHBoxLayout;
    catalogButtons->addWidget(sbCatalogAdd);
    catalogButtons->addWidget(sbCatalogDelete);
    catalogButtons->addStretch();
    catalog->addLayout(catalogButtons);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Image);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(btnDefault);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(unitBox);
    layout->addLayout(gaps);
    layout->addLayout(catalog);
    layout->addLayout(buttons);

    // The colour setters return early when the value does not change, so the starting colours have
    // to be shown directly.
    ShowSwatch(shGridColor, gridColor_);
    ShowSwatch(shSectionColor, sectionColor_);
    FormCreate();
}

TGridForm::~TGridForm() {
    FormDestroy();
}

void TGridForm::FormCreate() {
    lbGrid->addItems(StatusSettings::GridCatalog());
    currentUnit_ = kGridGapDot;
    View();
}

void TGridForm::FormDestroy() {
    QStringList entries;
    // The destructor body still has the list, because Qt deletes the child widgets later, in the
    // base class destructor.
    for (int i = 0; i < lbGrid->count(); ++i)
        entries << lbGrid->item(i)->text();
    StatusSettings::WriteGridCatalog(entries);
}

void TGridForm::ShowSwatch(QFrame* swatch, int color) {
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    swatch->setPalette(palette);
}

void TGridForm::SetGridColor(int color) {
    if (color == gridColor_) return;
    gridColor_ = color;
    ShowSwatch(shGridColor, color);
}

void TGridForm::SetSectionColor(int color) {
    if (color == sectionColor_) return;
    sectionColor_ = color;
    ShowSwatch(shSectionColor, color);
}

void TGridForm::SetLinesPerSection(int lines) {
    // The spin box holds the number within 0 to 1000, and its text change redraws the preview.
    if (seSectionNumber->value() != lines) seSectionNumber->setValue(lines);
}

int TGridForm::GetLinesPerSection() const {
    return seSectionNumber->value();
}

void TGridForm::SetGap(const GridGap& gap) {
    // The numbers of the gap are already in its own unit, so the button and currentUnit_ are set
    // without rgUnitClick, which would scale them. With an unknown unit the shown unit stays and
    // the numbers are still taken.
    if (gap.unit <= kGridGapCm) {
        rgUnit->button(gap.unit)->setChecked(true);
        currentUnit_ = gap.unit;
    }
    rceGapX->setText(FormatGeneral(gap.gapX));
    rceGapY->setText(FormatGeneral(gap.gapY));
}

void TGridForm::SetUnit(uint8_t unit) {
    if (unit == currentUnit_ || unit > kGridGapCm) return;
    rgUnit->button(unit)->setChecked(true);
    // Unlike SetGap this converts the texts already in the fields. If they are not numbers,
    // rgUnitClick checks the old button again and the unit stays.
    rgUnitClick(unit);
}

bool TGridForm::ReadGaps(double& x, double& y) const {
    return ReadNumber(rceGapX, x) && ReadNumber(rceGapY, y);
}

GridGap TGridForm::GetGap() const {
    GridGap gap;
    const int unit = rgUnit->checkedId();
    // checkedId() is -1 when no button is checked, which is read as dots. An empty edit leaves the
    // default gap of 1.0.
    gap.unit = static_cast<uint8_t>(unit < 0 ? 0 : unit);
    ReadNumber(rceGapX, gap.gapX);
    ReadNumber(rceGapY, gap.gapY);
    return gap;
}

void TGridForm::rgUnitClick(int unit) {
    double x = 0.0, y = 0.0;
    // The clicked button is already checked at this point, so refusing means checking the old one
    // again. A resolution of 0 is refused because fromDots would be 0 for inches and centimetres.
    if (unit < 0 || unit > kGridGapCm || !ReadGaps(x, y) || designDpi == 0) {
        // Texts that are not numbers cannot be converted: the unit stays.
        rgUnit->button(currentUnit_)->setChecked(true);
        return;
    }
    // Both factors go through dots. At 160 dpi, 1 inch is 160 dots, and 160 / 62.99 gives 2.54
    // centimetres. currentUnit_ must keep the old unit until both texts are rewritten.
    const double toDots = DotsPerUnit(currentUnit_, designDpi);
    const double fromDots = DotsPerUnit(static_cast<uint8_t>(unit), designDpi);
    rceGapX->setText(FormatGeneral(x * toDots / fromDots));
    rceGapY->setText(FormatGeneral(y * toDots / fromDots));
    currentUnit_ = static_cast<uint8_t>(unit);
}

void TGridForm::sbCatalogAddClick() {
    double x = 0.0, y = 0.0;
    if (!ReadGaps(x, y)) return;
    lbGrid->addItem(FormatGridGap(static_cast<uint8_t>(rgUnit->checkedId()), x, y));
}

void TGridForm::sbCatalogDeleteClick() {
    // Deleting the item also takes it out of the list, and with no current item this deletes null,
    // which does nothing.
    delete lbGrid->currentItem();
}

void TGridForm::lbGridDblClick() {
    const QListWidgetItem* item = lbGrid->currentItem();
    if (!item) return;
    uint8_t unit = 0;
    double x = 0.0, y = 0.0;
    ParseGridGap(item->text(), unit, x, y);
    // The entry brings its own unit, so nothing is converted; currentUnit_ has to follow or the
    // next unit click would scale from the wrong unit.
    rgUnit->button(unit)->setChecked(true);
    currentUnit_ = unit;
    rceGapX->setText(FormatGeneral(x));
    rceGapY->setText(FormatGeneral(y));
}

void TGridForm::seSectionNumberChange() {
    // The text is empty for a moment while the user replaces the number; the preview waits for the
    // next digit.
    if (!seSectionNumber->text().isEmpty()) View();
}

void TGridForm::btnDefaultClick() {
    SetGridColor(0);
    SetSectionColor(0);
    SetLinesPerSection(0);
    // The colours and the section count come from the stored settings, while the gaps go back to a
    // fixed 1 dot, which is also added to the catalog at each press.
    const TGridSettings grid = StatusSettings::Grid();
    SetGridColor(grid.Color);
    SetLinesPerSection(grid.LinesPerSection);
    SetSectionColor(grid.SectionColor);
    rgUnit->button(kGridGapDot)->setChecked(true);
    currentUnit_ = kGridGapDot;
    rceGapX->setText(QStringLiteral("1.0"));
    rceGapY->setText(QStringLiteral("1.0"));
    lbGrid->addItem(FormatGridGap(kGridGapDot, 1.0, 1.0));
    // The colour setters repaint their swatches but not the preview, so it is redrawn here.
    View();
}

void TGridForm::View() {
    QPainter painter(&preview_);
    // The image is not cleared first. Section lines fall on multiples of the grid step, so drawing
    // the grid lines paints over the old ones. The spacing is 5 pixels whatever the gaps are:
    // colours and section count are what the preview shows.
    painter.setPen(ToQColor(gridColor_));
    for (int x = 0; x < kPreviewWidth; x += kPreviewStep)
        painter.drawLine(x, 0, x, kPreviewHeight - 1);
    for (int y = 0; y < kPreviewHeight; y += kPreviewStep)
        painter.drawLine(0, y, kPreviewWidth - 1, y);
    const int lines = seSectionNumber ? seSectionNumber->value() : 0;
    if (lines > 0) {
        // With 4 lines per section the step is 20, which puts section lines at 0, 20, 40, 60 and
        // 80. They are drawn last so that they cover the grid lines there.
        const int step = kPreviewStep * lines;
        painter.setPen(ToQColor(sectionColor_));
        for (int x = 0; x < kPreviewWidth; x += step)
            painter.drawLine(x, 0, x, kPreviewHeight - 1);
        for (int y = 0; y < kPreviewHeight; y += step)
            painter.drawLine(0, y, kPreviewWidth - 1, y);
    }
    painter.end();
    if (Image) Image->setPixmap(QPixmap::fromImage(preview_));
}

void TGridForm::CalcButtonClick(QLineEdit* edit) {
    // A calculator set on this dialog goes before the program's own; with neither, the button does
    // nothing.
    if (RunCalculator)
        RunCalculator(edit, this);
    else if (FramePlugIns().Calculator)
        FramePlugIns().Calculator(edit, this);
}

bool TGridForm::ChooseColor(int& color) {
    QColor chosen = ToQColor(color);
    if (RunColorDialog) {
        if (!RunColorDialog(chosen)) return false;
    } else {
        chosen = QColorDialog::getColor(chosen, this);
        // A cancelled colour dialog returns an invalid colour. The caller's value is written only
        // after a choice was made.
        if (!chosen.isValid()) return false;
    }
    color = FromQColor(chosen);
    return true;
}

void TGridForm::shGridColorMouseDown() {
    int color = gridColor_;
    if (!ChooseColor(color)) return;
    SetGridColor(color);
    View();
}

void TGridForm::shSectionColorMouseDown() {
    int color = sectionColor_;
    if (!ChooseColor(color)) return;
    SetSectionColor(color);
    View();
}

void TGridForm::OKBtnClick() {
    // The opener stores the gaps it gets back: only numbers above 0 leave.
    double x = 0.0, y = 0.0;
    // Written as !(x > 0) so that a value that is not a number is refused too; x <= 0 would let it
    // pass.
    if (!ReadGaps(x, y) || !(x > 0) || !(y > 0)) {
        // The message names the field and what it takes; the field gets the focus.
        const bool xGood = ReadNumber(rceGapX, x) && x > 0;
        QLineEdit* field = xGood ? rceGapY : rceGapX;
        const QString name = CommonTable().GetString(xGood ? 5 : 4);
        QString text = texts_.GetString(8);
        if (text.isEmpty()) text = QStringLiteral("%1: enter a gap above 0.");
        MessageDlg(text.arg(name), mtWarning, mbOK);
        field->setFocus();
        field->selectAll();
        return;
    }
    accept();
}

bool TGridForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on a swatch is used up here once its colour dialog has closed, while a press on
        // the spin box goes on to it after the selection.
        if (watched == shGridColor) {
            shGridColorMouseDown();
            return true;
        }
        if (watched == shSectionColor) {
            shSectionColorMouseDown();
            return true;
        }
        if (watched == seSectionNumber) {
            // A click selects the whole number.
            seSectionNumber->setFocus();
            seSectionNumber->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}
