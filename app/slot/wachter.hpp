// The guard: every 700 ms it looks at the frontmost application, hides a
// locked one behind the lock window, reads the front tab of a browser and
// sends a locked site to the lock page, and lowers a lock window whose reason
// has gone. It reads the shared state once per round and changes only the
// lock window's target and the browsers that lack permission. While only a
// change of state can give a round work, it waits for that change instead.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/basis/taken.hpp"
#include "app/toestand/toestand.hpp"
#include "platform/apps.hpp"
#include "platform/platform.hpp"

namespace zindra::app::toestand {
class Gedeeld;
}

namespace zindra::schil {
class Schil;
}

namespace zindra::app::slot {

// Milliseconds on the monotonic clock that stands still in sleep, since the
// first reading in the process.
std::int64_t systeemtijd_ms();

// Whether a tab's address is locked, and on whose behalf.
struct Oordeel {
    bool dicht = false;
    bool vangnet = false;  // on behalf of the safety net rather than the lock
    std::string naam;
    std::optional<std::string> terug;
};

// What one round of the guard reads from the shared state.
struct Slotbeeld {
    bool dicht = false;
    bool vangnet = false;
    std::vector<std::string> sites;
    std::vector<std::string> appIds;
    std::uint16_t poort = 0;
    std::string sleutel;  // the lock page's token, to sign its address
    std::optional<toestand::SchildDoel> schild;  // never a preview
    std::uint64_t wijziging = 0;       // the state's change count
    // The lock is open and time alone can close it (a session or an opening
    // window ends); a lock that holds only during rounds opens and closes
    // with changes of state.
    bool sluit_vanzelf = false;

    bool websites_bewaakt() const { return vangnet || (dicht && !sites.empty()); }
    bool apps_bewaakt() const { return dicht && !appIds.empty(); }
    // Nothing for a round to do, and only a change of state can bring
    // something: no lock window to judge, nothing watched, and no rules that
    // come into force when time closes the lock.
    bool rust_tot_wijziging() const {
        bool regels = !sites.empty() || !appIds.empty();
        return !schild && !websites_bewaakt() && !apps_bewaakt() && !(sluit_vanzelf && regels);
    }
};
Slotbeeld neem_slotbeeld(const toestand::Toestand& t, kern::Moment nu);

inline constexpr std::chrono::milliseconds wachter_pauze{700};
// The shortest pause, however fast news of the front application comes: a
// storm of window events cannot make the guard spin.
inline constexpr std::chrono::milliseconds wachter_vloer{50};
// While waiting for a change of state the guard still beats its heartbeat
// this often, well inside the clock thread's 20 s limit.
inline constexpr std::chrono::milliseconds wachter_stille_slag{5000};

// Everything a guard reaches. The window operations and the site judgement
// are functions so the guard can be run against a recording shell.
struct Wachter {
    toestand::Gedeeld& gedeeld;
    platform::Platform& platform;
    std::function<void(toestand::SchildDoel)> toon_schild;
    std::function<void(toestand::BedekteApp)> haal_app_terug;
    std::function<Oordeel(std::string_view adres, const Slotbeeld&)> beoordeel;
    std::function<std::string(const Slotbeeld&, const Oordeel&)> slotpagina_adres;
    // A short address that the lock-page server forwards to the given one;
    // where it is unset, browsers get the long one only.
    std::function<std::string(const Slotbeeld&, const std::string& adres)> kort_adres;
    std::function<std::int64_t()> hartslag_klok = systeemtijd_ms;
    std::atomic<std::uint64_t> generatie{0};
    // The heartbeat's interval while waiting for a change of state; set before
    // the guard starts.
    std::chrono::milliseconds stille_slag = wachter_stille_slag;
};

// A browser that is being sent to the lock page.
struct Omleiding {
    std::chrono::nanoseconds tijd{0};
    std::int32_t pid = 0;
    std::uint32_t aantal = 0;
};

// A window that appeared without the focus is judged in every round until a
// judgement holds (a browser's new window may still be loading its page), at
// most this long: a browser that showed nothing to read by then goes behind
// the lock window, as one whose tabs cannot be read.
inline constexpr std::chrono::seconds verschenen_duur{10};
// Such a window that shows a page that is no website (about:blank while its
// first page loads, a new-tab page) is read on for this long, and then left
// alone: on a loaded machine a fresh browser's first page can take longer
// than verschenen_duur to come.
inline constexpr std::chrono::seconds verschenen_leeg_duur{30};

// A browser in front that shows nothing to read this long (no page, no
// tree that names one) cannot be held: it goes behind the lock window. A
// page that loads, or a tree that is still being built, takes less.
inline constexpr std::chrono::seconds onleesbaar_na{3};

// What one guard thread keeps between rounds.
struct Wachtergeheugen {
    std::int32_t eigen_pid = 0;
    std::map<std::string, std::chrono::nanoseconds> gemeld;
    std::optional<Omleiding> omleiding;
    // An application whose hiding got no answer (the desktop's service hung
    // or went): asked again every round while the lock window covers it.
    std::optional<platform::LopendeApp> onbeantwoord;
    // The processes whose windows appeared: by when (monotonic), whether a
    // page that is no website was read in it, and whether the last reading
    // was such a page.
    struct Verschenen {
        std::chrono::nanoseconds sinds{0};
        bool geen_site = false;
        bool laatst_geen_site = false;
    };
    std::map<std::int32_t, Verschenen> verschenen{};
    // The browsers the guard hid for what it read in them (or could not):
    // hidden again whenever they show again, until a reading in front says
    // their page is allowed, or websites are no longer watched.
    std::map<std::int32_t, platform::LopendeApp> verborgen{};
    // Since when (monotonic) the browser in front has shown nothing to read.
    std::map<std::int32_t, std::chrono::nanoseconds> niets_sinds{};
};

// The pause after a round: wachter_pauze, cut short (to no less than
// wachter_vloer) when the desktop says the front application may have changed.
void wachter_rust(platform::Platform& platform);

// The site judgement and the signed lock-page address, from the lock's rules
// in the round's snapshot and the token the lock-page server checks.
void koppel_slotpagina(Wachter& w);

// The guard wired to the shell, the shared state and this desktop.
std::shared_ptr<Wachter> maak_wachter(schil::Schil& s, toestand::Gedeeld& g, platform::Platform& platform);

// Starts a new guard as one of `taken`'s loops; an older one retires at its
// next round. Every guard ends when `taken` stops. False (and logged) when no
// thread could be had for it.
bool start_wachter(basis::Taken& taken, const std::shared_ptr<Wachter>& w);
void wachter_lus(const std::shared_ptr<Wachter>& w, std::uint64_t generatie, std::stop_token st);
// One round, without the sleep. Gives the state's change count when nothing
// but a change of state can give the next round work; none when the next
// round comes after the pause.
std::optional<std::uint64_t> wachter_ronde(Wachter& w, Wachtergeheugen& m);
// The throttled warning: one text at most once in 60 seconds.
void meld_wachter(Wachter& w, Wachtergeheugen& m, const std::string& tekst);

}  // namespace zindra::app::slot
