#pragma once
// The floating main menu: a small tool window over the main window with the
// buttons of the tool modes (yarn arrangement, weave arrangement, weaving,
// colourways, window tool), New, File and Print. It is the hub through which
// the current design window passes its canvas events to the open mode.
#include "StringTable.h"

#include <QWidget>
#include <cstdint>
#include <functional>

class QToolButton;
class QPushButton;
class QFrame;
class TMainImageForm;

class TMainMenuForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainMenuForm(QWidget* owner);
    ~TMainMenuForm() override;

    TStringTable MenuTexts; // section "MainMenu"
    int32_t NormalClientWidth = 204;
    int32_t NormalClientHeight = 30;
    // Called when the window is closed by the user.
    std::function<void()> OnMenuClose;
    // 0 none, 1 yarn arrangement, 2 weave arrangement, 3 weaving, 4 window
    // tool, 5 colourways, 7 a ruler index mark being dragged.
    int8_t ToolMode = 0;

    QFrame* rzMenuPanel = nullptr;
    QToolButton* sbYarn = nullptr;
    QToolButton* sbTexture = nullptr;
    QToolButton* sbWeaving = nullptr;
    QToolButton* sbColor = nullptr;
    QToolButton* sbNew = nullptr;
    QToolButton* sbWindow = nullptr;
    QToolButton* sbFile = nullptr;
    QToolButton* sbPrint = nullptr;
    QToolButton* sbExit = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* sbColorFile = nullptr;
    QPushButton* sbColorPrint = nullptr;

    void CloseMode();
    void SetDocumentButtonsEnabled(bool enabled);
    void NotifyUnitChanged();

    // Canvas events of the current design window: true when the window
    // may act on the event itself.
    bool CanvasMouseDown(TMainImageForm* window, Qt::MouseButton button,
                         Qt::KeyboardModifiers shift, int x, int y);
    bool CanvasMouseMove(TMainImageForm* window, Qt::KeyboardModifiers shift, int x, int y);
    bool CanvasMouseUp(TMainImageForm* window, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       int x, int y);
    bool CanvasPaint(TMainImageForm* window);
    // A key of the current design window that no shortcut took; key
    // becomes 0 when it was consumed.
    void CanvasKeyDown(TMainImageForm* window, int& key, Qt::KeyboardModifiers shift);
    // The work area of the current design becomes the whole canvas, or
    // nothing.
    void SelectWholeWorkArea();
    void ClearWorkArea();

    // A request of a mode window, handled once the events pending are done;
    // the mode closes after it.
    void PostUserCommand(int code);
    Q_INVOKABLE void WMUserCommand(int code);
    // A colour file was read: colourway mode opens on its colourways.
    Q_INVOKABLE void EnterColorFileMode();

    // Button handlers.
    void sbYarnClick();
    void sbTextureClick();
    void sbWeavingClick();
    void sbWindowClick();
    void sbColorClick();
    void sbNewClick();
    void sbFileClick();
    void sbPrintClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The key hook: keys of the controls of the main window and of its tool
    // windows that take no typed text go to the open mode; a click on such
    // a control takes the focus from a field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HandOverFocus(QWidget* clicked);
    void ModeButtonClick(int mode, QToolButton* button);
    void OpenMode(int mode, QToolButton* button);
    QToolButton* ModeButton(int mode) const;
    void SetClientHeight(int height);
    // The palette choice follows the yarn under a point of a design.
    void PickColor(TMainImageForm* window, int x, int y);
};

extern TMainMenuForm* MainMenuForm;
