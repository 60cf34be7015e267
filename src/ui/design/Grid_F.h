#pragma once
// The grid dialog: the gaps between the grid lines drawn over a design, in
// dots, inches or centimetres, the grid colour, a section line every n grid
// lines and its colour, and a catalog of gap pairs kept in "status.ini"
// [Grid] from one use to the next. Made for one use by its opener, which
// fills it, shows it modally and reads the values back after OK.
#include "StringTable.h"

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

// A gap pair in a unit: 0 dots, 1 inches, 2 centimetres.
struct GridGap {
    uint8_t unit = 0;
    double gapX = 1.0;
    double gapY = 1.0;
};

class TGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TGridForm(QWidget* owner = nullptr);
    ~TGridForm() override;

    // The design's resolution: the unit conversions need it.
    uint16_t designDpi = 160;

    // Colours are class-library colour values (0x00BBGGRR).
    void SetGridColor(int color);
    void SetSectionColor(int color);
    void SetLinesPerSection(int lines);
    void SetGap(const GridGap& gap);
    void SetUnit(uint8_t unit);
    GridGap GetGap() const;
    int GetGridColor() const { return gridColor_; }
    int GetSectionColor() const { return sectionColor_; }
    int GetLinesPerSection() const;
    uint8_t CurrentUnit() const { return currentUnit_; }

    // Redraws the preview.
    void View();
    const QImage& Preview() const { return preview_; }

    // The colour dialog of the swatches (a real one when empty): true with
    // a chosen colour.
    std::function<bool(QColor&)> RunColorDialog;
    // The calculator of the gap edits (none: the button does nothing).
    std::function<void(QLineEdit* edit, QWidget* owner)> RunCalculator;

    // ---- controls
    QButtonGroup* rgUnit = nullptr;
    QLineEdit* rceGapX = nullptr;
    QLineEdit* rceGapY = nullptr;
    QListWidget* lbGrid = nullptr;
    QToolButton* sbCatalogAdd = nullptr;
    QToolButton* sbCatalogDelete = nullptr;
    QFrame* shGridColor = nullptr;
    QFrame* shSectionColor = nullptr;
    QSpinBox* seSectionNumber = nullptr;
    QLabel* Image = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* btnDefault = nullptr;

    // ---- handlers
    void rgUnitClick(int unit);
    void sbCatalogAddClick();
    void sbCatalogDeleteClick();
    void lbGridDblClick();
    void seSectionNumberChange();
    void btnDefaultClick();
    void CalcButtonClick(QLineEdit* edit);
    void shGridColorMouseDown();
    void shSectionColorMouseDown();
    void OKBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ShowSwatch(QFrame* swatch, int color);
    bool ReadGaps(double& x, double& y) const;
    bool ChooseColor(int& color);

    TStringTable texts_;
    uint8_t currentUnit_ = 0;
    int gridColor_ = 0;
    int sectionColor_ = 0;
    QImage preview_;
};
