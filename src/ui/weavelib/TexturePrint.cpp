/*
 * The dialog collects the choices for printing a weave sheet and leaves the printing and saving to
 * its caller. OK and Cancel just end the dialog, and the caller then reads the controls, CellSize
 * and ChosenPdf; Save calls OnSave and leaves it open. The printer line is rebuilt by
 * ShowPrinterName whenever the PDF target or the printer setup may have changed. The print method
 * alone is remembered between dialogs, read by the constructor and written by the destructor.
 */
#include "TexturePrint.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "LibraryTexts.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Settings.h"
#include "SpinEdit.h"
#include "WeaveSheet.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A click into a spin edit selects its whole text (EditorSelectAll).
class TSelectAllFilter : public QObject {
public:
    using QObject::QObject;
    // The click lands on the line edit inside the spin box, so the spin box is found through the
    // parent. Returning false lets the edit handle the release as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            if (auto* spin =
                    qobject_cast<QSpinBox*>(watched->parent() ? watched->parent() : watched)) {
                spin->setFocus();
                // The selection waits for the next turn of the event loop; made now, the edit's
                // own handling of the click could undo it. With spin as context the call is
                // dropped if the box is gone by then.
                QTimer::singleShot(0, spin, [spin] { spin->selectAll(); });
            }
        return false;
    }
};

} // namespace

TTexturePrintForm::TTexturePrintForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("TexturePrintForm"));
    ApplyFormFont(this);
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("TexturePrint"));
    const TStringTable& common = CommonTable();
    setWindowTitle(TextOr(common, 0x56, QStringLiteral("Print")));

    auto* root = new QVBoxLayout(this);
    lbPrinter = new QLabel(this);
    root->addWidget(lbPrinter);

    auto* line = new QHBoxLayout;
    cbMethod = new QComboBox(this);
    for (int i = 1; i <= 3; ++i)
        cbMethod->addItem(TextOr(common, 0x58, QStringLiteral("Method")) + QStringLiteral(" - ") +
                          QString::number(i));
    Label1 = new QLabel(TextOr(common, 0x11, QStringLiteral("Page")), this);
    spPage = new TSpinEdit(this);
    spPage->setRange(1, 100);
    spPage->setValue(1);
    line->addWidget(cbMethod, 1);
    line->addWidget(Label1);
    line->addWidget(spPage);
    root->addLayout(line);

    rgSize = new QGroupBox(TextOr(common, 0x1F, QStringLiteral("Size")), this);
    auto* sizes = new QHBoxLayout(rgSize);
    const char* englishSizes[3] = {"small", "medium", "large"};
    for (int i = 0; i < 3; ++i) {
        rgSizeItems[size_t(i)] =
            new QRadioButton(TextOr(Texts, i, QString::fromLatin1(englishSizes[i])), rgSize);
        sizes->addWidget(rgSizeItems[size_t(i)]);
    }
    // Medium is preset, so SizeIndex has a valid answer from the start.
    rgSizeItems[1]->setChecked(true);
    root->addWidget(rgSize);

    GroupBox = new QGroupBox(TextOr(common, 0x20, QStringLiteral("Repeat")), this);
    auto* repeat = new QHBoxLayout(GroupBox);
    spEditX = new TSpinEdit(GroupBox);
    spEditY = new TSpinEdit(GroupBox);
    for (QSpinBox* spin : {spEditX, spEditY}) {
        spin->setRange(1, 10);
        spin->setValue(1);
    }
    repeat->addWidget(new QLabel(QStringLiteral("X"), GroupBox));
    repeat->addWidget(spEditX);
    repeat->addWidget(new QLabel(QStringLiteral("X"), GroupBox));
    repeat->addWidget(spEditY);
    repeat->addWidget(new QLabel(QStringLiteral("Y"), GroupBox));
    root->addWidget(GroupBox);
    // The filter goes on the inner line edits, since a spin box does not receive the clicks made
    // into its text field.
    auto* selectAll = new TSelectAllFilter(this);
    for (QSpinBox* spin : {spPage, spEditX, spEditY})
        spin->findChild<QLineEdit*>()->installEventFilter(selectAll);

    auto* buttons = new QHBoxLayout;
    btnSetup = new QPushButton(TextOr(common, 0x12, QStringLiteral("Printer Setup")), this);
    btnSave = new QPushButton(TextOr(Texts, 3, QStringLiteral("Save")), this);
    btnOK = new QPushButton(TextOr(common, 7, QStringLiteral("OK")), this);
    btnCancel = new QPushButton(TextOr(common, 8, QStringLiteral("Cancel")), this);
    btnOK->setDefault(true);
    for (QPushButton* b : {btnSetup, btnSave, btnOK, btnCancel})
        buttons->addWidget(b);
    root->addLayout(buttons);
    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(343, 326);

    // No PDF target is known yet; SetPdfTarget shows the line again once the caller names one.
    ShowPrinterName();
    // FormCreate: the method kept as on/off.
    cbMethod->setCurrentIndex(StatusSettings::PrinterMethodFlag() ? 1 : 0);
}

TTexturePrintForm::~TTexturePrintForm() {
    // Only first or not first is stored. Method - 3 has index 2 and is stored as on, so the next
    // dialog opens with index 1, Method - 2.
    StatusSettings::WritePrinterMethodFlag(cbMethod->currentIndex() != 0);
}

void TTexturePrintForm::SetPdfTarget(const QString& path) {
    pdfTarget_ = path;
    ShowPrinterName();
}

// A file picked in Printer Setup comes first, then the output file of a printer set to PDF, then
// the caller's target. With a real printer and no picked file, its own name is shown.
void TTexturePrintForm::ShowPrinterName() {
    // Printing to a file has no printer name: the file stands for it.
    QString name = Printer().printerName();
    if (PrintsToPdf() || !chosenPdf_.isEmpty()) {
        name = chosenPdf_;
        if (name.isEmpty() && Printer().outputFormat() == QPrinter::PdfFormat)
            name = Printer().outputFileName();
        if (name.isEmpty()) name = pdfTarget_;
    }
    lbPrinter->setText(TextOr(CommonTable(), 0x57, QStringLiteral("Printer")) +
                       QStringLiteral(" : ") + name);
}

// Gives 0, 1 or 2 from left to right, and -1 if no button is checked.
int TTexturePrintForm::SizeIndex() const {
    for (int i = 0; i < 3; ++i)
        if (rgSizeItems[size_t(i)]->isChecked()) return i;
    return -1;
}

// An index outside 0 to 2 leaves the present choice as it is.
void TTexturePrintForm::SetSizeIndex(int index) {
    if (index >= 0 && index < 3) rgSizeItems[size_t(index)]->setChecked(true);
}

int TTexturePrintForm::CellSize() const {
    return SheetCellSize(SizeIndex());
}

// Setup starts from the file picked last, or from the caller's target on the first visit. No
// result keeps the earlier pick. The line is refreshed either way, as the printer itself may have
// changed.
void TTexturePrintForm::btnSetupClick() {
    if (const auto picked = RunPrinterSetupDialog(
            this, !chosenPdf_.isEmpty() ? chosenPdf_ : pdfTarget_, pdfTarget_))
        chosenPdf_ = *picked;
    ShowPrinterName();
}

// Hands over the values as they stand at this moment, so Save can be used several times with
// different repeats. Without a routine set, it does nothing.
void TTexturePrintForm::btnSaveClick() {
    if (OnSave) OnSave(spEditX->value(), spEditY->value(), CellSize());
}
