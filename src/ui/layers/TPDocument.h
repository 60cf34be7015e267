#pragma once
// The document sheet view: a sheet of positioned elements, scrolled and
// zoomed. In design mode it draws a dot grid, lets the user pick an element
// and drag it or its handles, and snaps positions to the grid; in view mode
// it draws the sheet's background picture with the elements over it. What
// each element kind draws is the element's business.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TPDocSheet;

// Where the view stands: the document point at its top left and the zoom
// (screen = document x Numerator / Denominator).
struct TPDocViewStatus {
    int32_t PosX = 0, PosY = 0, Numerator = 1, Denominator = 1;
    QPoint ToScreen(int32_t x, int32_t y) const {
        return {(x - PosX) * Numerator / Denominator, (y - PosY) * Numerator / Denominator};
    }
};

class TPDocObject {
public:
    virtual ~TPDocObject() = default;
    uint32_t Reserved = 0;
    // Bounds in document units, both edges inclusive.
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPDocElement : public TPDocObject {
public:
    int32_t AnchorX = 0, AnchorY = 0;
    int32_t DragLeft = 0, DragTop = 0, DragRight = 0, DragBottom = 0;
    uint8_t Kind = 0;
    uint8_t DragPart = 0; // the part being dragged, 0 when none

    virtual int32_t Query() { return 0; }
    // The drag rectangle inverted; drawn twice it leaves the picture as it was.
    virtual void DrawDragOutline(QPainter& painter, const TPDocViewStatus& status);
    virtual void DrawDesign(QPainter& painter, const TPDocViewStatus& status, bool selected) = 0;
    virtual void DrawView(TPDocSheet& sheet, QPainter& painter, const TPDocViewStatus& status,
                          bool flag, bool selected, bool flag2) {
        (void)sheet, (void)painter, (void)status, (void)flag, (void)selected, (void)flag2;
    }
    // The element a kind 12 element refers to, or the chosen cell of a kind
    // 13 element; none in the base.
    virtual TPDocElement* InnerElement() { return nullptr; }
    virtual bool PtInElement(int32_t x, int32_t y) const;
    virtual uint8_t HitTestPart(int32_t x, int32_t y) const;
    virtual void DragTo(int32_t x, int32_t y);
    virtual void BeginDrag(int32_t x, int32_t y);
    virtual void DragMove(QPainter& painter, const TPDocViewStatus& status, int32_t x, int32_t y);
    virtual void EndDrag();
};

class TPDocSheet {
public:
    std::vector<std::unique_ptr<TPDocElement>> Elements;
    // Lends the background picture in document units; none when the sheet
    // has no background.
    std::function<const QImage*()> Background;

    // The element containing the point whose centre is nearest (the first
    // one at equal distance); none when no element contains it.
    TPDocElement* ElementAt(int32_t x, int32_t y) const;
};

class TPDocument : public QWidget {
    Q_OBJECT
public:
    explicit TPDocument(QWidget* parent = nullptr);

    bool Design = true;
    int32_t GridSpace = 8; // setting the field alone neither snaps nor repaints
    TPDocSheet* Sheet = nullptr;
    uint8_t HoverPart = 0;
    TPDocViewStatus Status;
    TPDocElement* Selected = nullptr;
    // Called with a painter on the buffer (document units) before it is shown.
    std::function<void(TPDocument&, QPainter&)> OnEditPaint;

    void SetDesign(bool design);
    void SetSheet(TPDocSheet* sheet);
    void SetGridSpace(int32_t space);
    void SetPosX(int32_t x);
    void SetPosY(int32_t y);
    void SetPosition(int32_t x, int32_t y);
    void SetZoom(int32_t numerator, int32_t denominator);
    TPDocViewStatus GetViewStatus() const { return Status; }
    QRect ChangeRect(const QRect& documentRect) const;
    QPoint ChangePoint(QPoint documentPoint) const;
    bool Select(QPoint documentPoint, bool repaint);
    TPDocElement* GetSelectElement(bool inner) const;
    void ResetSelectElement();
    void RemoveSelect();
    void RemoveData();

    QPoint ScreenToDocument(QPoint screen) const;
    int32_t Snap(int32_t v) const;
    static Qt::CursorShape CursorForPart(uint8_t part);
    // The control's picture as a paint draws it (and a running drag's
    // outlines on it).
    QImage Render();
    const QImage& Shown() const { return shown_; }

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Refresh();
    void DragMove(QPoint point);
    QImage shown_;
    bool dragging_ = false; // shown_ carries outlines drawn since the last paint
};
