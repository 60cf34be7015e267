/*
 * Passes questions about the current design to the one installed source, which is never deleted
 * here and so must be removed before it is destroyed.
 */
#include "CurrentDesign.h"

namespace {
TCurrentDesignSource* g_source = nullptr;
} // namespace

void SetCurrentDesignSource(TCurrentDesignSource* source) {
    g_source = source;
}

TCurrentDesignSource* CurrentDesignSource() {
    return g_source;
}

TPalette* CurrentDesignPalette() {
    return g_source ? g_source->DesignPalette() : nullptr;
}

uint16_t CurrentDesignResolution() {
    return g_source ? g_source->DesignResolution() : 0;
}

void CurrentDesignClearWeaving() {
    if (g_source) g_source->ClearWeaving();
}
