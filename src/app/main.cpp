// The program's entry: the splash resolves the folders and settings, a
// program already running for this user takes the file over, otherwise the
// main window is made and the message loop runs.
#include "Main.h"
#include "FrameTools.h"
#include "ProgramWindows.h"
#include "QbApplication.h"
#include "QtBusyCursor.h"
#include "QtPrompter.h"
#include "SingleInstance.h"
#include "Splash.h"

#include <QFileInfo>
#include <QObject>
#include <memory>

int main(int argc, char** argv) {
    QbApplication app(argc, argv);
    QtPrompter prompter;
    SetPrompter(&prompter);
    QtBusyCursor busyCursor;
    SetBusyCursorHook(&busyCursor);

    // The first argument after the ones the toolkit took for itself.
    const QStringList arguments = QCoreApplication::arguments();
    const QString argument = arguments.size() > 1 ? arguments[1] : QString();
    SetCommandLineArgument(argument);

    RegisterFrameTools();
    auto splash = std::make_unique<Tsplash>();
    // Without its folders the program could keep nothing it does.
    if (!splash->ConfigurationLoaded()) return 1;

    const QString serverName = InstanceServerName();
    const QString handed = argument.isEmpty() ? QString() : QFileInfo(argument).absoluteFilePath();
    if (TInstanceLink::HandOver(serverName, handed)) return 0;
    TInstanceLink link(serverName);
    link.Listen();

    splash->show();
    splash->repaint();
    QbApplication::setApplicationName(ApplicationTitle());
    RegisterProgramWindows();
    TMainForm mainForm;
    splash.reset();
    if (!mainForm.Created()) return 0;
    QObject::connect(&link, &TInstanceLink::PathReceived, &mainForm,
                     [&mainForm](const QString& path) {
                         if (path.isEmpty()) {
                             mainForm.raise();
                             mainForm.activateWindow();
                             return;
                         }
                         mainForm.WMCopyData(path);
                     });
    mainForm.showMaximized();
    const int result = app.exec();
    SetBusyCursorHook(nullptr);
    return result;
}
