#include "MainImage.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "File.h"
#include "MorvatBitmap.h"
#include "Settings.h"
#include "StringTable.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The frame as the design window sees it: records what it is told and
// answers the save dialog from a script (an empty path cancels).
class FakeHost : public TDesignHost {
public:
    struct Tab {
        TMainImageForm* window;
        QString caption;
        bool modified;
    };
    QMdiArea area;
    std::vector<Tab> tabs;
    int renames = 0;
    int toolModeCloses = 0;
    std::deque<QString> savePaths;
    QStringList status = QStringList(6, QString());

    QMdiArea* DesignArea() override { return &area; }
    void AddCanvasTab(TMainImageForm* w, const QString& c) override {
        tabs.push_back({w, c, false});
    }
    void RenameCanvasTab(TMainImageForm* w, const QString& c, bool m) override {
        ++renames;
        for (Tab& t : tabs)
            if (t.window == w) t = {w, c, m};
    }
    void DeleteCanvasTab(TMainImageForm* w) override {
        std::erase_if(tabs, [w](const Tab& t) { return t.window == w; });
    }
    void CloseToolMode() override { ++toolModeCloses; }
    bool RunSaveDialog(const QString&, QString& path) override {
        if (savePaths.empty()) return false;
        path = savePaths.front();
        savePaths.pop_front();
        return !path.isEmpty();
    }
    void SetStatusText(int panel, const QString& text) override { status[panel] = text; }
    const Tab* TabOf(const TMainImageForm* w) const {
        for (const Tab& t : tabs)
            if (t.window == w) return &t;
        return nullptr;
    }
};

class MainImageTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        WriteTestFile(sandbox_.Install() + "/Bin/English.lqa",
                      "[Message]\nLength=12\n11=The design has been changed. Save it?\\n\n");
        MessageTable().LoadFromFile(BinDir, "English", "Message");
        SetDesignHost(&host_);
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // A new design window over a small user-defined canvas.
    std::unique_ptr<TMainImageForm> SmallDesign(int32_t width = 40, int32_t height = 30) {
        auto window = std::make_unique<TMainImageForm>();
        CanvasInfo info;
        SetCanvasInfo(info, cstUserDefined, width, height);
        EXPECT_EQ(window->InitForm(info), 0u);
        return window;
    }

    static uint16_t Pixel(TMainImageForm& w, int x, int y) {
        return reinterpret_cast<const uint16_t*>(w.iMainImage->Bitmap->ScanLine(y))[x];
    }

    TestSandbox sandbox_;
    FakeHost host_;
    QString folder_;
};

TEST_F(MainImageTest, NewCanvasIsWhiteAtItsPaperSizeAndNamedByItsIndex) {
    TMainImageForm window;
    CanvasInfo info;
    info.DPI = 160;
    SetCanvasInfo(info, cstA4, 0, 0);
    ASSERT_EQ(window.InitForm(info), 0u);
    EXPECT_EQ(info.Width, 1247);
    EXPECT_EQ(info.Height, 1760);
    const TMorvatBitmap& body = *window.iMainImage->Bitmap;
    EXPECT_EQ(body.Width, 1247);
    EXPECT_EQ(body.Height, 1760);
    EXPECT_EQ(body.BitsPerPixel, 16);
    EXPECT_EQ(Pixel(window, 0, 0) & 0x7FFF, 0x7FFF);
    EXPECT_EQ(Pixel(window, 1246, 1759) & 0x7FFF, 0x7FFF);
    EXPECT_EQ(window.designFileName, QString("Noname%1.trl").arg(window.windowIndex + 1));
    EXPECT_TRUE(window.designFolder.isEmpty());
    EXPECT_EQ(MainImageForm, &window);
    ASSERT_NE(host_.TabOf(&window), nullptr);
    EXPECT_EQ(host_.TabOf(&window)->caption, window.designFileName);
    EXPECT_EQ(host_.status[1], "DPI : 160");
    EXPECT_EQ(window.windowTitle(), window.designFileName);
}

TEST_F(MainImageTest, WindowsKeepCountingAfterOthersClose) {
    const int32_t first = MainImageCount;
    for (int i = 0; i < 3; ++i)
        TMainImageForm closed;
    TMainImageForm window;
    EXPECT_EQ(window.windowIndex, first + 3);
    EXPECT_EQ(window.UnsavedFileName(), QString("Noname%1.trl").arg(first + 4));
    EXPECT_EQ(host_.tabs.size(), 1u); // the closed windows took their tabs along
}

TEST_F(MainImageTest, CanvasRecordsThatDescribeNoCanvasAreRefused) {
    TMainImageForm window;
    for (const auto& [type, dpi] :
         std::vector<std::pair<uint8_t, uint16_t>>{{cstA4, 0}, {12, 160}, {cstA0, 3000}}) {
        CanvasInfo info;
        info.SizeType = type;
        info.DPI = dpi;
        EXPECT_EQ(window.InitForm(info), 0x40000010u) << int(type) << " " << dpi;
        EXPECT_FALSE(window.iMainImage->Bitmap->HasPixels());
    }
}

TEST_F(MainImageTest, SavedDesignOpensAgainWithItsPictureAndName) {
    auto saved = SmallDesign();
    saved->iMainImage->Bitmap->FillRect(0x000000FF, QRect(3, 4, 5, 6)); // red
    saved->SetModified(true);
    ASSERT_TRUE(host_.TabOf(saved.get())->modified);
    ASSERT_EQ(saved->SaveToFile(folder_, "cloth.trl", 1, 2), 0u);
    EXPECT_FALSE(saved->Modified());
    EXPECT_FALSE(host_.TabOf(saved.get())->modified);
    EXPECT_EQ(saved->designFileName, "cloth.trl");
    EXPECT_EQ(saved->windowTitle(), folder_ + "/cloth.trl");
    const QByteArray bytes = ReadTestFile(folder_ + "/cloth.trl");
    ASSERT_GE(bytes.size(), 32);
    EXPECT_EQ(bytes.left(4), QByteArray("PT\x0E\x01", 4)); // version 270

    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "cloth.trl"), 0u);
    EXPECT_EQ(opened.designFolder, folder_);
    EXPECT_EQ(opened.designFileName, "cloth.trl");
    EXPECT_FALSE(opened.Modified());
    EXPECT_EQ(opened.canvasInfo, saved->canvasInfo);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Pixel(opened, x, y), Pixel(*saved, x, y)) << x << "," << y;
}

TEST_F(MainImageTest, OlderFormAndOtherExtensionsOpenUnderTrlNames) {
    auto saved = SmallDesign();
    ASSERT_EQ(saved->SaveToFile(folder_, "old.v10.trv", 2, 0), 0u);
    EXPECT_EQ(ReadTestFile(folder_ + "/old.v10.trv").left(4), QByteArray("PT\xFA\x00", 4)); // 250
    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "old.v10.trv"), 0u);
    EXPECT_EQ(opened.designFileName, "old.v10.trl");
}

TEST_F(MainImageTest, DamagedFilesAreRefusedAndLeaveTheWindowEmpty) {
    auto saved = SmallDesign();
    ASSERT_EQ(saved->SaveToFile(folder_, "good.trl", 1, 2), 0u);
    const QByteArray good = ReadTestFile(folder_ + "/good.trl");

    struct Case {
        const char* name;
        QByteArray bytes;
        ErrorCode expected;
    };
    QByteArray badType = good;
    badType[4] = char(12);
    QByteArray noDpi = good;
    noDpi[6] = 0;
    noDpi[7] = 0;
    std::vector<Case> cases = {
        {"empty.trl", QByteArray(), 0x40000104},
        {"header.trl", good.left(20), 0x40000104},
        {"type.trl", badType, 0x40000104},
        {"dpi.trl", noDpi, 0x40000104},
    };
    for (qsizetype cut : {qsizetype(40), good.size() / 2, good.size() - 1})
        cases.push_back({"cut.trl", good.left(cut), 0x40000104});
    for (const Case& c : cases) {
        WriteTestFile(folder_ + "/" + c.name, c.bytes);
        TMainImageForm window;
        const ErrorCode status = window.InitFormFile(folder_, c.name);
        EXPECT_NE(status, 0u) << c.name << " " << c.bytes.size();
        EXPECT_FALSE(window.iMainImage->Bitmap->HasPixels()) << c.name;
        EXPECT_NE(window.designFileName, QString(c.name)) << c.name;
    }
    TMainImageForm missing;
    EXPECT_EQ(missing.InitFormFile(folder_, "missing.trl"), 0x40000101u);
    EXPECT_EQ(missing.InitFormFile(folder_, ""), 0x40000101u); // the folder itself
}

TEST_F(MainImageTest, FailedSaveKeepsNameFlagAndTheFileThatWasThere) {
    auto window = SmallDesign();
    window->SetModified(true);
    EXPECT_EQ(window->SaveToFile(folder_ + "/no such folder", "x.trl", 1, 2), 0x40000100u);
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->designFileName, window->UnsavedFileName());
    EXPECT_FALSE(QFile::exists(folder_ + "/no such folder/x.trl"));
}

TEST_F(MainImageTest, SettingTheSameModifiedValueLeavesTheTab) {
    auto window = SmallDesign();
    const int before = host_.renames;
    window->SetModified(false);
    EXPECT_EQ(host_.renames, before);
    window->SetModified(true);
    window->SetModified(true);
    EXPECT_EQ(host_.renames, before + 1);
}

// The close question of a design window, case by case.
TEST_F(MainImageTest, CloseQueryDecisionTable) {
    struct Case {
        const char* what;
        bool modified;
        bool named;         // saved before under a name
        int answer;         // to the question; -1 when none is asked
        QString dialogPath; // save dialog: empty cancels
        bool canClose;
        QString savedFile; // the file written, empty for none
        bool modifiedAfter;
    };
    const QString dir = folder_;
    const Case cases[] = {
        {"unchanged", false, false, -1, "", true, "", false},
        {"No", true, false, mrNo, "", true, "", true},
        {"Cancel", true, false, mrCancel, "", false, "", true},
        {"Yes, dialog cancelled", true, false, mrYes, "", false, "", true},
        {"Yes, name typed", true, false, mrYes, dir + "/typed.TRL", true, "typed.TRL", false},
        {"Yes, other extension", true, false, mrYes, dir + "/cloth.bmp", true, "cloth.bmp.trl",
         false},
        {"Yes, named", true, true, mrYes, "", true, "named.trl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : QDir(dir).entryList(QDir::Files)) {
            QFile::remove(dir + "/" + f);
        }
        auto window = SmallDesign();
        if (c.named) {
            ASSERT_EQ(window->SaveToFile(dir, "named.trl", 1, 2), 0u);
        }
        QFile::remove(dir + "/named.trl");
        window->SetModified(c.modified);
        TestPrompter().Clear();
        if (c.answer >= 0) TestPrompter().Answer(c.answer);
        host_.savePaths = {c.dialogPath};
        const int closesBefore = host_.toolModeCloses;
        bool canClose = true;
        window->FormCloseQuery(canClose);
        EXPECT_EQ(canClose, c.canClose);
        EXPECT_EQ(window->Modified(), c.modifiedAfter);
        EXPECT_EQ(TestPrompter().shown().size(), c.answer >= 0 ? 1u : 0u);
        if (c.answer >= 0 && !TestPrompter().shown().empty()) {
            EXPECT_TRUE(TestPrompter().shown()[0].text.endsWith(
                " " + QString(c.named ? "named.trl" : window->UnsavedFileName())));
            EXPECT_EQ(TestPrompter().shown()[0].type, mtWarning);
        }
        const QStringList files = QDir(dir).entryList(QDir::Files);
        EXPECT_EQ(files, c.savedFile.isEmpty() ? QStringList() : QStringList{c.savedFile});
        EXPECT_EQ(host_.toolModeCloses, closesBefore + 1); // the tool mode closes in every case
    }
}

// A save that fails after Yes keeps the design open rather than losing it.
TEST_F(MainImageTest, CloseQueryKeepsTheDesignWhenItsSaveFails) {
    auto window = SmallDesign();
    ASSERT_EQ(window->SaveToFile(folder_, "gone.trl", 1, 2), 0u);
    window->designFolder = folder_ + "/removed";
    window->SetModified(true);
    TestPrompter().Clear();
    TestPrompter().Answer(mrYes);
    TestPrompter().Answer(mrOk);
    bool canClose = true;
    window->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(window->Modified());
    ASSERT_EQ(TestPrompter().shown().size(), 2u); // the question, then the failure
    EXPECT_EQ(TestPrompter().shown()[1].type, mtError);
}

} // namespace
