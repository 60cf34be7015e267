/*
 * Builds and runs the print dialog: the user picks a size and a page kind, may preview the page
 * and drag it about, and then saves it to a file or closes the dialog so that the caller prints. A
 * choice ends up in PrintKind, which the size and header handlers keep in step with the radio
 * buttons and which the composing code reads. Page counts come from CountPages, or from
 * RefreshPreview for repeats, and must be current before DrawPreview and PaintPreview turn the
 * composed bitmap into the picture shown. Choosing a size, a free header or a printer therefore
 * counts again, and the preview is closed when its counts go stale. The design is looked up anew
 * by each handler that needs it, and may be null.
 */
#include "Printer_F.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "PageSave.h"
#include "Plan.h"
#include "PrintBitmap.h"
#include "PrintCommand.h"
#include "PrintLayout.h"
#include "Printers.h"
#include "Prompter.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "StringTable.h"
#include "WorkArea.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Panel1 is 316 wide and the preview layout has a margin of 2 on both sides, which makes 320.
constexpr int kPreviewPanelWidth = 320;

// Builds a titled box of radio buttons whose group ids are the item positions, so checkedId() is
// the index the handlers work with. The group belongs to the box and comes back through the
// reference. The list needs at least one item, because button 0 is ticked at the end.
QGroupBox* RadioGroup(const QString& caption, const QStringList& items, QButtonGroup*& group,
                      QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        layout->addWidget(button);
        group->addButton(button, i);
    }
    group->button(0)->setChecked(true);
    return box;
}

// Ticking from code does not emit idClicked, so no click handler runs and the caller must set
// PrintKind itself. An index without a button changes nothing.
void SetItemIndex(QButtonGroup* group, int index) {
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

TMainImageForm* Design() {
    return CurrentMainImageForm();
}

QString DirectoryIniPath() {
    return ModuleConfigDir + QStringLiteral("/Directory.ini");
}

} // namespace

// Output to PDF counts as a printer too. The constructor switches the shared printer to PDF when
// none is installed, so this must be asked after that switch.
bool TPrintForm::PrinterAvailable() {
    return IsPrinterInstalled() || Printer().outputFormat() == QPrinter::PdfFormat;
}

// Reads the printable area in device pixels together with the printer's resolution. A zero or
// negative width or resolution marks the page as not installed, which sends PrinterPageAt and
// DivideAsPrinted to their A4 measures and keeps them from dividing by zero.
TPrinterPage TPrintForm::CurrentPrinterPage() {
    TPrinterPage page;
    if (!PrinterAvailable()) return page;
    QPrinter& printer = Printer();
    page.installed = true;
    page.printableWidth = printer.width();
    page.printableHeight = printer.height();
    page.xDpi = printer.logicalDpiX();
    page.yDpi = printer.logicalDpiY();
    if (page.printableWidth <= 0 || page.xDpi <= 0 || page.yDpi <= 0) page.installed = false;
    return page;
}

// The order matters: the string table is loaded before BuildControls reads captions from it, the
// output format is settled before anything asks PrinterAvailable, and CountPages comes after
// BuildControls because it sets up the page box and position buttons.
TPrintForm::TPrintForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    StringTable.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("Printer"));
    ApplyFormFont(this);
    setWindowTitle(StringTable.GetString(0));
    // Without a printer the pages go to a PDF file beside the design, named
    // when the page is printed (PrintCurrentDesign): the printer itself
    // keeps no file name that a later print could write into.
    if (!IsPrinterInstalled()) Printer().setOutputFormat(QPrinter::PdfFormat);
    BuildControls();
    UpdatePrinterLine();
    PrintBtn->setEnabled(PrinterAvailable());
    CountPages();
    FreePosition = false;
    View->setEnabled(false);
    PrintKind = pkImage;
    // The index 0 to 2 stored by done() the last time a print dialog closed.
    cbMethod->setCurrentIndex(StatusSettings::PrinterMethod());
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::BuildControls() {
    const TStringTable& common = CommonTable();
    auto* top = new QHBoxLayout(this);
    // The dialog follows the size its layout asks for, so it grows and shrinks by itself when
    // SetPreviewShown shows or hides the right-hand panel.
    top->setSizeConstraint(QLayout::SetFixedSize);
    rzpnlMain = new QFrame(this);
    rzpnlPreview = new QFrame(this);
    rzpnlPreview->setFixedWidth(kPreviewPanelWidth);
    top->addWidget(rzpnlMain);
    top->addWidget(rzpnlPreview);

    auto* main = new QGridLayout(rzpnlMain);
    lbPrinter = new QLabel(rzpnlMain);
    // A long PDF name must not widen the dialog and move its buttons: the
    // line takes the width the other controls give it and shortens the name
    // in its middle; the whole line is its tool tip.
    lbPrinter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter sees the label's resize events and shortens the text again for the new width.
    lbPrinter->installEventFilter(this);
    main->addWidget(lbPrinter, 0, 0, 1, 3);
    cbMethod = new QComboBox(rzpnlMain);
    for (int i = 1; i <= 3; ++i)
        cbMethod->addItem(common.GetString(88) + QStringLiteral(" - ") + QString::number(i));
    main->addWidget(cbMethod, 1, 0);
    Label1 = new QLabel(common.GetString(17), rzpnlMain);
    main->addWidget(Label1, 1, 1);
    spPage = new TSpinEdit(rzpnlMain);
    spPage->setRange(1, 100);
    spPage->setValue(1);
    main->addWidget(spPage, 1, 2);
    cbHigh = new QCheckBox(StringTable.GetString(6), rzpnlMain);
    cbHigh->setChecked(true);
    main->addWidget(cbHigh, 2, 0);
    View = new QCheckBox(StringTable.GetString(12), rzpnlMain);
    main->addWidget(View, 2, 1, 1, 2);

    // The ids 0, 1 and 2 stand for A4, Free and One Repeat; SizeIndex() returns them and the rest
    // of the form compares against these numbers, so the order of the items must stay.
    rgSize = RadioGroup(common.GetString(31),
                        {StringTable.GetString(1), StringTable.GetString(2),
                         CommonText(103, QStringLiteral("One Repeat"))},
                        rgSizeItems, rzpnlMain);
    main->addWidget(rgSize, 3, 0);
    const QString pd = StringTable.GetString(4);
    // The order is tied to the PrintKind values: rgHeaderClick takes the id of an item here as the
    // kind itself, and the id plus 5 for the free headers below.
    rgA4Header = RadioGroup(StringTable.GetString(3),
                            {StringTable.GetString(8), StringTable.GetString(9), StringTable.GetString(5),
                             pd + QStringLiteral(" A"), pd + QStringLiteral(" B"), pd + QStringLiteral(" C")},
                            rgA4HeaderItems, rzpnlMain);
    rgFreeHeader = RadioGroup(StringTable.GetString(3), {StringTable.GetString(8), StringTable.GetString(9)},
                              rgFreeHeaderItems, rzpnlMain);
    gbRepeat = new QGroupBox(StringTable.GetString(10), rzpnlMain);
    auto* repeat = new QHBoxLayout(gbRepeat);
    spRow = new TSpinEdit(gbRepeat);
    spCol = new TSpinEdit(gbRepeat);
    for (QSpinBox* s : {spRow, spCol}) {
        s->setRange(1, 99);
        s->setValue(1);
    }
    repeat->addWidget(spRow);
    repeat->addWidget(new QLabel(QStringLiteral("X"), gbRepeat));
    repeat->addWidget(spCol);
    // The three share one place; the size decides which shows.
    auto* place = new QVBoxLayout;
    place->addWidget(rgA4Header);
    place->addWidget(rgFreeHeader);
    place->addWidget(gbRepeat);
    place->addStretch();
    main->addLayout(place, 3, 1, 1, 2);
    // Matches the size ticked at the start, item 0, which shows the A4 headers.
    rgFreeHeader->hide();
    gbRepeat->hide();

    PrinterSetupBtn = new QPushButton(common.GetString(18), rzpnlMain);
    SaveBtn = new QPushButton(StringTable.GetString(7), rzpnlMain);
    PrintBtn = new QPushButton(common.GetString(27), rzpnlMain);
    CancelBtn = new QPushButton(common.GetString(8), rzpnlMain);
    PrintBtn->setDefault(true);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {PrinterSetupBtn, SaveBtn, PrintBtn, CancelBtn})
        buttons->addWidget(b);
    main->addLayout(buttons, 4, 0, 1, 3);
    // With the preview shown the panel is taller: the controls stay on top.
    main->setRowStretch(5, 1);

    // ---- preview panel
    auto* preview = new QVBoxLayout(rzpnlPreview);
    preview->setContentsMargins(2, 2, 2, 2);
    auto* positions = new QGridLayout;
    // Row by row from left top to right bottom, so i / 3 is the row and i % 3 the column.
    // PRPositionClick relies on the same order when it turns a ticked position back into
    // coordinates.
    static const char* const kNames[9] = {"LT", "MT", "RT", "LM", "MM", "RM", "LB", "MB", "RB"};
    auto* positionGroup = new QButtonGroup(rzpnlPreview);
    for (int i = 0; i < 9; ++i) {
        Positions[size_t(i)] = new QRadioButton(QString::fromLatin1(kNames[i]), rzpnlPreview);
        Positions[size_t(i)]->setObjectName(QString::fromLatin1(kNames[i]));
        positions->addWidget(Positions[size_t(i)], i / 3, i % 3);
        positionGroup->addButton(Positions[size_t(i)], i);
    }
    Positions[0]->setChecked(true);
    preview->addLayout(positions);
    auto* pageRow = new QHBoxLayout;
    UpDown1 = new TSpinEdit(rzpnlPreview);
    // CountPages and RefreshPreview raise the maximum. A maximum of 1 also tells DragStart that
    // there is a single page, which may be dragged.
    UpDown1->setRange(1, 1);
    RPageNUM = new QLabel(QStringLiteral("1/1"), rzpnlPreview);
    cbCurrentPage = new QCheckBox(StringTable.GetString(16), rzpnlPreview);
    Allparts = new QToolButton(rzpnlPreview);
    Allparts->setText(StringTable.GetString(13));
    Allparts->setToolTip(StringTable.GetString(15));
    for (QWidget* w : std::initializer_list<QWidget*>{UpDown1, RPageNUM, cbCurrentPage, Allparts})
        pageRow->addWidget(w);
    preview->addLayout(pageRow);
    Panel1 = new QFrame(rzpnlPreview);
    Panel1->setFixedSize(316, 308);
    Panel1->setFrameShape(QFrame::Box);
    Panel = new QFrame(Panel1);
    // Centred in Panel1: (316 - 214) / 2 is 51 and (308 - 305) / 2 is 1. DrawPreview turns the
    // panel on its side for a wide page and centres it again.
    Panel->setGeometry(51, 1, 214, 305);
    Panel->setStyleSheet(QStringLiteral("background: white"));
    ViewImage = new QLabel(Panel);
    ViewImage->setGeometry(0, 0, 0, 0);
    ViewImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->addWidget(Panel1);
    rzpnlPreview->hide();
    // The picture and the paper around it both pass their mouse events to eventFilter, so a drag
    // can start on either.
    ViewImage->installEventFilter(this);
    Panel->installEventFilter(this);

    // The groups and check boxes are connected by their click signals, which code that ticks a
    // button does not raise. The spin boxes below use valueChanged, which code does raise, so
    // setting them can start a redraw.
    connect(rgSizeItems, &QButtonGroup::idClicked, this, [this](int) { rgSizeClick(); });
    connect(rgA4HeaderItems, &QButtonGroup::idClicked, this, [this](int i) { rgHeaderClick(i, false); });
    connect(rgFreeHeaderItems, &QButtonGroup::idClicked, this, [this](int i) { rgHeaderClick(i, true); });
    connect(PrinterSetupBtn, &QPushButton::clicked, this, &TPrintForm::PrinterSetupBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TPrintForm::SaveBtnClick);
    // Nothing is printed here: the dialog closes as accepted and the caller reads the choices from
    // it.
    connect(PrintBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(View, &QCheckBox::clicked, this, &TPrintForm::ViewClick);
    connect(Allparts, &QToolButton::clicked, this, &TPrintForm::AllpartsClick);
    connect(positionGroup, &QButtonGroup::idClicked, this, [this](int) { PRPositionClick(); });
    connect(UpDown1, &QSpinBox::valueChanged, this, &TPrintForm::UpDown1Changed);
    connect(spRow, &QSpinBox::valueChanged, this, &TPrintForm::spChange);
    connect(spCol, &QSpinBox::valueChanged, this, &TPrintForm::spChange);
}

int TPrintForm::SizeIndex() const {
    return rgSizeItems->checkedId();
}

int TPrintForm::A4HeaderIndex() const {
    return rgA4HeaderItems->checkedId();
}

// Gives 1 to 9 in the order of the position buttons, or 0 when none is ticked, as after a drag.
int TPrintForm::TickedPosition() const {
    for (size_t i = 0; i < Positions.size(); ++i)
        if (Positions[i]->isChecked()) return int(i) + 1;
    return 0;
}

// A ticked position wins over a dragged one. A dragged position is given in ten-thousandths of the
// preview panel, cut to whole numbers: a picture at x = 50 in a panel 214 wide gives 2336. It is
// handed out once, since FreePosition is cleared; a second call with nothing ticked returns 0 with
// x and y at 0.
int TPrintForm::TakePrintPosition(double& x, double& y) {
    x = y = 0;
    const int ticked = TickedPosition();
    if (ticked != 0 || !FreePosition) return ticked;
    const int w = std::max(1, Panel->width()), h = std::max(1, Panel->height());
    x = double(ViewImage->x() * 10000 / w);
    y = double(ViewImage->y() * 10000 / h);
    FreePosition = false;
    return ppFree;
}

// The file picked for this design comes first, then a file name the printer itself holds, and last
// the default path made from the design and the page kind. The result is empty only if all of
// these give nothing, for example without a design and without a printer file.
QString TPrintForm::PdfTarget() const {
    const TMainImageForm* design = Design();
    QString file = design ? ChosenDesignPdf(*design) : QString();
    if (file.isEmpty()) file = Printer().outputFileName();
    if (file.isEmpty() && design) file = DesignPdfPath(*design, PrintKind);
    return file;
}

// A file picked for the design is shown as the target even when a real printer is there. The full
// text is kept in the tool tip, where ElidePrinterLine takes it from, so the tool tip must be set
// first.
void TPrintForm::UpdatePrinterLine() {
    QString name = QStringLiteral("Not Available");
    const TMainImageForm* design = Design();
    const bool chosen = design && !ChosenDesignPdf(*design).isEmpty();
    if (!PrintsToPdf() && !chosen)
        name = Printer().printerName();
    else if (PrinterAvailable() || chosen)
        name = QStringLiteral("PDF (") + PdfTarget() + QLatin1Char(')');
    lbPrinter->setToolTip(CommonTable().GetString(87) + QStringLiteral(" : ") + name);
    ElidePrinterLine();
}

// Shortens from the full text in the tool tip and not from the label, so a label that becomes
// wider shows more of the name again.
void TPrintForm::ElidePrinterLine() {
    lbPrinter->setText(lbPrinter->fontMetrics().elidedText(lbPrinter->toolTip(), Qt::ElideMiddle,
                                                           lbPrinter->contentsRect().width()));
}

// The button's own state is part of the test, so showing the dialog can switch Print off but does
// not switch on a button that was disabled before.
void TPrintForm::showEvent(QShowEvent* event) {
    PrintBtn->setEnabled(DesignReady && PrinterAvailable() && PrintBtn->isEnabled());
    QDialog::showEvent(event);
}

// Accepting and rejecting both end here, so the chosen method is remembered after Cancel as well.
void TPrintForm::done(int result) {
    StatusSettings::WritePrinterMethod(cbMethod->currentIndex());
    QDialog::done(result);
}

void TPrintForm::SetPreviewShown(bool shown) {
    rzpnlPreview->setVisible(shown);
}

// Each size shows its own box in the shared place, puts the header back to the first item and sets
// PrintKind to match, because ticking from code raises no click. The preview is closed in all
// cases, as its picture belongs to the size before.
void TPrintForm::rgSizeClick() {
    const bool printer = PrinterAvailable();
    switch (SizeIndex()) {
    case 0:
        rgA4Header->show();
        rgFreeHeader->hide();
        gbRepeat->hide();
        SetItemIndex(rgA4HeaderItems, 0);
        PrintKind = pkImage;
        SaveBtn->setEnabled(true);
        View->setChecked(false);
        // An A4 page has no preview, so the box is cleared and locked.
        View->setEnabled(false);
        PrintBtn->setEnabled(printer);
        SetPreviewShown(false);
        break;
    case 1:
        rgFreeHeader->show();
        rgA4Header->hide();
        gbRepeat->hide();
        SetItemIndex(rgFreeHeaderItems, 0);
        PrintKind = pkFree;
        // SaveBtnClick has no case for the free kinds, so saving is off for this size.
        SaveBtn->setEnabled(false);
        PrintBtn->setEnabled(printer);
        View->setEnabled(printer);
        View->setChecked(false);
        SetPreviewShown(false);
        break;
    default: {
        gbRepeat->show();
        rgA4Header->hide();
        rgFreeHeader->hide();
        const TMainImageForm* design = Design();
        // A plan in the old format cannot give a repeat: the user is told, PrintKind stays as it
        // was, and Save and Print are off until another size is chosen.
        if (design && design->PlanIsOldFormat()) {
            ShowMessageBox(StringTable.GetString(11), QString(), MB_OK);
            SaveBtn->setEnabled(false);
            PrintBtn->setEnabled(false);
        } else {
            PrintKind = pkRepeat;
            SaveBtn->setEnabled(true);
        }
        View->setChecked(false);
        View->setEnabled(printer);
        SetPreviewShown(false);
        break;
    }
    }
    // The Free size counts the pages of its own page.
    CountPages();
    // The PDF written without a printer is named after the page kind.
    UpdatePrinterLine();
}

// Item 5 of the A4 headers and item 0 of the free headers both give 5, which is pkFree, so
// freeHeader has to tell them apart. The A4 one is sheet C, and its kind becomes pkProductDataC
// after its editor returns. Free item 1 gives 6, the page with header.
void TPrintForm::rgHeaderClick(int item, bool freeHeader) {
    PrintKind = freeHeader ? item + 5 : item;
    TFramePlugIns& plugIns = FramePlugIns();
    const auto cannotCreate = [] {
        WriteErrorLog(0x40000010, "Printer_F", "TPrintForm::rgHeaderClick", __LINE__);
        ShowErrorMessage(0x40000010);
    };
    if (PrintKind == pkProductDataA) {
        if (!plugIns.ProductDataDialogA) return cannotCreate();
        TProductDataAResult result;
        plugIns.ProductDataDialogA(this, result);
        // The dialog's totals and texts are copied into ProductDataA, because SaveBtnClick hands
        // that record to the composer later, when result is gone.
        ProductDataA.warpTotalWidth = result.WarpWidth;
        ProductDataA.weftTotalWidth = result.WeftWidth;
        ProductDataA.warpTotalThreads = result.WarpThreads;
        ProductDataA.weftTotalThreads = result.WeftThreads;
        const QString texts[6] = {result.ReedWidthText, result.WeftDensityText, result.WarpCountText,
                                  result.LengthText,    result.WeightText,      result.TotalWeightText};
        for (int i = 0; i < 6; ++i) ProductDataA.texts[i] = texts[i];
    } else if (PrintKind == pkProductDataB) {
        if (!plugIns.ProductDataDialogB) return cannotCreate();
        plugIns.ProductDataDialogB(this);
    } else if (PrintKind == pkFree && freeHeader) {
        View->setEnabled(PrinterAvailable());
    } else if (PrintKind == pkFree) {
        // The sheet C editor; the C page is printed once it has been shown.
        if (!plugIns.ProductDataEditor) return cannotCreate();
        plugIns.ProductDataEditor(this);
        PrintKind = pkProductDataC;
    } else if (PrintKind == pkFreeHeader) {
        // The page with header is offered without a preview, so one left open from the plain free
        // page is closed.
        View->setChecked(false);
        View->setEnabled(false);
        SetPreviewShown(false);
    }
    // The two free pages are composed differently and can divide into different numbers of pages;
    // an A4 header has no effect on the count.
    if (freeHeader) CountPages();
    UpdatePrinterLine();
}

void TPrintForm::PrinterSetupBtnClick() {
    if (View->isEnabled() && View->isChecked()) {
        // Unticking from code raises no click, so ViewClick is called by hand to hide the preview.
        // The setup may change the page size the picture was drawn for.
        View->setChecked(false);
        ViewClick();
    }
    // When RunPrinterSetup is set, it takes the place of the dialog, and no file is stored for the
    // design here.
    if (RunPrinterSetup) {
        RunPrinterSetup();
    } else {
        // A file picked there is this design's, not every later print's.
        const TMainImageForm* design = Design();
        const QString ownPdf = design
                                   ? TPdfWithoutPrinter::PathFor(DesignPdfTitle(*design, PrintKind),
                                                                 design->designFolder)
                                   : QString();
        // The file is stored when there is a design and the dialog gave back a pick; otherwise the
        // earlier choice for the design stays.
        if (const auto picked = RunPrinterSetupDialog(this, PdfTarget(), ownPdf); design && picked)
            SetChosenDesignPdf(*design, *picked);
    }
    UpdatePrinterLine();
    CountPages();
}

// ---------------------------------------------------------------- preview

QSize TPrintForm::PrinterPageAt(int32_t dpi) const {
    const TPrinterPage page = CurrentPrinterPage();
    if (!page.installed)
        return QSize(int(210.0 / 25.4 * dpi), int(297.0 / 25.4 * dpi));
    return QSize(int(double(page.printableWidth) * dpi / page.xDpi),
                 int(double(page.printableHeight) * dpi / page.yDpi));
}

namespace {

// The size of the design that the free layouts print.
QSize DesignExtent(const TMainImageForm& design) {
    const TMorvatBitmap* body = design.canvasBitmap;
    if (!body) return QSize();
    if (design.workArea && design.workArea->Mask && !design.workArea->Bounds.isEmpty())
        return design.workArea->Bounds.size();
    return QSize(body->Width, body->Height);
}

// A design without a resolution of its own counts as 160, so callers can divide and scale by the
// result.
int CanvasDpi(const TMainImageForm& design) {
    return design.canvasInfo.DPI > 0 ? design.canvasInfo.DPI : 160;
}

} // namespace

// Fills layout with the same division the print uses. With a printer it passes printer pixels and
// the printer's resolution; without one it passes the A4 page already converted to dpi, so page
// and picture share one resolution.
bool TPrintForm::DivideAsPrinted(QSize picture, int32_t dpi, TPrintPageLayout& layout) const {
    const TPrinterPage printer = CurrentPrinterPage();
    const QSize page = PrinterPageAt(dpi);
    return printer.installed
               ? layout.Compute(picture.width(), picture.height(), printer.printableWidth,
                                printer.printableHeight, printer.xDpi, printer.yDpi, dpi, true)
               : layout.Compute(picture.width(), picture.height(), page.width(), page.height(), dpi,
                                dpi, dpi, true);
}

// Counts how many printer pages the design covers and sets the page box, positions and Allparts to
// match. Without a design, or with an empty size, it returns early and leaves the earlier counts
// in place.
void TPrintForm::CountPages() {
    const TMainImageForm* design = Design();
    if (!design) return;
    const int32_t dpi = CanvasDpi(*design);
    const QSize page = PrinterPageAt(dpi);
    const QSize extent = DesignExtent(*design);
    if (extent.isEmpty() || page.isEmpty()) return;
    // Division rounded up: on a page 1322 wide, a design of 1322 gives 1 page and one of 1323
    // gives 2.
    PagesAcross = (extent.width() - 1) / page.width() + 1;
    PagesDown = (extent.height() - 1) / page.height() + 1;
    // The Free size prints the strips beside the design (and the legend
    // below it), divided as the print divides it.
    FreePage = QSize();
    TMorvatBitmap free;
    TPrintPageLayout layout;
    if (SizeIndex() == 1 && ComposeFreeSource(free) &&
        DivideAsPrinted(QSize(free.Width, free.Height), dpi, layout)) {
        PagesAcross = int32_t(layout.Columns);
        PagesDown = int32_t(layout.Rows);
        FreePage = QSize(int(layout.PageWidth), int(layout.PageHeight));
    }
    // If the current page lies above the new maximum, the box lowers its value and thereby runs
    // UpDown1Changed, which already needs the counts set above.
    UpDown1->setMaximum(PagesAcross * PagesDown);
    if (View->isChecked()) {
        View->setChecked(false);
        SetPreviewShown(false);
    }
    // A place on the sheet has a meaning for a single page alone, and the view of all parts for
    // several.
    const bool several = PagesAcross > 1 || PagesDown > 1;
    for (QRadioButton* b : Positions)
        b->setEnabled(!several);
    Allparts->setEnabled(several);
}

void TPrintForm::ViewClick() {
    if (!PrinterAvailable()) return;
    RefreshPreview();
}

// Starts the preview afresh: one page at a time, page 1, picture at the left top. For a repeat it
// also counts the pages, since these depend on the row and column boxes and not on CountPages.
void TPrintForm::RefreshPreview() {
    AllParts = false;
    Allparts->setText(StringTable.GetString(13));
    cbCurrentPage->setEnabled(true);
    {
        // Without the blocker the change of value would run UpDown1Changed and draw with the old
        // counts.
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(1);
    }
    PageRow = PageColumn = 0;
    ViewImage->move(0, 0);
    Positions[0]->setChecked(true);
    const int size = SizeIndex();
    if (size == 0) {
        SetPreviewShown(View->isChecked());
        return;
    }
    const TMainImageForm* design = Design();
    int total = PagesAcross * PagesDown;
    if (size == 2 && design && design->plan) {
        int32_t w = 0, h = 0;
        design->plan->GetRepeatSize(spRow->value(), spCol->value(), false, w, h);
        // Counted as the print divides the page: no last page of a sliver.
        TPrintPageLayout layout;
        // The repeat is divided at a fixed 160 dpi. If that fails, it counts as one page and
        // RepeatPage stays empty, so PreviewPage takes the printer page instead.
        const bool divided = DivideAsPrinted(QSize(w, h), 160, layout);
        // At least 1, because UpDown1Changed divides by the number of pages across.
        RepeatPagesAcross = divided ? int(std::max<int64_t>(1, layout.Columns)) : 1;
        RepeatPagesDown = divided ? int(std::max<int64_t>(1, layout.Rows)) : 1;
        RepeatPage = divided ? QSize(int(layout.PageWidth), int(layout.PageHeight)) : QSize();
        total = RepeatPagesAcross * RepeatPagesDown;
    }
    UpDown1->setEnabled(true);
    UpDown1->setMaximum(total);
    RPageNUM->setText(QStringLiteral("%1/%2").arg(UpDown1->value()).arg(total));
    for (QRadioButton* b : Positions)
        b->setEnabled(total <= 1);
    Allparts->setEnabled(total > 1);
    DrawPreview();
}

// Gives the whole picture to be previewed, undivided, in its own pixels; DrawPreview and
// PaintPreview cut it into pages.
bool TPrintForm::PreviewSource(TMorvatBitmap& source) {
    TMainImageForm* design = Design();
    if (!design || !design->canvasBitmap) return false;
    if (SizeIndex() == 2) {
        TPageComposer composer(*design, CurrentPrinterPage());
        return composer.ComposeRepeatPage(source, spRow->value(), spCol->value());
    }
    if (SizeIndex() == 1) return ComposeFreeSource(source);
    const TMorvatBitmap& body = *design->canvasBitmap;
    QRect area(0, 0, body.Width, body.Height);
    if (design->workArea && design->workArea->Mask && !design->workArea->Bounds.isEmpty()) {
        const QRect b = design->workArea->Bounds;
        // The bounds count rows from the top, while a bottom-up bitmap stores the last row first.
        // With a height of 1000, bounds from row 100 and 200 high start at stored row 1000 - 100 -
        // 200 = 700.
        area = body.BottomUp ? QRect(b.left(), body.Height - b.top() - b.height(), b.width(), b.height()) : b;
    }
    if (!CreatePage(source, area.width(), area.height())) return false;
    CopyPiece(source, 0, 0, body, area.left(), area.top(), area.width(), area.height());
    return true;
}

// The page in pixels of the composed picture. The size found by dividing the page as printed is
// preferred, because it can differ from the plain printer page; the latter serves when no division
// succeeded.
QSize TPrintForm::PreviewPage() const {
    if (SizeIndex() == 1 && !FreePage.isEmpty()) return FreePage;
    if (SizeIndex() == 2 && !RepeatPage.isEmpty()) return RepeatPage;
    const TMainImageForm* design = Design();
    return design ? PrinterPageAt(CanvasDpi(*design)) : QSize();
}

bool TPrintForm::ComposeFreeSource(TMorvatBitmap& page) {
    TMainImageForm* design = Design();
    if (!design || !design->canvasBitmap) return false;
    TPageComposer composer(*design, CurrentPrinterPage());
    return PrintKind == pkFreeHeader ? composer.ComposeFreeHeaderPage(page)
                                     : composer.ComposeFreePage(page);
}

// Sizes the paper and the picture label for the current page and has PaintPreview fill it. On
// failure it shows a message, unticks View and hides the panel, so the box does not claim a
// preview that is not there.
bool TPrintForm::DrawPreview() {
    TMainImageForm* design = Design();
    const auto fail = [this] {
        ShowMessageBox(MessageTable().GetString(150), QString(), MB_OK);
        View->setChecked(false);
        SetPreviewShown(false);
        return false;
    };
    if (!design) return fail();
    const QSize page = PreviewPage();
    if (page.isEmpty()) return fail();
    // A wide page lies on its side. The preview page size is kept beside the panel size because
    // PaintPreview and AllpartsClick build their cells from it; a square page leaves both as they
    // were.
    if (page.width() > page.height()) {
        Panel->resize(305, 214);
        PreviewPageWidth = 305;
        PreviewPageHeight = 214;
    } else if (page.width() < page.height()) {
        Panel->resize(214, 305);
        PreviewPageWidth = 214;
        PreviewPageHeight = 305;
    }
    Panel->move((Panel1->width() - Panel->width()) / 2, (Panel1->height() - Panel->height()) / 2);
    TMorvatBitmap source;
    if (!PreviewSource(source)) return fail();
    // What is left of the picture from the current page on. A picture 3000 wide on pages of 1322
    // leaves 3000 - 2 * 1322 = 356 for column 2, counted from 0.
    int64_t rw = source.Width - int64_t(PageColumn) * page.width();
    int64_t rh = source.Height - int64_t(PageRow) * page.height();
    const bool repeat = SizeIndex() == 2;
    if (!repeat) {
        rw = std::min<int64_t>(rw, page.width());
        rh = std::min<int64_t>(rh, page.height());
    }
    // With View unticked the panel is hidden, which counts as success and brings no message.
    if (!View->isChecked()) {
        SetPreviewShown(false);
        ViewImage->clear();
        return true;
    }
    SetPreviewShown(true);
    // The rest scaled to the paper: 356 of 1322 on a panel 214 wide gives 57. The lower limit of 0
    // covers a page that lies past the end of the picture.
    ViewImage->resize(int(std::max<int64_t>(0, Panel->width() * rw / page.width())),
                      int(std::max<int64_t>(0, Panel->height() * rh / page.height())));
    const int across = repeat ? RepeatPagesAcross : PagesAcross;
    const int down = repeat ? RepeatPagesDown : PagesDown;
    PaintPreview(source, across, down);
    return true;
}

// Draws the whole picture once at preview scale on a strip of page cells and then shows either one
// cell or all of them reduced. With 3000 on pages of 1322 the picture is 485 wide on a strip of 3
// * 214 = 642, and column 2 starts at 428, which leaves the 57 that DrawPreview gave the label.
void TPrintForm::PaintPreview(const TMorvatBitmap& source, int across, int down) {
    const QSize page = PreviewPage();
    const int sw = int(int64_t(Panel->width()) * source.Width / page.width());
    const int sh = int(int64_t(Panel->height()) * source.Height / page.height());
    // One strip of page cells at preview scale; a page change copies a cell.
    QImage strip(across * PreviewPageWidth, down * PreviewPageHeight, QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        QImage picture = source.Image();
        // QImage has its first row at the top, so a bottom-up picture is turned over before it is
        // drawn.
        if (source.BottomUp) picture = picture.mirrored(false, true);
        p.drawImage(QRect(0, 0, sw, sh), picture);
    }
    if (AllParts) {
        const int s = std::max(1, AllPartsScale);
        // Both directions shrink by the same number, the larger of the two page counts, so the
        // whole strip fits the paper: 3 pages across and 1 down become 214 by 101 on an upright
        // page.
        viewPicture_ = strip.scaled(PreviewPageWidth * across / s, PreviewPageHeight * down / s);
        ViewImage->resize(viewPicture_.size().boundedTo(Panel->size()));
        QPainter p(&viewPicture_);
        p.setPen(Qt::black);
        const int pw = PageRect.right(), ph = PageRect.bottom();
        p.drawLine(0, 0, 0, ph * down / s - 1);
        // A line at the right edge of each page. The 1 taken off keeps the last line inside the
        // picture, whose last column is its width less 1.
        for (int k = 1; k <= across; ++k)
            p.drawLine(pw * k / s - 1, 0, pw * k / s - 1, ph * down / s - 1);
        p.drawLine(0, 0, pw * across / s - 1, 0);
        for (int k = 1; k <= down; ++k)
            p.drawLine(0, ph * k / s - 1, pw * across / s - 1, ph * k / s - 1);
    } else {
        // The first copy cuts from the start of the current cell, the second trims to the label.
        // Sizes are held to at least 1, as an image of size 0 would be null and could not be
        // painted on.
        viewPicture_ = strip.copy(PageColumn * PreviewPageWidth, PageRow * PreviewPageHeight,
                                  std::max(1, sw), std::max(1, sh))
                           .copy(0, 0, std::max(1, ViewImage->width()), std::max(1, ViewImage->height()));
        // The frame of the image, drawn so that it shows on any colour.
        QPainter p(&viewPicture_);
        // White combined by exclusive or inverts the pixels under the line.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.setBrush(Qt::NoBrush);
        if (ViewImage->width() > 0 && ViewImage->height() > 0)
            p.drawRect(0, 0, ViewImage->width() - 1, ViewImage->height() - 1);
    }
    ViewImage->setPixmap(QPixmap::fromImage(viewPicture_));
}

// Switches between one page and all pages. The current page is put aside and replaced by the
// first, since DrawPreview measures from PageRow and PageColumn, and comes back when the view of
// all pages ends. The page box is locked meanwhile.
void TPrintForm::AllpartsClick() {
    AllParts = !AllParts;
    Allparts->setText(StringTable.GetString(AllParts ? 14 : 13));
    if (AllParts) {
        cbCurrentPage->setEnabled(false);
        UpDown1->setEnabled(false);
        ViewImage->move(0, 0);
        SavedPageRow = PageRow;
        SavedPageColumn = PageColumn;
        PageRow = PageColumn = 0;
        AllPartsScale = SizeIndex() == 2 ? std::max(RepeatPagesAcross, RepeatPagesDown)
                                         : std::max(PagesAcross, PagesDown);
        // Built from two corner points on purpose: right() and bottom() then return exactly the
        // page width and height that PaintPreview reads, where a rectangle made from a size would
        // give 1 less.
        PageRect = QRect(QPoint(0, 0), QPoint(PreviewPageWidth, PreviewPageHeight));
    } else {
        cbCurrentPage->setEnabled(true);
        UpDown1->setEnabled(true);
        PageRow = SavedPageRow;
        PageColumn = SavedPageColumn;
    }
    ViewImage->clear();
    DrawPreview();
}

void TPrintForm::UpDown1Changed() {
    ViewImage->clear();
    const int p = UpDown1->value();
    const bool repeat = SizeIndex() == 2;
    const int across = repeat ? RepeatPagesAcross : PagesAcross;
    const int down = repeat ? RepeatPagesDown : PagesDown;
    RPageNUM->setText(QStringLiteral("%1/%2").arg(p).arg(across * down));
    // A number outside the range selects the last page and draws nothing.
    if (p < 1 || p > across * down) {
        PageRow = down - 1;
        PageColumn = across - 1;
        return;
    }
    // Pages run row by row: with 3 across, page 5 is row 1, column 1, both counted from 0.
    PageRow = (p - 1) / across;
    PageColumn = (p - 1) % across;
    DrawPreview();
}

void TPrintForm::PRPositionClick() {
    const int w = ViewImage->width(), h = ViewImage->height();
    const int W = Panel->width(), H = Panel->height();
    const int position = TickedPosition();
    if (position == 0) return;
    // Position 6, the right middle, gives column 2 and row 1, so the picture goes to x = W - w and
    // y = (H - h) / 2.
    const int column = (position - 1) % 3, row = (position - 1) / 3;
    const int x = column == 0 ? 0 : column == 1 ? (W - w) / 2 : W - w;
    const int y = row == 0 ? 0 : row == 1 ? (H - h) / 2 : H - h;
    ViewImage->move(x, y);
    // A ticked position replaces a dragged one.
    FreePosition = false;
}

// Centres the picture on the point and pushes it back inside the paper. A picture 100 wide on
// paper 214 wide with x = 200 would start at 150 and end at 250, so it is put at 114.
void TPrintForm::MoveViewImage(int x, int y) {
    const int w = ViewImage->width(), h = ViewImage->height();
    const int W = Panel->width(), H = Panel->height();
    int left = int(x - w * 0.5), top = int(y - h * 0.5);
    if (left < 0) left = 0;
    else if (left + w > W) left = W - w;
    if (top < 0) top = 0;
    else if (top + h > H) top = H - h;
    ViewImage->move(left, top);
}

// A drag starts with the left button and on a single page. The position buttons are all unticked,
// because TakePrintPosition would otherwise return the ticked one and ignore the dragged place.
void TPrintForm::DragStart(QPoint at, Qt::MouseButton button) {
    if (UpDown1->maximum() != 1 || button != Qt::LeftButton) return;
    // Unticking needs the group's exclusivity off for a moment.
    auto* group = Positions[0]->group();
    if (group) group->setExclusive(false);
    for (QRadioButton* b : Positions)
        b->setChecked(false);
    if (group) group->setExclusive(true);
    FreePosition = true;
    MoveViewImage(at.x(), at.y());
    Dragging = true;
}

// Moves without a button held, or after a refused start, are ignored, as Dragging is then false.
void TPrintForm::DragMove(QPoint at) {
    if (Dragging) MoveViewImage(at.x(), at.y());
}

void TPrintForm::DragEnd(QPoint at) {
    if (!Dragging) return;
    Dragging = false;
    MoveViewImage(at.x(), at.y());
}

bool TPrintForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbPrinter && event->type() == QEvent::Resize) ElidePrinterLine();
    if (watched == ViewImage || watched == Panel) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
            type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QPoint at = mouse->position().toPoint();
            // Mouse points are relative to the widget that got them. Adding the label's place
            // turns them into paper coordinates: a press at 5, 5 on a label at 40, 10 is 45, 15.
            // The place is read anew for every event, since the label moves during the drag.
            if (watched == ViewImage) at += ViewImage->pos();
            if (type == QEvent::MouseButtonPress) DragStart(at, mouse->button());
            else if (type == QEvent::MouseMove) DragMove(at);
            else DragEnd(at);
            // The mouse events end here; the resize of the printer line above is passed on as
            // usual.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A new number of rows or columns changes the page count, so the preview starts again from page 1.
// With the preview closed nothing is needed, as ticking View counts again.
void TPrintForm::spChange() {
    if (View->isEnabled() && View->isChecked()) {
        ViewImage->clear();
        RefreshPreview();
    }
}

// ---------------------------------------------------------------- save

void TPrintForm::SaveBtnClick() {
    TMainImageForm* design = Design();
    if (!design) return;
    TIniFile directory(DirectoryIniPath());
    // The folder of the last save, or the home folder if none is recorded. It stays empty when
    // neither the settings file nor its folder exists.
    const QString folder = directory.FileExisted() || QFileInfo(DirectoryIniPath()).dir().exists()
                               ? directory.ReadString(QStringLiteral("ProductData"),
                                                      QStringLiteral("Directory"), QDir::homePath())
                               : QString();
    QString chosen;
    int filter = 1;
    // When RunSaveDialog is set it supplies the name and the filter number instead of the file
    // dialog, and false from it cancels the save.
    if (RunSaveDialog) {
        if (!RunSaveDialog(chosen, filter)) return;
    } else {
        QString selected;
        const QStringList filters = {QStringLiteral("JPEG Image(*.JPG *.jpg)"),
                                     QStringLiteral("Microsoft Windows Bitmap(*.bmp)"),
                                     QStringLiteral("Quilba 256 Color File(*.mvx)"),
                                     QStringLiteral("Quilba Full Color File(*.mvf)")};
        // The dialog does not ask about overwriting, because the extension is added afterwards and
        // the final name may be another file. The confirm step below asks instead.
        chosen = QFileDialog::getSaveFileName(this, QString(), folder, filters.join(QStringLiteral(";;")),
                                              &selected, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty()) return;
        // Counted from 1 in the order of the list, as PageFileExtension and write expect. A filter
        // that is not in the list gives 0, which write refuses.
        filter = int(filters.indexOf(selected)) + 1;
    }
    TMorvatBitmap page;
    TPageComposer composer(*design, CurrentPrinterPage());
    bool print = true;
    bool composed = false;
    switch (PrintKind) {
    case pkImage: composed = composer.ComposeImagePage(page); break;
    case pkImageChip: composed = composer.ComposeImageChipPage(page); break;
    // The composer can succeed and still clear print; the page is saved when both are true.
    case pkFrontBack: composed = composer.ComposeFrontBackPage(page, print) && print; break;
    case pkProductDataA: composed = composer.ComposeProductDataAPage(page, ProductDataA); break;
    case pkProductDataB: composed = composer.ComposeProductDataBPage(page); break;
    case pkRepeat: composed = composer.ComposeRepeatPage(page, spRow->value(), spCol->value()); break;
    case pkProductDataC:
        composed = composer.ComposeProductDataCPage(page, &DrawCurrentSheetPiece);
        break;
    // The free kinds have no case, so composed stays false and write returns false.
    default: break;
    }
    const QString extension = PageFileExtension(filter);
    const QString name = AppendExtension(chosen, extension);
    const QString path = QFileInfo(chosen).path() + QLatin1Char('/') + name;
    const int dpi = CanvasDpi(*design);
    // Returns false for a page that was not composed, before any file is written. Filters 3 and 4
    // share one writer, which gets the path with its extension.
    const auto write = [&](const QString& to) {
        if (!composed) return false;
        switch (filter) {
        case 1: return WritePageJpeg(page, to);
        case 2: return WritePageBitmap(page, to, dpi);
        case 3:
        case 4: return SavePageAsImage(*design, page, to);
        default: return false;
        }
    };
    const auto confirm = [] {
        return ShowMessageBox(MessageTable().GetString(4), DefaultDialogCaption(mtWarning),
                              MB_OKCANCEL) == IDOK;
    };
    const TPageSaveResult result = SavePageReplacing(path, confirm, write);
    // The folder is remembered after a successful save; a cancelled or failed one leaves the
    // earlier folder in the settings.
    if (result == TPageSaveResult::Saved) {
        directory.WriteString(QStringLiteral("ProductData"), QStringLiteral("Directory"),
                              QFileInfo(path).path());
        UpdateSettingsFile(directory);
    } else if (result == TPageSaveResult::Failed && composed) {
        // The old file is back in its place; say that the new one was not written.
        WriteErrorLog(0x40000105, "Printer_F", "TPrintForm::SaveBtnClick", __LINE__);
        ShowErrorMessage(0x40000105);
    }
}
