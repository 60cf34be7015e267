#pragma once
// What the scanner module (quilba-scan.so, over SANE) offers ScanSource.cpp.
#include "ScanSource.h"

class TScanSourceModule {
public:
    // Starts SANE; false when it does not answer.
    virtual bool Init() const = 0;
    virtual void Exit() const = 0;
    // The scanners SANE lists, in its order; false when it does not answer.
    virtual bool List(std::vector<TScanDevice>& found) const = 0;
    // One picture from the named device with the options set (see
    // TScanSession::Acquire); what went wrong goes to error.
    virtual int Acquire(const QString& device,
                        const std::vector<std::pair<QString, QString>>& options, QImage& picture,
                        QString& error) const = 0;

protected:
    ~TScanSourceModule() = default;
};

inline constexpr char kScanSourceModule[] = "quilba-scan.so";
// extern "C" void* QuilbaScanSource(), a TScanSourceModule*
inline constexpr char kScanSourceEntry[] = "QuilbaScanSource";
