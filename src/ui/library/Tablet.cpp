/*
 * Works as an event filter on one watched window: tablet and mouse events there are turned into
 * packets for ReadPacket, which keeps the last packet as the previous one, compares the two and
 * emits the change bits. Open has to come first, as it sets both the window and the range that
 * pressure is scaled to. The filter consumes none of these events, so the window still handles
 * them itself.
 */
#include "Tablet.h"

#include "Formats.h"
#include "Registry.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QWidget>
#include <cmath>
#include <numbers>

TTablet::TTablet(QObject* parent) : QObject(parent) {}

TTablet::~TTablet() {
    // The pointer is a QPointer, so it is null here when the window was destroyed first.
    if (window_) window_->removeEventFilter(this);
}

bool TTablet::Open(QWidget* window, const QString& registryKey) {
    if (!window) return false;
    // Opening again moves the filter, so that a single window feeds packets.
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    window->installEventFilter(this);
    // Without tracking, Qt sends tablet moves only while the pen is pressed, and hovering would
    // give no packets.
    window->setAttribute(Qt::WA_TabletTracking, true);
    // Set before the registry is read: it is the default there, and it stays in force when the
    // text is no number.
    pressureRange_ = kDevicePressureRange;
    if (!registryKey.isEmpty()) {
        const TRegistryIniFile registry(RegistryRoot::CurrentUser, registryKey);
        const QString text =
            registry.ReadString(QStringLiteral("Common"), QStringLiteral("MaxNPressure"),
                                QString::number(uint32_t(pressureRange_)));
        int value = 0;
        if (!TextToInt(text, value)) return false;
        pressureRange_ = value;
    }
    return true;
}

int32_t TTablet::ReadPacket(const TTabletPacket& packet) {
    if (!window_) return 0;
    previous_ = current_;
    current_ = packet;
    // The flags are distinct bits, each added at most once, so the sum equals their union: a
    // change in X and pressure gives 0x0080 + 0x0400 = 0x0480.
    int32_t changes = 0;
    if (current_.Cursor != previous_.Cursor) changes += PK_CURSOR;
    if (current_.Buttons != previous_.Buttons) changes += PK_BUTTONS;
    if (current_.X != previous_.X) changes += PK_X;
    if (current_.Y != previous_.Y) changes += PK_Y;
    if (current_.Pressure != previous_.Pressure) changes += PK_NORMAL_PRESSURE;
    if (current_.Azimuth != previous_.Azimuth || current_.Altitude != previous_.Altitude ||
        current_.Twist != previous_.Twist)
        changes += PK_ORIENTATION;
    // Emitted even when nothing changed; both packets are already updated, so a receiver can
    // compare them.
    emit OnPacket(changes);
    return changes;
}

namespace {

uint32_t PointerCursor(const QPointingDevice* device) {
    if (!device) return 1;
    switch (device->pointerType()) {
    case QPointingDevice::PointerType::Pen:
        return 1;
    case QPointingDevice::PointerType::Eraser:
        return 2;
    case QPointingDevice::PointerType::Generic:
        return 0;
    default:
        return 3;
    }
}

int32_t Tenths(double degrees) {
    return int32_t(std::lround(degrees * 10.0));
}

} // namespace

bool TTablet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: {
        const auto* tablet = static_cast<QTabletEvent*>(event);
        TTabletPacket packet;
        packet.Cursor = PointerCursor(tablet->pointingDevice());
        packet.Buttons = uint32_t(tablet->buttons());
        const QPoint at = tablet->globalPosition().toPoint();
        packet.X = at.x();
        packet.Y = at.y();
        const double pressure = std::clamp(tablet->pressure(), 0.0, 1.0);
        // A range below zero counts as 0, which keeps the unsigned value from wrapping. Half
        // pressure at range 1023 is 511.5, rounded to 512.
        packet.Pressure = uint32_t(std::lround(pressure * std::max(pressureRange_, 0)));
        // Tilt as the tablet interface reports it: the direction the pen
        // leans (azimuth) and its angle above the tablet (altitude).
        const double tx = tablet->xTilt(), ty = tablet->yTilt();
        // Negating the y tilt makes the angle run counterclockwise from the right: tilts (0, -30)
        // give 90 degrees, and (0, 30) give -90, which becomes 270.
        double azimuth = std::atan2(-ty, tx) * 180.0 / std::numbers::pi;
        if (azimuth < 0) azimuth += 360.0;
        packet.Azimuth = Tenths(tx == 0.0 && ty == 0.0 ? 0.0 : azimuth);
        // The cap keeps the altitude from going below 0. Tilts of 30 and 40 combine to 50, leaving
        // 40 degrees, stored as 400.
        packet.Altitude = Tenths(90.0 - std::min(std::hypot(tx, ty), 90.0));
        packet.Twist = Tenths(tablet->rotation());
        ReadPacket(packet);
        // Left unaccepted, the event comes back as the mouse event the
        // window draws with.
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A mouse event made from a tablet event was read as the pen.
        if (mouse->source() != Qt::MouseEventNotSynthesized) return false;
        TTabletPacket packet;
        packet.Cursor = 0;
        packet.Buttons = uint32_t(mouse->buttons());
        const QPoint at = mouse->globalPosition().toPoint();
        packet.X = at.x();
        packet.Y = at.y();
        // No tablet: the mouse presses at full pressure.
        packet.Pressure =
            mouse->buttons() != Qt::NoButton ? uint32_t(std::max(pressureRange_, 0)) : 0;
        // Upright, the same altitude an untilted pen gives.
        packet.Altitude = 900;
        ReadPacket(packet);
        return false;
    }
    default:
        return false;
    }
}
