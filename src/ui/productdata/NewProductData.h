#pragma once
// Product data dialog B: per side the distinct yarns of the repeat with
// their codes, counts, free texts, yarn sequence and weights, and the
// warping, reed, width and weft density of the fabric with its grey weight.
// OK keeps everything in the current design's plan.
#include "StringTable.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TNumEdit;
class TPlan;

class TNewProductDataForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kDesignedRows = 27; // the header row included

    explicit TNewProductDataForm(QWidget* owner);

    QLabel *Label8 = nullptr, *Label9 = nullptr, *Label3 = nullptr, *lbWarping = nullptr;
    std::array<QLabel*, 7> lb{};
    QTableWidget *sgWarp = nullptr, *sgWeft = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr;
    TNumEdit *edWarpingFront = nullptr, *edWarpingBack = nullptr, *edWarp = nullptr,
             *edReed = nullptr, *edInserting = nullptr, *edWidth = nullptr, *edWeft = nullptr,
             *edWeight = nullptr;
    QPushButton *btOK = nullptr, *btCancel = nullptr;

    // The side's threads and stripe width over its repeat.
    std::array<int32_t, 2> TotalThreads{};
    std::array<double, 2> TotalWidth{};
    double WarpDensity = 0.0;

    void CalcWeight();
    void btOKClick();

private:
    void FormCreate();
    void InitGridHeaders();
    void FillGrids();
    void LoadPlanValues();
    void SetupGrid(QTableWidget* grid, int side);
    bool IsEditableCell(int side, int row, int column) const;
    void GridKeyDown(int side, int key);
    void UpdateWarping();
    int SpecCount(int side) const;
    QTableWidget* Grid(int side) const { return side == 0 ? sgWarp : sgWeft; }

    TStringTable strings_;
    TPlan* plan_ = nullptr; // the current design's plan when it is ready
    friend class TSequenceDelegate;
};
