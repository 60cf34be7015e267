#pragma once
// The user colour dialog: a colour named and set either as a plain colour
// (HLS or CMY picker) or as a colour of a colour book found by its code.
// The user colour library window shows it non-modally and listens to
// OnChange, which fires when the dialog is shown (ResultCode 2) and after
// O.K. (0) or Delete (1) once the checks passed. The PANTONE library window
// runs it modally on one of its chips (result 1 for O.K.).
#include "StringTable.h"
#include "Tclrutil.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TDTPColorLibraryForm;
class TPantone1000;
class TPantoneTextile;
class TPCMY;
class TPHLS;
class TStandardColor;
class TTextileColor;

class TUserColorDataForm : public QDialog {
public:
    explicit TUserColorDataForm(QWidget* owner = nullptr);
    ~TUserColorDataForm() override;

    // Each showing starts a fresh edit (also called by showEvent).
    void FormShow();
    // O.K. (0) or Delete (1) with the checks; false when a check refused.
    bool sbOkDelClick(int tag);
    void sbCancelClick();

    // The book choice (0 Normal, 1 Printer, 2 QB Standard, 3 QB Textile,
    // 4 PANTONE, 5 PT 1000, 6 PT Textile).
    void cbColorBookChange(int index);
    // The code search in the chosen book; true when found.
    bool EditSearchChange();
    void PantoneComboBxCloseUp();
    // The PANTONE book that holds the source colour, selected in the book
    // list (no selection when none does); true when found.
    bool LocatePantoneBook();
    void stHlsCmyClick();
    void ArrangePanels();
    const TColorData* GetSourceColor() const { return SourceColor; }

    TStringTable Texts; // section "UserColorData"
    int EditorMode = 0; // 0 HLS, 1 CMY
    bool PlainColor = true;
    int ResultCode = 2;
    int BookIndex = 0;
    int PrinterPage = 0, PrinterColumn = 0, PrinterRow = 0;
    int BookPage = 0, BookNumber = 0;
    TColorData WorkColor;
    const TColorData* SourceColor = nullptr;
    uint32_t ColorValue = 0xFFFFFF; // 0x00RRGGBB
    bool EditExisting = false;
    std::function<void(TUserColorDataForm&)> OnChange;
    // Whether a name may be used (the library's other colours).
    std::function<bool(const QString&)> NameIsUnique;

    QWidget* PanelRegister = nullptr;
    QLineEdit* EditName = nullptr;
    QComboBox* cbColorBook = nullptr;
    QLineEdit* EditSearch = nullptr;
    QWidget* PanelShape = nullptr;
    QWidget* UserShape = nullptr;
    QLabel* stHlsCmy = nullptr;
    QLabel* LabelSearch = nullptr;
    QWidget* PanelHls = nullptr;
    TPHLS* HLS = nullptr;
    QSpinBox* spEditHue = nullptr;
    QSpinBox* spEditLig = nullptr;
    QSpinBox* spEditSat = nullptr;
    QWidget* PanelCmy = nullptr;
    TPCMY* CMY = nullptr;
    QSpinBox* spEditCyan = nullptr;
    QSpinBox* spEditMagenta = nullptr;
    QSpinBox* spEditYellow = nullptr;
    QWidget* PantonePanel = nullptr;
    QComboBox* PantoneComboBx = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* sbOK = nullptr;
    QPushButton* sbCancel = nullptr;
    QPushButton* sbDelete = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSwatch(uint32_t value);
    void SetEditorsTo(uint32_t value);
    void SetSearchText(const QString& text, const QString& mask);
    bool SearchIsBlank() const;
    void Finish(int result);
    QString BookFolder() const;
    // The PANTONE library window the dialog works with.
    TDTPColorLibraryForm* Pantone() const;
    const TStandardColor& Standard();
    const TTextileColor& Textile();
    const TPantone1000& Thousand();
    const TPantoneTextile& PtTextile();
    std::unique_ptr<TStandardColor> standard_;
    std::unique_ptr<TTextileColor> textile_;
    std::unique_ptr<TPantone1000> thousand_;
    std::unique_ptr<TPantoneTextile> ptTextile_;
    // The PANTONE window this dialog made (and frees); null when it was
    // there already, as when that window itself runs the dialog.
    QPointer<TDTPColorLibraryForm> madePantone_;
    // Run by the PANTONE window on one of its chips: its book and selection
    // are left as they are.
    bool fromPantoneChip_ = false;
    QPointer<TDTPColorLibraryForm> chipOwner_;
    bool found_ = false;
};
