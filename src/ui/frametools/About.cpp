/*
 * Builds a small dialog of fixed size with every widget placed by hand: icon and two text lines
 * inside a panel, the button below it. The font is applied once the widgets exist, and the texts
 * are filled in last.
 */
#include "About.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "StringTable.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About "));
    setFixedSize(320, 203);
    auto* panel = new QFrame(this);
    panel->setGeometry(3, 8, 306, 113);
    ProgramIcon = new QLabel(panel);
    // These coordinates count from the panel's corner, not the dialog's.
    ProgramIcon->setGeometry(24, 22, 33, 33);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    lbSystem = new QLabel(panel);
    lbSystem->setGeometry(84, 17, 216, 21);
    lbSystem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbType = new QLabel(panel);
    lbType->setGeometry(84, 44, 216, 21);
    lbType->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OKButton = new QPushButton(this);
    OKButton->setGeometry(114, 131, 80, 22);
    // Being the default button and holding the focus, OK answers Enter at once.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    UpdateFont();
    lbSystem->setText(QStringLiteral("Quilba Design CAD System ") + VersionText);
    lbType->setText(QStringLiteral("Trelin Design"));
    OKButton->setText(CommonTable().GetString(7));
    OKButton->setFocus();
}

void TAboutBox::UpdateFont() {
    ApplyFormFont(this);
}
