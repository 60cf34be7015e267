#pragma once
// The design window: the MDI child of the main window that shows one design.
// This is the window's frame side: it is made for a new canvas or a design
// file, names itself, keeps its modified flag and its canvas tab, asks to
// save when it closes and saves its canvas. The woven fabric, its bars and
// rulers, zoom and the editing tools come with the plan behind the window.
#include "CanvasInfo.h"
#include "ErrorCode.h"
#include "StringTable.h"
#include "Tputils.h"

#include <QMdiSubWindow>
#include <QString>
#include <cstdint>
#include <memory>

class TMorvatBitmap;
class TPalette;
class TPSelectImage;
class TPWeaveImage;
class TPWorkArea;

class TMainImageForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Placed in the host's design area when there is a host. The window
    // counts itself (windowIndex) and becomes the current design.
    explicit TMainImageForm(QWidget* owner = nullptr);
    ~TMainImageForm() override;

    // ---- fields others read and write
    int32_t windowIndex = 0;
    QString designFolder;   // empty for a new design
    QString designFileName; // "Noname<windowIndex + 1>.trl" for a new one
    CanvasInfo canvasInfo;
    TUnit displayUnit = uCm;
    std::unique_ptr<TPalette> palette;
    std::unique_ptr<TPWorkArea> workArea;
    uint8_t modified = 0;
    uint8_t yarnsChanged = 0;
    uint8_t weavesChanged = 0;
    uint8_t colorsChanged = 1;
    TStringTable texts; // section "MainImage"

    // ---- controls
    TPWeaveImage* iMainImage = nullptr; // the body: the canvas bitmap
    TPSelectImage* ImageWarp = nullptr; // canvas width x 32
    TPSelectImage* ImageWeft = nullptr; // 32 x canvas height

    // ---- set-up: 0 or a status, logged by whoever raised it
    // A new white canvas; the record gets the canvas's size in dots.
    ErrorCode InitForm(CanvasInfo& info);
    // A design file: the window takes its picture and its name with the
    // extension ".trl".
    ErrorCode InitFormFile(const QString& folder, const QString& name);
    // Sizes the canvas and its bars for a record; false for a record that
    // describes no usable canvas or when a bitmap cannot be made.
    bool SetupCanvas(CanvasInfo& info);
    // Reads a design file into the bitmap and the palette, and its canvas
    // record into info.
    ErrorCode LoadFromFile(const QString& path, TMorvatBitmap& bitmap, TPalette& filePalette,
                           CanvasInfo& info);
    // Writes the design to folder/name; on success the window takes the
    // name and is no longer modified. Save kind 2 writes the older form.
    ErrorCode SaveToFile(const QString& folder, const QString& name, uint8_t saveKind,
                         uint8_t packing);

    // ---- state shown elsewhere
    void SetModified(bool value);
    bool Modified() const { return modified != 0; }
    // The window agreed to close and goes once the events pending are done.
    bool CloseAccepted() const { return closeAccepted_; }
    void SetFileCaption();
    void UpdateStatusBar();
    void SetUnit(TUnit unit);
    void FitWindowToImage();
    // The name of the design while it was never saved.
    QString UnsavedFileName() const;

    // ---- what the main window calls
    // Makes the window the current design and refreshes what shows it.
    void FormActivate();
    // The close question; false keeps the window open.
    void FormCloseQuery(bool& canClose);
    // Whether the plan behind the design is ready to be woven, and whether
    // it came from an old-format file.
    bool PlanIsReady() const;
    bool PlanIsOldFormat() const;
    // Timers of the main window while a design is open.
    void ShowCursorPosition();
    void AnimateWorkArea();
    // The work-area history limit from the settings.
    void ReadMaxUndo();
    // The clipboard copy and the canvas enlargement of the Edit and File
    // menus.
    void EditCopy();
    void EnlargeCanvas(int32_t width, int32_t height);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    bool SaveForClose();
    void LayoutViews();

    bool closeAccepted_ = false;
};

// The current design window, none while no design is open.
extern TMainImageForm* MainImageForm;
// Design windows made in this run; never counts down.
extern int32_t MainImageCount;
