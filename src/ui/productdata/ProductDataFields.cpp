/*
 * Prepares the product data windows and their number fields, converts measures between field and
 * plan, and fits table widths. The functions share no state; a dialog has its texts once
 * SetUpProductDialog has run.
 */
#include "ProductDataFields.h"

#include "Configuration.h"
#include "FormHelpers.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

void SetUpProductDialog(QDialog* dialog, const QString& name, TStringTable& strings,
                        const QString& section, int captionText) {
    dialog->setObjectName(name);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    strings.LoadFromFile(ModuleBinDir, LanguageName, section);
    dialog->setWindowTitle(strings.GetString(captionText));
    ApplyFormFont(dialog);
    KeepEnterInFields(dialog);
}

TNumEdit* ProductNumberField(QWidget* parent, int decimals) {
    auto* edit = new TNumEdit(parent);
    edit->SetIntegerOnly(decimals == 0);
    edit->SetDecimals(decimals);
    edit->SetAllowBlank(true);
    edit->SetAlignment(taRightJustify);
    return edit;
}

double ProductNumber(const QString& text) {
    double value = 0.0;
    return TextToFloat(text, value) ? value : 0.0;
}

QString StoredMeasure(double value) {
    return FormatGeneral(RoundTo(value, -4));
}

double MeasureOfField(const TNumEdit* field, double kept, double toDisplay) {
    if (FormatFixed(kept * toDisplay, field->Decimals()) ==
        FormatFixed(field->GetValue(), field->Decimals()))
        return kept;
    return field->GetValue() / toDisplay;
}

void FitColumnsToTexts(QTableWidget* grid) {
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        // The table view keeps its measure of a column to itself; as an item
        // view it gives it.
        const auto* view = static_cast<const QAbstractItemView*>(grid);
        // The wider of texts and heading decides: a text of 60 and a heading of 72 pixels widen a
        // column of 50 to 72.
        const int wanted =
            std::max(view->sizeHintForColumn(c), grid->horizontalHeader()->sectionSizeHint(c));
        if (wanted > grid->columnWidth(c)) grid->setColumnWidth(c, wanted);
        columns += grid->columnWidth(c);
    }
    // Room for the vertical scroll bar unless the table never shows one.
    const int bar = grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const int header = grid->verticalHeader()->isHidden() ? 0 : grid->verticalHeader()->width();
    // Hidden columns were skipped above and take no room here; the frame counts on both edges.
    grid->setMinimumWidth(columns + header + bar + 2 * grid->frameWidth());
}
