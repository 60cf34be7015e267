/*
 * Runs the product data dialog: it tables the yarns of a design's warp and weft, works out each
 * yarn's weight and the total, and on OK writes the entries back to the design. Opening it makes
 * fresh yarn lists from the plan, merges in the free texts stored earlier, fills the grids and
 * loads the stored fields, which ends in a weight calculation. Side 0 is the warp and side 1 the
 * weft in each per-side array. The plan taken at opening gates the calculation and the editable
 * cells; OK asks for the current design again, and the yarn lists go back only if its plan is
 * still the same one.
 */
#include "NewProductData.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "MainImage.h"
#include "Plan.h"
#include "ProductDataFields.h"
#include "ProductWeights.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The sequence column's 200 pixels are the ten slots of 20 that TSequenceDelegate draws, so the
// two must change together.
const int kColumnWidths[TNewProductDataForm::kColumns] = {24, 48, 48, 48, 48, 48, 200, 56};
// The cells of this column hold no text; the delegate paints the sequence over them.
constexpr int kSequenceColumn = 6;
constexpr int kWeightColumn = 7;

// A cell that was never set has no item, and reads as empty text.
QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Puts a new item in place of the old one, flags included, so a rewrite of a free-text cell must
// pass editable again or the cell becomes read-only. The grid owns the item and deletes the one it
// replaces.
void SetCell(QTableWidget* grid, int row, int column, const QString& text, bool editable = false) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    grid->setItem(row, column, item);
}

} // namespace

// Draws a side's yarn sequence in the sequence column: ten entries to a pair
// of rows, letters above their thread counts.
class TSequenceDelegate : public QStyledItemDelegate {
public:
    TSequenceDelegate(TNewProductDataForm* form, int side)
        : QStyledItemDelegate(form), form_(form), side_(side) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class goes first, so that the background and the selection lie under the
        // sequence text.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != kSequenceColumn || !form_->plan_) return;
        const auto& sequence = form_->Sequences[size_t(side_)];
        const int r = index.row() + 1; // data rows count from 1 below the header
        // Both rows of a pair start at the same entry: rows 3 and 4 give (3-1)/2 = (4-1)/2 = 1, so
        // both start at entry 10. Entry 13 is then j = 3, its letter in row 3 and its thread count
        // in row 4, centred 70 pixels from the left edge of the cell.
        const size_t first = size_t((r - 1) / 2) * 10;
        // The view paints its other cells with the same painter, so the pen is put back
        // afterwards.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics metrics(option.font);
        // The second condition ends a last group of fewer than ten entries, and draws nothing in
        // rows past the end of the sequence.
        for (size_t j = 0; j < 10 && first + j < sequence.size(); ++j) {
            const YarnSequenceItem& entry = sequence[first + j];
            const QString text =
                r % 2 != 0 ? QString(QChar(entry.letter)) : QString::number(entry.threads);
            // Ten slots of 20 pixels, each entry centred in its own, so that
            // the tenth ends inside the cell rather than on its edge.
            const int x = option.rect.left() + 20 * int(j) + 10;
            const int w = metrics.horizontalAdvance(text);
            painter->drawText(QPoint(x - w / 2, option.rect.top() + 3 + metrics.ascent()), text);
        }
        painter->restore();
    }

private:
    // The form is also the delegate's parent and deletes it; the delegate doesn't own the form.
    TNewProductDataForm* form_;
    int side_;
};

// Builds the controls, then the grids, then the connections, and calls FormCreate last, because
// that fills the fields and grids made here.
TNewProductDataForm::TNewProductDataForm(QWidget* owner) : QDialog(owner) {
    SetUpProductDialog(this, QStringLiteral("NewProductDataForm"), strings_,
                       QStringLiteral("NewProductData"), 16);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    Label8 = new QLabel(strings_.GetString(0), this);
    sgWarp = new QTableWidget(this);
    Label9 = new QLabel(strings_.GetString(1), this);
    sgWeft = new QTableWidget(this);
    Memo1 = new QPlainTextEdit(this);
    Memo2 = new QPlainTextEdit(this);
    for (QPlainTextEdit* memo : {Memo1, Memo2})
        memo->setFixedHeight(42);

    auto* panel = new QWidget(this);
    auto* fields = new QGridLayout(panel);
    // The string table runs in blocks: 0 and 1 are the grid captions, 2 to 8 the column headers
    // that InitGridHeaders reads, and the field labels start at 9.
    for (size_t i = 0; i < lb.size(); ++i)
        lb[i] = new QLabel(strings_.GetString(int(9 + i)), panel);
    edWarpingFront = ProductNumberField(panel, 0);
    edWarpingBack = ProductNumberField(panel, 0);
    lbWarping = new QLabel(QStringLiteral("0"), panel);
    edWarp = ProductNumberField(panel, 0);
    // Stays disabled until CalcWeight has put a computed value in it, so without a ready plan it
    // can't be typed into. The weight field below is treated alike.
    edWarp->setEnabled(false);
    edReed = ProductNumberField(panel, 0);
    edInserting = ProductNumberField(panel, 0);
    // Fractions of an inch: dialog A stores widths typed in centimetres.
    edWidth = ProductNumberField(panel, 4);
    edWeft = ProductNumberField(panel, 4);
    edWeight = ProductNumberField(panel, 4);
    edWeight->SetFixedDecimals(true);
    edWeight->setEnabled(false);
    auto* warping = new QHBoxLayout;
    warping->addWidget(edWarpingFront);
    warping->addWidget(new QLabel(QStringLiteral("M  X"), panel));
    warping->addWidget(edWarpingBack);
    warping->addWidget(new QLabel(QStringLiteral("="), panel));
    warping->addWidget(lbWarping);
    fields->addWidget(lb[0], 0, 0);
    fields->addLayout(warping, 0, 1, 1, 3);
    const std::pair<QLabel*, TNumEdit*> pairs[] = {{lb[1], edWarp},      {lb[2], edReed},
                                                   {lb[3], edInserting}, {lb[4], edWidth},
                                                   {lb[5], edWeft},      {lb[6], edWeight}};
    // Two label and field pairs to a row, below the warping row: i = 3 goes to row 2, with its
    // label in column 2 and its field in column 3.
    for (int i = 0; i < 6; ++i) {
        fields->addWidget(pairs[i].first, 1 + i / 2, (i % 2) * 2);
        fields->addWidget(pairs[i].second, 1 + i / 2, (i % 2) * 2 + 1);
    }
    Label3 = new QLabel(QStringLiteral("<<Unit:Inch>>"), this);
    Label3->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    btOK = new QPushButton(CommonTable().GetString(7), this);
    btCancel = new QPushButton(CommonTable().GetString(8), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label3);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    layout->addWidget(Label8);
    layout->addWidget(sgWarp);
    layout->addWidget(Label9);
    layout->addWidget(sgWeft);
    layout->addWidget(Memo1);
    layout->addWidget(panel);
    layout->addWidget(Memo2);
    layout->addLayout(buttons);

    // Each call links on from the field that ended the one before, so the calls must keep this
    // order. The Enter key follows its own path, set by the key handlers below.
    setTabOrder(edWidth, edWarp);
    setTabOrder(edWarp, edWeft);
    setTabOrder(edWeft, edReed);
    setTabOrder(edReed, edWeight);
    setTabOrder(edWeight, edInserting);
    setTabOrder(edInserting, edWarpingFront);
    setTabOrder(edWarpingFront, edWarpingBack);

    // Must run before FormCreate, which loops over the row counts set here and may raise them.
    SetupGrid(sgWarp, 0);
    SetupGrid(sgWeft, 1);

    connect(edWarpingFront, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
        UpdateWarping();
        edWarpingBack->setFocus();
    });
    connect(edWarpingBack, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
        UpdateWarping();
        edWidth->setFocus();
    });
    // Enter works out the weights and the warp thread count from the new width before the focus
    // moves on.
    connect(edWidth, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
        CalcWeight();
        edReed->setFocus();
    });
    // Nothing is recalculated here, since CalcWeight reads just the width and weft fields.
    connect(edReed, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) edInserting->setFocus();
    });
    connect(edWeft, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
        CalcWeight();
        edReed->setFocus();
    });
    // Cancel leaves the design as it was; only OK stores.
    connect(btOK, &QPushButton::clicked, this, [this] {
        btOKClick();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the connections and the grid setup, so cells written from here on already pass
    // through the column fitting.
    FormCreate();
    resize(572, 555);
}

TNewProductDataForm::~TNewProductDataForm() = default;

void TNewProductDataForm::SetupGrid(QTableWidget* grid, int side) {
    grid->setColumnCount(kColumns);
    // kDesignedRows counts the header as a row, but the table's row count doesn't, hence the minus
    // one. FormCreate subtracts it in the same way.
    grid->setRowCount(kDesignedRows - 1);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->setFixedHeight(135);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The triggers hold for the whole grid; the item flags given by SetCell decide which cells
    // really open an editor.
    grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // A view doesn't take ownership of its delegate, so the form is its parent. It has to be set
    // before the connection below, which asks the grid for it.
    grid->setItemDelegate(new TSequenceDelegate(this, side));
    // A cell editor closed by Enter moves on to the next free text.
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this, side](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    GridKeyDown(side, Qt::Key_Return);
            });
    // A typed text longer than its column widens the column.
    connect(grid, &QTableWidget::itemChanged, this, [grid] { FitColumnsToTexts(grid); });
    // Opens the editor at the first click, where the triggers alone would want the cell selected
    // beforehand or a double click.
    connect(grid, &QTableWidget::cellClicked, this, [this, grid, side](int row, int column) {
        if (IsEditableCell(side, row, column)) grid->editItem(grid->item(row, column));
    });
}

// Gives 0 without a plan, which makes IsEditableCell refuse all rows and stops GridKeyDown.
int TNewProductDataForm::SpecCount(int side) const {
    return plan_ ? int(Specs[size_t(side)].size()) : 0;
}

// Columns 2, 3 and 5 hold the three free texts; column 4 between them is the computed count. Rows
// below the last yarn stay read-only even though the table has them.
bool TNewProductDataForm::IsEditableCell(int side, int row, int column) const {
    return (column == 2 || column == 3 || column == 5) && row >= 0 && row < SpecCount(side);
}

// Walks the free texts in reading order: column 2, 3, 5, then column 2 of the next yarn. After
// column 5 of the last yarn the current cell stays where it is. Only the current cell moves; the
// next key typed opens its editor.
void TNewProductDataForm::GridKeyDown(int side, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    QTableWidget* grid = Grid(side);
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0 || row >= SpecCount(side)) return;
    if (column == 2)
        grid->setCurrentCell(row, 3);
    else if (column == 3)
        grid->setCurrentCell(row, 5);
    else if (column == 5 && row + 1 < SpecCount(side))
        grid->setCurrentCell(row + 1, 2);
}

// Shows the product of the two whole numbers, so 12 and 40 give 480. StoreValues saves this
// label's text, not a new product.
void TNewProductDataForm::UpdateWarping() {
    lbWarping->setText(
        QString::number(edWarpingFront->GetIntValue() * edWarpingBack->GetIntValue()));
}

// Loads the design into the dialog. Without a ready plan it only lays out empty grids and leaves
// plan_ unset, so CalcWeight does nothing and no cell can be edited.
void TNewProductDataForm::FormCreate() {
    TPlan* plan = MainImageForm ? MainImageForm->plan.get() : nullptr;
    if (!plan || !plan->IsReady()) {
        InitGridHeaders();
        for (int side = 0; side < 2; ++side)
            FitColumnsToTexts(Grid(side));
        return;
    }
    // Has to be set before InitGridHeaders and FillGrids, as SpecCount reads it to find the
    // editable rows and LoadPlanValues works straight on it.
    plan_ = plan;
    TotalThreads = {0, 0};
    TotalWidth = {0.0, 0.0};
    for (int side = 0; side < 2; ++side) {
        auto& specs = Specs[size_t(side)];
        plan->MakeYarnSpecList(side, specs, Sequences[size_t(side)], TotalThreads[size_t(side)],
                               TotalWidth[size_t(side)]);
        // The free texts stored by an earlier OK come back yarn by yarn; the
        // weights are worked out again.
        const auto& stored = plan->specLists[size_t(side)];
        for (YarnSpecItem& item : specs) {
            // Yarns are matched by code, not by position, so texts stay with their yarn when the
            // order in the list has changed. With equal codes the first stored entry counts.
            const auto old = std::find_if(stored.begin(), stored.end(), [&](const YarnSpecItem& s) {
                return s.code == item.code;
            });
            // A yarn that wasn't in the stored list keeps the texts MakeYarnSpecList left in it.
            if (old == stored.end()) continue;
            item.specText1 = old->specText1;
            item.specText2 = old->specText2;
            item.specText3 = old->specText3;
        }
    }
    for (int side = 0; side < 2; ++side) {
        const int64_t n = int64_t(Sequences[size_t(side)].size());
        // Every ten sequence entries, or part of ten, need a pair of rows, plus one for the
        // header: 23 entries give 2 * ((23+9)/10) + 1 = 7, so six table rows. The table only grows
        // beyond its designed size, and must do so before InitGridHeaders puts items in all its
        // rows.
        const int64_t rows = 2 * ((n + 9) / 10) + 1;
        if (rows > kDesignedRows) Grid(side)->setRowCount(int(rows - 1));
    }
    InitGridHeaders();
    // Warp threads per unit of width, or 0 when the warp has no width. It must be known before
    // LoadPlanValues, whose closing CalcWeight multiplies it by the width.
    WarpDensity = TotalWidth[0] != 0.0 ? TotalThreads[0] / TotalWidth[0] : 0.0;
    // Follows InitGridHeaders, which blanks the whole table and would wipe these texts.
    FillGrids();
    for (int side = 0; side < 2; ++side)
        FitColumnsToTexts(Grid(side));
    LoadPlanValues();
    if (edWeft->GetValue() == 0.0 && TotalWidth[1] != 0.0)
        edWeft->SetValue(TotalThreads[1] / TotalWidth[1]);
}

// Column 0 has an empty header, and strings 2 to 8 head columns 1 to 7. All cells are then reset
// to empty items, so that each has its flags and alignment, and the yarn rows get their letters.
void TNewProductDataForm::InitGridHeaders() {
    QStringList headers{QString()};
    for (int i = 2; i <= 8; ++i)
        headers.append(strings_.GetString(i));
    for (int side = 0; side < 2; ++side) {
        QTableWidget* grid = Grid(side);
        grid->setHorizontalHeaderLabels(headers);
        for (int c = 0; c < kColumns; ++c)
            grid->setColumnWidth(c, kColumnWidths[c]);
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < kColumns; ++c)
                SetCell(grid, r, c, QString(), IsEditableCell(side, r, c));
        // Letters past Z go on as the character codes do.
        for (int r = 0; r < SpecCount(side) && r < grid->rowCount(); ++r)
            SetCell(grid, r, 0, QString(QChar(65 + r)));
    }
}

// Writes the yarn rows over the blank cells. Columns 2, 3 and 5 pass true to stay editable, and
// column 6 is left to the delegate. The weight text put in here is replaced once CalcWeight runs.
void TNewProductDataForm::FillGrids() {
    for (int side = 0; side < 2; ++side) {
        QTableWidget* grid = Grid(side);
        const auto& specs = Specs[size_t(side)];
        // Yarns beyond the table's rows are computed and stored but not shown.
        for (int i = 0; i < int(specs.size()) && i < grid->rowCount(); ++i) {
            const YarnSpecItem& spec = specs[size_t(i)];
            SetCell(grid, i, 1, QString::number(spec.code));
            SetCell(grid, i, 2, spec.specText1, true);
            SetCell(grid, i, 3, spec.specText2, true);
            SetCell(grid, i, 4, QString::number(spec.count));
            SetCell(grid, i, 5, spec.specText3, true);
            SetCell(grid, i, kWeightColumn, spec.specText4);
        }
    }
}

// Reads the nine texts by the same indexes StoreValues writes them to, so both must change
// together. It needs plan_ to be set.
void TNewProductDataForm::LoadPlanValues() {
    const auto& texts = plan_->productTexts;
    // Texts written by dialog A may hold fractions; the whole-number fields
    // take the whole part.
    edWarpingFront->SetValue(std::trunc(ProductNumber(texts[0])));
    // A stored 12.7 becomes 12 here; it is cut, not rounded.
    edWarpingBack->SetValue(std::trunc(ProductNumber(texts[1])));
    lbWarping->setText(texts[2]);
    edWarp->setText(texts[3]);
    edReed->setText(texts[4]);
    edInserting->setText(texts[5]);
    edWidth->SetValue(ProductNumber(texts[6]));
    edWeft->SetValue(ProductNumber(texts[7]));
    edWeight->SetValue(ProductNumber(texts[8]));
    Memo1->setPlainText(plan_->productMemo1.join(QLatin1Char('\n')));
    Memo2->setPlainText(plan_->productMemo2.join(QLatin1Char('\n')));
    // Comes last because it needs the width and weft values just loaded. It also replaces the warp
    // count and the weights shown with newly computed ones.
    CalcWeight();
}

// Recalculates each yarn's weight, the total and the warp thread count from the width and weft
// fields. Without a plan the fields keep what they show.
void TNewProductDataForm::CalcWeight() {
    if (!plan_) return;
    // Loaded again at each calculation, so changed correction values count from the next one on.
    const TWeightCorrection correction = LoadWeightCorrection(WeightCorrectionFile());
    const double W = edWidth->GetValue();
    const double D = edWeft->GetValue();
    double sum = 0.0;
    for (int side = 0; side < 2; ++side) {
        const auto& specs = Specs[size_t(side)];
        for (int i = 0; i < int(specs.size()); ++i) {
            const YarnSpecItem& spec = specs[size_t(i)];
            const TYarnWeighing yarn =
                YarnWeighingOfCode(plan_->yarnArrange.get(), spec.code, correction);
            // The warp weight is worked out from the yarn's own width and the fabric width; the
            // weft weight takes the density D instead. Each side has its own correction.
            const double q = side == 0 ? WarpYarnWeight(W, spec.threads, spec.width,
                                                        TotalThreads[0], yarn, correction.Warp)
                                       : WeftYarnWeight(W, D, spec.threads, TotalThreads[1], yarn,
                                                        correction.Weft);
            // Sums the full values, not the four-decimal cell texts, and counts yarns that have no
            // row in the table too.
            sum += q;
            if (i < Grid(side)->rowCount())
                SetCell(Grid(side), i, kWeightColumn, FormatFixed(q, 4));
        }
        Grid(side)->viewport()->update();
    }
    // Adding 0.5 before the cut rounds to the nearest whole thread: a width of 44 at a density of
    // 72.7 gives 3198.8, plus 0.5 is 3199.3, so 3199.
    edWarp->setText(QString::number(int64_t(W * WarpDensity + 0.5)));
    edWeight->SetValue(sum);
    // From here on both results can be typed over; the next calculation replaces what was typed.
    edWarp->setEnabled(true);
    edWeight->setEnabled(true);
}

// Stores into the design that is current now, which need not be the one the dialog was filled
// from.
void TNewProductDataForm::btOKClick() {
    // Without a design window there is nowhere to store.
    TMainImageForm* design = CurrentMainImageForm();
    TPlan* plan = design ? design->plan.get() : nullptr;
    if (!plan) return;
    // The texts and memos are kept in the design file: a change of them is
    // a change of the design.
    const auto texts = plan->productTexts;
    // Copies taken before StoreValues overwrites the plan. An OK that writes back identical texts
    // and memos then doesn't mark the design as modified.
    const QStringList memo1 = plan->productMemo1, memo2 = plan->productMemo2;
    StoreValues(*plan);
    if (plan->productTexts != texts || plan->productMemo1 != memo1 || plan->productMemo2 != memo2)
        design->SetModified(true);
}

// Writes the fields and memos to whichever plan it is given, but the yarn lists only to the one
// they were made from, since their rows describe that plan's yarns.
void TNewProductDataForm::StoreValues(TPlan& plan) {
    auto& texts = plan.productTexts;
    texts[0] = FormatGeneral(edWarpingFront->GetValue());
    texts[1] = FormatGeneral(edWarpingBack->GetValue());
    texts[2] = lbWarping->text();
    texts[3] = edWarp->text();
    texts[4] = edReed->text();
    texts[5] = edInserting->text();
    texts[6] = StoredMeasure(edWidth->GetValue());
    texts[7] = StoredMeasure(edWeft->GetValue());
    texts[8] = edWeight->text();
    plan.productMemo1 = Memo1->toPlainText().split(QLatin1Char('\n'));
    plan.productMemo2 = Memo2->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives a list of one empty line, not an empty list. Without this an
    // untouched empty memo would differ from its stored empty list, and btOKClick would take that
    // for a change.
    if (Memo1->toPlainText().isEmpty()) plan.productMemo1.clear();
    if (Memo2->toPlainText().isEmpty()) plan.productMemo2.clear();
    // The yarn lists belong to the plan this opening made them from.
    if (&plan != plan_) return;
    for (int side = 0; side < 2; ++side) {
        // Works on a copy, because the list is moved into the plan below while Specs must stay
        // whole for SpecCount and CalcWeight.
        auto specs = Specs[size_t(side)];
        QTableWidget* grid = Grid(side);
        // The edited texts live in the cells alone until now, so they are read back from there.
        // Yarns without a row keep the free texts FormCreate gave them.
        for (int i = 0; i < int(specs.size()) && i < grid->rowCount(); ++i) {
            specs[size_t(i)].specText1 = CellText(grid, i, 2);
            specs[size_t(i)].specText2 = CellText(grid, i, 3);
            specs[size_t(i)].specText3 = CellText(grid, i, 5);
            specs[size_t(i)].specText4 = CellText(grid, i, kWeightColumn);
        }
        plan.specLists[size_t(side)] = std::move(specs);
        plan.sequenceLists[size_t(side)] = Sequences[size_t(side)];
    }
}
