#pragma once
// A test that needs a real X server runs itself again on a display of its
// own: an Xvfb server started for it, with a window manager where the test
// needs windows framed as a desktop frames them, the program on the X11
// platform.
#include <QString>

// Runs the test named by a gtest filter again on its own display. False when
// no server (or no window manager asked for) could be started; else the
// run's exit code and output.
bool RunOnOwnDisplay(const QString& test, int& exitCode, QString& output,
                     bool windowManager = false);
