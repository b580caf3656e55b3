// The back end for wlroots compositors without sway's IPC against a stand-in
// compositor that offers the list of toplevels over a real Wayland socket
// (wlr_nepcompositor.hpp): the front toplevel's process found from its
// app_id, hiding by minimise, bringing back, raising our own window, the
// line where the compositor ignores minimise or goes, and a front whose name
// leads to no process. phoc itself is in tests/linux/wlr_bureaublad_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/linux/dienst/sessie.hpp"
#include "platform/linux/dienst/wlr/wlr_vensters.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "wlr_nepcompositor.hpp"

extern char** environ;

namespace zindra::platform::linuxos::dienst {
namespace {

using namespace std::chrono_literals;
using proef::NepCompositor;

// A process of our own whose name (argv[0]) is an app_id no other process
// carries: the program a toplevel's name leads to.
struct NepApp {
    std::string naam;
    pid_t pid = 0;
    explicit NepApp(const std::string& rol) : naam("wlrnep-" + std::to_string(::getpid()) + "-" + rol) {
        char* argv[] = {naam.data(), const_cast<char*>("60"), nullptr};
        if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) pid = 0;
    }
    ~NepApp() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

struct WlrOpstelling {
    proef::TijdelijkeMap runtime;
    NepCompositor compositor;
    proef::Omgevingswaarde wayland;
    explicit WlrOpstelling(NepCompositor::Minimaliseren m, NepCompositor::Lijst lijst = NepCompositor::Lijst::Aangeboden)
        : compositor(runtime.pad, "wayland-nep", m, lijst),
          wayland("WAYLAND_DISPLAY", (runtime.pad / "wayland-nep").c_str()) {}
};

TEST(Wlr, TheFrontAppIsHiddenBroughtBackAndOurWindowRaised) {
    WlrOpstelling o(NepCompositor::Minimaliseren::Volgt);
    NepApp slot("slot"), eigen("eigen");
    ASSERT_GT(slot.pid, 0);
    int s = o.compositor.open(slot.naam);
    auto v = WlrVensters::verbind();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->naam(), "wlr");
    EXPECT_TRUE(v->raadt_voorgrond());
    std::atomic<int> nieuws{0};
    v->bij_voorgrondwissel([&] { ++nieuws; });

    EXPECT_EQ(v->voorste_pid(), slot.pid);
    EXPECT_EQ(v->vensterklasse(slot.pid), slot.naam);
    EXPECT_EQ(v->pids_met_venster(), std::vector<std::int32_t>{slot.pid});
    EXPECT_TRUE(v->verschenen().empty()) << "windows there before the start did not appear now";

    ASSERT_TRUE(v->verberg(slot.pid));
    EXPECT_TRUE(o.compositor.laag(s).klein);
    EXPECT_EQ(v->voorste_pid(), std::nullopt) << "a minimised window is not in front";
    EXPECT_EQ(v->beperking(), std::nullopt);
    EXPECT_TRUE(proef::wacht_tot([&] { return nieuws.load() >= 1; }, 5s)) << "the front changed: news for the guard";

    // The lock window opens, and is raised over whatever the user brings forward.
    int e = o.compositor.open(eigen.naam);
    EXPECT_TRUE(proef::wacht_tot([&] { return v->verschenen() == std::vector<std::int32_t>{eigen.pid}; }, 5s));
    int ander = o.compositor.open("org.example.Verzonnen");
    ASSERT_TRUE(v->verhef_eigen(eigen.pid));
    EXPECT_TRUE(o.compositor.laag(e).actief);
    EXPECT_FALSE(o.compositor.laag(ander).actief);
    EXPECT_TRUE(proef::wacht_tot([&] { return v->voorste_pid() == eigen.pid; }, 5s));

    // The lock opens: the hidden app comes back in front.
    ASSERT_TRUE(v->haal_terug(slot.pid));
    EXPECT_FALSE(o.compositor.laag(s).klein);
    EXPECT_TRUE(o.compositor.laag(s).actief);
    EXPECT_TRUE(proef::wacht_tot([&] { return v->voorste_pid() == slot.pid; }, 5s));

    o.compositor.sluit(e);
    EXPECT_FALSE(v->verhef_eigen(eigen.pid)) << "no window of its own to raise";
    EXPECT_FALSE(v->verberg(eigen.pid));
}

// phoc and sway ignore minimise: the guard is told at once, and the user by
// the line of Wayland desktops that cannot hide; the log says it once.
TEST(Wlr, ACompositorThatIgnoresMinimiseIsSaid) {
    WlrOpstelling o(NepCompositor::Minimaliseren::Genegeerd);
    NepApp slot("slot");
    int s = o.compositor.open(slot.naam);
    auto v = WlrVensters::verbind();
    ASSERT_TRUE(v);
    std::vector<std::string> log;
    v->bij_logregel([&](std::string r) { log.push_back(std::move(r)); });
    EXPECT_EQ(v->beperking(), std::nullopt);
    EXPECT_EQ(v->verberg(slot.pid), Afloop::Geweigerd);
    EXPECT_EQ(v->verberg(slot.pid), Afloop::Geweigerd);
    EXPECT_FALSE(o.compositor.laag(s).klein);
    EXPECT_EQ(v->beperking(), std::string(beperking_wayland));
    EXPECT_EQ(log.size(), 1u);
    // Bringing back and raising still work there.
    EXPECT_TRUE(v->haal_terug(slot.pid));
}

// A front whose name leads to no process, or to another program's: the
// guard has its process from the accessibility bus (raadt_voorgrond), and
// hiding the front for that process minimises the toplevel that was in
// front when it read; once the user moved on, nothing else is touched.
TEST(Wlr, AFrontNamedByAnotherRoadIsHiddenAsTheWindowThatWasInFront) {
    WlrOpstelling o(NepCompositor::Minimaliseren::Volgt);
    NepApp slot("slot"), onschuldig("onschuldig");
    // The locked program took the innocent one's name.
    int vals = o.compositor.open(onschuldig.naam);
    auto v = WlrVensters::verbind();
    ASSERT_TRUE(v);
    // The guard asks again each round: on a loaded machine one reading of
    // the process list may come before the name leads anywhere.
    std::optional<std::int32_t> vooraan;
    EXPECT_TRUE(proef::wacht_tot([&] { return (vooraan = v->voorste_pid()) == onschuldig.pid; }, 5s))
        << "the front's process: " << (vooraan ? std::to_string(*vooraan) : std::string("none"));
    EXPECT_FALSE(v->verberg(slot.pid)) << "no name leads to it";
    EXPECT_FALSE(o.compositor.laag(vals).klein);
    EXPECT_EQ(v->beperking(), std::nullopt) << "every window on screen is another's: nothing of it stayed";
    ASSERT_TRUE(v->verberg_voorste(slot.pid));
    EXPECT_TRUE(o.compositor.laag(vals).klein);
    ASSERT_TRUE(v->haal_terug(slot.pid));
    EXPECT_TRUE(o.compositor.laag(vals).actief);

    std::atomic<int> nieuws{0};
    v->bij_voorgrondwissel([&] { ++nieuws; });
    int verzonnen = o.compositor.open("org.example.Verzonnen");
    EXPECT_TRUE(proef::wacht_tot([&] { return !v->voorste_pid(); }, 5s));
    EXPECT_EQ(v->pids_met_venster(), std::nullopt) << "a window of an unknown process: every process may have one";
    // The user brings another window forward (one loses the front, one takes it).
    auto voor = nieuws.load();
    int later = o.compositor.open(onschuldig.naam);
    ASSERT_TRUE(proef::wacht_tot([&] { return nieuws.load() >= voor + 2; }, 5s));
    EXPECT_FALSE(v->verberg_voorste(slot.pid));
    EXPECT_FALSE(o.compositor.laag(later).klein);
    EXPECT_FALSE(o.compositor.laag(verzonnen).klein);
    // A window that leads nowhere behind the front is no sign that a hide
    // of a process without a known window left anything on screen.
    EXPECT_FALSE(v->verberg(slot.pid));
    EXPECT_EQ(v->beperking(), std::nullopt);
}

TEST(Wlr, ACompositorThatGoesIsSaidAndOneWithoutTheListIsNotTaken) {
    {
        WlrOpstelling o(NepCompositor::Minimaliseren::Volgt);
        NepApp slot("slot");
        o.compositor.open(slot.naam);
        auto v = WlrVensters::verbind();
        ASSERT_TRUE(v);
        o.compositor.stop();
        EXPECT_TRUE(proef::wacht_tot([&] { return v->beperking() == std::string(beperking_wayland); }, 5s));
        EXPECT_FALSE(v->kent_voorgrond());
        EXPECT_FALSE(v->verberg(slot.pid));
    }
    proef::TijdelijkeMap leeg;
    proef::Omgevingswaarde nergens("WAYLAND_DISPLAY", (leeg.pad / "wayland-nergens").c_str());
    EXPECT_FALSE(WlrVensters::verbind());
    proef::Omgevingswaarde geen("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(WlrVensters::verbind()) << "no display named: not libwayland's default name";
}

// The session's choice: a wlroots compositor without sway's IPC that offers
// the list is served by this back end; one without it (cage) gets the line
// of Wayland desktops that cannot hide.
TEST(Wlr, TheSessionTakesTheListWhereItIsOffered) {
    for (auto lijst : {NepCompositor::Lijst::Aangeboden, NepCompositor::Lijst::Ontbreekt}) {
        const bool aangeboden = lijst == NepCompositor::Lijst::Aangeboden;
        SCOPED_TRACE(aangeboden ? "with the list" : "without the list");
        WlrOpstelling o(NepCompositor::Minimaliseren::Volgt, lijst);
        proef::Omgevingswaarde sway("SWAYSOCK", nullptr), x("DISPLAY", nullptr), soort("XDG_SESSION_TYPE", "wayland"),
            bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zindra-geen-bus");
        auto v = kies_venstersysteem();
        EXPECT_EQ(v->naam(), aangeboden ? "wlr" : "geen");
        EXPECT_EQ(v->beperking(), aangeboden ? std::nullopt : std::optional(std::string(beperking_wayland)));
    }
}

}  // namespace
}  // namespace zindra::platform::linuxos::dienst
