#pragma once
// The splash window shown while the program starts. Making it resolves the
// program's folders and settings and loads the splash picture from the
// module's folder. The update check waits for the main window.
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// The picture of a bitmap file as the splash shows it; a null picture when
// it cannot be read.
QImage ReadSplashPicture(const QString& path);

class Tsplash : public QWidget {
    Q_OBJECT
public:
    explicit Tsplash(QWidget* owner = nullptr);

    QLabel* imgSplash = nullptr;
    // False when the folders could not be resolved (the reason was shown).
    bool ConfigurationLoaded() const { return configured_; }
    // The picture file found, empty when none was loaded.
    const QString& PicturePath() const { return picturePath_; }

private:
    void FormCreate();
    bool configured_ = false;
    QString picturePath_;
};
