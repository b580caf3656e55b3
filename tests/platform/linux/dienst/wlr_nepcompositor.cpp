/*
 * Serves a small Wayland display from a thread of its own and keeps the invented toplevels in a
 * map by number. Calls from the test travel as tasks: op_draad queues one, wakes the event loop
 * through an eventfd and blocks until wek_op has run it. Requests from clients reach the same
 * state through the callback tables, on that same thread, so the toplevels need no lock. Each
 * change of state goes out as events on the handles that the clients hold.
 */
#include "wlr_nepcompositor.hpp"

#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace zindra::proef {

namespace {

struct NepLaag {
    int nr = 0;
    std::string app_id;
    bool klein = false, actief = false;
    std::vector<wl_resource*> grepen;  // one per client that listens
};

}  // namespace

// The mutex covers the task queue alone. Toplevels, managers and the next number are touched only
// on the loop's thread, or by the destructor once that thread has been joined.
struct NepCompositor::Staat {
    wl_display* scherm = nullptr;
    int wek = -1;
    wl_event_source* wekbron = nullptr;
    bool volgt = true;
    std::mutex slot;
    std::vector<std::function<void()>> taken;
    std::map<int, NepLaag> lagen;
    std::vector<wl_resource*> beheerders;
    int volgend = 1;
    std::atomic<bool> stop{false};
    std::thread draad;

    // The array carries the whole state, not a change: a toplevel neither minimised nor active
    // sends an empty one. The closing done tells the client that the set is complete.
    void stuur_staat(NepLaag& l, wl_resource* h) {
        wl_array a;
        wl_array_init(&a);
        if (l.klein) *static_cast<std::uint32_t*>(wl_array_add(&a, 4)) = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
        if (l.actief) *static_cast<std::uint32_t*>(wl_array_add(&a, 4)) = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        zwlr_foreign_toplevel_handle_v1_send_state(h, &a);
        zwlr_foreign_toplevel_handle_v1_send_done(h);
        wl_array_release(&a);
    }
    void stuur_staat(NepLaag& l) {
        for (auto* h : l.grepen) stuur_staat(l, h);
    }
    // One toplevel in front at a time, as a compositor keeps it.
    // The one that loses the front is told first.
    void maak_actief(int nr) {
        for (auto& [n, l] : lagen)
            if (n != nr && l.actief) {
                l.actief = false;
                stuur_staat(l);
            }
        // A number that is not in the map still takes the front from the active toplevel, and then
        // nobody has it.
        if (auto it = lagen.find(nr); it != lagen.end()) {
            it->second.actief = true;
            it->second.klein = false;
            stuur_staat(it->second);
        }
    }
    void kondig_aan(NepLaag& l, wl_resource* beheer);
};

namespace {

using Staat = NepCompositor::Staat;

// Holds the number rather than a pointer to the toplevel, because a client may keep its handle
// after sluit has erased the entry.
struct Grepdata {
    Staat* staat;
    int nr;
};

NepLaag* laag_van(wl_resource* h) {
    auto* g = static_cast<Grepdata*>(wl_resource_get_user_data(h));
    auto it = g->staat->lagen.find(g->nr);
    return it == g->staat->lagen.end() ? nullptr : &it->second;
}

void niets(wl_client*, wl_resource*) {}
void zet_klein(wl_client*, wl_resource* h) {
    auto* g = static_cast<Grepdata*>(wl_resource_get_user_data(h));
    auto* l = laag_van(h);
    // When minimise is ignored the client gets no event at all, so it can notice only by the state
    // that fails to arrive.
    if (!l || !g->staat->volgt) return;
    l->klein = true;
    // No other toplevel takes the front in its place: after this none is active until one is
    // opened or activated.
    l->actief = false;
    g->staat->stuur_staat(*l);
}
void zet_groot(wl_client*, wl_resource* h) {
    auto* g = static_cast<Grepdata*>(wl_resource_get_user_data(h));
    if (auto* l = laag_van(h)) {
        l->klein = false;
        g->staat->stuur_staat(*l);
    }
}
void activeer_verzoek(wl_client*, wl_resource* h, wl_resource*) {
    auto* g = static_cast<Grepdata*>(wl_resource_get_user_data(h));
    if (laag_van(h)) g->staat->maak_actief(g->nr);
}
void rechthoek(wl_client*, wl_resource*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void vernietig(wl_client*, wl_resource* h) { wl_resource_destroy(h); }
void volledig(wl_client*, wl_resource*, wl_resource*) {}

// The order is that of the protocol's requests. Maximise, fullscreen, close and the rectangle are
// accepted without effect, so a client's close leaves the toplevel in the map.
const struct zwlr_foreign_toplevel_handle_v1_interface laag_impl = {
    niets, niets, zet_klein, zet_groot, activeer_verzoek, niets, rechthoek, vernietig, volledig, niets};

// Runs however the handle ends, by the client's destroy request or by its connection going. The
// handle must leave the list here, or the next stuur_staat would send to a freed resource.
void grep_weg(wl_resource* h) {
    auto* g = static_cast<Grepdata*>(wl_resource_get_user_data(h));
    if (auto* l = laag_van(h)) std::erase(l->grepen, h);
    delete g;
}

void beheer_stop(wl_client*, wl_resource* b) {
    zwlr_foreign_toplevel_manager_v1_send_finished(b);
}
const struct zwlr_foreign_toplevel_manager_v1_interface beheer_impl = {beheer_stop};

void beheer_weg(wl_resource* b) {
    auto* st = static_cast<Staat*>(wl_resource_get_user_data(b));
    std::erase(st->beheerders, b);
}

void bind_beheer(wl_client* c, void* data, std::uint32_t versie, std::uint32_t id) {
    auto* st = static_cast<Staat*>(data);
    auto* b = wl_resource_create(c, &zwlr_foreign_toplevel_manager_v1_interface, static_cast<int>(versie), id);
    wl_resource_set_implementation(b, &beheer_impl, st, beheer_weg);
    st->beheerders.push_back(b);
    // A client that binds late hears of the toplevels already open, in the order of their numbers.
    for (auto& [nr, l] : st->lagen) st->kondig_aan(l, b);
}

void zit_pointer(wl_client*, wl_resource*, std::uint32_t) {}
const struct wl_seat_interface zit_impl = {zit_pointer, zit_pointer, zit_pointer, niets};
void bind_zit(wl_client* c, void*, std::uint32_t versie, std::uint32_t id) {
    auto* z = wl_resource_create(c, &wl_seat_interface, static_cast<int>(versie), id);
    wl_resource_set_implementation(z, &zit_impl, nullptr, nullptr);
}

int wek_op(int fd, std::uint32_t, void* data) {
    auto* st = static_cast<Staat*>(data);
    std::uint64_t n;
    (void)!::read(fd, &n, sizeof n);
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard s(st->slot);
        // The eventfd was emptied before the queue is taken: the other way round, a task queued in
        // between would lose its wake-up and its caller would keep waiting. Several wake-ups may
        // merge into one, hence the whole queue at once. The tasks run outside the lock.
        taken.swap(st->taken);
    }
    for (auto& t : taken) t();
    // Callers are released inside their task, before this flush, so a test that returns from open
    // or sluit may still have to wait for the client to see the events.
    wl_display_flush_clients(st->scherm);
    return 0;
}

}  // namespace

void NepCompositor::Staat::kondig_aan(NepLaag& l, wl_resource* beheer) {
    auto* c = wl_resource_get_client(beheer);
    auto* h = wl_resource_create(c, &zwlr_foreign_toplevel_handle_v1_interface, wl_resource_get_version(beheer), 0);
    wl_resource_set_implementation(h, &laag_impl, new Grepdata{this, l.nr}, grep_weg);
    // This event introduces the new handle to the client, so it goes before anything sent on the
    // handle itself.
    zwlr_foreign_toplevel_manager_v1_send_toplevel(beheer, h);
    zwlr_foreign_toplevel_handle_v1_send_app_id(h, l.app_id.c_str());
    zwlr_foreign_toplevel_handle_v1_send_title(h, l.app_id.c_str());
    l.grepen.push_back(h);
    stuur_staat(l, h);
}

NepCompositor::NepCompositor(const std::filesystem::path& runtime, std::string socket, Minimaliseren minimaliseren,
                             Lijst lijst)
    : s_(std::make_unique<Staat>()) {
    s_->volgt = minimaliseren == Minimaliseren::Volgt;
    s_->scherm = wl_display_create();
    // libwayland-server takes the folder from the environment only.
    auto oud = std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int r = wl_display_add_socket(s_->scherm, socket.c_str());
    // Restored before the result is checked, so that a failed socket leaves the environment as it
    // was too.
    if (oud) ::setenv("XDG_RUNTIME_DIR", oud->c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
    if (r != 0) throw std::runtime_error("geen socket voor de nepcompositor");
    wl_global_create(s_->scherm, &wl_seat_interface, 1, s_.get(), bind_zit);
    if (lijst == Lijst::Aangeboden)
        wl_global_create(s_->scherm, &zwlr_foreign_toplevel_manager_v1_interface, 3, s_.get(), bind_beheer);
    s_->wek = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s_->wekbron = wl_event_loop_add_fd(wl_display_get_event_loop(s_->scherm), s_->wek, WL_EVENT_READABLE, wek_op, s_.get());
    // Started last, when the socket, the globals and the wake-up source are in place.
    s_->draad = std::thread([st = s_.get()] {
        auto* lus = wl_display_get_event_loop(st->scherm);
        while (!st->stop.load()) {
            // The 100 ms limit lets the loop look at the stop flag even when nothing happens.
            wl_event_loop_dispatch(lus, 100);
            wl_display_flush_clients(st->scherm);
        }
    });
}

NepCompositor::~NepCompositor() {
    s_->stop.store(true);
    std::uint64_t een = 1;
    (void)!::write(s_->wek, &een, sizeof een);
    s_->draad.join();
    // Destroying the clients still runs grep_weg and beheer_weg, which use the maps in s_; with
    // the thread joined, nothing else touches them.
    wl_display_destroy_clients(s_->scherm);
    wl_event_source_remove(s_->wekbron);
    wl_display_destroy(s_->scherm);
    ::close(s_->wek);
}

void NepCompositor::op_draad(std::function<void()> taak) {
    std::promise<void> klaar;
    {
        std::lock_guard s(s_->slot);
        // Captures by reference hold because the caller waits below until the task is done.
        // Calling this from the loop's own thread would wait forever.
        s_->taken.push_back([&] {
            taak();
            klaar.set_value();
        });
    }
    std::uint64_t een = 1;
    (void)!::write(s_->wek, &een, sizeof een);
    klaar.get_future().wait();
}

int NepCompositor::open(const std::string& app_id) {
    int nr = 0;
    op_draad([&] {
        nr = s_->volgend++;
        auto& l = s_->lagen[nr];
        l.nr = nr;
        l.app_id = app_id;
        for (auto* b : s_->beheerders) s_->kondig_aan(l, b);
        // With toplevel 1 in front, opening 2 announces 2 as inactive, then tells 1 it lost the
        // front, then 2 that it has it.
        s_->maak_actief(nr);
    });
    return nr;
}

void NepCompositor::sluit(int nr) {
    op_draad([&] {
        auto it = s_->lagen.find(nr);
        if (it == s_->lagen.end()) return;
        for (auto* h : it->second.grepen) zwlr_foreign_toplevel_handle_v1_send_closed(h);
        // Numbers start at 1, so 0 finds no toplevel: requests on a closed handle do nothing, and
        // its cleanup only frees the data.
        for (auto* h : it->second.grepen) static_cast<Grepdata*>(wl_resource_get_user_data(h))->nr = 0;
        s_->lagen.erase(it);
    });
}

void NepCompositor::activeer(int nr) {
    op_draad([&] { s_->maak_actief(nr); });
}

// An unknown or closed number gives the defaults, with bestaat false.
NepCompositor::Laag NepCompositor::laag(int nr) {
    Laag uit;
    op_draad([&] {
        auto it = s_->lagen.find(nr);
        if (it == s_->lagen.end()) return;
        uit = {it->second.klein, it->second.actief, true};
    });
    return uit;
}

void NepCompositor::stop() {
    // Only the connections end; the toplevels and the loop stay, so later calls still get their
    // answer.
    op_draad([&] { wl_display_destroy_clients(s_->scherm); });
}

}  // namespace zindra::proef
