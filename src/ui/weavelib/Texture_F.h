#pragma once
// The weave library browser: the groups of the weave library folder by
// category in three lists, the weaves of the chosen group as thumbnails in a
// grid. It serves one editor at a time (its owner) through TTextureOwner:
// Read and Merge hand a library weave to the owner, Save and Save As write
// the owner's design into the library; the browser itself deletes and
// renames weaves and groups and makes new groups. Every change goes to the
// group's file at once through the library model.
#include "StringTable.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPainter;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class TTexture;
class TTextureItem;
class TTextureOwner;
class TVorBitData;

// The caption under a thumbnail: "<< name >>", with "width x height" after
// it outside the foundation category; a name too long for room pixels is
// shortened, never the marks around it or the size after it.
QString ThumbnailCaption(const QFontMetrics& metrics, const QString& name, int width, int height,
                         bool foundation, int room);

class TTextureForm : public QWidget {
    Q_OBJECT
public:
    explicit TTextureForm(QWidget* parent = nullptr);
    // Runs FormDestroy: the window place is kept in Main.ini.
    ~TTextureForm() override;

    // ---- controls
    QToolButton* rztbRead = nullptr;
    QToolButton* rztbReadDropDown = nullptr;
    QToolButton* rztbSave = nullptr;
    QToolButton* rztbSaveAs = nullptr;
    QToolButton* rztbDelete = nullptr;
    QToolButton* rztbRename = nullptr;
    QToolButton* rztbNewFolder = nullptr;
    QMenu* pumnReadBtn = nullptr;
    QAction* mnitmRead = nullptr;
    QAction* mnitmMerge = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* rzbtnFound = nullptr;
    QPushButton* rzbtnDerive = nullptr;
    QPushButton* rzbtnSpecial = nullptr;
    QToolButton* sbZoomIn = nullptr;
    QLineEdit* ZoEdit = nullptr;
    QToolButton* sbZoomout = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* PlainText = nullptr;
    QListWidget* PlainListBox = nullptr;
    QLabel* TwillText = nullptr;
    QListWidget* TwillListBox = nullptr;
    QLabel* SatinText = nullptr;
    QListWidget* SatinListBox = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTableWidget* TextureGrid = nullptr;

    // ---- fields
    static constexpr int kDefaultColWidth = 140;
    static constexpr int kDefaultRowHeight = 125;
    TStringTable Texts; // section "Texture"
    QImage ThumbBitmap; // 8 bits, entry 0 white, 1 black
    int32_t LibraryOwner = 0;
    int32_t LibraryMode = 1;
    std::function<void()> OnClosed;
    std::unique_ptr<TTexture> Library;
    uint8_t LibraryCategory = 0;
    uint8_t SubCategory = 0;
    uint8_t SingleList = 0;
    int16_t SelectedGroup = 0;

    // The editor served; none until an owner takes the browser.
    void SetOwnerEditor(TTextureOwner* owner);
    TTextureOwner* OwnerEditor() const { return owner_; }

    void InitForm();
    void SetOwner(int owner);
    // The group shown, or none when SelectedGroup names no group of the list.
    TTextureItem* SelectedItem() const;
    // Weave Row x ColCount + Col of the grid's current cell, or none.
    TVorBitData* GetSelectedWeave() const;
    int SelectedWeaveIndex() const;
    int ColCount() const;
    int RowCount() const;

    void FillFoundLists();
    void FillDerivLists();
    void FillSpecialList();
    void FitGridRows();
    void UpdateSaveButtons();
    void NewFolder(int width);
    void DeleteSelectedWeave();
    void DeleteSelectedGroup();
    void RenameSelectedWeave();
    void RenameSelectedGroup();
    // Fills ThumbBitmap with the weave repeated from its lower left corner at
    // z thumbnail pixels a cell.
    void RenderThumbnail(const TVorBitData& weave, int z);
    void TextureGridDrawCell(QPainter& painter, int column, int row, const QRect& rect);
    int Zoom() const;

    // ---- event handlers
    void rzbtnFoundClick();
    void rzbtnDeriveClick();
    void rzbtnSpecialClick();
    void ListBoxClick(QListWidget* sender);
    void ListBoxDlbClick(QListWidget* sender);
    void TextureGridDblClick();
    void Splitter1Moved();
    void sbZoomInClick();
    void sbZoomoutClick();
    void rztbReadClick();
    void mnitmReadClick();
    void mnitmMergeClick();
    void rztbSaveClick();
    void rztbSaveAsClick();
    void rztbDeleteClick();
    void rztbRenameClick();
    void rztbNewFolderClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ClearOtherLists(QListWidget* keep);
    QListWidget* ListOfSubCategory(int subCategory) const;
    void ShowCategory(int category);
    void LayoutGrid(bool fromResize);
    // The mode chosen in the Read drop-down: Read or Merge.
    void ReturnToReadMode();
    void DrawThumbnailGrid(QPainter& painter, const QRect& rect, const TVorBitData& weave, int z);

    TTextureOwner* owner_ = nullptr;
    bool widening_ = false;
};

// The browser while it exists; none otherwise.
extern TTextureForm* TextureForm;
