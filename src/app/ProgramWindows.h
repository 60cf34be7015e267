#pragma once
// The windows of the program as the main window reaches them.

// Sets the frame's entries for every editor, tool window and dialog but the
// frame tools (RegisterFrameTools, which the splash needs first); called
// before the main window is made.
void RegisterProgramWindows();
