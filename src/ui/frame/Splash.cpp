/*
 * Settles the program's folders and puts up a picture while the rest starts. The constructor makes
 * a frameless window of a preset size and runs FormCreate, which loads the configuration, lets the
 * registry override the install folder and looks for the picture below the Bin folder.
 * ReadSplashPicture tries a quick reader for plain 24-bit bitmaps first and falls back to Qt's.
 * Without a picture the window keeps its preset size; a configuration error is shown and ends the
 * set-up early.
 */
#include "Splash.h"

#include "BinaryStream.h"
#include "Configuration.h"
#include "Prompter.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// An uncompressed 24-bit bitmap, as the splash picture ships, turned into
// pixels row by row: several times quicker than the toolkit's general
// reader. A null picture for any other kind of file.
QImage ReadPlainBitmap(QFile& file) {
    const QByteArray header = file.read(54);
    BinaryReader reader(header.constData(), header.size(), 0);
    if (reader.U8() != 'B' || reader.U8() != 'M') return {};
    reader.Skip(8);
    const uint32_t offset = reader.U32();
    const uint32_t headerSize = reader.U32();
    const int32_t width = reader.I32();
    const int32_t height = reader.I32();
    const uint16_t planes = reader.U16();
    const uint16_t bits = reader.U16();
    const uint32_t compression = reader.U32();
    reader.Skip(4); // the size of the pixels, often 0
    const int32_t dotsX = reader.I32();
    const int32_t dotsY = reader.I32();
    // Nothing read from the header is used for sizes before this test. The limit of 65535 on both
    // sides still allows some 12.9 billion bytes of pixels, which is why the products below are
    // 64-bit.
    if (!reader.ok() || headerSize != 40 || planes != 1 || bits != 24 || compression != 0 ||
        width <= 0 || width > 65535 || height == 0 || std::abs(height) > 65535)
        return {};
    const int rows = std::abs(height);
    // Rows are padded to a multiple of 4 bytes: a width of 434 has 1302 bytes of pixels and a
    // stride of 1304.
    const int64_t stride = (int64_t(width) * 3 + 3) / 4 * 4;
    // The file must hold all the rows it declares before memory for the image is taken.
    if (offset < 54 || int64_t(offset) + stride * rows > file.size() || !file.seek(offset))
        return {};
    QImage image(width, rows, QImage::Format_RGB32);
    if (image.isNull()) return {};
    std::vector<uchar> row(static_cast<size_t>(stride));
    for (int i = 0; i < rows; ++i) {
        if (file.read(reinterpret_cast<char*>(row.data()), stride) != stride) return {};
        // Rows are stored from the bottom up unless the height is negative.
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(height > 0 ? rows - 1 - i : i));
        const uchar* from = row.data();
        // The file stores blue, green, red.
        for (int x = 0; x < width; ++x, from += 3)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
    if (dotsX > 0) image.setDotsPerMeterX(dotsX);
    if (dotsY > 0) image.setDotsPerMeterY(dotsY);
    return image;
}

} // namespace

QImage ReadSplashPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (QImage plain = ReadPlainBitmap(file); !plain.isNull()) return plain;
    // Any other picture goes to the toolkit's own reader.
    return QImage(path);
}

Tsplash::Tsplash(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(434, 294);
    imgSplash = new QLabel(this);
    imgSplash->setScaledContents(true);
    imgSplash->setGeometry(rect());
    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// Only a configuration error leaves configured_ false; a missing picture does not.
void Tsplash::FormCreate() {
    InitInstallPaths();
    try {
        LoadConfiguration();
    } catch (const ConfigurationError& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    configured_ = true;

    // One leading backslash is dropped and one is added at the end, so \A\B becomes A\B\.
    const QString key = RegistryKeyText.mid(RegistryKeyText.startsWith(QLatin1Char('\\')) ? 1 : 0);
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, key + QLatin1Char('\\'));
    const QString installDir =
        registry.ReadString(QStringLiteral("Directory"), QStringLiteral("Defaultdir"), InstallDir);
    InstallDir = installDir.isEmpty() ? GetInstallDir() : installDir;
    const QString bin = registry.ReadString(QStringLiteral("Directory"), QStringLiteral("Bin"),
                                            JoinPath(InstallDir, QStringLiteral("Bin")));

    const QString path = FindFileIgnoringCase(bin, QStringLiteral("trelin/splash.bmp"));
    QImage picture = path.isEmpty() ? QImage() : ReadSplashPicture(path);
    if (picture.isNull()) return;
    picturePath_ = path;
    // The size is read before the picture is moved into the pixmap.
    const QSize size = picture.size();
    imgSplash->setPixmap(QPixmap::fromImage(std::move(picture)));
    resize(size);
    // No layout ties the label to the window, so it must be resized by hand.
    imgSplash->setGeometry(rect());
}
