#include "UserColorData_F.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "Prompter.h"
#include "StringTable.h"

#include <QComboBox>
#include <QLabel>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TUserColorDataForm::TUserColorDataForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("User Color"));
    auto* form = new QFormLayout(this);
    EditName = new QLineEdit(this);
    form->addRow(QStringLiteral("Name"), EditName);
    cbColorBook = new QComboBox(this);
    cbColorBook->addItems({QStringLiteral("Normal Color"), QStringLiteral("Printer Color"),
                           QStringLiteral("QB Standard Color"), QStringLiteral("QB Textile Color"),
                           QStringLiteral("PANTONE") + QChar(0xAE) + QStringLiteral(" Color"),
                           QStringLiteral("PT 1000 Color"), QStringLiteral("PT Textile Color")});
    form->addRow(QStringLiteral("ColorBook"), cbColorBook);
    EditSearch = new QLineEdit(this);
    form->addRow(QStringLiteral("Search"), EditSearch);
    LabelSearch = new QLabel(QStringLiteral("None"), this);
    form->addRow(LabelSearch);
    connect(cbColorBook, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { cbColorBookChange(index); });
    connect(EditSearch, &QLineEdit::textChanged, this, [this] { EditSearchChange(); });
    const auto spin = [this, form](const char* caption) {
        auto* box = new QSpinBox(this);
        box->setRange(0, 255);
        form->addRow(QString::fromLatin1(caption), box);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            ColorValue = uint32_t(spEditRed->value()) << 16 | uint32_t(spEditGreen->value()) << 8 |
                         uint32_t(spEditBlue->value());
            ShowColor();
        });
        return box;
    };
    spEditRed = spin("R");
    spEditGreen = spin("G");
    spEditBlue = spin("B");
    ShapeColor = new QWidget(this);
    ShapeColor->setMinimumHeight(40);
    ShapeColor->setAutoFillBackground(true);
    form->addRow(ShapeColor);
    auto* buttons = new QHBoxLayout;
    sbOK = new QPushButton(QStringLiteral("O.K."), this);
    sbDelete = new QPushButton(QStringLiteral("Delete"), this);
    sbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(sbOK);
    buttons->addWidget(sbDelete);
    buttons->addWidget(sbCancel);
    form->addRow(buttons);
    sbOK->setDefault(true);
    connect(sbOK, &QPushButton::clicked, this, [this] { sbOkDelClick(0); });
    connect(sbDelete, &QPushButton::clicked, this, [this] { sbOkDelClick(1); });
    connect(sbCancel, &QPushButton::clicked, this, [this] { done(0); });
}

TUserColorDataForm::~TUserColorDataForm() = default;

namespace {

// The program-wide book when the main window made it, else one read here
// from the colour folder.
template <class Book>
const Book& BookOf(const std::unique_ptr<Book>& global, std::unique_ptr<Book>& own,
                   const char* file) {
    if (global) return *global;
    if (!own) own = std::make_unique<Book>(JoinPath(ColorDir, QString::fromLatin1(file)));
    return *own;
}

// The first entry whose code text is the text: its colour, page number and
// entry number.
template <class Book>
bool FindInBook(const Book& book, const QString& text, uint32_t& value, int& page, int& number) {
    int pageIndex = -1, entryIndex = -1;
    uint16_t pageNumber = 0;
    if (!book.FindByCode(text, pageIndex, entryIndex) || entryIndex < 0) return false;
    const auto* e = book.GetEntry(pageIndex, entryIndex, &pageNumber);
    if (!e) return false;
    value = uint32_t(e->R) << 16 | uint32_t(e->G) << 8 | e->B;
    page = pageNumber;
    number = e->Number;
    return true;
}

} // namespace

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

void TUserColorDataForm::SetColorValue(uint32_t value) {
    ColorValue = value & 0xFFFFFF;
    const QSignalBlocker r(spEditRed), g(spEditGreen), b(spEditBlue);
    spEditRed->setValue(int(ColorValue >> 16 & 0xFF));
    spEditGreen->setValue(int(ColorValue >> 8 & 0xFF));
    spEditBlue->setValue(int(ColorValue & 0xFF));
    ShowColor();
}

void TUserColorDataForm::cbColorBookChange(int index) {
    BookIndex = index;
    cbColorBook->setCurrentIndex(index);
    PlainColor = index == 0;
    for (QSpinBox* box : {spEditRed, spEditGreen, spEditBlue})
        box->setEnabled(PlainColor);
    QString code;
    const TColorData* source = SourceColor;
    if (source && ColorValue != 0xFFFFFF) {
        switch (index) {
        case 1: code = TPrinterColor::CodeText(source->Code, source->Number); break;
        case 2: code = Standard().CodeTextOf(source->Code, source->Number); break;
        case 3: code = Textile().CodeTextOf(source->Code, source->Number); break;
        case 5: code = Thousand().CodeTextOf(source->Code, source->Number); break;
        case 6: code = PtTextile().CodeTextOf(source->Code, source->Number); break;
        case 4:
            if (const QByteArray* tag = source->Tags.GetTagData(kTagPantoneCode))
                code = QString::fromLatin1(tag->constData());
            break;
        default: break;
        }
    }
    EditSearch->setText(index == 0 ? QString() : code);
    EditSearchChange();
}

bool TUserColorDataForm::EditSearchChange() {
    const QString text = EditSearch->text().trimmed();
    found_ = false;
    if (text.isEmpty() || BookIndex == 0) {
        LabelSearch->setText(QStringLiteral("None"));
        if (BookIndex != 0) {
            QPalette palette = ShapeColor->palette();
            palette.setColor(QPalette::Window, Qt::white);
            ShapeColor->setPalette(palette);
        }
        return false;
    }
    switch (BookIndex) {
    case 1: {
        int page, row, column;
        if (TPrinterColor::FindByCode(text, page, row, column)) {
            PrinterPage = page;
            PrinterColumn = column;
            PrinterRow = row;
            TPrinterColor guide;
            guide.SetPosition(page - 1, column - 1, row - 1);
            SetColorValue(HlsToRgbValue(guide.Hue, guide.Lightness, guide.Saturation));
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
        found_ = BookIndex == 2   ? FindInBook(Standard(), text, value, page, number)
                 : BookIndex == 3 ? FindInBook(Textile(), text, value, page, number)
                 : BookIndex == 5 ? FindInBook(Thousand(), text, value, page, number)
                                  : FindInBook(PtTextile(), text, value, page, number);
        if (found_) {
            SetColorValue(value);
            BookPage = page;
            BookNumber = number;
        }
        break;
    }
    case 4:
        if (DTPColorLibraryForm && DTPColorLibraryForm->FindByCode(text, WorkColor, false, false)) {
            SetColorValue(WorkColor.GetColorValue());
            BookPage = WorkColor.Code;
            BookNumber = WorkColor.Number;
            found_ = true;
        }
        break;
    default: break;
    }
    LabelSearch->setText(found_ ? QStringLiteral("Found") : QStringLiteral("None"));
    if (!found_) {
        QPalette palette = ShapeColor->palette();
        palette.setColor(QPalette::Window, Qt::white);
        ShapeColor->setPalette(palette);
    }
    return found_;
}

void TUserColorDataForm::ShowColor() {
    QPalette palette = ShapeColor->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(ColorValue));
    ShapeColor->setPalette(palette);
}

void TUserColorDataForm::StartEdit(const TColorData* source) {
    ResultCode = 2;
    EditExisting = source != nullptr;
    SourceColor = source;
    SetColorValue(source ? source->GetColorValue() : 0xFFFFFF);
    EditName->setText(source ? source->ColorName.value_or(QString()) : QStringLiteral("Undefined"));
    int book = 0;
    if (source) {
        switch (source->Flags & 0xFFF & kColorKindMask) {
        case 0: book = source->Code ? 1 : 0; break;
        case 3: book = 2; break;
        case 4: book = 3; break;
        case 6: book = 4; break;
        case 1: book = 5; break;
        case 2: book = 6; break;
        default: book = BookIndex; break;
        }
    }
    cbColorBookChange(book);
    EditName->selectAll();
    EditName->setFocus();
}

bool TUserColorDataForm::sbOkDelClick(int tag) {
    const QString name = EditName->text();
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
    if (BookIndex != 0 && !found_) {
        QApplication::beep();
        CurrentPrompter().MessageDlg(QStringLiteral("The color code was not found."), mtWarning,
                                     mbOK, QString());
        EditSearch->setFocus();
        return false;
    }
    ResultCode = tag;
    if (OnChange) OnChange(*this);
    done(1);
    return true;
}
