#pragma once
// What the print tests of the colour windows share: the program's printer
// made a PDF file of whole pages at 160 dots per inch, and the combined
// print dialog answered with OK as soon as it shows.
#include "CommonPrint.h"
#include "Printers.h"

#include <QApplication>
#include <QPrinter>
#include <QString>
#include <QTimer>

inline void PrintIntoPdf(const QString& pdf, QSizeF inches) {
    QPrinter& printer = Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(160);
    printer.setPageSize(QPageSize(inches, QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    printer.setFullPage(true);
}

inline void AcceptPrintDialogWhenShown() {
    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<TCommonPrintForm*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
}
