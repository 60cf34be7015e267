/*
 * Builds a fixed-width dialog from three stacked panels: caption and value rows, a colour chip
 * with its numbers, and the OK button. The constructor places the panels for a width of 300, and
 * the caller then adds rows and sets the colours. The final layout is worked out in showEvent from
 * the labels collected by AddRow, so the rows have to be in place before the dialog is shown.
 */
#include "ColorInfoView_F.h"

#include "StringTable.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

TColorInfoViewForm::TColorInfoViewForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(CommonText(100, QStringLiteral("Color Info")));
    setFixedWidth(300);
    ColorNamePanel = new QWidget(this);
    ColorNamePanel->setGeometry(0, 0, 300, 170);
    ColorChipPanel = new QWidget(this);
    ColorChipPanel->setGeometry(0, 170, 300, 70);
    ShapeLibrarySearch = new QWidget(ColorChipPanel);
    // The chip takes what the 186 pixel value panel leaves, less 8 pixels on either side: 300 -
    // 186 - 16 = 98.
    ShapeLibrarySearch->setGeometry(8, 6, 300 - 186 - 16, 58);
    ShapeLibrarySearch->setAutoFillBackground(true);
    auto* values = new QWidget(ColorChipPanel);
    values->setObjectName(QStringLiteral("ColorValuePanel"));
    values->setGeometry(300 - 186, 0, 186, 70);
    auto* grid = new QGridLayout(values);
    // Each pair takes two grid columns, caption then value: pair column 2 lands in grid columns 4
    // and 5.
    const auto pair = [&](const char* caption, int row, int column) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), values), row, column * 2);
        auto* value = new QLabel(values);
        grid->addWidget(value, row, column * 2 + 1);
        return value;
    };
    lbCyanValue = pair("C:", 0, 0);
    lbMagentaValue = pair("M:", 0, 1);
    lbYellowValue = pair("Y:", 0, 2);
    lbRedValue = pair("R:", 1, 0);
    lbGreenValue = pair("G:", 1, 1);
    lbBlueValue = pair("B:", 1, 2);
    OKPanel = new QWidget(this);
    OKPanel->setGeometry(0, 240, 300, 43);
    sbOK = new QPushButton(QStringLiteral("O K"), OKPanel);
    sbOK->setGeometry(110, 8, 80, 27);
    sbOK->setDefault(true);
    connect(sbOK, &QPushButton::clicked, this, [this] { done(1); });
}

// Pushes caption and value as neighbours, so even indexes of RowLabels are captions and odd ones
// values; showEvent relies on this. The third row, with RowCount at 2, stands at 20 * 2 + 20 = 60.
void TColorInfoViewForm::AddRow(const QString& caption, const QString& value) {
    auto* left = new QLabel(caption, ColorNamePanel);
    auto* right = new QLabel(value, ColorNamePanel);
    const int top = RowStep * RowCount + RowTop;
    left->move(RowLeft, top);
    right->move(width() / 2, top);
    left->adjustSize();
    right->adjustSize();
    RowLabels.push_back(left);
    RowLabels.push_back(right);
    ++RowCount;
}

// C, M and Y are plain complements of R, G and B: a red of 200 shows a cyan of 55.
void TColorInfoViewForm::SetColorValues(uint8_t r, uint8_t g, uint8_t b) {
    lbRedValue->setNum(r);
    lbGreenValue->setNum(g);
    lbBlueValue->setNum(b);
    lbCyanValue->setNum(255 - r);
    lbMagentaValue->setNum(255 - g);
    lbYellowValue->setNum(255 - b);
}

// The colour shows because the constructor turned on autoFillBackground, which paints the
// palette's Window colour.
void TColorInfoViewForm::SetChipColor(uint8_t r, uint8_t g, uint8_t b) {
    QPalette palette = ShapeLibrarySearch->palette();
    palette.setColor(QPalette::Window, QColor(r, g, b));
    ShapeLibrarySearch->setPalette(palette);
}

void TColorInfoViewForm::showEvent(QShowEvent* event) {
    // The values stand in one column from the middle on, or right of the
    // widest caption when a caption reaches past the middle; the dialog
    // grows to hold the widest value.
    int captions = 0, values = 0;
    for (size_t i = 0; i + 1 < RowLabels.size(); i += 2) {
        captions = std::max(captions, RowLabels[i]->width());
        values = std::max(values, RowLabels[i + 1]->width());
    }
    // With a widest caption of 150 the values start at 20 + 150 + 12 = 182; a widest value of 130
    // then makes the dialog 182 + 130 + 20 = 332 wide.
    const int valueLeft = std::max(300 / 2, RowLeft + captions + 12);
    const int width = std::max(300, valueLeft + values + RowLeft);
    for (size_t i = 1; i < RowLabels.size(); i += 2)
        RowLabels[i]->move(valueLeft, RowLabels[i]->y());
    setFixedWidth(width);
    // The panel holds exactly the rows: one line height and the margins.
    QLabel probe;
    const int h = QFontMetrics(probe.font()).height();
    // Three rows with a line height of 16 give 16 + 40 + 2 * 20 = 96.
    ColorNamePanel->resize(width, h + 2 * RowTop + (RowCount - 1) * RowStep);
    ColorChipPanel->setGeometry(0, ColorNamePanel->height(), width, ColorChipPanel->height());
    if (auto* valuePanel = ColorChipPanel->findChild<QWidget*>(QStringLiteral("ColorValuePanel")))
        valuePanel->move(width - valuePanel->width(), 0);
    OKPanel->setGeometry(0, ColorNamePanel->height() + ColorChipPanel->height(), width,
                         OKPanel->height());
    sbOK->move((width - sbOK->width()) / 2, sbOK->y());
    // The sizes come from the labels and constants and not from the current width, so showing the
    // dialog again gives the same layout.
    setFixedHeight(ColorNamePanel->height() + ColorChipPanel->height() + OKPanel->height());
    QDialog::showEvent(event);
}
