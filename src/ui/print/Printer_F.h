#pragma once
// The print and page-layout dialog: the layout size (A4, Free, One Repeat),
// the header variant, the printing method, copies, high resolution, the
// repeats across and down, and, in its preview panel, the page shown and
// where the image lies on the page. It prints nothing itself: the print
// command reads its choices after it closed with Print. Its Save button
// writes the composed page to a picture file instead.
#include "PageComposer.h"
#include "PrintLayout.h"
#include "StringTable.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TMainImageForm;

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* owner = nullptr);
    ~TPrintForm() override;

    // ---- left panel
    QFrame* rzpnlMain = nullptr;
    QLabel* lbPrinter = nullptr;
    QComboBox* cbMethod = nullptr;
    QLabel* Label1 = nullptr;
    QSpinBox* spPage = nullptr;
    QCheckBox* cbHigh = nullptr;
    QCheckBox* View = nullptr;
    QGroupBox* rgSize = nullptr;
    QButtonGroup* rgSizeItems = nullptr;
    QGroupBox* rgA4Header = nullptr;
    QButtonGroup* rgA4HeaderItems = nullptr;
    QGroupBox* rgFreeHeader = nullptr;
    QButtonGroup* rgFreeHeaderItems = nullptr;
    QGroupBox* gbRepeat = nullptr;
    QSpinBox* spRow = nullptr;
    QSpinBox* spCol = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // ---- preview panel
    QFrame* rzpnlPreview = nullptr;
    std::array<QRadioButton*, 9> Positions{}; // LT, MT, RT, LM, MM, RM, LB, MB, RB
    QSpinBox* UpDown1 = nullptr;              // the page number and its arrows
    QLabel* RPageNUM = nullptr;
    QCheckBox* cbCurrentPage = nullptr;
    QToolButton* Allparts = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel = nullptr;
    QLabel* ViewImage = nullptr;

    // ---- fields
    TStringTable StringTable;
    QRect PageRect;
    bool DesignReady = false;
    int32_t PagesAcross = 1, PagesDown = 1;
    // Bitmap dots of one page of the Free and One Repeat sizes as their
    // prints divide them.
    QSize FreePage;
    QSize RepeatPage;
    int32_t RepeatPagesDown = 1, RepeatPagesAcross = 1;
    int32_t PageRow = 0, PageColumn = 0;
    int32_t SavedPageRow = 0, SavedPageColumn = 0;
    int32_t AllPartsScale = 1;
    int32_t PreviewPageWidth = 214, PreviewPageHeight = 305;
    bool Dragging = false;
    bool AllParts = false;
    TPrintKind PrintKind = pkImage;
    TProductDataAValues ProductDataA;
    bool FreePosition = false;

    // Item indexes of the radio groups.
    int SizeIndex() const;
    int A4HeaderIndex() const;
    // Position 1..9 of the first ticked button, 0 for none.
    int TickedPosition() const;
    // The position the print command uses: the ticked button 1..9; else 10
    // when the image was dragged, with its place in ten-thousandths of the
    // panel (and the drag forgotten); else 0.
    int TakePrintPosition(double& x, double& y);
    // Whether the dialog may print: a printer or the PDF file to print to.
    static bool PrinterAvailable();
    // The current printer's page as the composers need it.
    static TPrinterPage CurrentPrinterPage();

    // ---- handlers
    void rgSizeClick();
    void rgHeaderClick(int item, bool freeHeader);
    void PrinterSetupBtnClick();
    void SaveBtnClick();
    void ViewClick();
    void AllpartsClick();
    void PRPositionClick();
    void UpDown1Changed();
    void spChange();
    // Dragging, in Panel coordinates.
    void DragStart(QPoint at, Qt::MouseButton button);
    void DragMove(QPoint at);
    void DragEnd(QPoint at);

    void CountPages();
    void RefreshPreview();
    bool DrawPreview();
    void MoveViewImage(int x, int y);

    // The save dialog (a real one when empty): the chosen path and the
    // filter index 1..4.
    std::function<bool(QString& path, int& filterIndex)> RunSaveDialog;
    // The printer setup dialog (a real one when empty).
    std::function<void()> RunPrinterSetup;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void UpdatePrinterLine();
    void ElidePrinterLine();
    // The PDF the print goes to when no printer takes it: the file picked
    // for the design in Printer Setup, else the one named after the design
    // and the page kind.
    QString PdfTarget() const;
    void SetPreviewShown(bool shown);
    // The printer page at a resolution (an A4 page without a printer).
    QSize PrinterPageAt(int32_t dpi) const;
    // The division of a picture printed at dpi over the printer's pages, as
    // the print divides it (a last page of a sliver folded into the others).
    bool DivideAsPrinted(QSize picture, int32_t dpi, TPrintPageLayout& layout) const;
    bool PreviewSource(TMorvatBitmap& source);
    // The page of the Free size as its print composes it below 320 dots per
    // inch: the design area with its warp and weft strips, for kind 6 with
    // the yarn legend below. The preview shows and counts it.
    bool ComposeFreeSource(TMorvatBitmap& page);
    // One printer page in dots of the canvas, as the preview divides its
    // source.
    QSize PreviewPage() const;
    void PaintPreview(const TMorvatBitmap& source, int across, int down);

    QImage viewPicture_;
};
