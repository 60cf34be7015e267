/*
 * Edits the product data sheet of the current design in a window of five drawn tables with header
 * fields and memos. Each TSheetGrid asks a layout function for its table whenever it paints, so
 * the sheet itself is what is shown, and an edit has to reach the sheet before a repaint. A press
 * on a cell puts one of two floating line edits over it; EditCol and EditRow, shared by both, say
 * which cell it stands for. Commits compare the sheet before and after and mark the design as
 * modified on a difference. InitFromDesign must succeed before the window is used, and done stores
 * what is still open.
 */
#include "ProductData_TypeC.h"

#include "Configuration.h"
#include "FormHelpers.h"
#include "MainImage.h"
#include "MainImageRecord.h"
#include "Plan.h"
#include "PlanProductData.h"
#include "Productdatactype.h"
#include "Prompter.h"

#include "SheetPainting.h"
#include "WindowPlace.h"
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

const QString kHintTop = QStringLiteral("Top");
const QString kHintWarp = QStringLiteral("WarpYarnWeight");
const QString kHintWeft = QStringLiteral("WeftYarnWeight");

// The sheet's untouched texts are a single blank: the field shows them
// empty, so that what is typed is stored as typed, without the blank.
void ShowStoredText(QLineEdit* edit, const QString& text) {
    // Setting the text also clears the edit's modified flag, which the commit functions use to
    // tell typed text from text merely shown.
    edit->setText(text.trimmed().isEmpty() ? QString() : text);
}

} // namespace

// ---- TSheetGrid ------------------------------------------------------------

TSheetGrid::TSheetGrid(QWidget* parent, std::function<TSheetTable()> layout)
    : QWidget(parent), layout_(std::move(layout)) {
    // Tells Qt not to clear the background first, so paintEvent has to cover the whole widget, as
    // its white fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A table holds the focus between edits, so that keys typed after an
    // Enter press no button.
    setFocusPolicy(Qt::ClickFocus);
    Relayout();
}

// Fixes the widget's size from the present number of rows. It has to run again when that number
// changes, because painting lays the table out afresh while the size and the press test use the
// rows stored here.
void TSheetGrid::Relayout() {
    rows_ = layout_().Rows;
    // Each cell has a one pixel line before it, and one more line closes the table: 3 rows of
    // height 20 would take 3 x 21 + 1 = 64 pixels.
    setFixedSize((kColumnWidth + 1) * TSheetTable::kColumns + 1, (kRowHeight + 1) * rows_ + 1);
    update();
}

// The inner rectangle of a cell, or of several side by side, in the grid's own coordinates. It
// uses the same box calculation as the sheet painting, so an edit laid on it matches the drawn
// cell.
QRect TSheetGrid::CellRect(int column, int row, int columns) const {
    TSheetBox box;
    box.Column = column;
    box.Row = row;
    box.ColumnSpan = columns;
    return SheetBoxRect(box, kColumnWidth, kRowHeight);
}

void TSheetGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The table is laid out anew at each painting: it always shows the model.
    PaintSheetTable(painter, layout_(), kColumnWidth, kRowHeight);
}

// Passed on, the key would reach the dialog, where Enter can press a default button.
void TSheetGrid::keyPressEvent(QKeyEvent* event) {
    // Enter on a table has nothing to commit; it stays here.
    if (IsEnter(event)) return;
    QWidget::keyPressEvent(event);
}

void TSheetGrid::mousePressEvent(QMouseEvent* event) {
    const int column = int(event->position().x()) / (kColumnWidth + 1);
    const int row = int(event->position().y()) / (kRowHeight + 1);
    // The closing line at the right and bottom edges divides to a column or row one past the last,
    // and the bounds test drops it.
    if (event->button() == Qt::LeftButton && column < TSheetTable::kColumns && row < rows_)
        emit CellPressed(column, row);
    // Taken here: a press on a table is not a press on the panel below.
    event->accept();
}

// ---- TProductDataTypeCForm -------------------------------------------------

TProductDataTypeCForm::TProductDataTypeCForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("ProductDataTypeCForm"));
    // Loaded before any label, button or menu entry is made, since they take their captions from
    // it.
    strings_.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("ProductDataTypeCForm"));
    setWindowTitle(strings_.GetString(0));
    // The window keeps its own font, not the program's.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    // The header with its buttons and the footer stay in view; on a screen
    // too low for the tables only the tables scroll.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pnTop = new QWidget(this);
    pnTop->setFixedHeight(62);
    pnTop->setMinimumWidth(kPanelWidth);
    outer->addWidget(pnTop);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("Tables"));
    // The tables have a fixed size that ArrangeLayout works out; the scroll area must not stretch
    // the panel.
    scroll_->setWidgetResizable(false);
    outer->addWidget(scroll_, 1);
    pnMiddle = new QWidget;
    // The panel was made without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(pnMiddle);
    pnBottom = new QWidget(this);
    pnBottom->setFixedHeight(34);
    pnBottom->setMinimumWidth(kPanelWidth);
    outer->addWidget(pnBottom);

    // The tag is both the place in fields_ and the index of the text in the sheet's HeaderTexts,
    // so a new field needs a tag that is valid in both. It also marks the edit as a header or
    // footer field for eventFilter.
    auto makeField = [this](QWidget* panel, int tag, QRect place) {
        auto* edit = new QLineEdit(panel);
        edit->setGeometry(place);
        edit->setProperty("Tag", tag);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CommitHeaderField(edit); });
        fields_[size_t(tag)] = edit;
        return edit;
    };
    auto makeLabel = [this](QWidget* panel, int text, QRect place) {
        auto* label = new QLabel(strings_.GetString(text), panel);
        label->setGeometry(place);
        return label;
    };
    edMainTitle = makeField(pnTop, 0, QRect(421, 7, 289, 21));
    edMainTitle->setAlignment(Qt::AlignCenter);
    makeLabel(pnTop, 1, QRect(14, 40, 89, 13));
    edProductNo = makeField(pnTop, 1, QRect(105, 37, 103, 21));
    makeLabel(pnTop, 2, QRect(220, 40, 73, 13));
    edDueDate = makeField(pnTop, 2, QRect(295, 37, 113, 21));
    makeLabel(pnTop, 3, QRect(711, 40, 76, 13));
    edBuyer = makeField(pnTop, 3, QRect(789, 37, 109, 21));
    makeLabel(pnTop, 4, QRect(912, 40, 76, 13));
    edOrderNo = makeField(pnTop, 4, QRect(990, 37, 91, 21));
    btnSaveExcel = new QPushButton(strings_.GetString(48), pnTop);
    btnSaveExcel->setGeometry(948, 5, 129, 25);
    btnPrint = new QPushButton(pnTop);
    btnPrint->hide();
    // The footer: evaluation, re-evaluation, writer, date, as on the sheet.
    makeLabel(pnBottom, 41, QRect(130, 14, 83, 13));
    edEvaluation = makeField(pnBottom, 5, QRect(213, 10, 114, 21));
    makeLabel(pnBottom, 42, QRect(367, 14, 94, 13));
    edReEvaluation = makeField(pnBottom, 6, QRect(461, 10, 114, 21));
    makeLabel(pnBottom, 43, QRect(623, 14, 97, 13));
    edWriter = makeField(pnBottom, 7, QRect(720, 10, 114, 21));
    makeLabel(pnBottom, 44, QRect(861, 14, 99, 13));
    edDate = makeField(pnBottom, 8, QRect(960, 10, 114, 21));

    auto sheet = [this]() -> const TProductDataCtype* { return Sheet(); };
    // Wraps a layout function so that the sheet is looked up at each call and no pointer to it is
    // kept. Without a sheet the grid gets an empty table.
    auto guarded = [sheet](auto layout) {
        return [sheet, layout]() {
            const TProductDataCtype* s = sheet();
            return s ? layout(*s) : TSheetTable{};
        };
    };
    TntStringGridTop = new TSheetGrid(pnMiddle, guarded(LayoutTopTable));
    TntStringGridWarp = new TSheetGrid(
        pnMiddle, guarded([](const TProductDataCtype& s) { return LayoutStripeTable(s, 0); }));
    TntStringGridWeft = new TSheetGrid(
        pnMiddle, guarded([](const TProductDataCtype& s) { return LayoutStripeTable(s, 1); }));
    TntStringGridYarnWeight = new TSheetGrid(pnMiddle, guarded(LayoutYarnWeightTable));
    TntStringGridPeg = new TSheetGrid(pnMiddle, guarded(LayoutPegNoteTable));
    TntStringGridTop->setObjectName(QStringLiteral("TntStringGridTop"));
    TntStringGridWarp->setObjectName(QStringLiteral("TntStringGridWarp"));
    TntStringGridWeft->setObjectName(QStringLiteral("TntStringGridWeft"));
    TntStringGridYarnWeight->setObjectName(QStringLiteral("TntStringGridYarnWeight"));
    TntStringGridPeg->setObjectName(QStringLiteral("TntStringGridPeg"));
    // As children of their grids the memos move along when ArrangeLayout places the tables.
    tntDrafting = new QPlainTextEdit(TntStringGridWarp);
    tntPeg = new QPlainTextEdit(TntStringGridPeg);
    tntNote = new QPlainTextEdit(TntStringGridPeg);
    const std::pair<QPlainTextEdit*, const char*> memos[] = {
        {tntDrafting, "Draft"}, {tntPeg, "Peg"}, {tntNote, "Note"}};
    for (const auto& [memo, hint] : memos) {
        memo->setFrameShape(QFrame::NoFrame);
        memo->setToolTip(QString::fromLatin1(hint));
        // CommitMemo picks the sheet text by this property, so it is kept apart from the tool tip,
        // which may be translated below.
        memo->setProperty("Hint", QString::fromLatin1(hint));
        memo->hide();
    }
    // The memos' hints read in the program's language; their stored keys
    // stay "Draft", "Peg" and "Note".
    if (!strings_.GetString(28).isEmpty()) tntDrafting->setToolTip(strings_.GetString(28));
    if (!strings_.GetString(50).isEmpty()) tntPeg->setToolTip(strings_.GetString(50));
    if (!strings_.GetString(51).isEmpty()) tntNote->setToolTip(strings_.GetString(51));
    // A child of the panel and not of one grid, because it serves cells of both the top table and
    // the yarn weight table. NumericEdit belongs to the top table alone and uses that table's
    // coordinates.
    TntEditTemp = new QLineEdit(pnMiddle);
    TntEditTemp->hide();
    TntEditTemp->installEventFilter(this);
    NumericEdit = new QLineEdit(TntStringGridTop);
    NumericEdit->hide();
    NumericEdit->installEventFilter(this);

    connect(TntStringGridTop, &TSheetGrid::CellPressed, this, &TProductDataTypeCForm::TopPressed);
    connect(TntStringGridYarnWeight, &TSheetGrid::CellPressed, this,
            &TProductDataTypeCForm::YarnWeightPressed);
    // These tables have no cell edits of their own; a press on them just ends an edit open
    // elsewhere.
    for (TSheetGrid* grid : {TntStringGridWarp, TntStringGridWeft, TntStringGridPeg})
        connect(grid, &TSheetGrid::CellPressed, this, [this] {
            CommitNumeric();
            HideTempEdit();
        });
    for (QWidget* panel : {pnTop, pnBottom, pnMiddle})
        panel->installEventFilter(this);

    PopupMenu = new QMenu(this);
    PopupMenu->addAction(strings_.GetString(46), this,
                         &TProductDataTypeCForm::Load_YarnArrangeClick);
    PopupMenu->addAction(strings_.GetString(47), this, &TProductDataTypeCForm::Load_Draft_PegClick);
    PopupMenu->addSeparator();
    PopupMenu->addAction(strings_.GetString(48), this, &TProductDataTypeCForm::btnSaveExcelClick);
    PopupMenu->addSeparator();
    PopupMenu->addAction(strings_.GetString(49), this, [this] { done(QDialog::Accepted); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    for (QWidget* w : std::initializer_list<QWidget*>{this, TntStringGridWarp, TntStringGridWeft,
                                                      TntStringGridYarnWeight, TntStringGridPeg}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { PopupMenu->popup(w->mapToGlobal(at)); });
    }
    connect(btnSaveExcel, &QPushButton::clicked, this, &TProductDataTypeCForm::btnSaveExcelClick);

    // Kept as a replaceable function that fills in the name and returns false when none was
    // chosen.
    ChooseExportFile = [this](QString& fileName) {
        // The export asks itself before it replaces a workbook, once the
        // name has its extension: the file dialog does not ask as well.
        fileName = QFileDialog::getSaveFileName(
            this, QString(), QString(), QStringLiteral("Microsoft Office Excel File (*.xlsx)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        return !fileName.isEmpty();
    };
    resize(985, 700);
}

// Looked up afresh at each use and null without a design or plan, so callers have to test the
// result.
TProductDataCtype* TProductDataTypeCForm::Sheet() const {
    return MainImageForm && MainImageForm->plan ? PlanSheet(*MainImageForm->plan) : nullptr;
}

// Fills the window from the current design, and returns false when there is no sheet. The memos
// are set after CompleteSheetFromDesign, so they show the texts the sheet has once that is done.
bool TProductDataTypeCForm::InitFromDesign() {
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return false;
    LoadHeaderFields();
    CompleteSheetFromDesign(*MainImageForm->plan);
    ArrangeLayout();
    TntEditTemp->setFixedHeight(TSheetGrid::kRowHeight - 1);
    NumericEdit->setFixedHeight(TSheetGrid::kRowHeight - 1);
    tntDrafting->setPlainText(sheet->DraftText);
    tntPeg->setPlainText(sheet->GetPegText());
    tntNote->setPlainText(sheet->GetNoteText());
    // The sheet drawing needs the cell size and font in the model, and takes here the ones used on
    // screen.
    sheet->CellWidth = TSheetGrid::kColumnWidth;
    sheet->CellHeight = TSheetGrid::kRowHeight;
    sheet->Font = TntStringGridTop->font();
    return true;
}

void TProductDataTypeCForm::LoadHeaderFields() {
    const TProductDataCtype* sheet = Sheet();
    for (QLineEdit* edit : fields_) {
        const int tag = edit->property("Tag").toInt();
        ShowStoredText(edit, sheet && tag < sheet->HeaderTexts.size() ? sheet->HeaderTexts[tag]
                                                                      : QString());
    }
}

// Sizes the tables, stacks them from top to bottom and puts the memos over their cells. The order
// matters: the grids take their new sizes first, the positions and panel size follow from these,
// and FitToTables reads the panel size.
void TProductDataTypeCForm::ArrangeLayout() {
    MeasureCaptions();
    for (TSheetGrid* grid : {TntStringGridTop, TntStringGridWarp, TntStringGridWeft,
                             TntStringGridYarnWeight, TntStringGridPeg})
        grid->Relayout();
    const int w = TntStringGridWarp->width() + 6;
    const int cw = TSheetGrid::kColumnWidth;
    const int rh = TSheetGrid::kRowHeight;
    // The Draft memo over the three draft rows from the third column on.
    const int rows = TntStringGridWarp->Rows();
    // Just past the line before the third column: with cells 40 pixels wide this is 2 x 41 + 1 =
    // 83. The top is found in the same way from the third row from the bottom.
    const int left = 2 * (cw + 1) + 1;
    const int top = (rh + 1) * (rows - 3) + 1;
    tntDrafting->setGeometry(left, top, TntStringGridWarp->width() - left - 2,
                             TntStringGridWarp->height() - top - 2);
    tntDrafting->show();
    // Starts one pixel inside the second column, leaving the first one free beside the memo.
    const int pegLeft = cw + 2;
    tntPeg->setGeometry(pegLeft, 1, 15 * (cw + 1) - pegLeft - 2, TntStringGridPeg->height() - 3);
    tntNote->setGeometry(16 * (cw + 1) + 1, 1, 8 * (cw + 1) - pegLeft - 2,
                         TntStringGridPeg->height() - 3);
    tntPeg->show();
    tntNote->show();

    int y = 10;
    for (TSheetGrid* grid : {TntStringGridTop, TntStringGridWarp, TntStringGridWeft,
                             TntStringGridYarnWeight, TntStringGridPeg}) {
        grid->move(5 + 1, y + 1);
        // Leaves three pixels between tables: a first table 64 high sits at 11, y becomes 10 + 64
        // + 3 = 77, and the next one sits at 78.
        y += grid->height() + 2 + 1;
    }
    pnMiddle->resize(w, y);
    FitToTables();
    MeasureCellTexts();
}

void TProductDataTypeCForm::FitToTables() {
    // As large as the header, the tables and the footer where the screen has
    // room; lower, the tables scroll, and the window keeps the width of the
    // scroll bar that they then show.
    const int frame = 2 * scroll_->frameWidth();
    const QSize tables = pnMiddle->size();
    QSize wanted(std::max(tables.width(), kPanelWidth) + frame,
                 pnTop->height() + tables.height() + frame + pnBottom->height());
    // The parent window stands in for the title bar and frame sizes, as this dialog has no frame
    // to measure before it is shown.
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : this;
    const QRect room = WindowRoom(this, anchor->geometry().center());
    const int titleBar = anchor->geometry().top() - anchor->frameGeometry().top();
    const int bottomFrame = anchor->frameGeometry().bottom() - anchor->geometry().bottom();
    const int high = room.height() - titleBar - bottomFrame;
    // The wanted height leaves out the frame, so that is taken off the room first: 768 pixels less
    // a title bar of 30 and a bottom frame of 4 leave 734. An unknown, empty room sets no limit.
    if (!room.isEmpty() && wanted.height() > high) {
        wanted.setHeight(high);
        wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    }
    resize(wanted);
}

// Measures in the font of the top table, the same font that InitFromDesign hands to the sheet.
int32_t TProductDataTypeCForm::TextWidth(const QString& text) const {
    return QFontMetrics(TntStringGridTop->font()).horizontalAdvance(text);
}

void TProductDataTypeCForm::MeasureCaptions() {
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return;
    // Captions are numbered from 1 and their widths stored from 0, so caption 1 is at index 0.
    for (int i = 1; i <= TProductDataCtype::kCaptionCount; ++i)
        sheet->CaptionWidths[size_t(i - 1)] = TextWidth(sheet->Strings.GetString(i));
}

// Stores the pixel width of each top and yarn weight text in the sheet. It has to run again after
// texts are loaded from outside an edit, and after Relayout, whose row count it uses.
void TProductDataTypeCForm::MeasureCellTexts() {
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < TSheetTable::kColumns; ++column) {
            // Four columns make a group, six groups a row, so groups 0 to 17 cover the three rows.
            // The last group of a row holds two texts, and its first pair goes to the extra places
            // 18 to 20: row 1, column 21 is group 45 / 4 = 11 and goes to 19, while column 22 goes
            // to 11. Columns that share a place overwrite each other, so the rightmost one counts.
            const int g = (24 * row + column) / 4;
            const int32_t width = TextWidth(sheet->GetTopCellText(column, row, -1));
            if ((g == 5 || g == 11 || g == 17) && column % 4 < 2)
                sheet->TopTextWidths[size_t(18 + row)] = width;
            else
                sheet->TopTextWidths[size_t(g)] = width;
        }
    const int lines = TntStringGridYarnWeight->Rows() - 2;
    for (int side = 0; side < 2; ++side) {
        // The first two rows are headings without widths; each further row takes 12 places per
        // side.
        sheet->AllocWidthTable(side, lines * 12);
        auto& table = side == 0 ? sheet->WarpCellWidths : sheet->WeftCellWidths;
        for (int r = 2; r < TntStringGridYarnWeight->Rows(); ++r)
            for (int c = 0; c < 12; ++c) {
                // Row 4, column 5 gives (4 - 2) * 12 + 5 = 29. CommitTempEdit uses the same
                // numbering.
                const size_t index = size_t((r - 2) * 12 + c);
                if (index < table.size())
                    table[index] = TextWidth(sheet->GetYarnWeightCellText(side, c, r));
            }
    }
}

void TProductDataTypeCForm::SheetChanged() {
    if (TMainImageForm* design = CurrentMainImageForm()) design->SetModified(true);
}

void TProductDataTypeCForm::CommitHeaderField(QLineEdit* edit) {
    // A field the user did not type in keeps the sheet's text as it was.
    if (!edit->isModified()) return;
    TProductDataCtype* sheet = Sheet();
    const int tag = edit->property("Tag").toInt();
    if (sheet && tag >= 0 && tag < sheet->HeaderTexts.size() &&
        sheet->HeaderTexts[tag] != edit->text()) {
        sheet->HeaderTexts[tag] = edit->text();
        SheetChanged();
    }
}

// Stores a memo in the sheet text that its hint names. The line ends are converted before the
// comparison, or a memo of several lines would count as changed each time. The memo is emptied
// afterwards, so it must be filled again before another commit.
void TProductDataTypeCForm::CommitMemo(QPlainTextEdit* memo) {
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return;
    // The memos keep CR LF line ends, as the sheet's texts have them.
    QString text = memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QString hint = memo->property("Hint").toString();
    if (hint == QLatin1String("Draft") && sheet->DraftText != text) {
        sheet->DraftText = text;
        SheetChanged();
    } else if (hint == QLatin1String("Peg") && sheet->GetPegText() != text) {
        sheet->SetPegText(text);
        SheetChanged();
    } else if (hint == QLatin1String("Note") && sheet->GetNoteText() != text) {
        sheet->SetNoteText(text);
        SheetChanged();
    }
    memo->clear();
}

// Ends the editing of a cell. The commit has to come before the hint and position are reset, since
// it finds the cell through them; an edit without the focus was already committed when it lost it.
void TProductDataTypeCForm::HideTempEdit() {
    if (TntEditTemp->isVisible()) {
        // A focused edit commits through its exit while it is hidden.
        if (TntEditTemp->hasFocus()) CommitTempEdit();
        TntEditTemp->hide();
        TntEditTemp->setProperty("Hint", QString());
        EditCol = -1;
        EditRow = -1;
    }
}

// Lays the shared edit over cells of a grid. The caller sets EditCol and EditRow first; the hint
// tells CommitTempEdit which table they refer to.
void TProductDataTypeCForm::PlaceTempEdit(TSheetGrid* grid, int column, int row, int columns,
                                          const QString& text, const QString& hint) {
    const QRect cell = grid->CellRect(column, row, columns);
    // The edit lives in the panel, so the grid's position is added to the cell's.
    TntEditTemp->setGeometry(grid->x() + cell.x(), grid->y() + cell.y(), cell.width(),
                             TSheetGrid::kRowHeight - 1);
    ShowStoredText(TntEditTemp, text);
    TntEditTemp->setProperty("Hint", hint);
    TntEditTemp->raise();
    TntEditTemp->show();
    TntEditTemp->setFocus();
    // What is typed replaces the cell's text, as in a spreadsheet.
    TntEditTemp->selectAll();
}

void TProductDataTypeCForm::TopPressed(int column, int row) {
    // The earlier edit has to be finished before EditCol and EditRow are set for the new one, or
    // its text would go to the wrong cell.
    CommitNumeric();
    HideTempEdit();
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return;
    // These two cells take whole numbers and have an edit of their own.
    if (row == 2 && (column == 2 || column == 3)) {
        EditCol = column;
        EditRow = row;
        const QRect cell = TntStringGridTop->CellRect(column, row);
        NumericEdit->setGeometry(cell.x(), cell.y(), cell.width(), TSheetGrid::kRowHeight - 1);
        NumericEdit->setText(sheet->GetTopCellText(column, row, -1).trimmed());
        NumericEdit->show();
        NumericEdit->setFocus();
        NumericEdit->selectAll();
        return;
    }
    // In each group of four the first two columns are a caption, except in the last group, where
    // columns 20 and 21 can be edited as well.
    if (column % 4 < 2 && column < 20) return; // a caption pair
    // The edit covers a pair of columns whichever half was pressed: column 7 has 7 % 4 = 3 and
    // starts at 6, while column 22 starts at itself. EditCol keeps the pressed column.
    const int left = column % 4 == 0 || column % 4 == 2 ? column : column - 1;
    EditCol = column;
    EditRow = row;
    PlaceTempEdit(TntStringGridTop, left, row, 2, sheet->GetTopCellText(column, row, -1), kHintTop);
}

// Opens an edit on one yarn weight cell. The heading rows and the second column of each side
// cannot be edited.
void TProductDataTypeCForm::YarnWeightPressed(int column, int row) {
    CommitNumeric();
    HideTempEdit();
    TProductDataCtype* sheet = Sheet();
    if (!sheet || row < 2 || column == 1 || column == 13) return;
    const int rows = TntStringGridYarnWeight->Rows();
    // In the last two rows the first six columns of each side take no entry: with 10 rows these
    // are rows 8 and 9, columns 0 to 5 and 12 to 17.
    if (row >= rows - 2 && column % 12 <= 5) return;
    // Both sides have 12 columns: column 17 is the weft, side 1, with column 17 % 12 = 5 inside
    // it.
    const int side = column < 12 ? 0 : 1;
    EditCol = column;
    EditRow = row;
    PlaceTempEdit(TntStringGridYarnWeight, column, row, 1,
                  sheet->GetYarnWeightCellText(side, column % 12, row),
                  side == 0 ? kHintWarp : kHintWeft);
}

// Writes the typed text to the cell named by the hint, EditCol and EditRow. Text that was merely
// shown is not written. The position is left standing, and the callers that close the edit reset
// it.
void TProductDataTypeCForm::CommitTempEdit() {
    TProductDataCtype* sheet = Sheet();
    const QString hint = TntEditTemp->property("Hint").toString();
    const QString t = TntEditTemp->text();
    if (sheet && EditCol >= 0 && EditRow >= 0 && TntEditTemp->isModified()) {
        if (hint == kHintTop) {
            // The same places as in MeasureCellTexts: row 0, column 20 is group 5 but stores at
            // 18, and column 22 stores at 5.
            const int g = (24 * EditRow + EditCol) / 4;
            if ((g == 5 || g == 11 || g == 17) && EditCol % 4 < 2)
                sheet->TopTextWidths[size_t(18 + EditRow)] = TextWidth(t);
            else if (g < 18)
                sheet->TopTextWidths[size_t(g)] = TextWidth(t);
            const QString before = sheet->GetTopCellText(EditCol, EditRow, -1);
            sheet->SetTopCellText(EditCol, EditRow, -1, t);
            // The cell is read back instead of compared with the typed text, because the sheet may
            // keep something else than what was typed.
            if (sheet->GetTopCellText(EditCol, EditRow, -1) != before) SheetChanged();
        } else if (hint == kHintWarp || hint == kHintWeft) {
            const int side = hint == kHintWarp ? 0 : 1;
            const int k = EditCol % 12;
            auto& table = side == 0 ? sheet->WarpCellWidths : sheet->WeftCellWidths;
            const int64_t index = int64_t(12) * (EditRow - 2) + k;
            if (index >= 0 && index < int64_t(table.size())) table[size_t(index)] = TextWidth(t);
            const QString before = sheet->GetYarnWeightCellText(side, k, EditRow);
            sheet->SetYarnWeightCellText(side, k, EditRow, t);
            if (sheet->GetYarnWeightCellText(side, k, EditRow) != before) SheetChanged();
        }
    }
    TntEditTemp->clear();
    RepaintTables();
}

// Hiding the edit takes its focus, and the focus loss calls this function again through
// eventFilter; the visibility test ends that inner call. The text is therefore read before hiding,
// and the position reset after the write.
void TProductDataTypeCForm::CommitNumeric() {
    if (!NumericEdit->isVisible()) return;
    const QString t = NumericEdit->text();
    NumericEdit->hide();
    TProductDataCtype* sheet = Sheet();
    // An emptied cell keeps the model's value; a text that is no whole
    // number is refused by the model.
    if (sheet && !t.isEmpty() && EditRow == 2 && (EditCol == 2 || EditCol == 3)) {
        const QString before = sheet->GetTopCellText(EditCol, EditRow, -1);
        sheet->SetTopCellText(EditCol, EditRow, -1, t);
        if (sheet->GetTopCellText(EditCol, EditRow, -1) != before) SheetChanged();
    }
    NumericEdit->clear();
    EditCol = -1;
    EditRow = -1;
    RepaintTables();
}

// Enough after a change of texts; a changed number of rows needs Relayout instead.
void TProductDataTypeCForm::RepaintTables() {
    for (TSheetGrid* grid : {TntStringGridTop, TntStringGridWarp, TntStringGridWeft,
                             TntStringGridYarnWeight, TntStringGridPeg})
        grid->update();
}

// Handles Enter, the loss of focus and presses on the panels for the watched widgets. Returning
// true stops a key here, so that Enter neither reaches the edit nor the dialog.
bool TProductDataTypeCForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
        if (watched == TntEditTemp) {
            // Chosen before the hint is cleared below, since it tells which table the edit lay on
            // and which one gets the focus back.
            TSheetGrid* table = TntEditTemp->property("Hint").toString() == kHintTop
                                    ? TntStringGridTop
                                    : TntStringGridYarnWeight;
            CommitTempEdit();
            TntEditTemp->setProperty("Hint", QString());
            EditCol = -1;
            EditRow = -1;
            TntEditTemp->hide();
            table->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == NumericEdit) {
            CommitNumeric();
            TntStringGridTop->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // A header or footer field stores its text and keeps the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(watched);
            edit && edit->property("Tag").isValid()) {
            CommitHeaderField(edit);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // While the edit is being hidden it is no longer visible, so the focus loss caused by
        // hiding does not commit a second time.
        if (watched == TntEditTemp && TntEditTemp->isVisible()) CommitTempEdit();
        if (watched == NumericEdit) CommitNumeric();
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == pnTop || watched == pnBottom || watched == pnMiddle)) {
        // A press on a bare part of a panel ends an open cell edit, like a press on another cell.
        CommitNumeric();
        HideTempEdit();
    }
    return QDialog::eventFilter(watched, event);
}

// Loads the yarn arrangement of the design into the sheet, the analysis first and then both sides.
// The stored text widths belong to the old texts, so they are measured again before the repaint.
void TProductDataTypeCForm::Load_YarnArrangeClick() {
    if (!MainImageForm || !MainImageForm->plan) return;
    TPlan& plan = *MainImageForm->plan;
    AnalyzeSheetYarnArrange(plan, true);
    LoadSheetYarnInformation(plan, 0, true);
    LoadSheetYarnInformation(plan, 1, true);
    SheetChanged();
    MeasureCellTexts();
    RepaintTables();
}

void TProductDataTypeCForm::Load_Draft_PegClick() {
    if (!MainImageForm || !MainImageForm->plan) return;
    LoadSheetDraftAndPeg(*MainImageForm->plan, true);
    SheetChanged();
    const TProductDataCtype* sheet = Sheet();
    // The memos hold their own copy of the texts; left unchanged, they would write the earlier
    // ones back over the loaded ones when the window closes.
    tntDrafting->setPlainText(sheet->DraftText);
    tntPeg->setPlainText(sheet->GetPegText());
    tntNote->setPlainText(sheet->GetNoteText());
}

void TProductDataTypeCForm::btnSaveExcelClick() {
    // Open cell edits go to the sheet first, because the export is written from the sheet.
    CommitNumeric();
    HideTempEdit();
    TProductDataCtype* sheet = Sheet();
    if (!sheet) return;
    QString target;
    if (!ChooseExportFile || !ChooseExportFile(target)) return;
    // A name typed as report becomes report.xlsx, and the test for an existing file then looks at
    // that full name.
    if (!target.endsWith(QLatin1String(".xlsx"))) target += QStringLiteral(".xlsx");
    if (QFileInfo::exists(target) &&
        MessageDlg(MessageTable().GetString(4), mtWarning, mbOK | mbCancel,
                   DefaultDialogCaption(mtWarning)) != mrOk)
        return;
    // The workbook is written beside the target and takes its place only
    // when whole: a failed export leaves the old file as it was.
    sheet->SaveExcelFile(target);
}

// Accepting, rejecting and closing the window all pass through here, so the entries are stored
// whatever the result. The commits must come before the base call, which hides the window:
// CommitNumeric does nothing once its edit is no longer visible.
void TProductDataTypeCForm::done(int result) {
    // Fields still being edited commit as they lose the focus.
    btnSaveExcel->setFocus();
    // A field that was already stored on losing the focus equals the sheet's text now, so going
    // through the fields again does not mark the design.
    for (QLineEdit* edit : fields_)
        CommitHeaderField(edit);
    if (TntEditTemp->isVisible()) CommitTempEdit();
    CommitNumeric();
    CommitMemo(tntDrafting);
    CommitMemo(tntPeg);
    CommitMemo(tntNote);
    QDialog::done(result);
}
