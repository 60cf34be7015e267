#pragma once
// The user colour dialog: a colour named and set as a plain colour, then
// added to, changed in or deleted from the open user library. Its owner
// listens to OnChange, which fires after O.K. (ResultCode 0) or Delete (1)
// once the name passed its checks, and once when the dialog is shown (2).
#include "Tclrutil.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TPantone1000;
class TPantoneTextile;
class TStandardColor;
class TTextileColor;
class QPushButton;
class QSpinBox;
class QWidget;

class TUserColorDataForm : public QDialog {
public:
    explicit TUserColorDataForm(QWidget* owner = nullptr);
    ~TUserColorDataForm() override;

    // Shows the dialog for source (a new white "Undefined" colour when null).
    void StartEdit(const TColorData* source);
    // O.K. (0) or Delete (1) with the checks; false when a check refused.
    bool sbOkDelClick(int tag);

    // The book choice changed (0 Normal, 1 Printer, 2 QB Standard, 3 QB
    // Textile, 4 PANTONE, 5 PT 1000, 6 PT Textile): the search field takes
    // the source colour's code in that book.
    void cbColorBookChange(int index);
    // The code search in the chosen book; true when found.
    bool EditSearchChange();

    int ResultCode = 2;
    int BookIndex = 0;
    bool PlainColor = true;
    int PrinterPage = 0, PrinterColumn = 0, PrinterRow = 0;
    int BookPage = 0, BookNumber = 0;
    TColorData WorkColor;
    const TColorData* SourceColor = nullptr;
    uint32_t ColorValue = 0xFFFFFF; // 0x00RRGGBB
    bool EditExisting = false;
    std::function<void(TUserColorDataForm&)> OnChange;
    // Whether a name may be used (the library's other colours).
    std::function<bool(const QString&)> NameIsUnique;

    QLineEdit* EditName = nullptr;
    QComboBox* cbColorBook = nullptr;
    QLineEdit* EditSearch = nullptr;
    QLabel* LabelSearch = nullptr;
    QSpinBox* spEditRed = nullptr;
    QSpinBox* spEditGreen = nullptr;
    QSpinBox* spEditBlue = nullptr;
    QWidget* ShapeColor = nullptr;
    QPushButton* sbOK = nullptr;
    QPushButton* sbDelete = nullptr;
    QPushButton* sbCancel = nullptr;

private:
    void ShowColor();
    void SetColorValue(uint32_t value);
    const TStandardColor& Standard();
    const TTextileColor& Textile();
    const TPantone1000& Thousand();
    const TPantoneTextile& PtTextile();
    std::unique_ptr<TStandardColor> standard_;
    std::unique_ptr<TTextileColor> textile_;
    std::unique_ptr<TPantone1000> thousand_;
    std::unique_ptr<TPantoneTextile> ptTextile_;
    bool found_ = false;
};
