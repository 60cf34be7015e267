#pragma once
// The PANTONE library window: the current book's working copy shown as five
// guide pages of seven chips, paged, searched by text and by nearest
// colour; a double-clicked chip goes into the current design's palette.
#include "PantoneBook.h"
#include "StringTable.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class TUserColorDataForm;

class TDTPColorLibraryForm : public QWidget {
public:
    explicit TDTPColorLibraryForm(QWidget* owner);
    ~TDTPColorLibraryForm() override;

    static constexpr int ColorsPerPage = kPantoneColorsPerPage;
    static constexpr int PagesShown = 5;

    // One chip as shown.
    struct ColorChip {
        bool Visible = false;
        uint32_t Rgb = 0; // 0x00RRGGBB
        QString Text;
        bool Selected = false;
    };
    struct PageColumn {
        QString Title;
        std::array<ColorChip, ColorsPerPage> Chips;
    };
    std::array<PageColumn, PagesShown> Columns;

    TStringTable Texts; // section "DTPColorLibrary"
    int SelectedPage = -1;
    int SelectedPosition = -1;
    QString BookName;
    QString WorkingCopyPath;
    QString BookFolder; // the folder the books are listed from
    std::vector<uint16_t> TagChoiceIds;

    // Operations other windows call.
    void SelectBook(int mode, const QString& name, int index);
    void LibraryNameComboBxCloseUp();
    bool FindByText(const QString& text, TColorData& found, bool fromSelection, bool backward);
    bool FindByCode(const QString& text, TColorData& found, bool fromSelection, bool backward);
    // The nearest book colour: its COLORREF and chip text; data gets the record.
    bool FindNearestColor(uint8_t r, uint8_t g, uint8_t b, uint32_t& colorref, QString& text,
                          TColorData* data);
    void GoToRecord(int64_t index);
    int64_t SelectedIndex() const { return int64_t(SelectedPage) * ColorsPerPage + SelectedPosition; }
    // Prints or saves sheets (output 0/1 print method, 2 picture file).
    bool PrintLibrary(int size, int firstPage, int sheetCount, int copies, int output);
    // Where output 2 saves: the path without extension and the filter index.
    QString PicturePath;
    int PictureFilterIndex = 5;

    // Runs the user colour dialog on a chip's record; returns its modal
    // result (1 O.K.). Tests drive the dialog through it without a loop.
    std::function<int(TUserColorDataForm&)> RunUserColorDialog;

    QString ChipText(const TColorData& record, int choice = -1) const;
    QString TagCaption(uint16_t id) const { return PantoneTagCaption(id); }
    void ReadBookHeader();
    void ShowPage();
    void ExchangeTagChoice(int a, int b);
    void rzcomboTagChangeCloseUp(int chosen);

    // Chip handling by column and chip index.
    void SelectChip(int column, int chip);
    void ChipMouseDown(int column, int chip, Qt::MouseButton button);
    void ChipDblClick(int column, int chip);
    void sbAllToPaletteClick();
    // Where a chip is drawn in the pages view.
    QRect ChipRect(int column, int chip) const;

    QComboBox* LibraryNameComboBx = nullptr;
    QLabel* lbBookName = nullptr;
    QComboBox* rzcomboTagChange = nullptr;
    QPushButton* sbAllToPalette = nullptr;
    QWidget* PanelPantone = nullptr; // the five page columns, drawn from Columns
    QScrollBar* ScrollBarPantone = nullptr;
    QPushButton* ButtonFirstPage = nullptr;
    QPushButton* ButtonCenterPage = nullptr;
    QPushButton* ButtonEndPage = nullptr;
    QLineEdit* EditPage = nullptr;
    QPushButton* ButtonBeforePage = nullptr;
    QPushButton* ButtonNextPage = nullptr;

private:
    bool EnsureWorkingFolder();
    void CopyBookToWorkingCopy(const QString& bookPath);
    void LoadLibrarySettings();
    void SaveLibrarySettings();
    void FillBookList(const QString& folder);
    bool ReadRecord(int64_t index, TColorData& record);
    bool Search(const QString& text, TColorData& found, bool fromSelection, bool backward,
                const std::vector<uint16_t>& ids);
};

// The one PANTONE library window (null until first use).
extern TDTPColorLibraryForm* DTPColorLibraryForm;
// Made with the main window as owner on first use.
TDTPColorLibraryForm* PantoneLibraryWindow(QWidget* owner);
