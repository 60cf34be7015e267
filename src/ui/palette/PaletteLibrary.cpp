// The library panel of the palette window: a colour book chosen, a code
// searched in it and put on the chosen entry, the nearest book colour of
// the chosen entry found; and the editors' matching of the edited colour to
// the nearest QB or PANTONE book colour.
#include "Palette.h"

#include "NumEdit.h"

#include "ColorCode.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DIB256Palette.h"
#include "DesignHost.h"
#include "FramePlugIns.h"
#include "KShape.h"
#include "MainImage.h"
#include "Palettes.h"
#include "Prompter.h"
#include "RgbValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>

namespace {

// The colour word is taken apart through RedOf, GreenOf and BlueOf, so the order of its bytes
// stays a matter of the helpers and is not assumed here.
void PaintSwatch(TKShape* shape, uint32_t rgb) {
    shape->SetBrush(QBrush(QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb))));
}

// Qt's mask edits give their literals back with an empty text.
bool NothingTyped(const QString& text) {
    // With the mask "99-99:99" an untouched edit returns "-:", which strips down to nothing and
    // counts as untyped. "1-:" leaves "1" and counts as typed. The expression is static, so it is
    // built once and not at each keystroke.
    static const QRegularExpression literals(QStringLiteral("[\\s\\-:_]"));
    return QString(text).remove(literals).isEmpty();
}

// The mask forms the books give ("99-99:99;1") in Qt's form.
QString QtMask(const QString& mask) {
    // In Qt the character after the semicolon is the one drawn in blank positions, so passing
    // "99-99:99;1" whole would fill the empty places with ones. The first field alone, "99-99:99",
    // leaves Qt's default blank.
    return mask.section(QLatin1Char(';'), 0, 0);
}

} // namespace

// Builds the panel once, hidden and disabled; sbLibraryClick enables and shows it. The controls
// hang below PanelLibrary in Qt's parent tree, which also frees them. No book is selected here, so
// the mask, the enabled controls and the chip sizes are not set up until a selector or
// PreparePrintPage runs.
void TPaletteForm::CreateLibraryPanel() {
    auto t = [this](int n) { return texts.GetString(n); };
    PanelLibrary = new QWidget(this);
    PanelLibrary->setObjectName(QStringLiteral("PanelLibrary"));
    // Opaque, as the editor page is: a page left open beneath it when the
    // last design closed does not show through its gaps.
    PanelLibrary->setAutoFillBackground(true);
    PanelLibrary->setGeometry(0, 126, 208, 210);
    PanelLibrary->setEnabled(false);
    PanelLibrary->hide();

    // The caption falls back to a fixed word when the string table gives nothing for 12.
    auto* bookLabel = new QLabel(t(12).isEmpty() ? QStringLiteral("Book") : t(12), PanelLibrary);
    bookLabel->setObjectName(QStringLiteral("Label4"));
    bookLabel->setGeometry(4, 6, 34, 18);
    rzcomboboxLibrary = new QComboBox(PanelLibrary);
    rzcomboboxLibrary->setObjectName(QStringLiteral("rzcomboboxLibrary"));
    rzcomboboxLibrary->setGeometry(38, 3, 122, 22);
    // The order of the items is a contract with SelectLibraryBook, which switches on the item's
    // index. An item moved or inserted here must be moved there as well.
    rzcomboboxLibrary->addItems({QStringLiteral("PANTONE\u00ae Color"),
                                 QStringLiteral("Printer Color"), QStringLiteral("QB Standard"),
                                 QStringLiteral("QB Textile"), QStringLiteral("User Color")});
    rzcomboboxLibrary->setCurrentIndex(0);
    // QComboBox::activated is sent for a user's pick and not for setCurrentIndex. Code that
    // changes the item itself must therefore call SelectLibraryBook too, as sbLibraryClick does.
    connect(rzcomboboxLibrary, &QComboBox::activated, this, &TPaletteForm::rzcomboboxLibraryChange);
    sbColorGuide = new QToolButton(PanelLibrary);
    sbColorGuide->setObjectName(QStringLiteral("sbColorGuide"));
    sbColorGuide->setGeometry(162, 3, 21, 21);
    sbColorGuide->setText(QStringLiteral("G"));
    sbColorGuide->setCheckable(true);
    sbColorGuide->setToolTip(t(1));
    connect(sbColorGuide, &QToolButton::clicked, this, &TPaletteForm::sbColorGuideClick);
    sbDisplayLibrary = new QToolButton(PanelLibrary);
    sbDisplayLibrary->setObjectName(QStringLiteral("sbDisplayLibrary"));
    sbDisplayLibrary->setGeometry(184, 3, 21, 21);
    sbDisplayLibrary->setText(QStringLiteral("W"));
    sbDisplayLibrary->setCheckable(true);
    sbDisplayLibrary->setToolTip(t(11));
    connect(sbDisplayLibrary, &QToolButton::clicked, this, &TPaletteForm::sbDisplayLibraryClick);

    PageControlLibrary = new QTabWidget(PanelLibrary);
    PageControlLibrary->setObjectName(QStringLiteral("PageControlLibrary"));
    PageControlLibrary->setGeometry(2, 28, 204, 180);
    // The three pages are created without a parent; addTab below hands them to the tab widget.
    TabSheetLibrarySearch = new QWidget;
    TabSheetLibraryFinder = new QWidget;
    TabSheetLibraryPrint = new QWidget;
    PageControlLibrary->addTab(TabSheetLibrarySearch, t(4));
    PageControlLibrary->addTab(TabSheetLibraryFinder, t(5));
    PageControlLibrary->addTab(TabSheetLibraryPrint, CommonTable().GetString(27));
    // Connected after the tabs are in, because adding the first tab to an empty QTabWidget already
    // sends currentChanged.
    connect(PageControlLibrary, &QTabWidget::currentChanged, this,
            &TPaletteForm::PageControlLibraryChange);

    // Search page.
    auto* codeLabel = new QLabel(t(6), TabSheetLibrarySearch);
    codeLabel->setObjectName(QStringLiteral("LabelCode"));
    codeLabel->setGeometry(4, 4, 60, 16);
    rzedLibrarySearch = new QLineEdit(TabSheetLibrarySearch);
    rzedLibrarySearch->setObjectName(QStringLiteral("rzedLibrarySearch"));
    rzedLibrarySearch->setGeometry(4, 22, 120, 22);
    // The form sees this edit's events before the edit does, which lets keys such as Enter and
    // Page Up be given a meaning of their own.
    rzedLibrarySearch->installEventFilter(this);
    // textChanged is also sent when the code sets or clears the text, so the handler has to cope
    // with the selectors emptying the edit.
    connect(rzedLibrarySearch, &QLineEdit::textChanged, this,
            &TPaletteForm::rzedLibrarySearchChange);
    rzbtLibrarySearchOK = new QPushButton(QStringLiteral("O.K"), TabSheetLibrarySearch);
    rzbtLibrarySearchOK->setObjectName(QStringLiteral("rzbtLibrarySearchOK"));
    rzbtLibrarySearchOK->setGeometry(130, 22, 64, 22);
    connect(rzbtLibrarySearchOK, &QPushButton::clicked, this,
            &TPaletteForm::rzbtLibrarySearchOKClick);
    // Text 9 is the "not found" wording that ShowSearchResult sets on a miss. The label starts
    // with it, and rzedLibrarySearchKeyDown compares against it to learn that there is no result.
    LabelLibrarySearch = new QLabel(t(9), TabSheetLibrarySearch);
    LabelLibrarySearch->setObjectName(QStringLiteral("LabelLibrarySearch"));
    LabelLibrarySearch->setGeometry(4, 50, 190, 18);
    ShapeLibrarySearch = new TKShape(TabSheetLibrarySearch);
    ShapeLibrarySearch->setObjectName(QStringLiteral("ShapeLibrarySearch"));
    ShapeLibrarySearch->setGeometry(4, 72, 190, 44);
    // This edit is hidden but in use: the user colour search reads its folder from here. The
    // visible edit on the find page feeds it through the mirroring set up below.
    rzedLocateSearch = new QLineEdit(TabSheetLibrarySearch);
    rzedLocateSearch->setObjectName(QStringLiteral("rzedLocateSearch"));
    rzedLocateSearch->hide();
    rzbitbtnLocateSearch = new QPushButton(TabSheetLibrarySearch);
    rzbitbtnLocateSearch->hide();
    // Hidden as well, yet its checked state is passed to the user colour search by name.
    // CheckBoxFinder, which is left unchecked, plays the same part for the nearest colour search.
    CheckBoxSearch = new QCheckBox(t(8), TabSheetLibrarySearch);
    CheckBoxSearch->setChecked(true);
    CheckBoxSearch->hide();

    // Find page.
    LabelLibraryFinder = new QLabel(TabSheetLibraryFinder);
    LabelLibraryFinder->setObjectName(QStringLiteral("LabelLibraryFinder"));
    LabelLibraryFinder->setGeometry(4, 6, 190, 18);
    LabelLibraryFinder->setStyleSheet(QStringLiteral("color: blue"));
    ShapeLibraryFinder = new TKShape(TabSheetLibraryFinder);
    ShapeLibraryFinder->setObjectName(QStringLiteral("ShapeLibraryFinder"));
    ShapeLibraryFinder->setGeometry(4, 28, 190, 44);
    auto* finderLabel = new QLabel(t(7), TabSheetLibraryFinder);
    finderLabel->setObjectName(QStringLiteral("LocateFinder"));
    finderLabel->setGeometry(4, 78, 190, 16);
    rzedLocateFinder = new QLineEdit(TabSheetLibraryFinder);
    rzedLocateFinder->setObjectName(QStringLiteral("rzedLocateFinder"));
    rzedLocateFinder->setGeometry(4, 96, 160, 22);
    rzbitbtnLocateFinder = new QPushButton(QStringLiteral("..."), TabSheetLibraryFinder);
    rzbitbtnLocateFinder->setObjectName(QStringLiteral("rzbitbtnLocateFinder"));
    rzbitbtnLocateFinder->setGeometry(168, 96, 26, 22);
    CheckBoxFinder = new QCheckBox(t(8), TabSheetLibraryFinder);
    CheckBoxFinder->hide();
    // The two folder edits always hold the same folder.
    for (QLineEdit* edit : {rzedLocateSearch, rzedLocateFinder}) {
        // Setting the other edit sends its own textChanged back here. The comparison then finds
        // both texts equal, and the exchange ends after one round.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            for (QLineEdit* other : {rzedLocateSearch, rzedLocateFinder})
                if (other->text() != text) other->setText(text);
        });
    }
    connect(rzbitbtnLocateSearch, &QPushButton::clicked, this,
            [this] { rzbitbtnLocateClick(rzedLocateSearch); });
    connect(rzbitbtnLocateFinder, &QPushButton::clicked, this,
            [this] { rzbitbtnLocateClick(rzedLocateFinder); });

    // Print page: the book sheets are printed by their own part; its
    // controls are here so that the book selectors can switch them.
    auto* chipLabel = new QLabel(t(15), TabSheetLibraryPrint);
    chipLabel->setObjectName(QStringLiteral("Label5"));
    chipLabel->setGeometry(4, 6, 80, 16);
    ChipSizeCombo = new QComboBox(TabSheetLibraryPrint);
    ChipSizeCombo->setObjectName(QStringLiteral("ChipSizeCombo"));
    ChipSizeCombo->setGeometry(90, 4, 104, 22);
    auto* printLabel = new QLabel(t(16), TabSheetLibraryPrint);
    printLabel->setObjectName(QStringLiteral("Label6"));
    printLabel->setGeometry(4, 32, 190, 16);
    rzedLocatePrint = new QLineEdit(TabSheetLibraryPrint);
    rzedLocatePrint->setObjectName(QStringLiteral("rzedLocatePrint"));
    rzedLocatePrint->setGeometry(4, 50, 160, 22);
    rzbitbtnLocatePrint = new QPushButton(QStringLiteral("..."), TabSheetLibraryPrint);
    rzbitbtnLocatePrint->setGeometry(168, 50, 26, 22);
    rzbtLibraryPrintStart = new QPushButton(t(17), TabSheetLibraryPrint);
    rzbtLibraryPrintStart->setObjectName(QStringLiteral("rzbtLibraryPrintStart"));
    rzbtLibraryPrintStart->setGeometry(4, 120, 190, 24);
    // Makes a labelled whole-number field for the print page. Blank is allowed and the range is
    // not checked, so readers go through PageFieldValue, which turns a blank into 0.
    auto numEdit = [this](const char* name, const QString& caption, int top) {
        auto* label = new QLabel(caption, TabSheetLibraryPrint);
        label->setGeometry(4, top + 2, 110, 16);
        auto* edit = new TNumEdit(TabSheetLibraryPrint);
        edit->setObjectName(QLatin1String(name));
        edit->SetAllowBlank(true);
        edit->SetIntegerOnly(true);
        edit->SetCheckRange(false);
        edit->setGeometry(118, top, 76, 20);
        return edit;
    };
    NumEditStart = numEdit("NumEditStart", texts.GetString(32) + QLatin1Char(' '), 74);
    NumEditNumber = numEdit("NumEditNumber", texts.GetString(33) + QLatin1Char(' '), 96);
    NumEditStart->SetValue(1);
    NumEditNumber->SetValue(1);
    connect(rzbtLibraryPrintStart, &QPushButton::clicked, this,
            &TPaletteForm::rzbtLibraryPrintStartClick);
    connect(rzbitbtnLocatePrint, &QPushButton::clicked, this,
            &TPaletteForm::rzbitbtnLocatePrintClick);
}

namespace {
// A blank page field counts as 0.
int PageFieldValue(const TNumEdit* edit) {
    // The blank test comes first, so GetIntValue is not asked to make a number of an empty text.
    return edit->text().trimmed().isEmpty() ? 0 : int(edit->GetIntValue());
}

// The position in this list plus one is the format number given to SavePantonePictures:
// "PNG(*.png)" at index 4 becomes 5. The order must stay in step with the plug-in that receives
// the number, and the upper bound 9 used there is the length of this list.
const QStringList kPictureFilters{QStringLiteral("Bitmap(*.bmp)"),
                                  QStringLiteral("JPEG(*.jpg)"),
                                  QStringLiteral("Maxintosh PICT(*.pct)"),
                                  QStringLiteral("PC Paintbrush File Format(*.pcx)"),
                                  QStringLiteral("PNG(*.png)"),
                                  QStringLiteral("PSD(*.psd)"),
                                  QStringLiteral("SUN Paster(*.ras)"),
                                  QStringLiteral("Targa Image File(*.tga)"),
                                  QStringLiteral("TIFF uncomp(*.tif)")};
} // namespace

// One button serves two purposes. For the PANTONE book (kind 5) it asks for a file to save
// pictures to and starts the saving at once; for other books it picks an existing user library
// file and only notes its location.
void TPaletteForm::rzbitbtnLocatePrintClick() {
    const bool pictures = BookKind == 5;
    QFileDialog dialog(this);
    dialog.setAcceptMode(pictures ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(pictures ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(pictures ? kPictureFilters
                                   : QStringList{QStringLiteral("UserColorLib File(*.ucl)")});
    dialog.setDirectory(ColorDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().front();
    // A filter text that is not in the list gives index -1 and so number 0, which
    // SavePantonePictures raises to 1, the bitmap format.
    if (pictures)
        SavePantonePictures(chosen, int(kPictureFilters.indexOf(dialog.selectedNameFilter())) + 1);
    else
        SetPrintLocation(chosen);
}

// Puts one path into all three location edits, so the library picked for printing is also the
// place the user colour searches look in.
void TPaletteForm::SetPrintLocation(const QString& path) {
    for (QLineEdit* edit : {rzedLocatePrint, rzedLocateSearch, rzedLocateFinder})
        edit->setText(path);
}

// Notes the location first, even if no PANTONE window exists and nothing is saved. The plug-in
// must then learn the file name and format before PrintLibrary is called, since that call carries
// neither of them.
void TPaletteForm::SavePantonePictures(const QString& path, int filterIndex) {
    SetPrintLocation(path);
    const TFramePlugIns& plugIns = FramePlugIns();
    if (!DTPColorLibraryForm || !plugIns.PrintLibrary) return;
    // The sheets are saved beside the chosen name with the format's extension.
    const QFileInfo info(path);
    // Only the last extension is dropped: "/a/book.v2.png" becomes "/a/book.v2". A name without an
    // extension is passed on unchanged.
    const QString bare =
        info.suffix().isEmpty() ? path : JoinPath(info.path(), info.completeBaseName());
    if (plugIns.PantonePictureFile) plugIns.PantonePictureFile(bare, std::clamp(filterIndex, 1, 9));
    // An empty combo box has the index -1, which is passed as size 0.
    plugIns.PrintLibrary(std::max(0, ChipSizeCombo->currentIndex()), PageFieldValue(NumEditStart),
                         PageFieldValue(NumEditNumber), 1, 2);
}

// The colour guide (kind 0) has no sheets to print. For the user book the file name is handed over
// before the print starts, because StartLibraryPrint is given only the kind, the size and the page
// fields.
void TPaletteForm::rzbtLibraryPrintStartClick() {
    const TFramePlugIns& plugIns = FramePlugIns();
    if (BookKind == 0 || !plugIns.StartLibraryPrint) return;
    // The user colour library window prints the library the location names.
    if (BookKind == 4 && plugIns.UserLibraryPrintFile)
        plugIns.UserLibraryPrintFile(rzedLocatePrint->text());
    plugIns.StartLibraryPrint(this, BookKind, std::max(0, ChipSizeCombo->currentIndex()),
                              PageFieldValue(NumEditStart), PageFieldValue(NumEditNumber));
}

// ---------------------------------------------------------------- opening

void TPaletteForm::sbLibraryClick() {
    // Read before ClosePanel, so that the button toggles: a click on the open library panel only
    // closes it, while a click with another panel or none open ends with the library panel shown.
    const bool wasOpen = PanelMode == 3;
    ClosePanel();
    if (!wasOpen) {
        FitLibraryPanel();
        PanelLibrary->move(0, 126);
        PanelLibrary->setEnabled(true);
        PanelLibrary->raise();
        PanelLibrary->show();
        PageControlLibrary->setEnabled(true);
        PanelMode = 3;
        sbLibrary->setChecked(true);
        // Without a current item SelectLibraryBook would get -1 and select nothing, leaving
        // BookKind as it was.
        if (rzcomboboxLibrary->currentIndex() < 0) rzcomboboxLibrary->setCurrentIndex(0);
        // Selecting the book again on each opening returns the panel to the search page with an
        // empty code and O.K disabled.
        SelectLibraryBook(rzcomboboxLibrary->currentIndex());
        if (ChipSizeCombo->count() > 0) ChipSizeCombo->setCurrentIndex(0);
        // While the W button is down the window of the selected book comes back with the panel.
        // PANTONE and user books have windows of their own; the other books share the colour
        // library window, which is shown first and then set up for the current design.
        if (sbDisplayLibrary->isChecked()) {
            const TFramePlugIns& plugIns = FramePlugIns();
            if (BookKind == 5) {
                if (DTPColorLibraryForm) {
                    DTPColorLibraryForm->show();
                    DTPColorLibraryForm->raise();
                }
            } else if (BookKind == 4) {
                if (QWidget* library = ColorLibraryWindow()) library->hide();
                if (QWidget* user = UserColorLibWindow()) user->show();
            } else if (QWidget* library = ColorLibraryWindow()) {
                library->show();
                HideUserColorLib();
                if (plugIns.ColorLibraryInitForm)
                    plugIns.ColorLibraryInitForm(library, DesignOrNone());
            }
        }
    }
    show();
    SetExitButtonGlyph(0);
}

// ---------------------------------------------------------------- book selection

namespace {

// The groups of controls a book switches on or off: the tabs as a whole, the code edit, the folder
// edits with their buttons and check boxes, and the file location on the print page.
struct TLibraryControls {
    bool pageControl, searchEdit, folders, print;
};

} // namespace

void TPaletteForm::rzcomboboxLibraryChange() {
    SelectLibraryBook(rzcomboboxLibrary->currentIndex());
}

// Items 1 to 4 lead to the BookKind of the same number, but item 0, PANTONE, leads to kind 5,
// because kind 0 stands for the colour guide, which is not in the combo box. An index outside 0 to
// 4 changes nothing.
void TPaletteForm::SelectLibraryBook(int item) {
    switch (item) {
    case 0:
        SelectPantoneBook();
        break;
    case 1:
        SelectPrinterBook();
        break;
    case 2:
        SelectStandardBook();
        break;
    case 3:
        SelectTextileBook();
        break;
    case 4:
        SelectUserBook();
        break;
    default:
        break;
    }
}

// The steps every selector shares, then the controls it enables.
static void SelectCommon(TPaletteForm& form, int kind, const TLibraryControls& on) {
    form.FitLibraryPanel();
    // Set before the tab and the edits are touched, since their signals run handlers that branch
    // on BookKind. The selectors for the same reason call this function before they change the
    // code edit.
    form.BookKind = kind;
    // Going back to the search page means a later visit to the find page is a page change again
    // and runs a fresh search in the new book.
    form.PageControlLibrary->setCurrentWidget(form.TabSheetLibrarySearch);
    // A position found in the previous book means nothing in the new one, so O.K stays off until a
    // search in the new book succeeds.
    form.rzbtLibrarySearchOK->setEnabled(false);
    form.PageControlLibrary->setEnabled(on.pageControl);
    form.rzedLibrarySearch->setEnabled(on.searchEdit);
    for (QWidget* w : std::initializer_list<QWidget*>{
             form.rzedLocateSearch, form.rzedLocateFinder, form.rzbitbtnLocateSearch,
             form.rzbitbtnLocateFinder, form.CheckBoxSearch, form.CheckBoxFinder})
        w->setEnabled(on.folders);
    form.rzedLocatePrint->setEnabled(on.print);
    form.rzbitbtnLocatePrint->setEnabled(on.print);
}

// Selects the printer colour book, kind 1. Its search reports a page, row and column in the
// PrinterPage group of members, not in the FoundPageIndex pair of the QB books.
void TPaletteForm::SelectPrinterBook() {
    PrinterPage = -1;
    SelectCommon(*this, 1, {true, true, false, false});
    // The old text is emptied before the mask is set, because Qt would otherwise fit the leftover
    // characters into the new mask. Setting the mask can still report a text of bare separators,
    // which NothingTyped filters out.
    rzedLibrarySearch->setText(QString());
    rzedLibrarySearch->setInputMask(QtMask(QStringLiteral("99-99:99;1")));
    HideUserColorLib();
    // Selecting a book does not open its window by itself; the W button decides whether it is
    // seen.
    if (QWidget* library = ColorLibraryWindow()) library->setVisible(sbDisplayLibrary->isChecked());
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    // The view mode numbers equal BookKind for 0 to 3. The books pass no design, while the colour
    // guide, mode 0, passes the current one.
    if (QWidget* library = ColorLibraryWindow(); library && FramePlugIns().ColorLibrarySetViewMode)
        FramePlugIns().ColorLibrarySetViewMode(library, 1, nullptr);
}

void TPaletteForm::SelectStandardBook() {
    // The QB Standard and QB Textile books share FoundPageIndex, so a page found in one must not
    // survive into the other.
    FoundPageIndex = -1;
    SelectCommon(*this, 2, {true, true, false, false});
    // The mask goes first here, so that the following empty text is really empty and holds no
    // separators.
    rzedLibrarySearch->setInputMask(QString());
    rzedLibrarySearch->setText(QString());
    HideUserColorLib();
    if (QWidget* library = ColorLibraryWindow()) library->setVisible(sbDisplayLibrary->isChecked());
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    if (QWidget* library = ColorLibraryWindow(); library && FramePlugIns().ColorLibrarySetViewMode)
        FramePlugIns().ColorLibrarySetViewMode(library, 2, nullptr);
}

void TPaletteForm::SelectTextileBook() {
    FoundPageIndex = -1;
    SelectCommon(*this, 3, {true, true, false, false});
    rzedLibrarySearch->setText(QString());
    // Two digits, a hyphen and four digits; an untouched edit reads "-", which NothingTyped treats
    // as empty.
    rzedLibrarySearch->setInputMask(QtMask(QStringLiteral("99-9999;1")));
    HideUserColorLib();
    if (QWidget* library = ColorLibraryWindow()) library->setVisible(sbDisplayLibrary->isChecked());
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    if (QWidget* library = ColorLibraryWindow(); library && FramePlugIns().ColorLibrarySetViewMode)
        FramePlugIns().ColorLibrarySetViewMode(library, 3, nullptr);
}

// Selects the user colour library, kind 4, the one book for which the folder controls are enabled.
// It has its own window, so the shared library window is hidden rather than switched to another
// view.
void TPaletteForm::SelectUserBook() {
    SelectCommon(*this, 4, {true, true, true, true});
    rzedLibrarySearch->setInputMask(QString());
    rzedLibrarySearch->setText(QString());
    // Emptying the edit runs no search, so the result label and the swatch are put back to "not
    // found" and white by hand.
    LabelLibrarySearch->setText(texts.GetString(9));
    PaintSwatch(ShapeLibrarySearch, 0xFFFFFF);
    if (QWidget* library = ColorLibraryWindow()) library->hide();
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    if (QWidget* user = UserColorLibWindow()) user->setVisible(sbDisplayLibrary->isChecked());
}

// Selects the PANTONE book, kind 5. Its window is created by the plug-in at first use and kept in
// DTPColorLibraryForm for later ones. If the plug-in is absent the pointer stays null, and the
// searches for this kind test it before use.
void TPaletteForm::SelectPantoneBook() {
    const TFramePlugIns& plugIns = FramePlugIns();
    // Tested before SelectCommon, which sets BookKind to 5. Choosing PANTONE while it is already
    // selected thus neither reloads the current book nor changes the window's visibility.
    if (BookKind != 5) {
        if (!DTPColorLibraryForm && plugIns.CreatePantoneLibrary)
            DTPColorLibraryForm = plugIns.CreatePantoneLibrary(parentWidget());
        if (DTPColorLibraryForm) {
            if (plugIns.PantoneLoadCurrentBook) plugIns.PantoneLoadCurrentBook(DTPColorLibraryForm);
            DTPColorLibraryForm->setVisible(sbDisplayLibrary->isChecked());
            if (DTPColorLibraryForm->isVisible()) DTPColorLibraryForm->raise();
        }
    }
    FoundPageIndex = -1;
    SelectCommon(*this, 5, {true, true, false, true});
    // PANTONE books write their codes in more than one form (the
    // demonstration book's "TD 3-04" among them): they are typed free.
    rzedLibrarySearch->setInputMask(QString());
    rzedLibrarySearch->setText(QString());
    HideUserColorLib();
    if (QWidget* library = ColorLibraryWindow()) library->hide();
}

void TPaletteForm::SetPrintStartPage(int page) {
    NumEditStart->SetValue(page);
}

// Shows the colour guide in the shared library window, whatever the state of the W button. With
// kind 0 the tabs and edits are disabled, since there is no code to search and nothing to print.
void TPaletteForm::SelectColorGuide() {
    SelectCommon(*this, 0, {false, false, false, false});
    rzedLibrarySearch->setInputMask(QString());
    rzedLibrarySearch->setText(QString());
    LabelLibrarySearch->setText(texts.GetString(9));
    PaintSwatch(ShapeLibrarySearch, 0xFFFFFF);
    HideUserColorLib();
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    if (QWidget* library = ColorLibraryWindow()) {
        library->show();
        if (FramePlugIns().ColorLibrarySetViewMode)
            FramePlugIns().ColorLibrarySetViewMode(library, 0, DesignOrNone());
    }
}

void TPaletteForm::sbColorGuideClick() {
    ShowColorGuide(sbColorGuide->isChecked());
}

// The guide leaves the combo box alone, so releasing the button goes back to the book that is
// still chosen there.
void TPaletteForm::ShowColorGuide(bool down) {
    if (down)
        SelectColorGuide();
    else
        SelectLibraryBook(rzcomboboxLibrary->currentIndex());
}

// Shows or hides the window of the current book. Both directions go through HideCompanionWindows;
// when showing, it comes first so that only the window belonging to BookKind is then opened.
void TPaletteForm::sbDisplayLibraryClick() {
    const TFramePlugIns& plugIns = FramePlugIns();
    QWidget* library = ColorLibraryWindow();
    if (sbDisplayLibrary->isChecked()) {
        HideCompanionWindows();
        if (BookKind == 5) {
            if (DTPColorLibraryForm) {
                DTPColorLibraryForm->show();
                DTPColorLibraryForm->raise();
            }
        } else if (BookKind == 4) {
            if (QWidget* user = UserColorLibWindow()) user->show();
        } else if (library) {
            library->show();
            if (plugIns.ColorLibraryInitForm) plugIns.ColorLibraryInitForm(library, DesignOrNone());
        }
        return;
    }
    // Kinds 0 to 3 are the ones drawn in the shared library window. Its view is cleared while the
    // window is still up, before the hiding below.
    if (BookKind != 4 && BookKind != 5 && library && plugIns.ColorLibraryClearView)
        plugIns.ColorLibraryClearView(library);
    HideCompanionWindows();
}

void TPaletteForm::PageControlLibraryChange() {
    // The nearest colour is worked out when the find page is opened, for the palette entry chosen
    // at that moment.
    if (PageControlLibrary->currentWidget() == TabSheetLibraryFinder)
        FindInLibrary(DIB256Palette->GetChoiceIndex());
    if (PageControlLibrary->currentWidget() == TabSheetLibraryPrint) PreparePrintPage();
}

// Fits the print page to the book. The colour guide leaves it untouched, the printer book has no
// choice of chip size, and the user book has no page fields.
void TPaletteForm::PreparePrintPage() {
    if (BookKind == 0) return;
    const QStringList twoSizes{QStringLiteral("Small"), QStringLiteral("Large")};
    const QStringList threeSizes{QStringLiteral("Small"), QStringLiteral("Medium"),
                                 QStringLiteral("Large")};
    const QStringList& sizes = BookKind == 4 ? threeSizes : twoSizes;
    // The lists have two and three entries, so comparing counts is enough to tell them apart.
    // Refilling only on a difference keeps the size the user picked when the page is opened again
    // for the same kind of book.
    if (ChipSizeCombo->count() != sizes.size()) {
        ChipSizeCombo->clear();
        ChipSizeCombo->addItems(sizes);
        ChipSizeCombo->setCurrentIndex(0);
    }
    ChipSizeCombo->setEnabled(BookKind != 1);
    NumEditStart->setEnabled(BookKind != 4);
    NumEditNumber->setEnabled(BookKind != 4);
    // User and PANTONE books keep the numbers already in the page fields; the rest get a fresh
    // start page each time the print page is opened.
    if (BookKind < 1 || BookKind > 3) return;
    // The print starts where the shown book is open, else at its beginning.
    int first = 1;
    // The page open in the visible library window is preferred. Otherwise the number of the book's
    // first page is used, which need not be 1: a book whose first page is numbered 11 starts at
    // 11. The printer book, or a QB book not loaded or without pages, starts at 1.
    QWidget* library = ColorLibraryWindow();
    if (sbDisplayLibrary->isChecked() && library && FramePlugIns().ColorLibraryStartPage)
        first = FramePlugIns().ColorLibraryStartPage(library);
    else if (BookKind == 2 && StandardColorBook && StandardColorBook->PageCount() > 0)
        first = StandardColorBook->Pages().front().Number;
    else if (BookKind == 3 && TextileColorBook && TextileColorBook->PageCount() > 0)
        first = TextileColorBook->Pages().front().Number;
    NumEditStart->SetValue(first);
    NumEditNumber->SetValue(1);
}

void TPaletteForm::rzbitbtnLocateClick(QLineEdit* edit) {
    // An empty text is ruled out separately, because QDir takes an empty path for the working
    // directory and would report that it exists. Empty or vanished folders fall back to ColorDir.
    const QString start =
        QDir(edit->text()).exists() && !edit->text().isEmpty() ? edit->text() : ColorDir;
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
    // The folder dialog returns an empty string when cancelled; the edits then keep their text.
    if (folder.isEmpty()) return;
    rzedLocateSearch->setText(folder);
    rzedLocateFinder->setText(folder);
}

// ---------------------------------------------------------------- code search

void TPaletteForm::ShowSearchResult(bool found, uint32_t rgb) {
    // Label, O.K button and swatch change together here, so they cannot disagree after a search.
    // The label's wording is also read back by rzedLibrarySearchKeyDown. On a miss the colour
    // passed in is ignored and white is shown.
    LabelLibrarySearch->setText(texts.GetString(found ? 10 : 9));
    rzbtLibrarySearchOK->setEnabled(found);
    PaintSwatch(ShapeLibrarySearch, found ? rgb : 0xFFFFFF);
}

// Chooses the first page to show so that the found one has two pages before it, held within the
// book. With 40 pages, index 10 gives 8, and index 39 gives 37, cut back to 35. With 3 pages the
// limit is -2, so the cut to 0 must come last.
void TPaletteForm::ScrollBookPages(int pageIndex, int pageCount) {
    int first = pageIndex - 2;
    if (first > pageCount - 5) first = pageCount - 5;
    if (first < 0) first = 0;
    if (QWidget* library = ColorLibraryWindow(); library && FramePlugIns().ColorLibrarySetBookPage)
        FramePlugIns().ColorLibrarySetBookPage(library, first);
}

// Searches the current book as the user types. The position or colour of a hit is kept, in members
// or in the book's window, for rzbtLibrarySearchOKClick to apply; the palette itself is not
// changed here.
void TPaletteForm::rzedLibrarySearchChange() {
    const QString text = rzedLibrarySearch->text();
    // An edit emptied by a selector, or holding only the mask's separators, is not a failed search
    // and must not be reported as one.
    if (text.isEmpty() || NothingTyped(text)) return;
    const TFramePlugIns& plugIns = FramePlugIns();
    QWidget* library = ColorLibraryWindow();
    bool found = false;
    uint32_t rgb = 0xFFFFFF;
    switch (BookKind) {
    case 1:
        // FindByCode delivers page, row and column counted from 1.
        if (PrinterColorBook &&
            TPrinterColor::FindByCode(text, PrinterPage, PrinterRow, PrinterColumn)) {
            found = true;
            if (library && plugIns.ColorLibraryShowPrinterCell)
                plugIns.ColorLibraryShowPrinterCell(library, PrinterPage - 1, PrinterRow,
                                                    PrinterColumn);
            // SetPosition counts from 0 and takes the column before the row, while the window call
            // above takes the page from 0 but row and column from 1. Page 3, row 5, column 2 is
            // thus shown as (2, 5, 2) and set as (2, 1, 4).
            PrinterColorBook->SetPosition(PrinterPage - 1, PrinterColumn - 1, PrinterRow - 1);
            uint8_t r = 0, g = 0, b = 0;
            PrinterColorBook->GetRGB(r, g, b);
            rgb = RgbValue(r, g, b);
        }
        break;
    case 2:
    case 3: {
        int page = -1, entry = -1;
        const bool standard = BookKind == 2;
        // A book that is not loaded counts as a miss, so the calls below on the chosen book are
        // reached only when it exists.
        const bool hit = standard
                             ? StandardColorBook && StandardColorBook->FindByCode(text, page, entry)
                             : TextileColorBook && TextileColorBook->FindByCode(text, page, entry);
        if (hit && page >= 0) {
            found = true;
            // Kept as a pair for O.K, which fetches the entry from the book again.
            FoundPageIndex = page;
            FoundEntryIndex = entry;
            ScrollBookPages(page, standard ? StandardColorBook->PageCount()
                                           : TextileColorBook->PageCount());
            rgb = standard ? StandardColorBook->GetRGB(page, entry)
                           : TextileColorBook->GetRGB(page, entry);
        }
        break;
    }
    case 4: {
        QWidget* user = UserColorLibWindow();
        // The plug-in does the search and its window remembers the hit. Only when the colour can
        // be fetched from it as well does the search count as found, since O.K will fetch it the
        // same way.
        if (user && plugIns.UserColorFindByName &&
            plugIns.UserColorFindByName(user, text, rzedLocateSearch->text(),
                                        CheckBoxSearch->isChecked())) {
            TColorData picked;
            if (plugIns.UserColorGetFound && plugIns.UserColorGetFound(user, picked)) {
                found = true;
                rgb = picked.GetColorValue();
            }
        }
        break;
    }
    case 5:
        // Step 0 searches for the text itself; the Page Up and Page Down keys repeat the call with
        // -1 and 1. The hit stays in PantoneResult until O.K applies it.
        if (DTPColorLibraryForm && plugIns.PantoneFindByText &&
            plugIns.PantoneFindByText(DTPColorLibraryForm, text, 0, PantoneResult)) {
            found = true;
            rgb = PantoneResult.GetColorValue();
        }
        break;
    default:
        return; // the colour guide searches nothing
    }
    ShowSearchResult(found, rgb);
    if (library && plugIns.ColorLibraryRefreshView) plugIns.ColorLibraryRefreshView(library);
}

// Enter applies a found colour or reports a missing one. Page Up and Page Down move between
// PANTONE colours for the typed text.
void TPaletteForm::rzedLibrarySearchKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (LabelLibrarySearch->text() == texts.GetString(9)) {
            // The label is cleared before the message appears, so another Enter on the emptied
            // edit does not bring it up again: the label no longer holds text 9 and O.K is
            // disabled. Clearing the edit starts no search, as its handler ignores an empty text.
            LabelLibrarySearch->clear();
            rzedLibrarySearch->clear();
            ShowMessageBox(MessageTable().GetString(19), windowTitle(), MB_OK);
        } else if (rzbtLibrarySearchOK->isEnabled()) {
            rzbtLibrarySearchOKClick();
        }
        return;
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && BookKind == 5 &&
        DTPColorLibraryForm && FramePlugIns().PantoneFindByText) {
        const bool found =
            FramePlugIns().PantoneFindByText(DTPColorLibraryForm, rzedLibrarySearch->text(),
                                             key == Qt::Key_PageUp ? -1 : 1, PantoneResult);
        // After a miss the colour in PantoneResult does not matter, because ShowSearchResult then
        // paints white.
        ShowSearchResult(found, PantoneResult.GetColorValue());
    }
}

// Puts the last search result on the chosen palette entry. The state for undo is recorded first,
// before anything changes. The entry receives the book's code along with the RGB values, except
// for the user book, whose colour is copied as a whole.
void TPaletteForm::rzbtLibrarySearchOKClick() {
    RecordPaletteUndo();
    const uint8_t index = DIB256Palette->GetChoiceIndex();
    const TFramePlugIns& plugIns = FramePlugIns();
    switch (BookKind) {
    case 1:
        if (PrinterColorBook) {
            // The book has a single current position, which FindInLibrary moves too, so it is set
            // again from the members the search filled.
            PrinterColorBook->SetPosition(PrinterPage - 1, PrinterColumn - 1, PrinterRow - 1);
            uint8_t r = 0, g = 0, b = 0;
            PrinterColorBook->GetRGB(r, g, b);
            DIB256Palette->SetPrinterColor(index, uint16_t(PrinterColorBook->GetRowIndex()),
                                           uint8_t(PrinterColorBook->GetColumn()), r, g, b);
        }
        break;
    case 2:
        if (StandardColorBook) {
            uint16_t pageNumber = 0;
            // FoundPageIndex is a place in the list of pages, whereas the palette entry stores the
            // number the page bears, which GetEntry returns through pageNumber. A position without
            // an entry gives null and leaves the palette unchanged.
            if (const auto* e =
                    StandardColorBook->GetEntry(FoundPageIndex, FoundEntryIndex, &pageNumber))
                DIB256Palette->SetQBStandardColor(index, pageNumber, uint8_t(e->Number & 0xFF),
                                                  e->R, e->G, e->B);
        }
        break;
    case 3:
        if (TextileColorBook) {
            uint16_t pageNumber = 0;
            if (const auto* e =
                    TextileColorBook->GetEntry(FoundPageIndex, FoundEntryIndex, &pageNumber))
                DIB256Palette->SetQBTextileColor(index, pageNumber, uint8_t(e->Number & 0xFF), e->R,
                                                 e->G, e->B);
        }
        break;
    case 4:
        if (QWidget* user = UserColorLibWindow(); user && plugIns.UserColorGetFound) {
            TColorData picked;
            // Nothing of the user colour was kept by the search, so it is asked for again from the
            // window that found it.
            if (plugIns.UserColorGetFound(user, picked)) DIB256Palette->SetUserColor(index, picked);
            DIB256Palette->update();
        }
        break;
    case 5:
        DIB256Palette->SetPantoneColor2(index, PantoneResult);
        break;
    default:
        break;
    }
    RestartRedrawTimer();
    if (QWidget* library = ColorLibraryWindow(); library && plugIns.ColorLibraryRefreshView)
        plugIns.ColorLibraryRefreshView(library);
}

// ---------------------------------------------------------------- nearest colour

void TPaletteForm::FindInLibrary(int index) {
    // Shows the book colour nearest to the given palette entry on the find page and brings it into
    // view in the library window. The palette entry itself is left as it is.
    const TFramePlugIns& plugIns = FramePlugIns();
    QWidget* library = ColorLibraryWindow();
    const TPalette* palette = DIB256Palette->GetPalette();
    // Without a palette the search runs for 0, which is black.
    const uint32_t color = palette ? palette->GetColorData(uint8_t(index))->GetColorValue() : 0;
    const uint8_t r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    auto notFound = [this] {
        LabelLibraryFinder->setText(texts.GetString(9));
        PaintSwatch(ShapeLibraryFinder, 0xFFFFFF);
    };
    switch (BookKind) {
    case 1: {
        int page = 0, column = 0, row = 0;
        if (PrinterColorBook && PrinterColorBook->FindNearest(r, g, b, page, column, row)) {
            // FindNearest counts page, column and row from 0, unlike FindByCode, so the position
            // goes in unchanged. Only the window call needs 1 added to row and column: page 2,
            // column 1, row 4 is shown as (2, 5, 2).
            PrinterColorBook->SetPosition(page, column, row);
            uint8_t pr = 0, pg = 0, pb = 0;
            PrinterColorBook->GetRGB(pr, pg, pb);
            if (library && plugIns.ColorLibraryShowPrinterCell)
                plugIns.ColorLibraryShowPrinterCell(library, page, row + 1, column + 1);
            // The label gives each channel as its distance from 255, so RGB 255, 0, 128 reads "
            // 0-255-127".
            LabelLibraryFinder->setText(
                QStringLiteral(" %1-%2-%3").arg(255 - pr).arg(255 - pg).arg(255 - pb));
            PaintSwatch(ShapeLibraryFinder, RgbValue(pr, pg, pb));
        } else {
            notFound();
        }
        break;
    }
    case 2:
    case 3: {
        const bool standard = BookKind == 2;
        int page = -1, entry = -1;
        // As in the code search, a book that is not loaded is a miss. On a hit the entry is
        // dereferenced without a test, which relies on FindNearest returning a position that
        // exists in the book.
        const bool hit =
            standard ? StandardColorBook && StandardColorBook->FindNearest(r, g, b, page, entry)
                     : TextileColorBook && TextileColorBook->FindNearest(r, g, b, page, entry);
        if (hit) {
            FoundPageIndex = page;
            FoundEntryIndex = entry;
            if (standard) {
                ScrollBookPages(page, StandardColorBook->PageCount());
                LabelLibraryFinder->setText(
                    StandardColorBook->CodeText(*StandardColorBook->GetEntry(page, entry)));
                PaintSwatch(ShapeLibraryFinder, StandardColorBook->GetRGB(page, entry));
            } else {
                ScrollBookPages(page, TextileColorBook->PageCount());
                LabelLibraryFinder->setText(
                    TextileColorBook->CodeText(*TextileColorBook->GetEntry(page, entry)));
                PaintSwatch(ShapeLibraryFinder, TextileColorBook->GetRGB(page, entry));
            }
        } else {
            notFound();
        }
        break;
    }
    case 4: {
        QWidget* user = UserColorLibWindow();
        TColorData near;
        if (user && plugIns.UserColorFindNearest &&
            plugIns.UserColorFindNearest(user, color, rzedLocateFinder->text(),
                                         CheckBoxFinder->isChecked(), near)) {
            QString origin;
            // Describes where the user colour came from. A normal colour with a code other than 0
            // is a printer colour; with code 0 its channels are shown as distances from 255, so
            // RGB 200, 100, 0 reads "(Normal) 55 - 155 - 255". The QB kinds need their book for
            // the code text and show an empty code without it.
            switch (near.Kind()) {
            case ckNormal:
                origin = near.Code != 0 ? QStringLiteral("(PrinterColor) %1")
                                              .arg(TPrinterColor::CodeText(near.Code, near.Number))
                                        : QStringLiteral("(Normal) %1 - %2 - %3")
                                              .arg(255 - near.R())
                                              .arg(255 - near.G())
                                              .arg(255 - near.B());
                break;
            case ckQBStandard:
                origin = QStringLiteral("(QB Standard) %1")
                             .arg(StandardColorBook
                                      ? StandardColorBook->CodeTextOf(near.Code, near.Number)
                                      : QString());
                break;
            case ckQBTextile:
                origin =
                    QStringLiteral("(QB Textile) %1")
                        .arg(TextileColorBook ? TextileColorBook->CodeTextOf(near.Code, near.Number)
                                              : QString());
                break;
            default:
                break;
            }
            // A missing name and an empty one are treated alike.
            const QString name = near.ColorName.value_or(QString());
            QString text;
            // A named colour shows its name in brackets and then its origin. An unnamed PANTONE
            // colour shows its code; other unnamed colours leave the label empty, with only the
            // swatch to show them.
            if (!name.isEmpty()) {
                text = QStringLiteral("[%1]  %2").arg(name, origin);
            } else if (near.Kind() == ckPantoneLibrary) {
                // The probe carries just the tags and the PANTONE kind, so the code text is made
                // without the name or the RGB values of the found colour.
                TColorData probe;
                probe.Tags = near.Tags;
                probe.SetFlags(ckPantoneLibrary);
                text = GetColorCode(probe);
            }
            LabelLibraryFinder->setText(text);
            PaintSwatch(ShapeLibraryFinder, near.GetColorValue());
        } else {
            notFound();
        }
        break;
    }
    // The plug-in returns the code text along with the colour. A miss leaves the label empty here,
    // where the other books show text 9.
    case 5: {
        TColorData near;
        QString code;
        if (DTPColorLibraryForm && plugIns.PantoneFindNearestColor &&
            plugIns.PantoneFindNearestColor(DTPColorLibraryForm, color, near, code)) {
            LabelLibraryFinder->setText(code);
            PaintSwatch(ShapeLibraryFinder, near.GetColorValue());
        } else {
            LabelLibraryFinder->clear();
            PaintSwatch(ShapeLibraryFinder, 0xFFFFFF);
        }
        ShowColorName();
        break;
    }
    default:
        break;
    }
    if (library && plugIns.ColorLibraryRefreshView) plugIns.ColorLibraryRefreshView(library);
}

// ---------------------------------------------------------------- matching

int TPaletteForm::ColorDistance(uint32_t a, uint32_t b) {
    // The sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white. (10, 20, 30) against (12, 15, 30) gives 2 + 5 + 0 = 7.
    return std::abs(int(RedOf(a)) - int(RedOf(b))) + std::abs(int(GreenOf(a)) - int(GreenOf(b))) +
           std::abs(int(BlueOf(a)) - int(BlueOf(b)));
}

// Puts the nearest book colour on the chosen palette entry and returns the colour it put there.
// Mode 0 compares the two QB books; other modes ask the PANTONE plug-in. If no book gives an
// answer, the entry becomes a normal colour with the unchanged value, so the entry is written in
// each case.
uint32_t TPaletteForm::MatchToLibrary(uint32_t color, int mode) {
    const uint8_t index = DIB256Palette->GetChoiceIndex();
    const uint8_t r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    if (mode == 0) {
        // -1 means that no book has answered yet. It cannot be mistaken for a distance, as those
        // are never negative.
        int best = -1;
        uint32_t winner = color;
        int page = -1, entry = -1;
        uint16_t pageNumber = 0;
        // The QB Standard match is written to the entry at once, and a closer textile match
        // overwrites it below. With distances 12 and 12 the standard colour stays; with 12 and 9
        // the textile colour replaces it.
        if (StandardColorBook && StandardColorBook->FindNearest(r, g, b, page, entry)) {
            FoundPageIndex = page;
            FoundEntryIndex = entry;
            const auto* e = StandardColorBook->GetEntry(page, entry, &pageNumber);
            winner = StandardColorBook->GetRGB(page, entry);
            best = ColorDistance(color, winner);
            DIB256Palette->SetQBStandardColor(index, pageNumber, uint8_t(e->Number & 0xFF), e->R,
                                              e->G, e->B);
        }
        if (TextileColorBook && TextileColorBook->FindNearest(r, g, b, page, entry)) {
            FoundPageIndex = page;
            FoundEntryIndex = entry;
            const uint32_t textile = TextileColorBook->GetRGB(page, entry);
            const int distance = ColorDistance(color, textile);
            // An equal distance leaves the QB Standard colour in place.
            if (best < 0 || distance < best) {
                const auto* e = TextileColorBook->GetEntry(page, entry, &pageNumber);
                best = distance;
                winner = textile;
                DIB256Palette->SetQBTextileColor(index, pageNumber, uint8_t(e->Number & 0xFF), e->R,
                                                 e->G, e->B);
            }
        }
        if (best < 0) {
            DIB256Palette->SetNormal(index, r, g, b);
            return color;
        }
        return winner;
    }
    const TFramePlugIns& plugIns = FramePlugIns();
    TColorData near;
    QString code;
    if (DTPColorLibraryForm && plugIns.PantoneFindNearestColor &&
        plugIns.PantoneFindNearestColor(DTPColorLibraryForm, color, near, code)) {
        DIB256Palette->SetPantoneColor2(index, near);
        return near.GetColorValue();
    }
    DIB256Palette->SetNormal(index, r, g, b);
    return color;
}

// Matches the colour being edited, taken from whichever editor panel is open, and shows the result
// in CursorColor. Recording undo is left to this method, since MatchToLibrary writes the palette
// without it.
void TPaletteForm::MatchButtonClick(int mode) {
    show();
    // Undo is recorded once per edit. Matching to QB and then to PANTONE with no edit in between
    // makes one undo step, which leads back to the state before the first match.
    if (EditedSinceMatch) {
        RecordPaletteUndo();
        EditedSinceMatch = false;
    }
    uint32_t color = 0;
    // Panel modes 1 and 7 keep their colour in EditColor, while mode 2 has it in three spin boxes.
    // The second and third hold percentages, so 50 is passed on as 0.5. In other modes there is no
    // edited colour to match.
    if (PanelMode == 1 || PanelMode == 7)
        color = EditColor;
    else if (PanelMode == 2)
        color = HlsToRgbValue(rzSpinEditA->value(), rzSpinEditB->value() * 0.01,
                              rzSpinEditC->value() * 0.01);
    else
        return;
    const uint32_t result = MatchToLibrary(color, mode);
    // Only the swatch takes the matched colour. EditColor and the spin boxes keep the edited one,
    // so a further match starts from the user's colour and not from an earlier result.
    PaintSwatch(CursorColor, result);
    EditUndoRecorded = false;
    RestartRedrawTimer();
}

void TPaletteForm::rzbtToLibraryClick() {
    MatchButtonClick(0);
}

void TPaletteForm::rzbtToPantoneClick() {
    MatchButtonClick(1);
}
