/*
 * Feeds a tablet object with packets, mouse events and pen events and checks what it reports. A
 * packet read after a successful Open is compared with the one before it, which stays available as
 * the previous packet, and the result is a set of bits for the fields that changed. Open also
 * settles the pressure range to which mouse and pen pressure are scaled.
 */
#include "Tablet.h"
#include "ControlEvents.h"
#include "Registry.h"

#include <QPointingDevice>
#include <QTabletEvent>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("\\Software\\Drevanic\\Quilba\\11.0");

void SetMaxPressure(const QString& value) {
    TRegistryIniFile registry(RegistryRoot::CurrentUser, kKey);
    registry.WriteString("Common", "MaxNPressure", value);
}

TEST(TabletTest, NotOpenReadsNothing) {
    TTablet tablet;
    EXPECT_FALSE(tablet.Open(nullptr, kKey));
    EXPECT_TRUE(tablet.Overlap());
    TTabletPacket packet;
    // A value that differs from a fresh packet, so the 0 below means that the read was refused,
    // not that nothing changed.
    packet.X = 5;
    EXPECT_EQ(tablet.ReadPacket(packet), 0);
}

TEST(TabletTest, PacketChangeBits) {
    QWidget window;
    TTablet tablet;
    ASSERT_TRUE(tablet.Open(&window, QString()));
    EXPECT_EQ(tablet.PressureRange(), TTablet::kDevicePressureRange);
    TTabletPacket packet;
    packet.Cursor = 1;
    packet.X = 10;
    packet.Y = 20;
    packet.Pressure = 300;
    // The four fields set above count as changed; the untouched ones match the state after Open
    // and set no bit.
    EXPECT_EQ(tablet.ReadPacket(packet), PK_CURSOR | PK_X | PK_Y | PK_NORMAL_PRESSURE);
    EXPECT_EQ(tablet.ReadPacket(packet), 0); // the same values again
    packet.X = 11;                           // only moved right
    EXPECT_EQ(tablet.ReadPacket(packet), PK_X);
    EXPECT_EQ(tablet.PreviousPacket().X, 10);
    packet.Twist = 5;
    packet.Buttons = 1;
    // Twist is reported through the orientation bit.
    EXPECT_EQ(tablet.ReadPacket(packet), PK_ORIENTATION | PK_BUTTONS);
}

TEST(TabletTest, RegistryOverridesThePressureRange) {
    QWidget window;
    TTablet tablet;
    SetMaxPressure("1023");
    ASSERT_TRUE(tablet.Open(&window, kKey));
    EXPECT_EQ(tablet.PressureRange(), 1023);
    SetMaxPressure("2047");
    // Opening again on the same object reads the registry value afresh.
    ASSERT_TRUE(tablet.Open(&window, kKey));
    EXPECT_EQ(tablet.PressureRange(), 2047);
    SetMaxPressure("heavy");
    EXPECT_FALSE(tablet.Open(&window, kKey));
    // A number goes back so that a later Open with this key does not fail on the word.
    SetMaxPressure("1023");
}

// Without a tablet the mouse is the pen, at full pressure while pressed.
TEST(TabletTest, MouseAtFullPressure) {
    QWidget window;
    window.resize(100, 100);
    TTablet tablet;
    ASSERT_TRUE(tablet.Open(&window, QString()));
    SignalCount packets(&tablet, &TTablet::OnPacket);
    Press(&window, QPoint(10, 10));
    EXPECT_EQ(tablet.Packet().Pressure, uint32_t(TTablet::kDevicePressureRange));
    EXPECT_EQ(tablet.Packet().Buttons, uint32_t(Qt::LeftButton));
    Move(&window, QPoint(12, 10), Qt::LeftButton);
    // The difference is compared because it does not depend on where the window lies on the
    // screen.
    EXPECT_EQ(tablet.Packet().X - tablet.PreviousPacket().X, 2);
    Release(&window, QPoint(12, 10));
    EXPECT_EQ(tablet.Packet().Pressure, 0u);
    EXPECT_EQ(packets.count(), 3);
}

TEST(TabletTest, PenPressureFromTabletEvents) {
    QWidget window;
    window.resize(100, 100);
    TTablet tablet;
    ASSERT_TRUE(tablet.Open(&window, QString()));
    QPointingDevice pen(
        "pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const QPointF at(30, 40);
    QTabletEvent press(QEvent::TabletPress, &pen, at, window.mapToGlobal(at), 0.5, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(tablet.Packet().Cursor, 1u);
    EXPECT_EQ(tablet.Packet().Pressure, 512u); // half of 1023, rounded
    EXPECT_EQ(tablet.Packet().X, window.mapToGlobal(QPoint(30, 40)).x());
    // The position is the same as for the press, so pressure is what rises: 1.0 gives the full
    // 1023, and the 512 of the press becomes the previous value.
    QTabletEvent harder(QEvent::TabletMove, &pen, at, window.mapToGlobal(at), 1.0, 0, 0, 0, 0, 0,
                        Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
    QApplication::sendEvent(&window, &harder);
    EXPECT_EQ(tablet.Packet().Pressure, 1023u);
    EXPECT_EQ(tablet.PreviousPacket().Pressure, 512u);
}

} // namespace
