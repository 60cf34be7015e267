#pragma once
// What the design window benchmarks share: a frame whose design area shows
// the windows, with the program's folders in a private place.
#include "Configuration.h"
#include "DesignHost.h"

#include <QMdiArea>
#include <QString>
#include <QTemporaryDir>

class BenchHost : public TDesignHost {
public:
    QMdiArea area;
    QMdiArea* DesignArea() override { return &area; }
};

// The program's folders in a private place, so that nothing the windows
// keep reaches the user's own settings.
struct BenchFrame {
    BenchFrame() {
        for (QString* folder :
             {&ConfigDir, &ModuleConfigDir, &BinDir, &ModuleBinDir, &ColorDir, &TempDir})
            *folder = dir.path();
        SetDesignHost(&host);
        host.area.resize(1600, 1000);
        host.area.show();
    }
    ~BenchFrame() { SetDesignHost(nullptr); }
    BenchFrame(const BenchFrame&) = delete;
    BenchFrame& operator=(const BenchFrame&) = delete;

    QTemporaryDir dir;
    BenchHost host;
};
