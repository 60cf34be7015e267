#pragma once
// Product data dialog A: the warp and weft yarns of the design with their
// threads, widths and weights, the arrangement rows of both sides, and the
// reed width, weft density and length of fabric from which the total warp
// count, the weight per length and the total weight follow. Lengths show in
// inches and yards or in centimetres and metres; OK keeps the entries in the
// current design's plan and leaves the texts for the page header, Cancel
// leaves the plan exactly as it was.
#include "FramePlugIns.h"
#include "StringTable.h"
#include "Undo.h"

#include <QDialog>
#include <array>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TNumEdit;
class TPlan;
struct YarnUsageItem;

class TProductDataForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kYarnRows = 26;
    static constexpr int kArrayRows = 99;

    explicit TProductDataForm(QWidget* owner);
    ~TProductDataForm() override;

    QTableWidget *sgWarp = nullptr, *sgWeft = nullptr, *sgWarpArray = nullptr,
                 *sgWeftArray = nullptr;
    TNumEdit *edWidth = nullptr, *edWeft = nullptr, *edWeftWidth = nullptr, *edWarpCount = nullptr,
             *edWeight = nullptr, *edWeights = nullptr;
    QLabel *lbarWidth = nullptr, *lbWeftDensity = nullptr, *lbWeftWidth = nullptr,
           *lbTotalWarpCount = nullptr, *lbWeight = nullptr, *lbWeights = nullptr;
    QPushButton *btUnit = nullptr, *btOK = nullptr, *btCancel = nullptr, *btSource = nullptr;

    double WidthFactor = 1.0;
    double LengthFactor = 1.0;
    double ReedWidth = 0.0;   // R, inches
    double WeftDensity = 0.0; // P, picks per inch
    double Length = 0.0;      // L, yards
    int32_t WarpCount = 0;
    std::array<double, 2> WeightPerYard{}; // sums per side, kg per yard
    std::array<double, 2> Weight{};        // sums per side, kg
    // T and Tw, W and Ww: threads and widths of the repeats.
    std::array<int32_t, 2> Threads{};
    std::array<double, 2> Widths{};
    std::array<TYarnRowList, 2> Rows;
    // This opening's yarns of each side with their weights; they reach the
    // plan only on OK.
    std::array<std::vector<YarnUsageItem>, 2> Usage;
    TProductDataAResult Result;

    void CalcWeight();
    void btOKClick();
    void btUnitClick();
    bool Metric() const { return WidthFactor != 1.0; }
    // The text a cell of one of the four tables shows in the dialog's unit.
    QString ShownCell(const QTableWidget* grid, int row, int column) const;

private:
    void FormCreate();
    void InitGridHeaders();
    void FillGrids();
    void LoadPlanValues();
    void SetUnitCaptions();
    void ShowUnitValues();
    QTableWidget* YarnGrid(int side) const { return side == 0 ? sgWarp : sgWeft; }
    QTableWidget* ArrayGrid(int side) const { return side == 0 ? sgWarpArray : sgWeftArray; }
    int UsageCount(int side) const;
    QString DisplayText(bool yarnTable, int side, int row, int column, const QString& text) const;

    TStringTable strings_;
    TPlan* plan_ = nullptr;
    bool ready_ = false; // the plan was ready: its usage lists are this opening's
    friend class TUnitDelegate;
};
