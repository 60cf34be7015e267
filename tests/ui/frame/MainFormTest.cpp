#include "CanvasInfo.h"
#include "Configuration.h"
#include "ErrorCode.h"
#include "Main.h"
#include "MainImage.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>

#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(MainForm, FrameTitleAndTables) {
    TestSandbox sandbox;
    WriteTestFile(sandbox.Install() + "/Bin/English.lqa",
                  "[Message]\nLength=30\n29=Read failed.\n");
    sandbox.LoadFolders();
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Quilba Design CAD System - Trelin (Professional)");
    EXPECT_EQ(MainForm, &form);
    ASSERT_NE(form.MdiArea(), nullptr);
    EXPECT_EQ(GetErrorMessage(0x40000104), "Read failed.");
}

void Prepare(QProcess& program, const TestSandbox& sandbox) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILBA_APPDATA", sandbox.AppData());
    env.insert("QUILBA_REGISTRY", sandbox.MachineRegistry());
    env.insert("QUILBA_TEMP", sandbox.Root() + "/Temp");
    env.insert("QUILBA_INSTANCE_DIR", sandbox.Root() + "/Instance");
    program.setProcessEnvironment(env);
}

QString ExceptionFolder(const TestSandbox& sandbox) {
    return sandbox.AppData() + "/Drevanic/Quilba11.0/Exception";
}

// A small design file written by a design window.
void MakeDesignFile(const QString& path) {
    TMainImageForm window;
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 24, 16);
    ASSERT_EQ(window.InitForm(info), 0u);
    ASSERT_EQ(window.SaveToFile(QFileInfo(path).path(), QFileInfo(path).fileName(), 1, 2), 0u);
}

// The bytes of a design file whose canvas record names no paper type.
QByteArray BadCanvasFile(const QString& good) {
    QByteArray bytes = ReadTestFile(good);
    if (bytes.size() > 4) bytes[4] = char(12);
    return bytes;
}

// Waits until a log record appears in the sandbox's exception folder.
bool LogAppears(const TestSandbox& sandbox, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (!QDir(ExceptionFolder(sandbox)).entryList({"*.log"}, QDir::Files).isEmpty())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The program itself starts under the offscreen platform and stays up until
// it is told to end.
TEST(ProgramStart, StartsAndStaysUp) {
    TestSandbox sandbox;
    QProcess program;
    Prepare(program, sandbox);
    program.start(QStringLiteral(QUILBA_TREE "/Bin/quilba-trelin"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_FALSE(program.waitForFinished(2500)) << "the program ended by itself";
    EXPECT_TRUE(QFileInfo(sandbox.AppData() + "/Drevanic/Quilba11.0/Trelin").isDir());
    // A start without a file makes its canvas without any failure.
    EXPECT_TRUE(QDir(ExceptionFolder(sandbox)).entryList({"*.log"}, QDir::Files).isEmpty());
    // The run keeps its files in a folder of its own, which goes when the
    // system tells the program to end (SIGTERM at logout): the program
    // ends the normal way.
    const QDir temp(sandbox.Root() + "/Temp");
    EXPECT_EQ(temp.entryList({"quilba-run-*"}, QDir::Dirs).size(), 1);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(temp.entryList({"quilba-run-*"}, QDir::Dirs).isEmpty());
}

} // namespace

namespace {

// A design named on the command line opens: a good one without a word, a
// damaged one with its failure logged.
TEST(ProgramStart, OpensTheDesignNamedOnTheCommandLine) {
    TestSandbox sandbox;
    const QString good = sandbox.Root() + "/good.trl";
    const QString bad = sandbox.Root() + "/bad.trl";
    MakeDesignFile(good);
    WriteTestFile(bad, BadCanvasFile(good));
    for (const auto& [path, logged] : {std::pair{good, false}, std::pair{bad, true}}) {
        QDir(ExceptionFolder(sandbox)).removeRecursively();
        QProcess program;
        Prepare(program, sandbox);
        program.start(QStringLiteral(QUILBA_TREE "/Bin/quilba-trelin"), {path});
        ASSERT_TRUE(program.waitForStarted(10000));
        // A record may take long in a slow (sanitizer) build; its absence
        // is judged after the usual time.
        EXPECT_EQ(LogAppears(sandbox, logged ? 15000 : 2500), logged) << path.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running);
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10000));
    }
}

// A second start hands its file to the running program and ends; the
// running program opens it (a damaged file shows by its log record). The
// second start may come from elsewhere (su, ssh, a launcher): without a
// run-time folder and with another temporary folder it finds the same one.
TEST(ProgramStart, SecondStartHandsItsFileOver) {
    struct Case {
        const char* what;
        bool secondHasRuntimeFolder;
    };
    for (const Case& c :
         {Case{"the same session", true}, Case{"without a run-time folder", false}}) {
        TestSandbox sandbox;
        const QString good = sandbox.Root() + "/good.trl";
        const QString bad = sandbox.Root() + "/handed.trl";
        MakeDesignFile(good);
        WriteTestFile(bad, BadCanvasFile(good));
        const QString runtime = sandbox.Root() + "/run";
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        QProcess first;
        Prepare(first, sandbox);
        QProcessEnvironment env = first.processEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(QUILBA_TREE "/Bin/quilba-trelin"), {});
        ASSERT_TRUE(first.waitForStarted(10000));
        QThread::msleep(1500); // the first program is listening by now
        QProcess second;
        if (!c.secondHasRuntimeFolder) {
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", sandbox.Root() + "/Temp");
        }
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(QUILBA_TREE "/Bin/quilba-trelin"), {bad});
        ASSERT_TRUE(second.waitForStarted(10000));
        EXPECT_TRUE(second.waitForFinished(10000)) << c.what << ": the second start stayed up";
        EXPECT_EQ(second.exitCode(), 0) << c.what;
        EXPECT_TRUE(LogAppears(sandbox, 5000))
            << c.what << ": the running program did not open the file";
        EXPECT_EQ(first.state(), QProcess::Running) << c.what;
        second.kill();
        second.waitForFinished(3000);
        first.terminate();
        EXPECT_TRUE(first.waitForFinished(10000));
    }
}

} // namespace
