#include "MainImageRecord.h"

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
