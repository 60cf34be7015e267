#include "ProductDataFields.h"

#include "Configuration.h"
#include "FormHelpers.h"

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
