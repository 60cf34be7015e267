#pragma once
// The window a dialog or a message box opened now belongs to, and opens
// centred on.
class QWidget;

// The modal dialog the user is answering, else the program's main window,
// whichever window had the focus: a question asked while a floating tool
// window is active belongs to the program, not to that tool window. None
// before the main window is shown and when no window is active.
QWidget* DialogOwner();
