#include "Splash.h"

#include "Configuration.h"
#include "Prompter.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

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

void Tsplash::FormCreate() {
    InitInstallPaths();
    try {
        LoadConfiguration();
    } catch (const ConfigurationError& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    configured_ = true;

    const QString key = RegistryKeyText.mid(RegistryKeyText.startsWith(QLatin1Char('\\')) ? 1 : 0);
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, key + QLatin1Char('\\'));
    const QString installDir =
        registry.ReadString(QStringLiteral("Directory"), QStringLiteral("Defaultdir"), InstallDir);
    InstallDir = installDir.isEmpty() ? GetInstallDir() : installDir;
    const QString bin = registry.ReadString(QStringLiteral("Directory"), QStringLiteral("Bin"),
                                            JoinPath(InstallDir, QStringLiteral("Bin")));

    const QString path = FindFileIgnoringCase(bin, QStringLiteral("trelin/splash.bmp"));
    const QImage picture(path);
    if (path.isEmpty() || picture.isNull()) return;
    picturePath_ = path;
    imgSplash->setPixmap(QPixmap::fromImage(picture));
    resize(picture.size());
    imgSplash->setGeometry(rect());
}
