/*
 * Keeps the event loop running when a handler throws. notify wraps Qt's delivery of each event,
 * and what escapes goes with its receiver to AppException, which writes the log record before the
 * message box opens.
 */
#include "QbApplication.h"

#include "ErrorLog.h"
#include "Prompter.h"

#include <QWidget>
#include <typeinfo>

QbApplication::QbApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QbApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        AppException(receiver, e);
    } catch (...) {
        // Something thrown that is no std::exception carries no text, so a fixed one stands in; as
        // a runtime_error it is logged as well as shown.
        AppException(receiver, std::runtime_error("Unknown exception"));
    }
    return false;
}

QString ExceptionSenderText(const QObject* sender) {
    if (!sender) return QString();
    if (sender->isWidgetType()) {
        QStringList names;
        // A button Ok in Panel in Main gives "[Control]Main->Panel->Ok->"; a parent that is no
        // widget is passed over.
        for (const QObject* o = sender; o; o = o->parent())
            if (o->isWidgetType()) names.prepend(o->objectName());
        QString text = QStringLiteral("[Control]");
        for (const QString& n : names) text += n + QStringLiteral("->");
        return text;
    }
    QString text = QStringLiteral("[Component]");
    if (sender->parent()) text += sender->parent()->objectName() + QStringLiteral("->");
    return text + sender->objectName();
}

void AppException(const QObject* sender, const std::exception& e) {
    const bool onlyShown = dynamic_cast<const EConvertError*>(&e) ||
                           dynamic_cast<const std::bad_cast*>(&e) ||
                           dynamic_cast<const EPrinter*>(&e);
    const QString message = QString::fromUtf8(e.what());
    if (!onlyShown)
        WriteExceptionLog(ExceptionSenderText(sender),
                          reinterpret_cast<quintptr>(__builtin_return_address(0)), message);
    MessageDlg(message, mtError, mbOK);
}
