#pragma once
// The pen tablet: the pen's position, buttons, pressure and orientation as
// packets, from Qt's tablet events, or from the mouse (at full pressure
// while a button is held) when there is no tablet. Each packet keeps the
// values of the one before it, and reports which fields changed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QWidget;

// Change bits of ReadPacket, the tablet interface's packet-field flags.
inline constexpr int32_t PK_CURSOR = 0x0020;
inline constexpr int32_t PK_BUTTONS = 0x0040;
inline constexpr int32_t PK_X = 0x0080;
inline constexpr int32_t PK_Y = 0x0100;
inline constexpr int32_t PK_NORMAL_PRESSURE = 0x0400;
inline constexpr int32_t PK_ORIENTATION = 0x1000;

struct TTabletPacket {
    uint32_t Cursor = 0;  // the pointer: 0 mouse, 1 pen, 2 eraser, 3 other
    uint32_t Buttons = 0; // Qt's button bits
    int32_t X = 0;        // screen pixels, y growing downward
    int32_t Y = 0;
    uint32_t Pressure = 0; // 0 to the pressure range
    int32_t Azimuth = 0;   // tenths of a degree
    int32_t Altitude = 0;  // tenths of a degree
    int32_t Twist = 0;     // tenths of a degree
};

class TTablet : public QObject {
    Q_OBJECT
public:
    // The pressure range of a tablet that reports none of its own.
    static constexpr int32_t kDevicePressureRange = 1023;

    explicit TTablet(QObject* parent = nullptr);
    ~TTablet() override;

    // Starts reading the pen over a window. With a registry key, the user's
    // [key\Common] "MaxNPressure" overrides the pressure range; text that is
    // not a number makes Open false (the window stays watched). False without
    // a window.
    bool Open(QWidget* window, const QString& registryKey);
    // Puts the tablet's context on top; nothing to do here.
    bool Overlap() { return true; }
    // Takes a packet: the last values become the previous ones. Returns the
    // change bits; 0 while the tablet is not open.
    int32_t ReadPacket(const TTabletPacket& packet);

    bool IsOpen() const { return !window_.isNull(); }
    int32_t PressureRange() const { return pressureRange_; }
    const TTabletPacket& Packet() const { return current_; }
    const TTabletPacket& PreviousPacket() const { return previous_; }

signals:
    // A packet was read, with its change bits.
    void OnPacket(int32_t changes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    int32_t pressureRange_ = 0;
    TTabletPacket previous_;
    TTabletPacket current_;
};
