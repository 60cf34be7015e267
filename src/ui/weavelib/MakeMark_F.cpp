/*
 * The dialog turns the user's choices into the input of Rules, runs the rule and passes a good
 * result to OnResult. Picking a weave type refills the kind list, and the type and kind together
 * decide which inputs are open; nothing is computed until OK. OK copies all controls into Rules
 * through ReadInputs, so Rules still holds the previous inputs while the user edits. InitForm must
 * run before use, because the constructor leaves the kind list empty. The number cells get their
 * mouse and key handling from one event filter shared by both grids.
 */
#include "MakeMark_F.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "LibraryTexts.h"
#include "Prompter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The constructor sets this as its last step, and the destructor clears it.
TMarkForm* MarkForm = nullptr;

namespace {

// A selected number cell is not highlighted: white, its text in black.
class TNumberCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class is not called, so neither the selection colour nor a focus frame is drawn. An
    // open editor is a widget of its own and covers this painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(Qt::black);
        const QString text = index.data().toString();
        // The text starts two pixels in from the left and top edges of the cell.
        if (!text.isEmpty())
            painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
};

// Builds a single row of 20 pixel square cells, with no headers or scroll bars. The context menu
// is only announced by a signal here; the form connects it to its popup menu.
QTableWidget* NumberGrid(QWidget* parent) {
    auto* grid = new QTableWidget(1, TMarkRules::kNumberCells, parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // The style's own minimum section size can be larger than 20 pixels, so it is lowered first;
    // otherwise the cells could come out bigger than the fixed size below allows.
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->horizontalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame takes room on both sides: with a frame of 1 pixel the grid is 20 + 2 = 22 pixels
    // high. A smaller size would cut off the last cell, as no scroll bar can reach it.
    grid->setFixedSize(20 * TMarkRules::kNumberCells + 2 * grid->frameWidth(),
                       20 + 2 * grid->frameWidth());
    grid->setItemDelegate(new TNumberCellDelegate(grid));
    // A click on the current cell opens its editor at once (the event filter
    // does it), not after the double-click time: a digit typed right after
    // the click goes into the cell.
    grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

// A cell without an item reads as an empty text, the same as a cell the user cleared.
QString CellText(const QTableWidget* grid, int column) {
    const QTableWidgetItem* item = grid->item(0, column);
    return item ? item->text() : QString();
}

// Only the texts are emptied. The items stay, so the Delete key and later edits still find one in
// each cell.
void ClearGrid(QTableWidget* grid) {
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem* item = grid->item(0, c)) item->setText(QString());
}

} // namespace

// The captions are fixed while the controls are built, so the texts are loaded before the first of
// them. A later change of language does not reach an open dialog.
TMarkForm::TMarkForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("MarkForm"));
    ApplyFormFont(this);
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("MakeMark"));
    setWindowTitle(TextOr(Texts, 0, QStringLiteral("Weave Generator")));

    auto* root = new QVBoxLayout(this);
    auto* types = new QHBoxLayout;
    rbPlain = new QRadioButton(TextOr(Texts, 1, QStringLiteral("Plain")), this);
    rbTwill = new QRadioButton(TextOr(Texts, 2, QStringLiteral("Twill")), this);
    rbSatin = new QRadioButton(TextOr(Texts, 3, QStringLiteral("Satin")), this);
    auto* typeGroup = new QButtonGroup(this);
    for (QRadioButton* b : {rbPlain, rbTwill, rbSatin}) {
        b->setToolTip(b->text());
        typeGroup->addButton(b);
        types->addWidget(b);
    }
    // This does not emit clicked, so the kind list is not filled yet; InitForm does that.
    rbPlain->setChecked(true);
    root->addLayout(types);

    auto* inputs = new QGridLayout;
    ComboBox1 = new QComboBox(this);
    StepLabel = new QLabel(TextOr(Texts, 4, QStringLiteral("Step")), this);
    MaskEdit1 = new QLineEdit(this);
    RepeatLabel = new QLabel(TextOr(Texts, 5, QStringLiteral("Repeat")), this);
    MaskEdit2 = new QLineEdit(this);
    for (QLineEdit* e : {MaskEdit1, MaskEdit2}) {
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(48);
    }
    WeftCheckBox = new QCheckBox(TextOr(Texts, 15, QStringLiteral("Weft")), this);
    sbRightLeft = new QToolButton(this);
    sbRightLeft->setCheckable(true);
    sbRightLeft->setAutoRaise(true);
    sbRightLeft->setArrowType(Qt::RightArrow);
    sbRightLeft->setToolTip(TextOr(Texts, 11, QStringLiteral("Direction")));
    inputs->addWidget(ComboBox1, 0, 0, 1, 2);
    inputs->addWidget(WeftCheckBox, 0, 2);
    inputs->addWidget(sbRightLeft, 0, 3);
    inputs->addWidget(StepLabel, 1, 0);
    inputs->addWidget(MaskEdit1, 1, 1);
    inputs->addWidget(RepeatLabel, 1, 2);
    inputs->addWidget(MaskEdit2, 1, 3);
    root->addLayout(inputs);

    NumberGroup = new QGroupBox(TextOr(Texts, 6, QStringLiteral("Numbers")), this);
    auto* numbers = new QVBoxLayout(NumberGroup);
    WarpStringGrid = NumberGrid(NumberGroup);
    WeftStringGrid = NumberGrid(NumberGroup);
    numbers->addWidget(WarpStringGrid);
    numbers->addWidget(WeftStringGrid);
    root->addWidget(NumberGroup);
    // Keys reach the grid itself while mouse events reach its viewport, so the filter has to sit
    // on both.
    for (QTableWidget* grid : {WarpStringGrid, WeftStringGrid}) {
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(0, c, new QTableWidgetItem);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }

    PopupMenu = new QMenu(this);
    DeleteAllData = PopupMenu->addAction(TextOr(Texts, 12, QStringLiteral("Delete All Data")));
    DeleteWarpData = PopupMenu->addAction(TextOr(Texts, 13, QStringLiteral("Delete Warp Data")));
    DeleteWeftData = PopupMenu->addAction(TextOr(Texts, 14, QStringLiteral("Delete Weft Data")));
    connect(DeleteAllData, &QAction::triggered, this, [this] {
        ClearGrid(WarpStringGrid);
        ClearGrid(WeftStringGrid);
    });
    connect(DeleteWarpData, &QAction::triggered, this, [this] { ClearGrid(WarpStringGrid); });
    connect(DeleteWeftData, &QAction::triggered, this, [this] { ClearGrid(WeftStringGrid); });
    for (QTableWidget* grid : {WarpStringGrid, WeftStringGrid})
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            // The position comes in viewport coordinates, so it is the viewport that maps it to
            // the screen.
            PopupMenu->popup(grid->viewport()->mapToGlobal(at));
        });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(TextOr(Texts, 9, QStringLiteral("OK")), this);
    CancelBtn = new QPushButton(TextOr(Texts, 10, QStringLiteral("Cancel")), this);
    // Neither button is the dialog's default: Enter in a number grid must
    // not close the generator, which stays open for the next try.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);

    // The signals used here come from the user only. Code that sets a button or the kind list
    // itself must call the handler afterwards, as InitForm and SetKinds' callers do.
    connect(rbPlain, &QRadioButton::clicked, this, [this] { rbPlainClick(); });
    connect(rbTwill, &QRadioButton::clicked, this, [this] { rbTwillClick(); });
    connect(rbSatin, &QRadioButton::clicked, this, [this] { rbSatinClick(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(sbRightLeft, &QToolButton::clicked, this, [this] { sbRightLeftClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(301, 261);
    MarkForm = this;
}

TMarkForm::~TMarkForm() {
    // If a newer dialog has taken the pointer over, it is left alone.
    if (MarkForm == this) MarkForm = nullptr;
}

// Goes back to Plain with its first kind and empties the step and repeat boxes. The number cells,
// the direction and the Weft check mark keep what they held.
void TMarkForm::InitForm() {
    rbPlain->setChecked(true);
    rbPlainClick();
}

// Plain is also the answer when no button is checked.
int TMarkForm::WeaveType() const {
    return rbTwill->isChecked() ? mwTwill : rbSatin->isChecked() ? mwSatin : mwPlain;
}

// Selecting the first kind does not run ComboBox1Change; each caller does so once the list is
// complete.
void TMarkForm::SetKinds(const QStringList& kinds) {
    ComboBox1->clear();
    ComboBox1->addItems(kinds);
    ComboBox1->setCurrentIndex(0);
}

// The place of an entry in this list is its kind number: ComboBox1Change compares it with the mk
// constants and ReadInputs stores it in Rules. Entries must not be reordered or inserted without
// changing those constants.
void TMarkForm::rbPlainClick() {
    ComboBox1->setEnabled(true);
    sbRightLeft->setEnabled(true);
    SetKinds({TextOr(Texts, 16, QStringLiteral("Normal")),
              TextOr(Texts, 17, QStringLiteral("Derivation")),
              TextOr(Texts, 18, QStringLiteral("Fancy")),
              TextOr(Texts, 19, QStringLiteral("Fancy mat"))});
    ComboBox1Change();
}

// Twill counts its kinds from 0 again, so a kind number has a meaning only together with the weave
// type.
void TMarkForm::rbTwillClick() {
    ComboBox1->setEnabled(true);
    sbRightLeft->setEnabled(true);
    SetKinds({TextOr(Texts, 16, QStringLiteral("Normal")),
              TextOr(Texts, 20, QStringLiteral("Broken Twill"))});
    ComboBox1Change();
}

// The list keeps the entries of the type chosen before, greyed out. They have no effect, since
// ReadInputs stores kind 0 for a satin.
void TMarkForm::rbSatinClick() {
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(false);
    // A satin runs one way: the direction goes back to right.
    sbRightLeft->setChecked(false);
    // Unchecking the button in code emits no clicked, so the arrow is turned by a direct call.
    sbRightLeftClick();
    ComboBox1Change();
}

void TMarkForm::SetBoxEnabled(QWidget* box, bool on) {
    box->setEnabled(on);
    // A box that takes no input shows the button face.
    QPalette palette = box->palette();
    // The colour is set for all states, the disabled one included. The Button colour is read from
    // the active state.
    palette.setColor(QPalette::All, QPalette::Base,
                     on ? QColor(Qt::white) : palette.color(QPalette::Active, QPalette::Button));
    box->setPalette(palette);
}

// Every change of type or kind empties both boxes, so a number typed for one rule is never carried
// into another.
void TMarkForm::ComboBox1Change() {
    MaskEdit1->clear();
    MaskEdit2->clear();
    const int type = WeaveType();
    const int kind = ComboBox1->currentIndex();
    bool step = false, repeat = false, weft = false;
    // Plain never takes a step: Derivation opens the repeat count, Fancy opens Weft, and the other
    // two kinds work from the number cells and the direction alone.
    if (type == mwPlain) {
        repeat = kind == mkDerivation;
        weft = kind == mkFancy;
    } else if (type == mwTwill) {
        // Each twill takes a step and the Weft option; the repeat count is added for a broken
        // twill.
        step = true;
        repeat = kind == mkBrokenTwill;
        weft = true;
    } else {
        step = true;
    }
    SetBoxEnabled(MaskEdit1, step);
    SetBoxEnabled(MaskEdit2, repeat);
    // The Weft box keeps its check mark while disabled.
    WeftCheckBox->setEnabled(weft);
}

void TMarkForm::sbRightLeftClick() {
    sbRightLeft->setArrowType(sbRightLeft->isChecked() ? Qt::LeftArrow : Qt::RightArrow);
}

// An input that is disabled counts as not given, whatever it still shows. This matters most for
// Weft, whose check mark survives a change to a kind that has no such option.
void TMarkForm::ReadInputs() {
    Rules.WeaveType = WeaveType();
    // An empty kind list has index -1, which becomes kind 0.
    Rules.Kind = Rules.WeaveType == mwSatin ? 0 : std::max(0, ComboBox1->currentIndex());
    for (int c = 0; c < TMarkRules::kNumberCells; ++c) {
        Rules.WarpTexts[size_t(c)] = CellText(WarpStringGrid, c);
        Rules.WeftTexts[size_t(c)] = CellText(WeftStringGrid, c);
    }
    Rules.StepText = MaskEdit1->isEnabled() ? MaskEdit1->text() : QString();
    Rules.RepeatText = MaskEdit2->isEnabled() ? MaskEdit2->text() : QString();
    Rules.Weft = WeftCheckBox->isEnabled() && WeftCheckBox->isChecked();
    Rules.DirectionRight = !sbRightLeft->isChecked();
}

// Rules is refilled on each OK, so nothing from an earlier try is mixed into this one.
void TMarkForm::OKBtnClick() {
    ReadInputs();
    if (!Rules.Run()) {
        // Numbers that add up beyond the largest weave say so, with both sizes.
        const int32_t repeat = Rules.GetRepeat();
        // The first arg fills %1 and the second fills both places of %2, so a translated text
        // needs the same markers. A failure with a repeat within the limit gets the general text.
        const QString text =
            repeat > kMaxMarkSize
                ? TextOr(Texts, 21,
                         QStringLiteral("The weave would repeat over %1 threads; the largest "
                                        "weave is %2 x %2."))
                      .arg(repeat)
                      .arg(kMaxMarkSize)
                : TextOr(Texts, 8, QStringLiteral("The weave cannot be made from these numbers."));
        ShowMessageBox(text, DefaultDialogCaption(mtWarning), MB_OK);
        // After a failure OnResult is not called, and the inputs stay as typed for correction.
        return;
    }
    if (OnResult) OnResult(Rules);
}

// Delete empties the current cell, or the first one if none is current. Down leads from warp to
// weft and Up leads back; in the other direction the key does nothing.
void TMarkForm::GridKeyDown(QTableWidget* grid, int key) {
    if (key == Qt::Key_Delete) {
        if (QTableWidgetItem* item = grid->item(0, std::max(0, grid->currentColumn())))
            item->setText(QString());
    } else if (key == Qt::Key_Down && grid == WarpStringGrid) {
        WeftStringGrid->setFocus();
    } else if (key == Qt::Key_Up && grid == WeftStringGrid) {
        WarpStringGrid->setFocus();
    }
}

// Runs before the grids handle an event. Mouse releases are only observed and go on to the table,
// while the three keys handled here are kept from it.
bool TMarkForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QTableWidget* grid : {WarpStringGrid, WeftStringGrid}) {
            if (watched != grid->viewport()) continue;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The event was sent to the viewport, so its position already fits indexAt. A release
            // outside the cells gives an invalid index and opens nothing.
            const QModelIndex cell = grid->indexAt(mouse->position().toPoint());
            // A cell being edited already keeps its editor.
            if (mouse->button() == Qt::LeftButton && cell.isValid() && cell == grid->currentIndex())
                grid->edit(cell);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The cast gives null for a viewport, so keys are taken only when they arrive at a grid
        // itself.
        auto* grid = qobject_cast<QTableWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (grid && (key == Qt::Key_Delete || key == Qt::Key_Down || key == Qt::Key_Up)) {
            GridKeyDown(grid, key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
