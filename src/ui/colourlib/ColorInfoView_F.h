#pragma once
// The modal "Color Info" dialog of a read-only book colour: one row of
// caption and value per tag choice, the colour chip and its C, M, Y and
// R, G, B values. It edits nothing.
#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

class TColorInfoViewForm : public QDialog {
public:
    explicit TColorInfoViewForm(QWidget* owner = nullptr);

    void AddRow(const QString& caption, const QString& value);
    void SetColorValues(uint8_t r, uint8_t g, uint8_t b);
    void SetChipColor(uint8_t r, uint8_t g, uint8_t b);

    int RowLeft = 20;
    int RowTop = 20;
    int RowStep = 20;
    int RowCount = 0;
    std::vector<QLabel*> RowLabels;

    QWidget* ColorNamePanel = nullptr;
    QWidget* ColorChipPanel = nullptr;
    QWidget* ShapeLibrarySearch = nullptr;
    QLabel* lbCyanValue = nullptr;
    QLabel* lbMagentaValue = nullptr;
    QLabel* lbYellowValue = nullptr;
    QLabel* lbRedValue = nullptr;
    QLabel* lbGreenValue = nullptr;
    QLabel* lbBlueValue = nullptr;
    QWidget* OKPanel = nullptr;
    QPushButton* sbOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
