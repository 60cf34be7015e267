#pragma once
// The small print dialog of the colour chart, the palette and colour library
// prints and the colourway print: the current printer with its setup, the
// print method, the number of copies and, for the colourways, high
// resolution. It prints nothing: the caller reads the choices after OK. The
// method is remembered in "status.ini" [Printer] "Method" on every close.
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TCommonPrintForm : public QDialog {
public:
    explicit TCommonPrintForm(QWidget* owner = nullptr);

    int Copies() const;           // 1 to 100
    int Method() const;           // 0 or 1
    bool HighResolution() const;  // ticked (meaningful only when shown)
    // The PDF the print goes to when no printer takes it, as the caller
    // names it: the printer line shows it and Printer Setup offers it.
    void SetPdfTarget(const QString& path);
    // The PDF file picked in Printer Setup for this print, empty when none.
    const QString& ChosenPdf() const { return chosenPdf_; }

    QLabel* lbPrinter = nullptr;
    QComboBox* cbMethod = nullptr;
    QSpinBox* PageEdit = nullptr;
    QCheckBox* cbHigh = nullptr; // hidden unless the caller shows it
    QPushButton* btnSetup = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void done(int result) override;

private:
    void btnSetupClick();
    void ShowPrinterName();

    QString pdfTarget_;
    QString chosenPdf_;
};
