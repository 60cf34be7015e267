/*
 * Applies the program font and steers typing, Enter, focus and closing for the program's windows.
 * The font is one process-wide object, and ApplyFormFont copes without it. IsTextInputControl and
 * ProcessMessagesForEdit share one test for writable edits, and the filter that KeepEnterInFields
 * installs passes the focus on through FocusNextControl. The remaining helpers stand alone.
 */
#include "FormHelpers.h"

#include "Prompter.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

std::unique_ptr<QFont> ProgramFont;

void ApplyFormFont(QFont& font) {
    if (ProgramFont) font.setFamily(ProgramFont->family());
    font.setPointSize(8);
}

void ApplyFormFont(QWidget* widget) {
    if (!widget) return;
    QFont font = widget->font();
    ApplyFormFont(font);
    widget->setFont(font);
}

namespace {
bool IsWritableEdit(const QWidget* control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return !edit->isReadOnly();
    if (const auto* memo = qobject_cast<const QTextEdit*>(control)) return !memo->isReadOnly();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control)) return !memo->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return !spin->isReadOnly();
    return false;
}
} // namespace

bool IsTextInputControl(const QWidget* control) {
    if (!control) return false;
    if (IsWritableEdit(control)) return true;
    // A combo box other than a drop-down list takes text.
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->isEditable();
    // The folder tree takes typed names.
    if (const auto* tree = qobject_cast<const QTreeView*>(control))
        if (qobject_cast<const QFileSystemModel*>(tree->model())) return true;
    // A grid whose options include editing.
    if (const auto* grid = qobject_cast<const QTableView*>(control))
        return grid->editTriggers() != QAbstractItemView::NoEditTriggers;
    return false;
}

void ProcessMessagesForEdit(const QWidget* control) {
    // A null control fails the test and does nothing. Handlers run inside this call and may even
    // delete the control, so it must not be used afterwards.
    if (IsWritableEdit(control)) QCoreApplication::processEvents();
}

QWidget* FindControlByHandle(QWindow* window) {
    const QWidgetList widgets = QApplication::allWidgets();
    // Each window is tried against all widgets before its parent is, so the nearest one wins.
    // parent() leaves out transient parents: the search does not go on from a dialog to the window
    // it was opened over.
    for (QWindow* w = window; w; w = w->parent()) {
        for (QWidget* widget : widgets)
            if (widget->windowHandle() == w) return widget;
    }
    return nullptr;
}

bool FocusNextControl(QWidget* from) {
    if (!from) return false;
    QWidget* window = from->window();
    // The focus chain is a ring, so coming back to the start means that no other control
    // qualified.
    for (QWidget* next = from->nextInFocusChain(); next && next != from;
         next = next->nextInFocusChain()) {
        // A widget with a focus proxy would hand the focus on, perhaps straight back: the edit
        // inside a spin box has the spin box as its proxy.
        if (next->window() != window || !(next->focusPolicy() & Qt::TabFocus) ||
            !next->isVisibleTo(window) || !next->isEnabled() || next->focusProxy())
            continue;
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

namespace {

// Watches the dialog for the Enter that a field let go on to it.
class TFieldEnter : public QObject {
public:
    // The dialog is also the parent and deletes the filter, so dialog_ needs no guard.
    explicit TFieldEnter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == dialog_ || !dialog_->isAncestorOf(focus) ||
            qobject_cast<QAbstractButton*>(focus))
            return false;
        // The key is swallowed even when there is no next control, or QDialog would press its
        // default button.
        FocusNextControl(focus);
        return true;
    }

private:
    QDialog* dialog_;
};

} // namespace

void KeepEnterInFields(QDialog* dialog) {
    if (dialog) dialog->installEventFilter(new TFieldEnter(dialog));
}

void RefuseFileName(const QString& name) {
    QString text = MessageTable().GetString(110);
    if (text.isEmpty())
        text = QStringLiteral("The name \"%1\" cannot be used: a file name may not contain \"/\" "
                              "and may not be \".\" or \"..\".");
    ShowMessageBox(text.arg(name), QString(), MB_OK);
}

bool ModeWindowMayClose(QWidget* window, QWidget* owner, const QEvent* close) {
    if (!close->spontaneous() || !owner ||
        owner->metaObject()->indexOfMethod("ConfirmLeaveMode()") < 0)
        return true;
    // Stays true if the call cannot be made, so the window may then close.
    bool agreed = true;
    // The call is direct because the answer is read as soon as it returns.
    QMetaObject::invokeMethod(owner, "ConfirmLeaveMode", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, agreed));
    if (!agreed) {
        // The question belongs to the main window, which the window system
        // brings forward when it goes.
        window->raise();
        window->activateWindow();
    }
    return agreed;
}
