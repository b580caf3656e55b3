// The guard's desktop clients as the program holds them: the window system
// and the tab service forwarded to the desktop service (dienstkanaal.hpp),
// each call with a deadline of its own. A call that gets no answer in time
// gives the answer that says so (TabLezing::Stil, Typuitslag::Stil,
// Afloop::GeenAntwoord; false or none for the rest) and the service is
// replaced. What must answer at once (the session's
// facts, the window system's line, whether a browser was seen without a
// tree) is answered here, from the hello and the last answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/dienstkanaal.hpp"
#include "platform/linux/tabdienst.hpp"
#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos {

class VenstersOpAfstand final : public Venstersysteem {
public:
    // `kanaal` must outlive it.
    explicit VenstersOpAfstand(Dienstkanaal& kanaal) : k_(kanaal) {}

    // Until the service said hello: "onbekend", no display, and the line
    // that nothing is watched (which is then true).
    std::string_view naam() const override;
    bool heeft_scherm() const override;
    bool bus_kan_typen() const override;
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override;
    bool raadt_voorgrond() const override;
    Afloop verberg(std::int32_t pid) override;
    Afloop verberg_voorste(std::int32_t pid) override;
    Afloop haal_terug(std::int32_t pid) override;
    std::optional<bool> toont(std::int32_t pid) override;
    Afloop verhef_eigen(std::int32_t eigen_pid) override;
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override;
    std::optional<std::string> beperking() override;
    // Asked only where the service said its window system tells.
    std::vector<std::int32_t> verschenen() override;
    bool meldt_verschenen() const override;
    // The service's notices; where its back end sends none, the whole wait.
    Wekking wacht_op_voorgrondwissel(std::chrono::milliseconds duur) override;
    // The count of the service's notices, while its last window answer said
    // they cover every change and the service is known alive (a ping when it
    // was not heard from lately); a stopped or silent one is replaced.
    std::optional<std::uint64_t> voorgrondstand() override;

private:
    template <auto F, class... A>
    typename berichten::Lid<decltype(F)>::Uitkomst roep(berichten::Methode<F> m, Dienstkanaal::Klok::duration termijn,
                                                     typename berichten::Lid<decltype(F)>::Uitkomst stil, const A&... a);

    Dienstkanaal& k_;
    std::atomic<std::uint64_t> wissels_gezien_{0};
    std::atomic<bool> dekt_{false};  // as the last window answer said
    std::mutex slot_;
    std::optional<std::optional<std::string>> beperking_;  // as the last answer named it
};

// A read of the front tab (and the search for the active one): the read's
// budget (1.2 s, up to 3.6 s when the bus answers slowly), one call after it
// that runs into the bus's time-out (1 to 3 s), and margin.
inline constexpr std::chrono::seconds tab_lees_termijn{8};

class TabsOpAfstand final : public Tabdienst {
public:
    // `kanaal` must outlive it.
    explicit TabsOpAfstand(Dienstkanaal& kanaal, Dienstkanaal::Klok::duration lees_termijn = tab_lees_termijn)
        : k_(kanaal), lees_termijn_(lees_termijn) {}

    std::optional<std::int32_t> actieve_pid() override;
    TabLezing lees(std::int32_t pid, BrowserSoort soort) override;
    Typuitslag typ_adres(std::int32_t pid, BrowserSoort soort, std::string_view adres,
                         std::chrono::nanoseconds einde) override;
    Afloop bevestig(std::int32_t pid) override;
    Afloop onthoud_tabblad(std::int32_t pid, BrowserSoort soort) override;
    Afloop open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    bool geeft_door(std::int32_t pid) override;
    bool stop_overdracht(std::int32_t pid) override;
    bool toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    Afloop sluit_onthouden(std::int32_t pid, BrowserSoort soort, EnigeTab enige) override;
    Afloop sluit_venster_zonder_tabs(std::int32_t pid, BrowserSoort soort) override;
    // From what the service said with its last answer about the process.
    bool zonder_boom(std::int32_t pid) override;

private:
    template <auto F, class... A>
    typename berichten::Lid<decltype(F)>::Uitkomst roep(berichten::Methode<F> m, Dienstkanaal::Klok::duration termijn,
                                                     typename berichten::Lid<decltype(F)>::Uitkomst stil, const A&... a);

    Dienstkanaal& k_;
    Dienstkanaal::Klok::duration lees_termijn_;
    std::mutex slot_;
    std::set<std::int32_t> zonder_;
};

}  // namespace zindra::platform::linuxos
