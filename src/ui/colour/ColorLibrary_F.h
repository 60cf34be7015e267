#pragma once
// The colour library window: the design's palette as a table with each
// colour's share of the canvas pixels, the printer colour guide page by
// page, and the two own colour books five pages at a time. A double click
// puts a guide or book colour on the palette's chosen entry.
#include "StringTable.h"

#include <QWidget>
#include <array>
#include <functional>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QTableWidget;
class TMorvatBitmap;
class TNumEdit;
class TPShape;

// Called after a double click has put a colour on the palette: the
// design is recoloured, or, while colourway mode is open, the colourway.
using TPaletteChangedCallback = void (*)();
TPaletteChangedCallback& ColorLibraryPaletteChanged();

class TColorLibraryForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageColumns = 5;
    static constexpr int kChipsPerPage = 7;

    explicit TColorLibraryForm(QWidget* owner = nullptr);
    ~TColorLibraryForm() override;

    // Builds the view of ViewMode and shows the window; only while it is
    // visible. bitmap: the current design's canvas (view 0's shares).
    void InitForm(TMorvatBitmap* bitmap);
    void SetViewMode(int mode, TMorvatBitmap* bitmap);
    void ClearView();
    void RefreshView();
    void SetPrinterPage(int page);
    // The library panel's finds: a printer guide page with its grid cell
    // (row and column 1-based), the first book page shown, the table row.
    void ShowPrinterCell(int page, int row, int column);
    void ShowBookPage(int first);
    void SetTableRow(int row);
    // Where a print of the shown book starts: the guide page (1-based) or
    // the number of the first book page shown.
    int PrintStartPage() const;
    void ShowStandardPages();
    void ShowTextilePages();
    void ApplyFont();

    // The text a grid cell shows (views 0 and 1).
    QString CellText(int column, int row) const;

    // Paging of views 1 to 3.
    void ButtonFirstPageClick();
    void ButtonCenterPageClick();
    void ButtonEndPageClick();
    void ButtonBeforePageClick();
    void ButtonNextPageClick();
    void EditPageChange();
    void ScrollBarPantoneChange();
    void StringGridDblClick();
    void ChipDblClick(QObject* sender);

    struct BookChip {
        TPShape* Chip = nullptr;
        QLabel* Code = nullptr;
    };
    struct PageColumn {
        QLabel* Caption = nullptr;
        QWidget* Panel = nullptr;
        std::array<BookChip, kChipsPerPage> Chips{};
    };

    TStringTable Texts;
    int32_t ViewMode = 0;
    std::vector<PageColumn> PageColumns;
    bool ViewArranged = false;
    std::array<double, 256> PixelShare{};
    int32_t ShownGuidePage = -1;
    bool ViewBuilt = false;
    int32_t GuidePage = 0;
    // The book colour the palette window's library search located last:
    // page index in the book (-1 none) and entry in the page.
    int32_t FoundPageIndex = -1;
    int32_t FoundEntryIndex = -1;
    // The first page shown changed: the palette window's print start page.
    std::function<void(int page)> OnStartPage;

    QWidget* Panel = nullptr;
    QTableWidget* StringGrid = nullptr;
    QWidget* PanelPantone = nullptr;
    QScrollBar* ScrollBarPantone = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* ButtonFirstPage = nullptr;
    QPushButton* ButtonCenterPage = nullptr;
    QPushButton* ButtonEndPage = nullptr;
    TNumEdit* EditPage = nullptr;
    QPushButton* ButtonBeforePage = nullptr;
    QPushButton* ButtonNextPage = nullptr;

    // Draws one grid cell (the grid's delegate calls it).
    void StringGridDrawCell(QPainter& painter, int column, int row, const QRect& rect) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrangeView();
    void StartPage(int page);
    template <class Book> void ShowBookPages(const Book* book);
    template <class Book> int PageNumberAt(const Book* book, int index) const;
    int BookPageCount() const;
    int BookPageNumber(int index) const;
    int BookPageOfNumber(int number) const;
    // Position change without the scroll bar's own handler.
    void SetPosition(int position);
};

// The palette the palette window edits: the colourway being edited while
// colourway mode is open, else the current design's.
class TPalette;
TPalette* ShownPalette();
// The palette window's chosen entry (1 without the window).
int PaletteChoice();
