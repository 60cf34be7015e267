#pragma once
// The sheet C editor: the current design's C-type product data sheet shown
// as its header line, five tables, the Draft, Peg and Note memos and the
// footer line. It edits the plan's sheet in place, with no copy and no
// cancel; cells commit as they are left, the memos when the window closes.
#include "SheetLayout.h"
#include "StringTable.h"

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class TProductDataCtype;

// One table of the sheet: paints the boxes its layout gives and reports
// presses on cells.
class TSheetGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 44;
    static constexpr int kRowHeight = 24;

    TSheetGrid(QWidget* parent, std::function<TSheetTable()> layout);
    // Sizes the grid to the rows its layout has now.
    void Relayout();
    int Rows() const { return rows_; }
    QRect CellRect(int column, int row, int columns = 1) const;

signals:
    void CellPressed(int column, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<TSheetTable()> layout_;
    int rows_ = 0;
};

class TProductDataTypeCForm : public QDialog {
    Q_OBJECT
public:
    explicit TProductDataTypeCForm(QWidget* owner);

    bool InitFromDesign();
    void LoadHeaderFields();
    void ArrangeLayout();
    void MeasureCaptions();
    void MeasureCellTexts();
    int32_t TextWidth(const QString& text) const;
    void CommitTempEdit();
    void CommitMemo(QPlainTextEdit* memo);
    void HideTempEdit();

    void Load_YarnArrangeClick();
    void Load_Draft_PegClick();
    void btnSaveExcelClick();

    // The file the export goes to; the save dialog unless a test sets it.
    std::function<bool(QString& fileName)> ChooseExportFile;

    QWidget *pnTop = nullptr, *pnMiddle = nullptr, *pnBottom = nullptr;
    QLineEdit *edMainTitle = nullptr, *edProductNo = nullptr, *edDueDate = nullptr,
              *edBuyer = nullptr, *edOrderNo = nullptr, *edEvaluation = nullptr,
              *edReEvaluation = nullptr, *edWriter = nullptr, *edDate = nullptr;
    QPushButton *btnSaveExcel = nullptr, *btnPrint = nullptr;
    TSheetGrid *TntStringGridTop = nullptr, *TntStringGridWarp = nullptr,
               *TntStringGridWeft = nullptr, *TntStringGridYarnWeight = nullptr,
               *TntStringGridPeg = nullptr;
    QPlainTextEdit *tntDrafting = nullptr, *tntPeg = nullptr, *tntNote = nullptr;
    QLineEdit* TntEditTemp = nullptr;
    // The grid's own editor of the two numeric Top cells.
    QLineEdit* NumericEdit = nullptr;
    QMenu* PopupMenu = nullptr;
    int EditCol = -1;
    int EditRow = -1;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProductDataCtype* Sheet() const;
    void TopPressed(int column, int row);
    void YarnWeightPressed(int column, int row);
    void PlaceTempEdit(TSheetGrid* grid, int column, int row, int columns, const QString& text,
                       const QString& hint);
    void CommitNumeric();
    void CommitHeaderField(QLineEdit* edit);
    // The sheet is kept in the design file: an edit that changed it marks
    // the design modified.
    void SheetChanged();
    void RepaintTables();
    void FitToTables();

    // The header and the footer are laid out for this width.
    static constexpr int kPanelWidth = 1090;

    TStringTable strings_;
    QScrollArea* scroll_ = nullptr;
    std::array<QLineEdit*, 9> fields_{};
};
