#include "DialogOwner.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    // The tool windows and the mode windows are owned by the main window:
    // the top of the active window's chain of owners is the main window.
    QWidget* window = QApplication::activeWindow();
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    if (qobject_cast<QMainWindow*>(window)) return window;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return window;
}
