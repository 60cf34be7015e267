#pragma once
// Where the program's top-level windows open: wholly on the screen they
// open on, between the main window's menu bar and its status bar, and beside
// the floating tool windows rather than over them wherever there is room for
// that.
#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

// Marks a floating tool window (the main menu, the palette, the full view)
// that other windows are placed beside, not over. The mark goes with the
// window.
void KeepWindowClear(QWidget* toolWindow);

// The area a top-level window may cover on the screen that holds `at` (the
// window's own screen when none does): the screen's free area less the
// menu bar and the status bar of a main window shown there.
QRect WindowRoom(const QWidget* window, QPoint at);

// The top-left corner nearest `at` at which the whole of a top-level window
// lies in its room; the window is not moved.
QPoint KeepOnScreen(const QWidget* window, QPoint at);

// Shrinks a top-level window to its room when it is larger, then moves its
// corner to `at` when the window fits there, else to the nearest place in
// the room, beside the floating tool windows when it would cover one; where
// it finds no such place at its size, a window with a layout is narrowed
// into the free width beside them, down to what its layout needs. A shown
// window that the window manager has not framed yet is placed once it is.
void PlaceWindow(QWidget* window, QPoint at);
// Whether a shown top-level window still waits for the frame the window
// system draws around it, where the system draws frames (another window
// has one): moved now, its inside lands where its frame should.
bool AwaitsFrame(const QWidget* window);
// Runs `place` once the window has its frame, after the event that brought
// it; a later call for the same window replaces the earlier one.
void PlaceWhenFramed(QWidget* window, std::function<void()> place);

// The same for a window centred in the room of its screen.
void CentreWindow(QWidget* window);
// Centres a window in its room each time it is shown, once its size is
// known; for dialogs that would open over their owner's corner.
void CentreWhenShown(QWidget* window);
