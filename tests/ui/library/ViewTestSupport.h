#pragma once
// Helpers of the view and ruler tests: pictures of a control, mouse events,
// and a record of the parts of a control that were repainted.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// The control painted onto a picture filled with a colour first, so the
// parts the control leaves unpainted keep that colour.
inline QImage Picture(QWidget& widget, QRgb fill = 0xFF00FF00) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(fill);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Collects the regions of the paint events a control receives.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++count;
        }
        return false;
    }
    void Clear() {
        painted = QRegion();
        count = 0;
    }
    QRegion painted;
    int count = 0;
};

// Shows a control and lets its first paint happen.
inline void ShowAndSettle(QWidget& widget) {
    widget.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

inline void Settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
