/*
 * Answers which process owns which X11 window, and minimises or activates windows by process id,
 * over one XCB connection. Connecting fills a state object with the root window and the atoms.
 * After that the public methods take the lock for their whole call and lean on the state's
 * helpers, which take no lock themselves. A process is matched to windows by reading the window
 * manager's client list and the process id each window carries, afresh on each call. Minimising
 * only sends requests, so the result is read back from the windows until they comply or time runs
 * out.
 */
#include "platform/linux/dienst/x11/x11_scherm.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zindra::platform::linuxos::dienst {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;

constexpr std::uint32_t iconic_state = 3;  // ICCCM
// A window manager answers an iconify request within a few milliseconds; on
// a loaded machine one was seen to take longer, so the check waits this long
// before asking again.
constexpr auto iconify_wacht = 400ms;
// Pause between two looks at the windows: with a wait of 400 ms, about 40 rounds at the most.
constexpr auto poll = 10ms;

// XCB hands out replies as malloc'ed memory that the caller owns, so they go back through free and
// not delete. A failed request gives a null reply, which leaves the pointer empty to be tested.
template <class T>
struct CVrij {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Antwoord = std::unique_ptr<T, CVrij<T>>;

// The client list in the order the windows were mapped, or bottom to top.
enum class Volgorde : std::uint8_t { Opkomst, Stapel };

}  // namespace

struct X11Scherm::Staat {
    xcb_connection_t* c = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int scherm = 0;
    xcb_window_t wortel = 0;
    xcb_atom_t wm_state = 0;
    xcb_atom_t wm_change_state = 0;

    // A set `ewmh.connection` marks that there is EWMH data to wipe. The connection itself goes
    // last; a connection in error still has to be disconnected to free it.
    ~Staat() {
        if (ewmh.connection) xcb_ewmh_connection_wipe(&ewmh);
        if (c) xcb_disconnect(c);
    }

    // The 0 lets the server create an atom that does not exist yet, so NONE comes back only when
    // the request itself failed.
    xcb_atom_t atoom(const char* naam) {
        Antwoord<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(naam)), naam), nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    std::optional<xcb_window_t> wm_check(xcb_window_t w) {
        xcb_window_t uit = 0;
        if (!xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, w), &uit, nullptr))
            return std::nullopt;
        return uit;
    }

    // The root names a check window, and that window names itself: a window
    // manager that went away leaves a dangling root property behind.
    bool wm() {
        auto w = wm_check(wortel);
        if (!w || !*w) return false;
        auto zelf = wm_check(*w);
        return zelf && *zelf == *w;
    }

    // Empty when the list can't be read, the same as when no window is managed. In `Stapel` order
    // the last window is the topmost.
    std::vector<xcb_window_t> clients(Volgorde volgorde) {
        xcb_ewmh_get_windows_reply_t l{};
        bool ok = volgorde == Volgorde::Stapel
                      ? xcb_ewmh_get_client_list_stacking_reply(&ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, scherm),
                                                                &l, nullptr)
                      : xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, scherm), &l, nullptr);
        if (!ok) return {};
        // Copied first, because `l.windows` points into the reply that the wipe frees.
        std::vector<xcb_window_t> uit(l.windows, l.windows + l.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&l);
        return uit;
    }

    // The pids of the windows, asked in one pipelined batch.
    std::vector<std::uint32_t> pids(const std::vector<xcb_window_t>& vensters) {
        std::vector<xcb_get_property_cookie_t> vragen;
        vragen.reserve(vensters.size());
        for (auto w : vensters) vragen.push_back(xcb_ewmh_get_wm_pid(&ewmh, w));
        std::vector<std::uint32_t> uit;
        uit.reserve(vensters.size());
        // Each answer keeps the place of its window, with 0 for one that names no process or is
        // gone; vensters_van relies on the equal indexes.
        for (auto v : vragen) {
            std::uint32_t pid = 0;
            if (!xcb_ewmh_get_wm_pid_reply(&ewmh, v, &pid, nullptr)) pid = 0;
            uit.push_back(pid);
        }
        return uit;
    }

    // `pid` has to be above 0, as 0 stands here for a window without a known process.
    std::vector<xcb_window_t> vensters_van(std::int32_t pid, Volgorde volgorde) {
        auto alle = clients(volgorde);
        auto p = pids(alle);
        std::vector<xcb_window_t> uit;
        for (std::size_t i = 0; i < alle.size(); ++i)
            if (p[i] == static_cast<std::uint32_t>(pid)) uit.push_back(alle[i]);
        return uit;
    }

    bool is_iconisch(xcb_window_t w) {
        Antwoord<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, wm_state, wm_state, 0, 2), nullptr));
        // WM_STATE begins with the state as a 32-bit word. A window without the property, or one
        // that no longer exists, counts as not iconic.
        if (!r || xcb_get_property_value_length(r.get()) < 4) return false;
        std::uint32_t staat = 0;
        std::memcpy(&staat, xcb_get_property_value(r.get()), 4);
        return staat == iconic_state;
    }

    // What XIconifyWindow sends: a WM_CHANGE_STATE client message to the root.
    void vraag_iconisch(xcb_window_t w) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = wm_change_state;
        e.data.data32[0] = iconic_state;
        // The two masks direct the event to whoever manages the root's children, which is the
        // window manager. It is only queued here: the caller flushes after its last window.
        xcb_send_event(c, 0, wortel, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
    }

    // Waits until every window is iconic; the ones that are not, at the end.
    std::vector<xcb_window_t> wacht_iconisch(std::vector<xcb_window_t> open) {
        auto einde = Klok::now() + iconify_wacht;
        for (;;) {
            // Looking comes before the deadline test, so the windows are checked at least once,
            // and once more after the last sleep.
            std::erase_if(open, [&](xcb_window_t w) { return is_iconisch(w); });
            if (open.empty() || Klok::now() >= einde) return open;
            std::this_thread::sleep_for(poll);
        }
    }
};

X11Scherm::X11Scherm(std::unique_ptr<Staat> s) : s_(std::move(s)) {}
X11Scherm::~X11Scherm() = default;

std::unique_ptr<X11Scherm> X11Scherm::verbind() {
    auto s = std::make_unique<Staat>();
    // The null name makes XCB use DISPLAY, and `scherm` receives the screen number that belongs to
    // it.
    s->c = xcb_connect(nullptr, &s->scherm);
    if (!s->c || xcb_connection_has_error(s->c)) return nullptr;
    if (!xcb_ewmh_init_atoms_replies(&s->ewmh, xcb_ewmh_init_atoms(s->c, &s->ewmh), nullptr)) {
        // Tells ~Staat that there is nothing to wipe after the failed setup; the connection is
        // still closed there.
        s->ewmh.connection = nullptr;
        return nullptr;
    }
    // Must come before the root is looked up, since the screen number is used as an index into
    // `screens`.
    if (s->scherm < 0 || s->scherm >= s->ewmh.nb_screens) return nullptr;
    s->wortel = s->ewmh.screens[s->scherm]->root;
    s->wm_state = s->atoom("WM_STATE");
    s->wm_change_state = s->atoom("WM_CHANGE_STATE");
    return std::unique_ptr<X11Scherm>(new X11Scherm(std::move(s)));
}

bool X11Scherm::is_xwayland() {
    std::lock_guard slot(slot_);
    static constexpr char naam[] = "XWAYLAND";
    // The length leaves out the closing zero: 8 bytes for the name, as the protocol counts them.
    Antwoord<xcb_query_extension_reply_t> r(
        xcb_query_extension_reply(s_->c, xcb_query_extension(s_->c, sizeof naam - 1, naam), nullptr));
    return r && r->present;
}

bool X11Scherm::vensterbeheerder() {
    std::lock_guard slot(slot_);
    return s_->wm();
}

std::optional<std::int32_t> X11Scherm::actieve_pid() {
    std::lock_guard slot(slot_);
    // The active window is a root property kept by the window manager; without a live one it could
    // be a leftover.
    if (!s_->wm()) return std::nullopt;
    xcb_window_t w = 0;
    if (!xcb_ewmh_get_active_window_reply(&s_->ewmh, xcb_ewmh_get_active_window(&s_->ewmh, s_->scherm), &w, nullptr) ||
        !w)
        return std::nullopt;
    auto p = s_->pids({w});
    if (p.empty() || p[0] == 0) return std::nullopt;
    return static_cast<std::int32_t>(p[0]);
}

std::optional<std::int32_t> X11Scherm::focus_pid() {
    std::lock_guard slot(slot_);
    Antwoord<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(s_->c, xcb_get_input_focus(s_->c), nullptr));
    if (!f) return std::nullopt;
    xcb_window_t w = f->focus;
    // The focus often sits on an inner window without a process id, so the search climbs to the
    // parents. If the focused child gives 0 and its parent gives 4210, the second step returns
    // 4210. It stops at the root, at the two focus values that are not windows, or after 16 steps.
    for (int stap = 0; stap < 16 && w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != s_->wortel; ++stap) {
        auto p = s_->pids({w});
        if (!p.empty() && p[0]) return static_cast<std::int32_t>(p[0]);
        Antwoord<xcb_query_tree_reply_t> boom(xcb_query_tree_reply(s_->c, xcb_query_tree(s_->c, w), nullptr));
        if (!boom) break;
        w = boom->parent;
    }
    return std::nullopt;
}

// Not the opposite of toont: for a process without windows both are false. With one window iconic
// and one open, this is false and toont is true.
bool X11Scherm::iconisch(std::int32_t pid) {
    std::lock_guard slot(slot_);
    auto vensters = s_->vensters_van(pid, Volgorde::Opkomst);
    return !vensters.empty() && std::ranges::all_of(vensters, [&](xcb_window_t w) { return s_->is_iconisch(w); });
}

bool X11Scherm::toont(std::int32_t pid) {
    std::lock_guard slot(slot_);
    auto vensters = s_->vensters_van(pid, Volgorde::Opkomst);
    return std::ranges::any_of(vensters, [&](xcb_window_t w) { return !s_->is_iconisch(w); });
}

std::vector<std::int32_t> X11Scherm::pids_met_venster() {
    std::lock_guard slot(slot_);
    std::vector<std::int32_t> uit;
    // A process with several windows is listed once, at the place of its first; windows without a
    // process id are skipped.
    for (auto p : s_->pids(s_->clients(Volgorde::Opkomst)))
        if (p && std::find(uit.begin(), uit.end(), static_cast<std::int32_t>(p)) == uit.end())
            uit.push_back(static_cast<std::int32_t>(p));
    return uit;
}

// Gives the class of the first window that has one. For "xterm\0XTerm\0" the first zero is at 5,
// the rest is "XTerm\0", and cutting at its zero leaves "XTerm". The 256 counts 32-bit units, so
// up to 1024 bytes are read.
std::optional<std::string> X11Scherm::vensterklasse(std::int32_t pid) {
    std::lock_guard slot(slot_);
    for (auto w : s_->vensters_van(pid, Volgorde::Opkomst)) {
        Antwoord<xcb_get_property_reply_t> r(xcb_get_property_reply(
            s_->c, xcb_get_property(s_->c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!r) continue;
        auto n = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        std::string waarde(static_cast<const char*>(xcb_get_property_value(r.get())), n);
        // "instance\0Class\0"
        auto nul = waarde.find('\0');
        if (nul == std::string::npos) continue;
        auto klasse = waarde.substr(nul + 1);
        if (auto eind = klasse.find('\0'); eind != std::string::npos) klasse.resize(eind);
        if (!klasse.empty()) return klasse;
    }
    return std::nullopt;
}

bool X11Scherm::iconificeer(std::int32_t pid) {
    std::lock_guard slot(slot_);
    if (!s_->wm()) return false;
    auto vensters = s_->vensters_van(pid, Volgorde::Opkomst);
    if (vensters.empty()) return false;
    for (auto w : vensters) s_->vraag_iconisch(w);
    xcb_flush(s_->c);
    auto open = s_->wacht_iconisch(std::move(vensters));
    if (open.empty()) return true;
    // Only the windows still open are asked again. With both waits the lock can be held for 800 ms
    // or somewhat more, and other calls wait that long.
    for (auto w : open) s_->vraag_iconisch(w);
    xcb_flush(s_->c);
    return s_->wacht_iconisch(std::move(open)).empty();
}

bool X11Scherm::activeer(std::int32_t pid) {
    std::lock_guard slot(slot_);
    if (!s_->wm()) return false;
    // Stacking order, so that `back()` below is the process's topmost window.
    auto vensters = s_->vensters_van(pid, Volgorde::Stapel);
    if (vensters.empty()) return false;
    // Source indication 2: a pager, which window managers obey without focus-stealing checks.
    xcb_ewmh_request_change_active_window(&s_->ewmh, s_->scherm, vensters.back(), XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    xcb_flush(s_->c);
    // True means the request went out on a working connection, not that the window became active.
    return !xcb_connection_has_error(s_->c);
}

}  // namespace zindra::platform::linuxos::dienst
