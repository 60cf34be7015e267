#pragma once
// Every message box and question of the program goes through one prompter.
// The user interface installs one that shows real dialogs; tests install a
// scripted one, so that nothing ever waits for a person.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : uint32_t {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = uint32_t;

// Modal results of the dialogs.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Flags and results of the system's plain message box (MessageBox).
enum : uint32_t {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class Prompter {
public:
    virtual ~Prompter() = default;
    // The class library's standard message dialog; returns a TModalResult.
    // An empty caption takes the default caption of the type.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption) = 0;
    // The system's message box; returns an ID* value.
    virtual int MessageBox(const QString& text, const QString& caption, uint32_t flags) = 0;
    // A line of text asked for; false when cancelled.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
};

// The prompter in use; never null (a quiet default answers until the user
// interface installs its own).
Prompter& CurrentPrompter();
// Installs a prompter (not owned); null goes back to the quiet default.
void SetPrompter(Prompter* prompter);

// The default caption of a message dialog type ("Error", "Warning", ...),
// in the program's language.
QString DefaultDialogCaption(TMsgDlgType type);
// The program's name, in its language: the caption of a plain message box
// given none.
QString ProgramCaption();
// The captions a dialog and a plain message box show: the one given, else
// the default above.
QString ShownDialogCaption(TMsgDlgType type, const QString& caption);
QString ShownBoxCaption(const QString& caption);

// Shortcuts through the current prompter.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
               const QString& caption = QString());
int ShowMessageBox(const QString& text, const QString& caption, uint32_t flags);

// A prompter that answers from a script and remembers what it was shown.
// With the script empty it takes the first button offered (OK, Yes, ...).
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString text;
        QString caption;
        int type = -1;        // TMsgDlgType, or -1 for a plain message box
        uint32_t buttons = 0; // TMsgDlgButtons or MB_* flags
    };

    void Answer(int result) { answers_.push_back(result); }
    void AnswerText(const QString& text) { texts_.push_back(text); }
    const std::vector<Shown>& shown() const { return shown_; }
    void Clear() {
        shown_.clear();
        answers_.clear();
        texts_.clear();
    }

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override;
    int MessageBox(const QString& text, const QString& caption, uint32_t flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;

private:
    std::vector<Shown> shown_;
    std::deque<int> answers_;
    std::deque<QString> texts_;
};
