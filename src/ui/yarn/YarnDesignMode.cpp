/*
 * Opens and frees the windows of two yarn modes, the designer for mode 1 and the scanner for mode
 * 2, and lends the yarn browser to the arrangement editor. The open windows are held in global
 * pointers, where null means not open, and both modes and the arrangement share the one browser in
 * YarnTableForm. RegisterYarnDesign hooks these functions into the frame's plug-in table by
 * wrapping the handlers it finds there, so handlers set before it stay in the chain. A window the
 * user closes does not free itself; it queues WMLeaveMode on the owner.
 */
#include "YarnDesignMode.h"

#include "FramePlugIns.h"
#include "YarnArrange_F.h"
#include "YarnDesign_F.h"
#include "YarnScan_F.h"
#include "YarnTable_F.h"

#include <QMetaObject>
#include <QPointer>

namespace {
// A QPointer turns null by itself when the owner is destroyed, so a leave callback that comes late
// finds nothing to call.
QPointer<QWidget> g_owner;
}

bool OpenYarnMakerMode(QWidget* owner) {
    // Frees a designer and browser that are still open, because both global pointers are
    // overwritten below.
    CloseYarnMakerMode();
    g_owner = owner;
    YarnTableForm = new TYarnTableForm(owner);
    YarnTableForm->SetDragEnabled(false);
    YarnDesignForm = new TYarnDesignForm(owner);
    // The designer calls this from inside its own closeEvent. The queued call lets that function
    // return before the owner can react by deleting the form.
    YarnDesignForm->OnLeaveMode = [] {
        // The main window closes the mode once the close has run its course.
        if (g_owner) QMetaObject::invokeMethod(g_owner, "WMLeaveMode", Qt::QueuedConnection);
    };
    // InitForm fails when the strip picture could not be allocated; the half-opened mode is then
    // taken down again.
    if (!YarnDesignForm->InitForm()) {
        CloseYarnMakerMode();
        return false;
    }
    YarnDesignForm->show();
    return true;
}

bool OpenYarnScanMode(QWidget* owner) {
    CloseYarnScanMode();
    g_owner = owner;
    YarnTableForm = new TYarnTableForm(owner);
    YarnTableForm->SetDragEnabled(false);
    YarnTableForm->hide();
    YarnScanForm = new TYarnScanForm(owner);
    YarnScanForm->OnLeaveMode = [] {
        if (g_owner) QMetaObject::invokeMethod(g_owner, "WMLeaveMode", Qt::QueuedConnection);
    };
    YarnScanForm->show();
    return true;
}

void CloseYarnScanMode() {
    delete YarnScanForm;
    YarnScanForm = nullptr;
    delete YarnTableForm;
    YarnTableForm = nullptr;
}

void CloseYarnMakerMode() {
    // The designer goes first: its destructor may still put the browser back in its old place
    // through YarnTableForm.
    delete YarnDesignForm;
    YarnDesignForm = nullptr;
    delete YarnTableForm;
    YarnTableForm = nullptr;
}

bool OpenYarnBrowserForArrange(QWidget* owner) {
    if (!YarnArrangeForm) return false;
    // One browser at a time: the one of an open designer or scanner serves
    // the arrangement too.
    if (!YarnTableForm) YarnTableForm = new TYarnTableForm(owner);
    YarnTableForm->SetEditMode(false);
    YarnTableForm->SetDragEnabled(true);
    // The global is tested at each call instead of capturing the form, so a choice made with no
    // arrangement editor open does nothing.
    YarnTableForm->OnYarnChosen = [](const QString& path) {
        if (YarnArrangeForm) YarnArrangeForm->YarnChosen(path);
    };
    YarnTableForm->show();
    return true;
}

void CloseYarnBrowserForArrange() {
    // The designer's and the scanner's modes keep their own browser.
    if (YarnDesignForm || YarnScanForm) {
        if (YarnTableForm) {
            YarnTableForm->SetDragEnabled(false);
            YarnTableForm->OnYarnChosen = nullptr;
        }
        return;
    }
    delete YarnTableForm;
    YarnTableForm = nullptr;
}

void RegisterYarnDesign() {
    TFramePlugIns& plugIns = FramePlugIns();
    // The yarn arrangement mode opens with the browser beside it, the source
    // of the yarns dragged onto its slots.
    TToolModeEntry& arrange = plugIns.ToolModes[1];
    if (arrange.Open) {
        // The capture copies the old handler before the assignment replaces it. The editor opens
        // first, since OpenYarnBrowserForArrange gives up while YarnArrangeForm is null.
        arrange.Open = [open = arrange.Open](QWidget* menu) {
            if (!open(menu)) return false;
            OpenYarnBrowserForArrange(menu ? menu->window() : nullptr);
            return true;
        };
        arrange.Close = [close = arrange.Close] {
            CloseYarnBrowserForArrange();
            if (close) close();
        };
    }
    // The designer's length and rulers follow the design window's unit too.
    arrange.UnitChanged = [changed = arrange.UnitChanged] {
        if (changed) changed();
        if (YarnDesignForm) YarnDesignForm->UnitChanged();
    };
    // Copied before the assignments below, so that the new handlers can pass on the modes other
    // than 1 and 2.
    auto previousOpen = plugIns.OpenModeWindows;
    auto previousFree = plugIns.FreeModeWindows;
    auto previousWindow = plugIns.ModeWindow;
    plugIns.OpenModeWindows = [previousOpen](int mode, QWidget* owner) {
        if (mode == 1)
            OpenYarnMakerMode(owner);
        else if (mode == 2)
            OpenYarnScanMode(owner);
        else if (previousOpen)
            previousOpen(mode, owner);
    };
    plugIns.FreeModeWindows = [previousFree](int mode) {
        if (mode == 1)
            CloseYarnMakerMode();
        else if (mode == 2)
            CloseYarnScanMode();
        else if (previousFree)
            previousFree(mode);
    };
    plugIns.ModeWindow = [previousWindow](int mode) -> QWidget* {
        if (mode == 1) return YarnDesignForm;
        if (mode == 2) return YarnScanForm;
        return previousWindow ? previousWindow(mode) : nullptr;
    };
}
