#pragma once
// The splash window shown while the program starts. Making it resolves the
// program's folders and settings and loads the splash picture from the
// module's folder. The update check waits for the main window.
#include <QString>
#include <QWidget>

class QLabel;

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
