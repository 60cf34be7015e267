/*
 * Runs the yarn designer window, in which a yarn is set up from one to four plies, rendered as a
 * strip, retouched by hand, tiled from a repeat and saved. The controls fill PlyRecords and
 * Geometry, MakeYarnInfor gathers them into DesignedYarn, and Simulation renders that into
 * PartBitmap, which RefreshViews hands to the two strip views. ImageDepth splits much of the code:
 * 8 is an indexed strip that can be made again, 16 a dyed strip in RGB555 that comes from a file.
 * ToolMode routes the mouse in the enlarged view: 0 pen, 1 window, 2 move, 3 copy. Made tells
 * whether the strip belongs to the current settings and gates saving and repeats. InitForm has to
 * run before the window is used, since it creates the ply records and the picture.
 */
#include "YarnDesign_F.h"

#include "BaseYarnDesign_F.h"
#include "CommonTexts.h"
#include "Configuration.h"
#include "ErrorCode.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "IniFile.h"
#include "MainImage.h"
#include "PlainFileName.h"
#include "Prompter.h"
#include "Random.h"
#include "Ruler.h"
#include "SpinEdit.h"
#include "Tclrutil.h"
#include "Trash.h"
#include "WindowPlace.h"
#include "YarnDesignRules.h"
#include "YarnPiece.h"
#include "YarnRepeat_F.h"
#include "YarnTable_F.h"
#include "YarnTexts.h"
#include "YarnUnit_F.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstddef>

// The one open designer. The mode code sets it, and the destructor clears it if it still points to
// the form being destroyed.
TYarnDesignForm* YarnDesignForm = nullptr;

namespace {

constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kFileMissing = 0x40000102;
constexpr ErrorCode kNameTaken = 0x80000004;
constexpr int kViewWidth = 800;
constexpr int kPartZoom = 8;
// Equals kViewWidth / kPartZoom, 800 / 8 = 100 columns. The frame in the full view has this width,
// so it marks what the enlarged view shows; the three constants have to change together.
constexpr int kPartColumns = 100;

QString SettingsPath() {
    return ModuleConfigDir + QStringLiteral("/YarnDesign.ini");
}

// A new ply starts with the same 5 for count and twist that the window's own fields start with, so
// a fresh designer shows matching numbers.
void InitPlyRecord(TYarnInfor& node) {
    node.YarnType = ytNormal;
    node.PlyCount = 1;
    node.CountValue = 5;
    node.Tpi = 5;
}

// The repeat strip: a band from the first click to the pointer.
class TRepeatBand : public QWidget {
public:
    TRepeatBand(TYarnDesignForm* form, QWidget* parent) : QWidget(parent), form_(form) {
        setFixedSize(790, 40);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A negative RepeatBandX means that no range is being picked, and the strip stays plain
        // white.
        if (form_->RepeatBandX < 0) return;
        const int first =
            form_->RepeatFirstX - form_->ScrollBar->value() + form_->RepeatFirstScroll;
        const int left = std::min(first, form_->RepeatBandX);
        const int right = std::max(form_->RepeatFirstX, form_->RepeatBandX);
        p.setPen(QColor(255, 255, 0));
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(left, 0, right - left, height() - 1);
    }
    void mousePressEvent(QMouseEvent* e) override {
        form_->RepeatImageMouseDown(int(e->position().x()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        form_->RepeatImageMouseMove(int(e->position().x()));
    }

private:
    TYarnDesignForm* form_;
};

} // namespace

// ---------------------------------------------------------------------------
// Strip views

TYarnStripView::TYarnStripView(int zoom, QWidget* parent) : QWidget(parent), Zoom(zoom) {
    // Tracking delivers moves without a pressed button. The rubber band between two clicks, the
    // floating piece of a move and the X and Y labels depend on it.
    setMouseTracking(true);
    setFixedSize(kViewWidth, kYarnStripHeight * (zoom == 1 ? 1 : 3));
}

void TYarnStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Picture is not owned: it points to a bitmap member of the form and is set by RefreshViews.
    // Until then the view only paints white.
    if (!Picture || Picture->isNull()) return;
    // One column and row more than fit, so that a cell cut by the edge is drawn too: 800 / 8 + 1 =
    // 101 columns. The source is then cut to the picture, and scrolled past its right end it has
    // no width left and nothing is drawn.
    const int columns = width() / Zoom + 1, rows = height() / Zoom + 1;
    const QRect source(PositionX, 0, std::min(columns, Picture->width() - PositionX),
                       std::min(rows, Picture->height()));
    if (source.width() <= 0) return;
    p.drawImage(QRect(0, 0, source.width() * Zoom, source.height() * Zoom), *Picture, source);
    if (Grid && Zoom > 1) {
        p.setPen(QColor(128, 128, 128));
        for (int x = 0; x <= source.width(); ++x)
            p.drawLine(x * Zoom, 0, x * Zoom, source.height() * Zoom);
        for (int y = 0; y <= source.height(); ++y)
            p.drawLine(0, y * Zoom, source.width() * Zoom, y * Zoom);
    }
    if (Zoom > 1) {
        // Turns picture cells into view pixels; only columns scroll. With PositionX 10 and Zoom 8,
        // column 12 starts at pixel (12 - 10) * 8 = 16.
        const auto onView = [this](const QRect& r) {
            return QRect((r.left() - PositionX) * Zoom, r.top() * Zoom, r.width() * Zoom,
                         r.height() * Zoom);
        };
        if (!Window.isEmpty()) DrawWindowOutline(p, onView(Window), OutlinePhase);
        if (!Band.isNull()) DrawWindowBand(p, onView(Band));
    }
    // A negative FrameLeft hides the frame. It is a picture column, and its offset is not
    // multiplied by Zoom, so the frame suits the unzoomed view. The sizes lose 1 because a drawn
    // outline reaches one pixel past the width it is given.
    if (FrameLeft >= 0) {
        // The part frame is drawn inverted so that it shows on every colour.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.drawRect(FrameLeft - PositionX, 0, kPartColumns - 1, kYarnStripHeight - 1);
    }
}

void TYarnStripView::mousePressEvent(QMouseEvent* e) {
    // The second argument tells the form's handler the kind of event: 0 for a press, 1 for a move,
    // 2 for a release.
    if (OnMouse) OnMouse(e, 0);
}
void TYarnStripView::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouse) OnMouse(e, 1);
}
void TYarnStripView::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouse) OnMouse(e, 2);
}

// ---------------------------------------------------------------------------
// The window

TYarnDesignForm::TYarnDesignForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("YarnDesignForm"));
    // Closing must not delete the form: the global pointer still refers to it, and
    // CloseYarnMakerMode deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnDesign"));
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(Texts, 24, QStringLiteral("Yarn Design")));
    ApplyFormFont(this);
    RandomSource = ProgramYarnRandom();

    // The controls scroll in a window lower or narrower than they are, on
    // a small screen.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    frame->addWidget(scroller);
    // Has no parent until setWidget gives it to the scroll area at the end of the layout work. The
    // controls below are created with the form as parent, and the layouts move them into this
    // widget.
    auto* body = new QWidget;
    auto* root = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    root->addLayout(left);
    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);

    auto* info = new QLabel(TextOr(Texts, 0, QStringLiteral("INFORMATION")), this);
    left->addWidget(info);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(TextOr(Texts, 1, QStringLiteral("Count System")), this));
    lbYarnUnit = new QLabel(QStringLiteral("Vor"), this);
    lbYarnUnit->setObjectName(QStringLiteral("lbYarnUnit"));
    unitRow->addWidget(lbYarnUnit);
    sbYarnUnit = new QToolButton(this);
    sbYarnUnit->setObjectName(QStringLiteral("sbYarnUnit"));
    sbYarnUnit->setText(QStringLiteral("..."));
    unitRow->addWidget(sbYarnUnit);
    left->addLayout(unitRow);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(new QLabel(TextOr(common, 37, QStringLiteral("Length")), this));
    seLength = new TFloatSpinEdit(this);
    seLength->setObjectName(QStringLiteral("seLength"));
    seLength->setDecimals(2);
    seLength->setRange(0, 10000);
    seLength->setValue(5);
    lengthRow->addWidget(seLength);
    lbLengthUnit = new QLabel(QStringLiteral("Cm"), this);
    lengthRow->addWidget(lbLengthUnit);
    left->addLayout(lengthRow);

    auto* gbYarn = new QGroupBox(TextOr(Texts, 3, QStringLiteral(" Yarn ")), this);
    auto* plyGrid = new QGridLayout(gbYarn);
    static const char* const rowTexts[] = {"1) Normal, 5/1", "2) None", "3) None", "4) None"};
    // Objects and names count plies from 1 while the arrays count from 0. The lambdas capture i by
    // value, because the loop variable is gone when a click arrives.
    for (int i = 0; i < 4; ++i) {
        rzchbxYarn[size_t(i)] = new QCheckBox(gbYarn);
        rzchbxYarn[size_t(i)]->setObjectName(QStringLiteral("rzchbxYarn%1").arg(i + 1));
        lbYarn[size_t(i)] = new QLabel(QString::fromLatin1(rowTexts[i]), gbYarn);
        lbYarn[size_t(i)]->setObjectName(QStringLiteral("lbYarn%1").arg(i + 1));
        lbYarn[size_t(i)]->setMinimumWidth(130);
        sbYarn[size_t(i)] = new QToolButton(gbYarn);
        sbYarn[size_t(i)]->setObjectName(QStringLiteral("sbYarn%1").arg(i + 1));
        sbYarn[size_t(i)]->setText(QStringLiteral("..."));
        plyGrid->addWidget(rzchbxYarn[size_t(i)], i, 0);
        plyGrid->addWidget(lbYarn[size_t(i)], i, 1);
        plyGrid->addWidget(sbYarn[size_t(i)], i, 2);
        connect(rzchbxYarn[size_t(i)], &QCheckBox::clicked, this,
                [this, i] { rzchbxYarnClick(rzchbxYarn[size_t(i)]); });
        connect(sbYarn[size_t(i)], &QToolButton::clicked, this, [this, i] { sbYarnClick(i + 1); });
    }
    // Ply 1 is always there.
    rzchbxYarn[0]->setChecked(true);
    // The box is shielded from clicks and keys instead of being disabled, because rzchbxYarnClick
    // counts plies only as far as the boxes are both enabled and checked.
    rzchbxYarn[0]->setAttribute(Qt::WA_TransparentForMouseEvents);
    rzchbxYarn[0]->setFocusPolicy(Qt::NoFocus);
    left->addWidget(gbYarn);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(TextOr(Texts, 4, QStringLiteral("Total Count ")), this));
    lbCount = new QLabel(QStringLiteral("5/1 "), this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    countRow->addWidget(lbCount);
    lbUnit = new QLabel(QStringLiteral("Vor"), this);
    lbUnit->setStyleSheet(QStringLiteral("color: green"));
    countRow->addWidget(lbUnit);
    seCount = new TSpinEdit(this);
    seCount->setObjectName(QStringLiteral("seCount"));
    // FileRead clamps a stored total to this same range before it sets the field; keep the two in
    // step.
    seCount->setRange(1, 2000);
    seCount->setValue(5);
    countRow->addWidget(seCount);
    left->addLayout(countRow);

    auto* gbTwist = new QGroupBox(TextOr(Texts, 5, QStringLiteral("Twist")), this);
    auto* twist = new QGridLayout(gbTwist);
    twist->addWidget(new QLabel(TextOr(Texts, 18, QStringLiteral("Method ")), gbTwist), 0, 0);
    rzrdobtnTwistS = new QRadioButton(TextOr(Texts, 25, QStringLiteral("S Dir")), gbTwist);
    rzrdobtnTwistS->setObjectName(QStringLiteral("rzrdobtnTwistS"));
    rzrdobtnTwistS->setChecked(true);
    rzrdobtnTwistZ = new QRadioButton(TextOr(Texts, 26, QStringLiteral("Z Dir")), gbTwist);
    rzrdobtnTwistZ->setObjectName(QStringLiteral("rzrdobtnTwistZ"));
    twist->addWidget(rzrdobtnTwistS, 0, 1);
    twist->addWidget(rzrdobtnTwistZ, 0, 2);
    twist->addWidget(new QLabel(TextOr(Texts, 6, QStringLiteral("TPI ")), gbTwist), 1, 0);
    seTPI = new TSpinEdit(gbTwist);
    seTPI->setObjectName(QStringLiteral("seTPI"));
    seTPI->setRange(1, 99);
    seTPI->setValue(5);
    twist->addWidget(seTPI, 1, 1);
    left->addWidget(gbTwist);

    auto* gbHair = new QGroupBox(this);
    auto* hair = new QGridLayout(gbHair);
    cbHair = new QCheckBox(TextOr(Texts, 8, QStringLiteral("HAIR EFFECT")), gbHair);
    cbHair->setObjectName(QStringLiteral("cbHair"));
    cbHair->setChecked(true);
    hair->addWidget(cbHair, 0, 0, 1, 2);
    hair->addWidget(new QLabel(TextOr(Texts, 9, QStringLiteral("Length (%) ")), gbHair), 1, 0);
    seHairLength = new TSpinEdit(gbHair);
    seHairLength->setObjectName(QStringLiteral("seHairLength"));
    seHairLength->setRange(0, 100);
    seHairLength->setValue(50);
    hair->addWidget(seHairLength, 1, 1);
    hair->addWidget(new QLabel(TextOr(Texts, 10, QStringLiteral("Density (%) ")), gbHair), 2, 0);
    seHairDensity = new TSpinEdit(gbHair);
    seHairDensity->setObjectName(QStringLiteral("seHairDensity"));
    seHairDensity->setRange(0, 100);
    seHairDensity->setValue(20);
    hair->addWidget(seHairDensity, 2, 1);
    left->addWidget(gbHair);

    MakeButton = new QPushButton(TextOr(Texts, 11, QStringLiteral("Make")), this);
    MakeButton->setObjectName(QStringLiteral("MakeButton"));
    left->addWidget(MakeButton);

    auto* gbFunction = new QGroupBox(TextOr(Texts, 12, QStringLiteral("Function")), this);
    auto* function = new QGridLayout(gbFunction);
    // The tools show what their hints say, in the program's language.
    const auto tool = [&](const char* name, const QString& caption) {
        auto* b = new QToolButton(gbFunction);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(caption);
        return b;
    };
    sbFile = tool("sbFile", TextOr(common, 36, QStringLiteral("File")));
    sbGrid = tool("sbGrid", TextOr(common, 3, QStringLiteral("Grid")));
    sbGrid->setCheckable(true);
    sbUndo = tool("sbUndo", TextOr(common, 30, QStringLiteral("Undo")));
    function->addWidget(sbFile, 0, 0);
    function->addWidget(sbGrid, 0, 1);
    function->addWidget(sbUndo, 0, 2);
    sbRepeat = tool("sbRepeat", TextOr(common, 32, QStringLiteral("Repeat")));
    // Stays off until a range has been picked and tiled, because the repeat editor works on that
    // range. Simulation turns it off again.
    sbRepeat->setEnabled(false);
    function->addWidget(sbRepeat, 0, 3);
    sbWindow = tool("sbWindow", TextOr(common, 49, "Window"));
    sbWindow->setCheckable(true);
    sbMove = tool("sbMove", TextOr(common, 64, "Move"));
    sbCopy = tool("sbCopy", TextOr(common, 63, "Copy"));
    for (QToolButton* b : {sbMove, sbCopy}) {
        b->setCheckable(true);
        b->setEnabled(false);
    }
    function->addWidget(sbWindow, 1, 2);
    function->addWidget(sbMove, 1, 3);
    function->addWidget(sbCopy, 2, 3);
    cbFancy = new QCheckBox(TextOr(Texts, 13, QStringLiteral("Fancy")), gbFunction);
    cbFancy->setObjectName(QStringLiteral("cbFancy"));
    cbFancy->setChecked(true);
    cbSuper = new QCheckBox(TextOr(Texts, 14, QStringLiteral("Super")), gbFunction);
    cbSuper->setObjectName(QStringLiteral("cbSuper"));
    cbSuper->setChecked(true);
    // Switched on by Simulation and off again by rzbtnDeleteClick.
    cbSuper->setEnabled(false);
    function->addWidget(cbFancy, 1, 0);
    function->addWidget(cbSuper, 1, 1);
    Shape = new QWidget(gbFunction);
    Shape->setObjectName(QStringLiteral("Shape"));
    Shape->setFixedSize(24, 24);
    Shape->setAutoFillBackground(true);
    function->addWidget(Shape, 2, 0);
    spPenWidth = new TSpinEdit(gbFunction);
    spPenWidth->setObjectName(QStringLiteral("spPenWidth"));
    spPenWidth->setRange(1, 5);
    spPenWidth->setValue(2);
    function->addWidget(spPenWidth, 2, 1);
    left->addWidget(gbFunction);

    auto* gbData = new QGroupBox(this);
    auto* data = new QHBoxLayout(gbData);
    rzbtnDelete = new QPushButton(TextOr(common, 22, QStringLiteral("Delete")), gbData);
    rzbtnDelete->setObjectName(QStringLiteral("rzbtnDelete"));
    auto* Label16 = new QLabel(TextOr(common, 34, QStringLiteral("Position")), gbData);
    XLabel = new QLabel(QStringLiteral("X : 100"), gbData);
    YLabel = new QLabel(QStringLiteral("Y : 100"), gbData);
    data->addWidget(rzbtnDelete);
    data->addWidget(Label16);
    data->addWidget(XLabel);
    data->addWidget(YLabel);
    left->addWidget(gbData);
    left->addStretch(1);

    const auto makeRuler = [this](const char* name, double zoom) {
        auto* ruler = new TRuler(this);
        ruler->setObjectName(QString::fromLatin1(name));
        ruler->setFixedSize(kViewWidth, 20);
        ruler->SetUnit(uCm);
        ruler->SetZoom(zoom);
        return ruler;
    };
    Ruler = makeRuler("Ruler", 1);
    right->addWidget(Ruler);
    FullImage = new TYarnStripView(1, this);
    FullImage->setObjectName(QStringLiteral("FullImage"));
    right->addWidget(FullImage);
    ScrollBar = new QScrollBar(Qt::Horizontal, this);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setFixedWidth(kViewWidth);
    ScrollBar->setEnabled(false);
    right->addWidget(ScrollBar);
    RulerZoom = makeRuler("RulerZoom", kPartZoom);
    right->addWidget(RulerZoom);
    PartImage = new TYarnStripView(kPartZoom, this);
    PartImage->setObjectName(QStringLiteral("PartImage"));
    // Replaces the threefold height the constructor set, so that the full strip height fits at
    // this zoom.
    PartImage->setFixedSize(kViewWidth, kYarnStripHeight * kPartZoom);
    right->addWidget(PartImage);
    RepeatImage = new TRepeatBand(this, this);
    RepeatImage->setObjectName(QStringLiteral("RepeatImage"));
    right->addWidget(RepeatImage);
    right->addStretch(1);
    scroller->setWidget(body);

    connect(sbYarnUnit, &QToolButton::clicked, this, &TYarnDesignForm::sbYarnUnitClick);
    // valueChanged also fires when code sets a value, so the handlers guard against their own
    // updates: seLengthChange blocks the field's signals and seCountChange looks at Updating. The
    // twist buttons use clicked, which setChecked does not emit.
    connect(seLength, &QDoubleSpinBox::valueChanged, this, [this] { seLengthChange(); });
    connect(seCount, &QSpinBox::valueChanged, this, [this] { seCountChange(); });
    connect(seTPI, &QSpinBox::valueChanged, this, [this] { ClearFancy(); });
    connect(rzrdobtnTwistS, &QRadioButton::clicked, this, [this] {
        TwistZ = 0;
        ClearFancy();
    });
    connect(rzrdobtnTwistZ, &QRadioButton::clicked, this, [this] {
        TwistZ = 1;
        ClearFancy();
    });
    connect(MakeButton, &QPushButton::clicked, this, &TYarnDesignForm::MakeButtonClick);
    connect(rzbtnDelete, &QPushButton::clicked, this, &TYarnDesignForm::rzbtnDeleteClick);
    connect(sbUndo, &QToolButton::clicked, this, &TYarnDesignForm::sbUndoClick);
    connect(sbFile, &QToolButton::clicked, this, &TYarnDesignForm::ShowFileTable);
    connect(sbRepeat, &QToolButton::clicked, this, &TYarnDesignForm::sbRepeatClick);
    connect(sbWindow, &QToolButton::clicked, this, &TYarnDesignForm::sbWindowClick);
    connect(sbMove, &QToolButton::clicked, this,
            [this](bool down) { sbMoveCopyClick(sbMove, down); });
    connect(sbCopy, &QToolButton::clicked, this,
            [this](bool down) { sbMoveCopyClick(sbCopy, down); });
    // The repeat editor is run through this member, so that a caller can put another function in
    // place of the modal exec.
    RunRepeatEditor = [](TYarnRepeatForm& editor) { return editor.exec(); };
    connect(sbGrid, &QToolButton::toggled, this, [this](bool on) {
        PartImage->Grid = on;
        PartImage->update();
    });
    // Scrolls the full view and its ruler only. The enlarged view keeps its place until the full
    // view is clicked or the views are reset.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        FullImage->PositionX = v;
        Ruler->SetStart(v);
        FullImage->update();
    });
    // The window's outline runs once a second, from the start.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TYarnDesignForm::Timer1Timer);
    Timer1->start();
    FullImage->OnMouse = [this](QMouseEvent* e, int kind) { FullImageMouse(e, kind); };
    PartImage->OnMouse = [this](QMouseEvent* e, int kind) { PartImageMouse(e, kind); };
}

TYarnDesignForm::~TYarnDesignForm() {
    // tablePlace_ is valid only while the browser stands where the designer put it. It gets its
    // own place back while this form still knows it, which requires the browser to be deleted
    // after the designer.
    if (tablePlace_.isValid()) HideFileTable();
    // The window's place is kept for the next time the mode opens, from the
    // parent's top-left corner as it is read.
    TIniFile ini(SettingsPath());
    // pos() of a tool window is in screen coordinates. With the parent's corner at (100, 50) and
    // the window at (400, 200), Left 300 and Top 150 are stored; ReadFormPlace adds the corner
    // back. A negative value is stored as 10.
    QRect g(pos(), size());
    if (const QWidget* parent = parentWidget()) g.translate(-parent->mapToGlobal(QPoint(0, 0)));
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Left"), g.left() < 0 ? 10 : g.left());
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Top"), g.top() < 0 ? 10 : g.top());
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Width"), g.width());
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Height"), g.height());
    ini.UpdateFile();
    if (YarnDesignForm == this) YarnDesignForm = nullptr;
}

void TYarnDesignForm::ReadFormPlace() {
    const TIniFile ini(SettingsPath());
    const QWidget* parent = parentWidget();
    const QRect client =
        parent ? QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()) : QRect(0, 0, 1600, 1000);
    // The window is never narrower or lower than its controls need, and its
    // default place is worked out from the width it really has, so that it
    // leaves the 210 pixels at the parent's right edge (the palette and the
    // Full View) free.
    // Where the screen has room the window is as large as its controls want,
    // so that none of them hides behind a scroll bar.
    const QSize least = minimumSizeHint();
    const auto* scroller = findChild<QScrollArea*>(QStringLiteral("Scroller"));
    const QSize wanted = scroller && scroller->widget() ? scroller->widget()->sizeHint() : least;
    // The stored size can enlarge the window beyond what the controls want but not shrink it below
    // that; only a small parent does so further down. Without stored values, a parent of 1600 by
    // 1000 and controls that fit 989 by 866, left is 1600 - 210 - 989 = 401 and top (1000 - 866) /
    // 2 = 67.
    int width = std::max(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Width"), 989),
                         std::max(least.width(), wanted.width()));
    int height = std::max(ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Height"), 866),
                          std::max(least.height(), wanted.height()));
    int left = ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Left"),
                               client.width() - 210 - width);
    int top = ini.ReadInteger(QStringLiteral("Form"), QStringLiteral("Top"),
                              (client.height() - height) / 2);
    // Gives up width when the parent is too narrow: at 1100 wide, 890 remain beside the reserved
    // 210, so the window becomes 890 wide, or its minimum if that is more, and starts at the left
    // edge. The height is treated the same way below.
    if (client.width() - 210 < width) {
        width = std::max(client.width() - 210, least.width());
        left = 0;
    }
    if (client.height() < height) {
        height = std::max(client.height(), least.height());
        top = 0;
    }
    resize(std::max(width, 200), std::max(height, 200));
    PlaceWindow(this, client.topLeft() + QPoint(std::max(left, 0), std::max(top, 0)));
}

bool TYarnDesignForm::InitForm() {
    // Puts the designer into its starting state of one new ply over a blank 8-bit strip. The
    // result is false only when the strip picture could not be created, and the caller must then
    // drop the form.
    ReadFormPlace();
    PlyCount = 1;
    LastPlyCount = 0;
    CountUnit = 0;
    if (const TMainImageForm* design = CurrentMainImageForm()) {
        // The length field starts at 5 inches, the 800-column strip;
        // UnitChanged brings it into the design window's unit.
        LengthUnit = 1;
        Dpi = design->DesignResolution() ? design->DesignResolution() : 160;
    } else {
        LengthUnit = 2;
        Dpi = 160;
    }
    // Dpi and LengthUnit have to be set before this. For a design shown in centimetres the 5
    // becomes 5 * 2.54 = 12.7, and the changed field makes seLengthChange work out
    // Geometry.StripWidth. With no design open the call returns at once and the field stays at 5
    // cm.
    UnitChanged();
    // Old records go first, because SyncPlyRecords keeps those it finds and would carry earlier
    // settings into the new yarn.
    for (auto& record : PlyRecords)
        record.reset();
    SyncPlyRecords();
    rzchbxYarnClick(nullptr);
    TwistZ = 0;
    ShowYarnInfo();
    PaletteQuads.fill(0);
    // Index 1 is the empty background of an indexed strip: blank pictures are filled with it and
    // the pen erases with it.
    PaletteQuads[1] = 0xFFFFFF;
    ImageDepth = 8;
    InitImage();
    Made = Reading = 0;
    // A CoreTop of 0 also tells Simulation that nothing has been rendered yet, so the first Make
    // has no earlier rows to keep.
    CoreTop = 0;
    CoreBottom = kYarnStripHeight;
    PenColor = 1;
    if (YarnTableForm) {
        YarnTableForm->hide();
        YarnTableForm->OnTableClosed = [this] { HideFileTable(); };
    }
    RefreshViews(true);
    return !PartBitmap.isNull();
}

void TYarnDesignForm::InitImage() {
    // Comes out as kViewWidth in either case. A strip wider than the view gets its larger picture
    // later, in DrawYarnImage or DrawScanData.
    const int width = std::max(kViewWidth, Geometry.StripWidth > kViewWidth ? 0 : kViewWidth);
    if (ImageDepth == 8) {
        PartBitmap = QImage(width, kYarnStripHeight, QImage::Format_Indexed8);
        SetPalette();
        PartBitmap.fill(1);
        PenColor = 1;
    } else {
        PartBitmap = QImage(width, kYarnStripHeight, QImage::Format_RGB555);
        PartBitmap.fill(QColor(Qt::white));
        // 0x7FFF has all fifteen colour bits set, which is white in RGB555. The sampled colours
        // start white as well, so the pen has defined values before the first pick.
        PenColor = 0x7FFF;
        recentColors_.fill(0x7FFF);
    }
    // A dyed strip comes as finished pixels, so the controls that describe how to make a yarn are
    // switched off for it.
    const bool controls = ImageDepth == 8;
    for (int i = 0; i < 4; ++i) {
        rzchbxYarn[size_t(i)]->setEnabled(controls && PlyCount + 1 >= i + 1);
        lbYarn[size_t(i)]->setEnabled(controls && PlyCount >= i + 1);
        sbYarn[size_t(i)]->setEnabled(controls && PlyCount >= i + 1);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbYarnUnit, sbYarnUnit, seLength, lbLengthUnit, lbCount,
                                         lbUnit, seCount, rzrdobtnTwistS, rzrdobtnTwistZ, seTPI,
                                         cbHair, seHairLength, seHairDensity, MakeButton, cbFancy})
        w->setEnabled(controls);
    ScrollBar->setValue(0);
    ScrollBar->setEnabled(false);
    PaintShape();
    // The snapshot and the retouched repeat belong to the old picture, whose format or width may
    // differ from the new one.
    undoHeld_ = false;
    undoImage_ = QImage();
    editedRepeat_ = QImage();
    // QImage reports a failed allocation by being null. InitForm tests the same picture afterwards
    // for its result.
    if (PartBitmap.isNull()) {
        QB_LOG(kNoMemory, "TYarnDesignForm::InitImage");
        ShowErrorMessage(kNoMemory);
    }
}

void TYarnDesignForm::SetPalette() {
    // The palette is derived again from DesignedYarn, so this has to follow changes to the yarn's
    // colours. The colour table belongs to the picture and is lost with it, which is why
    // DrawYarnImage calls this after creating a wider one.
    SetStripPalette(DesignedYarn, PaletteQuads);
    if (PartBitmap.format() == QImage::Format_Indexed8) {
        QList<QRgb> table(256);
        // The OR sets full alpha, since a quad such as 0xFFFFFF carries none and would be
        // transparent.
        for (int i = 0; i < 256; ++i)
            table[i] = 0xFF000000u | PaletteQuads[size_t(i)];
        PartBitmap.setColorTable(table);
    }
}

void TYarnDesignForm::PaintShape() {
    // In an indexed strip pens 0 and 1 erase and are shown white. A larger value is the first
    // index of a colour group, and its entry stands for the whole group.
    QPalette pal = Shape->palette();
    QColor colour = Qt::white;
    if (ImageDepth == 8 && PenColor > 1)
        colour = QColor::fromRgb(PaletteQuads[PenColor & 0xFF]);
    else if (ImageDepth == 16)
        colour = QColor::fromRgb(UnpackColor555(PenColor));
    pal.setColor(QPalette::Window, colour);
    Shape->setPalette(pal);
}

// ---------------------------------------------------------------------------
// Plies, counts and information

void TYarnDesignForm::SyncPlyRecords() {
    // Afterwards exactly the first PlyCount slots hold a record. Existing records are kept, new
    // ones get the starting values, and the settings of a ply taken away are lost: going from 3
    // plies to 2 and back gives a new third ply.
    for (int i = 0; i < 4; ++i) {
        if (i < PlyCount && !PlyRecords[size_t(i)]) {
            PlyRecords[size_t(i)] = std::make_unique<TYarnInfor>();
            InitPlyRecord(*PlyRecords[size_t(i)]);
        } else if (i >= PlyCount) {
            PlyRecords[size_t(i)].reset();
        }
    }
}

void TYarnDesignForm::rzchbxYarnClick(QCheckBox* sender) {
    // Without a sender PlyCount is taken as it stands, which is how code that has set it itself
    // brings the controls into line.
    if (sender) {
        // Counts the unbroken run of ticked boxes from the first. With three ticked, clearing the
        // second leaves a run of 1, so the third ply goes as well. The result is never below 1.
        int n = 0;
        while (n < 4 && rzchbxYarn[size_t(n)]->isEnabled() && rzchbxYarn[size_t(n)]->isChecked())
            ++n;
        PlyCount = uint8_t(std::max(n, 1));
    }
    SyncPlyRecords();
    for (int i = 1; i <= 4; ++i) {
        QCheckBox* box = rzchbxYarn[size_t(i - 1)];
        // One box past the last ply stays open, so plies are added one at a time. With PlyCount 2,
        // boxes 1 to 3 are enabled, box 4 is disabled and cleared, and only rows 1 and 2 can be
        // edited.
        box->setEnabled(PlyCount + 1 >= i);
        if (!box->isEnabled()) box->setChecked(false);
        lbYarn[size_t(i - 1)]->setEnabled(PlyCount >= i);
        sbYarn[size_t(i - 1)]->setEnabled(PlyCount >= i);
    }
    ClearFancy();
    WriteTotalCount();
    ShowYarnInfo();
    LastPlyCount = PlyCount;
}

void TYarnDesignForm::WriteTotalCount() {
    std::vector<int> counts;
    for (const auto& record : PlyRecords)
        if (record) counts.push_back(record->CountValue);
    const double total = TotalCount(counts, CountUnit);
    // Setting the field fires seCountChange. Updating stops it from spreading the truncated total
    // back over the plies and overwriting their own counts.
    Updating = 1;
    seCount->setValue(int(std::trunc(total)));
    Updating = 0;
}

void TYarnDesignForm::seCountChange() {
    if (Updating) return;
    // A total typed by the user is divided into one equal count for all plies, so differing counts
    // are lost here. The clamp keeps the result within the 16-bit field.
    const int each = PlyCountOfTotal(seCount->value(), PlyCount, CountUnit);
    for (auto& record : PlyRecords)
        if (record) record->CountValue = int16_t(std::clamp(each, 0, 32767));
    ShowYarnInfo();
}

void TYarnDesignForm::seLengthChange() {
    double field = seLength->value();
    bool corrected = false;
    // The field value goes in and comes back through the same variable, changed when the length
    // was out of bounds. At 160 dots per inch, 5 inches make 800 columns.
    Geometry.StripWidth = StripWidthOfLength(field, Dpi, LengthUnit, field, corrected);
    if (corrected) {
        // Without the blocker, writing the corrected value would enter this function again.
        const QSignalBlocker block(seLength);
        seLength->setValue(field);
    }
    // The strip on screen no longer has the chosen length, so saving and picking a repeat wait for
    // the next Make.
    Made = 0;
    ClearFancy();
}

void TYarnDesignForm::UnitChanged() {
    const TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    const uint8_t unit = design->displayUnit == uCm ? 2 : 1;
    // A design window repeats its unit when it opens or comes forward: the
    // length is converted only when the unit really changes.
    if (unit != LengthUnit) {
        // The unit, 1 for inches and 2 for centimetres, changes before the value: setValue fires
        // seLengthChange, which reads LengthUnit to turn the new number into columns.
        LengthUnit = unit;
        seLength->setValue(unit == 2 ? seLength->value() * 2.54 : seLength->value() / 2.54);
    }
    ShowRulerUnits();
    ShowYarnInfo();
}

void TYarnDesignForm::ShowRulerUnits() {
    for (TRuler* ruler : {Ruler, RulerZoom}) {
        ruler->SetUnit(LengthUnit == 2 ? uCm : uInch);
        ruler->SetDPI(Dpi);
    }
}

void TYarnDesignForm::ShowYarnInfo() {
    lbYarnUnit->setText(YarnUnitName(CountUnit));
    lbUnit->setText(YarnUnitName(CountUnit));
    lbLengthUnit->setText(LengthUnit == 2 ? QStringLiteral("Cm") : QStringLiteral("Inch"));
    std::vector<int> counts;
    // The row of a ply that was taken away keeps its last text; it is only disabled. The total
    // uses the plies in use.
    for (int i = 0; i < 4; ++i)
        if (const auto& record = PlyRecords[size_t(i)]) {
            lbYarn[size_t(i)]->setText(YarnRowText(*record, i + 1, CountUnit));
            if (i < PlyCount) counts.push_back(record->CountValue);
        }
    lbCount->setText(TotalCountText(counts, CountUnit));
}

void TYarnDesignForm::ClearFancy() {
    // A yarn being read keeps its fancy rows.
    if (!Reading) cbFancy->setChecked(false);
}

// ply counts from 1.
void TYarnDesignForm::sbYarnClick(int ply) {
    if (ply < 1 || ply > 4 || !rzchbxYarn[size_t(ply - 1)]->isChecked()) return;
    TYarnInfor* node = PlyRecords[size_t(ply - 1)].get();
    if (!node) return;
    TBaseYarnDesignForm dialog(this);
    if (const TMainImageForm* design = CurrentMainImageForm())
        dialog.SetDesignPalette(design->DesignPalette());
    // The dialog receives the record itself and not a copy, so PlyRecords must keep it alive while
    // the dialog runs.
    dialog.SetNode(node);
    dialog.SetUnits(CountUnit, LengthUnit == 1);
    if (dialog.exec() == QDialog::Accepted) {
        // The ply's count may have changed, so the total is worked out again before the labels are
        // written.
        WriteTotalCount();
        ClearFancy();
        ShowYarnInfo();
    }
}

void TYarnDesignForm::sbYarnUnitClick() {
    TYarnUnitForm dialog(this);
    dialog.SetYarnUnit(CountUnit);
    if (dialog.exec() == QDialog::Accepted) {
        CountUnit = dialog.YarnUnitChoice;
        ClearFancy();
    }
    // Runs after Cancel too. With no sender the plies stay as they are, and the total and the
    // labels are written again in CountUnit.
    rzchbxYarnClick(nullptr);
}

// ---------------------------------------------------------------------------
// Make

void TYarnDesignForm::EndPendingTools() {
    if (!Window.isNull()) {
        sbWindow->setChecked(false);
        RemoveWindow();
        EnableMoveCopy(false);
        ResetTool();
    }
    if (ToolMode == 2 || ToolMode == 3) CancelMoveCopy();
}

void TYarnDesignForm::MakeButtonClick() {
    // A dyed strip has no ply settings to make it from. For the others MakeYarnInfor must come
    // first, since Simulation reads only DesignedYarn, Geometry and the hair and fancy controls.
    if (ImageDepth != 8) return;
    EndPendingTools();
    MakeYarnInfor();
    Simulation();
}

void TYarnDesignForm::MakeYarnInfor() {
    TYarnInfor& root = DesignedYarn.Infor;
    TYarnData::FreeYarnInfor(root);
    // Two or more plies are stored as children of the root; a single ply is the root itself.
    // FileRead relies on the same layout when it fills PlyRecords.
    if (PlyCount >= 2) {
        root.Children.resize(PlyCount);
        for (int i = 0; i < PlyCount; ++i)
            if (PlyRecords[size_t(i)]) root.Children[size_t(i)].Assign(*PlyRecords[size_t(i)]);
    } else if (PlyRecords[0]) {
        root.Assign(*PlyRecords[0]);
    }
    // These lines follow the Assign above because with one ply it has just copied that ply's own
    // values into the root. The window's settings for the whole yarn take their place.
    root.PlyCount = PlyCount;
    root.TwistZ = TwistZ;
    root.Tpi = seTPI->value();
    root.Hair = cbHair->isChecked() ? 1 : 0;
    root.CountValue = int16_t(seCount->value());
    DesignedYarn.CountSystem = CountUnit;
    DesignedYarn.Dpi = int16_t(Dpi);
    DesignedYarn.StripWidth = int16_t(Geometry.StripWidth);
    // Takes DesignedYarn, so count system, resolution and width are entered before it, and the
    // thickness values below are read from Geometry after it.
    CalcThickness(DesignedYarn, PlyCount, Geometry);
    DesignedYarn.CoreThickness = int16_t(Geometry.ThicknessPx[0]);
    DesignedYarn.Thickness = Geometry.YarnThickness;
    DesignedYarn.StripHeight = kYarnStripHeight;
    DesignedYarn.Factor = kDefaultThicknessFactor;
    DesignedYarn.Dyed = 0;
    // The colours are built before Simulation calls SetPalette, which hands DesignedYarn on for
    // the strip's palette.
    DesignedYarn.BuildGradeColors();
}

void TYarnDesignForm::Simulation() {
    // A new rendering cannot be undone: the snapshot shows another yarn and may have another
    // width.
    undoHeld_ = false;
    undoImage_ = QImage();
    editedRepeat_ = QImage();
    if (PartBitmap.format() != QImage::Format_Indexed8) return;
    SetPalette();
    YarnRenderInput input;
    // Earlier rows are kept only if the box is ticked and there is a former rendering, known by a
    // CoreTop other than 0, or a file is being read.
    input.KeepFancy = cbFancy->isChecked() && (CoreTop != 0 || Reading);
    input.HairLength = seHairLength->value();
    input.HairDensity = seHairDensity->value();
    // The image shown now lends its rows outside the core to a re-make.
    const QImage earlier = PartBitmap.copy();
    // Points into the deep copy above, which has to live until the renderer returns. The width is
    // the smaller of picture and yarn, so no column outside the copy is read.
    input.Earlier = earlier.constBits();
    input.EarlierWidth = std::min<int>(earlier.width(), DesignedYarn.StripWidth);
    input.EarlierStride = int(earlier.bytesPerLine());
    input.CoreTop = CoreTop;
    input.CoreBottom = CoreBottom;
    // The leading colons select the free function; without them the member would call itself.
    const YarnRenderResult result = ::Simulation(DesignedYarn, Geometry, input, RandomSource);
    TwistSlope = result.TwistSlope;
    DrawYarnImage(result.Strip);
    RefreshViews(false);
    // The core rows of this rendering are kept for the next one, which receives them as the core
    // of the earlier picture.
    CoreTop = result.CoreTop;
    CoreBottom = result.CoreBottom;
    sbRepeat->setEnabled(false);
    cbSuper->setEnabled(true);
    Made = 1;
}

void TYarnDesignForm::DrawYarnImage(const YarnStrip& strip) {
    // Only a strip wider than the view needs a new picture and scrolling: 2000 columns give a
    // scroll range of 0 to 1200. A narrower one is drawn into the present picture.
    if (strip.Width > kViewWidth) {
        PartBitmap = QImage(strip.Width, kYarnStripHeight, QImage::Format_Indexed8);
        SetPalette();
        ScrollBar->setEnabled(true);
        ScrollBar->setRange(0, strip.Width - kViewWidth);
    } else {
        ScrollBar->setValue(0);
        ScrollBar->setEnabled(false);
    }
    // Clears to the background first, so that columns to the right of a short strip hold nothing
    // from the last one. Rows are copied singly because QImage pads each to a multiple of four
    // bytes.
    PartBitmap.fill(1);
    const int columns = std::min(strip.Width, PartBitmap.width());
    for (int y = 0; y < kYarnStripHeight; ++y)
        std::copy_n(strip.Row(y), columns, PartBitmap.scanLine(y));
}

// ---------------------------------------------------------------------------
// Undo and Delete

void TYarnDesignForm::SaveUndo() {
    // To be called before the picture is changed. There is one level of undo, and each call
    // replaces the last snapshot. The retouched repeat goes too, since it was cut from the strip
    // of the former snapshot.
    undoImage_ = PartBitmap.copy();
    undoHeld_ = true;
    editedRepeat_ = QImage();
}

void TYarnDesignForm::sbUndoClick() {
    // A floating piece is taken off first, or the swap would store a picture with the piece half
    // way.
    if (ToolMode == 2 || ToolMode == 3) CancelMoveCopy();
    if (!undoHeld_) return;
    // A second undo takes the change back again.
    std::swap(undoImage_, PartBitmap);
    editedRepeat_ = QImage();
    sbUndo->setToolTip(sbUndo->toolTip() == TextOr(Texts, 19, QStringLiteral("Redo"))
                           ? TextOr(CommonTable(), 30, QStringLiteral("Undo"))
                           : TextOr(Texts, 19, QStringLiteral("Redo")));
    RefreshViews(false);
}

void TYarnDesignForm::rzbtnDeleteClick() {
    EndPendingTools();
    // The depth changes before InitImage, which picks the picture format and enables the make
    // controls by it. The width is cut to the view to match the blank picture.
    ImageDepth = 8;
    Geometry.StripWidth = std::min(Geometry.StripWidth, kViewWidth);
    InitImage();
    PlyCount = 1;
    rzchbxYarnClick(nullptr);
    Made = 0;
    cbSuper->setEnabled(false);
    RefreshViews(true);
}

// ---------------------------------------------------------------------------
// Views and the pen

void TYarnDesignForm::RefreshViews(bool reset) {
    // The two bitmaps share their pixels until one is written. Pen dabs change only PartBitmap, so
    // the full view shows them when this runs at the end of the stroke.
    FullBitmap = PartBitmap;
    if (reset) {
        PartOffset = 0;
        PartImage->PositionX = 0;
        FullImage->PositionX = 0;
        if (ScrollBar->isEnabled()) ScrollBar->setValue(0);
    }
    FullImage->Picture = &FullBitmap;
    PartImage->Picture = &PartBitmap;
    FullImage->FrameLeft = PartOffset;
    ShowRulerUnits();
    Ruler->SetStart(FullImage->PositionX);
    RulerZoom->SetStart(PartOffset);
    FullImage->update();
    PartImage->update();
}

void TYarnDesignForm::SetPartPosition(int x) {
    // Centres the frame on the pointer and keeps it inside the picture. Clicking at 300 unscrolled
    // gives 300 - 50 = 250, so columns 250 to 349 are enlarged; in an 800-column strip the offset
    // stops at 700.
    PartOffset = std::clamp(FullImage->PositionX + x - kPartColumns / 2, 0,
                            std::max(0, FullBitmap.width() - kPartColumns));
    FullImage->FrameLeft = PartOffset;
    PartImage->PositionX = PartOffset;
    RulerZoom->SetStart(PartOffset);
    FullImage->update();
    PartImage->update();
}

void TYarnDesignForm::FullImageMouse(QMouseEvent* e, int kind) {
    const int x = int(e->position().x());
    // A press moves the frame at once and starts a drag. Moves count only until the release,
    // because tracking sends them without a button as well.
    if (kind == 0) {
        SetPartPosition(x);
        dragging_ = true;
    } else if (dragging_) {
        SetPartPosition(x);
        if (kind == 2) dragging_ = false;
    }
}

void TYarnDesignForm::PartImageMouse(QMouseEvent* e, int kind) {
    const QPoint p = e->position().toPoint();
    // Columns count from 0 and rows from 1. With no scrolling, the pixel (100, 20) is column 100 /
    // 8 = 12 and row 20 / 8 + 1 = 3.
    const int c = p.x() / kPartZoom + PartImage->PositionX;
    const int r = p.y() / kPartZoom + 1;
    if (ToolMode == 1) {
        if (kind == 0 && e->button() == Qt::LeftButton) WindowMouseDown(c, r);
        if (kind == 1) WindowMouseMove(c, r);
        return;
    }
    // Move and copy take over the mouse completely, so the pen and the colour pick wait until the
    // tool ends.
    if (ToolMode == 2 || ToolMode == 3) {
        if (kind == 0) MoveCopyMouseDown(c, r);
        if (kind == 1) MoveCopyMouseMove(c, r);
        return;
    }
    if (kind == 0) {
        const bool pick = e->button() == Qt::MiddleButton ||
                          (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier));
        if (pick) {
            ColourPick(c, r);
        } else if (e->button() == Qt::LeftButton) {
            partDragging_ = true;
            const int w = spPenWidth->value();
            // The reach of the pen to both sides of the pointer. PenDab truncates the ends, so at
            // column 10 a width of 1 covers column 10 and a width of 2 has a reach of 1 each way
            // and covers 9 and 10.
            penBefore_ = w == 1 ? 0 : w * 0.5;
            penAfter_ = w == 1 ? 1 : w - penBefore_;
            // Taken once at the press and not at each dab, so that a whole stroke is undone in one
            // step.
            SaveUndo();
            PenDab(c, r);
        }
    } else if (kind == 1) {
        if (partDragging_) PenDab(c, r);
        XLabel->setText(QStringLiteral("X: %1").arg(c));
        YLabel->setText(QStringLiteral("Y: %1").arg(r));
    } else if (partDragging_) {
        PenDab(c, r);
        RefreshViews(false);
        partDragging_ = false;
    }
}

void TYarnDesignForm::ColourPick(int c, int r) {
    // Rows arrive counted from 1, while picture lines count from 0. A click beside the picture
    // changes nothing.
    const int y = r - 1;
    if (c < 0 || c >= PartBitmap.width() || y < 0 || y >= PartBitmap.height()) return;
    const auto pixelAt = [this](int x, int yy) -> uint16_t {
        if (ImageDepth == 8) return PartBitmap.constScanLine(yy)[x];
        return reinterpret_cast<const uint16_t*>(PartBitmap.constScanLine(yy))[x];
    };
    const uint16_t v = pixelAt(c, y);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Samples the 3 by 3 cells around the pointer for the dyed pen. A cell outside the
            // picture takes the value of the middle one, so all nine entries are valid at the
            // edges too.
            const int x = c + i - 1, yy = r + j - 2;
            const bool inside =
                x >= 0 && x < PartBitmap.width() && yy >= 0 && yy < PartBitmap.height();
            recentColors_[size_t(3 * j + i)] = inside ? pixelAt(x, yy) : v;
        }
    // Indexed colours above 1 lie in groups of seven starting at 2, and the pen keeps the start of
    // its group: picking 12 gives 2 + 7 * (10 / 7) = 9. PenDab then varies within the group. In
    // RGB555 the mask removes the top bit, which is no colour.
    if (ImageDepth == 8)
        PenColor = v > 1 ? uint16_t(2 + 7 * ((v - 2) / 7)) : v;
    else
        PenColor = v & 0x7FFF;
    PaintShape();
}

void TYarnDesignForm::PenDab(int c, int r) {
    // The ranges are half open and cut to the picture, so a dab at the border paints only the part
    // inside.
    const int x0 = std::max(0, int(std::trunc(c - penBefore_)));
    const int x1 = std::min(PartBitmap.width(), int(std::trunc(c + penAfter_)));
    const int y0 = std::max(0, int(std::trunc(r - penBefore_)));
    const int y1 = std::min(PartBitmap.height(), int(std::trunc(r + penAfter_)));
    // Keeps counting from one dab to the next, so the colour sequence goes on instead of
    // restarting. Steps of 2 through nine entries reach all of them, as 2 and 9 share no factor.
    static uint32_t sampleCounter = 0;
    // The order in which the sampled cells are used: round the edge of the 3 by 3 square and then
    // the middle. With a random part of 0, the counters 0, 2 and 4 take cells 0, 2 and 8.
    static constexpr int kRound[9] = {0, 1, 2, 5, 8, 7, 6, 3, 4};
    for (int y = y0; y < y1; ++y) {
        if (ImageDepth == 8) {
            uint8_t* row = PartBitmap.scanLine(y);
            for (int x = x0; x < x1; ++x)
                row[x] = PenColor <= 1 ? 1 : uint8_t(PenColor + RandomSource(7));
        } else {
            auto* row = reinterpret_cast<uint16_t*>(PartBitmap.scanLine(y));
            for (int x = x0; x < x1; ++x) {
                row[x] =
                    recentColors_[size_t(kRound[(sampleCounter + uint32_t(RandomSource(2))) % 9])] &
                    0x7FFF;
                sampleCounter += 2;
            }
        }
    }
    PartImage->update();
}

// ---------------------------------------------------------------------------
// Window, move and copy

void TYarnDesignForm::RemoveWindow() {
    // The window is held twice, here for the tools and in PartImage for drawing; both have to
    // change together.
    Window = QRect();
    PartImage->Window = Window;
    PartImage->update();
}

void TYarnDesignForm::EnableMoveCopy(bool enabled) {
    sbMove->setEnabled(enabled);
    sbCopy->setEnabled(enabled);
}

void TYarnDesignForm::ResetTool() {
    // Ends the tool and the rubber band but leaves a finished window alone. sbMoveCopyClick relies
    // on that, since it resets the tool and then uses the window.
    ToolMode = 0;
    WindowState = 0;
    Band = QRect();
    PartImage->Band = Band;
    PartImage->update();
}

void TYarnDesignForm::CancelMoveCopy() {
    // Puts back the picture without the floating piece. Copies already stamped remain, because
    // each stamp renews the backup.
    if (!MoveBackup.isNull()) PartBitmap = MoveBackup;
    MoveBackup = QImage();
    PartImage->update();
    sbMove->setChecked(false);
    sbCopy->setChecked(false);
    ToolMode = 0;
}

void TYarnDesignForm::sbWindowClick(bool down) {
    if (ToolMode == 2 || ToolMode == 3) CancelMoveCopy();
    if (down) {
        ToolMode = 1;
        return;
    }
    RemoveWindow();
    EnableMoveCopy(false);
    ResetTool();
}

namespace {
// The picture pixels from one cell to another, both included (rows of the
// cells counted from 1).
QRect CellSpan(QPoint a, QPoint b) {
    return PixelSpan(a, b).translated(0, -1);
}
} // namespace

void TYarnDesignForm::WindowMouseDown(int c, int r) {
    // A window takes two clicks. The first drops the old window and sets a corner, WindowState 1
    // lets the band follow the pointer, and the second click closes the rectangle.
    if (WindowState == 0) {
        RemoveWindow();
        WindowCorner1 = QPoint(c, r);
        WindowState = 1;
        return;
    }
    Band = QRect();
    PartImage->Band = Band;
    WindowCorner2 = QPoint(c, r);
    // Both corner cells are inside; the window keeps to the picture.
    Window = CellSpan(WindowCorner1, WindowCorner2).intersected(PartBitmap.rect());
    PartImage->Window = Window;
    // A window entirely outside the picture is empty after the cut, and Move and Copy then stay
    // disabled.
    EnableMoveCopy(!Window.isEmpty());
    WindowState = 0;
    PartImage->update();
}

void TYarnDesignForm::Timer1Timer() {
    // Without a window there is no outline to animate, so the view is spared the repaint.
    if (Window.isEmpty()) return;
    PartImage->OutlinePhase = (PartImage->OutlinePhase + 1) % kOutlinePhases;
    PartImage->update();
}

void TYarnDesignForm::WindowMouseMove(int c, int r) {
    if (WindowState != 1) return;
    WindowCorner2 = QPoint(c, r);
    Band = CellSpan(WindowCorner1, WindowCorner2);
    PartImage->Band = Band;
    PartImage->update();
}

void TYarnDesignForm::sbMoveCopyClick(QToolButton* sender, bool down) {
    // Also covers changing from Move to Copy: the piece still floating is removed and both buttons
    // are released, which is why the sender is checked again below.
    if (ToolMode == 2 || ToolMode == 3) CancelMoveCopy();
    if (!down || Window.isEmpty()) {
        sender->setChecked(false);
        ToolMode = 0;
        return;
    }
    ResetTool();
    sender->setChecked(true);
    ToolMode = sender == sbMove ? 2 : 3;
    // The piece is cut out once, here. MoveBackup holds the picture without the piece, and each
    // pointer step is drawn over a copy of it.
    MovePiece = CopyPiece(PartBitmap, Window);
    MoveBackup = PartBitmap.copy();
}

void TYarnDesignForm::MoveCopyMouseMove(int c, int r) {
    if (MoveBackup.isNull() || MovePiece.isNull()) return;
    // Starting from the backup each time keeps the piece from leaving a trail of its earlier
    // places.
    PartBitmap = MoveBackup.copy();
    DrawPiece(PartBitmap, MovePiece, PiecePlace(PartBitmap, MovePiece, QPoint(c, r)));
    PartImage->update();
}

void TYarnDesignForm::MoveCopyMouseDown(int c, int r) {
    if (MoveBackup.isNull() || MovePiece.isNull()) return;
    // The floating piece is taken off before SaveUndo, so that undo returns to the picture as it
    // was before the move.
    PartBitmap = MoveBackup.copy();
    SaveUndo();
    // The source is emptied before the piece is drawn. The other way round, a move by less than
    // the window's size would erase part of the piece just placed.
    if (ToolMode == 2) EmptyPixels(PartBitmap, Window);
    const QPoint at = PiecePlace(PartBitmap, MovePiece, QPoint(c, r));
    DrawPiece(PartBitmap, MovePiece, at);
    // A move ends with the first press: the null backup stops the handlers, and the window follows
    // the piece so that it can be moved again.
    if (ToolMode == 2) {
        sbMove->setChecked(false);
        ToolMode = 0;
        MoveBackup = QImage();
        Window = QRect(at, MovePiece.size());
        PartImage->Window = Window;
    } else {
        // Copy stays on: every press stamps another copy.
        MoveBackup = PartBitmap.copy();
    }
    RefreshViews(false);
}

// ---------------------------------------------------------------------------
// Repeats

void TYarnDesignForm::RepeatImageMouseDown(int x) {
    if (!Made) return;
    // The range takes two clicks. The first is remembered together with the scroll position of
    // that moment, so that it can be turned into a picture column later.
    if (RepeatPicking == 0) {
        RepeatPicking = 1;
        RepeatFirstX = x;
        RepeatFirstScroll = FullImage->PositionX;
        RepeatBandX = x;
        RepeatImage->update();
        return;
    }
    RepeatPicking = 0;
    RepeatBandX = -1;
    RepeatImage->update();
    // View positions plus scrolling give picture columns, with the end not included. Clicks at 120
    // and 200 in an unscrolled view give columns 120 to 199, a repeat of 80.
    RepeatStart = std::min(RepeatFirstX, x) + RepeatFirstScroll;
    // The range ends inside the picture, whatever the pointer did.
    RepeatEnd = std::min(std::max(RepeatFirstX, x) + FullImage->PositionX, PartBitmap.width());
    RepeatStart = std::max(RepeatStart, 0);
    if (RepeatEnd <= RepeatStart) return;
    // Has to come before the tiling: sbRepeatClick later cuts the untouched repeat out of this
    // snapshot, and the Super option hands it to the tiling.
    SaveUndo();
    TileRepeat(RepeatBlock(PartBitmap));
    sbRepeat->setEnabled(true);
}

void TYarnDesignForm::RepeatImageMouseMove(int x) {
    if (RepeatPicking != 1) return;
    RepeatBandX = x;
    RepeatImage->update();
}

QImage TYarnDesignForm::RepeatBlock(const QImage& from) const {
    QImage block = from.copy(RepeatStart, 0, RepeatEnd - RepeatStart, kYarnStripHeight);
    if (block.format() == QImage::Format_Indexed8) block.setColorTable(from.colorTable());
    return block;
}

void TYarnDesignForm::TileRepeat(const QImage& block) {
    if (block.isNull() || block.width() <= 0) return;
    // The smaller of the yarn's and the picture's width, so the tiling ends inside the picture and
    // leaves blank columns right of a short yarn alone.
    const int width = std::min<int>(Geometry.StripWidth, PartBitmap.width());
    // The repeat's rows as one packed block.
    if (ImageDepth == 8) {
        // QImage pads its rows, for example 81 bytes to 84, while the tiling takes the repeat
        // without gaps; hence the copy row by row.
        std::vector<uint8_t> repeat(size_t(block.width()) * kYarnStripHeight);
        for (int y = 0; y < kYarnStripHeight; ++y)
            std::copy_n(block.constScanLine(y), block.width(),
                        repeat.begin() + std::ptrdiff_t(y) * block.width());
        // Super needs the strip from before the tiling, so it applies only while an undo snapshot
        // is held. Otherwise a null pointer and a stride of 0 are passed.
        const bool super = cbSuper->isChecked() && undoHeld_ && !undoImage_.isNull();
        const QImage snapshot = super ? undoImage_.copy() : QImage();
        RepeatYarnImage8(PartBitmap.bits(), int(PartBitmap.bytesPerLine()), width, repeat.data(),
                         block.width(), super ? snapshot.constBits() : nullptr,
                         super ? int(snapshot.bytesPerLine()) : 0, DesignedYarn.CoreThickness);
    } else {
        std::vector<uint16_t> repeat(size_t(block.width()) * kYarnStripHeight);
        for (int y = 0; y < kYarnStripHeight; ++y)
            std::copy_n(reinterpret_cast<const uint16_t*>(block.constScanLine(y)), block.width(),
                        repeat.begin() + std::ptrdiff_t(y) * block.width());
        // This variant counts its stride in 16-bit pixels, half the bytes per line.
        RepeatYarnImage15(reinterpret_cast<uint16_t*>(PartBitmap.bits()),
                          int(PartBitmap.bytesPerLine() / 2), width, repeat.data(), block.width());
    }
    RefreshViews(false);
}

void TYarnDesignForm::sbRepeatClick() {
    if (!undoHeld_ || undoImage_.isNull()) {
        constexpr ErrorCode kNoSnapshot = 0x80000001;
        QB_LOG(kNoSnapshot, "TYarnDesignForm::sbRepeatClick");
        ShowErrorMessage(kNoSnapshot);
        return;
    }
    // The range was measured on the strip and has to lie inside the snapshot, since the block is
    // cut from there.
    if (RepeatEnd <= RepeatStart || RepeatEnd > undoImage_.width()) return;
    // The snapshot holds the strip from before the range was tiled; a repeat
    // already retouched here comes back as it was left, not as it was then.
    QImage block = editedRepeat_.isNull() ? RepeatBlock(undoImage_) : editedRepeat_.copy();
    TYarnRepeatForm editor(this);
    const int w = block.width();
    bool loaded;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> words;
    if (ImageDepth == 8) {
        bytes.resize(size_t(w) * kYarnStripHeight);
        for (int y = 0; y < kYarnStripHeight; ++y)
            std::copy_n(block.constScanLine(y), w, bytes.begin() + std::ptrdiff_t(y) * w);
        // The editor is given the buffer itself, and the edited pixels are read from the same
        // buffer after OK. After Cancel they are dropped and the strip stays as it was.
        loaded = editor.SetImage8(bytes.data(), w, kYarnStripHeight, PaletteQuads);
    } else {
        words.resize(size_t(w) * kYarnStripHeight);
        for (int y = 0; y < kYarnStripHeight; ++y)
            std::copy_n(reinterpret_cast<const uint16_t*>(block.constScanLine(y)), w,
                        words.begin() + std::ptrdiff_t(y) * w);
        loaded = editor.SetImage16(words.data(), w, kYarnStripHeight);
    }
    if (!loaded) {
        QB_LOG(kNoMemory, "TYarnDesignForm::sbRepeatClick");
        ShowErrorMessage(kNoMemory);
        return;
    }
    editor.RandomSource = RandomSource;
    if (RunRepeatEditor(editor) != QDialog::Accepted) return;
    for (int y = 0; y < kYarnStripHeight; ++y) {
        if (ImageDepth == 8)
            std::copy_n(bytes.begin() + std::ptrdiff_t(y) * w, w, block.scanLine(y));
        else
            std::copy_n(words.begin() + std::ptrdiff_t(y) * w, w,
                        reinterpret_cast<uint16_t*>(block.scanLine(y)));
    }
    // No SaveUndo here: the snapshot must go on showing the strip from before the first tiling,
    // and SaveUndo would also discard the repeat kept on the next line.
    TileRepeat(block);
    editedRepeat_ = block;
}

// ---------------------------------------------------------------------------
// Files

QString TYarnDesignForm::FileFolder() const {
    // Follows the browser into the folder it shows; the general yarn folder serves when there is
    // no browser.
    if (YarnTableForm) return YarnTableForm->Folder();
    return YarnDir;
}

void TYarnDesignForm::FileRead(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        QB_LOG(kFileMissing, "TYarnDesignForm::FileRead");
        ShowErrorMessage(kFileMissing);
        return;
    }
    // While this is set, ClearFancy does nothing, although the fields below fire their change
    // handlers. Every way out after this point has to clear it again.
    Reading = 1;
    // The file is read aside: a failed read leaves the designer's yarn whole.
    TYarnData read;
    if (const ErrorCode status = read.LoadFromFile(path)) {
        ShowErrorMessage(status);
        Reading = 0;
        return;
    }
    DesignedYarn = std::move(read);
    CountUnit = DesignedYarn.CountSystem;
    // Set before the length field, because seLengthChange converts with it. A file without a
    // usable resolution counts as 160: 800 columns are then shown as 5 inches or 12.7 cm.
    Dpi = DesignedYarn.Dpi > 0 ? uint16_t(DesignedYarn.Dpi) : uint16_t(160);
    const double width = std::max<int>(DesignedYarn.StripWidth, 1);
    seLength->setValue(LengthUnit == 2 ? width * 2.54 / Dpi : width / Dpi);
    // Replaces the width that seLengthChange has just derived from the field's two decimals. At
    // 160, 801 columns show as 5.01 inches, which would come back as about 801.6.
    Geometry.StripWidth = ClampStripWidth(DesignedYarn.StripWidth);
    const TYarnInfor& root = DesignedYarn.Infor;
    PlyCount = uint8_t(std::clamp<int>(root.PlyCount, 1, 4));
    // A file may announce more plies than it holds. With 3 announced and 1 present PlyCount
    // becomes 1, and the loop below then reads the root instead of a missing child.
    if (root.PlyCount >= 2 && int(root.Children.size()) < PlyCount)
        PlyCount = uint8_t(std::max<int>(1, int(root.Children.size())));
    for (auto& record : PlyRecords)
        record.reset();
    for (int i = 0; i < PlyCount; ++i) {
        PlyRecords[size_t(i)] = std::make_unique<TYarnInfor>();
        PlyRecords[size_t(i)]->Assign(PlyCount >= 2 ? root.Children[size_t(i)] : root);
    }
    for (int i = 1; i < 4; ++i)
        rzchbxYarn[size_t(i)]->setChecked(i < PlyCount);
    // No sender, so the ply count from the file stands and is not counted from the boxes.
    rzchbxYarnClick(nullptr);
    // The call above has put the computed total into the field. The file's own total replaces it,
    // and Updating keeps it from being divided among the plies.
    Updating = 1;
    seCount->setValue(std::clamp<int>(root.CountValue, 1, 2000));
    Updating = 0;
    TwistZ = root.TwistZ ? 1 : 0;
    (TwistZ ? rzrdobtnTwistZ : rzrdobtnTwistS)->setChecked(true);
    seTPI->setValue(std::clamp(int(std::lround(root.Tpi)), 1, 99));
    cbHair->setChecked(root.Hair != 0);
    // A dyed yarn is shown from its stored pixels, while others are rendered anew from their
    // settings. The depth is set before InitImage in both branches, and Made before ShowFileTable,
    // which enables the save buttons by it.
    if (DesignedYarn.Dyed) {
        ImageDepth = 16;
        InitImage();
        DrawScanData();
        Made = 1;
        ShowFileTable();
    } else {
        ImageDepth = 8;
        InitImage();
        // Fills Geometry for the renderer. MakeYarnInfor is not needed here, because DesignedYarn
        // already comes complete from the file.
        CalcThickness(DesignedYarn, PlyCount, Geometry);
        Simulation();
    }
    // The stored pixels are needed no longer: YarnSave builds them again from PartBitmap.
    DesignedYarn.Pixels.clear();
    DesignedYarn.StripHeight = kYarnStripHeight;
    ShowYarnInfo();
    Reading = 0;
}

void TYarnDesignForm::DrawScanData() {
    const int w = DesignedYarn.StripWidth, h = DesignedYarn.StripHeight;
    // With a missing size or too few pixel bytes the strip stays blank, and nothing is read past
    // the end of the data.
    if (w <= 0 || h <= 0 || int64_t(DesignedYarn.Pixels.size()) < DesignedYarn.PixelBytes()) return;
    if (w > kViewWidth) {
        PartBitmap = QImage(w, kYarnStripHeight, QImage::Format_RGB555);
        PartBitmap.fill(QColor(Qt::white));
        ScrollBar->setEnabled(true);
        ScrollBar->setRange(0, w - kViewWidth);
    }
    const int top = StripRowOfStored(h), first = StoredRowShown(h);
    // Limited by what is stored below the first row shown and by the room left in the strip, so
    // both indices stay in range.
    const int rows = std::min(h - first, kYarnStripHeight - top);
    const int columns = std::min(w, PartBitmap.width());
    for (int i = 0; i < rows; ++i) {
        auto* row = reinterpret_cast<uint16_t*>(PartBitmap.scanLine(top + i));
        const uint8_t* from = DesignedYarn.Pixels.data() + size_t(first + i) * size_t(w) * 2;
        for (int x = 0; x < columns; ++x) {
            // Pixels are stored in two bytes, the low one first: 0x1F and 0x7C give 0x7C1F. Empty
            // pixels are skipped and leave the white background.
            const uint16_t v = uint16_t(from[2 * x] | from[2 * x + 1] << 8);
            if (!(v & kEmptyDyedPixel)) row[x] = v;
        }
    }
    RefreshViews(true);
}

void TYarnDesignForm::YarnSave(const QString& fileName) {
    // The width written must not exceed the picture, since the pixels are taken from it.
    // DesignedYarn keeps the adjusted sizes after saving.
    const int w = std::min<int>(DesignedYarn.StripWidth, PartBitmap.width());
    const int h = std::clamp<int>(DesignedYarn.StripHeight, 1, kYarnStripHeight);
    DesignedYarn.StripWidth = int16_t(w);
    DesignedYarn.StripHeight = int16_t(h);
    if (ImageDepth == 16)
        DesignedYarn.Pixels =
            StoredPixelsOfDyedStrip(reinterpret_cast<const uint16_t*>(PartBitmap.constBits()),
                                    int(PartBitmap.bytesPerLine() / 2), w, h);
    else
        DesignedYarn.Pixels =
            StoredPixelsOfStrip(PartBitmap.constBits(), int(PartBitmap.bytesPerLine()), w, h);
    const ErrorCode status = DesignedYarn.SaveToFile(fileName);
    // Dropped whether or not the file was written, as the pixels are held only for the time of
    // saving.
    DesignedYarn.Pixels.clear();
    if (status) {
        QB_LOG(kNoMemory, "TYarnDesignForm::YarnSave");
        ShowErrorMessage(kNoMemory);
        return;
    }
    if (YarnTableForm) YarnTableForm->RefreshFiles();
}

void TYarnDesignForm::OverwriteYarn(const QString& path) {
    // Writes only over a file that still exists; new names go through SaveAs.
    if (QFileInfo(path).isFile()) YarnSave(path);
}

void TYarnDesignForm::SaveAs() {
    const TStringTable& common = CommonTable();
    QString answer = QStringLiteral("Noname.yan");
    if (!CurrentPrompter().InputQuery(TextOr(common, 75, QStringLiteral("Yarn")),
                                      TextOr(common, 21, QStringLiteral("Save As")), answer))
        return;
    // A name that would leave the folder is refused as every window does.
    if (!IsPlainFileName(answer)) {
        RefuseFileName(answer);
        return;
    }
    // The extension comes before the existence test, so that the name tested is the one that will
    // be written.
    const QString name = AddYanExtension(answer);
    const QString path = FileFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) {
        ShowErrorMessage(kNameTaken);
        return;
    }
    YarnSave(path);
}

void TYarnDesignForm::DeleteYarnFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return;
    // The language file's text loses its trailing space: the name goes on
    // a line of its own.
    const QString question =
        TextOr(Texts, 23, QStringLiteral("Move this yarn file to the trash?")).trimmed() +
        QLatin1Char('\n') + info.fileName();
    if (MessageDlg(question, mtWarning, mbOK | mbCancel) != mrOk) return;
    // Deleted yarns go to the desktop trash, from where they can come back.
    if (TrashOrDeleteForGood(path) == TDeleteOutcome::Failed) {
        QB_LOG(0x40000103, "TYarnDesignForm::DeleteYarnFile");
        ShowErrorMessage(0x40000103);
    }
    if (YarnTableForm) YarnTableForm->RefreshFiles();
}

void TYarnDesignForm::RenameYarnFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return;
    const TStringTable& common = CommonTable();
    QString answer = info.fileName();
    if (!CurrentPrompter().InputQuery(TextOr(common, 75, QStringLiteral("Yarn")),
                                      TextOr(common, 23, QStringLiteral("Rename")), answer))
        return;
    if (!IsPlainFileName(answer)) {
        RefuseFileName(answer);
        return;
    }
    const QString name = AddYanExtension(answer);
    // The browser's list is searched as well as the disk. Confirming the old name unchanged counts
    // as taken too, and the file stays as it is.
    bool listed = false;
    if (YarnTableForm)
        for (const QString& file : YarnTableForm->FileNames())
            listed = listed || file == name;
    const QString target = info.dir().filePath(name);
    // Nothing is renamed over a file that is there, listed or not.
    if (listed || QFileInfo::exists(target)) {
        ShowErrorMessage(kNameTaken);
        return;
    }
    QFile::rename(path, target);
    if (YarnTableForm) YarnTableForm->RefreshFiles();
}

void TYarnDesignForm::NewFolder() {
    const TStringTable& common = CommonTable();
    QString answer;
    if (!CurrentPrompter().InputQuery(TextOr(common, 75, QStringLiteral("Yarn")),
                                      TextOr(common, 77, QStringLiteral("New Folder")), answer))
        return;
    // One folder inside the browser's folder; a typed path reaches no further.
    const QString name = QFileInfo(answer.replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.isEmpty() || name == QStringLiteral("..") || name == QStringLiteral(".")) return;
    QDir(FileFolder()).mkdir(name);
}

void TYarnDesignForm::ShowFileTable() {
    if (!YarnTableForm) return;
    YarnTableForm->SetEditMode(true);
    // Remembered only while the browser is hidden. A second call would otherwise record the place
    // this function gave it, and its own place would be lost.
    if (!YarnTableForm->isVisible()) tablePlace_ = YarnTableForm->geometry();
    YarnTableForm->show();
    // The browser stands beside the designer rather than over its left edge
    // when giving up that much width leaves it what it needs.
    // Where the screen leaves no such room it stands in the designer's
    // lower right corner, over the yarn picture, keeping the controls and
    // the repeat strip in sight.
    const QRect table = YarnTableForm->frameGeometry();
    const QRect designer = frameGeometry();
    if (table.intersects(designer)) {
        // The client width at which the browser's frame ends at the designer's left edge. With the
        // designer at 400, the browser at 100 and 16 pixels of frame, that is 400 - 100 - 16 =
        // 284.
        const int width = designer.left() - table.left() - (table.width() - YarnTableForm->width());
        if (table.left() < designer.left() && width >= YarnTableForm->minimumSizeHint().width())
            YarnTableForm->resize(width, YarnTableForm->height());
        else
            PlaceWindow(YarnTableForm, designer.bottomRight() - QPoint(table.width(), table.height()) +
                                           QPoint(1, 1));
    }
    YarnTableForm->raise();
    // Without a made yarn there is nothing to save, so both buttons follow Made each time the
    // browser is shown.
    YarnTableForm->rztbSave->setEnabled(Made != 0);
    YarnTableForm->rztbSaveAs->setEnabled(Made != 0);
}

void TYarnDesignForm::HideFileTable() {
    if (!YarnTableForm) return;
    YarnTableForm->hide();
    // An invalid tablePlace_ means the browser was not moved. Clearing it afterwards tells the
    // destructor that nothing is left to restore.
    if (tablePlace_.isValid()) YarnTableForm->setGeometry(tablePlace_);
    tablePlace_ = QRect();
}

// ---------------------------------------------------------------------------

void TYarnDesignForm::closeEvent(QCloseEvent* event) {
    // The close can be refused, and the mode then stays open. Otherwise the form is only hidden,
    // and OnLeaveMode asks the owner to end the mode.
    if (!ModeWindowMayClose(this, parentWidget(), event)) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the designer closes its whole mode.
    if (OnLeaveMode) OnLeaveMode();
}

void TYarnDesignForm::keyPressEvent(QKeyEvent* event) {
    // Enter works like the Make button. It is consumed for a dyed strip too, where there is
    // nothing to make.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (ImageDepth == 8) MakeButtonClick();
        return;
    }
    QWidget::keyPressEvent(event);
}
