#include "platform/linux/dienst/wlr/wlr_vensters.hpp"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/linux/gio_apps.hpp"
#include "platform/linux/dienst/wlr/wlr_herkomst.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace zindra::platform::linuxos::dienst {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;

// The program's own windows carry its application id; the desktop service
// is its child.
constexpr std::string_view eigen_app_id = "nl.zindra.app";

// How long a process list found for a toplevel stays good while its
// processes live; one found empty is looked for again after this.
constexpr auto herkomst_vers = 1s;
// The desktop entries are read again after this.
constexpr auto apps_vers = 10s;

bool leeft(std::int32_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

struct Bovenlaag {
    std::uint64_t nr = 0;  // in the order the compositor announced them
    zwlr_foreign_toplevel_handle_v1* h = nullptr;
    WlrVensters::Staat* staat = nullptr;
    std::string app_id;
    bool klein = false, actief = false;        // as of the last `done`
    bool klein_komt = false, actief_komt = false;  // the state before its `done`
    bool getoond = false;  // its first `done` came
    // The processes found for app_id (herkomst_van), and when.
    std::string herkomst_van;
    std::vector<std::int32_t> pids;
    std::optional<Klok::time_point> gezocht;
};

// A round trip asked after requests: its answer comes after every event the
// compositor sent for them.
struct Synchronisatie {
    WlrVensters::Staat* staat = nullptr;
    wl_callback* terug = nullptr;
    std::uint64_t nr = 0;
};

struct WlrVensters::Staat {
    wl_display* scherm = nullptr;
    wl_registry* register_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* beheer = nullptr;
    wl_seat* zitplaats = nullptr;
    int wek = -1;

    std::mutex slot;  // everything below, and every request on a toplevel
    std::condition_variable veranderd;
    std::vector<std::unique_ptr<Bovenlaag>> lagen;
    std::uint64_t volgend_nr = 1;
    std::vector<std::uint64_t> nieuw;                  // shown since the last verschenen()
    std::optional<std::uint64_t> gelezen;              // the front at the last voorste_pid
    std::map<std::int32_t, std::set<std::uint64_t>> verborgen_voor;  // what verberg(pid) minimised
    std::uint64_t gevraagd = 0, beantwoord = 0;         // round trips asked, and answered up to
    std::vector<std::unique_ptr<Synchronisatie>> onderweg;
    bool weigerde = false;                              // a minimise was ignored
    // Windows whose process is not known that were in front when a hide
    // found no window of its process: each may be its, and stayed.
    std::set<std::uint64_t> niet_verborgen;
    bool weigering_gemeld = false;
    std::function<void(std::string)> log;
    Voorgrondsein* sein = nullptr;

    // Outside the lock: desktop entries and the session bus.
    std::mutex herkomst_slot;
    // Only this session's processes are a toplevel's, whatever else the
    // roads below name.
    const Sessiemerk sessie = eigen_sessie();
    std::vector<gio::DesktopApp> apps;
    std::optional<Klok::time_point> apps_gelezen;
    GDBusConnection* bus = nullptr;
    bool bus_gezocht = false;
    std::unique_ptr<X11Scherm> xwayland;
    bool xwayland_gezocht = false;

    ~Staat() {
        for (auto& z : onderweg) wl_callback_destroy(z->terug);
        for (auto& l : lagen)
            if (l->h) zwlr_foreign_toplevel_handle_v1_destroy(l->h);
        if (beheer) zwlr_foreign_toplevel_manager_v1_destroy(beheer);
        if (zitplaats) wl_seat_destroy(zitplaats);
        if (register_) wl_registry_destroy(register_);
        if (scherm) wl_display_disconnect(scherm);
        if (wek >= 0) ::close(wek);
        if (bus) g_object_unref(bus);
    }

    Bovenlaag* met_nr(std::uint64_t nr) {
        for (auto& l : lagen)
            if (l->nr == nr) return l.get();
        return nullptr;
    }

    // The process that owns `naam` on the session bus, where the app_id is
    // a bus name: a GApplication registers its id there, and the bus itself
    // knows the owner's process.
    std::optional<std::int32_t> booteigenaar(const std::string& naam) {
        if (!g_dbus_is_name(naam.c_str()) || g_dbus_is_unique_name(naam.c_str())) return std::nullopt;
        if (!bus_gezocht) {
            bus_gezocht = true;
            bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        }
        if (!bus) return std::nullopt;
        GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "GetConnectionUnixProcessID", g_variant_new("(s)", naam.c_str()),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
        if (!r) return std::nullopt;
        guint32 pid = 0;
        g_variant_get(r, "(u)", &pid);
        g_variant_unref(r);
        if (pid == 0 || pid > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(pid);
    }

    // An Xwayland window's app_id is its X11 class, and its process is named
    // on the window (_NET_WM_PID) through the compositor's X11 window
    // manager. Reached only once a name is to be looked up, so probing never
    // starts an Xwayland that waits to be asked for.
    std::vector<std::int32_t> xwayland_processen(const std::string& klasse) {
        if (!xwayland_gezocht) {
            xwayland_gezocht = true;
            if (const char* d = std::getenv("DISPLAY"); d && *d)
                if (auto x = X11Scherm::verbind(); x && x->is_xwayland()) xwayland = std::move(x);
        }
        std::vector<std::int32_t> uit;
        if (!xwayland || !xwayland->vensterbeheerder()) return uit;
        // A window names its process itself (_NET_WM_PID).
        for (auto pid : xwayland->pids_met_venster())
            if (xwayland->vensterklasse(pid) == klasse && van_sessie(pid, sessie)) uit.push_back(pid);
        return uit;
    }

    // The processes of an app_id, by the roads in wlr_vensters.hpp.
    std::vector<std::int32_t> zoek_processen(const std::string& app_id) {
        std::lock_guard s(herkomst_slot);
        if (app_id == eigen_app_id) {
            auto ouder = static_cast<std::int32_t>(::getppid());
            if (ouder > 1) return {ouder};
        }
        // The bus may be shared by the user's other sessions.
        if (auto eigenaar = booteigenaar(app_id); eigenaar && van_sessie(*eigenaar, sessie)) return {*eigenaar};
        if (auto x11 = xwayland_processen(app_id); !x11.empty()) return x11;
        auto nu = Klok::now();
        if (!apps_gelezen || nu - *apps_gelezen > apps_vers) {
            apps = gio::alle_apps(gio::standaard_exportmappen());
            apps_gelezen = nu;
        }
        auto namen = wlr::programmanamen(app_id, apps);
        return wlr::processen_van(namen, wlr::lees_processen(sessie));
    }

    // Finds the processes of the toplevels in `nrs` (all where empty) whose
    // list is not fresh; the search runs outside the lock.
    void ververs(const std::vector<std::uint64_t>& nrs = {}) {
        std::vector<std::pair<std::uint64_t, std::string>> te_zoeken;
        {
            std::lock_guard s(slot);
            auto nu = Klok::now();
            for (auto& l : lagen) {
                if (!nrs.empty() && std::ranges::find(nrs, l->nr) == nrs.end()) continue;
                bool vers = l->gezocht && l->herkomst_van == l->app_id &&
                            (l->pids.empty() ? nu - *l->gezocht < herkomst_vers : std::ranges::all_of(l->pids, leeft));
                if (!vers) te_zoeken.emplace_back(l->nr, l->app_id);
            }
        }
        for (auto& [nr, app_id] : te_zoeken) {
            auto pids = zoek_processen(app_id);
            std::lock_guard s(slot);
            if (auto* l = met_nr(nr); l && l->app_id == app_id) {
                l->herkomst_van = app_id;
                l->pids = std::move(pids);
                l->gezocht = Klok::now();
            }
        }
    }

    // Sends the requests made so far with a round trip behind them (under
    // the lock); its number, for wacht.
    std::uint64_t verstuur();

    // Waits under `s` until the compositor answered round trip `nr` and
    // `klaar` holds, the connection went or `duur` passed: a state read
    // before the answer may be one the requests already changed.
    template <class F>
    bool wacht(std::unique_lock<std::mutex>& s, std::uint64_t nr, std::chrono::milliseconds duur,
               const std::atomic<bool>& verbonden, F klaar) {
        veranderd.wait_for(s, duur, [&] { return !verbonden.load() || (beantwoord >= nr && klaar()); });
        return verbonden.load() && klaar();
    }
};

namespace {

using Staat = WlrVensters::Staat;

void titel(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* id) {
    auto* l = static_cast<Bovenlaag*>(data);
    std::lock_guard s(l->staat->slot);
    l->app_id = id ? id : "";
}
void uitvoer_in(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void uitvoer_uit(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void toestand(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* staten) {
    auto* l = static_cast<Bovenlaag*>(data);
    std::lock_guard s(l->staat->slot);
    l->klein_komt = l->actief_komt = false;
    const auto* w = static_cast<const std::uint32_t*>(staten->data);
    for (std::size_t i = 0; i < staten->size / sizeof(std::uint32_t); ++i) {
        if (w[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) l->klein_komt = true;
        if (w[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) l->actief_komt = true;
    }
}
void klaar(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* l = static_cast<Bovenlaag*>(data);
    auto* st = l->staat;
    bool wissel;
    {
        std::lock_guard s(st->slot);
        wissel = l->actief != l->actief_komt || (l->actief && l->klein != l->klein_komt);
        l->klein = l->klein_komt;
        l->actief = l->actief_komt;
        if (!l->getoond) st->nieuw.push_back(l->nr);
        l->getoond = true;
    }
    st->veranderd.notify_all();
    if (wissel && st->sein) st->sein->meld();
}
void gesloten(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* l = static_cast<Bovenlaag*>(data);
    auto* st = l->staat;
    bool was_actief;
    {
        std::lock_guard s(st->slot);
        was_actief = l->actief;
        zwlr_foreign_toplevel_handle_v1_destroy(l->h);
        std::erase_if(st->lagen, [&](const auto& x) { return x.get() == l; });
    }
    st->veranderd.notify_all();
    if (was_actief && st->sein) st->sein->meld();
}
void ouder(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener laag_luisteraar = {titel,   app_id, uitvoer_in, uitvoer_uit,
                                                                  toestand, klaar,  gesloten,   ouder};

void nieuwe_laag(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* h) {
    auto* st = static_cast<Staat*>(data);
    auto l = std::make_unique<Bovenlaag>();
    l->h = h;
    l->staat = st;
    std::lock_guard s(st->slot);
    l->nr = st->volgend_nr++;
    zwlr_foreign_toplevel_handle_v1_add_listener(h, &laag_luisteraar, l.get());
    st->lagen.push_back(std::move(l));
}
void beheer_klaar(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* st = static_cast<Staat*>(data);
    {
        std::lock_guard s(st->slot);
        zwlr_foreign_toplevel_manager_v1_destroy(st->beheer);
        st->beheer = nullptr;
    }
    st->veranderd.notify_all();
}
const zwlr_foreign_toplevel_manager_v1_listener beheer_luisteraar = {nieuwe_laag, beheer_klaar};

void globaal(void* data, wl_registry* r, std::uint32_t naam, const char* koppelvlak, std::uint32_t versie) {
    auto* st = static_cast<Staat*>(data);
    if (std::strcmp(koppelvlak, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !st->beheer && versie >= 2) {
        // Version 3 adds only the parent event; 2 is enough for what is used.
        auto v = std::min<std::uint32_t>(versie, 3);
        st->beheer = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(r, naam, &zwlr_foreign_toplevel_manager_v1_interface, v));
        zwlr_foreign_toplevel_manager_v1_add_listener(st->beheer, &beheer_luisteraar, st);
    } else if (std::strcmp(koppelvlak, wl_seat_interface.name) == 0) {
        // A compositor may make its seat only once an input device comes
        // (phoc): activation needs one, the first is the user's.
        std::lock_guard s(st->slot);
        if (!st->zitplaats) st->zitplaats = static_cast<wl_seat*>(wl_registry_bind(r, naam, &wl_seat_interface, 1));
    }
}
void weg(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener register_luisteraar = {globaal, weg};

void beantwoord(void* data, wl_callback*, std::uint32_t) {
    auto* z = static_cast<Synchronisatie*>(data);
    auto* st = z->staat;
    {
        std::lock_guard s(st->slot);
        st->beantwoord = std::max(st->beantwoord, z->nr);
        wl_callback_destroy(z->terug);
        std::erase_if(st->onderweg, [&](const auto& o) { return o.get() == z; });
    }
    st->veranderd.notify_all();
}
const wl_callback_listener terug_luisteraar = {beantwoord};

std::vector<std::uint64_t> van_pid(const Staat& st, std::int32_t pid) {
    std::vector<std::uint64_t> uit;
    for (const auto& l : st.lagen)
        if (l->getoond && std::ranges::find(l->pids, pid) != l->pids.end()) uit.push_back(l->nr);
    return uit;
}

}  // namespace

std::uint64_t WlrVensters::Staat::verstuur() {
    auto z = std::make_unique<Synchronisatie>();
    z->staat = this;
    z->nr = ++gevraagd;
    // Made on a queue no one reads, so its answer cannot be handed out
    // before it has a listener; then put on the listener thread's queue.
    wl_event_queue* stil = wl_display_create_queue(scherm);
    auto* omhulsel = static_cast<wl_display*>(wl_proxy_create_wrapper(scherm));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(omhulsel), stil);
    z->terug = wl_display_sync(omhulsel);
    wl_proxy_wrapper_destroy(omhulsel);
    wl_callback_add_listener(z->terug, &terug_luisteraar, z.get());
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(z->terug), nullptr);
    wl_event_queue_destroy(stil);
    wl_display_flush(scherm);
    auto nr = z->nr;
    onderweg.push_back(std::move(z));
    return nr;
}

std::unique_ptr<WlrVensters> WlrVensters::verbind() {
    // Only the display the session names: libwayland's default name could
    // be another session's.
    const char* naam = std::getenv("WAYLAND_DISPLAY");
    if (!naam || !*naam) return nullptr;
    auto st = std::make_unique<Staat>();
    st->scherm = wl_display_connect(naam);
    if (!st->scherm) return nullptr;
    st->register_ = wl_display_get_registry(st->scherm);
    wl_registry_add_listener(st->register_, &register_luisteraar, st.get());
    // The globals, then the toplevels the manager announces, then their states.
    if (wl_display_roundtrip(st->scherm) < 0 || !st->beheer) return nullptr;
    if (wl_display_roundtrip(st->scherm) < 0 || wl_display_roundtrip(st->scherm) < 0) return nullptr;
    st->wek = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (st->wek < 0) return nullptr;
    return std::unique_ptr<WlrVensters>(new WlrVensters(std::move(st)));
}

WlrVensters::WlrVensters(std::unique_ptr<Staat> s) : s_(std::move(s)) {
    s_->sein = &sein_;
    {
        std::lock_guard l(s_->slot);
        s_->nieuw.clear();  // the windows already there did not appear now
    }
    luisteraar_ = Draad("zindra-wlr", [this](std::stop_token st) { luister(st); });
}

WlrVensters::~WlrVensters() {
    luisteraar_.vraag_stop();
    std::uint64_t een = 1;
    (void)!::write(s_->wek, &een, sizeof een);
    luisteraar_.wacht();
}

void WlrVensters::luister(std::stop_token st) {
    auto* d = s_->scherm;
    const int fd = wl_display_get_fd(d);
    while (!st.stop_requested()) {
        while (wl_display_prepare_read(d) != 0)
            if (wl_display_dispatch_pending(d) < 0) goto weg;
        wl_display_flush(d);
        pollfd p[2] = {{fd, POLLIN, 0}, {s_->wek, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            wl_display_cancel_read(d);
            continue;
        }
        if (p[1].revents) {
            wl_display_cancel_read(d);
            break;
        }
        if (p[0].revents & POLLIN) {
            if (wl_display_read_events(d) < 0) goto weg;
        } else {
            wl_display_cancel_read(d);
            if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) goto weg;
        }
        if (wl_display_dispatch_pending(d) < 0) goto weg;
        std::lock_guard s(s_->slot);
        if (!s_->beheer) goto weg;
    }
    return;
weg:
    // The compositor went or dropped the list: nothing can be hidden any more.
    verbonden_.store(false);
    s_->veranderd.notify_all();
    sein_.meld();
}

std::optional<std::int32_t> WlrVensters::voorste_pid() {
    std::optional<std::uint64_t> voor;
    {
        std::lock_guard s(s_->slot);
        s_->gelezen.reset();
        for (const auto& l : s_->lagen)
            if (l->getoond && l->actief && !l->klein) voor = l->nr;
    }
    if (!voor) return std::nullopt;
    s_->ververs({*voor});
    std::lock_guard s(s_->slot);
    auto* l = s_->met_nr(*voor);
    if (!l) return std::nullopt;
    s_->gelezen = *voor;
    if (l->pids.empty()) return std::nullopt;
    return l->pids.front();
}

Afloop WlrVensters::verberg(std::int32_t pid) {
    if (pid < 1 || !verbonden_.load()) return false;
    s_->ververs();
    std::unique_lock s(s_->slot);
    auto doel = van_pid(*s_, pid);
    // None of its windows is known. A process without a window has nothing
    // to hide; but where the window in front leads to no process, the one
    // the guard learnt in front by another road is most likely its, and it
    // stays where the user sees it: said as a minimise the compositor
    // ignored is.
    if (doel.empty())
        for (const auto& l : s_->lagen)
            if (l->getoond && l->actief && !l->klein && l->pids.empty()) s_->niet_verborgen.insert(l->nr);
    return minimaliseer(s, pid, doel);
}

Afloop WlrVensters::verberg_voorste(std::int32_t pid) {
    if (pid < 1 || !verbonden_.load()) return false;
    std::unique_lock s(s_->slot);
    std::vector<std::uint64_t> doel;
    if (s_->gelezen)
        if (auto* l = s_->met_nr(*s_->gelezen); l && l->actief && !l->klein) doel.push_back(l->nr);
    return minimaliseer(s, pid, doel);
}

Afloop WlrVensters::minimaliseer(std::unique_lock<std::mutex>& s, std::int32_t pid, const std::vector<std::uint64_t>& doel) {
    if (doel.empty()) return false;
    for (auto nr : doel) {
        auto* l = s_->met_nr(nr);
        if (!l || l->klein) continue;
        s_->verborgen_voor[pid].insert(nr);
        zwlr_foreign_toplevel_handle_v1_set_minimized(l->h);
    }
    auto sync = s_->verstuur();
    auto alle_klein = [&] {
        return std::ranges::all_of(doel, [&](auto nr) {
            auto* l = s_->met_nr(nr);
            return !l || l->klein;
        });
    };
    if (s_->wacht(s, sync, s_->weigerde ? geduld_na_weigering : geduld, verbonden_, alle_klein)) {
        s_->weigerde = false;
        return true;
    }
    s_->weigerde = true;
    std::function<void(std::string)> log;
    if (!s_->weigering_gemeld) {
        s_->weigering_gemeld = true;
        log = s_->log;
    }
    s.unlock();
    if (log) log("de compositor negeert het minimaliseren van vensters: geblokkeerde apps blijven zichtbaar");
    return false;
}

Afloop WlrVensters::haal_terug(std::int32_t pid) {
    if (pid < 1 || !verbonden_.load()) return false;
    s_->ververs();
    std::unique_lock s(s_->slot);
    auto doel = van_pid(*s_, pid);
    if (auto it = s_->verborgen_voor.find(pid); it != s_->verborgen_voor.end()) {
        for (auto nr : it->second)
            if (s_->met_nr(nr) && std::ranges::find(doel, nr) == doel.end()) doel.push_back(nr);
        s_->verborgen_voor.erase(it);
    }
    if (doel.empty()) return false;
    std::ranges::sort(doel);
    for (auto nr : doel)
        if (auto* l = s_->met_nr(nr); l && l->klein) zwlr_foreign_toplevel_handle_v1_unset_minimized(l->h);
    auto voor = doel.back();  // the newest
    if (s_->zitplaats) zwlr_foreign_toplevel_handle_v1_activate(s_->met_nr(voor)->h, s_->zitplaats);
    auto sync = s_->verstuur();
    return s_->wacht(s, sync, geduld, verbonden_, [&] {
        auto* l = s_->met_nr(voor);
        return l && !l->klein && (l->actief || !s_->zitplaats);
    });
}

Afloop WlrVensters::verhef_eigen(std::int32_t eigen_pid) {
    if (eigen_pid < 1 || !verbonden_.load()) return false;
    auto einde = Klok::now() + geduld;
    for (;;) {
        s_->ververs();
        std::unique_lock s(s_->slot);
        auto doel = van_pid(*s_, eigen_pid);
        if (!doel.empty() && s_->zitplaats) {
            auto nr = *std::ranges::max_element(doel);
            auto* l = s_->met_nr(nr);
            if (l->klein) zwlr_foreign_toplevel_handle_v1_unset_minimized(l->h);
            zwlr_foreign_toplevel_handle_v1_activate(l->h, s_->zitplaats);
            auto sync = s_->verstuur();
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(einde - Klok::now());
            return s_->wacht(s, sync, std::max(rest, std::chrono::milliseconds(200)), verbonden_, [&] {
                auto* e = s_->met_nr(nr);
                return e && e->actief && !e->klein;
            });
        }
        if (!s_->zitplaats || Klok::now() >= einde) return false;
        // The shell maps the lock window on its own thread: wait for it a moment.
        s_->wacht(s, 0, 50ms, verbonden_, [] { return false; });
    }
}

std::optional<std::vector<std::int32_t>> WlrVensters::pids_met_venster() {
    if (!verbonden_.load()) return std::nullopt;
    s_->ververs();
    std::lock_guard s(s_->slot);
    std::vector<std::int32_t> uit;
    for (const auto& l : s_->lagen) {
        if (!l->getoond) continue;
        // A toplevel whose process is not known: every process is a candidate.
        if (l->pids.empty()) return std::nullopt;
        for (auto pid : l->pids)
            if (std::ranges::find(uit, pid) == uit.end()) uit.push_back(pid);
    }
    return uit;
}

std::optional<std::string> WlrVensters::vensterklasse(std::int32_t pid) {
    s_->ververs();
    std::lock_guard s(s_->slot);
    for (const auto& l : s_->lagen)
        if (l->getoond && !l->app_id.empty() && std::ranges::find(l->pids, pid) != l->pids.end()) return l->app_id;
    return std::nullopt;
}

std::optional<std::string> WlrVensters::beperking() {
    std::lock_guard s(s_->slot);
    if (!verbonden_.load() || s_->weigerde) return std::string(beperking_wayland);
    // Until such a window went, was minimised or led to a process.
    std::erase_if(s_->niet_verborgen, [&](auto nr) {
        auto* l = s_->met_nr(nr);
        return !l || l->klein || !l->pids.empty();
    });
    if (!s_->niet_verborgen.empty()) return std::string(beperking_wayland);
    return std::nullopt;
}

std::vector<std::int32_t> WlrVensters::verschenen() {
    std::vector<std::uint64_t> nieuw;
    {
        std::lock_guard s(s_->slot);
        nieuw.swap(s_->nieuw);
    }
    if (nieuw.empty()) return {};
    s_->ververs(nieuw);
    std::lock_guard s(s_->slot);
    std::vector<std::int32_t> uit;
    for (auto nr : nieuw)
        if (auto* l = s_->met_nr(nr))
            for (auto pid : l->pids)
                if (std::ranges::find(uit, pid) == uit.end()) uit.push_back(pid);
    return uit;
}

void WlrVensters::bij_logregel(std::function<void(std::string)> melder) {
    std::lock_guard s(s_->slot);
    s_->log = std::move(melder);
}

}  // namespace zindra::platform::linuxos::dienst
