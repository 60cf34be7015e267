// A new design takes the shipped starter yarns: the yarn arrangement's
// browser opens on the starter library, a cotton goes into the warp slot and
// a melange into the weft slot by drag and drop from the thumbnails, the
// rows are typed in, and the design weaves in the colours the colourways
// take from the shipped palette a new canvas opens with.
#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "DyeGrid.h"
#include "TestEnvironment.h"
#include "YarnArrange.h"
#include "YarnArrangeMode.h"
#include "YarnArrange_F.h"
#include "YarnDesignMode.h"
#include "YarnTable_F.h"

#include <QApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace designtest;

namespace {

// The starter library copied into the sandbox's yarn folder, as it is
// installed.
void InstallStarterYarns() {
    const QString from = QStringLiteral(QUILBA_TREE "/Yarn");
    QDirIterator files(from, {QStringLiteral("*.yan")}, QDir::Files, QDirIterator::Subdirectories);
    int copied = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString to = YarnDir + path.mid(from.size());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
        ASSERT_TRUE(QFile::copy(path, to)) << to.toStdString();
        ++copied;
    }
    ASSERT_GE(copied, 24);
}

// A press on a thumbnail of the browser, then the drag's data let go over a
// slot of the arrangement's slot strip.
void DragThumbnailToSlot(const QString& fileName, int slot) {
    const std::vector<QString>& names = YarnTableForm->FileNames();
    const auto found = std::find(names.begin(), names.end(), fileName);
    ASSERT_NE(found, names.end()) << fileName.toStdString();
    const int index = int(found - names.begin());
    QWidget* grid = YarnTableForm->YarnTableGrid;
    const int columns = std::max(1, (grid->width() - 4) / 100);
    const QPoint thumbnail((index % columns) * 100 + 50, (index / columns) * 100 + 40);
    QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, thumbnail);
    std::unique_ptr<QMimeData> data(YarnTableForm->YarnDragData(index));
    ASSERT_TRUE(data);
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, thumbnail);
    TDyeGrid* strip = YarnArrangeForm->DyeGrid;
    const QPointF at(slot * TDyeGrid::kColumnPitch + 10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &drop);
}

class StarterYarnStoryTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(), "[Common]\nLength=80\n");
        TestPrompter().Clear();
        InstallStarterYarns();
        ASSERT_TRUE(QDir().mkpath(ColorDir));
        ASSERT_TRUE(QFile::copy(QUILBA_TREE "/Color/Textile.fcr", ColorDir + "/Textile.fcr"));
        ShowDesignArea(host_, area_);
    }
    void TearDown() override {
        CloseYarnBrowserForArrange();
        CloseYarnArrangeMode();
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }
    // Types a row's yarn code, threads and density; Enter after each.
    void TypeRow(int row, const char* code, const char* threads, const char* density) {
        QTableWidget* grid = YarnArrangeForm->ArrayGrid;
        TypeIntoCell(grid, row, 1, code);
        QCoreApplication::processEvents();
        TypeIntoCell(grid, row, 4, threads);
        QCoreApplication::processEvents();
        TypeIntoCell(grid, row, 5, density);
        QCoreApplication::processEvents();
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TMainImageForm> design_;
};

TEST_F(StarterYarnStoryTest, StarterYarnsDroppedIntoANewDesignWeaveInTheirColours) {
    design_ = NewSmallDesign(96, 96);
    design_->displayUnit = uInch;
    TPlan& plan = *design_->plan;
    ASSERT_EQ(plan.yarnArrange->YarnCount, 0); // a new design: no yarns yet
    testdesign::SetPattern(plan, 2, 2, {1, 0, 0, 1});

    ASSERT_TRUE(OpenYarnArrangeMode(design_.get(), nullptr));
    ASSERT_TRUE(OpenYarnBrowserForArrange(nullptr));
    // A first run opens the browser on the starter cottons.
    EXPECT_EQ(YarnTableForm->Folder(), YarnDir + "/COTTON");
    ASSERT_EQ(YarnTableForm->FileNames().size(), 9u);
    DragThumbnailToSlot("Cotton 30s Red.yan", 0);
    YarnTableForm->SetFolder(YarnDir + "/MELANGE");
    DragThumbnailToSlot("Blue Melange 30s.yan", 1);
    TYarnArrange& arrange = *plan.yarnArrange;
    ASSERT_TRUE(arrange.Slots[0].HasYarn());
    ASSERT_TRUE(arrange.Slots[1].HasYarn());
    EXPECT_EQ(arrange.Slots[1].Yarn->Infor.YarnType, ytMelange);
    EXPECT_TRUE(TestPrompter().shown().empty());

    // The user types the warp of slot 1's yarn (code 1) and the weft of
    // slot 2's (code 9), 40 threads each at 60 an inch.
    ASSERT_TRUE(YarnArrangeForm->sbWarp->isChecked()); // the warp side is shown first
    TypeRow(1, "1", "40", "60");
    YarnArrangeForm->sbWeft->click();
    TypeRow(1, "9", "40", "60");
    ASSERT_EQ(arrange.RowCount(kWarpSide), 1);
    ASSERT_EQ(arrange.RowCount(kWeftSide), 1);
    EXPECT_EQ(arrange.GetRow(0, kWarpSide)->ThreadCount, 40);
    EXPECT_DOUBLE_EQ(arrange.GetRow(0, kWeftSide)->DensityPerInch, 60.0);
    ASSERT_TRUE(plan.IsWoven());

    // The colourways took palette entries 2 (the cotton's one colour) and
    // 3 to 5 (the melange's three), the first colours of the shipped palette.
    EXPECT_EQ((*arrange.Slots[0].Colorways[0])[0].ColorNumber, 2);
    EXPECT_EQ((*arrange.Slots[1].Colorways[0])[2].ColorNumber, 5);
    // The fabric shows them all, and nothing of the blank canvas.
    std::vector<QColor> colours = {Qt::white, Qt::black};
    for (int entry = 2; entry <= 5; ++entry) {
        const TColorData* c = design_->palette->GetColorData(uint8_t(entry));
        colours.emplace_back(c->R(), c->G(), c->B());
    }
    std::vector<int> nearest(colours.size(), 0);
    for (uint16_t p : Pixels(*design_->iMainImage->Bitmap)) {
        const QColor pixel(((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3);
        size_t best = 0;
        int bestDistance = 1 << 30;
        for (size_t i = 0; i < colours.size(); ++i) {
            const int dr = pixel.red() - colours[i].red(), dg = pixel.green() - colours[i].green(),
                      db = pixel.blue() - colours[i].blue();
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        ++nearest[best];
    }
    const int all = 96 * 96;
    EXPECT_LT(nearest[0] + nearest[1], all / 20); // white, black
    EXPECT_GT(nearest[2], all / 5);               // the warp's colour
    for (size_t i = 3; i < colours.size(); ++i)
        EXPECT_GT(nearest[i], all / 50) << "melange colour " << i - 3;
}

} // namespace
