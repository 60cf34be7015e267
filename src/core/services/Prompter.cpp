#include "Prompter.h"

namespace {

ScriptedPrompter& QuietPrompter() {
    static ScriptedPrompter quiet;
    return quiet;
}

Prompter* g_prompter = nullptr;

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
    switch (flags & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

} // namespace

Prompter& CurrentPrompter() { return g_prompter ? *g_prompter : QuietPrompter(); }

void SetPrompter(Prompter* prompter) { g_prompter = prompter; }

QString DefaultDialogCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QString();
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
    shown_.push_back(Shown{text, caption.isEmpty() ? DefaultDialogCaption(type) : caption,
                           static_cast<int>(type), buttons});
    if (answers_.empty()) return FirstButtonResult(buttons);
    const int r = answers_.front();
    answers_.pop_front();
    return r;
}

int ScriptedPrompter::MessageBox(const QString& text, const QString& caption, uint32_t flags) {
    shown_.push_back(Shown{text, caption, -1, flags});
    if (answers_.empty()) return FirstBoxResult(flags);
    const int r = answers_.front();
    answers_.pop_front();
    return r;
}

bool ScriptedPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    shown_.push_back(Shown{prompt, caption, -2, 0});
    if (texts_.empty()) return false;
    value = texts_.front();
    texts_.pop_front();
    return true;
}
