#pragma once
// The yarn consumption table of the yarn arrangement mode: for the current
// design, the stripe width and thread count each yarn letter (slot A ... H)
// and colourway takes in one warp and one weft repeat, with the totals of
// each letter. It keeps no numbers: every cell asks the plan when drawn.
#include "StringTable.h"

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QTableWidget;

class TYarnAccountForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnAccountForm(QWidget* owner = nullptr);
    ~TYarnAccountForm() override;

    // Called when the user closes the window (it is only hidden).
    std::function<void()> OnAccountClosed;

    QTableWidget* WarpGrid = nullptr;
    QTableWidget* WeftGrid = nullptr;
    // Per side (0 warp, 1 weft) and letter: the length and thread totals.
    std::array<std::array<QLabel*, 8>, 2> LengthTotals{};
    std::array<std::array<QLabel*, 8>, 2> ThreadTotals{};

    void Refresh();
    void UnitChanged();
    void Recalculate();
    QString GetCellText(int column, int row, int side) const;
    // What a cell shows: the header, the code, or the cell text unless it is
    // "0" or "0.00".
    QString ShownCellText(int column, int row, int side) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTableWidget* MakeGrid(int side);

    TStringTable texts_;
};

// The one table while the yarn arrangement mode is open, else none.
extern TYarnAccountForm* YarnAccountForm;
