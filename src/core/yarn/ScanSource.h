#pragma once
// Our scanner layer over SANE: one session for the run of the scan window,
// whether a scanner is there, choosing the source, and acquiring one
// picture. The rest of the program sees only this. SANE is loaded with the
// first session (ScanSourceModule.h); without it no scanner is there and
// LastError says why.
#include <QImage>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// A scanner as SANE lists it: the name to open it by and a line for people.
struct TScanDevice {
    QString Name;
    QString Description;
};

class TScanSession {
public:
    TScanSession() = default;
    ~TScanSession();
    TScanSession(const TScanSession&) = delete;
    TScanSession& operator=(const TScanSession&) = delete;

    // Starts the session once; true when SANE answered.
    bool Start();
    void End();
    // Whether any scanner is there.
    bool Available();
    // The scanners there, in SANE's order; none when SANE does not answer.
    std::vector<TScanDevice> Devices();
    // Chooses the source: the named device, or the first one found. 1 when
    // a source is chosen, -90 when there is none.
    int SelectSource(const QString& device = QString());
    // Acquires one picture from the chosen source into picture (RGB32).
    // 1 on success; 0 when cancelled or failed (the picture untouched).
    int Acquire(QImage& picture);

    // Option values set on the device before each scan (name, value), for
    // the sources that need them.
    std::vector<std::pair<QString, QString>> Options;
    QString Device;
    QString LastError;

private:
    bool started_ = false;
};
