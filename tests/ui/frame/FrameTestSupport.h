#pragma once
// What the main window tests share: the windows' deferred deletes carried
// out, and a fixture that starts every case from the same program state.
#include "CanvasInfo.h"
#include "FramePlugIns.h"
#include "Main.h"
#include "MainImage.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QString>
#include <gtest/gtest.h>

// Qt's own entry for the session manager's request to save, which the
// platform's session client calls at logout; its header is not installed.
class QGuiApplicationPrivate {
public:
    static QGuiApplicationPrivate* self;
    void commitData();
};

// The session manager asks the program to save, as at logout: Qt emits
// commitDataRequest with its session manager.
inline void RequestSaveAtLogout() {
    QGuiApplicationPrivate::self->commitData();
}

// Runs what the windows queued, deletions first and last, so that a window
// asked to close is gone before the next step.
inline void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A new design of the canvas size given, in a design window of its own that
// is the main window's active one.
inline TMainImageForm* OpenNewDesign(TMainForm& form, int width, int height) {
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, width, height);
    auto* design = new TMainImageForm();
    EXPECT_EQ(design->InitForm(info), 0u);
    form.MdiArea()->setActiveSubWindow(design);
    form.UpdateMenuState();
    return design;
}

// The program's folders in a sandbox, no plug-ins, no scripted answers
// left and no design named on the command line; what a case leaves behind
// is cleared and deleted when it ends.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        FramePlugIns() = TFramePlugIns{};
        TestPrompter().Clear();
        SetCommandLineArgument(QString());
    }
    void TearDown() override {
        FramePlugIns() = TFramePlugIns{};
        SetCommandLineArgument(QString());
        TestPrompter().Clear();
        Flush();
    }

    TestSandbox sandbox_;
};
