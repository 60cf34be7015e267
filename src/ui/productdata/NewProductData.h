#pragma once
// Product data dialog B: per side the distinct yarns of the repeat with
// their codes, counts, free texts, yarn sequence and weights, and the
// warping, reed, width and weft density of the fabric with its grey weight.
// OK keeps everything in the current design's plan; Cancel leaves the plan
// exactly as it was.
#include "StringTable.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TNumEdit;
class TPlan;
struct YarnSequenceItem;
struct YarnSpecItem;

class TNewProductDataForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kDesignedRows = 27; // the header row included

    explicit TNewProductDataForm(QWidget* owner);
    ~TNewProductDataForm() override;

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
    // This opening's yarn lists of each side, made from the arrangement with
    // the texts an earlier OK stored; they reach the plan only on OK.
    std::array<std::vector<YarnSpecItem>, 2> Specs;
    std::array<std::vector<YarnSequenceItem>, 2> Sequences;

    void CalcWeight();
    void btOKClick();

private:
    void FormCreate();
    // What OK stores: the fields, the memos and this opening's yarn lists.
    void StoreValues(TPlan& plan);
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
