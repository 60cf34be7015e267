#include "ProgramStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>

namespace {

// An icon read on its first use: until something asks for its pixels or
// sizes, nothing is read.
class TLateIconEngine : public QIconEngine {
public:
    explicit TLateIconEngine(std::function<QIcon()> read) : read_(std::move(read)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("TLateIconEngine"); }
    QIconEngine* clone() const override {
        auto* copy = new TLateIconEngine(read_);
        copy->icon_ = icon_;
        copy->readDone_ = readDone_;
        return copy;
    }

private:
    const QIcon& Icon() {
        if (!readDone_) {
            readDone_ = true;
            icon_ = read_();
        }
        return icon_;
    }

    std::function<QIcon()> read_;
    QIcon icon_;
    bool readDone_ = false;
};

class TProgramStyle : public QProxyStyle {
public:
    explicit TProgramStyle(QStyle* base) : QProxyStyle(base) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon != SP_ToolBarHorizontalExtensionButton &&
            icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        // The direction is all the toolkit takes from the option and the
        // widget for these icons; the widget may be gone when it is drawn.
        QStyleOption late;
        late.direction = option   ? option->direction
                         : widget ? widget->layoutDirection()
                                  : QGuiApplication::layoutDirection();
        // The style may have been replaced by the time the icon is drawn.
        const QPointer<const QStyle> base = baseStyle();
        return QIcon(new TLateIconEngine([base, icon, late] {
            return (base ? base.data() : QApplication::style())->standardIcon(icon, &late, nullptr);
        }));
    }
};

} // namespace

QStyle* MakeProgramStyle(const QString& baseName) {
    return new TProgramStyle(QStyleFactory::create(baseName));
}
