#pragma once
// Small designs built in code for the plan tests: yarns of a few pixels,
// rows, a weave pattern and a design record that stands for the window.
#include "DesignBuilder.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Random.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace plantest {

using testdesign::Colour;
using testdesign::MakeYarn;
using testdesign::MarkReady;
using testdesign::Row;
using testdesign::SetPattern;
using testdesign::SetSlot;

inline constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
inline constexpr uint16_t kRed555 = 0x7C00, kBlue555 = 0x001F;

// A dyed yarn whose pixels are RGB555 words (bit 15 set for none).
inline std::unique_ptr<TYarnData> MakeDyedYarn(int width, int height, int core, double thickness,
                                               const std::vector<uint16_t>& words) {
    auto y = std::make_unique<TYarnData>();
    y->Dpi = 160;
    y->StripWidth = int16_t(width);
    y->StripHeight = int16_t(height);
    y->CoreThickness = int16_t(core);
    y->Thickness = thickness;
    y->Dyed = 1;
    y->Infor.PlyCount = 1;
    y->Infor.Colors = {Colour(1, 2, 3)};
    for (uint16_t w : words) {
        y->Pixels.push_back(uint8_t(w & 0xFF));
        y->Pixels.push_back(uint8_t(w >> 8));
    }
    y->BuildGradeColors();
    return y;
}

// A seersucker picture "silk.apt" of 5 x 3 grey pixels with a thumbnail,
// reproportion 1.5 and concentration 0.01, switched on in the plan.
inline void AddSeersucker(TPlan& plan) {
    RGBQUAD colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i].rgbBlue = colours[i].rgbGreen = colours[i].rgbRed = uint8_t(i);
    TMorvatBitmap picture, thumb;
    ASSERT_TRUE(picture.Create(5, 3, 8, colours));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.ScanLine(y)[x] = uint8_t(10 * y + x);
    ASSERT_TRUE(thumb.Create(80, 100, 8, colours));
    for (int y = 0; y < 100; ++y)
        thumb.ScanLine(y)[y % 80] = uint8_t(y);
    plan.option.seersucker = 1;
    plan.LoadSuckerImage(QStringLiteral("silk.apt"), &picture, &thumb, 1.5, 0.01);
}

// A design window record with a canvas of the size, a white background and
// the given plan; current while it lives.
class TestWindow : public TMainImageRecord {
public:
    TestWindow(int width, int height) {
        canvas.SetBottomUp(true);
        EXPECT_TRUE(canvas.Create(width, height, 16, nullptr));
        canvasBitmap = &canvas;
        canvasInfo.Width = width;
        canvasInfo.Height = height;
        palette = std::make_unique<TPalette>();
        palette->SetNormal(1, 255, 255, 255);
        plan = std::make_unique<TPlan>();
        SetMainImageForm(this);
    }
    void RefreshColorViews() override { ++refreshes; }

    TMorvatBitmap canvas;
    int refreshes = 0;
};

// The plain-weave design of the end-to-end tests: warp slot 0 red, weft
// slot 1 blue, both yarns 4 pixels thick on a picture 8 long, two threads
// at 40 per inch, plain weave.
inline void MakePlainDesign(TPlan& plan) {
    SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
    SetSlot(plan, 1, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)}));
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 2, 40)};
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 2, 40)};
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    MarkReady(plan);
}

// Stored row of a bottom-up picture for row y from the top.
inline const uint16_t* TopRow(const TMorvatBitmap& bitmap, int y) {
    return reinterpret_cast<const uint16_t*>(bitmap.ScanLine(bitmap.Height - 1 - y));
}

// The stored rows, last first: the rows from the top of a bottom-up picture.
inline std::vector<uint16_t> Pixels(const TMorvatBitmap& bitmap) {
    std::vector<uint16_t> out;
    for (int y = 0; y < bitmap.Height; ++y) {
        const uint16_t* row = TopRow(bitmap, y);
        out.insert(out.end(), row, row + bitmap.Width);
    }
    return out;
}

inline uint16_t At(const TMorvatBitmap& bitmap, int x, int y) {
    return TopRow(bitmap, y)[x];
}

inline void Fill(TMorvatBitmap& bitmap, uint16_t value) {
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x)
            const_cast<uint16_t*>(TopRow(bitmap, y))[x] = value;
}

// A map of the size whose cell (x, y) is value(x, y).
template <typename F> std::unique_ptr<TYarnMap> Map(int width, int height, F value) {
    auto map = std::make_unique<TYarnMap>();
    EXPECT_TRUE(map->Allocate(width, height));
    uint16_t* cells = map->Lock();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cells[y * width + x] = uint16_t(value(x, y));
    map->Unlock();
    return map;
}

inline std::vector<uint16_t> Cells(TYarnMap& map) {
    const bool locked = map.Elements() != nullptr;
    const uint16_t* p = map.Lock();
    std::vector<uint16_t> out(p, p + int64_t(map.Width()) * map.Height());
    if (!locked) map.Unlock();
    return out;
}

// The program's generator written out again, to predict its draws.
class ReferenceRandom {
public:
    explicit ReferenceRandom(uint32_t state) : state_(state) {}
    int Next() {
        state_ = state_ * 22695477u + 1u;
        return int((state_ >> 16) & 0x7FFF);
    }
    int operator()(int m) { return Next() % m; }

private:
    uint32_t state_;
};

} // namespace plantest
