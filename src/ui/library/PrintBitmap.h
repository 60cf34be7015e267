#pragma once
// Printing a bitmap over as many pages as its size needs on the current
// printer (Printer()), or one numbered page of it; and whether a printer is installed.
// Failures are reported through the result only: the callers show their own
// message.
#include "PrintLayout.h"

#include <QString>

class TMorvatBitmap;

// The whole bitmap, page after page, row by row, at dpi dots per inch on
// paper. Position 1-9 places each piece on its page, 10 at the fractions x
// and y (in ten-thousandths). Pages already sent stay printed on a failure.
// foldSlivers: a last page of a sliver is printed into the pages before
// (TPrintPageLayout::Compute).
bool PrintBitmap(TMorvatBitmap& bitmap, const QString& title, int copies, double dpi,
                 TPrintMethod method, TPrintPosition position, double x, double y,
                 bool foldSlivers = false);
// Page p (from 1) of the same division; false without a job for page 0.
bool PrintBitmapPage(TMorvatBitmap& bitmap, const QString& title, int copies, double dpi,
                     TPrintMethod method, int page, TPrintPosition position, double x, double y,
                     bool foldSlivers = false);

class QPainter;

// One job on the current printer. When the printer writes a PDF file the
// job writes a new file beside it and puts it in place only once the whole
// document is on disk, so a job that fails (a full disk) leaves the older
// PDF of that name as it was and no part-written file behind.
class TPrintJob {
public:
    TPrintJob();
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;
    bool Begin(QPainter& painter);
    // Ends the painting; false when the PDF could not be finished.
    bool End(QPainter& painter);

private:
    QString target_;
    QString written_;
};

// True when the printer list is not empty and the current printer can be
// printed on.
bool IsPrinterInstalled();

// While it lives and no printer is installed (and the current printer is not
// already set to a PDF file of the user's choosing), the current printer
// writes a PDF named after the title (the design printed, and the page kind
// where a design prints several) in the folder (the user's Documents folder
// when empty). An existing file of that name is replaced only when the user
// says so; otherwise nothing may be printed (Refused). The printer's own
// output comes back afterwards, so that no later print, of this design or
// another, writes into this file.
class TPdfWithoutPrinter {
public:
    explicit TPdfWithoutPrinter(const QString& title, const QString& folder = QString());
    ~TPdfWithoutPrinter();
    TPdfWithoutPrinter(const TPdfWithoutPrinter&) = delete;
    TPdfWithoutPrinter& operator=(const TPdfWithoutPrinter&) = delete;
    // The PDF written to, empty when a printer takes the pages.
    const QString& Path() const { return path_; }
    // The user kept an existing PDF of the name: print nothing.
    bool Refused() const { return refused_; }
    // Tells the user where the pages went; nothing when a printer took them.
    void ReportWritten() const;
    // The PDF a title gets in a folder (the default folder when empty).
    static QString PathFor(const QString& title, const QString& folder = QString());
    // The folder used when none is given (the Documents folder when empty).
    static void SetDefaultFolder(const QString& folder);

private:
    QString path_;
    QString oldName_;
    int oldFormat_ = 0;
    bool refused_ = false;
};
