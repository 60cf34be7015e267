/*
 * Edits one component yarn in a dialog that works on its own copy of the colours and values. The
 * palette, units and node are set before the first show; FormShow then fills the fields, and only
 * O.K. writes them back, so Cancel leaves the node as it was. Melange and rainbow each keep an
 * entry list and a colour list of equal length, while a normal yarn has a single colour.
 * ChosenIndex ties the cells, the value field and the colour pages to one of these colours. The
 * busy_ flag keeps values set by the code from being handled as the user's input.
 */
#include "BaseYarnDesign_F.h"

#include "Configuration.h"
#include "DIB256Palette.h"
#include "FormHelpers.h"
#include "NumEdit.h"
#include "PCMY.h"
#include "PHLS.h"
#include "Palettes.h"
#include "SpinEdit.h"
#include "Yarn.h"
#include "YarnTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TBaseYarnDesignForm::TBaseYarnDesignForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("BaseYarnDesignForm"));
    // The texts have to be loaded before the first TextOr, which is given the English wording as
    // well.
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("BaseYarnDesign"));
    setWindowTitle(TextOr(Texts, 14, "Component Yarn"));
    ApplyFormFont(this);
    // The form's own palette stands in until SetDesignPalette brings another, so palette_ is not
    // null even when none is given.
    ownPalette_ = std::make_unique<TPalette>();
    palette_ = ownPalette_.get();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(TextOr(Texts, 0, "Type"), this));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->addItems({TextOr(Texts, 15, "Normal"), TextOr(Texts, 16, "Melange"),
                      TextOr(Texts, 17, "Rainbow")});
    top->addWidget(cbType);
    top->addWidget(new QLabel(TextOr(Texts, 2, "Colors"), this));
    seColors = new TSpinEdit(this, 1, 32, 1);
    seColors->setObjectName(QStringLiteral("seColors"));
    // The number takes effect when it is committed: typing 12 must not
    // first cut the colours down to 1 on the way.
    seColors->setKeyboardTracking(false);
    top->addWidget(seColors);
    layout->addLayout(top);

    auto* cells = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        cgTable[size_t(i)] = new QToolButton(this);
        cgTable[size_t(i)]->setObjectName(QStringLiteral("cgTable%1").arg(i));
        cgTable[size_t(i)]->setFixedSize(28, 28);
        // A click switches the check mark of the button by itself, even off on the chosen cell.
        // ChooseCell therefore ends up in ShowCells, which sets the marks again from ChosenIndex.
        cgTable[size_t(i)]->setCheckable(true);
        cgTable[size_t(i)]->setAutoRaise(true);
        cells->addWidget(cgTable[size_t(i)]);
        connect(cgTable[size_t(i)], &QToolButton::clicked, this, [this, i] { ChooseCell(i); });
    }
    cells->addStretch(1);
    layout->addLayout(cells);

    pcColor = new QTabWidget(this);
    pcColor->setObjectName(QStringLiteral("pcColor"));
    DIB256Palette = new TDIB256Palette(pcColor);
    DIB256Palette->setObjectName(QStringLiteral("DIB256Palette"));
    DIB256Palette->SetNumXSquares(10);
    DIB256Palette->SetNumYSquares(5);
    DIB256Palette->SetTab(2);
    DIB256Palette->setMinimumSize(300, 150);
    pcColor->addTab(DIB256Palette, TextOr(Texts, 4, "Palette"));
    CMY = new TPCMY(pcColor);
    pcColor->addTab(CMY, QStringLiteral("CMY"));
    HLS = new TPHLS(pcColor);
    pcColor->addTab(HLS, QStringLiteral("HLS"));
    layout->addWidget(pcColor);
    connect(CMY, &TPCMY::OnColorChange, this, [this] { PickerColorChange(CMY->Color()); });
    connect(HLS, &TPHLS::OnColorChange, this, [this] { PickerColorChange(HLS->Color()); });
    // Connected after the pages are added, because adding the first page already emits
    // currentChanged.
    connect(pcColor, &QTabWidget::currentChanged, this, [this] { ShowChosenOnPage(); });
    connect(DIB256Palette, &TDIB256Palette::OnChoiceIndexChange, this,
            [this] { TakePaletteEntry(DIB256Palette->GetChoiceIndex()); });

    auto* value = new QHBoxLayout;
    tsDensityLength = new QLabel(QStringLiteral("None"), this);
    value->addWidget(tsDensityLength);
    lbChoiceIndex = new QLabel(QStringLiteral("1"), this);
    lbChoiceIndex->setObjectName(QStringLiteral("lbChoiceIndex"));
    value->addWidget(lbChoiceIndex);
    edDenLen = new TNumEdit(this);
    edDenLen->setObjectName(QStringLiteral("edDenLen"));
    edDenLen->SetIntegerOnly(false);
    edDenLen->SetDecimals(2);
    edDenLen->SetAllowBlank(true);
    value->addWidget(edDenLen);
    lbDenLen = new QLabel(this);
    lbDenLen->setObjectName(QStringLiteral("lbDenLen"));
    value->addWidget(lbDenLen);
    layout->addLayout(value);
    // A typed density or length is taken over only with Enter. Leaving the field otherwise keeps
    // the stored value.
    connect(edDenLen, &TNumEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) EnterDenLen();
    });

    auto* grid = new QGridLayout;
    rzrdobtnTwistS = new QRadioButton(TextOr(Texts, 12, "S Dir"), this);
    rzrdobtnTwistS->setChecked(true);
    rzrdobtnTwistZ = new QRadioButton(TextOr(Texts, 13, "Z Dir"), this);
    rzrdobtnTwistZ->setObjectName(QStringLiteral("rzrdobtnTwistZ"));
    grid->addWidget(rzrdobtnTwistS, 0, 0);
    grid->addWidget(rzrdobtnTwistZ, 0, 1);
    // The clicked signal comes only from the user and not from setChecked, so FormShow has to set
    // twistZ_ itself.
    connect(rzrdobtnTwistS, &QRadioButton::clicked, this, [this] { twistZ_ = 0; });
    connect(rzrdobtnTwistZ, &QRadioButton::clicked, this, [this] { twistZ_ = 1; });
    grid->addWidget(new QLabel(TextOr(Texts, 6, "TPI"), this), 1, 0);
    seTPI = new TSpinEdit(this, 1, 100, 5);
    seTPI->setObjectName(QStringLiteral("seTPI"));
    grid->addWidget(seTPI, 1, 1);
    grid->addWidget(new QLabel(TextOr(Texts, 7, "Count"), this), 2, 0);
    seCount = new TSpinEdit(this, 1, 2000, 5);
    seCount->setObjectName(QStringLiteral("seCount"));
    grid->addWidget(seCount, 2, 1);
    lbCount = new QLabel(QStringLiteral("5/1"), this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    grid->addWidget(lbCount, 2, 2);
    lbUnit = new QLabel(QStringLiteral("Vor"), this);
    grid->addWidget(lbUnit, 2, 3);
    cbHairEffect = new QCheckBox(TextOr(Texts, 9, "Hair Effect"), this);
    cbHairEffect->setObjectName(QStringLiteral("cbHairEffect"));
    grid->addWidget(cbHairEffect, 3, 0, 1, 2);
    layout->addLayout(grid);
    connect(seCount, &QSpinBox::valueChanged, this,
            [this](int v) { lbCount->setText(CountLabelText(v, countUnit_)); });

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(TextOr(Texts, 10, "O.K"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(TextOr(Texts, 11, "Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TBaseYarnDesignForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Changes made by the code under busy_ are ignored here; for the number of colours,
    // seColorsChange makes the same test itself.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this](int t) {
        if (!busy_) cbTypeChange(t);
    });
    connect(seColors, &QSpinBox::valueChanged, this, [this](int n) { seColorsChange(n); });
    // Enter in the count or on the hair box goes on to O.K.
    seCount->installEventFilter(this);
    cbHairEffect->installEventFilter(this);
    // A click in a spin field takes its whole text.
    for (QSpinBox* spin : {seColors, seTPI, seCount})
        spin->findChild<QLineEdit*>()->installEventFilter(this);
    KeepEnterInFields(this);
}

bool TBaseYarnDesignForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == seCount || watched == cbHairEffect)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Takes typed text into the value before the focus leaves, so that O.K. reads the new
            // count.
            if (watched == seCount) seCount->interpretText();
            btnOK->setFocus(Qt::OtherFocusReason);
            // Returning true ends the key press here, and it cannot also press a default button of
            // the dialog.
            return true;
        }
    }
    // The selection is made on release, since the press before it places the cursor. The event
    // still goes on to the field.
    if (event->type() == QEvent::MouseButtonRelease)
        for (QSpinBox* spin : {seColors, seTPI, seCount})
            if (watched == spin->findChild<QLineEdit*>()) {
                spin->selectAll();
                break;
            }
    return QDialog::eventFilter(watched, event);
}

// Defined here, where TPalette is a complete type, as the unique_ptr needs for deleting it.
TBaseYarnDesignForm::~TBaseYarnDesignForm() = default;

// Null keeps the palette in use. The palette is borrowed, not copied, and has to live as long as
// the dialog reads colours from it.
void TBaseYarnDesignForm::SetDesignPalette(TPalette* palette) {
    if (palette) palette_ = palette;
    DIB256Palette->SetPalette(palette_);
}

// Only the pointer is kept: the node is read at the first show and written at O.K., and has to
// exist until then.
void TBaseYarnDesignForm::SetNode(TYarnInfor* node) {
    node_ = node;
}

// Nothing on the form is redrawn here. The units appear when FormShow and cbTypeChange write the
// labels, so they are set before the first show.
void TBaseYarnDesignForm::SetUnits(uint8_t countUnit, bool inches) {
    countUnit_ = countUnit;
    inches_ = inches;
}

void TBaseYarnDesignForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show loads the node; hiding and showing the dialog again keeps what the user
    // has edited.
    if (!shown_) FormShow();
}

void TBaseYarnDesignForm::FormShow() {
    shown_ = true;
    if (!node_) return;
    DIB256Palette->SetPalette(palette_);
    Type = std::clamp<int>(node_->YarnType, 0, 2);
    // Without the flag, setting the number of colours would run seColorsChange on lists that are
    // still empty and fill them with palette colours.
    busy_ = true;
    cbType->setCurrentIndex(Type);
    seColors->setValue(std::clamp(node_->ColorCount(), 1, 8));
    busy_ = false;
    // The colours have to be loaded before cbTypeChange, which gives a default colour to an empty
    // list and takes the number of colours from the list's length.
    LoadColors();
    cbTypeChange(Type);
    twistZ_ = node_->TwistZ ? 1 : 0;
    (twistZ_ ? rzrdobtnTwistZ : rzrdobtnTwistS)->setChecked(true);
    // The twist is rounded to a whole number and kept within the field: 12.5 shows as 13, and 0 as
    // 1.
    seTPI->setValue(std::clamp(int(std::lround(node_->Tpi)), 1, 100));
    cbHairEffect->setChecked(node_->Hair != 0);
    seCount->setValue(std::clamp<int>(node_->CountValue, 1, 2000));
    // Written directly as well, because valueChanged is not emitted when the count equals the one
    // already in the field, and the unit may have changed.
    lbCount->setText(CountLabelText(seCount->value(), countUnit_));
    lbUnit->setText(YarnUnitName(countUnit_));
    btnOK->setFocus();
}

// Each call moves on by one entry, so colours added one after another come from different places
// in the palette. After 251 the index returns to 2, leaving out 0, 1 and 252 to 255 from then on.
TColorData TBaseYarnDesignForm::NextPaletteColour() {
    TColorData colour(*palette_->GetColorData(uint8_t(NextPaletteIndex)));
    NextPaletteIndex = NextPaletteIndex >= 251 ? 2 : NextPaletteIndex + 1;
    return colour;
}

// Appends to the lists of the current type and so expects them empty. A node without colours gets
// one colour from the palette, with 100 percent for a melange or a length of 1 for a rainbow.
void TBaseYarnDesignForm::LoadColors() {
    // Only the first eight colours of a component are edited here.
    const int count = std::min(node_->ColorCount(), 8);
    if (count > 0) {
        if (Type == ytNormal) {
            NormalColour = node_->Colors[0];
            return;
        }
        auto& entries = Type == ytMelange ? MelangeEntries : RainbowEntries;
        auto& colours = Type == ytMelange ? MelangeColours : RainbowColours;
        for (int i = 0; i < count; ++i) {
            YarnColorEntry e;
            // A node may hold fewer pairs than colours. A colour without a pair gets its position
            // as index and an equal share as value: with three melange colours that is 100 / 3 =
            // 33 each. In a rainbow it gets a length of 1.
            if (i < node_->PairCount()) {
                e.Index = node_->Pairs[size_t(i)].Index;
                e.Value = node_->Pairs[size_t(i)].Value;
            } else {
                e.Index = int16_t(i);
                e.Value = Type == ytMelange ? int16_t(100 / count) : int16_t(1);
            }
            entries.push_back(e);
            colours.push_back(node_->Colors[size_t(i)]);
        }
        return;
    }
    const TColorData first = NextPaletteColour();
    if (Type == ytNormal) {
        NormalColour = first;
    } else {
        (Type == ytMelange ? MelangeEntries : RainbowEntries)
            .push_back({0, int16_t(Type == ytMelange ? 100 : 1), false});
        (Type == ytMelange ? MelangeColours : RainbowColours).push_back(first);
    }
}

// Null for a normal yarn, so callers test the result or the type first. Because melange and
// rainbow have separate lists, switching the type and back brings the earlier entries back.
std::vector<YarnColorEntry>* TBaseYarnDesignForm::Entries() {
    return Type == ytMelange ? &MelangeEntries : Type == ytRainbow ? &RainbowEntries : nullptr;
}

std::vector<TColorData>* TBaseYarnDesignForm::Colours() {
    return Type == ytMelange ? &MelangeColours : Type == ytRainbow ? &RainbowColours : nullptr;
}

// The pointer leads into the colour list and is good only until a colour is added or removed, so
// it is used at once and not kept. A normal yarn has one colour and ignores ChosenIndex.
TColorData* TBaseYarnDesignForm::ChosenColour() {
    if (Type == ytNormal) return &NormalColour;
    std::vector<TColorData>* colours = Colours();
    if (!colours || ChosenIndex < 0 || ChosenIndex >= int(colours->size())) return nullptr;
    return &(*colours)[size_t(ChosenIndex)];
}

void TBaseYarnDesignForm::ShowCells() {
    // Colours() is null for a normal yarn, so the type is tested before the list is used, here and
    // at the colour below.
    const int n = Type == ytNormal ? 1 : int(Colours()->size());
    for (int i = 0; i < 8; ++i) {
        QToolButton* cell = cgTable[size_t(i)];
        cell->setVisible(i < n);
        cell->setChecked(i == ChosenIndex);
        if (i >= n) continue;
        const TColorData& c = Type == ytNormal ? NormalColour : (*Colours())[size_t(i)];
        // The chosen colour is framed; every cell shows its own colour.
        cell->setStyleSheet(QStringLiteral("QToolButton { background-color: rgb(%1,%2,%3); "
                                           "border: 1px solid gray; } "
                                           "QToolButton:checked { border: 3px solid black; }")
                                .arg(c.R())
                                .arg(c.G())
                                .arg(c.B()));
    }
}

void TBaseYarnDesignForm::ShowEntryValue(int index) {
    std::vector<YarnColorEntry>* entries = Entries();
    if (!entries || index < 0 || index >= int(entries->size())) {
        edDenLen->clear();
        return;
    }
    const int v = (*entries)[size_t(index)].Value;
    if (Type == ytMelange)
        edDenLen->SetValue(v);
    else
        edDenLen->SetValue(inches_ ? v / 160.0 : v / 160.0 * 2.54);
}

// Called by the type box and by FormShow. It clears busy_ at its end, so a caller cannot rely on
// its own flag afterwards.
void TBaseYarnDesignForm::cbTypeChange(int type) {
    busy_ = true;
    Type = std::clamp(type, 0, 2);
    if (cbType->currentIndex() != Type) cbType->setCurrentIndex(Type);
    if (Type == ytNormal) {
        seColors->setValue(1);
        seColors->setEnabled(false);
        tsDensityLength->setText(QStringLiteral("None"));
        edDenLen->setEnabled(false);
        lbDenLen->clear();
    } else {
        // The first change to a type that has no entries yet gives it one colour, so the cells and
        // the value field have something to show.
        if (Entries()->empty()) {
            Entries()->push_back({0, int16_t(Type == ytMelange ? 100 : 1), false});
            Colours()->push_back(NextPaletteColour());
        }
        // Set under busy_: otherwise seColorsChange would run and balance the values, which could
        // alter those just loaded from the node.
        seColors->setValue(int(Entries()->size()));
        seColors->setEnabled(true);
        tsDensityLength->setText(Type == ytMelange ? QStringLiteral("Density")
                                                   : QStringLiteral("Length"));
        edDenLen->setEnabled(true);
        lbDenLen->setText(Type == ytMelange ? QStringLiteral("%")
                          : inches_         ? QStringLiteral("Inch")
                                            : QStringLiteral("Cm"));
    }
    ChosenIndex = 0;
    lbChoiceIndex->setText(QStringLiteral("1"));
    ShowCells();
    ShowEntryValue(0);
    busy_ = false;
}

void TBaseYarnDesignForm::seColorsChange(int count) {
    if (busy_ || Type == ytNormal) return;
    // There are eight cells, so a larger number is cut to 8 and written back; the flag keeps that
    // from calling this method again.
    const int n = std::clamp(count, 1, 8);
    if (n != count) {
        busy_ = true;
        seColors->setValue(n);
        busy_ = false;
    }
    // The choice moves onto the last colour that remains. With colour 6 chosen (index 5) and the
    // number set to 4, the index becomes 3 and the label 4.
    if (ChosenIndex > n - 1) ChosenIndex = n - 1;
    // The label names the chosen colour, the one the density or length
    // field is about.
    lbChoiceIndex->setText(QString::number(ChosenIndex + 1));
    std::vector<YarnColorEntry>& entries = *Entries();
    std::vector<TColorData>& colours = *Colours();
    while (int(entries.size()) > n) {
        entries.pop_back();
        colours.pop_back();
    }
    while (int(entries.size()) < n) {
        // The size is read before the entry is added, so the index equals its position: growing
        // from 3 to 5 adds indexes 3 and 4. The value starts at 0 and is not fixed.
        entries.push_back({int16_t(entries.size()), 0, false});
        colours.push_back(NextPaletteColour());
    }
    // The values are balanced once both lists have their final length, and the field is shown
    // after that because its value may have changed.
    BalanceEntryValues(entries, Type, ChosenIndex);
    ShowCells();
    ShowEntryValue(ChosenIndex);
}

void TBaseYarnDesignForm::ChooseCell(int index) {
    const int n = Type == ytNormal ? 1 : int(Colours()->size());
    if (index < 0 || index >= n) return;
    // Set first, since the cells and the colour page are drawn from it.
    ChosenIndex = index;
    lbChoiceIndex->setText(QString::number(index + 1));
    ShowCells();
    ShowEntryValue(index);
    ShowChosenOnPage();
}

void TBaseYarnDesignForm::EnterDenLen() {
    std::vector<YarnColorEntry>* entries = Entries();
    if (!entries || ChosenIndex < 0 || ChosenIndex >= int(entries->size())) return;
    const double v = edDenLen->GetValue();
    // A negative reading changes nothing and leaves the field as typed, while a value outside the
    // valid range is replaced by the stored one.
    if (v < 0) return;
    if (!IsEntryValueValid(v, Type, inches_)) {
        ShowEntryValue(ChosenIndex);
        return;
    }
    YarnColorEntry& e = (*entries)[size_t(ChosenIndex)];
    e.Value = EntryValueOf(v, Type, inches_);
    // Marks the value as entered by the user before the entries are balanced, so the balancing can
    // tell it from the others.
    e.Fixed = true;
    BalanceEntryValues(*entries, Type, ChosenIndex);
}

void TBaseYarnDesignForm::TakePaletteEntry(int paletteIndex) {
    // The limits come before the cast to a byte, in which 256 would turn into 0 and pick the wrong
    // entry.
    if (paletteIndex < 0 || paletteIndex > 255) return;
    if (TColorData* chosen = ChosenColour()) {
        *chosen = *palette_->GetColorData(uint8_t(paletteIndex));
        ShowCells();
    }
}

// Gives the chosen colour to the page in front only. The other picker gets it when its page is
// opened, through currentChanged; the palette page needs no setting.
void TBaseYarnDesignForm::ShowChosenOnPage() {
    const TColorData* chosen = ChosenColour();
    if (!chosen) return;
    if (pcColor->currentWidget() == CMY)
        CMY->SetColor(chosen->GetCOLORREF());
    else if (pcColor->currentWidget() == HLS)
        HLS->SetColor(chosen->GetCOLORREF());
}

void TBaseYarnDesignForm::PickerColorChange(uint32_t colorref) {
    if (TColorData* chosen = ChosenColour()) {
        // Red lies in the lowest byte of a COLORREF: 0x00FF8000 gives red 0, green 128 and blue
        // 255.
        chosen->SetNormal(uint8_t(colorref & 0xFF), uint8_t((colorref >> 8) & 0xFF),
                          uint8_t((colorref >> 16) & 0xFF));
        ShowCells();
    }
}

void TBaseYarnDesignForm::btnOKClick() {
    if (node_) {
        node_->YarnType = uint8_t(Type);
        node_->Hair = cbHairEffect->isChecked() ? 1 : 0;
        node_->CountValue = int16_t(seCount->value());
        node_->TwistZ = twistZ_;
        node_->Tpi = seTPI->value();
        // Both lists are rebuilt from the form rather than merged. A normal yarn ends with one
        // colour and no pairs, so pairs from an earlier type do not remain.
        node_->Colors.clear();
        node_->Pairs.clear();
        if (Type == ytNormal) {
            node_->Colors.push_back(NormalColour);
        } else {
            for (size_t i = 0; i < Colours()->size(); ++i) {
                node_->Colors.push_back((*Colours())[i]);
                // The index is written anew as the position in the list, and only the value is
                // carried over; the mark for values fixed by the user is not stored in the node.
                node_->Pairs.push_back({int16_t(i), (*Entries())[i].Value});
            }
        }
    }
    accept();
}
