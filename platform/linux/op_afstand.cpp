#include "platform/linux/op_afstand.hpp"

#include <time.h>

#include <algorithm>

namespace zindra::platform::linuxos {

namespace {

using namespace std::chrono_literals;
using berichten::Json;

// Deadlines, from what the service's clients take at most on a loaded
// machine. Window calls are a few X round trips; hiding waits up to twice
// 0.4 s for the window manager.
constexpr auto venster_termijn = 2s;
constexpr auto verberg_termijn = 3s;
// Closing a tab presses at most twice and waits a read's budget after each.
constexpr auto sluit_termijn = 12s;
// One key, or handing an address to the browser's own program.
constexpr auto toets_termijn = 2s;
constexpr auto open_termijn = 4s;
// After typing's own end: its last call may still run into the bus's time-out.
constexpr auto typ_marge = 2s;
// Trusting the service's silence: heard from within half a second, or it
// answers a ping within one. With the guard's rounds 0.7 s apart a service
// that stopped answering is known within 2 s.
constexpr auto levend_vers = 500ms;
constexpr auto levend_termijn = 1s;

std::chrono::nanoseconds monotoon_nu() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace

// ---- the window system

template <auto F, class... A>
typename berichten::Lid<decltype(F)>::Uitkomst VenstersOpAfstand::roep(berichten::Methode<F> m,
                                                                    Dienstkanaal::Klok::duration termijn,
                                                                    typename berichten::Lid<decltype(F)>::Uitkomst stil,
                                                                    const A&... a) {
    // Every window call may run twice: one whose service was killed under it
    // is asked of the successor.
    auto antwoord = k_.vraag(m.naam, berichten::args_naar<F>(a...), termijn, Dienstkanaal::Opnieuw::Eenmaal);
    // No answer: the service is replaced, and what it told no longer holds.
    bool dekt = false;
    if (antwoord)
        if (auto d = antwoord->find("dekt"); d != antwoord->end() && d->is_boolean()) dekt = d->template get<bool>();
    dekt_.store(dekt);
    if (antwoord)
        if (auto b = antwoord->find("beperking"); b != antwoord->end()) try {
                auto lijn = berichten::Waarde<std::optional<std::string>>::van(*b);
                std::lock_guard s(slot_);
                beperking_ = std::move(lijn);
            } catch (const std::exception&) {
            }
    return berichten::uitkomst_van<F>(antwoord, std::move(stil));
}

std::string_view VenstersOpAfstand::naam() const {
    auto f = k_.feiten();
    return f ? std::string_view(f->naam) : std::string_view("onbekend");
}

bool VenstersOpAfstand::heeft_scherm() const {
    auto f = k_.feiten();
    return f && f->heeft_scherm;
}

bool VenstersOpAfstand::bus_kan_typen() const {
    auto f = k_.feiten();
    return f && f->bus_kan_typen;
}

std::optional<std::int32_t> VenstersOpAfstand::voorste_pid() {
    return roep(berichten::vensters_voorste_pid, venster_termijn, std::optional<std::int32_t>{});
}

bool VenstersOpAfstand::kent_voorgrond() { return roep(berichten::vensters_kent_voorgrond, venster_termijn, false); }

Afloop VenstersOpAfstand::verberg(std::int32_t pid) {
    return roep(berichten::vensters_verberg, verberg_termijn, Afloop::GeenAntwoord, pid);
}

Afloop VenstersOpAfstand::verberg_voorste(std::int32_t pid) {
    return roep(berichten::vensters_verberg_voorste, verberg_termijn, Afloop::GeenAntwoord, pid);
}

Afloop VenstersOpAfstand::haal_terug(std::int32_t pid) {
    return roep(berichten::vensters_haal_terug, venster_termijn, Afloop::GeenAntwoord, pid);
}

std::optional<bool> VenstersOpAfstand::toont(std::int32_t pid) {
    return roep(berichten::vensters_toont, venster_termijn, std::optional<bool>{}, pid);
}

Afloop VenstersOpAfstand::verhef_eigen(std::int32_t eigen_pid) {
    return roep(berichten::vensters_verhef_eigen, venster_termijn, Afloop::GeenAntwoord, eigen_pid);
}

std::optional<std::vector<std::int32_t>> VenstersOpAfstand::pids_met_venster() {
    return roep(berichten::vensters_pids_met_venster, venster_termijn, std::optional<std::vector<std::int32_t>>{});
}

std::optional<std::string> VenstersOpAfstand::vensterklasse(std::int32_t pid) {
    return roep(berichten::vensters_vensterklasse, venster_termijn, std::optional<std::string>{}, pid);
}

std::optional<std::string> VenstersOpAfstand::beperking() {
    auto f = k_.feiten();
    if (!f) return std::string(beperking_geen_scherm);
    std::lock_guard s(slot_);
    return beperking_ ? *beperking_ : f->beperking;
}

std::vector<std::int32_t> VenstersOpAfstand::verschenen() {
    if (!meldt_verschenen()) return {};
    return roep(berichten::vensters_verschenen, venster_termijn, std::vector<std::int32_t>{});
}

bool VenstersOpAfstand::raadt_voorgrond() const {
    auto f = k_.feiten();
    return f && f->raadt;
}

bool VenstersOpAfstand::meldt_verschenen() const {
    auto f = k_.feiten();
    return f && f->verschijnt;
}

std::optional<std::uint64_t> VenstersOpAfstand::voorgrondstand() {
    if (!dekt_.load()) return std::nullopt;
    // A stopped or hung service sends no news either: its silence counts only
    // while it is known alive. One that is not is replaced, and its
    // successor is asked.
    if (!k_.leeft(levend_vers, levend_termijn)) return std::nullopt;
    // The count first: a notice that comes after it is news the reader sees next time.
    auto stand = k_.voorgrondnieuws();
    if (!dekt_.load()) return std::nullopt;
    return stand;
}

Wekking VenstersOpAfstand::wacht_op_voorgrondwissel(std::chrono::milliseconds duur) {
    auto gezien = wissels_gezien_.load();
    auto nu = k_.wacht_op_wissel(gezien, duur);
    wissels_gezien_.store(nu);
    return nu > gezien ? Wekking::Verandering : Wekking::Verstreken;
}

// ---- the browsers

template <auto F, class... A>
typename berichten::Lid<decltype(F)>::Uitkomst TabsOpAfstand::roep(berichten::Methode<F> m,
                                                                Dienstkanaal::Klok::duration termijn,
                                                                typename berichten::Lid<decltype(F)>::Uitkomst stil,
                                                                const A&... a) {
    // A service without the accessibility bus has nothing to ask.
    if (auto f = k_.feiten(); f && !f->tabs) return stil;
    auto antwoord = k_.vraag(m.naam, berichten::args_naar<F>(a...), termijn);
    if constexpr (sizeof...(A) > 0) {
        using Eerste = std::tuple_element_t<0, typename berichten::Lid<decltype(F)>::Parameters>;
        if constexpr (std::is_same_v<Eerste, std::int32_t>) {
            if (antwoord)
                if (auto zb = antwoord->find("zb"); zb != antwoord->end() && zb->is_boolean()) {
                    auto pid = std::get<0>(std::forward_as_tuple(a...));
                    std::lock_guard s(slot_);
                    if (zb->template get<bool>())
                        zonder_.insert(pid);
                    else
                        zonder_.erase(pid);
                }
        }
    }
    return berichten::uitkomst_van<F>(antwoord, std::move(stil));
}

std::optional<std::int32_t> TabsOpAfstand::actieve_pid() {
    return roep(berichten::tabs_actieve_pid, lees_termijn_, std::optional<std::int32_t>{});
}

TabLezing TabsOpAfstand::lees(std::int32_t pid, BrowserSoort soort) {
    return roep(berichten::tabs_lees, lees_termijn_, TabLezing{TabLezing::Stil, {}}, pid, soort);
}

Typuitslag TabsOpAfstand::typ_adres(std::int32_t pid, BrowserSoort soort, std::string_view adres,
                                    std::chrono::nanoseconds einde) {
    // `einde` is on the monotonic clock, which both processes share.
    auto termijn = std::max(einde - monotoon_nu(), std::chrono::nanoseconds(0)) + typ_marge;
    return roep(berichten::tabs_typ_adres, std::chrono::duration_cast<Dienstkanaal::Klok::duration>(termijn),
                Typuitslag::Stil, pid, soort, adres, einde);
}

Afloop TabsOpAfstand::bevestig(std::int32_t pid) { return roep(berichten::tabs_bevestig, toets_termijn, Afloop::GeenAntwoord, pid); }

Afloop TabsOpAfstand::onthoud_tabblad(std::int32_t pid, BrowserSoort soort) {
    return roep(berichten::tabs_onthoud_tabblad, lees_termijn_, Afloop::GeenAntwoord, pid, soort);
}

Afloop TabsOpAfstand::open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) {
    return roep(berichten::tabs_open_in_browser, open_termijn, Afloop::GeenAntwoord, pid, soort, adres);
}

bool TabsOpAfstand::geeft_door(std::int32_t pid) {
    return roep(berichten::tabs_geeft_door, lees_termijn_, false, pid);
}

bool TabsOpAfstand::stop_overdracht(std::int32_t pid) {
    return roep(berichten::tabs_stop_overdracht, lees_termijn_, false, pid);
}

bool TabsOpAfstand::toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) {
    return roep(berichten::tabs_toont_ergens, lees_termijn_, false, pid, soort, adres);
}

Afloop TabsOpAfstand::sluit_onthouden(std::int32_t pid, BrowserSoort soort, EnigeTab enige) {
    return roep(berichten::tabs_sluit_onthouden, sluit_termijn, Afloop::GeenAntwoord, pid, soort, enige);
}

Afloop TabsOpAfstand::sluit_venster_zonder_tabs(std::int32_t pid, BrowserSoort soort) {
    return roep(berichten::tabs_sluit_venster_zonder_tabs, sluit_termijn, Afloop::GeenAntwoord, pid, soort);
}

bool TabsOpAfstand::zonder_boom(std::int32_t pid) {
    std::lock_guard s(slot_);
    return zonder_.contains(pid);
}

}  // namespace zindra::platform::linuxos
