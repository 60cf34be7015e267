#pragma once
// Registers the floating main menu's weaving mode (3: the weaving settings
// dialog, whose requests weave the design or open One Repeat) and window
// tool mode (4) in FramePlugIns().ToolModes.
void RegisterWeavingToolModes();
