#include "MainImage.h"

#include "CanvasCheck.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "File.h"
#include "FileHistory.h"
#include "FormHelpers.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Settings.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QMdiArea>
#include <QSaveFile>

TMainImageForm* MainImageForm = nullptr;
int32_t MainImageCount = 0;

namespace {

constexpr int kBarThickness = 32;
constexpr uint32_t kWhite = 0x00FFFFFF;
const QString kDesignExtension = QStringLiteral(".trl");

TDesignHost& Host() {
    static TDesignHost none;
    TDesignHost* host = DesignHost();
    return host ? *host : none;
}

// The name with everything from its last "." replaced by ".trl".
QString DesignName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + kDesignExtension;
}

} // namespace

TMainImageForm::TMainImageForm(QWidget* owner) : QMdiSubWindow(owner) {
    setObjectName(QStringLiteral("MainImageForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    windowIndex = MainImageCount;
    ++MainImageCount;
    designFileName = UnsavedFileName();

    // New windows show the unit chosen for new canvases.
    if (UnitsName == QLatin1String("uCm"))
        StatusSettings::WriteMainImageUnit(kStatusUnitCm);
    else if (UnitsName == QLatin1String("uInch"))
        StatusSettings::WriteMainImageUnit(kStatusUnitInch);
    texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("MainImage"));
    ApplyFormFont(this);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    iMainImage = new TPWeaveImage(client);
    iMainImage->setObjectName(QStringLiteral("iMainImage"));
    iMainImage->CoordinationTransfer = true;
    ImageWarp = new TPSelectImage(client);
    ImageWarp->setObjectName(QStringLiteral("ImageWarp"));
    ImageWeft = new TPSelectImage(client);
    ImageWeft->setObjectName(QStringLiteral("ImageWeft"));
    LayoutViews();
    setWidget(client);
    resize(409, 419);

    QMdiArea* area = Host().DesignArea();
    if (area) area->addSubWindow(this);
    FormCreate();
    if (area) {
        show();
        area->setActiveSubWindow(this);
    }
}

TMainImageForm::~TMainImageForm() {
    FormDestroy();
}

void TMainImageForm::LayoutViews() {
    auto* grid = new QGridLayout(widget() ? widget() : iMainImage->parentWidget());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    ImageWarp->setFixedHeight(kBarThickness);
    ImageWeft->setFixedWidth(kBarThickness);
    grid->addWidget(ImageWarp, 0, 0);
    grid->addWidget(iMainImage, 1, 0);
    grid->addWidget(ImageWeft, 1, 1);
}

void TMainImageForm::FormCreate() {
    const int unit = StatusSettings::MainImageUnit();
    workArea = std::make_unique<TPWorkArea>(&iMainImage->Bitmap);
    palette = std::make_unique<TPalette>();
    MainImageForm = this;
    canvasInfo.DPI = 160;
    SetUnit(unit == kStatusUnitCm ? uCm : uInch);
    ReadMaxUndo();
    UpdateStatusBar();
    yarnsChanged = 0;
    colorsChanged = 1;
    weavesChanged = 0;
    Host().AddCanvasTab(this, objectName());
}

void TMainImageForm::FormDestroy() {
    Host().CloseToolMode();
    workArea.reset();
    palette.reset();
    Host().PostRefreshMenus();
    if (MainImageForm == this) MainImageForm = nullptr;
    Host().DeleteCanvasTab(this);
}

QString TMainImageForm::UnsavedFileName() const {
    return QStringLiteral("Noname%1").arg(windowIndex + 1) + kDesignExtension;
}

bool TMainImageForm::SetupCanvas(CanvasInfo& info) {
    // The record comes from a file or a dialog: nothing is made for a size
    // the program cannot hold.
    if (!IsCanvasInfoUsable(info)) return false;
    if (info.SizeType != cstUserDefined) {
        info.Width = PaperWidthDots(info);
        info.Height = PaperHeightDots(info);
    }
    canvasInfo = info;
    if (!iMainImage->Create(info.Width, info.Height)) return false;
    if (!ImageWarp->Bitmap->Create(info.Width, kBarThickness, 16, nullptr)) return false;
    ImageWeft->Bitmap->SetBottomUp(true);
    if (!ImageWeft->Bitmap->Create(kBarThickness, info.Height, 16, nullptr)) return false;
    UpdateStatusBar();
    return true;
}

ErrorCode TMainImageForm::InitForm(CanvasInfo& info) {
    if (!palette || !workArea) {
        QB_LOG(0x40000010, "TMainImageForm::InitForm");
        return 0x40000010;
    }
    move(0, 0);
    // A missing palette file is no failure: the window's own colours serve.
    const QString paletteFile = JoinPath(ColorDir, QStringLiteral("Textile.fcr"));
    if (!QFileInfo(paletteFile).isFile() || palette->LoadFromFile(paletteFile) != 0) {
        // No palette file: black and white at the ends.
        palette->SetNormal(0, 0, 0, 0);
        palette->SetNormal(1, 255, 255, 255);
        palette->SetNormal(2, 0, 0, 0);
        palette->SetNormal(255, 255, 255, 255);
    }
    if (!SetupCanvas(info)) {
        QB_LOG(0x40000010, "TMainImageForm::InitForm");
        return 0x40000010;
    }
    for (TMorvatBitmap* b : {iMainImage->Bitmap, ImageWarp->Bitmap, ImageWeft->Bitmap})
        b->FillRect(kWhite, QRect(0, 0, b->Width, b->Height));
    iMainImage->update();
    ImageWarp->update();
    ImageWeft->update();
    designFileName = UnsavedFileName();
    designFolder.clear();
    FitWindowToImage();
    SetFileCaption();
    iMainImage->SetPosition(0, 0);
    Host().UpdateMenuState();
    return 0;
}

ErrorCode TMainImageForm::LoadFromFile(const QString& path, TMorvatBitmap& bitmap,
                                       TPalette& filePalette, CanvasInfo& info) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        QB_LOG(0x40000101, "TMainImageForm::LoadFromFile");
        return 0x40000101;
    }
    const int kind = GetFileKind(QLatin1Char('.') + QFileInfo(path).suffix());
    TMorvatFileHeader header;
    const ErrorCode status = LoadFromMorvatFile(file, filePalette, header, bitmap, kind);
    if (status != 0) return status;
    // The canvas record decides the size of everything the window makes.
    if (!IsCanvasInfoUsable(header.Canvas)) {
        QB_LOG(0x40000104, "TMainImageForm::LoadFromFile");
        return 0x40000104;
    }
    info = header.Canvas;
    return 0;
}

ErrorCode TMainImageForm::InitFormFile(const QString& folder, const QString& name) {
    if (!palette || !workArea) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
        return 0x40000010;
    }
    move(0, 0);
    TMorvatBitmap picture;
    picture.SetBottomUp(true);
    CanvasInfo info;
    const ErrorCode status = LoadFromFile(JoinPath(folder, name), picture, *palette, info);
    if (status != 0) return status;
    if (!SetupCanvas(info)) {
        QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
        return 0x40000010;
    }
    for (TMorvatBitmap* b : {ImageWarp->Bitmap, ImageWeft->Bitmap})
        b->FillRect(kWhite, QRect(0, 0, b->Width, b->Height));
    TMorvatBitmap* body = iMainImage->Bitmap;
    // The stored picture is shown when it fits the canvas; otherwise the
    // canvas starts white.
    if (picture.Width == body->Width && picture.Height == body->Height &&
        picture.BitsPerPixel == body->BitsPerPixel) {
        if (!body->Assign(picture, SRCCOPY)) {
            QB_LOG(0x40000010, "TMainImageForm::InitFormFile");
            return 0x40000010;
        }
    } else {
        body->FillRect(kWhite, QRect(0, 0, body->Width, body->Height));
    }
    designFolder = folder;
    designFileName = DesignName(name);
    SetFileCaption();
    FitWindowToImage();
    iMainImage->SetPosition(0, 0);
    iMainImage->update();
    Host().UpdateMenuState();
    return 0;
}

ErrorCode TMainImageForm::SaveToFile(const QString& folder, const QString& name, uint8_t saveKind,
                                     uint8_t packing) {
    TMorvatBitmap* body = iMainImage->Bitmap;
    const QString path = JoinPath(folder, name);
    // Written beside the old file and put in its place only when complete:
    // a failed save leaves the file that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QB_LOG(0x40000100, "TMainImageForm::SaveToFile");
        return 0x40000100;
    }
    TMorvatFileHeader header;
    header.Version =
        QbVersion('P', 'T', saveKind == 2 ? kMorvatFileVersionV10 : kMorvatFileVersion);
    header.Canvas = canvasInfo;
    header.BitsPerPixel = body->BitsPerPixel;
    header.Packing = packing;
    TMorvatBitmap thumbnail;
    MakeMorvatTag(thumbnail, *body, QRect(0, 0, body->Width, body->Height));
    if (!thumbnail.HasPixels()) {
        QB_LOG(0x40000010, "TMainImageForm::SaveToFile");
        file.cancelWriting();
        return 0x40000010;
    }
    const int kind = saveKind == 2 ? mfkDesignV10 : mfkDesign;
    if (!SaveToMorvatFile(file, *palette, header, thumbnail, *body, kind) || !file.commit()) {
        QB_LOG(0x40000105, "TMainImageForm::SaveToFile");
        file.cancelWriting();
        return 0x40000105;
    }
    designFolder = folder;
    designFileName = name;
    SetFileCaption();
    SetModified(false);
    return 0;
}

void TMainImageForm::SetModified(bool value) {
    if (uint8_t(value) == modified) return;
    modified = value ? 1 : 0;
    Host().RenameCanvasTab(this, designFileName, value);
}

void TMainImageForm::SetFileCaption() {
    QString name = designFileName;
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    setWindowTitle(designFolder.isEmpty() ? name : JoinPath(designFolder, name));
    Host().RenameCanvasTab(this, designFileName, Modified());
}

void TMainImageForm::UpdateStatusBar() {
    const TMorvatBitmap* body = iMainImage ? iMainImage->Bitmap : nullptr;
    const int32_t width = body ? body->Width : 0;
    const int32_t height = body ? body->Height : 0;
    Host().SetStatusText(0, QStringLiteral("Size : ") +
                                PaperSizeText(canvasInfo, displayUnit, width, height));
    Host().SetStatusText(1, QStringLiteral("DPI : %1").arg(canvasInfo.DPI));
}

void TMainImageForm::SetUnit(TUnit unit) {
    displayUnit = unit;
    UpdateStatusBar();
}

void TMainImageForm::FitWindowToImage() {
    if (isMaximized() || isMinimized()) return;
    const QSize room = Host().DesignRoom();
    const TMorvatBitmap* body = iMainImage->Bitmap;
    const QMargins frame = contentsMargins();
    int width = body->Width + ImageWeft->width() + 4 + frame.left() + frame.right() + 4;
    int height = body->Height + ImageWarp->height() + 4 + frame.top() + frame.bottom() + 4;
    if (room.isValid()) {
        width = std::min(width, room.width());
        height = std::min(height, room.height());
    }
    resize(width, height);
    move(0, 0);
}

void TMainImageForm::FormActivate() {
    if (MainImageForm != this) {
        Host().CloseToolMode();
        MainImageForm = this;
    }
    UpdateStatusBar();
    Host().SelectCanvasTab(this);
}

bool TMainImageForm::SaveForClose() {
    if (designFileName == UnsavedFileName()) {
        QString path;
        if (!Host().RunSaveDialog(QStringLiteral("Quilba Trelin File (*.trl)|*.trl"), path) ||
            path.isEmpty())
            return false; // the save dialog was cancelled: the window stays
        if (QFileInfo(path).suffix().toLower() != QLatin1String("trl")) path += kDesignExtension;
        const QFileInfo chosen(path);
        designFolder = chosen.absolutePath();
        designFileName = chosen.fileName();
    }
    const ErrorCode status = SaveToFile(designFolder, designFileName, 1, Host().PackingChoice());
    if (status != 0) {
        // The design was not written: it stays open rather than being lost.
        ShowErrorMessage(status);
        return false;
    }
    return true;
}

void TMainImageForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    if (!PlanIsOldFormat() && Modified()) {
        const int answer =
            MessageDlg(MessageTable().GetString(11) + QLatin1Char(' ') + designFileName, mtWarning,
                       mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            canClose = SaveForClose();
            if (canClose) SetModified(false);
        } else if (answer != mrNo) {
            canClose = false;
        }
    }
    const QString path = JoinPath(designFolder, designFileName);
    if (canClose && !designFolder.isEmpty() && QFileInfo(path).isFile() && FileHistory)
        FileHistory->Add(designFolder, designFileName, 1, iMainImage->Bitmap->BitsPerPixel);
    Host().CloseToolMode();
}

void TMainImageForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    if (MainImageForm == this) MainImageForm = nullptr;
    closeAccepted_ = true;
    QMdiSubWindow::closeEvent(event);
}

bool TMainImageForm::PlanIsReady() const {
    return false;
}
bool TMainImageForm::PlanIsOldFormat() const {
    return false;
}

void TMainImageForm::ShowCursorPosition() {}

void TMainImageForm::AnimateWorkArea() {
    if (iMainImage->Bitmap && iMainImage->Bitmap->HasRegion()) iMainImage->OutlineBitmapRgn();
}

void TMainImageForm::ReadMaxUndo() {
    if (workArea) workArea->Limit = StatusSettings::MaxUndo();
}

void TMainImageForm::EditCopy() {}

void TMainImageForm::EnlargeCanvas(int32_t, int32_t) {}
