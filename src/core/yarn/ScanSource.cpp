/*
 * Runs a scanner session through a module that is loaded on demand. Start initialises it once,
 * Devices and Available start the session themselves, and SelectSource stores the device name that
 * Acquire hands to the module. Messages from loading and scanning collect in LastError.
 */
#include "ScanSource.h"

#include "ProgramModule.h"
#include "ScanSourceModule.h"

namespace {

// SANE is loaded with the first scanner session; until then the program
// does without it.
const TScanSourceModule* Module(QString& error) {
    return ProgramModule<TScanSourceModule>(kScanSourceModule, kScanSourceEntry, error);
}

} // namespace

TScanSession::~TScanSession() {
    End();
}

bool TScanSession::Start() {
    if (started_) return true;
    const TScanSourceModule* module = Module(LastError);
    started_ = module && module->Init();
    return started_;
}

void TScanSession::End() {
    // Only a successful Start is undone, so End may be called repeatedly and again by the
    // destructor.
    if (!started_) return;
    if (const TScanSourceModule* module = Module(LastError)) module->Exit();
    started_ = false;
}

bool TScanSession::Available() {
    std::vector<TScanDevice> found;
    // Start has to come first: the module pointer is used only after it succeeded.
    return Start() && Module(LastError)->List(found) && !found.empty();
}

std::vector<TScanDevice> TScanSession::Devices() {
    std::vector<TScanDevice> found;
    if (Start()) Module(LastError)->List(found);
    return found;
}

int TScanSession::SelectSource(const QString& device) {
    const std::vector<TScanDevice> found = Devices();
    // An empty name matches the first scanner; without a match, Device keeps its earlier value.
    for (const TScanDevice& each : found)
        if (device.isEmpty() || device == each.Name) {
            Device = each.Name;
            return 1;
        }
    return -90;
}

int TScanSession::Acquire(QImage& picture) {
    LastError.clear();
    // With no source chosen yet the first scanner is taken; finding none gives 0 here, not -90.
    if (Device.isEmpty() && SelectSource() != 1) return 0;
    const TScanSourceModule* module = Module(LastError);
    return module ? module->Acquire(Device, Options, picture, LastError) : 0;
}
