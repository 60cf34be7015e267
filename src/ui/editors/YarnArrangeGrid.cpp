// The rows grid of the yarn arrangement editor: typing rows, the Warp/Weft
// switch, the row commands, the totals, the row selection and the undo and
// redo of every edit.
#include "YarnArrange_F.h"

#include "DesignHost.h"
#include "DyeGrid.h"
#include "Formats.h"
#include "MainImage.h"
#include "PColorGrid.h"
#include "PHLS.h"
#include "Palettes.h"
#include "Plan.h"
#include "YarnArrange.h"
#include "YarnArrangeRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// The arrangement keeps inches throughout. For display in centimetres a width is multiplied by
// 2.54 and a density by 0.3937, since one is a length and the other a count per length: 2 inches
// show as 5.08, 100 threads per inch as 39.37. Typed values take the opposite factor.
constexpr double kInchPerCm = 0.3937007874;
constexpr double kCmPerInch = 2.54;
// Which rows are marked is kept only as this text in column 0 of the grid, not in the arrangement.
// Any other text, or no cell item at all, counts as not marked.
const QString kSelected = QStringLiteral("Selected");
const QString kDeselected = QStringLiteral("Deselected");

// The grid's cells are drawn from the arrangement, and Enter in the cell
// editor commits the typed text through the window.
class TArrayGridDelegate : public QStyledItemDelegate {
public:
    explicit TArrayGridDelegate(TYarnArrangeForm* form) : QStyledItemDelegate(form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row(), column = index.column();
        const bool header = row == 0;
        const bool selected = !header && form_->IsRowSelected(row);
        QColor brush = header || column == 0 ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white);
        QColor pen = Qt::black;
        if (selected) {
            brush = option.palette.color(QPalette::Highlight);
            pen = Qt::white;
        }
        // A row without a yarn in use keeps the whole side from weaving: its
        // Yarn cell shows where, selected or not.
        if (!header && form_->LacksYarn(column, row)) {
            brush = QColor(0xFF, 0xB4, 0xB4);
            pen = Qt::black;
        }
        painter->fillRect(option.rect, brush);
        painter->setPen(QColor(0xC0, 0xC0, 0xC0));
        // Only the bottom and right edges are drawn, so neighbouring cells share one line.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->setPen(pen);
        painter->drawText(option.rect, Qt::AlignCenter, form_->CellText(column, row));
    }

    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            // Tab commits and moves on as Enter does, Shift+Tab goes back as
            // Left does; left to the view, they would open an editor on a
            // column that takes no typing.
            if (key == Qt::Key_Tab) key = Qt::Key_Return;
            if (key == Qt::Key_Backtab) key = Qt::Key_Left;
            // Left and Right leave the cell instead of moving the caret in the text. All these
            // keys are kept from the base delegate, which would otherwise handle Enter itself.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left ||
                key == Qt::Key_Right) {
                // The typed text becomes the cell's own text, also in a
                // cell that had none before.
                if (auto* line = qobject_cast<QLineEdit*>(editor))
                    form_->TakeEditorText(line->text());
                // The editor may close in the handler: it runs after this event.
                QMetaObject::invokeMethod(
                    form_, [f = form_, key] { f->ArrayGridKeyDown(key); }, Qt::QueuedConnection);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    TYarnArrangeForm* form_;
};

// The grid with its cell editor closable from outside. The one open editor
// belongs to the current cell: moving the current cell closes it.
class TArrayGridView : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Closing this way commits nothing: typed text that TakeEditorText has not stored before is
    // dropped. Without an open editor the call does nothing.
    void CloseCellEditor() {
        if (state() != QAbstractItemView::EditingState) return;
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
};

} // namespace

void TYarnArrangeForm::BuildArrayGrid() {
    // Grid row g shows row g - 1 of the arrangement, and the row after the last one stays blank
    // for appending. The 100 rows are only a start; EnsureGridRows and the edits add more.
    auto* grid = new TArrayGridView(100, 7, this);
    grid->setObjectName(QStringLiteral("ArrayGrid"));
    ArrayGrid = grid;
    // Grid row 0 is the header row: the view's own header shows it, so that
    // it stays in place while the rows scroll.
    grid->setRowHidden(0, true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(24);
    // The view's own selection is off because rows are marked through the text in column 0. Its
    // edit triggers are off too, until SetEditorOn finds a cell that takes typing.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setItemDelegate(new TArrayGridDelegate(this));
    grid->setShowGrid(false);
    // Both are needed: the keys arrive at the grid itself, the mouse buttons at its viewport.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Moves made by the code set this flag and run the needed steps themselves, so the signal
        // must not run them again.
        if (moving_) return;
        ArrayGridSelectCell(column, row);
        // While a mouse button is down, cellPressed does this work. Doing it here as well could
        // carry out a pending insert or delete twice for one click.
        if (!mousePressing_) ArrayGridClick();
    });
    connect(grid, &QTableWidget::cellPressed, this, [this](int row, int column) {
        // The order matters: first the cell is set up for typing, then a pending insert or delete
        // runs, and only then does the click act on the cell itself.
        ArrayGridSelectCell(column, row);
        // After a delete the row under the pointer is another row: the
        // click has done its work.
        if (ArrayGridClick()) return;
        ArrayGridMouseDown(column, row);
    });
    // Scrolling closes the open editor without taking its text.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // ArrayGridTopLeftChanged
        SetEditorOn(false);
    });
    SetColumnLayout(false);
}

bool TYarnArrangeForm::eventFilter(QObject* watched, QEvent* event) {
    if (ArrayGrid && watched == ArrayGrid->viewport()) {
        // The filter sees the press before the view does, so the flag already stands when the
        // press moves the current cell and currentCellChanged fires.
        if (event->type() == QEvent::MouseButtonPress) mousePressing_ = true;
        if (event->type() == QEvent::MouseButtonRelease) mousePressing_ = false;
    }
    if (ArrayGrid && watched == ArrayGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            ArrayGridKeyDown(key->key());
            return true;
        }
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Z || key->key() == Qt::Key_Y)) {
            // The key is consumed here. Passed on, it could reach the window's keyPressEvent and
            // undo a second step.
            UndoRedo(key->key(), key->modifiers());
            return true;
        }
        // ArrayGridKeyPress: typing reaches only cells that take it.
        if (!key->text().isEmpty() && key->text()[0].isPrint()) {
            TYarnArrange* arrange = Arrange();
            const int row = ArrayGrid->currentRow(), column = ArrayGrid->currentColumn();
            const int n = arrange && Side >= 0 ? arrange->RowCount(Side) : 0;
            // The yarn column takes typing down to the blank row, the other typed columns only in
            // existing rows. With three rows, grid row 4 accepts a key in column 1 but swallows it
            // in column 3, and row 5 swallows it in both.
            const bool swallow = row <= 0 || (column == 1 && n < row - 1) || column == 2 ||
                                 column == 7 || (column != 1 && row - 1 >= n);
            if (swallow) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TYarnArrangeForm::closeEvent(QCloseEvent* event) {
    // The event is refused, so Qt does not close the window itself; it is hidden at once and the
    // end of the mode is left to the call below.
    hide();
    event->ignore();
    CloseToolModeLater(1);
}

void TYarnArrangeForm::keyPressEvent(QKeyEvent* event) {
    // Serves Ctrl+Z and Ctrl+Y when the focus is on another control of the window; UndoRedo
    // ignores keys without Ctrl.
    UndoRedo(event->key(), event->modifiers());
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Cells

void TYarnArrangeForm::SetCell(int row, int column, const QString& text) {
    // Negative positions come in when the grid has no current cell; these and columns outside the
    // present layout are ignored. A row past the end is created.
    if (row < 0 || column < 0 || column >= ArrayGrid->columnCount()) return;
    EnsureGridRows(row + 1);
    QTableWidgetItem* item = ArrayGrid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        ArrayGrid->setItem(row, column, item);
    }
    item->setText(text);
}

QString TYarnArrangeForm::Cell(int row, int column) const {
    const QTableWidgetItem* item = ArrayGrid->item(row, column);
    return item ? item->text() : QString();
}

void TYarnArrangeForm::EnsureGridRows(int count) {
    // The grid never shrinks here, so texts and marks in the rows below survive.
    if (ArrayGrid->rowCount() < count) ArrayGrid->setRowCount(count);
}

bool TYarnArrangeForm::IsRowSelected(int gridRow) const {
    return gridRow >= 1 && Cell(gridRow, 0) == kSelected;
}

// True only for the yarn cell of an existing row whose code is not in use; the blank row and the
// other columns never lack a yarn.
bool TYarnArrangeForm::LacksYarn(int column, int gridRow) const {
    TYarnArrange* arrange = Arrange();
    const YarnArrayRow* row =
        arrange && column == 1 && Side >= 0 ? arrange->GetRow(gridRow - 1, Side) : nullptr;
    return row && !IsYarnCodeInUse(*arrange, row->YarnCode);
}

void TYarnArrangeForm::SetColumnLayout(bool sucker) {
    // The eighth column exists for the warp alone, so the Side must be set before this is called.
    const bool eight = sucker && Side == kWarpSide;
    ArrayGrid->setColumnCount(eight ? 8 : 7);
    const int wide[] = {30, 38, 49, 49, 49, 49, 49, 66};
    QStringList headers;
    for (int c = 0; c < ArrayGrid->columnCount(); ++c) {
        // Both layouts fill the same width: 30 + 38 + 5 * 49 + 66 = 379 with eight columns and 49
        // + 6 * 55 = 379 with seven.
        ArrayGrid->setColumnWidth(c, eight ? wide[c] : (c == 0 ? 49 : 55));
        headers << CellText(c, 0);
    }
    ArrayGrid->setHorizontalHeaderLabels(headers);
}

QString TYarnArrangeForm::CellText(int column, int row) const {
    if (row == 0) {
        switch (column) {
        case 0:
            return QStringLiteral("No.");
        case 1:
            return texts_.GetString(11);
        case 2:
            return CommonTable().GetString(33);
        case 3:
            return CommonTable().GetString(37);
        case 4:
            return texts_.GetString(5);
        case 5:
            return texts_.GetString(8);
        case 6:
            return CommonTable().GetString(32);
        default:
            return texts_.GetString(18);
        }
    }
    // Column 0 draws the row number; the mark text stored in its item is never shown.
    if (column == 0) return QString::number(row);
    TYarnArrange* arrange = Arrange();
    const int n = arrange && Side >= 0 ? arrange->RowCount(Side) : 0;
    // Rows the arrangement does not have are drawn from their own cell items, and so is the row
    // just inserted, until a valid yarn code is entered and InsertedRow is reset. The remaining
    // rows come straight from the arrangement.
    if (Side < 0 || n == 0 || row - 1 >= n || row == InsertedRow) return Cell(row, column);
    const YarnArrayRow& r = *arrange->GetRow(row - 1, Side);
    const bool cm = UseCentimetres();
    switch (column) {
    case 1:
        return QString::number(r.YarnCode);
    case 2:
        return r.RepeatMode == rmReverse  ? QStringLiteral("Reverse")
               : r.RepeatMode == rmCenter ? QStringLiteral("Center")
                                          : QStringLiteral("Normal");
    case 3:
        return FormatFixed(cm ? r.StripeWidth * kCmPerInch : r.StripeWidth, 2);
    case 4:
        return QString::number(r.ThreadCount);
    case 5:
        return FormatFixed(cm ? r.DensityPerInch * kInchPerCm : r.DensityPerInch, 2);
    case 6:
        return QString::number(r.RepeatCount);
    default:
        return r.SuckerStripe ? QStringLiteral("Yes") : QStringLiteral("No");
    }
}

// Copies the arrangement into the cell items, which the cell editor opens with and the arrow keys
// test. oldCount is the number of rows shown before: with 5 before and 3 now, grid rows 4 and 5
// are blanked; 0 blanks nothing. The marks in column 0 are left alone, and columns 2 and 7 are
// drawn from the arrangement without needing an item text.
void TYarnArrangeForm::RefreshArrayGrid(int oldCount, int side) {
    const int columns[] = {1, 3, 4, 5, 6};
    if (side < 0) {
        for (int r = 1; r <= oldCount && r < ArrayGrid->rowCount(); ++r)
            for (int c : columns)
                SetCell(r, c, QString());
        return;
    }
    TYarnArrange* arrange = Arrange();
    const int n = arrange ? arrange->RowCount(side) : 0;
    const int count = std::max(oldCount, n);
    // Room for the header row, the n rows and one blank row for appending.
    EnsureGridRows(n + 2);
    const bool cm = UseCentimetres();
    for (int i = 0; i < count; ++i) {
        if (i >= n) {
            if (i + 1 < ArrayGrid->rowCount())
                for (int c : columns)
                    SetCell(i + 1, c, QString());
            continue;
        }
        const YarnArrayRow& r = *arrange->GetRow(i, side);
        SetCell(i + 1, 1, QString::number(r.YarnCode));
        // A row without a yarn code gets only its code written; its other cells keep the text they
        // had.
        if (r.YarnCode == 0) continue;
        SetCell(i + 1, 4, QString::number(r.ThreadCount));
        SetCell(i + 1, 6, QString::number(r.RepeatCount));
        SetCell(i + 1, 3, FormatFixed(cm ? r.StripeWidth * kCmPerInch : r.StripeWidth, 2));
        SetCell(i + 1, 5, FormatFixed(cm ? r.DensityPerInch * kInchPerCm : r.DensityPerInch, 2));
    }
}

void TYarnArrangeForm::ShowTotals() {
    TYarnArrange* arrange = Arrange();
    // With neither Warp nor Weft chosen there is nothing to total, so the panels are emptied
    // rather than set to zero.
    if (Side < 0 || arrange == nullptr) {
        StatusPanels[1]->clear();
        StatusPanels[2]->clear();
        return;
    }
    // The captions use the same strings as the headers of columns 3 and 4, so the panels and the
    // grid name the figures alike.
    const QString length = CommonTable().GetString(37) + QStringLiteral(" -> ");
    const QString threads = texts_.GetString(5) + QStringLiteral(" -> ");
    if (arrange->RowCount(Side) == 0) {
        StatusPanels[1]->setText(length + QStringLiteral("0.00"));
        StatusPanels[2]->setText(threads + QStringLiteral("0.00"));
        return;
    }
    const YarnSideTotals totals = SideTotals(arrange->Rows[size_t(Side)]);
    const double width = UseCentimetres() ? totals.Width * kCmPerInch : totals.Width;
    StatusPanels[1]->setText(length + FormatFixed(width, 2));
    StatusPanels[2]->setText(threads + QString::number(totals.Threads));
}

void TYarnArrangeForm::ResetRowButtons(bool enable) {
    // A pending insert or delete is dropped here, so that it cannot hit a row of the changed list.
    sbArrayInsert->setChecked(false);
    sbArrayDelete->setChecked(false);
    sbArrayNew->setEnabled(enable);
    sbArrayInsert->setEnabled(enable);
    sbArrayDelete->setEnabled(enable);
    TYarnArrange* arrange = Arrange();
    // Once the chosen side has no rows, the weaving of the design is cleared. This depends on the
    // row count and not on the enable argument.
    if (Side >= 0 && arrange && arrange->RowCount(Side) == 0)
        if (TMainImageForm* design = Design()) design->plan->ClearWeaving();
}

// Blank text, text that is no whole number and any column but 1 are refused. The range of the code
// is tested before the strip, so IsStripInUse is asked only about proper codes.
bool TYarnArrangeForm::IsValidYarnCode(const QString& text, int column) const {
    int code = 0;
    if (text.trimmed().isEmpty() || !TextToInt(text.trimmed(), code)) return false;
    return column == 1 && IsYarnCode(code) && IsStripInUse(code);
}

void TYarnArrangeForm::RecalcRow(int field, int gridRow) {
    TYarnArrange* arrange = Arrange();
    YarnArrayRow* row = arrange ? arrange->GetRow(gridRow - 1, Side) : nullptr;
    // The leading :: picks the free function; without it the name would find this method again. A
    // row outside the list is skipped.
    if (row) ::RecalcRow(*row, field, InputMode);
}

void TYarnArrangeForm::SetEditorOn(bool on) {
    editorOn_ = on;
    // The editor closes before the triggers change. The cast holds because BuildArrayGrid makes
    // the grid as this very class.
    if (!on) static_cast<TArrayGridView*>(ArrayGrid)->CloseCellEditor();
    ArrayGrid->setEditTriggers(on ? QAbstractItemView::AnyKeyPressed |
                                        QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
}

// Runs the select and click steps directly, so they also happen when the cell is already current
// and the grid sends no signal. The click step carries out an insert or delete that is still
// pending. The row is created first if the grid is too short.
void TYarnArrangeForm::MoveCurrentCell(int row, int column) {
    EnsureGridRows(row + 1);
    moving_ = true;
    ArrayGrid->setCurrentCell(row, column);
    moving_ = false;
    ArrayGridSelectCell(column, row);
    ArrayGridClick();
}

void TYarnArrangeForm::TakeEditorText(const QString& text) {
    // The open editor belongs to the current cell, so this has to run before anything moves it.
    // CommitEnter later reads the text from that cell.
    SetCell(ArrayGrid->currentRow(), ArrayGrid->currentColumn(), text);
}

// ---------------------------------------------------------------------------
// Keys

void TYarnArrangeForm::ArrayGridKeyDown(int key) {
    TYarnArrange* arrange = Arrange();
    if (Side < 0 || arrange == nullptr) return;
    const int gridRow = ArrayGrid->currentRow(), column = ArrayGrid->currentColumn();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // In input mode 0 the user types the thread count (column 4), otherwise the stripe width
        // (column 3). The arrow keys visit only the typed one of the two.
        const bool yarns = InputMode == 0;
        int toRow = gridRow, toColumn = column;
        auto lastOfRowAbove = [&] {
            // Going left from the start of row 1 stays where it is, because grid row 0 is the
            // header.
            if (gridRow > 1) {
                toRow = gridRow - 1;
                toColumn = 6;
            }
        };
        if (key == Qt::Key_Right) {
            switch (column) {
            case 0:
                toColumn = 1;
                break;
            case 1:
            case 2: {
                const int probe = column == 1 ? (yarns ? 4 : 3) : (yarns ? 5 : 4);
                // Right moves on only when the row already shows a figure. In the blank row the
                // probed cell is empty, and the current cell stays put.
                if (!Cell(gridRow, probe).isEmpty()) toColumn = yarns ? 4 : 3;
                break;
            }
            case 3:
            case 4:
                toColumn = 5;
                break;
            case 5:
                toColumn = 6;
                break;
            case 6:
                toRow = gridRow + 1;
                toColumn = 1;
                break;
            default:
                break;
            }
        } else {
            switch (column) {
            case 0:
            case 1:
                lastOfRowAbove();
                break;
            case 2:
            case 3:
            case 4:
                toColumn = 1;
                break;
            case 5:
                toColumn = yarns ? 4 : 3;
                break;
            case 6:
                toColumn = 5;
                break;
            default:
                break;
            }
        }
        if (toRow != gridRow || toColumn != column) MoveCurrentCell(toRow, toColumn);
        // Left and Right do not commit: the stored values are written over whatever TakeEditorText
        // put into a cell of an existing row that has a yarn code.
        RefreshArrayGrid(0, Side);
        return;
    }
    // Enter counts only in a cell that takes typing.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !editorOn_) return;
    CommitEnter();
}

// Commits the text of the current cell in three steps: it picks the target (the blank row appends,
// an existing row is changed, a row further down does nothing), records the undo step before the
// change, then moves to the next cell to type in. Afterwards the grid items, the totals, the
// account table and the design are brought up to date from the arrangement. The caller must have
// made sure that a side is chosen and an arrangement exists.
void TYarnArrangeForm::CommitEnter() {
    TYarnArrange* arrange = Arrange();
    const int gridRow = ArrayGrid->currentRow(), column = ArrayGrid->currentColumn();
    const QString t = Cell(gridRow, column).trimmed();
    const int r = gridRow - 1;
    const int n = arrange->RowCount(Side);
    const int typedColumn = InputMode == 0 ? 4 : 3;
    // A grid that ends with the last row gets one more, so that a blank row stays below for
    // appending.
    if (ArrayGrid->rowCount() == n + 1) ArrayGrid->setRowCount(n + 2);

    // The rows a typed value goes to: the marked rows when the current row is
    // marked (one undo step for all), else the current row.
    auto changeRows = [&](int undoField, auto differs, auto set) {
        if (IsRowSelected(gridRow)) {
            bool recorded = false;
            for (int g = 1; g <= n; ++g) {
                if (!IsRowSelected(g)) continue;
                YarnArrayRow& row = *arrange->GetRow(g - 1, Side);
                if (!differs(row)) continue;
                // Recorded once, before the first row changes, so that the step holds the old list
                // and one undo brings all marked rows back. When no marked row differs, no step is
                // made.
                if (!recorded) RecordSideUndo(5, Side);
                recorded = true;
                set(row);
            }
        } else {
            YarnArrayRow& row = *arrange->GetRow(r, Side);
            // Typing the value the row already has leaves no undo step behind.
            if (!differs(row)) return;
            RecordFieldUndo(3, Side, undoField, r);
            set(row);
        }
    };

    if (r == n) {
        if (column == 1) {
            if (IsValidYarnCode(t, 1)) {
                // With three rows the blank row is grid row 4, so r is 3, the index the appended
                // row is about to get. The step is recorded before the row exists.
                RecordRowUndo(1, Side, r);
                arrange->AddRow(uint8_t(t.toInt()), Side);
                ResetRowButtons(true);
                MoveCurrentCell(gridRow, typedColumn);
            } else {
                SetCell(gridRow, column, QString());
            }
        }
    } else if (r < n) {
        double value = 0;
        int number = 0;
        switch (column) {
        case 1:
            if (!IsValidYarnCode(t, 1)) {
                // The refresh at the end writes the stored code back, so a wrong entry in an
                // existing row leaves the old yarn in place.
                SetCell(gridRow, column, QString());
                break;
            } else {
                const auto code = uint8_t(t.toInt());
                // Marked rows take just the new code and keep their densities. A single row also
                // takes the full density of the new yarn's slot and is then recalculated from it.
                if (IsRowSelected(gridRow)) {
                    changeRows(
                        5, [code](const YarnArrayRow& row) { return row.YarnCode != code; },
                        [code](YarnArrayRow& row) { row.YarnCode = code; });
                } else {
                    YarnArrayRow& row = *arrange->GetRow(r, Side);
                    if (row.YarnCode != code) {
                        RecordFieldUndo(3, Side, 5, r);
                        row.YarnCode = code;
                        row.DensityPerInch = arrange->Slots[size_t(YarnCodeSlot(code))].FullDensity;
                        ::RecalcRow(row, yfDensity, InputMode);
                    }
                }
                // The row has its yarn now, so from here on it is drawn from the arrangement like
                // the others.
                if (InsertedRow >= 0) InsertedRow = -1;
                MoveCurrentCell(gridRow, typedColumn);
            }
            break;
        case 3:
            if (!TextToFloat(t, value)) break;
            // The entry is rounded to single precision first and turned into inches after that:
            // 5.08 typed in centimetres is stored as about 2.
            value = double(float(value));
            if (UseCentimetres()) value *= kInchPerCm;
            changeRows(
                5, [value](const YarnArrayRow& row) { return row.StripeWidth != value; },
                [&](YarnArrayRow& row) {
                    row.StripeWidth = value;
                    ::RecalcRow(row, yfWidth, InputMode);
                });
            MoveCurrentCell(gridRow, 5);
            break;
        case 4:
            // Text that does not read as a whole number changes nothing; the steps after the
            // switch close the editor and show the stored count again.
            if (!TextToInt(t, number)) break;
            changeRows(
                5, [number](const YarnArrayRow& row) { return row.ThreadCount != number; },
                [&](YarnArrayRow& row) {
                    row.ThreadCount = number;
                    ::RecalcRow(row, yfThreads, InputMode);
                });
            MoveCurrentCell(gridRow, 5);
            break;
        case 5:
            // A density that does not read, or reads as 0, is not taken: the
            // editor stays open for another try.
            if (!TextToFloat(t, value) || float(value) == 0.0f) return;
            value = double(float(value));
            // A count per centimetre becomes one per inch, so the factor is 2.54 here and not its
            // inverse: 40 becomes 101.6.
            if (UseCentimetres()) value *= kCmPerInch;
            changeRows(
                5, [value](const YarnArrayRow& row) { return row.DensityPerInch != value; },
                [&](YarnArrayRow& row) {
                    row.DensityPerInch = value;
                    ::RecalcRow(row, yfDensity, InputMode);
                });
            MoveCurrentCell(gridRow, 6);
            break;
        case 6:
            if (!TextToInt(t, number)) break;
            changeRows(
                3, [number](const YarnArrayRow& row) { return row.RepeatCount != number; },
                [number](YarnArrayRow& row) { row.RepeatCount = number; });
            // The repeat count ends a row, so typing goes on at the yarn cell below. After the
            // last row that is the blank row, ready to append.
            MoveCurrentCell(gridRow + 1, 1);
            break;
        default:
            break;
        }
    }
    // The editor of the committed cell closes; the cell the commit moved to
    // takes typing at once, as a spreadsheet's next cell does.
    SetEditorOn(false);
    ArrayGridSelectCell(ArrayGrid->currentColumn(), ArrayGrid->currentRow());
    ArrayGrid->viewport()->update();
    RefreshArrayGrid(0, Side);
    ShowTotals();
    // The hooks are optional, and the account table is refreshed only while it is in sight.
    if (AccountVisible && AccountVisible() && AccountRefresh) AccountRefresh();
    RedrawDesign(false);
}

void TYarnArrangeForm::UnitChanged() {
    ArrayGrid->viewport()->update();
    // The stored values stay in inches; only the texts in the cells are written again in the new
    // unit.
    RefreshArrayGrid(0, Side);
    ShowTotals();
}

void TYarnArrangeForm::rbClick(int tag) {
    // Existing rows are not recalculated; the mode counts from the next edit or key on.
    InputMode = tag;
}

// ---------------------------------------------------------------------------
// Clicks

void TYarnArrangeForm::ArrayGridSelectCell(int column, int row) {
    SetEditorOn(false);
    TYarnArrange* arrange = Arrange();
    if (Side < 0 || arrange == nullptr || arrange->YarnCount == 0 || row < 1) return;
    const int n = arrange->RowCount(Side);
    // Yarn codes can be typed down to the blank row, the figures in columns 3 to 6 only in
    // existing rows. Columns 0, 2 and 7 react to clicks and never open an editor. With no yarn in
    // the arrangement nothing can be typed.
    if ((column == 1 && row - 1 <= n) || (column >= 3 && column <= 6 && row - 1 < n))
        SetEditorOn(true);
}

// Carries out a pending insert or delete on the current row and then redraws, also when none was
// pending. The result is true only after a delete, which tells the mouse handler that the row
// under the pointer is no longer the one clicked.
bool TYarnArrangeForm::ArrayGridClick() {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr || arrange->YarnCount == 0) return false;
    bool deleted = false;
    const int row = ArrayGrid->currentRow();
    const bool insert = sbArrayInsert->isChecked(), remove = sbArrayDelete->isChecked();
    if (Side >= 0 && row >= 1 && (insert || remove)) {
        const int n = arrange->RowCount(Side);
        // On the blank row the command does nothing, but its button is still released below.
        if (row - 1 < n) {
            // The grid's own row moves are no clicks of the user.
            const QSignalBlocker block(ArrayGrid);
            // The marks belong to grid rows, which are about to shift, so they are cleared while
            // grid and arrangement still agree.
            sbDeselectAllClick();
            if (insert) {
                // Grid row 3 is index 2: the new row takes that index and the old one moves down.
                // The step is recorded before the insert.
                RecordRowUndo(4, Side, row - 1);
                arrange->InsertRow(row - 1, Side);
                InsertedRow = row;
                const int column = ArrayGrid->currentColumn();
                // The new grid row has no cell items, and as InsertedRow it is drawn from them, so
                // it appears empty.
                ArrayGrid->insertRow(row);
                // The grid takes its current cell down with the row it moved;
                // the new row is the one the user goes on typing in.
                ArrayGrid->setCurrentCell(row, column);
            } else {
                RecordRowUndo(2, Side, row - 1);
                arrange->DeleteRow(row - 1, Side);
                deleted = true;
                if (InsertedRow == row) InsertedRow = -1;
                ArrayGrid->removeRow(row);
                // The rows below have moved up by one; the row after the last one is blanked so
                // that it can serve for appending.
                for (int c = 0; c < ArrayGrid->columnCount(); ++c)
                    SetCell(arrange->RowCount(Side) + 1, c, QString());
            }
            ShowTotals();
        }
        if (ArrayGrid->rowCount() == arrange->RowCount(Side) + 1)
            ArrayGrid->setRowCount(ArrayGrid->rowCount() + 1);
        SetEditorOn(false);
        sbArrayInsert->setChecked(false);
        sbArrayDelete->setChecked(false);
        // Without rows there is nothing to insert before or delete, so the row buttons go off.
        if (arrange->RowCount(Side) == 0) ResetRowButtons(false);
    }
    ArrayGrid->viewport()->update();
    RedrawDesign(false);
    if (AccountVisible && AccountVisible() && AccountRefresh) AccountRefresh();
    return deleted;
}

void TYarnArrangeForm::ArrayGridMouseDown(int column, int row) {
    TYarnArrange* arrange = Arrange();
    if (Side < 0 || arrange == nullptr || arrange->YarnCount == 0) return;
    SetEditorOn(false);
    if (column < 0 || row < 1) return;
    const int n = arrange->RowCount(Side);
    const bool existing = row - 1 < n;
    auto openEditor = [&] {
        SetEditorOn(true);
        // An empty cell has no item yet; its editor needs one.
        if (!ArrayGrid->item(row, column)) SetCell(row, column, QString());
        ArrayGrid->editItem(ArrayGrid->item(row, column));
    };
    // Null for the blank row, which is why each case tests existing before it uses r.
    YarnArrayRow* r = existing ? arrange->GetRow(row - 1, Side) : nullptr;
    switch (column) {
    case 0:
        // The row just inserted cannot be marked until it has its yarn.
        if (existing && row != InsertedRow)
            SetCell(row, 0, Cell(row, 0) == kSelected ? kDeselected : kSelected);
        break;
    case 1:
        if (n >= row - 1) openEditor();
        break;
    case 2:
        if (!existing) break;
        // The mode changes on the click itself, for the clicked row alone even when other rows are
        // marked, so the old value is recorded first.
        RecordFieldUndo(3, Side, 2, row - 1);
        r->RepeatMode = ClickedRepeatMode(arrange->Rows[size_t(Side)], row - 1);
        ShowTotals();
        break;
    case 3:
        // A width of 0 can be typed over only in width mode. In thread mode the cell stays closed
        // until the row has a width; column 4 follows the same rule the other way round.
        if (existing && (r->StripeWidth != 0.0 || InputMode == 1)) openEditor();
        break;
    case 4:
        if (existing && (r->ThreadCount != 0 || InputMode == 0)) openEditor();
        break;
    case 5:
    case 6:
        if (existing) openEditor();
        break;
    case 7:
        if (!existing) break;
        if (IsRowSelected(row)) {
            RecordSideUndo(5, Side);
            // The marked rows all take the opposite of the clicked row's value instead of each
            // being flipped: a click on Yes among Yes, No, No makes all three No.
            const uint8_t v = r->SuckerStripe ? 0 : 1;
            for (int g = 1; g <= n; ++g)
                if (IsRowSelected(g)) arrange->GetRow(g - 1, Side)->SuckerStripe = v;
        } else {
            RecordFieldUndo(3, Side, 4, row - 1);
            r->SuckerStripe = r->SuckerStripe ? 0 : 1;
        }
        break;
    default:
        break;
    }
    ArrayGrid->viewport()->update();
    // Only these two columns change the arrangement on a click; the others set a mark or open an
    // editor.
    if (column == 2 || column == 7) RedrawDesign(false);
    if (AccountVisible && AccountVisible() && AccountRefresh) AccountRefresh();
}

// ---------------------------------------------------------------------------
// Row commands

void TYarnArrangeForm::sbArrayNewClick() {
    TYarnArrange* arrange = Arrange();
    if (Side >= 0 && arrange && arrange->RowCount(Side) > 0) {
        const int n = arrange->RowCount(Side);
        // Marks are cleared by row count, so this has to come before the rows are gone; n is kept
        // from before for the same reason, to blank the old rows afterwards.
        sbDeselectAllClick();
        RecordSideUndo(5, Side);
        arrange->ClearRows(Side);
        RefreshArrayGrid(n, Side);
        ResetRowButtons(false);
        AfterChange(false);
    }
    sbArrayInsert->setChecked(false);
    sbArrayDelete->setChecked(false);
}

void TYarnArrangeForm::sbSameWarpClick() {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr || Side != kWeftSide) return;
    // The old weft count is needed to blank rows left over when the warp has fewer.
    const int n = arrange->RowCount(kWeftSide);
    RecordSideUndo(5, kWeftSide);
    arrange->CopyWarpToWeft();
    RefreshArrayGrid(n, Side);
    ShowTotals();
    const int warp = arrange->RowCount(kWarpSide);
    // A grid of 100 rows is filled by the header and 99 rows. From there on it is extended to warp
    // + 2, and the current cell moves to the blank row: 99 rows give 101 grid rows and grid row
    // 100.
    if (warp >= 99) {
        ArrayGrid->setRowCount(std::max(ArrayGrid->rowCount(), warp + 2));
        moving_ = true;
        ArrayGrid->setCurrentCell(warp + 1,
                                  ArrayGrid->currentColumn() < 0 ? 1 : ArrayGrid->currentColumn());
        moving_ = false;
    }
    ResetRowButtons(arrange->RowCount(kWeftSide) != 0);
    AfterChange(false);
}

void TYarnArrangeForm::sbWORWClick() {
    TYarnArrange* arrange = Arrange();
    // Taken before the switch: it is the number of rows of the old side that the refresh must
    // blank. The marks below are cleared on the old side for the same reason.
    const int old = arrange && Side >= 0 ? arrange->RowCount(Side) : 0;
    sbDeselectAllClick();
    auto show = [&](int side) {
        // The side has to be set first, because the column layout, the row buttons and the typing
        // rule all read it.
        Side = side;
        SetColumnLayout(rzchkbxSucker->isChecked());
        const int n = arrange ? arrange->RowCount(side) : 0;
        ResetRowButtons(n != 0);
        if (n + 1 >= ArrayGrid->rowCount()) ArrayGrid->setRowCount(n + 2);
        moving_ = true;
        ArrayGrid->setCurrentCell(n + 1, 1);
        moving_ = false;
        // The signal was held back by moving_, so the yarn cell of the blank row is opened for
        // typing by hand.
        ArrayGridSelectCell(1, n + 1);
    };
    if (sbWarp->isChecked()) {
        rzchkbxSucker->setEnabled(true);
        sbSameWarp->setEnabled(false);
        show(kWarpSide);
    } else if (sbWeft->isChecked()) {
        sbSameWarp->setEnabled(true);
        rzchkbxSucker->setEnabled(false);
        sbSameWarp->raise();
        show(kWeftSide);
    } else {
        // With neither button down, -1 makes the refresh below blank the old rows and ShowTotals
        // empty its panels.
        Side = -1;
        sbSameWarp->setEnabled(false);
        rzchkbxSucker->setEnabled(false);
        SetEditorOn(false);
    }
    RefreshArrayGrid(old, Side);
    ShowTotals();
    ArrayGrid->viewport()->update();
    RedrawDesign(false);
}

void TYarnArrangeForm::sbSelectAllClick() {
    TYarnArrange* arrange = Arrange();
    // Only existing rows are marked, never the blank one. Marks are no edit, so no undo step is
    // recorded.
    if (Side >= 0 && arrange)
        for (int g = 1; g <= arrange->RowCount(Side); ++g)
            SetCell(g, 0, kSelected);
    ArrayGrid->viewport()->update();
}

void TYarnArrangeForm::sbDeselectAllClick() {
    TYarnArrange* arrange = Arrange();
    if (Side >= 0 && arrange)
        for (int g = 1; g <= arrange->RowCount(Side); ++g)
            SetCell(g, 0, kDeselected);
    ArrayGrid->viewport()->update();
}

// ---------------------------------------------------------------------------
// Undo recording. The arrangement numbers row records by its own kinds: an
// appended row is its kind 4 and an inserted row its kind 1.

void TYarnArrangeForm::SaveStateForUndo(int slot, int kind) {
    // Recording also announces the change, here and in the other recording methods, so an edit
    // that records needs no call of its own. Each has to be called before the edit, while the old
    // state is still there.
    ArrangementChanged();
    if (TYarnArrange* arrange = Arrange())
        if (const ErrorCode status = arrange->RecordSlotUndo(slot, uint8_t(kind)))
            ShowErrorMessage(status);
}

void TYarnArrangeForm::RecordColorwayUndo(int slot, int colorway, int kind) {
    ArrangementChanged();
    if (TYarnArrange* arrange = Arrange())
        arrange->RecordColorwayUndo(slot, colorway, uint8_t(kind));
}

void TYarnArrangeForm::RecordColorUndo(int slot, int colorway, int colorIndex, int kind) {
    ArrangementChanged();
    if (TYarnArrange* arrange = Arrange())
        arrange->RecordColorUndo(slot, colorway, colorIndex, uint8_t(kind));
}

void TYarnArrangeForm::RecordSideUndo(int action, int side) {
    ArrangementChanged();
    TYarnArrange* arrange = Arrange();
    // Only action 5, the whole row list of one side, is recorded; other actions merely announce
    // the change.
    if (arrange && action == 5) arrange->RecordRowListUndo(5, side != 0 ? kWeftSide : kWarpSide);
}

void TYarnArrangeForm::RecordRowUndo(int action, int side, int row) {
    ArrangementChanged();
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr) return;
    const int s = side != 0 ? kWeftSide : kWarpSide;
    if (action == 1)
        arrange->RecordRowUndo(4, s, row);
    else if (action == 4)
        arrange->RecordRowUndo(1, s, row);
    else if (action == 2)
        arrange->RecordRowUndo(2, s, row);
}

// The callers pass field 2 for the repeat mode, 3 for the repeat count, 4 for the sucker stripe,
// and 5 for the yarn code, width, threads and density, whose change can alter other values of the
// row as well.
void TYarnArrangeForm::RecordFieldUndo(int action, int side, int field, int row) {
    ArrangementChanged();
    TYarnArrange* arrange = Arrange();
    if (arrange && action == 3)
        arrange->RecordRowValueUndo(3, side != 0 ? kWeftSide : kWarpSide, row, field);
}

// ---------------------------------------------------------------------------
// Undo and redo

void TYarnArrangeForm::UndoRedo(int key, Qt::KeyboardModifiers shift) {
    if (!(shift & Qt::ControlModifier)) return;
    if (key == Qt::Key_Z) Undo();
    if (key == Qt::Key_Y) Redo();
}

void TYarnArrangeForm::Undo() {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr || !arrange->CanUndo()) return;
    // Cleared first, while the row counts still match the marks in the grid; the step may change
    // them.
    sbDeselectAllClick();
    // Kind and operation describe the step about to be undone, so they are read before it is
    // taken.
    const int kind = arrange->UndoKind();
    const int operation = arrange->UndoOperation();
    bool changed = true;
    // Operation 1 restores a yarn slot, 3 a slot together with the rows, 2 a colourway or one of
    // its colours, and 4 the rows of a side. Only the last can report that nothing was changed,
    // when it merely switched the side shown.
    if (operation == 1) {
        UndoSlotState(true);
    } else if (operation == 3) {
        // The count before the step, so that rows which disappear with it are blanked in the grid.
        const int n = Side >= 0 ? arrange->RowCount(Side) : 0;
        UndoSlotState(true);
        RefreshArrayGrid(n, Side);
        ArrayGrid->viewport()->update();
    } else if (operation == 2) {
        UndoColorway(true, kind);
    } else if (operation == 4) {
        changed = UndoRows(true);
    }
    // The design shows the arrangement as it now is.
    if (!changed) return;
    ArrangementChanged();
    AfterChange(true, true);
}

void TYarnArrangeForm::Redo() {
    TYarnArrange* arrange = Arrange();
    if (arrange == nullptr || !arrange->CanRedo()) return;
    sbDeselectAllClick();
    // The same course as Undo, with kind and operation taken from the step to be redone.
    const int kind = arrange->RedoKind();
    const int operation = arrange->RedoOperation();
    bool changed = true;
    if (operation == 1) {
        UndoSlotState(false);
    } else if (operation == 3) {
        const int n = Side >= 0 ? arrange->RowCount(Side) : 0;
        UndoSlotState(false);
        RefreshArrayGrid(n + 1, Side);
        ArrayGrid->viewport()->update();
    } else if (operation == 2) {
        UndoColorway(false, kind);
    } else if (operation == 4) {
        changed = UndoRows(false);
    }
    if (!changed) return;
    ArrangementChanged();
    AfterChange(true, true);
}

void TYarnArrangeForm::UndoSlotState(bool undo) {
    TYarnArrange* arrange = Arrange();
    int slot = -1;
    QString fileName;
    const ErrorCode status =
        undo ? arrange->UndoSlot(slot, fileName) : arrange->RedoSlot(slot, fileName);
    if (status != 0) {
        ShowErrorMessage(status);
        return;
    }
    if (slot < 0 || slot >= kYarnSlotCount) return;
    // No file name means the slot held no yarn in the restored state, so it is emptied.
    if (fileName.isEmpty()) {
        DeleteSlot(slot);
        return;
    }
    TYarnData* yarn = arrange->Slots[size_t(slot)].Yarn.get();
    if (yarn == nullptr) return;
    // The strips and the dye source of the former yarn go before those of the restored one are set
    // up. A dyed yarn shows its panel and gets a dye source; an undyed one shows the scroll bar
    // instead.
    ClearStrips(slot);
    ShowSlotStrips(slot);
    UpdateSlotScrollBar(slot);
    FreeDyeSource(slot);
    Panel16[size_t(slot)]->setVisible(yarn->Dyed != 0);
    ScrollBar[size_t(slot)]->setVisible(yarn->Dyed == 0);
    if (yarn->Dyed) PrepareDyeSource(slot);
    EnableDyeMenu(true);
    DyeGrid->update();
}

void TYarnArrangeForm::RestoreColorwayColors(int slot, int colorway) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    TYarnData* yarn = arrange ? arrange->Slots[size_t(slot)].Yarn.get() : nullptr;
    if (design == nullptr || yarn == nullptr || !arrange->Slots[size_t(slot)].HasColorway(colorway))
        return;
    TGradeColorTable& table = *arrange->Slots[size_t(slot)].Colorways[size_t(colorway)];
    for (TGradeColor& grade : table) {
        // The colour is looked up again by its number, so the design's present palette decides how
        // it looks. The clamp keeps the number in the palette: 256 becomes 255, where the cast
        // alone would turn it into 0.
        const int number = std::clamp(int(grade.ColorNumber), 0, 255);
        grade.SetColor(*design->palette->GetColorData(uint8_t(number)), number);
    }
    FollowColorway(*yarn, table);
}

void TYarnArrangeForm::UndoColorway(bool undo, int kind) {
    TMainImageForm* design = Design();
    TYarnArrange* arrange = Arrange();
    int slot = -1, colorway = -1;
    // Kind 3 changes a single colour of a colourway that exists; the other kinds add or remove a
    // whole colourway.
    if (kind == 3) {
        int index = -1, number = 0;
        undo ? arrange->UndoColor(slot, colorway, index, number)
             : arrange->RedoColor(slot, colorway, index, number);
        TYarnData* yarn =
            slot >= 0 && slot < kYarnSlotCount ? arrange->Slots[size_t(slot)].Yarn.get() : nullptr;
        if (yarn == nullptr || !arrange->Slots[size_t(slot)].HasColorway(colorway)) return;
        TGradeColorTable& table = *arrange->Slots[size_t(slot)].Colorways[size_t(colorway)];
        if (index < 0 || index >= int(table.size())) return;
        number = std::clamp(number, 0, 255);
        table[size_t(index)].SetColor(*design->palette->GetColorData(uint8_t(number)), number);
        FollowColorway(*yarn, table);
        // The colour grids are numbered eight to a slot: slot 2, colourway 3 is grid 19.
        RedrawColorway(8 * slot + colorway);
        DyeGrid->update();
        return;
    }
    undo ? arrange->UndoColorway(uint8_t(kind), slot, colorway)
         : arrange->RedoColorway(uint8_t(kind), slot, colorway);
    if (slot < 0 || slot >= kYarnSlotCount || colorway < 0 || colorway >= kYarnColorwayCount)
        return;
    // Kind 1 stands for an added colourway, so undoing it removes and redoing it restores. For the
    // other kind it is the reverse: undo gives false at the comparison's right side and restores,
    // redo removes.
    const bool remove = undo == (kind == 1);
    if (remove) {
        arrange->DeleteColorway(slot, colorway);
        ColorGrid[size_t(8 * slot + colorway)]->DrawNullSquare();
    } else {
        // The colours have to be back and the colour count set before the square is drawn from
        // them.
        RestoreColorwayColors(slot, colorway);
        if (TYarnData* yarn = arrange->Slots[size_t(slot)].Yarn.get())
            ColorGrid[size_t(8 * slot + colorway)]->SetColorCount(yarn->GradeCount());
        RedrawColorway(8 * slot + colorway);
    }
    DyeGrid->update();
}

bool TYarnArrangeForm::UndoRows(bool undo) {
    TYarnArrange* arrange = Arrange();
    // Both counts are taken before the step, since it may change either list.
    const int warp = arrange->RowCount(kWarpSide), weft = arrange->RowCount(kWeftSide);
    const int side = undo ? arrange->UndoRowSide() : arrange->RedoRowSide();
    if (side != Side) {
        // The first key shows the step's side; the next one undoes it there.
        sbWarp->setChecked(side == kWarpSide);
        sbWeft->setChecked(side == kWeftSide);
        // The switch reads the side from the two buttons, so they are set before it runs.
        sbWORWClick();
        RefreshArrayGrid(arrange->RowCount(side) + 1, side);
        // The history is untouched at this point, and false keeps the caller from announcing a
        // change.
        return false;
    }
    undo ? arrange->UndoRows() : arrange->RedoRows();
    const int before = side == kWarpSide ? warp : weft;
    // Covers the longer of the old and new lists and one row more: bringing back a deleted row, 3
    // before and 4 after, refreshes up to grid row 5, which is the blank one.
    RefreshArrayGrid(std::max(before, arrange->RowCount(side)) + 1, side);
    ResetRowButtons(arrange->RowCount(Side) != 0);
    ArrayGrid->viewport()->update();
    return true;
}
