// The design window's canvas set-up: a new canvas, a design file and a
// colour file; the saving of design files with their JPEG copy; and the
// enlarging of the canvas.
#include "MainImage.h"

#include "BusyCursor.h"
#include "CanvasCheck.h"
#include "Configuration.h"
#include "DesignFile.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "File.h"
#include "FramePlugIns.h"
#include "FullView.h"
#include "ImageFiles.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Prompter.h"
#include "Ruler.h"
#include "StringTable.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "Tclrutil.h"
#include "WorkArea.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <exception>
#include <new>

namespace {

// The dot is part of the text, because DesignName cuts the name in front of its last dot and so
// drops the one it had.
const QString kDesignExtension = QStringLiteral(".trl");

// The name with everything from its last "." replaced by ".trl".
QString DesignName(const QString& name) {
    // Only the last dot counts: "cloth.v2.bmp" becomes "cloth.v2.trl", and "cloth" without a dot
    // becomes "cloth.trl".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + kDesignExtension;
}

// The depth counts as well as the sides, since a saved picture that passes this test is taken over
// as the fabric instead of being woven again.
bool SameSize(const TMorvatBitmap& a, const TMorvatBitmap& b) {
    return a.Width == b.Width && a.Height == b.Height && a.BitsPerPixel == b.BitsPerPixel;
}

} // namespace

// The name of a design's JPEG copy: the name cut where its extension text
// first occurs, with ".jpg"; a name without a dot keeps all of it.
QString JpegCopyName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return name + QStringLiteral(".jpg");
    // The extension keeps its dot, and the search below runs from the start of the name:
    // "a.trl.b.trl" has ".trl" first at position 1 and so gives "a.jpg".
    const QString extension = name.mid(dot);
    return name.left(name.indexOf(extension)) + QStringLiteral(".jpg");
}

// Gives the body, both strips and the plan one common size, so it has to run before anything is
// drawn. It writes the worked-out size back into info. When it returns false, some members may
// already hold the new values; the Init methods then give up with an error code.
bool TMainImageForm::SetupCanvas(CanvasInfo& info) {
    // The record comes from a file or a dialog: nothing is made for a size
    // the program cannot hold.
    if (!IsCanvasInfoUsable(info)) return false;
    // For a paper format the width and height in the record are replaced by dots worked out from
    // the record; only a user-defined size is taken as it stands.
    if (info.SizeType != cstUserDefined) {
        info.Width = PaperWidthDots(info);
        info.Height = PaperHeightDots(info);
    }
    canvasInfo = info;
    SetGlobalDPI(info);
    Ruler->SetDPI(info.DPI);
    if (!iMainImage->Create(info.Width, info.Height)) return false;
    // The warp strip runs along the width of the canvas and the weft strip along its height, each
    // kBarThickness across.
    if (!ImageWarp->Bitmap->Create(info.Width, kBarThickness, 16, nullptr)) return false;
    // The row order is chosen before Create makes the pixels, as WriteJpegCopy does for its copy.
    ImageWeft->Bitmap->SetBottomUp(true);
    if (!ImageWeft->Bitmap->Create(kBarThickness, info.Height, 16, nullptr)) return false;
    if (!plan->SetCanvasSize(info.Width, info.Height)) return false;
    UpdateStatusBar();
    return true;
}

uint32_t TMainImageForm::BackgroundRgb() const {
    return BackgroundColor();
}

// Paints over pixels only and leaves the plan alone, so a caller that wants an empty design has to
// replace the plan too, as ClearDesign does. Without strips the warp and weft pictures stay as
// they are.
void TMainImageForm::FillViews(uint32_t colorRef, bool strips) {
    TMorvatBitmap* body = iMainImage->Bitmap;
    body->FillRect(colorRef, QRect(0, 0, body->Width, body->Height));
    iMainImage->update();
    if (!strips) return;
    for (TPSelectImage* view : {ImageWarp, ImageWeft}) {
        view->Bitmap->FillRect(colorRef, QRect(0, 0, view->Bitmap->Width, view->Bitmap->Height));
        view->update();
    }
}

// Sets up an empty, unsaved design. The palette comes first because its entry 1 supplies the fill
// colour, and SetupCanvas must have made the bitmaps before FillViews can paint them.
ErrorCode TMainImageForm::InitForm(CanvasInfo& info) {
    if (!palette || !workArea || !plan) {
        QB_LOG(0x40000010, "TMainImageForm::InitForm");
        return 0x40000010;
    }
    move(0, 0);
    // A missing palette file is no failure: the window's own colours serve.
    const QString paletteFile = JoinPath(ColorDir, QStringLiteral("Textile.fcr"));
    // The fallback sets just the entries 0, 1, 2 and 255. Entry 1, white here, is the one the
    // canvas is filled with below.
    if (!QFileInfo(paletteFile).isFile() || palette->LoadFromFile(paletteFile) != 0) {
        palette->SetNormal(0, 0, 0, 0);
        palette->SetNormal(1, 255, 255, 255);
        palette->SetNormal(2, 0, 0, 0);
        palette->SetNormal(255, 255, 255, 255);
    }
    if (!SetupCanvas(info)) {
        QB_LOG(0x40000010, "TMainImageForm::InitForm");
        return 0x40000010;
    }
    // The canvas starts in the background colour of the palette.
    FillViews(palette->GetCOLORREF(1), true);
    // The design has no file yet, so it gets the unsaved name and an empty folder before the
    // caption is made.
    designFileName = UnsavedFileName();
    designFolder.clear();
    FitWindowToImage();
    SetFileCaption();
    iMainImage->SetPosition(0, 0);
    TDesignHost& host = DesignHostOrNone();
    host.UpdateMenuState();
    // The plug-in entry and its window can each be absent, so both are tested. The choice is set
    // to 2 and not to 1, which PaletteChoice treats as the background.
    if (FramePlugIns().PaletteSetChoiceIndex && host.PaletteWindow())
        FramePlugIns().PaletteSetChoiceIndex(host.PaletteWindow(), 2);
    return 0;
}

// The reader works directly on this window's plan and on filePalette, so both may already be
// changed when an error code comes back. Only info is left untouched until everything has passed.
ErrorCode TMainImageForm::LoadFromFile(const QString& path, TMorvatBitmap& bitmap,
                                       TPalette& filePalette, CanvasInfo& info) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        QB_LOG(0x40000101, "TMainImageForm::LoadFromFile");
        return 0x40000101;
    }
    // suffix() returns the extension without its dot, so the dot is put back: "cloth.trl" is
    // looked up as ".trl".
    const int kind = GetFileKind(QLatin1Char('.') + QFileInfo(path).suffix());
    TMorvatFileHeader header;
    const ErrorCode status = LoadDesignFile(file, kind, filePalette, header, bitmap, *plan);
    if (status != 0) return status;
    // The canvas record decides the size of everything the window makes.
    if (!IsCanvasInfoUsable(header.Canvas)) {
        QB_LOG(0x40000104, "TMainImageForm::LoadFromFile");
        return 0x40000104;
    }
    TDesignHost& host = DesignHostOrNone();
    if (FramePlugIns().VerifyUserColorFiles && host.UserColorLibWindow())
        FramePlugIns().VerifyUserColorFiles(host.UserColorLibWindow(), filePalette);
    info = header.Canvas;
    return 0;
}

// Draws into the body's bitmap without repainting the view; that is left to the caller. Side 1 is
// the back. Only the old-file calls take the background here, as a woven plan was given it by
// MakeWeaving. In this file each call therefore follows calc_weave or a MakeWeaving that
// succeeded.
void TMainImageForm::DrawShownSide() {
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (plan->oldFileFlag) {
        const TRgbColor background{BackgroundRgb()};
        back ? plan->DrawBack(body, background) : plan->DrawFront(body, background);
    } else {
        back ? plan->DrawBack(body, kDesignDpi) : plan->DrawFront(body, kDesignDpi);
    }
}

namespace {

// What an open that went through left uncertain or out, said once the window
// is up, in one message naming the file.
void ReportReadNotes(QObject* window, uint8_t notes, bool notWoven, const QString& path) {
    // The notes are bit flags, so one message can carry several lines. They are copied into the
    // lambda because both callers clear plan->readNotes right after this call.
    if (notes == 0 && !notWoven) return;
    // A zero delay runs the message from the event loop, after the opening code has returned. With
    // the window as context, Qt drops the message if the window is destroyed first.
    QTimer::singleShot(0, window, [notes, notWoven, path] {
        QStringList lines;
        if (notes & TPlan::kReadYarnsUncertain) lines << MessageTable().GetString(121);
        if (notes & TPlan::kReadProductDataLeftOut) lines << MessageTable().GetString(122);
        if (notWoven) lines << MessageTable().GetString(100);
        lines << path;
        MessageDlg(lines.join(QLatin1Char('\n')), mtWarning, mbOK);
    });
}

} // namespace

// Opens a design in a fixed order: read the file, size the canvas from its record, draw the
// strips, then get the fabric. Folder and name are taken over only after the last step that can
// return an error.
ErrorCode TMainImageForm::InitFormFile(const QString& folder, const QString& name) {
    if (!palette || !workArea || !plan) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
        return 0x40000010;
    }
    // The plan reads its yarns for this design.
    SetMainImageForm(this);
    move(0, 0);
    // The saved picture needs a bitmap of its own, because the size of the canvas is known only
    // after the same read has delivered the canvas record.
    TMorvatBitmap picture;
    picture.SetBottomUp(true);
    CanvasInfo info;
    const ErrorCode status = LoadFromFile(JoinPath(folder, name), picture, *palette, info);
    if (status != 0) return status;
    if (!SetupCanvas(info)) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
        return 0x40000010;
    }
    // The strips can be drawn only now: SetupCanvas has just made their bitmaps and the plan has
    // been read.
    RedrawWarpBar();
    RedrawWeftBar();
    TMorvatBitmap* body = iMainImage->Bitmap;
    const uint32_t background = BackgroundRgb();
    bool notWoven = false;
    if (plan->IsWoven()) {
        // The saved picture is used only if it fits both the pattern and the canvas. A picture of
        // 800 by 500 on a canvas of 800 by 600 fails SameSize, and the fabric is then worked out
        // from the plan.
        if (plan->CheckPatternSize(picture.Width, picture.Height) && SameSize(picture, *body)) {
            if (!body->Assign(picture, SRCCOPY)) {
                QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
                return 0x40000010;
            }
        } else if (plan->oldFileFlag) {
            plan->calc_weave(body);
            plan->oldFilePending = 0;
            DrawShownSide();
        } else if (plan->MakeWeaving(body, background, int16_t(ShownSide()), kDesignDpi)) {
            DrawShownSide();
        } else {
            // Nothing could be woven: the canvas shows no fabric rather than
            // a picture that no longer fits, and the user is told.
            body->FillRect(0x00FFFFFF, QRect(0, 0, body->Width, body->Height));
            notWoven = true;
        }
    } else {
        // A plan that was never woven gets a white canvas too, but notWoven stays false: there was
        // no fabric to lose, so the user is not warned.
        body->FillRect(0x00FFFFFF, QRect(0, 0, body->Width, body->Height));
    }
    iMainImage->update();
    designFolder = folder;
    NoteDesignFolder(folder);
    // A file opened under another extension goes on as a .trl design: "cloth.abc" is shown as
    // "cloth.trl". The report below still uses the name as it was passed in, so it names the file
    // that was read.
    designFileName = DesignName(name);
    SetFileCaption();
    FitWindowToImage();
    iMainImage->SetPosition(0, 0);
    DesignHostOrNone().UpdateMenuState();
    ReportReadNotes(this, plan->readNotes, notWoven, JoinPath(folder, name));
    plan->readNotes = 0;
    return 0;
}

// Differs from InitFormFile in its source and its result: it reads a device the caller has opened,
// always as mfkColor, fills the caller's header, and leaves a design that counts as unsaved.
ErrorCode TMainImageForm::InitFormColorFile(QIODevice& file, TMorvatFileHeader& header) {
    if (!palette || !workArea || !plan) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormColorFile");
        return 0x40000010;
    }
    SetMainImageForm(this);
    move(0, 0);
    TMorvatBitmap picture;
    picture.SetBottomUp(true);
    const ErrorCode status = LoadDesignFile(file, mfkColor, *palette, header, picture, *plan);
    if (status != 0) return status;
    if (!IsCanvasInfoUsable(header.Canvas)) {
        QB_LOG(0x40000104, "TMainImageForm::InitFormColorFile");
        return 0x40000104;
    }
    TDesignHost& host = DesignHostOrNone();
    // At most one of the two plug-in calls is made; the second serves only where the first is not
    // available.
    if (FramePlugIns().VerifyPaletteUserColors && host.UserColorLibWindow())
        FramePlugIns().VerifyPaletteUserColors(host.UserColorLibWindow(), *palette);
    else if (FramePlugIns().VerifyUserColorFiles && host.UserColorLibWindow())
        FramePlugIns().VerifyUserColorFiles(host.UserColorLibWindow(), *palette);
    // A copy is passed on because SetupCanvas may overwrite the width and height, and the caller's
    // header should stay as it was read.
    CanvasInfo info = header.Canvas;
    if (!SetupCanvas(info)) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormColorFile");
        return 0x40000010;
    }
    RedrawWarpBar();
    RedrawWeftBar();
    TMorvatBitmap* body = iMainImage->Bitmap;
    // Here a plan that is not woven is also handed to MakeWeaving, unlike in InitFormFile. The
    // canvas turns white only if that yields nothing, and no message is shown for it.
    if (plan->IsWoven() && SameSize(picture, *body)) {
        if (!body->Assign(picture, SRCCOPY)) {
            QB_LOG(0x40000010, "TMainImageForm::InitFormColorFile");
            return 0x40000010;
        }
    } else if (plan->MakeWeaving(body, BackgroundRgb(), int16_t(ShownSide()), kDesignDpi)) {
        DrawShownSide();
    } else {
        body->FillRect(0x00FFFFFF, QRect(0, 0, body->Width, body->Height));
    }
    iMainImage->update();
    designFileName = UnsavedFileName();
    designFolder.clear();
    SetFileCaption();
    FitWindowToImage();
    iMainImage->SetPosition(0, 0);
    host.UpdateMenuState();
    // Only a file device has a name to report. For another kind of device, such as a memory
    // buffer, the notes are cleared without a message.
    if (auto* device = qobject_cast<QFileDevice*>(&file))
        ReportReadNotes(this, plan->readNotes, false, device->fileName());
    plan->readNotes = 0;
    return 0;
}

// Returns 0 once the design itself is written, even if the JPEG copy then fails. On an earlier
// error the design keeps its name, folder and modified state.
ErrorCode TMainImageForm::SaveToFile(const QString& folder, const QString& name, uint8_t saveKind,
                                     uint8_t packing) {
    TMorvatBitmap* body = iMainImage->Bitmap;
    TMorvatFileHeader header;
    // saveKind matters only here: 2 stamps the V10 version into the header, any other value
    // kMorvatFileVersion. The writer learns of it through the header.
    header.Version =
        QbVersion('P', 'T', saveKind == 2 ? kMorvatFileVersionV10 : kMorvatFileVersion);
    header.Canvas = canvasInfo;
    header.BitsPerPixel = body->BitsPerPixel;
    header.Packing = packing;
    const QString path = JoinPath(folder, name);
    // Written beside the old file and put in its place only when complete:
    // a failed save leaves the file that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QB_LOG(0x40000100, "TMainImageForm::SaveToFile");
        return 0x40000100;
    }
    try {
        const ErrorCode status = SaveDesignFile(file, *palette, header, *body, *plan);
        // Leaving here destroys the QSaveFile, and Qt discards what was written to one that was
        // not committed.
        if (status != 0) return status;
    } catch (const std::exception&) {
        QB_LOG(0x10000001, "TMainImageForm::SaveToFile");
        file.cancelWriting();
        return 0x40000105;
    }
    // The design is on disk from here on: its name and state follow it, and
    // a JPEG copy that cannot be written does not undo the save.
    designFolder = folder;
    NoteDesignFolder(folder);
    designFileName = name;
    SetFileCaption();
    SetModified(false);
    // The order of the conditions matters: the question is asked only if the setting is on, the
    // copy is written only after OK, and so the error appears only for a copy that was really
    // attempted.
    if (DesignHostOrNone().AutoSaveJpgChoice() &&
        ShowMessageBox(texts.GetString(25), DefaultDialogCaption(mtInformation),
                       MB_OKCANCEL | MB_ICONINFORMATION) == IDOK &&
        !WriteJpegCopy(folder, name)) {
        QB_LOG(0x40000105, "TMainImageForm::SaveToFile");
        ShowErrorMessage(0x40000105);
    }
    return 0;
}

// Makes a 24-bit copy for the JPEG writer and leaves the body as it is. A false result is reported
// by SaveToFile.
bool TMainImageForm::WriteJpegCopy(const QString& folder, const QString& name) {
    TMorvatBitmap* body = iMainImage->Bitmap;
    TMorvatBitmap copy;
    copy.SetBottomUp(body->BottomUp);
    if (!copy.Create(body->Width, body->Height, 24, nullptr)) return false;
    if (!copy.CopyRect(0, 0, body->Width, body->Height, *body, 0, 0, SRCCOPY)) return false;
    // The copy records 160 dots per inch whatever the canvas's resolution.
    return copy.SaveImageFile(JoinPath(folder, JpegCopyName(name)), kffJpeg, 2, kDesignDpi);
}

void TMainImageForm::EnlargeCanvas(int32_t width, int32_t height) {
    // The new size is tried on a copy; canvasInfo takes it over only after the bitmaps and the
    // plan have all accepted it.
    CanvasInfo info = canvasInfo;
    SetCanvasInfo(info, cstUserDefined, width, height);
    // The size comes from a dialog: nothing is changed for a canvas the
    // program cannot hold.
    if (!IsCanvasInfoUsable(info)) {
        QB_LOG(0x40000010, "TMainImageForm::EnlargeCanvas");
        ShowErrorMessage(0x40000010);
        return;
    }
    const uint32_t fill = palette->GetCOLORREF(1);
    if (workArea) {
        // The work area is dropped before the bitmaps change size. An empty rectangle means there
        // is nothing to repaint.
        const QRect gone = workArea->RemoveRegion(nullptr);
        if (!gone.isEmpty()) iMainImage->update();
    }
    if (!iMainImage->Bitmap->ResizeCanvas(width, height, fill) ||
        !ImageWarp->Bitmap->ResizeCanvas(width, kBarThickness, fill) ||
        !ImageWeft->Bitmap->ResizeCanvas(kBarThickness, height, fill) ||
        !plan->SetCanvasSize(width, height)) {
        QB_LOG(0x40000010, "TMainImageForm::EnlargeCanvas");
        ShowErrorMessage(0x40000010);
        return;
    }
    canvasInfo = info;
    SetModified(true);
    // A plan that is not ready keeps the resized pictures with their filled margin. Otherwise the
    // old-file flag is cleared first, so that DrawShownSide takes the branch for a woven plan,
    // matching the strip calls used here.
    if (plan->IsReady()) {
        plan->oldFileFlag = 0;
        const uint32_t background = BackgroundRgb();
        plan->DrawWarpBar(ImageWarp->Bitmap, background, kDesignDpi, ShownSide() == 1);
        plan->DrawWeftBar(ImageWeft->Bitmap, background, kDesignDpi);
        if (plan->MakeWeaving(iMainImage->Bitmap, background, int16_t(ShownSide()), kDesignDpi))
            DrawShownSide();
    }
    ImageWarp->update();
    ImageWeft->update();
    RedrawAll();
    UpdateStatusBar();
}

// ---------------------------------------------------------------- opening

ErrorCode OpenInNewDesignWindow(const std::function<ErrorCode(TMainImageForm&)>& fill,
                                const char* routine) {
    // Runs fill on a new window and returns its status. On success the window stays open; on
    // failure it is deleted and the design that was active before is brought back.
    TDesignHost& host = DesignHostOrNone();
    host.CloseToolMode();
    const TBusyCursor busy;
    QMdiArea* area = host.DesignArea();
    // Remembered before the new window exists, since that one may become the active window. The
    // QPointer turns null if the old window is destroyed meanwhile.
    const QPointer<QMdiSubWindow> active = area ? area->currentSubWindow() : nullptr;
    const bool wasMaximized = active && active->isMaximized();
    TMainImageForm* window = nullptr;
    try {
        window = new TMainImageForm();
    } catch (const std::bad_alloc&) {
        window = nullptr;
    }
    // This starting value is what the caller gets if no window could be allocated; otherwise
    // fill's result replaces it.
    ErrorCode status = 0x40000200;
    if (window)
        status = fill(*window);
    else
        WriteErrorLog(status, "Main", routine, __LINE__);
    if (status == 0) return 0;
    // No half-built window and no tab stay behind.
    delete window;
    // The cast gives null if there was no active window or it was not a design. A failed fill may
    // already have made the new window the current design, as InitFormFile does early on, so the
    // old one is activated again explicitly.
    if (auto* design = qobject_cast<TMainImageForm*>(active.data())) {
        // The new window took over a maximised one's state while it lived.
        if (wasMaximized && !design->isMaximized()) design->showMaximized();
        if (area) area->setActiveSubWindow(design);
        design->FormActivate();
        if (FullViewForm) FullViewForm->UpdateView(design->iMainImage);
    }
    return status;
}

void ReportFailedOpen(ErrorCode status, const QString& path) {
    ShowErrorMessage(status, mbOK, &path);
}
