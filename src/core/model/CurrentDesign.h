#pragma once
// What the model needs of the current design window, without reaching the
// window: the design window installs a source while it is the current one
// (and before it opens its file), and removes it when it closes. Without a
// source there is no current design.
#include <cstdint>

class TPalette;

class TCurrentDesignSource {
public:
    virtual ~TCurrentDesignSource() = default;
    // The design's palette (256 entries); the older yarn forms take their
    // colours from it.
    virtual TPalette* DesignPalette() const = 0;
    // The design's canvas resolution in dots per inch.
    virtual uint16_t DesignResolution() const = 0;
    // Discards the woven result of the design's plan (the plan's
    // ClearWeaving), so that the design counts as not woven.
    virtual void ClearWeaving() = 0;
};

// Installs the source of the current design; null when none is open.
void SetCurrentDesignSource(TCurrentDesignSource* source);
TCurrentDesignSource* CurrentDesignSource();

// The current design's palette, or null when no design is open.
TPalette* CurrentDesignPalette();
// The current design's resolution, 0 when no design is open.
uint16_t CurrentDesignResolution();
// Asks the current design's plan to discard its woven result; nothing when
// no design is open.
void CurrentDesignClearWeaving();
