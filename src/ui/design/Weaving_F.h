#pragma once
// The weaving settings dialog: the tool window of the floating main menu's
// weaving mode. It shows the weaving settings of the current design's plan,
// lets the user change them, asks the menu to weave the design with them or
// to open One Repeat, and carries the Seer Sucker page (the seersucker
// picture, its reproportion and concentration, kept in "Sucker.ini").
#include "Plan.h"
#include "StringTable.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
struct TFileInfor;

class TWeavingForm : public QWidget {
    Q_OBJECT
public:
    // The owner is the floating main menu; requests are posted to it.
    explicit TWeavingForm(QWidget* owner);
    ~TWeavingForm() override;

    QGroupBox* rgWovenEffect = nullptr;
    QButtonGroup* rgWovenEffectItems = nullptr;
    QLabel* lbTension = nullptr;
    QSpinBox* spTension = nullptr;
    QToolButton* btnOneRepeat = nullptr;
    QLabel* lbSimulationMode = nullptr;
    QComboBox* rzcbSimulationMode = nullptr;
    QTabWidget* rzpgctrlAP = nullptr;
    QWidget* rztbshtHairEffect = nullptr;
    QWidget* rztbshtSucker = nullptr;
    QLabel* rzlblHairEffect = nullptr;
    QComboBox* rzcbobxHairEffect = nullptr;
    QLabel* rzlblHairDir = nullptr;
    QComboBox* rzcbobxHairDir = nullptr;
    QLabel* rzlblHairRatio = nullptr;
    QComboBox* cbHairRatio = nullptr;
    QCheckBox* cbBackSide = nullptr;
    QPushButton* btnOK = nullptr;
    // Seer Sucker page
    QLabel* lblfilename = nullptr;
    QLabel* fileimg = nullptr;
    QLabel* lbRepro = nullptr;
    QSpinBox* txtRepro = nullptr;
    QSlider* rztbRepro = nullptr;
    QLabel* lbConcen = nullptr;
    QSpinBox* txtDensity = nullptr;
    QSlider* rztbDensity = nullptr;
    QPushButton* rzbtnView = nullptr;

    TStringTable Texts; // section "Weaving"
    QWidget* OwnerHandle = nullptr;
    std::unique_ptr<TFileInfor> SuckerEntry;
    uint8_t SuckerPageOpened = 0;

    void SetOption(TWeavingOption option);
    void ShowPlanOption();
    TWeavingOption& GetOption(TWeavingOption& destination) const;
    bool HasSuckerStripe() const;
    // The Enter rule of the tension field for a key the menu routes here.
    void TensionKeyDown(int key);
    void SaveSuckerIni();
    // Loads a seersucker picture into the page and the plan; false, with
    // the page and the plan as they were, when it cannot be read.
    bool InsertImage(const QString& path);
    void OpenSuckerPage();
    // Shows the picture table made by the Seer Sucker page.
    void rzbtnViewClick();
    QPointer<QWidget> PictureTable;

    void btnOKClick();
    void btnOneRepeatClick();
    void rzcbobxHairEffectChange();
    void rzpgctrlAPChange();
    void txtReproChange();
    void rztbReproChange();
    void txtDensityChange();
    void rztbDensityChange();

    // "Sucker.ini" in the module's configuration folder.
    static QString SuckerIniPath();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void PostRequest(int code);
    // The Enter rule: false when the text is not a whole number.
    bool ApplyTensionEnter();
    void SetWeavesChanged();

    bool reproHandlerOn_ = true;
    bool densityHandlerOn_ = true;
    QString suckerDirectory_;
};

// The dialog while the weaving mode is open, else none.
extern TWeavingForm* WeavingForm;
