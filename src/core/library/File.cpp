/*
 * Loads and saves picture files made of a header, a palette, a small thumbnail and the pixels, and
 * keeps backup copies of files. A load reads the header first, and IsCurrentForm then sends it
 * either to the current layout or back to the start of the file for the older one. The device
 * position is the state that the readers, the size checks and the block routines share, so a check
 * that looks ahead has to put it back. Sizes taken from a file are judged against limits and
 * against the bytes present before pixel memory is allocated. Saving follows the current layout
 * and picks palette form and tiling by the same version tests as loading. The public load
 * functions turn exceptions into error codes.
 */
#include "File.h"

#include "BinaryStream.h"
#include "Compress.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "Lzw.h"
#include "SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace {

// Thumbnail rows are stored without padding, so these products are the exact byte counts to step
// over in a file.
constexpr int kTagBytes8 = kTagWidth * kTagHeight;
constexpr int kTagBytes24 = 3 * kTagWidth * kTagHeight;
constexpr int kLegacyTableBytes = TPalette::kLegacyEntryCount * TPalette::kLegacyEntrySize;
// Old pictures without a resolution of their own.
constexpr uint16_t kOldDefaultDpi = 160;
// deflate never packs more than about 1032 bytes into one.
constexpr int64_t kMostInflation = 1032;

// These three kinds have their own version limit and palette threshold, and they alone can be
// tiled.
bool IsPictureKind(int kind) {
    return kind == mfkAfterProcess || kind == mfkPicture256 || kind == mfkPictureFull;
}

// Loading and saving both ask this function, so the tiling threshold cannot differ between them.
bool IsTiledPicture(int kind, uint16_t version) {
    return IsPictureKind(kind) && version >= 300;
}

// The header is parsed only after all its bytes have arrived; a short read leaves the caller's
// header as it was.
bool ReadHeader(BinaryReader& reader, TMorvatFileHeader& header) {
    uint8_t bytes[TMorvatFileHeader::kSize];
    if (!reader.Read(bytes, sizeof bytes)) return false;
    header.ReadFrom(bytes);
    return true;
}

// The fields are read in file order, one statement each. Nothing is checked here, so the caller
// has to test reader.ok() before it uses the result.
CanvasInfo ReadCanvas(BinaryReader& reader) {
    CanvasInfo info;
    info.SizeType = reader.U8();
    info.Landscape = reader.U8();
    info.DPI = reader.U16();
    info.Width = reader.I32();
    info.Height = reader.I32();
    return info;
}

// Whether a picture of this size and depth may be made at all.
bool SizeAllowed(int64_t width, int64_t height, int bits) {
    // The sides are tested before the width is narrowed to 32 bits and before any product is
    // formed. The byte total below is then computed in 64 bits, so it is compared with the limit
    // without wrapping.
    if (width < 1 || height < 1 || width > kKitMaxSide || height > kKitMaxSide) return false;
    const int32_t row = KitBytesPerLine(static_cast<int32_t>(width), bits);
    return row > 0 && int64_t(row) * height <= kKitMaxBytes;
}

// Whether the file can hold a block of this size at its position, judged
// before the block's memory is allocated: raw bytes must all be there, and a
// zlib stream cannot inflate beyond deflate's largest ratio.
bool BlockFits(QIODevice& file, int64_t size, int packing) {
    // This reader works on the caller's device, so whatever it reads moves the position for the
    // caller too.
    BinaryReader reader(file);
    if (packing != kPackingZlib) return reader.Remaining() >= size;
    const int64_t start = reader.Pos();
    const uint32_t stored = reader.U32();
    const int64_t left = reader.Remaining();
    // The length word was only peeked at. The position goes back to it because the real block read
    // expects to start there.
    if (!reader.ok() || !file.seek(start)) return false;
    if (int64_t(stored) > left) return false;
    // A stored length of at least size means raw bytes, which need no ratio test. Otherwise 10
    // stored bytes can justify at most 11 * 1032 = 11352 bytes; the added 1 leaves some room for
    // very short streams.
    return int64_t(stored) >= size || size <= (int64_t(stored) + 1) * kMostInflation;
}

// The most picture memory a tiled stream may ask for beyond what its data
// tiles hold: its blank tiles cost a flag byte each in the file, so without
// this a few kilobytes could claim a picture of gigabytes.
constexpr int64_t kMostBlankTileBytes = int64_t(64) << 20;

// Whether the file holds a whole tiled pixel stream for a picture of this
// size: the flags and every data tile's block must be there, and the blank
// tiles may not make up more than kMostBlankTileBytes. Walked without
// decoding, before the picture's memory is allocated; the file is left where
// it was.
bool TiledFits(QIODevice& file, int32_t width, int32_t height, int bits, int packing) {
    BinaryReader reader(file);
    const int64_t start = reader.Pos();
    // A tile side of 0 is refused through fits, which also keeps the divisions below from dividing
    // by zero.
    const uint32_t tile = reader.U32();
    reader.U32(); // reserved
    bool fits = reader.ok() && tile > 0;
    // Rounds up so that a partial tile at the edge counts: width 1000 with tile 256 gives 1255 /
    // 256 = 4 tiles across.
    const int64_t across = fits ? (int64_t(width) + tile - 1) / tile : 0;
    const int64_t down = fits ? (int64_t(height) + tile - 1) / tile : 0;
    // There is one flag byte per tile, row by row. Comparing the count with the remaining bytes
    // first keeps a tiny tile side from asking for a huge flag array.
    const QByteArray flags =
        fits && across * down <= reader.Remaining() ? reader.Bytes(across * down) : QByteArray();
    fits = fits && reader.ok() && flags.size() == across * down;
    int64_t blank = 0;
    for (int64_t i = 0; fits && i < flags.size(); ++i) {
        const int64_t tx = i % across, ty = i / across;
        // Tiles in the last column and last row hold just what is left over. With width 1000 and
        // tile 256, the fourth column is 1000 - 3 * 256 = 232 pixels wide.
        const int64_t w = tx == across - 1 ? width - tx * tile : tile;
        const int64_t h = ty == down - 1 ? height - ty * tile : tile;
        const int64_t size = int64_t(KitBytesPerLine(static_cast<int32_t>(w), bits)) * h;
        // A flag other than 0 marks a blank tile, which has no block in the file, so only its
        // memory is counted. The sum runs over the whole picture: with tiles of 196608 bytes, 341
        // blank ones pass and the 342nd exceeds the 64 MiB limit.
        if (flags[qsizetype(i)] != 0) {
            blank += size;
            fits = blank <= kMostBlankTileBytes;
            continue;
        }
        // BlockFits leaves the position at the start of the block, so the length word is read
        // again below and its bytes are skipped to reach the next tile's block.
        fits = BlockFits(file, size, packing);
        if (fits && packing == kPackingZlib)
            fits = reader.Skip(int64_t(reader.U32()));
        else if (fits)
            fits = reader.Skip(size);
    }
    // The seek stands on the left of && so that it runs even when the stream was refused.
    return file.seek(start) && fits;
}

// Taking the array by reference fixes its length at 256, the count passed on to the palette.
void PaletteQuads(const TPalette& palette, RGBQUAD (&quads)[256]) {
    palette.GetRGBQuads(reinterpret_cast<uint8_t*>(quads), 256);
}

// The colours of an old thumbnail: white, the 6 x 6 x 6 cube, white.
QList<QRgb> DefaultTagColours() {
    // The cube fills entries 1 to 216, with blue changing fastest; entry 0 and entries 217 to 255
    // keep the white set here. For r = 1, g = 2, b = 3 the entry is 1 + 36 + 12 + 3 = 52 and the
    // colour is (51, 102, 153).
    QList<QRgb> colours(256, qRgb(255, 255, 255));
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colours[1 + 36 * r + 6 * g + b] = qRgb(51 * r, 51 * g, 51 * b);
    return colours;
}

// Converts to the form QImage takes for a colour table. The fourth byte of each quad is dropped,
// and qRgb makes every colour opaque.
QList<QRgb> PaletteColours(const TPalette& palette) {
    RGBQUAD quads[256];
    PaletteQuads(palette, quads);
    QList<QRgb> colours;
    for (const RGBQUAD& q : quads)
        colours.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
    return colours;
}

// ---- the current form -------------------------------------------------------

ErrorCode LoadCurrentForm(QIODevice& file, BinaryReader& reader, TPalette& palette,
                          const TMorvatFileHeader& header, TMorvatBitmap& bitmap, int kind) {
    // The reader stands just after the header here. The palette and the bitmap are changed as the
    // load goes on and are not restored on failure, so a caller has to go by the returned code
    // before using them.
    const uint16_t version = header.Version.Number;
    palette.SetUseColor(reader.U16());
    if (!reader.ok()) return kMorvatReadFailed;
    // The palette's layout depends on kind and version together: a picture of version 301 has form
    // 1 and one of 302 has form 2, while for other kinds the change comes at 270. A wrong form
    // would misplace everything after the palette.
    const int form = version < GetPaletteFormVersion(kind) ? 1 : 2;
    if (palette.ReadFrom(reader, form) != 0) return kMorvatReadFailed;
    const uint16_t tagDepth = reader.U16();
    // The thumbnail is not needed here but has to be stepped over exactly. Any depth other than 8
    // is taken as three bytes per pixel, as LoadTag does.
    if (!reader.Skip(tagDepth == 8 ? kTagBytes8 : kTagBytes24)) return kMorvatReadFailed;

    const int32_t width = header.Canvas.Width, height = header.Canvas.Height;
    const int bits = header.BitsPerPixel;
    const bool oldRows = version < 220;
    // 16-bit pixels are accepted from version 220 on; 8 and 24 bits are accepted in every version
    // that gets here.
    if (!(bits == 8 || bits == 24 || (bits == 16 && !oldRows))) return kMorvatReadFailed;
    // Has to come before the size products below, which rely on positive, limited sides.
    if (!SizeAllowed(width, height, bits)) return kMorvatReadFailed;
    const bool tiled = IsTiledPicture(kind, version);
    const int n = bits / 8;
    // Everything the pixels need is judged before anything is allocated.
    int64_t blockSize = 0;
    // Row length depends on the version: padded to 4 bytes below 220, unpadded in 220 and 221, and
    // the bitmap's own line length from 222. At 24 bits a width of 5 gives 16 bytes in the first
    // case and 15 in the second.
    if (oldRows)
        blockSize = ((int64_t(width) * n + 3) & ~int64_t(3)) * height;
    else if (version < 222)
        blockSize = int64_t(width) * n * height;
    else
        blockSize = int64_t(KitBytesPerLine(width, bits)) * height;
    // Files below version 220 are judged as raw whatever packing value their header holds, since
    // their rows are read directly below. Both checks leave the file at the start of the pixels.
    if (tiled ? !TiledFits(file, width, height, bits, header.Packing)
              : !BlockFits(file, blockSize, oldRows ? kPackingRaw : header.Packing))
        return kMorvatReadFailed;

    if (!bitmap.Create(width, height, uint16_t(bits), nullptr)) {
        QB_LOG(kMorvatNoMemory, "LoadFromMorvatFile");
        return kMorvatNoMemory;
    }
    // The bitmap was made without colours, so an 8-bit picture gets the file's palette here; the
    // deeper ones carry their colours in the pixels.
    if (bits == 8) {
        RGBQUAD quads[256];
        PaletteQuads(palette, quads);
        bitmap.SetColors(0, 256, quads);
    }

    // The stored row length may differ from the bitmap's own in these versions. The rows therefore
    // go through a temporary buffer, and PutRows is told their stride.
    if (oldRows || version < 222) {
        TPMemory<unsigned char> rows(static_cast<int32_t>(blockSize));
        if (!rows.Lock()) {
            QB_LOG(kMorvatNoMemory, "LoadFromMorvatFile");
            return kMorvatNoMemory;
        }
        const bool read = oldRows ? reader.Read(rows.Elements(), blockSize)
                                  : rows.ReadCompressed(file, header.Packing);
        if (!read) return kMorvatReadFailed;
        // Dividing by height gives back the padded row length exactly, because blockSize was built
        // as that length times height.
        const int64_t stride = oldRows ? blockSize / height : int64_t(width) * n;
        bitmap.PutRows(rows.Elements(), stride, false);
        return 0;
    }
    // From version 222 the stored rows have the bitmap's line length, so the bitmap reads them
    // itself without a second buffer.
    const bool read = tiled ? bitmap.ReadTiled(file, header.Packing)
                            : bitmap.ReadCompressed(file, header.Packing);
    return read ? 0 : kMorvatReadFailed;
}

// ---- the old forms ----------------------------------------------------------

ErrorCode LoadOldForm(QIODevice& file, BinaryReader& reader, int64_t start, TPalette& palette,
                      TMorvatFileHeader& header, TMorvatBitmap& bitmap) {
    // LoadFile has already read a current header's worth of bytes, but the older layout has just a
    // 4-byte signature before the thumbnail. Reading therefore starts again from the beginning.
    if (!reader.Seek(start)) return kMorvatReadFailed;
    uint8_t signature[4];
    reader.Read(signature, 4);
    reader.Skip(kTagBytes8);
    const uint16_t useColor = reader.U16();
    // One test covers the signature, the skipped thumbnail and the colour word; none of these
    // values is used before it.
    if (!reader.ok()) return kMorvatReadFailed;
    palette.SetUseColor(useColor);

    const uint8_t letter = signature[1];
    const uint16_t oldVersion = uint16_t(signature[2] | (signature[3] << 8));
    bool legacyTable = false;
    uint32_t flags = 0;
    int64_t width = 0, height = 0;
    uint16_t dpi = kOldDefaultDpi;
    // LoadFile filled this canvas from bytes that belong to the thumbnail in an old file. It is
    // therefore replaced below by the values read from the proper place.
    CanvasInfo canvas = header.Canvas;
    bool wholeCanvas = false;

    if (letter == 'T') {
        // Letter 'T' has three layouts. Below 200 there is a fixed colour table and 16-bit sides,
        // at 200 a palette block and 32-bit sides, and above 200 a palette block and a whole
        // canvas record. The flags word comes between the colours and the sizes in all three.
        if (oldVersion < 200) {
            uint8_t table[kLegacyTableBytes];
            if (!reader.Read(table, sizeof table)) return kMorvatReadFailed;
            palette.SetFromLegacyTable(table, TPalette::kLegacyEntryCount);
            legacyTable = true;
        } else if (palette.ReadFrom(reader, 0) != 0) {
            return kMorvatReadFailed;
        }
        flags = reader.U32();
        if (oldVersion < 200) {
            dpi = reader.U16();
            width = reader.I16();
            height = reader.I16();
        } else if (oldVersion == 200) {
            dpi = reader.U16();
            width = reader.I32();
            height = reader.I32();
        } else {
            canvas = ReadCanvas(reader);
            wholeCanvas = true;
            width = canvas.Width;
            height = canvas.Height;
        }
    } else if (letter == 'V' || letter == 'C') {
        uint8_t table[kLegacyTableBytes];
        if (!reader.Read(table, sizeof table)) return kMorvatReadFailed;
        palette.SetFromLegacyTable(table, TPalette::kLegacyEntryCount);
        legacyTable = true;
        // These two letters store no flags and no resolution. The letter itself tells whether the
        // rows are LZW, rows are unpadded, and the resolution stays at kOldDefaultDpi.
        flags = letter == 'C' ? 1 : 0;
        width = reader.I16();
        height = reader.I16();
    } else {
        return kMorvatReadFailed;
    }
    if (!reader.ok()) return kMorvatReadFailed;

    // The low four bits select LZW if any of them is set, and bit 0x10 tells that rows are padded.
    // Flags of 0x11 with a width of 5 thus mean LZW rows that decode to 8 bytes each.
    const bool lzw = (flags & 0x0F) != 0;
    const bool padded = (flags & 0x10) != 0;
    // Overwrites the packing taken from the misread header, so that the caller learns how the rows
    // were really stored.
    header.Packing = lzw ? kPackingLzw : kPackingRaw;
    if (wholeCanvas) {
        header.Canvas = canvas;
    } else {
        header.Canvas.DPI = dpi;
        SetCanvasInfo(header.Canvas, cstUserDefined, static_cast<int32_t>(width),
                      static_cast<int32_t>(height));
    }
    // Old pictures have 8 bits per pixel. The sides are judged before the row size is computed
    // from them.
    if (!SizeAllowed(width, height, 8)) return kMorvatReadFailed;
    const int64_t rowLength = padded ? (width + 3) & ~int64_t(3) : width;
    const int64_t size = rowLength * height;
    // Letter 'T' files above version 100 put a 32-bit byte count before the LZW data; in the
    // others the decoder has to find the end by itself.
    const bool storedLength = lzw && letter == 'T' && oldVersion > 100;
    // The rows must be in the file before the picture and its row buffer are
    // made: raw rows whole, LZW rows as many as the stream can decode to.
    if (!lzw && reader.Remaining() < size) return kMorvatReadFailed;
    if (lzw) {
        int64_t input = reader.Remaining();
        if (storedLength) {
            const int64_t at = reader.Pos();
            const uint32_t length = reader.U32();
            // The length is only peeked at for the estimate; the decoding step below reads it
            // again from the same place.
            if (!reader.ok() || !reader.Seek(at)) return kMorvatReadFailed;
            // The 4 bytes of the length word are not LZW data, and a length larger than the file
            // is cut to what is there. With 1004 bytes left and a stored length of 5000, the
            // estimate uses 1000.
            input = std::min<int64_t>(length, input - 4);
        }
        if (size > LzwMostOutput(input)) return kMorvatReadFailed;
    }

    RGBQUAD quads[256];
    PaletteQuads(palette, quads);
    if (!bitmap.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), 8, quads)) {
        QB_LOG(kMorvatNoMemory, "LoadFromMorvatFile");
        return kMorvatNoMemory;
    }
    TPMemory<unsigned char> rows(static_cast<int32_t>(size));
    if (!rows.Lock()) {
        QB_LOG(kMorvatNoMemory, "LoadFromMorvatFile");
        return kMorvatNoMemory;
    }
    if (!lzw) {
        if (!reader.Read(rows.Elements(), size)) return kMorvatReadFailed;
    } else if (storedLength) {
        const int64_t at = reader.Pos();
        const uint32_t length = reader.U32();
        // The estimate above tolerated a length beyond the end of the file; here the whole stored
        // stream has to be present.
        if (!reader.ok() || int64_t(length) > reader.Remaining()) return kMorvatReadFailed;
        // Fewer decoded bytes than size would leave part of the buffer unfilled, so anything but
        // an exact match fails.
        if (LZWdecoder_1(file, rows.Elements(), size, length) != size) return kMorvatReadFailed;
        // Moves to the end given by the stored length, wherever the decoder itself stopped
        // reading.
        if (!file.seek(at + 4 + length)) return kMorvatReadFailed;
    } else {
        const int64_t at = reader.Pos();
        int64_t produced = 0;
        // Without a stored length, the decoder reports how many input bytes it used, negative on
        // failure. That count alone tells where the file continues.
        const int64_t taken = LZWdecoder(file, rows.Elements(), size, &produced);
        if (taken < 0 || produced != size) return kMorvatReadFailed;
        if (!file.seek(at + taken)) return kMorvatReadFailed;
    }
    if (legacyTable) {
        // The old 225 colours now start at entry 1.
        RaiseLegacyIndexes(rows.Elements(), size);
        // The colour in use is itself an index into the moved table, so it goes up by one with the
        // pixels to keep naming the same colour.
        palette.SetUseColor(uint16_t(palette.GetUseColor() + 1));
    }
    bitmap.PutRows(rows.Elements(), rowLength, false);
    return 0;
}

ErrorCode LoadFile(QIODevice& file, TPalette& palette, TMorvatFileHeader& header,
                   TMorvatBitmap& bitmap, int kind) {
    BinaryReader reader(file);
    // The start is kept because the older layout can be recognised only after the header bytes
    // have been read.
    const int64_t start = reader.Pos();
    if (!ReadHeader(reader, header)) return kMorvatReadFailed;
    if (header.IsCurrentForm()) {
        // A newer file is refused before its palette is touched and gets a code of its own, so the
        // caller can tell it from a damaged one.
        if (header.Version.Number > GetMaxFileVersion(kind)) return kMorvatNewerVersion;
        return LoadCurrentForm(file, reader, palette, header, bitmap, kind);
    }
    return LoadOldForm(file, reader, start, palette, header, bitmap);
}

// Works on a BinaryReader alone, so the same parsing serves bytes in memory and a device. The
// image is built in a local and moved into the entry at the very end, so a failed load leaves the
// entry's old thumbnail in place.
ErrorCode LoadTag(BinaryReader& reader, TFileInfor& entry, int kind, TQbVersion* version) {
    TPalette palette;
    const int64_t start = reader.Pos();
    TMorvatFileHeader header;
    if (!ReadHeader(reader, header)) return kMorvatReadFailed;
    // The version is handed out as soon as the header is read, so a caller gets it even when a
    // later step fails, for instance for a file that is too new.
    if (version) *version = header.Version;
    if (!entry.Thumbnail) {
        QB_LOG(kMorvatNoMemory, "LoadFromMorvatTag");
        return kMorvatNoMemory;
    }

    QImage thumbnail;
    bool bottomRowFirst = false;
    if (header.IsCurrentForm()) {
        const uint16_t number = header.Version.Number;
        if (number > GetMaxFileVersion(kind)) return kMorvatNewerVersion;
        palette.SetUseColor(reader.U16());
        if (!reader.ok()) return kMorvatReadFailed;
        if (palette.ReadFrom(reader, number < GetPaletteFormVersion(kind) ? 1 : 2) != 0)
            return kMorvatReadFailed;
        const uint16_t depth = reader.U16();
        if (depth == 8) {
            thumbnail = QImage(kTagWidth, kTagHeight, QImage::Format_Indexed8);
            thumbnail.setColorTable(PaletteColours(palette));
        } else {
            thumbnail = QImage(kTagWidth, kTagHeight, QImage::Format_BGR888);
        }
        // Versions below 222 store the thumbnail's bottom row first, while QImage counts rows from
        // the top.
        bottomRowFirst = number < 222;
    } else {
        if (!reader.Seek(start)) return kMorvatReadFailed;
        uint8_t signature[4];
        reader.Read(signature, 4);
        const uint16_t oldVersion = uint16_t(signature[2] | (signature[3] << 8));
        thumbnail = QImage(kTagWidth, kTagHeight, QImage::Format_Indexed8);
        // The flag does double duty for old files: these same 'T' versions store the bottom row
        // first and also have a palette block after the thumbnail.
        bottomRowFirst = signature[1] == 'T' && oldVersion >= 200;
    }
    if (thumbnail.isNull()) {
        QB_LOG(kMorvatNoMemory, "LoadFromMorvatTag");
        return kMorvatNoMemory;
    }
    // QImage pads its lines to 4 bytes but the file does not, so rows are read one at a time with
    // the stored length.
    const int rowBytes = thumbnail.format() == QImage::Format_Indexed8 ? kTagWidth : 3 * kTagWidth;
    for (int i = 0; i < kTagHeight; ++i)
        reader.Read(thumbnail.scanLine(bottomRowFirst ? kTagHeight - 1 - i : i), rowBytes);
    // Tests all the row reads at once, before the image can reach the entry.
    if (!reader.ok()) return kMorvatReadFailed;

    // In old files the colours come after the pixels, so the table can be set only now. The 2
    // bytes skipped below are the colour-in-use word that LoadOldForm reads at this place.
    if (!header.IsCurrentForm()) {
        TPalette colours;
        if (bottomRowFirst) {
            // 'T' files from version 200 carry a palette block of form 0.
            reader.Skip(2);
            if (!reader.ok() || colours.ReadFrom(reader, 0) != 0) return kMorvatReadFailed;
            thumbnail.setColorTable(PaletteColours(colours));
        } else {
            thumbnail.setColorTable(DefaultTagColours());
        }
    }
    *entry.Thumbnail = std::move(thumbnail);
    return 0;
}

// QSaveFile writes to a temporary file and replaces the target on commit. Every early return drops
// the temporary, so an existing target stays whole when reading or writing fails halfway.
bool CopyFileAtomically(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = source.read(buffer, sizeof buffer);
        // A negative count is a read error and must not be taken for the end of the file, or a
        // shortened copy would be committed.
        if (got < 0) return false;
        if (got == 0) break;
        if (target.write(buffer, got) != got) return false;
    }
    return CommitSaveFile(target);
}

} // namespace

// A 'T' file numbered below 210 fails this test and is read by the older path, although its first
// two bytes may be the same.
bool TMorvatFileHeader::IsCurrentForm() const {
    return Version.Morvat == 'P' && Version.Method == 'T' && Version.Number >= 210;
}

// Fields are put together byte by byte, low byte first, so the result does not depend on the
// processor's byte order or on struct padding. Bytes 0x2F 0x01 give version 303. ReadFrom and
// WriteTo have to keep the same offsets.
void TMorvatFileHeader::ReadFrom(const uint8_t b[kSize]) {
    Version.Morvat = b[0];
    Version.Method = b[1];
    Version.Number = uint16_t(b[2] | (b[3] << 8));
    Canvas.SizeType = b[4];
    Canvas.Landscape = b[5];
    Canvas.DPI = uint16_t(b[6] | (b[7] << 8));
    // Each byte is widened to uint32_t before the shift; otherwise a top byte of 0x80 or more
    // would be shifted into the sign bit of an int.
    Canvas.Width = int32_t(uint32_t(b[8]) | (uint32_t(b[9]) << 8) | (uint32_t(b[10]) << 16) |
                           (uint32_t(b[11]) << 24));
    Canvas.Height = int32_t(uint32_t(b[12]) | (uint32_t(b[13]) << 8) | (uint32_t(b[14]) << 16) |
                            (uint32_t(b[15]) << 24));
    BitsPerPixel = uint16_t(b[16] | (b[17] << 8));
    Packing = b[18];
}

void TMorvatFileHeader::WriteTo(uint8_t b[kSize]) const {
    // Clearing first gives any header byte without a field a fixed value of 0 instead of leftover
    // memory.
    std::memset(b, 0, kSize);
    b[0] = Version.Morvat;
    b[1] = Version.Method;
    b[2] = uint8_t(Version.Number);
    b[3] = uint8_t(Version.Number >> 8);
    b[4] = Canvas.SizeType;
    b[5] = Canvas.Landscape;
    b[6] = uint8_t(Canvas.DPI);
    b[7] = uint8_t(Canvas.DPI >> 8);
    // Width takes bytes 8 to 11 and height 12 to 15, low byte first: 1000 is 0x3E8 and is stored
    // as E8 03 00 00.
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = uint8_t(uint32_t(Canvas.Width) >> (8 * i));
        b[12 + i] = uint8_t(uint32_t(Canvas.Height) >> (8 * i));
    }
    b[16] = uint8_t(BitsPerPixel);
    b[17] = uint8_t(BitsPerPixel >> 8);
    b[18] = Packing;
}

// The extension is expected with its leading dot and in any letter case; an empty or unknown one
// gives mfkOther.
int GetFileKind(const QString& extension) {
    const QString ext = extension.toLower();
    if (ext == ".trl") return mfkDesign;
    if (ext == ".trv") return mfkOldDesign;
    if (ext == ".trc") return mfkColor;
    if (ext == ".apt") return mfkAfterProcess;
    if (ext == ".mvx") return mfkPicture256;
    if (ext == ".mvf") return mfkPictureFull;
    if (ext == ".*") return mfkAllFiles;
    return mfkOther;
}

// This is the highest version the loaders accept for a kind; a larger number in a current header
// makes them return kMorvatNewerVersion.
uint16_t GetMaxFileVersion(int kind) {
    if (IsPictureKind(kind)) return 303;
    if (kind == mfkDesignV10) return kMorvatFileVersionV10;
    return kMorvatFileVersion;
}

// The first version whose palette block has form 2. Both loaders and the saver take the threshold
// from here, so what is written can be read back.
uint16_t GetPaletteFormVersion(int kind) {
    return IsPictureKind(kind) ? 302 : 270;
}

ErrorCode LoadFromMorvatFile(QIODevice& file, TPalette& palette, TMorvatFileHeader& header,
                             TMorvatBitmap& bitmap, int kind) {
    try {
        // Ordinary failures come back as codes; the handler below catches what is thrown on the
        // way, such as a failed allocation, so no exception reaches the caller.
        return LoadFile(file, palette, header, bitmap, kind);
    } catch (...) {
        QB_LOG(kMorvatUnexpected, "LoadFromMorvatFile");
        return kMorvatReadFailed;
    }
}

ErrorCode LoadFromMorvatTag(QIODevice& file, TFileInfor& entry, int kind, TQbVersion* version) {
    ErrorCode status = kMorvatReadFailed;
    try {
        // A head already in memory (the file lists read it at once) is parsed
        // in place: the palette's many small fields then cost no call to the
        // device each.
        auto* buffer = qobject_cast<QBuffer*>(&file);
        if (buffer && buffer->isReadable()) {
            // The QByteArray shares the buffer's bytes and keeps them alive while the reader
            // points into them.
            const QByteArray bytes = buffer->data();
            BinaryReader reader(bytes.constData(), bytes.size(), buffer->pos());
            status = LoadTag(reader, entry, kind, version);
            // The in-memory reader has its own position, so the buffer is moved to where parsing
            // ended, as if it had been read directly.
            buffer->seek(reader.Pos());
        } else {
            BinaryReader reader(file);
            status = LoadTag(reader, entry, kind, version);
        }
    } catch (...) {
        QB_LOG(kMorvatUnexpected, "LoadFromMorvatTag");
        return kMorvatReadFailed;
    }
    // Just the general read failure is logged here: LoadTag logs lack of memory itself, and a
    // newer version is returned without a log entry.
    if (status == kMorvatReadFailed) QB_LOG(status, "LoadFromMorvatTag");
    return status;
}

bool SaveToMorvatFile(QIODevice& file, const TPalette& palette, const TMorvatFileHeader& header,
                      const TMorvatBitmap& thumbnail, const TMorvatBitmap& picture, int kind) {
    // A thumbnail or picture that the header does not describe would make a
    // file that no reader can follow.
    if (!thumbnail.HasPixels() || thumbnail.Width != kTagWidth || thumbnail.Height != kTagHeight ||
        (thumbnail.BitsPerPixel != 8 && thumbnail.BitsPerPixel != 24))
        return false;
    // The loader sizes its reads from the header alone, so a picture of another size or depth
    // would be misread from the first row on.
    if (!picture.HasPixels() || picture.Width != header.Canvas.Width ||
        picture.Height != header.Canvas.Height || picture.BitsPerPixel != header.BitsPerPixel)
        return false;

    // The writer and the bitmaps put their bytes on the same device in turn, so this order of
    // calls is the file layout. A false result can come after part of the file has been written,
    // and the caller then has to discard it.
    BinaryWriter writer(file);
    uint8_t bytes[TMorvatFileHeader::kSize];
    header.WriteTo(bytes);
    writer.Write(bytes, sizeof bytes);
    writer.U16(palette.GetUseColor());
    if (!writer.ok()) return false;
    const int form = header.Version.Number < GetPaletteFormVersion(kind) ? 1 : 2;
    if (palette.WriteTo(writer, form) != 0) return false;
    writer.U16(thumbnail.BitsPerPixel);
    // The thumbnail is stored raw whatever packing the header names, because the loaders step over
    // it by a fixed byte count.
    if (!writer.ok() || !thumbnail.WriteCompressed(file, kPackingRaw)) return false;
    // Pictures from version 300 hold their pixels in tiles, as the reader
    // takes them.
    if (IsTiledPicture(kind, header.Version.Number))
        return picture.WriteTiled(file, header.Packing);
    return picture.WriteCompressed(file, header.Packing);
}

void MakeMorvatTag(TMorvatBitmap& thumbnail, TMorvatBitmap& source, const QRect& rect) {
    ErrorCode status = 0;
    try {
        bool made;
        // An 8-bit source gives an 8-bit thumbnail with the same colour table, so indexes can be
        // copied unchanged. It is filled with index 255; other depths give 24 bits filled with
        // white.
        if (source.BitsPerPixel == 8) {
            RGBQUAD quads[256];
            source.GetColors(0, 256, quads);
            made = thumbnail.Create(kTagWidth, kTagHeight, 8, quads);
            if (made)
                thumbnail.FillRect(kPaletteIndexColor + 255, QRect(0, 0, kTagWidth, kTagHeight));
        } else {
            made = thumbnail.Create(kTagWidth, kTagHeight, 24, nullptr);
            if (made) thumbnail.FillRect(0x00FFFFFF, QRect(0, 0, kTagWidth, kTagHeight));
        }
        if (!made) status = kMorvatNoMemory;
        // An empty rectangle has nothing to draw: the thumbnail keeps its fill.
        if (status == 0 && rect.width() > 0 && rect.height() > 0 && source.HasPixels()) {
            // The smaller ratio keeps the proportions and fits both sides. A rectangle twice the
            // tag's width and equal to its height gets 0.5: it fills the full width and half the
            // height from the top left corner, and the rest keeps the fill.
            const double scale =
                std::min(double(kTagWidth) / rect.width(), double(kTagHeight) / rect.height());
            // The fraction is cut off, so a very thin rectangle can come out 0 pixels on one side
            // and then draws nothing in the loop below.
            const int drawnWidth = static_cast<int>(rect.width() * scale);
            const int drawnHeight = static_cast<int>(rect.height() * scale);
            TKitDC* tagDC = thumbnail.GetDC();
            TKitDC* sourceDC = source.GetDC();
            bool stretched = false;
            if (!tagDC || !sourceDC) {
                status = kMorvatNoContext;
            } else {
                // Indexes cannot be averaged, so 8-bit pictures use the mode that drops pixels,
                // while the others use the averaging one.
                stretched = KitStretchBlt(tagDC->Bitmap(), QRect(0, 0, drawnWidth, drawnHeight),
                                          sourceDC->Bitmap(), rect,
                                          source.BitsPerPixel == 8 ? COLORONCOLOR : HALFTONE);
            }
            // Each context is given back if it was obtained, even when the other was not, and
            // before the pixels are accessed directly below.
            if (sourceDC) source.ReleaseDC(sourceDC);
            if (tagDC) thumbnail.ReleaseDC(tagDC);
            // Copies pixels by hand when both contexts were there but the stretch reported
            // failure.
            if (status == 0 && !stretched) {
                // Nearest pixels, row by row.
                if (!thumbnail.BeginAccess() || !source.BeginAccess()) {
                    thumbnail.EndAccess();
                    status = kMorvatNoMemory;
                } else {
                    const bool indexes = thumbnail.BitsPerPixel == 8 && source.BitsPerPixel == 8;
                    for (int y = 0; y < drawnHeight; ++y) {
                        // Maps a drawn row back to the source: at scale 0.5, row 3 comes from 6
                        // rows below the top of the rectangle. The limit repeats the last source
                        // row when the rectangle reaches past the bottom.
                        const int sy = std::min(rect.top() + int(y / scale), source.Height - 1);
                        // The source row is fetched before its pixels are read, and PutRow hands
                        // over the thumbnail row after it has been filled.
                        source.GetRow(sy);
                        uint8_t* to = thumbnail.GetRow(y);
                        for (int x = 0; x < drawnWidth; ++x) {
                            const int sx = std::min(rect.left() + int(x / scale), source.Width - 1);
                            if (indexes)
                                to[x] = source.ScanLine(sy)[sx];
                            else
                                KitRowToBgr(source.Kit(), sy, sx, 1, to + 3 * x);
                        }
                        thumbnail.PutRow(y);
                    }
                    source.EndAccess();
                    thumbnail.EndAccess();
                }
            }
        }
    } catch (...) {
        // An exception is logged but does not set status, so by itself it brings up no message for
        // the user.
        QB_LOG(kMorvatUnexpected, "MakeMorvatTag");
    }
    // The function returns nothing, so the log and this message are how a failure shows; the
    // thumbnail may then be missing or hold just its fill.
    if (status != 0) {
        QB_LOG(status, "MakeMorvatTag");
        ShowErrorMessage(status, mbOK);
    }
}

bool MakeBackupFile(const QString& folder, const QString& name) {
    const QString backup = JoinPath(folder, QStringLiteral("Backup"));
    // The folder is looked for first because mkdir also returns false when it already exists.
    if (!QDir(backup).exists() && !QDir(folder).mkdir(QStringLiteral("Backup"))) return false;
    // The suffix goes after the full name, so "a.trl" becomes "Backup/a.trl.bak" and cannot clash
    // with "a.trv". An earlier backup of the same name is replaced, but only once the new copy is
    // complete.
    return CopyFileAtomically(JoinPath(folder, name),
                              JoinPath(backup, name + QStringLiteral(".bak")));
}

bool RestoreBackupFile(const QString& folder, const QString& name) {
    const QString copy =
        JoinPath(JoinPath(folder, QStringLiteral("Backup")), name + QStringLiteral(".bak"));
    // Without a backup the function stops here, before the current file is touched.
    if (!QFileInfo::exists(copy)) return false;
    // The backup itself stays in place, so the same copy can be restored again.
    return CopyFileAtomically(copy, JoinPath(folder, name));
}
