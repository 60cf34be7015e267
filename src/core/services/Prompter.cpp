/*
 * Routes messages and questions to the installed prompter, or to a quiet scripted one while none
 * is installed. The free functions only forward; the captions are worked out by shared helpers,
 * which replace an empty caption with a default. ScriptedPrompter records each request first, then
 * takes the next queued answer or falls back to a fixed choice.
 */
#include "Prompter.h"

#include "StringTable.h"

namespace {

// Built on first use and kept to the end of the program, so what it records adds up over all quiet
// calls.
ScriptedPrompter& QuietPrompter() {
    static ScriptedPrompter quiet;
    return quiet;
}

Prompter* g_prompter = nullptr;

// The order of the tests decides, not the bit order: mbYes | mbOK gives mrOk. A set with none of
// these buttons also gives mrOk.
int FirstButtonResult(TMsgDlgButtons buttons) {
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbAbort) return mrAbort;
    if (buttons & mbRetry) return mrRetry;
    if (buttons & mbIgnore) return mrIgnore;
    return mrOk;
}

int FirstBoxResult(uint32_t flags) {
    // The low four bits hold the button set and the icon lies above them: MB_YESNO |
    // MB_ICONQUESTION is 0x24, which masks to 4 and gives IDYES.
    switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

// A caption of the "Message" table, or its English text while the table
// has none (before the tables are loaded).
QString MessageCaption(int index, const char* english) {
    const QString text = MessageTable().GetString(index);
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

Prompter& CurrentPrompter() { return g_prompter ? *g_prompter : QuietPrompter(); }

void SetPrompter(Prompter* prompter) { g_prompter = prompter; }

QString DefaultDialogCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return MessageCaption(141, "Warning");
    case mtError: return MessageCaption(142, "Error");
    case mtInformation: return MessageCaption(143, "Information");
    case mtConfirmation: return MessageCaption(144, "Confirm");
    case mtCustom: break;
    }
    return QString();
}

QString ProgramCaption() {
    return MessageCaption(145, "Quilba Design CAD System - Trelin (Professional)");
}

QString ShownDialogCaption(TMsgDlgType type, const QString& caption) {
    return caption.isEmpty() ? DefaultDialogCaption(type) : caption;
}

QString ShownBoxCaption(const QString& caption) {
    return caption.isEmpty() ? ProgramCaption() : caption;
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
               const QString& caption) {
    return CurrentPrompter().MessageDlg(text, type, buttons, caption);
}

int ShowMessageBox(const QString& text, const QString& caption, uint32_t flags) {
    return CurrentPrompter().MessageBox(text, caption, flags);
}

int ScriptedPrompter::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                 const QString& caption) {
    // The caption is stored as a dialog would show it, with the default already filled in.
    shown_.push_back(
        Shown{text, ShownDialogCaption(type, caption), static_cast<int>(type), buttons});
    if (answers_.empty()) return FirstButtonResult(buttons);
    // Message dialogs and message boxes draw on the same queue, in call order, and an answer is
    // not checked against the buttons offered.
    const int r = answers_.front();
    answers_.pop_front();
    return r;
}

int ScriptedPrompter::MessageBox(const QString& text, const QString& caption, uint32_t flags) {
    shown_.push_back(Shown{text, ShownBoxCaption(caption), -1, flags});
    if (answers_.empty()) return FirstBoxResult(flags);
    const int r = answers_.front();
    answers_.pop_front();
    return r;
}

bool ScriptedPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    // Type -2 marks a text question. With no text queued it counts as cancelled and value stays as
    // the caller set it.
    shown_.push_back(Shown{prompt, caption, -2, 0});
    if (texts_.empty()) return false;
    value = texts_.front();
    texts_.pop_front();
    return true;
}
