/*
 * Shows one woven front as four pictures, each coloured from its own palette, and lets one of them
 * at a time be edited, printed or carried back to the design. The four share one plan and one set
 * of yarns, so a colourway is shown by first writing its palette into the yarns (TakeColorway) and
 * then recolouring its bitmap. Between calls the yarns should hold the current colourway, and code
 * that walks through all four ends by taking the one to keep. The constructor lays out the
 * controls, InitColorways or RefreshColorways fills them, and mouse and palette events then act
 * through SelectColorway, PaletteChanged and RecolourCurrentColorway.
 */
#include "ColorChange_F.h"

#include "BusyCursor.h"
#include "ColorCode.h"
#include "ColorLibrary_F.h"
#include "CommonPrint.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "PColorGrid.h"
#include "Palettes.h"
#include "Plan.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "Settings.h"
#include "TPWeaveImage.h"
#include "WindowPlace.h"
#include "YarnArrange.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

TColorChangeForm* ColorChangeForm = nullptr;

namespace {

constexpr int kGridHeight = 28;
// A colour whose GetInfor has this value gets its name wrapped over several lines on the printed
// page; other names stay on one clipped line.
constexpr uint16_t kPantoneBookInfor = 6;

QWidget* HostPaletteWindow() {
    return DesignHost() ? DesignHost()->PaletteWindow() : nullptr;
}

QWidget* HostColorLibraryWindow() {
    return DesignHost() ? DesignHost()->ColorLibraryWindow() : nullptr;
}

// Looked up afresh on each call and null without a current design. The pointer is only borrowed,
// as the design form keeps ownership.
TPlan* CurrentPlan() {
    TMainImageForm* design = CurrentMainImageForm();
    return design ? design->plan.get() : nullptr;
}

const QScreen* ScreenOf(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Falls back from the window's own screen to the primary one, and to 1600 by 1000 when there is no
// screen, so that callers have a size to divide by.
QSize ScreenSize(const QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    return screen ? screen->size() : QSize(1600, 1000);
}

// Where the window lies: the main window's client area, below its menu and
// tool bars, as far as the screen it is on shows it (the whole free screen
// without a main window).
QRect ColourwayRoom(const QWidget* main) {
    const QScreen* screen = ScreenOf(main);
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    if (!main) return free;
    const auto* frame = qobject_cast<const QMainWindow*>(main);
    const QWidget* client = frame && frame->centralWidget() ? frame->centralWidget() : main;
    // The client area is mapped to global coordinates because the free area is given in them. If
    // less than 300 by 240 is left, the whole free area is used: a client starting at x 1700 on a
    // 1920 wide screen shows only 220 pixels, too few for the window's minimum width.
    const QRect room = QRect(client->mapToGlobal(QPoint(0, 0)), client->size()) & free;
    return room.width() >= 300 && room.height() >= 240 ? room : free;
}

// The window's frame around its client area, before it is shown.
int TitleBarHeight(const QWidget* window) {
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}

void SetFramePen(QFrame* frame, bool current) {
    frame->setStyleSheet(current ? QStringLiteral("QFrame { border: 1px solid red; }")
                                 : QStringLiteral("QFrame { border: 1px solid blue; }"));
}

} // namespace

// The window becomes a sibling of its owner when the owner has a parent, and otherwise its child.
// OwnerHandle keeps the owner itself, since closeEvent sends its request there and not to the
// parent.
TColorChangeForm::TColorChangeForm(QWidget* owner)
    : QWidget(owner ? (owner->parentWidget() ? owner->parentWidget() : owner) : nullptr, Qt::Tool),
      OwnerHandle(owner) {
    setObjectName(QStringLiteral("ColorChangeForm"));
    Texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("ColorChangeForm"));
    setWindowTitle(Texts.GetString(1));
    ApplyFormFont(this);
    CurrentColorway = 0;
    TooManyColors = 0;
    // The value is kept in SavedSeersucker, and ApplyColorway writes it back when the mode is
    // left.
    if (TPlan* plan = CurrentPlan()) {
        // The pictures and prints are made without the seersucker rendering.
        SavedSeersucker = plan->option.seersucker;
        plan->option.seersucker = 0;
    }
    // Beside the main window's tool column, as high as its client area,
    // and wholly on the screen: it opens 5 pixels in from the client's
    // corner, its title bar above it.
    const QRect room = ColourwayRoom(parentWidget());
    const int width = std::max(300, room.width() - 210 - 5);
    const int height = std::max(240, room.height() - 10 - TitleBarHeight(this));
    resize(width, height);
    // Two columns and two rows, with room under each picture for its cells. A room of 1600 by 900
    // and a title bar of 30 give a window of 1385 by 860, so a is 687 and b is 390. The frames
    // then start at x 3 and 697 and at y 3 and 430, and the upper cell rows fill y 396 to 424,
    // just above the lower frames.
    const int a = (width - 10) / 2;
    const int b = (height - 80) / 2;
    const QPoint frames[4] = {{3, 3}, {a + 10, 3}, {3, b + 40}, {a + 10, b + 40}};
    for (int k = 0; k < 4; ++k) {
        auto* shape = new QFrame(this);
        shape->setObjectName(QStringLiteral("sp%1").arg(k));
        shape->setGeometry(QRect(frames[k], QSize(a, b)));
        SetFramePen(shape, k == 0);
        Shapes[size_t(k)] = shape;

        auto* box = new QScrollArea(this);
        box->setObjectName(QStringLiteral("sb%1").arg(k));
        box->setFrameShape(QFrame::NoFrame);
        box->setGeometry(QRect(frames[k] + QPoint(3, 3), QSize(a - 6, b - 6)));
        Boxes[size_t(k)] = box;

        // Created without a parent because setWidget hands it to the scroll area, which then owns
        // it. The scroll area leaves the picture's size alone, so a picture grown by SizeImage is
        // reached by scrolling.
        auto* image = new TPWeaveImage;
        image->setObjectName(QStringLiteral("Image%1").arg(k));
        image->SetGridGapX(1);
        image->SetGridGapY(1);
        image->resize(a - 6, b - 6);
        box->setWidget(image);
        Images[size_t(k)] = image;

        auto* grid = new TPColorGrid(this);
        grid->setObjectName(QStringLiteral("ColorGrid%1").arg(k));
        grid->setGeometry(frames[k].x() + 3, frames[k].y() + b + 3, a - 6, kGridHeight);
        ColorGrids[size_t(k)] = grid;

        // Each handler captures k by value, which is how the shared methods know which of the four
        // pictures or grids was used. With this as the context object the connections end with the
        // form.
        connect(image, &TPImage::OnMouseMove, this,
                [this, k](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
                    imageMouseMove(k, x, y);
                });
        connect(image, &TPImage::OnMouseDown, this,
                [this, k](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                    imageMouseDown(k, button, shift, x, y);
                });
        connect(image, &TPImage::OnClick, this, [this, k] { imageClick(k); });
        connect(grid, &TPColorGrid::OnMouseDown, this,
                [this, k](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                    colorgridMouseDown(k, x, y);
                });
        connect(grid, &TPColorGrid::OnMouseMove, this,
                [this, k](Qt::KeyboardModifiers, int x, int y) { colorgirdMouseMove(k, x, y); });
    }
    // The screen size at layout time is the base for the ratio in ArrangeLayout, so it must be
    // stored before that call.
    const QSize screen = ScreenSize(parentWidget());
    ScreenWidth = screen.width();
    ScreenHeight = screen.height();
    // While the window exists, a colour dropped in the library recolours the current colourway and
    // not the document. The destructor puts the document's handler back.
    if (HasFront()) ColorLibraryPaletteChanged() = &TColorChangeForm::DropColor;
    if (TPlan* plan = CurrentPlan(); plan && plan->yarnArrange) Ways.MakeCells(*plan->yarnArrange);
    // Must come after all the controls are made, because it records the children that exist now,
    // and before ArrangeLayout, which places only what was recorded.
    RecordLayout();
    ArrangeLayout();
}

// The global pointer is cleared only if it still names this window, so destroying one form doesn't
// hide another that has taken its place. DropColor relies on the pointer being null once the
// window is gone.
TColorChangeForm::~TColorChangeForm() {
    if (HasFront()) ColorLibraryPaletteChanged() = &RecolourCurrentDocument;
    if (ColorChangeForm == this) ColorChangeForm = nullptr;
}

// The guard for the rest of the class: after it returns true, methods use the plan, its front
// pattern and its yarn arrangement without further null tests. It asks for the current design each
// time, so the answer can change between events.
bool TColorChangeForm::HasFront() const {
    const TPlan* plan = CurrentPlan();
    return plan && plan->frontPattern && plan->yarnArrange;
}

// Palette entry 1 is the background. EntryUnder returns the same number for a point without yarn,
// and PaletteChanged treats it apart from the yarn colours.
uint32_t TColorChangeForm::Background(int k) const {
    return Ways.Palettes[size_t(k)]->GetColorData(1)->GetColorValue();
}

// The palette window gets a pointer to the palette held in Ways, not to the design's own, so edits
// made there reach the design only through ApplyColorway.
void TColorChangeForm::BindPalette(int k) {
    QWidget* paletteWindow = HostPaletteWindow();
    if (FramePlugIns().PaletteShowDocument && paletteWindow)
        FramePlugIns().PaletteShowDocument(paletteWindow, Ways.Palettes[size_t(k)].get());
}

// Needs a front. Callers draw into the bitmap afterwards, since it is created anew at the
// picture's final size.
void TColorChangeForm::SizeImage(int k, int cells) {
    TPlan& plan = *CurrentPlan();
    TPWeaveImage* image = Images[size_t(k)];
    TPColorGrid* grid = ColorGrids[size_t(k)];
    // Cells are 30 pixels wide if the row then stays narrower than the picture, and 20 otherwise.
    // With a picture 681 wide, 22 cells take 660 pixels, while 24 would need 720 and so get 480.
    // This is measured before the picture grows below.
    grid->resize(30 * cells < image->width() ? 30 * cells : 20 * cells, grid->height());
    // The picture grows to the front's size; it never shrinks.
    image->resize(std::max(image->width(), plan.frontPattern->Width),
                  std::max(image->height(), plan.frontPattern->Height));
    image->Create(image->width(), image->height());
    grid->SetColorCount(cells);
}

// Takes the colours from the yarns, so it shows whichever colourway was taken last; call it after
// TakeColorway. Cells without a grade are not redrawn.
void TColorChangeForm::DrawGridCells(int k) {
    TYarnArrange& arrange = *CurrentPlan()->yarnArrange;
    for (int i = 0; i < int(Ways.Cells.size()); ++i)
        if (const TGradeColor* grade = TColorways::CellGrade(arrange, Ways.Cells[size_t(i)]))
            ColorGrids[size_t(k)]->ReDrawCell(i, grade->GetShade(0)->GetCOLORREF());
}

bool TColorChangeForm::InitColorways() {
    if (!HasFront()) return false;
    TMainImageForm* design = CurrentMainImageForm();
    TPlan& plan = *design->plan;
    const int n = Ways.MakeCells(*plan.yarnArrange);
    // Tested before any palette is copied or bitmap made. TooManyColors stays set, which later
    // stops ApplyColorway from writing a palette that was never filled here into the design.
    if (n > TColorways::kMaxCells) {
        ShowMessageBox(Texts.GetString(0), QString(), MB_OK);
        TooManyColors = 1;
        return false;
    }
    // All four colourways start from the design's palette, so the yarns already hold the right
    // colours and each front can be drawn without taking a colourway first.
    Ways.CopyFromDocument(*design->palette);
    for (int k = 0; k < TColorways::kCount; ++k) {
        SizeImage(k, n);
        plan.DrawFront(Images[size_t(k)]->Bitmap, TPlan::kBaseDpi);
        DrawGridCells(k);
        Images[size_t(k)]->update();
    }
    BindPalette(0);
    return true;
}

void TColorChangeForm::RefreshColorways() {
    if (!HasFront()) return;
    TPlan& plan = *CurrentPlan();
    const int n = Ways.MakeCells(*plan.yarnArrange);
    // Colourway 0 is taken last and stays in the yarns.
    for (int k = TColorways::kCount - 1; k >= 0; --k) {
        SizeImage(k, n);
        Ways.TakeColorway(*plan.yarnArrange, k);
        // The yarns must hold colourway k by now. The background is passed separately because it
        // comes from the palette and belongs to no yarn.
        plan.ChangeColorFront(Images[size_t(k)]->Bitmap, Background(k), false);
        DrawGridCells(k);
        Images[size_t(k)]->update();
    }
    BindPalette(0);
}

// The seersucker option is restored before the early return, so it comes back even without a front
// or with too many colours. It also precedes the recolouring, which then works with the design's
// own setting and the new palette.
void TColorChangeForm::ApplyColorway() {
    TPlan* plan = CurrentPlan();
    if (plan) plan->option.seersucker = SavedSeersucker;
    if (!HasFront() || TooManyColors) return;
    Ways.ApplyTo(Current(), *CurrentMainImageForm()->palette);
    RecolourCurrentDocument();
}

void TColorChangeForm::PaletteChanged(int index) {
    if (!HasFront()) return;
    TMainImageForm* design = CurrentMainImageForm();
    TPlan& plan = *design->plan;
    const int k = Current();
    design->colorsChanged = 1;
    TPWeaveImage* image = Images[size_t(k)];
    // A background change touches no yarn, so no entry is taken and no cell is redrawn. For other
    // entries TakeEntry updates the yarns and returns the cells to repaint, which spares the rest
    // of the row.
    if (index == 1) {
        const TBusyCursor busy;
        plan.ChangeColorFront(image->Bitmap, Background(k), true);
    } else if (plan.yarnArrange->YarnCount > 0) {
        const TBusyCursor busy;
        const uint32_t colorref = Ways.Palettes[size_t(k)]->GetCOLORREF(uint8_t(index));
        for (int cell : Ways.TakeEntry(*plan.yarnArrange, k, index))
            ColorGrids[size_t(k)]->ReDrawCell(cell, colorref);
        plan.ChangeColorFront(image->Bitmap, Background(k), false);
    }
    image->update();
}

void TColorChangeForm::DropColor() {
    if (ColorChangeForm) ColorChangeForm->RecolourCurrentColorway();
}

// Unlike DrawGridCells, this looks each colour up in the current palette by the grade's colour
// number, and it repaints only the current colourway's row.
void TColorChangeForm::RefreshColorGrid() {
    TYarnArrange& arrange = *CurrentPlan()->yarnArrange;
    const TPalette& palette = *Ways.Palettes[size_t(Current())];
    for (int i = 0; i < int(Ways.Cells.size()); ++i)
        if (const TGradeColor* grade = TColorways::CellGrade(arrange, Ways.Cells[size_t(i)]))
            ColorGrids[size_t(Current())]->ReDrawCell(
                i, palette.GetCOLORREF(uint8_t(grade->ColorNumber)));
}

void TColorChangeForm::RecolourCurrentColorway() {
    if (!HasFront()) return;
    const TBusyCursor busy;
    TPlan& plan = *CurrentPlan();
    const int k = Current();
    // The yarns come first because the picture is recoloured from them. The palette and library
    // windows follow at the end, so that they show the finished state.
    Ways.TakeColorway(*plan.yarnArrange, k);
    RefreshColorGrid();
    plan.ChangeColorFront(Images[size_t(k)]->Bitmap, Background(k), false);
    Images[size_t(k)]->update();
    BindPalette(k);
    QWidget* library = HostColorLibraryWindow();
    if (FramePlugIns().ColorLibraryRefreshView && library)
        FramePlugIns().ColorLibraryRefreshView(library);
}

// Choosing the current colourway again, or a number out of range, does nothing. No picture is
// redrawn, as each bitmap keeps its colours, but the yarns must be switched: PaletteChanged later
// takes just one entry and relies on the others already belonging to this colourway.
void TColorChangeForm::SelectColorway(int k) {
    if (k < 0 || k >= TColorways::kCount || k == Current()) return;
    CurrentColorway = k;
    for (int i = 0; i < TColorways::kCount; ++i) SetFramePen(Shapes[size_t(i)], i == k);
    BindPalette(k);
    if (HasFront()) Ways.TakeColorway(*CurrentPlan()->yarnArrange, k);
    QWidget* paletteWindow = HostPaletteWindow();
    if (FramePlugIns().PaletteRefresh && paletteWindow) FramePlugIns().PaletteRefresh(paletteWindow);
    // The colour library window's table shows the colourway now edited.
    QWidget* library = HostColorLibraryWindow();
    if (FramePlugIns().ColorLibraryRefreshView && library)
        FramePlugIns().ColorLibraryRefreshView(library);
}

int TColorChangeForm::EntryUnder(int k, int x, int y) const {
    TMainImageForm* design = CurrentMainImageForm();
    const TMorvatBitmap* bitmap = Images[size_t(k)]->Bitmap;
    if (!design || !bitmap || x < 0 || y < 0 || x >= bitmap->Width || y >= bitmap->Height)
        return -1;
    TPlan& plan = *design->plan;
    // The weave counts rows from the bottom and the picture from the top, so y is turned over: in
    // a bitmap 400 high, y 0 asks for row 399.
    const YarnMapCode code = plan.GetYarn(x, bitmap->Height - 1 - y, false);
    if (code == 0) return 1;
    const int slot = MapCodeSlot(code), colorway = MapCodeColorway(code);
    const int color = MapCodeColorIndex(code);
    // The parts of the code serve as array indexes below, so a slot or colourway out of range ends
    // here as no entry.
    if (slot < 0 || slot >= kYarnSlotCount || colorway < 0 || colorway >= kYarnColorwayCount)
        return -1;
    const TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
    if (!choice.HasYarn() || !choice.Colorways[size_t(colorway)] ||
        color >= choice.Yarn->GradeCount() ||
        color >= int(choice.Colorways[size_t(colorway)]->size()))
        return -1;
    // The mask keeps the result within 0 to 255, so a real entry can't be mistaken for the -1 that
    // means none.
    return (*choice.Colorways[size_t(colorway)])[size_t(color)].ColorNumber & 0xFF;
}

void TColorChangeForm::imageMouseMove(int k, int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    // Only the current picture answers, because the palette window shows that colourway's entries.
    if (k != Current() || !HasFront() || !design->plan->IsWoven() || design->yarnsChanged) return;
    const int entry = EntryUnder(k, x, y);
    QWidget* paletteWindow = HostPaletteWindow();
    // An entry of -1 must be dropped before the cast, which would turn it into entry 255.
    if (entry >= 0 && FramePlugIns().PaletteSetCursorIndex && paletteWindow)
        FramePlugIns().PaletteSetCursorIndex(paletteWindow, uint8_t(entry));
}

void TColorChangeForm::imageMouseDown(int k, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                      int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    if (k != Current() || !HasFront() || !design->plan->IsWoven() || design->yarnsChanged) return;
    // The middle button, or the left one with Shift, picks the yarn's palette entry. A plain left
    // click is left to imageClick, which selects the colourway.
    if (!(button == Qt::MiddleButton || (button == Qt::LeftButton && (shift & Qt::ShiftModifier))))
        return;
    const int entry = EntryUnder(k, x, y);
    QWidget* paletteWindow = HostPaletteWindow();
    if (entry >= 0 && FramePlugIns().PaletteSetChoiceIndex && paletteWindow)
        FramePlugIns().PaletteSetChoiceIndex(paletteWindow, uint8_t(entry));
}

void TColorChangeForm::imageClick(int k) {
    if (HasFront()) SelectColorway(k);
}

void TColorChangeForm::colorgridMouseDown(int k, int x, int y) {
    if (!HasFront()) return;
    // Selecting comes first, so that the palette window already shows this colourway when the
    // entry is chosen in it. One press on a cell thus does both.
    SelectColorway(k);
    const int cell = ColorGrids[size_t(k)]->GetColorIndex(x, y);
    if (cell < 0 || cell >= int(Ways.Cells.size())) return;
    const TGradeColor* grade = TColorways::CellGrade(*CurrentPlan()->yarnArrange, Ways.Cells[size_t(cell)]);
    QWidget* paletteWindow = HostPaletteWindow();
    if (grade && FramePlugIns().PaletteSetChoiceIndex && paletteWindow)
        FramePlugIns().PaletteSetChoiceIndex(paletteWindow, uint8_t(grade->ColorNumber));
}

void TColorChangeForm::colorgirdMouseMove(int k, int x, int y) {
    if (k != Current() || !HasFront()) return;
    const int cell = ColorGrids[size_t(k)]->GetColorIndex(x, y);
    if (cell < 0 || cell >= int(Ways.Cells.size())) return;
    const TGradeColor* grade = TColorways::CellGrade(*CurrentPlan()->yarnArrange, Ways.Cells[size_t(cell)]);
    QWidget* paletteWindow = HostPaletteWindow();
    if (grade && FramePlugIns().PaletteSetCursorIndex && paletteWindow)
        FramePlugIns().PaletteSetCursorIndex(paletteWindow, uint8_t(grade->ColorNumber));
}

// The form itself is the first record. Only direct children follow, so the pictures inside the
// scroll areas are left out; their size follows the front and not the screen.
void TColorChangeForm::RecordLayout() {
    Layout.clear();
    Layout.push_back({this, 0, 0, width(), height()});
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        Layout.push_back({child, child->x(), child->y(), child->width(), child->height()});
}

void TColorChangeForm::ArrangeLayout() {
    const QSize screen = ScreenSize(parentWidget());
    // The smaller of the two ratios is used so that both directions fit. A layout made at 1920 by
    // 1080 and shown at 1280 by 800 gets 0.667, not 0.741, and a width of 1385 becomes 923.
    // Scaling starts from the recorded sizes, so repeated calls don't add up.
    const double ratio = ScreenWidth > 0 && ScreenHeight > 0
                             ? std::min(double(screen.width()) / ScreenWidth,
                                        double(screen.height()) / ScreenHeight)
                             : 1.0;
    for (const ControlPlacement& p : Layout) {
        if (p.Control == this) {
            const QRect room = ColourwayRoom(parentWidget());
            resize(int(p.Width * ratio), int(p.Height * ratio));
            PlaceWindow(this, room.topLeft() + QPoint(5, 5));
        } else {
            p.Control->setGeometry(int(p.Left * ratio), int(p.Top * ratio), int(p.Width * ratio),
                                   int(p.Height * ratio));
        }
    }
    if (!HasFront()) return;
    TPlan& plan = *CurrentPlan();
    for (TPWeaveImage* image : Images) {
        image->resize(std::max(image->width(), plan.frontPattern->Width),
                      std::max(image->height(), plan.frontPattern->Height));
        image->Create(image->width(), image->height());
        plan.DrawFront(image->Bitmap, TPlan::kBaseDpi);
        image->update();
    }
}

// The close is refused and the window only hidden, as its lifetime is the owner's affair. The
// request is queued by method name, so WMUserCommand must stay invokable with one int: a changed
// name or argument shows up at run time, not when compiling.
void TColorChangeForm::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
    // The owner closes the mode once this handler has returned: it frees us.
    if (OwnerHandle)
        QMetaObject::invokeMethod(OwnerHandle, "WMUserCommand", Qt::QueuedConnection,
                                  Q_ARG(int, 0));
}

// ---------------------------------------------------------------- printing

bool TColorChangeForm::ComposePageAt(TMorvatBitmap& page, int32_t width, int32_t height,
                                     int32_t dpi, bool high) {
    TPlan* plan = CurrentPlan();
    if (!HasFront()) return false;
    // MakeCells rebuilds the cell list here, so the layout, the page and the names below all work
    // from the same cells. Nothing is drawn if no layout can be made for the given size.
    ColorwayPageLayout layout;
    if (!MakeColorwayPageLayout(width, height, Ways.MakeCells(*plan->yarnArrange), dpi, layout))
        return false;
    const bool made = Ways.ComposePage(*plan, page, layout, high);
    if (made) {
        QPainter* canvas = page.GetCanvas();
        if (!canvas) return false;
        // A font size of 9 becomes 9 * 96 / 72 = 12 pixels. The lower bound of 1 is there because
        // Qt needs a pixel size above zero.
        QFont font = canvas->font();
        // Point sizes of a bitmap canvas count at the screen's 96 pixels an inch.
        font.setPixelSize(std::max(1, layout.FontSize * 96 / 72));
        canvas->setFont(font);
        canvas->setPen(Qt::black);
        const QFontMetrics metrics = canvas->fontMetrics();
        for (int k = 0; k < TColorways::kCount; ++k) {
            // The names are read from the yarns' base shades, so each colourway has to be taken
            // before its row is written.
            Ways.TakeColorway(*plan->yarnArrange, k);
            for (int i = 0; i < int(Ways.Cells.size()); ++i) {
                const TGradeColor* grade =
                    TColorways::CellGrade(*plan->yarnArrange, Ways.Cells[size_t(i)]);
                if (!grade) continue;
                const TColorData& base = *grade->GetShade(0);
                const QString text = GetColorBookCode(base);
                const QRect box = layout.Name(k, i);
                // These names may run over several lines, which can start above the box, so they
                // are drawn without the clip. The box is raised by a scaled 5 because the wrapped
                // drawing adds an inset of its own.
                if (base.GetInfor() == kPantoneBookInfor) {
                    DrawWrappedName(*canvas, text, box.translated(0, -layout.Scale(5)),
                                    high ? dpi : 0);
                    continue;
                }
                // Centres the name in the box less a small margin. With a box of 100 and a margin
                // of 5, a name 75 wide starts 10 pixels in; one 115 wide starts 10 pixels to the
                // left of the box and is clipped at both ends.
                const int x = box.left() + (box.width() - layout.Scale(5) -
                                            metrics.horizontalAdvance(text)) / 2;
                // Saving and restoring keeps the clip to this one name; left in force it would cut
                // wrapped names drawn later.
                canvas->save();
                canvas->setClipRect(box);
                canvas->drawText(QPoint(x, box.top() + 4 + metrics.ascent()), text);
                canvas->restore();
            }
        }
        page.ReleaseCanvas(canvas);
    }
    // The yarns go back to the colourway being edited.
    Ways.TakeColorway(*plan->yarnArrange, Current());
    return made;
}

bool TColorChangeForm::ComposePage(TMorvatBitmap& page) {
    const QPrinter& printer = Printer();
    // Printer pixels are converted through the resolution, kept at 1 or more for the division. A
    // width of 4960 at 600 per inch becomes 1322 at 160.
    const int resolution = std::max(1, printer.resolution());
    return ComposePageAt(page, printer.width() * TPlan::kBaseDpi / resolution,
                         printer.height() * TPlan::kBaseDpi / resolution, TPlan::kBaseDpi, false);
}

bool TColorChangeForm::ComposePageHigh(TMorvatBitmap& page, int32_t dpi) {
    const QPrinter& printer = Printer();
    const int resolution = std::max(1, printer.resolution());
    // The product is formed in 64 bits because a large page times a high resolution could overflow
    // 32. For example, 9921 pixels at 1200 per inch become 4960 at 600.
    return ComposePageAt(page, int32_t(int64_t(printer.width()) * dpi / resolution),
                         int32_t(int64_t(printer.height()) * dpi / resolution), dpi, true);
}

void TColorChangeForm::Printing() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !HasFront()) return;
    TPlan& plan = *design->plan;
    TCommonPrintForm dialog(this);
    dialog.cbHigh->setVisible(true);
    // In these cases the high resolution box is both cleared and disabled, and its enabled state
    // is tested again when the resolution is chosen.
    if (plan.oldFileFlag || plan.option.seersucker || plan.option.hairEffect != 0 ||
        plan.option.modeFlag) {
        dialog.cbHigh->setChecked(false);
        dialog.cbHigh->setEnabled(false);
    }
    // Without a printer the page goes to a PDF of its own beside the design.
    const QString pdfTitle =
        QFileInfo(design->designFileName).completeBaseName() + QStringLiteral(" - Colourways");
    dialog.SetPdfTarget(TPdfWithoutPrinter::PathFor(pdfTitle, design->designFolder));
    if (dialog.exec() != QDialog::Accepted) return;
    // Built from the same title and folder as the path offered in the dialog, so both name the
    // same target. It stays alive until the page is printed, and success is reported only then.
    const TPdfWithoutPrinter pdf(pdfTitle, design->designFolder, dialog.ChosenPdf());
    if (pdf.Refused()) return;
    int32_t dpi = design->canvasInfo.DPI;
    if (dialog.HighResolution() && dialog.cbHigh->isEnabled()) dpi = StatusSettings::PrintingDpi();
    TMorvatBitmap page;
    bool made;
    if (dpi >= TPlan::kHighDpi) {
        const TBusyCursor busy;
        // The order matters: yarn images, then the weaving at this resolution, then the page
        // composed from it. The && stops at the first failure, and the page is then not printed.
        plan.MakeYarnImages(dpi);
        made = plan.MakeWeaving(nullptr, design->palette->GetColorData(1)->GetColorValue(), 0, dpi) &&
               ComposePageHigh(page, dpi);
    } else {
        // The dialog's choice may have replaced dpi with a value below kHighDpi; the design's own
        // resolution is put back for the ordinary page.
        dpi = design->canvasInfo.DPI;
        made = ComposePage(page);
    }
    if (made)
        made = PrintBitmap(page, QStringLiteral("Trelin - ") + design->designFileName,
                           dialog.Copies(), dpi, TPrintMethod(dialog.Method()), ppLeftTop, 0, 0);
    // A failure in composing or in printing ends here alike, with one error code for both.
    if (!made) {
        QB_LOG(0x40000010, "TColorChangeForm::Printing");
        ShowErrorMessage(0x40000010);
    } else {
        pdf.ReportWritten();
    }
}

// The lengths 20 and 5 are meant for 160 pixels per inch and grow with dpi: at 600 the lines are
// 75 apart and the inset is 18.
void DrawWrappedName(QPainter& canvas, const QString& text, const QRect& rect, int dpi) {
    DrawWrappedLines(canvas, text, rect, dpi > 0 ? dpi * 20 / 160 : 20, dpi > 0 ? dpi * 5 / 160 : 5);
}

void DrawWrappedLines(QPainter& canvas, const QString& text, const QRect& rect, int lineHeight,
                      int inset) {
    canvas.setPen(Qt::black);
    const QFontMetrics metrics = canvas.fontMetrics();
    const int width = rect.width();
    // The width is a divisor below, so an empty box draws nothing.
    if (width <= 0) return;
    const int textWidth = metrics.horizontalAdvance(text);
    // Callers give the top of a line, while drawText expects the baseline, so the ascent is added.
    auto draw = [&](const QString& piece, int x, int y) {
        canvas.drawText(QPoint(x, y + metrics.ascent()), piece);
    };
    const int lines = textWidth / width + 1;
    if (lines <= 1) {
        draw(text, rect.left() + (width - textWidth) / 2, rect.top() + inset);
        return;
    }
    // The box moves up by all lines but one, less the inset. A text 250 wide in a box of 100
    // counts as 3 lines; with lines of 20 and an inset of 5 it moves up 35, and the first line is
    // drawn 30 above the rectangle's top.
    QRect box = rect.translated(0, -((lines - 1) * lineHeight - inset));
    QString piece;
    for (const QChar ch : text) {
        const QString longer = piece + ch;
        // A line holds at least one character, however narrow the box.
        if (!piece.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            draw(piece, box.left(), box.top() + inset);
            box.translate(0, lineHeight);
            piece = QString(ch);
        } else {
            piece = longer;
        }
    }
    // The loop draws a line only when the next character overflows it, so the last piece is still
    // waiting here. In the example above it lands at -35 + 40 + 2, which is 7 below the
    // rectangle's top.
    draw(piece, box.left(), box.top() + 2);
}
