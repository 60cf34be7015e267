#pragma once
// The user colour dialog: a colour named and set as a plain colour, then
// added to, changed in or deleted from the open user library. Its owner
// listens to OnChange, which fires after O.K. (ResultCode 0) or Delete (1)
// once the name passed its checks, and once when the dialog is shown (2).
#include "Tclrutil.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class TUserColorDataForm : public QDialog {
public:
    explicit TUserColorDataForm(QWidget* owner = nullptr);

    // Shows the dialog for source (a new white "Undefined" colour when null).
    void StartEdit(const TColorData* source);
    // O.K. (0) or Delete (1) with the checks; false when a check refused.
    bool sbOkDelClick(int tag);

    int ResultCode = 2;
    uint32_t ColorValue = 0xFFFFFF; // 0x00RRGGBB
    bool EditExisting = false;
    std::function<void(TUserColorDataForm&)> OnChange;
    // Whether a name may be used (the library's other colours).
    std::function<bool(const QString&)> NameIsUnique;

    QLineEdit* EditName = nullptr;
    QSpinBox* spEditRed = nullptr;
    QSpinBox* spEditGreen = nullptr;
    QSpinBox* spEditBlue = nullptr;
    QWidget* ShapeColor = nullptr;
    QPushButton* sbOK = nullptr;
    QPushButton* sbDelete = nullptr;
    QPushButton* sbCancel = nullptr;

private:
    void ShowColor();
};
