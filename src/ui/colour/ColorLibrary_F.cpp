/*
 * Shows colour sources in one tool window whose view follows ViewMode: 0 lists the palette's
 * entries, 1 pages through the printer guide, 2 and 3 show the standard and textile books.
 * SetViewMode clears the old view and InitForm builds the next, which needs a visible window. The
 * guide turns pages through SetPrinterPage, the books through the scroll bar, and both update the
 * page field. A double click on a guide cell or book chip records an undo step, writes the chosen
 * palette entry, then refreshes the palette window and calls the changed callback.
 */
#include "ColorLibrary_F.h"

#include "ColorChange_F.h"
#include "ColorLibrary.h"
#include "ColorTable.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "NumEdit.h"
#include "PShape.h"
#include "Palettes.h"
#include "Tclrutil.h"
#include "WindowPlace.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

// Hands out a reference to one shared callback, so assigning to the result replaces it for the
// whole program. It may be set empty: the callers here test it before the call.
TPaletteChangedCallback& ColorLibraryPaletteChanged() {
    static TPaletteChangedCallback callback = &RecolourCurrentDocument;
    return callback;
}

namespace {

// Row 0 holds the headings, so row numbers equal palette entries, 1 to 251.
constexpr int kTableRows = 252;
constexpr int kLastGuidePage = TPrinterColor::kPageCount - 1;

QWidget* HostPaletteWindow() {
    return DesignHost() ? DesignHost()->PaletteWindow() : nullptr;
}

// The grid's cells are drawn by the window, as the view asks.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(TColorLibraryForm* form) : QStyledItemDelegate(form), form_(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Saving and restoring keeps the font, pen and clip of one cell from reaching the next.
        painter->save();
        painter->setClipRect(option.rect);
        form_->StringGridDrawCell(*painter, index.column(), index.row(), option.rect);
        painter->restore();
    }

private:
    TColorLibraryForm* form_;
};

// The palette window keeps an undo step of its chosen entry before a double
// click here writes it.
void RecordChoiceUndo() {
    QWidget* paletteWindow = HostPaletteWindow();
    if (paletteWindow && FramePlugIns().PaletteRecordUndo)
        FramePlugIns().PaletteRecordUndo(paletteWindow, uint8_t(PaletteChoice()));
}

// The grid's font, made smaller until the widest CMY text of the printer
// guide ("255-255-255") takes no more than the room given.
QFont GuideTextFont(QFont font, int room) {
    const QString widest = QStringLiteral("255-255-255");
    // The size falls by half a point at a time and stops at 4 points even if the text is still too
    // wide, so an 8-point font takes at most eight steps. A font sized in pixels reports a point
    // size of -1 and comes back unchanged.
    while (QFontMetrics(font).horizontalAdvance(widest) > room && font.pointSizeF() > 4.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

void PaintChip(QPainter& painter, const QColor& colour, const QRect& rect) {
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    // The outline reaches one pixel past the rectangle on the right and below, so shrinking it
    // there keeps the chip inside the area given.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

// The colour change window takes precedence over the current design, and a negative colourway
// counts as 0. The result is null when neither is there. The pointer is borrowed from its owner,
// so ask again for each use and do not keep it.
TPalette* ShownPalette() {
    if (ColorChangeForm)
        return ColorChangeForm->Palette(std::max(0, ColorChangeForm->CurrentColorway));
    TMainImageForm* design = CurrentMainImageForm();
    return design ? design->palette.get() : nullptr;
}

// Without a palette window or its hook the choice is entry 1, so callers always have a number to
// work with.
int PaletteChoice() {
    QWidget* paletteWindow = HostPaletteWindow();
    if (paletteWindow && FramePlugIns().PaletteChoiceIndex)
        return FramePlugIns().PaletteChoiceIndex(paletteWindow);
    return 1;
}

TColorLibraryForm::TColorLibraryForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("ColorLibraryForm"));
    setWindowTitle(QStringLiteral("Color Library"));
    resize(902, 731);
    // The texts must be loaded before the buttons are made, as each takes its caption from them.
    Texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("ColorLibrary"));
    // Paging tells the palette window's print page where to start.
    OnStartPage = [](int page) {
        QWidget* paletteWindow = HostPaletteWindow();
        if (paletteWindow && FramePlugIns().PaletteSetStartPage)
            FramePlugIns().PaletteSetStartPage(paletteWindow, page);
    };

    Panel = new QWidget(this);
    StringGrid = new QTableWidget(Panel);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    // A view does not own its delegate; the form does, as its parent, so the form pointer inside
    // it stays valid.
    StringGrid->setItemDelegate(new CellPainter(this));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { StringGridDblClick(); });

    PanelPantone = new QWidget(this);
    PanelPantone->setAutoFillBackground(true);
    ScrollBarPantone = new QScrollBar(Qt::Horizontal, PanelPantone);
    ScrollBarPantone->setObjectName(QStringLiteral("ScrollBarPantone"));
    connect(ScrollBarPantone, &QScrollBar::valueChanged, this,
            [this](int) { ScrollBarPantoneChange(); });

    ButtonPanel = new QWidget(this);
    auto button = [this](const char* name, int text) {
        auto* b = new QPushButton(Texts.GetString(text), ButtonPanel);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    ButtonFirstPage = button("ButtonFirstPage", 0);
    ButtonCenterPage = button("ButtonCenterPage", 1);
    ButtonEndPage = button("ButtonEndPage", 2);
    ButtonNextPage = button("ButtonNextPage", 3);
    ButtonBeforePage = button("ButtonBeforePage", 4);
    EditPage = new TNumEdit(ButtonPanel);
    EditPage->setObjectName(QStringLiteral("EditPage"));
    EditPage->SetAllowBlank(true);
    EditPage->SetIntegerOnly(true);
    // The field accepts any number, and EditPageChange decides which ones lead to a page.
    EditPage->SetCheckRange(false);
    EditPage->SetAlignment(taRightJustify);
    connect(ButtonFirstPage, &QPushButton::clicked, this, &TColorLibraryForm::ButtonFirstPageClick);
    connect(ButtonCenterPage, &QPushButton::clicked, this,
            &TColorLibraryForm::ButtonCenterPageClick);
    connect(ButtonEndPage, &QPushButton::clicked, this, &TColorLibraryForm::ButtonEndPageClick);
    connect(ButtonBeforePage, &QPushButton::clicked, this,
            &TColorLibraryForm::ButtonBeforePageClick);
    connect(ButtonNextPage, &QPushButton::clicked, this, &TColorLibraryForm::ButtonNextPageClick);
    connect(EditPage, &TNumEdit::OnChange, this, &TColorLibraryForm::EditPageChange);
    // Enter applies the number even when the text has not changed.
    connect(EditPage, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) EditPageChange();
    });

    // All three panels start hidden; InitForm shows the ones its view needs.
    for (QWidget* w : {Panel, PanelPantone, ButtonPanel})
        w->hide();
    Panel->setEnabled(false);
    PanelPantone->setEnabled(false);
    ApplyFont();
}

// The book columns are released here if a book view is still built; ClearView does nothing
// otherwise.
TColorLibraryForm::~TColorLibraryForm() {
    ClearView();
}

// The grid and the book pages are set to 8 points after the form's own font is applied.
// GuideTextFont relies on a size in points, since it shrinks from there.
void TColorLibraryForm::ApplyFont() {
    ApplyFormFont(this);
    QFont font = StringGrid->font();
    ApplyFormFont(font);
    font.setPointSize(8);
    StringGrid->setFont(font);
    PanelPantone->setFont(font);
}

void TColorLibraryForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeView();
}

// ---------------------------------------------------------------- building

void TColorLibraryForm::InitForm(TMorvatBitmap* bitmap) {
    if (!isVisible()) return;
    PlaceWindow(this, QPoint(40, 80));
    // The palette table has no pages to turn, so it gets the full height; the other views give up
    // 32 pixels for the buttons.
    const int buttonHeight = ViewMode == 0 ? 0 : 32;
    ButtonPanel->setGeometry(0, height() - buttonHeight, width(), buttonHeight);
    const QRect client(0, 0, width(), height() - buttonHeight);
    Panel->setGeometry(client);
    PanelPantone->setGeometry(client);
    StringGrid->setGeometry(0, 0, client.width(), client.height());
    if (ViewMode == 0) {
        Panel->setEnabled(true);
        Panel->show();
        // The grid is shared with the printer guide, which uses other counts and sizes, so all of
        // them are set again. The eighth column keeps whatever width it has.
        StringGrid->setColumnCount(8);
        StringGrid->setRowCount(kTableRows);
        const int widths[7] = {40, 60, 140, 315, 88, 88, 80};
        for (int c = 0; c < 7; ++c)
            StringGrid->setColumnWidth(c, widths[c]);
        StringGrid->verticalHeader()->setDefaultSectionSize(24);
        for (int r = 0; r < kTableRows; ++r)
            StringGrid->setRowHeight(r, 24);
        StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        StringGrid->setCurrentCell(PaletteChoice(), 0);
        // The shares are zeroed first so that without a bitmap the column stays blank and shows no
        // figures of an earlier design. A failed count is reported, but the table still opens.
        PixelShare.fill(0.0);
        if (bitmap && CountPixelShares(*bitmap, PixelShare) != 0) {
            QB_LOG(0x40000010, "TColorLibraryForm::InitForm");
            ShowErrorMessage(0x40000010);
        }
        setWindowTitle(Texts.GetString(5));
        ButtonPanel->hide();
    } else if (ViewMode == 1) {
        Panel->setEnabled(true);
        Panel->show();
        StringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
        StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // With -1 no page counts as shown, so SetPrinterPage lays the grid out anew, even for the
        // page last open. GuidePage itself survives a change of view, and the guide reopens there.
        ShownGuidePage = -1;
        SetPrinterPage(GuidePage);
        setWindowTitle(Texts.GetString(6));
        ButtonPanel->setEnabled(true);
        ButtonPanel->show();
    } else {
        // The guide's grid stays behind after view 1: the book pages cover it.
        Panel->setEnabled(false);
        Panel->hide();
        PanelPantone->setEnabled(true);
        PanelPantone->show();
        PageColumns.resize(kPageColumns);
        for (PageColumn& column : PageColumns) {
            column.Caption = new QLabel(PanelPantone);
            column.Caption->setAlignment(Qt::AlignCenter);
            column.Panel = new QWidget(PanelPantone);
            for (BookChip& chip : column.Chips) {
                chip.Chip = new TPShape(column.Panel);
                chip.Chip->SetShape(tpstScissors);
                // A chip stays hidden until ShowBookPages finds an entry for it.
                chip.Chip->hide();
                // The shape is captured by value and passed on, so ChipDblClick can find which
                // chip was meant.
                connect(chip.Chip, &TShapeControl::OnDblClick, this,
                        [this, shape = chip.Chip] { ChipDblClick(shape); });
                chip.Code = new QLabel(column.Panel);
                chip.Code->setAlignment(Qt::AlignCenter);
            }
            column.Caption->show();
            column.Panel->show();
        }
        const bool standard = ViewMode == 2;
        // Signals are held back so that setting the range and value does not run the change
        // handler while the view is half built; RefreshView does the first filling.
        ScrollBarPantone->blockSignals(true);
        // The highest position puts the book's last page in the last column. A book with fewer
        // pages than columns gets the range 0 to 0.
        ScrollBarPantone->setRange(0, std::max(0, BookPageCount() - kPageColumns));
        ScrollBarPantone->setValue(0);
        ScrollBarPantone->blockSignals(false);
        setWindowTitle(standard ? QStringLiteral("QB Standard Color")
                                : QStringLiteral("QB Textile Color"));
        ButtonPanel->setEnabled(true);
        ButtonPanel->show();
        EditPage->SetValue(BookPageNumber(0));
    }
    // These flags come first because ArrangeView returns at once while ViewArranged is false, and
    // ClearView needs ViewBuilt to know there is something to take down.
    ViewArranged = true;
    ViewBuilt = true;
    ArrangeView();
    RefreshView();
    show();
}

// ClearView must run before the mode changes, because it reads ViewMode to know which view it is
// taking down.
void TColorLibraryForm::SetViewMode(int mode, TMorvatBitmap* bitmap) {
    ClearView();
    ViewMode = mode;
    InitForm(bitmap);
}

// Can be called at any time: with no view built it returns at once.
void TColorLibraryForm::ClearView() {
    if (!ViewBuilt) return;
    if (ViewMode == 0) {
        Panel->setEnabled(false);
        Panel->hide();
    } else if (ViewMode == 1) {
        ButtonPanel->setEnabled(false);
        ButtonPanel->hide();
        ShownGuidePage = -1;
    } else {
        ButtonPanel->setEnabled(false);
        ButtonPanel->hide();
        PanelPantone->setEnabled(false);
        PanelPantone->hide();
        for (PageColumn& column : PageColumns) {
            delete column.Panel; // with its chips and labels
            // The caption is a child of PanelPantone and not of the column's panel, so it needs
            // its own delete.
            delete column.Caption;
        }
        // With the list empty, the loops that arrange, fill and search the columns have no dead
        // pointers to follow.
        PageColumns.clear();
    }
    ViewArranged = false;
    ViewBuilt = false;
}

// Each refresh also passes the found page and entry to the palette window, whichever view is open,
// before the view itself is redrawn.
void TColorLibraryForm::RefreshView() {
    if (!isVisible()) return;
    if (QWidget* paletteWindow = HostPaletteWindow();
        paletteWindow && FramePlugIns().PaletteFoundEntry)
        FramePlugIns().PaletteFoundEntry(paletteWindow, FoundPageIndex, FoundEntryIndex);
    if (ViewMode <= 1)
        StringGrid->viewport()->update();
    else if (ViewMode == 2)
        ShowStandardPages();
    else
        ShowTextilePages();
}

void TColorLibraryForm::ArrangeView() {
    if (!ViewArranged || ViewMode == 0) return;
    // Six controls share the width, with 4 extra pixels on each side of the page field. At 902
    // wide each gets 148, starting at 0, 148, 296, 448, 600 and 748.
    const int w = (ButtonPanel->width() - 10) / 6;
    const int h = ButtonPanel->height();
    QWidget* row[6] = {ButtonFirstPage, ButtonCenterPage, ButtonEndPage,
                       EditPage,        ButtonBeforePage, ButtonNextPage};
    int left = 0;
    for (int i = 0; i < 6; ++i) {
        row[i]->setGeometry(left, 2, w, h - 4);
        left += w + (i == 2 || i == 3 ? 4 : 0);
    }
    if (ViewMode < 2) return;
    const int barHeight = ScrollBarPantone->sizeHint().height();
    ScrollBarPantone->setGeometry(4, PanelPantone->height() - barHeight - 4,
                                  PanelPantone->width() - 8, barHeight);
    // The 96 is six gaps of 16 around five columns. At 902 wide each column gets 806 / 5 = 161
    // pixels, and the last one ends at 885.
    const int cw = (PanelPantone->width() - 96) / 5;
    const int ph = PanelPantone->height() - barHeight - 52;
    // The 204 is 8 pixels at the top plus 28 for each of seven chips: 8 below the chip, 12 for its
    // code and 8 more. A panel 600 high gives chips of 396 / 7 = 56 pixels.
    const int chipHeight = (ph - 204) / 7;
    for (int i = 0; i < int(PageColumns.size()); ++i) {
        PageColumn& column = PageColumns[size_t(i)];
        const int x = 16 + i * (cw + 16);
        column.Caption->setGeometry(x, 16, cw, 12);
        column.Panel->setGeometry(x, 36, cw, ph);
        for (int j = 0; j < kChipsPerPage; ++j) {
            BookChip& chip = column.Chips[size_t(j)];
            const int top = 8 + j * (chipHeight + 28);
            chip.Chip->setGeometry(8, top, cw - 16, chipHeight);
            chip.Code->setGeometry(8, top + chipHeight + 8, cw - 16, 12);
        }
    }
}

// ---------------------------------------------------------------- the grid

QString TColorLibraryForm::CellText(int column, int row) const {
    if (ViewMode == 0) {
        if (row == 0) {
            // The two negative values mark headings that are fixed text; the others are numbers in
            // the string table.
            static const int headers[8] = {7, 8, 9, 10, -1, -2, 11, 13};
            if (headers[column] == -1) return QStringLiteral("CMY");
            if (headers[column] == -2) return QStringLiteral("HLS");
            return Texts.GetString(headers[column]);
        }
        const TPalette* palette = ShownPalette();
        if (!palette || row >= kTableRows) return QString();
        const TColorData& color = *palette->GetColorData(uint8_t(row));
        switch (column) {
        case 0:
            // The number shown is one less than the entry, as in the colour chart. Column 1 gives
            // no text because StringGridDrawCell paints the chip there.
            return QString::number(row - 1);
        case 2:
            return ColorKindText(color);
        case 3:
            return ColorTableCode(color);
        case 4:
            // Each part is 255 minus its RGB value, so red 255, green 128, blue 0 reads 0 - 127 -
            // 255.
            return QStringLiteral("%1 - %2 - %3")
                .arg(255 - color.R())
                .arg(255 - color.G())
                .arg(255 - color.B());
        case 5: {
            double h = 0, l = 0, s = 0;
            palette->GetHLS(uint8_t(row), h, l, s);
            // Lightness and saturation are multiplied by 100 for display, so 0.5 reads 50; the hue
            // is shown as it comes.
            return QStringLiteral("%1 / %2 / %3")
                .arg(h, 0, 'f', 0)
                .arg(l * 100, 0, 'f', 0)
                .arg(s * 100, 0, 'f', 0);
        }
        case 6:
            return PixelShare[size_t(row)] > 0
                       ? QStringLiteral("%1 %").arg(PixelShare[size_t(row)], 0, 'f', 3)
                       : QString();
        case 7:
            return color.IsProtected() ? QStringLiteral("Yes") : QStringLiteral("No");
        default:
            return QString();
        }
    }
    if (ViewMode == 1) {
        // The corner cell shows the guide page, counted from 1, and the rest of the row numbers
        // the columns.
        if (row == 0) return QString::number(column == 0 ? GuidePage + 1 : column);
        if (column == 0) return QString::number(row);
        TPrinterColor guide;
        // Row and column 0 of the grid are headings, while guide positions start at 0, hence the 1
        // taken off both.
        guide.SetPosition(GuidePage, column - 1, row - 1);
        uint8_t r = 0, g = 0, b = 0;
        guide.GetRGB(r, g, b);
        return QStringLiteral("%1-%2-%3").arg(255 - r).arg(255 - g).arg(255 - b);
    }
    return QString();
}

void TColorLibraryForm::StringGridDrawCell(QPainter& painter, int column, int row,
                                           const QRect& rect) const {
    if (row > kTableRows || ViewMode > 1) return;
    const bool fixed = row == 0 || column == 0;
    painter.fillRect(rect, fixed ? palette().button() : palette().base());
    const QFontMetrics metrics = painter.fontMetrics();
    if (ViewMode == 0 && row >= 1 && column == 1) {
        const TPalette* shown = ShownPalette();
        if (!shown) return;
        const TColorData& color = *shown->GetColorData(uint8_t(row));
        // The chosen entry's chip is inset by 1 pixel where the others have 3, so it stands out by
        // its size.
        const QRect chip =
            row == PaletteChoice() ? rect.adjusted(1, 1, -1, -1) : rect.adjusted(3, 3, -3, -3);
        PaintChip(painter, QColor(color.R(), color.G(), color.B()), chip);
        return;
    }
    const QString text = CellText(column, row);
    painter.setPen(palette().color(QPalette::WindowText));
    if (ViewMode == 1 && row >= 1 && column >= 1) {
        TPrinterColor guide;
        guide.SetPosition(GuidePage, column - 1, row - 1);
        uint8_t r = 0, g = 0, b = 0;
        guide.GetRGB(r, g, b);
        // The widest CMY text fits its cell, so that neighbours never meet.
        painter.setFont(GuideTextFont(painter.font(), rect.width() - 6));
        // The metrics taken above belong to the font before it was shrunk, so the text has to be
        // measured again.
        const QFontMetrics fitted = painter.fontMetrics();
        const int textHeight = fitted.height();
        painter.drawText(
            QPoint(rect.left() + (rect.width() - 5 - fitted.horizontalAdvance(text)) / 2 + 2,
                   rect.bottom() - textHeight - 2 + fitted.ascent()),
            text);
        // The chip fills the cell down to just above the text. In a cell 60 high with text 14
        // high, the chip ends at 42 and the text starts at 43.
        PaintChip(painter, QColor(r, g, b),
                  QRect(QPoint(rect.left() + 2, rect.top() + 2),
                        QPoint(rect.right() - 3, rect.top() + rect.height() - textHeight - 4)));
        // The guide colour the library search located is the grid's cell.
        if (row == StringGrid->currentRow() && column == StringGrid->currentColumn()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
            painter.drawRect(rect.adjusted(1, 1, -2, -2));
        }
        return;
    }
    // Text wider than its cell starts at the left edge and is cut off on the right by the
    // delegate's clip.
    const int x = rect.left() + std::max(0, (rect.width() - metrics.horizontalAdvance(text)) / 2);
    const int y = rect.top() + std::max(0, (rect.height() - metrics.height()) / 2);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

// Lays the grid out for a guide page counted from 0, and does nothing if that page is already laid
// out. Counts include the heading row and column: pages up to the grey one have 36 colour columns
// and later ones 12; the grey page has 7 colour rows, the others 15.
void TColorLibraryForm::SetPrinterPage(int page) {
    if (page == ShownGuidePage) return;
    const int columns =
        page < TPrinterColor::kGreyPage ? 37 : (page == TPrinterColor::kGreyPage ? 37 : 13);
    const int rows = page == TPrinterColor::kGreyPage ? 8 : 16;
    StringGrid->setColumnCount(columns);
    StringGrid->setRowCount(rows);
    for (int c = 0; c < columns; ++c)
        StringGrid->setColumnWidth(c, c == 0 ? 40 : 70);
    for (int r = 0; r < rows; ++r)
        StringGrid->setRowHeight(r, r == 0 ? 24 : 60);
    GuidePage = page;
    // Both page numbers are set before the field, so if the field reports its new value,
    // EditPageChange comes back with the same page and stops at the first test.
    ShownGuidePage = page;
    StringGrid->viewport()->update();
    EditPage->SetValue(page + 1);
}

// Row and column are grid positions counted from 1. The page is forced into the guide's range, but
// a cell outside the page is ignored and the current cell stays.
void TColorLibraryForm::ShowPrinterCell(int page, int row, int column) {
    if (ViewMode != 1) return;
    SetPrinterPage(std::clamp(page, 0, kLastGuidePage));
    if (row >= 1 && row < StringGrid->rowCount() && column >= 1 &&
        column < StringGrid->columnCount())
        StringGrid->setCurrentCell(row, column);
}

void TColorLibraryForm::ShowBookPage(int first) {
    if (ViewMode < 2) return;
    SetPosition(first);
}

void TColorLibraryForm::SetTableRow(int row) {
    if (ViewMode != 0 || row < 1 || row >= StringGrid->rowCount()) return;
    // The current column is kept; it is -1 when no cell is current, and then column 0 is used.
    StringGrid->setCurrentCell(row, std::max(0, StringGrid->currentColumn()));
}

// The guide gives its page counted from 1, a book the number printed for its leftmost page, and
// the palette table 1.
int TColorLibraryForm::PrintStartPage() const {
    if (ViewMode == 1) return GuidePage + 1;
    if (ViewMode >= 2) return BookPageNumber(ScrollBarPantone->value());
    return 1;
}

void TColorLibraryForm::StringGridDblClick() {
    if (ViewMode != 1) return;
    TPalette* palette = ShownPalette();
    const int column = StringGrid->currentColumn(), row = StringGrid->currentRow();
    // A double click on a heading, or without a palette, changes nothing.
    if (!palette || column < 1 || row < 1) return;
    TPrinterColor guide;
    guide.SetPosition(GuidePage, column - 1, row - 1);
    uint8_t r = 0, g = 0, b = 0;
    guide.GetRGB(r, g, b);
    // The undo step has to be taken before the write, or it would hold the new colour. The refresh
    // and the callback follow the write so that they see the new colour.
    RecordChoiceUndo();
    palette->SetPrinterColor(uint8_t(PaletteChoice()), uint16_t(guide.GetRowIndex()),
                             uint8_t(guide.GetColumn()), r, g, b);
    if (QWidget* paletteWindow = HostPaletteWindow();
        paletteWindow && FramePlugIns().PaletteRefresh)
        FramePlugIns().PaletteRefresh(paletteWindow);
    if (TPaletteChangedCallback changed = ColorLibraryPaletteChanged()) changed();
}

// ---------------------------------------------------------------- book pages

int TColorLibraryForm::BookPageCount() const {
    if (ViewMode == 2) return StandardColorBook ? StandardColorBook->PageCount() : 0;
    return TextileColorBook ? TextileColorBook->PageCount() : 0;
}

// Turns a page's place in the book, from 0, into the number the book gives it. GetEntry is called
// just for that number, which stays 0 when the book is not loaded.
int TColorLibraryForm::BookPageNumber(int index) const {
    uint16_t number = 0;
    if (ViewMode == 2 && StandardColorBook)
        StandardColorBook->GetEntry(index, 0, &number);
    else if (ViewMode == 3 && TextileColorBook)
        TextileColorBook->GetEntry(index, 0, &number);
    return number;
}

int TColorLibraryForm::BookPageOfNumber(int number) const {
    if (ViewMode == 2)
        return StandardColorBook ? StandardColorBook->PageOfNumber(uint16_t(number)) : 0;
    return TextileColorBook ? TextileColorBook->PageOfNumber(uint16_t(number)) : 0;
}

// Fills column i with page position + i. One body serves both books, whose page and entry types
// share the members used here. The columns are reused from page to page, so each slot without an
// entry must be emptied.
template <class Book> void TColorLibraryForm::ShowBookPages(const Book* book) {
    if (!isVisible() || !book) return;
    const int position = ScrollBarPantone->value();
    for (int i = 0; i < int(PageColumns.size()); ++i) {
        PageColumn& column = PageColumns[size_t(i)];
        const int pageIndex = position + i;
        // Columns past the end of the book are blanked, or they would go on showing earlier pages.
        if (pageIndex >= book->PageCount()) {
            column.Caption->clear();
            for (BookChip& chip : column.Chips) {
                chip.Chip->hide();
                chip.Code->clear();
            }
            continue;
        }
        const auto& page = book->Pages()[size_t(pageIndex)];
        column.Caption->setText(QStringLiteral("< %1 >").arg(page.Number));
        for (int j = 0; j < kChipsPerPage; ++j) {
            BookChip& chip = column.Chips[size_t(j)];
            if (j >= int(page.Entries.size())) {
                chip.Chip->hide();
                chip.Code->clear();
                continue;
            }
            const auto& entry = page.Entries[size_t(j)];
            const QColor colour(entry.R, entry.G, entry.B);
            const bool marked = FoundPageIndex == pageIndex && FoundEntryIndex == j;
            // Packs the colour as red, green, blue from the top down: 255, 128, 0 becomes
            // 0xFF8000.
            const uint32_t value = uint32_t(entry.R) << 16 | uint32_t(entry.G) << 8 | entry.B;
            const uint32_t contrast = ContrastTextColor(value);
            // An ordinary chip is outlined in its own colour, so no border shows; the found one
            // gets a contrasting line.
            chip.Chip->SetPen(QPen(marked ? QColor(QRgb(contrast)) : colour, 1));
            chip.Chip->SetBrush(colour);
            chip.Chip->show();
            const QString text = book->CodeText(entry);
            chip.Chip->setToolTip(text);
            chip.Code->setText(text);
            chip.Code->setToolTip(text);
            QPalette codePalette = chip.Code->palette();
            // The normal colour is set again for unmarked codes, or the red of a found entry would
            // stay on its slot after paging.
            codePalette.setColor(QPalette::WindowText,
                                 marked ? QColor(Qt::red) : palette().color(QPalette::WindowText));
            chip.Code->setPalette(codePalette);
        }
    }
}

void TColorLibraryForm::ShowStandardPages() {
    ShowBookPages(StandardColorBook.get());
}

void TColorLibraryForm::ShowTextilePages() {
    ShowBookPages(TextileColorBook.get());
}

void TColorLibraryForm::StartPage(int page) {
    if (OnStartPage) OnStartPage(page);
}

void TColorLibraryForm::SetPosition(int position) {
    // The scroll bar keeps the position within its range; its change
    // handler fills the columns and sets the two page numbers.
    if (ScrollBarPantone->value() ==
        std::clamp(position, ScrollBarPantone->minimum(), ScrollBarPantone->maximum()))
        ScrollBarPantoneChange();
    else
        ScrollBarPantone->setValue(position);
}

// The print start page is the leftmost page, while the field shows the one two further on, the
// middle of five. EditPageChange takes the same 2 off, so the field's number leads back to this
// position.
void TColorLibraryForm::ScrollBarPantoneChange() {
    if (ViewMode < 2) return;
    RefreshView();
    const int position = ScrollBarPantone->value();
    StartPage(BookPageNumber(position));
    EditPage->SetValue(BookPageNumber(position + 2));
}

void TColorLibraryForm::ButtonFirstPageClick() {
    if (ViewMode == 1) {
        SetPrinterPage(0);
        return;
    }
    // The page numbers are the shipped book's own, first and last.
    SetPosition(0);
    const int first = BookPageNumber(0);
    StartPage(first);
    // The change handler has just put the middle page in the field, so the first page's number
    // must be written after SetPosition.
    EditPage->SetValue(first);
}

void TColorLibraryForm::ButtonCenterPageClick() {
    if (ViewMode == 1) {
        SetPrinterPage(TPrinterColor::kGreyPage);
        return;
    }
    // Centres the columns in the book: 100 pages and five columns give position 47. A negative
    // result for a very short book is raised to 0 by SetPosition.
    SetPosition((BookPageCount() - kPageColumns) / 2);
}

void TColorLibraryForm::ButtonEndPageClick() {
    if (ViewMode == 1) {
        SetPrinterPage(kLastGuidePage);
        return;
    }
    SetPosition(BookPageCount() - kPageColumns);
    StartPage(BookPageNumber(BookPageCount() - kPageColumns));
    // The field names the book's last page, though the print start is the leftmost page in view.
    // This too has to follow SetPosition, whose handler writes the field.
    EditPage->SetValue(BookPageNumber(BookPageCount() - 1));
}

void TColorLibraryForm::ButtonBeforePageClick() {
    if (ViewMode == 1) {
        if (GuidePage > 0) SetPrinterPage(GuidePage - 1);
        StartPage(GuidePage + 1);
        return;
    }
    // Moves by a full set of columns, so no page is shown twice in a row; near the start the
    // scroll bar stops at 0.
    SetPosition(ScrollBarPantone->value() - kPageColumns);
}

void TColorLibraryForm::ButtonNextPageClick() {
    if (ViewMode == 1) {
        // On the last page the guide stays put, but the start page is still reported.
        if (GuidePage < kLastGuidePage) SetPrinterPage(GuidePage + 1);
        StartPage(GuidePage + 1);
        return;
    }
    SetPosition(ScrollBarPantone->value() + kPageColumns);
}

void TColorLibraryForm::EditPageChange() {
    // A blank field, as while a number is being retyped, or a negative number leaves the page
    // alone.
    if (EditPage->text().trimmed().isEmpty() || EditPage->GetValue() < 0) return;
    const int value = int(EditPage->GetIntValue());
    if (ViewMode == 1) {
        // The guide has pages 1 to 73; other numbers stay where they are.
        if (value >= 1 && value <= TPrinterColor::kPageCount) SetPrinterPage(value - 1);
        return;
    }
    if (ViewMode < 2) return;
    // Puts the page typed in the middle column when it can: place 12 gives position 10, while
    // place 1 gives 0 and appears in the second column. The inner max keeps the upper limit from
    // falling below the lower, which std::clamp does not allow.
    const int k =
        std::clamp(BookPageOfNumber(value) - 2, 0, std::max(0, BookPageCount() - kPageColumns));
    ScrollBarPantone->setValue(k);
}

// Finds the chip by its address; its column added to the scroll position gives the page, and its
// slot gives the entry.
void TColorLibraryForm::ChipDblClick(QObject* sender) {
    for (int i = 0; i < int(PageColumns.size()); ++i)
        for (int j = 0; j < kChipsPerPage; ++j) {
            if (PageColumns[size_t(i)].Chips[size_t(j)].Chip != sender) continue;
            TPalette* palette = ShownPalette();
            if (!palette) return;
            const int pageIndex = ScrollBarPantone->value() + i;
            uint16_t number = 0;
            const uint8_t choice = uint8_t(PaletteChoice());
            if (ViewMode == 2 && StandardColorBook) {
                const auto* e = StandardColorBook->GetEntry(pageIndex, j, &number);
                // The entry is checked before the undo step is recorded, so a click that writes
                // nothing leaves no step behind.
                if (!e) return;
                RecordChoiceUndo();
                // The book page's number and the entry's own number go into the palette along with
                // the RGB values, so the entry keeps its place in the book.
                palette->SetQBStandardColor(choice, number, uint8_t(e->Number), e->R, e->G, e->B);
            } else if (ViewMode == 3 && TextileColorBook) {
                const auto* e = TextileColorBook->GetEntry(pageIndex, j, &number);
                if (!e) return;
                RecordChoiceUndo();
                palette->SetQBTextileColor(choice, number, uint8_t(e->Number), e->R, e->G, e->B);
            } else {
                return;
            }
            if (QWidget* paletteWindow = HostPaletteWindow();
                paletteWindow && FramePlugIns().PaletteRefresh)
                FramePlugIns().PaletteRefresh(paletteWindow);
            if (TPaletteChangedCallback changed = ColorLibraryPaletteChanged()) changed();
            return;
        }
}
