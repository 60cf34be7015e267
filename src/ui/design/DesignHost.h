#pragma once
// What a design window asks of the frame that holds it: its place among the
// other design windows, its canvas tab, the menus, the floating main menu's
// mode, the save dialog and the status bar. The main window is the host;
// without one (a lone window in a test) every request does nothing.
#include <QSize>
#include <QString>
#include <Qt>
#include <cstdint>

class QMdiArea;
class QWidget;
class TMainImageForm;

class TDesignHost {
public:
    virtual ~TDesignHost() = default;

    // Where design windows are placed; none keeps a window on its own.
    virtual QMdiArea* DesignArea() { return nullptr; }

    // The canvas tabs.
    virtual void AddCanvasTab(TMainImageForm*, const QString&) {}
    virtual void RenameCanvasTab(TMainImageForm*, const QString&, bool) {}
    virtual void SelectCanvasTab(TMainImageForm*) {}
    virtual void DeleteCanvasTab(TMainImageForm*) {}

    // Refreshes the menus at once, or once the events pending are handled
    // (a window that goes away asks for the later refresh).
    virtual void UpdateMenuState() {}
    virtual void PostRefreshMenus() {}

    // Closes the floating main menu's tool mode.
    virtual void CloseToolMode() {}
    // The floating main menu's mode byte: 0 none, 1 to 5 the tool modes, 7
    // while a ruler index mark is under the pointer or being placed (the
    // design window writes that one).
    virtual int ToolMode() const { return 0; }
    virtual void SetToolMode(int) {}
    // The floating main menu's open editors show their measures again in
    // the current design's unit.
    virtual void NotifyUnitChanged() {}
    // The Edit menu's Copy item.
    virtual void SetCopyEnabled(bool) {}
    // The tool windows made at start; none when they are not there.
    virtual QWidget* PaletteWindow() const { return nullptr; }
    virtual QWidget* ColorLibraryWindow() const { return nullptr; }
    virtual QWidget* UserColorLibWindow() const { return nullptr; }
    // The user colour library only if it has been made: a window never made
    // needs no hiding.
    virtual QWidget* MadeUserColorLibWindow() const { return UserColorLibWindow(); }
    virtual QWidget* ColorChartWindow() const { return nullptr; }
    // Relays of the design window's canvas events to the floating main
    // menu: true when the window may act on the event itself.
    virtual bool CanvasMouseDown(TMainImageForm*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                 int) {
        return true;
    }
    virtual bool CanvasMouseMove(TMainImageForm*, Qt::KeyboardModifiers, int, int) { return true; }
    virtual bool CanvasMouseUp(TMainImageForm*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        return true;
    }
    virtual bool CanvasPaint(TMainImageForm*) { return true; }

    // The save dialog: true with a chosen path, false when cancelled.
    virtual bool RunSaveDialog(const QString& filter, QString& path) {
        (void)filter;
        (void)path;
        return false;
    }
    // The packing of saves made outside the file manager (2 compressed).
    virtual uint8_t PackingChoice() const { return 2; }
    // The name of the program's private clipboard format; empty when it
    // could not be registered (only the picture is then copied).
    virtual QString PrivateClipboardFormat() const { return {}; }
    // Whether a save asks for a JPEG copy beside the design.
    virtual bool AutoSaveJpgChoice() const { return false; }

    // Texts of the status bar's panels.
    virtual void SetStatusText(int, const QString&) {}
    // The room a design window may take in the main window: its client
    // area less the floating main menu, the status bar and the tab row.
    virtual QSize DesignRoom() const { return QSize(); }
};

// The host of every design window; none until the main window installs
// itself.
TDesignHost* DesignHost();
void SetDesignHost(TDesignHost* host);

// The editor window of the floating main menu's mode `mode` closed by its
// close box: the mode closes, as its button on the menu closes it, once the
// close has run its course (closing frees the window). Nothing when another
// mode is open by then.
void CloseToolModeLater(int mode);
