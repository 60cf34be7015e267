// Writes the sample designs that ship with the program: woven fabrics on an
// A4 canvas at 160 dots per inch, each built from the program's own yarns,
// weaves and arrangements, woven by the plan and saved as a design file of
// the current form, so that a new user has something to open, look at and
// take apart.
//
//   quilba_samplegen <sample folder>
//
// Every design weaves from the start of the program's random sequence, so
// the files are the same at every build.
#include "CanvasInfo.h"
#include "DesignFile.h"
#include "File.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Random.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <QDir>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kDpi = TPlan::kBaseDpi;

// ---------------------------------------------------------------------------
// Yarns

constexpr uint8_t kCotton = kIndirectCountSystem | 0;
constexpr uint8_t kWorsted = kIndirectCountSystem | 1;
constexpr uint8_t kDenier = 1;

TColorData Rgb(int r, int g, int b) {
    TColorData c;
    c.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    return c;
}

// One ply of a yarn: its colours and, for a heathered (Melange) ply, the
// share of each colour in percent.
struct PlySpec {
    std::vector<TColorData> colours;
    std::vector<int> shares; // empty: one plain colour
};

struct YarnSpec {
    QString name;
    uint8_t countSystem = kCotton;
    int16_t count = 20;
    double tpi = 16.0;
    bool twistZ = true;
    std::vector<PlySpec> plies; // one entry: a single yarn
    int16_t length = 320;       // the strip, in pixels along the yarn
};

// A small generator of its own for the heather of the yarn pictures, so that
// making a yarn draws nothing from the program's sequence.
class HeatherDraw {
public:
    explicit HeatherDraw(uint32_t seed) : state_(seed) {}
    int Below(int n) {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) % uint32_t(n));
    }

private:
    uint32_t state_;
};

void FillLeaf(TYarnInfor& node, const PlySpec& ply) {
    node.Colors = ply.colours;
    node.YarnType = ply.shares.empty() ? ytNormal : ytMelange;
    node.Pairs.clear();
    for (size_t i = 0; i < ply.shares.size(); ++i)
        node.Pairs.push_back({int16_t(i), int16_t(ply.shares[i])});
}

// The colour of a leaf for one pixel: its only colour, or one drawn by the
// shares of a heathered ply.
int LeafColour(const PlySpec& ply, HeatherDraw& draw) {
    if (ply.shares.empty()) return 0;
    int pick = draw.Below(100);
    for (size_t i = 0; i < ply.shares.size(); ++i) {
        if (pick < ply.shares[i]) return int(i);
        pick -= ply.shares[i];
    }
    return int(ply.shares.size()) - 1;
}

// A yarn made from its description: the component tree with counts, twist and colours, and
// a strip picture whose shades give it relief. Across the yarn the middle is
// lighter than the edges; along it the twist runs as slanting light and dark
// bands, and the plies of a plied yarn take turns band by band with a dark
// groove between them.
std::unique_ptr<TYarnData> MakeYarn(const YarnSpec& spec, uint32_t seed) {
    auto yarn = std::make_unique<TYarnData>();
    yarn->Name = spec.name;
    yarn->CountSystem = spec.countSystem;
    yarn->Dpi = kDpi;
    yarn->Factor = kDefaultThicknessFactor;
    yarn->Thickness = CountToThickness(kDpi, spec.count, spec.countSystem, yarn->Factor);
    const int height = std::max(2, int(std::ceil(yarn->Thickness)));
    yarn->CoreThickness = int16_t(height);
    yarn->StripWidth = spec.length;
    yarn->StripHeight = int16_t(height);

    TYarnInfor& root = yarn->Infor;
    root.CountValue = spec.count;
    root.Tpi = spec.tpi;
    root.TwistZ = spec.twistZ ? 1 : 0;
    const int plies = int(spec.plies.size());
    root.PlyCount = uint8_t(plies);
    if (plies == 1) {
        FillLeaf(root, spec.plies[0]);
    } else {
        root.Children.resize(size_t(plies));
        for (int k = 0; k < plies; ++k) {
            TYarnInfor& child = root.Children[size_t(k)];
            child.PlyCount = 1;
            // Plies are spun the other way round from the plied yarn.
            child.TwistZ = spec.twistZ ? 0 : 1;
            child.CountValue = int16_t(spec.count * plies);
            child.Tpi = spec.tpi * 1.5;
            FillLeaf(child, spec.plies[size_t(k)]);
        }
    }
    yarn->BuildGradeColors();

    const int width = spec.length;
    const double twist = std::max(4.0, kDpi / spec.tpi); // pixels per turn
    const double slant = spec.twistZ ? 1.0 : -1.0;
    HeatherDraw draw(seed);
    yarn->Pixels.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        // Round across: the edges fall away into shadow.
        const double across = std::sin(std::numbers::pi * (y + 0.5) / height);
        const int roundShade = int(std::lround(3.0 * across)) - 2;
        uint8_t* row = yarn->Pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const double along = x + slant * y * twist / (2.0 * height);
            const double phase = std::fmod(along + 4.0 * twist, twist) / twist; // 0..1
            int ply = 0;
            int shade = roundShade;
            if (plies > 1) {
                const double band = phase * plies;
                ply = std::min(plies - 1, int(band));
                const double within = band - ply; // 0..1 across one ply's band
                shade += int(std::lround(2.0 * std::sin(std::numbers::pi * within))) - 1;
            } else {
                shade += int(std::lround(std::cos(2.0 * std::numbers::pi * phase)));
            }
            shade = std::clamp(shade, -3, 3);
            const PlySpec& spec0 = spec.plies[size_t(ply)];
            const TYarnInfor& leaf = plies > 1 ? root.Children[size_t(ply)] : root;
            const int grade = leaf.FirstGrade + LeafColour(spec0, draw);
            row[x] = uint8_t(grade * 8 + shade + 4);
        }
    }
    return yarn;
}

// ---------------------------------------------------------------------------
// Weaves

int Mod(int a, int n) {
    return ((a % n) + n) % n;
}

using CellRule = std::function<bool(int x, int y)>;

// A weave as the library holds it: cells (1 where the end lies over the
// pick) with the shafts derived from them.
TVorBitData MakeWeave(const QString& name, int ends, int picks, const CellRule& up) {
    TVorBitData weave;
    if (!weave.Create(name, ends, picks, 0)) return weave;
    for (int y = 0; y < picks; ++y)
        for (int x = 0; x < ends; ++x)
            weave.SetCell(x, y, up(x, y) ? 1 : 0);
    SetDerivedShafts(weave);
    return weave;
}

TVorBitData Plain() {
    return MakeWeave(QStringLiteral("Plain"), 2, 2, [](int x, int y) { return (x + y) % 2 == 0; });
}

// The 2/2 twill of the library, rising to the right; the left-hand one runs
// the other way and meets it at a cut.
TVorBitData TwillRight() {
    return MakeWeave(QStringLiteral("Twill 2/2"), 4, 4,
                     [](int x, int y) { return Mod(x - y, 4) < 2; });
}
TVorBitData TwillLeft() {
    return MakeWeave(QStringLiteral("Twill 2/2 left"), 4, 4,
                     [](int x, int y) { return Mod(x + y, 4) < 2; });
}

// The warp satin of five ends moving two: every end down on one pick only.
TVorBitData WarpSatin5() {
    return MakeWeave(QStringLiteral("Warp satin 5, move 2"), 5, 5,
                     [](int x, int y) { return x != Mod(y * 2, 5); });
}

struct WeaveSlot {
    TVorBitData weave;
    uint8_t category;
    uint8_t subCategory;
    QString group; // the library group the weave comes from
};

// ---------------------------------------------------------------------------
// Designs

YarnArrayRow Row(int slot, int threads, double density) {
    YarnArrayRow row;
    row.YarnCode = MakeYarnCode(slot, 0);
    row.ThreadCount = threads;
    row.DensityPerInch = density;
    row.RepeatCount = 1;
    row.RepeatMode = rmNormal;
    row.StripeWidth = threads / density;
    return row;
}

// The design record of one sample: an A4 canvas at 160 dots per inch, a
// palette with the background in entry 1, and the plan.
class SampleDesign : public TMainImageRecord {
public:
    SampleDesign() {
        canvasInfo.DPI = kDpi;
        SetCanvasInfo(canvasInfo, cstA4, 0, 0);
        canvasInfo.Width = PaperWidthDots(canvasInfo);
        canvasInfo.Height = PaperHeightDots(canvasInfo);
        canvas.SetBottomUp(true);
        palette = std::make_unique<TPalette>();
        palette->SetNormal(0, 0, 0, 0);
        palette->SetNormal(1, 255, 255, 255);
        palette->SetNormal(2, 0, 0, 0);
        palette->SetNormal(255, 255, 255, 255);
        plan = std::make_unique<TPlan>();
        canvasBitmap = &canvas;
        SetMainImageForm(this);
    }
    ~SampleDesign() override { SetMainImageForm(nullptr); }

    // A yarn into the next slot; each of its colours takes the next palette
    // entry from 3 on, which its colourway names.
    int AddYarn(const YarnSpec& spec) {
        const int slot = plan->yarnArrange->YarnCount;
        auto yarn = MakeYarn(spec, 0x5EED0000u + uint32_t(slot));
        TYarnChoice& choice = plan->yarnArrange->Slots[size_t(slot)];
        TGradeColorTable colourway = yarn->GradeColors;
        for (TGradeColor& grade : colourway) {
            const int entry = nextEntry_++;
            const TColorData* base = grade.GetShade(0);
            palette->SetNormal(uint8_t(entry), base->R(), base->G(), base->B());
            grade.ColorNumber = entry;
        }
        palette->SetUseColor(uint16_t(nextEntry_ - 1));
        choice.Colorways[0] = std::move(colourway);
        choice.FullDensity = FullDensityOf(kDpi, yarn->Thickness);
        choice.Yarn = std::move(yarn);
        ++plan->yarnArrange->YarnCount;
        return slot;
    }

    bool AddWeave(WeaveSlot slot) {
        TTextureArrange& arrange = *plan->textureArrange;
        const int index = arrange.TextureCount;
        if (!slot.weave.IsConsistent() || !arrange.SetTexture(index, slot.weave)) return false;
        TTextureChoice& choice = arrange.Slots[size_t(index)];
        choice.Category = slot.category;
        choice.SubCategory = slot.subCategory;
        choice.GroupName = slot.group;
        choice.TextureName = slot.weave.Name;
        ++arrange.TextureCount;
        return true;
    }

    // Normal mode: the pattern laid out from the weave array.
    bool ArrangeWeaves(const std::vector<std::pair<int, int>>& bands) {
        TTextureArrange& arrange = *plan->textureArrange;
        arrange.ArrayMode = 1;
        for (const auto& [textureNo, repeats] : bands)
            if (!arrange.AddArray(textureNo, repeats)) return false;
        if (!arrange.MakePatternFromArray()) return false;
        arrange.HasArrangement = 1;
        return true;
    }

    // Advanced mode: the pattern drawn cell by cell.
    void DrawPattern(int ends, int picks, const CellRule& up) {
        TTextureArrange& arrange = *plan->textureArrange;
        arrange.ArrayMode = 0;
        arrange.ArrayRows.clear();
        TTextureChoice& pattern = arrange.Slots[TTextureArrange::kPatternSlot];
        pattern.Width = int16_t(ends);
        pattern.Height = int16_t(picks);
        pattern.Cells.assign(size_t(ends) * size_t(picks), 0);
        for (int y = 0; y < picks; ++y)
            for (int x = 0; x < ends; ++x)
                pattern.Cells[size_t(y) * size_t(ends) + size_t(x)] = up(x, y) ? 1 : 0;
        arrange.HasArrangement = 1;
    }

    // Weaves front and back from the start of the sequence, shows the front
    // and writes the design file of the current form.
    bool WeaveAndSave(const QString& path) {
        plan->yarnArrange->WarpReady = 1;
        plan->yarnArrange->WeftReady = 1;
        if (!canvas.Create(canvasInfo.Width, canvasInfo.Height, 16, nullptr)) return false;
        if (!plan->SetCanvasSize(canvasInfo.Width, canvasInfo.Height)) return false;
        QbRandom::Reset();
        if (!plan->MakeWeaving(&canvas, kWhite, 2, kDpi)) return false;
        plan->DrawFront(&canvas, kDpi);
        TMorvatFileHeader header;
        header.Version = QbVersion('P', 'T', kMorvatFileVersion);
        header.Canvas = canvasInfo;
        header.BitsPerPixel = 16;
        header.Packing = 2;
        return SaveDesignFile(path, *palette, header, canvas, *plan) == 0;
    }

    TMorvatBitmap canvas;

private:
    int nextEntry_ = 3;
};

PlySpec Solid(const TColorData& c) {
    return {{c}, {}};
}

// A two-colour check in plain weave: a cotton gingham of white and a
// mid blue in equal stripes of twelve threads both ways.
bool Gingham(const QString& path) {
    SampleDesign d;
    const int blue = d.AddYarn(
        {QStringLiteral("Cotton 20s blue"), kCotton, 20, 18.0, true, {Solid(Rgb(52, 92, 168))}});
    const int white = d.AddYarn(
        {QStringLiteral("Cotton 20s white"), kCotton, 20, 18.0, true, {Solid(Rgb(247, 245, 238))}});
    TYarnArrange& yarns = *d.plan->yarnArrange;
    yarns.Rows[kWarpSide] = {Row(blue, 12, 64), Row(white, 12, 64)};
    yarns.Rows[kWeftSide] = {Row(blue, 12, 60), Row(white, 12, 60)};
    if (!d.AddWeave({Plain(), tcFound, tsPlain, QStringLiteral("2")})) return false;
    if (!d.ArrangeWeaves({{1, 1}})) return false;
    return d.WeaveAndSave(path);
}

// A 2/2 twill in two-fold worsted with a navy ground and a warp stripe of
// cream, wine and mustard; a deep navy weft.
bool TwillStripe(const QString& path) {
    SampleDesign d;
    const YarnSpec base{QString(), kWorsted, 30, 14.0, false, {}};
    auto twoFold = [&](const QString& name, const TColorData& c) {
        YarnSpec s = base;
        s.name = name;
        s.plies = {Solid(c), Solid(c)};
        return d.AddYarn(s);
    };
    const int navy = twoFold(QStringLiteral("2/60 worsted navy"), Rgb(28, 38, 72));
    const int cream = twoFold(QStringLiteral("2/60 worsted cream"), Rgb(236, 226, 196));
    const int wine = twoFold(QStringLiteral("2/60 worsted wine"), Rgb(128, 30, 48));
    const int mustard = twoFold(QStringLiteral("2/60 worsted mustard"), Rgb(206, 158, 44));
    // A weft a shade deeper than the ground, so that the twill lines show.
    const int ink = twoFold(QStringLiteral("2/60 worsted ink"), Rgb(14, 18, 34));
    TYarnArrange& yarns = *d.plan->yarnArrange;
    yarns.Rows[kWarpSide] = {Row(navy, 48, 72), Row(cream, 4, 72), Row(navy, 4, 72),
                             Row(wine, 12, 72), Row(navy, 4, 72),  Row(mustard, 6, 72),
                             Row(navy, 4, 72),  Row(wine, 12, 72), Row(navy, 4, 72),
                             Row(cream, 4, 72)};
    yarns.Rows[kWeftSide] = {Row(ink, 40, 64)};
    if (!d.AddWeave({TwillRight(), tcFound, tsTwill, QStringLiteral("4")})) return false;
    if (!d.ArrangeWeaves({{1, 1}})) return false;
    return d.WeaveAndSave(path);
}

// Blocks of a five-end warp satin and plain weave, twenty ends and picks
// each, in a drawn pattern: a champagne filament warp shows in the satin
// blocks, the teal cotton weft mixes in the plain ones.
bool SatinCheck(const QString& path) {
    SampleDesign d;
    const int warp = d.AddYarn({QStringLiteral("150 denier champagne"),
                                kDenier,
                                150,
                                6.0,
                                true,
                                {Solid(Rgb(232, 218, 186))}});
    const int weft = d.AddYarn(
        {QStringLiteral("Cotton 30s teal"), kCotton, 30, 20.0, true, {Solid(Rgb(30, 104, 112))}});
    TYarnArrange& yarns = *d.plan->yarnArrange;
    yarns.Rows[kWarpSide] = {Row(warp, 40, 80)};
    yarns.Rows[kWeftSide] = {Row(weft, 40, 64)};
    const TVorBitData satin = WarpSatin5();
    const TVorBitData plain = Plain();
    if (!d.AddWeave({satin, tcFound, tsSatin, QStringLiteral("5")})) return false;
    if (!d.AddWeave({plain, tcFound, tsPlain, QStringLiteral("2")})) return false;
    d.DrawPattern(40, 40, [&](int x, int y) {
        const bool satinBlock = (x / 20 + y / 20) % 2 == 0;
        return satinBlock ? satin.Cell(x % 5, y % 5) != 0 : plain.Cell(x % 2, y % 2) != 0;
    });
    return d.WeaveAndSave(path);
}

// A herringbone: eight ends of a right-hand 2/2 twill and eight of a
// left-hand one, broken where they meet, in two-fold heathered woollen yarns:
// a charcoal warp and an oatmeal weft.
bool Herringbone(const QString& path) {
    SampleDesign d;
    const int warp =
        d.AddYarn({QStringLiteral("2/28 charcoal heather"),
                   kWorsted,
                   14,
                   8.0,
                   false,
                   {{{Rgb(54, 54, 58), Rgb(24, 24, 28), Rgb(150, 148, 144)}, {60, 28, 12}},
                    {{Rgb(96, 94, 92), Rgb(200, 198, 192)}, {72, 28}}}});
    const int weft =
        d.AddYarn({QStringLiteral("2/28 oatmeal heather"),
                   kWorsted,
                   14,
                   8.0,
                   false,
                   {{{Rgb(214, 198, 168), Rgb(160, 136, 104), Rgb(244, 238, 224)}, {58, 22, 20}},
                    {{Rgb(188, 176, 156), Rgb(120, 104, 86)}, {75, 25}}}});
    TYarnArrange& yarns = *d.plan->yarnArrange;
    yarns.Rows[kWarpSide] = {Row(warp, 32, 40)};
    yarns.Rows[kWeftSide] = {Row(weft, 32, 36)};
    if (!d.AddWeave({TwillRight(), tcFound, tsTwill, QStringLiteral("4")})) return false;
    if (!d.AddWeave({TwillLeft(), tcSpecial, tsPlain, QStringLiteral("Herringbone")})) return false;
    if (!d.ArrangeWeaves({{1, 2}, {2, 2}})) return false;
    return d.WeaveAndSave(path);
}

struct Sample {
    const char* file;
    bool (*make)(const QString& path);
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_samplegen <sample folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "quilba_samplegen: cannot create %s\n", argv[1]);
        return 1;
    }
    const Sample samples[] = {
        {"Gingham.trl", Gingham},
        {"Twill Stripe.trl", TwillStripe},
        {"Satin Check.trl", SatinCheck},
        {"Herringbone.trl", Herringbone},
    };
    for (const Sample& sample : samples) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(sample.file);
        if (!sample.make(path)) {
            std::fprintf(stderr, "quilba_samplegen: cannot write %s\n",
                         path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
