#pragma once
// Mouse and key input sent straight to a control, as the user would give it.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void Press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonPress, at, button, button);
}

inline void Release(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Press(w, at, button);
    Release(w, at, button);
}

inline void Move(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, buttons);
}

inline void Key(QWidget* w, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// Types each character as its own key.
inline void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == QLatin1Char('-'))
            key = Qt::Key_Minus;
        else if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        Key(w, key, QString(c));
    }
}

// What the control paints, as an image of its own size.
inline QImage Painted(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QRgb Probe(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// Counts the emissions of a signal.
class SignalCount {
public:
    template <class Object, class Signal> SignalCount(Object* object, Signal signal) {
        QObject::connect(object, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_; // ends the connection with the counter
    int count_ = 0;
};
