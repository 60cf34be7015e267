/*
 * Checks how the facts for a design's log block are gathered from the view, canvas, palette and
 * work area. The first call leaves out the palette and work area and keeps the sub bitmap off, so
 * those facts stay unset. The second supplies all three. Without a view there are no facts at all.
 */
#include "DesignLogFacts.h"
#include "Palettes.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <gtest/gtest.h>

namespace {

TEST(DesignLogFacts, GatheredFromTheWindowsParts) {
    TPWeaveImage view;
    ASSERT_TRUE(view.Create(30, 20));
    CanvasInfo canvas;
    canvas.Width = 1323;
    canvas.Height = 1871;
    canvas.DPI = 160;
    std::optional<TDesignLogFacts> f = DesignLogFactsOf("a/b.trl", &view, canvas, nullptr, nullptr);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Caption, "a/b.trl");
    EXPECT_EQ(f->BitsPerPixel, 16);
    EXPECT_EQ(f->Width, 1323);
    EXPECT_EQ(f->Dpi, 160);
    EXPECT_FALSE(f->WorkArea);
    EXPECT_FALSE(f->SubBitmap);
    EXPECT_EQ(CurrentDesignBlock(*f).size(), 4); // no colour count, work area or sub bitmap

    TPWorkArea area(&view.Bitmap);
    area.SetRectRegion(view.Bitmap, {2, 3}, {5, 7});
    view.SetSubEnabled(true);
    ASSERT_TRUE(view.SubBitmap1->Create(80, 100, 24, nullptr));
    TPalette palette;
    f = DesignLogFactsOf("b.trl", &view, canvas, &palette, &area);
    ASSERT_TRUE(f && f->WorkArea && f->SubBitmap);
    const QRect stored = area.Bounds;
    EXPECT_EQ(f->WorkArea->Left, stored.left());
    // Right is exclusive: columns 2 to 5 make 4, and rows 3 to 7 make the 5 checked below.
    EXPECT_EQ(f->WorkArea->Right, stored.left() + 4);
    EXPECT_EQ(f->WorkArea->Bottom - f->WorkArea->Top, 5);
    EXPECT_EQ(f->SubBitmap->Width, 80);
    EXPECT_EQ(f->SubBitmap->Height, 100);
    EXPECT_FALSE(DesignLogFactsOf("c.trl", nullptr, canvas, nullptr, nullptr));
}

} // namespace
