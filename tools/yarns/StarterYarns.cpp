// Writes the starter yarn library that ships with the program: plain cottons
// and worsteds in several counts and colours, melanges, fancy yarns (a slub,
// a rainbow, a hairy yarn) and two-ply twists, each made the way Yarn Maker
// makes a yarn: the component tree with its counts and colours, the
// thickness from the count system, the strip rendered by the yarn engine
// (hair included) and saved as a yarn file.
//
//   quilba_yarngen <yarn data folder>
//
// Every yarn is rendered from the start of the program's random sequence, so
// the files are the same at every build.
#include "Random.h"
#include "Yarn.h"
#include "YarnRender.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int16_t kDpi = 160;
constexpr uint8_t kCotton = kIndirectCountSystem | 0;
constexpr uint8_t kWorsted = kIndirectCountSystem | 1;

TColorData Rgb(int r, int g, int b) {
    TColorData c;
    c.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    return c;
}

// One component: its type, colours and the share (Melange, percent) or
// segment length (Rainbow, 1/160 inch) of each colour.
struct Component {
    uint8_t type = ytNormal;
    std::vector<TColorData> colours;
    std::vector<int16_t> values;
    int16_t count = 0; // plies only: the ply's own count
    double tpi = 0;    // plies only
};

// A thick stretch spun into the yarn: it starts at `start` pixels along the
// strip, is `length` long and swells to the thickness of `count`.
struct Slub {
    int start;
    int length;
};

struct YarnSpec {
    const char* folder;
    const char* name;
    uint8_t countSystem = kCotton;
    int16_t count = 20; // the yarn's total count
    double tpi = 12;
    bool twistZ = true;
    std::vector<Component> plies; // one entry: a single yarn
    bool hair = false;
    int hairLength = 50;
    int hairDensity = 20;
    std::vector<Slub> slubs;
    int16_t slubCount = 0; // the count the slubs swell to
};

void Fill(TYarnInfor& node, const Component& c) {
    node.YarnType = c.type;
    node.Colors = c.colours;
    node.Pairs.clear();
    for (size_t i = 0; i < c.values.size(); ++i)
        node.Pairs.push_back({int16_t(i), c.values[i]});
}

// The yarn's tree and sizes as Yarn Maker sets them before it renders.
void Describe(TYarnData& yarn, const YarnSpec& spec, int16_t count) {
    yarn.Empty();
    TYarnInfor& root = yarn.Infor;
    const int plies = int(spec.plies.size());
    if (plies >= 2) {
        root.Children.resize(size_t(plies));
        for (int i = 0; i < plies; ++i) {
            TYarnInfor& child = root.Children[size_t(i)];
            const Component& c = spec.plies[size_t(i)];
            Fill(child, c);
            child.PlyCount = 1;
            child.CountValue = c.count;
            child.Tpi = c.tpi;
            // The singles are spun the other way from the ply twist.
            child.TwistZ = spec.twistZ ? 0 : 1;
        }
    } else {
        Fill(root, spec.plies[0]);
    }
    root.PlyCount = uint8_t(std::max(plies, 1));
    root.TwistZ = spec.twistZ ? 1 : 0;
    root.Tpi = spec.tpi;
    root.Hair = spec.hair ? 1 : 0;
    root.CountValue = count;
    yarn.CountSystem = spec.countSystem;
    yarn.Dpi = kDpi;
    yarn.StripWidth = kDefaultStripWidth;
    yarn.Factor = kDefaultThicknessFactor;
    yarn.Dyed = 0;
    yarn.BuildGradeColors();
}

YarnRenderResult Render(TYarnData& yarn, const YarnSpec& spec, int16_t count) {
    Describe(yarn, spec, count);
    YarnGeometry geometry;
    geometry.StripWidth = kDefaultStripWidth;
    CalcThickness(yarn, int(spec.plies.size()), geometry);
    yarn.CoreThickness = int16_t(geometry.ThicknessPx[0]);
    yarn.Thickness = geometry.YarnThickness;
    YarnRenderInput input;
    input.HairLength = spec.hairLength;
    input.HairDensity = spec.hairDensity;
    return Simulation(yarn, geometry, input, ProgramYarnRandom());
}

// A slub yarn is the plain yarn with thick stretches laid round its core, as
// a designer draws them in the rows outside the core: the thick yarn's rows
// taken over where the stretch has swollen to them, tapering at both ends.
void AddSlubs(YarnStrip& strip, int coreThickness, const YarnStrip& thick, int thickThickness,
              const std::vector<Slub>& slubs) {
    const double centre = kYarnStripHeight / 2.0;
    for (const Slub& slub : slubs)
        for (int i = 0; i < slub.length; ++i) {
            const int x = slub.start + i;
            if (x < 0 || x >= strip.Width) continue;
            const double swell = std::sin(3.14159265358979 * (i + 0.5) / slub.length);
            const double half = (coreThickness + swell * (thickThickness - coreThickness)) / 2.0;
            for (int y = 0; y < kYarnStripHeight; ++y) {
                const double mid = y + 0.5;
                if (std::abs(mid - centre) > half) continue;
                if (thick.At(x, y) > kStripEmpty) strip.At(x, y) = thick.At(x, y);
            }
        }
}

bool Write(const QString& root, const YarnSpec& spec) {
    QbRandom::Reset();
    TYarnData yarn;
    YarnRenderResult made = Render(yarn, spec, spec.count);
    if (!spec.slubs.empty()) {
        TYarnData thick;
        const YarnRenderResult swollen = Render(thick, spec, spec.slubCount);
        AddSlubs(made.Strip, yarn.CoreThickness, swollen.Strip, thick.CoreThickness, spec.slubs);
    }
    // Saved as Yarn Maker saves: the whole strip, 80 rows.
    yarn.StripWidth = int16_t(made.Strip.Width);
    yarn.StripHeight = kYarnStripHeight;
    yarn.Pixels = StoredPixelsOfStrip(made.Strip.Bytes.data(), made.Strip.Width, made.Strip.Width,
                                      kYarnStripHeight);
    const QString folder = root + QLatin1Char('/') + QLatin1String(spec.folder);
    if (!QDir().mkpath(folder)) return false;
    const QString path =
        folder + QLatin1Char('/') + QString::fromUtf8(spec.name) + QStringLiteral(".yan");
    return yarn.SaveToFile(path) == 0;
}

Component Plain(const TColorData& colour) {
    return {ytNormal, {colour}, {}, 0, 0};
}

Component Melange(std::vector<TColorData> colours, std::vector<int16_t> shares) {
    return {ytMelange, std::move(colours), std::move(shares), 0, 0};
}

Component Ply(Component c, int16_t count, double tpi) {
    c.count = count;
    c.tpi = tpi;
    return c;
}

YarnSpec Single(const char* folder, const char* name, uint8_t system, int16_t count, double tpi,
                Component c) {
    YarnSpec spec;
    spec.folder = folder;
    spec.name = name;
    spec.countSystem = system;
    spec.count = count;
    spec.tpi = tpi;
    spec.plies = {std::move(c)};
    return spec;
}

std::vector<YarnSpec> StarterYarns() {
    const TColorData ecru = Rgb(232, 222, 196), white = Rgb(250, 250, 246), navy = Rgb(28, 40, 92),
                     red = Rgb(190, 30, 40), sky = Rgb(120, 176, 220), black = Rgb(28, 28, 30),
                     yellow = Rgb(240, 200, 40), pink = Rgb(236, 150, 172),
                     forest = Rgb(34, 96, 52), charcoal = Rgb(64, 64, 68),
                     camel = Rgb(192, 150, 100), burgundy = Rgb(110, 24, 44),
                     grey = Rgb(150, 150, 152), olive = Rgb(110, 112, 50), brown = Rgb(100, 66, 40),
                     rust = Rgb(170, 80, 40), beige = Rgb(214, 196, 160), green = Rgb(60, 140, 70),
                     orange = Rgb(240, 130, 30), blue = Rgb(40, 90, 190),
                     purple = Rgb(110, 50, 140), teal = Rgb(30, 130, 130);
    std::vector<YarnSpec> yarns = {
        Single("COTTON", "Cotton 10s Ecru", kCotton, 10, 10, Plain(ecru)),
        Single("COTTON", "Cotton 16s Forest", kCotton, 16, 12, Plain(forest)),
        Single("COTTON", "Cotton 20s White", kCotton, 20, 14, Plain(white)),
        Single("COTTON", "Cotton 20s Navy", kCotton, 20, 14, Plain(navy)),
        Single("COTTON", "Cotton 30s Red", kCotton, 30, 16, Plain(red)),
        Single("COTTON", "Cotton 30s Sky", kCotton, 30, 16, Plain(sky)),
        Single("COTTON", "Cotton 40s Black", kCotton, 40, 18, Plain(black)),
        Single("COTTON", "Cotton 40s Yellow", kCotton, 40, 18, Plain(yellow)),
        Single("COTTON", "Cotton 60s Pink", kCotton, 60, 22, Plain(pink)),
        Single("WORSTED", "Worsted 1-30 Camel", kWorsted, 30, 10, Plain(camel)),
        Single("WORSTED", "Worsted 1-36 Olive", kWorsted, 36, 11, Plain(olive)),
        Single("WORSTED", "Worsted 1-48 Burgundy", kWorsted, 48, 12, Plain(burgundy)),
        Single("WORSTED", "Worsted 1-60 Navy", kWorsted, 60, 14, Plain(navy)),
        Single("MELANGE", "Grey Melange 30s", kCotton, 30, 16, Melange({black, white}, {30, 70})),
        Single("MELANGE", "Blue Melange 30s", kCotton, 30, 16,
               Melange({navy, sky, white}, {45, 35, 20})),
        Single("MELANGE", "Heather Brown 20s", kCotton, 20, 14,
               Melange({brown, rust, beige}, {50, 25, 25})),
        Single("MELANGE", "Oatmeal Melange 16s", kCotton, 16, 12,
               Melange({beige, ecru, brown}, {55, 35, 10})),
        Single("MELANGE", "Green Heather 1-36", kWorsted, 36, 11,
               Melange({forest, green, charcoal}, {50, 30, 20})),
        Single("FANCY", "Rainbow 16s", kCotton, 16, 12,
               {ytRainbow,
                {red, orange, yellow, green, blue, purple},
                {60, 60, 60, 60, 60, 60},
                0,
                0}),
        Single("FANCY", "Mohair 1-16 Pink", kWorsted, 16, 6, Plain(pink)),
        Single("FANCY", "Slub 20s Ecru", kCotton, 20, 12, Plain(ecru)),
    };
    // The hairy yarn: long, dense hair.
    YarnSpec& mohair = yarns[yarns.size() - 2];
    mohair.hair = true;
    mohair.hairLength = 70;
    mohair.hairDensity = 45;
    // The slub: thick stretches of irregular length at irregular distances.
    YarnSpec& slub = yarns.back();
    slub.slubs = {{40, 56}, {210, 80}, {370, 44}, {520, 90}, {700, 60}};
    slub.slubCount = 5;

    // Two-ply twists: two singles of a count twisted together, the plied
    // yarn's count half of theirs, the singles twisted harder.
    const auto twoPly = [&yarns](const char* folder, const char* name, uint8_t system,
                                 int16_t singles, double tpi, bool twistZ, const TColorData& a,
                                 const TColorData& b) {
        YarnSpec spec;
        spec.folder = folder;
        spec.name = name;
        spec.countSystem = system;
        spec.count = int16_t(singles / 2);
        spec.tpi = tpi;
        spec.twistZ = twistZ;
        spec.plies = {Ply(Plain(a), singles, tpi * 1.4), Ply(Plain(b), singles, tpi * 1.4)};
        yarns.push_back(spec);
    };
    twoPly("WORSTED", "Worsted 2-48 Charcoal", kWorsted, 48, 10, true, charcoal, charcoal);
    twoPly("WORSTED", "Worsted 2-60 Grey", kWorsted, 60, 12, true, grey, grey);
    twoPly("FANCY", "Twist 2-30 Red White", kWorsted, 30, 8, true, red, white);
    twoPly("FANCY", "Marl 2-20s Navy Teal", kCotton, 20, 9, false, navy, teal);
    return yarns;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_yarngen <yarn data folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const YarnSpec& spec : StarterYarns())
        if (!Write(root, spec)) {
            std::fprintf(stderr, "quilba_yarngen: cannot write %s/%s\n", spec.folder, spec.name);
            return 1;
        }
    return 0;
}
