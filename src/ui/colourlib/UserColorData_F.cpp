#include "UserColorData_F.h"
#include "Prompter.h"
#include "StringTable.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TUserColorDataForm::TUserColorDataForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("User Color"));
    auto* form = new QFormLayout(this);
    EditName = new QLineEdit(this);
    form->addRow(QStringLiteral("Name"), EditName);
    const auto spin = [this, form](const char* caption) {
        auto* box = new QSpinBox(this);
        box->setRange(0, 255);
        form->addRow(QString::fromLatin1(caption), box);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            ColorValue = uint32_t(spEditRed->value()) << 16 | uint32_t(spEditGreen->value()) << 8 |
                         uint32_t(spEditBlue->value());
            ShowColor();
        });
        return box;
    };
    spEditRed = spin("R");
    spEditGreen = spin("G");
    spEditBlue = spin("B");
    ShapeColor = new QWidget(this);
    ShapeColor->setMinimumHeight(40);
    ShapeColor->setAutoFillBackground(true);
    form->addRow(ShapeColor);
    auto* buttons = new QHBoxLayout;
    sbOK = new QPushButton(QStringLiteral("O.K."), this);
    sbDelete = new QPushButton(QStringLiteral("Delete"), this);
    sbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(sbOK);
    buttons->addWidget(sbDelete);
    buttons->addWidget(sbCancel);
    form->addRow(buttons);
    sbOK->setDefault(true);
    connect(sbOK, &QPushButton::clicked, this, [this] { sbOkDelClick(0); });
    connect(sbDelete, &QPushButton::clicked, this, [this] { sbOkDelClick(1); });
    connect(sbCancel, &QPushButton::clicked, this, [this] { done(0); });
}

void TUserColorDataForm::ShowColor() {
    QPalette palette = ShapeColor->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(ColorValue));
    ShapeColor->setPalette(palette);
}

void TUserColorDataForm::StartEdit(const TColorData* source) {
    ResultCode = 2;
    EditExisting = source != nullptr;
    ColorValue = source ? source->GetColorValue() & 0xFFFFFF : 0xFFFFFF;
    EditName->setText(source ? source->ColorName.value_or(QString()) : QStringLiteral("Undefined"));
    const QSignalBlocker r(spEditRed), g(spEditGreen), b(spEditBlue);
    spEditRed->setValue(int(ColorValue >> 16 & 0xFF));
    spEditGreen->setValue(int(ColorValue >> 8 & 0xFF));
    spEditBlue->setValue(int(ColorValue & 0xFF));
    ShowColor();
    EditName->selectAll();
    EditName->setFocus();
}

bool TUserColorDataForm::sbOkDelClick(int tag) {
    const QString name = EditName->text();
    int refusal = -1;
    if (name.isEmpty() || name == QLatin1String("Undefined"))
        refusal = 0;
    else if (NameIsUnique && !NameIsUnique(name))
        refusal = 4;
    if (refusal >= 0) {
        QApplication::beep();
        CurrentPrompter().MessageDlg(MessageTable().GetString(refusal), mtWarning, mbOK, QString());
        EditName->clear();
        EditName->setFocus();
        return false;
    }
    ResultCode = tag;
    if (OnChange) OnChange(*this);
    done(1);
    return true;
}
