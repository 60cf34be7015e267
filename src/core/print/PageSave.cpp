/*
 * Turns a composed page into a file on disk: a JPEG, an uncompressed bitmap, or a picture
 * container with a palette and a thumbnail. The three writers fill a QSaveFile and hand it to
 * CommitSaveFile as their last step, so a failure before that leaves the target path as it was.
 * SavePageReplacing wraps around a writer passed in as a callback: it moves an existing file to
 * its backup name first and tries to put it back when the writer reports failure. The container
 * writer changes the page it is given when it reduces it to 256 colours.
 */
#include "PageSave.h"

#include "BinaryStream.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

QString PageFileExtension(int filterIndex) {
    switch (filterIndex) {
    case 1:
        return QStringLiteral(".jpg");
    case 2:
        return QStringLiteral(".bmp");
    case 3:
        return QStringLiteral(".mvx");
    case 4:
        return QStringLiteral(".mvf");
    default:
        return QString();
    }
}

// A path under four characters has nothing to split off and just gets the mark appended: "abc"
// becomes "abc.~".
QString PageBackupName(const QString& path) {
    if (path.size() < 4) return path + QStringLiteral(".~");
    return path.left(path.size() - 4) + QStringLiteral(".~") + path.right(3);
}

namespace {

// An inch is 0.0254 m, so 160 dpi gives 6299.2, stored as 6299.
int DotsPerMeter(int dpi) {
    return int(std::lround(dpi / 0.0254));
}

// The page upright as a QImage of its own rows.
QImage PageImage(const TMorvatBitmap& page) {
    QImage image = page.Image();
    return page.BottomUp ? image.mirrored(false, true) : image.copy();
}

} // namespace

bool WritePageJpeg(const TMorvatBitmap& page, const QString& path) {
    if (!page.HasPixels()) return false;
    QImage rgb = PageImage(page).convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return false;
    rgb.setDotsPerMeterX(DotsPerMeter(160));
    rgb.setDotsPerMeterY(DotsPerMeter(160));
    // The encoder does not look at what its writes return: the picture is
    // made in memory and written in one checked write.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(30);
    if (!writer.write(rgb)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded.data()) != encoded.data().size())
        return false;
    return CommitSaveFile(file);
}

bool WritePageBitmap(const TMorvatBitmap& page, const QString& path, int dpi) {
    const int bits = page.BitsPerPixel;
    if (!page.HasPixels() || page.Width <= 0 || page.Height <= 0 || (bits != 16 && bits != 24))
        return false;
    const int64_t w = page.Width, h = page.Height;
    // Bitmap rows are padded to a multiple of four bytes: five pixels of 16 bits take 10 bytes and
    // a stride of 12, five of 24 bits take 15 and a stride of 16.
    const int64_t stride = (w * (bits / 8) + 3) & ~int64_t(3);
    const int64_t imageBytes = stride * h;
    // The 54 bytes are the two headers, 14 + 40. The limit keeps the size fields and the int casts
    // below from overflowing.
    if (imageBytes + 54 > INT32_MAX) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    BinaryWriter out(file);
    // BITMAPFILEHEADER and BITMAPINFOHEADER; rows bottom-up, BI_RGB: 16 bits
    // is RGB555, 24 bits blue, green, red, the page's own pixels.
    out.U16(0x4D42);
    out.U32(uint32_t(54 + imageBytes));
    out.U32(0);
    out.U32(54);
    out.U32(40);
    out.I32(int32_t(w));
    out.I32(int32_t(h));
    out.U16(1);
    out.U16(uint16_t(bits));
    out.U32(0);
    out.U32(uint32_t(imageBytes));
    out.I32(DotsPerMeter(dpi));
    out.I32(DotsPerMeter(dpi));
    out.U32(0);
    out.U32(0);
    // One buffer serves all rows. The loops overwrite just the pixel bytes, so the padding at its
    // end stays zero.
    QByteArray row(int(stride), '\0');
    for (int64_t y = h - 1; y >= 0; --y) {
        if (bits == 16) {
            const uint16_t* pixels = PictureRow(page, int32_t(y));
            for (int64_t x = 0; x < w; ++x) {
                // Low byte first, whatever the machine's byte order: white 0x7FFF is stored as FF
                // 7F.
                row[int(2 * x)] = char(pixels[x] & 0xFF);
                row[int(2 * x + 1)] = char(pixels[x] >> 8);
            }
        } else {
            // The 24-bit rows hold blue, green and red bytes as the file does.
            const uint8_t* pixels = page.ScanLine(int32_t(page.BottomUp ? h - 1 - y : y));
            std::copy_n(pixels, size_t(w * 3), row.data());
        }
        if (file.write(row) != row.size()) return false;
    }
    if (!out.ok()) return false;
    return CommitSaveFile(file);
}

TPageSaveResult SavePageReplacing(const QString& path, const std::function<bool()>& confirm,
                                  const std::function<bool(const QString&)>& write) {
    // Stays empty when there was no old file, which tells the failure path below that there is
    // nothing to put back.
    QString backup;
    if (QFile::exists(path)) {
        if (!confirm || !confirm()) return TPageSaveResult::Refused;
        backup = PageBackupName(path);
        // QFile::rename does not overwrite, so an older backup has to go before the move.
        if (QFile::exists(backup)) QFile::remove(backup);
        // When the old file cannot be moved aside it is left alone and the
        // new page is not written over it.
        if (!QFile::rename(path, backup)) return TPageSaveResult::Failed;
    }
    if (write && write(path)) return TPageSaveResult::Saved;
    if (!backup.isEmpty() && QFile::exists(backup)) {
        // A partly written new file would block the rename that brings the old one back.
        if (QFile::exists(path)) QFile::remove(path);
        QFile::rename(backup, path);
    }
    return TPageSaveResult::Failed;
}

#include "File.h"
#include "MainImageRecord.h"
#include "Palettes.h"
#include "Tputils.h"

#include <array>
#include <vector>

bool SavePageAsImage(const TMainImageRecord& form, TMorvatBitmap& page, const QString& path) {
    if (!page.HasPixels()) return false;
    const int kind = GetFileKind(QFileInfo(path).suffix().prepend(QLatin1Char('.')));
    TPalette palette;
    if (kind == mfkPicture256) {
        std::array<RGBQUAD, 256> table{};
        table[0] = {0, 0, 0, 1};
        table[1] = {255, 255, 255, 1};
        for (size_t i = 2; i < 256; ++i)
            table[i].rgbReserved = 2;
        // Works on the caller's page. The colours chosen for entries 2 to 251 are read back from
        // the table afterwards to fill the palette.
        if (!page.ChangeDepth(8, 2, table.data(), 252)) return false;
        palette.SetNormal(0, 0, 0, 0);
        palette.SetNormal(1, 255, 255, 255);
        for (int i = 2; i <= 251; ++i)
            palette.SetNormal(uint8_t(i), table[size_t(i)].rgbRed, table[size_t(i)].rgbGreen,
                              table[size_t(i)].rgbBlue);
        palette.SetNormal(255, 255, 255, 255);
        std::vector<bool> used(256, false);
        for (int y = 0; y < page.Height; ++y) {
            const uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < page.Width; ++x)
                used[row[x]] = true;
        }
        // The highest index in use up to 251: pixels of 0, 1 and 40 give 40. It stays 1 when no
        // pixel uses an index from 1 to 251.
        int useColor = 1;
        for (int i = 251; i >= 1; --i)
            if (used[size_t(i)]) {
                useColor = i;
                break;
            }
        palette.SetUseColor(uint16_t(useColor));
    }
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', kPagePictureVersion);
    header.Canvas = form.canvasInfo;
    SetCanvasInfo(header.Canvas, cstUserDefined, page.Width, page.Height);
    header.BitsPerPixel = page.BitsPerPixel;
    header.Packing = 2;
    TMorvatBitmap thumbnail;
    // Made after the reduction, so it shows the colours that are saved, and before the file is
    // opened, so a failure here touches nothing on disk.
    MakeMorvatTag(thumbnail, page, QRect(0, 0, page.Width, page.Height));
    if (!thumbnail.HasPixels()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!SaveToMorvatFile(file, palette, header, thumbnail, page,
                          kind == mfkPicture256 ? mfkPicture256 : mfkPictureFull))
        return false;
    return CommitSaveFile(file);
}
