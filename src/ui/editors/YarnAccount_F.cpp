/*
 * Shows, for warp and weft, a table of yarn use per letter and colourway with a row of totals
 * below it. The cells are pulled: the delegate asks the form for each text while painting, and the
 * form asks the plan of the current design, so a repaint is enough to bring them up to date. The
 * totals are pushed into labels by Recalculate, which therefore has to run after each change of
 * plan, design or unit. Closing the window only hides it and tells the owner through a callback;
 * the destructor saves the window position.
 */
#include "YarnAccount_F.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "FormPlace.h"
#include "Formats.h"
#include "IniFile.h"
#include "MainImage.h"
#include "Plan.h"
#include "Tputils.h"
#include "WindowPlace.h"
#include "YarnAccount.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

TYarnAccountForm* YarnAccountForm = nullptr;

namespace {

const QString kSection = QStringLiteral("YarnAccount");
constexpr int kClientWidth = 503;
constexpr int kClientHeight = 660;

// Asked anew at each use, so a change of design or unit needs no copy to be updated here. Without
// a current design the answer is false.
bool ShowsCentimetres() {
    TMainImageForm* design = CurrentMainImageForm();
    return design && design->displayUnit == uCm;
}

// Cells are drawn from the plan each time; the grid holds no strings.
class TAccountCellDelegate : public QStyledItemDelegate {
public:
    TAccountCellDelegate(TYarnAccountForm* form, int side)
        : QStyledItemDelegate(form), form_(form), side_(side) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->fillRect(option.rect, option.palette.color(QPalette::Window));
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, so it is shrunk to stay inside its own cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        const int row = index.row(), column = index.column();
        const QString text = form_->ShownCellText(column, row, side_);
        if (text.isEmpty()) return;
        // The code columns 0, 3, 6 and so on are blue for warp and red for weft; the header row
        // and the figures stay black.
        painter->setPen(row > 0 && column % 3 == 0 ? (side_ == 0 ? Qt::blue : Qt::red) : Qt::black);
        painter->drawText(option.rect, Qt::AlignCenter, text);
    }

private:
    TYarnAccountForm* form_;
    int side_;
};

} // namespace

TYarnAccountForm::TYarnAccountForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("YarnAccountForm"));
    texts_.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("YarnAccount"));
    ApplyFormFont(this);
    setWindowTitle(texts_.GetString(0));
    resize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(this);
    for (int side = 0; side < 2; ++side) {
        auto* title = new QLabel(texts_.GetString(side == 0 ? 1 : 3), this);
        layout->addWidget(title);
        auto* box = new QScrollArea(this);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* letters = new QHBoxLayout;
        letters->setSpacing(0);
        for (int l = 0; l < 8; ++l) {
            auto* letter = new QLabel(QString(QChar('A' + l)), content);
            // 120 pixels span the three 40-pixel grid columns of one letter, and the three labels
            // in the totals row add up to the same. Change one of these widths and the letters,
            // columns and totals no longer line up.
            letter->setFixedWidth(120);
            letter->setAlignment(Qt::AlignCenter);
            letter->setFrameShape(QFrame::Panel);
            letter->setFrameShadow(QFrame::Sunken);
            letters->addWidget(letter);
        }
        column->addLayout(letters);
        QTableWidget* grid = MakeGrid(side);
        column->addWidget(grid);
        auto* totals = new QHBoxLayout;
        totals->setSpacing(0);
        const char* sideName = side == 0 ? "Warp" : "Weft";
        for (int l = 0; l < 8; ++l) {
            auto* label = new QLabel(texts_.GetString(2), content);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            auto makeTotal = [&](const char* kind) {
                auto* total = new QLabel(content);
                // Gives names such as WarpALen and WeftHYar.
                total->setObjectName(QStringLiteral("%1%2%3")
                                         .arg(QLatin1String(sideName))
                                         .arg(QChar('A' + l))
                                         .arg(QLatin1String(kind)));
                total->setFrameShape(QFrame::Panel);
                total->setFrameShadow(QFrame::Sunken);
                total->setAlignment(Qt::AlignCenter);
                total->setFixedWidth(40);
                return total;
            };
            LengthTotals[size_t(side)][size_t(l)] = makeTotal("Len");
            ThreadTotals[size_t(side)][size_t(l)] = makeTotal("Yar");
            label->setFixedWidth(40);
            totals->addWidget(label);
            totals->addWidget(LengthTotals[size_t(side)][size_t(l)]);
            totals->addWidget(ThreadTotals[size_t(side)][size_t(l)]);
        }
        column->addLayout(totals);
        box->setWidget(content);
        // Letters, grid and totals share one content widget, so the horizontal scroll bar moves
        // them together and they stay aligned.
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(box);
        (side == 0 ? WarpGrid : WeftGrid) = grid;
    }

    // FormCreate: the place kept in Main.ini, centred by default.
    const QSize screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->size() : QSize(1600, 1000);
    const TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")));
    // Half of the space left over on each axis: on the fallback screen of 1600 x 1000 the window
    // goes to (1600 - 503) >> 1 = 548 and (1000 - 660) >> 1 = 170.
    const FormPlace defaults{(screen.width() - width()) >> 1, (screen.height() - height()) >> 1};
    const FormPlace place = ReadFormPlace(ini, kSection, defaults, screen);
    PlaceWindow(this, QPoint(place.Left, place.Top));
}

TYarnAccountForm::~TYarnAccountForm() {
    TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")));
    WriteFormPlace(ini, kSection, FormPlace{x(), y()});
    ini.UpdateFile();
    // The global is cleared only when it still points to this window, so another table already
    // entered there is kept.
    if (YarnAccountForm == this) YarnAccountForm = nullptr;
}

QTableWidget* TYarnAccountForm::MakeGrid(int side) {
    // One header row and eight colourway rows; three columns for each of the eight letters.
    auto* grid = new QTableWidget(9, 24);
    grid->setObjectName(side == 0 ? QStringLiteral("WarpGrid") : QStringLiteral("WeftGrid"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(40);
    grid->horizontalHeader()->setMinimumSectionSize(10);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setShowGrid(false);
    // The size is fixed to all cells, 960 x 216 pixels, plus 2 for the frame, because the grid has
    // no scroll bars of its own.
    grid->setFixedSize(24 * 40 + 2, 9 * 24 + 2);
    grid->setItemDelegate(new TAccountCellDelegate(this, side));
    return grid;
}

QString TYarnAccountForm::GetCellText(int column, int row, int side) const {
    TMainImageForm* design = CurrentMainImageForm();
    if (design == nullptr || !design->plan) return QString();
    return YarnAccountCellText(*design->plan, column, row, side, ShowsCentimetres());
}

// The columns repeat in threes: code, length, threads. Codes run on through the letters, eight to
// each: column 3, row 2 gives 3 / 3 * 8 + 2 = 10, and the last cell, column 21, row 8, gives 64.
// Zero figures are left blank so that the yarns in use stand out.
QString TYarnAccountForm::ShownCellText(int column, int row, int side) const {
    const int kind = column % 3;
    if (row == 0) {
        if (kind == 0) return texts_.GetString(4);
        return kind == 1 ? CommonTable().GetString(37) : texts_.GetString(5);
    }
    if (kind == 0) return QString::number(column / 3 * 8 + row);
    const QString text = GetCellText(column, row, side);
    return text == QStringLiteral("0") || text == QStringLiteral("0.00") ? QString() : text;
}

void TYarnAccountForm::Refresh() {
    WeftGrid->viewport()->update();
    WarpGrid->viewport()->update();
    // The repaints cover only the cells; the total labels hold text and must be set again.
    Recalculate();
}

// The unit is read at each paint, so no figures have to be converted here.
void TYarnAccountForm::UnitChanged() {
    WarpGrid->viewport()->update();
    WeftGrid->viewport()->update();
    Recalculate();
}

void TYarnAccountForm::Recalculate() {
    TMainImageForm* design = CurrentMainImageForm();
    if (design == nullptr || !design->plan) return;
    for (int side = 0; side < 2; ++side) {
        const YarnAccountTotals totals =
            YarnAccountSideTotals(*design->plan, side, ShowsCentimetres());
        for (int l = 0; l < 8; ++l) {
            const YarnAccountLetter& total = totals[size_t(l)];
            // The length decides for both labels: a letter whose length is exactly zero shows no
            // thread count either.
            const bool empty = total.Length == 0.0;
            LengthTotals[size_t(side)][size_t(l)]->setText(empty ? QString()
                                                                 : FormatFixed(total.Length, 2));
            ThreadTotals[size_t(side)][size_t(l)]->setText(empty ? QString()
                                                                 : QString::number(total.Threads));
        }
    }
}

void TYarnAccountForm::showEvent(QShowEvent* event) {
    // The totals may have gone stale while the window was hidden, so they are worked out again
    // each time it is shown.
    Refresh();
    QWidget::showEvent(event);
}

void TYarnAccountForm::closeEvent(QCloseEvent* event) {
    // Closing only hides the table; the mode frees it.
    event->ignore();
    hide();
    // The callback is optional, and it runs after hiding, so that the owner already finds the
    // window out of sight.
    if (OnAccountClosed) OnAccountClosed();
}
