/*
 * Keeps a picture as a stack of layers, one of them active. Shown and ActiveMask point into the
 * active layer; the others normally rest in temporary files and are read in when needed.
 * MakeBeforeBitmap blends the layers under the active one into Below and those over it into Above
 * with AboveMask, so ComposeView needs only these and the active layer. After a change of order or
 * active layer the pointers must be right first, then the composites are rebuilt, and Extra, which
 * starts from Below, comes last.
 */
#include "LayerStack.h"

#include "BinaryStream.h"
#include "Compress.h"
#include "LayerTemp.h"
#include "Prompter.h"
#include "StringTable.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kPreviewSize = 500;
// Message text: the stack holds as many layers as it may.
constexpr int kTooManyLayersText = 108;
// A picture read from a file is at most 65535 pixels a side and 2 GiB.
constexpr int32_t kMaxSide = 65535;
constexpr int64_t kMaxPictureBytes = int64_t(1) << 31;
// zlib packs at most about 1032 to 1; a block that claims more is broken.
constexpr int64_t kMaxInflateRatio = 1032;
// The smallest layer record: name length, two flags, the pixel record's
// header and one block header.
constexpr int64_t kMinLayerRecord = 4 + 1 + 1 + 9 + 4;

// Copies from sx, sy of the source to the target's upper left corner; the path only chooses which
// of the two copy routines does it.
bool Rop(TMorvatBitmap& target, int32_t width, int32_t height, TMorvatBitmap& source, int32_t sx,
         int32_t sy, uint32_t rop, TComposePath path) {
    if (path == TComposePath::Software)
        return target.RopCopyRect(0, 0, width, height, source, sx, sy, rop);
    return target.CopyRect(0, 0, width, height, source, sx, sy, rop);
}

// A mask value of all ones keeps what lies below and 0 lets the layer show. Index 255 is the byte
// with all bits set, so the same AND and OR operations work on 8-bit and 1-bit masks.
uint32_t Transparent(uint16_t bits) {
    return bits == 8 ? PaletteIndex(255) : 0x00FFFFFFu;
}
uint32_t White(uint16_t bits) {
    return Transparent(bits);
}

QRect WholeOf(const TMorvatBitmap& bitmap) {
    return QRect(0, 0, bitmap.Width, bitmap.Height);
}

// A picture (8 bits with the table, else 24) or a mask (8 bits with the
// table, else 1) of the stack's depth.
std::unique_ptr<TMorvatBitmap> NewPicture(int32_t width, int32_t height, uint16_t stackBits,
                                          bool mask, const RGBQUAD* palette) {
    auto bitmap = std::make_unique<TMorvatBitmap>();
    const bool eight = stackBits == 8;
    // An 8-bit stack has 8-bit masks as well; otherwise the picture has 24 bits and its mask 1.
    // KeepPicture and CombineRows rely on the same pairs.
    const uint16_t bits = eight ? 8 : (mask ? 1 : 24);
    if (!bitmap->Create(width, height, bits, eight ? palette : nullptr)) return nullptr;
    return bitmap;
}

// The composite in slot, made anew only when it is missing or of another
// size or depth: rebuilding a stack then reuses the pixels it had, which the
// system has already handed over.
bool KeepPicture(std::unique_ptr<TMorvatBitmap>& slot, int32_t width, int32_t height,
                 uint16_t stackBits, bool mask, const RGBQUAD* palette) {
    const uint16_t bits = stackBits == 8 ? 8 : (mask ? 1 : 24);
    // A picture that fits keeps its old contents. MakeBeforeBitmap therefore fills the composites
    // before use, and the work picture is overwritten before it is read.
    if (slot && slot->HasPixels() && slot->Width == width && slot->Height == height &&
        slot->BitsPerPixel == bits) {
        // The indexes may be reused but the table may have changed since, so an 8-bit picture gets
        // the current one.
        if (bits == 8) slot->SetColors(0, 256, palette);
        return true;
    }
    slot = NewPicture(width, height, stackBits, mask, palette);
    return slot != nullptr;
}

// The stored rows of a new picture, inflated straight into its pixels: a
// failed read drops the picture, so no second buffer is needed, and no
// freshly taken memory is thrown away at every layer read.
bool ReadRows(QIODevice& file, TMorvatBitmap& picture) {
    TKitBitmap* handle = picture.GetHandle();
    if (!handle || !handle->Allocated || !handle->Pixels) return false;
    // The block must unpack to the picture's full size in memory, so the picture has to be created
    // with the stored width, height and depth beforehand.
    return ReadBlock(file, handle->Pixels.get(), handle->SizeInBytes(), kPackingZlib);
}

// The row block that follows must hold size bytes: its stored length is
// checked against what is left and against what zlib can pack, before any
// memory is taken for it.
bool BlockFits(QIODevice& file, int64_t size) {
    // peek leaves the position alone, so ReadBlock still finds the length in front of its data.
    const QByteArray head = file.peek(4);
    if (head.size() != 4) return false;
    uint32_t stored = 0;
    // The length is stored with its lowest byte first: 10 00 00 00 is 16.
    for (int i = 3; i >= 0; --i)
        stored = (stored << 8) | static_cast<uint8_t>(head[i]);
    BinaryReader reader(file);
    // Remaining still counts the four length bytes, which were only peeked at.
    const int64_t left = reader.Remaining() - 4;
    if (int64_t(stored) > left) return false;
    if (int64_t(stored) >= size) return true;
    // A stored length of 1000 may stand for at most 1000 * 1032 + 64 = 1032064 bytes; the 64
    // leaves very small blocks some room.
    return size <= int64_t(stored) * kMaxInflateRatio + 64;
}

void WriteRecordHead(BinaryWriter& writer, const TPLayer& layer) {
    // The length counts UTF-16 units, not characters or bytes; LoadFromLayerFile passes the same
    // number to Utf16Units.
    writer.I32(static_cast<int32_t>(layer.Name.size()));
    writer.Utf16Units(layer.Name);
    writer.U8(layer.Visible);
    writer.U8(layer.HasMask);
}

} // namespace

namespace {
// The blit path does the four raster operations of a masked layer in one
// pass over each row: c := (c AND m) OR (NOT m AND i). False when the
// depths are not the ones a stack holds; the caller then blits.
bool CombineRows(TMorvatBitmap& c, TMorvatBitmap& image, TMorvatBitmap& mask, int32_t sx,
                 int32_t sy, int32_t width, int32_t height) {
    const int bits = c.BitsPerPixel;
    if (image.BitsPerPixel != bits || !(bits == 8 || bits == 24) || sx < 0 || sy < 0) return false;
    if (mask.BitsPerPixel != (bits == 8 ? 8 : 1)) return false;
    if (!c.HasPixels() || !image.HasPixels() || !mask.HasPixels()) return false;
    // The area is cut to what the three pictures hold from sx, sy on. If nothing is left, the
    // loops do not run and the result is still true.
    width = std::min({width, c.Width, image.Width - sx, mask.Width - sx});
    height = std::min({height, c.Height, image.Height - sy, mask.Height - sy});
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = c.ScanLine(y);
        const uint8_t* i = image.ScanLine(sy + y);
        const uint8_t* m = mask.ScanLine(sy + y);
        if (bits == 8) {
            i += sx;
            m += sx;
            // A mask byte of 255 keeps the composite's index and 0 takes the image's.
            for (int32_t x = 0; x < width; ++x)
                d[x] = uint8_t((d[x] & m[x]) | (~m[x] & i[x]));
            continue;
        }
        i += int64_t(sx) * 3;
        for (int32_t x = 0; x < width; ++x) {
            // A column of the mask is a bit, highest first: column 10 is byte 1 with the bit 0x80
            // >> 2 = 0x20.
            const int32_t mx = sx + x;
            // Bit 1 stands for white (transparent), bit 0 for black.
            if (!(m[mx >> 3] & (0x80 >> (mx & 7)))) std::memcpy(d + 3 * x, i + 3 * x, 3);
        }
    }
    return true;
}

// m := m AND mask over whole rows.
bool AndRows(TMorvatBitmap& m, TMorvatBitmap& mask) {
    if (m.BitsPerPixel != mask.BitsPerPixel || m.Width != mask.Width || m.Height != mask.Height ||
        !m.HasPixels() || !mask.HasPixels())
        return false;
    // Rounded up to whole bytes: 10 columns of 1 bit take 2 bytes. The unused last bits are
    // combined too, but belong to no column.
    const int64_t bytes = (int64_t(m.Width) * m.BitsPerPixel + 7) / 8;
    for (int32_t y = 0; y < m.Height; ++y) {
        uint8_t* d = m.ScanLine(y);
        const uint8_t* s = mask.ScanLine(y);
        for (int64_t k = 0; k < bytes; ++k)
            d[k] &= s[k];
    }
    return true;
}
} // namespace

// Lays image over c where mask is 0. The four operations are c AND mask, t = NOT mask, t AND
// image, c OR t. For a mask value of 0, c becomes 0, t becomes the image, and c ends as the image;
// for all ones c stays and t becomes 0. t is scratch space of at least the same area and must not
// be c or image. The blit path first tries the one-pass version, which leaves t alone.
bool CombineThroughMask(TMorvatBitmap& c, TMorvatBitmap& t, TMorvatBitmap& image,
                        TMorvatBitmap& mask, int32_t sx, int32_t sy, int32_t width, int32_t height,
                        TComposePath path) {
    if (path == TComposePath::Blit && CombineRows(c, image, mask, sx, sy, width, height))
        return true;
    return Rop(c, width, height, mask, sx, sy, SRCAND, path) &&
           Rop(t, width, height, mask, sx, sy, NOTSRCCOPY, path) &&
           Rop(t, width, height, image, sx, sy, SRCAND, path) &&
           Rop(c, width, height, t, 0, 0, SRCPAINT, path);
}

// ---- TPLayer ---------------------------------------------------------------

TPLayer::TPLayer(bool hasMask) : TPLayer(QString(), QString(), hasMask) {}

// Image and Preview exist from the start but hold no pixels. Mask exists only with HasMask, and
// the two must agree, because the stored record has a mask block exactly when HasMask is set.
TPLayer::TPLayer(const QString& name, const QString& tempPath, bool hasMask)
    : HasMask(hasMask ? 1 : 0), Name(name), TempPath(tempPath),
      Image(std::make_unique<TMorvatBitmap>()),
      Mask(hasMask ? std::make_unique<TMorvatBitmap>() : nullptr),
      Preview(std::make_unique<TMorvatBitmap>()) {}

// The temporary file belongs to the layer and goes with it, so two layers must not share a path.
TPLayer::~TPLayer() {
    if (!TempPath.isEmpty() && QFile::exists(TempPath)) QFile::remove(TempPath);
}

// Reads width, height and depth, then the image block and, if HasMask is already set, the mask
// block. Both go into local pictures first, so after a failure the layer still holds what it had.
// Success replaces the picture objects: whoever reads the active layer again must call
// ChangeBitmap, or Shown would point at a destroyed picture.
bool TPLayer::ReadPixels(QIODevice& file, const RGBQUAD* palette) {
    BinaryReader reader(file);
    const int32_t width = reader.I32();
    const int32_t height = reader.I32();
    const uint8_t bits = reader.U8();
    if (!reader.ok() || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    // A depth other than 8 is read as 24, the only other depth a stack's pictures have.
    const uint16_t stackBits = bits == 8 ? 8 : 24;
    // Stored rows are padded to 4 bytes; sizes in 64 bits.
    auto blockBytes = [&](int depth) {
        // A row of 10 pixels takes 30 bytes at 24 bits, padded to 32; at 1 bit it takes 2, padded
        // to 4. The row size is then multiplied by the height.
        return ((int64_t(width) * depth + 7) / 8 + 3) / 4 * 4 * height;
    };
    const int64_t imageBytes = blockBytes(stackBits);
    if (imageBytes > kMaxPictureBytes || !BlockFits(file, imageBytes)) return false;
    auto image = NewPicture(width, height, stackBits, false, palette);
    if (!image || !ReadRows(file, *image)) return false;
    std::unique_ptr<TMorvatBitmap> mask;
    if (HasMask) {
        // The mask has its own depth, so its size is worked out again and checked before memory is
        // taken for it.
        if (!BlockFits(file, blockBytes(stackBits == 8 ? 8 : 1))) return false;
        mask = NewPicture(width, height, stackBits, true, palette);
        if (!mask || !ReadRows(file, *mask)) return false;
    }
    // New objects: the stack shows the active layer again after a read.
    Image = std::move(image);
    if (HasMask) Mask = std::move(mask);
    return true;
}

// Writes what ReadPixels reads, in the same order. A layer without pixels, or one that should have
// a mask but has none loaded, is refused before the first byte.
bool TPLayer::WritePixels(QIODevice& file) const {
    if (!Image->HasPixels() || (HasMask && (!Mask || !Mask->HasPixels()))) return false;
    BinaryWriter writer(file);
    writer.I32(Image->Width);
    writer.I32(Image->Height);
    writer.U8(static_cast<uint8_t>(Image->BitsPerPixel & 0xFF));
    if (!writer.ok() || !Image->WriteCompressed(file, kPackingZlib)) return false;
    return !HasMask || Mask->WriteCompressed(file, kPackingZlib);
}

bool TPLayer::WritePixelsRect(QIODevice& file, const TLayerRect& rect) const {
    if (!Image->HasPixels() || (HasMask && (!Mask || !Mask->HasPixels()))) return false;
    // Right and Bottom are exclusive: in an image 100 wide, Left 90 and Right 100 are the last ten
    // columns. A rectangle that reaches outside is refused, not cut.
    if (rect.Left < 0 || rect.Top < 0 || rect.Width() < 1 || rect.Height() < 1 ||
        rect.Right > Image->Width || rect.Bottom > Image->Height)
        return false;
    const QRect area(rect.Left, rect.Top, rect.Width(), rect.Height());
    BinaryWriter writer(file);
    writer.I32(rect.Width());
    writer.I32(rect.Height());
    writer.U8(static_cast<uint8_t>(Image->BitsPerPixel & 0xFF));
    if (!writer.ok() || !Image->WriteCompressedRect(file, kPackingZlib, area)) return false;
    return !HasMask || Mask->WriteCompressedRect(file, kPackingZlib, area);
}

// False leaves the layer's present pixels in place. Callers that ignore the result count on this:
// a new layer has no stored pixels yet, and one whose file could not be written still has them in
// memory.
bool TPLayer::LoadFromTemp(const RGBQUAD* palette) {
    if (TempPath.isEmpty()) return false;
    QFile file(TempPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return ReadPixels(file, palette);
}

bool TPLayer::SaveToTemp() {
    if (TempPath.isEmpty()) return false;
    QFile file(TempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The pixels are released only after writing, flushing and closing went well. On a failure
    // they stay in memory, the only full copy left.
    if (!WritePixels(file) || !file.flush()) return false;
    file.close();
    if (file.error() != QFileDevice::NoError) return false;
    ReleasePixels();
    return true;
}

// Only the pixels go. The picture objects stay, so pointers to them remain valid but find nothing
// to draw.
void TPLayer::ReleasePixels() {
    Image->FreeBitmap();
    if (Mask) Mask->FreeBitmap();
}

void TPLayer::UpdatePreview(const RGBQUAD* palette, const TLayerRect& rect) {
    const uint16_t bits = Image->BitsPerPixel == 8 ? 8 : 24;
    // The preview is made once at a fixed 500 by 500, whatever the picture's proportions, and is
    // reused on later calls.
    if (!Preview->HasPixels() &&
        !Preview->Create(kPreviewSize, kPreviewSize, bits, bits == 8 ? palette : nullptr))
        return;
    if (!Image->HasPixels() || Image->Width < 1 || Image->Height < 1) return;
    QRect source = WholeOf(*Image), target = WholeOf(*Preview);
    // An empty rectangle means the whole picture; otherwise only the changed part is drawn. In an
    // image 2000 wide, Left 400 and width 200 become 400 * 500 / 2000 = 100 and 50 in the preview.
    if (rect != TLayerRect{}) {
        source = QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
        target = QRect(int32_t(int64_t(rect.Left) * kPreviewSize / Image->Width),
                       int32_t(int64_t(rect.Top) * kPreviewSize / Image->Height),
                       int32_t(int64_t(rect.Width()) * kPreviewSize / Image->Width),
                       int32_t(int64_t(rect.Height()) * kPreviewSize / Image->Height));
    }
    KitStretchBlt(*Preview->GetHandle(), target, Image->Kit(), source, COLORONCOLOR);
}

// ---- TLayerStack: the stack and its file -----------------------------------

TLayerStack::TLayerStack() {
    // The bottom layer has no mask, which is how IsBack knows it. It holds no pixels before Create
    // is called.
    Layers.push_back(
        std::make_unique<TPLayer>("Background", LayerTemp::MakeLayerTempName(), false));
    SetIndex(0);
}

TLayerStack::~TLayerStack() {
    // Each layer removes its temporary file as it is destroyed, from the top down.
    while (!Layers.empty())
        Layers.pop_back();
}

// Gives the active layer new pixels; other layers are not touched. An 8-bit picture needs its
// table, which ChangeRGBColors sets on picture, mask and stack together.
bool TLayerStack::Create(int32_t width, int32_t height, uint16_t bitsPerPixel,
                         uint32_t backgroundColor, const RGBQUAD* palette) {
    if (bitsPerPixel == 8 && !palette) return false;
    if (!Shown->Create(width, height, bitsPerPixel, nullptr)) return false;
    if (bitsPerPixel == 8) {
        if (ActiveMask && !ActiveMask->Create(width, height, 8, nullptr)) return false;
        ChangeRGBColors(palette);
    } else if (ActiveMask && !ActiveMask->Create(width, height, 1, nullptr)) {
        return false;
    }
    // Set before the composites are built, since they are filled with it.
    BackgroundColor = backgroundColor;
    MakeBeforeBitmap();
    return true;
}

// Points Shown, ActiveMask and ActiveVisible at the layer in one go and tells the listener. It has
// to run whenever another layer becomes active or the active layer's picture objects were
// replaced. Returns whether the layer is visible; it neither loads pixels nor sets ActiveIndex.
bool TLayerStack::ChangeBitmap(TPLayer& layer) {
    Shown = layer.Image.get();
    ActiveMask = layer.Mask.get();
    ActiveVisible = layer.Visible;
    if (OnChangeBitmap) OnChangeBitmap(Shown);
    return ActiveVisible != 0;
}

// Takes the selected region over to the layer about to be shown. Both pictures need pixels, so it
// has to run after the new layer is loaded and before the old one is saved and released.
void TLayerStack::CopyRGN(TPLayer& layer) {
    if (!Shown || Shown == layer.Image.get()) return;
    if (!Shown->HasPixels() || !layer.Image->HasPixels()) return;
    // The layer's own earlier region goes first, so without a region in Shown it ends with none.
    layer.Image->FreeRegion();
    if (std::optional<QRegion> region = Shown->GetRegion(false))
        layer.Image->SetRegion(*region, krmSet);
}

void TLayerStack::SetIndex(int32_t index) {
    if (index == ActiveIndex || !ValidIndex(index)) return;
    TPLayer& layer = *Layers[index];
    // A layer just added has no stored pixels, so this fails and the ones made for it stay.
    layer.LoadFromTemp(Palette.data());
    CopyRGN(layer);
    // Saving releases the old layer's pixels, so it comes after CopyRGN, which still reads the
    // region from Shown, and before ActiveIndex moves, as Active must still mean the old layer.
    if (TPLayer* old = Active()) old->SaveToTemp();
    ActiveIndex = index;
    ChangeBitmap(layer);
    MakeBeforeBitmap();
}

// Lends out a layer's pictures. An inactive one is read from its file and stays in memory until
// SetLayerBitmap writes it back and releases it, so the two calls belong together. The pointers
// hold only until that layer is read again, because reading makes new pictures. For a layer
// without a mask *mask becomes null.
TMorvatBitmap* TLayerStack::GetLayerBitmap(int32_t index, TMorvatBitmap** mask) {
    if (!ValidIndex(index)) return nullptr;
    TPLayer& layer = *Layers[index];
    if (index != ActiveIndex) layer.LoadFromTemp(Palette.data());
    if (mask) *mask = layer.Mask.get();
    return layer.Image.get();
}

void TLayerStack::SetLayerBitmap(int32_t index) {
    // The active layer is left out: saving it would release the pixels on show.
    if (ValidIndex(index) && index != ActiveIndex) Layers[index]->SaveToTemp();
}

namespace {
// Runs use on a layer's pixels: the active layer's as they are, another's
// read from its file and released again. A layer whose file cannot be read
// is used with the pixels it holds; false when it holds none.
template <class Use> bool WithPixels(TLayerStack& stack, int32_t index, Use use) {
    TPLayer& layer = *stack.Layers[index];
    const bool active = index == stack.ActiveIndex;
    const bool loaded = !active && layer.LoadFromTemp(stack.Palette.data());
    if (!active && !loaded && !layer.Image->HasPixels()) return false;
    // What use changes in a layer read here is lost, as its pixels are dropped without being
    // written back; lasting changes need LoadFromTemp and SaveToTemp.
    const bool ok = use(layer);
    // Pixels that only memory holds (their file could not be written) stay.
    if (loaded) layer.ReleasePixels();
    return ok;
}
} // namespace

// Writes the number of layers and the active index, then for each layer from the bottom up its
// name, two flags and pixel record. Inactive layers are read in one at a time, so a large stack is
// never in memory as a whole for this. False may leave part of the stream written.
bool TLayerStack::SaveToLayerFile(QIODevice& file) {
    BinaryWriter writer(file);
    writer.I32(Count());
    writer.I32(ActiveIndex);
    if (!writer.ok()) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        WriteRecordHead(writer, *Layers[i]);
        if (!writer.ok()) return false;
        if (!WithPixels(*this, i, [&](TPLayer& layer) { return layer.WritePixels(file); }))
            return false;
    }
    return true;
}

// The same layout with the pictures cut to rect, so LoadFromLayerFile reads it as a smaller stack.
// rect must lie inside the pictures, else WritePixelsRect fails and ends the writing.
bool TLayerStack::SaveToLayerFile(QIODevice& file, const TLayerRect& rect) {
    BinaryWriter writer(file);
    writer.I32(Count());
    writer.I32(ActiveIndex);
    if (!writer.ok()) return false;
    for (int32_t i = 0; i < Count(); ++i) {
        WriteRecordHead(writer, *Layers[i]);
        if (!writer.ok()) return false;
        if (!WithPixels(*this, i,
                        [&](TPLayer& layer) { return layer.WritePixelsRect(file, rect); }))
            return false;
    }
    return true;
}

bool TLayerStack::LoadFromLayerFile(QIODevice& file, int version, const RGBQUAD* palette) {
    // Without a palette from the caller the stack's present table is used. The choice stays in a
    // local copy until the new stack is accepted.
    std::array<RGBQUAD, 256> colors = Palette;
    if (palette) std::copy(palette, palette + 256, colors.begin());
    BinaryReader reader(file);
    // The smallest layer record takes 19 bytes, so 190 bytes after the two numbers allow at most
    // 10 layers.
    const int32_t count = reader.I32();
    const int32_t active = reader.I32();
    // Counts are checked against the stream, and against the most layers a
    // stack may have, before anything is made.
    if (!reader.ok() || count < 1 || count > kMaxLayers || active < 0 || active >= count ||
        int64_t(count) > reader.Remaining() / kMinLayerRecord)
        return false;
    // The new stack is read beside the old one and takes its place only when
    // every record was good: a broken stream leaves the view as it was.
    std::vector<std::unique_ptr<TPLayer>> fresh;
    std::array<int32_t, 3> size{};
    auto failed = [&] {
        // Dropping the layers read so far also removes the temporary files already written for
        // them.
        while (!fresh.empty())
            fresh.pop_back();
        return false;
    };
    for (int32_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<TPLayer>(false);
        const int32_t length = reader.I32();
        if (!reader.ok() || length < 0) return failed();
        // The length counts 16-bit units in newer streams and single bytes in older ones, so the
        // version must be right or the rest of the record is read from the wrong place.
        layer->Name = version >= kLayerStreamUnicodeVersion ? reader.Utf16Units(length)
                                                            : reader.AnsiText(length);
        layer->TempPath = LayerTemp::MakeLayerTempName();
        layer->Visible = reader.U8();
        const uint8_t hasMask = reader.U8();
        if (!reader.ok() || layer->TempPath.isEmpty()) return failed();
        // Must be settled before ReadPixels, which reads a mask block only when HasMask is set. A
        // flag other than 1 counts as no mask.
        if (hasMask == 1) {
            layer->HasMask = 1;
            layer->Mask = std::make_unique<TMorvatBitmap>();
        }
        fresh.push_back(std::move(layer));
        TPLayer& read = *fresh.back();
        if (!read.ReadPixels(file, colors.data())) return failed();
        // One size and depth for the whole stack.
        const TMorvatBitmap& image = *read.Image;
        if (i == 0) size = {image.Width, image.Height, image.BitsPerPixel};
        // The composites and the row operations take one size and depth for granted, so a layer
        // that differs from the first ends the load.
        if (image.Width != size[0] || image.Height != size[1] || image.BitsPerPixel != size[2])
            return failed();
        // Made now, while the pixels are in memory; the next step releases them unless this is the
        // active layer.
        read.UpdatePreview(colors.data(), TLayerRect{});
        if (i != active && !read.SaveToTemp()) return failed();
    }
    // The composites and the two pointers belong to the old stack and are dropped before its
    // layers are destroyed.
    FreeComposites();
    Shown = nullptr;
    ActiveMask = nullptr;
    while (!Layers.empty())
        Layers.pop_back();
    Layers = std::move(fresh);
    Palette = colors;
    ActiveIndex = active;
    // The layers moved by pointer, so the active one still holds the pixels just read and only has
    // to be shown.
    ChangeBitmap(*Layers[active]);
    MakeBeforeBitmap();
    AfterChange();
    return true;
}

// ---- layer operations ------------------------------------------------------

void TLayerStack::FreeComposites() {
    work_.reset();
    Below.reset();
    Above.reset();
    AboveMask.reset();
}

void TLayerStack::AfterChange() {
    // Extra is a copy made from Below, so this comes after MakeBeforeBitmap. Without a request
    // there is nothing to renew.
    if (BackRequests) InitBackGround();
}

namespace {
// Adds a layer's pixels to the composite c (and its mask to m): through its
// mask, or copied when it has none.
bool AddToComposite(TMorvatBitmap& c, TMorvatBitmap* m, TMorvatBitmap& t, TMorvatBitmap& image,
                    TMorvatBitmap* mask, TComposePath path) {
    const int32_t w = c.Width, h = c.Height;
    // A mask without pixels is treated like none: the layer counts as opaque.
    if (!mask || !mask->HasPixels()) {
        if (m) m->FillRect(0, WholeOf(*m)); // an opaque layer hides what lies below
        return Rop(c, w, h, image, 0, 0, SRCCOPY, path);
    }
    if (!CombineThroughMask(c, t, image, *mask, 0, 0, w, h, path)) return false;
    // Below is opaque from the start and needs no mask; only the layers above the active one
    // gather theirs.
    if (!m) return true;
    // After the AND a pixel stays transparent only if it is so in each layer added up to now. One
    // 0 makes it opaque for good.
    return (path == TComposePath::Blit && AndRows(*m, *mask)) ||
           Rop(*m, w, h, *mask, 0, 0, SRCAND, path);
}
} // namespace

// With three layers and layer 1 active, layer 0 goes into Below and layer 2 into Above. The active
// layer is in neither, so drawing on it needs no rebuild, while a change to another layer, its
// order or its visibility does. On failure the composites are all freed, so a half-built one is
// never shown.
bool TLayerStack::MakeBeforeBitmap() {
    if (Count() < 2) {
        FreeComposites();
        return true;
    }
    if (!Shown || !Shown->HasPixels()) {
        FreeComposites();
        return false;
    }
    const int32_t w = Shown->Width, h = Shown->Height;
    const uint16_t bits = Shown->BitsPerPixel;
    // An 8-bit stack is filled with index 1 of its table, other stacks with the background colour
    // itself.
    const uint32_t fill = bits == 8 ? PaletteIndex(1) : BackgroundColor;
    auto fail = [this] {
        FreeComposites();
        return false;
    };
    if (!KeepPicture(work_, w, h, bits, false, Palette.data())) return fail();
    TMorvatBitmap& work = *work_;
    if (ActiveIndex > 0) {
        if (!KeepPicture(Below, w, h, bits, false, Palette.data())) return fail();
        Below->FillRect(fill, WholeOf(*Below));
        for (int32_t i = 0; i < ActiveIndex; ++i) {
            if (!Layers[i]->Visible) continue;
            const bool ok = WithPixels(*this, i, [&](TPLayer& layer) {
                // The lowest layer is always taken as opaque, even if it carries a mask, as a
                // layer moved to the bottom does.
                TMorvatBitmap* mask = i == 0 ? nullptr : layer.Mask.get();
                return AddToComposite(*Below, nullptr, work, *layer.Image, mask,
                                      TComposePath::Blit);
            });
            if (!ok) return fail();
        }
    } else {
        // Nothing lies under layer 0, and ComposeView takes a missing Below as the sign to copy
        // the active layer without its mask.
        Below.reset();
    }
    if (ActiveIndex >= Count() - 1) {
        // With the topmost layer active there is nothing to lay over it; an old Above would bring
        // back layers that are gone.
        Above.reset();
        AboveMask.reset();
        return true;
    }
    if (!KeepPicture(Above, w, h, bits, false, Palette.data()) ||
        !KeepPicture(AboveMask, w, h, bits, true, Palette.data()))
        return fail();
    Above->FillRect(fill, WholeOf(*Above));
    // Starts fully transparent, since each layer can only take transparency away. If the layers
    // above are all hidden, Above changes nothing in the view.
    AboveMask->FillRect(Transparent(bits), WholeOf(*AboveMask));
    for (int32_t i = ActiveIndex + 1; i < Count(); ++i) {
        if (!Layers[i]->Visible) continue;
        const bool ok = WithPixels(*this, i, [&](TPLayer& layer) {
            return AddToComposite(*Above, AboveMask.get(), work, *layer.Image, layer.Mask.get(),
                                  TComposePath::Blit);
        });
        if (!ok) return fail();
    }
    return true;
}

bool TLayerStack::NewLayerPixels(TPLayer& layer, int32_t width, int32_t height,
                                 uint16_t bitsPerPixel, uint32_t color, const RGBQUAD* palette) {
    // Eight bits count only together with a table; without one the layer gets 24 bits. The table
    // also becomes the stack's own.
    const bool eight = bitsPerPixel == 8 && palette;
    if (eight) std::copy(palette, palette + 256, Palette.begin());
    if (!layer.Image->Create(width, height, eight ? 8 : 24, eight ? palette : nullptr))
        return false;
    layer.Image->FillRect(color, WholeOf(*layer.Image));
    if (layer.Mask) {
        if (!layer.Mask->Create(width, height, eight ? 8 : 1, eight ? palette : nullptr))
            return false;
        // The image is filled but fully masked, so a new layer shows nothing until drawing clears
        // parts of its mask.
        layer.Mask->FillRect(Transparent(eight ? 8 : 1), WholeOf(*layer.Mask));
    }
    return true;
}

// Shows the warning itself, so the callers just give up when it returns false.
bool TLayerStack::RoomForLayer() const {
    if (Count() < kMaxLayers) return true;
    // A stack grows no further than its own stream may be read back.
    MessageDlg(MessageTable().GetString(kTooManyLayersText), mtWarning, mbOK);
    return false;
}

bool TLayerStack::AddLayer(const QString& name, int32_t width, int32_t height,
                           uint16_t bitsPerPixel, uint32_t color, const RGBQUAD* palette) {
    if (!RoomForLayer()) return false;
    // Only the first layer of an empty stack goes without a mask; the ones above need one to let
    // lower layers show.
    auto layer = std::make_unique<TPLayer>(name, LayerTemp::MakeLayerTempName(), !Layers.empty());
    if (layer->TempPath.isEmpty() ||
        !NewLayerPixels(*layer, width, height, bitsPerPixel, color, palette))
        return false;
    Layers.push_back(std::move(layer));
    // Makes the new layer active, writes the former one to its file and rebuilds the composites;
    // AfterChange then has a current Below.
    SetIndex(Count() - 1);
    AfterChange();
    return true;
}

bool TLayerStack::InsertLayer(const QString& name, int32_t width, int32_t height,
                              uint16_t bitsPerPixel, uint32_t color, const RGBQUAD* palette) {
    if (!Active() || !RoomForLayer()) return false;
    auto layer = std::make_unique<TPLayer>(name, LayerTemp::MakeLayerTempName(), true);
    if (layer->TempPath.isEmpty() ||
        !NewLayerPixels(*layer, width, height, bitsPerPixel, color, palette))
        return false;
    // The new layer takes the active one's place and pushes it up: with layer 2 active the new one
    // becomes 2 and the old one 3. ActiveIndex stays and already means the new layer.
    Layers.insert(Layers.begin() + ActiveIndex, std::move(layer));
    TPLayer& inserted = *Layers[ActiveIndex];
    CopyRGN(inserted);
    // The former active layer is saved only after CopyRGN has read its region, because saving
    // releases its pixels.
    Layers[ActiveIndex + 1]->SaveToTemp();
    ChangeBitmap(inserted);
    MakeBeforeBitmap();
    AfterChange();
    return true;
}

bool TLayerStack::CopyLayer(const QString& name) {
    if (!Shown || !Shown->HasPixels() || !RoomForLayer()) return false;
    auto layer = std::make_unique<TPLayer>(name, LayerTemp::MakeLayerTempName(), true);
    const int32_t w = Shown->Width, h = Shown->Height;
    const uint16_t bits = Shown->BitsPerPixel == 8 ? 8 : 24;
    std::array<RGBQUAD, 256> colors{};
    // The copy takes its colours from the shown picture itself, not from the stack's table.
    Shown->GetColors(0, 256, colors.data());
    if (layer->TempPath.isEmpty() ||
        !layer->Image->Create(w, h, bits, bits == 8 ? colors.data() : nullptr) ||
        !layer->Image->CopyRect(0, 0, w, h, *Shown, 0, 0, SRCCOPY) ||
        !layer->Mask->Create(w, h, bits == 8 ? 8 : 1, bits == 8 ? colors.data() : nullptr))
        return false;
    // A layer without a mask is opaque, so its copy gets a mask filled with 0, which hides what
    // lies below just the same.
    if (ActiveMask && ActiveMask->HasPixels())
        layer->Mask->CopyRect(0, 0, w, h, *ActiveMask, 0, 0, SRCCOPY);
    else
        layer->Mask->FillRect(bits == 8 ? PaletteIndex(0) : 0, WholeOf(*layer->Mask));
    // The copy goes to the top of the stack, not next to its original.
    Layers.push_back(std::move(layer));
    SetIndex(Count() - 1);
    AfterChange();
    return true;
}

void TLayerStack::DeleteLayer() {
    // A stack keeps at least one layer. With the first layer active, the
    // layer above it becomes the new first layer.
    if (Count() < 2 || !Active()) return;
    // The layer below takes over, or the one above when the bottom layer goes: active 3 gives 2, 1
    // gives 0, and 0 gives 1.
    const int32_t from = ActiveIndex == 0 ? 1 : (ActiveIndex > 1 ? ActiveIndex - 1 : 0);
    TPLayer& next = *Layers[from];
    // Loading and taking over the region come before the erase, which destroys the picture Shown
    // points to.
    next.LoadFromTemp(Palette.data());
    CopyRGN(next);
    Layers.erase(Layers.begin() + ActiveIndex);
    // When layer 0 is erased, the former layer 1 moves down to index 0; otherwise the layers below
    // keep their numbers.
    const int32_t target = ActiveIndex == 0 ? 0 : from;
    ActiveIndex = target;
    TPLayer& shown = *Layers[target];
    // The bottom layer has nothing to show through it, so its mask is made opaque; the colours
    // under formerly transparent places come into view.
    if (target == 0 && shown.Mask && shown.Mask->HasPixels())
        shown.Mask->FillRect(shown.Mask->BitsPerPixel == 8 ? PaletteIndex(0) : 0,
                             WholeOf(*shown.Mask));
    // Until this call Shown and ActiveMask still point into the erased layer, so nothing before it
    // may use them.
    ChangeBitmap(shown);
    MakeBeforeBitmap();
    AfterChange();
}

void TLayerStack::ExchangeLayer(int32_t a, int32_t b) {
    if (!ValidIndex(a) || !ValidIndex(b)) return;
    std::swap(Layers[a], Layers[b]);
    // The active layer stays active under its new number: swapping 1 and 3 with 3 active makes 1
    // active. Its object does not move, so Shown stays valid without ChangeBitmap.
    if (ActiveIndex == a)
        ActiveIndex = b;
    else if (ActiveIndex == b)
        ActiveIndex = a;
    MakeBeforeBitmap();
    AfterChange();
}

// Only notes the flag. The composites stay as they are until LayerVisibleChange or
// EndOfLayerVisibleChange rebuilds them.
void TLayerStack::StartLayerVisibleChange(int32_t index, bool visible) {
    if (ValidIndex(index)) Layers[index]->Visible = visible ? 1 : 0;
}

void TLayerStack::LayerVisibleChange(int32_t index, bool visible) {
    // ActiveVisible is the active layer's own switch for the view. For another layer the rebuild
    // reads its Visible flag, so that must have been set before.
    if (index == ActiveIndex) ActiveVisible = visible ? 1 : 0;
    MakeBeforeBitmap();
    AfterChange();
}

void TLayerStack::EndOfLayerVisibleChange(int32_t index, bool visible) {
    if (!ValidIndex(index)) return;
    if (index != ActiveIndex) {
        TPLayer& layer = *Layers[index];
        // The same order as in SetIndex: load, take over the region, then save the old layer and
        // move the index.
        layer.LoadFromTemp(Palette.data());
        CopyRGN(layer);
        if (TPLayer* old = Active()) old->SaveToTemp();
        ActiveIndex = index;
        // Set before ChangeBitmap, which copies it into ActiveVisible; the rebuild then has to be
        // done only once.
        layer.Visible = visible ? 1 : 0;
        ChangeBitmap(layer);
    }
    ActiveVisible = visible ? 1 : 0;
    MakeBeforeBitmap();
    AfterChange();
}

void TLayerStack::ResizeLayer(int32_t width, int32_t height, uint32_t color) {
    if (!Shown) return;
    const uint32_t clear = Transparent(Shown->BitsPerPixel);
    // The active layer and the composites change in place, so no rebuild is needed here. Pictures
    // are given color, masks the transparent value, so that room added to a layer does not hide
    // the layers below.
    for (TMorvatBitmap* picture : {Shown, Below.get(), Above.get()})
        if (picture) picture->ResizeCanvas(width, height, color);
    for (TMorvatBitmap* mask : {ActiveMask, AboveMask.get()})
        if (mask) mask->ResizeCanvas(width, height, clear);
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == ActiveIndex) continue;
        TPLayer& layer = *Layers[i];
        // A layer that can neither be read nor has pixels in memory is passed over and the others
        // still change.
        if (!layer.LoadFromTemp(Palette.data()) && !layer.Image->HasPixels()) continue;
        layer.Image->ResizeCanvas(width, height, color);
        if (layer.Mask) layer.Mask->ResizeCanvas(width, height, clear);
        layer.UpdatePreview(Palette.data(), TLayerRect{});
        // Writes the new size back and releases the pixels; without this the next read would bring
        // back the old size.
        layer.SaveToTemp();
    }
}

void TLayerStack::ResizeStretchLayer(int32_t width, int32_t height) {
    // Shown and ActiveMask are the active layer's own pictures, which is why the loop below leaves
    // that layer out; scaling it twice would be wrong.
    for (TMorvatBitmap* picture : {Shown, ActiveMask, Below.get(), Above.get(), AboveMask.get()})
        if (picture) picture->Resize(width, height);
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == ActiveIndex) continue;
        TPLayer& layer = *Layers[i];
        if (!layer.LoadFromTemp(Palette.data()) && !layer.Image->HasPixels()) continue;
        layer.Image->Resize(width, height);
        if (layer.Mask) layer.Mask->Resize(width, height);
        layer.SaveToTemp();
    }
}

// palette must hold 256 entries. The pixels keep their indexes and only the table changes, so the
// composites stay valid without a rebuild. Inactive layers get the new table when they are next
// read, as loading passes Palette along.
void TLayerStack::ChangeRGBColors(const RGBQUAD* palette) {
    std::copy(palette, palette + 256, Palette.begin());
    for (TMorvatBitmap* picture : {Below.get(), Shown, ActiveMask, Above.get(), AboveMask.get()})
        if (picture && picture->HasPixels() && picture->BitsPerPixel == 8)
            picture->SetColors(0, 256, Palette.data());
}

void TLayerStack::RearrangeColors(const RGBQUAD* palette) {
    std::copy(palette, palette + 256, Palette.begin());
    // Rebuilt, not just recoloured as in ChangeRGBColors: the layers are read again and blended
    // anew with the new table.
    MakeBeforeBitmap();
}

void TLayerStack::SetBackgroundColor(uint32_t color, const RGBQUAD* palette) {
    // The composites are not rebuilt here; the new colour shows in them after the next
    // MakeBeforeBitmap.
    BackgroundColor = color;
    if (Shown && Shown->BitsPerPixel == 8 && palette)
        std::copy(palette, palette + 256, Palette.begin());
}

// ---- merging, composition, background, activation ----------------------------

bool TLayerStack::ComposeLayers(const std::vector<int32_t>& indices, bool withMask,
                                std::unique_ptr<TMorvatBitmap>& image,
                                std::unique_ptr<TMorvatBitmap>& mask) {
    // indices must run from the bottom up and Shown must have pixels. Hidden layers are not sorted
    // out here; the caller chooses. The result goes into new pictures, so the layers' pixels stay
    // as they were if a step fails.
    const int32_t w = Shown->Width, h = Shown->Height;
    const uint16_t bits = Shown->BitsPerPixel;
    std::array<RGBQUAD, 256> colors{};
    Shown->GetColors(0, 256, colors.data());
    image = NewPicture(w, h, bits, false, colors.data());
    auto work = NewPicture(w, h, bits, false, colors.data());
    if (withMask) mask = NewPicture(w, h, bits, true, colors.data());
    if (!image || !work || (withMask && !mask)) return false;
    bool first = true;
    for (int32_t i : indices) {
        const bool ok = WithPixels(*this, i, [&](TPLayer& layer) {
            // Drops the layer's region, the active one's included. The callers therefore take
            // Shown's region beforehand and set it again afterwards.
            layer.Image->FreeRegion();
            TMorvatBitmap& picture = i == ActiveIndex ? *Shown : *layer.Image;
            TMorvatBitmap* layerMask = i == ActiveIndex ? ActiveMask : layer.Mask.get();
            if (first) {
                // The lowest layer is taken as it is, with its mask.
                if (mask) {
                    if (layerMask && layerMask->HasPixels())
                        mask->CopyRect(0, 0, w, h, *layerMask, 0, 0, SRCCOPY);
                    else
                        mask->FillRect(0, WholeOf(*mask));
                }
                return image->CopyRect(0, 0, w, h, picture, 0, 0, SRCCOPY);
            }
            // Later layers are laid over the result through their masks, and the result's mask
            // becomes opaque wherever one of them is.
            return AddToComposite(*image, mask.get(), *work, picture, layerMask,
                                  TComposePath::Blit);
        });
        if (!ok) return false;
        first = false;
    }
    return true;
}

// Removes exactly the layers listed. Working from the highest index keeps the lower ones valid:
// for 2 and 4, layer 4 goes first and 2 still names the same layer.
void TLayerStack::RemoveLayersExcept(const std::vector<int32_t>& removed) {
    // removed is in index order; the layers go from the top down.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        Layers.erase(Layers.begin() + *it);
}

bool TLayerStack::MergeVisibleLayer() {
    if (!Shown || !Shown->HasPixels()) return false;
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < Count(); ++i)
        if (i == ActiveIndex ? ActiveVisible : Layers[i]->Visible) visible.push_back(i);
    // With one visible layer or none there is nothing to merge, which counts as success.
    if (visible.size() <= 1) return true;
    // With layers 1, 2 and 4 of five visible, the result goes into layer 1, layers 2 and 4 are
    // removed, and the hidden layer 3 becomes layer 2.
    const int32_t target = visible.front();
    std::unique_ptr<TMorvatBitmap> image, mask;
    const std::optional<QRegion> region = Shown->GetRegion(true);
    auto putBack = [&] {
        if (region) Shown->SetRegion(*region, krmSet);
    };
    // A result that lands on the bottom needs no mask; higher up it must keep its transparent
    // places, or it would hide the layers under it.
    if (!ComposeLayers(visible, target > 0, image, mask)) {
        putBack();
        return false;
    }
    // The merged layer takes the place of the lowest visible one.
    TPLayer& merged = *Layers[target];
    if (target != ActiveIndex) {
        // Composing released the target's pixels again, so it is read once more to have pictures
        // the result can be copied into.
        merged.LoadFromTemp(Palette.data());
        // A hidden active layer stays in the stack: its pixels go to its file
        // before another layer is shown.
        if (std::find(visible.begin(), visible.end(), ActiveIndex) == visible.end())
            Layers[ActiveIndex]->SaveToTemp();
    }
    // The active layer may be among those removed, so the pointers are cleared before the erase
    // and set again by ChangeBitmap.
    Shown = nullptr;
    ActiveMask = nullptr;
    // The removed layers all lie above the target, so its index stays right, and merged refers to
    // the layer object, which the erase does not move.
    RemoveLayersExcept(std::vector<int32_t>(visible.begin() + 1, visible.end()));
    ActiveIndex = target;
    ChangeBitmap(merged);
    merged.Visible = 1;
    ActiveVisible = 1;
    Shown->CopyRect(0, 0, Shown->Width, Shown->Height, *image, 0, 0, SRCCOPY);
    if (mask && ActiveMask)
        ActiveMask->CopyRect(0, 0, Shown->Width, Shown->Height, *mask, 0, 0, SRCCOPY);
    MakeBeforeBitmap();
    // Sets the region on the picture now shown, so a selection outlives the change of layer.
    putBack();
    AfterChange();
    return true;
}

bool TLayerStack::FlattenLayer() {
    if (!Shown || !Shown->HasPixels()) return false;
    // Visibility is not asked here: hidden layers go into the result as well, unlike in
    // MergeVisibleLayer.
    std::vector<int32_t> all;
    for (int32_t i = 0; i < Count(); ++i)
        all.push_back(i);
    std::unique_ptr<TMorvatBitmap> image, mask;
    const std::optional<QRegion> region = Shown->GetRegion(true);
    auto putBack = [&] {
        if (region) Shown->SetRegion(*region, krmSet);
    };
    if (!ComposeLayers(all, false, image, mask)) {
        putBack();
        return false;
    }
    TPLayer& first = *Layers[0];
    // The bottom layer receives the result, so its pictures must be in memory; if it is active
    // they already are.
    if (ActiveIndex != 0) first.LoadFromTemp(Palette.data());
    Shown = nullptr;
    ActiveMask = nullptr;
    // Destroys the upper layers with their files. The pointers were cleared just before, as one of
    // these may have been the active layer.
    Layers.erase(Layers.begin() + 1, Layers.end());
    ActiveIndex = 0;
    first.Visible = 1;
    ChangeBitmap(first);
    Shown->CopyRect(0, 0, Shown->Width, Shown->Height, *image, 0, 0, SRCCOPY);
    MakeBeforeBitmap();
    putBack();
    AfterChange();
    return true;
}

// Builds the part of the picture that starts at x, y: first Below, then the active layer through
// its mask, then whatever sub draws, last Above through AboveMask. The composites must be current.
// Null means no pixels, an empty size or a failed copy.
std::unique_ptr<TMorvatBitmap>
TLayerStack::ComposeView(int32_t x, int32_t y, int32_t width, int32_t height, TComposePath path,
                         const std::function<void(TMorvatBitmap&)>& sub) {
    if (!Shown || !Shown->HasPixels() || width < 1 || height < 1) return nullptr;
    const uint16_t bits = Below ? Below->BitsPerPixel : Shown->BitsPerPixel;
    auto c = NewPicture(width, height, bits, false, Palette.data());
    // work_ is shared with MakeBeforeBitmap and takes the size of the view asked for, so either
    // one may have to make it anew.
    if (!c || !KeepPicture(work_, width, height, bits, false, Palette.data())) return nullptr;
    TMorvatBitmap* t = work_.get();
    const bool maskedActive = ActiveMask && ActiveMask->HasPixels();
    bool ok = true;
    // Without Below the active layer is treated as the lowest and copied whole, its mask ignored;
    // if it is hidden too, the view starts out white.
    if (Below) {
        ok = Rop(*c, width, height, *Below, x, y, SRCCOPY, path);
        if (ok && ActiveVisible)
            ok = maskedActive
                     ? CombineThroughMask(*c, *t, *Shown, *ActiveMask, x, y, width, height, path)
                     : Rop(*c, width, height, *Shown, x, y, SRCCOPY, path);
    } else if (ActiveVisible) {
        ok = Rop(*c, width, height, *Shown, x, y, SRCCOPY, path);
    } else {
        c->FillRect(White(bits), WholeOf(*c));
    }
    // Called between the active layer and those above, so what it draws is covered by the upper
    // layers like the active layer itself.
    if (ok && sub) sub(*c);
    if (ok && Above && AboveMask)
        ok = CombineThroughMask(*c, *t, *Above, *AboveMask, x, y, width, height, path);
    return ok ? std::move(c) : nullptr;
}

std::unique_ptr<TMorvatBitmap> TLayerStack::Composition() {
    if (!Shown || !Shown->HasPixels()) return nullptr;
    auto c = ComposeView(0, 0, Shown->Width, Shown->Height, TComposePath::Blit);
    // The view was made with the stack's table; the finished picture gets the one the shown
    // picture really carries.
    if (c && Shown->BitsPerPixel == 8) {
        std::array<RGBQUAD, 256> colors{};
        Shown->GetColors(0, 256, colors.data());
        c->SetColors(0, 256, colors.data());
    }
    return c;
}

// Makes Extra the picture up to and including the active layer, with nothing from above it. It
// starts from Below, so the composites have to be current; a failure leaves no Extra at all.
bool TLayerStack::MakeBackGround() {
    if (!Shown || !Shown->HasPixels()) return false;
    const int32_t w = Shown->Width, h = Shown->Height;
    std::array<RGBQUAD, 256> colors{};
    Shown->GetColors(0, 256, colors.data());
    Extra = NewPicture(w, h, Shown->BitsPerPixel, false, colors.data());
    auto work = NewPicture(w, h, Shown->BitsPerPixel, false, colors.data());
    bool ok = Extra && work;
    if (ok && Below) ok = Extra->CopyRect(0, 0, w, h, *Below, 0, 0, SRCCOPY);
    if (ok && ActiveVisible)
        ok = AddToComposite(*Extra, nullptr, *work, *Shown, ActiveMask, TComposePath::Blit);
    if (!ok) Extra.reset();
    return ok;
}

bool TLayerStack::IsBack() const {
    return ValidIndex(ActiveIndex) && Layers[ActiveIndex]->HasMask != 1;
}

bool TLayerStack::InitBackGround() {
    // Only an active layer with others under it needs a background of its own. For the bottom
    // layer Extra is dropped, and that is a success, not a failure.
    if (Count() >= 2 && ActiveIndex > 0) return MakeBackGround();
    Extra.reset();
    return true;
}

bool TLayerStack::InitBackGround(uint8_t requests) {
    const bool ok = InitBackGround();
    // The bits are noted only when the background could be made, so a failed request needs no
    // ExitBackGround.
    if (ok) BackRequests |= requests;
    return ok;
}

void TLayerStack::ExitBackGround(uint8_t requests) {
    if (!BackRequests) return;
    // Each requester gives back its own bits. With 0x03 set, returning 0x01 leaves 0x02 and Extra
    // stays; returning 0x02 as well frees it.
    BackRequests &= static_cast<uint8_t>(~requests);
    if (!BackRequests) Extra.reset();
}

bool TLayerStack::Deactivate(const std::function<bool()>& makePicture) {
    if (!Activated) return true;
    Activated = 0;
    // A single layer has no composites to give up, so its pixels just stay in memory.
    if (Count() <= 1) return true;
    if (BackRequests) Extra.reset();
    // Runs while the active layer and the composites still exist, since the picture has to be
    // composed from them.
    if (Shown && Shown->HasPixels() && makePicture && !makePicture()) {
        // The layers stay in memory and the view goes on composing.
        Extra.reset();
        Activated = 1;
        AfterChange();
        return false;
    }
    // From here on the stack holds as little memory as it can. If the active layer cannot be
    // written, SaveToTemp keeps its pixels, and Activate goes on with those.
    FreeComposites();
    if (TPLayer* active = Active()) active->SaveToTemp();
    return true;
}

bool TLayerStack::Activate() {
    // Reading the file of a view that is already active would throw away
    // what was drawn since.
    if (Activated) return true;
    bool ok = true;
    if (Count() > 1) {
        Extra.reset();
        if (TPLayer* active = Active()) {
            active->LoadFromTemp(Palette.data());
            // Reading made new picture objects, so Shown must be pointed at them before the
            // composites take their size from it.
            ChangeBitmap(*active);
        }
        MakeBeforeBitmap();
        // Extra was freed while inactive but the requests were kept, so it is made again from the
        // fresh Below.
        if (BackRequests) ok = InitBackGround();
    }
    Activated = 1;
    return ok;
}

// ---- seed fills ------------------------------------------------------------

namespace {
struct Seed {
    int32_t x, y;
};

void Widen(TLayerRect& changed, int32_t x) {
    // Right is exclusive: with Left 5 and Right 6, column 9 makes Right 10. The rectangle must
    // already hold one column, so x can lie beyond one side only.
    if (x < changed.Left)
        changed.Left = x;
    else if (x > changed.Right - 1)
        changed.Right = x + 1;
}

// The shared engine of both fills. counts(x, y) tells whether a column may
// join the region (test and, for the mask fill, not yet visited); take(row, x,
// y) paints or marks it.
template <class Counts, class Take>
void ScanFill(TMorvatBitmap& image, TMorvatBitmap* mask, int32_t x, int32_t y,
              const TLayerRect& limit, TLayerRect& changed, Counts counts, Take take) {
    changed = {x, y, x + 1, y + 1};
    std::vector<Seed> stack{{x, y}};
    while (!stack.empty()) {
        // A seed stands for a run of columns in its line. The run is painted to both ends, then
        // the lines below and above are searched between those ends for further runs. Keeping the
        // seeds in a vector avoids deep recursion on large areas.
        const Seed seed = stack.back();
        stack.pop_back();
        if (seed.y < changed.Top)
            changed.Top = seed.y;
        else if (seed.y > changed.Bottom - 1)
            changed.Bottom = seed.y + 1;
        uint8_t* row = image.ScanLine(seed.y);
        uint8_t* maskRow = mask ? mask->ScanLine(seed.y) : nullptr;
        // The seed is taken without a test, so the starting point is always filled, even if it
        // would fail.
        take(row, seed.x, seed.y);
        int32_t right = seed.x;
        while (right + 1 < limit.Right && counts(row, maskRow, right + 1, seed.y))
            take(row, ++right, seed.y);
        Widen(changed, right);
        int32_t left = seed.x;
        while (left - 1 >= limit.Left && counts(row, maskRow, left - 1, seed.y))
            take(row, --left, seed.y);
        Widen(changed, left);
        auto scan = [&](int32_t line) {
            uint8_t* next = image.ScanLine(line);
            uint8_t* nextMask = mask ? mask->ScanLine(line) : nullptr;
            bool inRun = false;
            // One seed per run is enough, its last column: with 3 to 5 and 8 to 9 joining between
            // 3 and 9, the seeds are 5 and 9. The rest of a run is found when its seed is taken.
            for (int32_t c = left; c <= right; ++c) {
                const bool in = counts(next, nextMask, c, line);
                if (inRun && !in) stack.push_back({c - 1, line});
                inRun = in;
            }
            // A run that reaches the right end has not been closed inside the loop.
            if (inRun) stack.push_back({right, line});
        };
        if (seed.y + 1 < limit.Bottom) scan(seed.y + 1);
        if (seed.y - 1 >= limit.Top) scan(seed.y - 1);
    }
}

TLayerRect FillLimit(const TMorvatBitmap& image, const TLayerRect* limit) {
    TLayerRect whole{0, 0, image.Width, image.Height};
    if (!limit) return whole;
    // Cuts the limit to the picture: in one 100 wide, -5 to 120 becomes 0 to 100. A limit wholly
    // outside gives an empty rectangle, in which Inside finds no point.
    return {std::max(limit->Left, 0), std::max(limit->Top, 0), std::min(limit->Right, image.Width),
            std::min(limit->Bottom, image.Height)};
}

bool Inside(const TLayerRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}
} // namespace

// Paints straight into the shown picture, and its own painting is what stops it: fill must leave a
// pixel that test no longer accepts, or neighbouring lines would go on making seeds for each
// other. FloodFillMask has no such condition.
void TLayerStack::FloodFill(int32_t x, int32_t y, const TFillTest& test, const TFillPaint& fill,
                            TLayerRect& changed, const TLayerRect* limit) {
    // An empty rectangle, left so if nothing is filled; ScanFill sets the real one, with Right and
    // Bottom exclusive.
    changed = {x, y, x, y};
    if (!Shown || !Shown->HasPixels() || !test || !fill) return;
    // test receives a null mask row when the active layer has no mask with pixels, so it must be
    // ready for that.
    TMorvatBitmap* mask = ActiveMask && ActiveMask->HasPixels() ? ActiveMask : nullptr;
    const TLayerRect bounds = FillLimit(*Shown, limit);
    if (!Inside(bounds, x, y)) return;
    ScanFill(
        *Shown, mask, x, y, bounds, changed,
        [&](uint8_t* row, uint8_t* maskRow, int32_t c, int32_t) { return test(row, maskRow, c); },
        [&](uint8_t* row, int32_t c, int32_t) { fill(row, c); });
}

// Finds the same kind of region but marks it in visited and leaves the picture unchanged. Since
// the pixels do not change, the marks keep a column from being taken up again.
bool TLayerStack::FloodFillMask(int32_t x, int32_t y, const TFillTest& test, const TFillPaint* fill,
                                TLayerRect& changed, TMorvatBitmap* visited,
                                const TLayerRect* limit) {
    changed = {x, y, x, y};
    if (!visited || !Shown || !Shown->HasPixels() || !test) return false;
    // Made in the size of the picture, so a column and line mean the same place in both.
    if (!visited->Create(Shown->Width, Shown->Height, 1, nullptr)) return false;
    TMorvatBitmap* mask = ActiveMask && ActiveMask->HasPixels() ? ActiveMask : nullptr;
    const TLayerRect bounds = FillLimit(*Shown, limit);
    // A start outside the limit is no failure: changed stays empty.
    if (!Inside(bounds, x, y)) return true;
    auto isSet = [&](int32_t c, int32_t line) {
        // One bit per column, highest first: column 13 is byte 1 with the bit 0x80 >> 5 = 0x04.
        // The marking below uses the same rule.
        return (visited->ScanLine(line)[c >> 3] & (0x80 >> (c & 7))) != 0;
    };
    // What the fill event writes goes into a copy of the row, not the image.
    std::vector<uint8_t> scratch(size_t(Shown->GetBytesPerLine()));
    ScanFill(
        *Shown, mask, x, y, bounds, changed,
        [&](uint8_t* row, uint8_t* maskRow, int32_t c, int32_t line) {
            return !isSet(c, line) && test(row, maskRow, c);
        },
        [&](uint8_t* row, int32_t c, int32_t line) {
            visited->ScanLine(line)[c >> 3] |= static_cast<uint8_t>(0x80 >> (c & 7));
            if (fill && *fill) {
                // The row is copied afresh for each column, so fill sees the picture's own pixels
                // and not what it wrote for the column before.
                std::memcpy(scratch.data(), row, scratch.size());
                (*fill)(scratch.data(), c);
            }
        });
    return true;
}
