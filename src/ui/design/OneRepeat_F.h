#pragma once
// One Repeat: one repeat of the current design woven at the printing
// resolution, with its warp strip above, its weft strip beside it and a
// two-axis ruler, in a window of its own that keeps the repeat until it is
// freed.
#include <QWidget>
#include <cstdint>

class QFrame;
class QScrollBar;
class TPRuler2D;
class TPWeaveImage;

class TOneRepeatForm : public QWidget {
    Q_OBJECT
public:
    explicit TOneRepeatForm(QWidget* parent);
    ~TOneRepeatForm() override;

    TPWeaveImage* WarpImage = nullptr;
    TPWeaveImage* WeftImage = nullptr;
    TPRuler2D* Ruler = nullptr;
    QScrollBar* sbHorz = nullptr;
    QScrollBar* sbVert = nullptr;
    QFrame* Panel = nullptr;
    TPWeaveImage* OneRepeatImage = nullptr;
    int32_t RepeatDPI = 480;

    // Weaves one repeat of the current design and shows it; false (logged
    // and shown, the window hidden) when the weaving fails.
    bool Weaving();
    void ArrangeViews();
    void sbHorzScroll();
    void sbVertScroll();
    void OneRepeatImagePositionChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bars, the panel and the scroll ranges for the client size.
    void LayOut();
    int32_t repeatWidth_ = 0;
    int32_t repeatHeight_ = 0;
};

// The One Repeat window while it exists, else none.
extern TOneRepeatForm* OneRepeatForm;
