/*
 * Prints the current design on the printer or, without one, into a PDF. PrintCurrentDesign runs
 * the dialog, weaves the design again where the chosen resolution asks for it, has TPageComposer
 * build one page bitmap and hands that to the bitmap printing functions. Product Data C goes its
 * own way through PrintProductDataC, which paints the pieces of the sheet straight onto the
 * printer. The PDF files picked for designs live in one list for the whole run, and RegisterPrint
 * has to be called before the plug-in table's print command leads here.
 */
#include "PrintCommand.h"

#include "ErrorLog.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "PageComposer.h"
#include "Plan.h"
#include "PlanProductData.h"
#include "PrintBitmap.h"
#include "Printer_F.h"
#include "Printers.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

std::function<int(TPrintForm&)> RunPrintDialog;

namespace {

constexpr ErrorCode kPrintFailed = 0x40000010;

// Logs and shows the same error code for every failure; the line passed in is what tells the
// failures apart in the log.
void Fail(int line) {
    WriteErrorLog(kPrintFailed, "PrintCommand", "TMainForm::FPrintingItemClick", line);
    ShowErrorMessage(kPrintFailed);
}

// Weaves the design again at dpi into the plan's print bitmaps: the yarn
// images at dpi, both sides, the warp and weft strips.
bool WeaveForPrinting(TPlan& plan, uint32_t background, int32_t dpi) {
    plan.oldFileFlag = 0;
    // The yarn images come first and at the same dpi as the weaving and the strips that follow.
    // They stay at that dpi afterwards, so the caller has to set them back.
    plan.MakeYarnImages(dpi);
    if (!plan.MakeWeaving(nullptr, background, 2, dpi)) return false;
    plan.DrawWarpBar(nullptr, background, dpi, false);
    plan.DrawWeftBar(nullptr, background, dpi);
    return true;
}

} // namespace

// kind is the index into the names, so their order must follow the print kinds. For "scarf.v2.dat"
// and kind 2 the title is "scarf.v2 - Front and Back", as only the last suffix is cut; a kind
// outside the table gives the bare name.
QString DesignPdfTitle(const TMainImageForm& design, int32_t kind) {
    static const char* const kKindNames[] = {
        "Image", "Image and Chips",  "Front and Back", "Product Data A", "Product Data B",
        "Free",  "Free with Header", "Repeat",         "Product Data C"};
    const QString name = QFileInfo(design.designFileName).completeBaseName();
    if (kind < 0 || kind >= int32_t(std::size(kKindNames))) return name;
    return name + QStringLiteral(" - ") + QString::fromLatin1(kKindNames[kind]);
}

namespace {

// The design a Printer Setup file was picked for: the window and the file it
// shows, so that a window reused for another design does not inherit it.
struct TChosenPdf {
    const TMainImageForm* design = nullptr;
    QString designPath;
    QString pdf;
};

std::vector<TChosenPdf>& ChosenPdfs() {
    static std::vector<TChosenPdf> chosen;
    return chosen;
}

QString DesignPath(const TMainImageForm& design) {
    return QDir(design.designFolder).filePath(design.designFileName);
}

} // namespace

QString ChosenDesignPdf(const TMainImageForm& design) {
    // Window and file must both match: once the window shows another file, its entry no longer
    // counts and the result is empty.
    for (const TChosenPdf& c : ChosenPdfs())
        if (c.design == &design && c.designPath == DesignPath(design)) return c.pdf;
    return QString();
}

void SetChosenDesignPdf(const TMainImageForm& design, const QString& path) {
    auto& chosen = ChosenPdfs();
    const TMainImageForm* window = &design;
    // The window's old entry goes first, so a window has at most one. If there was one, its
    // destroyed handler is connected already and must not be added again.
    const bool known = std::erase_if(chosen, [window](const TChosenPdf& c) {
                           return c.design == window;
                       }) > 0;
    // An empty path only clears the choice.
    if (path.isEmpty()) return;
    chosen.push_back({window, DesignPath(design), path});
    // The choice ends with the window: a later window at the same address
    // showing the same file starts without it.
    if (!known)
        QObject::connect(window, &QObject::destroyed, [window] {
            // The window is already being destroyed here, so its address is just compared and
            // never followed.
            std::erase_if(ChosenPdfs(), [window](const TChosenPdf& c) { return c.design == window; });
        });
}

QString DesignPdfPath(const TMainImageForm& design, int32_t kind) {
    const QString chosen = ChosenDesignPdf(design);
    return !chosen.isEmpty()
               ? chosen
               : TPdfWithoutPrinter::PathFor(DesignPdfTitle(design, kind), design.designFolder);
}

void RegisterPrint() {
    // The design is looked up when the command runs, not when it is registered, so it is the one
    // current at that time.
    FramePlugIns().PrintCommand = [] {
        TMainImageForm* design = CurrentMainImageForm();
        PrintCurrentDesign(design ? design->window() : nullptr);
    };
}

void PrintCurrentDesign(QWidget* owner) {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->plan) return;
    TPlan& plan = *design->plan;
    TPrintForm dialog(owner);
    // The dialog still opens for a plan that is not ready, but with its size choices and its save
    // and print buttons disabled.
    if (!plan.IsReady()) {
        for (QWidget* w : std::initializer_list<QWidget*>{dialog.rgSize, dialog.rgA4Header,
                                                          dialog.SaveBtn, dialog.PrintBtn})
            w->setEnabled(false);
    }
    const TWeavingOption& option = plan.option;
    if (plan.oldFileFlag || option.seersucker || option.hairEffect != heNone ||
        option.SimulationMode() > 1) {
        // Cleared as well as disabled, because the check mark itself is read later to decide the
        // resolution.
        dialog.cbHigh->setChecked(false);
        dialog.cbHigh->setEnabled(false);
    }
    dialog.DesignReady = plan.IsReady();
    // RunPrintDialog, when set, takes the place of the modal dialog; it must return
    // QDialog::Accepted for the printing to go on.
    const int result = RunPrintDialog ? RunPrintDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;

    const QString title = QStringLiteral("Trelin - ") + design->designFileName;
    const int copies = dialog.spPage->value();
    const TPrintKind kind = dialog.PrintKind;
    // Without a printer the page goes to a PDF of its own beside the design.
    const TPdfWithoutPrinter pdf(DesignPdfTitle(*design, kind), design->designFolder,
                                 ChosenDesignPdf(*design));
    // Asked before any weaving, so that a refusal costs no work and leaves the yarn images
    // untouched.
    if (pdf.Refused()) return;
    // The product sheet needs neither the page bitmap nor a new weaving, so it leaves before both.
    if (kind == pkProductDataC) {
        if (PrintProductDataC(title, copies)) pdf.ReportWritten();
        return;
    }
    const int32_t canvasDpi = design->canvasInfo.DPI > 0 ? design->canvasInfo.DPI : 160;
    const TPrintResolution resolution =
        DecidePrintResolution(kind, dialog.cbHigh->isChecked(), StatusSettings::PrintingDpi(),
                              option.hairEffect != heNone, canvasDpi);
    const uint32_t background = design->BackgroundColor();
    // A weaveDpi of 0 means that the bitmaps the plan already has are used and nothing needs to be
    // put back.
    const bool woven = resolution.weaveDpi > 0;
    if (woven && !WeaveForPrinting(plan, background, resolution.weaveDpi)) {
        // The guard below does not exist yet at this point, so a failed weaving sets the yarn
        // images back by itself.
        plan.MakeYarnImages(160);
        return Fail(__LINE__);
    }
    // The yarn pictures go back to the screen resolution whatever happens.
    struct YarnImagesBack {
        TPlan& plan;
        bool woven;
        ~YarnImagesBack() {
            if (woven) plan.MakeYarnImages(160);
        }
    } yarnImagesBack{plan, woven};

    double x = 0, y = 0;
    const int position = dialog.TakePrintPosition(x, y);

    TMorvatBitmap page;
    TPageComposer composer(*design, TPrintForm::CurrentPrinterPage());
    const bool high = resolution.high;
    const int32_t dpi = resolution.pageDpi;
    bool print = true, composed = false;
    // The composers take spRow as the count across and spCol as the count down.
    const int across = dialog.spRow->value(), down = dialog.spCol->value();
    switch (kind) {
    case pkImage:
        composed =
            high ? composer.ComposeImagePageHigh(page, dpi) : composer.ComposeImagePage(page);
        break;
    case pkImageChip:
        composed = high ? composer.ComposeImageChipPageHigh(page, dpi)
                        : composer.ComposeImageChipPage(page);
        break;
    case pkFrontBack:
        composed = high ? composer.ComposeFrontBackPageHigh(page, print, dpi)
                        : composer.ComposeFrontBackPage(page, print);
        break;
    case pkProductDataA:
        composed = composer.ComposeProductDataAPage(page, dialog.ProductDataA);
        break;
    case pkProductDataB:
        composed = composer.ComposeProductDataBPage(page);
        break;
    case pkFree:
        composed = high ? composer.ComposeFreePageHigh(page, dpi) : composer.ComposeFreePage(page);
        break;
    case pkFreeHeader:
        composed = high ? composer.ComposeFreeHeaderPageHigh(page, dpi)
                        : composer.ComposeFreeHeaderPage(page);
        break;
    case pkRepeat:
        composed = high ? composer.ComposeRepeatPageHigh(page, across, down)
                        : composer.ComposeRepeatPage(page, across, down);
        break;
    // A kind without a case leaves composed false and so ends as a failure below.
    default:
        break;
    }
    if (!composed) return Fail(__LINE__);
    // The Front and Back composers can clear print; the command then ends without printing and
    // without an error.
    if (!print) return;
    const TPrintMethod method = dialog.cbMethod->currentIndex();
    bool printed = false;
    // The Free and One Repeat sizes divide their page as their previews
    // count it, without a last page of a sliver.
    const bool free = kind == pkFree || kind == pkFreeHeader || kind == pkRepeat;
    // A single page is printed only for a size index other than 0 with the current-page box
    // checked; UpDown1 then gives the page.
    if (dialog.SizeIndex() != 0 && dialog.cbCurrentPage->isChecked())
        printed = PrintBitmapPage(page, title, copies, dpi, method, dialog.UpDown1->value(),
                                  position, x, y, free);
    else
        printed = PrintBitmap(page, title, copies, dpi, method, position, x, y, free);
    if (!printed) return Fail(__LINE__);
    pdf.ReportWritten();
}

// Draws one piece of the current design's product sheet. False without a drawer, design, plan or
// sheet, for an index out of range, or when the piece comes back without a size.
bool DrawCurrentSheetPiece(TMorvatBitmap& piece, int index, int32_t& width, int32_t& height) {
    const auto& draw = FramePlugIns().DrawProductSheet;
    TMainImageForm* design = CurrentMainImageForm();
    if (!draw || !design || !design->plan || index < 0 || index >= TPageComposer::kSheetPieces)
        return false;
    TProductDataCtype* sheet = PlanSheet(*design->plan);
    if (!sheet) return false;
    draw(TProductSheetPiece(index), *sheet, piece, width, height);
    return width > 0 && height > 0;
}

bool PrintProductDataC(const QString& title, int copies) {
    if (!FramePlugIns().DrawProductSheet) return false;
    const auto drawer = &DrawCurrentSheetPiece;
    std::array<TMorvatBitmap, TPageComposer::kSheetPieces> pieces;
    std::array<int32_t, TPageComposer::kSheetPieces> w{}, h{};
    // A piece that cannot be drawn gets size 0, so it is skipped below and takes up no height.
    // Only the first one is indispensable, as its width sets the scale.
    for (int i = 0; i < TPageComposer::kSheetPieces; ++i)
        if (!drawer(pieces[size_t(i)], i, w[size_t(i)], h[size_t(i)]))
            w[size_t(i)] = h[size_t(i)] = 0;
    if (w[0] <= 0) return false;
    QPrinter& printer = Printer();
    printer.setDocName(title);
    // Name and copies are set before the job begins, while the printer is not yet printing. The
    // returned number is how often the sheet is drawn here.
    const int rounds = SetPrintCopies(copies);
    QPainter painter;
    TPrintJob job;
    if (!job.Begin(painter)) return false;
    // The first piece fills the page width and the others share its scale: on a printer 4800 wide,
    // a first piece of 1200 gives 4, and a piece 300 high takes 1200.
    const double scale = double(printer.width()) / w[0];
    // The sheet once: false when a new page could not be begun.
    const auto sheet = [&] {
        int y = 0;
        for (int i = 0; i < TPageComposer::kSheetPieces; ++i) {
            const TMorvatBitmap& piece = pieces[size_t(i)];
            const int sw = int(w[size_t(i)] * scale), sh = int(h[size_t(i)] * scale);
            if (piece.HasPixels() && sw > 0 && sh > 0) {
                QImage image = piece.Image();
                // Rows stored from the bottom up are flipped, or the piece would print upside
                // down.
                if (piece.BottomUp) image = image.mirrored(false, true);
                painter.drawImage(QRect(0, y, sw, sh), image,
                                  QRect(0, 0, w[size_t(i)], h[size_t(i)]));
            }
            // On a page 4000 high, with y now 1200 and a next piece of 3000, the sum 4200 is too
            // much, so that piece starts at 0 on a new page.
            y += sh;
            // A piece that no longer fits starts a new page; a piece taller
            // than a page is printed unsplit from its page's top.
            if (i + 1 < TPageComposer::kSheetPieces &&
                y + int(h[size_t(i) + 1] * scale) > printer.height()) {
                if (!printer.newPage()) return false;
                y = 0;
            }
        }
        return true;
    };
    // Each round after the first starts its own page; the first uses the one the job began with. A
    // failed round still ends the job before returning.
    for (int round = 0; round < rounds; ++round)
        if ((round > 0 && !printer.newPage()) || !sheet()) {
            job.End(painter);
            return false;
        }
    // The sheet counts as printed only if the job also ends well.
    return job.End(painter);
}
