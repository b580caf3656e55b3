// The front application of a Linux session: where the window system's news
// covers every change of the front, a front read after the last news is not
// asked again; anywhere else every call asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/nep_tabs.hpp"
#include "platform/linux/werkruimte.hpp"
#include "tests/platform/linux/vreemd_proces.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::linuxos;

// A window system that counts how often it is asked for the front.
class TelVensters final : public Venstersysteem {
public:
    std::optional<std::int32_t> voor = static_cast<std::int32_t>(::getpid());
    std::optional<std::uint64_t> stand;  // none: news may miss a change
    bool raadt = false;                  // the front is guessed from a client's chosen name
    int gevraagd = 0;

    std::string_view naam() const override { return "tel"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override {
        ++gevraagd;
        return voor;
    }
    bool kent_voorgrond() override { return true; }
    bool raadt_voorgrond() const override { return raadt; }
    std::vector<std::string> verborgen;  // "verberg" / "voorste", in order
    Afloop verberg(std::int32_t) override {
        verborgen.push_back("verberg");
        return Afloop::Geweigerd;
    }
    Afloop verberg_voorste(std::int32_t) override {
        verborgen.push_back("voorste");
        return Afloop::Gedaan;
    }
    Afloop haal_terug(std::int32_t) override { return Afloop::Gedaan; }
    Afloop verhef_eigen(std::int32_t) override { return Afloop::Gedaan; }
    std::optional<std::vector<std::int32_t>> pids_met_venster() override { return std::nullopt; }
    std::optional<std::string> vensterklasse(std::int32_t) override { return std::nullopt; }
    std::optional<std::string> beperking() override { return std::nullopt; }
    std::optional<std::uint64_t> voorgrondstand() override { return stand; }
};

TEST(LinuxWerkruimte, TheFrontIsAskedAgainOnlyAfterNewsWhereTheNewsCoversEveryChange) {
    TelVensters v;
    LinuxWerkruimte w(v, nullptr);
    auto eigen = static_cast<std::int32_t>(::getpid());

    // No such news: every call asks.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 3);

    // News that covers everything: one read holds until the count moves.
    v.gevraagd = 0;
    v.stand = 5;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 1);
    v.stand = 6;
    v.voor = std::nullopt;  // the desktop itself came to the front
    EXPECT_FALSE(w.voorste());
    EXPECT_FALSE(w.voorste()) << "no front is an answer that holds too";
    EXPECT_EQ(v.gevraagd, 2);

    // The news stops covering (the window manager went): every call asks again.
    v.stand = std::nullopt;
    v.voor = eigen;
    EXPECT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 4);
    // Back with the count seen before: what was kept then no longer holds.
    v.stand = 6;
    v.voor = std::nullopt;
    EXPECT_FALSE(w.voorste());
    EXPECT_EQ(v.gevraagd, 5);
}

// Where the window system only guesses the front's process from the name its
// client chose, a program that took another's name is still seen by the
// process the accessibility bus names for the active frame, and hidden as
// the window in front once two reads agree (a bus that lags a switch of
// windows names the last one once).
TEST(LinuxWerkruimte, TheAccessibilityBusWinsOverAFrontGuessedFromAName) {
    const auto eigen = static_cast<std::int32_t>(::getpid());
    const auto ouder = static_cast<std::int32_t>(::getppid());
    struct Geval {
        const char* naam;
        bool raadt;
        std::optional<std::int32_t> venster, bus, verwacht;
        int lezingen;
        std::vector<std::string> verbergen;
        bool verborgen;
    } gevallen[] = {
        {"guessed, the bus names another twice", true, eigen, ouder, ouder, 2, {"voorste", "verberg"}, true},
        {"guessed, the bus names another once", true, eigen, ouder, ouder, 1, {"verberg"}, false},
        {"guessed, the bus names none", true, eigen, std::nullopt, eigen, 2, {"verberg"}, false},
        {"guessed, the bus names the same", true, eigen, eigen, eigen, 2, {"verberg"}, false},
        {"guessed, no name led anywhere", true, std::nullopt, ouder, ouder, 2, {"voorste", "verberg"}, true},
        {"the window system's own answer", false, eigen, ouder, eigen, 2, {"verberg"}, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        TelVensters v;
        v.raadt = g.raadt;
        v.voor = g.venster;
        nep::NepTabs tabs;
        tabs.actief = g.bus;
        LinuxWerkruimte w(v, &tabs);
        for (int i = 0; i < g.lezingen; ++i) {
            auto voor = w.voorste();
            EXPECT_EQ(voor ? std::optional(voor->pid) : std::nullopt, g.verwacht);
        }
        EXPECT_EQ(static_cast<bool>(w.verberg(*g.verwacht)), g.verborgen);
        EXPECT_EQ(v.verborgen, g.verbergen);
    }
    // Over another guess the count starts again: the window in front changed.
    TelVensters v;
    v.raadt = true;
    nep::NepTabs tabs;
    tabs.actief = ouder;
    LinuxWerkruimte w(v, &tabs);
    (void)w.voorste();
    v.voor = std::nullopt;
    (void)w.voorste();
    EXPECT_FALSE(w.verberg(ouder));
    EXPECT_EQ(v.verborgen, std::vector<std::string>{"verberg"});
}

// A window may name any pid (an X11 window names its own), and as root every
// process can be read: a process of another session, or another user's, is
// no running application of ours, asked for or in front.
TEST(LinuxWerkruimte, AProcessOfAnotherSessionIsNoApplication) {
    proef::TijdelijkeMap runtime;
    proef::Programmakopie programma("zindra-werkruimteproef");
    const Sessiemerk sessie{static_cast<std::uint32_t>(::getuid()), (runtime.pad / "wayland-1").string(), std::nullopt};
    const std::string rt = "XDG_RUNTIME_DIR=" + runtime.pad.string();
    proef::VreemdProces ons(programma.pad, {rt, "WAYLAND_DISPLAY=wayland-1"});
    proef::VreemdProces elders(programma.pad, {rt, "WAYLAND_DISPLAY=wayland-2"});
    std::optional<proef::VreemdProces> vreemd;
    if (::geteuid() == 0)
        vreemd.emplace(programma.pad, std::vector<std::string>{rt, "WAYLAND_DISPLAY=wayland-1"}, proef::VreemdProces::niemand);

    TelVensters v;
    LinuxWerkruimte w(v, nullptr, sessie);
    EXPECT_TRUE(w.met_pid(ons.pid()));
    EXPECT_FALSE(w.met_pid(elders.pid()));
    v.voor = elders.pid();
    EXPECT_FALSE(w.voorste());
    if (vreemd) EXPECT_FALSE(w.met_pid(vreemd->pid()));
}

}  // namespace
}  // namespace zindra::platform
