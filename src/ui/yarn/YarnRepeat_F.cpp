#include "YarnRepeat_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "SpinEdit.h"
#include "Tclrutil.h"
#include "YarnPiece.h"
#include "YarnTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The ring of the pick's neighbours, clockwise from the top-left, the centre last.
constexpr int kRing[9] = {0, 1, 2, 5, 8, 7, 6, 3, 4};

} // namespace

TYarnRepeatForm::TYarnRepeatForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("YarnRepeatForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnRepeat"));
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(Texts, 0, "Yarn Repeat"));
    ApplyFormFont(this);
    RandomSource = ProgramYarnRandom();
    SampleColours.fill(0x7FFF);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    // The tools show what their hints say, in the program's language.
    const auto tool = [&](const char* name, const QString& caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        tools->addWidget(b);
        return b;
    };
    sbGrid = tool("sbGrid", TextOr(common, 3, "Grid"));
    sbGrid->setCheckable(true);
    sbGrid->setChecked(true);
    sbWindow = tool("sbWindow", TextOr(common, 49, "Window"));
    sbMove = tool("sbMove", TextOr(common, 64, "Move"));
    sbCopy = tool("sbCopy", TextOr(common, 63, "Copy"));
    for (QToolButton* b : {sbWindow, sbMove, sbCopy})
        b->setCheckable(true);
    sbMove->setEnabled(false);
    sbCopy->setEnabled(false);
    sbUndo = tool("sbUndo", TextOr(common, 30, "Undo"));
    // Text 2 of the section is the Cancel button's; the zoom label takes the
    // common "Zoom".
    tools->addWidget(new QLabel(TextOr(common, 2, "Zoom"), this));
    sbZoomIn = tool("sbZoomIn", QStringLiteral("+"));
    sbZoomOut = tool("sbZoomOut", QStringLiteral("-"));
    ZoomText = new QLabel(QStringLiteral("4"), this);
    tools->addWidget(ZoomText);
    tools->addWidget(new QLabel(TextOr(Texts, 3, "Choice Color"), this));
    Shape = new QWidget(this);
    Shape->setFixedSize(24, 24);
    Shape->setAutoFillBackground(true);
    tools->addWidget(Shape);
    tools->addWidget(new QLabel(TextOr(Texts, 4, "Pen"), this));
    spPenWidth = new TSpinEdit(this);
    spPenWidth->setObjectName(QStringLiteral("spPenWidth"));
    spPenWidth->setRange(1, 5);
    spPenWidth->setValue(1);
    tools->addWidget(spPenWidth);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto* viewRow = new QHBoxLayout;
    Image = new TYarnRepeatView(this, this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setFixedSize(800, 351);
    viewRow->addWidget(Image);
    ScrollBarV = new QScrollBar(Qt::Vertical, this);
    ScrollBarV->setEnabled(false);
    viewRow->addWidget(ScrollBarV);
    layout->addLayout(viewRow);
    ScrollBarH = new QScrollBar(Qt::Horizontal, this);
    ScrollBarH->setEnabled(false);
    layout->addWidget(ScrollBarH);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bbOK = new QPushButton(TextOr(Texts, 1, "O.K"), this);
    BitBtn1 = new QPushButton(TextOr(Texts, 2, "Cancel"), this);
    buttons->addWidget(bbOK);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    connect(sbGrid, &QToolButton::toggled, this, [this](bool on) {
        Image->Grid = on;
        Image->update();
    });
    connect(sbUndo, &QToolButton::clicked, this, &TYarnRepeatForm::sbUndoClick);
    connect(sbZoomIn, &QToolButton::clicked, this, [this] { sbZoomClick(true); });
    connect(sbZoomOut, &QToolButton::clicked, this, [this] { sbZoomClick(false); });
    connect(ScrollBarH, &QScrollBar::valueChanged, this, [this](int v) {
        Image->PositionX = v / Image->Zoom();
        Image->update();
    });
    connect(ScrollBarV, &QScrollBar::valueChanged, this, [this](int v) {
        Image->PositionY = v / Image->Zoom();
        Image->update();
    });
    connect(sbWindow, &QToolButton::clicked, this, &TYarnRepeatForm::sbWindowClick);
    connect(sbMove, &QToolButton::clicked, this,
            [this](bool down) { sbMoveCopyClick(sbMove, down); });
    connect(sbCopy, &QToolButton::clicked, this,
            [this](bool down) { sbMoveCopyClick(sbCopy, down); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TYarnRepeatForm::Timer1Timer);
    Timer1->start();
    connect(bbOK, &QPushButton::clicked, this, &TYarnRepeatForm::bbOKClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

bool TYarnRepeatForm::SetImage8(uint8_t* block, int width, int height,
                                const std::array<uint32_t, 256>& palette) {
    if (!block || width <= 0 || height <= 0) return false;
    Picture = QImage(width, height, QImage::Format_Indexed8);
    if (Picture.isNull()) return false;
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | palette[size_t(i)];
    Picture.setColorTable(table);
    bits_ = 8;
    block8_ = block;
    block16_ = nullptr;
    width_ = width;
    height_ = height;
    // The seam of the repeat comes into the middle of the view.
    const int half = width / 2;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = Picture.scanLine(y);
        for (int i = 0; i < width; ++i)
            row[i] = block[size_t(y) * size_t(width) + size_t((i + half) % width)];
    }
    ZoomLevel = 4;
    PenValue = 1;
    PaintShape();
    UpdateScrollBars();
    Image->update();
    return true;
}

bool TYarnRepeatForm::SetImage16(uint16_t* block, int width, int height) {
    if (!block || width <= 0 || height <= 0) return false;
    Picture = QImage(width, height, QImage::Format_RGB555);
    if (Picture.isNull()) return false;
    bits_ = 16;
    block16_ = block;
    block8_ = nullptr;
    width_ = width;
    height_ = height;
    const int half = width / 2;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(Picture.scanLine(y));
        for (int i = 0; i < width; ++i)
            row[i] = block[size_t(y) * size_t(width) + size_t((i + half) % width)];
    }
    ZoomLevel = 4;
    SampleColours.fill(0x7FFF);
    PaintShape();
    UpdateScrollBars();
    Image->update();
    return true;
}

uint16_t TYarnRepeatForm::PixelAt(int x, int y) const {
    if (bits_ == 8) return Picture.constScanLine(y)[x];
    return reinterpret_cast<const uint16_t*>(Picture.constScanLine(y))[x];
}

void TYarnRepeatForm::PaintShape() {
    QPalette pal = Shape->palette();
    QColor colour = Qt::white;
    if (bits_ == 8 && PenValue > 1 && !Picture.colorTable().isEmpty())
        colour = QColor::fromRgb(Picture.colorTable()[PenValue & 0xFF]);
    else if (bits_ == 16)
        colour = QColor::fromRgb(UnpackColor555(SampleColours[4]));
    pal.setColor(QPalette::Window, colour);
    Shape->setPalette(pal);
}

void TYarnRepeatForm::Pick(int x, int y) {
    if (x < 0 || y < 0 || x >= Picture.width() || y >= Picture.height()) return;
    const uint16_t c = PixelAt(x, y);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int nx = x + i - 1, ny = y + j - 1;
            const bool inside = nx >= 0 && ny >= 0 && nx < Picture.width() && ny < Picture.height();
            SampleColours[size_t(3 * j + i)] = inside ? PixelAt(nx, ny) : c;
        }
    if (bits_ == 8) PenValue = c > 1 ? uint16_t(2 + 7 * ((c - 2) / 7)) : c;
    PaintShape();
}

void TYarnRepeatForm::BeginStroke(int x, int y) {
    if (x < 0 || y < 0 || x >= Picture.width() || y >= Picture.height()) return;
    drawing_ = true;
    const int w = spPenWidth->value();
    before_ = w == 1 ? 0 : w * 0.5;
    after_ = w == 1 ? 1 : w - w * 0.5;
    undo_ = Picture.copy();
    PaintAt(x, y);
}

void TYarnRepeatForm::PaintAt(int x, int y) {
    if (!drawing_) return;
    const int x0 = std::max(0, int(std::trunc(x - before_)));
    const int x1 = std::min(Picture.width(), int(std::trunc(x + after_)));
    const int y0 = std::max(0, int(std::trunc(y - before_)));
    const int y1 = std::min(Picture.height(), int(std::trunc(y + after_)));
    for (int py = y0; py < y1; ++py) {
        if (bits_ == 8) {
            uint8_t* row = Picture.scanLine(py);
            for (int px = x0; px < x1; ++px)
                row[px] = PenValue > 1 ? uint8_t(PenValue + RandomSource(7)) : 1;
        } else {
            auto* row = reinterpret_cast<uint16_t*>(Picture.scanLine(py));
            for (int px = x0; px < x1; ++px) {
                const uint32_t at = (sampleCounter_ + uint32_t(RandomSource(2))) % 9;
                row[px] = SampleColours[size_t(kRing[at])] & 0x7FFF;
                sampleCounter_ += 2;
            }
        }
    }
    Image->update();
}

void TYarnRepeatForm::EndStroke(int x, int y) {
    if (!drawing_) return;
    PaintAt(x, y);
    drawing_ = false;
}

void TYarnRepeatForm::sbZoomClick(bool in) {
    ZoomLevel = std::clamp(ZoomLevel + (in ? 1 : -1), 1, 5);
    ZoomText->setText(QString::number(ZoomLevel));
    UpdateScrollBars();
    Image->update();
}

void TYarnRepeatForm::UpdateScrollBars() {
    const int zoom = 1 << (ZoomLevel - 1);
    if (zoom * Picture.width() > Image->width()) {
        ScrollBarH->setEnabled(true);
        ScrollBarH->setMaximum(zoom * Picture.width() - Image->width());
    }
    if (zoom * Picture.height() > Image->height()) {
        ScrollBarV->setEnabled(true);
        ScrollBarV->setMaximum(zoom * Picture.height() - Image->height());
    }
}

void TYarnRepeatForm::sbUndoClick() {
    EndMoveCopy();
    // The hint tells what the next click does: undo, then redo.
    undoTag_ = 1 - undoTag_;
    sbUndo->setToolTip(undoTag_ ? TextOr(CommonTable(), 30, "Undo") : TextOr(Texts, 5, "Redo"));
    if (undo_.isNull()) return;
    std::swap(undo_, Picture);
    Image->update();
}

void TYarnRepeatForm::EndMoveCopy() {
    if (ToolMode == 2 || ToolMode == 3) {
        if (!MoveBackup.isNull()) Picture = MoveBackup;
        ToolMode = 0;
        Image->update();
    }
    MoveBackup = MovePiece = QImage();
    sbMove->setChecked(false);
    sbCopy->setChecked(false);
}

void TYarnRepeatForm::sbWindowClick(bool down) {
    EndMoveCopy();
    WindowState = 0;
    Band = QRect();
    if (down) {
        ToolMode = 1;
        return;
    }
    WorkArea = QRect();
    sbMove->setEnabled(false);
    sbCopy->setEnabled(false);
    ToolMode = 0;
    Image->update();
}

void TYarnRepeatForm::WindowMouseDown(int x, int y) {
    if (WindowState == 0) {
        WorkArea = QRect();
        sbMove->setEnabled(false);
        sbCopy->setEnabled(false);
        Corner1 = QPoint(x, y);
        WindowState = 1;
        Image->update();
        return;
    }
    Corner2 = QPoint(x, y);
    Band = QRect();
    // Corners may lie beside the image at low zoom: the window keeps to it,
    // so a move or copy never reaches outside.
    WorkArea = PixelSpan(Corner1, Corner2).intersected(Picture.rect());
    sbMove->setEnabled(!WorkArea.isEmpty());
    sbCopy->setEnabled(!WorkArea.isEmpty());
    WindowState = 0;
    Image->update();
}

void TYarnRepeatForm::WindowMouseMove(int x, int y) {
    if (WindowState != 1) return;
    Band = PixelSpan(Corner1, QPoint(x, y));
    Image->update();
}

void TYarnRepeatForm::sbMoveCopyClick(QToolButton* sender, bool down) {
    EndMoveCopy();
    if (!down || WorkArea.isEmpty()) {
        ToolMode = 0;
        return;
    }
    sender->setChecked(true);
    WindowState = 0;
    ToolMode = sender == sbMove ? 2 : 3;
    MovePiece = CopyPiece(Picture, WorkArea);
    MoveBackup = Picture.copy();
}

void TYarnRepeatForm::MoveCopyMouseMove(int x, int y) {
    if (MoveBackup.isNull() || MovePiece.isNull()) return;
    Picture = MoveBackup.copy();
    DrawPiece(Picture, MovePiece, PiecePlace(Picture, MovePiece, QPoint(x, y)));
    Image->update();
}

void TYarnRepeatForm::MoveCopyMouseDown(int x, int y) {
    if (MoveBackup.isNull() || MovePiece.isNull()) return;
    Picture = MoveBackup.copy();
    undo_ = Picture.copy();
    if (ToolMode == 2) EmptyPixels(Picture, WorkArea);
    const QPoint at = PiecePlace(Picture, MovePiece, QPoint(x, y));
    DrawPiece(Picture, MovePiece, at);
    if (ToolMode == 2) {
        MoveBackup = MovePiece = QImage();
        sbMove->setChecked(false);
        ToolMode = 0;
        WorkArea = QRect(at, WorkArea.size());
    } else {
        // Copy stays on: every press stamps another copy.
        MoveBackup = Picture.copy();
    }
    Image->update();
}

void TYarnRepeatForm::Timer1Timer() {
    if (WorkArea.isEmpty()) return;
    OutlinePhase = (OutlinePhase + 1) % kOutlinePhases;
    Image->update();
}

void TYarnRepeatForm::bbOKClick() {
    // A move or copy under way is dropped, not kept.
    EndMoveCopy();
    // The rows go back turned as they came, so an unchanged repeat stays
    // exactly as it was given.
    const int half = width_ / 2;
    for (int y = 0; y < height_; ++y)
        for (int i = 0; i < width_; ++i) {
            const size_t at = size_t(y) * size_t(width_) + size_t((i + half) % width_);
            if (bits_ == 8 && block8_)
                block8_[at] = Picture.constScanLine(y)[i];
            else if (block16_)
                block16_[at] = reinterpret_cast<const uint16_t*>(Picture.constScanLine(y))[i];
        }
    accept();
}

// ---------------------------------------------------------------------------

TYarnRepeatView::TYarnRepeatView(TYarnRepeatForm* form, QWidget* parent)
    : QWidget(parent), form_(form) {
    setMouseTracking(true);
}

QPoint TYarnRepeatView::ImagePoint(const QPoint& p) const {
    return QPoint(p.x() / Zoom() + PositionX, p.y() / Zoom() + PositionY);
}

void TYarnRepeatView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QImage& picture = form_->Picture;
    if (picture.isNull()) return;
    const int z = Zoom();
    const QRect source(PositionX, PositionY, picture.width() - PositionX,
                       picture.height() - PositionY);
    p.drawImage(QRect(0, 0, source.width() * z, source.height() * z), picture, source);
    if (Grid && z >= 4) {
        p.setPen(QColor(160, 160, 160));
        for (int x = 0; x <= source.width(); ++x)
            p.drawLine(x * z, 0, x * z, source.height() * z);
        for (int y = 0; y <= source.height(); ++y)
            p.drawLine(0, y * z, source.width() * z, y * z);
    }
    const auto onView = [this, z](const QRect& r) {
        return QRect((r.left() - PositionX) * z, (r.top() - PositionY) * z, r.width() * z,
                     r.height() * z);
    };
    if (!form_->WorkArea.isEmpty())
        DrawWindowOutline(p, onView(form_->WorkArea), form_->OutlinePhase);
    if (!form_->Band.isNull()) DrawWindowBand(p, onView(form_->Band));
}

void TYarnRepeatView::mousePressEvent(QMouseEvent* e) {
    const QPoint at = ImagePoint(e->position().toPoint());
    if (form_->ToolMode == 1) {
        if (e->button() == Qt::LeftButton) form_->WindowMouseDown(at.x(), at.y());
        return;
    }
    if (form_->ToolMode >= 2) {
        form_->MoveCopyMouseDown(at.x(), at.y());
        return;
    }
    if (e->button() == Qt::MiddleButton ||
        (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier)))
        form_->Pick(at.x(), at.y());
    else if (e->button() == Qt::LeftButton)
        form_->BeginStroke(at.x(), at.y());
}

void TYarnRepeatView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = ImagePoint(e->position().toPoint());
    if (form_->ToolMode == 1)
        form_->WindowMouseMove(at.x(), at.y());
    else if (form_->ToolMode >= 2)
        form_->MoveCopyMouseMove(at.x(), at.y());
    else
        form_->PaintAt(at.x(), at.y());
}

void TYarnRepeatView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = ImagePoint(e->position().toPoint());
    form_->EndStroke(at.x(), at.y());
}
