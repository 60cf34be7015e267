#pragma once
// The weave generator: a weave type, its kind, the interlacing numbers of
// warp and weft, a step, a repeat count, the Weft option and a direction;
// OK runs the rule of that choice and, when it succeeds, hands the weave to
// the designer; the dialog stays open for further tries until Cancel. A rule
// that fails leaves it open with a warning.
#include "MarkRules.h"
#include "StringTable.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

class TMarkForm : public QDialog {
    Q_OBJECT
public:
    explicit TMarkForm(QWidget* owner = nullptr);
    ~TMarkForm() override;

    QRadioButton* rbPlain = nullptr;
    QRadioButton* rbTwill = nullptr;
    QRadioButton* rbSatin = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* StepLabel = nullptr;
    QLineEdit* MaskEdit1 = nullptr; // step
    QLabel* RepeatLabel = nullptr;
    QLineEdit* MaskEdit2 = nullptr; // repeat count
    QCheckBox* WeftCheckBox = nullptr;
    QGroupBox* NumberGroup = nullptr;
    QTableWidget* WarpStringGrid = nullptr;
    QTableWidget* WeftStringGrid = nullptr;
    QToolButton* sbRightLeft = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* DeleteAllData = nullptr;
    QAction* DeleteWarpData = nullptr;
    QAction* DeleteWeftData = nullptr;

    TStringTable Texts; // section "MakeMark"
    // The rules with the inputs of the last OK and their result.
    TMarkRules Rules;
    // Called after every OK whose rule succeeded, with the result in Rules.
    std::function<void(const TMarkRules&)> OnResult;

    void InitForm();
    // The controls' inputs into Rules.
    void ReadInputs();
    int WeaveType() const;

    void OKBtnClick();
    void ComboBox1Change();
    void rbPlainClick();
    void rbTwillClick();
    void rbSatinClick();
    void sbRightLeftClick();
    void GridKeyDown(QTableWidget* grid, int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBoxEnabled(QWidget* box, bool on);
    void SetKinds(const QStringList& kinds);
};

// The dialog while it is open; none otherwise.
extern TMarkForm* MarkForm;
