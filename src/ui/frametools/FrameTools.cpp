/*
 * Fills the hooks of the shared FramePlugIns object with lambdas that build and run the dialogs,
 * then lets the shortcuts and the error report add their own entries.
 */
#include "FrameTools.h"
#include "About.h"
#include "AutoUpdate_F.h"
#include "Calc_F.h"
#include "Environment.h"
#include "ExceptionReport_F.h"
#include "FramePlugIns.h"
#include "Hotkey.h"
#include "Main.h"

void RegisterFrameTools() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.Calculator = [](QLineEdit* edit, QWidget* owner) { ShowCalculator(edit, owner); };
    plugIns.AboutBox = [] {
        TAboutBox box(MainForm);
        // The box has no texts of its own: its caption is the main window's.
        if (MainForm && !MainForm->MainTexts.GetString(77).isEmpty())
            box.setWindowTitle(MainForm->MainTexts.GetString(77));
        // The box lives on this stack frame, so the pointer is set just while exec runs;
        // AboutBoxUpdateFont takes null to mean that no box is open.
        AboutBox = &box;
        box.exec();
        AboutBox = nullptr;
    };
    plugIns.AboutBoxUpdateFont = [] {
        if (AboutBox) AboutBox->UpdateFont();
    };
    plugIns.EnvironmentDialog = [] {
        TEnvironmentForm form(MainForm);
        return form.exec() == QDialog::Accepted;
    };
    plugIns.UpdateCheckAtStart = [](QWidget* owner) { StartUpdateCheckAtStart(owner); };
    plugIns.ProgramUpdate = [](QWidget* owner) { RunProgramUpdate(owner); };
    RegisterShortcuts();
    RegisterErrorReport();
}
