#include "platform/linux/dienst/x11/x11_wissel.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zindra::platform::linuxos::dienst {

struct X11Wisselwacht::Staat {
    xcb_connection_t* c = nullptr;
    xcb_window_t wortel = XCB_NONE;
    xcb_atom_t actief = XCB_ATOM_NONE;
    xcb_atom_t wm_controle = XCB_ATOM_NONE;
    xcb_window_t controle = XCB_NONE;  // the window manager's check window, watched for its end
    std::function<void()> bij_wissel;
    int wek = -1;  // eventfd that wakes the thread to stop
    std::atomic<bool> luistert{true};

    xcb_atom_t atoom(const char* naam) {
        auto* a = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(naam)), naam), nullptr);
        if (!a) return XCB_ATOM_NONE;
        auto uit = a->atom;
        std::free(a);
        return uit;
    }

    // Follows the check window the root names now: its destruction is the
    // window manager's end, which sets no property anyone could watch.
    void volg_controle() {
        controle = XCB_NONE;
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, wortel, wm_controle, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (r && xcb_get_property_value_length(r) >= 4)
            std::memcpy(&controle, xcb_get_property_value(r), sizeof controle);
        std::free(r);
        if (controle == XCB_NONE) return;
        std::uint32_t masker = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // A window already gone answers with an error: then nothing is followed.
        if (auto* fout = xcb_request_check(
                c, xcb_change_window_attributes_checked(c, controle, XCB_CW_EVENT_MASK, &masker))) {
            std::free(fout);
            controle = XCB_NONE;
        }
    }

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
    for (int i = 0; i < scherm && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    s->wortel = it.data->root;
    s->actief = s->atoom("_NET_ACTIVE_WINDOW");
    s->wm_controle = s->atoom("_NET_SUPPORTING_WM_CHECK");
    if (s->actief == XCB_ATOM_NONE || s->wm_controle == XCB_ATOM_NONE) return nullptr;

    // Other clients select the root's property changes too; X allows each its own mask.
    std::uint32_t masker = XCB_EVENT_MASK_PROPERTY_CHANGE;
    auto* fout =
        xcb_request_check(s->c, xcb_change_window_attributes_checked(s->c, s->wortel, XCB_CW_EVENT_MASK, &masker));
    if (fout) {
        std::free(fout);
        return nullptr;
    }
    s->volg_controle();
    s->wek = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s->wek < 0) return nullptr;
    s->bij_wissel = std::move(bij_wissel);
    return std::unique_ptr<X11Wisselwacht>(new X11Wisselwacht(std::move(s)));
}

X11Wisselwacht::X11Wisselwacht(std::unique_ptr<Staat> s) : s_(std::move(s)) {
    draad_ = Draad("zindra-x11-wissel", [this](std::stop_token st) { luister(st); });
}

X11Wisselwacht::~X11Wisselwacht() {
    draad_.vraag_stop();
    std::uint64_t een = 1;
    (void)!::write(s_->wek, &een, sizeof een);
    draad_.wacht();
}

void X11Wisselwacht::luister(std::stop_token st) {
    pollfd p[2] = {{xcb_get_file_descriptor(s_->c), POLLIN, 0}, {s_->wek, POLLIN, 0}};
    // Replies read at the start may have queued events already: drain first, then wait.
    for (bool eerst = true; !st.stop_requested(); eerst = false) {
        if (!eerst) {
            if (::poll(p, 2, -1) < 0) continue;
            if (p[1].revents) return;
        }
        bool gewisseld = false;
        while (auto* e = xcb_poll_for_event(s_->c)) {
            auto soort = e->response_type & 0x7f;
            if (soort == XCB_PROPERTY_NOTIFY) {
                auto atoom = reinterpret_cast<xcb_property_notify_event_t*>(e)->atom;
                if (atoom == s_->actief) gewisseld = true;
                if (atoom == s_->wm_controle) {
                    s_->volg_controle();
                    gewisseld = true;
                }
            } else if (soort == XCB_DESTROY_NOTIFY && s_->controle != XCB_NONE &&
                       reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == s_->controle) {
                s_->controle = XCB_NONE;
                gewisseld = true;
            }
            std::free(e);
        }
        // The server went away: no news comes any more, which is news of its
        // own (the reader stops trusting the silence); the guard keeps its
        // ordinary pause.
        if (xcb_connection_has_error(s_->c)) {
            s_->luistert.store(false);
            s_->bij_wissel();
            return;
        }
        // A batch of changes is one piece of news.
        if (gewisseld) s_->bij_wissel();
    }
}

bool X11Wisselwacht::luistert() const { return s_->luistert.load(); }

}  // namespace zindra::platform::linuxos::dienst
