#include "WindowPlace.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

constexpr char kKeptClear[] = "quilbaKeptClear";

class TCentreOnShow : public QObject {
public:
    explicit TCentreOnShow(QWidget* window) : QObject(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent())
            CentreWindow(static_cast<QWidget*>(watched));
        return false;
    }
};

QMargins MarginsOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The frame the system draws around a window: before the window is shown,
// the frame of another window shown now, else none.
QMargins FrameOfAnother(const QWidget* window) {
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !(other->windowType() == Qt::Popup) &&
            !(other->windowType() == Qt::ToolTip) && !MarginsOf(other).isNull())
            return MarginsOf(other);
    return {};
}

QMargins FrameMargins(const QWidget* window) {
    if (window->isVisible()) return MarginsOf(window);
    return FrameOfAnother(window);
}

// Waits for a window's frame: the first paint or move after the window
// system framed the window.
class TPlaceWhenFramed : public QObject {
public:
    TPlaceWhenFramed(QWidget* window, std::function<void()> place)
        : QObject(window), place_(std::move(place)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != parent() ||
            (type != QEvent::Paint && type != QEvent::Move && type != QEvent::Resize))
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (window->frameGeometry() == window->geometry()) return false;
        window->removeEventFilter(this);
        deleteLater();
        QMetaObject::invokeMethod(window, place_, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> place_;
};

// A window placed before it was shown is placed again once it shows, when
// the system has given it its frame.
class TPlaceOnShow : public QObject {
public:
    TPlaceOnShow(QWidget* window, QPoint at) : QObject(window), at_(at) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            deleteLater();
            PlaceWindow(window, at_);
        }
        return false;
    }

private:
    QPoint at_;
};

QPoint Clamped(const QRect& room, QSize outer, QPoint at) {
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    return at;
}

std::vector<QRect> ClearAreas(const QWidget* window) {
    std::vector<QRect> areas;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->property(kKeptClear).toBool())
            areas.push_back(w->frameGeometry());
    return areas;
}

bool CoversAny(const QRect& r, const std::vector<QRect>& areas) {
    return std::any_of(areas.begin(), areas.end(),
                       [&r](const QRect& a) { return a.intersects(r); });
}

// The free width in the room beside a tool window's edge, over the rows
// `band` spans: from the edge to the next tool window or the room's side.
int FreeWidthRightOf(const QRect& room, int left, const QRect& band,
                     const std::vector<QRect>& clear) {
    int right = room.right();
    for (const QRect& c : clear)
        if (c.top() <= band.bottom() && c.bottom() >= band.top() && c.left() >= left)
            right = std::min(right, c.left() - 1);
    return right + 1 - left;
}
int FreeWidthLeftOf(const QRect& room, int right, const QRect& band,
                    const std::vector<QRect>& clear) {
    int left = room.left();
    for (const QRect& c : clear)
        if (c.top() <= band.bottom() && c.bottom() >= band.top() && c.right() <= right)
            left = std::max(left, c.right() + 1);
    return right + 1 - left;
}

// The place in the room nearest `at` that leaves the tool windows
// uncovered, the window as large as it is or, where no such place is, as
// narrow as `narrowest` at the least; the nearest place in the room when
// there is none.
QRect BesideToolWindows(const QRect& room, QSize outer, QPoint at, const std::vector<QRect>& clear,
                        int narrowest) {
    const QPoint inRoom = Clamped(room, outer, at);
    if (!CoversAny(QRect(inRoom, outer), clear)) return QRect(inRoom, outer);
    QRect best(inRoom, outer);
    int bestDistance = -1;
    const auto consider = [&](const QRect& r) {
        if (CoversAny(r, clear)) return;
        const int distance = (r.topLeft() - at).manhattanLength();
        if (bestDistance < 0 || distance < bestDistance) {
            best = r;
            bestDistance = distance;
        }
    };
    for (const QRect& c : clear) {
        const QPoint tries[] = {{c.left() - outer.width(), at.y()},
                                {c.right() + 1, at.y()},
                                {at.x(), c.top() - outer.height()},
                                {at.x(), c.bottom() + 1}};
        for (const QPoint& t : tries)
            consider(QRect(Clamped(room, outer, t), outer));
    }
    if (bestDistance >= 0 || narrowest >= outer.width()) return best;
    // Narrowed into the gap beside a tool window, at the height asked for.
    const QRect band(QPoint(room.left(), inRoom.y()), QSize(room.width(), outer.height()));
    for (const QRect& c : clear) {
        const int right =
            std::min(outer.width(), FreeWidthRightOf(room, c.right() + 1, band, clear));
        if (right >= narrowest) consider(QRect(c.right() + 1, band.top(), right, outer.height()));
        const int left = std::min(outer.width(), FreeWidthLeftOf(room, c.left() - 1, band, clear));
        if (left >= narrowest) consider(QRect(c.left() - left, band.top(), left, outer.height()));
    }
    return best;
}

} // namespace

void KeepWindowClear(QWidget* toolWindow) {
    if (toolWindow) toolWindow->setProperty(kKeptClear, true);
}

QRect WindowRoom(const QWidget* window, QPoint at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen && window) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    QRect room = screen->availableGeometry();
    // A main window's menu bar across the top of the screen and its status
    // bar across the bottom stay in view.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        const auto* main = qobject_cast<const QMainWindow*>(top);
        if (!main || main == window || !main->isVisible() || main->isMinimized()) continue;
        const QWidget* bar = main->menuWidget();
        if (bar && bar->isVisible()) {
            const QRect barArea(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            if (barArea.intersects(room) && barArea.top() < room.top() + room.height() / 4)
                room.setTop(std::max(room.top(), barArea.bottom() + 1));
        }
        const QWidget* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (status && status->isVisible()) {
            const QRect statusArea(status->mapToGlobal(QPoint(0, 0)), status->size());
            if (statusArea.intersects(room) &&
                statusArea.bottom() > room.bottom() - room.height() / 4)
                room.setBottom(std::min(room.bottom(), statusArea.top() - 1));
        }
    }
    return room;
}

QPoint KeepOnScreen(const QWidget* window, QPoint at) {
    const QRect room = WindowRoom(window, at);
    if (room.isEmpty()) return at;
    return Clamped(room, window->size().grownBy(FrameMargins(window)), at);
}

bool AwaitsFrame(const QWidget* window) {
    return window && window->isWindow() && window->isVisible() &&
           window->frameGeometry() == window->geometry() && !FrameOfAnother(window).isNull();
}

void PlaceWhenFramed(QWidget* window, std::function<void()> place) {
    if (!window) return;
    for (QObject* child : window->children())
        if (auto* waiting = dynamic_cast<TPlaceWhenFramed*>(child)) {
            window->removeEventFilter(waiting);
            waiting->deleteLater();
        }
    window->installEventFilter(new TPlaceWhenFramed(window, std::move(place)));
}

namespace {

// A window placed as it was framed is looked at again once the window
// system has settled it: while Qt reparents a window into its frame it may
// know no frame for a moment, and a move then takes the corner meant for
// the frame as the inside's. The window is moved to its place once more.
void SettleAt(QWidget* window, QPoint frameCorner, int tries) {
    QTimer::singleShot(100, window, [window, frameCorner, tries] {
        if (!window->isVisible()) return;
        if (MarginsOf(window).isNull()) {
            if (tries > 1) SettleAt(window, frameCorner, tries - 1);
            return;
        }
        if (window->frameGeometry().topLeft() != frameCorner) window->move(frameCorner);
    });
}

void PlaceNow(QWidget* window, QPoint at, bool settle) {
    const QRect room = window->isWindow() ? WindowRoom(window, at) : QRect();
    if (room.isEmpty()) {
        window->move(at);
        return;
    }
    if (!window->isVisible()) {
        std::vector<QObject*> pending;
        for (QObject* child : window->children())
            if (dynamic_cast<TPlaceOnShow*>(child)) pending.push_back(child);
        for (QObject* p : pending)
            delete p;
        window->installEventFilter(new TPlaceOnShow(window, at));
    }
    const QMargins margins =
        settle && MarginsOf(window).isNull() ? FrameOfAnother(window) : FrameMargins(window);
    const QSize inside = room.size().shrunkBy(margins);
    if (window->width() > inside.width() || window->height() > inside.height())
        window->resize(window->size().boundedTo(inside));
    // A window with a layout may be narrowed to what its layout needs.
    const int narrowest =
        (window->layout() ? std::max(window->minimumSizeHint().width(), window->minimumWidth())
                          : window->width()) +
        margins.left() + margins.right();
    const QRect place =
        BesideToolWindows(room, window->size().grownBy(margins), at, ClearAreas(window), narrowest);
    if (place.width() < window->width() + margins.left() + margins.right())
        window->resize(place.width() - margins.left() - margins.right(), window->height());
    window->move(place.topLeft());
    if (settle) SettleAt(window, place.topLeft(), 20);
}

} // namespace

void PlaceWindow(QWidget* window, QPoint at) {
    if (!window) return;
    // Shown before its frame is drawn, a window would take the corner meant
    // for its frame as its inside's, and its frame would then lie above and
    // left of it by the frame's size: a window whose place is kept from its
    // frame would creep up by its title bar each time it opened. It is
    // placed once it has its frame.
    if (AwaitsFrame(window) && !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        PlaceWhenFramed(window, [window, at] { PlaceNow(window, at, true); });
        return;
    }
    PlaceNow(window, at, false);
}

void CentreWindow(QWidget* window) {
    if (!window) return;
    const QRect room =
        WindowRoom(window, window->screen() ? window->screen()->geometry().center() : QPoint());
    const QSize outer = window->size().grownBy(FrameMargins(window)).boundedTo(room.size());
    PlaceWindow(window, room.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

void CentreWhenShown(QWidget* window) {
    if (window) window->installEventFilter(new TCentreOnShow(window));
}
