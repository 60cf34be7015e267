#pragma once
// The weave designer's print options: the printer, the print method, the
// copies, the cell size and the repeats across and up of the print sheet.
// OK leaves the choices for the caller to print; Save hands them to the
// caller's save routine and keeps the dialog open.
#include "StringTable.h"

#include <QDialog>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TTexturePrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TTexturePrintForm(QWidget* owner = nullptr);
    // FormDestroy: the method is stored as on/off on every close.
    ~TTexturePrintForm() override;

    QLabel* lbPrinter = nullptr;
    QComboBox* cbMethod = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* spPage = nullptr;
    QGroupBox* rgSize = nullptr;
    std::array<QRadioButton*, 3> rgSizeItems{};
    QGroupBox* GroupBox = nullptr;
    QSpinBox* spEditX = nullptr;
    QSpinBox* spEditY = nullptr;
    QPushButton* btnSetup = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    TStringTable Texts; // section "TexturePrint"
    // Repeats across, repeats up, cell size.
    std::function<void(int, int, int)> OnSave;

    // 8, 16 or 32 pixels a cell.
    int CellSize() const;
    int SizeIndex() const;
    void SetSizeIndex(int index);
    // The PDF the sheet goes to when no printer takes it, as the caller
    // names it: the printer line shows it and Printer Setup offers it.
    void SetPdfTarget(const QString& path);
    // The PDF file picked in Printer Setup for this print, empty when none.
    const QString& ChosenPdf() const { return chosenPdf_; }

    void btnSetupClick();
    void btnSaveClick();

private:
    void ShowPrinterName();

    QString pdfTarget_;
    QString chosenPdf_;
};
