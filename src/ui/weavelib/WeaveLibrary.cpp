/*
 * Puts the weave browser, the weave generator and the sheet printing behind the function entries
 * of FramePlugIns, through which the weave editors call them. RegisterWeaveLibrary fills those
 * entries and has to run before an editor uses them. One browser is shared by the editors and
 * belongs to the one that showed it last, while the generator and print dialogs are built afresh
 * for each call. An accepted print dialog leads to composing and printing the sheet; its Save
 * leads to ExportSheetPicture, which asks for a name, writes the picture and remembers the folder.
 */
#include "WeaveLibrary.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "ErrorCode.h"
#include "ErrorLog.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MakeMark_F.h"
#include "MorvatBitmap.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "StringTable.h"
#include "Texture.h"
#include "TexturePrint.h"
#include "Texture_F.h"
#include "WeaveLink.h"
#include "WeaveSheet.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QTableWidget>

namespace {

constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kWriteFailed = 0x40000105;
// The pointer turns null by itself when the form is deleted, also when its parent window deletes
// it as a child. Testing it is therefore enough to know whether the browser still exists, and the
// next show makes a new one.
QPointer<TTextureForm> browser;
// While this is empty, the export asks with DefaultSaveDialog.
TSheetSaveDialog sheetSaveDialog;

// The browser lies inside the program's main window: the top of the
// owner's chain of parents.
QWidget* MainWindowOf(TTextureOwner* owner) {
    // The owner is an editor interface, not a widget type, hence the cast across. An owner that is
    // no widget gives null, and the browser then becomes a window without a parent.
    QWidget* w = dynamic_cast<QWidget*>(owner);
    while (w && w->parentWidget())
        w = w->parentWidget();
    return w;
}

void ShowLibrary(TTextureOwner* owner, bool show) {
    if (!show) {
        // An editor can hide the browser only while it is the browser's owner, so one that closes
        // late does not take it away from the editor now using it. A null owner hides it whoever
        // holds it.
        if (browser && (!owner || browser->OwnerEditor() == owner)) {
            browser->hide();
            browser->SetOwnerEditor(nullptr);
        }
        return;
    }
    if (!owner) return;
    if (!browser) {
        // The form is made and initialised once; later shows only change its owner and bring it to
        // the front.
        browser = new TTextureForm(MainWindowOf(owner));
        TextureForm = browser;
        browser->InitForm();
    }
    browser->SetOwnerEditor(owner);
    browser->show();
    browser->raise();
}

TWeaveLibraryMode LibraryMode() {
    return browser ? TWeaveLibraryMode(browser->LibraryMode) : TWeaveLibraryMode::None;
}

const TTexture* LibrarySelection(int& category, int& subCategory, int& groupIndex,
                                 int& weaveIndex) {
    // Without a browser or a selected weave the four positions are left as the caller set them, so
    // they may be read only when the result is not null. The texture returned still belongs to the
    // browser.
    if (!browser || !browser->GetSelectedWeave()) return nullptr;
    category = browser->LibraryCategory;
    subCategory = browser->SubCategory;
    groupIndex = browser->SelectedGroup;
    weaveIndex = browser->SelectedWeaveIndex();
    return browser->Library.get();
}

void RunGenerator(QWidget* owner, std::function<void(const TWeaveGeneratorResult&)> place) {
    TMarkForm dialog(owner);
    dialog.InitForm();
    // The designer takes each weave as the dialog hands it over; the dialog
    // stays open, so that further settings can be tried.
    dialog.OnResult = [&](const TMarkRules& rules) {
        TWeaveGeneratorResult result;
        result.Width = rules.ResultWidth;
        result.Height = rules.ResultHeight;
        // The cells are stored column by column: Columns[e][p] is column e, row p, and holds 1 or
        // 0. A result 8 wide and 6 high gives 8 columns of 6 bytes each.
        result.Columns.assign(size_t(rules.ResultWidth), {});
        for (int32_t e = 0; e < rules.ResultWidth; ++e) {
            auto& column = result.Columns[size_t(e)];
            column.resize(size_t(rules.ResultHeight));
            for (int32_t p = 0; p < rules.ResultHeight; ++p)
                column[size_t(p)] = rules.Cell(e, p) ? 1 : 0;
        }
        if (place) place(result);
    };
    dialog.exec();
}

// Writes the log entry first, so that it exists before the message box waits for the user. The
// line is passed in because __LINE__ in here would name this function and not the place that
// failed.
void Fail(ErrorCode code, const char* routine, int line) {
    WriteErrorLog(code, ErrorLogDetail::BaseName(__FILE__), routine, line);
    ShowErrorMessage(code);
}

void SheetPrint(QWidget* owner, const TWeaveSheetData& data) {
    // Without a printer the sheet goes to a PDF in the Documents folder, as
    // every other sheet of the program does, named after the weave and its size.
    const QString pdfTitle =
        QStringLiteral("%1 %2 x %3 - Weave Sheet").arg(data.Title).arg(data.Width).arg(data.Height);
    TTexturePrintForm dialog(owner);
    dialog.SetPdfTarget(TPdfWithoutPrinter::PathFor(pdfTitle));
    dialog.OnSave = [&](int p, int q, int b) { ExportSheetPicture(&dialog, data, p, q, b); };
    if (dialog.exec() != QDialog::Accepted) return;
    // Made only after the dialog was accepted, since the PDF chosen there is one of its inputs,
    // and tested before the sheet is composed, so a refusal costs no drawing.
    const TPdfWithoutPrinter pdf(pdfTitle, QString(), dialog.ChosenPdf());
    if (pdf.Refused()) return;
    TMorvatBitmap sheet;
    if (!ComposeWeaveSheet(sheet, data, dialog.spEditX->value(), dialog.spEditY->value(),
                           dialog.CellSize(), true)) {
        Fail(kNoMemory, "TTextureDesignForm::sbPrintClick", __LINE__);
        return;
    }
    if (PrintBitmap(sheet, QStringLiteral("Texture"), dialog.spPage->value(), 160,
                    dialog.cbMethod->currentIndex(), ppLeftTop, 0, 0)) {
        pdf.ReportWritten();
        return;
    }
    // Nothing or not all was printed: the user is told, not left guessing.
    ShowMessageBox(MessageTable().GetString(32), DefaultDialogCaption(mtWarning), MB_OK);
}

QString DirectoryIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Directory.ini"));
}

bool DefaultSaveDialog(QWidget* owner, const QString& folder, const QString& filter, QString& path,
                       int& filterIndex) {
    // The filter holds pairs of label and pattern. The JPEG and bitmap filter splits into four
    // parts, of which 0 and 2 are taken: Qt reads the pattern from the brackets in the label, so
    // the separate patterns are skipped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(folder);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().constFirst();
    // A filter name that is not found gives -1, which is raised to 0, the first filter.
    filterIndex = std::max<int>(0, int(filters.indexOf(dialog.selectedNameFilter())));
    return true;
}

} // namespace

TTextureForm* WeaveLibraryForm() {
    return browser;
}

void FreeWeaveLibrary() {
    // Deleting null does nothing, so this may be called before the first show or twice in a row.
    delete browser.data();
}

void SetSheetSaveDialog(TSheetSaveDialog dialog) {
    sheetSaveDialog = std::move(dialog);
}

bool ExportSheetPicture(QWidget* owner, const TWeaveSheetData& data, int p, int q, int b) {
    TIniFile ini(DirectoryIniPath());
    const QString folder =
        ini.ReadString(QStringLiteral("Texture"), QStringLiteral("Directory"), QDir::homePath());
    QString path;
    int filterIndex = 0;
    const QString filter =
        QStringLiteral("JPEG Image(*.jpg)|*.jpg|Microsoft Windows Bitmap(*.bmp)|*.bmp");
    // The reference keeps the temporary function alive to the end of the routine.
    const TSheetSaveDialog& ask =
        sheetSaveDialog ? sheetSaveDialog : TSheetSaveDialog(DefaultSaveDialog);
    if (!ask(owner, folder, filter, path, filterIndex) || path.isEmpty()) return false;
    // A name typed with the extension of a form the dialog offers keeps it
    // and is written in that form; a name without one takes the chosen
    // filter's; any other extension is refused rather than doubled.
    const QString chosenFolder = QFileInfo(path).absolutePath();
    // Lower case makes SHEET.BMP count as bmp. Only the part after the last dot is looked at, so
    // "twill.v2" has the suffix "v2" and is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool jpeg = filterIndex == 0;
    QString fileName;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
        suffix == QLatin1String("bmp")) {
        // The typed extension wins over the filter: "twill.bmp" under the JPEG filter is written
        // as a bitmap.
        jpeg = suffix != QLatin1String("bmp");
        fileName = JoinPath(chosenFolder, QFileInfo(path).fileName());
    } else if (suffix.isEmpty()) {
        fileName = JoinPath(chosenFolder, AppendExtension(path, jpeg ? QStringLiteral(".jpg")
                                                                     : QStringLiteral(".bmp")));
    } else {
        ShowMessageBox(MessageTable().GetString(106) + QLatin1Char('\n') +
                           QFileInfo(path).fileName(),
                       DefaultDialogCaption(mtWarning), MB_OK);
        return false;
    }
    if (!SaveWeaveSheetPicture(fileName, jpeg, data, p, q, b)) {
        // The file that was there is as it was.
        Fail(kWriteFailed, "TTexturePrintForm::btnSaveClick", __LINE__);
        return false;
    }
    // The folder is stored only after the picture was written; a cancelled or failed export leaves
    // the earlier one as the next starting folder.
    ini.WriteString(QStringLiteral("Texture"), QStringLiteral("Directory"), chosenFolder);
    ini.UpdateFile();
    return true;
}

void RegisterWeaveLibrary() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.WeaveLibraryShow = ShowLibrary;
    plugIns.WeaveLibraryMode = LibraryMode;
    plugIns.WeaveLibraryOwnerChanged = [] {
        // Without a browser there are no buttons to refresh, and none is made just for this.
        if (browser) browser->UpdateSaveButtons();
    };
    plugIns.WeaveLibrarySelection = LibrarySelection;
    plugIns.WeaveGenerator = RunGenerator;
    plugIns.WeaveSheetPrint = SheetPrint;
}
