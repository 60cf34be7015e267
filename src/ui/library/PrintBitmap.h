#pragma once
// Printing a bitmap over as many pages as its size needs on the current
// printer (Printer()), or one numbered page of it; and whether a printer is installed.
// Failures are reported through the result only: the callers show their own
// message.
#include "PrintLayout.h"

#include <QString>
#include <optional>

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
class QWidget;

// Gives the current printer the copies of a print and returns how many
// times the job prints its pages itself: a PDF takes no copy count, so the
// file written in place of a printer holds every copy, one after another.
int SetPrintCopies(int copies);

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

// Whether the pages of a print go to a PDF file: no printer is installed, or
// the current printer was set to write PDF files.
bool PrintsToPdf();

// While it lives and the pages go to a PDF file (PrintsToPdf), the current
// printer writes the PDF the user chose in Printer Setup for this print
// (chosen), else a PDF named after the title (the design printed, and the
// page kind where a design prints several) in the folder (the user's
// Documents folder when empty). An existing file is replaced only when the
// user says so: No takes the next free numbered name beside it, Cancel
// prints nothing (Refused). The printer's own output comes back afterwards,
// so that no later print, of this design or another, writes into this file.
class TPdfWithoutPrinter {
public:
    explicit TPdfWithoutPrinter(const QString& title, const QString& folder = QString(),
                                const QString& chosen = QString());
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
    // The first of "name (2).pdf", "name (3).pdf", ... beside path that does
    // not exist yet.
    static QString FreeNameBeside(const QString& path);
    // The folder used when none is given (the Documents folder when empty).
    static void SetDefaultFolder(const QString& folder);

private:
    QString path_;
    QString oldName_;
    int oldFormat_ = 0;
    bool refused_ = false;
};

// Printer Setup: the toolkit's printer dialog on the current printer,
// offering the file offered when the pages go to a PDF. After OK, the file
// picked for this print: empty when a printer takes the pages or when they
// keep their own PDF (ownPdf); nothing after Cancel. The file is not left in
// the printer, so that it holds for the print it was picked for only.
std::optional<QString> RunPrinterSetupDialog(QWidget* parent, const QString& offered,
                                             const QString& ownPdf);
