#include "DesignHost.h"

#include "FramePlugIns.h"

namespace {
TDesignHost* g_host = nullptr;
}

TDesignHost* DesignHost() {
    return g_host;
}
void SetDesignHost(TDesignHost* host) {
    g_host = host;
}

TFramePlugIns& FramePlugIns() {
    static TFramePlugIns plugIns;
    return plugIns;
}
