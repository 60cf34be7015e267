/*
 * Runs TScanSession against SANE's own test backend, so that choosing a source, listing devices
 * and acquiring a picture are exercised without hardware. A session selects a device, takes its
 * Options, fills a QImage through Acquire and is then ended. The failure cases check the return
 * codes and that the caller's picture is left as it was.
 */
#include "ScanSource.h"

#include "ProgramModulesMissing.h"
#include "SaneTestScanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SANE with only its "test" backend, configured in a private folder.
class ScanSourceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir().isValid());
        // The value handed back here is what TearDown writes into SANE_CONFIG_DIR again, so the
        // change does not outlast the test.
        previous_ = sanetest::UseTestScanner(dir().path());
    }
    void TearDown() override { qputenv("SANE_CONFIG_DIR", previous_); }

    // SANE keeps the first configuration folder it is given for the whole
    // run: one folder serves every test.
    static QTemporaryDir& dir() {
        static QTemporaryDir folder;
        return folder;
    }
    QByteArray previous_;
};

} // namespace

TEST_F(ScanSourceTest, TheTestBackendScansAColourPicture) {
    TScanSession session;
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.Available());
    // Without a name the session picks a source by itself and returns 1.
    ASSERT_EQ(session.SelectSource(), 1);
    EXPECT_TRUE(session.Device.startsWith("test"));
    session.Options = {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "50"}};
    QImage picture;
    ASSERT_EQ(session.Acquire(picture), 1) << session.LastError.toStdString();
    EXPECT_GT(picture.width(), 50);
    EXPECT_GT(picture.height(), 50);
    // The colour pattern has bars of different colours.
    QSet<QRgb> colours;
    // One row across the middle crosses the bars; a blank picture would yield a single colour.
    for (int x = 0; x < picture.width(); ++x)
        colours.insert(picture.pixel(x, picture.height() / 2));
    EXPECT_GT(colours.size(), 2);
    session.End();
}

TEST_F(ScanSourceTest, AnUnknownSourceIsNotChosen) {
    TScanSession session;
    // A name that matches no device gives -90, the same code as when no scanner is there at all.
    EXPECT_EQ(session.SelectSource("no-such-scanner"), -90);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Setting Device directly bypasses SelectSource, so Acquire itself has to fail on the name.
    // The red fill then proves that a failed scan returns 0 without touching the image.
    session.Device = "no-such-scanner";
    EXPECT_EQ(session.Acquire(picture), 0);
    EXPECT_EQ(picture.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST_F(ScanSourceTest, SeveralScannersAreListedAndTheChosenOneScans) {
    QFile conf(dir().filePath("test.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // WriteOnly truncates, so the configuration holds just this line. It must be closed, and
    // thereby flushed, before the session lists its devices.
    conf.write("number_of_devices 3\n");
    conf.close();
    TScanSession session;
    const std::vector<TScanDevice> devices = session.Devices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].Name, "test:0");
    EXPECT_EQ(devices[2].Name, "test:2");
    EXPECT_FALSE(devices[1].Description.isEmpty());
    ASSERT_EQ(session.SelectSource("test:2"), 1);
    EXPECT_EQ(session.Device, "test:2");
    session.Options = {{"mode", "Gray"}, {"resolution", "25"}};
    QImage picture;
    EXPECT_EQ(session.Acquire(picture), 1) << session.LastError.toStdString();
    EXPECT_FALSE(picture.isNull());
    session.End();
}

TEST_F(ScanSourceTest, WithoutItsModuleNoScannerIsThereAndTheErrorSaysWhy) {
    // Declared ahead of the session, so it is destroyed after it and stays in force for the
    // session's whole life.
    const ProgramModulesMissing missing;
    TScanSession session;
    EXPECT_FALSE(session.Start());
    EXPECT_FALSE(session.Available());
    EXPECT_TRUE(session.Devices().empty());
    EXPECT_EQ(session.SelectSource(), -90);
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(session.Acquire(picture), 0);
    EXPECT_EQ(picture.pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_TRUE(session.LastError.contains("quilba-scan.so")) << session.LastError.toStdString();
    session.End();
}
