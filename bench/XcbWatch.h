#pragma once
// What the X watchers of the benchmarks share: the requests of the
// extensions they use (Damage, XTest), sent through xcb directly since the
// extensions' own libraries' headers are not on every machine and the
// requests are small, and a window's title.
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/uio.h>

inline xcb_extension_t damageExtension = {"DAMAGE", 0};
inline xcb_extension_t xtestExtension = {"XTEST", 0};

struct DamageQueryVersion {
    uint8_t major, minor;
    uint16_t length;
    uint32_t clientMajor, clientMinor;
};

struct DamageCreate {
    uint8_t major, minor;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
};

// The Damage extension's report of a drawing (level 0: every rectangle).
struct DamageNotify {
    uint8_t responseType, level;
    uint16_t sequence;
    uint32_t drawable, damage, timestamp;
    int16_t x, y;
    uint16_t width, height;
    int16_t geometryX, geometryY;
    uint16_t geometryWidth, geometryHeight;
};
static_assert(sizeof(DamageNotify) == 32);

// A key or button pressed or released, or the pointer moved, as if by the
// user (XTest FakeInput).
struct XTestFakeInput {
    uint8_t major, minor;
    uint16_t length;
    uint8_t type, detail;
    uint16_t pad0;
    uint32_t time, root, pad1[2];
    int16_t rootX, rootY;
    uint32_t pad2;
    uint16_t pad3;
    uint8_t pad4, deviceId;
};
static_assert(sizeof(XTestFakeInput) == 36);

// Sends one request of `extension`; returns its sequence number.
template <typename Request>
unsigned SendExtensionRequest(xcb_connection_t* c, xcb_extension_t& extension, uint8_t opcode,
                              Request& request, bool isVoid) {
    const xcb_protocol_request_t protocol = {1, &extension, opcode, uint8_t(isVoid)};
    iovec parts[3] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

inline std::string Title(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmName) {
    for (xcb_atom_t property : {netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        auto cookie = xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        if (!reply) continue;
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
        free(reply);
        if (!text.empty()) return text;
    }
    return {};
}
