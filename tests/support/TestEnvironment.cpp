/*
 * Redirects what a test could touch outside itself (folders, registry files, environment
 * variables, setting globals) into temporary folders, and runs file writes under a size limit to
 * imitate a full disk. The sandbox, home and size limit objects save the former state when made
 * and put it back when destroyed, so nested ones must end in reverse order. Limited writes happen
 * in a fork or in a fresh run of the same test; both end in WriteLimited, whose exit code carries
 * the result to the parent.
 */
#include "TestEnvironment.h"

#include "Configuration.h"
#include "IniFile.h"
#include "SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using SystemFolders::Kind;
// The constructor saves the overrides in this order and the destructor restores them by index.
const Kind kKinds[] = {Kind::AppData,         Kind::Temp,
                       Kind::MachineRegistry, Kind::UserRegistry,
                       Kind::InstallFallback, Kind::Instance};
// Values are saved and restored by position in this list. A setting global missing from it would
// carry its value from one test into the next.
std::vector<QString*> SettingGlobals() {
    return {&VersionText,   &RegistryKeyText, &InstallDir,   &AppDataDir,   &TempDir,
            &ConfigDir,     &ModuleConfigDir, &BinDir,       &ModuleBinDir, &ColorDir,
            &TextureDir,    &YarnDir,         &SuckerDir,    &LanguageName, &DefaultFontName,
            &PaperSizeName, &UnitsName,       &ModuleOpenDir};
}
} // namespace

// All former values are read before the first override is set. Only the AppData, Temp and Install
// folders are made here; the Instance folder and the registry files are merely named.
TestSandbox::TestSandbox() : dir_(std::make_unique<QTemporaryDir>()) {
    for (Kind k : kKinds)
        previous_ << SystemFolders::OverrideOf(k);
    previousOs_ = SystemFolders::OsMajorVersionOverride();
    for (QString* g : SettingGlobals())
        previousSettings_.push_back(*g);
    QDir().mkpath(AppData());
    QDir().mkpath(Root() + QStringLiteral("/Temp"));
    QDir().mkpath(Install());
    SystemFolders::SetOverride(Kind::AppData, AppData());
    SystemFolders::SetOverride(Kind::Temp, Root() + QStringLiteral("/Temp"));
    SystemFolders::SetOverride(Kind::MachineRegistry, MachineRegistry());
    SystemFolders::SetOverride(Kind::UserRegistry, Root() + QStringLiteral("/UserRegistry.ini"));
    SystemFolders::SetOverride(Kind::InstallFallback, Install());
    SystemFolders::SetOverride(Kind::Instance, Root() + QStringLiteral("/Instance"));
    ResetConfiguration();
}

// The body runs before dir_ is destroyed, so the overrides stop naming the sandbox before its
// folder is removed.
TestSandbox::~TestSandbox() {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        SystemFolders::SetOverride(kKinds[i], previous_[qsizetype(i)]);
    SystemFolders::SetOsMajorVersionOverride(previousOs_);
    const std::vector<QString*> globals = SettingGlobals();
    for (size_t i = 0; i < globals.size(); ++i)
        *globals[i] = previousSettings_[i];
}

QString TestSandbox::Root() const {
    return dir_->path();
}
QString TestSandbox::AppData() const {
    return Root() + QStringLiteral("/AppData");
}
QString TestSandbox::Install() const {
    return Root() + QStringLiteral("/Install");
}
QString TestSandbox::MachineRegistry() const {
    return Root() + QStringLiteral("/MachineRegistry.ini");
}

// The subkey ends up in the section name, after the program's key. A failed assertion leaves only
// this function; the calling test goes on unless it checks.
void TestSandbox::SetRegistryValue(const QString& subkey, const QString& name,
                                   const QString& value) {
    TIniFile ini(MachineRegistry());
    ini.WriteString(QStringLiteral("Software\\Drevanic\\Quilba\\11.0\\") + subkey, name, value);
    ASSERT_TRUE(ini.UpdateFile());
}

void TestSandbox::LoadFolders() {
    InitInstallPaths();
    LoadConfiguration();
}

RunTemporaryFolder::RunTemporaryFolder() {
    // dir_ already exists by now, so it lies in the former temporary folder itself. Processes
    // started later inherit the variable.
    if (dir_.isValid()) qputenv("TMPDIR", QFile::encodeName(dir_.path()));
}

void KeepUserFoldersIn(const QString& root) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        // The variable's name doubles as the folder's name: root "/tmp/a" gives
        // "/tmp/a/XDG_DATA_HOME".
        const QString folder = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}

// The initializers read the old state before the body changes it. With XDG_DATA_HOME unset, the
// data folder falls back to .local/share under the new HOME.
FreshHome::FreshHome()
    : home_(qgetenv("HOME")), dataHome_(qgetenv("XDG_DATA_HOME")),
      hadDataHome_(qEnvironmentVariableIsSet("XDG_DATA_HOME")), working_(QDir::currentPath()) {
    QDir().mkpath(Home());
    QDir().mkpath(Working());
    qputenv("HOME", QFile::encodeName(Home()));
    qunsetenv("XDG_DATA_HOME");
    QDir::setCurrent(Working());
}

FreshHome::~FreshHome() {
    // Leaves the temporary folder before dir_ removes it, so the process never stands in a deleted
    // folder.
    QDir::setCurrent(working_);
    qputenv("HOME", home_);
    // An unset variable and an empty one both read as empty bytes, so the flag decides which to
    // bring back.
    if (hadDataHome_)
        qputenv("XDG_DATA_HOME", dataHome_);
    else
        qunsetenv("XDG_DATA_HOME");
    // The folder can be removed again.
    QFile::setPermissions(Home(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString FreshHome::Home() const {
    return dir_.path() + QStringLiteral("/home");
}
QString FreshHome::Working() const {
    return dir_.path() + QStringLiteral("/working");
}

QStringList FreshHome::WorkingEntries() const {
    return QDir(Working()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void FreshHome::MakeReadOnly() {
    // Both steps on .local must come before the mode change, after which an ordinary user can
    // neither remove nor create entries in the home.
    QDir(Home() + QStringLiteral("/.local")).removeRecursively();
    if (::geteuid() == 0) WriteTestFile(Home() + QStringLiteral("/.local"), "not a folder");
    QFile::setPermissions(Home(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

// An existing file is emptied first. The assertions end only this function, not the calling test.
void WriteTestFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives empty bytes, just as an empty file does.
QByteArray ReadTestFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Made on the first call and shared from then on, so its state outlasts a single test.
ScriptedPrompter& TestPrompter() {
    static ScriptedPrompter prompter;
    return prompter;
}

namespace {

// WriteInLimitedRun sets both variables for the run it starts; LimitedRunOrder and
// FinishLimitedRun read them there.
const char kRunOrder[] = "QUILBA_LIMITED_RUN_ORDER";
const char kRunLimit[] = "QUILBA_LIMITED_RUN_LIMIT";
// Separates the parts of an order: no path or name holds it.
const QChar kOrderSeparator(0x1F);

// Exit codes of a limited write, apart from anything a test program's own
// end gives (a fresh run that never reached its writer ends with 0).
constexpr int kWriteSucceeded = 10;
constexpr int kWriteFailed = 11;

// Limits this process's files, writes and ends the process with the
// write's exit code (another code when the limit cannot be set).
[[noreturn]] void WriteLimited(unsigned long long limit, const std::function<bool()>& write) {
    // SIGALRM ends a hanging process by signal, which the parent reports as Crashed.
    alarm(30);
    // By default this signal kills the process at the limit; ignored, it lets the write fail with
    // an error that the writer can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = rlim_t(limit);
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
    // _exit skips exit handlers and static destructors, which in a fork would repeat the parent's
    // cleanup.
    _exit(write() ? kWriteSucceeded : kWriteFailed);
}

// 10 and 11 are the writer's own answers. Anything else is Crashed: 3 when the limit could not be
// set, or 0 from a run that never reached its writer.
TChildWrite ChildWriteOfExitCode(int code) {
    switch (code) {
    case kWriteSucceeded:
        return TChildWrite::Succeeded;
    case kWriteFailed:
        return TChildWrite::Failed;
    default:
        return TChildWrite::Crashed;
    }
}

} // namespace

TChildWrite WriteInLimitedChild(unsigned long long limit, const std::function<bool()>& write) {
    // A fork copies unflushed text, which could then be printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return TChildWrite::Crashed;
    // WriteLimited does not return, so only the parent goes on from here.
    if (child == 0) WriteLimited(limit, write);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return TChildWrite::Crashed;
    return ChildWriteOfExitCode(WEXITSTATUS(status));
}

TChildWrite WriteInLimitedRun(unsigned long long limit, const QStringList& order) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no name to filter by.
    if (!test) return TChildWrite::Crashed;
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRunOrder), order.join(kOrderSeparator));
    environment.insert(QString::fromLatin1(kRunLimit), QString::number(limit));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // This path names the running executable whatever the working folder is. Suite "Save" and test
    // "Full" give --gtest_filter=Save.Full.
    run.start(
        QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    // Longer than the 30-second alarm, so a hanging write usually ends by its signal first and the
    // run's output can still be reported below.
    if (!run.waitForFinished(60000)) {
        run.kill();
        run.waitForFinished();
        return TChildWrite::Crashed;
    }
    const TChildWrite result = run.exitStatus() == QProcess::NormalExit
                                   ? ChildWriteOfExitCode(run.exitCode())
                                   : TChildWrite::Crashed;
    if (result == TChildWrite::Crashed) ADD_FAILURE() << run.readAll().toStdString();
    return result;
}

QStringList LimitedRunOrder() {
    const QString order = qEnvironmentVariable(kRunOrder);
    // An order whose only part is empty also reads as no order.
    return order.isEmpty() ? QStringList() : order.split(kOrderSeparator);
}

void FinishLimitedRun(const std::function<bool()>& write) {
    // _exit would drop text still buffered by this run.
    std::fflush(stdout);
    std::fflush(stderr);
    // A missing or unreadable limit converts to 0, under which no file can grow.
    WriteLimited(qEnvironmentVariable(kRunLimit).toULongLong(), write);
}

// Only the soft limit is lowered, so the destructor may raise it again without privileges. It
// holds for the whole process, including output redirected to a file.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_ = limit.rlim_cur;
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_;
    // The limit is lifted before the signal handler returns, so no write in between can meet the
    // limit with the default, deadly action.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, savedHandler_);
}
