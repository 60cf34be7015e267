#pragma once
// A private sandbox for every test program: the user's configuration, the
// temporary folder and both registry files live in a fresh temporary folder,
// so no test reads or writes the real ones.
#include "Prompter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();

    // The root of the sandbox; AppData, Temp and Install folders lie in it.
    QString Root() const;
    QString AppData() const;
    QString Install() const;
    QString MachineRegistry() const;
    // Writes a value into the machine registry file under the program's key.
    void SetRegistryValue(const QString& subkey, const QString& name, const QString& value);
    // Resolves the program's folders and settings inside the sandbox, as at start.
    void LoadFolders();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList previous_; // the overrides before this sandbox
    int previousOs_ = 0;
    std::vector<QString> previousSettings_; // the folder and setting globals before
};

// While it lives, TMPDIR is a folder of its own, removed with it: what this
// run, and the runs of this program it starts again (death tests, limited
// writes), which end without cleaning up, leave in temporary folders goes
// with it.
class RunTemporaryFolder {
public:
    RunTemporaryFolder();
    RunTemporaryFolder(const RunTemporaryFolder&) = delete;
    RunTemporaryFolder& operator=(const RunTemporaryFolder&) = delete;

private:
    QTemporaryDir dir_;
};

// Points the user's data and configuration folders (XDG_DATA_HOME,
// XDG_CONFIG_HOME) into a folder of this test program, for the whole run:
// what the program keeps per user stays there, apart from the real home
// and from test programs running beside this one.
void KeepUserFoldersIn(const QString& root);

// While it lives, HOME is an empty folder of its own, XDG_DATA_HOME is unset
// and the working folder is another empty folder, so that a test can see
// what the desktop trash writes and that nothing lands in the working folder.
class FreshHome {
public:
    FreshHome();
    ~FreshHome();
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    QString Home() const;
    QString Working() const;
    // What the working folder holds, hidden entries included.
    QStringList WorkingEntries() const;
    // The home becomes empty and read-only, so that no trash can be made in
    // it; for root, whom file modes do not stop, a file also stands where
    // the data folder would be made.
    void MakeReadOnly();

private:
    QTemporaryDir dir_;
    QByteArray home_, dataHome_;
    bool hadDataHome_ = false;
    QString working_;
};

// Writes a file with the given bytes, making its folder; fails the test when it cannot.
void WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);

// The scripted prompter installed for the whole test program.
ScriptedPrompter& TestPrompter();

// Runs write in a child process (a fork of this one) whose files may grow to
// at most limit bytes, SIGXFSZ ignored, so that a write past the limit fails
// as on a full disk while the test program's own output stays unlimited.
// A child that hangs is ended after half a minute.
enum class TChildWrite { Succeeded, Failed, Crashed };
TChildWrite WriteInLimitedChild(unsigned long long limit, const std::function<bool()>& write);

// The same for writers that work on threads (the toolkit's picture
// conversions, the image library), which a forked child has not: the
// running test is started again in a fresh run of this program, with the
// order in its environment. That run finds the order through
// LimitedRunOrder() and hands the writer it names to FinishLimitedRun,
// which limits its files as above, writes and ends the run.
TChildWrite WriteInLimitedRun(unsigned long long limit, const QStringList& order);
// The order of this run; empty unless the run was started for a write.
QStringList LimitedRunOrder();
[[noreturn]] void FinishLimitedRun(const std::function<bool()>& write);

// While it lives, no file of this process can grow beyond `bytes`: writes
// past that fail (for root too), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long saved_ = 0;
    void (*savedHandler_)(int) = nullptr;
};
