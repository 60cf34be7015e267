// Every writer of the program under a full disk: each one writes in a child
// process whose files may grow only so far, cut at many points of what it
// writes. Each time the writer reports the failure (the user is told), the
// file that was there keeps its bytes, and nothing else is left in its
// folder: no part-written file, no temporary and no backup.
#include "ColorChange_F.h"
#include "ColourLibraries.h"
#include "ColourTools.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "DesignTestSupport.h"
#include "FileManager_F.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "Main.h"
#include "MainImage.h"
#include "PageComposer.h"
#include "PageSave.h"
#include "Palettes.h"
#include "PantoneBook.h"
#include "PrintBitmap.h"
#include "PrintCommand.h"
#include "Printer_F.h"
#include "Printers.h"
#include "ProductDataSheet.h"
#include "Texture.h"
#include "TexturePrint.h"
#include "UserColorLibrary.h"
#include "WeaveLibrary.h"
#include "WeaveLink.h"
#include "Yarn.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>

using namespace designtest;

namespace {

// A plain weave of two ends on two shafts.
std::unique_ptr<TVorBitData> MakePlainWeave(const QString& name) {
    auto weave = std::make_unique<TVorBitData>();
    EXPECT_TRUE(weave->Create(name, 2, 2, 0));
    weave->Cells = {1, 0, 0, 1};
    return weave;
}

// Its print sheet.
TWeaveSheetData PlainSheet() {
    TWeaveSheetData sheet;
    sheet.Title = "Plain";
    sheet.Width = sheet.Height = sheet.Shafts = 2;
    sheet.Weave = sheet.LiftPlan = sheet.Threading = {1, 0, 0, 1};
    return sheet;
}

const QString kDesignFilter =
    QStringLiteral("Quilba Trelin File (*.trl)|*.trl|Quilba Trelin File - V10.0 (*.trl)|*.trl|"
                   "Quilba Trelin File - V7.01 (*.trv)|*.trv|DY File (*.dy)|*.dy|");

struct Writer {
    QString what;
    QString name; // the file written, in a folder of its own
    std::function<bool(const QString& folder)> write;
    // The writer works on threads (the toolkit's conversion of a large
    // picture, the image library): it runs in a fresh run of this program.
    bool threads = false;
};

class WriterFaultTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(QString());
        // A small page: the toolkit converts a picture of more than 2^17
        // pixels on threads of its own, which a forked child does not have.
        Printer().setPageSize(QPageSize(QSizeF(50, 50), QPageSize::Millimeter));
        design_ = NewSmallDesign(120, 90);
        MakeTwillDesign(*design_);
        design_->Reweave();
        design_->FormActivate();
        ASSERT_TRUE(design_->plan->IsWoven());
    }
    void TearDown() override {
        Printer().setPageSize(QPageSize(QPageSize::A4));
        RunPrintDialog = nullptr;
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // The image page of the design, as the print dialog composes it.
    void Compose(TMorvatBitmap& page) {
        TPageComposer composer(*design_, TPrintForm::CurrentPrinterPage());
        EXPECT_TRUE(composer.ComposeImagePage(page));
    }

    // No message of the error kind was shown: the user was told of no failure.
    static bool NoErrorShown() {
        const auto& shown = TestPrompter().shown();
        return std::none_of(shown.begin(), shown.end(),
                            [](const ScriptedPrompter::Shown& s) { return s.type == mtError; });
    }

    // Runs a command that opens the file manager, and answers the window as
    // a user saving under name in folder: the folder chosen, the kind of
    // file chosen, Save As, the name typed and Enter; then the window closed.
    static void SaveInFileManager(const std::function<void()>& command, const QString& folder,
                                  int kind, const QString& name) {
        RegisterFileManager();
        QTimer::singleShot(0, [=] {
            auto* form = qobject_cast<TFileManagerForm*>(QApplication::activeModalWidget());
            if (!form) return; // the command waits, and the run is ended
            form->SelectDirectory(folder);
            form->FilterComboBox->setCurrentIndex(kind);
            form->rztbSaveAs->trigger();
            QTest::keyClicks(form->Input, name);
            QTest::keyClick(form->Input, Qt::Key_Return);
            form->reject();
        });
        command();
    }

    // Cuts the writer's file at points spread over its whole length. The
    // writer runs in a forked child, which has none of the toolkit's worker
    // threads: painting or converting a large picture there would wait for
    // them. A writer that needs them runs in a fresh run of this program.
    void CheckUnderFaults(const Writer& writer) {
        // A fresh run started for one writer writes with that one and ends.
        if (const QStringList order = LimitedRunOrder(); !order.isEmpty()) {
            if (order.size() == 2 && order[0] == writer.what)
                FinishLimitedRun([&] { return writer.write(order[1]); });
            return;
        }
        SCOPED_TRACE(writer.what.toStdString());
        const QString folder = sandbox_.Root() + "/" + QString::number(++folders_);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + writer.name;
        const auto writeLimited = [&](unsigned long long limit) {
            return writer.threads
                       ? WriteInLimitedRun(limit, {writer.what, folder})
                       : WriteInLimitedChild(limit, [&] { return writer.write(folder); });
        };
        // Unlimited, the writer succeeds and tells how long its file is.
        ASSERT_EQ(writeLimited(RLIM_INFINITY), TChildWrite::Succeeded);
        const qint64 full = QFileInfo(path).size();
        ASSERT_GT(full, 16);
        QFile::remove(path);
        const QByteArray old = "the file that was here before the save\n";
        // A page's header carries the time it was made, so that its file
        // may be a few bytes longer or shorter from one save to the next:
        // the last cut stays clear of the end by more than that.
        std::set<qint64> limits = {
            0,        1,        16,           full / 16,
            full / 4, full / 2, full * 3 / 4, std::max<qint64>(full * 3 / 4, full - 256)};
        for (qint64 limit : limits) {
            SCOPED_TRACE(limit);
            WriteTestFile(path, old);
            EXPECT_EQ(writeLimited((unsigned long long)limit), TChildWrite::Failed);
            EXPECT_EQ(ReadTestFile(path), old);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{writer.name});
        }
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TMainImageForm> design_;
    int folders_ = 0;
};

// The print dialog's Save: every picture form, with the old file of the
// name moved aside first as the dialog does and put back on a failure.
TEST_F(WriterFaultTest, PagesSavedAsPicturesKeepTheOldFile) {
    const int dpi = design_->canvasInfo.DPI;
    struct Form {
        const char* name;
        std::function<bool(TMorvatBitmap&, const QString&)> write;
    };
    const Form forms[] = {
        {"page.jpg", [](TMorvatBitmap& p, const QString& to) { return WritePageJpeg(p, to); }},
        {"page.bmp",
         [dpi](TMorvatBitmap& p, const QString& to) { return WritePageBitmap(p, to, dpi); }},
        {"page.mvx",
         [this](TMorvatBitmap& p, const QString& to) { return SavePageAsImage(*design_, p, to); }},
        {"page.mvf",
         [this](TMorvatBitmap& p, const QString& to) { return SavePageAsImage(*design_, p, to); }},
    };
    // Composed here; each child changes only its own copy.
    TMorvatBitmap composed;
    Compose(composed);
    for (const Form& form : forms) {
        CheckUnderFaults({form.name, form.name, [&](const QString& folder) {
                              const QString path = folder + "/" + form.name;
                              return SavePageReplacing(
                                         path, [] { return true; },
                                         [&](const QString& to) {
                                             return form.write(composed, to);
                                         }) == TPageSaveResult::Saved;
                          }});
    }
}

// Every page kind of the design the dialog saves (the free pages are
// printed only), through its Save button: a failure is shown, and the old
// file stays. The pages with chips and of the product data are composed on
// the whole page, which the toolkit converts on threads of its own.
TEST_F(WriterFaultTest, EveryPageKindSavedFromTheDialogTellsOfAFailure) {
    const struct {
        const char* what;
        TPrintKind kind;
        bool wholePage;
    } pages[] = {{"image page", pkImage, false},
                 {"front and back page", pkFrontBack, false},
                 {"repeat page", pkRepeat, false},
                 {"page with chips", pkImageChip, true},
                 {"product data page A", pkProductDataA, true},
                 {"product data page B", pkProductDataB, true},
                 {"product data page C", pkProductDataC, true}};
    for (const auto& page : pages) {
        CheckUnderFaults({page.what, "page.mvf",
                          [kind = page.kind, wholePage = page.wholePage](const QString& folder) {
                              // The sheet of page C is the one of a sample design.
                              std::unique_ptr<TMainImageForm> sample;
                              if (kind == pkProductDataC) {
                                  sample = std::make_unique<TMainImageForm>();
                                  if (sample->InitFormFile(QUILBA_TREE "/Samples", "Gingham.trl"))
                                      return false;
                                  sample->FormActivate();
                                  RegisterProductData();
                              }
                              if (wholePage) Printer().setPageSize(QPageSize(QPageSize::A4));
                              TestPrompter().Clear();
                              TPrintForm dialog;
                              dialog.PrintKind = kind;
                              dialog.RunSaveDialog = [folder](QString& chosen, int& index) {
                                  chosen = folder + "/page.mvf";
                                  index = 4;
                                  return true;
                              };
                              dialog.SaveBtnClick();
                              return NoErrorShown();
                          },
                          page.wholePage});
    }
}

// The PDF written in place of a printer, and a PDF file the user chose in
// the printer's dialog: a failed print keeps the older PDF.
TEST_F(WriterFaultTest, APdfIsWholeOrTheOldOneStays) {
    if (IsPrinterInstalled()) GTEST_SKIP() << "a printer is installed here";
    TMorvatBitmap page;
    Compose(page);
    CheckUnderFaults({"PDF without a printer", "Sheet.pdf", [&](const QString& folder) {
                          TestPrompter().Clear();
                          TestPrompter().Answer(IDYES); // replace the PDF that is there
                          const TPdfWithoutPrinter pdf("Sheet", folder);
                          return !pdf.Refused() &&
                                 PrintBitmap(page, "Sheet", 1, 160, pmKitFirst, ppLeftTop, 0, 0);
                      }});
    CheckUnderFaults({"PDF chosen by the user", "chosen.pdf", [&](const QString& folder) {
                          Printer().setOutputFileName(folder + "/chosen.pdf");
                          return PrintBitmap(page, "Chosen", 1, 160, pmKitFirst, ppLeftTop, 0, 0);
                      }});
    // The print command tells the user; it runs in this process, on the
    // whole A4 page, with this process's files limited while it prints.
    Printer().setPageSize(QPageSize(QPageSize::A4));
    const QString folder = sandbox_.Root() + "/command";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + "/Noname - Image.pdf";
    const QByteArray old = "the PDF printed before\n";
    WriteTestFile(pdf, old);
    TPdfWithoutPrinter::SetDefaultFolder(folder);
    design_->designFileName = "Noname.trl";
    design_->designFolder.clear();
    RunPrintDialog = [](TPrintForm& d) {
        d.cbHigh->setChecked(false);
        return int(QDialog::Accepted);
    };
    TestPrompter().Clear();
    TestPrompter().Answer(IDYES); // replace the PDF that is there
    {
        const FileSizeLimit full(4096);
        PrintCurrentDesign(nullptr);
    }
    EXPECT_EQ(ReadTestFile(pdf), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Noname - Image.pdf"});
    EXPECT_FALSE(NoErrorShown());
    TPdfWithoutPrinter::SetDefaultFolder(QString());
}

// The program's own files: design, palette, yarn, user colour library,
// PANTONE book and settings.
TEST_F(WriterFaultTest, TheProgramsOwnFilesKeepTheOldFile) {
    const std::vector<Writer> writers = {
        {"design file", "design.trl",
         [this](const QString& folder) {
             return design_->SaveToFile(folder, "design.trl", 1, 2) == 0;
         }},
        {"palette file", "colours.fcr",
         [this](const QString& folder) {
             return design_->palette->SaveToFile(folder + "/colours.fcr") == 0;
         }},
        {"yarn file", "yarn.yrn",
         [](const QString& folder) {
             TYarnData yarn;
             return yarn.SaveToFile(folder + "/yarn.yrn") == 0;
         }},
        {"user colour library", "mine.ucl",
         [](const QString& folder) {
             TUserColorList colours(40);
             return SaveUserColorLibrary(folder + "/mine.ucl", colours) == 0;
         }},
        {"PANTONE book", "book.pcl",
         [](const QString& folder) {
             std::vector<TColorData> records(40);
             return WritePantoneBook(folder + "/book.pcl", records);
         }},
        {"settings", "status.ini",
         [](const QString& folder) {
             TIniFile ini(folder + "/status.ini");
             for (int i = 0; i < 50; ++i)
                 ini.WriteString("Section", QStringLiteral("Key%1").arg(i),
                                 "a value of some length");
             return ini.UpdateFile();
         }},
    };
    for (const Writer& writer : writers)
        CheckUnderFaults(writer);
}

// The saves the user starts from the program's other windows, each told of
// a failure by the window: the file manager's copy, the colour file and the
// DY loom file saved through the file manager, the weave library's groups
// and the pictures exported.
TEST_F(WriterFaultTest, EverySaveTheUserStartsTellsOfAFailure) {
    // A file to copy, smaller than the file device's buffer: all of it
    // reaches the disk at the end.
    const QString source = sandbox_.Root() + "/source";
    WriteTestFile(source + "/copied.trl", QByteArray(10000, 'c'));
    // A PANTONE book for the colour library's sheets.
    ColorDir = sandbox_.Root() + "/colour";
    ASSERT_TRUE(QDir().mkpath(ColorDir + "/Pantone"));
    ASSERT_TRUE(WritePantoneBook(ColorDir + "/Pantone/Book.pcl", std::vector<TColorData>(40)));
    RegisterColourLibraries();
    RegisterWeaveLibrary();
    const std::unique_ptr<QWidget> library(FramePlugIns().CreatePantoneLibrary(nullptr));
    ASSERT_TRUE(DTPColorLibraryForm);
    DTPColorLibraryForm->SelectBook(0, "Book", 0);
    std::vector<Writer> writers = {
        {"file manager's copy", "copied.trl",
         [&](const QString& folder) {
             TFileManagerForm form;
             form.SetFilterText(kDesignFilter);
             form.FormShow();
             form.show();
             form.SelectDirectory(source);
             form.SelectRows({0});
             QTest::keyClick(form.Views->currentWidget(), Qt::Key_C, Qt::ControlModifier);
             form.SelectDirectory(folder);
             TestPrompter().Clear();
             TestPrompter().Answer(IDYES); // overwrite the file that is there
             QTest::keyClick(form.Views->currentWidget(), Qt::Key_V, Qt::ControlModifier);
             return NoErrorShown();
         }},
        {"colour file", "ways.trc",
         [](const QString& folder) {
             RegisterColourTools();
             TColorChangeForm colourways(nullptr);
             ColorChangeForm = &colourways;
             if (!colourways.InitColorways()) return false;
             TestPrompter().Clear();
             SaveInFileManager(FramePlugIns().ColorFileItem, folder, 0, "ways");
             return NoErrorShown();
         }},
        {"DY loom file", "loom.dy",
         [](const QString& folder) {
             // The main window and a woven design in it.
             TMainForm main;
             std::unique_ptr<TMainImageForm> design = NewSmallDesign(60, 48);
             MakeTwillDesign(*design);
             design->Reweave();
             main.MdiArea()->setActiveSubWindow(design.get());
             main.UpdateMenuState();
             TestPrompter().Clear();
             SaveInFileManager([&main] { main.FFileManagerItemClick(); }, folder, 3, "loom");
             return NoErrorShown();
         }},
        {"weave group", "group.ksd",
         [](const QString& folder) {
             TTextureItem group(folder + "/group.ksd", "Group");
             for (int i = 0; i < 20; ++i)
                 group.Textures.push_back(MakePlainWeave(QStringLiteral("Weave %1").arg(i)));
             return group.SaveToFile() == 0 && NoErrorShown();
         }},
    };
    // The weave sheet's Save in its print dialog, in both picture forms.
    for (const char* name : {"sheet.jpg", "sheet.bmp"}) {
        writers.push_back({name, name,
                           [name](const QString& folder) {
                               SetSheetSaveDialog([&](QWidget*, const QString&, const QString&,
                                                      QString& path, int& filterIndex) {
                                   path = folder + "/" + name;
                                   filterIndex = 0;
                                   return true;
                               });
                               QTimer::singleShot(0, [] {
                                   auto* dialog = qobject_cast<TTexturePrintForm*>(
                                       QApplication::activeModalWidget());
                                   if (!dialog) return;
                                   dialog->btnSave->click();
                                   dialog->reject();
                               });
                               TestPrompter().Clear();
                               FramePlugIns().WeaveSheetPrint(nullptr, PlainSheet());
                               return NoErrorShown();
                           },
                           true});
    }
    // The colour library's sheets saved as pictures, in every form offered.
    const char* const forms[] = {".bmp", ".jpg", ".pct", ".pcx", ".png",
                                 ".psd", ".ras", ".tga", ".tif"};
    for (int index = 1; index <= 9; ++index) {
        const QString name = QStringLiteral("sheets") + forms[index - 1];
        writers.push_back({name, name,
                           [index](const QString& folder) {
                               FramePlugIns().PantonePictureFile(folder + "/sheets", index);
                               TestPrompter().Clear();
                               FramePlugIns().PrintLibrary(0, 1, 1, 1, 2);
                               return NoErrorShown();
                           },
                           true});
    }
    for (const Writer& writer : writers)
        CheckUnderFaults(writer);
}

} // namespace
