#include "YarnScan_F.h"

#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "SaneTestScanner.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "Yarn.h"
#include "YarnDesignMode.h"
#include "YarnTable_F.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

using namespace designtest;

namespace {

// SANE keeps the first configuration folder it is given for the whole run:
// one folder serves every test.
QString SaneDir() {
    static QTemporaryDir dir;
    return dir.path();
}

// The Yarn Scan mode with SANE's "test" backend as the only scanner.
class YarnScanFormTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(), "[Common]\nLength=80\n");
        TestPrompter().Clear();
        previous_ = sanetest::UseTestScanner(SaneDir());
        folder_ = sandbox_.Root() + "/yarns";
        QDir().mkpath(folder_);
        QDir().mkpath(YarnDir);
        ASSERT_TRUE(OpenYarnScanMode(nullptr));
        form_ = YarnScanForm;
        YarnTableForm->SetFolder(folder_);
    }
    void TearDown() override {
        CloseYarnScanMode();
        qputenv("SANE_CONFIG_DIR", previous_);
        TestPrompter().Clear();
    }

    // Centre row, a length from x1 to x2 along it, a thickness.
    void Measure(int center, int x1, int x2, int thickness) {
        form_->SetMeasureMode(1);
        form_->ImageMouseDown(5, center);
        form_->SetMeasureMode(2);
        form_->ImageMouseDown(x1, center);
        form_->ImageMouseDown(x2, center);
        form_->SetMeasureMode(3);
        form_->ImageMouseDown(5, center - thickness / 2);
    }

    // A picture file in the sandbox at a resolution.
    QString SavedPicture(const QString& name, QImage image, int dpi) {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        const QString path = sandbox_.Root() + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    TestSandbox sandbox_;
    QByteArray previous_;
    QString folder_;
    TYarnScanForm* form_ = nullptr;
};

} // namespace

TEST_F(YarnScanFormTest, TheFilterTakesWhatIsTyped) {
    userinput::ShowActive(form_);
    userinput::ExpectTypedValuesCommitInRange(
        {"background filter", [&] { return form_->spFilter; }, 1, 100});
}

TEST_F(YarnScanFormTest, AScannedStripBecomesADyedYarn) {
    ASSERT_TRUE(form_->sbScan->isEnabled());
    form_->Session.Options = {{"mode", "Color"}, {"test-picture", "Grid"}, {"resolution", "75"}};
    form_->sbScanClick();
    ASSERT_GT(form_->Picture.width(), 150);
    EXPECT_EQ(form_->ScanMeasureMode, 1); // a scan starts with the centre mark
    // The test grid is a chequer board: the strip is cut from the first
    // column of squares, its centre on a white square whose crop top row
    // (40 rows up, the background) is black.
    const auto bright = [this](int y) {
        int sum = 0;
        for (int x = 0; x < 20; ++x)
            sum += qGray(form_->Picture.pixel(x, y));
        return sum / 20;
    };
    int center = 60;
    while (center < form_->Picture.height() && bright(center) < bright(center - 40) + 60)
        ++center;
    ASSERT_LT(center, form_->Picture.height());
    Measure(center, 0, 20, 24);
    EXPECT_EQ(form_->YarnWidth, 20);
    EXPECT_EQ(form_->YarnThickness, 24);
    EXPECT_EQ(form_->stLength->text(), "20.00");

    TestPrompter().AnswerText("scanned");
    form_->sbSaveClick();
    EXPECT_TRUE(YarnTableForm->sbInputBox->isVisible() || !YarnTableForm->isVisible());
    TYarnData yarn;
    ASSERT_EQ(yarn.LoadFromFile(folder_ + "/scanned.yan"), 0u);
    EXPECT_EQ(yarn.Dyed, 1);
    EXPECT_EQ(yarn.StripWidth, 20);
    EXPECT_EQ(yarn.StripHeight, 80);
    EXPECT_EQ(yarn.CoreThickness, 24);
    // The strip's centre row is the white picture row; its top row, the
    // background, is empty.
    const auto stored = [&yarn](int row, int c) {
        const size_t at = size_t(row * 20 + c) * 2;
        return uint16_t(yarn.Pixels[at] | yarn.Pixels[at + 1] << 8);
    };
    for (int c = 0; c < 20; ++c) {
        EXPECT_EQ(stored(40, c),
                  reinterpret_cast<const uint16_t*>(form_->Picture.constScanLine(center))[c]);
        EXPECT_EQ(stored(0, c), kEmptyDyedPixel);
    }
    EXPECT_EQ(YarnTableForm->FileNames().size(), 1u);
}

TEST_F(YarnScanFormTest, SetupAsksWhichOfSeveralScannersAndCancelKeepsTheSource) {
    // One scanner: Setup takes it without asking.
    CloseYarnScanMode();
    WriteTestFile(SaneDir() + "/test.conf", "number_of_devices 1\n");
    ASSERT_TRUE(OpenYarnScanMode(nullptr));
    form_ = YarnScanForm;
    int asked = 0;
    form_->ChooseSource = [&asked](const std::vector<TScanDevice>&, int) {
        ++asked;
        return 0;
    };
    form_->sbSetupClick();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(form_->Session.Device, "test:0");

    // Three scanners: the window opens on the first, Setup offers all three.
    CloseYarnScanMode();
    WriteTestFile(SaneDir() + "/test.conf", "number_of_devices 3\n");
    ASSERT_TRUE(OpenYarnScanMode(nullptr));
    form_ = YarnScanForm;
    EXPECT_EQ(form_->Session.Device, "test:0");
    std::vector<QString> offered;
    int shownCurrent = -1, answer = 2;
    form_->ChooseSource = [&](const std::vector<TScanDevice>& devices, int current) {
        offered.clear();
        for (const TScanDevice& d : devices)
            offered.push_back(d.Name);
        shownCurrent = current;
        return answer;
    };
    form_->sbSetupClick();
    EXPECT_EQ(offered, (std::vector<QString>{"test:0", "test:1", "test:2"}));
    EXPECT_EQ(shownCurrent, 0);
    EXPECT_EQ(form_->Session.Device, "test:2");
    // The next Setup starts on the chosen one; cancelling keeps it quietly.
    answer = -1;
    form_->sbSetupClick();
    EXPECT_EQ(shownCurrent, 2);
    EXPECT_EQ(form_->Session.Device, "test:2");
    EXPECT_TRUE(TestPrompter().shown().empty());
    // The chosen scanner scans.
    form_->Session.Options = {{"mode", "Color"}, {"resolution", "50"}};
    form_->sbScanClick();
    EXPECT_EQ(form_->ScanMeasureMode, 1);
    EXPECT_GT(form_->Picture.width(), 50);
}

TEST_F(YarnScanFormTest, APictureFileIsShownAt160DotsPerInch) {
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(form_->OpenPicture(SavedPicture("yarn.png", image, 300)));
    EXPECT_EQ(form_->Picture.width(), 320);
    EXPECT_EQ(form_->Picture.height(), 160);
    // Not a picture: refused, the picture kept.
    WriteTestFile(sandbox_.Root() + "/bad.jpg", "not a picture");
    EXPECT_FALSE(form_->OpenPicture(sandbox_.Root() + "/bad.jpg"));
    EXPECT_EQ(form_->Picture.width(), 320);
}

TEST_F(YarnScanFormTest, UnitsZoomAndThePreviewComeBackBitForBit) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 90; y < 110; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixel(x, y, qRgb(200, 30, 30));
    ASSERT_TRUE(form_->OpenPicture(SavedPicture("red.png", image, 160)));
    Measure(100, 0, 160, 20);
    EXPECT_EQ(form_->stLength->text(), "160.00");
    form_->rzbbtnUnitClick();
    EXPECT_EQ(form_->stLength->text(), "1.00");
    form_->rzbbtnUnitClick();
    EXPECT_EQ(form_->stLength->text(), "2.54");
    form_->rzbbtnUnitClick();
    EXPECT_EQ(form_->stLength->text(), "160");
    EXPECT_EQ(form_->rzbbtnUnit->text(), "Dot");

    for (int i = 0; i < 6; ++i)
        form_->sbZoomClick(true);
    EXPECT_EQ(form_->ZoomText->text(), "16");
    for (int i = 0; i < 12; ++i)
        form_->sbZoomClick(false);
    EXPECT_EQ(form_->ZoomText->text(), "1/16");

    const QImage before = form_->Picture.copy();
    form_->sbFilterView->setChecked(true);
    // The white background inside the crop shows inverted, the yarn stays.
    EXPECT_NE(form_->Picture, before);
    EXPECT_EQ(form_->Picture.pixel(50, 100), before.pixel(50, 100));
    EXPECT_NE(form_->Picture.pixel(50, 70), before.pixel(50, 70));
    form_->sbFilterView->setChecked(false);
    EXPECT_EQ(form_->Picture, before);
}

// The scanner keeps its width as its read-outs fill in, and shows its
// scroll bars only while the zoomed picture is larger than the view.
TEST_F(YarnScanFormTest, KeepsItsWidthAndScrollsOnlyAPictureLargerThanTheView) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    userinput::ShowActive(form_);
    const int width = form_->width();
    ASSERT_TRUE(form_->OpenPicture(SavedPicture("white.png", image, 160)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->ScrollBarH->isVisible());
    EXPECT_FALSE(form_->ScrollBarV->isVisible());
    for (const auto& [mode, at] : {std::pair{"Label1", QPoint(5, 100)},
                                   {"Label2", QPoint(3, 100)},
                                   {"Label2", QPoint(287, 100)},
                                   {"Label3", QPoint(5, 88)}}) {
        if (mode != QString("Label2") || at.x() == 3)
            QTest::mouseClick(form_->findChild<QToolButton*>(mode), Qt::LeftButton);
        QTest::mouseClick(form_->Image, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(form_->Image, at + QPoint(7, 9));
    }
    ASSERT_EQ(form_->stCenter->text(), "100");
    ASSERT_GT(form_->stLength->text().size(), 5) << form_->stLength->text().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->width(), width);
    // Four times larger the picture passes the view across, not down.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(form_->sbZoomIn, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form_->ScrollBarH->isVisible());
    EXPECT_EQ(form_->ScrollBarV->isVisible(), 800 > form_->Image->height());
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(form_->sbZoomOut, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->ScrollBarH->isVisible());
    EXPECT_FALSE(form_->ScrollBarV->isVisible());
    EXPECT_EQ(form_->width(), width);
}

TEST_F(YarnScanFormTest, SavingNeverReplacesAFileAndAsksAgain) {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString path = sandbox_.Root() + "/g.png";
    ASSERT_TRUE(image.save(path));
    ASSERT_TRUE(form_->OpenPicture(path));
    // Without marks nothing is saved.
    form_->sbSaveClick();
    EXPECT_TRUE(TestPrompter().shown().empty());
    Measure(100, 0, 50, 10);
    WriteTestFile(folder_ + "/Noname.yan", "keep");
    TestPrompter().AnswerText("Noname.yan");
    TestPrompter().AnswerText("second");
    form_->SaveYarnAs();
    EXPECT_EQ(ReadTestFile(folder_ + "/Noname.yan"), "keep");
    EXPECT_TRUE(QFileInfo::exists(folder_ + "/second.yan"));
}
