#pragma once
// The program's application object. Exceptions that reach the event loop are
// caught here once: written to the error log as an EXCEPTION record (but for
// conversion, cast and printer errors) and shown.
#include <QApplication>
#include <stdexcept>

class QObject;

// Exception kinds that are shown but not logged.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QbApplication : public QApplication {
    Q_OBJECT
public:
    QbApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The sender text of an exception record: "[Control]" and the names of the
// widgets from the top-most parent down to the sender, each followed by
// "->"; "[Component]" with the owner's name for other objects.
QString ExceptionSenderText(const QObject* sender);

// Logs (unless of a kind that is only shown) and shows an exception.
void AppException(const QObject* sender, const std::exception& e);
