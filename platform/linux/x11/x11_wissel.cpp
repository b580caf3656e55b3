/*
 * Watches the X server for changes of the active window over a connection of its own and reports
 * them through a callback on its own thread. start does the steps that can fail first and gives
 * null when one does, so the thread begins with a working connection and eventfd. From then on it
 * sleeps in poll on both: the connection brings news, the eventfd the stop.
 */
#include "platform/linux/x11/x11_wissel.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zindra::platform::linux_bureau {

// Held by unique_ptr from its creation, so an early return in start releases whatever was opened
// by then.
struct X11Wisselwacht::Staat {
    xcb_connection_t* c = nullptr;
    xcb_atom_t actief = XCB_ATOM_NONE;
    std::function<void()> bij_wissel;
    int wek = -1;  // eventfd that wakes the thread to stop

    ~Staat() {
        if (c) xcb_disconnect(c);
        if (wek >= 0) ::close(wek);
    }
};

std::unique_ptr<X11Wisselwacht> X11Wisselwacht::start(std::function<void()> bij_wissel) {
    auto s = std::make_unique<Staat>();
    int scherm = 0;
    s->c = xcb_connect(nullptr, &scherm);
    if (!s->c || xcb_connection_has_error(s->c)) return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(s->c));
    // xcb_connect gives the screen as a number, but the roots come as an iterator: screen 1 takes
    // one step. A number past the last screen leaves rem at 0.
    for (int i = 0; i < scherm && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    auto wortel = it.data->root;

    constexpr const char* naam = "_NET_ACTIVE_WINDOW";
    auto* atoom = xcb_intern_atom_reply(
        s->c, xcb_intern_atom(s->c, 0, static_cast<std::uint16_t>(std::strlen(naam)), naam), nullptr);
    if (!atoom) return nullptr;
    s->actief = atoom->atom;
    std::free(atoom);

    // Other clients select the root's property changes too; X allows each its own mask.
    std::uint32_t masker = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The checked form waits for the server's verdict, so a refusal ends start here instead of
    // arriving later as an error among the events.
    auto* fout = xcb_request_check(s->c, xcb_change_window_attributes_checked(s->c, wortel, XCB_CW_EVENT_MASK, &masker));
    if (fout) {
        std::free(fout);
        return nullptr;
    }
    s->wek = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->wek < 0) return nullptr;
    s->bij_wissel = std::move(bij_wissel);
    return std::unique_ptr<X11Wisselwacht>(new X11Wisselwacht(std::move(s)));
}

X11Wisselwacht::X11Wisselwacht(std::unique_ptr<Staat> s) : s_(std::move(s)) {
    draad_ = std::jthread([this](std::stop_token st) { luister(st); });
}

X11Wisselwacht::~X11Wisselwacht() {
    // The stop request alone does not end a poll without time-out; the write does. The join comes
    // before the members go, because the thread uses s_ until it returns.
    draad_.request_stop();
    std::uint64_t een = 1;
    (void)!::write(s_->wek, &een, sizeof een);
    if (draad_.joinable()) draad_.join();
}

// The callback runs on this thread, so it must not destroy the watcher: the destructor would join
// the thread it runs on.
void X11Wisselwacht::luister(std::stop_token st) {
    pollfd p[2] = {{xcb_get_file_descriptor(s_->c), POLLIN, 0}, {s_->wek, POLLIN, 0}};
    while (!st.stop_requested()) {
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        bool gewisseld = false;
        while (auto* e = xcb_poll_for_event(s_->c)) {
            // The top bit of response_type marks an event another client sent; masking it off
            // makes both forms match.
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == s_->actief)
                gewisseld = true;
            std::free(e);
        }
        // A batch of changes is one piece of news.
        if (gewisseld) s_->bij_wissel();
        // The server went away: the guard keeps its ordinary pause.
        if (xcb_connection_has_error(s_->c)) return;
    }
}

}  // namespace zindra::platform::linux_bureau
