// Starts the program on a design and weaves it again the way a designer
// does, many times, through the X server as a user's hands would (XTest):
// a click on the main menu's Weaving button, a click into the tension field
// of the Weaving window and an arrow key that changes the tension, then a
// click on the window's Weaving (OK) button. Each time it takes the
// milliseconds from the release of that click to the last drawing into the
// fabric of the design window (Damage extension), as the X server sees it.
//
//   bench_design_edit_watch <main title> <menu title> <weaving title> <runs>
//                           <program> [arguments...]
//
// Prints one line a run: the milliseconds to the last drawing into the
// fabric, to the first, and how many drawings it took; with
// QUILBA_WATCH_VERBOSE set, every drawing into the program's windows after
// the click on standard error. Exits 1 with a message when a window does
// not come or an edit draws nothing. A drawing is timed when the watcher
// reads the server's report of it.
//
// The fabric is found by the first weave, which is not counted: the design
// window's picture of the fabric, drawn whole after a weave, is the largest
// part of the main window it draws. Without a window manager the program's
// windows are children of the root where the program puts them, and the
// places clicked are those of the menu's and the Weaving window's layouts.
#include "XcbWatch.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The main menu's Weaving button: the third of its 20-pixel buttons, four
// apart, from five pixels in.
constexpr int kWeavingButtonX = 5 + 2 * 24 + 10, kWeavingButtonY = 15;
// In the Weaving window: its OK button at the foot and the tension field
// under the woven effects.
constexpr int kOkFromBottom = 14, kTensionX = 120, kTensionY = 63;
constexpr uint8_t kButtonPress = 4, kButtonRelease = 5, kMotionNotify = 6;
constexpr uint8_t kKeyPress = 2, kKeyRelease = 3;
constexpr uint32_t kKeysymUp = 0xff52, kKeysymDown = 0xff54;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Intersects(const Rect& r) const {
        return x < r.x + r.width && r.x < x + width && y < r.y + r.height && r.y < y + height;
    }
    long Area() const { return long(width) * height; }
};

struct Damage {
    Clock::time_point at;
    xcb_window_t window;
    Rect rect;
};

class Watcher {
public:
    bool Connect();
    bool Start(char** program);
    void Stop();
    // Waits until a window of the title is mapped.
    std::optional<xcb_window_t> WaitForWindow(const std::string& title, double timeoutMs);
    // Gathers the drawings until none has come for `quietMs`; with `into`,
    // not before one into that window has come.
    std::vector<Damage> Settle(double quietMs, double timeoutMs, xcb_window_t into = 0);
    void Watch(xcb_window_t window);
    std::optional<Rect> Place(xcb_window_t window);
    void Click(int x, int y, bool release = true);
    void Release();
    void Key(uint32_t keysym);
    void Sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    bool Failed() const { return xcb_connection_has_error(c) != 0; }

private:
    void Handle(xcb_generic_event_t* event, std::vector<Damage>* drawings);
    bool Wait(double ms);
    void Fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);
    uint8_t Keycode(uint32_t keysym);

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    uint8_t damageOpcode = 0, damageNotify = 0, xtestOpcode = 0;
    pid_t child = -1;
    std::vector<std::pair<xcb_window_t, std::string>> mapped;
    std::vector<std::pair<uint32_t, uint16_t>> watched; // damage, sequence of its creation
};

bool Watcher::Connect() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &damageExtension);
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xtestExtension);
    if (!damage || !damage->present || !xtest || !xtest->present) return false;
    damageOpcode = damage->major_opcode;
    damageNotify = damage->first_event;
    xtestOpcode = xtest->major_opcode;
    DamageQueryVersion query = {damageOpcode, 0, 3, 1, 1};
    free(xcb_wait_for_reply(c, SendExtensionRequest(c, damageExtension, 0, query, false), nullptr));
    auto atomCookie = xcb_intern_atom(c, 0, 12, "_NET_WM_NAME");
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, atomCookie, nullptr)) {
        netWmName = reply->atom;
        free(reply);
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
    return true;
}

bool Watcher::Start(char** program) {
    child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(program[0], program);
        _exit(127);
    }
    return true;
}

void Watcher::Stop() {
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    if (c) xcb_disconnect(c);
    c = nullptr;
}

void Watcher::Handle(xcb_generic_event_t* event, std::vector<Damage>* drawings) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event == root) mapped.emplace_back(map->window, Title(c, map->window, netWmName));
    } else if (type == XCB_UNMAP_NOTIFY) {
        const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        std::erase_if(mapped, [&](const auto& m) { return m.first == unmap->window; });
    } else if (type == damageNotify && drawings) {
        const auto* notify = reinterpret_cast<const DamageNotify*>(event);
        // The report of the whole window that creating the report object
        // makes carries that request's number.
        for (const auto& [damage, sequence] : watched)
            if (notify->damage == damage && notify->sequence != sequence)
                drawings->push_back({Clock::now(),
                                     notify->drawable,
                                     {notify->x, notify->y, notify->width, notify->height}});
    }
}

bool Watcher::Wait(double ms) {
    if (Failed()) return false;
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, std::max(0, int(ms + 0.999)));
    return true;
}

std::optional<xcb_window_t> Watcher::WaitForWindow(const std::string& title, double timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            Handle(event, nullptr);
            free(event);
        }
        for (const auto& [window, name] : mapped)
            if (name == title) return window;
        const double left = timeoutMs - Milliseconds(start, Clock::now());
        if (left <= 0 || !Wait(std::min(left, 50.0))) return std::nullopt;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            child = -1;
            return std::nullopt;
        }
    }
}

std::vector<Damage> Watcher::Settle(double quietMs, double timeoutMs, xcb_window_t into) {
    std::vector<Damage> drawings;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool waiting = into != 0;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const size_t before = drawings.size();
            Handle(event, &drawings);
            if (drawings.size() != before) {
                last = drawings.back().at;
                if (drawings.back().window == into) waiting = false;
            }
            free(event);
        }
        const Clock::time_point now = Clock::now();
        const double quiet = waiting ? quietMs : quietMs - Milliseconds(last, now);
        const double left = timeoutMs - Milliseconds(start, now);
        if (quiet <= 0 || left <= 0 || !Wait(std::min(quiet, left))) return drawings;
    }
}

void Watcher::Watch(xcb_window_t window) {
    DamageCreate create = {damageOpcode, 1, 4, xcb_generate_id(c), window, 0, {}};
    watched.emplace_back(create.damage,
                         uint16_t(SendExtensionRequest(c, damageExtension, 1, create, true)));
    Sync();
}

std::optional<Rect> Watcher::Place(xcb_window_t window) {
    auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto origin = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    std::optional<Rect> place;
    if (geometry && origin)
        place = Rect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    free(geometry);
    free(origin);
    return place;
}

void Watcher::Fake(uint8_t type, uint8_t detail, int x, int y) {
    XTestFakeInput input = {};
    input.major = xtestOpcode;
    input.minor = 2;
    input.length = sizeof input / 4;
    input.type = type;
    input.detail = detail;
    input.root = root;
    input.rootX = int16_t(x);
    input.rootY = int16_t(y);
    SendExtensionRequest(c, xtestExtension, 2, input, true);
}

void Watcher::Click(int x, int y, bool release) {
    Fake(kMotionNotify, 0, x, y);
    Fake(kButtonPress, 1);
    if (release) Fake(kButtonRelease, 1);
    Sync();
}

void Watcher::Release() {
    Fake(kButtonRelease, 1);
    xcb_flush(c);
}

uint8_t Watcher::Keycode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    uint8_t code = 0;
    if (reply) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        for (int k = 0; k < count && !code; ++k)
            for (int i = 0; i < perCode; ++i)
                if (syms[k * perCode + i] == keysym) code = uint8_t(setup->min_keycode + k);
        free(reply);
    }
    return code;
}

void Watcher::Key(uint32_t keysym) {
    const uint8_t code = Keycode(keysym);
    Fake(kKeyPress, code);
    Fake(kKeyRelease, code);
    Sync();
}

// The fabric in the drawings of a weave: the largest rectangle that the
// drawn rectangles of one left edge and width make when they follow one
// another down. The server reports a drawing cut into bands where other
// parts drawn with it (the bars, what the Weaving window uncovered) begin
// and end.
std::optional<Rect> FabricOf(std::vector<Damage> drawings) {
    std::sort(drawings.begin(), drawings.end(), [](const Damage& a, const Damage& b) {
        return std::tie(a.rect.x, a.rect.width, a.rect.y) <
               std::tie(b.rect.x, b.rect.width, b.rect.y);
    });
    std::optional<Rect> largest;
    for (size_t i = 0; i < drawings.size();) {
        Rect r = drawings[i].rect;
        for (++i; i < drawings.size() && drawings[i].rect.x == r.x &&
                  drawings[i].rect.width == r.width && drawings[i].rect.y <= r.y + r.height;
             ++i)
            r.height = std::max(r.height, drawings[i].rect.y + drawings[i].rect.height - r.y);
        if (!largest || r.Area() > largest->Area()) largest = r;
    }
    return largest;
}

int Fail(Watcher& watcher, const char* what) {
    std::fprintf(stderr, "bench_design_edit_watch: %s\n", what);
    watcher.Stop();
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s <main title> <menu title> <weaving title> <runs> <program> "
                     "[arguments...]\n",
                     argv[0]);
        return 2;
    }
    const std::string mainTitle = argv[1], menuTitle = argv[2], weavingTitle = argv[3];
    const int runs = std::max(1, std::atoi(argv[4]));
    const bool verbose = std::getenv("QUILBA_WATCH_VERBOSE") != nullptr;
    Watcher watcher;
    if (!watcher.Connect())
        return Fail(watcher, "no X display with the Damage and XTest extensions");
    if (!watcher.Start(argv + 5)) return Fail(watcher, "cannot start the program");
    const auto main = watcher.WaitForWindow(mainTitle, 30000);
    if (!main) return Fail(watcher, "the main window did not show");
    watcher.Watch(*main);
    // The design opened and woven, everything drawn, the tool windows in
    // their places.
    watcher.Settle(1000, 30000);
    const auto menu = watcher.WaitForWindow(menuTitle, 10000);
    const std::optional<Rect> menuPlace = menu ? watcher.Place(*menu) : std::nullopt;
    if (!menuPlace) return Fail(watcher, "the main menu did not show");

    std::optional<Rect> fabric;
    for (int run = 0; run <= runs; ++run) {
        watcher.Click(menuPlace->x + kWeavingButtonX, menuPlace->y + kWeavingButtonY);
        const auto weaving = watcher.WaitForWindow(weavingTitle, 5000);
        const std::optional<Rect> place = weaving ? watcher.Place(*weaving) : std::nullopt;
        if (!place) return Fail(watcher, "the Weaving window did not show");
        watcher.Watch(*weaving);
        watcher.Settle(150, 2000);
        // A tension one down, then one up again: every weave is of a new
        // setting and the design stays as it was. Each step waits for the
        // window to show it.
        watcher.Click(place->x + kTensionX, place->y + kTensionY);
        watcher.Key(run % 2 ? kKeysymUp : kKeysymDown);
        watcher.Settle(100, 2000, *weaving);
        // The press draws the button pressed; the release is the click.
        watcher.Click(place->x + place->width / 2, place->y + place->height - kOkFromBottom, false);
        watcher.Settle(50, 2000, *weaving);
        const Clock::time_point click = Clock::now();
        watcher.Release();
        std::vector<Damage> drawings = watcher.Settle(300, 10000, *main);
        if (verbose)
            for (const Damage& d : drawings)
                std::fprintf(stderr, "  %7.2f ms  %s %d,%d %dx%d\n", Milliseconds(click, d.at),
                             d.window == *main ? "main" : "other", d.rect.x, d.rect.y, d.rect.width,
                             d.rect.height);
        std::erase_if(drawings, [&](const Damage& d) { return d.window != *main; });
        if (!fabric) {
            fabric = FabricOf(drawings);
            if (!fabric) return Fail(watcher, "the weave drew nothing");
            continue;
        }
        std::erase_if(drawings, [&](const Damage& d) { return !d.rect.Intersects(*fabric); });
        if (drawings.empty()) return Fail(watcher, "the weave drew no fabric");
        std::printf("%.2f %.2f %zu\n", Milliseconds(click, drawings.back().at),
                    Milliseconds(click, drawings.front().at), drawings.size());
        std::fflush(stdout);
    }
    watcher.Stop();
    return 0;
}
