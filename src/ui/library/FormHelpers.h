#pragma once
// The program font every window takes, and the small questions about
// controls that the main window's key handling asks.
#include <QFont>
#include <memory>

class QDialog;
class QEvent;
class QWidget;
class QWindow;

// The process-wide program font; none until the main window makes it.
extern std::unique_ptr<QFont> ProgramFont;

// The face name of ProgramFont when there is one; size 8 in every case.
void ApplyFormFont(QFont& font);
// The same for a window's (or a control's) own font.
void ApplyFormFont(QWidget* widget);

// True for a control that takes typed text: an edit that is not read-only, an
// editable combo box, an editable grid or table, and the folder tree.
bool IsTextInputControl(const QWidget* control);
// Lets the application process its pending events when the control is an
// edit that is not read-only.
void ProcessMessagesForEdit(const QWidget* control);
// The widget of a window, else of its parent window, and so on up; none
// when no window on the chain belongs to a widget.
QWidget* FindControlByHandle(QWindow* window);

// Moves the focus from a control to the next control of its window in tab
// order that takes the focus by Tab; false when there is none.
bool FocusNextControl(QWidget* from);
// Enter in a field of the dialog (an edit, a spin field, a list, a grid)
// that the field does not take itself moves on to the next control, so
// that it never reaches the dialog's default button. Buttons and check
// boxes keep the dialog's own Enter.
void KeepEnterInFields(QDialog* dialog);

// A mode's window closed by the user (its close box, a spontaneous close
// event): asks its owner, the main window, whether the mode may close, with
// the question every other road out of the mode asks; when the user keeps
// it, the window comes back to the front. True for a close the program
// makes itself, and for an owner that does not ask.
bool ModeWindowMayClose(QWidget* window, QWidget* owner, const QEvent* close);

// Refuses a typed file name that would leave its folder ("/", "." or ".."),
// with the one message every window gives for it, naming the name.
void RefuseFileName(const QString& name);
