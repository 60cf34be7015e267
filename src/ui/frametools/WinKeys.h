#pragma once
// Key codes as the shortcut files and the key handlers of the program store
// them (the Windows virtual-key codes: 'A' is 65, F1 112, the number pad's 0
// is 96) and the Qt keys they stand for, through one table.
#include <QString>
#include <Qt>

class QKeyEvent;

// The code of a pressed key; shifted symbols give the code of their key
// ("*" with Shift is the 8 key, 56); 0 for a key the table lacks.
int WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
int WindowsKeyCode(const QKeyEvent& event);
// The Qt key of a code (the unshifted symbol of the key); 0 when none.
int QtKeyOf(int windowsKey);

// Shortcut values: the key code in the low byte, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt.
int ShortcutOf(int windowsKey, Qt::KeyboardModifiers modifiers);
// The key combination of a shortcut value for display ("Ctrl+N"); empty
// for 0 or a key the table lacks.
QString ShortcutText(int shortcut);
