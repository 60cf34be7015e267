// Writes the four "CL" colour books of the colour folder from the program's
// own colour atlas: every colour is a systematic step of hue, lightness and
// saturation turned into RGB by the program's HLS conversion, and every code
// and name is the program's own numbering.
//
//   quilba_colourbooks <output folder>
//
// Standard.qbc  148 pages numbered 20-167 (the pages that old book colours
//               are moved to), 7 lightness steps a page: 36 hues x 4
//               saturations, then 4 neutral pages; codes 0001-1036.
// Textile.qbc   pages 1001-1049: 48 hues of 5 lightness x 4 saturation
//               steps, then 20 greys; codes prefix (lightness) - serial.
// Thousand.ptc  125 pages of 8: 40 hues x 3 saturations with codes
//               0001-0960, then 40 named neutrals.
// Textile.ptc   73 pages of 7: 36 hues x 2 saturations, then the greys.
#include "BinaryStream.h"
#include "Tclrutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr uint16_t kBookVersion = 300;

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

Colour Hls(double hue, double lightness, double saturation) {
    Colour c;
    HlsToRgb(hue, lightness, saturation, c.r, c.g, c.b);
    return c;
}

void WriteColour(BinaryWriter& w, const Colour& c) {
    w.U8(0); // the byte in front of R, G, B carries nothing
    w.U8(c.r);
    w.U8(c.g);
    w.U8(c.b);
}

// One book: the header, then each page with its number and entries.
bool WriteBook(const QString& path, int pageCount,
               const std::function<uint16_t(int page)>& pageNumber,
               const std::function<int(int page)>& entryCount,
               const std::function<void(BinaryWriter&, int page, int entry)>& writeEntry) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    BinaryWriter w(file);
    w.Write("CL", 2);
    w.U16(kBookVersion);
    w.U16(static_cast<uint16_t>(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        const int n = entryCount(p);
        w.U16(pageNumber(p));
        w.U16(static_cast<uint16_t>(n));
        for (int e = 0; e < n; ++e)
            writeEntry(w, p, e);
    }
    return w.ok() && file.commit();
}

bool WriteStandard(const QString& path) {
    const double saturations[4] = {0.90, 0.70, 0.50, 0.30};
    const double neutralHues[4] = {30.0, 90.0, 210.0, kUndefinedHue};
    return WriteBook(
        path, 148, [](int p) { return static_cast<uint16_t>(20 + p); }, [](int) { return 7; },
        [&](BinaryWriter& w, int p, int e) {
            Colour c;
            if (p < 144)
                c = Hls((p / 4) * 10.0 + 5.0, 0.15 + 0.11 * e, saturations[p % 4]);
            else {
                const double hue = neutralHues[p - 144];
                c = Hls(hue, 0.10 + 0.13 * e, hue == kUndefinedHue ? 0.0 : 0.06);
            }
            w.U16(static_cast<uint16_t>(e + 1));
            w.U16(static_cast<uint16_t>(p * 7 + e + 1));
            WriteColour(w, c);
        });
}

bool WriteTextile(const QString& path) {
    const double saturations[4] = {0.85, 0.62, 0.40, 0.20};
    return WriteBook(
        path, 49, [](int p) { return static_cast<uint16_t>(1001 + p); }, [](int) { return 20; },
        [&](BinaryWriter& w, int p, int e) {
            uint16_t prefix, serial;
            Colour c;
            if (p < 48) {
                const int step = e / 4, chroma = e % 4;
                c = Hls(p * 7.5, 0.22 + 0.14 * step, saturations[chroma]);
                prefix = static_cast<uint16_t>(11 + step);
                serial = static_cast<uint16_t>((p + 1) * 10 + chroma + 1);
            } else {
                c = Hls(kUndefinedHue, 0.04 + 0.048 * e, 0.0);
                prefix = 19;
                serial = static_cast<uint16_t>(e + 1);
            }
            w.U16(static_cast<uint16_t>(e + 1));
            w.U16(prefix);
            w.U16(serial);
            WriteColour(w, c);
        });
}

bool WriteThousand(const QString& path) {
    const double saturations[3] = {0.85, 0.55, 0.30};
    const double neutralHues[5] = {20.0, 60.0, 200.0, 260.0, kUndefinedHue};
    return WriteBook(
        path, 125, [](int p) { return static_cast<uint16_t>(1 + p); }, [](int) { return 8; },
        [&](BinaryWriter& w, int p, int e) {
            w.U16(static_cast<uint16_t>(e + 1));
            if (p < 120) {
                w.U16(static_cast<uint16_t>(p * 8 + e + 1));
                WriteColour(w, Hls((p / 3) * 9.0, 0.12 + 0.1 * e, saturations[p % 3]));
                return;
            }
            const double hue = neutralHues[p - 120];
            char name[32];
            const int length =
                std::snprintf(name, sizeof name, "QB Neutral %02d", (p - 120) * 8 + e + 1);
            w.U16(static_cast<uint16_t>(0x8000 | length));
            WriteColour(w, Hls(hue, 0.10 + 0.11 * e, hue == kUndefinedHue ? 0.0 : 0.05));
            w.Write(name, length);
        });
}

bool WriteTextilePantone(const QString& path) {
    const double saturations[2] = {0.60, 0.35};
    return WriteBook(
        path, 73, [](int p) { return static_cast<uint16_t>(1 + p); }, [](int) { return 7; },
        [&](BinaryWriter& w, int p, int e) {
            w.U16(static_cast<uint16_t>(e + 1));
            w.U16(static_cast<uint16_t>(11 + e));
            if (p < 72) {
                w.U16(static_cast<uint16_t>(100 * (p / 2 + 1) + p % 2 + 1));
                WriteColour(w, Hls((p / 2) * 10.0 + 2.5, 0.18 + 0.11 * e, saturations[p % 2]));
            } else {
                w.U16(9900);
                WriteColour(w, Hls(kUndefinedHue, 0.08 + 0.14 * e, 0.0));
            }
        });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_colourbooks <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const struct {
        const char* name;
        bool (*write)(const QString&);
    } books[] = {{"Standard.qbc", WriteStandard},
                 {"Textile.qbc", WriteTextile},
                 {"Thousand.ptc", WriteThousand},
                 {"Textile.ptc", WriteTextilePantone}};
    for (const auto& book : books) {
        if (!book.write(out.filePath(QString::fromLatin1(book.name)))) {
            std::fprintf(stderr, "cannot write %s\n", book.name);
            return 1;
        }
    }
    return 0;
}
