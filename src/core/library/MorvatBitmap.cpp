#include "MorvatBitmap.h"

#include "BinaryStream.h"
#include "Compress.h"
#include "ImageFiles.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr RGBQUAD kWhiteEntry{255, 255, 255, 0};
// Pure white stands aside as this colour while a palette is reduced, so the
// reduction cannot merge it with a near-white.
constexpr RGBQUAD kStandInWhite{253, 252, 253, 0};

bool IsWhite(const RGBQUAD& c) {
    return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255;
}
bool IsStandIn(const RGBQUAD& c) {
    return c.rgbRed == 253 && c.rgbGreen == 252 && c.rgbBlue == 253;
}

// Zero-filled bytes that free themselves.
using Buffer = std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock>;
// A size of 0 still asks for one byte. Callers check the result for null.
Buffer NewBuffer(int64_t size) {
    return Buffer(
        static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(std::max<int64_t>(size, 1), 1)));
}

} // namespace

TMorvatBitmap::~TMorvatBitmap() {
    FreeBitmap();
}

// ---- lifetime and state ---------------------------------------------------

void TMorvatBitmap::ReadBackSize() {
    // Copies what the record holds now and not what was asked for, so the mirrored size stays in
    // step with the pixels when a resize fails.
    Width = Handle.Width;
    Height = Handle.Height;
}

// The old picture is released first, so it is gone even when the allocation fails. The colour
// table is used at 8 bits only; other palette depths keep the palette KitAllocate gives them.
bool TMorvatBitmap::Create(int32_t width, int32_t height, uint16_t bitsPerPixel,
                           const RGBQUAD* colorTable) {
    FreeBitmap();
    if (!KitAllocate(Handle, width, height, bitsPerPixel)) return false;
    if (bitsPerPixel == 8 && colorTable) KitPutPalette(Handle, 0, 256, colorTable);
    Width = Handle.Width;
    Height = Handle.Height;
    BitsPerPixel = Handle.BitsPerPixel;
    Changed();
    return true;
}

// Without pixels this returns at once and leaves Width, Height and BitsPerPixel alone, so a depth
// set beforehand survives for a later Resize.
void TMorvatBitmap::FreeBitmap() {
    if (!Handle.Allocated) return;
    EndAccess();
    // A context still out would paint into freed memory: it ends here.
    dc_.reset();
    DCOut = false;
    KitFree(Handle);
    BitsPerPixel = 0;
    Height = 0;
    Width = 0;
}

TKitBitmap* TMorvatBitmap::GetHandle() {
    return Handle.Allocated ? &Handle : nullptr;
}

// The stored rows are reversed together with the flag, so the picture's meaning stays the same
// while its row order in memory changes.
void TMorvatBitmap::SetBottomUp(bool bottomUp) {
    if (bottomUp == BottomUp) return;
    if (Handle.Allocated) KitFlip(Handle);
    BottomUp = bottomUp;
    Changed();
}

// With pixels the picture is converted, using an optimised palette up to 8 bits and a plain
// conversion above. With only a size, blank pixels are made. With neither, the depth is just
// remembered, and Resize or ResizeCanvas allocates with it later.
void TMorvatBitmap::SetBitsPerPixel(uint16_t bits) {
    if (bits == BitsPerPixel) return;
    if (Handle.Allocated) {
        KitConvert(Handle, bits, bits <= 8 ? kitConvertOptimized : kitConvertPlain, nullptr, 0);
    } else if (Width > 0 && Height > 0) {
        KitAllocate(Handle, Width, Height, bits);
    }
    BitsPerPixel = bits;
    Changed();
}

// ---- row access -----------------------------------------------------------

bool TMorvatBitmap::BeginAccess() {
    if (!Handle.Allocated) return false;
    ++AccessCount;
    // Nested accesses share one buffer; only the first one allocates it, and the last EndAccess
    // frees it.
    if (!RowBuffer) {
        RowBuffer = NewBuffer(GetBytesPerLine());
        Row = RowBuffer.get();
        RowBufferSize = Row ? GetBytesPerLine() : 0;
        if (!Row) {
            // Takes back the count made above, so a caller that got false must not call EndAccess
            // itself.
            EndAccess();
            return false;
        }
    }
    return true;
}

// One call too many does no harm to the count: it drops to -1 and is set to 0 again, so the next
// BeginAccess starts at 1.
void TMorvatBitmap::EndAccess() {
    --AccessCount;
    if (AccessCount > 0) return;
    AccessCount = 0;
    Row = nullptr;
    RowBufferSize = 0;
    RowBuffer.reset();
}

bool TMorvatBitmap::FitRowBuffer() {
    // The row length changes with the depth and size; a buffer left from
    // before must never be overrun.
    if (RowBufferSize >= GetBytesPerLine()) return true;
    // The buffer is replaced, not extended, so its former contents and earlier pointers to it are
    // lost. GetRow can rely on this because it refills the buffer straight afterwards.
    RowBuffer = NewBuffer(GetBytesPerLine());
    Row = RowBuffer.get();
    RowBufferSize = Row ? GetBytesPerLine() : 0;
    return Row != nullptr;
}

// Copies stored row y into the shared buffer. The next GetRow overwrites it, and changes reach the
// picture only through PutRow. y must be a stored row, 0 to Height - 1.
uint8_t* TMorvatBitmap::GetRow(int32_t y) {
    if (!FitRowBuffer()) return nullptr;
    std::memcpy(Row, Handle.Row(y), size_t(GetBytesPerLine()));
    return Row;
}

// Writes the whole buffer back to row y, which need not be the row it was read from. Without a
// buffer of full row length nothing is written.
void TMorvatBitmap::PutRow(int32_t y) {
    if (Row && RowBufferSize >= GetBytesPerLine())
        std::memcpy(Handle.Row(y), Row, size_t(GetBytesPerLine()));
}

// ---- depth and size -------------------------------------------------------

bool TMorvatBitmap::ChangeDepth(uint16_t bits, int flags, RGBQUAD* colorTable, int colorCount) {
    if (!Handle.Allocated) return false;
    bool whiteMoved = false;
    // White is moved aside only when an 8-bit picture is reduced again to 8 bits; every other
    // change of depth goes straight to KitConvert.
    if (BitsPerPixel == 8 && bits == 8) {
        std::array<RGBQUAD, 256> entries;
        KitGetPalette(Handle, 0, 256, entries.data());
        for (RGBQUAD& e : entries)
            if (IsWhite(e)) {
                e = {kStandInWhite.rgbBlue, kStandInWhite.rgbGreen, kStandInWhite.rgbRed,
                     e.rgbReserved};
                whiteMoved = true;
            }
        if (whiteMoved) KitPutPalette(Handle, 0, 256, entries.data());
    }
    const bool ok = KitConvert(Handle, bits, flags, colorTable, colorCount);
    if (whiteMoved) {
        std::array<RGBQUAD, 256> entries;
        KitGetPalette(Handle, 0, 256, entries.data());
        for (RGBQUAD& e : entries)
            if (IsStandIn(e)) e = {255, 255, 255, e.rgbReserved};
        KitPutPalette(Handle, 0, 256, entries.data());
    }
    if (ok) BitsPerPixel = bits;
    return ok;
}

// Scales the picture, or makes blank pixels at the remembered depth when there are none. An
// unchanged size does no pixel work but still counts as a success and calls Changed.
bool TMorvatBitmap::Resize(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return false;
    bool ok = true;
    if (!Handle.Allocated)
        ok = KitAllocate(Handle, width, height, BitsPerPixel);
    else if (width != Handle.Width || height != Handle.Height)
        ok = KitResize(Handle, width, height);
    ReadBackSize();
    if (ok) Changed();
    return ok;
}

bool TMorvatBitmap::ResizeCanvas(int32_t width, int32_t height, uint32_t fillColor) {
    if (width < 1 || height < 1) return false;
    bool ok = true;
    if (!Handle.Allocated) {
        ok = KitAllocate(Handle, width, height, BitsPerPixel);
    } else if (width != Handle.Width || height != Handle.Height) {
        // The region is taken out of the record before the move, because the fresh record starts
        // without one. It is set again below whether or not the allocation worked.
        const std::optional<QRegion> region = GetRegion(true);
        TKitBitmap fresh;
        ok = KitAllocate(fresh, width, height, Handle.BitsPerPixel);
        if (ok) {
            fresh.Palette = Handle.Palette;
            fresh.XResolution = Handle.XResolution;
            fresh.YResolution = Handle.YResolution;
            // The fill must come before the copy: it covers the whole new canvas, and the old
            // picture is then laid over its start. Going from 100 x 50 to 80 x 70 copies 80 x 50
            // pixels and leaves 20 rows in the fill colour.
            KitFill(fresh, fillColor);
            KitCombine(fresh, 0, 0, std::min(width, Handle.Width), std::min(height, Handle.Height),
                       Handle, 0, 0);
            // A context can hold a view of the old pixels, so it has to end before the move below
            // frees them.
            dc_.reset();
            DCOut = false;
            Handle = std::move(fresh);
        }
        if (region) SetRegion(*region, krmSet);
    }
    ReadBackSize();
    if (ok) Changed();
    return ok;
}

// ---- colours and pixels ---------------------------------------------------

void TMorvatBitmap::GetColors(int first, int count, RGBQUAD* table) {
    if (Handle.Allocated) KitGetPalette(Handle, first, count, table);
}

void TMorvatBitmap::SetColors(int first, int count, const RGBQUAD* table) {
    if (Handle.Allocated) KitPutPalette(Handle, first, count, table);
}

// What comes back depends on the depth: the palette index at 8 bits, a colour at the others.
// Outside the picture, or without one, the result is 0, which is also the value of black and of
// index 0.
uint32_t TMorvatBitmap::GetPixel(int32_t x, int32_t y) {
    if (!Handle.Allocated || x < 0 || y < 0 || x >= Handle.Width || y >= Handle.Height) return 0;
    const uint8_t* row = Handle.Row(y);
    switch (Handle.BitsPerPixel) {
    case 8:
        return row[x];
    case 24: {
        const uint8_t* p = row + 3 * int64_t(x);
        // Stored blue, green, red become a colour with red in the low byte: bytes 0x10, 0x20, 0x30
        // give 0x00102030.
        return p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
    }
    case 32: {
        const uint8_t* p = row + 4 * int64_t(x);
        // Same order as at 24 bits, with the pixel's fourth byte kept in the high byte, so the
        // result can exceed 0x00FFFFFF.
        return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    default:
        return KitGetPixelColor(Handle, x, y);
    }
}

// ---- contexts -------------------------------------------------------------

TKitDC* TMorvatBitmap::GetDC() {
    // One context at a time: a second request gets null until the first is released. The bitmap
    // keeps ownership, so callers must hand the pointer to ReleaseDC and not delete it.
    if (DCOut || !Handle.Allocated) return nullptr;
    dc_ = KitCreateDC(Handle);
    DCOut = dc_ != nullptr;
    return dc_.get();
}

// A pointer that is not the current context is ignored. Deleting the context is also what carries
// drawing on a palette bitmap back into its pixels.
void TMorvatBitmap::ReleaseDC(TKitDC* dc) {
    if (!dc || dc != dc_.get()) return;
    dc_.reset();
    DCOut = false;
}

// The painter belongs to the context taken here, which stays out until ReleaseCanvas. Until then
// GetDC returns null and this bitmap cannot serve as the source of another bitmap's CopyRect.
QPainter* TMorvatBitmap::GetCanvas() {
    TKitDC* dc = GetDC();
    if (!dc) return nullptr;
    QPainter& painter = dc->Painter();
    if (!painter.isActive()) {
        // Without this release the context would stay marked as out, and every later request would
        // be refused.
        ReleaseDC(dc);
        return nullptr;
    }
    return &painter;
}

// The argument is not looked at: whichever context is out ends here, including one taken through
// GetDC.
void TMorvatBitmap::ReleaseCanvas(QPainter*) {
    dc_.reset();
    DCOut = false;
}

// ---- region ---------------------------------------------------------------

std::optional<QRegion> TMorvatBitmap::GetRegion(bool remove) {
    if (!Handle.Region) return std::nullopt;
    // The region is copied before the record's own is freed, so the caller's copy outlives the
    // removal.
    std::optional<QRegion> region = *Handle.Region;
    if (remove) KitFreeRegion(Handle);
    return region;
}

void TMorvatBitmap::SetRegion(const QRegion& region, int mode) {
    if (Handle.Allocated) KitSetRegion(Handle, region, mode);
}

void TMorvatBitmap::FreeRegion() {
    KitFreeRegion(Handle);
}

// ---- drawing between bitmaps ----------------------------------------------

bool TMorvatBitmap::Assign(TMorvatBitmap& source, uint32_t rop) {
    // An empty target takes on the source's size and depth, and its palette at 8 bits. A target
    // that already has pixels keeps its own form, and the blit covers only the area both share.
    if (!Handle.Allocated) {
        RGBQUAD table[256];
        source.GetColors(0, 256, table);
        if (!Create(source.Width, source.Height, source.BitsPerPixel,
                    source.BitsPerPixel == 8 ? table : nullptr))
            return false;
    }
    return CopyRect(0, 0, Width, Height, source, 0, 0, rop);
}

bool TMorvatBitmap::CopyRect(int32_t x, int32_t y, int32_t width, int32_t height,
                             TMorvatBitmap& source, int32_t sx, int32_t sy, uint32_t rop) {
    // An empty target counts as success: there is nothing to draw on.
    if (!Handle.Allocated) return true;
    // The source gives its context for the time of the blit: none while one
    // of its own is out. The blit leaves the selection region alone.
    TKitDC* sourceDC = &source == this ? nullptr : source.GetDC();
    // A copy within one bitmap takes no context, so it also works while the bitmap's own context
    // is out.
    if (&source != this && !sourceDC) return false;
    const bool ok = KitBitBlt(Handle, x, y, width, height, source.Handle, sx, sy, rop);
    if (sourceDC) source.ReleaseDC(sourceDC);
    return ok;
}

bool TMorvatBitmap::CopyFrom(TMorvatBitmap& source, int32_t sx, int32_t sy, uint32_t rop) {
    return CopyRect(0, 0, Width, Height, source, sx, sy, rop);
}

bool TMorvatBitmap::Draw(int32_t x, int32_t y, TMorvatBitmap& source, uint32_t rop) {
    return CopyRect(x, y, source.Width, source.Height, source, 0, 0, rop);
}

void TMorvatBitmap::FillRect(uint32_t color, const QRect& rect) {
    if (!Handle.Allocated) return;
    // KitFill paints the selection region, so the rectangle stands in as the region for one fill.
    // The caller's region has to be saved first and put back afterwards.
    const std::optional<QRegion> saved = GetRegion(true);
    KitSetRectRegion(Handle, rect, krmSet);
    KitFill(Handle, color);
    if (saved)
        Handle.Region = *saved;
    else
        KitFreeRegion(Handle);
}

// Combines pixels row by row for equal depths of 1, 8 or 24 bits and for a 1-bit source on a
// 24-bit target. For other pairs, and for operations not listed in the switches, the target's
// pixels stay as they are and the result is still true. Both start points must lie inside their
// bitmaps.
bool TMorvatBitmap::RopCopyRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                TMorvatBitmap& source, int32_t sx, int32_t sy, uint32_t rop) {
    if (width < 1 || height < 1) return false;
    if (x < 0 || y < 0 || x >= Width || y >= Height) return false;
    if (sx < 0 || sy < 0 || sx >= source.Width || sy >= source.Height) return false;
    // Clips to the room left in both pictures: with Width 100 and x 90, a width of 20 becomes 10,
    // or less if the source ends sooner. Each result is at least 1 because the start points were
    // checked above.
    width = std::min({width, Width - x, source.Width - sx});
    height = std::min({height, Height - y, source.Height - sy});
    if (!BeginAccess()) return false;
    // When source and target are the same bitmap, its count goes up twice and the two EndAccess
    // calls at the end bring it down again.
    if (!source.BeginAccess()) {
        EndAccess();
        return false;
    }
    const int target = BitsPerPixel, from = source.BitsPerPixel;
    // One bitmap onto itself: its one row buffer cannot hold both rows.
    std::vector<uint8_t> sourceCopy;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* s;
        if (&source == this) {
            sourceCopy.assign(Handle.Row(sy + i), Handle.Row(sy + i) + GetBytesPerLine());
            s = sourceCopy.data();
        } else {
            s = source.GetRow(sy + i);
        }
        uint8_t* d = GetRow(y + i);
        if (target == from && (target == 8 || target == 24)) {
            // The operation works on stored bytes: colour channels at 24 bits, but palette indexes
            // at 8 bits. There NOTSRCCOPY turns index 3 into 252, whatever colours the two entries
            // hold.
            const int n = target / 8;
            uint8_t* dp = d + int64_t(x) * n;
            const uint8_t* sp = s + int64_t(sx) * n;
            const int64_t count = int64_t(width) * n;
            for (int64_t k = 0; k < count; ++k) {
                switch (rop) {
                case SRCCOPY:
                    dp[k] = sp[k];
                    break;
                case NOTSRCCOPY:
                    dp[k] = static_cast<uint8_t>(255 - sp[k]);
                    break;
                case SRCAND:
                    dp[k] &= sp[k];
                    break;
                case SRCPAINT:
                    dp[k] |= sp[k];
                    break;
                case WHITENESS:
                    dp[k] = 255;
                    break;
                default:
                    break;
                }
            }
        } else if (target == 1 && from == 1) {
            for (int32_t k = 0; k < width; ++k) {
                const int sxk = sx + k, xk = x + k;
                // The leftmost pixel is the highest bit: column 10 lies in byte 1 and is reached
                // by a shift of 5, and the matching target mask is 0x20. Changing bits through the
                // mask leaves the seven neighbours alone.
                const bool bit = (s[sxk >> 3] >> (7 - (sxk & 7))) & 1;
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (xk & 7));
                uint8_t& byte = d[xk >> 3];
                switch (rop) {
                case SRCCOPY:
                    byte = bit ? byte | mask : byte & ~mask;
                    break;
                case NOTSRCCOPY:
                    byte = bit ? byte & ~mask : byte | mask;
                    break;
                case SRCAND:
                    if (!bit) byte &= static_cast<uint8_t>(~mask);
                    break;
                case SRCPAINT:
                    if (bit) byte |= mask;
                    break;
                case WHITENESS:
                    byte |= mask;
                    break;
                default:
                    break;
                }
            }
        } else if (target == 24 && from == 1) {
            // A set source bit stands for white and a clear one for black; the source's palette is
            // not consulted. So SRCAND blackens under clear bits, SRCPAINT whitens under set bits,
            // and both leave the other pixels.
            for (int32_t k = 0; k < width; ++k) {
                const int sxk = sx + k;
                const bool bit = (s[sxk >> 3] >> (7 - (sxk & 7))) & 1;
                uint8_t* p = d + 3 * int64_t(x + k);
                int value = -1; // -1 leaves the pixel
                switch (rop) {
                case SRCCOPY:
                    value = bit ? 255 : 0;
                    break;
                case NOTSRCCOPY:
                    value = bit ? 0 : 255;
                    break;
                case SRCAND:
                    if (!bit) value = 0;
                    break;
                case SRCPAINT:
                    if (bit) value = 255;
                    break;
                case WHITENESS:
                    value = 255;
                    break;
                default:
                    break;
                }
                if (value >= 0) std::memset(p, value, 3);
            }
        }
        PutRow(y + i);
    }
    source.EndAccess();
    EndAccess();
    return true;
}

// ---- whole pictures ---------------------------------------------------------

void TMorvatBitmap::PutRows(const uint8_t* buffer, int64_t stride, bool bottomUp) {
    if (!Handle.Allocated) return;
    // The shorter of the two row lengths is copied: a longer stride has its surplus skipped, and a
    // shorter one leaves the end of the stored row unchanged.
    const size_t bytes = size_t(std::min<int64_t>(stride, GetBytesPerLine()));
    for (int32_t i = 0; i < Height; ++i) {
        // Mirrors the row number: with 10 rows, buffer row 0 goes to stored row 9 and buffer row 9
        // to stored row 0.
        const int32_t row = bottomUp ? Height - 1 - i : i;
        std::memcpy(Handle.Row(row), buffer + int64_t(i) * stride, bytes);
    }
}

// The counterpart of PutRows, with the same mirroring. The buffer must have room for Height rows
// of stride bytes; bytes of a row beyond the stored length are not written.
void TMorvatBitmap::GetRows(uint8_t* buffer, int64_t stride, bool bottomUp) const {
    if (!Handle.Allocated) return;
    const size_t bytes = size_t(std::min<int64_t>(stride, GetBytesPerLine()));
    for (int32_t i = 0; i < Height; ++i) {
        const int32_t row = bottomUp ? Height - 1 - i : i;
        std::memcpy(buffer + int64_t(i) * stride, Handle.Row(row), bytes);
    }
}

// Copies a rectangle out so that its first column starts at the first bit of each buffer row. A
// rectangle reaching outside the picture is refused, not clipped. The stride must hold the packed
// row, and bytes between the packed row and the stride are left as the caller had them.
bool TMorvatBitmap::GetRectRows(uint8_t* buffer, int64_t stride, const QRect& rect) const {
    if (!Handle.Allocated) return false;
    const int32_t left = rect.left(), width = rect.width();
    if (left < 0 || rect.top() < 0 || width < 0 || left + width > Width ||
        rect.top() + rect.height() > Height)
        return false;
    const int bits = BitsPerPixel;
    for (int32_t r = rect.top(); r < rect.top() + rect.height(); ++r, buffer += stride) {
        const uint8_t* row = Handle.Row(r);
        if (bits == 1 || bits == 4) {
            // Sub-byte pixels are packed anew from the first bit of the row.
            const int perByte = 8 / bits;
            // The pixels are joined in with OR below, so the bytes have to start at zero.
            std::memset(buffer, 0, size_t((int64_t(width) * bits + 7) / 8));
            for (int32_t k = 0; k < width; ++k) {
                const int32_t sx = left + k;
                // At 4 bits an even column is the high nibble and an odd one the low nibble.
                const int v = bits == 1 ? (row[sx >> 3] >> (7 - (sx & 7))) & 1
                                        : (sx & 1 ? row[sx >> 1] & 0x0F : row[sx >> 1] >> 4);
                // Places pixels from the high end down: at 1 bit, k = 9 goes to byte 1 with shift
                // 6; at 4 bits, k = 0 has shift 4 and k = 1 shift 0.
                const int shift = 8 - bits * (k % perByte + 1);
                buffer[k / perByte] = static_cast<uint8_t>(buffer[k / perByte] | (v << shift));
            }
        } else {
            const int n = bits / 8;
            std::memcpy(buffer, row + int64_t(left) * n, size_t(int64_t(width) * n));
        }
    }
    return true;
}

// Rounds bits up to bytes and bytes up to a multiple of 4: 5 pixels at 24 bits are 15 bytes and
// give 16, and 33 pixels at 1 bit are 5 bytes and give 8.
int32_t TMorvatBitmap::RectRowLength(int32_t width) const {
    const int64_t bytes = (int64_t(width) * BitsPerPixel + 7) / 8;
    return static_cast<int32_t>((bytes + 3) / 4 * 4);
}

// The amount to read comes from the bitmap's present size and depth, so these must be set to match
// the stored block beforehand.
bool TMorvatBitmap::ReadCompressed(QIODevice& file, int packing) {
    if (!Handle.Allocated) return false;
    // The rows are read into new pixels that take the place of the old ones
    // only when the whole block was good: no copy, and a failed read leaves
    // the picture as it was.
    const int64_t size = Handle.SizeInBytes();
    Buffer buffer(static_cast<uint8_t*>(TPMemoryDetail::AllocateUninitialised(size)));
    if (!buffer) return false;
    if (!ReadBlock(file, buffer.get(), size, packing)) return false;
    Handle.Pixels.reset(buffer.release());
    return true;
}

bool TMorvatBitmap::WriteCompressed(QIODevice& file, int packing) const {
    if (!Handle.Allocated) return false;
    // The stored rows are the block already: no copy.
    return WriteBlock(file, Handle.Pixels.get(), Handle.SizeInBytes(), packing);
}

// Packs the rectangle with the row length of a bitmap of that size, so the block can be read back
// by ReadCompressed on such a bitmap. The buffer starts zeroed, which keeps the row padding at
// zero.
bool TMorvatBitmap::WriteCompressedRect(QIODevice& file, int packing, const QRect& rect) const {
    if (!Handle.Allocated || rect.width() < 0 || rect.height() < 0) return false;
    const int32_t rowLength = RectRowLength(rect.width());
    const int64_t size = int64_t(rowLength) * rect.height();
    Buffer buffer = NewBuffer(size);
    if (!buffer || !GetRectRows(buffer.get(), rowLength, rect)) return false;
    return WriteBlock(file, buffer.get(), size, packing);
}

// Reads the tile side, a reserved word, one flag byte per tile, and then the tiles' blocks row by
// row. The picture must already have its size and depth. Tiles are drawn as they are read, so a
// failure part-way leaves the earlier ones in place.
bool TMorvatBitmap::ReadTiled(QIODevice& file, int packing) {
    if (!Handle.Allocated) return false;
    RGBQUAD palette[256];
    GetColors(0, 256, palette);
    BinaryReader reader(file);
    const uint32_t tile = reader.U32();
    reader.U32(); // reserved
    if (!reader.ok() || tile == 0) return false;
    // Rounds up so that a partial tile at the edge counts: a width of 1000 with tiles of 256 gives
    // 4 across, the last one 1000 - 768 = 232 wide.
    const int64_t across = (int64_t(Width) + tile - 1) / tile;
    const int64_t down = (int64_t(Height) + tile - 1) / tile;
    const QByteArray flags = reader.Bytes(across * down);
    if (!reader.ok()) return false;

    TMorvatBitmap piece;
    for (int64_t ty = 0; ty < down; ++ty) {
        for (int64_t tx = 0; tx < across; ++tx) {
            const auto x = static_cast<int32_t>(tx * tile), y = static_cast<int32_t>(ty * tile);
            const int32_t w = tx == across - 1 ? Width - x : static_cast<int32_t>(tile);
            const int32_t h = ty == down - 1 ? Height - y : static_cast<int32_t>(tile);
            if (flags[qsizetype(ty * across + tx)] != 0) {
                // A non-zero flag means no block follows for this tile: it is filled with white
                // and the file position stays where it is.
                FillRect(0x00FFFFFF, QRect(x, y, w, h));
                continue;
            }
            // The piece is kept while the size stays the same, so new pixels are allocated only
            // when moving between full and edge tiles.
            if (piece.Width != w || piece.Height != h) {
                if (!piece.Create(w, h, BitsPerPixel, nullptr)) return false;
            }
            piece.SetColors(0, 256, palette);
            if (!piece.ReadCompressed(file, packing)) return false;
            Draw(x, y, piece, SRCCOPY);
        }
    }
    return true;
}

// Writes the layout ReadTiled expects, with blocks in the same order and of the same sizes. All
// flags are 0, so every tile gets a block, a wholly white one too.
bool TMorvatBitmap::WriteTiled(QIODevice& file, int packing, uint32_t tile) const {
    if (!Handle.Allocated || tile == 0) return false;
    const int64_t across = (int64_t(Width) + tile - 1) / tile;
    const int64_t down = (int64_t(Height) + tile - 1) / tile;
    BinaryWriter writer(file);
    writer.U32(tile);
    writer.U32(0); // reserved
    writer.Bytes(QByteArray(qsizetype(across * down), '\0'));
    if (!writer.ok()) return false;
    for (int64_t ty = 0; ty < down; ++ty)
        for (int64_t tx = 0; tx < across; ++tx) {
            const auto x = static_cast<int32_t>(tx * tile), y = static_cast<int32_t>(ty * tile);
            const int32_t w = std::min(Width - x, static_cast<int32_t>(tile));
            const int32_t h = std::min(Height - y, static_cast<int32_t>(tile));
            if (!WriteCompressedRect(file, packing, QRect(x, y, w, h))) return false;
        }
    return true;
}

// ---- image files ------------------------------------------------------------

bool TMorvatBitmap::LoadFromFile(const QString& fileName) {
    return LoadImageFile(fileName);
}

// Replaces the picture with one from a file and brings it to a depth of at most 24 bits. The old
// picture is released before the file is looked at, so it is lost even when loading fails.
bool TMorvatBitmap::LoadImageFile(const QString& fileName) {
    FreeBitmap();
    TKitFileInfo info;
    if (!KitFileInfo(fileName, info) || info.Width < 0 || info.Height < 0) return false;
    if (!KitLoadFile(fileName, Handle, &info)) return false;
    if (BottomUp) KitFlip(Handle);
    if (Handle.BitsPerPixel == 8) {
        std::array<RGBQUAD, 256> table;
        KitGetPalette(Handle, 0, 256, table.data());
        bool whiteMoved = false;
        for (RGBQUAD& e : table)
            if (IsWhite(e)) {
                // White steps aside before the reduction for the same reason as in ChangeDepth.
                // The reserved byte may be overwritten because all of them are set again below.
                e = kStandInWhite;
                whiteMoved = true;
            }
        if (whiteMoved) KitPutPalette(Handle, 0, 256, table.data());
        // Marks all entries as free, which lets the reduction replace every colour. It then
        // chooses at most 250 and returns them in the same table.
        for (RGBQUAD& e : table)
            e.rgbReserved = kitEntryFree;
        KitConvert(Handle, 8, kitConvertOptimized, table.data(), 250);
        if (whiteMoved) {
            for (RGBQUAD& e : table)
                if (IsStandIn(e)) e = kWhiteEntry;
            KitPutPalette(Handle, 0, Handle.ColorCount, table.data());
        }
    } else if (Handle.BitsPerPixel > 8 && Handle.BitsPerPixel != 24) {
        // 16 and 32 bits become 24; pictures of 1 and 4 bits keep their depth.
        KitConvert(Handle, 24, kitConvertPlain, nullptr, 0);
    }
    BitsPerPixel = Handle.BitsPerPixel;
    Width = Handle.Width;
    Height = Handle.Height;
    // A resolution reported for the file goes first; otherwise the record's value is taken.
    Dpi = info.XResolution > 0 ? info.XResolution : Handle.XResolution;
    return true;
}

// Saves with the resolution the record already has and passes 0 as the quality.
bool TMorvatBitmap::SaveImageFile(const QString& fileName, int format) {
    if (!Handle.Allocated) return false;
    return KitSaveFile(fileName, Handle, format, 0);
}

bool TMorvatBitmap::SaveImageFile(const QString& fileName, int format, int quality, int dpi) {
    if (!Handle.Allocated) return false;
    // Only the low 16 bits of dpi are used, for both directions. The values stay in the record
    // after saving, so a later save without a dpi uses them too.
    Handle.XResolution = dpi & 0xFFFF;
    Handle.YResolution = dpi & 0xFFFF;
    return KitSaveFile(fileName, Handle, format, quality);
}
