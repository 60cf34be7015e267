#include "ToolModes.h"

#include "FramePlugIns.h"
#include "MainImage.h"
#include "OneRepeat_F.h"
#include "Plan.h"
#include "SimpleWindow_F.h"
#include "TPWeaveImage.h"
#include "Weaving_F.h"
#include "WindowPlace.h"

namespace {

constexpr int kReweave = 1;
constexpr int kOneRepeat = 6;

// A mode's window goes once the events pending are done: the request that
// closes the mode may come from inside one of its own handlers.
template <typename Form>
void FreeLater(Form*& global) {
    if (!global) return;
    Form* form = global;
    global = nullptr;
    form->hide();
    form->deleteLater();
}

bool OpenWeaving(QWidget* menu) {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->plan) return false;
    auto* form = new TWeavingForm(menu);
    WeavingForm = form;
    form->SetOption(design->plan->option);
    form->ShowPlanOption();
    // Below the menu, or to its left when it would leave the main window.
    const QRect menuFrame = menu->frameGeometry();
    QPoint place(menuFrame.left(), menuFrame.bottom() + 1);
    if (QWidget* main = menu->parentWidget()) {
        const int clientBottom = main->mapToGlobal(QPoint(0, main->height())).y();
        const int height = form->frameGeometry().height();
        if (place.y() + height > clientBottom)
            place = QPoint(menuFrame.left() - form->frameGeometry().width(),
                           clientBottom - height);
    }
    PlaceWindow(form, place);
    form->show();
    return true;
}

void CloseWeaving() {
    if (WeavingForm) WeavingForm->SaveSuckerIni();
    FreeLater(WeavingForm);
}

void WeavingRequest(int code) {
    TMainImageForm* design = CurrentMainImageForm();
    if (!WeavingForm || !design || !design->plan) return;
    if (code == kReweave) {
        WeavingForm->GetOption(design->plan->option);
        design->Reweave();
        // The new fabric is shown now, before the mode closes: closing it
        // uncovers the main window and moves the pointer into it, and the X
        // server's answers to that would otherwise come first.
        design->iMainImage->repaint();
    } else if (code == kOneRepeat) {
        FreeLater(OneRepeatForm);
        QWidget* main = WeavingForm->OwnerHandle ? WeavingForm->OwnerHandle->parentWidget()
                                                 : nullptr;
        OneRepeatForm = new TOneRepeatForm(main);
        OneRepeatForm->Weaving();
    }
}

bool OpenWindowTool(QWidget* menu) {
    if (!CurrentMainImageForm()) return false;
    auto* tool = new TSimpleWindowForm(menu);
    SimpleWindowForm = tool;
    // Inside the menu, under its button row and exit bar.
    tool->move(0, 30 + 7);
    tool->show();
    tool->StartShapeMode();
    return true;
}

void CloseWindowTool() {
    if (SimpleWindowForm) SimpleWindowForm->CancelShape();
    FreeLater(SimpleWindowForm);
}

} // namespace

void RegisterWeavingToolModes() {
    TToolModeEntry& weaving = FramePlugIns().ToolModes[3];
    weaving.Open = OpenWeaving;
    weaving.Close = CloseWeaving;
    weaving.Request = WeavingRequest;
    weaving.KeyDown = [](int& key, Qt::KeyboardModifiers) {
        if (WeavingForm) WeavingForm->TensionKeyDown(key);
    };

    TToolModeEntry& window = FramePlugIns().ToolModes[4];
    window.Open = OpenWindowTool;
    window.Close = CloseWindowTool;
    window.KeyDown = [](int& key, Qt::KeyboardModifiers shift) {
        if (SimpleWindowForm) SimpleWindowForm->CanvasKeyDown(key, shift);
    };
    window.MouseDown = [](TMainImageForm*, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                          int x, int y) {
        if (SimpleWindowForm) SimpleWindowForm->CanvasMouseDown(button, shift, x, y);
    };
    window.MouseMove = [](TMainImageForm* design, Qt::KeyboardModifiers shift, int x, int y) {
        if (design) design->iMainImage->setCursor(Qt::CrossCursor);
        if (SimpleWindowForm) SimpleWindowForm->CanvasMouseMove(shift, x, y);
    };
    window.Paint = [](TMainImageForm*) {
        if (SimpleWindowForm) SimpleWindowForm->CanvasPaint();
    };
}
