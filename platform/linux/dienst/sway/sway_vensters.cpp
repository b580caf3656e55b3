/*
 * Talks to sway over two connections. Commands and tree reads go through vraag, one at a time
 * under opdracht_slot_; a listener thread reads events on a second connection and keeps the front
 * window under voor_slot_. voorste_pid answers from that cache, or reads the tree when it is not
 * known. The two locks are not held together, so a slow reply does not hold up the listener.
 */
#include "platform/linux/dienst/sway/sway_vensters.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <thread>

namespace zindra::platform::linuxos::dienst {

namespace {

using namespace std::chrono_literals;
using sway::Soort;

constexpr std::uint32_t venster_gebeurtenis = sway::gebeurtenis_bit | 3;
constexpr std::uint32_t werkblad_gebeurtenis = sway::gebeurtenis_bit | 0;

std::string tekst(const sway::Json& j, const char* sleutel) {
    auto it = j.find(sleutel);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A command list's reply: one {"success": bool} per command that ran.
bool gelukt(const std::optional<sway::Json>& antwoord) {
    // The empty list is refused explicitly, since all_of over nothing is true.
    if (!antwoord || !antwoord->is_array() || antwoord->empty()) return false;
    return std::ranges::all_of(*antwoord, [](const sway::Json& r) {
        auto s = r.is_object() ? r.find("success") : r.end();
        return s != r.end() && s->is_boolean() && s->get<bool>();
    });
}

}  // namespace

// A socket that accepts is not enough: the version reply must carry "major" before a back end, and
// with it the listener thread, is made.
std::unique_ptr<SwayVensters> SwayVensters::verbind(const std::string& pad) {
    auto v = sway::Verbinding::open(pad);
    if (!v) return nullptr;
    auto versie = v->vraag(Soort::Versie);
    if (!versie || !versie->is_object() || !versie->contains("major")) return nullptr;
    return std::unique_ptr<SwayVensters>(new SwayVensters(pad, std::move(*v)));
}

SwayVensters::SwayVensters(std::string pad, sway::Verbinding opdrachten)
    : pad_(std::move(pad)), opdrachten_(std::move(opdrachten)) {
    // Made before the thread starts, because luister polls it.
    wek_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    luisteraar_ = Draad("zindra-sway", [this](std::stop_token st) { luister(st); });
}

// The order matters: the stop is requested before the write, so a woken listener sees it, and wek_
// is closed after the join, so the thread cannot poll a closed or reused descriptor.
SwayVensters::~SwayVensters() {
    luisteraar_.vraag_stop();
    std::uint64_t een = 1;
    if (wek_ >= 0) (void)!::write(wek_, &een, sizeof een);
    luisteraar_.wacht();
    if (wek_ >= 0) ::close(wek_);
}

std::optional<sway::Json> SwayVensters::vraag(Soort soort, std::string_view inhoud) {
    std::lock_guard s(opdracht_slot_);
    // A restarted sway (or one that dropped us) gets one new connection per call.
    for (int poging = 0; poging < 2; ++poging) {
        // A connection can look open while sway has gone; the first attempt then fails and resets
        // it, and the second connects anew. If connecting itself fails there is no second attempt.
        if (!opdrachten_ || !opdrachten_->open()) opdrachten_ = sway::Verbinding::open(pad_);
        if (!opdrachten_) break;
        if (auto r = opdrachten_->vraag(soort, inhoud)) {
            bereikbaar_.store(true);
            return r;
        }
        opdrachten_.reset();
    }
    bereikbaar_.store(false);
    return std::nullopt;
}

std::optional<std::vector<sway::Venster>> SwayVensters::vensters() {
    auto boom = vraag(Soort::Boom);
    if (!boom) return std::nullopt;
    return sway::vensters_van(*boom);
}

bool SwayVensters::voer_uit(const std::string& opdracht) { return gelukt(vraag(Soort::Opdracht, opdracht)); }

std::optional<std::int32_t> SwayVensters::voorste_pid() {
    std::uint64_t versie;
    bool luistert;
    {
        std::lock_guard s(voor_slot_);
        // An empty voor_pid_ with bekend_ true is an answer as well: no front window, with no need
        // to read the tree.
        if (bekend_) return voor_pid_;
        versie = versie_;
        luistert = luistert_;
    }
    auto vs = vensters();
    if (!vs) return std::nullopt;
    std::optional<std::int32_t> pid;
    std::int64_t con = 0;
    for (const auto& v : *vs)
        if (v.gefocust && !v.verborgen) {
            pid = v.pid;
            con = v.con_id;
        }
    // Kept only while events follow it and none came during the read.
    std::lock_guard s(voor_slot_);
    // If versie_ was 7 before the read and an event made it 8, the pid is still returned but not
    // stored, so the event's newer news stands.
    if (luistert && luistert_ && versie == versie_) {
        bekend_ = true;
        voor_pid_ = pid;
        voor_con_ = con;
    }
    return pid;
}

Afloop SwayVensters::verberg(std::int32_t pid) {
    if (pid < 1) return false;
    return voer_uit("[pid=" + std::to_string(pid) + "] move scratchpad");
}

// Works in two steps: each hidden window is brought back by its container id, then the process is
// focused by pid. A process without windows gives false, and no command is sent.
Afloop SwayVensters::haal_terug(std::int32_t pid) {
    if (pid < 1) return false;
    auto vs = vensters();
    if (!vs) return false;
    bool heeft = false;
    for (const auto& v : *vs) {
        if (v.pid != pid) continue;
        heeft = true;
        // Shown from the scratchpad it floats; tiled again it is where it was
        // before the lock. Only hidden windows: `scratchpad show` on a
        // visible scratchpad window would hide it.
        if (!v.verborgen) continue;
        // The criteria are repeated because a semicolon ends their reach: id 12 gives "[con_id=12]
        // scratchpad show; [con_id=12] floating disable".
        auto con = "[con_id=" + std::to_string(v.con_id) + "] ";
        (void)voer_uit(con + "scratchpad show; " + con + "floating disable");
    }
    // A separate command: in one list a failure above would skip it.
    return heeft && voer_uit("[pid=" + std::to_string(pid) + "] focus");
}

Afloop SwayVensters::verhef_eigen(std::int32_t eigen_pid) {
    if (eigen_pid < 1) return false;
    auto einde = std::chrono::steady_clock::now() + eigen_geduld;
    for (;;) {
        auto vs = vensters();
        if (!vs) return false;
        const sway::Venster* beste = nullptr;
        for (const auto& v : *vs) {
            if (v.pid != eigen_pid || v.verborgen) continue;
            // Pairs compare floating first, then id: (true, 5) beats (false, 9), and (true, 8)
            // beats (true, 5). The pointer refers into vs, so it is used before the next round
            // reads a new list.
            if (!beste || std::pair(v.zwevend, v.con_id) > std::pair(beste->zwevend, beste->con_id)) beste = &v;
        }
        if (beste) return voer_uit("[con_id=" + std::to_string(beste->con_id) + "] focus");
        // Tested after the read, so the tree is looked at at least once.
        if (std::chrono::steady_clock::now() >= einde) return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<std::vector<std::int32_t>> SwayVensters::pids_met_venster() {
    auto vs = vensters();
    if (!vs) return std::nullopt;
    return pids_van(*vs);
}

std::optional<std::string> SwayVensters::vensterklasse(std::int32_t pid) {
    auto vs = vensters();
    if (!vs) return std::nullopt;
    return klasse_van(*vs, pid);
}

std::optional<std::string> SwayVensters::beperking() {
    // Reflects the last call through vraag and starts out true; the listener's own connection does
    // not change it.
    if (bereikbaar_.load()) return std::nullopt;
    return std::string(beperking_sway_stil);
}

// Raising versie_ also keeps a tree read already under way from being stored, even when luistert_
// is true both before and after it.
void SwayVensters::vergeet_voorgrond(bool luistert) {
    std::lock_guard s(voor_slot_);
    ++versie_;
    bekend_ = false;
    luistert_ = luistert;
}

bool SwayVensters::verwerk(std::uint32_t soort, const sway::Json& e) {
    if (!e.is_object()) return false;
    auto wijziging = tekst(e, "change");
    std::lock_guard s(voor_slot_);
    // Counted before the event is judged, so one that changes nothing here still stops a racing
    // read from being stored. That costs at most another tree read.
    ++versie_;
    if (soort == werkblad_gebeurtenis) {
        // An empty workspace in front names no window; one with windows
        // follows with a window event.
        if (wijziging != "focus") return false;
        bekend_ = false;
        return true;
    }
    if (soort != venster_gebeurtenis) return false;
    auto c = e.find("container");
    if (c == e.end()) return false;
    auto v = sway::venster_van(*c);
    if (wijziging == "focus") {
        // A focused container that venster_van rejects leaves the front unknown, and the next
        // voorste_pid reads the tree.
        bekend_ = v.has_value();
        voor_pid_ = v ? std::optional(v->pid) : std::nullopt;
        voor_con_ = v ? v->con_id : 0;
        return true;
    }
    // Compared by container, not pid: closing another window of the same process leaves the cache
    // as it is.
    if ((wijziging == "close" || wijziging == "move") && bekend_ && v && v->con_id == voor_con_) {
        bekend_ = false;  // the next focus event or the tree names the new front
        return true;
    }
    return false;
}

void SwayVensters::luister(std::stop_token st) {
    // Waits on wek_ rather than sleeping, so the destructor need not sit out the pause.
    auto rust = [&](int ms) {
        pollfd p{wek_, POLLIN, 0};
        (void)::poll(&p, 1, ms);
    };
    while (!st.stop_requested()) {
        auto v = sway::Verbinding::open(pad_);
        auto ok = v ? v->vraag(Soort::Abonneer, R"(["window","workspace"])") : std::nullopt;
        if (!ok || !ok->is_object() || !ok->value("success", false)) {
            vergeet_voorgrond(false);
            rust(500);
            continue;
        }
        // Set once sway has confirmed the subscription; a tree read begun before that is not
        // stored.
        vergeet_voorgrond(true);
        while (!st.stop_requested()) {
            pollfd p[2] = {{v->fd(), POLLIN, 0}, {wek_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            // Looked at before the socket, so a stop goes ahead of waiting events.
            if (p[1].revents) break;
            auto b = v->ontvang();
            if (!b) {
                if (!v->open()) break;
                continue;  // a payload that was no JSON: the stream is still in step
            }
            // verwerk has released voor_slot_ by the time it returns, so a callback that asks for
            // voorste_pid does not block on it.
            if ((b->soort & sway::gebeurtenis_bit) && verwerk(b->soort, b->inhoud)) sein_.meld();
        }
        // Events are missed from here until the next subscription, so the cached front is dropped.
        vergeet_voorgrond(false);
        if (!st.stop_requested()) rust(200);
    }
}

}  // namespace zindra::platform::linuxos::dienst
