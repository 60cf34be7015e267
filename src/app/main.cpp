// The program's entry: resolve the folders and settings, then show the frame.
#include "Configuration.h"
#include "Main.h"
#include "QbApplication.h"
#include "QtPrompter.h"

int main(int argc, char** argv) {
    QbApplication app(argc, argv);
    QbApplication::setApplicationName(ApplicationTitle());
    QtPrompter prompter;
    SetPrompter(&prompter);
    try {
        InitInstallPaths();
        LoadConfiguration();
    } catch (const ConfigurationError& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return 1;
    }
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
