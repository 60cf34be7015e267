#pragma once
// What the page tests share: pictures painted with known pixels, a design
// window's record with its body and strips, and a small woven plain weave.
#include "DesignBuilder.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Palettes.h"
#include "Plan.h"

#include <gtest/gtest.h>
#include <memory>

namespace pagetest {

using testdesign::Colour;
using testdesign::MakeYarn;
using testdesign::MarkReady;
using testdesign::Row;
using testdesign::SetPattern;
using testdesign::SetSlot;

// A 16-bit picture whose pixel (x, y from the top) is value(x, y).
template <typename F>
void Paint(TMorvatBitmap& b, int w, int h, bool bottomUp, F value) {
    b.SetBottomUp(bottomUp);
    ASSERT_TRUE(b.Create(w, h, 16, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            PictureRow(b, y)[x] = uint16_t(value(x, y));
}

inline uint16_t At(const TMorvatBitmap& b, int x, int y) {
    return PictureRow(b, y)[x];
}

// A design window's record with its three pictures, current while it lives.
class PageWindow : public TMainImageRecord {
public:
    PageWindow(int width, int height) {
        // Body pixels carry their column and row in 7 bits each; the strips
        // are told apart by the top bit.
        Paint(body, width, height, true, [](int x, int y) { return (x & 0x7F) | ((y & 0x7F) << 7); });
        Paint(warp, width, 32, true, [](int x, int y) { return 0x4000 | (x & 0x7F) | ((y & 0x1F) << 7); });
        Paint(weft, 32, height, true, [](int x, int y) { return 0x6000 | (x & 0x1F) | ((y & 0x3F) << 7); });
        canvasBitmap = &body;
        warpBarBitmap = &warp;
        weftBarBitmap = &weft;
        canvasInfo.Width = width;
        canvasInfo.Height = height;
        palette = std::make_unique<TPalette>();
        palette->SetNormal(1, 255, 255, 255);
        plan = std::make_unique<TPlan>();
        designFileName = QStringLiteral("Page.trl");
        SetMainImageForm(this);
    }
    ~PageWindow() override { SetMainImageForm(nullptr); }
    TMorvatBitmap body, warp, weft;
};

// A woven plain weave whose repeat the body shows.
inline void WeavePlain(PageWindow& window, TPlan& plan) {
    SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
    SetSlot(plan, 1, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)}));
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40), Row(9, 3, 40)};
    plan.yarnArrange->Rows[1] = {Row(9, 2, 40), Row(1, 1, 40)};
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    MarkReady(plan);
    ASSERT_TRUE(plan.MakeWeaving(&window.body, 0xFFFFFF, 2, 160));
    plan.DrawFront(&window.body, 160);
}

} // namespace pagetest
