/*
 * Starts an X server, optionally a window manager on it, and then this same executable with a
 * filter for one test, all tied together by the DISPLAY variable. Each stage is waited for before
 * the next begins, and a stage that fails stops what was started and returns false. The program's
 * run comes last; its merged output and exit code go back through the reference parameters.
 */
#include "OwnDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

// The run started here executes the same test again, so the test must tell that inner run from the
// outer one, or it would start runs without end.
bool RunOnOwnDisplay(const QString& test, int& exitCode, QString& output, bool windowManager) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || (windowManager && manager.isEmpty())) return false;
    QProcess server;
    // The server picks a free display and writes its number on stdout.
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The number may arrive in pieces and is complete only with its newline: "99" and a newline
    // make the display ":99". A server that ends early stops the wait at once.
    while (!number.contains('\n') && clock.elapsed() < 20000 &&
           server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    const auto stop = [](QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    };
    if (!number.contains('\n')) {
        server.kill();
        server.waitForFinished(5000);
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + number.trimmed());
    // The window manager frames the windows the test shows. It runs its
    // start command once it manages the screen; the test starts after that,
    // as a window mapped while the manager starts may never be shown.
    QProcess frames;
    QTemporaryDir folder;
    if (windowManager) {
        const QString ready = folder.filePath(QStringLiteral("ready"));
        frames.setProcessEnvironment(environment);
        frames.setStandardOutputFile(QProcess::nullDevice());
        frames.setStandardErrorFile(QProcess::nullDevice());
        frames.start(manager,
                     {QStringLiteral("--startup"), QStringLiteral("touch '%1'").arg(ready)});
        clock.restart();
        // The wait of 50 ms paces the polling and returns early if the manager ends. Whether the
        // file exists decides the outcome, not why the loop stopped.
        while (folder.isValid() && !QFileInfo::exists(ready) && clock.elapsed() < 20000 &&
               frames.state() != QProcess::NotRunning)
            frames.waitForFinished(50);
        if (!QFileInfo::exists(ready)) {
            stop(frames);
            stop(server);
            return false;
        }
    }
    QProcess run;
    // Replaces a platform inherited from the outer run, such as offscreen, which would leave the
    // new display unused.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    const bool finished = run.waitForFinished(120000);
    // A crash or a run of over two minutes gives -1 while the function still returns true, so
    // callers must check both.
    exitCode = finished && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    if (!finished) run.kill();
    // The manager is a client of the display, so it ends before the server does.
    if (windowManager) stop(frames);
    stop(server);
    output = QString::fromLocal8Bit(run.readAll());
    return true;
}
