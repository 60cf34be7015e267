/*
 * Keeps one window's design state and answers questions about it from whichever source is present:
 * the bitmap before the canvas record, the palette before plain white. SetMainImageForm moves the
 * global pointer and the core's design source together, and the destructor withdraws both.
 * Snapping takes its far edges from CanvasSize, then treats each axis on its own.
 */
#include "MainImageRecord.h"

#include <algorithm>
#include <cstdlib>

#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "WorkArea.h"

TMainImageRecord* MainImageForm = nullptr;
int32_t MainImageCount = 0;

int32_t TMainImageRecord::crossLineX = 0;
int32_t TMainImageRecord::crossLineY = 0;
uint8_t TMainImageRecord::marksVisibleWhenRulerHidden = 0;

TMainImageRecord::TMainImageRecord() : windowIndex(MainImageCount++) {}

TMainImageRecord::~TMainImageRecord() {
    // A record going away is no longer anybody's current design.
    if (MainImageForm == this)
        SetMainImageForm(nullptr);
    else if (CurrentDesignSource() == this)
        SetCurrentDesignSource(nullptr);
}

TPalette* TMainImageRecord::DesignPalette() const {
    return palette.get();
}

uint16_t TMainImageRecord::DesignResolution() const {
    return canvasInfo.DPI;
}

void TMainImageRecord::ClearWeaving() {
    if (plan) plan->ClearWeaving();
}

bool TMainImageRecord::CanvasSize(int32_t& width, int32_t& height) const {
    if (canvasBitmap && canvasBitmap->HasPixels()) {
        width = canvasBitmap->Width;
        height = canvasBitmap->Height;
        return true;
    }
    // Reached when no bitmap with pixels is attached. If this fails too, width and height keep the
    // caller's values.
    if (canvasInfo.Width > 0 && canvasInfo.Height > 0) {
        width = canvasInfo.Width;
        height = canvasInfo.Height;
        return true;
    }
    return false;
}

uint32_t TMainImageRecord::BackgroundColor() const {
    return palette ? palette->GetColorData(1)->GetColorValue() : 0x00FFFFFFu;
}

void SetMainImageForm(TMainImageRecord* form) {
    MainImageForm = form;
    SetCurrentDesignSource(form);
}

namespace {
// Starting best at 10 with a strict comparison rejects candidates 10 or more away and lets the
// first of equals win: 57 between marks 50 and 64 gives 50.
int32_t SnapAxis(int32_t value, const int32_t* marks, int32_t count, int32_t last) {
    int32_t best = 10, result = value;
    const auto take = [&](int32_t candidate) {
        // Widened to 64 bits so the subtraction cannot overflow.
        const int64_t distance = std::abs(int64_t(candidate) - value);
        if (distance < best) {
            best = int32_t(distance);
            result = candidate;
        }
    };
    for (int32_t i = 0; i < count; ++i) take(marks[i]);
    take(0);
    take(last);
    return result;
}
} // namespace

QPoint TMainImageRecord::SnapToMarks(int32_t x, int32_t y) const {
    int32_t width = 0, height = 0;
    CanvasSize(width, height);
    // Clamped because the counts are plain fields, while the arrays hold kMaxIndexMarks entries.
    const int32_t horz = std::clamp(horzIndexCount, 0, kMaxIndexMarks);
    const int32_t vert = std::clamp(vertIndexCount, 0, kMaxIndexMarks);
    // Vertical marks hold x positions, so they go with the width.
    return QPoint(SnapAxis(x, vertIndexMarks.data(), vert, width - 1),
                  SnapAxis(y, horzIndexMarks.data(), horz, height - 1));
}
