// The scanner module: scanners reached through SANE.
#include "ScanSourceModule.h"

#include <sane/sane.h>

#include <algorithm>
#include <cstring>

namespace {

// The most a scanned picture may hold: 65535 pixels a side, 2 GiB.
constexpr int kMaxSide = 65535;
// Widened before the shift, because 2 << 30 does not fit in a 32-bit int.
constexpr int64_t kMaxBytes = int64_t(2) << 30;

// Sets the first settable option of that name, converting the text to the type the descriptor asks
// for. Numbering starts at 1 because SANE keeps option 0 for the option count, and a null
// descriptor ends the list. A name without a match changes nothing.
void SetOption(SANE_Handle handle, const QString& name, const QString& value) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d) return;
        if (!d->name || name != QLatin1String(d->name) || !SANE_OPTION_IS_SETTABLE(d->cap))
            continue;
        if (d->type == SANE_TYPE_STRING) {
            QByteArray text = value.toUtf8();
            // SANE may write the value it really chose back into this buffer, so it must hold the
            // option's full size as well as the text and its terminator: "Gray" for a size of 32
            // takes 32 bytes.
            text.resize(std::max<int>(d->size, int(text.size()) + 1), '\0');
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, text.data(), nullptr);
        } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL) {
            // Booleans must arrive as numbers too: "1" switches on, while a word such as "true"
            // converts to 0.
            SANE_Int v = value.toInt();
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &v, nullptr);
        } else if (d->type == SANE_TYPE_FIXED) {
            // SANE_Fixed has 16 fraction bits, so 1.5 is passed as 98304.
            SANE_Fixed v = SANE_FIX(value.toDouble());
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &v, nullptr);
        }
        return;
    }
}

// Returns 1 with the picture set, or 0 with the picture left as it was; the error text is filled
// in only when the device cannot be opened. SANE must already be initialised. The options go in
// before the scan starts, in list order, since they decide the frame's format and size.
int AcquireWithSane(const QString& device, const std::vector<std::pair<QString, QString>>& options,
                    QImage& picture, QString& error) {
    SANE_Handle handle = nullptr;
    if (sane_open(device.toUtf8().constData(), &handle) != SANE_STATUS_GOOD) {
        error = QStringLiteral("cannot open the scanner");
        return 0;
    }
    for (const auto& [name, value] : options)
        SetOption(handle, name, value);
    int result = 0;
    QImage image;
    // One picture: frames of grey, of RGB together, or of red, green and blue.
    if (sane_start(handle) == SANE_STATUS_GOOD) {
        bool ok = true, last = false;
        while (ok && !last) {
            SANE_Parameters p;
            if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD) break;
            last = p.last_frame;
            const int width = p.pixels_per_line;
            // The line length is a divisor further down and the width sizes the image, so both
            // must be positive before any data is read.
            if (width <= 0 || width > kMaxSide || p.bytes_per_line <= 0 ||
                (p.depth != 8 && p.depth != 16 && p.depth != 1)) {
                ok = false;
                break;
            }
            QByteArray data;
            std::vector<SANE_Byte> buffer(65536);
            for (;;) {
                SANE_Int got = 0;
                const SANE_Status s =
                    sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &got);
                if (s == SANE_STATUS_EOF) break;
                if (s != SANE_STATUS_GOOD) {
                    ok = false;
                    break;
                }
                // Checked before appending, so the buffer never grows past the limit however long
                // the device keeps sending.
                if (int64_t(data.size()) + got > kMaxBytes) {
                    ok = false;
                    break;
                }
                data.append(reinterpret_cast<const char*>(buffer.data()), got);
            }
            if (!ok) break;
            // The height comes from the bytes received, because SANE may report the line count as
            // -1 when it is unknown beforehand. An incomplete last line is dropped: 1000 bytes at
            // 300 a line make 3 lines.
            const int lines = int(std::min<int64_t>(data.size() / p.bytes_per_line, kMaxSide));
            if (lines <= 0) {
                ok = false;
                break;
            }
            // Only the first frame creates the image; later colour frames fill in their channel of
            // the same one. Black leaves the channels still to come at 0.
            if (image.isNull()) {
                image = QImage(width, lines, QImage::Format_RGB32);
                if (image.isNull()) {
                    ok = false;
                    break;
                }
                image.fill(Qt::black);
            }
            // A later frame may differ in size from the first, so the copy stays within both.
            const int rows = std::min(lines, image.height());
            const int columns = std::min(width, image.width());
            const int step = p.depth == 16 ? 2 : 1; // the high byte of 16-bit samples
            for (int y = 0; y < rows; ++y) {
                const auto* src = reinterpret_cast<const uint8_t*>(data.constData()) +
                                  int64_t(y) * p.bytes_per_line;
                auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < columns; ++x) {
                    auto sample = [&](int channel, int channels) -> int {
                        // One-bit samples are packed from the top bit down and a set bit is black:
                        // pixel 10 is bit 5 of byte 1.
                        if (p.depth == 1) return (src[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                        const int at = (x * channels + channel) * step;
                        // For 16-bit RGB, green of pixel 2 starts at (2 x 3 + 1) x 2 = 14 and byte
                        // 15 is taken.
                        return step == 2 ? src[at + 1] : src[at];
                    };
                    // Single-colour frames replace one channel and must carry over the other two
                    // from here.
                    const QRgb old = dst[x];
                    switch (p.format) {
                    case SANE_FRAME_GRAY: {
                        const int v = sample(0, 1);
                        dst[x] = qRgb(v, v, v);
                        break;
                    }
                    case SANE_FRAME_RGB:
                        dst[x] = qRgb(sample(0, 3), sample(1, 3), sample(2, 3));
                        break;
                    case SANE_FRAME_RED:
                        dst[x] = qRgb(sample(0, 1), qGreen(old), qBlue(old));
                        break;
                    case SANE_FRAME_GREEN:
                        dst[x] = qRgb(qRed(old), sample(0, 1), qBlue(old));
                        break;
                    case SANE_FRAME_BLUE:
                        dst[x] = qRgb(qRed(old), qGreen(old), sample(0, 1));
                        break;
                    default:
                        break;
                    }
                }
            }
            // SANE wants a new start for each frame, after the previous one has been read to its
            // end.
            if (!last && sane_start(handle) != SANE_STATUS_GOOD) ok = false;
        }
        if (ok && !image.isNull()) {
            picture = image;
            result = 1;
        }
    }
    // Reached on success and failure alike once the device is open; the cancel ends the scan
    // before the handle is given up.
    sane_cancel(handle);
    sane_close(handle);
    return result;
}

// Offers SANE through the scan module interface. It holds no data of its own, as the library keeps
// the state, so Init must succeed before List or Acquire, and Exit comes last.
class TSaneScanSource final : public TScanSourceModule {
public:
    bool Init() const override {
        SANE_Int version = 0;
        return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }

    void Exit() const override { sane_exit(); }

    bool List(std::vector<TScanDevice>& found) const override {
        const SANE_Device** devices = nullptr;
        // SANE_TRUE asks for local devices only. The list belongs to the library and ends with a
        // null pointer, so the strings are copied out below.
        if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return false;
        for (int i = 0; devices[i]; ++i) {
            const SANE_Device& d = *devices[i];
            if (!d.name) continue;
            QStringList words;
            for (const char* word : {d.vendor, d.model, d.type})
                if (word && *word) words << QString::fromUtf8(word);
            // The first text is the name Acquire needs to open the device, the second a
            // description without gaps for missing words.
            found.push_back({QString::fromUtf8(d.name), words.join(QLatin1Char(' '))});
        }
        return true;
    }

    int Acquire(const QString& device, const std::vector<std::pair<QString, QString>>& options,
                QImage& picture, QString& error) const override {
        return AcquireWithSane(device, options, picture, error);
    }
};

} // namespace

// The entry ProgramModule() looks for.
extern "C" Q_DECL_EXPORT void* QuilbaScanSource() {
    // One instance lives as long as the module, so the caller must not delete it.
    static TSaneScanSource module;
    // A void pointer loses its type, so the cast to the base comes first to let the receiver cast
    // back to exactly that type.
    return static_cast<TScanSourceModule*>(&module);
}
