/*
 * Offers six count systems as radio buttons and keeps the result in YarnUnitChoice. SetYarnUnit
 * checks the button that matches a given unit, and a click goes the other way through rgKindClick,
 * which turns the button number into a unit. OK and Cancel only end the dialog: YarnUnitChoice
 * holds the last click even after Cancel, so the caller must look at the dialog's result.
 */
#include "YarnUnit_F.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "YarnDesignRules.h"
#include "YarnTexts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TYarnUnitForm::TYarnUnitForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("YarnUnitForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnUnit"));
    setWindowTitle(TextOr(Texts, 17, "Yarn Unit"));
    ApplyFormFont(this);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* items = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(this);
    static const char* const captions[] = {"Common",        "Chemical Fibers", "Cotton",
                                           "Worsted, Silk", "Woolen",          "Linen"};
    // The loop index is the button id, the item number and the text offset: item 2 shows text 13,
    // or "Cotton" if that text is empty.
    for (int i = 0; i < 6; ++i) {
        rgKind[size_t(i)] = new QRadioButton(TextOr(Texts, 11 + i, captions[i]), group);
        rgKind[size_t(i)]->setObjectName(QStringLiteral("rgKind%1").arg(i));
        buttons->addButton(rgKind[size_t(i)], i);
        items->addWidget(rgKind[size_t(i)]);
    }
    rgKind[0]->setChecked(true);
    connect(buttons, &QButtonGroup::idClicked, this, &TYarnUnitForm::rgKindClick);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    btnOK = new QPushButton(TextOr(Texts, 9, "O.K"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TextOr(Texts, 10, "Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TYarnUnitForm::SetYarnUnit(uint8_t unit) {
    if (unit == YarnUnitChoice) return;
    YarnUnitChoice = unit;
    const int item = ItemOfCountUnit(unit);
    // setChecked does not emit idClicked, so YarnUnitChoice keeps the exact unit given, even one
    // without an item.
    if (item >= 0) rgKind[size_t(item)]->setChecked(true);
}

void TYarnUnitForm::rgKindClick(int item) {
    if (item < 0 || item > 5) return;
    YarnUnitChoice = CountUnitOfItem(item);
}
