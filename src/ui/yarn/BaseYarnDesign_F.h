#pragma once
// The component yarn dialog: type, colours, Melange shares or Rainbow
// lengths, count, twist and hair of one component yarn. It edits copies;
// O.K writes them into the component, Cancel leaves it as it was.
#include "StringTable.h"
#include "Tclrutil.h"
#include "YarnDesignRules.h"

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTabWidget;
class TDIB256Palette;
class TNumEdit;
class TPCMY;
class TPHLS;
class TPalette;
class TYarnInfor;

class TBaseYarnDesignForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseYarnDesignForm(QWidget* owner = nullptr);
    ~TBaseYarnDesignForm() override;

    // The palette new colours are taken from (the current design's); the
    // dialog keeps a plain one of its own without.
    void SetDesignPalette(TPalette* palette);
    void SetNode(TYarnInfor* node);
    void SetUnits(uint8_t countUnit, bool inches);

    // What the controls do, callable from tests.
    void cbTypeChange(int type);
    void seColorsChange(int count);
    void ChooseCell(int index);
    void TakePaletteEntry(int paletteIndex);
    void btnOKClick();
    // A picker's colour (COLORREF) becomes the chosen colour, plain.
    void PickerColorChange(uint32_t colorref);

    int Type = 0;
    int ChosenIndex = 0;
    int NextPaletteIndex = 2;
    std::vector<YarnColorEntry> MelangeEntries, RainbowEntries;
    std::vector<TColorData> MelangeColours, RainbowColours;
    TColorData NormalColour;

    QComboBox* cbType = nullptr;
    QSpinBox *seColors = nullptr, *seTPI = nullptr, *seCount = nullptr;
    std::array<QToolButton*, 8> cgTable{};
    QTabWidget* pcColor = nullptr;
    TDIB256Palette* DIB256Palette = nullptr;
    TPCMY* CMY = nullptr;
    TPHLS* HLS = nullptr;
    TNumEdit* edDenLen = nullptr;
    QLabel *lbDenLen = nullptr, *lbChoiceIndex = nullptr, *lbCount = nullptr, *lbUnit = nullptr,
           *tsDensityLength = nullptr;
    QRadioButton *rzrdobtnTwistS = nullptr, *rzrdobtnTwistZ = nullptr;
    QCheckBox* cbHairEffect = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enter in the density/length field.
    void EnterDenLen();
    void FormShow();
    void LoadColors();
    TColorData NextPaletteColour();
    void ShowCells();
    void ShowEntryValue(int index);
    void ShowChosenOnPage();
    std::vector<YarnColorEntry>* Entries();
    std::vector<TColorData>* Colours();
    TColorData* ChosenColour();

    TStringTable Texts;
    TYarnInfor* node_ = nullptr;
    TPalette* palette_ = nullptr;
    std::unique_ptr<TPalette> ownPalette_;
    uint8_t countUnit_ = 0;
    bool inches_ = false;
    bool busy_ = false;
    bool shown_ = false;
    uint8_t twistZ_ = 0;
};
