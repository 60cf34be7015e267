// Edit > Copy: the fabric goes on the system clipboard as a picture any
// program can paste, and beside it as the program's private block (the
// stored 16-bit rows, and the work area's mask when a region is copied).
#include "MainImage.h"

#include "BusyCursor.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Prompter.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>
#include <new>

namespace {

// Milliseconds since the program's first copy clock reading, taken when
// the program starts its design windows.
uint32_t ProgramTicks() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return uint32_t(clock.elapsed());
}
const uint32_t kTicksAtStart = ProgramTicks();

// The box of the copy in stored rows: the work area's bounds, or the whole
// body; empty when the bounds leave the body.
QRect CopyBox(const TMorvatBitmap& body, const TPWorkArea* area) {
    const QRect whole(0, 0, body.Width, body.Height);
    if (!area || !area->Mask) return whole;
    return area->Bounds.intersected(whole) == area->Bounds ? area->Bounds : QRect();
}

bool MaskInside(const TMorvatBitmap& mask, int32_t x, int32_t y) {
    const uint8_t* row = mask.ScanLine(y);
    if (mask.BitsPerPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return row[x] != 0;
}

} // namespace

QImage CanvasClipboardImage(const TMorvatBitmap& body, const TPWorkArea* area) {
    const QRect box = CopyBox(body, area);
    if (box.isEmpty()) return {};
    QImage stored = body.Image();
    if (stored.isNull()) return {};
    QImage picture = stored.copy(box).convertToFormat(QImage::Format_RGB32);
    if (area && area->Mask && area->Mask->HasPixels()) {
        // Everything outside the region is blacked out.
        const TMorvatBitmap& mask = *area->Mask;
        for (int32_t y = 0; y < picture.height() && y < mask.Height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int32_t x = 0; x < picture.width() && x < mask.Width; ++x)
                if (!MaskInside(mask, x, y)) row[x] = qRgb(0, 0, 0);
        }
    }
    // The picture is shown with its first row at the top.
    return body.BottomUp ? picture.mirrored(false, true) : picture;
}

ErrorCode CanvasClipboardBlock(const TMorvatBitmap& body, const TPWorkArea* area,
                               uint32_t backgroundColorRef, uint32_t timeStamp, QByteArray& block) {
    const QRect box = CopyBox(body, area);
    const bool masked = area && area->Mask && area->Mask->HasPixels();
    if (box.isEmpty() || !body.HasPixels()) return 0x40000010;
    const int64_t rowBytes = int64_t(box.width()) * 2;
    const int64_t maskBytes =
        masked ? int64_t(area->Mask->GetBytesPerLine()) * area->Mask->Height : 0;
    const int64_t size = 32 + rowBytes * box.height() + maskBytes;
    if (size > int64_t(INT32_MAX)) return 0x40000010;
    try {
        block = QByteArray(qsizetype(size), '\0');
    } catch (const std::bad_alloc&) {
        return 0x40000010;
    }
    auto put32 = [&block](int offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) block[offset + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(4, timeStamp);
    put32(8, 15);
    put32(12, uint32_t(box.width()));
    put32(16, uint32_t(box.height()));
    block[24] = char(masked ? 1 : 0);
    put32(28, backgroundColorRef);
    char* out = block.data() + 32;
    // The pixels as 16-bit words, converted only when the body is kept at
    // another depth.
    const QImage converted = body.BitsPerPixel == 16
                                 ? QImage()
                                 : body.Image().convertToFormat(QImage::Format_RGB555);
    for (int32_t y = box.top(); y <= box.bottom(); ++y) {
        const uint8_t* row =
            converted.isNull() ? body.ScanLine(y) : converted.constScanLine(y);
        std::memcpy(out, row + int64_t(box.left()) * 2, size_t(rowBytes));
        out += rowBytes;
    }
    if (masked) {
        const TMorvatBitmap& mask = *area->Mask;
        const int32_t bytes = mask.GetBytesPerLine();
        for (int32_t y = 0; y < mask.Height; ++y) {
            const uint8_t* row = mask.ScanLine(y);
            for (int32_t i = 0; i < bytes; ++i) *out++ = char(~row[i]);
        }
    }
    return 0;
}

void TMainImageForm::EditCopy() {
    const TBusyCursor busy;
    TMorvatBitmap* body = iMainImage ? iMainImage->Bitmap : nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!body || !body->HasPixels() || !clipboard) {
        QB_LOG(0x40000400, "TMainImageForm::EditCopy");
        ShowErrorMessage(0x40000400);
        return;
    }
    const TPWorkArea* area = workArea && workArea->Mask ? workArea.get() : nullptr;
    auto data = std::make_unique<QMimeData>();
    const QImage picture = CanvasClipboardImage(*body, area);
    if (!picture.isNull()) data->setImageData(picture);
    const QString format = DesignHostOrNone().PrivateClipboardFormat();
    if (!format.isEmpty()) {
        QByteArray block;
        const ErrorCode status =
            CanvasClipboardBlock(*body, area, palette ? palette->GetCOLORREF(1) : 0x00FFFFFF,
                                 ProgramTicks() - kTicksAtStart, block);
        if (status != 0) {
            // The picture is still copied; the block is not.
            clipboard->setMimeData(data.release());
            QB_LOG(status, "TMainImageForm::EditCopy");
            ShowErrorMessage(status);
            return;
        }
        data->setData(format, block);
    }
    clipboard->setMimeData(data.release());
}
