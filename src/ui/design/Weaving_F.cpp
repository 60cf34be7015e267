/*
 * Edits the weaving settings of the current plan and its seersucker picture, proportion and
 * concentration. SetOption and ShowPlanOption fill the controls from a TWeavingOption and
 * GetOption reads them back. On the hair page the Weaving button posts request 1 to the owner,
 * whose handler calls GetOption and weaves; on the Seer Sucker page btnOKClick does that work
 * itself and the dialog stays. Seersucker fields write into plan->sucker as they change, and their
 * page is filled at its first showing. SaveSuckerIni must run before the form is freed: it deletes
 * the picture table that calls back into it.
 */
#include "Weaving_F.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "File.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "SpinEdit.h"
#include "TPWeaveImage.h"
#include "Tputils.h"
#include "YarnArrange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TWeavingForm* WeavingForm = nullptr;

namespace {

const QString kSuckerSection = QStringLiteral("Sucker");
constexpr int kSuckerPage = 1;

// The design keeps ownership of the plan. The result is null without a design or a plan, so
// callers test it and look it up again instead of storing it.
TPlan* CurrentPlan() {
    TMainImageForm* design = CurrentMainImageForm();
    return design ? design->plan.get() : nullptr;
}

// Each text replaces the list item at its position.
void PutItems(QComboBox* box, std::initializer_list<int> numbers, const TStringTable& texts) {
    // An empty text keeps the item's built-in wording but still uses up its position, so a number
    // without a text can serve to skip an item. Positions past the end of the list are ignored.
    int i = 0;
    for (int n : numbers) {
        const QString text = texts.GetString(n);
        if (i < box->count() && !text.isEmpty()) box->setItemText(i, text);
        ++i;
    }
}

// A text missing from the language table leaves the built-in English one.
void PutText(QLabel* label, const TStringTable& texts, int n) {
    const QString text = texts.GetString(n);
    if (!text.isEmpty()) label->setText(text);
}

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QString TWeavingForm::SuckerIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("Sucker.ini"));
}

// The parent is the owner's parent, which makes the dialog a tool window beside the menu and not a
// part of it. OwnerHandle is where PostRequest sends its codes.
TWeavingForm::TWeavingForm(QWidget* owner)
    : QWidget(owner ? owner->parentWidget() : nullptr, Qt::Tool), OwnerHandle(owner) {
    setObjectName(QStringLiteral("WeavingForm"));
    setWindowTitle(QStringLiteral("Weaving"));
    setFixedSize(204, 313);
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("Weaving"));
    ApplyFormFont(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    rgWovenEffect = new QGroupBox(QStringLiteral("Woven Effect"), this);
    rgWovenEffectItems = new QButtonGroup(this);
    auto* effects = new QHBoxLayout(rgWovenEffect);
    effects->setContentsMargins(2, 2, 2, 2);
    effects->setSpacing(2);
    const char* const effectNames[3] = {"Solid", "Type A", "Type B"};
    // The button ids 0 to 2 are the values of option.wovenEffect, which GetOption reads back
    // through checkedId.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(effectNames[i]), rgWovenEffect);
        rgWovenEffectItems->addButton(item, i);
        effects->addWidget(item);
    }
    rgWovenEffectItems->button(0)->setChecked(true);
    layout->addWidget(rgWovenEffect);

    auto* rows = new QGridLayout();
    lbTension = new QLabel(QStringLiteral("Tension (5 - 50)"), this);
    // Out-of-range numbers stay in the field until Enter corrects them.
    spTension = new TSpinEdit(this, 5, 50, 20);
    spTension->setObjectName(QStringLiteral("spTension"));
    btnOneRepeat = new QToolButton(this);
    btnOneRepeat->setObjectName(QStringLiteral("btnOneRepeat"));
    btnOneRepeat->setText(QStringLiteral("1R"));
    btnOneRepeat->setToolTip(QStringLiteral("One Repeat"));
    lbSimulationMode = new QLabel(QStringLiteral("Simulation Mode"), this);
    rzcbSimulationMode = new QComboBox(this);
    // The positions carry meaning: an odd index means exact colour, and an index above 1 means
    // modeFlag. SetOption and GetOption depend on this order.
    rzcbSimulationMode->addItems({QStringLiteral("Exact Size"), QStringLiteral("Exact Color"),
                                  QStringLiteral("Normal Mode"), QStringLiteral("Correction")});
    rzcbSimulationMode->setCurrentIndex(2);
    rows->addWidget(lbTension, 0, 0);
    rows->addWidget(spTension, 0, 1);
    rows->addWidget(btnOneRepeat, 0, 2);
    rows->addWidget(lbSimulationMode, 1, 0);
    rows->addWidget(rzcbSimulationMode, 1, 1, 1, 2);
    layout->addLayout(rows);

    rzpgctrlAP = new QTabWidget(this);
    rztbshtHairEffect = new QWidget();
    auto* hair = new QGridLayout(rztbshtHairEffect);
    rzlblHairEffect = new QLabel(QStringLiteral("Hair Effect"), rztbshtHairEffect);
    rzcbobxHairEffect = new QComboBox(rztbshtHairEffect);
    // The position is the option's hairEffect value. 1 to 3 take a direction and 4 takes a ratio,
    // as rzcbobxHairEffectChange has it.
    rzcbobxHairEffect->addItems({QStringLiteral("None"), QStringLiteral("Short"),
                                 QStringLiteral("Normal"), QStringLiteral("Long"),
                                 QStringLiteral("Actual")});
    rzlblHairDir = new QLabel(QStringLiteral("Hair Direction"), rztbshtHairEffect);
    rzcbobxHairDir = new QComboBox(rztbshtHairEffect);
    rzcbobxHairDir->addItems(
        {QStringLiteral("Normal"), QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    rzlblHairRatio = new QLabel(QStringLiteral("Hair Ratio"), rztbshtHairEffect);
    cbHairRatio = new QComboBox(rztbshtHairEffect);
    cbHairRatio->addItems({QStringLiteral("0 %"), QStringLiteral("16.6 %"),
                           QStringLiteral("33.3 %"), QStringLiteral("50 %"),
                           QStringLiteral("66.6 %"), QStringLiteral("83.3 %"),
                           QStringLiteral("100 %")});
    cbBackSide = new QCheckBox(QStringLiteral("Weaving the back side"), rztbshtHairEffect);
    // These start disabled, matching the effect at position 0; rzcbobxHairEffectChange enables
    // what the chosen effect uses.
    for (QWidget* w : {static_cast<QWidget*>(rzlblHairDir), static_cast<QWidget*>(rzcbobxHairDir),
                       static_cast<QWidget*>(rzlblHairRatio), static_cast<QWidget*>(cbHairRatio),
                       static_cast<QWidget*>(cbBackSide)})
        w->setEnabled(false);
    hair->addWidget(rzlblHairEffect, 0, 0);
    hair->addWidget(rzcbobxHairEffect, 0, 1);
    hair->addWidget(rzlblHairDir, 1, 0);
    hair->addWidget(rzcbobxHairDir, 1, 1);
    hair->addWidget(rzlblHairRatio, 2, 0);
    hair->addWidget(cbHairRatio, 2, 1);
    hair->addWidget(cbBackSide, 3, 0, 1, 2);
    hair->setRowStretch(4, 1);

    rztbshtSucker = new QWidget();
    auto* sucker = new QGridLayout(rztbshtSucker);
    lblfilename = new QLabel(rztbshtSucker);
    lblfilename->setAlignment(Qt::AlignCenter);
    lblfilename->setFrameStyle(QFrame::Panel | QFrame::Plain);
    fileimg = new QLabel(rztbshtSucker);
    fileimg->setFixedSize(80, 100);
    lbRepro = new QLabel(QStringLiteral("Reproportion"), rztbshtSucker);
    txtRepro = new TSpinEdit(rztbshtSucker, 20, 300, 100);
    txtRepro->setObjectName(QStringLiteral("txtRepro"));
    rztbRepro = new QSlider(Qt::Horizontal, rztbshtSucker);
    // The same limits as txtRepro, since each of the two copies its value into the other.
    rztbRepro->setRange(20, 300);
    rztbRepro->setValue(100);
    lbConcen = new QLabel(QStringLiteral("Concentration"), rztbshtSucker);
    txtDensity = new TSpinEdit(rztbshtSucker, 0, 100, 50);
    txtDensity->setObjectName(QStringLiteral("txtDensity"));
    rztbDensity = new QSlider(Qt::Horizontal, rztbshtSucker);
    rztbDensity->setRange(0, 100);
    rztbDensity->setValue(49);
    rzbtnView = new QPushButton(QStringLiteral("Open"), rztbshtSucker);
    // Enabled once the page has made its picture table.
    rzbtnView->setEnabled(false);
    connect(rzbtnView, &QPushButton::clicked, this, [this] { rzbtnViewClick(); });
    // The thumbnail stands beside the name, the Open button and the
    // reproportion field, all of them clear of each other.
    sucker->setContentsMargins(3, 3, 3, 3);
    sucker->setVerticalSpacing(2);
    sucker->addWidget(fileimg, 0, 0, 4, 1, Qt::AlignTop | Qt::AlignLeft);
    sucker->addWidget(lblfilename, 0, 1);
    sucker->addWidget(rzbtnView, 1, 1);
    sucker->addWidget(lbRepro, 2, 1, Qt::AlignBottom);
    sucker->addWidget(txtRepro, 3, 1);
    sucker->addWidget(rztbRepro, 4, 0, 1, 2);
    sucker->addWidget(lbConcen, 5, 0);
    sucker->addWidget(txtDensity, 5, 1);
    sucker->addWidget(rztbDensity, 6, 0, 1, 2);
    sucker->setRowStretch(7, 1);
    rzpgctrlAP->addTab(rztbshtHairEffect, QStringLiteral("Hair Effect"));
    rzpgctrlAP->addTab(rztbshtSucker, QStringLiteral("Seer Sucker"));
    layout->addWidget(rzpgctrlAP, 1);

    btnOK = new QPushButton(QStringLiteral("Weaving"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setEnabled(false);
    layout->addWidget(btnOK);

    // The texts of the language table take the places of the form's own.
    if (!Texts.GetString(12).isEmpty()) setWindowTitle(Texts.GetString(12));
    if (!Texts.GetString(7).isEmpty()) rgWovenEffect->setTitle(Texts.GetString(7));
    for (int i = 0; i < 3; ++i)
        if (!Texts.GetString(8 + i).isEmpty())
            rgWovenEffectItems->button(i)->setText(Texts.GetString(8 + i));
    PutText(lbTension, Texts, 22);
    if (!Texts.GetString(15).isEmpty()) btnOneRepeat->setToolTip(Texts.GetString(15));
    PutText(lbSimulationMode, Texts, 26);
    // Listed in the order of the items, not of the table: item 2 takes text 24 and item 3 takes
    // text 23.
    PutItems(rzcbSimulationMode, {20, 21, 24, 23}, Texts);
    if (!Texts.GetString(0).isEmpty()) rzpgctrlAP->setTabText(0, Texts.GetString(0));
    if (!Texts.GetString(17).isEmpty()) rzpgctrlAP->setTabText(1, Texts.GetString(17));
    PutText(rzlblHairEffect, Texts, 0);
    PutItems(rzcbobxHairEffect, {1, 4, 2, 5, 3}, Texts);
    PutText(rzlblHairDir, Texts, 13);
    // The directions are the program's common "Horizontal" and "Vertical".
    PutItems(rzcbobxHairDir, {43}, Texts);
    // The -1 holds the place of item 0, set by the call before, so that common texts 4 and 5 land
    // on items 1 and 2.
    PutItems(rzcbobxHairDir, {-1, 4, 5}, CommonTable());
    PutText(rzlblHairRatio, Texts, 6);
    if (!Texts.GetString(11).isEmpty()) cbBackSide->setText(Texts.GetString(11));
    if (!Texts.GetString(44).isEmpty()) rzbtnView->setText(Texts.GetString(44));
    if (!Texts.GetString(12).isEmpty()) btnOK->setText(Texts.GetString(12));
    PutText(lbRepro, Texts, 18);
    PutText(lbConcen, Texts, 19);

    // Connected after the starting values are set, so that building the form does not run the
    // change handlers and write defaults into the plan.
    connect(btnOK, &QPushButton::clicked, this, &TWeavingForm::btnOKClick);
    connect(btnOneRepeat, &QToolButton::clicked, this, &TWeavingForm::btnOneRepeatClick);
    // activated comes only from the user's choice, not from setCurrentIndex; SetOption therefore
    // calls the handler itself.
    connect(rzcbobxHairEffect, &QComboBox::activated, this, &TWeavingForm::rzcbobxHairEffectChange);
    connect(rzpgctrlAP, &QTabWidget::currentChanged, this, &TWeavingForm::rzpgctrlAPChange);
    connect(txtRepro, &QSpinBox::valueChanged, this, &TWeavingForm::txtReproChange);
    connect(rztbRepro, &QSlider::valueChanged, this, &TWeavingForm::rztbReproChange);
    connect(txtDensity, &QSpinBox::valueChanged, this, &TWeavingForm::txtDensityChange);
    connect(rztbDensity, &QSlider::valueChanged, this, &TWeavingForm::rztbDensityChange);
    // The filter catches Enter in these fields before it can reach keyPressEvent and start the
    // weaving there.
    for (QWidget* w : {static_cast<QWidget*>(spTension), static_cast<QWidget*>(cbHairRatio),
                       static_cast<QWidget*>(txtRepro), static_cast<QWidget*>(txtDensity)})
        w->installEventFilter(this);
    // The form's 204 x 313 pixels: a page that needs more in the fonts at
    // hand makes the window taller rather than laying its controls over
    // each other.
    setFixedSize(204, std::max(313, layout->totalMinimumSize().height()));
    FormCreate();
}

// With deleteLater the form can outlive its place in the global; a newer dialog standing there
// must not be cleared.
TWeavingForm::~TWeavingForm() {
    if (WeavingForm == this) WeavingForm = nullptr;
}

// Weaving needs a plan that is ready; One Repeat also needs one without oldFileFlag. Hair effect,
// stripes and simulation mode narrow One Repeat further, in the handlers that run later.
void TWeavingForm::FormCreate() {
    const TPlan* plan = CurrentPlan();
    if (!plan) {
        btnOK->setEnabled(false);
        btnOneRepeat->setEnabled(false);
    } else {
        btnOK->setEnabled(plan->IsReady());
        btnOneRepeat->setEnabled(plan->IsReady() && !plan->oldFileFlag);
    }
    // Makes the first switch to the Seer Sucker page fill it.
    SuckerPageOpened = 0;
    SuckerEntry.reset();
}

// ---------------------------------------------------------------- option <-> controls

void TWeavingForm::SetOption(TWeavingOption option) {
    // The numbers are clamped to the lists' positions, as an index outside a list would leave it
    // with nothing selected, and a button id outside 0 to 2 would give a null button.
    rzcbobxHairEffect->setCurrentIndex(std::clamp<int>(option.hairEffect, 0, 4));
    cbHairRatio->setCurrentIndex(std::clamp<int>(option.hairRatio, 0, 6));
    rgWovenEffectItems->button(std::clamp<int>(option.wovenEffect, 0, 2))->setChecked(true);
    cbBackSide->setChecked(option.backSide != 0);
    rzcbobxHairDir->setCurrentIndex(std::clamp<int>(option.hairDirection, 0, 2));
    // The reverse of the split in GetOption: modeFlag 1 with exactColor set is 3, modeFlag 0 with
    // exactColor set is 1.
    const int mode =
        option.modeFlag == 1 ? (option.exactColor ? 3 : 2) : (option.exactColor ? 1 : 0);
    rzcbSimulationMode->setCurrentIndex(mode);
    spTension->setValue(option.tension);
    // Brings the enabled states in line with the effect just set.
    rzcbobxHairEffectChange();
}

// OpenWeaving calls this after SetOption, and the order counts: the handler run by SetOption may
// enable One Repeat, which the last step here turns off again when modeFlag is set.
void TWeavingForm::ShowPlanOption() {
    rzpgctrlAP->setCurrentIndex(0);
    const TPlan* plan = CurrentPlan();
    if (!plan) return;
    const TWeavingOption& option = plan->option;
    {
        const QSignalBlocker block(rzcbobxHairEffect);
        rzcbobxHairEffect->setCurrentIndex(std::clamp<int>(option.hairEffect, 0, 4));
    }
    cbHairRatio->setCurrentIndex(std::clamp<int>(option.hairRatio, 0, 6));
    rgWovenEffectItems->button(std::clamp<int>(option.wovenEffect, 0, 2))->setChecked(true);
    cbBackSide->setChecked(option.backSide != 0);
    rzcbobxHairDir->setCurrentIndex(std::clamp<int>(option.hairDirection, 0, 2));
    rzcbSimulationMode->setCurrentIndex(option.SimulationMode());
    spTension->setValue(option.tension);
    if (option.modeFlag) btnOneRepeat->setEnabled(false);
}

// Overwrites the fields below in the caller's option and returns that same object. A list with no
// selection has index -1, which is stored as 0.
TWeavingOption& TWeavingForm::GetOption(TWeavingOption& destination) const {
    destination.hairEffect = uint8_t(std::max(0, rzcbobxHairEffect->currentIndex()));
    destination.hairRatio = std::max(0, cbHairRatio->currentIndex());
    destination.wovenEffect = uint8_t(std::max(0, rgWovenEffectItems->checkedId()));
    destination.backSide = cbBackSide->isChecked() ? 1 : 0;
    destination.hairDirection = std::max(0, rzcbobxHairDir->currentIndex());
    // Index 3, for example, gives exactColor 1 and modeFlag 1; index 2 gives 0 and 1.
    const int mode = rzcbSimulationMode->currentIndex();
    destination.exactColor = (mode == 1 || mode == 3) ? 1 : 0;
    destination.tension = spTension->value();
    // Not a setting of the dialog: it follows from the yarn arrangement of the plan.
    destination.seersucker = HasSuckerStripe() ? 1 : 0;
    destination.modeFlag = mode > 1 ? 1 : 0;
    return destination;
}

// Only Rows[0] is searched, and one marked yarn is enough. Without a plan or an arrangement the
// answer is false.
bool TWeavingForm::HasSuckerStripe() const {
    const TPlan* plan = CurrentPlan();
    if (!plan || !plan->yarnArrange) return false;
    for (const auto& row : plan->yarnArrange->Rows[0])
        if (row.SuckerStripe) return true;
    return false;
}

void TWeavingForm::SetWeavesChanged() {
    if (TMainImageForm* design = CurrentMainImageForm()) design->weavesChanged = 1;
}

// ---------------------------------------------------------------- enabling

void TWeavingForm::rzcbobxHairEffectChange() {
    // Effect 2 enables the direction and not the ratio, effect 4 the ratio and not the direction.
    // The back side goes with both.
    const int effect = rzcbobxHairEffect->currentIndex();
    const bool direction = effect >= 1 && effect <= 3;
    const bool ratio = effect == 4;
    rzlblHairDir->setEnabled(direction);
    rzcbobxHairDir->setEnabled(direction);
    cbBackSide->setEnabled(effect != 0);
    rzlblHairRatio->setEnabled(ratio);
    cbHairRatio->setEnabled(ratio);
    // A hair effect rules One Repeat out at once. Going back to None is not enough to allow it
    // again: the option stored in the plan must have no hair either, and that changes only when
    // GetOption writes to the plan.
    if (effect != 0) {
        btnOneRepeat->setEnabled(false);
    } else if (const TPlan* plan = CurrentPlan()) {
        btnOneRepeat->setEnabled(plan->IsReady() && !plan->oldFileFlag &&
                                 plan->option.hairEffect == heNone && !HasSuckerStripe());
    }
    SetWeavesChanged();
}

// ---------------------------------------------------------------- weaving, One Repeat

void TWeavingForm::PostRequest(int code) {
    // The menu acts once this handler has returned: it frees this dialog.
    if (OwnerHandle)
        QMetaObject::invokeMethod(OwnerHandle, "WMUserCommand", Qt::QueuedConnection,
                                  Q_ARG(int, code));
}

// Marks the design modified and clears its change flags on both pages; what differs is who weaves
// and when.
void TWeavingForm::btnOKClick() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->plan) return;
    TPlan* plan = design->plan.get();
    // Handled on the spot, so the user can try several settings without the dialog closing. The
    // controls go into the plan first, because the weaving works from the plan.
    if (rzpgctrlAP->currentIndex() == kSuckerPage) {
        GetOption(plan->option);
        if (!plan->suckerView)
            design->Reweave();
        else {
            // With suckerView set, the effect is applied to the present bitmap instead of weaving
            // the design again.
            plan->MakeSucker(design->iMainImage->Bitmap, design->ShownSide() == 1);
            design->iMainImage->update();
        }
        design->yarnsChanged = 0;
        design->weavesChanged = 0;
        design->SetModified(true);
        return;
    }
    design->yarnsChanged = 0;
    design->weavesChanged = 0;
    // Only queued here: the flags and the modified mark are set before the weaving starts, and the
    // handler still reads this dialog's controls, so the form has to exist until then.
    PostRequest(1);
    design->SetModified(true);
}

// The handler of request 6 does not call GetOption, so settings changed here but not yet woven are
// not written to the plan by it.
void TWeavingForm::btnOneRepeatClick() {
    PostRequest(6);
}

// The typed text is read instead of value(), which does not show a number outside the range. 70
// becomes 50 and 3 becomes 5, and then the weaving starts if its button is enabled. Text that is
// no whole number returns false and changes nothing.
bool TWeavingForm::ApplyTensionEnter() {
    QLineEdit* edit = spTension->findChild<QLineEdit*>();
    const QString text = edit ? edit->text().trimmed() : QString::number(spTension->value());
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) return false;
    const int corrected = std::clamp(value, 5, 50);
    spTension->setValue(corrected);
    if (edit) edit->setText(QString::number(corrected));
    if (btnOK->isEnabled()) btnOKClick();
    return true;
}

// Gets the keys the menu passes on while the mode is open, so Enter applies the tension even when
// the focus is outside the dialog.
void TWeavingForm::TensionKeyDown(int key) {
    if (IsEnter(key)) ApplyTensionEnter();
}

bool TWeavingForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the hair ratio list applies the tension field as well. The event counts as handled
    // even if the text was no number; passed on, it would reach keyPressEvent and weave a second
    // time.
    if (event->type() == QEvent::KeyPress && (watched == spTension || watched == cbHairRatio)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (IsEnter(key)) {
            ApplyTensionEnter();
            SetWeavesChanged();
            return true;
        }
    }
    // Enter in the seersucker fields takes the number and moves on.
    if (event->type() == QEvent::KeyPress && (watched == txtRepro || watched == txtDensity) &&
        IsEnter(static_cast<QKeyEvent*>(event)->key())) {
        // Makes the spin box take the typed text now, so its change handler updates the plan
        // before the focus moves.
        static_cast<QSpinBox*>(watched)->interpretText();
        FocusNextControl(static_cast<QWidget*>(watched));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Enter that no field has used acts as the Weaving button, and is swallowed while that button is
// disabled.
void TWeavingForm::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event->key())) {
        if (btnOK->isEnabled()) btnOKClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- Seer Sucker page

void TWeavingForm::rzpgctrlAPChange() {
    // Filled once per dialog; later visits find the page as the user left it.
    if (rzpgctrlAP->currentIndex() == kSuckerPage && !SuckerPageOpened) {
        OpenSuckerPage();
        SuckerPageOpened = 1;
    }
}

// Loads a picture file into the page and the plan. Everything is read into local objects first, so
// a file that is missing or does not load returns false and leaves the shown picture and the plan
// as they were.
bool TWeavingForm::InsertImage(const QString& path) {
    auto entry = std::make_unique<TFileInfor>();
    entry->FileName = QFileInfo(path).fileName();
    entry->Thumbnail = std::make_unique<QImage>();
    QFile file(path);
    TPlan* plan = CurrentPlan();
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    if (LoadFromMorvatTag(file, *entry, 6) != 0) return false;
    TMorvatBitmap picture;
    TPalette palette;
    TMorvatFileHeader header;
    // The tag reader has moved the file position, so the picture is read from the start again.
    // Both readers return 0 on success.
    if (!file.seek(0) || LoadFromMorvatFile(file, palette, header, picture, 6) != 0) return false;
    file.close();
    SuckerEntry = std::move(entry);
    if (SuckerEntry->Thumbnail && !SuckerEntry->Thumbnail->isNull())
        fileimg->setPixmap(QPixmap::fromImage(*SuckerEntry->Thumbnail));
    lblfilename->setText(SuckerEntry->FileName);
    if (plan) {
        // The plan keeps its thumbnail as 80 x 100 palette cells.
        TMorvatBitmap thumbnail;
        const QImage& thumb = *SuckerEntry->Thumbnail;
        // Rows are copied byte for byte, which fits only an image of one byte per cell. A smaller
        // thumbnail fills part of the 80 x 100 cells and a larger one is cut.
        if (thumb.format() == QImage::Format_Indexed8 && thumbnail.Create(80, 100, 8, nullptr)) {
            for (int32_t y = 0; y < 100 && y < thumb.height(); ++y)
                std::memcpy(thumbnail.ScanLine(y), thumb.constScanLine(y),
                            size_t(std::min(80, thumb.width())));
        }
        // Percent to factor: 100 becomes 1.0. The concentration field counts in steps of 0.0002,
        // so 50 becomes 0.01.
        plan->LoadSuckerImage(SuckerEntry->FileName, &picture, &thumbnail, txtRepro->value() * 0.01,
                              txtDensity->value() * 0.0002);
    }
    // Written at once, even without a plan, so the next plan that has no picture starts with this
    // one. SaveSuckerIni does not write this key.
    TIniFile ini(SuckerIniPath());
    ini.WriteString(kSuckerSection, QStringLiteral("FileName"), path);
    ini.UpdateFile();
    return true;
}

// A plan with a seersucker picture of its own is shown as it is; otherwise the picture and
// positions last saved in the file are loaded into the page and the plan.
void TWeavingForm::OpenSuckerPage() {
    fileimg->clear();
    const TIniFile ini(SuckerIniPath());
    QString directory =
        ini.ReadString(kSuckerSection, QStringLiteral("DirectoryName"), SuckerDir).left(256);
    const QString fileName = ini.ReadString(kSuckerSection, QStringLiteral("FileName"),
                                            JoinPath(SuckerDir, QStringLiteral("Sucker.apt")))
                                 .left(256);
    // Values from the file are kept to the track bars' ranges.
    const int repro = std::clamp(ini.ReadInteger(kSuckerSection, QStringLiteral("Repro"), 100),
                                 rztbRepro->minimum(), rztbRepro->maximum());
    const int density = std::clamp(ini.ReadInteger(kSuckerSection, QStringLiteral("Density"), 50),
                                   rztbDensity->minimum(), rztbDensity->maximum());
    // A remembered folder that no longer exists gives way to the default one.
    suckerDirectory_ = QFileInfo(directory).isDir() ? directory : SuckerDir;
    // Without a registered factory the Open button stays disabled. The callback holds this form,
    // so the table must not outlive it.
    if (const auto& create = FramePlugIns().CreatePictureTable) {
        delete PictureTable;
        QWidget* main = OwnerHandle ? OwnerHandle->window() : window();
        PictureTable =
            create(main, suckerDirectory_, [this](const QString& path) { InsertImage(path); });
        rzbtnView->setEnabled(PictureTable != nullptr);
    }
    TPlan* plan = CurrentPlan();
    if (!plan || !plan->sucker.image) {
        // Loaded with the numbers the fields hold at this moment; the slider positions set next
        // replace them in the plan.
        InsertImage(fileName);
        rztbRepro->setValue(repro);
        rztbDensity->setValue(density);
        // A position equal to the track bar's own still reaches the plan.
        rztbReproChange();
        rztbDensityChange();
        return;
    }
    auto entry = std::make_unique<TFileInfor>();
    entry->FileName = plan->sucker.fileName;
    QImage thumb(80, 100, QImage::Format_Indexed8);
    std::array<RGBQUAD, 256> colours{};
    // The thumbnail's cells are palette indices, so it borrows the colours of the plan's picture.
    plan->sucker.image->GetColors(0, 256, colours.data());
    QList<QRgb> table;
    for (const RGBQUAD& c : colours)
        table.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    thumb.setColorTable(table);
    if (plan->sucker.thumb && plan->sucker.thumb->IsAllocated()) {
        const uint8_t* cells = plan->sucker.thumb->Lock();
        // Rows lie 80 bytes apart without padding: row 99 starts at byte 7920.
        for (int y = 0; y < 100; ++y)
            std::memcpy(thumb.scanLine(y), cells + y * 80, 80);
        plan->sucker.thumb->Unlock();
    } else {
        thumb.fill(0);
    }
    entry->Thumbnail = std::make_unique<QImage>(thumb);
    fileimg->setPixmap(QPixmap::fromImage(thumb));
    lblfilename->setText(entry->FileName);
    SuckerEntry = std::move(entry);
    // Back from factors to positions: a reproportion of 1.5 is 150 and a concentration of 0.01 is
    // 50, the reverse of the 0.01 and 0.0002 used when storing.
    rztbRepro->setValue(int(std::trunc(plan->sucker.reproportion * 100)));
    rztbDensity->setValue(int(std::trunc(plan->sucker.concentration * 5000)));
}

// CloseWeaving calls this before it gives the form up. If the page was never opened there is
// nothing to save, and the settings file stays untouched.
void TWeavingForm::SaveSuckerIni() {
    if (!SuckerPageOpened) return;
    if (PictureTable && FramePlugIns().PictureTableFolder) {
        // Asked before the table is deleted, so the next dialog opens in the folder the user went
        // to last.
        const QString shown = FramePlugIns().PictureTableFolder(PictureTable);
        if (!shown.isEmpty()) suckerDirectory_ = shown;
    }
    delete PictureTable;
    TIniFile ini(SuckerIniPath());
    ini.WriteString(kSuckerSection, QStringLiteral("DirectoryName"), suckerDirectory_);
    ini.WriteInteger(kSuckerSection, QStringLiteral("Repro"), rztbRepro->value());
    ini.WriteInteger(kSuckerSection, QStringLiteral("Density"), rztbDensity->value());
    ini.UpdateFile();
    SuckerEntry.reset();
    RefreshColorViews();
}

void TWeavingForm::rzbtnViewClick() {
    if (!PictureTable) return;
    PictureTable->show();
    PictureTable->raise();
}

// Carries the field's number to the slider and the plan; 120 is stored as 1.2.
void TWeavingForm::txtReproChange() {
    if (txtRepro->value() > 300) txtRepro->setValue(300);
    // The flag and the blocker keep the slider from answering back. The old value is restored, not
    // simply set to true, because this can run inside another handler that has its own state to
    // keep.
    const bool on = reproHandlerOn_;
    reproHandlerOn_ = false;
    {
        const QSignalBlocker block(rztbRepro);
        rztbRepro->setValue(txtRepro->value());
    }
    if (TPlan* plan = CurrentPlan()) plan->sucker.reproportion = txtRepro->value() * 0.01;
    reproHandlerOn_ = on;
}

// Carries the slider's position to the field, whose own handler then runs inside setValue.
void TWeavingForm::rztbReproChange() {
    if (!reproHandlerOn_) return;
    txtRepro->setValue(rztbRepro->value());
    // Needed besides the field's handler: if the field already shows this number, setValue emits
    // nothing and the plan would not be updated.
    if (TPlan* plan = CurrentPlan()) plan->sucker.reproportion = txtRepro->value() * 0.01;
    SetWeavesChanged();
}

// The counterpart of txtReproChange for the concentration, with its own flag so the two pairs do
// not block each other. The top value 100 is stored as 0.02.
void TWeavingForm::txtDensityChange() {
    if (txtDensity->value() > 100) txtDensity->setValue(100);
    const bool on = densityHandlerOn_;
    densityHandlerOn_ = false;
    {
        const QSignalBlocker block(rztbDensity);
        rztbDensity->setValue(txtDensity->value());
    }
    if (TPlan* plan = CurrentPlan()) plan->sucker.concentration = txtDensity->value() * 0.0002;
    densityHandlerOn_ = on;
}

// Called directly by OpenSuckerPage too, so that a saved position equal to the current one is
// still stored.
void TWeavingForm::rztbDensityChange() {
    if (!densityHandlerOn_) return;
    txtDensity->setValue(rztbDensity->value());
    if (TPlan* plan = CurrentPlan()) plan->sucker.concentration = txtDensity->value() * 0.0002;
    SetWeavesChanged();
}
