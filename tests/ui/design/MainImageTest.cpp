/*
 * Exercises the design window, TMainImageForm, from creation through saving, weaving, recolouring,
 * zooming and scrolling to activation, mostly by calling its handlers directly and reading its
 * public state. The fixture puts a fake host and a test prompter around each window: the host
 * records tabs, status texts, tool mode and menu state, and the prompter answers message boxes.
 * Answers and dialog paths must be queued before the call that asks for them. Pixels are 16-bit
 * values whose low 15 bits hold five bits each of red, green and blue, and horizontal and vertical
 * positions of the view count from the bottom-left corner.
 */
#include "MainImage.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "DesignTestSupport.h"
#include "File.h"
#include "MorvatBitmap.h"
#include "Ruler.h"
#include "Settings.h"
#include "StringTable.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "WorkArea.h"
#include "ZoomSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <array>
#include <gtest/gtest.h>
#include <memory>

using namespace designtest;

namespace {

class MainImageTest : public testing::Test {
protected:
    // The texts and the host have to be in place before a test body builds a window, since a new
    // window takes its tool tips and its tab from them. The prompter is shared between tests, so
    // it is emptied here and again in TearDown.
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=106\n11=The design has been changed. Save it?\\n\n"
                         "105=The file could not be written.\n"
                         "[Common]\nLength=60\n58=Unit\n",
                         "[MainImage]\nLength=26\n0=Zoom In\n25=Save a JPEG copy too?\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
    }
    void TearDown() override {
        // The host is a member of the fixture and dies with it, so the global link to it is cut
        // first. Windows local to a test body are already gone by now and could still give up
        // their tabs.
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // A new design window over a small user-defined canvas.
    std::unique_ptr<TMainImageForm> SmallDesign(int32_t width = 40, int32_t height = 30) {
        return NewSmallDesign(width, height);
    }

    // A twill woven on a small canvas, front shown.
    std::unique_ptr<TMainImageForm> WovenDesign(int32_t width = 60, int32_t height = 48) {
        auto window = SmallDesign(width, height);
        MakeTwillDesign(*window);
        window->Reweave();
        // A failure here marks the calling test as failed but still returns the window.
        EXPECT_TRUE(window->plan->IsWoven());
        return window;
    }

    // The row is ScanLine's own index, so on a bottom-up bitmap y 0 is the lowest row of the
    // picture. StoredPixel below takes picture rows instead.
    static uint16_t Pixel(TMainImageForm& w, int x, int y) {
        return reinterpret_cast<const uint16_t*>(w.iMainImage->Bitmap->ScanLine(y))[x];
    }

    // Members are destroyed in reverse order, so the host goes before the area it was set up with,
    // and the sandbox goes last.
    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    QString folder_;
};

// ---------------------------------------------------------------- creation and names

TEST_F(MainImageTest, NewCanvasIsWhiteAtItsPaperSizeAndNamedByItsIndex) {
    TMainImageForm window;
    CanvasInfo info;
    info.DPI = 160;
    // With 0 by 0 passed in, the size has to come from the paper type and the resolution set just
    // before: 1247 by 1760 dots at 160 DPI.
    SetCanvasInfo(info, cstA4, 0, 0);
    ASSERT_EQ(window.InitForm(info), 0u);
    EXPECT_EQ(info.Width, 1247);
    EXPECT_EQ(info.Height, 1760);
    const TMorvatBitmap& body = *window.iMainImage->Bitmap;
    EXPECT_EQ(body.Width, 1247);
    EXPECT_EQ(body.Height, 1760);
    EXPECT_EQ(body.BitsPerPixel, 16);
    // The strips share one side with the body and are 32 pixels deep on the other: the warp strip
    // is as wide as the body, the weft strip as tall.
    EXPECT_EQ(window.ImageWarp->Bitmap->Width, 1247);
    EXPECT_EQ(window.ImageWarp->Bitmap->Height, 32);
    EXPECT_EQ(window.ImageWeft->Bitmap->Width, 32);
    EXPECT_EQ(window.ImageWeft->Bitmap->Height, 1760);
    EXPECT_TRUE(window.ImageWeft->Bitmap->BottomUp);
    // The mask drops the top bit, which carries no colour; 0x7FFF then means all three parts at
    // 31, which is white. The two points are the opposite corners of the 1247 by 1760 bitmap.
    EXPECT_EQ(Pixel(window, 0, 0) & 0x7FFF, 0x7FFF);
    EXPECT_EQ(Pixel(window, 1246, 1759) & 0x7FFF, 0x7FFF);
    // windowIndex counts from 0 and the names from 1, so index 0 gives "Noname1.trl".
    EXPECT_EQ(window.designFileName, QString("Noname%1.trl").arg(window.windowIndex + 1));
    EXPECT_TRUE(window.designFolder.isEmpty());
    EXPECT_EQ(MainImageForm, &window);
    EXPECT_EQ(CurrentMainImageForm(), &window);
    ASSERT_NE(host_.TabOf(&window), nullptr);
    EXPECT_EQ(host_.TabOf(&window)->caption, window.designFileName);
    EXPECT_EQ(host_.status[1], "DPI : 160");
    EXPECT_EQ(host_.status[2], "Zoom : 1");
    EXPECT_EQ(window.windowTitle(), window.designFileName);
    EXPECT_EQ(window.sbZoomIn->toolTip(), "Zoom In");
    EXPECT_EQ(window.workArea->Limit, 5); // no MaxUndo in the settings
}

TEST_F(MainImageTest, WindowsKeepCountingAfterOthersClose) {
    const int32_t first = MainImageCount;
    // Each pass builds a window and destroys it at once. Their numbers are not given out again:
    // after three of them the next index is first + 3, and the name shows one more, first + 4.
    for (int i = 0; i < 3; ++i)
        TMainImageForm closed;
    TMainImageForm window;
    EXPECT_EQ(window.windowIndex, first + 3);
    EXPECT_EQ(window.UnsavedFileName(), QString("Noname%1.trl").arg(first + 4));
    EXPECT_EQ(host_.tabs.size(), 1u); // the closed windows took their tabs along
}

TEST_F(MainImageTest, NewWindowsTakeTheConfiguredUnit) {
    for (const auto& [name, unit, stored] :
         {std::tuple{"uCm", uCm, kStatusUnitCm}, std::tuple{"uInch", uInch, kStatusUnitInch}}) {
        // The unit is read from this global while the window is being built, so it must be set
        // before the constructor runs.
        UnitsName = name;
        TMainImageForm window;
        EXPECT_EQ(window.displayUnit, unit) << name;
        EXPECT_EQ(StatusSettings::MainImageUnit(), stored) << name;
        EXPECT_EQ(window.sbUnit->text(), unit == uCm ? "Unit : Cm" : "Unit : Inch");
        EXPECT_EQ(window.Ruler->AUnit, unit);
    }
}

TEST_F(MainImageTest, CanvasRecordsThatDescribeNoCanvasAreRefused) {
    TMainImageForm window;
    // Each record breaks one rule: a resolution of 0, a paper type of 12 at a normal resolution,
    // and a known type whose 3000 DPI makes the canvas too large. One window takes all three, so a
    // refusal must also leave it fit to be tried again, without pixels.
    for (const auto& [type, dpi] :
         std::vector<std::pair<uint8_t, uint16_t>>{{cstA4, 0}, {12, 160}, {cstA0, 3000}}) {
        CanvasInfo info;
        info.SizeType = type;
        info.DPI = dpi;
        EXPECT_EQ(window.InitForm(info), 0x40000010u) << int(type) << " " << dpi;
        EXPECT_FALSE(window.iMainImage->Bitmap->HasPixels());
    }
    CanvasInfo huge;
    SetCanvasInfo(huge, cstUserDefined, 65535, 65535); // 8 GiB at 16 bits
    EXPECT_EQ(window.InitForm(huge), 0x40000010u);
}

// ---------------------------------------------------------------- opening and saving

TEST_F(MainImageTest, WovenDesignSavedUnderANewNameOpensAgainAndSavesTheSameBlocks) {
    auto saved = WovenDesign();
    // The flag is set first so that the checks after the save show it being cleared, both in the
    // window and on its tab.
    saved->SetModified(true);
    ASSERT_TRUE(host_.TabOf(saved.get())->modified);
    // The third argument chooses the form of the file: in these tests 1 and 3 write version 270
    // and 2 writes version 250. The fourth is 0 for an uncompressed file and 2 for the usual one.
    ASSERT_EQ(saved->SaveToFile(folder_, "cloth.trl", 1, 2), 0u);
    EXPECT_FALSE(saved->Modified());
    EXPECT_FALSE(host_.TabOf(saved.get())->modified);
    EXPECT_EQ(saved->designFileName, "cloth.trl");
    EXPECT_EQ(saved->windowTitle(), folder_ + "/cloth.trl");
    const QByteArray first = ReadTestFile(folder_ + "/cloth.trl");
    ASSERT_GE(first.size(), 32);
    // The version is stored low byte first: 0x0E, 0x01 is 0x010E, which is 270.
    EXPECT_EQ(first.left(4), QByteArray("PT\x0E\x01", 4)); // version 270

    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "cloth.trl"), 0u);
    EXPECT_EQ(opened.designFolder, folder_);
    EXPECT_EQ(opened.designFileName, "cloth.trl");
    EXPECT_FALSE(opened.Modified());
    EXPECT_EQ(opened.canvasInfo, saved->canvasInfo);
    EXPECT_TRUE(opened.plan->IsWoven());
    EXPECT_EQ(Pixels(*opened.iMainImage->Bitmap), Pixels(*saved->iMainImage->Bitmap));
    EXPECT_EQ(Pixels(*opened.ImageWarp->Bitmap), Pixels(*saved->ImageWarp->Bitmap));
    EXPECT_EQ(Pixels(*opened.ImageWeft->Bitmap), Pixels(*saved->ImageWeft->Bitmap));

    // Saved again under a new name, the file holds the same container and
    // plan block byte for byte.
    ASSERT_EQ(opened.SaveToFile(folder_, "copy.trl", 1, 2), 0u);
    EXPECT_EQ(opened.designFileName, "copy.trl");
    EXPECT_EQ(ReadTestFile(folder_ + "/copy.trl"), first);
    // And so does the uncompressed form once read back.
    ASSERT_EQ(opened.SaveToFile(folder_, "raw.trl", 1, 0), 0u);
    TMainImageForm raw;
    ASSERT_EQ(raw.InitFormFile(folder_, "raw.trl"), 0u);
    EXPECT_EQ(Pixels(*raw.iMainImage->Bitmap), Pixels(*saved->iMainImage->Bitmap));
}

TEST_F(MainImageTest, DesignsNeverWovenOpenWhite) {
    auto saved = SmallDesign();
    // The red patch is painted on the bitmap alone and the plan stays unwoven. It must not come
    // back from the file, so the test would fail if the opened canvas showed the stored pixels.
    saved->iMainImage->Bitmap->FillRect(0x000000FF, QRect(3, 4, 5, 6)); // red
    ASSERT_EQ(saved->SaveToFile(folder_, "plain.trl", 1, 2), 0u);
    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "plain.trl"), 0u);
    for (uint16_t p : Pixels(*opened.iMainImage->Bitmap))
        ASSERT_EQ(p & 0x7FFF, 0x7FFF);
}

TEST_F(MainImageTest, AStoredPictureThatNoLongerFitsIsWovenAgain) {
    auto saved = WovenDesign();
    const std::vector<uint16_t> woven = Pixels(*saved->iMainImage->Bitmap);
    // The arrangement changed after the weaving: the stored pattern no
    // longer has the repeat's size, so the fabric is woven again.
    saved->iMainImage->Bitmap->FillRect(0x00000000, QRect(0, 0, 60, 48));
    saved->plan->yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 5, 40)};
    ASSERT_EQ(saved->SaveToFile(folder_, "stale.trl", 1, 2), 0u);
    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "stale.trl"), 0u);
    const std::vector<uint16_t> shown = Pixels(*opened.iMainImage->Bitmap);
    EXPECT_NE(shown, std::vector<uint16_t>(shown.size(), 0));
    EXPECT_EQ(shown.size(), woven.size());
}

TEST_F(MainImageTest, OlderFormAndOtherExtensionsOpenUnderTrlNames) {
    auto saved = WovenDesign();
    ASSERT_EQ(saved->SaveToFile(folder_, "old.v10.trv", 2, 0), 0u);
    // The explicit length of 4 keeps the final zero byte, where a plain C string would end. 0xFA,
    // 0x00 is 250 with the low byte first.
    EXPECT_EQ(ReadTestFile(folder_ + "/old.v10.trv").left(4), QByteArray("PT\xFA\x00", 4)); // 250
    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "old.v10.trv"), 0u);
    // Just the last extension is replaced, so the ".v10" in the middle of the name stays.
    EXPECT_EQ(opened.designFileName, "old.v10.trl");
    ASSERT_EQ(saved->SaveToFile(folder_, "nodot", 3, 2), 0u);
    EXPECT_EQ(ReadTestFile(folder_ + "/nodot").left(4), QByteArray("PT\x0E\x01", 4));
    TMainImageForm noDot;
    // A name without an extension reads as a design and gets ".trl".
    ASSERT_EQ(noDot.InitFormFile(folder_, "nodot"), 0u);
    EXPECT_EQ(noDot.designFileName, "nodot.trl");
}

TEST_F(MainImageTest, ColourFilesOpenIntoUnnamedWindowsAndAreNeverLeftWhite) {
    auto woven = WovenDesign();
    ASSERT_EQ(woven->SaveToFile(folder_, "woven.trl", 1, 2), 0u);
    auto ready = SmallDesign(60, 48);
    // This file carries a plan that can be woven but no woven picture, so the window has to weave
    // it on opening. The other file brings its picture along.
    MakeTwillDesign(*ready); // ready, never woven
    ASSERT_EQ(ready->SaveToFile(folder_, "ready.trl", 1, 2), 0u);

    for (const char* name : {"woven.trl", "ready.trl"}) {
        SCOPED_TRACE(name);
        QFile file(folder_ + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TMainImageForm window;
        TMorvatFileHeader header;
        ASSERT_EQ(window.InitFormColorFile(file, header), 0u);
        // The reader takes an open file and must stop exactly behind the design, because the
        // caller goes on reading from that position.
        EXPECT_EQ(file.pos(), file.size()); // the colourway palettes would follow here
        // Both designs were made 60 by 48, so the woven one's record serves as the expected value
        // for either file.
        EXPECT_EQ(header.Canvas, woven->canvasInfo);
        // The window takes neither name nor folder from the file, so it counts as a design that
        // was never saved.
        EXPECT_EQ(window.designFileName, window.UnsavedFileName());
        EXPECT_TRUE(window.designFolder.isEmpty());
        EXPECT_TRUE(window.plan->IsWoven());
        const std::vector<uint16_t> shown = Pixels(*window.iMainImage->Bitmap);
        EXPECT_NE(shown, std::vector<uint16_t>(shown.size(), 0x7FFF));
        // Only the woven file has a stored picture to compare with; for the other one it is enough
        // that the canvas did not stay white.
        if (QString(name) == "woven.trl") {
            EXPECT_EQ(shown, Pixels(*woven->iMainImage->Bitmap));
        }
    }
    QFile cut(folder_ + "/cut.trl");
    WriteTestFile(cut.fileName(), ReadTestFile(folder_ + "/woven.trl").left(100));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    TMainImageForm window;
    TMorvatFileHeader header;
    EXPECT_NE(window.InitFormColorFile(cut, header), 0u);
}

TEST_F(MainImageTest, DamagedFilesAreRefusedAndLeaveTheWindowEmpty) {
    auto saved = WovenDesign();
    ASSERT_EQ(saved->SaveToFile(folder_, "good.trl", 1, 2), 0u);
    const QByteArray good = ReadTestFile(folder_ + "/good.trl");

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cases patch single header bytes of a good file: byte 4 is the paper type, bytes 6 and 7
    // are the resolution, and byte 11 is the top byte of a four-byte width, where 0x80 sets the
    // sign. A width in the file matters for a user-defined canvas, hence the change of type along
    // with it.
    QByteArray badType = good;
    badType[4] = char(12);
    QByteArray noDpi = good;
    noDpi[6] = 0;
    noDpi[7] = 0;
    QByteArray negative = good;
    negative[11] = char(0x80); // width below 0 on a user-defined canvas
    negative[4] = char(cstUserDefined);
    std::vector<Case> cases = {
        {"empty.trl", QByteArray()}, {"header.trl", good.left(20)}, {"type.trl", badType},
        {"dpi.trl", noDpi},          {"negative.trl", negative},
    };
    // Two files cut behind the header, at 40 bytes and at half their length, so that reading fails
    // after the canvas record was accepted. They share a name because each is written just before
    // it is opened.
    for (qsizetype cut : {qsizetype(40), good.size() / 2})
        cases.push_back({"cut.trl", good.left(cut)});
    for (const Case& c : cases) {
        WriteTestFile(folder_ + "/" + c.name, c.bytes);
        TMainImageForm window;
        const ErrorCode status = window.InitFormFile(folder_, c.name);
        EXPECT_NE(status, 0u) << c.name << " " << c.bytes.size();
        // A refused file must not leave a half-read picture or its own name behind, or a later
        // save could write to that name.
        EXPECT_FALSE(window.iMainImage->Bitmap->HasPixels()) << c.name;
        EXPECT_NE(window.designFileName, QString(c.name)) << c.name;
    }
    // A file cut in its last block, the product data sheet, still opens: the
    // design is whole, and only the sheet starts afresh.
    WriteTestFile(folder_ + "/sheet.trl", good.left(good.size() - 1));
    TMainImageForm sheet;
    EXPECT_EQ(sheet.InitFormFile(folder_, "sheet.trl"), 0u);
    EXPECT_EQ(Pixels(*sheet.iMainImage->Bitmap), Pixels(*saved->iMainImage->Bitmap));
    TMainImageForm missing;
    // A name that does not exist and an empty name, which leaves just the folder, end in the same
    // error code. The second call also shows that a window can be used again after a failed
    // opening.
    EXPECT_EQ(missing.InitFormFile(folder_, "missing.trl"), 0x40000101u);
    EXPECT_EQ(missing.InitFormFile(folder_, ""), 0x40000101u); // the folder itself
}

TEST_F(MainImageTest, FailedSavesKeepNameFlagAndTheFileThatWasThere) {
    auto window = SmallDesign();
    window->SetModified(true);
    // The folder does not exist, so the save fails before it can create the file. Flag, tab and
    // name must still describe an unsaved design, since the window adopts a new name only when the
    // save succeeds.
    EXPECT_EQ(window->SaveToFile(folder_ + "/no such folder", "x.trl", 1, 2), 0x40000100u);
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(host_.TabOf(window.get())->modified);
    EXPECT_EQ(window->designFileName, window->UnsavedFileName());
    EXPECT_FALSE(QFile::exists(folder_ + "/no such folder/x.trl"));

    // A design never woven has no older form: the save is refused and the
    // file of that name stays as it was.
    WriteTestFile(folder_ + "/kept.trl", "an earlier design");
    EXPECT_NE(window->SaveToFile(folder_, "kept.trl", 2, 2), 0u);
    EXPECT_EQ(ReadTestFile(folder_ + "/kept.trl"), QByteArray("an earlier design"));
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->designFileName, window->UnsavedFileName());
    // The listing must hold just the earlier file, so a refused save may not leave a partial or
    // temporary one beside it.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{"kept.trl"});
}

TEST_F(MainImageTest, SavingOverALongerFileReadsBackTheNewDesign) {
    auto window = WovenDesign();
    // 4 << 20 is 4 MiB, far more than this design needs. If the save wrote over the start without
    // shortening the file, the size check would catch the old tail.
    WriteTestFile(folder_ + "/long.trl", QByteArray(4 << 20, 'x'));
    ASSERT_EQ(window->SaveToFile(folder_, "long.trl", 1, 2), 0u);
    EXPECT_LT(QFileInfo(folder_ + "/long.trl").size(), 4 << 20);
    TMainImageForm opened;
    ASSERT_EQ(opened.InitFormFile(folder_, "long.trl"), 0u);
    EXPECT_EQ(Pixels(*opened.iMainImage->Bitmap), Pixels(*window->iMainImage->Bitmap));
}

TEST_F(MainImageTest, JpegCopyNames) {
    // A name that contains ".trl" is cut where it first occurs, so "a.trl.b.trl" becomes "a.jpg".
    // Otherwise the last extension is replaced, "x.y.z" giving "x.y.jpg", and a name without a dot
    // simply gets ".jpg" added.
    const std::pair<const char*, const char*> cases[] = {
        {"design.trl", "design.jpg"},
        {"nodot", "nodot.jpg"},
        {"a.trl.b.trl", "a.jpg"}, // cut where ".trl" first occurs
        {"x.y.z", "x.y.jpg"},
    };
    for (const auto& [name, jpeg] : cases)
        EXPECT_EQ(JpegCopyName(name), jpeg) << name;
}

TEST_F(MainImageTest, JpegCopyIsAskedForAndRecords160DotsPerInch) {
    auto window = WovenDesign();
    // Set away from 160 so that the 160 read from the JPEG below cannot have come from the canvas.
    window->canvasInfo.DPI = 320;
    host_.autoSaveJpg = true;
    // The question comes up inside SaveToFile, so its answer has to be waiting beforehand.
    TestPrompter().Answer(IDOK);
    ASSERT_EQ(window->SaveToFile(folder_, "shot.trl", 1, 2), 0u);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, "Save a JPEG copy too?");
    EXPECT_EQ(TestPrompter().shown()[0].caption, "Information");
    const QString jpeg = folder_ + "/shot.jpg";
    ASSERT_TRUE(QFile::exists(jpeg));
    QProcess identify;
    // ImageMagick's identify reads the copy independently of the program's own code: format,
    // width, height, horizontal resolution and its unit. It must be installed on the machine; if
    // it cannot start, waitForFinished returns false and the test stops there.
    identify.start("identify", {"-format", "%m %w %h %x %U", jpeg});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(),
              "JPEG 60 48 160 PixelsPerInch");

    // Declined: the design is saved, no copy is made.
    TestPrompter().Clear();
    TestPrompter().Answer(IDCANCEL);
    ASSERT_EQ(window->SaveToFile(folder_, "nocopy.trl", 1, 2), 0u);
    EXPECT_FALSE(QFile::exists(folder_ + "/nocopy.jpg"));
    // With the setting off the question itself must not appear, which differs from declining it
    // above.
    host_.autoSaveJpg = false;
    TestPrompter().Clear();
    ASSERT_EQ(window->SaveToFile(folder_, "off.trl", 1, 2), 0u);
    EXPECT_TRUE(TestPrompter().shown().empty());
    EXPECT_FALSE(QFile::exists(folder_ + "/off.jpg"));
}

TEST_F(MainImageTest, AFailedJpegCopyDoesNotUndoAGoodSave) {
    auto window = WovenDesign();
    window->SetModified(true);
    host_.autoSaveJpg = true;
    QDir().mkpath(folder_ + "/blocked.jpg"); // a folder where the copy would go
    // Two boxes come up in one save: OK to making the copy, then OK to the message that it failed.
    // The design was written before that, so the save still returns 0 and the name and the flag
    // change as usual.
    TestPrompter().Answer(IDOK);
    TestPrompter().Answer(mrOk);
    EXPECT_EQ(window->SaveToFile(folder_, "blocked.trl", 1, 2), 0u);
    EXPECT_TRUE(QFileInfo(folder_ + "/blocked.trl").isFile());
    EXPECT_EQ(window->designFileName, "blocked.trl");
    EXPECT_FALSE(window->Modified());
    ASSERT_EQ(TestPrompter().shown().size(), 2u); // the question, then the failure
    EXPECT_EQ(TestPrompter().shown()[1].type, mtError);
}

TEST_F(MainImageTest, SettingTheSameModifiedValueLeavesTheTab) {
    auto window = SmallDesign();
    // Building the window may already have touched its tab, so changes are counted from here. Of
    // the three calls below, only the first SetModified(true) changes the value, which makes one
    // update.
    const int before = host_.renames;
    window->SetModified(false);
    EXPECT_EQ(host_.renames, before);
    window->SetModified(true);
    window->SetModified(true);
    EXPECT_EQ(host_.renames, before + 1);
    EXPECT_TRUE(host_.TabOf(window.get())->modified);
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
    // "No" closes without saving and leaves the flag set, while "Cancel" and a cancelled save
    // dialog keep the window open. An extension of .TRL counts whatever its case and is kept as
    // typed; any other one gets ".trl" added, so "cloth.bmp" is written as "cloth.bmp.trl". A
    // design saved before goes to its own name without the dialog.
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
        // Files of the case before are removed, because the listing below must match exactly.
        for (const QString& f : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + "/" + f);
        auto window = SmallDesign();
        if (c.named) {
            ASSERT_EQ(window->SaveToFile(dir, "named.trl", 1, 2), 0u);
        }
        // The save above was needed only to give the design its name. With its file removed, a
        // "named.trl" found later must have been written by the close question.
        QFile::remove(dir + "/named.trl");
        // This has to come after the save above, which clears the flag.
        window->SetModified(c.modified);
        TestPrompter().Clear();
        if (c.answer >= 0) TestPrompter().Answer(c.answer);
        host_.savePaths = {c.dialogPath};
        const int closesBefore = host_.toolModeCloses;
        // Starting from true, a result of false can only come from the handler having refused the
        // close.
        bool canClose = true;
        window->FormCloseQuery(canClose);
        EXPECT_EQ(canClose, c.canClose);
        EXPECT_EQ(window->Modified(), c.modifiedAfter);
        EXPECT_EQ(TestPrompter().shown().size(), c.answer >= 0 ? 1u : 0u);
        if (c.answer >= 0 && !TestPrompter().shown().empty()) {
            // The name asked about is the one in force when the question came up: the saved name,
            // or else the one built from the window's number. It must stand at the very end, after
            // a space.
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
    // The design keeps its name, so Yes saves without a dialog, but into a folder that does not
    // exist, and that makes the save fail.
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

TEST_F(MainImageTest, ModifiedOldFormatDesignsCloseWithoutAQuestion) {
    auto window = SmallDesign();
    window->SetModified(true);
    window->plan->oldFileFlag = 1;
    // Starting from false shows that the handler sets the value itself and does not merely leave
    // it alone.
    bool canClose = false;
    window->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

// ---------------------------------------------------------------- front and back

TEST_F(MainImageTest, FrontAndBackSwitchDrawsTheSideChosen) {
    auto window = WovenDesign();
    const std::vector<uint16_t> front = Pixels(*window->iMainImage->Bitmap);
    const std::vector<uint16_t> warpFront = Pixels(*window->ImageWarp->Bitmap);

    window->sbFrontBack->click();
    EXPECT_EQ(window->ShownSide(), 1);
    EXPECT_EQ(window->colorsChanged, 0); // the back was rebuilt with the colours in force
    const std::vector<uint16_t> back = Pixels(*window->iMainImage->Bitmap);
    EXPECT_NE(back, front);
    // The expected back is drawn straight from the plan into a separate bitmap of the canvas's
    // size, depth and row order, so the window is compared with the plan's own drawing and not
    // just with its earlier front.
    TMorvatBitmap expected;
    expected.SetBottomUp(true);
    ASSERT_TRUE(expected.Create(60, 48, 16, nullptr));
    window->plan->DrawBack(&expected, 160);
    EXPECT_EQ(back, Pixels(expected));
    window->sbFrontBack->click();
    // Switching twice must give back the same front and the same warp strip, pixel for pixel.
    EXPECT_EQ(window->ShownSide(), 0);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), front);
    EXPECT_EQ(Pixels(*window->ImageWarp->Bitmap), warpFront);
}

TEST_F(MainImageTest, ChangedYarnsAreWovenAgainBeforeTheSideSwitch) {
    auto window = WovenDesign();
    // Only the flag is set and the yarns stay as they were, so weaving again later has to
    // reproduce the same picture. That lets one saved copy serve both halves of the test.
    window->yarnsChanged = 1;
    window->plan->yarnArrange->WeftReady = 0; // not ready: nothing is redrawn
    const std::vector<uint16_t> before = Pixels(*window->iMainImage->Bitmap);
    window->sbFrontBack->click();
    // The side changes even though nothing can be drawn, and yarnsChanged stays at 1, so the
    // weaving is still owed once the weft is ready.
    EXPECT_EQ(window->ShownSide(), 1);
    EXPECT_EQ(window->yarnsChanged, 1);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), before);

    window->plan->yarnArrange->WeftReady = 1;
    window->sbFrontBack->click(); // to the front, woven anew first
    EXPECT_EQ(window->yarnsChanged, 0);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), before);
}

TEST_F(MainImageTest, ReweaveWithoutWeftRowsLeavesTheCanvasAndSaysNothing) {
    auto window = WovenDesign();
    const std::vector<uint16_t> before = Pixels(*window->iMainImage->Bitmap);
    // Rows[0] holds the warp and Rows[1] the weft; with no weft there is nothing to weave, and the
    // call has to return before it touches the bitmap.
    window->plan->yarnArrange->Rows[1].clear();
    window->Reweave();
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), before);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

// ---------------------------------------------------------------- recolouring

TEST_F(MainImageTest, PaletteEditsRecolourTheYarnsThatUseTheEntry) {
    auto window = WovenDesign();
    const std::vector<uint16_t> before = Pixels(*window->iMainImage->Bitmap);
    window->palette->SetNormal(3, 0, 255, 0); // the warp's red becomes green
    // The callback reports slot, colourway, colour and palette entry for each yarn colour that
    // follows the change, so the list shows which ones were touched.
    std::vector<std::array<int, 4>> applied;
    window->onColorsApplied = [&](int slot, int colorway, int color, int paletteIndex) {
        applied.push_back({slot, colorway, color, paletteIndex});
    };
    window->ApplyPaletteChange(3);
    // The warp's one colour: slot 0, colourway 0, colour 0, palette entry 3.
    EXPECT_EQ(applied, (std::vector<std::array<int, 4>>{{0, 0, 0, 3}}));
    // A reference into the plan, read again after the later palette changes, so those have to
    // update the colour in place for this to stay valid.
    const TGradeColor& grade = (*window->plan->yarnArrange->Slots[0].Colorways[0])[0];
    EXPECT_EQ(grade.ColorNumber, 3);
    EXPECT_EQ(grade.GetShade(0)->GetColorValue(), 0x00FF00u);
    const std::vector<uint16_t> after = Pixels(*window->iMainImage->Bitmap);
    EXPECT_NE(after, before);
    bool green = false, red = false;
    // In 16-bit pixels full green is 31 << 5 = 0x03E0 and full red is 31 << 10 = 0x7C00. Finding
    // the one and not the other shows that no pixel was left in the old colour.
    for (uint16_t p : after) {
        green |= (p & 0x7FFF) == 0x03E0;
        red |= (p & 0x7FFF) == 0x7C00;
    }
    EXPECT_TRUE(green);
    EXPECT_FALSE(red);
    // The canvas has its new colours, but the flag stays up until a switch of side rebuilds the
    // picture and sets it back to 0.
    EXPECT_EQ(window->colorsChanged, 1);

    // An entry no yarn uses changes no grade colour.
    window->palette->SetNormal(9, 1, 2, 3);
    window->ApplyPaletteChange(9);
    // The count is still the one from entry 3, so the callback did not run for an unused entry.
    EXPECT_EQ(applied.size(), 1u);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), after);

    // With the yarns changed since the weaving, the grades follow but the
    // canvas waits for the next weaving.
    window->yarnsChanged = 1;
    window->palette->SetNormal(3, 255, 255, 0);
    window->ApplyPaletteChange(3);
    // Red 255, green 255, blue 0 reads as 0xFFFF00, so a shade keeps red in its high byte. The
    // shade is new while the canvas below is still the old one.
    EXPECT_EQ(grade.GetShade(0)->GetColorValue(), 0xFFFF00u);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), after);
}

TEST_F(MainImageTest, RecolouringTheCurrentDocumentTakesEveryYarnColourFromThePalette) {
    auto window = WovenDesign();
    window->palette->SetNormal(3, 0, 255, 0);
    window->palette->SetNormal(4, 255, 255, 0);
    // No window is passed in: the function works on the current design, which is the window built
    // last. Both entries changed above must reach their yarns in one call, the warp from entry 3
    // and the weft from entry 4.
    RecolourCurrentDocument();
    EXPECT_EQ((*window->plan->yarnArrange->Slots[0].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0x00FF00u);
    EXPECT_EQ((*window->plan->yarnArrange->Slots[1].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0xFFFF00u);
    // The link to palette entry 4 sits in the slot's colourway; the grade colour of the yarn
    // itself still has number 0.
    EXPECT_EQ(window->plan->yarnArrange->Slots[1].Yarn->GradeColors[0].ColorNumber, 0);
}

// ---------------------------------------------------------------- zoom

// What a strip's pixel shows, as the view widens RGB555.
QRgb Rgb555(uint16_t v) {
    // Five bits become eight by repeating the top three at the bottom, so that both ends of the
    // range are met: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}

uint16_t StoredPixel(const TMorvatBitmap& bitmap, int x, int pictureRow) {
    // A bottom-up bitmap keeps the lowest picture row first: with a height of 240, picture row 0
    // is stored row 239.
    const int row = bitmap.BottomUp ? bitmap.Height - 1 - pictureRow : pictureRow;
    return reinterpret_cast<const uint16_t*>(bitmap.ScanLine(row))[x];
}

// Zoomed out, the warp and weft strips show their stripes at the body's
// scale, in line with the fabric, and end where the fabric ends: the rest
// of each strip is the bar colour, not what an earlier zoom drew there.
TEST_F(MainImageTest, ZoomedOutStripsEndWithTheFabricAndKeepItsStripes) {
    auto window = SmallDesign(300, 240);
    TPlan& plan = *window->plan;
    window->palette->SetNormal(3, 255, 0, 0);
    window->palette->SetNormal(4, 0, 0, 255);
    SetSlot(plan, 0, MakeYarn(8, 4, Colour(255, 0, 0)), 3);
    SetSlot(plan, 1, MakeYarn(8, 4, Colour(0, 0, 255)), 4);
    // Stripes of six threads at 40 a inch: 24 dots at zoom 1, 8 at 1/3.
    const YarnArrayRow red = Row(MakeYarnCode(0, 0), 6, 40), blue = Row(MakeYarnCode(1, 0), 6, 40);
    plan.yarnArrange->Rows[0] = {red, blue};
    plan.yarnArrange->Rows[1] = {red, blue};
    // A two by two pattern with its ones on the diagonal, so neighbouring threads take turns on
    // top. The plan has to be marked ready after yarns, rows and pattern are set, before it is
    // woven.
    testdesign::SetPattern(plan, 2, 2, {1, 0, 0, 1});
    testdesign::MarkReady(plan);
    window->Reweave();
    ASSERT_TRUE(plan.IsWoven());
    window->resize(640, 560);
    window->FormResize();
    window->show();
    QCoreApplication::processEvents();

    for (int step = 0; step < 2; ++step) {
        // Zoom 1 first, so that the strips were once drawn across their width.
        if (step == 1) window->SetZoom(1, 3);
        const int out = step == 0 ? 1 : 3;
        QCoreApplication::processEvents();
        // The widgets are grabbed as drawn, so the test sees the zoomed view with its empty margin
        // and not just the bitmaps behind it.
        const QImage body = window->iMainImage->grab().toImage();
        const QImage warp = window->ImageWarp->grab().toImage();
        const QImage weft = window->ImageWeft->grab().toImage();
        const QRgb face = kBtnFace.rgb();
        // Where the fabric ends on the right and begins at the top.
        int fabricEnd = 0;
        // The fabric sits in the bottom-left corner of the body, so its width is measured along
        // the bottom row and its top edge down the first column. Both scans rely on the bar colour
        // not occurring among the red and blue threads.
        while (fabricEnd < body.width() && body.pixel(fabricEnd, body.height() - 1) != face)
            ++fabricEnd;
        int fabricTop = 0;
        while (fabricTop < body.height() && body.pixel(0, fabricTop) == face)
            ++fabricTop;
        // At 1/3 the 300 by 240 canvas takes up 100 by 80 screen pixels.
        EXPECT_EQ(fabricEnd, 300 / out) << out;
        EXPECT_EQ(fabricTop, body.height() - 240 / out) << out;

        const TMorvatBitmap& warpBar = *window->ImageWarp->Bitmap;
        for (int x = 0; x < warp.width(); ++x) {
            // Zoomed out, a screen column shows the stored column at x * out: at 1/3, column 10
            // shows stored column 30.
            const QRgb expected = x < fabricEnd ? Rgb555(StoredPixel(warpBar, x * out, 0)) : face;
            ASSERT_EQ(warp.pixel(x, 0), expected) << "warp column " << x << " at 1/" << out;
        }
        const TMorvatBitmap& weftBar = *window->ImageWeft->Bitmap;
        for (int y = 0; y < weft.height(); ++y) {
            // The weft strip is aligned with the fabric's top edge, not with the strip's own, so
            // rows are counted from fabricTop. Above it the product is negative, and the bar
            // colour is expected instead.
            const int pictureRow = (y - fabricTop) * out;
            const QRgb expected =
                y >= fabricTop ? Rgb555(StoredPixel(weftBar, 0, pictureRow)) : face;
            ASSERT_EQ(weft.pixel(0, y), expected) << "weft row " << y << " at 1/" << out;
        }
    }
}

TEST_F(MainImageTest, ZoomButtonsWalkTheSeventeenSteps) {
    auto window = SmallDesign(400, 300);
    // A new window stands at 1:1, which is step 8, so the first click leads to step 9. Body, both
    // strips, ruler and status text have to move together on each click.
    for (size_t step = 9; step < kZoomSteps.size(); ++step) {
        window->sbZoomIn->click();
        EXPECT_EQ(window->iMainImage->ZoomIn, kZoomSteps[step].zoomIn);
        EXPECT_EQ(window->iMainImage->ZoomOut, kZoomSteps[step].zoomOut);
        EXPECT_EQ(host_.status[2], kZoomSteps[step].statusText);
        EXPECT_EQ(window->ImageWarp->ZoomIn, kZoomSteps[step].zoomIn);
        EXPECT_EQ(window->ImageWeft->ZoomOut, kZoomSteps[step].zoomOut);
        EXPECT_DOUBLE_EQ(window->Ruler->Zoom,
                         double(kZoomSteps[step].zoomIn) / kZoomSteps[step].zoomOut);
    }
    // A click past either end must change nothing, which is why the way down starts at the last
    // step but one.
    window->sbZoomIn->click(); // 16:1 is the last step
    EXPECT_EQ(window->iMainImage->ZoomIn, 16);
    for (int step = int(kZoomSteps.size()) - 2; step >= 0; --step) {
        window->sbZoomOut->click();
        EXPECT_EQ(window->iMainImage->ZoomIn, kZoomSteps[size_t(step)].zoomIn);
        EXPECT_EQ(window->iMainImage->ZoomOut, kZoomSteps[size_t(step)].zoomOut);
    }
    window->sbZoomOut->click();
    EXPECT_EQ(window->iMainImage->ZoomOut, 16);
    EXPECT_EQ(host_.status[2], "Zoom : 1/16");
}

TEST_F(MainImageTest, ZoomStepNeighbours) {
    struct Case {
        int in, out, nextIn, nextOut, prevIn, prevOut;
    };
    // Each row gives a zoom, then the step above it and the step below: from 2:3 up to 1:1 and
    // down to 1:2.
    const Case cases[] = {{2, 3, 1, 1, 1, 2}, {3, 2, 2, 1, 1, 1}, {1, 1, 3, 2, 2, 3}};
    for (const Case& c : cases) {
        const int next = NextZoomStep(c.in, c.out), prev = PreviousZoomStep(c.in, c.out);
        ASSERT_GE(next, 0);
        ASSERT_GE(prev, 0);
        EXPECT_EQ(kZoomSteps[size_t(next)].zoomIn, c.nextIn);
        EXPECT_EQ(kZoomSteps[size_t(next)].zoomOut, c.nextOut);
        EXPECT_EQ(kZoomSteps[size_t(prev)].zoomIn, c.prevIn);
        EXPECT_EQ(kZoomSteps[size_t(prev)].zoomOut, c.prevOut);
    }
    // -1 means that there is no such step, either past an end or because the given pair is not in
    // the table at all. Callers have to check for it before using it as an index.
    EXPECT_EQ(NextZoomStep(16, 1), -1);
    EXPECT_EQ(PreviousZoomStep(1, 16), -1);
    EXPECT_EQ(NextZoomStep(5, 7), -1); // outside the table
    EXPECT_EQ(ZoomStatusText(1, 3), "Zomm : 1/3");
    EXPECT_EQ(ZoomStatusText(8, 3), "Zoom : 8"); // by ZoomIn alone from 4 on
    EXPECT_EQ(ZoomStatusText(5, 7), "");
}

TEST_F(MainImageTest, ZoomKeysAreConsumedEvenAtTheEnds) {
    auto window = SmallDesign(400, 300);
    int key = 'A';
    // The key is passed by reference and set to 0 once it is used. From 1:1, 'A' leads to 3:2.
    window->ZoomAtCursor(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(window->iMainImage->ZoomIn, 3);
    EXPECT_EQ(window->iMainImage->ZoomOut, 2);
    key = 'S';
    window->ZoomAtCursor(key);
    // The call before has set key to 0, so 'S' is assigned again here. The two steps lead from 3:2
    // through 1:1 to 2:3.
    window->ZoomAtCursor(key = 'S');
    EXPECT_EQ(window->iMainImage->ZoomIn, 2);
    EXPECT_EQ(window->iMainImage->ZoomOut, 3);
    window->SetZoom(1, 16);
    key = 'S';
    window->ZoomAtCursor(key);
    // No smaller step exists, yet the key is still taken; 'Q', which is no zoom key, comes back
    // unchanged.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(window->iMainImage->ZoomOut, 16);
    key = 'Q';
    window->ZoomAtCursor(key);
    EXPECT_EQ(key, 'Q');
}

TEST_F(MainImageTest, ZoomMenuZoomsAboutThePointWhereItOpened) {
    auto window = SmallDesign(400, 300);
    window->resize(300, 260);
    window->FormResize();
    // The point is in screen coordinates, at the left edge and just below the last row of the
    // body, where position 0, 0 of the canvas lies.
    window->popupPoint = window->iMainImage->mapToGlobal(QPoint(0, window->iMainImage->height()));
    window->ZoomClick(6); // Zoom41
    EXPECT_EQ(window->iMainImage->ZoomIn, 4);
    // The bottom-left corner was under the point and stays there.
    EXPECT_EQ(window->iMainImage->PositionX, 0);
    EXPECT_EQ(window->iMainImage->PositionY, 0);
    EXPECT_EQ(window->ImageWarp->PositionX, window->iMainImage->PositionX);
    EXPECT_EQ(window->ImageWeft->PositionY, window->iMainImage->PositionY);
}

// ---------------------------------------------------------------- scrolling, pointer

TEST_F(MainImageTest, ScrollBarsSpanWhatTheBodyCannotShow) {
    auto window = SmallDesign(400, 300);
    window->resize(260, 240);
    window->FormResize();
    const int w = window->Panel->width(), h = window->Panel->height();
    window->UpdateScrollBars();
    // At zoom 1 the range is the canvas less the visible part. A single step is a tenth of that
    // range and a page step a fifth, both by integer division.
    EXPECT_EQ(window->sbHorz->maximum(), 400 - w);
    EXPECT_EQ(window->sbVert->maximum(), 300 - h);
    EXPECT_EQ(window->sbHorz->singleStep(), (400 - w) / 10);
    EXPECT_EQ(window->sbHorz->pageStep(), (400 - w) / 5);

    // The vertical bar runs from the top of the design down.
    window->iMainImage->SetPosition(30, 0);
    EXPECT_EQ(window->sbHorz->value(), 30);
    // PositionY counts up from the bottom edge while the bar counts down from the top, so value
    // and PositionY add up to the maximum. Position 0 is therefore the bar's end, and bar value 0
    // shows the top of the canvas.
    EXPECT_EQ(window->sbVert->value(), window->sbVert->maximum());
    EXPECT_EQ(window->Ruler->StartX, 30);
    EXPECT_EQ(window->ImageWarp->PositionX, 30);
    window->sbVert->setValue(0);
    EXPECT_EQ(window->iMainImage->PositionY, window->sbVert->maximum());
    EXPECT_EQ(window->ImageWeft->PositionY, window->iMainImage->PositionY);

    // A canvas narrower than the body has nothing to scroll.
    window->SetZoom(1, 16);
    EXPECT_EQ(window->sbHorz->maximum(), 0);
    EXPECT_EQ(window->sbHorz->singleStep(), 0);
}

// The wheel over the body scrolls the fabric a bar step a notch, up and
// down, or across with Shift; the window itself stays where it is.
TEST_F(MainImageTest, TheWheelScrollsTheFabricNotTheWindow) {
    auto window = SmallDesign(2000, 1500);
    window->resize(400, 360);
    window->FormResize();
    // Starting well inside the range leaves room for the steps in each direction; at an edge the
    // position could be cut short and the sums below would not hold.
    window->iMainImage->SetPosition(500, 500);
    const QPoint place = window->pos();
    const int stepX = window->sbHorz->singleStep(), stepY = window->sbVert->singleStep();
    ASSERT_GT(stepY, 0);
    // The window system hands the wheel to the widget under the pointer
    // and on to its parents while none takes it: the body lets it pass, the
    // window takes it.
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        for (QWidget* receiver : {static_cast<QWidget*>(window->iMainImage),
                                  static_cast<QWidget*>(window.get())}) {
            // Each receiver gets an event of its own, at its own centre, since the position is
            // relative to the widget. The walk ends at the first one that accepts, which has to be
            // the window.
            const QPointF at(receiver->width() / 2, receiver->height() / 2);
            QWheelEvent event(at, receiver->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(receiver, &event);
            if (event.isAccepted()) {
                EXPECT_EQ(receiver, window.get());
                return;
            }
        }
        ADD_FAILURE() << "nobody took the wheel";
    };
    wheel(QPoint(0, -120), Qt::NoModifier); // a notch down
    EXPECT_EQ(window->iMainImage->PositionY, 500 - stepY);
    // A notch is 120 units. The view was one step below 500, so two notches up bring it to 500 +
    // stepY.
    wheel(QPoint(0, 240), Qt::NoModifier); // two notches up
    EXPECT_EQ(window->iMainImage->PositionY, 500 + stepY);
    // With Shift the same notch down moves the view to the right, and the vertical position must
    // not change.
    wheel(QPoint(0, -120), Qt::ShiftModifier); // across
    EXPECT_EQ(window->iMainImage->PositionX, 500 + stepX);
    EXPECT_EQ(window->iMainImage->PositionY, 500 + stepY);
    EXPECT_EQ(window->pos(), place);
}

TEST_F(MainImageTest, CtrlDragScrollsByHandAndTheGrabbedPointFollows) {
    auto window = SmallDesign(400, 300);
    window->resize(260, 240);
    window->FormResize();
    window->iMainImage->SetPosition(100, 100);
    const int h = 300;
    // Points are given in canvas coordinates with y from the top, so h - 1 - 150 is the dot 150
    // above the bottom edge. The press at 150, 150 becomes the grabbed point.
    window->iMainImageMouseDown(Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, 150,
                                h - 1 - 150);
    EXPECT_EQ(window->handScrolling, 1);
    EXPECT_EQ(window->mouseIsDown, 1);
    window->iMainImageMouseMove(Qt::ControlModifier, 140, h - 1 - 145);
    // The view moves by the grabbed point less the current one: 150 - 140 = 10 across and 150 -
    // 145 = 5 up.
    EXPECT_EQ(window->iMainImage->PositionX, 110);
    EXPECT_EQ(window->iMainImage->PositionY, 105);
    window->iMainImageMouseUp(Qt::LeftButton, Qt::ControlModifier, 140, h - 1 - 145);
    EXPECT_EQ(window->handScrolling, 0);
    EXPECT_EQ(window->mouseIsDown, 0);
    // The release scrolls once more by the same rule. The test passes canvas x 140 again, though
    // the view has moved meanwhile, so another 150 - 140 = 10 is added.
    EXPECT_EQ(window->iMainImage->PositionX, 120);
}

TEST_F(MainImageTest, PointerReadOutInTheDesignsUnit) {
    auto window = SmallDesign(400, 300);
    // Row 299 - 80 from the top is pointerY 80, counted from the bottom. At 160 dots an inch, 160
    // and 80 dots are 1.00 and 0.50 inch, or 2.54 and 1.27 cm.
    window->iMainImageMouseMove(Qt::NoModifier, 160, 299 - 80);
    EXPECT_EQ(window->pointerX, 160);
    EXPECT_EQ(window->pointerY, 80);
    window->SetUnit(uCm);
    window->ShowCursorPosition();
    EXPECT_EQ(host_.status[3], "2.54 : 1.27");
    window->SetUnit(uInch);
    window->ShowCursorPosition();
    EXPECT_EQ(host_.status[3], "1.00 : 0.50");
    // Off the bitmap the read-out keeps the last point.
    window->iMainImageMouseMove(Qt::NoModifier, 400, 10);
    EXPECT_EQ(window->pointerX, 160);
}

TEST_F(MainImageTest, UnitButtonTogglesInchesAndCentimetres) {
    auto window = SmallDesign();
    window->SetUnit(uCm);
    window->sbUnit->click();
    EXPECT_EQ(window->displayUnit, uInch);
    EXPECT_EQ(window->sbUnit->text(), "Unit : Inch");
    window->sbUnit->click();
    EXPECT_EQ(window->displayUnit, uCm);
    // Dots are not part of the toggle, so in this unit the button must leave both unit and caption
    // alone.
    window->SetUnit(uDot);
    const QString caption = window->sbUnit->text();
    window->sbUnit->click();
    EXPECT_EQ(window->displayUnit, uDot);
    EXPECT_EQ(window->sbUnit->text(), caption);
}

// ---------------------------------------------------------------- layout, ruler, fitting

TEST_F(MainImageTest, RulerButtonCyclesShownSnappingAndHidden) {
    auto window = SmallDesign(400, 300);
    window->resize(300, 260);
    window->FormResize();
    const int t = window->Ruler->Thick;
    // rulerMode goes 1 for shown, 2 for snapping, 0 for hidden, and back to 1. Two buttons share
    // the work: sbRuler leads from 1 to 2 and from 0 to 1, while sbSnapRuler takes its place in
    // mode 2 and leads to 0.
    EXPECT_EQ(window->rulerMode, 1);
    EXPECT_EQ(window->Panel->x(), t);
    EXPECT_EQ(window->Panel->width(), window->Ruler->width() - t);
    EXPECT_EQ(window->ImageWarp->x(), t);
    EXPECT_EQ(window->ImageWarp->width(), window->Panel->width());

    window->sbRuler->click();
    EXPECT_EQ(window->rulerMode, 2);
    // isHidden tells whether the button itself was hidden. The window has not been shown, so
    // isVisible would be false for both buttons.
    EXPECT_TRUE(window->sbRuler->isHidden());
    EXPECT_FALSE(window->sbSnapRuler->isHidden());
    EXPECT_TRUE(window->sbSnapRuler->isChecked());
    EXPECT_EQ(window->Panel->x(), t);

    window->sbSnapRuler->click();
    EXPECT_EQ(window->rulerMode, 0);
    EXPECT_FALSE(window->sbRuler->isChecked());
    EXPECT_FALSE(window->sbRuler->isHidden());
    // Without the ruler the body moves into its corner and grows by its thickness; the weft strip
    // stays 4 pixels to the right of the ruler's area.
    EXPECT_EQ(window->Panel->x(), 0);
    EXPECT_EQ(window->Panel->width(), window->Ruler->width());
    EXPECT_EQ(window->Panel->height(), window->Ruler->height());
    EXPECT_EQ(window->ImageWeft->x(), window->Ruler->width() + 4);

    window->sbRuler->click();
    EXPECT_EQ(window->rulerMode, 1);
    EXPECT_EQ(window->Panel->x(), t);
}

TEST_F(MainImageTest, HidingTheRulerHidesVisibleIndexMarksAndShowingBringsThemBack) {
    auto window = SmallDesign(400, 300);
    // Visible1Click turns the check mark over, so the starting state is fixed first.
    // OnPaintIndexPoint is set just while the marks are shown and so tells whether they are drawn.
    window->Visible1->setChecked(false);
    window->Visible1Click(); // marks shown
    ASSERT_TRUE(window->OnPaintIndexPoint);
    window->sbRuler->click();     // snapping
    window->sbSnapRuler->click(); // hidden
    // Hiding the ruler takes the marks with it but has to remember that they were shown, as the
    // next click must bring them back.
    EXPECT_FALSE(window->Visible1->isChecked());
    EXPECT_FALSE(window->OnPaintIndexPoint);
    window->sbRuler->click(); // shown again
    EXPECT_TRUE(window->Visible1->isChecked());
    EXPECT_TRUE(window->OnPaintIndexPoint);

    // Hidden while hidden: they stay hidden afterwards.
    window->sbRuler->click(); // snapping
    window->Visible1Click();  // marks hidden
    window->sbSnapRuler->click();
    window->sbRuler->click();
    // This time the marks were switched off by hand before the ruler was hidden, so there is
    // nothing to bring back.
    EXPECT_EQ(window->rulerMode, 1);
    EXPECT_FALSE(window->Visible1->isChecked());
}

TEST_F(MainImageTest, WindowFitsItsImageWithinTheRoom) {
    auto window = SmallDesign(40, 30);
    const QSize client = window->widget()->size();
    const int t = window->Ruler->Thick;
    EXPECT_EQ(client, QSize(40 + 32 + 22 + 4 + t, 30 + 32 + 22 + 4 + t));
    EXPECT_EQ(window->pos(), QPoint(0, 0));

    // The whole window, its frame and title bar included, stays in the room.
    host_.room = QSize(200, 150);
    auto large = SmallDesign(1000, 800);
    EXPECT_EQ(large->size(), QSize(200, 150));
    EXPECT_EQ(large->sizeHint(), QSize(200, 150));
    // Frame and title bar take the same amount in both windows, so the limit of 200 by 150 covers
    // the outer size and not the inner one.
    EXPECT_EQ(large->size() - large->widget()->size(), window->size() - client);

    // A maximised window keeps its size.
    large->showMaximized();
    const QSize maximised = large->size();
    large->FitWindowToImage();
    EXPECT_EQ(large->size(), maximised);
}

TEST_F(MainImageTest, EnlargingKeepsTheOldPixelsAtTheTopLeft) {
    auto window = WovenDesign(60, 48);
    const std::vector<uint16_t> before = Pixels(*window->iMainImage->Bitmap);
    window->EnlargeCanvas(90, 64);
    EXPECT_EQ(window->canvasInfo.SizeType, cstUserDefined);
    EXPECT_EQ(window->canvasInfo.Width, 90);
    EXPECT_EQ(window->canvasInfo.Height, 64);
    EXPECT_EQ(window->iMainImage->Bitmap->Width, 90);
    EXPECT_EQ(window->ImageWarp->Bitmap->Width, 90);
    EXPECT_EQ(window->ImageWeft->Bitmap->Height, 64);
    // Woven again over the whole canvas.
    TMorvatBitmap expected;
    expected.SetBottomUp(true);
    ASSERT_TRUE(expected.Create(90, 64, 16, nullptr));
    // The plan drawn afresh at the new size is the expected picture, so the added area has to
    // carry on the repeat instead of staying empty.
    window->plan->DrawFront(&expected, 160);
    EXPECT_EQ(Pixels(*window->iMainImage->Bitmap), Pixels(expected));
    EXPECT_NE(Pixels(expected), before);

    // A size the program cannot hold changes nothing.
    TestPrompter().Answer(mrOk);
    window->EnlargeCanvas(70000, 64);
    EXPECT_EQ(window->iMainImage->Bitmap->Width, 90);
    EXPECT_EQ(window->canvasInfo.Width, 90);
}

TEST_F(MainImageTest, EnlargingADesignNotReadyOnlyEnlargesTheBitmaps) {
    auto window = SmallDesign(40, 30);
    // Entry 1 supplies the background colour; blue, stored as 0x001F, tells the new area from the
    // old white one.
    window->palette->SetNormal(1, 0, 0, 255);
    window->EnlargeCanvas(50, 40);
    // The canvas grows from its first pick: the old picture keeps the
    // bottom-left corner and the new area takes the background colour.
    const std::vector<uint16_t> after = Pixels(*window->iMainImage->Bitmap);
    // The list runs from the top row down, 50 pixels a row. The old 40 by 30 picture fills rows 10
    // to 39 and columns 0 to 39, so index 39 * 50 is its bottom-left corner and 10 * 50 + 39 its
    // top-right one. Index 0 and the end of the last row lie in the new area.
    EXPECT_EQ(after[size_t(39 * 50)] & 0x7FFF, 0x7FFF);
    EXPECT_EQ(after[size_t(10 * 50 + 39)] & 0x7FFF, 0x7FFF);
    EXPECT_EQ(after[size_t(0)], 0x001F);
    EXPECT_EQ(after[size_t(39 * 50 + 49)], 0x001F);
}

TEST_F(MainImageTest, CopyIsEnabledWhileTheWorkAreaHoldsARegion) {
    auto window = SmallDesign(40, 30);
    window->FormActivate();
    EXPECT_FALSE(host_.copyEnabled);
    // Changing the region does not reach the host by itself here; UpdateMenuState passes the new
    // state on.
    window->workArea->SetShapeRegion(window->iMainImage->Bitmap, false, QPoint(1, 1), QPoint(5, 5));
    window->UpdateMenuState();
    EXPECT_TRUE(host_.copyEnabled);
}

// ---------------------------------------------------------------- index marks

TEST_F(MainImageTest, AMarkWithinThreeScreenPixelsBecomesHot) {
    auto window = SmallDesign(400, 300);
    window->Visible1->setChecked(false);
    window->Visible1Click();
    window->vertIndexMarks[0] = 100;
    window->vertIndexMarks[1] = 104;
    window->vertIndexCount = 2;
    window->horzIndexMarks[0] = 50;
    window->horzIndexCount = 1;
    struct Case {
        int zoomIn, zoomOut, x, y, hotVert, hotHorz;
    };
    // The distance is measured in screen pixels and 3 still counts. At 1:1, x 103 is 3 from mark
    // 100; at 4:1, x 101 is already 4 away; at 1/4, x 88 is 12 dots or 3 pixels away, and x 87 is
    // 13 dots and misses.
    const Case cases[] = {
        {1, 1, 103, 10, 1, 0}, {1, 1, 97, 10, 1, 0},  {1, 1, 96, 10, 0, 0},
        {4, 1, 101, 10, 0, 0}, {4, 1, 100, 10, 1, 0}, {1, 4, 88, 10, 1, 0},
        {1, 4, 87, 10, 0, 0},  {1, 1, 102, 52, 0, 1}, // the horizontal mark wins
    };
    for (const Case& c : cases) {
        window->SetZoom(c.zoomIn, c.zoomOut);
        window->iMainImageMouseMove(Qt::NoModifier, c.x, c.y);
        // A hot mark is given by its number from 1, with 0 for none. At x 103 the second mark,
        // 104, is nearer, but the first one within reach is taken. Horizontal marks are compared
        // with y as passed in, from the top: 52 is 2 away from 50.
        EXPECT_EQ(window->hotVertMark, c.hotVert) << c.zoomIn << ":" << c.zoomOut << " " << c.x;
        EXPECT_EQ(window->hotHorzMark, c.hotHorz) << c.zoomIn << ":" << c.zoomOut << " " << c.y;
        EXPECT_EQ(host_.toolMode, c.hotVert || c.hotHorz ? 7 : 0);
    }
}

TEST_F(MainImageTest, TheCrossLineHidesThePointerOnlyWhileLinesAreDrawn) {
    auto window = SmallDesign(400, 300);
    window->sbCrossLine->setChecked(true);
    window->iMainImageMouseMove(Qt::NoModifier, 50, 50);
    // The button alone is not enough. Without a function that draws the lines, hiding the pointer
    // would leave nothing to show where it is.
    EXPECT_NE(window->iMainImage->cursor().shape(), Qt::BlankCursor);
    window->iMainImage->OnPaintCrossLine = [](QPainter&) {};
    window->iMainImageMouseMove(Qt::NoModifier, 60, 50);
    EXPECT_EQ(window->iMainImage->cursor().shape(), Qt::BlankCursor);
}

TEST_F(MainImageTest, AHotMarkIsPickedUpAndDroppedWhereTheNextClickIs) {
    auto window = SmallDesign(400, 300);
    window->Visible1->setChecked(false);
    window->Visible1Click();
    window->vertIndexMarks[0] = 100;
    window->vertIndexCount = 1;
    window->iMainImageMouseMove(Qt::NoModifier, 101, 10);
    // Picking up depends on a mark being hot already, so the move above has to come before the
    // press.
    ASSERT_EQ(window->hotVertMark, 1);

    // Locked marks stay.
    window->IndexLock1->setChecked(true);
    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 101, 10);
    window->iMainImageMouseUp(Qt::LeftButton, Qt::NoModifier, 101, 10);
    EXPECT_EQ(window->vertIndexMarks[0], 100);
    EXPECT_EQ(window->placingVertMark, 0);
    window->IndexLock1->setChecked(false);

    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 101, 10);
    EXPECT_EQ(window->placingVertMark, 1);
    // Lifting keeps the mark's place in the array and writes a marker value there, so the count
    // stays at 1 and the drop knows which entry to fill.
    EXPECT_EQ(window->vertIndexMarks[0], TMainImageRecord::kLiftedIndexMark);
    // Letting go of the button does not drop the mark: it stays lifted, with tool mode 7, until
    // the next press.
    window->iMainImageMouseUp(Qt::LeftButton, Qt::NoModifier, 101, 10);
    window->iMainImageMouseMove(Qt::NoModifier, 150, 10);
    EXPECT_EQ(host_.toolMode, 7);
    window->iMainImageMouseDown(Qt::LeftButton, Qt::NoModifier, 150, 10);
    EXPECT_EQ(window->vertIndexMarks[0], 150);
    EXPECT_EQ(window->vertIndexCount, 1); // moved, not added
    EXPECT_EQ(window->placingVertMark, 0);
    EXPECT_EQ(window->hotVertMark, 0);
    EXPECT_EQ(host_.toolMode, 0);
}

// ---------------------------------------------------------------- activation

TEST_F(MainImageTest, ActivationMakesTheWindowTheCurrentDesign) {
    auto first = SmallDesign();
    auto second = SmallDesign();
    // Building a window makes it the current one, so the second has taken over from the first
    // without any activation.
    EXPECT_EQ(MainImageForm, second.get());
    const int closes = host_.toolModeCloses;
    first->FormActivate();
    EXPECT_EQ(MainImageForm, first.get());
    EXPECT_EQ(CurrentDesignPalette(), first->palette.get());
    // The tool mode is closed when the current design changes, and activating the same window
    // again must not disturb a tool in use.
    EXPECT_EQ(host_.toolModeCloses, closes + 1);
    first->FormActivate(); // already current: the mode stays
    EXPECT_EQ(host_.toolModeCloses, closes + 1);
    first.reset();
    // Destroying the current window clears the global links to it and its palette. The second
    // window still exists but does not become current until it is activated.
    EXPECT_EQ(MainImageForm, nullptr);
    EXPECT_EQ(CurrentDesignPalette(), nullptr);
}

} // namespace
