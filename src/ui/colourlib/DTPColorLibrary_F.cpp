/*
 * Browses, searches, edits and prints one PANTONE book at a time. Choosing a book copies its file
 * to the user's working copy, which the later operations each open anew. ReadBookHeader must
 * follow the copy, because it fills the tag choices from which chip texts are made; ShowPage then
 * reads the visible records into Columns, and TPantonePagesView paints from those. The view passes
 * mouse hits back to the form, which selects, edits or drops the colour on the palette. The
 * selection is kept as page and position in the book, so it survives scrolling.
 */
#include "DTPColorLibrary_F.h"
#include "ColorInfoView_F.h"
#include "ColourLibTexts.h"
#include "ColourLibraries.h"
#include "ColourSheets.h"
#include "Configuration.h"
#include "DIB256Palette.h"
#include "ErrorLog.h"
#include "ImageFiles.h"
#include "IniFile.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Prompter.h"
#include "UserColorData_F.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

TDTPColorLibraryForm* DTPColorLibraryForm = nullptr;

// The five page columns, drawn from the window's chip records.
class TPantonePagesView : public QWidget {
public:
    explicit TPantonePagesView(TDTPColorLibraryForm* form) : QWidget(form), form_(form) {
        setMinimumSize(500, 420);
    }

protected:
    // Paints from Columns alone and never opens the book, so a change shows only after ShowPage or
    // SelectChip has updated the chips. Column titles are drawn even where the book has no more
    // colours.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        for (int c = 0; c < TDTPColorLibraryForm::PagesShown; ++c) {
            const QRect first = form_->ChipRect(c, 0);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(first.left(), 4, first.width(), 16), Qt::AlignCenter,
                       form_->Columns[size_t(c)].Title);
            for (int k = 0; k < TDTPColorLibraryForm::ColorsPerPage; ++k) {
                const auto& chip = form_->Columns[size_t(c)].Chips[size_t(k)];
                if (!chip.Visible) continue;
                const QRect r = form_->ChipRect(c, k);
                const QColor colour = QColor::fromRgb(chip.Rgb);
                p.fillRect(r, colour);
                // A selected chip gets a frame three pixels wide in a contrasting colour; any
                // other is framed in its own colour, which shows no border.
                p.setPen(QPen(chip.Selected ? QColor::fromRgb(ContrastTextColor(chip.Rgb)) : colour,
                              chip.Selected ? 3 : 1));
                // The inset keeps the wide pen inside the chip: on a chip 100 pixels wide the
                // frame lines are centred on pixels 1 and 98 and cover 0 to 2 and 97 to 99.
                p.drawRect(r.adjusted(1, 1, -2, -2));
                p.setPen(chip.Selected ? Qt::red : palette().color(QPalette::WindowText));
                p.drawText(QRect(r.left(), r.bottom() + 4, r.width(), 15),
                           Qt::AlignCenter | Qt::TextSingleLine, chip.Text);
            }
        }
    }
    // Column and chip are meaningful only when the answer is true. Hidden chips and the text under
    // a chip do not count as hits.
    bool Hit(const QPoint& pos, int& column, int& chip) const {
        for (column = 0; column < TDTPColorLibraryForm::PagesShown; ++column)
            for (chip = 0; chip < TDTPColorLibraryForm::ColorsPerPage; ++chip)
                if (form_->Columns[size_t(column)].Chips[size_t(chip)].Visible &&
                    form_->ChipRect(column, chip).contains(pos))
                    return true;
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override {
        int column, chip;
        if (Hit(event->position().toPoint(), column, chip))
            form_->ChipMouseDown(column, chip, event->button());
    }
    // Qt sends the press first, so ChipMouseDown has already run for this chip when the double
    // click arrives.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        int column, chip;
        if (event->button() == Qt::LeftButton && Hit(event->position().toPoint(), column, chip))
            form_->ChipDblClick(column, chip);
    }
    void resizeEvent(QResizeEvent*) override { update(); }

private:
    TDTPColorLibraryForm* form_;
};

TDTPColorLibraryForm* PantoneLibraryWindow(QWidget* owner) {
    if (!DTPColorLibraryForm) DTPColorLibraryForm = new TDTPColorLibraryForm(owner);
    // A window made hidden, as a source of books, without an owner is kept
    // above the owner that shows it.
    if (owner && !DTPColorLibraryForm->parentWidget())
        DTPColorLibraryForm->setParent(owner, DTPColorLibraryForm->windowFlags());
    return DTPColorLibraryForm;
}

TDTPColorLibraryForm::TDTPColorLibraryForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    // Closing only hides the window, so the book, the page and the selection are still there when
    // it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("DTPColorLibraryForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("DTPColorLibrary"));
    setWindowTitle(LanguageText(Texts, 0, QStringLiteral("PANTONE Color Library")));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    LibraryNameComboBx = new QComboBox(this);
    LibraryNameComboBx->setMinimumWidth(200);
    lbBookName = new QLabel(this);
    lbBookName->setStyleSheet(QStringLiteral("color: blue"));
    rzcomboTagChange = new QComboBox(this);
    rzcomboTagChange->setMinimumWidth(160);
    sbAllToPalette =
        new QPushButton(LanguageText(Texts, 2, QStringLiteral("All To Palette")), this);
    top->addWidget(LibraryNameComboBx);
    top->addWidget(lbBookName, 1);
    top->addWidget(rzcomboTagChange);
    top->addWidget(sbAllToPalette);
    layout->addLayout(top);
    PanelPantone = new TPantonePagesView(this);
    layout->addWidget(PanelPantone, 1);
    ScrollBarPantone = new QScrollBar(Qt::Horizontal, this);
    ScrollBarPantone->setRange(0, 0);
    layout->addWidget(ScrollBarPantone);
    auto* buttons = new QHBoxLayout;
    ButtonFirstPage = new QPushButton(LanguageText(Texts, 10, QStringLiteral("First")), this);
    ButtonCenterPage = new QPushButton(LanguageText(Texts, 11, QStringLiteral("Center")), this);
    ButtonEndPage = new QPushButton(LanguageText(Texts, 12, QStringLiteral("End")), this);
    EditPage = new QLineEdit(this);
    ButtonBeforePage = new QPushButton(LanguageText(Texts, 13, QStringLiteral("Before")), this);
    ButtonNextPage = new QPushButton(LanguageText(Texts, 14, QStringLiteral("Next")), this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ButtonFirstPage, ButtonCenterPage, ButtonEndPage, EditPage,
                                         ButtonBeforePage, ButtonNextPage})
        buttons->addWidget(w);
    layout->addLayout(buttons);
    resize(760, 560);
    move(40, 80);

    // The page buttons only move the scroll bar, which keeps the value in its range. Its
    // valueChanged handler writes the page field and shows the page, so a press at either end of
    // the book changes nothing.
    connect(ButtonFirstPage, &QPushButton::clicked, this,
            [this] { ScrollBarPantone->setValue(ScrollBarPantone->minimum()); });
    connect(ButtonEndPage, &QPushButton::clicked, this,
            [this] { ScrollBarPantone->setValue(ScrollBarPantone->maximum()); });
    connect(ButtonCenterPage, &QPushButton::clicked, this, [this] {
        ScrollBarPantone->setValue((ScrollBarPantone->minimum() + ScrollBarPantone->maximum()) / 2);
    });
    connect(ButtonBeforePage, &QPushButton::clicked, this,
            [this] { ScrollBarPantone->setValue(ScrollBarPantone->value() - 1); });
    connect(ButtonNextPage, &QPushButton::clicked, this,
            [this] { ScrollBarPantone->setValue(ScrollBarPantone->value() + 1); });
    connect(ScrollBarPantone, &QScrollBar::valueChanged, this, [this](int position) {
        const QSignalBlocker block(EditPage);
        EditPage->setText(QString::number(position + 1));
        ShowPage();
    });
    // Typed pages count from 1 and scroll positions from 0: 12 goes to position 11, and 0 asks for
    // -1, which the bar turns into 0. Only typing emits textEdited, so text set by the code does
    // not come back here.
    connect(EditPage, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= 0) ScrollBarPantone->setValue(value - 1);
    });
    // The activated signal comes only from the user's choice. Filling the list or setting its
    // index in code therefore loads no book; code that wants one calls the load methods itself.
    connect(LibraryNameComboBx, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { LibraryNameComboBxCloseUp(); });
    connect(rzcomboTagChange, QOverload<int>::of(&QComboBox::activated), this,
            [this](int chosen) { rzcomboTagChangeCloseUp(chosen); });
    connect(sbAllToPalette, &QPushButton::clicked, this, [this] { sbAllToPaletteClick(); });

    // The working copy is the user's own: in the user's data folder, never
    // in the install, which may be shared or read-only.
    WorkingCopyPath =
        JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                 QStringLiteral("Drevanic/Quilba") + VersionText +
                     QStringLiteral("/Trelin/Backup/pantonecolorlib.bak"));
    // Comes last because it needs the working copy's path and the book list made above.
    LoadLibrarySettings();
}

TDTPColorLibraryForm::~TDTPColorLibraryForm() {
    SaveLibrarySettings();
    // Only the shared window clears the global; destroying another instance leaves it alone.
    if (DTPColorLibraryForm == this) DTPColorLibraryForm = nullptr;
}

// True when the folder exists or could be made, with any missing parents. On failure the user has
// been told already, so callers just return.
bool TDTPColorLibraryForm::EnsureWorkingFolder() {
    const QString folder = QFileInfo(WorkingCopyPath).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) return true;
    CurrentPrompter().MessageBox(QStringLiteral("The Directory can not be created."),
                                 DefaultDialogCaption(mtWarning), MB_OK | MB_ICONWARNING);
    return false;
}

void TDTPColorLibraryForm::CopyBookToWorkingCopy(const QString& bookPath) {
    // A failed copy keeps the previous working copy, as the book list shows
    // books that may have gone since.
    QFile source(bookPath);
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    // The bytes go to a second file first, so a short write costs only that file. It is closed
    // before the rename so that its buffered bytes are written out, and the old copy is removed
    // because QFile::rename does not replace an existing file.
    QFile target(WorkingCopyPath + QStringLiteral(".new"));
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) {
        target.remove();
        return;
    }
    target.close();
    QFile::remove(WorkingCopyPath);
    QFile::rename(target.fileName(), WorkingCopyPath);
}

void TDTPColorLibraryForm::LoadLibrarySettings() {
    // Set before the folder check, so there is a book name to save even when loading stops there.
    BookName = QStringLiteral("PANTONE f + h paper.pcl");
    BookFolder = FindFileIgnoringCase(ColorDir, QStringLiteral("Pantone"));
    if (BookFolder.isEmpty()) BookFolder = JoinPath(ColorDir, QStringLiteral("Pantone"));
    if (!EnsureWorkingFolder()) return;
    TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("ColorLibrary.ini")));
    BookName = ini.ReadString(QStringLiteral("PantoneColor"), QStringLiteral("FileName"), BookName);
    // The settings may hold the name with or without the extension, since BookName loses it once a
    // book is chosen from the list.
    if (!BookName.endsWith(QLatin1String(".pcl"))) BookName += QStringLiteral(".pcl");
    FillBookList(QString());
    // A book named in the settings that is no longer there gives way to the
    // first book of the folder, so that the window has a book to show.
    const int saved = LibraryNameComboBx->findText(BookName.left(BookName.size() - 4));
    LibraryNameComboBx->setCurrentIndex(saved >= 0 || LibraryNameComboBx->count() == 0 ? saved : 0);
}

void TDTPColorLibraryForm::SaveLibrarySettings() {
    TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("ColorLibrary.ini")));
    ini.WriteString(QStringLiteral("PantoneColor"), QStringLiteral("FileName"), BookName);
    ini.UpdateFile();
}

void TDTPColorLibraryForm::FillBookList(const QString& folder) {
    LibraryNameComboBx->clear();
    LibraryNameComboBx->addItems(ListPantoneBooks(folder.isEmpty() ? BookFolder : folder));
}

// The index picks the list entry and the name that is saved, while name picks the file that is
// copied, so the caller must pass a matching pair. The scroll position is kept as far as the new
// book's length allows.
void TDTPColorLibraryForm::SelectBook(int, const QString& name, int index) {
    LibraryNameComboBx->setCurrentIndex(index);
    BookName = LibraryNameComboBx->currentText();
    SelectedPage = SelectedPosition = -1;
    if (!EnsureWorkingFolder()) return;
    CopyBookToWorkingCopy(
        JoinPath(BookFolder, (name.isEmpty() ? QStringLiteral("PANTONE f + h paper(R290)") : name) +
                                 QStringLiteral(".pcl")));
    ReadBookHeader();
    ShowPage();
}

void TDTPColorLibraryForm::LibraryNameComboBxCloseUp() {
    // The old selection is a place in the previous book and would mark an unrelated colour in the
    // new one.
    SelectedPage = SelectedPosition = -1;
    BookName = LibraryNameComboBx->currentText();
    if (!EnsureWorkingFolder()) return;
    CopyBookToWorkingCopy(JoinPath(BookFolder, BookName + QStringLiteral(".pcl")));
    ReadBookHeader();
    ScrollBarPantone->setValue(0);
    // Needed although setValue may already have shown the page: a bar that was at 0 emits no
    // signal.
    ShowPage();
}

// The first record stands for the whole book: its tags give the choices. Combo box entries and
// TagChoiceIds run in parallel, index for index. Both are emptied first, so an unreadable or empty
// book leaves no choices behind from the last one.
void TDTPColorLibraryForm::ReadBookHeader() {
    rzcomboTagChange->clear();
    TagChoiceIds.clear();
    lbBookName->clear();
    TPantoneBookFile book;
    TColorData first;
    if (!book.Open(WorkingCopyPath) || book.Count == 0 || !book.Read(first)) return;
    QString title;
    for (const TPantoneTagChoice& choice : PantoneTagChoices(first, &title)) {
        rzcomboTagChange->addItem(choice.Caption);
        TagChoiceIds.push_back(choice.Id);
    }
    if (!title.isEmpty())
        lbBookName->setText(QStringLiteral("PANTONE") + QChar(0xAE) + title.mid(9));
    // With two or more choices the second is selected; otherwise none is, and ChipText falls back
    // to the default name tag.
    rzcomboTagChange->setCurrentIndex(rzcomboTagChange->count() >= 2 ? 1 : -1);
}

// A choice of -1 means the one selected in the combo box. If none is selected there and the book
// has fewer than two choices, the default name is used; any other index out of range gives an
// empty text.
QString TDTPColorLibraryForm::ChipText(const TColorData& record, int choice) const {
    if (choice == -1) choice = rzcomboTagChange->currentIndex();
    if (choice == -1 && TagChoiceIds.size() < 2) return PantoneTagText(record, kTagDefaultName);
    if (choice < 0 || choice >= int(TagChoiceIds.size())) return {};
    return PantoneTagText(record, TagChoiceIds[size_t(choice)]);
}

void TDTPColorLibraryForm::ShowPage() {
    TPantoneBookFile book;
    if (!book.Open(WorkingCopyPath)) return;
    // Rounds up so that a part-filled last page counts: at seven colours a page, 100 colours make
    // 15 pages, and with five shown the last scroll position is 10.
    const int pages = (book.Count + ColorsPerPage - 1) / ColorsPerPage;
    {
        // Lowering the maximum can move the value, and the signal for that would call ShowPage
        // again from inside itself.
        const QSignalBlocker block(ScrollBarPantone);
        ScrollBarPantone->setMaximum(std::max(0, pages - PagesShown));
    }
    // Read only after the new maximum is set, which may have pulled the position back for a
    // shorter book.
    const int position = ScrollBarPantone->value();
    {
        // The page field names the first page shown, also on a new book.
        const QSignalBlocker block(EditPage);
        EditPage->setText(QString::number(position + 1));
    }
    if (!book.Skip(int64_t(position) * ColorsPerPage)) return;
    int64_t remaining = book.Count - int64_t(position) * ColorsPerPage;
    TColorData record;
    for (int c = 0; c < PagesShown; ++c) {
        PageColumn& column = Columns[size_t(c)];
        column.Title = QStringLiteral("< %1 >").arg(position + c + 1);
        for (int k = 0; k < ColorsPerPage; ++k) {
            ColorChip& chip = column.Chips[size_t(k)];
            if (remaining > 0 && book.Read(record)) {
                --remaining;
                chip.Visible = true;
                chip.Rgb = record.GetColorValue() & 0xFFFFFF;
                chip.Text = ChipText(record);
                // Worked out anew from the place in the book, so the mark returns when its page is
                // scrolled back into view.
                chip.Selected = position + c == SelectedPage && k == SelectedPosition;
            } else {
                // After the first failed read the rest are not tried, and each remaining chip is
                // reset so that nothing from the page shown before stays visible.
                remaining = 0;
                chip = ColorChip{};
            }
        }
    }
    PanelPantone->update();
}

// Painting and hit testing both use this, so a change here moves them together. In a panel of 696
// by 420, cw is 120 and h is (384 - 196 - 8) / 7 = 25; chip 2 of column 1 then starts at x = 160,
// y = 142 and is 104 wide.
QRect TDTPColorLibraryForm::ChipRect(int column, int chip) const {
    const int cw = (PanelPantone->width() - 6 * 16) / PagesShown;
    const int ph = PanelPantone->height() - 36;
    const int h = std::max(4, (ph - 7 * 28 - 8) / 7);
    const int x = 16 + column * (cw + 16);
    return QRect(x + 8, 28 + 8 + chip * (h + 28), std::max(4, cw - 16), h);
}

void TDTPColorLibraryForm::SelectChip(int column, int chip) {
    // The page is counted from the start of the book: column 2 at scroll position 10 is page 12,
    // counting from 0. The flags are set directly, so the book need not be read again to show the
    // new mark.
    SelectedPage = ScrollBarPantone->value() + column;
    SelectedPosition = chip;
    for (int c = 0; c < PagesShown; ++c)
        for (int k = 0; k < ColorsPerPage; ++k)
            Columns[size_t(c)].Chips[size_t(k)].Selected = c == column && k == chip;
    PanelPantone->update();
}

bool TDTPColorLibraryForm::ReadRecord(int64_t index, TColorData& record) {
    TPantoneBookFile book;
    // The index can be compared with Count only after Open has succeeded, so the order of these
    // tests matters.
    return index >= 0 && book.Open(WorkingCopyPath) && index < book.Count && book.Skip(index) &&
           book.Read(record);
}

// Each button selects the chip. The middle one does nothing more, the left one also reads the page
// again, and the right one opens either the information view or the edit dialog.
void TDTPColorLibraryForm::ChipMouseDown(int column, int chip, Qt::MouseButton button) {
    SelectChip(column, chip);
    if (button == Qt::MiddleButton) return;
    TColorData record;
    if (!ReadRecord(SelectedIndex(), record)) return;
    if (button == Qt::RightButton) {
        const TAdditionalColorDataTag* readOnly = record.Tags.GetTag(kTagReadOnly);
        // Only a tag whose first byte is 0 leads to the plain information view; a colour without
        // the tag, or with an empty one, opens the edit dialog.
        if (readOnly && !readOnly->Data.isEmpty() && readOnly->Data[0] == 0) {
            TColorInfoViewForm info(this);
            for (int i = 0; i < rzcomboTagChange->count(); ++i)
                info.AddRow(rzcomboTagChange->itemText(i), ChipText(record, i));
            info.SetChipColor(record.R(), record.G(), record.B());
            info.SetColorValues(record.R(), record.G(), record.B());
            info.exec();
        } else {
            // The dialog searches this window's book, which may move the
            // selection: the chip's place is kept and restored.
            const int64_t index = SelectedIndex();
            TUserColorDataForm dialog(this);
            dialog.EditExisting = true;
            // The dialog holds a pointer to this local record, which is declared before it and so
            // outlives it.
            dialog.SourceColor = &record;
            const int result = RunUserColorDialog ? RunUserColorDialog(dialog) : dialog.exec();
            // Both conditions must hold before anything is written; otherwise the record in the
            // book stays as it was.
            if (result == 1 && dialog.ResultCode == 0) {
                // Starts from a copy of the record, so whatever the dialog does not change goes
                // back as it was read.
                TColorData edited = record;
                // A PANTONE colour keeps the book's exact colour.
                edited.SetColorValue(dialog.BookIndex == 4 ? dialog.WorkColor.GetColorValue()
                                                           : dialog.ColorValue);
                edited.SetColorName(dialog.EditName->text());
                edited.Flags |= kColorHasName;
                // Only the working copy is rewritten. Choosing the book again copies its file
                // afresh and replaces the edit.
                RewritePantoneRecord(WorkingCopyPath, index, edited);
            }
            GoToRecord(index);
        }
    }
    ShowPage();
}

void TDTPColorLibraryForm::ChipDblClick(int column, int chip) {
    SelectChip(column, chip);
    TColorData record;
    TDIB256Palette* control = ShownPaletteControl();
    if (!control || !control->GetPalette() || !ReadRecord(SelectedIndex(), record)) return;
    const uint8_t entry = control->GetChoiceIndex();
    // The undo step has to be taken while the entry still holds its old colour, so it comes before
    // the write.
    RecordPaletteEntry(entry);
    control->SetPantoneColor2(entry, record);
    RedrawAll();
    RecolourAfterDrop();
}

void TDTPColorLibraryForm::sbAllToPaletteClick() {
    TDIB256Palette* control = ShownPaletteControl();
    TPantoneBookFile book;
    if (!control || !control->GetPalette() || !book.Open(WorkingCopyPath)) return;
    // Starts at the selected colour, or at the first one in the book when nothing is selected.
    int64_t index = SelectedPage >= 0 ? SelectedIndex() : 0;
    if (!book.Skip(index)) return;
    TColorData record;
    bool written = false;
    // Fills entries from the chosen one up to 250 and stops earlier at the end of the book. From
    // entry 240 at most 11 colours are written; from an entry above 250 none are, and the design
    // is not marked as changed.
    for (int e = control->GetChoiceIndex(); e <= 250 && index < book.Count; ++e, ++index) {
        if (!book.Read(record)) break;
        control->SetPantoneColor2(uint8_t(e), record);
        written = true;
    }
    // No undo step is kept for the run, but the design has changed.
    if (TMainImageForm* design = CurrentMainImageForm(); design && written)
        design->SetModified(true);
    RefreshColorViews();
}

void TDTPColorLibraryForm::ExchangeTagChoice(int a, int b) {
    if (a < 0 || b < 0 || a >= rzcomboTagChange->count() || b >= rzcomboTagChange->count()) return;
    const QString ta = rzcomboTagChange->itemText(a), tb = rzcomboTagChange->itemText(b);
    rzcomboTagChange->setItemText(a, tb);
    rzcomboTagChange->setItemText(b, ta);
    // The ids are swapped along with the captions, as the two lists must keep matching indexes.
    std::swap(TagChoiceIds[size_t(a)], TagChoiceIds[size_t(b)]);
    rzcomboTagChange->setCurrentIndex(a);
}

void TDTPColorLibraryForm::rzcomboTagChangeCloseUp(int chosen) {
    // The picked tag moves to the front and the one there takes its place: picking the third of A,
    // B, C gives C, B, A. This also changes which tags FindByCode looks at.
    ExchangeTagChoice(0, chosen);
    ShowPage();
}

bool TDTPColorLibraryForm::Search(const QString& text, TColorData& found, bool fromSelection,
                                  bool backward, const std::vector<uint16_t>& ids) {
    TPantoneBookFile book;
    if (!book.Open(WorkingCopyPath)) return false;
    const int64_t count = book.Count;
    // The book was opened only for its count and is closed before FindPantoneText is given the
    // same path.
    book.Close();
    int64_t first = 0, last = count - 1;
    // The range is inclusive and leaves out the selected colour, so repeated searches move on.
    // With record 20 of 100 selected, forward covers 21 to 99 and backward 0 to 19.
    if (fromSelection && backward)
        last = SelectedIndex() - 1;
    else if (fromSelection)
        first = SelectedIndex() + 1;
    const int64_t hit = FindPantoneText(WorkingCopyPath, ids, text, first, last, backward, &found);
    if (hit < 0) return false;
    // The hit becomes the selection, from which the next search continues.
    GoToRecord(hit);
    return true;
}

bool TDTPColorLibraryForm::FindByText(const QString& text, TColorData& found, bool fromSelection,
                                      bool backward) {
    std::vector<uint16_t> ids = TagChoiceIds;
    return Search(text, found, fromSelection, backward, ids);
}

bool TDTPColorLibraryForm::FindByCode(const QString& text, TColorData& found, bool fromSelection,
                                      bool backward) {
    // Takes the first three tags in their present order, or fewer when the book has fewer, while
    // FindByText looks in them all.
    std::vector<uint16_t> ids(TagChoiceIds.begin(),
                              TagChoiceIds.begin() + std::min<size_t>(3, TagChoiceIds.size()));
    return Search(text, found, fromSelection, backward, ids);
}

// The outputs are written only on a hit, with text in the currently selected tag. A hit also
// selects the colour and scrolls the window to it.
bool TDTPColorLibraryForm::FindNearestColor(uint8_t r, uint8_t g, uint8_t b, uint32_t& colorref,
                                            QString& text, TColorData* data) {
    TColorData found;
    const int64_t hit = FindPantoneNearest(WorkingCopyPath, r, g, b, &found);
    if (hit < 0) return false;
    colorref = found.GetCOLORREF();
    text = ChipText(found);
    if (data) *data = found;
    GoToRecord(hit);
    return true;
}

// A negative index leaves the selection alone and goes to the first page.
void TDTPColorLibraryForm::GoToRecord(int64_t index) {
    if (index >= 0) {
        SelectedPage = int(index / ColorsPerPage);
        SelectedPosition = int(index % ColorsPerPage);
    }
    // Blocked so that the page is shown once, at the end, and not also for each change to the bar.
    const QSignalBlocker block(ScrollBarPantone);
    TPantoneBookFile book;
    // The range must fit the book before the value is set, or the value would be cut to the old
    // range. With 15 pages, record 98 is on page 14 counting from 0; the bar stops at 10, and the
    // page appears in the fifth column.
    if (book.Open(WorkingCopyPath))
        ScrollBarPantone->setMaximum(
            std::max(0, (book.Count + ColorsPerPage - 1) / ColorsPerPage - PagesShown));
    ScrollBarPantone->setValue(index >= 0 ? int(index / ColorsPerPage) : 0);
    EditPage->setText(QString::number(ScrollBarPantone->value() + 1));
    ShowPage();
}

// Output 0 or 1 goes to PrintSheets as the method and 2 saves a picture file. The sheets are
// composed from the working copy first in either case, with the tag texts in the order the combo
// box now has.
bool TDTPColorLibraryForm::PrintLibrary(int size, int firstPage, int sheetCount, int copies,
                                        int output) {
    int width = 0, height = 0;
    if (!SheetPageSize(width, height)) return false;
    std::vector<TPantoneTagChoice> choices;
    for (int i = 0; i < rzcomboTagChange->count(); ++i)
        choices.push_back({rzcomboTagChange->itemText(i), TagChoiceIds[size_t(i)]});
    TMorvatBitmap picture;
    if (!ComposePantoneSheets(WorkingCopyPath, choices, rzcomboTagChange->currentIndex(),
                              lbBookName->text(), size, firstPage, sheetCount, width, height,
                              picture))
        return false;
    if (output == 0 || output == 1) {
        QString pdf;
        if (!PrintSheets(picture, QStringLiteral("DTP Color Library - ") + lbBookName->text(),
                         copies, output, &pdf))
            return false;
        // The path is empty when a real printer was used or the user kept an existing file, and
        // then nothing is reported.
        ReportSheetPdfs(pdf.isEmpty() ? QStringList() : QStringList{pdf});
        return true;
    }
    if (output == 2) {
        static const struct {
            const char* ext;
            int format, quality;
        } kinds[] = {{".bmp", kffBitmap, 0},    {".jpg", kffJfif, 2},  {".pct", kffPict, 0},
                     {".pcx", kffPcx, 0},       {".png", kffPng, 0},   {".psd", kffPsd, 0},
                     {".ras", kffSunRaster, 0}, {".tga", kffTarga, 0}, {".tif", kffTiff, 0}};
        // The index counts from 1 into the table above, so 5 saves a .png. Outside 1 to 9 no file
        // is written and the call still returns true.
        if (PictureFilterIndex < 1 || PictureFilterIndex > 9) return true;
        const auto& kind = kinds[PictureFilterIndex - 1];
        if (picture.SaveImageFile(PicturePath + QString::fromLatin1(kind.ext), kind.format,
                                  kind.quality, kSheetDpi))
            return true;
        // The picture that was there is as it was; the palette window that
        // asked for the pictures has no word of its own for this.
        QB_LOG(0x40000105, "TDTPColorLibraryForm::PrintLibrary");
        ShowErrorMessage(0x40000105);
        return false;
    }
    return true;
}
