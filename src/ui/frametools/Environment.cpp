/*
 * Builds a tabbed settings dialog, fills its controls from StatusSettings and writes them back in
 * one go on OK. The constructor lays out the pages, connects the signals and calls FormCreate
 * last. The two gap texts belong to the unit in rememberedUnit_, and rgUnitClick converts them
 * through SwitchGapUnit when another unit is picked. Catalogue lines are plain text that
 * sbCatalogAddClick composes and lbGridDblClick takes apart, so both depend on one format. On OK,
 * Collect checks the numeric texts before it fills a TEnvironmentSettings; a refusal or a failed
 * write leaves the dialog open.
 */
#include "Environment.h"
#include "Calc_F.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "NumEdit.h"
#include "Prompter.h"
#include "SpinEdit.h"
#include "StringTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

namespace {

// Inches in one centimetre: dots per inch times this gives dots per centimetre.
constexpr double kInchPerCm = 0.39370078740157477;
// Indexed by the unit id of the radio buttons. The words also begin the catalogue lines, and
// lbGridDblClick compares them literally, so a word changed here has to change there too, and
// lines stored with the old word would be read as Dot.
const char* const kUnitWords[] = {"Dot", "Inch", "Cm"};
// Indexed by the item of the paper group, not by the paper type, so the order has to match the
// radio buttons and there is no hole after A0.
const char* const kPaperNames[] = {"cstA4", "cstA3",     "cstA2",    "cstA1",
                                   "cstA0", "cstLetter", "cstLegal", "cstTabloid"};

// Colours are kept as integers with red in the lowest byte, then green, then blue: 0x0000FF is
// pure red. QRgb has red and blue the other way round, so the number cannot go to QColor directly.
QColor ToColor(int color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
// The inverse of ToColor; alpha is dropped.
int FromColor(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Dots in one unit: at 160 dpi an inch gives 160, a centimetre about 62.99 and a dot 1. A number
// other than 1 or 2 counts as dots.
double DotsPer(int unit, int dpi) {
    return unit == 1 ? dpi : unit == 2 ? dpi * kInchPerCm : 1.0;
}

} // namespace

// Items 0 to 4 are their own type; after them the type is one higher, so item 5 gives 6 and item 7
// gives 8.
int PaperTypeOfItem(int item) {
    return item < 5 ? item : item + 1;
}
// Clamps while it maps, so the result is an item from 0 to 7 for whatever was stored: type 6 gives
// 5, type 5 falls back to 4, -1 gives 0 and 20 gives 7. FormCreate relies on this, as it uses the
// button of the item without a null check.
int PaperItemOfType(int type) {
    return type < 5 ? std::max(type, 0) : std::min(type - 1, 7);
}

// Converts by way of dots. Both texts are read before either result is written, so on false newX
// and newY are untouched.
bool SwitchGapUnit(const QString& gapX, const QString& gapY, int fromUnit, int toUnit, int dpi,
                   QString& newX, QString& newY) {
    double x = 0, y = 0;
    if (!TextToFloat(gapX, x) || !TextToFloat(gapY, y)) return false;
    const double from = DotsPer(fromUnit, dpi), to = DotsPer(toUnit, dpi);
    // One inch at 160 dpi is 160 dots, and 160 / 62.99 gives 2.54 cm. With equal units the factor
    // cancels and the number is only formatted anew.
    newX = FormatGeneral(x * from / to);
    newY = FormatGeneral(y * from / to);
    return true;
}

// The yarn brightness curve: seven points dragged up and down with the mouse,
// one pixel being 0.00125, the picture spanning -0.1 to +0.1.
class TBrightnessCurve : public QWidget {
public:
    // Painting and hit testing use absolute pixels, so the size has to stay 400 by 200.
    explicit TBrightnessCurve(QWidget* parent) : QWidget(parent) { setFixedSize(400, 200); }
    std::array<double, 7> values{};
    // Index of the point being dragged, -1 when there is none; SetPicked uses it as an index and
    // must not run while it is -1.
    int picked = -1;
    // Runs after a change made with the mouse. Code that assigns values directly has to call it
    // itself, as FormCreate does.
    std::function<void()> OnChange;

    // The zero line is at pixel 100 and larger values lie higher: 0.05 gives 60, 0.1 gives 20 and
    // -0.1 gives 180.
    static int PointY(double value) { return int(std::trunc(100 - 800 * value)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawLine(200, 0, 200, 200);
        p.drawLine(0, 100, 400, 100);
        const char* const marks[] = {"-3", "-2", "-1", "0", "1", "2", "3"};
        const int textX[] = {14, 74, 134, 190, 256, 316, 376};
        QFont font = p.font();
        font.setPixelSize(10);
        p.setFont(font);
        for (int i = 0; i < 7; ++i) {
            p.drawLine(20 + 60 * i, 100, 20 + 60 * i, 95);
            // drawText takes the baseline, so the 10 pixels of the font are added to the top edge
            // of 105.
            p.drawText(textX[i], 105 + 10, QString::fromLatin1(marks[i]));
        }
        p.drawText(190, 10 + 10, QStringLiteral("Y"));
        p.drawText(390, 105 + 10, QStringLiteral("X"));
        p.setPen(QColor(0, 0, 255));
        // The same points serve the line and the square handles, which reach 3 pixels to each
        // side, the distance mousePressEvent accepts.
        QPolygon line;
        for (int i = 0; i < 7; ++i)
            line << QPoint(20 + 60 * i, PointY(values[size_t(i)]));
        p.drawPolyline(line);
        for (const QPoint& point : line)
            p.drawRect(point.x() - 3, point.y() - 3, 6, 6);
    }
    // Starts a drag only when the press lands on a handle; elsewhere picked stays -1 and the later
    // move and release do nothing.
    void mousePressEvent(QMouseEvent* e) override {
        const int x = int(e->position().x()), y = int(e->position().y());
        for (int i = 0; i < 7; ++i) {
            const double v = values[size_t(i)];
            // Point i sits at x = 20 + 60 * i, so point 2 is hit from x 137 to 143. The x ranges
            // do not overlap, so at most one point matches.
            if (60 * i + 17 <= x && x <= 60 * i + 23 && 97 - 800 * v <= y && y <= 103 - 800 * v) {
                picked = i;
                return;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int y = int(e->position().y());
        // Moves outside 20 to 180, the pixels of +0.1 and -0.1, are ignored, and the point waits
        // at its last height.
        if (picked < 0 || y < 20 || y > 180) return;
        SetPicked(y);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (picked < 0) return;
        // The release is clamped instead of ignored, so a drag that ends outside the picture puts
        // the point on the limit: y = -15 counts as 20 and gives 0.1.
        SetPicked(std::clamp(int(e->position().y()), 20, 180));
        picked = -1;
    }

private:
    void SetPicked(int y) {
        // The inverse of PointY, as 0.00125 is 1 / 800: y = 60 gives 40 * 0.00125 = 0.05. Dragged
        // values therefore move in steps of one pixel.
        values[size_t(picked)] = (100 - y) * 0.00125;
        update();
        if (OnChange) OnChange();
    }
};

// Creates the controls, then connects them, then loads the settings. FormCreate uses the controls,
// the button groups and Image1->OnChange without checks, so it has to stay the last step.
TEnvironmentForm::TEnvironmentForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    texts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("Environment"));
    unitTexts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("YarnUnit"));
    const TStringTable& common = CommonTable();
    ApplyFormFont(this);
    setWindowTitle(common.GetString(83));
    setFixedSize(487, 351);
    Pages = new QTabWidget(this);
    Pages->setGeometry(6, 6, 475, 300);

    // Grid.
    auto* grid = new QWidget;
    Pages->addTab(grid, texts_.GetString(0));
    new QLabel(texts_.GetString(1), grid);
    // Finds the label made just before; this works because it is still the only label on the page,
    // so no other may be created ahead of it.
    auto* dpiLabel = grid->findChild<QLabel*>();
    dpiLabel->setGeometry(8, 10, 100, 20);
    seDPI = new TSpinEdit(grid);
    seDPI->setRange(100, 1000);
    seDPI->setValue(160);
    // The canvas resolution is shown but cannot be edited. It still counts: rgUnitClick converts
    // with it and Collect writes it.
    seDPI->setEnabled(false);
    seDPI->setGeometry(110, 8, 70, 22);
    auto* unitBox = new QGroupBox(common.GetString(58), grid);
    unitBox->setGeometry(8, 34, 180, 50);
    rgUnit = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kUnitWords[i]), unitBox);
        radio->setGeometry(8 + i * 58, 22, 56, 22);
        // The id is the unit number, which indexes kUnitWords and is stored as Grid.Unit.
        rgUnit->addButton(radio, i);
    }
    // Kept for the messages of Collect, with English words to fall back on.
    GapNames = {CommonText(4, QStringLiteral("Horizontal")),
                CommonText(5, QStringLiteral("Vertical"))};
    auto* gapXLabel = new QLabel(common.GetString(4), grid);
    gapXLabel->setGeometry(8, 90, 70, 22);
    // The geometry goes to the holder that is returned; its layout places the edit and the
    // calculator button inside.
    MakeGapEdit(rceGapX, grid)->setGeometry(80, 90, 158, 22);
    auto* gapYLabel = new QLabel(common.GetString(5), grid);
    gapYLabel->setGeometry(8, 116, 70, 22);
    MakeGapEdit(rceGapY, grid)->setGeometry(80, 116, 158, 22);
    auto* catalogLabel = new QLabel(texts_.GetString(5), grid);
    catalogLabel->setGeometry(8, 142, 120, 18);
    lbGrid = new QListWidget(grid);
    lbGrid->setGeometry(8, 160, 150, 100);
    sbCatalogAdd = new QToolButton(grid);
    sbCatalogAdd->setText(QStringLiteral("+"));
    sbCatalogAdd->setGeometry(160, 160, 22, 22);
    sbCatalogDelete = new QToolButton(grid);
    sbCatalogDelete->setText(QStringLiteral("-"));
    sbCatalogDelete->setGeometry(160, 184, 22, 22);
    auto* colorLabel = new QLabel(texts_.GetString(2), grid);
    colorLabel->setGeometry(250, 10, 126, 20);
    shGridColor = new QFrame(grid);
    shGridColor->setGeometry(380, 10, 40, 20);
    auto* sbGridColor = new QToolButton(grid);
    sbGridColor->setText(QStringLiteral("..."));
    sbGridColor->setGeometry(424, 9, 24, 22);
    auto* sectionLabel = new QLabel(texts_.GetString(3), grid);
    sectionLabel->setGeometry(250, 38, 126, 20);
    seSectionNumber = new TSpinEdit(grid);
    // Zero is allowed and means no section lines; View tests for it.
    seSectionNumber->setRange(0, 1000);
    seSectionNumber->setGeometry(380, 36, 68, 22);
    auto* sectionColorLabel = new QLabel(texts_.GetString(4), grid);
    sectionColorLabel->setGeometry(250, 66, 126, 20);
    shSectionColor = new QFrame(grid);
    shSectionColor->setGeometry(380, 66, 40, 20);
    auto* sbSectionColor = new QToolButton(grid);
    sbSectionColor->setText(QStringLiteral("..."));
    sbSectionColor->setGeometry(424, 65, 24, 22);
    Image = new QLabel(grid);
    Image->setGeometry(250, 100, 201, 105);

    // Yarn brightness.
    auto* brightness = new QWidget;
    Pages->addTab(brightness, texts_.GetString(8));
    Image1 = new TBrightnessCurve(brightness);
    Image1->move(8, 8);
    for (int i = 0; i < 7; ++i) {
        StaticText[size_t(i)] = new QLabel(brightness);
        StaticText[size_t(i)]->setGeometry(8 + 60 * i, 216, 56, 18);
    }
    // Has to be set before FormCreate, which calls it directly to fill the labels. Texts shorter
    // than five characters are padded on the left, longer ones stay whole.
    Image1->OnChange = [this] {
        for (int i = 0; i < 7; ++i)
            StaticText[size_t(i)]->setText(
                FormatFixed(Image1->values[size_t(i)], 3).rightJustified(5));
    };

    // Paper, unit and print resolution.
    auto* size = new QWidget;
    Pages->addTab(size, texts_.GetString(10));
    auto* paperBox = new QGroupBox(texts_.GetString(11), size);
    paperBox->setGeometry(8, 8, 220, 140);
    RadioGroup2 = new QButtonGroup(this);
    const char* const papers[] = {"A4", "A3", "A2", "A1", "A0", "Letter", "Legal", "Tabloid"};
    for (int i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(papers[i]), paperBox);
        // Two columns of four: item 5, Letter, goes to column 1, row 1, at x = 110 and y = 48.
        radio->setGeometry(10 + (i / 4) * 100, 22 + (i % 4) * 26, 90, 22);
        RadioGroup2->addButton(radio, i);
    }
    auto* unitGroup = new QGroupBox(common.GetString(58), size);
    unitGroup->setGeometry(240, 8, 160, 60);
    RadioGroup1 = new QButtonGroup(this);
    const char* const units[] = {"Cm", "Inch"};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(units[i]), unitGroup);
        radio->setGeometry(10 + i * 70, 24, 64, 22);
        // Here 0 is Cm and 1 is Inch, unlike the ids of rgUnit, where 1 is Inch and 2 is Cm.
        RadioGroup1->addButton(radio, i);
    }
    auto* dpiText = new QLabel(QStringLiteral("DPI"), size);
    dpiText->setGeometry(240, 84, 60, 22);
    spEditDPI = new TSpinEdit(size);
    spEditDPI->setRange(320, 720);
    spEditDPI->setGeometry(300, 84, 80, 22);

    // Weight coefficients.
    auto* weights = new QWidget;
    Pages->addTab(weights, texts_.GetString(16));
    auto* formula = new QLabel(texts_.GetString(12), weights);
    formula->setGeometry(8, 6, 450, 18);
    auto* correction = new QGroupBox(texts_.GetString(13), weights);
    correction->setGeometry(8, 28, 450, 60);
    auto* yarns = new QGroupBox(texts_.GetString(17), weights);
    yarns->setGeometry(8, 96, 450, 150);
    const QString captions[8] = {texts_.GetString(14),     texts_.GetString(15),
                                 unitTexts_.GetString(11), unitTexts_.GetString(12),
                                 unitTexts_.GetString(13), unitTexts_.GetString(14),
                                 unitTexts_.GetString(15), unitTexts_.GetString(16)};
    // This order of the eight fields is shared by the value arrays in FormCreate and Collect; a
    // field moved in one place has to move in the others.
    for (int i = 0; i < 8; ++i) {
        QWidget* box = i < 2 ? correction : yarns;
        // The first two fields go to the upper box and the rest start again at slot 0 in the lower
        // one: i = 4 is slot 2, so x = 10 and y = 54.
        const int slot = i < 2 ? i : i - 2;
        const int x = 10 + (slot % 2) * 220, y = 24 + (slot / 2) * 30;
        auto* label = new QLabel(captions[i], box);
        label->setGeometry(x, y, 100, 22);
        auto* edit = new TNumEdit(box);
        edit->SetIntegerOnly(false);
        edit->SetDecimals(8);
        edit->SetAllowBlank(true);
        edit->SetMaxLength(15);
        edit->setGeometry(x + 104, y, 100, 22);
        Coefficients[size_t(i)] = edit;
        static const char* const kEnglish[8] = {"Warp",   "Weft",    "Vor",    "Denier",
                                                "Cotton", "Worsted", "Woolen", "Linen"};
        // An untranslated caption is empty, so the English word stands in and a refused field
        // still has a name in the message.
        CoefficientNames[size_t(i)] =
            captions[i].isEmpty() ? QString::fromLatin1(kEnglish[i]) : captions[i];
    }

    // JPEG copy.
    auto* autoSave = new QWidget;
    Pages->addTab(autoSave, common.GetString(89));
    cbAutoSaveJpg = new QCheckBox(common.GetString(96), autoSave);
    cbAutoSaveJpg->setGeometry(12, 12, 440, 22);

    btnOK = new QPushButton(common.GetString(7), this);
    btnOK->setGeometry(300, 316, 84, 26);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
    // then press one of them.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(common.GetString(8), this);
    btnCancel->setGeometry(392, 316, 84, 26);
    btnCancel->setAutoDefault(false);

    // idClicked comes from a user's click, not from setChecked. FormCreate can therefore select a
    // unit without converting the gaps, while lbGridDblClick has to call rgUnitClick itself.
    connect(rgUnit, &QButtonGroup::idClicked, this, [this](int id) { rgUnitClick(id); });
    connect(sbCatalogAdd, &QToolButton::clicked, this, [this] { sbCatalogAddClick(); });
    connect(sbCatalogDelete, &QToolButton::clicked, this, [this] { sbCatalogDeleteClick(); });
    connect(lbGrid, &QListWidget::itemDoubleClicked, this, [this] { lbGridDblClick(); });
    connect(rceGapX, &QLineEdit::textChanged, this, [this] { View(); });
    connect(rceGapY, &QLineEdit::textChanged, this, [this] { View(); });
    connect(seSectionNumber, &QSpinBox::valueChanged, this, [this] { View(); });
    connect(sbGridColor, &QToolButton::clicked, this,
            [this] { ChooseColor(shGridColor, gridColor_); });
    connect(sbSectionColor, &QToolButton::clicked, this,
            [this] { ChooseColor(shSectionColor, sectionColor_); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

// Makes an edit with a calculator button to its right. The new edit is handed back through the
// reference, the widget to be placed is the return value.
QWidget* TEnvironmentForm::MakeGapEdit(QLineEdit*& edit, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit = new QLineEdit(holder);
    auto* calc = new QToolButton(holder);
    calc->setText(QStringLiteral("="));
    calc->setFixedSize(22, 22);
    row->addWidget(edit);
    row->addWidget(calc);
    // The lambda outlives this call, so it keeps a copy of the pointer to this one edit.
    QLineEdit* bound = edit;
    connect(calc, &QToolButton::clicked, this, [this, bound] {
        // Looked up at each click, so a replacement set after construction still takes effect.
        if (RunCalculator)
            RunCalculator(bound, this);
        else
            ShowCalculator(bound, this);
    });
    return holder;
}

// Loads the stored settings into the controls. The signals are already connected, so setting the
// gap texts and the section number redraws the preview along the way.
void TEnvironmentForm::FormCreate() {
    const TGridSettings gridSettings = StatusSettings::Grid();
    seDPI->setValue(160);
    // button() returns null for an unknown id, so a stored unit outside 0 to 2 has to be brought
    // into range before the next line.
    rememberedUnit_ = uint8_t(std::clamp(gridSettings.Unit, 0, 2));
    rgUnit->button(rememberedUnit_)->setChecked(true);
    rceGapX->setText(gridSettings.GapX);
    rceGapY->setText(gridSettings.GapY);
    lbGrid->addItems(StatusSettings::GridCatalogUntilEmpty());
    gridColor_ = gridSettings.Color;
    sectionColor_ = gridSettings.SectionColor;
    ShowSwatch(shGridColor, gridColor_);
    ShowSwatch(shSectionColor, sectionColor_);
    seSectionNumber->setValue(gridSettings.LinesPerSection);
    Image1->values = StatusSettings::YarnBrightness();
    // The values were assigned without the mouse, so the labels under the curve must be refreshed
    // by hand.
    Image1->OnChange();
    RadioGroup1->button(StatusSettings::MainImageUnit() == kStatusUnitCm ? 0 : 1)->setChecked(true);
    // The spin box limits this to 320 to 720: a stored 300 opens as 320, and OK would write 320.
    spEditDPI->setValue(StatusSettings::PrintingDpi());
    const TCorrectionSettings c = StatusSettings::Correction();
    const double values[8] = {c.Warp,   c.Weft,    c.Vor,    c.Denier,
                              c.Cotton, c.Worsted, c.Woolen, c.Linen};
    for (int i = 0; i < 8; ++i)
        Coefficients[size_t(i)]->setText(FormatGeneral(values[i]));
    RadioGroup2->button(PaperItemOfType(StatusSettings::MainImageSize()))->setChecked(true);
    cbAutoSaveJpg->setChecked(StatusSettings::AutoSaveJpg());
    View();
    Pages->setCurrentIndex(0);
}

void TEnvironmentForm::ShowSwatch(QFrame* swatch, int color) {
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                              .arg(ToColor(color).name()));
}

// The colour is a reference to gridColor_ or sectionColor_, so the choice reaches the member that
// View and Collect read. Cancelling leaves the member, the swatch and the preview as they were.
void TEnvironmentForm::ChooseColor(QFrame* swatch, int& color) {
    QColor chosen = ToColor(color);
    if (RunColorDialog) {
        if (!RunColorDialog(chosen)) return;
    } else {
        chosen = QColorDialog::getColor(chosen, this);
        // QColorDialog reports a cancel as an invalid colour.
        if (!chosen.isValid()) return;
    }
    color = FromColor(chosen);
    ShowSwatch(swatch, color);
    View();
}

// Draws a schematic preview with a fixed cell of 5 pixels; only the colours and the lines per
// section change the picture, not the gaps.
void TEnvironmentForm::View() {
    if (!Image) return;
    QImage preview(201, 105, QImage::Format_RGB32);
    preview.fill(Qt::white);
    QPainter painter(&preview);
    painter.setPen(ToColor(gridColor_));
    for (int x = 0; x < preview.width(); x += 5)
        painter.drawLine(x, 0, x, preview.height() - 1);
    for (int y = 0; y < preview.height(); y += 5)
        painter.drawLine(0, y, preview.width() - 1, y);
    const int n = seSectionNumber->value();
    // With n = 0 the step of the loops below would be 0 and they would never end.
    if (n > 0) {
        // Painted after the grid so that section lines cover grid lines: n = 4 gives one at 0, 20,
        // 40 and so on up to 200 across.
        painter.setPen(ToColor(sectionColor_));
        for (int x = 0; x < preview.width(); x += 5 * n)
            painter.drawLine(x, 0, x, preview.height() - 1);
        for (int y = 0; y < preview.height(); y += 5 * n)
            painter.drawLine(0, y, preview.width() - 1, y);
    }
    // The painter has to release the image before it is turned into a pixmap.
    painter.end();
    Image->setPixmap(QPixmap::fromImage(preview));
}

// Rewrites both gaps in the newly picked unit, starting from the unit they were last written in.
void TEnvironmentForm::rgUnitClick(int unit) {
    QString x, y;
    // If either text is no number, nothing changes: the texts stay and rememberedUnit_ still names
    // the old unit as the start of the next conversion.
    if (!SwitchGapUnit(rceGapX->text(), rceGapY->text(), rememberedUnit_, unit, seDPI->value(), x,
                       y))
        return;
    rememberedUnit_ = uint8_t(unit);
    // Long conversions show from their first digit.
    rceGapX->setText(x);
    rceGapX->setCursorPosition(0);
    rceGapY->setText(y);
    rceGapY->setCursorPosition(0);
}

// Adds the current gaps as a line such as "Cm) 2.540000 x 2.540000". lbGridDblClick reads it back
// by position, so the separators and the order matter.
void TEnvironmentForm::sbCatalogAddClick() {
    double x = 0, y = 0;
    if (!TextToFloat(rceGapX->text(), x) || !TextToFloat(rceGapY->text(), y)) {
        // Tests the first text again to find the one to name; if both are unreadable, the
        // horizontal gap is reported.
        const QString bad = TextToFloat(rceGapX->text(), x) ? rceGapY->text() : rceGapX->text();
        const QString message = QStringLiteral("'%1' is not a valid floating point value").arg(bad);
        if (ShowError)
            ShowError(message);
        else
            QMessageBox::warning(this, windowTitle(), message);
        return;
    }
    lbGrid->addItem(QStringLiteral("%1) %2 x %3")
                        .arg(QString::fromLatin1(kUnitWords[rememberedUnit_]), FormatFixed(x, 6),
                             FormatFixed(y, 6)));
}

void TEnvironmentForm::sbCatalogDeleteClick() {
    const int row = lbGrid->currentRow();
    // A list can have a current row that is not selected, for instance after the selection was
    // cleared; such a row is not deleted.
    if (row < 0 || !lbGrid->currentItem() || !lbGrid->currentItem()->isSelected()) return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lbGrid->takeItem(row);
}

void TEnvironmentForm::lbGridDblClick() {
    QListWidgetItem* item = lbGrid->currentItem();
    if (!item) return; // nothing to take
    // "Inch) 1.000000 x 2.000000" splits into Inch, 1.000000, x and 2.000000. The bracket and the
    // blank after it leave an empty piece between them, which is skipped so that the gaps stay at
    // positions 1 and 3.
    const QStringList pieces =
        item->text().split(QRegularExpression(QStringLiteral("[) ]")), Qt::SkipEmptyParts);
    // A line that does not have the expected shape is ignored.
    if (pieces.size() < 4) return;
    const int unit = pieces[0] == QLatin1String("Cm")     ? 2
                     : pieces[0] == QLatin1String("Inch") ? 1
                                                          : 0;
    // The unit is switched first. That converts the old gaps, which are then overwritten;
    // switching afterwards would convert the gaps just taken from the line.
    if (unit != rgUnit->checkedId()) {
        rgUnit->button(unit)->setChecked(true);
        rgUnitClick(unit);
    }
    rceGapX->setText(pieces[1]);
    rceGapY->setText(pieces[3]);
}

std::array<double, 7> TEnvironmentForm::Brightness() const {
    return Image1->values;
}

// Reads the gaps and the coefficients before the first assignment to the settings, so a refusal
// leaves them untouched. Though const, it moves the focus and may change the page.
bool TEnvironmentForm::Collect(TEnvironmentSettings& e, QString& error) const {
    // A field that does not read as a number is named by the message, and
    // gets the focus on its page.
    const auto refuse = [&](QLineEdit* field, const QString& name) {
        // The fallback has the same two places, %1 for the field and %2 for its text.
        QString text = MessageTable().GetString(147);
        if (text.isEmpty()) text = QStringLiteral("%1: \"%2\" is not a number.");
        error = text.arg(name, field->text());
        // The field may lie on a hidden page, where it could not take the focus, so its page is
        // brought to the front first.
        for (int page = 0; page < Pages->count(); ++page)
            if (Pages->widget(page)->isAncestorOf(field)) Pages->setCurrentIndex(page);
        field->setFocus();
        return false;
    };
    // Only a target for the check; the gaps are stored as the texts typed, not as numbers.
    double gap = 0;
    if (!TextToFloat(rceGapX->text(), gap)) return refuse(rceGapX, GapNames[0]);
    if (!TextToFloat(rceGapY->text(), gap)) return refuse(rceGapY, GapNames[1]);
    double values[8] = {};
    for (int i = 0; i < 8; ++i)
        if (!TextToFloat(Coefficients[size_t(i)]->text(), values[i]))
            return refuse(Coefficients[size_t(i)], CoefficientNames[size_t(i)]);
    e.CanvasDpi = seDPI->value();
    e.Grid.Unit = rgUnit->checkedId();
    e.Grid.GapX = rceGapX->text();
    e.Grid.GapY = rceGapY->text();
    e.Grid.Color = gridColor_;
    e.Grid.LinesPerSection = seSectionNumber->value();
    e.Grid.SectionColor = sectionColor_;
    e.Catalog.clear();
    for (int i = 0; i < lbGrid->count(); ++i)
        e.Catalog << lbGrid->item(i)->text();
    e.Brightness = Image1->values;
    // With no button checked the id is -1, which counts as Cm.
    const int unitItem = RadioGroup1->checkedId() == 1 ? 1 : 0;
    e.MainImageUnit = unitItem;
    // An id of -1 becomes item 0. The item, not the type, also indexes kPaperNames below: item 5
    // gives type 6 and "cstLetter".
    const int paperItem = std::clamp(RadioGroup2->checkedId(), 0, 7);
    e.MainImageSize = PaperTypeOfItem(paperItem);
    e.PrintingDpi = spEditDPI->value();
    e.Correction = {values[0], values[1], values[2], values[3],
                    values[4], values[5], values[6], values[7]};
    e.AutoSaveJpg = cbAutoSaveJpg->isChecked();
    e.PaperName = QString::fromLatin1(kPaperNames[paperItem]);
    e.UnitsName = unitItem == 0 ? QStringLiteral("uCm") : QStringLiteral("uInch");
    return true;
}

// Collects, writes and closes, in that order; each failure returns early and keeps the dialog open
// with its entries.
void TEnvironmentForm::btnOKClick() {
    TEnvironmentSettings settings;
    QString error;
    if (!Collect(settings, error)) {
        // Nothing is written until every field reads.
        if (ShowError)
            ShowError(error);
        else
            MessageDlg(error, mtWarning, mbOK, windowTitle());
        return;
    }
    // UnitsName changes only after a successful write, so a failed one leaves the running program
    // on its former unit.
    if (!StatusSettings::WriteEnvironment(settings)) return; // the failure was shown
    // Design windows made from now on take this unit; each copies it into
    // status.ini as it is made.
    UnitsName = settings.UnitsName;
    accept();
}
