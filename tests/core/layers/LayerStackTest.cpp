/*
 * Checks the layer stack against independent models: composed views are compared byte for byte
 * with a stack blended pixel by pixel in the fixture, and fills with a plain neighbour search.
 * Test pixels and masks come from a random generator with a fixed seed. The active layer keeps its
 * pixels in memory while the others rest in temporary files, so the helpers load a resting layer,
 * use it and release it again. Those files lie in one folder shared by the stacks alive at the
 * same time; tests count them, and both fixtures require the folder to be empty at the end.
 */
#include "LayerStack.h"
#include "LayerTemp.h"
#include "LittleEndianBytes.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// Entry i is the grey of level i, so at 8 bits a pixel's value is also its brightness and 255 is
// white.
std::array<RGBQUAD, 256> GreyPalette() {
    std::array<RGBQUAD, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

// Lists the files of all stacks alive at the moment, not of one stack, so a test with two stacks
// must expect the sum of their layers.
QStringList LayerFiles() {
    return QDir(LayerTemp::Folder()).entryList(QDir::Files);
}

// Bytes per pixel of a picture row (0 for one bit).
int PixelBytes(const TMorvatBitmap& b) {
    // The integer division gives 0 at one bit, which is why callers work out one-bit rows
    // separately as (Width + 7) / 8.
    return b.BitsPerPixel / 8;
}

// Fills the bytes that carry pixels and leaves any row padding alone. A 23 pixel row is 23 bytes
// at 8 bits and 69 at 24.
void Scribble(TMorvatBitmap& b, std::mt19937& random) {
    for (int y = 0; y < b.Height; ++y) {
        uint8_t* row = b.ScanLine(y);
        const int bytes = b.BitsPerPixel == 1 ? (b.Width + 7) / 8 : b.Width * PixelBytes(b);
        for (int i = 0; i < bytes; ++i)
            row[i] = uint8_t(random());
    }
}

// Masks of whole pixels: transparent or opaque, so a reference can tell.
void ScribbleMask(TMorvatBitmap& m, std::mt19937& random) {
    for (int y = 0; y < m.Height; ++y)
        for (int x = 0; x < m.Width; ++x) {
            // About two pixels in three become transparent, so the lower layers of a deep stack
            // still show through in places.
            const bool clear = random() % 3 != 0;
            uint8_t* row = m.ScanLine(y);
            // A mask may have 8 bits or one bit per pixel. In the one-bit form the leftmost pixel
            // is the highest bit: x = 10 lies in byte 1 under 0x80 >> 2 = 0x20.
            if (m.BitsPerPixel == 8)
                row[x] = clear ? 255 : 0;
            else if (clear)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            else
                row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        }
}

// A mask pixel widened to a byte: all ones where the layer is transparent.
uint8_t MaskByte(const TMorvatBitmap& m, int x, int y) {
    // Widening a one-bit mask lets Reference use the same bitwise blend for both mask depths.
    const uint8_t* row = m.ScanLine(y);
    if (m.BitsPerPixel == 8) return row[x];
    return (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0x00;
}

// Compares sizes and depth first, since the row loop relies on both pictures having equally long
// rows. Padding after the pixel bytes is not compared.
bool SamePixels(const TMorvatBitmap& a, const TMorvatBitmap& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.BitsPerPixel != b.BitsPerPixel)
        return false;
    const int bytes = a.BitsPerPixel == 1 ? (a.Width + 7) / 8 : a.Width * PixelBytes(a);
    for (int y = 0; y < a.Height; ++y)
        if (memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) return false;
    return true;
}

// Copies of every layer's pixels, taken through the stack's own access.
struct Snapshot {
    // Both lists are indexed by layer. A layer without a mask gets an empty entry, so the indices
    // stay in step and a mask that appears or vanishes shows as a difference.
    std::vector<std::vector<uint8_t>> images, masks;
};

// Joins the rows from the top without padding, giving the layout Reference builds, so the two can
// be compared directly.
std::vector<uint8_t> Bytes(const TMorvatBitmap& b) {
    std::vector<uint8_t> out;
    const int bytes = b.BitsPerPixel == 1 ? (b.Width + 7) / 8 : b.Width * PixelBytes(b);
    for (int y = 0; y < b.Height; ++y)
        out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + bytes);
    return out;
}

// Copies the layers in stack order. GetLayerBitmap brings a resting layer's pixels into memory, so
// they have to be dropped again afterwards.
Snapshot Take(TLayerStack& stack) {
    Snapshot s;
    for (int i = 0; i < stack.Count(); ++i) {
        TMorvatBitmap* mask = nullptr;
        TMorvatBitmap* image = stack.GetLayerBitmap(i, &mask);
        s.images.push_back(Bytes(*image));
        s.masks.push_back(mask ? Bytes(*mask) : std::vector<uint8_t>{});
        // Only resting layers are freed: the active layer's bitmap is the one the stack shows, and
        // freeing it would lose the pixels being tested.
        if (i != stack.ActiveIndex) image->FreeBitmap(), mask ? mask->FreeBitmap() : void();
    }
    return s;
}

// Runs its tests once per bit depth given as the parameter. The palette and the generator are
// members, so each test starts with fresh ones.
class LayerStackTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override {
        // The stacks are locals of the test bodies and are already destroyed here, so a file still
        // in the folder was left behind by a stack. The message lists the names.
        EXPECT_TRUE(LayerFiles().isEmpty()) << LayerFiles().join(",").toStdString();
    }

    std::array<RGBQUAD, 256> palette = GreyPalette();
    // The fixed seed makes a failure repeatable. Adding or reordering calls that draw from the
    // generator changes the pixels of whatever is built later in that test.
    std::mt19937 random{7};

    int Bits() const { return GetParam(); }

    // A stack of count layers of random pixels and masks; layer 0 opaque.
    void Build(TLayerStack& stack, int count, int w = 23, int h = 17) {
        ASSERT_TRUE(stack.Create(w, h, Bits(), 0x00FFFFFF, palette.data()));
        Scribble(*stack.Shown, random);
        for (int i = 1; i < count; ++i) {
            // AddLayer makes the new layer the active one, so Shown and ActiveMask below belong to
            // it. After Build the last layer, count - 1, is active.
            ASSERT_TRUE(stack.AddLayer(QString("L%1").arg(i), w, h, Bits(), 0, palette.data()));
            Scribble(*stack.Shown, random);
            ScribbleMask(*stack.ActiveMask, random);
        }
    }

    // The stack composed by hand: every visible layer over the one below it.
    std::vector<uint8_t> Reference(TLayerStack& stack) {
        // Blends from layer 0 upwards, the order in which layers cover each other, and uses none
        // of the stack's cached composites. It reads the visibility flags as they stand at the
        // call.
        const int w = stack.Shown->Width, h = stack.Shown->Height;
        const int n = Bits() == 8 ? 1 : 3;
        // Under everything: white with nothing below the active layer, else
        // palette entry 1 or the background colour (white here).
        const uint8_t under = stack.ActiveIndex == 0 || Bits() == 24 ? 0xFF : 1;
        std::vector<uint8_t> c(size_t(w) * h * n, under);
        bool any = false;
        for (int i = 0; i < stack.Count(); ++i) {
            // The active layer's visibility is kept in the stack itself; the other layers carry
            // their own flag.
            const bool visible =
                i == stack.ActiveIndex ? stack.ActiveVisible : stack.Layers[i]->Visible;
            TMorvatBitmap* mask = nullptr;
            TMorvatBitmap* image = stack.GetLayerBitmap(i, &mask);
            if (visible) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int k = 0; k < n; ++k) {
                            // Index of one colour byte in the unpadded result: with w = 23 and n =
                            // 3, the byte k = 1 of pixel (2, 1) is (23 + 2) * 3 + 1 = 76.
                            uint8_t& p = c[(size_t(y) * w + x) * n + k];
                            const uint8_t v = image->ScanLine(y)[x * n + k];
                            // The lowest layer replaces what is under it, as does a layer without
                            // a mask, so both are copied whole.
                            if (i == 0 || !mask) {
                                p = v;
                            } else {
                                const uint8_t m = MaskByte(*mask, x, y);
                                // The mask byte selects bit by bit: 0xFF keeps what lies below and
                                // 0x00 takes the layer's value. This is exact because the masks
                                // hold just these two values.
                                p = uint8_t((p & m) | (~m & v));
                            }
                        }
                any = true;
            }
            // Closes the GetLayerBitmap call above for a resting layer. The active layer stays in
            // memory and is left out.
            if (i != stack.ActiveIndex) stack.SetLayerBitmap(i);
        }
        (void)any;
        return c;
    }
};

INSTANTIATE_TEST_SUITE_P(Depths, LayerStackTest, ::testing::Values(8, 24));

TEST_P(LayerStackTest, ANewStackHoldsOneMasklessBackgroundLayer) {
    TLayerStack stack;
    // No Create has been called yet: the stack has its one layer, with a file path, but no pixels.
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.Layers[0]->Name, "Background");
    EXPECT_EQ(stack.Layers[0]->HasMask, 0);
    EXPECT_EQ(stack.ActiveIndex, 0);
    EXPECT_FALSE(stack.Shown->HasPixels());
    EXPECT_TRUE(stack.IsBack());
    // Its file is made exclusively in the private folder, readable by the user alone.
    EXPECT_TRUE(stack.Layers[0]->TempPath.startsWith(LayerTemp::Folder() + "/TPL"));
    EXPECT_EQ(QFile(LayerTemp::Folder()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions{});
}

TEST_P(LayerStackTest, ComposedViewsMatchTheHandComposedStackOnBothPaths) {
    TLayerStack stack;
    Build(stack, 5);
    // Every active index, with one layer below and one above hidden.
    for (int active = 0; active < 5; ++active) {
        stack.SetIndex(active);
        // No layer has the index -1, so that round shows all five. The rounds with 1 and 3 also
        // meet the case where the hidden layer is the active one.
        for (int hidden : {-1, 1, 3}) {
            for (int i = 0; i < 5; ++i)
                stack.StartLayerVisibleChange(i, i != hidden);
            // The loop sets the flags layer by layer; this one call for the active layer ends the
            // change before anything is composed.
            stack.LayerVisibleChange(active, active != hidden);
            const std::vector<uint8_t> reference = Reference(stack);
            // Both ways of composing must give the same bytes as the reference, so neither can
            // drift from the other unnoticed.
            for (TComposePath path : {TComposePath::Software, TComposePath::Blit}) {
                auto c = stack.ComposeView(0, 0, stack.Shown->Width, stack.Shown->Height, path);
                ASSERT_TRUE(c);
                EXPECT_EQ(Bytes(*c), reference) << "active " << active << " hidden " << hidden;
            }
            // A part of the view is the same part of the whole.
            auto soft = stack.ComposeView(5, 3, 9, 8, TComposePath::Software);
            // The part starting at (5, 3) is checked path against path, which catches an origin
            // that only one of them applies.
            auto blit = stack.ComposeView(5, 3, 9, 8, TComposePath::Blit);
            EXPECT_TRUE(SamePixels(*soft, *blit));
        }
    }
}

TEST_P(LayerStackTest, AHiddenActiveLayerWithNothingBelowShowsWhite) {
    TLayerStack stack;
    Build(stack, 2);
    stack.SetIndex(0);
    stack.LayerVisibleChange(0, false);
    auto c = stack.Composition();
    ASSERT_TRUE(c);
    EXPECT_EQ(Bytes(*c), Reference(stack));
    // The mask of layer 1 tells where the hidden bottom layer would have shown. Only those pixels
    // must be white; elsewhere layer 1 covers them.
    TMorvatBitmap* mask = nullptr;
    stack.GetLayerBitmap(1, &mask);
    const int n = Bits() / 8;
    int white = 0;
    for (int y = 0; y < c->Height; ++y)
        for (int x = 0; x < c->Width; ++x)
            if (MaskByte(*mask, x, y) == 0xFF) {
                // White is 0xFF at both depths: three full colour bytes at 24 bits, and palette
                // entry 255 at 8 bits.
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(c->ScanLine(y)[x * n + k], 0xFF);
                ++white;
            }
    stack.SetLayerBitmap(1);
    // Without this, a mask with no transparent pixel would let the loop pass having checked
    // nothing.
    EXPECT_GT(white, 0);
}

TEST_P(LayerStackTest, AThreeLayerStreamReadsBackAsItWasWritten) {
    TLayerStack stack;
    Build(stack, 3);
    // Making the middle layer active and hiding the top one gives the stream an active index and a
    // visibility flag that differ from those of a freshly built stack.
    stack.SetIndex(1);
    stack.StartLayerVisibleChange(2, false);
    stack.LayerVisibleChange(2, false);
    const Snapshot before = Take(stack);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(stack.SaveToLayerFile(buffer));
    // Remembered before the second stack is made, so the test can show that a loaded layer gets a
    // file of its own rather than the source's.
    const QStringList oldFiles = LayerFiles();

    TLayerStack read;
    buffer.seek(0);
    // The version is handed in by the caller and decides how the names are decoded.
    ASSERT_TRUE(read.LoadFromLayerFile(buffer, 302, palette.data()));
    // The reader must stop exactly at the end of its data, neither short of it nor past it.
    EXPECT_EQ(buffer.pos(), buffer.size());
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.ActiveIndex, 1);
    EXPECT_EQ(read.Shown, read.Layers[1]->Image.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Layers[i]->Name, stack.Layers[i]->Name);
        EXPECT_EQ(read.Layers[i]->Visible, i == 2 ? 0 : 1);
        EXPECT_EQ(read.Layers[i]->HasMask, i == 0 ? 0 : 1);
        EXPECT_FALSE(oldFiles.contains(QFileInfo(read.Layers[i]->TempPath).fileName()));
    }
    const Snapshot after = Take(read);
    EXPECT_EQ(after.images, before.images);
    EXPECT_EQ(after.masks, before.masks);
    EXPECT_EQ(read.Shown->BitsPerPixel, Bits());
    // The non-active layers rest in their files, the composites are rebuilt.
    EXPECT_FALSE(read.Layers[0]->Image->HasPixels());
    // With layer 1 active there is a layer under it, so loading must have made the composite of
    // what lies below.
    ASSERT_TRUE(read.Below);
    EXPECT_TRUE(SamePixels(*read.Composition(), *stack.Composition()));
}

TEST_P(LayerStackTest, EveryCutOrCorruptStreamLeavesTheStackAsItWas) {
    TLayerStack source;
    Build(source, 3);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(source.SaveToLayerFile(buffer));
    const QByteArray whole = buffer.data();

    TLayerStack view;
    // The view differs from the source in layer count and size, 2 layers of 11 by 7 against 3 of
    // 23 by 17, so anything taken over from a failed load shows up.
    Build(view, 2, 11, 7);
    const Snapshot before = Take(view);
    // Run after each refused load. Besides the pixels it checks that Shown still points at the
    // active layer's own bitmap and that the failed load left no files.
    auto unchanged = [&] {
        ASSERT_EQ(view.Count(), 2);
        EXPECT_EQ(view.Shown, view.Layers[view.ActiveIndex]->Image.get());
        EXPECT_EQ(view.Shown->Width, 11);
        const Snapshot now = Take(view);
        EXPECT_EQ(now.images, before.images);
        EXPECT_EQ(now.masks, before.masks);
        EXPECT_EQ(LayerFiles().size(), 2 + 3); // the source's and the view's
    };
    // Tries the lengths 0 to 64 one by one, which covers the counts and the first layer's name and
    // flags, then steps by 97 to keep the number of loads small.
    for (int cut = 0; cut < whole.size(); cut += (cut < 64 ? 1 : 97)) {
        QByteArray bytes = whole.left(cut);
        QBuffer cutBuffer(&bytes);
        cutBuffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(view.LoadFromLayerFile(cutBuffer, 302, palette.data())) << cut;
        unchanged();
    }
    // Overwrites four bytes with the value, lowest byte first: 70000 is 0x00011170 and is stored
    // as 70 11 01 00.
    auto patched = [&](int offset, int32_t value) {
        QByteArray bytes = whole;
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // This comes to 34: the layer count is at 0, the active index at 4, the name's length at 8 and
    // the name itself at 12, ten characters of two bytes.
    const int firstPixels = 8 + 4 + 2 * 10 + 2; // counts, "Background", two flags
    // Each patch changes one number and leaves the rest intact. An active index of 3 is just out
    // of range for three layers, whose indices end at 2.
    for (QByteArray bytes :
         {patched(0, 0), patched(0, -1), patched(0, 0x7FFFFFFF), patched(4, 3), patched(4, -1),
          patched(8, -5), patched(8, 0x40000000), patched(firstPixels, 0),
          patched(firstPixels, 70000), patched(firstPixels + 4, 65535),
          patched(firstPixels + 9, 0x7FFFFFF0)}) {
        QBuffer corrupt(&bytes);
        corrupt.open(QIODevice::ReadOnly);
        EXPECT_FALSE(view.LoadFromLayerFile(corrupt, 302, palette.data()));
        unchanged();
    }
}

TEST_P(LayerStackTest, NamesBefore302AreSystemCodePageBytes) {
    TLayerStack stack;
    Build(stack, 1);
    stack.Layers[0]->Name = "ABCD";
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(stack.SaveToLayerFile(buffer));
    // The old form: the same record with the name as four single bytes.
    QByteArray old = buffer.data();
    // Only two bytes of the literal are used, so the eight name bytes become AB. The insert below
    // puts another AB in front, making the four single bytes ABAB.
    old.replace(12, 8, "AB\0\0", 2);
    old.insert(12, "AB");
    // The length must match the shortened name, or the reader would take the bytes after it for
    // part of the name.
    old[8] = 4;
    QBuffer oldBuffer(&old);
    oldBuffer.open(QIODevice::ReadOnly);
    TLayerStack read;
    ASSERT_TRUE(read.LoadFromLayerFile(oldBuffer, 301, palette.data()));
    EXPECT_EQ(read.Layers[0]->Name, "ABAB");
    // Read as the current form, the same bytes are two-byte units.
    buffer.seek(0);
    QByteArray current = buffer.data();
    QBuffer again(&current);
    again.open(QIODevice::ReadOnly);
    // Loads into the stack that already holds the older stream, so the name read now must also
    // replace ABAB.
    ASSERT_TRUE(read.LoadFromLayerFile(again, 302, palette.data()));
    EXPECT_EQ(read.Layers[0]->Name, "ABCD");
}

TEST_P(LayerStackTest, ARectangleWriteGivesLayersOfTheRectanglesSize) {
    TLayerStack stack;
    Build(stack, 2, 100, 80);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The rectangle's right and bottom edges are exclusive: 50 - 10 and 60 - 20 give layers of 40
    // by 40.
    ASSERT_TRUE(stack.SaveToLayerFile(buffer, TLayerRect{10, 20, 50, 60}));
    buffer.seek(0);
    TLayerStack read;
    ASSERT_TRUE(read.LoadFromLayerFile(buffer, 302, palette.data()));
    EXPECT_EQ(read.Shown->Width, 40);
    EXPECT_EQ(read.Shown->Height, 40);
    EXPECT_EQ(read.ActiveMask->Width, 40);
    // Row 0 of the result must be row 20 of the source from pixel 10 on. At 24 bits that is an
    // offset of 30 bytes and a length of 120.
    EXPECT_EQ(memcmp(read.Shown->ScanLine(0), stack.Shown->ScanLine(20) + 10 * (Bits() / 8),
                     40 * (Bits() / 8)),
              0);
}

TEST_P(LayerStackTest, AddingStopsAt99LayersAndNewLayersAreTransparent) {
    TLayerStack stack;
    Build(stack, 2, 4, 3);
    auto before = stack.Composition();
    // The new layers are given a fill colour other than 0, so one that was not wholly transparent
    // would change the composition compared below.
    while (stack.Count() < 98)
        ASSERT_TRUE(stack.AddLayer("x", 4, 3, Bits(), Bits() == 8 ? PaletteIndex(9) : 0x123456,
                                   palette.data()));
    EXPECT_TRUE(SamePixels(*stack.Composition(), *before));
    // This call makes the 99th layer and is the last to succeed; the next is refused and must
    // leave count, active index and files as they are.
    EXPECT_TRUE(stack.AddLayer("98", 4, 3, Bits(), 0, palette.data()));
    EXPECT_FALSE(stack.AddLayer("99", 4, 3, Bits(), 0, palette.data()));
    EXPECT_EQ(stack.Count(), 99);
    EXPECT_EQ(stack.ActiveIndex, 98);
    EXPECT_EQ(LayerFiles().size(), 99);
}

// Every road that adds a layer stops at 99 and tells the user, so that any
// stack the editing makes is one its own stream reads back.
TEST_P(LayerStackTest, NoRoadGrowsAStackPast99AndA99LayerStackReadsBack) {
    TLayerStack stack;
    // Starts two short of the limit, so that one insertion and one copy fill the stack exactly.
    Build(stack, 97, 4, 3);
    stack.SetIndex(40);
    ASSERT_TRUE(stack.InsertLayer("inserted", 4, 3, Bits(), 0, palette.data()));
    ASSERT_TRUE(stack.CopyLayer("copied"));
    ASSERT_EQ(stack.Count(), kMaxLayers);
    // Empties the record of messages before the refusals are counted.
    TestPrompter().Clear();
    const Snapshot full = Take(stack);

    // Every entry tries to add one layer to the full stack and returns what the stack answered, so
    // one loop can make the same checks for all three.
    const std::pair<const char*, std::function<bool()>> roads[] = {
        {"insert", [&] { return stack.InsertLayer("x", 4, 3, Bits(), 0, palette.data()); }},
        {"copy", [&] { return stack.CopyLayer("x"); }},
        {"add", [&] { return stack.AddLayer("x", 4, 3, Bits(), 0, palette.data()); }},
    };
    for (const auto& [road, addOne] : roads) {
        SCOPED_TRACE(road);
        // Taken before the attempt, so that exactly one new message is required for each refusal.
        const size_t told = TestPrompter().shown().size();
        EXPECT_FALSE(addOne());
        EXPECT_EQ(stack.Count(), kMaxLayers);
        EXPECT_EQ(int(LayerFiles().size()), kMaxLayers);
        ASSERT_EQ(TestPrompter().shown().size(), told + 1);
        EXPECT_EQ(TestPrompter().shown().back().type, mtWarning);
    }

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(stack.SaveToLayerFile(stream));
    stream.seek(0);
    TLayerStack read;
    ASSERT_TRUE(read.LoadFromLayerFile(stream, kLayerStreamUnicodeVersion, palette.data()));
    ASSERT_EQ(read.Count(), kMaxLayers);
    // The inserted layer took the active position 40 and moved the later ones up, while the copy
    // went to the top at 98. The stream must keep that order.
    EXPECT_EQ(read.Layers[40]->Name, QStringLiteral("inserted"));
    EXPECT_EQ(read.Layers[98]->Name, QStringLiteral("copied"));
    const Snapshot back = Take(read);
    EXPECT_EQ(back.images, full.images);
    EXPECT_EQ(back.masks, full.masks);
    TestPrompter().Clear();
}

// A stream may hold the 99 layers a stack can have; one that declares more
// is refused before any layer or layer file is made.
TEST_P(LayerStackTest, AStreamOfMoreThan99LayersIsRefusedBeforeAnythingIsMade) {
    TLayerStack source;
    Build(source, 1, 4, 3);
    QBuffer one;
    one.open(QIODevice::ReadWrite);
    ASSERT_TRUE(source.SaveToLayerFile(one));
    ASSERT_TRUE(source.AddLayer("x", 4, 3, Bits(), 0, palette.data()));
    QBuffer two;
    two.open(QIODevice::ReadWrite);
    ASSERT_TRUE(source.SaveToLayerFile(two));
    // Cuts the streams into single layer records. Skipping the 8 byte header leaves the first
    // record; skipping that too leaves the second, which can be repeated at will.
    const QByteArray first = one.data().mid(8), more = two.data().mid(8 + first.size());
    // Builds a stream of any length without making the layers: a header with the count and active
    // index 0, the first record, then count - 1 copies of the second.
    auto stream = [&](int32_t count) {
        struct Head : LittleEndianBytes<Head> {};
        QByteArray bytes = Head().i32(count).i32(0).b + first;
        for (int i = 1; i < count; ++i)
            bytes += more;
        return bytes;
    };
    TLayerStack view;
    Build(view, 2, 11, 7);
    const int files = int(LayerFiles().size());
    QByteArray tooMany = stream(100);
    QBuffer refused(&tooMany);
    refused.open(QIODevice::ReadOnly);
    EXPECT_FALSE(view.LoadFromLayerFile(refused, 302, palette.data()));
    // Only the two header numbers have been read, so the count alone led to the refusal and no
    // layer record was touched.
    EXPECT_EQ(refused.pos(), 8);
    EXPECT_EQ(view.Count(), 2);
    EXPECT_EQ(int(LayerFiles().size()), files);

    QByteArray most = stream(99);
    QBuffer taken(&most);
    taken.open(QIODevice::ReadOnly);
    ASSERT_TRUE(view.LoadFromLayerFile(taken, 302, palette.data()));
    EXPECT_EQ(view.Count(), 99);

    // The kept stream of two thousand layers (a version byte, then the stream).
    QByteArray kept = ReadTestFile(QUILBA_FIXTURES "/fuzz/layers/two-thousand-layers").mid(1);
    // An empty array would be refused as well, so a fixture that could not be read must fail here
    // instead of passing as a refusal.
    ASSERT_FALSE(kept.isEmpty());
    QBuffer hostile(&kept);
    hostile.open(QIODevice::ReadOnly);
    EXPECT_FALSE(view.LoadFromLayerFile(hostile, 302, palette.data()));
    EXPECT_EQ(view.Count(), 99);
}

TEST_P(LayerStackTest, DeletingAndExchangingMoveTheActiveLayer) {
    TLayerStack stack;
    Build(stack, 5, 6, 5);
    stack.SetIndex(4);
    // Deleting makes the layer below active: 4 gives 3, and further down 1 gives 0.
    stack.DeleteLayer();
    EXPECT_EQ(stack.ActiveIndex, 3);
    stack.SetIndex(1);
    stack.DeleteLayer();
    EXPECT_EQ(stack.ActiveIndex, 0);
    EXPECT_EQ(stack.Count(), 3);
    TMorvatBitmap* active = stack.Shown;
    // The active layer changes places with layer 2 and stays active, so the index follows it to 2
    // while Shown remains the same bitmap object.
    stack.ExchangeLayer(0, 2);
    EXPECT_EQ(stack.ActiveIndex, 2);
    EXPECT_EQ(stack.Shown, active);
    EXPECT_EQ(Bytes(*stack.Composition()), Reference(stack));
    // Deleting the first layer makes the one above it the first, opaque.
    stack.SetIndex(0);
    // The layer that moves down to index 0 had a random mask. Its mask must now be all zero, since
    // nothing lies below to show through.
    stack.DeleteLayer();
    EXPECT_EQ(stack.ActiveIndex, 0);
    for (uint8_t v : Bytes(*stack.ActiveMask))
        EXPECT_EQ(v, 0);
    stack.DeleteLayer();
    // Two layers were left before these two calls, so this one meets the last layer, and the count
    // stays at 1.
    stack.DeleteLayer();
    EXPECT_EQ(stack.Count(), 1);
}

TEST_P(LayerStackTest, MergingKeepsHiddenLayersAndTheLowestVisibleIndex) {
    TLayerStack stack;
    Build(stack, 6, 9, 7);
    stack.StartLayerVisibleChange(0, false);
    stack.StartLayerVisibleChange(1, false);
    stack.StartLayerVisibleChange(4, false);
    stack.SetIndex(3);
    stack.StartLayerVisibleChange(3, true);
    // Merging must not change what is seen, so the picture is kept from before and compared
    // afterwards.
    const std::vector<uint8_t> whole = Bytes(*stack.Composition());
    EXPECT_EQ(whole, Reference(stack));
    ASSERT_TRUE(stack.MergeVisibleLayer());
    ASSERT_EQ(stack.Count(), 4); // 0, 1, merged 2 (2+3+5), 4
    EXPECT_EQ(stack.ActiveIndex, 2);
    EXPECT_EQ(stack.Shown, stack.Layers[2]->Image.get());
    // Index 3 now holds the former layer 4, still hidden: layers 3 and 5 went into layer 2 and
    // their places closed up.
    EXPECT_EQ(stack.Layers[3]->Visible, 0);
    ASSERT_TRUE(stack.ActiveMask);
    EXPECT_EQ(Bytes(*stack.Composition()), whole);
    EXPECT_EQ(LayerFiles().size(), 4);
    // One visible layer: nothing to merge.
    ASSERT_TRUE(stack.MergeVisibleLayer());
    EXPECT_EQ(stack.Count(), 4);
}

TEST_P(LayerStackTest, FlatteningLeavesOneLayerAndDeactivationRoundTrips) {
    TLayerStack stack;
    Build(stack, 4, 9, 7);
    stack.SetIndex(2);
    const std::vector<uint8_t> shown = Bytes(*stack.Composition());
    int pictures = 0;
    // The callback runs once, while the layers can still be composed, and stores the picture that
    // stands in for them. Its result reports whether that picture could be made.
    ASSERT_TRUE(stack.Deactivate([&] {
        ++pictures;
        stack.Extra = stack.Composition();
        return stack.Extra != nullptr;
    }));
    EXPECT_EQ(pictures, 1);
    EXPECT_FALSE(stack.Shown->HasPixels());
    EXPECT_FALSE(stack.Below);
    ASSERT_TRUE(stack.Activate());
    EXPECT_EQ(stack.Shown, stack.Layers[2]->Image.get());
    EXPECT_EQ(Bytes(*stack.Composition()), shown);
    EXPECT_FALSE(stack.Extra);
    // Hidden layers are flattened too.
    stack.StartLayerVisibleChange(3, false);
    stack.LayerVisibleChange(3, false);
    for (int i = 0; i < 4; ++i)
        stack.StartLayerVisibleChange(i, true);
    stack.LayerVisibleChange(2, true);
    stack.StartLayerVisibleChange(1, false);
    stack.LayerVisibleChange(1, false);
    stack.StartLayerVisibleChange(1, true);
    // Reference reads just the flags, so showing layer 1 for this call is enough to get the
    // picture of all four layers. It is hidden again before flattening, which must include it all
    // the same.
    const std::vector<uint8_t> all = Reference(stack);
    stack.StartLayerVisibleChange(1, false);
    ASSERT_TRUE(stack.FlattenLayer());
    EXPECT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.ActiveIndex, 0);
    EXPECT_EQ(Bytes(*stack.Shown), all);
}

TEST_P(LayerStackTest, TheBackgroundImageFollowsTheStackWhileRequested) {
    TLayerStack stack;
    Build(stack, 2, 5, 4);
    EXPECT_FALSE(stack.IsBack());
    ASSERT_TRUE(stack.InitBackGround(1));
    ASSERT_TRUE(stack.Extra);
    // A change to the stack while the background picture is requested must leave a picture in
    // place; it goes only when the request ends.
    ASSERT_TRUE(stack.AddLayer("x", 5, 4, Bits(), 0, palette.data()));
    ASSERT_TRUE(stack.Extra);
    stack.ExitBackGround(1);
    EXPECT_FALSE(stack.Extra);
}

TEST_P(LayerStackTest, ResizingTheCanvasFillsNewMaskAreaTransparent) {
    TLayerStack stack;
    Build(stack, 3, 5, 4);
    stack.SetIndex(1);
    // At 24 bits the colour has red in its lowest byte, while a pixel stores blue, green, red, so
    // red is found in a pixel's third byte.
    stack.ResizeLayer(8, 6, Bits() == 8 ? PaletteIndex(7) : 0x0000FF);
    for (int i = 0; i < 3; ++i) {
        TMorvatBitmap* mask = nullptr;
        TMorvatBitmap* image = stack.GetLayerBitmap(i, &mask);
        EXPECT_EQ(image->Width, 8);
        // Looks at the last pixel of the new 8 by 6 area, (7, 5), which the old 5 by 4 picture did
        // not reach. At 24 bits its red byte is 7 * 3 + 2 = 23.
        EXPECT_EQ(image->ScanLine(5)[Bits() == 8 ? 7 : 23], Bits() == 8 ? 7 : 0xFF); // red
        if (mask) {
            EXPECT_EQ(MaskByte(*mask, 7, 5), 0xFF);
        }
        stack.SetLayerBitmap(i);
    } // The composites kept from before the resize are made anew at the new size.
    ASSERT_TRUE(stack.MakeBeforeBitmap());
    EXPECT_EQ(Bytes(*stack.Composition()), Reference(stack));
}

TEST_P(LayerStackTest, ABrokenLayerFileFreesTheCompositesAndKeepsTheStack) {
    TLayerStack stack;
    Build(stack, 3, 8, 6);
    stack.SetIndex(2);
    ASSERT_TRUE(stack.Below);
    QFile file(stack.Layers[1]->TempPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Half a file can still be opened but not read in full, so the failure comes in the middle of
    // loading the layer.
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();
    // The composite below layer 2 needs layer 1, so the broken file stops it. The old composite
    // must go too, or the view would show outdated pixels.
    EXPECT_FALSE(stack.MakeBeforeBitmap());
    EXPECT_FALSE(stack.Below);
    // The view shows the active layer alone, and the stream cannot be written.
    auto c = stack.Composition();
    ASSERT_TRUE(c);
    EXPECT_TRUE(SamePixels(*c, *stack.Shown));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The stream needs the pixels of all layers, the unreadable one included, so writing fails as
    // a whole.
    EXPECT_FALSE(stack.SaveToLayerFile(buffer));
    // A failed read leaves what the layer holds.
    TMorvatBitmap* mask = nullptr;
    EXPECT_FALSE(stack.Layers[1]->LoadFromTemp(palette.data()));
    EXPECT_FALSE(stack.GetLayerBitmap(1, &mask)->HasPixels());
}

// ---- fills

class LayerFillTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The stack is a member here and would outlive this method, so it is destroyed first to
        // remove its files. The reference stack must not be used after this.
        owned.reset();
        EXPECT_TRUE(LayerFiles().isEmpty());
    }

    // An 8-bit two-layer stack whose active layer holds the picture rows.
    void Picture(const std::vector<std::string>& rows) {
        // The first row sets the width, so all rows must be equally long and at least one must be
        // given.
        const int w = int(rows[0].size()), h = int(rows.size());
        ASSERT_TRUE(stack.Create(w, h, 8, 0, palette.data()));
        ASSERT_TRUE(stack.AddLayer("f", w, h, 8, PaletteIndex(0), palette.data()));
        // A # becomes 1, a wall, and other characters become 0, open. The paint value 2 differs
        // from both.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                stack.Shown->ScanLine(y)[x] = rows[y][x] == '#' ? 1 : 0;
    }

    // Four-way neighbours of the seed whose pixel is 0.
    std::set<std::pair<int, int>> ReferenceFill(int sx, int sy, TLayerRect limit) {
        // The seed goes in without a look at its own pixel, as the fill under test does. It must
        // be called before painting, because painted pixels are no longer 0.
        std::set<std::pair<int, int>> seen{{sx, sy}};
        std::vector<std::pair<int, int>> todo{{sx, sy}};
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                // Right and bottom are exclusive, so a limit of {0, 0, 9, 7} covers x from 0 to 8
                // and y from 0 to 6.
                if (nx < limit.Left || ny < limit.Top || nx >= limit.Right || ny >= limit.Bottom)
                    continue;
                // The set of seen pixels keeps the search from walking in circles, as nothing is
                // painted while it runs.
                if (stack.Shown->ScanLine(ny)[nx] != 0 || seen.count({nx, ny})) continue;
                seen.insert({nx, ny});
                todo.push_back({nx, ny});
            }
        }
        return seen;
    }

    std::set<std::pair<int, int>> Painted() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < stack.Shown->Height; ++y)
            for (int x = 0; x < stack.Shown->Width; ++x)
                if (stack.Shown->ScanLine(y)[x] == 2) out.insert({x, y});
        return out;
    }

    std::array<RGBQUAD, 256> palette = GreyPalette();
    // Declared ahead of the reference below, which is bound to the object it owns; members are
    // initialised in order of declaration.
    std::unique_ptr<TLayerStack> owned = std::make_unique<TLayerStack>();
    TLayerStack& stack = *owned;
    // Also checks that the fill passes a mask row, since the active layer made by Picture has a
    // mask.
    TFillTest test = [](uint8_t* row, uint8_t* maskRow, int32_t x) {
        EXPECT_NE(maskRow, nullptr);
        return row[x] == 0;
    };
    TFillPaint paint = [](uint8_t* row, int32_t x) { row[x] = 2; };
};

// Going four ways, the open cells form three regions: the square of 9 at the upper left, a winding
// area of 15 on the right, and the single cell (1, 5).
const std::vector<std::string> kBoxes = {
    "#########", //
    "#...#...#", //
    "#...#.#.#", //
    "#...##..#", //
    "#####...#", //
    "#.#.....#", //
    "#########",
};

TEST_F(LayerFillTest, FillsMatchTheReferenceFill) {
    struct Case {
        int x, y;
        TLayerRect limit;
        TLayerRect changed;
    };
    // The third case shows how a limit cuts a region: from (6, 4) six cells are reached, but (5,
    // 2) is not, although it is open and inside, because its only way in is through (5, 1).
    const TLayerRect whole{0, 0, 9, 7};
    for (const Case& c : {
             Case{1, 1, whole, {1, 1, 4, 4}},        // the closed 3 x 3 square
             Case{5, 1, whole, {1, 1, 8, 6}},        // through the corridor, not the gaps
             Case{6, 4, {5, 2, 8, 5}, {5, 2, 8, 5}}, // stopped by the limit
             Case{3, 5, whole, {1, 1, 8, 6}},        // the diagonal gap at (3,3)-(4,4) holds
         }) {
        Picture(kBoxes);
        // Worked out before FloodFill runs, because that changes the pixels the search reads.
        const auto expected = ReferenceFill(c.x, c.y, c.limit);
        TLayerRect changed;
        stack.FloodFill(c.x, c.y, test, paint, changed, &c.limit);
        EXPECT_EQ(Painted(), expected) << c.x << "," << c.y;
        // The square spans x and y from 1 to 3, so its changed rectangle must be exactly {1, 1, 4,
        // 4}. The other cases check it against the limit's edges.
        if (c.x == 1) {
            EXPECT_EQ(expected.size(), 9u);
            EXPECT_EQ(changed, c.changed);
        }
        EXPECT_GE(changed.Left, c.limit.Left);
        EXPECT_LE(changed.Right, c.limit.Right);
        EXPECT_LE(changed.Bottom, c.limit.Bottom);
    }
}

TEST_F(LayerFillTest, TheSeedIsPaintedUntestedAndOutsideSeedsPaintNothing) {
    Picture(kBoxes);
    TLayerRect changed;
    // The seed is a wall and is painted all the same, but its neighbours are tested and are walls
    // too, so the fill ends after one pixel.
    stack.FloodFill(0, 0, test, paint, changed, nullptr);
    EXPECT_EQ(Painted(), (std::set<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(changed, (TLayerRect{0, 0, 1, 1}));
    const TLayerRect limit{2, 2, 4, 4};
    // The seed lies outside the limit, so nothing is added. The picture was not reset, and the one
    // painted pixel is still that of the first fill.
    stack.FloodFill(1, 1, test, paint, changed, &limit);
    EXPECT_EQ(Painted().size(), 1u);
}

TEST_F(LayerFillTest, TheMaskFillMarksTheRegionAndLeavesTheImage) {
    Picture(kBoxes);
    const std::vector<uint8_t> before = Bytes(*stack.Shown);
    TMorvatBitmap visited;
    TLayerRect changed;
    int calls = 0;
    // Writes 2 into the row it is given, yet the image is required to be unchanged below, so that
    // row must not be the layer's own.
    TFillPaint count = [&](uint8_t* row, int32_t x) { ++calls, row[x] = 2; };
    // The second round passes the bitmap already marked by the first. Old marks must not stop the
    // fill, so it has to find all 15 pixels again.
    for (int round = 0; round < 2; ++round) {
        calls = 0;
        ASSERT_TRUE(stack.FloodFillMask(5, 1, test, &count, changed, &visited, nullptr));
        const auto expected = ReferenceFill(5, 1, {0, 0, 9, 7});
        std::set<std::pair<int, int>> marked;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                if (visited.ScanLine(y)[x >> 3] & (0x80 >> (x & 7))) marked.insert({x, y});
        EXPECT_EQ(marked, expected);
        // One call for each marked pixel shows that none is painted twice.
        EXPECT_EQ(calls, int(expected.size()));
    }
    EXPECT_EQ(Bytes(*stack.Shown), before);
    // Without a bitmap to mark the region in, the call must report failure.
    EXPECT_FALSE(stack.FloodFillMask(5, 1, test, &count, changed, nullptr, nullptr));
}

} // namespace
