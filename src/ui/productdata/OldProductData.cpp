/*
 * Works out the warp count and the fabric weights of a design from its yarn usage and three
 * entered measures. The constructor builds the widgets and then calls FormCreate, which takes the
 * plan's yarn lists and rows into the form's own copies and loads the stored measures. ReedWidth,
 * WeftDensity and Length stay in inches, picks per inch and yards; the two factors convert them at
 * the fields, and TUnitDelegate converts table cells while they are drawn. Enter in a field
 * updates its measure and runs CalcWeight, and btOKClick writes the copies to the plan and fills
 * Result.
 */
#include "OldProductData.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "MainImage.h"
#include "Plan.h"
#include "ProductDataFields.h"
#include "ProductWeights.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Puts a new item in the cell. The table owns it and deletes the one it replaces, so a pointer to
// an item must not be kept over a refill. The flags leave out editing: a cell can be selected but
// not typed in.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

// Takes the columns before the rows, the other way round from the QTableWidget constructor it
// calls.
QTableWidget* MakeGrid(QWidget* parent, int columns, int rows) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

} // namespace

// Shows the values a table keeps in inches, yards and kilograms per yard in
// the dialog's unit.
class TUnitDelegate : public QStyledItemDelegate {
public:
    // The form is the parent and so deletes the delegate; a view does not own the one it is given.
    // Table kind and side are fixed here because DisplayText needs them beside the row and column
    // that an index gives.
    TUnitDelegate(TProductDataForm* form, bool yarnTable, int side)
        : QStyledItemDelegate(form), form_(form), yarnTable_(yarnTable), side_(side) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class has just put the item's text in the option; this replaces what is drawn
        // and leaves the item in its base unit. A change of unit therefore needs a repaint, not a
        // refill.
        option->text =
            form_->DisplayText(yarnTable_, side_, index.row(), index.column(), option->text);
    }

private:
    TProductDataForm* form_;
    bool yarnTable_;
    int side_;
};

TProductDataForm::TProductDataForm(QWidget* owner) : QDialog(owner) {
    // Comes first because it loads strings_, from which the captions below are read.
    SetUpProductDialog(this, QStringLiteral("ProductDataForm"), strings_,
                       QStringLiteral("ProductData"), 14);
    const TStringTable& common = CommonTable();

    auto* layout = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    // Side 0 is the warp and side 1 the weft, the same index as in Threads, Widths, Rows and
    // Usage.
    for (int side = 0; side < 2; ++side) {
        auto* box = new QGroupBox(strings_.GetString(15 + side), this);
        auto* boxLayout = new QVBoxLayout(box);
        QTableWidget* yarns = MakeGrid(box, 6, kYarnRows);
        QTableWidget* rows = MakeGrid(box, 7, kArrayRows);
        for (int c = 0; c < 6; ++c)
            yarns->setColumnWidth(c, 50);
        const int arrayWidths[7] = {43, 43, 45, 43, 43, 43, 43};
        for (int c = 0; c < 7; ++c)
            rows->setColumnWidth(c, arrayWidths[c]);
        yarns->setItemDelegate(new TUnitDelegate(this, true, side));
        rows->setItemDelegate(new TUnitDelegate(this, false, side));
        boxLayout->addWidget(yarns);
        boxLayout->addWidget(rows);
        sides->addWidget(box);
        (side == 0 ? sgWarp : sgWeft) = yarns;
        (side == 0 ? sgWarpArray : sgWeftArray) = rows;
    }
    layout->addLayout(sides);

    auto* fields = new QGridLayout;
    lbarWidth = new QLabel(strings_.GetString(8), this);
    lbWeftDensity = new QLabel(strings_.GetString(7), this);
    lbWeftWidth = new QLabel(this);
    lbTotalWarpCount = new QLabel(strings_.GetString(12), this);
    lbWeight = new QLabel(this);
    lbWeights = new QLabel(strings_.GetString(13) + QStringLiteral(" (kg)"), this);
    edWidth = ProductNumberField(this, 2);
    edWeft = ProductNumberField(this, 2);
    edWeftWidth = ProductNumberField(this, 2);
    edWarpCount = ProductNumberField(this, 0);
    edWeight = ProductNumberField(this, 4);
    edWeights = ProductNumberField(this, 4);
    // These three show results, so they take no typing.
    for (TNumEdit* computed : {edWarpCount, edWeight, edWeights})
        computed->setEnabled(false);
    for (TNumEdit* weight : {edWeight, edWeights})
        weight->SetFixedDecimals(true);
    const std::pair<QLabel*, TNumEdit*> pairs[] = {
        {lbarWidth, edWidth},       {lbWeftDensity, edWeft},
        {lbWeftWidth, edWeftWidth}, {lbTotalWarpCount, edWarpCount},
        {lbWeight, edWeight},       {lbWeights, edWeights}};
    // Three label and field pairs to a row: pair 4 goes to row 4 / 3 = 1, with its label in column
    // (4 % 3) * 2 = 2 and its field in column 3.
    for (int i = 0; i < 6; ++i) {
        fields->addWidget(pairs[i].first, i / 3, (i % 3) * 2);
        fields->addWidget(pairs[i].second, i / 3, (i % 3) * 2 + 1);
    }
    layout->addLayout(fields);
    btSource = new QPushButton(strings_.GetString(6), this);
    btSource->hide();
    btUnit = new QPushButton(this);
    btOK = new QPushButton(common.GetString(7), this);
    btCancel = new QPushButton(common.GetString(8), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btUnit);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(edWidth, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (!IsEnterKey(key)) return;
        // The field is in the shown unit: 152.4 cm give 152.4 / 2.54 = 60 inches. With 120 threads
        // in a repeat 2 inches wide the count is then 120 x 60 / 2 = 3600. A repeat without width
        // gives 0 instead of a division by zero.
        ReedWidth = edWidth->GetValue() / WidthFactor;
        // Reed width times the repeat's ends per inch, to the nearest end.
        WarpCount = Widths[0] != 0.0 ? int32_t(Threads[0] * ReedWidth / Widths[0] + 0.5) : 0;
        edWarpCount->SetValue(WarpCount);
        CalcWeight();
        edWeft->setFocus();
    });
    connect(edWeft, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (!IsEnterKey(key)) return;
        // A density converts the opposite way to a width: 20 picks per centimetre are 20 x 2.54 =
        // 50.8 picks per inch.
        WeftDensity = edWeft->GetValue() * WidthFactor;
        CalcWeight();
        edWeftWidth->setFocus();
    });
    connect(edWeftWidth, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (!IsEnterKey(key)) return;
        // For example, 91.44 m are 91.44 / 0.9144 = 100 yards.
        Length = edWeftWidth->GetValue() / LengthFactor;
        CalcWeight();
    });
    connect(btUnit, &QPushButton::clicked, this, &TProductDataForm::btUnitClick);
    connect(btOK, &QPushButton::clicked, this, [this] {
        // Stores before accept closes the dialog, so that the plan and Result are filled when the
        // caller gets control back.
        btOKClick();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fills the fields and tables at once, so it has to follow their creation.
    FormCreate();
    resize(719, 530);
}

TProductDataForm::~TProductDataForm() = default;

// The number of yarns that may be indexed in Usage for a side; 0 when the plan was not ready and
// no list was made.
int TProductDataForm::UsageCount(int side) const {
    return plan_ && ready_ ? int(Usage[size_t(side)].size()) : 0;
}

// Sets the captions that depend on the unit. The total weight is in kilograms in both units, so
// its label is left alone.
void TProductDataForm::SetUnitCaptions() {
    const TStringTable& common = CommonTable();
    btUnit->setText(common.GetString(58) + QStringLiteral(" : ") +
                    common.GetString(Metric() ? 59 : 61));
    lbWeight->setText(strings_.GetString(13) +
                      (Metric() ? QStringLiteral(" (kg/m)") : QStringLiteral(" (kg/yd)")));
    lbWeftWidth->setText(strings_.GetString(11) +
                         (Metric() ? QStringLiteral(" (m)") : QStringLiteral(" (yd)")));
}

// Starts in the design window's unit. The factors are set before the captions and fields because
// both read them; without a design window the dialog opens in inches with zero measures.
void TProductDataForm::FormCreate() {
    if (MainImageForm && MainImageForm->displayUnit == uCm) {
        WidthFactor = 2.54;
        LengthFactor = 0.9144;
    }
    SetUnitCaptions();
    InitGridHeaders();
    TPlan* plan = MainImageForm ? MainImageForm->plan.get() : nullptr;
    if (plan && plan->IsReady()) {
        plan_ = plan;
        ready_ = true;
        // Fills the form's own list together with the threads and width of the repeat, from which
        // the warp count and the weights are worked out. It has to run before LoadPlanValues,
        // which ends in CalcWeight.
        for (int side = 0; side < 2; ++side)
            plan->MakeYarnUsageList(side, Usage[size_t(side)], Threads[size_t(side)],
                                    Widths[size_t(side)]);
        for (int side = 0; side < 2; ++side)
            for (const YarnArrayRow& row : plan->yarnArrange->Rows[size_t(side)]) {
                // A copy is changed, so the plan's arrangement keeps its values; the rows that OK
                // stores in ProductRows have 0 in these two members.
                YarnArrayRow copy = row;
                copy.Spare = 0;
                copy.SuckerStripe = 0;
                Rows[size_t(side)].push_back(copy);
            }
        FillGrids();
    }
    // A plan that is not ready still has stored texts to load and to write on OK, so it is kept
    // too; ready_ stays false and keeps the yarn lists out of use.
    if (plan) plan_ = plan;
    LoadPlanValues();
    // Comes last because the column widths are measured from the texts now in the tables.
    for (int side = 0; side < 2; ++side)
        for (QTableWidget* grid : {YarnGrid(side), ArrayGrid(side)})
            FitColumnsToTexts(grid);
}

// The order of the headings is the column numbering that FillGrids, CalcWeight and DisplayText
// use; moving a column here means changing the numbers there as well.
void TProductDataForm::InitGridHeaders() {
    const TStringTable& common = CommonTable();
    const QStringList yarnHeaders{QString(),
                                  strings_.GetString(0),
                                  common.GetString(37),
                                  strings_.GetString(1),
                                  strings_.GetString(9),
                                  strings_.GetString(10)};
    const QStringList rowHeaders{QStringLiteral("No"), strings_.GetString(0), common.GetString(33),
                                 common.GetString(37), strings_.GetString(1), strings_.GetString(3),
                                 common.GetString(32)};
    for (int side = 0; side < 2; ++side) {
        YarnGrid(side)->setHorizontalHeaderLabels(yarnHeaders);
        ArrayGrid(side)->setHorizontalHeaderLabels(rowHeaders);
        // The yarn rows are lettered: 65 is the character code of A, and 26 rows end at 90, which
        // is Z.
        for (int r = 0; r < kYarnRows; ++r)
            SetCell(YarnGrid(side), r, 0, QString(QChar(65 + r)));
        for (int r = 0; r < ArrayGrid(side)->rowCount(); ++r)
            SetCell(ArrayGrid(side), r, 0, QString::number(r + 1));
    }
}

// Writes widths and densities in inches and per inch whatever the dialog shows, since DisplayText
// expects to convert them from there.
void TProductDataForm::FillGrids() {
    for (int side = 0; side < 2; ++side) {
        const auto& usage = Usage[size_t(side)];
        QTableWidget* yarns = YarnGrid(side);
        // Yarns beyond the table's rows are computed but not shown.
        for (int i = 0; i < int(usage.size()) && i < yarns->rowCount(); ++i) {
            SetCell(yarns, i, 1, QString::number(usage[size_t(i)].code));
            SetCell(yarns, i, 2, FormatGeneral(usage[size_t(i)].width));
            SetCell(yarns, i, 3, QString::number(usage[size_t(i)].threads));
            // The zeros stand until CalcWeight writes the weights at the end of LoadPlanValues.
            SetCell(yarns, i, 4, QStringLiteral("0.0000"));
            SetCell(yarns, i, 5, QStringLiteral("0.0000"));
        }
        const TYarnRowList& rows = Rows[size_t(side)];
        QTableWidget* grid = ArrayGrid(side);
        // An arrangement of 120 rows makes the table grow from 99 to 120; a shorter one leaves it
        // as it is. The numbering is then repeated, because InitGridHeaders ran before the growth
        // and did not reach the added rows.
        if (int(rows.size()) > grid->rowCount()) grid->setRowCount(int(rows.size()));
        for (int r = 0; r < grid->rowCount(); ++r)
            SetCell(grid, r, 0, QString::number(r + 1));
        for (int i = 0; i < int(rows.size()); ++i) {
            const YarnArrayRow& row = rows[size_t(i)];
            SetCell(grid, i, 1, QString::number(row.YarnCode));
            SetCell(grid, i, 2,
                    row.RepeatMode == rmNormal    ? QStringLiteral("Normal")
                    : row.RepeatMode == rmReverse ? QStringLiteral("Reverse")
                                                  : QStringLiteral("Center"));
            SetCell(grid, i, 3, FormatGeneral(row.StripeWidth));
            SetCell(grid, i, 4, QString::number(row.ThreadCount));
            SetCell(grid, i, 5, FormatGeneral(row.DensityPerInch));
            SetCell(grid, i, 6, QString::number(row.RepeatCount));
        }
    }
}

// Reads the stored measures and shows them in the dialog's unit. Without a plan the measures keep
// their initial zeros, and the fields show those.
void TProductDataForm::LoadPlanValues() {
    if (plan_) {
        // Texts stored by dialog B as typed are read as far as they are
        // numbers; anything else counts 0.
        edWarpCount->SetValue(std::trunc(ProductNumber(plan_->productTexts[3])));
        WarpCount = int32_t(edWarpCount->GetIntValue());
        // Stored in inches, picks per inch and yards, as dialog B reads them.
        ReedWidth = ProductNumber(plan_->productTexts[6]);
        WeftDensity = ProductNumber(plan_->productTexts[7]);
        Length = plan_->productValue1;
    }
    edWidth->SetValue(ReedWidth * WidthFactor);
    edWeft->SetValue(WeftDensity / WidthFactor);
    edWeftWidth->SetValue(Length * LengthFactor);
    CalcWeight();
}

// Recomputes the weight of each yarn and the sums per side from the kept measures, not from the
// field texts. A caller must therefore update ReedWidth, WeftDensity or Length first. The
// correction is read from its file at each call.
void TProductDataForm::CalcWeight() {
    const TWeightCorrection correction = LoadWeightCorrection(WeightCorrectionFile());
    // Cleared because the loop adds to them; without a ready plan the loop does not run and the
    // weights show 0.
    WeightPerYard = {0.0, 0.0};
    Weight = {0.0, 0.0};
    for (int side = 0; side < 2 && plan_ && ready_; ++side) {
        auto& usage = Usage[size_t(side)];
        QTableWidget* yarns = YarnGrid(side);
        // Runs over the list and not over the table's rows, so that a 27th yarn still counts in
        // the sums though it has no row.
        for (int i = 0; i < int(usage.size()); ++i) {
            YarnUsageItem& item = usage[size_t(i)];
            const TYarnWeighing yarn =
                YarnWeighingOfCode(plan_->yarnArrange.get(), item.code, correction);
            const double q = side == 0 ? WarpYarnWeight(ReedWidth, item.threads, item.width,
                                                        Threads[0], yarn, correction.Warp)
                                       : WeftYarnWeight(ReedWidth, WeftDensity, item.threads,
                                                        Threads[1], yarn, correction.Weft);
            // A yarn of 0.15 kg per yard over 100 yards weighs 15 kg.
            const double Q = q * Length;
            // Kept unrounded: the weight per metre is shown from it, not from
            // the table's four decimals.
            item.weightPerYard = q;
            WeightPerYard[size_t(side)] += q;
            Weight[size_t(side)] += Q;
            if (i < yarns->rowCount()) {
                SetCell(yarns, i, 4, FormatFixed(q, 4));
                SetCell(yarns, i, 5, FormatFixed(Q, 4));
            }
        }
    }
    // Per metre the figure is higher than per yard: 0.18288 / 0.9144 = 0.2.
    edWeight->SetValue((WeightPerYard[0] + WeightPerYard[1]) / LengthFactor);
    edWeights->SetValue(Weight[0] + Weight[1]);
    sgWarp->viewport()->update();
    sgWeft->viewport()->update();
}

// Converts a cell's base text for display. Texts that are no number, such as the yarn letters and
// repeat modes, pass unchanged, and so do codes, counts and total weights.
QString TProductDataForm::DisplayText(bool yarnTable, int side, int row, int column,
                                      const QString& text) const {
    bool number = false;
    const float value = text.toFloat(&number);
    if (!number) return text;
    if (yarnTable) {
        // Protects the index into Usage below; rows past the list have no yarn behind them.
        if (row >= UsageCount(side)) return text;
        if (column == 2) return FormatFixed(value * WidthFactor, 2);
        if (column == 4)
            return FormatFixed(Usage[size_t(side)][size_t(row)].weightPerYard / LengthFactor, 4);
        return text;
    }
    if (row >= int(Rows[size_t(side)].size())) return text;
    if (column == 3) return FormatFixed(value * WidthFactor, 2);
    // Per inch to per centimetre is a division: 50.8 / 2.54 = 20.00.
    if (column == 5) return FormatFixed(value / WidthFactor, 2);
    return text;
}

// Takes the same way through DisplayText as the delegate, so it returns what the screen shows; a
// cell without an item counts as empty text.
QString TProductDataForm::ShownCell(const QTableWidget* grid, int row, int column) const {
    const QTableWidgetItem* item = grid->item(row, column);
    const bool yarnTable = grid == sgWarp || grid == sgWeft;
    const int side = grid == sgWarp || grid == sgWarpArray ? 0 : 1;
    return DisplayText(yarnTable, side, row, column, item ? item->text() : QString());
}

// Fills the fields from the kept measures and not from their own rounded contents, so switching
// the unit back and forth does not add up rounding errors. The weights are converted, not
// calculated again.
void TProductDataForm::ShowUnitValues() {
    edWidth->SetValue(ReedWidth * WidthFactor);
    edWeft->SetValue(WeftDensity / WidthFactor);
    edWeftWidth->SetValue(Length * LengthFactor);
    edWeight->SetValue((WeightPerYard[0] + WeightPerYard[1]) / LengthFactor);
    for (QTableWidget* grid : {sgWarp, sgWeft, sgWarpArray, sgWeftArray})
        grid->viewport()->update();
}

void TProductDataForm::btUnitClick() {
    const bool toMetric = !Metric();
    // Both factors change before the captions and values are refreshed, since Metric and the
    // conversions read them.
    WidthFactor = toMetric ? 2.54 : 1.0;
    LengthFactor = toMetric ? 0.9144 : 1.0;
    SetUnitCaptions();
    if (TMainImageForm* design = CurrentMainImageForm()) design->SetUnit(toMetric ? uCm : uInch);
    ShowUnitValues();
}

void TProductDataForm::btOKClick() {
    Result.WarpThreads = Threads[0];
    Result.WeftThreads = Threads[1];
    Result.WarpWidth = Widths[0];
    Result.WeftWidth = Widths[1];
    if (plan_) {
        TYarnArrange& arrange = *plan_->yarnArrange;
        // The rows and texts are kept in the design file: a change of them
        // is a change of the design.
        const auto rowsBefore = arrange.ProductRows;
        // Taken before the writes below, as the comparison at the end needs the earlier state.
        const auto textsBefore = plan_->productTexts;
        for (int side = 0; side < 2; ++side) {
            arrange.ProductRows[size_t(side)] = Rows[size_t(side)];
            // Usage is empty when the plan was not ready, so the plan's own lists are then left in
            // place.
            if (ready_) plan_->usageLists[size_t(side)] = Usage[size_t(side)];
        }
        // What the fields show, in the plan's unit: a value shown rounded
        // keeps its stored digits, a typed one is taken as typed.
        plan_->productTexts[6] = StoredMeasure(MeasureOfField(edWidth, ReedWidth, WidthFactor));
        // The density field shows WeftDensity / WidthFactor, so the factor passed is the inverse.
        plan_->productTexts[7] =
            StoredMeasure(MeasureOfField(edWeft, WeftDensity, 1.0 / WidthFactor));
        plan_->productValue1 = RoundTo(MeasureOfField(edWeftWidth, Length, LengthFactor), -4);
        plan_->productValue2 = edWeights->GetValue();
        // The weight per yard, as dialog B and page B give it.
        plan_->productTexts[8] = FormatFixed(RoundTo(WeightPerYard[0] + WeightPerYard[1], -4), 4);
        plan_->productTexts[3] = FormatGeneral(edWarpCount->GetValue());
        TMainImageForm* design = CurrentMainImageForm();
        // The plan must still be the one of the current design window, or the wrong design would
        // be marked as changed.
        if (design && design->plan.get() == plan_ &&
            (arrange.ProductRows != rowsBefore || plan_->productTexts != textsBefore))
            design->SetModified(true);
    }
    // These texts are in the unit the dialog shows, unlike the plan's values above.
    Result.ReedWidthText = FormatFixed(edWidth->GetValue(), 2);
    Result.WeftDensityText = FormatFixed(edWeft->GetValue(), 2);
    Result.LengthText = FormatFixed(edWeftWidth->GetValue(), 2);
    Result.WarpCountText = QString::number(edWarpCount->GetIntValue());
    Result.WeightText = FormatFixed(edWeight->GetValue(), 4);
    Result.TotalWeightText = FormatFixed(edWeights->GetValue(), 4);
}
