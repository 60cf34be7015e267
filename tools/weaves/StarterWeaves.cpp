// Writes the starter weave library that ships with the program: the standard
// weaves of the textbooks as group files of the weave library, each weave with
// its threading and lifting plan (ends that are alike share a shaft).
//
//   quilba_weavegen <weave data folder>
//
// Cell (end x, pick y) is 1 where the end lies over the pick.
#include "Texture.h"

#include <QDir>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using CellRule = std::function<bool(int x, int y)>;

std::unique_ptr<TVorBitData> MakeWeave(const QString& name, int ends, int picks,
                                       const CellRule& up) {
    auto weave = std::make_unique<TVorBitData>();
    if (!weave->Create(name, ends, picks, 0)) return nullptr;
    for (int y = 0; y < picks; ++y)
        for (int x = 0; x < ends; ++x)
            weave->SetCell(x, y, up(x, y) ? 1 : 0);
    if (!SetDerivedShafts(*weave)) return nullptr;
    return weave;
}

int Mod(int a, int n) {
    return ((a % n) + n) % n;
}

// A twill of `up` picks over and `down` under, moving one end per pick to the right.
std::unique_ptr<TVorBitData> Twill(int up, int down) {
    const int n = up + down;
    return MakeWeave(QStringLiteral("Twill %1/%2").arg(up).arg(down), n, n,
                     [=](int x, int y) { return Mod(x - y, n) < up; });
}

// A satin of n ends in which pick y + 1 interlaces `move` ends on from pick y.
// The weft satin has one end over each pick, the warp satin one end under.
std::unique_ptr<TVorBitData> Satin(int n, int move, bool warpFaced) {
    const QString name = QStringLiteral("%1 satin %2, move %3")
                             .arg(warpFaced ? QStringLiteral("Warp") : QStringLiteral("Weft"))
                             .arg(n)
                             .arg(move);
    return MakeWeave(name, n, n, [=](int x, int y) {
        const bool interlacing = x == Mod(y * move, n);
        return warpFaced ? !interlacing : interlacing;
    });
}

std::unique_ptr<TVorBitData> Basket(int a) {
    return MakeWeave(QStringLiteral("Basket %1/%1").arg(a), 2 * a, 2 * a,
                     [=](int x, int y) { return (x / a + y / a) % 2 == 0; });
}

// Warp rib: every end floats over `a` picks and under `a`, neighbours opposite,
// so the ribs run across the cloth; the weft rib is the same turned.
std::unique_ptr<TVorBitData> WarpRib(int a) {
    return MakeWeave(QStringLiteral("Warp rib %1/%1").arg(a), 2, 2 * a,
                     [=](int x, int y) { return (x + y / a) % 2 == 0; });
}

std::unique_ptr<TVorBitData> WeftRib(int a) {
    return MakeWeave(QStringLiteral("Weft rib %1/%1").arg(a), 2 * a, 2,
                     [=](int x, int y) { return (x / a + y) % 2 == 0; });
}

// A four-end broken twill: the ends of the straight twill in the order 1, 2, 4, 3,
// so the second pair runs the other way and meets the first at a cut.
std::unique_ptr<TVorBitData> BrokenTwill(int up, int down) {
    static const int order[4] = {0, 1, 3, 2};
    return MakeWeave(QStringLiteral("Broken twill %1/%2").arg(up).arg(down), 4, 4,
                     [=](int x, int y) { return Mod(order[x] - y, 4) < up; });
}

struct Group {
    const char* file; // relative to the weave data folder
    const char* name;
    std::vector<std::function<std::unique_ptr<TVorBitData>()>> weaves;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_weavegen <weave data folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // "Found" groups are named after the repeat size of their weaves.
    const std::vector<Group> groups = {
        {"Found/Plain/Found_Plain_0.ksd", "2", {[] {
             return MakeWeave(QStringLiteral("Plain"), 2, 2,
                              [](int x, int y) { return (x + y) % 2 == 0; });
         }}},
        {"Found/Twill/Found_Twill_0.ksd",
         "3",
         {[] { return Twill(1, 2); }, [] { return Twill(2, 1); }}},
        {"Found/Twill/Found_Twill_1.ksd",
         "4",
         {[] { return Twill(1, 3); }, [] { return Twill(2, 2); }, [] { return Twill(3, 1); }}},
        {"Found/Twill/Found_Twill_2.ksd",
         "5",
         {[] { return Twill(1, 4); }, [] { return Twill(2, 3); }, [] { return Twill(3, 2); },
          [] { return Twill(4, 1); }}},
        {"Found/Satin/Found_Satin_0.ksd",
         "5",
         {[] { return Satin(5, 2, false); }, [] { return Satin(5, 3, false); },
          [] { return Satin(5, 2, true); }, [] { return Satin(5, 3, true); }}},
        {"Found/Satin/Found_Satin_1.ksd",
         "8",
         {[] { return Satin(8, 3, false); }, [] { return Satin(8, 5, false); },
          [] { return Satin(8, 3, true); }, [] { return Satin(8, 5, true); }}},
        {"Deriv/Plain/Deriv_Plain_0.ksd",
         "Basket",
         {[] { return Basket(2); }, [] { return Basket(3); }}},
        {"Deriv/Plain/Deriv_Plain_1.ksd",
         "Rib",
         {[] { return WarpRib(2); }, [] { return WarpRib(3); }, [] { return WeftRib(2); },
          [] { return WeftRib(3); }}},
        {"Deriv/Twill/Deriv_Twill_0.ksd",
         "Broken twill",
         {[] { return BrokenTwill(2, 2); }, [] { return BrokenTwill(1, 3); }}},
    };

    // Every folder of the library exists, those without starter groups too.
    for (const char* folder : {"Found/Plain", "Found/Twill", "Found/Satin", "Deriv/Plain",
                               "Deriv/Twill", "Deriv/Satin", "Special"}) {
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder))) {
            std::fprintf(stderr, "quilba_weavegen: cannot create %s/%s\n", argv[1], folder);
            return 1;
        }
    }
    for (const Group& group : groups) {
        TTextureItem item(root + QLatin1Char('/') + QLatin1String(group.file),
                          QString::fromUtf8(group.name));
        for (const auto& make : group.weaves) {
            auto weave = make();
            if (!weave) {
                std::fprintf(stderr, "quilba_weavegen: cannot make a weave of %s\n", group.file);
                return 1;
            }
            item.Textures.push_back(std::move(weave));
        }
        if (item.SaveToFile() != 0) {
            std::fprintf(stderr, "quilba_weavegen: cannot write %s\n",
                         item.Path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
