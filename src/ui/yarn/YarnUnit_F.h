#pragma once
// The count system dialog: one of the six count systems for the yarn being
// designed.
#include "StringTable.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QRadioButton;
class QPushButton;

class TYarnUnitForm : public QDialog {
    Q_OBJECT
public:
    explicit TYarnUnitForm(QWidget* owner = nullptr);

    // Shows the system of a count-unit set; a set with no item of its own
    // keeps the item shown and is still the choice.
    void SetYarnUnit(uint8_t unit);

    uint8_t YarnUnitChoice = 0;
    std::array<QRadioButton*, 6> rgKind{};
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    void rgKindClick(int item);
    TStringTable Texts;
};
