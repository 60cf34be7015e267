/*
 * Lets the user name a colour and pick it by HLS or CMY values or by a code from one of six colour
 * books, then reports the outcome through OnChange and, when modal, the dialog result. Each
 * showing runs FormShow, which calls OnChange first, loads the source colour and hands over to
 * cbColorBookChange; that fills the search field, runs EditSearchChange and lays out the panels.
 * ColorValue is the shared state and holds 0x00RRGGBB, while the pickers exchange colours with red
 * and blue swapped. BookIndex selects the book to search, and found_ must be true before a book
 * colour is accepted. PANTONE searches run in the library window, so its current book has to be
 * selected before a code is looked up.
 */
#include "UserColorData_F.h"
#include "ColorLibrary.h"
#include "ColourLibTexts.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "FormHelpers.h"
#include "PCMY.h"
#include "PHLS.h"
#include "PantoneBook.h"
#include "Prompter.h"
#include "SpinEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

constexpr int kClientWidth = 254;
// In a Qt input mask each 0 is an optional digit, and the character after the semicolon fills the
// empty places, here a space. The dash and colon are literals that stay in the field even when
// nothing has been typed, which SearchIsBlank has to allow for.
const char* const kPrinterMask = "00-00:00; ";
const char* const kTextileMask = "00-0000; ";

// The program-wide book when the main window made it, else one read here
// from the colour folder.
template <class Book>
const Book& BookOf(const std::unique_ptr<Book>& global, std::unique_ptr<Book>& own,
                   const char* file) {
    // The shared book is tested on every call, so it takes over as soon as it exists, even if a
    // private copy was read earlier. The private copy is read once and stored in the caller's
    // pointer, so the returned reference lasts no longer than its holder.
    if (global) return *global;
    if (!own) own = std::make_unique<Book>(JoinPath(ColorDir, QString::fromLatin1(file)));
    return *own;
}

// The first entry whose code text is the text: its colour, page number and
// entry number.
template <class Book>
bool FindInBook(const Book& book, const QString& text, uint32_t& value, int& page, int& number) {
    // The three outputs are written only on success, so a failed search leaves the caller's values
    // alone. The page returned is the number GetEntry supplies, not the index of the page in the
    // book.
    int pageIndex = -1, entryIndex = -1;
    uint16_t pageNumber = 0;
    if (!book.FindByCode(text, pageIndex, entryIndex) || entryIndex < 0) return false;
    const auto* e = book.GetEntry(pageIndex, entryIndex, &pageNumber);
    if (!e) return false;
    // Packs the bytes as 0x00RRGGBB: R 0x12, G 0x34 and B 0x56 give 0x123456.
    value = uint32_t(e->R) << 16 | uint32_t(e->G) << 8 | e->B;
    page = pageNumber;
    number = e->Number;
    return true;
}

// The printer guide's code with every part in two digits, as its mask shows it.
QString PrinterCodeText(int runningRow, int column) {
    // Splits at the dash and the colon and pads each part, so 3-7:2 becomes 03-07:02. Without the
    // padding the single digits would not line up with the two-digit groups of the mask.
    QStringList parts = TPrinterColor::CodeText(runningRow, column)
                            .split(QRegularExpression(QStringLiteral("[-:]")));
    // Text that does not split into exactly three parts gives an empty string, which the search
    // field treats as nothing to look for.
    if (parts.size() != 3) return {};
    for (QString& part : parts)
        part = part.rightJustified(2, QLatin1Char('0'));
    return parts[0] + QLatin1Char('-') + parts[1] + QLatin1Char(':') + parts[2];
}

QLabel* Caption(const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

} // namespace

// Lays the widgets out at fixed positions, connects them, and then fills the PANTONE list from the
// library window. The colour to edit is not read here but in FormShow, so one dialog can be shown
// repeatedly for different colours.
TUserColorDataForm::TUserColorDataForm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    KeepEnterInFields(this);
    setObjectName(QStringLiteral("UserColorDataForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("UserColorData"));
    setWindowTitle(LanguageText(Texts, 0, QStringLiteral("User Color")));

    PanelRegister = new QWidget(this);
    PanelRegister->setGeometry(0, 0, kClientWidth, 84);
    Caption(LanguageText(Texts, 1, QStringLiteral("Name")), PanelRegister, 8, 8);
    EditName = new QLineEdit(QStringLiteral("Undefined"), PanelRegister);
    EditName->setGeometry(84, 5, 162, 22);
    Caption(LanguageText(Texts, 2, QStringLiteral("ColorBook")), PanelRegister, 8, 33);
    cbColorBook = new QComboBox(PanelRegister);
    cbColorBook->setGeometry(84, 30, 162, 22);
    // The order of these entries is the meaning of BookIndex: 0 is a plain colour and 1 to 6 are
    // the cases in cbColorBookChange and EditSearchChange. Moving an entry means changing those
    // switches and the mapping in FormShow.
    cbColorBook->addItems({QStringLiteral("Normal Color"), QStringLiteral("Printer Color"),
                           QStringLiteral("QB Standard Color"), QStringLiteral("QB Textile Color"),
                           QStringLiteral("PANTONE") + QChar(0xAE) + QStringLiteral(" Color"),
                           QStringLiteral("PT 1000 Color"), QStringLiteral("PT Textile Color")});
    Caption(LanguageText(Texts, 3, QStringLiteral("Search")), PanelRegister, 8, 58);
    EditSearch = new QLineEdit(PanelRegister);
    EditSearch->setGeometry(84, 55, 162, 22);

    PanelShape = new QWidget(this);
    PanelShape->setGeometry(0, 84, kClientWidth, 75);
    UserShape = new QFrame(PanelShape);
    static_cast<QFrame*>(UserShape)->setFrameShape(QFrame::Box);
    UserShape->setGeometry(8, 5, 124, 64);
    // The swatch colour is the palette's Window role, which is painted only with this switched on.
    // ShowSwatch writes that role and cbColorBookChange reads it back.
    UserShape->setAutoFillBackground(true);
    stHlsCmy = new QLabel(QStringLiteral("HLS"), PanelShape);
    stHlsCmy->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    stHlsCmy->setAlignment(Qt::AlignCenter);
    stHlsCmy->setGeometry(140, 8, 106, 24);
    // A QLabel has no clicked signal, so the press that switches between HLS and CMY is caught in
    // eventFilter.
    stHlsCmy->installEventFilter(this);
    LabelSearch = new QLabel(LanguageText(Texts, 4, QStringLiteral("None")), PanelShape);
    LabelSearch->setAlignment(Qt::AlignCenter);
    LabelSearch->setGeometry(140, 42, 106, 22);

    // The fields stand right of the widest of their captions, as wide as
    // the font draws it.
    int fieldsLeft = 196;
    // Builds one caption and number field and widens fieldsLeft as needed. The field is first
    // placed at 196 and moved later, since the widest caption is known only after all six have
    // been made.
    const auto spin = [this, &fieldsLeft](QWidget* panel, const QString& caption, int y, int lo,
                                          int hi) {
        QLabel* label = Caption(caption, panel, 150, y + 3);
        label->adjustSize();
        fieldsLeft = std::max(fieldsLeft, label->geometry().right() + 5);
        auto* box = new TSpinEdit(panel);
        box->setRange(lo, hi);
        box->setGeometry(196, y, 52, 22);
        box->installEventFilter(this);
        return box;
    };
    PanelHls = new QWidget(this);
    PanelHls->setGeometry(0, 159, kClientWidth, 112);
    HLS = new TPHLS(PanelHls);
    HLS->setGeometry(6, 2, 136, 108);
    spEditHue = spin(PanelHls, QStringLiteral("H"), 10, 0, 359);
    spEditLig = spin(PanelHls, QStringLiteral("L"), 44, 0, 100);
    spEditSat = spin(PanelHls, QStringLiteral("S"), 78, 0, 100);
    PanelCmy = new QWidget(this);
    // Covers the same rectangle as the HLS panel, so just one of the two may be visible at a time;
    // stHlsCmyClick and ArrangePanels keep it so.
    PanelCmy->setGeometry(0, 159, kClientWidth, 112);
    CMY = new TPCMY(PanelCmy);
    CMY->setGeometry(6, 2, 136, 108);
    spEditCyan = spin(PanelCmy, LanguageText(Texts, 7, QStringLiteral("Cyan")), 10, 0, 255);
    spEditMagenta = spin(PanelCmy, LanguageText(Texts, 8, QStringLiteral("Magenta")), 44, 0, 255);
    spEditYellow = spin(PanelCmy, LanguageText(Texts, 9, QStringLiteral("Yellow")), 78, 0, 255);
    PanelCmy->hide();
    // Leaves room for a 52 pixel field and a 6 pixel margin. With short captions, 196 + 52 + 6 is
    // exactly the normal 254; a caption 60 wide starting at 150 ends at 209, puts the fields at
    // 214 and widens the dialog to 272.
    const int fieldsWidth = std::max(kClientWidth, fieldsLeft + 52 + 6);
    for (QSpinBox* box : {spEditHue, spEditLig, spEditSat, spEditCyan, spEditMagenta, spEditYellow})
        box->move(fieldsLeft, box->y());
    for (QWidget* panel : {PanelHls, PanelCmy})
        panel->resize(fieldsWidth, panel->height());

    PantonePanel = new QWidget(this);
    PantonePanel->setGeometry(0, 159, kClientWidth, 33);
    PantoneComboBx = new QComboBox(PantonePanel);
    PantoneComboBx->setGeometry(8, 5, 238, 22);
    PantonePanel->hide();

    ButtonPanel = new QWidget(this);
    ButtonPanel->setGeometry(0, 271, kClientWidth, 41);
    sbOK = new QPushButton(LanguageText(CommonTable(), 7, QStringLiteral("O.K.")), ButtonPanel);
    sbCancel =
        new QPushButton(LanguageText(CommonTable(), 8, QStringLiteral("Cancel")), ButtonPanel);
    sbDelete =
        new QPushButton(LanguageText(CommonTable(), 22, QStringLiteral("Delete")), ButtonPanel);
    sbOK->setGeometry(8, 8, 74, 26);
    sbCancel->setGeometry(90, 8, 74, 26);
    sbDelete->setGeometry(172, 8, 74, 26);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them. Enter is handled in eventFilter instead.
    for (QPushButton* b : {sbOK, sbCancel, sbDelete})
        b->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{EditName, EditSearch})
        w->installEventFilter(this);
    setFixedSize(fieldsWidth, 312);

    connect(sbOK, &QPushButton::clicked, this, [this] { sbOkDelClick(0); });
    connect(sbDelete, &QPushButton::clicked, this, [this] { sbOkDelClick(1); });
    connect(sbCancel, &QPushButton::clicked, this, [this] { sbCancelClick(); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so code that
    // changes the list itself must also call the handler, as FormShow does.
    connect(cbColorBook, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { cbColorBookChange(index); });
    connect(EditSearch, &QLineEdit::textChanged, this, [this] { EditSearchChange(); });
    connect(PantoneComboBx, QOverload<int>::of(&QComboBox::activated), this,
            [this] { PantoneComboBxCloseUp(); });

    // Pickers to fields and to the colour.
    const auto copy = [](QSpinBox* box, int value) {
        // Without the blocker the field's valueChanged would send the value straight back to the
        // picker that has just reported it.
        const QSignalBlocker block(box);
        box->setValue(value);
    };
    connect(HLS, &TPHLS::OnHueChange, this, [this, copy] { copy(spEditHue, HLS->Hue()); });
    connect(HLS, &TPHLS::OnLigChange, this, [this, copy] { copy(spEditLig, HLS->Lig()); });
    connect(HLS, &TPHLS::OnSatChange, this, [this, copy] { copy(spEditSat, HLS->Sat()); });
    connect(HLS, &TPHLS::OnColorChange, this, [this] {
        // The picker counts lightness and saturation from 0 to 100 and the conversion is given
        // fractions, so 50 becomes 0.5.
        ColorValue = HlsToRgbValue(HLS->Hue(), HLS->Lig() * 0.01, HLS->Sat() * 0.01);
        ShowSwatch(HLS->ColorValue());
    });
    connect(CMY, &TPCMY::OnCyanChange, this, [this, copy] { copy(spEditCyan, CMY->GetCyan()); });
    connect(CMY, &TPCMY::OnMagentaChange, this,
            [this, copy] { copy(spEditMagenta, CMY->GetMagenta()); });
    connect(CMY, &TPCMY::OnYellowChange, this,
            [this, copy] { copy(spEditYellow, CMY->GetYellow()); });
    connect(CMY, &TPCMY::OnColorChange, this, [this] {
        // The CMY picker's colour has red and blue the other way round from ColorValue: 0x563412
        // there is 0x123456 here.
        ColorValue = SwapRedBlue(CMY->Color());
        ShowSwatch(ColorValue);
    });
    // Fields to pickers: H, L and S put back into their ranges.
    const auto clamped = [](QSpinBox* box, int lo, int hi) {
        // A hue of 400 is passed on as 359 and also written back to the field. The write is
        // blocked so that it does not start this handler a second time.
        const int v = std::clamp(box->value(), lo, hi);
        if (v != box->value()) {
            const QSignalBlocker block(box);
            box->setValue(v);
        }
        return v;
    };
    connect(spEditHue, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this, clamped] { HLS->SetHue(clamped(spEditHue, 0, 359)); });
    connect(spEditLig, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this, clamped] { HLS->SetLig(clamped(spEditLig, 0, 100)); });
    connect(spEditSat, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this, clamped] { HLS->SetSat(clamped(spEditSat, 0, 100)); });
    connect(spEditCyan, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { CMY->SetCyan(v); });
    connect(spEditMagenta, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { CMY->SetMagenta(v); });
    connect(spEditYellow, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { CMY->SetYellow(v); });

    // FormCreate: the PANTONE books come from the PANTONE library window,
    // made here (hidden) when there is none yet.
    chipOwner_ = dynamic_cast<TDTPColorLibraryForm*>(owner);
    // Remembers that the dialog was opened from a chip. The library window then decides the book,
    // and the later steps neither change its selection nor offer another book in the list.
    fromPantoneChip_ = chipOwner_ != nullptr;
    // It is the main window's, as when the palette makes it: the outermost
    // window of this dialog's owners.
    QWidget* mainWindow = owner;
    while (mainWindow && mainWindow->parentWidget())
        mainWindow = mainWindow->parentWidget();
    // The pointer is set only when this dialog had to make the window, and so tells the destructor
    // whether there is one to delete.
    if (!fromPantoneChip_ && !DTPColorLibraryForm) madePantone_ = PantoneLibraryWindow(mainWindow);
    if (TDTPColorLibraryForm* pantone = Pantone()) {
        for (int i = 0; i < pantone->LibraryNameComboBx->count(); ++i)
            PantoneComboBx->addItem(pantone->LibraryNameComboBx->itemText(i));
        if (fromPantoneChip_) {
            // The chip's book stays current: the list shows it and cannot change it.
            PantoneComboBx->setCurrentIndex(pantone->LibraryNameComboBx->currentIndex());
            PantoneComboBx->setEnabled(false);
        } else if (PantoneComboBx->count() > 0) {
            PantoneComboBx->setCurrentIndex(0);
            // The selection takes effect in the library window itself, which other users of that
            // window share, and keeps its current book in step with the entry shown here.
            pantone->SelectBook(0, PantoneComboBx->itemText(0), 0);
        }
    }
    ShowSwatch(ColorValue);
}

TUserColorDataForm::~TUserColorDataForm() {
    // Removes the library window only if the constructor made it. If one existed already, the
    // pointer is null and the delete does nothing.
    delete madePantone_.data();
}

const TStandardColor& TUserColorDataForm::Standard() {
    return BookOf(StandardColorBook, standard_, kStandardBookFile);
}
const TTextileColor& TUserColorDataForm::Textile() {
    return BookOf(TextileColorBook, textile_, kTextileBookFile);
}
const TPantone1000& TUserColorDataForm::Thousand() {
    return BookOf(Pantone1000Book, thousand_, kPantone1000BookFile);
}
const TPantoneTextile& TUserColorDataForm::PtTextile() {
    return BookOf(PantoneTextileBook, ptTextile_, kPantoneTextileBookFile);
}

// Can return null, so callers test it before use. A dialog opened from a chip prefers the window
// that owns the chip to the global one.
TDTPColorLibraryForm* TUserColorDataForm::Pantone() const {
    return chipOwner_ ? chipOwner_.data() : DTPColorLibraryForm;
}

QString TUserColorDataForm::BookFolder() const {
    return Pantone() ? Pantone()->BookFolder : JoinPath(ColorDir, QStringLiteral("Pantone"));
}

void TUserColorDataForm::ShowSwatch(uint32_t value) {
    // Changes just the swatch and not ColorValue, so white can stand for no match while the last
    // colour is kept. The repaint is immediate instead of waiting for the event loop.
    QPalette palette = UserShape->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(value & 0xFFFFFF));
    UserShape->setPalette(palette);
    UserShape->repaint();
}

void TUserColorDataForm::SetEditorsTo(uint32_t value) {
    // Updates the editor in use and leaves the other one stale; stHlsCmyClick loads ColorValue
    // into the other when it is switched in.
    if (EditorMode == 1)
        CMY->SetColor(SwapRedBlue(value));
    else
        HLS->SetColor(SwapRedBlue(value));
}

void TUserColorDataForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TUserColorDataForm::FormShow() {
    // The value 2 tells the listener that the form is being shown, as against 0 for O.K. and 1 for
    // Delete. OnChange runs before anything is read, so the listener can still set EditExisting
    // and SourceColor for this showing.
    ResultCode = 2;
    if (OnChange) OnChange(*this);
    int item = cbColorBook->currentIndex();
    if (EditExisting && SourceColor) {
        // The stored kind is not the list index: kind 4 is entry 3 and kind 1 is entry 5. Kind 0
        // covers two entries, a printer colour when Code is non-zero and a plain colour otherwise.
        // An unknown kind leaves the current entry selected.
        switch (SourceColor->Flags & 0xFFF & kColorKindMask) {
        case 0:
            item = SourceColor->Code ? 1 : 0;
            break;
        case 3:
            item = 2;
            break;
        case 4:
            item = 3;
            break;
        case 6:
            item = 4;
            break;
        case 1:
            item = 5;
            break;
        case 2:
            item = 6;
            break;
        default:
            break;
        }
        EditName->setText(SourceColor->ColorName.value_or(QString()));
        ColorValue = SourceColor->GetColorValue() & 0xFFFFFF;
    } else if (!EditExisting) {
        // A new colour starts as plain white under the placeholder name, which sbOkDelClick
        // refuses until it is replaced. With EditExisting set but no source colour, neither branch
        // runs and the previous name, colour and entry stay.
        item = 0;
        EditName->setText(QStringLiteral("Undefined"));
        ColorValue = 0xFFFFFF;
    }
    // The HLS picker, then the CMY picker: the colour leaves at HLS steps.
    HLS->SetColor(SwapRedBlue(ColorValue));
    CMY->SetColor(SwapRedBlue(ColorValue));
    cbColorBook->setCurrentIndex(item);
    cbColorBookChange(item);
    // Done last because selecting the PANTONE entry can move the focus to the search field.
    // Selecting the whole name lets typing replace it.
    EditName->selectAll();
    EditName->setFocus();
}

void TUserColorDataForm::SetSearchText(const QString& text, const QString& mask) {
    {
        // Changing the mask and the text would each trigger a search, the first with a
        // half-changed field. Blocking both and searching once afterwards also guarantees a search
        // when the text stays the same, which matters when only the book has changed. The mask
        // goes first because it governs how the text is taken in.
        const QSignalBlocker block(EditSearch);
        EditSearch->setInputMask(mask);
        EditSearch->setText(text);
    }
    EditSearchChange();
}

bool TUserColorDataForm::SearchIsBlank() const {
    QString text = EditSearch->text();
    // An untouched printer field reads as "-:" and not as empty, so the literals are removed
    // before the test. Without a mask they are kept, since a dash is then something the user
    // typed.
    if (!EditSearch->inputMask().isEmpty()) text.remove(QLatin1Char('-')).remove(QLatin1Char(':'));
    return text.trimmed().isEmpty();
}

void TUserColorDataForm::cbColorBookChange(int index) {
    // Must be set before any SetSearchText below, because the search that call starts uses
    // BookIndex to choose the book.
    BookIndex = index;
    if (cbColorBook->currentIndex() != index) cbColorBook->setCurrentIndex(index);
    // No selection (-1) and anything above 6 count as a plain colour, so the editors remain
    // available.
    PlainColor = index == 0 || index < 0 || index > 6;
    const TColorData* source = SourceColor;
    // Read before the search field is touched, since that repaints the swatch. The source's code
    // is filled in only while the swatch shows something other than white; after a failed search
    // has turned it white, changing to another of these books starts with an empty field.
    const bool fill =
        source && UserShape->palette().color(QPalette::Window).rgb() != qRgb(255, 255, 255);
    const uint16_t code = source ? source->Code : 0;
    const uint8_t number = source ? source->Number : 0;
    switch (index) {
    case 1:
        SetSearchText(fill ? PrinterCodeText(code, number) : QString(),
                      QString::fromLatin1(kPrinterMask));
        break;
    case 2:
        SetSearchText(fill ? Standard().CodeTextOf(code, number) : QString(), {});
        break;
    case 3:
        if (!fill) {
            SetSearchText({}, {});
        } else {
            const QString text = Textile().CodeTextOf(code, number);
            // The text must have the shape of the mask, such as 15-1234: seven characters with the
            // dash third. Otherwise the mask would shift the digits into the wrong places, so the
            // field is left empty.
            const bool fits = text.size() == 7 && text[2] == QLatin1Char('-');
            SetSearchText(fits ? text : QString(), QString::fromLatin1(kTextileMask));
        }
        break;
    case 4:
        // Drops the mask left by the previous book before a PANTONE code, which may contain
        // letters, is put in.
        SetSearchText({}, {});
        if (!fromPantoneChip_) PantoneComboBx->setCurrentIndex(-1);
        if (source) {
            if (!fromPantoneChip_) {
                // The book is looked for by LocatePantoneBook first, and then by the stored name
                // alone. It must be selected in the library window before the code is filled in
                // below, because filling it in starts a search of that window's current book.
                const bool located = LocatePantoneBook();
                const QString stored = PantoneTagText(*source, kTagPantoneBookName);
                if (!located && !stored.isEmpty())
                    PantoneComboBx->setCurrentIndex(PantoneComboBx->findText(stored));
                if (PantoneComboBx->currentIndex() >= 0 && Pantone())
                    Pantone()->SelectBook(0, PantoneComboBx->currentText(),
                                          PantoneComboBx->currentIndex());
            }
            SetSearchText(PantoneTagText(*source, kTagPantoneCode), {});
        }
        // When no book could be matched, the first one is taken. The close-up handler then clears
        // the code just filled in, so the user starts with an empty search there.
        if (PantoneComboBx->count() > 0 && PantoneComboBx->currentIndex() < 0) {
            PantoneComboBx->setCurrentIndex(0);
            PantoneComboBxCloseUp();
        }
        break;
    case 5:
        SetSearchText(fill ? Thousand().CodeTextOf(code, number) : QString(), {});
        break;
    case 6:
        SetSearchText(fill ? PtTextile().CodeTextOf(code, number) : QString(),
                      QString::fromLatin1(kTextileMask));
        break;
    default:
        SetSearchText({}, {});
        break;
    }
    ArrangePanels();
}

bool TUserColorDataForm::LocatePantoneBook() {
    {
        // Rereads the folder so that the list matches the books present now, without the combo box
        // signalling while it is refilled.
        const QSignalBlocker block(PantoneComboBx);
        PantoneComboBx->clear();
        PantoneComboBx->addItems(ListPantoneBooks(BookFolder()));
    }
    const TColorData* source = SourceColor;
    if (!source) return false;
    const QString stored = PantoneTagText(*source, kTagPantoneBookName);
    for (int i = 0; i < PantoneComboBx->count(); ++i) {
        // Without a stored position there is nothing to check a book against, so the search stops
        // at once and the caller falls back on the stored name.
        if (!source->Tags.GetTag(kTagBookOrder)) return false;
        PantoneComboBx->setCurrentIndex(i);
        const QString book = PantoneComboBx->itemText(i);
        if (!stored.isEmpty() && stored == book) return true;
        // The record at the colour's stored place must be the colour.
        const int64_t position = PantoneTagText(*source, kTagBookOrder).toLongLong();
        // The stored position counts from 1, so position 8 skips seven records and reads the
        // eighth. Missing or non-numeric text converts to 0 and fails the first test. The order of
        // the conditions matters: the file must be open before Count is compared, and the skip
        // must succeed before the read. Colour, code and tag 2 must all agree, which lets a
        // renamed book still be recognised.
        TPantoneBookFile file;
        TColorData record;
        if (position >= 1 && file.Open(JoinPath(BookFolder(), book + QStringLiteral(".pcl"))) &&
            position <= file.Count && file.Skip(position - 1) && file.Read(record) &&
            record.R() == source->R() && record.G() == source->G() && record.B() == source->B() &&
            PantoneTagText(record, kTagPantoneCode) == PantoneTagText(*source, kTagPantoneCode) &&
            PantoneTagText(record, 2) == PantoneTagText(*source, 2))
            return true;
        // Undoes the trial selection, so a search that ends without a match leaves no book
        // selected.
        PantoneComboBx->setCurrentIndex(-1);
    }
    return false;
}

void TUserColorDataForm::PantoneComboBxCloseUp() {
    // PANTONE codes come in more than one form ("TD 3-04" in the shipped
    // book): the field takes them as typed, without a mask.
    SetSearchText({}, {});
    LabelSearch->setText(LanguageText(Texts, 4, QStringLiteral("None")));
    ShowSwatch(0xFFFFFF);
    EditSearch->setFocus();
    // Moves the library window to the same book so that the next code is searched there. A dialog
    // opened from a chip leaves that window as it is.
    if (TDTPColorLibraryForm* pantone = Pantone(); pantone && !fromPantoneChip_) {
        pantone->SelectBook(0, PantoneComboBx->currentText(), PantoneComboBx->currentIndex());
        pantone->LibraryNameComboBxCloseUp();
    }
}

bool TUserColorDataForm::EditSearchChange() {
    // Cleared before anything else, so an earlier match can never let O.K. accept a text that was
    // not found.
    found_ = false;
    if (SearchIsBlank()) {
        LabelSearch->setText(LanguageText(Texts, 4, QStringLiteral("None")));
        // A plain colour has no code: its swatch keeps showing it.
        ShowSwatch(BookIndex == 0 ? ColorValue : 0xFFFFFF);
        return false;
    }
    // A masked field is searched with its literals, as it is shown.
    const QString text =
        EditSearch->inputMask().isEmpty() ? EditSearch->text() : EditSearch->displayText();
    switch (BookIndex) {
    case 1: {
        int page = 0, row = 0, column = 0;
        if (TPrinterColor::FindByCode(text, page, row, column)) {
            PrinterPage = page;
            PrinterColumn = column;
            PrinterRow = row;
            TPrinterColor guide;
            // FindByCode counts from 1 and returns page, row, column; SetPosition counts from 0
            // and takes page, column, row. Page 2, row 5, column 3 therefore becomes (1, 2, 4).
            guide.SetPosition(page - 1, column - 1, row - 1);
            ColorValue = HlsToRgbValue(guide.Hue, guide.Lightness, guide.Saturation);
            found_ = true;
        }
        break;
    }
    case 2:
    case 3:
    case 5:
    case 6: {
        uint32_t value = 0;
        int page = 0, number = 0;
        // The four books share one lookup and differ only in type. Results go through local
        // variables, so a miss keeps the page, number and colour of the last match.
        found_ = BookIndex == 2   ? FindInBook(Standard(), text, value, page, number)
                 : BookIndex == 3 ? FindInBook(Textile(), text, value, page, number)
                 : BookIndex == 5 ? FindInBook(Thousand(), text, value, page, number)
                                  : FindInBook(PtTextile(), text, value, page, number);
        if (found_) {
            ColorValue = value;
            BookPage = page;
            BookNumber = number;
        }
        break;
    }
    case 4:
        // The search covers the library window's current book from its start, not from the
        // selected chip. The matching record stays in WorkColor, and its Code and Number serve as
        // page and number.
        if (Pantone() && Pantone()->FindByCode(text, WorkColor, false, false)) {
            ColorValue = WorkColor.GetColorValue() & 0xFFFFFF;
            BookPage = WorkColor.Code;
            BookNumber = WorkColor.Number;
            found_ = true;
        }
        break;
    default:
        break;
    }
    LabelSearch->setText(found_ ? LanguageText(Texts, 5, QStringLiteral("Found"))
                                : LanguageText(Texts, 4, QStringLiteral("None")));
    // The swatch turns white but ColorValue keeps the last colour, so what is shown and what is
    // stored differ until the next match.
    if (!found_) {
        ShowSwatch(0xFFFFFF);
        return false;
    }
    ShowSwatch(ColorValue);
    // The visible editor follows the colour found.
    SetEditorsTo(ColorValue);
    return true;
}

void TUserColorDataForm::stHlsCmyClick() {
    // A book colour is fixed by its code, so the label reads "No Change" and a press on it does
    // nothing.
    if (!PlainColor) return;
    if (EditorMode == 0) {
        EditorMode = 1;
        stHlsCmy->setText(QStringLiteral("CMY"));
        PanelHls->hide();
        PanelCmy->show();
        // The CMY picker has not followed changes made in HLS, so it gets the current colour now,
        // with red and blue swapped: 0xFF8000 goes in as 0x0080FF.
        CMY->SetColor(SwapRedBlue(ColorValue));
    } else {
        EditorMode = 0;
        stHlsCmy->setText(QStringLiteral("HLS"));
        PanelHls->show();
        PanelCmy->hide();
        HLS->SetColor(SwapRedBlue(ColorValue));
    }
}

void TUserColorDataForm::ArrangePanels() {
    PantonePanel->lower();
    PantonePanel->hide();
    // Heights are the top of the button row plus its 41 pixels: 159 + 41 = 200 for a book, and 271
    // + 41 = 312 when the 112 pixel editor sits above the buttons. The PANTONE list needs a strip
    // in between, hence 191 and 233 further down.
    int height = 200, buttons = 159;
    if (PlainColor) {
        // Choosing the plain entry goes back to the HLS editor even if CMY was in use before.
        height = 312;
        buttons = 271;
        EditorMode = 0;
        stHlsCmy->setText(QStringLiteral("HLS"));
        PanelHls->show();
        PanelCmy->hide();
    } else {
        stHlsCmy->setText(QStringLiteral("No Change"));
        PanelHls->hide();
        PanelCmy->hide();
    }
    if (BookIndex == 4) {
        PantonePanel->show();
        PantonePanel->raise();
        height = 233;
        buttons = 191;
    }
    ButtonPanel->move(0, buttons);
    setFixedSize(width(), height);
}

bool TUserColorDataForm::sbOkDelClick(int tag) {
    const QString name = EditName->text();
    // Here -1 means the name is accepted; other values are the number of the message to show. An
    // empty or placeholder name is refused before NameIsUnique is asked, and that check is skipped
    // when no callback is set.
    int refusal = -1;
    if (name.isEmpty() || name == QLatin1String("Undefined"))
        refusal = 0;
    else if (NameIsUnique && !NameIsUnique(name))
        refusal = 4;
    if (refusal >= 0) {
        QApplication::beep();
        CurrentPrompter().MessageDlg(MessageTable().GetString(refusal), mtWarning, mbOK, QString());
        EditName->clear();
        EditName->setFocus();
        return false;
    }
    // A book colour must have been found by its code.
    if (cbColorBook->currentIndex() != 0 && !found_) {
        QApplication::beep();
        CurrentPrompter().MessageDlg(
            LanguageText(Texts, 6,
                         QStringLiteral("The color code was not found in the chosen book.")),
            mtWarning, mbOK, QString());
        EditSearch->setFocus();
        return false;
    }
    // Set before OnChange so that the listener can tell O.K. (0) from Delete (1), and before
    // Finish so that it runs while the form is still open. The dialog result is numbered
    // differently: Delete has ResultCode 1 but ends a modal showing with 2.
    ResultCode = tag;
    if (OnChange) OnChange(*this);
    // A modal showing ends with 1 for O.K. and 2 for Delete.
    Finish(tag == 0 ? 1 : 2);
    return true;
}

void TUserColorDataForm::sbCancelClick() {
    // OnChange is not called, so a listener hears nothing of a cancel; a modal caller sees the
    // result 0.
    Finish(0);
}

void TUserColorDataForm::Finish(int result) {
    // A modal showing has to end through done, which stops its event loop and hands over the
    // result. Otherwise the form is only hidden, ready to be shown again, the result goes unused
    // and the owner is brought to the front.
    if (testAttribute(Qt::WA_ShowModal)) {
        done(result);
        return;
    }
    hide();
    if (QWidget* owner = parentWidget()) owner->activateWindow();
}

bool TUserColorDataForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stHlsCmy && event->type() == QEvent::MouseButtonPress) {
        stHlsCmyClick();
        // Returning true ends the handling of the event here, so neither the label nor the dialog
        // acts on it as well.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enterActs = watched == EditName || watched == EditSearch ||
                               watched == spEditHue || watched == spEditLig || watched == spEditSat;
        if (enterActs && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // A typed value beyond the field's range goes to its limit first.
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) spin->interpretText();
            // Enter takes the same path as the O.K. button, including its checks on the name and
            // the code, so the form may stay open.
            sbOkDelClick(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
