#pragma once
// The Environment dialog: the default grid of design windows with its gap
// catalogue, the yarn brightness curve, the paper and unit of new canvases
// and the high print resolution, the yarn weight coefficients and the JPEG
// copy on saving. It reads "status.ini" when it opens and writes everything
// only after OK, once every field has been checked.
#include "Settings.h"
#include "StringTable.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QPushButton;
class TBrightnessCurve;
class TNumEdit;

class TEnvironmentForm : public QDialog {
public:
    explicit TEnvironmentForm(QWidget* owner = nullptr);

    // ---- controls
    QTabWidget* Pages = nullptr;
    QSpinBox* seDPI = nullptr;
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
    TBrightnessCurve* Image1 = nullptr;
    std::array<QLabel*, 7> StaticText{};
    QButtonGroup* RadioGroup2 = nullptr; // paper
    QButtonGroup* RadioGroup1 = nullptr; // unit: 0 Cm, 1 Inch
    QSpinBox* spEditDPI = nullptr;
    std::array<TNumEdit*, 8>
        Coefficients{}; // Warp, Weft, Vor, Denier, Cotton, Worsted, Woolen, Linen
    std::array<QString, 8> CoefficientNames; // their captions, for the messages
    std::array<QString, 2> GapNames;         // the captions of rceGapX and rceGapY
    QCheckBox* cbAutoSaveJpg = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // ---- handlers
    void rgUnitClick(int unit);
    void sbCatalogAddClick();
    void sbCatalogDeleteClick();
    void lbGridDblClick();
    void View();
    void btnOKClick();

    // The brightness values being edited.
    std::array<double, 7> Brightness() const;
    // What OK writes; false (and the field focused) when a coefficient is no
    // number.
    bool Collect(TEnvironmentSettings& settings, QString& error) const;

    // The colour dialog of the swatches and the calculator of the gap
    // edits; the real ones when empty.
    std::function<bool(QColor&)> RunColorDialog;
    std::function<void(QLineEdit* edit, QWidget* owner)> RunCalculator;
    // The message of a refused OK (a message box when empty).
    std::function<void(const QString&)> ShowError;

private:
    void FormCreate();
    void ChooseColor(QFrame* swatch, int& color);
    void ShowSwatch(QFrame* swatch, int color);
    QWidget* MakeGapEdit(QLineEdit*& edit, QWidget* parent);

    TStringTable texts_;
    TStringTable unitTexts_;
    uint8_t rememberedUnit_ = 0;
    int gridColor_ = 0;
    int sectionColor_ = 0;
};

// Paper type of new canvases for an item of the paper group and back
// (Letter is type 6: type 5 has no item).
int PaperTypeOfItem(int item);
int PaperItemOfType(int type);
// The gap texts of one unit switch: false when a text is no number.
bool SwitchGapUnit(const QString& gapX, const QString& gapY, int fromUnit, int toUnit, int dpi,
                   QString& newX, QString& newY);
