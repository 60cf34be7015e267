// The starter weave library that the build writes into the program tree:
// every weave is checked against its textbook structure, read back the way
// the program reads the library.
#include "Texture.h"

#include "TestEnvironment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <numeric>

namespace {

const QString kRoot = QStringLiteral(QUILBA_TREE "/Texture");

class StarterWeaves : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library = new TTexture;
        TestPrompter().Clear();
        library->LoadFromDirectory(kRoot);
        loadMessages = int(TestPrompter().shown().size());
    }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    // Every weave of every list with the list it came from.
    struct Entry {
        int list;
        const TTextureItem* group;
        const TVorBitData* weave;
    };
    static std::vector<Entry> All() {
        std::vector<Entry> all;
        for (int i = 0; i < TTexture::kListCount; ++i)
            for (const auto& group : *library->Lists[size_t(i)])
                for (const auto& weave : group->Textures)
                    all.push_back({i, group.get(), weave.get()});
        return all;
    }
    static const TVorBitData* Find(const QString& name) {
        for (const Entry& e : All())
            if (e.weave->Name == name) return e.weave;
        return nullptr;
    }
    static TTexture* library;
    static int loadMessages;
};
TTexture* StarterWeaves::library = nullptr;
int StarterWeaves::loadMessages = 0;

// Whether end x is up on pick y, for weaves of any size (wrapping around).
bool Up(const TVorBitData& w, int x, int y) {
    return w.Cell(((x % w.Width) + w.Width) % w.Width, ((y % w.Height) + w.Height) % w.Height) != 0;
}
int UpOnPick(const TVorBitData& w, int y) {
    int n = 0;
    for (int x = 0; x < w.Width; ++x)
        n += Up(w, x, y);
    return n;
}
int UpOnEnd(const TVorBitData& w, int x) {
    int n = 0;
    for (int y = 0; y < w.Height; ++y)
        n += Up(w, x, y);
    return n;
}
// The number of runs of up cells along an end, taken round the repeat.
int RunsOnEnd(const TVorBitData& w, int x) {
    int runs = 0;
    for (int y = 0; y < w.Height; ++y)
        runs += Up(w, x, y) && !Up(w, x, y - 1);
    return runs;
}
// The shift s for which pick y + 1 is pick y moved s ends to the right, or -1.
int PickShift(const TVorBitData& w, int y) {
    for (int s = 0; s < w.Width; ++s) {
        bool same = true;
        for (int x = 0; x < w.Width && same; ++x)
            same = Up(w, x + s, y + 1) == Up(w, x, y);
        if (same) return s;
    }
    return -1;
}
// The shift s for which end x + 1 is end x moved s picks up, or -1.
int EndShift(const TVorBitData& w, int x) {
    for (int s = 0; s < w.Height; ++s) {
        bool same = true;
        for (int y = 0; y < w.Height && same; ++y)
            same = Up(w, x + 1, y + s) == Up(w, x, y);
        if (same) return s;
    }
    return -1;
}

TEST_F(StarterWeaves, TheLibraryLoadsWithoutComplaint) {
    EXPECT_EQ(loadMessages, 0);
    for (int i = 0; i < TTexture::kListCount; ++i)
        ASSERT_TRUE(library->Lists[size_t(i)]);
    EXPECT_EQ(library->List(tcFound, tsPlain)->size(), 1u);
    EXPECT_EQ(library->List(tcFound, tsTwill)->size(), 3u);
    EXPECT_EQ(library->List(tcFound, tsSatin)->size(), 2u);
    EXPECT_EQ(library->List(tcDeriv, tsPlain)->size(), 2u);
    EXPECT_EQ(library->List(tcDeriv, tsTwill)->size(), 1u);
    EXPECT_TRUE(QFileInfo(kRoot + "/Deriv/Satin").isDir());
    EXPECT_TRUE(QFileInfo(kRoot + "/Special").isDir());
}

TEST_F(StarterWeaves, EveryWeaveInterlacesAndCarriesItsDraft) {
    const auto all = All();
    ASSERT_GE(all.size(), 25u);
    for (const Entry& e : all) {
        const TVorBitData& w = *e.weave;
        SCOPED_TRACE(w.Name.toStdString());
        ASSERT_TRUE(w.IsConsistent());
        // A woven cloth: every end and every pick goes both over and under.
        for (int x = 0; x < w.Width; ++x) {
            EXPECT_GT(UpOnEnd(w, x), 0);
            EXPECT_LT(UpOnEnd(w, x), w.Height);
        }
        for (int y = 0; y < w.Height; ++y) {
            EXPECT_GT(UpOnPick(w, y), 0);
            EXPECT_LT(UpOnPick(w, y), w.Width);
        }
        // The loom data weave the cells: each end on one shaft, each cell the
        // lift of that shaft, and no two shafts lifting alike.
        ASSERT_EQ(w.HasShafts, 1);
        for (int x = 0; x < w.Width; ++x) {
            int shaft = -1, marks = 0;
            for (int k = 0; k < w.ShaftCount; ++k)
                if (w.Threading[size_t(k) * w.Width + x]) shaft = k, ++marks;
            ASSERT_EQ(marks, 1) << "end " << x;
            for (int y = 0; y < w.Height; ++y)
                EXPECT_EQ(w.Cell(x, y), w.LiftPlan[size_t(y) * w.ShaftCount + shaft]);
        }
        for (int a = 0; a < w.ShaftCount; ++a)
            for (int b = a + 1; b < w.ShaftCount; ++b) {
                bool alike = true;
                for (int y = 0; y < w.Height; ++y)
                    alike = alike && w.LiftPlan[size_t(y) * w.ShaftCount + a] ==
                                         w.LiftPlan[size_t(y) * w.ShaftCount + b];
                EXPECT_FALSE(alike) << "shafts " << a << " and " << b;
            }
        // "Found" groups are named after the repeat of their weaves.
        if (e.list < 3) {
            EXPECT_EQ(e.group->GetSize(), w.Width);
            EXPECT_EQ(w.Height, w.Width);
        }
    }
}

TEST_F(StarterWeaves, PlainWeave) {
    const TVorBitData* w = Find("Plain");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Width, 2);
    ASSERT_EQ(w->Height, 2);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_NE(Up(*w, x, y), Up(*w, x + 1, y));
    EXPECT_EQ(w->ShaftCount, 2);
}

TEST_F(StarterWeaves, TwillsMoveOneEndAPick) {
    static const QRegularExpression kName("^Twill (\\d+)/(\\d+)$");
    int seen = 0;
    for (const Entry& e : All()) {
        const auto m = kName.match(e.weave->Name);
        if (!m.hasMatch()) continue;
        ++seen;
        const TVorBitData& w = *e.weave;
        SCOPED_TRACE(w.Name.toStdString());
        const int up = m.captured(1).toInt(), down = m.captured(2).toInt();
        ASSERT_EQ(w.Width, up + down);
        ASSERT_EQ(w.Height, up + down);
        EXPECT_EQ(e.list, 1); // Found, Twill
        for (int x = 0; x < w.Width; ++x) {
            EXPECT_EQ(UpOnEnd(w, x), up);
            EXPECT_EQ(RunsOnEnd(w, x), 1); // one float of `up` picks
        }
        // Every pick is the one before moved one end the same way.
        const int shift = PickShift(w, 0);
        EXPECT_TRUE(shift == 1 || shift == w.Width - 1);
        for (int y = 0; y < w.Height; ++y)
            EXPECT_EQ(PickShift(w, y), shift);
        EXPECT_EQ(w.ShaftCount, up + down);
    }
    EXPECT_EQ(seen, 9);
    for (const char* name : {"Twill 2/1", "Twill 1/2", "Twill 2/2", "Twill 3/1", "Twill 1/3"})
        EXPECT_NE(Find(name), nullptr) << name;
    EXPECT_EQ(Find("Twill 2/2")->ShaftCount, 4);
}

TEST_F(StarterWeaves, SatinsInterlaceOnceAndNeverSideBySide) {
    static const QRegularExpression kName("^(Warp|Weft) satin (\\d+), move (\\d+)$");
    int seen = 0;
    for (const Entry& e : All()) {
        const auto m = kName.match(e.weave->Name);
        if (!m.hasMatch()) continue;
        ++seen;
        const TVorBitData& w = *e.weave;
        SCOPED_TRACE(w.Name.toStdString());
        const bool warpFaced = m.captured(1) == "Warp";
        const int n = m.captured(2).toInt(), move = m.captured(3).toInt();
        ASSERT_EQ(w.Width, n);
        ASSERT_EQ(w.Height, n);
        EXPECT_EQ(e.list, 2); // Found, Satin
        // A true satin: the move is prime to the repeat and not 1 or n - 1.
        EXPECT_EQ(std::gcd(move, n), 1);
        EXPECT_GT(move, 1);
        EXPECT_LT(move, n - 1);
        // One interlacing per pick and per end: a warp satin has one end
        // under each pick, a weft satin one end over it.
        auto interlaces = [&](int x, int y) { return Up(w, x, y) != warpFaced; };
        std::vector<int> where(size_t(n), -1);
        for (int y = 0; y < n; ++y) {
            int count = 0;
            for (int x = 0; x < n; ++x)
                if (interlaces(x, y)) where[size_t(y)] = x, ++count;
            ASSERT_EQ(count, 1) << "pick " << y;
        }
        for (int x = 0; x < n; ++x)
            EXPECT_EQ(warpFaced ? n - UpOnEnd(w, x) : UpOnEnd(w, x), 1);
        for (int y = 0; y < n; ++y) {
            const int step = ((where[size_t((y + 1) % n)] - where[size_t(y)]) % n + n) % n;
            EXPECT_EQ(step, move) << "pick " << y;
            // Interlacings of neighbouring picks never touch.
            EXPECT_NE(step, 1);
            EXPECT_NE(step, n - 1);
        }
        EXPECT_EQ(w.ShaftCount, n);
    }
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(Find("Weft satin 5, move 2")->ShaftCount, 5);
}

TEST_F(StarterWeaves, BasketsAreBlocksOfPlain) {
    for (int a : {2, 3}) {
        const TVorBitData* w = Find(QStringLiteral("Basket %1/%1").arg(a));
        ASSERT_NE(w, nullptr) << a;
        ASSERT_EQ(w->Width, 2 * a);
        ASSERT_EQ(w->Height, 2 * a);
        // a ends and a picks move together as one thread of a plain weave.
        for (int x = 0; x < 2 * a; ++x)
            for (int y = 0; y < 2 * a; ++y) {
                EXPECT_EQ(Up(*w, x, y), Up(*w, x - x % a, y - y % a));
                EXPECT_NE(Up(*w, x, y), Up(*w, x + a, y));
                EXPECT_NE(Up(*w, x, y), Up(*w, x, y + a));
            }
        EXPECT_EQ(w->ShaftCount, 2);
    }
}

TEST_F(StarterWeaves, RibsFloatAcrossOneWay) {
    for (int a : {2, 3}) {
        // Warp rib: the ends float over a picks, neighbouring ends opposite.
        const TVorBitData* warp = Find(QStringLiteral("Warp rib %1/%1").arg(a));
        ASSERT_NE(warp, nullptr) << a;
        ASSERT_EQ(warp->Width, 2);
        ASSERT_EQ(warp->Height, 2 * a);
        for (int y = 0; y < 2 * a; ++y) {
            EXPECT_NE(Up(*warp, 0, y), Up(*warp, 1, y));
            EXPECT_EQ(Up(*warp, 0, y), Up(*warp, 0, y - y % a));
        }
        EXPECT_EQ(RunsOnEnd(*warp, 0), 1);
        EXPECT_EQ(warp->ShaftCount, 2);
        // Weft rib: the picks float over a ends, neighbouring picks opposite.
        const TVorBitData* weft = Find(QStringLiteral("Weft rib %1/%1").arg(a));
        ASSERT_NE(weft, nullptr) << a;
        ASSERT_EQ(weft->Width, 2 * a);
        ASSERT_EQ(weft->Height, 2);
        for (int x = 0; x < 2 * a; ++x) {
            EXPECT_NE(Up(*weft, x, 0), Up(*weft, x, 1));
            EXPECT_EQ(Up(*weft, x, 0), Up(*weft, x - x % a, 0));
        }
        EXPECT_EQ(weft->ShaftCount, 2);
    }
}

TEST_F(StarterWeaves, BrokenTwillsTurnAtACut) {
    for (auto [up, down] : {std::pair{2, 2}, {1, 3}}) {
        const TVorBitData* w = Find(QStringLiteral("Broken twill %1/%2").arg(up).arg(down));
        ASSERT_NE(w, nullptr) << up << "/" << down;
        ASSERT_EQ(w->Width, 4);
        ASSERT_EQ(w->Height, 4);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(UpOnEnd(*w, x), up);
            EXPECT_EQ(RunsOnEnd(*w, x), 1);
        }
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(UpOnPick(*w, y), up);
        // The first pair of ends twills one way, the second the other.
        EXPECT_EQ(EndShift(*w, 0), 1);
        EXPECT_EQ(EndShift(*w, 2), 3);
        // Not a straight twill anywhere: the direction breaks between them.
        EXPECT_NE(EndShift(*w, 1), 1);
        EXPECT_EQ(w->ShaftCount, 4);
    }
    // The 2/2 break is a cut: the ends on either side are opposite.
    const TVorBitData* w = Find("Broken twill 2/2");
    for (int y = 0; y < 4; ++y)
        EXPECT_NE(Up(*w, 1, y), Up(*w, 2, y));
}

} // namespace
