#pragma once
// Where the system keeps things on this machine: the user's application-data
// folder, the temporary folder, the registry stand-in files and the folder the
// program was installed into. Every one can be pointed elsewhere, by an
// environment variable or by a call (tests do this), before the program's
// folders are resolved.
#include <QString>

namespace SystemFolders {

enum class Kind {
    AppData,         // QUILBA_APPDATA, else $XDG_CONFIG_HOME, else ~/.config
    Temp,            // QUILBA_TEMP, else the system's temporary folder
    MachineRegistry, // QUILBA_REGISTRY, else /etc/Drevanic/Quilba<version>.ini
    UserRegistry,    // QUILBA_USER_REGISTRY, else <AppData>/Drevanic/Registry.ini
    InstallFallback, // QUILBA_INSTALL_DIR, else the tree the program runs from
    // Where the running program keeps its lock and the socket a later start
    // hands its file to: QUILBA_INSTANCE_DIR, else /tmp/quilba-<user id>.
    // The same for every start of this user, however it was started (the
    // run-time and temporary folders differ between a desktop, su and ssh).
    Instance,
};

// The folder or file of a kind, without a trailing separator.
QString Path(Kind kind);
// Points a kind elsewhere for the rest of the run; an empty path undoes it.
void SetOverride(Kind kind, const QString& path);
void ClearOverrides();
// The override of a kind, empty when none.
QString OverrideOf(Kind kind);
int OsMajorVersionOverride();

// The major version the operating system reports (the kernel's on Linux);
// tests may set it.
int OsMajorVersion();
void SetOsMajorVersionOverride(int major); // 0 undoes it

// A private folder of this run inside the temporary folder temp, for the
// files the program keeps while it runs (undo snapshots, layer files);
// empty when none can be made. Its name carries the process id.
QString MakeRunTempFolder(const QString& temp);
// Removes from temp the run folders of this user whose process is gone: what
// a run left behind when it ended without cleaning up. Returns how many.
int RemoveStaleRunTempFolders(const QString& temp);

} // namespace SystemFolders
