/*
 * Opens and closes the yarn arrangement editor together with its consumption table, and hangs both
 * on entry 1 of the main menu's tool modes. The two global form pointers are the shared state:
 * null means closed, and the unit and key handlers test them before use. The windows are joined
 * only by callbacks set while opening, so these must be in place before InitForm runs and the
 * editor is shown.
 */
#include "YarnArrangeMode.h"

#include "DesignHost.h"
#include "DyeGrid.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "WindowPlace.h"
#include "YarnAccount_F.h"
#include "YarnArrange_F.h"

#include <QCheckBox>

namespace {

QWidget* PaletteWindow() {
    TDesignHost* host = DesignHost();
    return host ? host->PaletteWindow() : nullptr;
}

} // namespace

bool OpenYarnArrangeMode(TMainImageForm* design, QWidget* owner) {
    if (design == nullptr) return false;
    // At most one editor exists: a mode that is still open is closed first, which also saves its
    // settings.
    CloseYarnArrangeMode();
    QWidget* main = owner ? owner->window() : nullptr;
    YarnAccountForm = new TYarnAccountForm(main);
    YarnArrangeForm = new TYarnArrangeForm(main);
    TYarnArrangeForm* editor = YarnArrangeForm;
    TYarnAccountForm* account = YarnAccountForm;
    // The consumption table opens beside the editor's rows and totals.
    KeepWindowClear(editor);
    account->OnAccountClosed = [editor] { editor->AccountClosed(); };
    editor->AccountVisible = [account] { return account->isVisible(); };
    editor->AccountRefresh = [account] { account->Refresh(); };
    editor->ShowAccount = [account](bool show) { account->setVisible(show); };
    editor->ChosenPaletteEntry = [] {
        const TFramePlugIns& plugIns = FramePlugIns();
        QWidget* palette = PaletteWindow();
        // Entry 2 stands in when the hook or the palette window is absent.
        return plugIns.PaletteChoiceIndex && palette ? plugIns.PaletteChoiceIndex(palette) : 2;
    };
    editor->SetPaletteChoice = [](int entry) {
        const TFramePlugIns& plugIns = FramePlugIns();
        if (plugIns.PaletteSetChoiceIndex && PaletteWindow())
            plugIns.PaletteSetChoiceIndex(PaletteWindow(), uint8_t(entry));
    };
    editor->SetPaletteHover = [](int entry) {
        const TFramePlugIns& plugIns = FramePlugIns();
        if (plugIns.PaletteSetCursorIndex && PaletteWindow())
            plugIns.PaletteSetCursorIndex(PaletteWindow(), uint8_t(entry));
    };
    editor->InitForm();
    editor->show();
    // InitForm leaves Side at -1, and setChecked never emits clicked, so the handler is run by
    // hand once.
    editor->sbWORWClick();
    editor->DyeGrid->setFocus();
    return true;
}

void CloseYarnArrangeMode() {
    const bool wasOpen = YarnArrangeForm != nullptr;
    // The editor's callbacks hold a plain pointer to the table, so the editor goes while the table
    // still exists.
    delete YarnArrangeForm;
    YarnArrangeForm = nullptr;
    delete YarnAccountForm;
    YarnAccountForm = nullptr;
    // Closing marks the complete sides ready again: the bars show whole repeats.
    TMainImageForm* design = CurrentMainImageForm();
    if (wasOpen && design && design->plan) {
        design->RedrawWarpBar();
        design->RedrawWeftBar();
    }
}

void YarnArrangeUnitChanged() {
    if (YarnArrangeForm) YarnArrangeForm->UnitChanged();
    if (YarnAccountForm) YarnAccountForm->UnitChanged();
}

void RegisterYarnArrange() {
    TToolModeEntry& entry = FramePlugIns().ToolModes[1];
    // The design is looked up when the mode opens, not when it is registered.
    entry.Open = [](QWidget* menu) { return OpenYarnArrangeMode(CurrentMainImageForm(), menu); };
    entry.Close = CloseYarnArrangeMode;
    entry.UnitChanged = YarnArrangeUnitChanged;
    // Undo and redo reach the editor while the design window has the keys.
    entry.KeyDown = [](int& key, Qt::KeyboardModifiers shift) {
        if (YarnArrangeForm) YarnArrangeForm->UndoRedo(key, shift);
    };
}
