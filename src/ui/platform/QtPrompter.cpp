/*
 * Asks the user through modal Qt boxes and turns the answer back into the caller's own result
 * codes. MessageDlg takes a set of button bits and works from the kButtons table, MessageBox
 * decodes a flags word in the Win32 manner, and InputQuery asks for a line of text. The boxes and
 * the input dialog belong to the window DialogOwner picks at that moment.
 */
#include "QtPrompter.h"
#include "DialogOwner.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

namespace {

struct ButtonMap {
    uint32_t button;
    QMessageBox::StandardButton qt;
    int result;
};

// MessageDlg walks this table in order, so a row links a button bit, the Qt button made for it and
// the result returned. The mbAll row's Qt button is not used: MessageDlg makes that button by
// name, which lets All and YesToAll stand in one box with different results.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box opens above every window of the program, its tool windows
// included: beneath one it could be neither seen nor answered, and the
// program would wait for it.
void KeepAboveToolWindows(QMessageBox& box) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

int QtPrompter::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption) {
    QMessageBox box(IconOf(type), ShownDialogCaption(type, caption), text, QMessageBox::NoButton,
                    DialogOwner());
    // Buttons are remembered by pointer, since the All button has no standard code by which exec
    // could report it.
    std::vector<std::pair<QAbstractButton*, int>> added;
    for (const ButtonMap& b : kButtons) {
        if (!(buttons & b.button)) continue;
        // "All" has no standard button of its own: it gets one by name.
        QAbstractButton* button = b.button == mbAll
                                      ? box.addButton(QStringLiteral("&All"), QMessageBox::YesRole)
                                      : box.addButton(b.qt);
        added.emplace_back(button, b.result);
    }
    // An empty set of buttons still gets an OK button, so that the box can be answered.
    if (buttons == 0) added.emplace_back(box.addButton(QMessageBox::Ok), mrOk);
    // The flag has to be set before exec: changing window flags hides a window that is already
    // shown.
    KeepAboveToolWindows(box);
    box.exec();
    for (const auto& [button, result] : added)
        if (box.clickedButton() == button) return result;
    return mrCancel;
}

int QtPrompter::MessageBox(const QString& text, const QString& caption, uint32_t flags) {
    QMessageBox::StandardButtons buttons;
    // The low four bits choose the buttons and the next four the icon. With the Win32 values,
    // MB_YESNO with MB_ICONWARNING is 0x34: 4 gives Yes and No, 0x30 the warning icon. An unlisted
    // button set becomes a lone OK, an unlisted icon none.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MB_RETRYCANCEL:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    default:
        buttons = QMessageBox::Ok;
        break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox box(icon, ShownBoxCaption(caption), text, buttons, DialogOwner());
    KeepAboveToolWindows(box);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

bool QtPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogOwner(), caption, prompt, QLineEdit::Normal, value, &ok);
    // value is both the text first offered and the answer: Cancel leaves it as it was, while an
    // accepted empty line empties it and still returns true.
    if (ok) value = text;
    return ok;
}
