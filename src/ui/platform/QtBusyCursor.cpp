/*
 * Sets and lifts Qt's application-wide override cursor, lifting only when one is set.
 */
#include "QtBusyCursor.h"

#include <QApplication>
#include <QCursor>

void QtBusyCursor::Show() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtBusyCursor::Restore() {
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
