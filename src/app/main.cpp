// The program's entry: the splash resolves the folders and settings, a
// program already running for this user takes the file over, otherwise the
// main window is made and the message loop runs.
#include "Main.h"
#include "Configuration.h"
#include "FrameTools.h"
#include "ProgramStyle.h"
#include "ProgramWindows.h"
#include "QbApplication.h"
#include "QtBusyCursor.h"
#include "QtPrompter.h"
#include "SingleInstance.h"
#include "Splash.h"
#include "StringTable.h"
#include "SystemFolders.h"
#include "TerminationSignals.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <memory>

namespace {

// Another start of the program runs but takes nothing: this one ends
// rather than run beside it on the same settings.
int ReportRunningProgramBusy() {
    // The main window that loads the message texts is not made in this start.
    MessageTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Message"));
    QString text = MessageTable().GetString(107);
    if (text.isEmpty())
        text = QStringLiteral("Trelin is already running and does not answer. "
                              "Try again when it is free.");
    ShowMessageBox(text, DefaultDialogCaption(mtWarning), MB_OK);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QbApplication app(argc, argv);
    // The style the run was started with (the default, or one asked for on
    // the command line), with the program's icon handling.
    QApplication::setStyle(MakeProgramStyle(QApplication::style()->name()));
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
    switch (TInstanceLink::HandOver(serverName, handed)) {
    case TInstanceLink::THandOver::Taken:
    case TInstanceLink::THandOver::Sent:
        return 0;
    case TInstanceLink::THandOver::NoAnswer:
        return ReportRunningProgramBusy();
    case TInstanceLink::THandOver::NoProgram:
        break;
    }
    TInstanceLink link(serverName);
    // Two programs would share the settings files: a start that finds
    // another one running (started at the same moment) ends.
    if (!link.Listen() && link.AnotherRuns()) return ReportRunningProgramBusy();
    // The files kept while the program runs go into a folder of this run,
    // and what a run that crashed left behind is removed.
    const QString systemTemp = TempDir;
    SystemFolders::RemoveStaleRunTempFolders(systemTemp);
    const QString runTemp = SystemFolders::MakeRunTempFolder(systemTemp);
    if (!runTemp.isEmpty()) {
        TempDir = runTemp;
        SystemFolders::SetOverride(SystemFolders::Kind::Temp, runTemp);
    }
    // Told to end by the system (logout, shut-down), the run ends as after
    // File > Exit without its questions: there may be no one to answer.
    TTerminationSignals termination([] { QCoreApplication::exit(0); });

    splash->show();
    splash->repaint();
    QbApplication::setApplicationName(ApplicationTitle());
    RegisterProgramWindows();
    // The frame shows first; its tool windows and first design follow at once.
    auto mainForm = std::make_unique<TMainForm>(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    splash.reset();
    int result = 0;
    if (mainForm->Created()) {
        DeliverHandOvers(link, *mainForm);
        mainForm->showMaximized();
        // Told to end while the window was being made and shown: the
        // loop is not entered.
        if (!termination.Requested()) result = app.exec();
    }
    // The designs let go of their files in the run's folder before it goes.
    mainForm.reset();
    SetBusyCursorHook(nullptr);
    if (!runTemp.isEmpty()) QDir(runTemp).removeRecursively();
    return result;
}
