/*
 * Builds a small print dialog and hands its choices back through plain getters. The constructor
 * lays out the controls, then fills the printer line and the remembered method. ShowPrinterName
 * rebuilds that line from Printer(), chosenPdf_ and pdfTarget_, so SetPdfTarget and btnSetupClick
 * run it again after changing one of them. Closing goes through done, which stores the method.
 */
#include "CommonPrint.h"
#include "FormHelpers.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

TCommonPrintForm::TCommonPrintForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    ApplyFormFont(this);
    const TStringTable& common = CommonTable();
    setWindowTitle(common.GetString(86));
    setFixedSize(312, 162);

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setGeometry(8, 8, 296, 110);
    auto* grid = new QGridLayout(bevel);
    lbPrinter = new QLabel(bevel);
    grid->addWidget(lbPrinter, 0, 0, 1, 3);
    cbMethod = new QComboBox(bevel);
    for (int i = 0; i < 2; ++i)
        cbMethod->addItem(common.GetString(88) + QStringLiteral(" - ") + QString::number(i + 1));
    grid->addWidget(cbMethod, 1, 0);
    auto* pageLabel = new QLabel(common.GetString(17), bevel);
    grid->addWidget(pageLabel, 1, 1, Qt::AlignRight);
    // Despite its name this field holds the number of copies; its range is what keeps Copies()
    // within 1 to 100.
    PageEdit = new TSpinEdit(bevel);
    PageEdit->setRange(1, 100);
    PageEdit->setValue(1);
    grid->addWidget(PageEdit, 1, 2);
    // Ticked and hidden, so HighResolution() answers true unless a caller shows the box and the
    // user clears it.
    cbHigh = new QCheckBox(QStringLiteral("High Resolution"), bevel);
    cbHigh->setChecked(true);
    cbHigh->hide();
    grid->addWidget(cbHigh, 2, 0, 1, 3);

    btnSetup = new QPushButton(common.GetString(18), this);
    btnOK = new QPushButton(common.GetString(7), this);
    btnCancel = new QPushButton(common.GetString(8), this);
    btnSetup->setGeometry(8, 126, 92, 28);
    btnOK->setGeometry(120, 126, 88, 28);
    btnCancel->setGeometry(216, 126, 88, 28);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });

    ShowPrinterName();
    cbMethod->setCurrentIndex(StatusSettings::PrinterMethodFlag() ? 1 : 0);
}

int TCommonPrintForm::Copies() const { return PageEdit->value(); }
// An empty selection (index -1) counts as method 0.
int TCommonPrintForm::Method() const { return cbMethod->currentIndex() == 1 ? 1 : 0; }
bool TCommonPrintForm::HighResolution() const { return cbHigh->isChecked(); }

void TCommonPrintForm::SetPdfTarget(const QString& path) {
    pdfTarget_ = path;
    ShowPrinterName();
}

void TCommonPrintForm::ShowPrinterName() {
    QString name = Printer().printerName();
    // The file shown is the one picked in setup, else the PDF printer's own output file, else the
    // caller's target. With only a target "a.pdf" the line ends in "PDF (a.pdf)"; with no file at
    // all it is plain "PDF".
    if (PrintsToPdf() || !chosenPdf_.isEmpty()) {
        QString file = chosenPdf_;
        if (file.isEmpty() && Printer().outputFormat() == QPrinter::PdfFormat)
            file = Printer().outputFileName();
        if (file.isEmpty()) file = pdfTarget_;
        name = file.isEmpty() ? QStringLiteral("PDF")
                              : QStringLiteral("PDF (") + file + QLatin1Char(')');
    }
    lbPrinter->setText(CommonTable().GetString(87) + QStringLiteral(" : ") + name);
}

void TCommonPrintForm::btnSetupClick() {
    // Without a result from the setup dialog the earlier choice stays.
    if (const auto picked = RunPrinterSetupDialog(
            this, !chosenPdf_.isEmpty() ? chosenPdf_ : pdfTarget_, pdfTarget_))
        chosenPdf_ = *picked;
    ShowPrinterName(); // the user may have chosen another printer
}

// QDialog's accept and reject both end here, so Cancel stores the method too.
void TCommonPrintForm::done(int result) {
    StatusSettings::WritePrinterMethodFlag(cbMethod->currentIndex() == 1);
    QDialog::done(result);
}
