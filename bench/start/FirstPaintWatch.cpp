// Starts a program and prints the milliseconds from its start to the first
// drawing into its shown window of a given title, as the X
// server sees it: the window is mapped and the program has put pixels into
// it (Damage extension). Then the program is told to end (SIGTERM).
//
//   bench_start_watch <title> <timeout ms> <program> [arguments...]
//
// Prints "<ms> <cpu ms>" on success, the second the processor time the
// program's threads had taken by then; exits 1 with a message on a timeout or error.
#include "XcbWatch.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <typename Request>
unsigned Send(xcb_connection_t* c, uint8_t opcode, Request& request, bool isVoid) {
    return SendExtensionRequest(c, damageExtension, opcode, request, isVoid);
}

double Milliseconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

// Milliseconds on a processor of all the program's threads so far.
double CpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            if (FILE* file =
                    std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
                unsigned long long ns = 0;
                if (std::fscanf(file, "%llu", &ns) == 1) total += double(ns) / 1e6;
                std::fclose(file);
            }
        }
        closedir(dir);
    }
    return total;
}

int Fail(const char* what, pid_t child) {
    std::fprintf(stderr, "bench_start_watch: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <title> <timeout ms> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const double timeout = std::atof(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return Fail("no X display", 0);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &damageExtension);
    if (!damage || !damage->present) return Fail("the X server has no Damage extension", 0);
    DamageQueryVersion query = {damage->major_opcode, 0, 3, 1, 1};
    free(xcb_wait_for_reply(c, Send(c, 0, query, false), nullptr));

    auto atomCookie = xcb_intern_atom(c, 0, 12, "_NET_WM_NAME");
    xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(c, atomCookie, nullptr);
    const xcb_atom_t netWmName = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atomReply);

    // Top-level windows are children of the root: without a window manager
    // nothing reparents them, so their maps are seen here.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return Fail("cannot start the program", 0);
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    const uint8_t damageNotify = damage->first_event;
    std::optional<uint16_t> createSequence;
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->event == root && Title(c, map->window, netWmName) == wanted) {
                    // A report of every drawing. Making the report object
                    // reports the whole window at once: those reports carry
                    // the number of this request and are passed over; a
                    // request sent right after it numbers the program's own
                    // drawing that follows.
                    DamageCreate create = {damage->major_opcode, 1, 4, xcb_generate_id(c),
                                           map->window,          0, {}};
                    createSequence = uint16_t(Send(c, 1, create, true));
                    xcb_discard_reply(c, xcb_get_input_focus(c).sequence);
                    xcb_flush(c);
                }
            } else if (type == damageNotify && createSequence &&
                       event->sequence != *createSequence) {
                const double ms = Milliseconds(start);
                free(event);
                std::printf("%.1f %.1f\n", ms, CpuMilliseconds(child));
                std::fflush(stdout);
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
                xcb_disconnect(c);
                return 0;
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) return Fail("the X connection broke", child);
        if (waitpid(child, nullptr, WNOHANG) == child) return Fail("the program ended early", 0);
        const double left = timeout - Milliseconds(start);
        if (left <= 0) return Fail("no such window was drawn in time", child);
        poll(&fd, 1, int(left < 50 ? left + 1 : 50));
    }
}
