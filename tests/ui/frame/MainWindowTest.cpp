#include "BinaryStream.h"
#include "CanvasInfo.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "FileHistory.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "IniFile.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "MorvatBitmap.h"
#include "ReportMail.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "Splash.h"
#include "SystemFolders.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the event loop, without pausing between rounds, until done() holds
// or ms have passed.
bool RunEventsUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

class MainWindowTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
    }

    // A design file written by a design window of a small canvas.
    void MakeDesignFile(const QString& name) {
        TMainImageForm window;
        CanvasInfo info;
        SetCanvasInfo(info, cstUserDefined, 24, 16);
        ASSERT_EQ(window.InitForm(info), 0u);
        ASSERT_EQ(window.SaveToFile(folder_, name, 1, 2), 0u);
    }

    TestSandbox sandbox_;
    QString folder_;
};

TEST_F(MainWindowTest, WithoutDesignsTheDocumentCommandsAreOff) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    EXPECT_EQ(form.ActivationState, 1);
    EXPECT_EQ(form.SaveCompression, 2);
    EXPECT_EQ(form.windowTitle(), "Quilba Design CAD System - Trelin (Professional)");
    for (QAction* item :
         {form.FCloseItem, form.FEnlargeCanvasItem, form.FPrintingItem, form.TextureItem,
          form.WCascadeItem, form.WTileItem, form.WArrangeItem, form.WMinimizeItem})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    for (QMenu* menu : {form.EditItem, form.YarnItem, form.PatternDesignItem, form.ViewItem})
        EXPECT_FALSE(menu->isEnabled()) << menu->title().toStdString();
    EXPECT_TRUE(form.FNewCanvasItem->isEnabled());
    EXPECT_TRUE(form.FFileManagerItem->isEnabled());
    EXPECT_FALSE(form.Timer200ms->isActive());
    EXPECT_FALSE(form.Timer1000ms->isActive());
    ASSERT_NE(MainMenuForm, nullptr);
    EXPECT_FALSE(MainMenuForm->sbNew->isEnabled());
    EXPECT_TRUE(MainMenuForm->sbFile->isEnabled());
    EXPECT_EQ(form.StatusBar->PanelCount(), 6);
    EXPECT_NE(FileHistory, nullptr);
    // Scroll bars only on screens below 1280 x 1024.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const bool small = screen.width() < 1280 || screen.height() < 1024;
    const auto* area = form.findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBarPolicy(),
              small ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

TEST_F(MainWindowTest, ClosingAToolWindowUnticksItsViewItem) {
    FramePlugIns().CreateFullView = [](QWidget* owner) { return new QWidget(owner, Qt::Tool); };
    TMainForm form;
    form.show();
    form.FormActivate(); // a design, so the View menu is in use
    ASSERT_NE(form.FullViewForm, nullptr);
    EXPECT_TRUE(form.VFullViewItem->isChecked());
    form.FullViewForm->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.VFullViewItem->isChecked());
}

TEST_F(MainWindowTest, ShortcutsFollowModalDialogsAndTextFieldsOfDesignWindows) {
    std::vector<bool> enabled, active;
    FramePlugIns().SetShortcutsEnabled = [&](bool on) { enabled.push_back(on); };
    FramePlugIns().SetShortcutsActive = [&](bool on) { active.push_back(on); };
    TMainForm form;
    ASSERT_FALSE(enabled.empty());
    EXPECT_TRUE(enabled.back()); // on from the start
    form.show();
    QDialog dialog(&form);
    dialog.setModal(true);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(enabled.back());
    dialog.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled.back());

    // Typing into a field of a design window inside the frame: shortcuts off.
    form.activateWindow();
    form.FormActivate();
    TMainImageForm* design = form.ActiveDesignWindow();
    ASSERT_NE(design, nullptr);
    auto* field = new QLineEdit(design);
    field->show();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &form);
    ASSERT_EQ(QApplication::focusWidget(), field);
    ASSERT_FALSE(active.empty());
    EXPECT_FALSE(active.back());
}

TEST_F(MainWindowTest, StatusPanelFourTakesTheRestOfTheBar) {
    TMainForm form;
    for (const auto& [width, panel] :
         std::vector<std::pair<int, int>>{{740, 100}, {1000, 360}, {600, 100}}) {
        form.resize(width, 600);
        form.StatusBar->resize(width, form.StatusBar->height());
        QResizeEvent event(form.size(), form.size());
        QCoreApplication::sendEvent(&form, &event);
        EXPECT_EQ(form.StatusBar->PanelWidth(4), panel) << width;
    }
}

// First activation without an argument: a canvas of the configured paper.
TEST_F(MainWindowTest, FirstActivationMakesOneCanvasOfTheConfiguredPaper) {
    PaperSizeName = "cstLetter";
    TMainForm form;
    form.FormActivate();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* design = form.DesignWindows()[0];
    EXPECT_EQ(design->canvasInfo.SizeType, cstLetter);
    EXPECT_EQ(design->canvasInfo.Landscape, 0);
    EXPECT_EQ(design->canvasInfo.DPI, 160);
    EXPECT_EQ(design->canvasInfo.Width, 1280);
    EXPECT_EQ(design->canvasInfo.Height, 1648);
    EXPECT_EQ(StatusSettings::MainImageSize(), 6);
    EXPECT_EQ(design->designFileName, QString("Noname%1.trl").arg(design->windowIndex + 1));
    EXPECT_EQ(form.ActivationState, 2);
    EXPECT_TRUE(form.FCloseItem->isEnabled());
    EXPECT_TRUE(form.Timer200ms->isActive());
    EXPECT_EQ(form.rztabctrlCanvas->count(), 1);
    form.FormActivate(); // never a second start-up canvas
    EXPECT_EQ(form.DesignWindows().size(), 1);
    EXPECT_TRUE(TestPrompter().shown().empty());
}

// Size, resolution, zoom and pointer belong to a design: they go with the
// last one.
TEST_F(MainWindowTest, ClosingTheLastDesignClearsItsStatusTexts) {
    TMainForm form;
    form.show();
    form.FormActivate();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    form.Timer200msTimer();
    EXPECT_FALSE(form.StatusBar->PanelText(0).isEmpty());
    EXPECT_FALSE(form.StatusBar->PanelText(2).isEmpty());
    form.DesignWindows()[0]->close();
    Flush();
    ASSERT_TRUE(form.DesignWindows().isEmpty());
    for (int panel = 0; panel < 4; ++panel)
        EXPECT_EQ(form.StatusBar->PanelText(panel), "") << panel;
}

// The status and ruler timers keep running while a design is open; with the
// pointer still, nothing is painted again.
TEST_F(MainWindowTest, AnIdleDesignPaintsNothing) {
    TMainForm form;
    form.show();
    form.FormActivate();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(500); // the first paints and the first timer rounds
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    QTest::qWait(1300);
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(form.Timer200ms->isActive());
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(MainWindowTest, UnknownPaperNamesStartOnA4AndWriteNothing) {
    PaperSizeName = "cstB5";
    TMainForm form;
    form.FormActivate();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(form.DesignWindows()[0]->canvasInfo.Width, 1247);
    const TIniFile status(StatusIniPath());
    EXPECT_FALSE(status.ValueExists("MainImage", "Size"));
}

TEST_F(MainWindowTest, CommandLineDesignOpensAndOtherFilesDoNot) {
    MakeDesignFile("start.trl");
    struct Case {
        QString argument;
        int windows;
    };
    for (const Case& c : {Case{folder_ + "/start.trl", 1}, Case{folder_ + "/notes.txt", 0}}) {
        SetCommandLineArgument(c.argument);
        TMainForm form;
        form.FormActivate();
        ASSERT_EQ(form.DesignWindows().size(), c.windows) << c.argument.toStdString();
        if (c.windows) {
            EXPECT_EQ(form.DesignWindows()[0]->designFileName, "start.trl");
        }
        EXPECT_TRUE(TestPrompter().shown().empty());
    }
}

TEST_F(MainWindowTest, EachDroppedFileGetsItsOwnWindow) {
    MakeDesignFile("a.trl");
    MakeDesignFile("c.trl");
    WriteTestFile(folder_ + "/b.trl", "not a design");
    WriteTestFile(folder_ + "/d.txt", "text");
    TMainForm form;
    form.WMDropFiles(
        {folder_ + "/a.trl", folder_ + "/b.trl", folder_ + "/c.trl", folder_ + "/d.txt"});
    Flush();
    const QList<TMainImageForm*> windows = form.DesignWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->designFileName, "a.trl");
    EXPECT_EQ(windows[1]->designFileName, "c.trl");
    ASSERT_EQ(TestPrompter().shown().size(), 1u); // one message, for b.trl
    EXPECT_EQ(form.rztabctrlCanvas->count(), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Only the current tab offers its close button.
    const int current = form.rztabctrlCanvas->currentIndex();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.rztabctrlCanvas->tabButton(i, QTabBar::RightSide)
                      ->isVisibleTo(form.rztabctrlCanvas),
                  i == current);
}

// Paths from another process open only when they name a file of a known
// kind by an absolute path; others are passed over without a word.
TEST_F(MainWindowTest, HandedOverPathsAreChecked) {
    MakeDesignFile("given.trl");
    WriteTestFile(folder_ + "/note.txt", "text");
    TMainForm form;
    for (const QString& path : {QString(), folder_ + "/note.txt", QString("given.trl"),
                                folder_ + "/given.trl" + QChar(0) + "x"})
        form.WMCopyData(path);
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_TRUE(TestPrompter().shown().empty());
    // A design file that is not there is reported as opening it would.
    form.WMCopyData(folder_ + "/missing.trl");
    ASSERT_TRUE(QTest::qWaitFor([] { return !TestPrompter().shown().empty(); }));
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    TestPrompter().Clear();
    form.WMCopyData(folder_ + "/given.trl");
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.DesignWindows().isEmpty(); }));
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(form.DesignWindows()[0]->designFolder, folder_);
}

// A folder named like a design, a text file named like a colour file and a
// file that is not there: from the command line, a second start, a drop and
// the recent files, each says which file failed and why, in the same words,
// and the designs open before stay as they were, the active one included.
TEST_F(MainWindowTest, EveryRoadReportsAFailedOpenAlikeAndKeepsTheDesigns) {
    MakeDesignFile("a.trl");
    MakeDesignFile("b.trl");
    QDir().mkpath(folder_ + "/y.trl");
    WriteTestFile(folder_ + "/z.trc", "just some text\n");
    WriteTestFile(
        BinDir + "/English.lqa",
        "[Message]\nLength=40\n25=The file cannot be opened.\n29=The file cannot be read.\n");
    LanguageName = "English";
    enum Road { kCommandLine, kSecondStart, kDrop, kRecentFiles };
    for (const QString name : {"y.trl", "z.trc", "missing.trl"}) {
        const QString path = folder_ + "/" + name;
        std::vector<QString> messages;
        for (Road road : {kCommandLine, kSecondStart, kDrop, kRecentFiles}) {
            SCOPED_TRACE(name.toStdString() + " road " + std::to_string(road));
            TestPrompter().Clear();
            SetCommandLineArgument(road == kCommandLine ? path : QString());
            TMainForm form;
            // Only the command line's road makes the first activation's design.
            if (road != kCommandLine) form.ActivationState = 2;
            form.show();
            TMainImageForm* first = nullptr;
            if (road == kCommandLine) {
                form.FormActivate();
            } else {
                form.OpenFile(folder_, "a.trl");
                form.OpenFile(folder_, "b.trl");
                ASSERT_EQ(form.DesignWindows().size(), 2);
                first = form.DesignWindows()[0];
                form.MdiArea()->setActiveSubWindow(first);
                first->showMaximized();
                ASSERT_TRUE(TestPrompter().shown().empty());
                if (road == kSecondStart) {
                    form.WMCopyData(path);
                    ASSERT_TRUE(QTest::qWaitFor([] { return !TestPrompter().shown().empty(); }));
                } else if (road == kDrop) {
                    form.WMDropFiles({path});
                } else {
                    FileHistory->Add(folder_, name, 1, 16);
                    ASSERT_FALSE(FileHistory->Items().empty());
                    FileHistory->Items()[0]->trigger();
                }
            }
            Flush();
            ASSERT_EQ(TestPrompter().shown().size(), 1u);
            const QString text = TestPrompter().shown()[0].text;
            const QStringList lines = text.split('\n');
            ASSERT_EQ(lines.size(), 2) << text.toStdString();
            EXPECT_TRUE(lines[0].startsWith("The file cannot be")) << text.toStdString();
            EXPECT_EQ(lines[1], path);
            messages.push_back(text);
            EXPECT_EQ(form.DesignWindows().size(), first ? 2 : 0);
            EXPECT_EQ(form.rztabctrlCanvas->count(), first ? 2 : 0);
            EXPECT_EQ(form.ActiveDesignWindow(), first);
            EXPECT_EQ(CurrentMainImageForm(), first);
            if (first) {
                EXPECT_EQ(form.rztabctrlCanvas->currentIndex(), form.TabIndexOf(first));
                EXPECT_TRUE(first->isMaximized());
            }
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
        for (const QString& text : messages)
            EXPECT_EQ(text, messages.front()) << name.toStdString();
    }
}

TEST_F(MainWindowTest, ARecentFileThatCannotBeReadShowsOneMessageAndLeavesNothing) {
    WriteTestFile(folder_ + "/broken.trl", QByteArray(10, 'x'));
    TMainForm form;
    form.OpenFile(folder_, "broken.trl");
    Flush();
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_EQ(form.rztabctrlCanvas->count(), 0);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, TabsFollowTheWindowsNamesAndModifiedFlags) {
    TMainForm form;
    form.FormActivate();
    TMainImageForm* design = form.DesignWindows().at(0);
    const int index = form.TabIndexOf(design);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(form.rztabctrlCanvas->tabToolTip(index), design->designFileName);
    EXPECT_FALSE(form.rztabctrlCanvas->TabModified(index));
    design->SetModified(true);
    EXPECT_TRUE(form.rztabctrlCanvas->TabModified(index));
    design->SetModified(false);
    EXPECT_FALSE(form.rztabctrlCanvas->TabModified(index));

    // Hiding and showing the row rebuilds it from the windows.
    design->SetModified(true);
    form.VCanvasTabItem->setChecked(false);
    form.VCanvasTabItemClick();
    EXPECT_TRUE(form.rztabctrlCanvas->isHidden());
    form.VCanvasTabItem->setChecked(true);
    form.VCanvasTabItemClick();
    ASSERT_EQ(form.rztabctrlCanvas->count(), 1);
    EXPECT_EQ(form.TabWindow(0), design);
    EXPECT_TRUE(form.rztabctrlCanvas->TabModified(0));
    design->SetModified(false);
}

TEST_F(MainWindowTest, LongCaptionsAreCutToFitTheTab) {
    TMainForm form;
    const QString shortName = "a.trl";
    EXPECT_EQ(form.FitTabCaption(shortName), shortName);
    const QString longName = "a very long design name that is far wider than a tab.trl";
    const QString shown = form.FitTabCaption(longName);
    EXPECT_TRUE(shown.endsWith("..."));
    EXPECT_TRUE(longName.startsWith(shown.chopped(3)));
    const int room = TCanvasTabBar::kTabWidth - 40;
    const int width = QFontMetrics(form.font()).horizontalAdvance(longName);
    EXPECT_EQ(shown.size() - 3, (longName.size() * room) / width - 3);
    EXPECT_EQ(form.FitTabCaption(QString(400, QChar('W'))).left(3),
              QString(400, QChar('W')).left(3));
}

TEST_F(MainWindowTest, ClosingAModifiedDesignFromItsTabAndCancellingKeepsTheTab) {
    TMainForm form;
    form.FormActivate();
    TMainImageForm* design = form.DesignWindows().at(0);
    design->SetModified(true);
    TestPrompter().Answer(mrCancel);
    form.rztabctrlCanvasClose(0);
    Flush();
    EXPECT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(form.rztabctrlCanvas->count(), 1);
    TestPrompter().Answer(mrNo);
    form.rztabctrlCanvasClose(0);
    Flush();
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_EQ(form.rztabctrlCanvas->count(), 0);
    EXPECT_FALSE(form.FCloseItem->isEnabled()); // the menus followed the last close
    form.rztabctrlCanvasContextPopup();
    EXPECT_FALSE(form.mnitmCloseTab->isEnabled());
    EXPECT_FALSE(form.mnitmPrintTab->isEnabled());
}

TEST_F(MainWindowTest, FileManagerNamesTakeTheKindsExtension) {
    TMainForm form;
    struct Case {
        QString typed;
        int kind;
        QString name;
    };
    for (const Case& c :
         {Case{"cloth", 4, "cloth.dy"}, Case{"cloth.DY", 4, "cloth.DY"},
          Case{"cloth.trl", 4, "cloth.trl.dy"}, Case{"cloth.trv", 1, "cloth.trl"},
          Case{"cloth.v7.TRV", 1, "cloth.v7.trl"}, Case{"cloth.trv.bak", 1, "cloth.trv.bak.trl"},
          Case{"cloth.TRL", 1, "cloth.TRL"}, Case{"cloth", 3, "cloth.trv"}})
        EXPECT_EQ(form.FMOnFileName(c.typed, c.kind), c.name)
            << c.typed.toStdString() << " " << c.kind;
}

TEST_F(MainWindowTest, FileManagerIsSetUpFromTheCurrentDesign) {
    TMainForm form;
    TFileManagerRequest seen;
    FramePlugIns().FileManager = [&seen, this](TFileManagerRequest& request) {
        seen = request;
        request.SelectedDirectory = folder_;
        request.Compress = false;
        // Saving through the callback writes the current design.
        EXPECT_EQ(request.OnSave(folder_, "saved.trl", 1, 0), 0u);
        return true;
    };
    form.FormActivate();
    form.FFileManagerItemClick();
    EXPECT_TRUE(seen.FirstOpen);
    EXPECT_EQ(seen.ColorDepth, 16);
    EXPECT_TRUE(seen.SaveEnabled);
    EXPECT_TRUE(seen.Compress);
    EXPECT_TRUE(seen.Filter.startsWith("Quilba Trelin File (*.trl)|*.trl|"));
    EXPECT_TRUE(QFile::exists(folder_ + "/saved.trl"));
    // The box's state went to that save only: the next opening is ticked again.
    EXPECT_EQ(form.SaveCompression, 2);
    EXPECT_EQ(form.FileManagerFirstOpen, 0);
    const TIniFile ini(JoinPath(ModuleConfigDir, "Main.ini"));
    EXPECT_EQ(ini.ReadString("FileManager", "DirectoryName", ""), folder_);
    form.FFileManagerItemClick();
    EXPECT_FALSE(seen.FirstOpen);
    EXPECT_TRUE(seen.Compress);
}

TEST_F(MainWindowTest, LeavingAModeAsksWithItsTextAndCancelKeepsIt) {
    WriteTestFile(sandbox_.Install() + "/Bin/Trelin/English.lqa",
                  "[Main]\nLength=76\n61=Close the weave designer?\n74=Close the yarn maker?\n");
    LanguageName = "English";
    TMainForm form;
    int freed = 0;
    FramePlugIns().OpenModeWindows = [](int, QWidget*) {};
    FramePlugIns().FreeModeWindows = [&freed](int) { ++freed; };
    form.OpenToolWindow(3);
    ASSERT_EQ(form.MainMode, 3);
    TestPrompter().Answer(IDCANCEL);
    EXPECT_FALSE(form.LeaveMode(false));
    EXPECT_EQ(form.MainMode, 3);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, "Close the weave designer?");
    EXPECT_EQ(TestPrompter().shown()[0].caption, "Warning");
    EXPECT_EQ(freed, 0);
    TestPrompter().Answer(IDOK);
    EXPECT_TRUE(form.LeaveMode(false));
    EXPECT_EQ(form.MainMode, 0);
    EXPECT_EQ(freed, 1);
    form.OpenToolWindow(1);
    form.WMLeaveMode(); // the private request never asks
    EXPECT_EQ(form.MainMode, 0);
    EXPECT_EQ(TestPrompter().shown().size(), 2u);
}

TEST_F(MainWindowTest, ShutDownAsksEveryDesignAndWritesTheRecentFiles) {
    MakeDesignFile("kept.trl");
    TMainForm form;
    form.OpenFile(folder_, "kept.trl");
    ASSERT_EQ(form.DesignWindows().size(), 1);
    form.DesignWindows()[0]->SetModified(true);
    TestPrompter().Answer(mrCancel);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(MainMenuForm != nullptr, true);
    TestPrompter().Answer(mrNo);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(MainMenuForm, nullptr);
    EXPECT_EQ(FileHistory, nullptr);
    const std::vector<tagHistory> history =
        ReadFileHistory(JoinPath(ModuleConfigDir, "Main.ini"), 8);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].FileName, "kept.trl");
    EXPECT_EQ(history[0].DirectoryName, folder_);
}

// The session manager's request to save at logout asks about a changed
// design as File > Exit does: Cancel keeps the program and cancels the
// logout, No lets the program close. The error report waits for a later
// shut-down. Without the session manager's leave to talk to the user
// nothing is asked and nothing closes.
TEST_F(MainWindowTest, ALogoutRequestAsksAboutChangedDesigns) {
    MakeDesignFile("kept.trl");
    const QByteArray original = ReadTestFile(folder_ + "/kept.trl");
    QDir().mkpath(JoinPath(ConfigDir, "Exception"));
    WriteTestFile(JoinPath(ConfigDir, "Exception/NotMainForm.log"), "record");
    FramePlugIns().IsNetworkAlive = [] { return true; };
    int offered = 0;
    FramePlugIns().ErrorReport = [&offered](QWidget*) { ++offered; };
    struct Case {
        const char* what;
        bool mayAsk;
        int answer;
        bool asked, cancelled, closed;
    };
    const Case cases[] = {{"Cancel", true, mrCancel, true, true, false},
                          {"No", true, mrNo, true, false, true},
                          {"no leave to ask", false, mrNo, false, false, false}};
    for (const Case& c : cases) {
        TestPrompter().Clear();
        TMainForm form;
        form.ActivationState = 2;
        form.show();
        form.OpenFile(folder_, "kept.trl");
        Flush();
        ASSERT_EQ(form.DesignWindows().size(), 1);
        form.DesignWindows()[0]->SetModified(true);
        int cancelled = 0;
        if (c.mayAsk) form.SessionAllowsInteraction = [](QSessionManager&) { return true; };
        form.CancelSessionEnd = [&cancelled](QSessionManager&) { ++cancelled; };
        TestPrompter().Answer(c.answer);
        RequestSaveAtLogout();
        Flush();
        EXPECT_EQ(TestPrompter().shown().size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked && !TestPrompter().shown().empty()) {
            EXPECT_TRUE(TestPrompter().shown()[0].text.contains("kept.trl")) << c.what;
        }
        EXPECT_EQ(cancelled, c.cancelled ? 1 : 0) << c.what;
        EXPECT_EQ(form.isVisible(), !c.closed) << c.what;
        EXPECT_EQ(form.DesignWindows().isEmpty(), c.closed) << c.what;
        EXPECT_EQ(ReadTestFile(folder_ + "/kept.trl"), original) << c.what;
        EXPECT_EQ(offered, 0) << c.what;
    }
}

TEST_F(MainWindowTest, ErrorReportIsOfferedOnlyWithLogsReportingAndANetwork) {
    int offered = 0;
    struct Case {
        QString setting;
        bool log;
        bool network;
        bool offer;
    };
    for (const Case& c : {Case{"TRUE", true, true, true}, Case{"false", true, true, false},
                          Case{"no", true, true, false}, Case{"true", false, true, false},
                          Case{"true", true, false, false}}) {
        QDir(JoinPath(ConfigDir, "Exception")).removeRecursively();
        QDir().mkpath(JoinPath(ConfigDir, "Exception"));
        if (c.log) WriteTestFile(JoinPath(ConfigDir, "Exception/NotMainForm.log"), "record");
        ASSERT_TRUE(ConfigurationSettings::WriteErrorReport(c.setting));
        FramePlugIns().IsNetworkAlive = [&c] { return c.network; };
        FramePlugIns().ErrorReport = [&offered](QWidget*) { ++offered; };
        const int before = offered;
        {
            TMainForm form;
            form.close();
        }
        EXPECT_EQ(offered - before, c.offer ? 1 : 0)
            << c.setting.toStdString() << c.log << c.network;
    }
}

// The Window menu lists the open designs below its commands, the active one
// ticked; choosing one brings its window forward.
TEST_F(MainWindowTest, TheWindowMenuListsTheOpenDesigns) {
    MakeDesignFile("Plaid.trl");
    MakeDesignFile("Stripe.trl");
    TMainForm form;
    form.show();
    Flush(); // the first activation's new canvas
    form.OpenFile(folder_, "Plaid.trl");
    form.OpenFile(folder_, "Stripe.trl");
    ASSERT_EQ(form.DesignWindows().size(), 3);
    auto openWindowMenu = [&form] {
        QMenuBar* bar = form.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(form.WindowItem->menuAction()).center());
        EXPECT_TRUE(form.WindowItem->isVisible());
    };
    auto listed = [&form] {
        QStringList captions;
        for (QAction* item : form.WindowListItems)
            if (!item->isSeparator()) captions << (item->isChecked() ? "* " : "") + item->text();
        return captions;
    };
    openWindowMenu();
    const QStringList shown = listed();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith("&2 ") && shown[1].endsWith("/Plaid.trl"))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[2].startsWith("* &3 ") && shown[2].endsWith("/Stripe.trl"))
        << shown[2].toStdString();
    QAction* plaid = form.WindowListItems[2];
    QTest::mouseClick(form.WindowItem, Qt::LeftButton, Qt::NoModifier,
                      form.WindowItem->actionGeometry(plaid).center());
    Flush();
    ASSERT_NE(form.ActiveDesignWindow(), nullptr);
    EXPECT_TRUE(form.ActiveDesignWindow()->windowTitle().endsWith("/Plaid.trl"));
    // Shown again, the list follows the windows: one closed, another active.
    form.ActiveDesignWindow()->close();
    Flush();
    openWindowMenu();
    EXPECT_EQ(listed().size(), 2);
    EXPECT_EQ(listed().filter("Plaid").size(), 0);
    form.WindowItem->close();
}

// Reopen hovered while the list is empty still opens its list once a
// closed design has gone into it, and its item opens the design again.
TEST_F(MainWindowTest, ReopenOpensAfterBeingHoveredWhileEmpty) {
    MakeDesignFile("Plaid.trl");
    TMainForm form;
    userinput::ShowActive(&form);
    Flush(); // the first activation's new canvas
    ASSERT_TRUE(FileHistory->Entries().empty());
    auto hoverReopen = [&form] {
        QMenuBar* bar = form.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(form.FileItem->menuAction()).center());
        EXPECT_TRUE(QTest::qWaitFor([&form] { return form.FileItem->isVisible(); }, 2000));
        const QPoint reopen =
            form.FileItem->actionGeometry(form.FReopenItem->menuAction()).center();
        // Down the menu from its first item onto Reopen, as a hand moves.
        for (int y = 2; y < reopen.y(); y += 3)
            QTest::mouseMove(form.FileItem, QPoint(reopen.x(), y));
        QTest::mouseMove(form.FileItem, reopen);
        return QTest::qWaitFor([&form] { return form.FReopenItem->isVisible(); }, 1500);
    };
    EXPECT_FALSE(hoverReopen()); // nothing to list
    form.FileItem->close();
    Flush();

    form.OpenFile(folder_, "Plaid.trl");
    ASSERT_EQ(form.DesignWindows().size(), 2);
    form.ActiveDesignWindow()->close();
    Flush();
    ASSERT_EQ(FileHistory->Entries().size(), 1u);
    ASSERT_TRUE(hoverReopen());
    QAction* first = FileHistory->Items().at(0);
    QTest::mouseClick(form.FReopenItem, Qt::LeftButton, Qt::NoModifier,
                      form.FReopenItem->actionGeometry(first).center());
    Flush();
    ASSERT_EQ(form.DesignWindows().size(), 2);
    EXPECT_TRUE(form.ActiveDesignWindow()->windowTitle().endsWith("/Plaid.trl"));
}

TEST_F(MainWindowTest, NewCanvasCommandMakesTheDialogsCanvas) {
    TMainForm form;
    form.FNewCanvasItemClick(); // no dialog in this build: nothing happens
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    FramePlugIns().NewCanvasDialog = [](CanvasInfo& info) {
        info.DPI = 320;
        info.Landscape = 1;
        SetCanvasInfo(info, cstA3, 0, 0);
        return true;
    };
    form.FNewCanvasItemClick();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(form.DesignWindows()[0]->canvasInfo.Width, SideDots(320, 15.6));
    FramePlugIns().NewCanvasDialog = [](CanvasInfo& info) {
        info.DPI = 0; // a canvas of no resolution
        return true;
    };
    form.FNewCanvasItemClick();
    Flush();
    EXPECT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
}

TEST_F(MainWindowTest, AnotherStartHandsItsPathToTheRunningOne) {
    const QString name = InstanceServerName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(TInstanceLink::HandOver(name, "/nobody/listens.trl", 500),
              TInstanceLink::THandOver::NoProgram);
    TInstanceLink link(name);
    ASSERT_TRUE(link.Listen());
    QStringList received;
    QObject::connect(&link, &TInstanceLink::PathReceived,
                     [&received](const QString& p) { received << p; });
    const QString path = QString::fromUtf8("/tmp/무늬 design.trl");
    auto handed = std::async(std::launch::async,
                             [&name, &path] { return TInstanceLink::HandOver(name, path); });
    while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(handed.get(), TInstanceLink::THandOver::Taken);
    EXPECT_EQ(received, QStringList{path});
}

// The folder of the lock and the socket lies where others might make it
// first: it is taken only when it is a real folder of this user's that
// nobody else may enter; otherwise no socket is made there at all.
TEST_F(MainWindowTest, TheInstanceFolderIsTakenOnlyWhenPrivate) {
    const QString folder = SystemFolders::Path(SystemFolders::Kind::Instance);
    ASSERT_TRUE(folder.startsWith(sandbox_.Root()));
    const QString elsewhere = sandbox_.Root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QByteArray native = QFile::encodeName(folder);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"not there yet", [] {}, true},
        {"open to others",
         [&] {
             ::mkdir(native.constData(), 0755);
             ::chmod(native.constData(), 0755);
         },
         false},
        {"a link to a private folder",
         [&] {
             ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
             QFile::link(elsewhere, folder);
         },
         false},
        {"a file", [&] { WriteTestFile(folder, "x"); }, false},
        {"another user's",
         [&] {
             ::mkdir(native.constData(), 0700);
             if (::chown(native.constData(), ::geteuid() + 1, ::getegid()) != 0)
                 ::chmod(native.constData(), 0770); // not root: still not a private folder
         },
         false},
    };
    for (const Case& c : cases) {
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        c.make();
        const QString name = InstanceServerName();
        EXPECT_EQ(!name.isEmpty(), c.taken) << c.what;
        if (c.taken) {
            struct stat st {};
            ASSERT_EQ(::stat(native.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << c.what;
            continue;
        }
        TInstanceLink link(name);
        EXPECT_FALSE(link.Listen()) << c.what;
        EXPECT_FALSE(link.AnotherRuns()) << c.what;
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << c.what;
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
}

// A start while the running program's main thread is busy for longer than
// the hand-over waits: its path reaches the running program once that is
// free, and the socket stays the running program's, also when the later
// start tries to listen itself.
TEST_F(MainWindowTest, AStartWhileTheRunningOneIsBusyNeverTakesItsSocket) {
    const QString name = InstanceServerName();
    TInstanceLink link(name);
    ASSERT_TRUE(link.Listen());
    QStringList received;
    QObject::connect(&link, &TInstanceLink::PathReceived,
                     [&received](const QString& p) { received << p; });
    // The main thread waits for the later start without running its loop.
    TInstanceLink::THandOver handed{};
    bool listened = true, anotherRuns = false;
    std::thread later([&] {
        handed = TInstanceLink::HandOver(name, "/tmp/later.trl", 300);
        TInstanceLink second(name);
        listened = second.Listen();
        anotherRuns = second.AnotherRuns();
    });
    later.join();
    EXPECT_EQ(handed, TInstanceLink::THandOver::Sent);
    EXPECT_FALSE(listened);
    EXPECT_TRUE(anotherRuns);
    ASSERT_TRUE(QTest::qWaitFor([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{"/tmp/later.trl"});
    // The running program still answers on its socket.
    auto again = std::async(std::launch::async,
                            [&name] { return TInstanceLink::HandOver(name, "/tmp/again.trl"); });
    RunEventsUntil(
        [&again] { return again.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000);
    EXPECT_EQ(again.get(), TInstanceLink::THandOver::Taken);
    EXPECT_EQ(received.back(), "/tmp/again.trl");
}

// A socket file that nobody listens on is what a program that ended
// without cleaning up leaves: the next start takes its place.
TEST_F(MainWindowTest, AStartTakesTheSocketOfAProgramThatIsGone) {
    const QString name = InstanceServerName();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // bound, never listened: a dead program's socket
    }
    ASSERT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(TInstanceLink::HandOver(name, "/tmp/x.trl", 300),
              TInstanceLink::THandOver::NoProgram);
    TInstanceLink link(name);
    EXPECT_TRUE(link.Listen());
    EXPECT_FALSE(link.AnotherRuns());
}

// The socket is closed to other users and goes with the program that made
// it; a peer that sends a length no path can have is cut off unanswered,
// and the next start is still heard.
TEST_F(MainWindowTest, TheInstanceSocketCutsOffABadMessageAndGoesWithTheProgram) {
    const QString name = InstanceServerName();
    const QByteArray native = QFile::encodeName(name);
    QStringList received;
    {
        TInstanceLink link(name);
        ASSERT_TRUE(link.Listen());
        QObject::connect(&link, &TInstanceLink::PathReceived,
                         [&received](const QString& p) { received << p; });
        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const char odd[] = {3, 0, 0, 0, 'a', 'b', 'c'};
        ASSERT_EQ(::send(fd, odd, sizeof odd, MSG_NOSIGNAL), ssize_t(sizeof odd));
        char answer = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 0; }));
        ::close(fd);
        EXPECT_TRUE(received.isEmpty());

        auto handed = std::async(
            std::launch::async, [&name] { return TInstanceLink::HandOver(name, "/tmp/next.trl"); });
        RunEventsUntil(
            [&handed] {
                return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            10000);
        EXPECT_EQ(handed.get(), TInstanceLink::THandOver::Taken);
        EXPECT_EQ(received, QStringList{"/tmp/next.trl"});
    }
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(TInstanceLink::HandOver(name, "/tmp/late.trl", 300),
              TInstanceLink::THandOver::NoProgram);
}

// Ten thousand paths handed over in a row, nearly all of them unreadable,
// while designs are open: the program stays up, the open designs stay, one
// message names the failures, and the error logs and the report mail stay
// within their caps.
TEST_F(MainWindowTest, AFloodOfHandedOverPathsGivesOneMessageAndBoundedLogs) {
    for (const char* name : {"open1.trl", "open2.trl", "good1.trl", "good2.trl"})
        MakeDesignFile(name);
    WriteTestFile(folder_ + "/broken.trl", "not a design");
    TMainForm form;
    form.ActivationState = 2;
    form.OpenFile(folder_, "open1.trl");
    form.OpenFile(folder_, "open2.trl");
    ASSERT_EQ(form.DesignWindows().size(), 2);
    const QString name = InstanceServerName();
    TInstanceLink link(name);
    ASSERT_TRUE(link.Listen());
    DeliverHandOvers(link, form);
    QStringList paths = {folder_ + "/good1.trl", folder_ + "/broken.trl", folder_ + "/good2.trl"};
    for (int i = 0; paths.size() < 10000; ++i)
        paths << folder_ + QStringLiteral("/missing%1.trl").arg(i);
    std::atomic<int> taken = 0, sent = 0;
    std::thread sender([&] {
        for (const QString& path : paths) {
            taken += TInstanceLink::HandOver(name, path, 5000) == TInstanceLink::THandOver::Taken;
            ++sent;
        }
    });
    RunEventsUntil([&] { return sent == paths.size(); }, 120000);
    sender.join();
    ASSERT_EQ(taken, paths.size());
    ASSERT_TRUE(QTest::qWaitFor([] { return !TestPrompter().shown().empty(); }, 60000));
    Flush();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    const QStringList lines = TestPrompter().shown()[0].text.split('\n');
    // The reason, the first twenty failures by name, then how many more.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[1], folder_ + "/broken.trl");
    EXPECT_EQ(lines[2], folder_ + "/missing0.trl");
    EXPECT_EQ(lines[21], QStringLiteral("\u2026 (%1)").arg(10000 - 2 - 20));
    QStringList open;
    for (TMainImageForm* window : form.DesignWindows())
        open << window->designFileName;
    EXPECT_EQ(open, QStringList({"open1.trl", "open2.trl", "good1.trl", "good2.trl"}));

    // The error logs: at most 32 files and the designs' log, each within
    // 512 KiB and the one record that reached it.
    const QStringList logs = CollectReportFiles(ErrorLogFolder());
    EXPECT_GE(logs.size(), 2);
    EXPECT_LE(logs.size(), 33);
    qint64 largestRecord = 0, total = 0;
    for (const QString& log : logs) {
        const qint64 size = QFileInfo(log).size();
        total += size;
        largestRecord = std::max(largestRecord, size);
    }
    EXPECT_LE(largestRecord, 512 * 1024 + 256 * 1024);
    EXPECT_LE(total, 33 * (512 * 1024 + 256 * 1024));
    TReportMailSettings settings;
    TMailMessage mail;
    QString error;
    ASSERT_TRUE(ComposeReportMail({}, settings, logs, "quilba-trelin", "11.0", mail, error));
    qint64 attached = 0;
    for (const QString& file : mail.Attachments)
        attached += QFileInfo(file).size();
    EXPECT_FALSE(mail.Attachments.isEmpty());
    EXPECT_LE(mail.Attachments.size(), kMaxReportAttachments);
    EXPECT_LE(attached, kMaxReportAttachmentBytes);
}

// A box that waits for the user, as a message box does: its own event loop
// runs while it is up. The first box sends a flood of hand-overs, then closes.
class FloodWhileUpPrompter : public ScriptedPrompter {
public:
    std::function<void()> whileFirstIsUp;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override {
        const bool first = shown().empty();
        const int answer = ScriptedPrompter::MessageDlg(text, type, buttons, caption);
        if (first && whileFirstIsUp) whileFirstIsUp();
        return answer;
    }
};

// Whatever put a failure box up (a handed-over path or the user's own open),
// paths handed over while it is up are opened once it closes, and their
// failures are summed up in one more box.
TEST_F(MainWindowTest, AFloodWhileAFailureBoxIsUpIsSummedUpOnceItCloses) {
    MakeDesignFile("good.trl");
    WriteTestFile(folder_ + "/broken.trl", "not a design");
    for (const bool boxFromHandOver : {true, false}) {
        SCOPED_TRACE(boxFromHandOver ? "box from a handed-over path" : "box from an open");
        TMainForm form;
        form.ActivationState = 2;
        const QString name = InstanceServerName();
        TInstanceLink link(name);
        ASSERT_TRUE(link.Listen());
        DeliverHandOvers(link, form);
        QStringList flood = {folder_ + "/good.trl"};
        for (int i = 0; flood.size() < 400; ++i)
            flood << folder_ + QStringLiteral("/missing%1.trl").arg(i);
        FloodWhileUpPrompter prompter;
        std::atomic<int> taken = 0;
        prompter.whileFirstIsUp = [&] {
            std::atomic<int> sent = 0;
            std::thread sender([&] {
                for (const QString& path : flood) {
                    taken += TInstanceLink::HandOver(name, path, 5000) ==
                             TInstanceLink::THandOver::Taken;
                    ++sent;
                }
            });
            RunEventsUntil([&] { return sent == flood.size(); }, 60000);
            sender.join();
            QTest::qWait(2 * 200); // the user reads the box for a while
        };
        SetPrompter(&prompter);
        if (boxFromHandOver) {
            auto handOver = std::async(std::launch::async, [&] {
                return TInstanceLink::HandOver(name, folder_ + "/broken.trl", 5000);
            });
            RunEventsUntil([&] { return !prompter.shown().empty(); }, 10000);
            ASSERT_EQ(handOver.get(), TInstanceLink::THandOver::Taken);
        } else {
            form.OpenFile(folder_, "broken.trl");
        }
        const bool summed = RunEventsUntil([&] { return prompter.shown().size() >= 2; }, 20000);
        SetPrompter(&TestPrompter());
        ASSERT_EQ(taken, flood.size());
        ASSERT_TRUE(summed);
        Flush();
        ASSERT_EQ(prompter.shown().size(), 2u);
        EXPECT_TRUE(prompter.shown()[0].text.contains(folder_ + "/broken.trl"));
        const QStringList lines = prompter.shown()[1].text.split('\n');
        ASSERT_EQ(lines.size(), 22);
        EXPECT_EQ(lines[1], folder_ + "/missing0.trl");
        // 256 wait, the rest were refused; all but the one design failed.
        EXPECT_EQ(lines[21], QStringLiteral("\u2026 (%1)").arg(400 - 1 - 20));
        ASSERT_EQ(form.DesignWindows().size(), 1);
        EXPECT_EQ(form.DesignWindows()[0]->designFileName, "good.trl");
        for (TMainImageForm* window : form.DesignWindows())
            window->SetModified(false);
    }
}

// The splash finds the picture the build draws into the module folder.
TEST_F(MainWindowTest, TheSplashShowsTheShippedPicture) {
    sandbox_.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    const Tsplash splash;
    ASSERT_TRUE(splash.ConfigurationLoaded());
    EXPECT_TRUE(splash.PicturePath().endsWith("/Bin/Trelin/splash.bmp"));
    EXPECT_EQ(splash.size(), QSize(480, 300));
    EXPECT_FALSE(splash.imgSplash->pixmap().isNull());
    // The splash reads its bitmap itself; the picture is the toolkit's to the pixel.
    const QImage shown = splash.imgSplash->pixmap().toImage();
    const QImage toolkit(splash.PicturePath());
    EXPECT_EQ(shown.convertToFormat(toolkit.format()), toolkit);
}

namespace {

// A bitmap file of 24-bit pixels: width by |height|, stored bottom-up for a
// positive height, pixel (x, y) of colour (x * 40, y * 60, x + y).
QByteArray PlainBitmap(int width, int height, uint16_t bits = 24, uint32_t compression = 0) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(buffer);
    const int rows = std::abs(height);
    const int stride = (width * bits / 8 + 3) / 4 * 4;
    w.Write("BM", 2);
    w.U32(54 + stride * rows);
    w.U32(0);
    w.U32(54);
    w.U32(40);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(bits);
    w.U32(compression);
    w.U32(stride * rows);
    w.I32(2835);
    w.I32(3780);
    w.U32(0);
    w.U32(0);
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            w.U8(uint8_t(x + y));
            w.U8(uint8_t(y * 60));
            w.U8(uint8_t(x * 40));
            if (bits == 32) w.U8(0);
        }
        for (int pad = width * bits / 8; pad < stride; ++pad)
            w.U8(0);
    }
    return buffer.data();
}

} // namespace

// Rows padded to whole words, either way up, and the bitmaps the splash
// leaves to the toolkit: the picture is always the toolkit's.
TEST_F(MainWindowTest, TheSplashPictureIsTheToolkitsPicture) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool plain; // read by the splash itself, not left to the toolkit
    };
    const QByteArray plain = PlainBitmap(5, 3);
    const Case cases[] = {
        {"bottom-up, padded rows", plain, true},
        {"top-down", PlainBitmap(7, -4), true},
        {"one pixel", PlainBitmap(1, 1), true},
        {"32-bit pixels", PlainBitmap(3, 2, 32), false},
        {"no bitmap", QByteArray("BM not a bitmap at all"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = sandbox_.Root() + "/picture.bmp";
        WriteTestFile(path, c.bytes);
        const QImage read = ReadSplashPicture(path);
        const QImage toolkit(path);
        EXPECT_TRUE(!c.plain || !read.isNull());
        EXPECT_EQ(read, toolkit);
        EXPECT_EQ(read.dotsPerMeterX(), toolkit.dotsPerMeterX());
        EXPECT_EQ(read.dotsPerMeterY(), toolkit.dotsPerMeterY());
    }
    // A file cut short is left to the toolkit, which fills what it can
    // (the rest of its rows are undefined).
    WriteTestFile(sandbox_.Root() + "/picture.bmp", plain.left(plain.size() - 3));
    EXPECT_EQ(ReadSplashPicture(sandbox_.Root() + "/picture.bmp").size(),
              QImage(sandbox_.Root() + "/picture.bmp").size());
    // The pixels themselves, as stored: (x * 40, y * 60, x + y).
    WriteTestFile(sandbox_.Root() + "/picture.bmp", plain);
    const QImage five = ReadSplashPicture(sandbox_.Root() + "/picture.bmp");
    ASSERT_EQ(five.size(), QSize(5, 3));
    EXPECT_EQ(five.pixel(4, 0), qRgb(160, 0, 4));
    EXPECT_EQ(five.pixel(0, 2), qRgb(0, 120, 2));
}

} // namespace
