#pragma once
// Printer Setup as a user goes through it: the toolkit's printer dialog,
// once shown, gets a file typed into its file field and is closed with its
// Print button.
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace userinput {

// Call before the click that opens the printer dialog. typed (when not
// empty) replaces the file the dialog offers; the file offered goes to
// offered (when given).
inline void ClosePrinterSetupWhenShown(const QString& typed, QString* offered = nullptr) {
    QTimer::singleShot(0, [typed, offered] {
        QWidget* shown = QApplication::activeModalWidget();
        auto* setup = qobject_cast<QPrintDialog*>(shown);
        auto* file = setup ? setup->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
        auto* buttons = setup ? setup->findChild<QDialogButtonBox*>() : nullptr;
        if (!file || !buttons) {
            ADD_FAILURE() << "the printer dialog is not shown";
            if (shown) shown->close();
            return;
        }
        if (offered) *offered = file->text();
        ShowActive(setup);
        if (!typed.isEmpty()) TypeOver(file, typed);
        ClickOn(buttons->button(QDialogButtonBox::Ok));
    });
}

// Answers the print dialog (of type Dialog, with its Printer Setup button,
// printer line and OK) that open brings up: Printer Setup first when typed
// is not empty, typed going into its file field, then OK. Returns the
// dialog's printer line as it stood before OK.
template <class Dialog>
QString PrintThroughDialog(const std::function<void()>& open, const QString& typed = QString()) {
    QString line;
    QTimer::singleShot(0, [&line, typed] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the print dialog is not shown";
            return;
        }
        if (!typed.isEmpty()) {
            ClosePrinterSetupWhenShown(typed);
            ClickOn(dialog->btnSetup);
        }
        line = dialog->lbPrinter->text();
        ClickOn(dialog->btnOK);
    });
    open();
    return line;
}

// The messages and questions shown, as gtest prints them.
inline std::vector<std::string> ToldTexts() {
    std::vector<std::string> texts;
    for (const auto& shown : TestPrompter().shown())
        texts.push_back(shown.text.toStdString());
    return texts;
}

// The message that says where the pages went.
inline std::string PagesWrittenTo(const QString& pdf) {
    return ("The pages were written to:\n" + pdf).toStdString();
}

// Whether a message names the file.
inline bool TextNames(const std::string& text, const QString& pdf) {
    return text.find(pdf.toStdString()) != std::string::npos;
}

} // namespace userinput
