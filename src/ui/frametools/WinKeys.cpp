/*
 * Converts key codes between Qt and Windows and packs them with their modifiers into one shortcut
 * number. Digits, letters and function keys are converted by arithmetic, the other keys by a
 * search of kKeys. A key press runs through WindowsKeyCode and ShortcutOf; ShortcutText goes the
 * opposite way through QtKeyOf.
 */
#include "WinKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <array>

namespace {

// A code or a Qt key may stand in several rows: Key_Asterisk is 56 on the main keyboard but 106 on
// the number pad, which the keypad flag tells apart.
struct KeyPair {
    int windows;
    int qt;
    bool keypad; // the key only as the number pad's
};

// Letters and digits map one to one and are not listed; the first row of a
// Windows code is the Qt key QtKeyOf gives.
constexpr std::array kKeys{
    KeyPair{8, Qt::Key_Backspace, false},   KeyPair{9, Qt::Key_Tab, false},
    KeyPair{9, Qt::Key_Backtab, false},     KeyPair{13, Qt::Key_Return, false},
    KeyPair{13, Qt::Key_Enter, false},      KeyPair{16, Qt::Key_Shift, false},
    KeyPair{17, Qt::Key_Control, false},    KeyPair{18, Qt::Key_Alt, false},
    KeyPair{19, Qt::Key_Pause, false},      KeyPair{20, Qt::Key_CapsLock, false},
    KeyPair{27, Qt::Key_Escape, false},     KeyPair{32, Qt::Key_Space, false},
    KeyPair{33, Qt::Key_PageUp, false},     KeyPair{34, Qt::Key_PageDown, false},
    KeyPair{35, Qt::Key_End, false},        KeyPair{36, Qt::Key_Home, false},
    KeyPair{37, Qt::Key_Left, false},       KeyPair{38, Qt::Key_Up, false},
    KeyPair{39, Qt::Key_Right, false},      KeyPair{40, Qt::Key_Down, false},
    KeyPair{45, Qt::Key_Insert, false},     KeyPair{46, Qt::Key_Delete, false},
    // Shifted symbols of the digit row (US layout).
    KeyPair{48, Qt::Key_ParenRight, false}, KeyPair{49, Qt::Key_Exclam, false},
    KeyPair{50, Qt::Key_At, false},         KeyPair{51, Qt::Key_NumberSign, false},
    KeyPair{52, Qt::Key_Dollar, false},     KeyPair{53, Qt::Key_Percent, false},
    KeyPair{54, Qt::Key_AsciiCircum, false}, KeyPair{55, Qt::Key_Ampersand, false},
    KeyPair{56, Qt::Key_Asterisk, false},   KeyPair{57, Qt::Key_ParenLeft, false},
    // The number pad.
    KeyPair{106, Qt::Key_Asterisk, true},   KeyPair{107, Qt::Key_Plus, true},
    KeyPair{109, Qt::Key_Minus, true},      KeyPair{110, Qt::Key_Period, true},
    KeyPair{110, Qt::Key_Comma, true},      KeyPair{111, Qt::Key_Slash, true},
    // Punctuation keys, unshifted first.
    KeyPair{186, Qt::Key_Semicolon, false}, KeyPair{186, Qt::Key_Colon, false},
    KeyPair{187, Qt::Key_Equal, false},     KeyPair{187, Qt::Key_Plus, false},
    KeyPair{188, Qt::Key_Comma, false},     KeyPair{188, Qt::Key_Less, false},
    KeyPair{189, Qt::Key_Minus, false},     KeyPair{189, Qt::Key_Underscore, false},
    KeyPair{190, Qt::Key_Period, false},    KeyPair{190, Qt::Key_Greater, false},
    KeyPair{191, Qt::Key_Slash, false},     KeyPair{191, Qt::Key_Question, false},
    KeyPair{192, Qt::Key_QuoteLeft, false}, KeyPair{192, Qt::Key_AsciiTilde, false},
    KeyPair{219, Qt::Key_BracketLeft, false}, KeyPair{219, Qt::Key_BraceLeft, false},
    KeyPair{220, Qt::Key_Backslash, false}, KeyPair{220, Qt::Key_Bar, false},
    KeyPair{221, Qt::Key_BracketRight, false}, KeyPair{221, Qt::Key_BraceRight, false},
    KeyPair{222, Qt::Key_Apostrophe, false}, KeyPair{222, Qt::Key_QuoteDbl, false},
};

} // namespace

int WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Qt's digit and letter keys have the values of their Windows codes. Only the pad's digits
    // need shifting: 5 on the pad gives 96 + 5 = 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    // Both sides number the function keys without gaps, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    // A keypad symbol first, then the main keyboard's.
    for (const KeyPair& pair : kKeys)
        if (pair.qt == qtKey && pair.keypad && keypad) return pair.windows;
    // Pad keys without a keypad row of their own end here as well: the pad's Enter gives 13, like
    // Return.
    for (const KeyPair& pair : kKeys)
        if (pair.qt == qtKey && !pair.keypad) return pair.windows;
    return 0;
}

int WindowsKeyCode(const QKeyEvent& event) {
    return WindowsKeyCode(event.key(), event.modifiers());
}

int QtKeyOf(int windowsKey) {
    if (windowsKey >= 0x30 && windowsKey <= 0x39) return windowsKey;
    if (windowsKey >= 0x41 && windowsKey <= 0x5A) return windowsKey;
    // The pad is lost on the way back: 101 gives Key_5, the same as 53 does.
    if (windowsKey >= 96 && windowsKey <= 105) return Qt::Key_0 + (windowsKey - 96);
    if (windowsKey >= 112 && windowsKey <= 135) return Qt::Key_F1 + (windowsKey - 112);
    // The first row wins, so 187 gives Key_Equal, not Key_Plus, and 9 gives Key_Tab, not
    // Key_Backtab. The shifted symbols of the digit row are never returned, because 48 to 57 were
    // answered above.
    for (const KeyPair& pair : kKeys)
        if (pair.windows == windowsKey && (pair.windows > 57 || pair.windows < 48)) return pair.qt;
    return 0;
}

int ShortcutOf(int windowsKey, Qt::KeyboardModifiers modifiers) {
    if (windowsKey <= 0) return 0;
    // The code is cut to its low byte so that it cannot run into the modifier bits. Ctrl+Shift+S
    // gives 0x53 + 0x2000 + 0x4000 = 0x6053; other modifiers, such as the keypad's, are ignored.
    int shortcut = windowsKey & 0xFF;
    if (modifiers & Qt::AltModifier) shortcut += 0x8000;
    if (modifiers & Qt::ShiftModifier) shortcut += 0x2000;
    if (modifiers & Qt::ControlModifier) shortcut += 0x4000;
    return shortcut;
}

QString ShortcutText(int shortcut) {
    const int key = shortcut > 0 ? QtKeyOf(shortcut & 0xFF) : 0;
    if (key == 0) return {};
    // Qt's modifier bits lie above its key values, so they can be joined by OR: 0x404E becomes
    // Key_N with Qt::CTRL.
    int combination = key;
    if (shortcut & 0x4000) combination |= Qt::CTRL;
    if (shortcut & 0x2000) combination |= Qt::SHIFT;
    if (shortcut & 0x8000) combination |= Qt::ALT;
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}
