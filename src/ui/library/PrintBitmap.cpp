#include "PrintBitmap.h"

#include "MorvatBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "SaveFile.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <array>
#include <optional>
#include <utility>

namespace {

// The kit's two print operations: the picture scaled into a printer
// rectangle, the first by the nearest pixel, the second smoothed. 0 when
// nothing could be printed.
int KitPrint(QPainter& painter, const QImage& picture, const QRect& target, TPrintMethod method) {
    if (picture.isNull() || target.isEmpty()) return 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, method == pmKitSecond);
    painter.drawImage(target, picture);
    return 1;
}

// A context of the bitmap held for the whole job.
class HeldDC {
public:
    explicit HeldDC(TMorvatBitmap& bitmap) : bitmap_(bitmap), dc_(bitmap.GetDC()) {}
    ~HeldDC() {
        if (dc_) bitmap_.ReleaseDC(dc_);
    }
    HeldDC(const HeldDC&) = delete;
    HeldDC& operator=(const HeldDC&) = delete;
    explicit operator bool() const { return dc_ != nullptr; }

private:
    TMorvatBitmap& bitmap_;
    TKitDC* dc_;
};

// The stored rows of a picture area: a bottom-up bitmap keeps the top of
// the picture in its last stored rows.
QRect StoredRect(const TMorvatBitmap& bitmap, const QRect& piece) {
    if (!bitmap.BottomUp) return piece;
    return QRect(piece.left(), bitmap.Height - piece.top() - piece.height(), piece.width(),
                 piece.height());
}

QImage Upright(const TMorvatBitmap& bitmap, QImage image) {
    return bitmap.BottomUp ? image.mirrored(false, true) : image;
}

bool Print(TMorvatBitmap& bitmap, const QString& title, int copies, double dpi, TPrintMethod method,
           std::optional<int64_t> onlyPage, TPrintPosition position, double x, double y,
           bool foldSlivers) {
    // Page 0 prints nothing and begins no job.
    if (onlyPage && *onlyPage < 1) return false;
    QPrinter& printer = Printer();
    // A job begun with neither a printer nor an output file fails yet leaves
    // the printer object active, refusing every later setting: such a job is
    // not begun at all.
    if (printer.printerName().isEmpty() && printer.outputFileName().isEmpty()) return false;
    printer.setDocName(title);
    const int rounds = SetPrintCopies(copies);
    QPainter painter;
    TPrintJob job;
    if (!job.Begin(painter)) return false;
    // Ending the job sends what was printed so far.
    const auto fail = [&painter, &job] {
        job.End(painter);
        return false;
    };

    TPrintPageLayout layout;
    if (!bitmap.HasPixels() ||
        !layout.Compute(bitmap.Width, bitmap.Height, printer.width(), printer.height(),
                        printer.logicalDpiX(), printer.logicalDpiY(), dpi, foldSlivers))
        return fail();
    int64_t firstRow = 0, firstColumn = 0;
    int64_t pieces = layout.PageCount();
    if (onlyPage) {
        if (!layout.PageCell(*onlyPage, firstRow, firstColumn)) return fail();
        pieces = 1;
    }

    std::optional<HeldDC> dc(std::in_place, bitmap);
    if (!*dc) return fail();
    std::array<RGBQUAD, 256> table{};
    if (bitmap.BitsPerPixel == 8) bitmap.GetColors(0, 256, table.data());

    TMorvatBitmap work;
    for (int64_t n = 0; n < rounds * pieces; ++n) {
        const int64_t i = n % pieces;
        const int64_t index = firstRow * layout.Columns + firstColumn + i;
        const QRect piece = layout.Piece(index / layout.Columns, index % layout.Columns);
        if (piece.isEmpty()) return fail();
        if (n > 0 && !printer.newPage()) return fail();
        const int w = piece.width(), h = piece.height();
        const QRect stored = StoredRect(bitmap, piece);

        if (method == pmStretch) {
            // The blit's result is not checked.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(layout.StretchRect(w, h),
                              Upright(bitmap, bitmap.Image().copy(stored)));
            continue;
        }
        // The work bitmap is made at the first piece's size: a page can be
        // far larger than the bitmap, and the piece is all it ever holds.
        if (!work.HasPixels()) {
            work.SetBottomUp(bitmap.BottomUp);
            if (!work.Create(w, h, bitmap.BitsPerPixel,
                             bitmap.BitsPerPixel == 8 ? table.data() : nullptr))
                return fail();
        } else if ((work.Width != w || work.Height != h) && !work.ResizeCanvas(w, h, 0xFFFFFF)) {
            return fail();
        }
        // The bitmap's context is held by the job: the blit goes kit to kit.
        if (!KitBitBlt(*work.GetHandle(), 0, 0, w, h, bitmap.Kit(), stored.left(), stored.top(),
                       SRCCOPY))
            return fail();
        const QRect target = layout.PrinterRect(layout.Offset(position, w, h, x, y), w, h);
        if (KitPrint(painter, Upright(work, work.Image()), target, method) == 0) return fail();
    }
    dc.reset();
    return job.End(painter);
}

} // namespace

namespace {

// A PDF of the printer's is whole when its cross-reference table stands
// where its last lines say: a file cut short, or missing a piece that could
// not be written, fails that.
bool IsWholePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    const qint64 tailSize = std::min<qint64>(size, 64);
    if (!file.seek(size - tailSize)) return false;
    const QByteArray tail = file.read(tailSize);
    const qsizetype mark = tail.lastIndexOf("startxref");
    if (mark < 0 || !tail.trimmed().endsWith("%%EOF")) return false;
    bool ok = false;
    const qint64 xref = tail.mid(mark + 9).replace("%%EOF", "").trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= size - tailSize + mark || !file.seek(xref)) return false;
    return file.read(4) == "xref";
}

} // namespace

TPrintJob::TPrintJob() {
    QPrinter& printer = Printer();
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    target_ = printer.outputFileName();
}

TPrintJob::~TPrintJob() {
    if (!written_.isEmpty()) QFile::remove(written_);
    if (!target_.isEmpty()) Printer().setOutputFileName(target_);
}

bool TPrintJob::Begin(QPainter& painter) {
    QPrinter& printer = Printer();
    if (!target_.isEmpty()) {
        written_ = CreateFileBeside(target_);
        if (written_.isEmpty()) return false;
        printer.setOutputFileName(written_);
    }
    return painter.begin(&printer);
}

bool TPrintJob::End(QPainter& painter) {
    const bool ended = !painter.isActive() || painter.end();
    if (target_.isEmpty()) return ended;
    Printer().setOutputFileName(target_);
    const QString written = std::exchange(written_, QString());
    if (!ended || !IsWholePdf(written)) {
        QFile::remove(written);
        return false;
    }
    return ReplaceWithFile(written, target_);
}

bool PrintBitmap(TMorvatBitmap& bitmap, const QString& title, int copies, double dpi,
                 TPrintMethod method, TPrintPosition position, double x, double y,
                 bool foldSlivers) {
    return Print(bitmap, title, copies, dpi, method, std::nullopt, position, x, y, foldSlivers);
}

bool PrintBitmapPage(TMorvatBitmap& bitmap, const QString& title, int copies, double dpi,
                     TPrintMethod method, int page, TPrintPosition position, double x, double y,
                     bool foldSlivers) {
    return Print(bitmap, title, copies, dpi, method, int64_t(page), position, x, y, foldSlivers);
}

int SetPrintCopies(int copies) {
    QPrinter& printer = Printer();
    copies = std::max(copies, 1);
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.supportsMultipleCopies()) {
        printer.setCopyCount(1);
        return copies;
    }
    printer.setCopyCount(copies);
    return 1;
}

bool IsPrinterInstalled() {
    return !PrinterNames().isEmpty() && Printer().isValid();
}

namespace {
QString& DefaultPdfFolder() {
    static QString folder;
    return folder;
}
} // namespace

void TPdfWithoutPrinter::SetDefaultFolder(const QString& folder) {
    DefaultPdfFolder() = folder;
}

QString TPdfWithoutPrinter::PathFor(const QString& title, const QString& folder) {
    const QString dir = !folder.isEmpty() ? folder
                        : !DefaultPdfFolder().isEmpty()
                            ? DefaultPdfFolder()
                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString base = title.trimmed();
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    if (base.isEmpty()) base = QStringLiteral("Trelin");
    return QDir(dir).filePath(base + QStringLiteral(".pdf"));
}

bool PrintsToPdf() {
    return !IsPrinterInstalled() || Printer().outputFormat() == QPrinter::PdfFormat;
}

QString TPdfWithoutPrinter::FreeNameBeside(const QString& path) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    for (int n = 2;; ++n) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

TPdfWithoutPrinter::TPdfWithoutPrinter(const QString& title, const QString& folder,
                                       const QString& chosen) {
    if (chosen.isEmpty() && !PrintsToPdf()) return;
    QPrinter& printer = Printer();
    // A file already set on the printer stands for the printer's own choice.
    QString path =
        !chosen.isEmpty() ? chosen
        : printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
            ? printer.outputFileName()
            : PathFor(title, folder);
    if (QFileInfo::exists(path)) {
        const QString other = FreeNameBeside(path);
        const TStringTable& texts = MessageTable();
        const int answer =
            ShowMessageBox(texts.GetString(72) + QLatin1Char('\n') + path + QStringLiteral("\n\n") +
                               texts.GetString(109) + QLatin1Char('\n') + other,
                           DefaultDialogCaption(mtWarning), MB_YESNOCANCEL);
        if (answer == IDNO) {
            path = other;
        } else if (answer != IDYES) {
            refused_ = true;
            return;
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    oldName_ = printer.outputFileName();
    oldFormat_ = int(printer.outputFormat());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    path_ = path;
}

void TPdfWithoutPrinter::ReportWritten() const {
    if (path_.isEmpty()) return;
    ShowMessageBox(MessageTable().GetString(104) + QLatin1Char('\n') + path_,
                   DefaultDialogCaption(mtInformation), MB_OK);
}

TPdfWithoutPrinter::~TPdfWithoutPrinter() {
    if (path_.isEmpty()) return;
    QPrinter& printer = Printer();
    printer.setOutputFileName(oldName_);
    printer.setOutputFormat(QPrinter::OutputFormat(oldFormat_));
}

std::optional<QString> RunPrinterSetupDialog(QWidget* parent, const QString& offered,
                                             const QString& ownPdf) {
    QPrinter& printer = Printer();
    const QString ownFile = printer.outputFileName();
    if (PrintsToPdf() || !offered.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(offered);
    }
    QPrintDialog setup(&printer, parent);
    const bool accepted = setup.exec() == QDialog::Accepted;
    if (printer.outputFormat() != QPrinter::PdfFormat)
        return accepted ? std::optional<QString>(QString()) : std::nullopt;
    const QString picked = printer.outputFileName();
    // The file belongs to the print it was picked for: the printer keeps
    // writing PDF files, but not into this one. An empty name would turn the
    // printer back to its native output, so the format is set again.
    printer.setOutputFileName(ownFile);
    printer.setOutputFormat(QPrinter::PdfFormat);
    if (!accepted) return std::nullopt;
    const auto same = [](const QString& a, const QString& b) {
        return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    };
    return picked.isEmpty() || same(picked, ownPdf) ? QString() : picked;
}
