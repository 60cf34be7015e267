#pragma once
// Pieces the views and the recolouring share.
#include "PlanInternal.h"

// Every pixel of a 16-bit canvas set to one RGB555 value.
void FillCanvas555(TMorvatBitmap* canvas, uint16_t value);
// A canvas the views can draw on: 16 bits per pixel with pixels.
bool CanvasUsable(const TMorvatBitmap* canvas);

// The RGB555 value of a cell that is not empty: a direct colour as it is,
// a yarn pixel by the colouring's table.
inline uint16_t CellColor555(const TCodeColors& colors, YarnMapCode c) {
    return IsDirectColorCode(c) ? uint16_t(c & 0x7FFF) : colors.Rgb555(c);
}

// Locks a map for the scope when it was not locked already, and unlocks
// only what it locked.
class TMapLock {
public:
    explicit TMapLock(TYarnMap* map) : map_(map), wasLocked_(map && map->Elements() != nullptr) {
        if (map_) map_->Lock();
    }
    ~TMapLock() {
        if (map_ && !wasLocked_) map_->Unlock();
    }
    TMapLock(const TMapLock&) = delete;
    TMapLock& operator=(const TMapLock&) = delete;
    explicit operator bool() const { return map_ && map_->Elements() != nullptr; }

private:
    TYarnMap* map_;
    bool wasLocked_;
};
