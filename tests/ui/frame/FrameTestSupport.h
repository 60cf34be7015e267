#pragma once
// What the main window tests share: the windows' deferred deletes carried
// out, and a fixture that starts every case from the same program state.
#include "FramePlugIns.h"
#include "Main.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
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
