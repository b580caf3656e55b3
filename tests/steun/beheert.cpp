#include "tests/steun/beheert.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace zindra::proef {

namespace {

xcb_atom_t atoom(xcb_connection_t* c, std::string_view naam) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(naam.size()), naam.data()), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// One probe window, mapped; true if the manager gives it WM_STATE within `max`.
bool probeer(xcb_connection_t* c, xcb_screen_t* scherm, xcb_atom_t wm_state, std::chrono::milliseconds max) {
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, scherm->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      scherm->root_visual, 0, nullptr);
    // WM_HINTS with only the input field set, to false: the probe takes no focus
    // from the windows a test looks at.
    const std::uint32_t hints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(c, w);
    xcb_flush(c);
    bool beheerd = false;
    auto eind = std::chrono::steady_clock::now() + max;
    for (;;) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        beheerd = r && r->type != XCB_ATOM_NONE;
        std::free(r);
        if (beheerd || std::chrono::steady_clock::now() > eind) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return beheerd;
}

}  // namespace

bool beheerder_beheert(std::chrono::milliseconds max) {
    int nummer = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &nummer);
    bool beheerd = false;
    if (!xcb_connection_has_error(c)) {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (; it.rem && nummer > 0; --nummer) xcb_screen_next(&it);
        xcb_screen_t* scherm = it.data;
        xcb_atom_t wm_state = atoom(c, "WM_STATE");
        // A window mapped while the manager starts may be lost to it: a fresh
        // probe each time, given longer each time for a busy machine.
        auto eind = std::chrono::steady_clock::now() + max;
        std::chrono::milliseconds poging(250);
        while (!beheerd && wm_state != XCB_ATOM_NONE) {
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(eind - std::chrono::steady_clock::now());
            if (rest <= std::chrono::milliseconds(0)) break;
            beheerd = probeer(c, scherm, wm_state, std::min(poging, rest));
            poging *= 2;
        }
    }
    xcb_disconnect(c);
    return beheerd;
}

}  // namespace zindra::proef
