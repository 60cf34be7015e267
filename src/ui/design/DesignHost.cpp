/*
 * Keeps the run's one host pointer and plug-in set, and queues tool mode closes.
 */
#include "DesignHost.h"

#include "FramePlugIns.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
TDesignHost* g_host = nullptr;
}

TDesignHost* DesignHost() {
    return g_host;
}

void CloseToolModeLater(int mode) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [mode] {
            // Reads the host on delivery, since it may be cleared after queuing.
            if (g_host && g_host->ToolMode() == mode) g_host->CloseToolMode();
        },
        Qt::QueuedConnection);
}
void SetDesignHost(TDesignHost* host) {
    g_host = host;
}

TFramePlugIns& FramePlugIns() {
    // Built on first call, so static initialisation order doesn't matter.
    static TFramePlugIns plugIns;
    return plugIns;
}
