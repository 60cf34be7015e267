#include "YarnScan_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "ErrorCode.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "IniFile.h"
#include "PlainFileName.h"
#include "Prompter.h"
#include "SpinEdit.h"
#include "WindowPlace.h"
#include "YarnDesignRules.h"
#include "YarnTable_F.h"
#include "YarnTexts.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TYarnScanForm* YarnScanForm = nullptr;

namespace {
// The strip a scanned yarn becomes is as high as every yarn strip.
constexpr int kScanStripHeight = 80;
} // namespace

namespace {

constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kNameTaken = 0x80000004;

QString SettingsPath() {
    return ModuleConfigDir + QStringLiteral("/YarnScan.ini");
}

} // namespace

TYarnScanForm::TYarnScanForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("YarnScanForm"));
    // The scanner's texts live in the program's own language files.
    Texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("YarnScan"));
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(Texts, 0, "Yarn Scan"));
    ApplyFormFont(this);
    resize(784, 586);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    // The tools show what their hints say, in the program's language.
    const auto tool = [this](QLayout* into, const char* name, const QString& caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        into->addWidget(b);
        return b;
    };
    auto* function = new QGroupBox(TextOr(Texts, 1, "Function"), this);
    auto* fl = new QHBoxLayout(function);
    sbScan = tool(fl, "sbScan", TextOr(Texts, 2, "Scan"));
    sbFile = tool(fl, "sbFile", TextOr(common, 36, "File"));
    sbSetup = tool(fl, "sbSetup", TextOr(Texts, 3, "Setup"));
    sbSave = tool(fl, "sbSave", TextOr(common, 21, "Save As"));
    sbGrid = tool(fl, "sbGrid", TextOr(common, 3, "Grid"));
    sbGrid->setCheckable(true);
    sbGrid->setChecked(true);
    sbTable = tool(fl, "sbTable", TextOr(Texts, 4, "Yarn Table"));
    sbTable->setCheckable(true);
    top->addWidget(function);

    auto* position = new QGroupBox(TextOr(common, 34, "Position"), this);
    auto* pl = new QHBoxLayout(position);
    stPositionX = new QLabel(QStringLiteral("0"), position);
    stPositionY = new QLabel(QStringLiteral("0"), position);
    for (QLabel* value : {stPositionX, stPositionY}) {
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
        pl->addWidget(value);
    }
    top->addWidget(position);

    auto* data = new QGroupBox(TextOr(Texts, 5, "Yarn Data"), this);
    auto* dl = new QGridLayout(data);
    const QString names[3] = {TextOr(Texts, 6, "Center"), TextOr(common, 37, "Length"),
                              TextOr(Texts, 7, "Thick")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(data);
        button->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        button->setText(names[i]);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, i] { SetMeasureMode(i + 1); });
        dl->addWidget(button, 0, i);
        auto* value = new QLabel(QStringLiteral("0"), data);
        dl->addWidget(value, 1, i);
        MeasureLabels[size_t(i)] = value;
    }
    // The read-outs keep the width of the longest value they show, so that
    // the window does not grow as the measures fill in.
    for (QLabel* value : MeasureLabels)
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00000.00")));
    stCenter = MeasureLabels[0];
    stLength = MeasureLabels[1];
    stThick = MeasureLabels[2];
    rzbbtnUnit = new QPushButton(QStringLiteral("Dot"), data);
    rzbbtnUnit->setObjectName(QStringLiteral("rzbbtnUnit"));
    rzbbtnUnit->setMinimumWidth(
        rzbbtnUnit->sizeHint().width() +
        rzbbtnUnit->fontMetrics().horizontalAdvance(QStringLiteral("Inch")) -
        rzbbtnUnit->fontMetrics().horizontalAdvance(QStringLiteral("Dot")));
    dl->addWidget(rzbbtnUnit, 0, 3, 2, 1);
    top->addWidget(data);

    auto* filter = new QGroupBox(TextOr(Texts, 8, "Color Filter"), this);
    auto* cl = new QHBoxLayout(filter);
    cl->addWidget(new QLabel(TextOr(Texts, 9, "Value"), filter));
    spFilter = new TSpinEdit(filter);
    spFilter->setObjectName(QStringLiteral("spFilter"));
    spFilter->setRange(1, 100);
    spFilter->setValue(20);
    cl->addWidget(spFilter);
    sbFilterView = tool(cl, "sbFilterView", TextOr(Texts, 10, "Preview"));
    sbFilterView->setCheckable(true);
    top->addWidget(filter);

    auto* zoom = new QGroupBox(TextOr(common, 2, "Zoom"), this);
    auto* zl = new QHBoxLayout(zoom);
    sbZoomIn = tool(zl, "sbZoomIn", QStringLiteral("+"));
    sbZoomIn->setToolTip(TextOr(Texts, 11, "Zoom In"));
    sbZoomOut = tool(zl, "sbZoomOut", QStringLiteral("-"));
    sbZoomOut->setToolTip(TextOr(Texts, 12, "Zoom Out"));
    ZoomText = new QLabel(QStringLiteral("1"), zoom);
    ZoomText->setMinimumWidth(ZoomText->fontMetrics().horizontalAdvance(QStringLiteral("1/16")));
    zl->addWidget(ZoomText);
    top->addWidget(zoom);

    auto* middle = new QHBoxLayout;
    Image = new TYarnScanView(this, this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setMinimumSize(600, 400);
    middle->addWidget(Image, 1);
    // The scroll bars show only while the picture is larger than the view.
    ScrollBarV = new QScrollBar(Qt::Vertical, this);
    ScrollBarV->setEnabled(false);
    ScrollBarV->hide();
    middle->addWidget(ScrollBarV);
    layout->addLayout(middle, 1);
    ScrollBarH = new QScrollBar(Qt::Horizontal, this);
    ScrollBarH->setEnabled(false);
    ScrollBarH->hide();
    layout->addWidget(ScrollBarH);

    lbValue = new QLabel(this);
    lbValue->setObjectName(QStringLiteral("lbValue"));
    lbValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbValue->hide();

    connect(sbScan, &QToolButton::clicked, this, &TYarnScanForm::sbScanClick);
    connect(sbSetup, &QToolButton::clicked, this, &TYarnScanForm::sbSetupClick);
    ChooseSource = [this](const std::vector<TScanDevice>& devices, int current) {
        QStringList items;
        for (const TScanDevice& d : devices)
            items << (d.Description.isEmpty()
                          ? d.Name
                          : d.Description + QStringLiteral(" (") + d.Name + QLatin1Char(')'));
        bool ok = false;
        const QString item =
            QInputDialog::getItem(this, TextOr(Texts, 3, "Setup"), TextOr(Texts, 13, "Scanner"),
                                  items, current, false, &ok);
        return ok ? int(items.indexOf(item)) : -1;
    };
    connect(sbFile, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QString(), QString(),
            QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
        if (!path.isEmpty()) OpenPicture(path);
    });
    connect(sbSave, &QToolButton::clicked, this, &TYarnScanForm::sbSaveClick);
    connect(sbGrid, &QToolButton::toggled, this, [this](bool on) {
        Image->Grid = on;
        Image->update();
    });
    connect(sbTable, &QToolButton::toggled, this, [this](bool on) {
        if (!YarnTableForm) return;
        YarnTableForm->SetEditMode(false);
        YarnTableForm->setVisible(on);
        if (on) YarnTableForm->raise();
    });
    connect(rzbbtnUnit, &QPushButton::clicked, this, &TYarnScanForm::rzbbtnUnitClick);
    connect(sbFilterView, &QToolButton::toggled, this, &TYarnScanForm::sbFilterViewClick);
    connect(sbZoomIn, &QToolButton::clicked, this, [this] { sbZoomClick(true); });
    connect(sbZoomOut, &QToolButton::clicked, this, [this] { sbZoomClick(false); });
    connect(ScrollBarH, &QScrollBar::valueChanged, this, [this](int v) {
        int in, out;
        ScanZoomOfStep(ZoomStep, in, out);
        Image->PositionX = v * out / in;
        Image->update();
    });
    connect(ScrollBarV, &QScrollBar::valueChanged, this, [this](int v) {
        int in, out;
        ScanZoomOfStep(ZoomStep, in, out);
        Image->PositionY = v * out / in;
        Image->update();
    });

    const TIniFile ini(SettingsPath());
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    PlaceWindow(this, QPoint(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"),
                                             (screen.width() - width()) / 2),
                             ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"),
                                             (screen.height() - height()) / 2)));
    Picture = QImage(600, 400, QImage::Format_RGB555);
    Picture.fill(Qt::white);
    if (YarnTableForm) YarnTableForm->OnTableClosed = [this] { YarnTableClosed(); };
    Session.Start();
    const bool scanner = Session.Available();
    sbScan->setEnabled(scanner);
    sbSetup->setEnabled(scanner);
    if (scanner) Session.SelectSource();
    ResetScan();
}

TYarnScanForm::~TYarnScanForm() {
    Session.End();
    TIniFile ini(SettingsPath());
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), x() < 0 ? 10 : x());
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), y() < 0 ? 10 : y());
    ini.UpdateFile();
    if (YarnScanForm == this) YarnScanForm = nullptr;
}

void TYarnScanForm::ResetScan() {
    YarnWidth = 0;
    YarnThickness = 0;
    stCenter->setText(QStringLiteral("0"));
    stLength->setText(QStringLiteral("0"));
    stThick->setText(QStringLiteral("0"));
    ZoomStep = 4;
    ZoomText->setText(QStringLiteral("1"));
    ScrollBarH->setValue(0);
    ScrollBarV->setValue(0);
    Image->PositionX = Image->PositionY = 0;
}

void TYarnScanForm::TakePicture(const QImage& image) {
    Picture = image.convertToFormat(QImage::Format_RGB555);
    CopyToTemp();
    ShowMeasureMode();
    UpdateScrollBars();
    Image->update();
}

void TYarnScanForm::sbScanClick() {
    ResetScan();
    QImage scanned;
    // A cancelled or failed scan keeps the picture there was.
    if (Session.Acquire(scanned) == 1) {
        ScanMeasureMode = 1;
        TakePicture(scanned);
    } else {
        ShowMeasureMode();
        UpdateScrollBars();
        Image->update();
    }
}

void TYarnScanForm::sbSetupClick() {
    // With several scanners the user picks one; cancelling keeps the source.
    const std::vector<TScanDevice> devices = Session.Devices();
    int result = -90;
    if (devices.size() > 1) {
        int current = 0;
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].Name == Session.Device) current = int(i);
        const int chosen = ChooseSource ? ChooseSource(devices, current) : -1;
        if (chosen >= 0 && size_t(chosen) < devices.size())
            result = Session.SelectSource(devices[size_t(chosen)].Name);
    } else if (!devices.empty()) {
        result = Session.SelectSource(devices.front().Name);
    }
    if (result != 1 && result != -90)
        ShowMessageBox(MessageTable().GetString(10), QString(), MB_OK | MB_ICONERROR);
}

bool TYarnScanForm::OpenPicture(const QString& path) {
    ResetScan();
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 65535 || size.height() > 65535)) return false;
    QImage image = reader.read();
    if (image.isNull()) return false;
    const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 160.0;
    int w, h;
    RescaledTo160(image.width(), image.height(), std::round(dpi), w, h);
    if (w != image.width() || h != image.height())
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    TakePicture(image);
    return true;
}

void TYarnScanForm::CopyToTemp() {
    ScanWorkCopy.Width = Picture.width();
    ScanWorkCopy.Height = Picture.height();
    ScanWorkCopy.Pixels.assign(size_t(Picture.width()) * size_t(Picture.height()), 0);
    for (int y = 0; y < Picture.height(); ++y)
        std::copy_n(reinterpret_cast<const uint16_t*>(Picture.constScanLine(y)), Picture.width(),
                    ScanWorkCopy.Pixels.begin() + std::ptrdiff_t(y) * Picture.width());
}

void TYarnScanForm::UpdateScrollBars() {
    if (!ScrollBarH || !ScrollBarV) return;
    int in, out;
    ScanZoomOfStep(ZoomStep, in, out);
    const int w = Picture.width() * in / out, h = Picture.height() * in / out;
    // The view's room without the bars; a bar shown takes its width from
    // the other side's room.
    const int barH = ScrollBarH->isHidden() ? 0 : ScrollBarH->sizeHint().height();
    const int barV = ScrollBarV->isHidden() ? 0 : ScrollBarV->sizeHint().width();
    const int roomW = Image->width() + barV, roomH = Image->height() + barH;
    bool across = w > roomW, down = h > roomH;
    across = across || (down && w > roomW - ScrollBarV->sizeHint().width());
    down = down || (across && h > roomH - ScrollBarH->sizeHint().height());
    const int viewW = roomW - (down ? ScrollBarV->sizeHint().width() : 0);
    const int viewH = roomH - (across ? ScrollBarH->sizeHint().height() : 0);
    ScrollBarH->setVisible(across);
    ScrollBarH->setEnabled(across);
    if (across) ScrollBarH->setMaximum(w - viewW);
    ScrollBarV->setVisible(down);
    ScrollBarV->setEnabled(down);
    if (down) ScrollBarV->setMaximum(h - viewH);
}

void TYarnScanForm::sbZoomClick(bool in) {
    // The live mark is drawn over the picture, never into it, so zooming
    // leaves no trace of it.
    MarkShown = false;
    ZoomStep = std::clamp(ZoomStep + (in ? 1 : -1), 0, kScanZoomSteps - 1);
    ZoomText->setText(ScanZoomText(ZoomStep));
    UpdateScrollBars();
    Image->update();
}

void TYarnScanForm::SetMeasureMode(int mode) {
    ScanMeasureMode = mode;
    ShowMeasureMode();
}

void TYarnScanForm::ShowMeasureMode() {
    // Red through the palette: a style sheet would give the button another
    // size, and the window would grow as the marks are set.
    for (int i = 1; i <= 3; ++i)
        if (auto* label = findChild<QToolButton*>(QStringLiteral("Label%1").arg(i))) {
            QPalette colours = label->parentWidget()->palette();
            if (i == ScanMeasureMode) colours.setColor(QPalette::ButtonText, Qt::red);
            label->setPalette(colours);
        }
}

void TYarnScanForm::ImageMouseMove(int x, int y) {
    const int w = Picture.width();
    if (ScanMeasureMode == 1) {
        MarkX1 = 0;
        MarkX2 = w - 1;
        MarkY1 = MarkY2 = y;
        MarkShown = true;
        lbValue->setText(QString::number(y));
        lbValue->show();
    } else if (ScanMeasureMode == 2 && ScanLengthStarted) {
        MarkX2 = std::clamp(x, 0, w);
        MarkY2 = y;
        MarkShown = true;
        lbValue->setText(
            ScanUnitText(MarkDistance(MarkX1, MarkY1, MarkX2, MarkY2), ScanDisplayUnit));
    } else if (ScanMeasureMode == 3) {
        const int row = std::abs(y - ScanCenterRow) > 40 ? ScanCenterRow - 40 : y;
        MarkX1 = 0;
        MarkX2 = w - 1;
        MarkY1 = MarkY2 = row;
        MarkShown = true;
        lbValue->setText(ScanUnitText(2 * std::abs(ScanCenterRow - row), ScanDisplayUnit));
        lbValue->show();
    }
    if (x <= w && y <= Picture.height()) {
        stPositionX->setText(QString::number(x));
        stPositionY->setText(QString::number(y));
    }
    lbValue->adjustSize();
    lbValue->raise();
    Image->update();
}

void TYarnScanForm::ImageMouseDown(int x, int y) {
    switch (ScanMeasureMode) {
    case 1:
        MarkShown = false;
        ScanCenterRow = y;
        stCenter->setText(QString::number(y));
        lbValue->hide();
        ScanMeasureMode = 0;
        break;
    case 2:
        if (!ScanLengthStarted) {
            ScanLengthStarted = 1;
            CropLeft = MarkX1 = MarkX2 = x;
            MarkY1 = MarkY2 = y;
            MarkShown = true;
            lbValue->setText(QStringLiteral("0"));
            lbValue->show();
            Image->update();
            return;
        }
        ScanLengthStarted = 0;
        MarkShown = false;
        lbValue->hide();
        MarkX2 = std::clamp(x, 0, Picture.width());
        MarkY2 = y;
        YarnWidth = MarkDistance(MarkX1, MarkY1, MarkX2, MarkY2);
        stLength->setText(ScanUnitText(YarnWidth, ScanDisplayUnit));
        ScanMeasureMode = 0;
        break;
    case 3:
        MarkShown = false;
        YarnThickness = ThickOfRow(ScanCenterRow, y);
        stThick->setText(ScanUnitText(YarnThickness, ScanDisplayUnit));
        lbValue->hide();
        ScanMeasureMode = 0;
        break;
    default:
        return;
    }
    ShowMeasureMode();
    Image->update();
}

void TYarnScanForm::rzbbtnUnitClick() {
    ScanDisplayUnit = (ScanDisplayUnit + 1) % 3;
    static const char* const captions[] = {"Dot", "Inch", "Cm"};
    rzbbtnUnit->setText(QString::fromLatin1(captions[ScanDisplayUnit]));
    if (ScanDisplayUnit == 0) {
        stLength->setText(QString::number(YarnWidth));
        stThick->setText(QString::number(YarnThickness));
    } else {
        stLength->setText(ScanUnitText(YarnWidth, ScanDisplayUnit));
        stThick->setText(ScanUnitText(YarnThickness, ScanDisplayUnit));
    }
}

void TYarnScanForm::sbFilterViewClick(bool down) {
    if (ScanWorkCopy.Pixels.empty()) return;
    const ScanRect crop = GetCropRect(CropLeft, ScanCenterRow, YarnWidth, kScanStripHeight,
                                      Picture.width(), Picture.height());
    if (down) {
        if (YarnWidth == 0 || YarnThickness == 0) {
            Image->update();
            return;
        }
        ScanPicture current;
        current.Width = Picture.width();
        current.Height = Picture.height();
        current.Pixels = ScanWorkCopy.Pixels;
        const ScanBackground background = GetBackgroundColor(current, crop);
        for (int y = crop.Top; y < crop.Bottom; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(Picture.scanLine(y));
            for (int x = crop.Left; x < crop.Right; ++x) {
                const uint16_t v = ScanWorkCopy.At(x, y);
                // Background shows in the opposite colour.
                row[x] = IsBackgroundPixel(v, background, spFilter->value()) ? uint16_t(~v) : v;
            }
        }
    } else {
        for (int y = crop.Top; y < crop.Bottom; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(Picture.scanLine(y));
            for (int x = crop.Left; x < crop.Right; ++x)
                row[x] = ScanWorkCopy.At(x, y);
        }
    }
    Image->update();
}

void TYarnScanForm::TakePreviewAway() {
    if (!sbFilterView->isChecked()) return;
    sbFilterView->setChecked(false); // its toggle restores the picture
}

void TYarnScanForm::sbSaveClick() {
    TakePreviewAway();
    if (YarnWidth == 0 || YarnThickness == 0) return;
    if (YarnTableForm) {
        YarnTableForm->SetEditMode(false);
        YarnTableForm->sbInputBox->show();
        YarnTableForm->show();
        YarnTableForm->raise();
        YarnTableForm->OnInputBox = [this] {
            if (isVisible()) SaveYarnAs();
        };
    }
    sbTable->setChecked(true);
    SaveYarnAs();
}

void TYarnScanForm::SaveYarnAs() {
    const TStringTable& common = CommonTable();
    const QString folder = YarnTableForm ? YarnTableForm->Folder() : YarnDir;
    for (;;) {
        QString answer = QStringLiteral("Noname.yan");
        if (!CurrentPrompter().InputQuery(TextOr(common, 21, "Save As"), TextOr(common, 75, "Yarn"),
                                          answer))
            return;
        // A name that would leave the folder is refused as every window
        // does, and asked again.
        if (!IsPlainFileName(answer)) {
            RefuseFileName(answer);
            continue;
        }
        const QString path = folder + QLatin1Char('/') + AddYanExtension(answer);
        // Existing files are never overwritten: the name is asked again.
        if (QFileInfo::exists(path)) {
            ShowErrorMessage(kNameTaken);
            continue;
        }
        ScanYarnSave(path);
        if (YarnTableForm) YarnTableForm->RefreshFiles();
        return;
    }
}

bool TYarnScanForm::ScanYarnSave(const QString& fileName) {
    ScanPicture current;
    current.Width = Picture.width();
    current.Height = Picture.height();
    current.Pixels.resize(size_t(current.Width) * size_t(current.Height));
    for (int y = 0; y < current.Height; ++y)
        std::copy_n(reinterpret_cast<const uint16_t*>(Picture.constScanLine(y)), current.Width,
                    current.Pixels.begin() + std::ptrdiff_t(y) * current.Width);
    const std::vector<uint16_t> strip = ScanStripPixels(current, CropLeft, ScanCenterRow, YarnWidth,
                                                        kScanStripHeight, spFilter->value());
    if (SaveScannedYarn(strip, YarnWidth, kScanStripHeight, YarnThickness, fileName) != 0) {
        QB_LOG(kNoMemory, "TYarnScanForm::ScanYarnSave");
        ShowErrorMessage(kNoMemory);
        return false;
    }
    return true;
}

void TYarnScanForm::YarnTableClosed() {
    const QSignalBlocker block(sbTable);
    sbTable->setChecked(false);
}

void TYarnScanForm::closeEvent(QCloseEvent* event) {
    if (!ModeWindowMayClose(this, parentWidget(), event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (OnLeaveMode) OnLeaveMode();
}

// ---------------------------------------------------------------------------

TYarnScanView::TYarnScanView(TYarnScanForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setMouseTracking(true);
}

QPoint TYarnScanView::PicturePoint(const QPoint& p) const {
    int in, out;
    ScanZoomOfStep(form_->ZoomStep, in, out);
    return QPoint(p.x() * out / in + PositionX, p.y() * out / in + PositionY);
}

void TYarnScanView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    int in, out;
    ScanZoomOfStep(form_->ZoomStep, in, out);
    const QImage& picture = form_->Picture;
    const double scale = double(in) / out;
    p.translate(-PositionX * scale, -PositionY * scale);
    p.scale(scale, scale);
    p.drawImage(0, 0, picture);
    if (Grid && in >= 4) {
        p.setPen(QPen(QColor(160, 160, 160), 0));
        for (int x = PositionX; x <= std::min(picture.width(), PositionX + width() / in + 1); ++x)
            p.drawLine(x, PositionY, x, std::min(picture.height(), PositionY + height() / in + 1));
        for (int y = PositionY; y <= std::min(picture.height(), PositionY + height() / in + 1); ++y)
            p.drawLine(PositionX, y, std::min(picture.width(), PositionX + width() / in + 1), y);
    }
    if (form_->MarkShown) {
        // About one screen pixel wide at every zoom.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, std::max(1, out / in)));
        p.drawLine(form_->MarkX1, form_->MarkY1, form_->MarkX2, form_->MarkY2);
        if (form_->ScanMeasureMode == 3) {
            const int mirror = 2 * (form_->ScanCenterRow - form_->MarkY1);
            p.drawLine(form_->MarkX1, form_->MarkY1 + mirror, form_->MarkX2,
                       form_->MarkY2 + mirror);
        }
    }
}

// A larger or smaller view may need the scroll bars, or no longer.
void TYarnScanView::resizeEvent(QResizeEvent*) {
    form_->UpdateScrollBars();
}

void TYarnScanView::mousePressEvent(QMouseEvent* e) {
    const QPoint at = PicturePoint(e->position().toPoint());
    form_->ImageMouseDown(at.x(), at.y());
}

void TYarnScanView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const QPoint at = PicturePoint(p);
    form_->ImageMouseMove(at.x(), at.y());
    // The live measure floats beside the pointer, below it near the top.
    QLabel* label = form_->lbValue;
    const QPoint inForm = mapTo(form_, p);
    const int left = std::min(inForm.x(), form_->width() - label->width());
    const int top = p.y() < label->height() ? inForm.y() + 10 : inForm.y() - 20;
    label->move(left, top);
}
