// The guard on a real sway: headless sway as an unprivileged user in a
// namespace of its own (wayland_sessie.hpp), the desktop service choosing
// its back end as in the program, and GTK's demo as the locked application,
// once as a native Wayland client and once as an X11 client under Xwayland.
// What the test sees of the desktop it reads from sway's tree itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "sway_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using proef::wacht_tot;
namespace lb = platform::linuxos;

struct Client {
    const char* naam;
    const char* gdk_backend;
};

class SwayApp : public ::testing::TestWithParam<Client> {};

// The front application with its pid, hidden into the scratchpad within one
// round of the guard, and back in front when the lock opens.
TEST_P(SwayApp, ALockedAppIsHiddenAndComesBackWhenTheLockOpens) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    SwayOpstelling o;
    EXPECT_EQ(o.p->werkruimte.voorste(), std::nullopt);
    EXPECT_EQ(o.diensten->vensters->naam(), "sway");
    auto demo = o.sessie.start({"gtk3-demo"}, {{"GDK_BACKEND", GetParam().gdk_backend}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) << o.sessie.uitvoer();
    auto proces = o.p->werkruimte.met_pid(demo.pid);
    ASSERT_TRUE(proces);
    EXPECT_EQ(proces->app_id, "gtk3-demo");

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::AppOpSlot);
    EXPECT_EQ(o.schilden[0].app->pid, demo.pid);
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.verborgen(demo.pid); }));
    EXPECT_TRUE(wacht_tot(5s, [&] { return !o.vooraan(demo.pid); }));
    EXPECT_EQ(o.diensten->vensters->beperking(), std::nullopt);

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });
    o.ronde();
    ASSERT_EQ(o.teruggehaald, std::vector{app::toestand::BedekteApp::NaarVoren});
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.zichtbaar_vooraan(demo.pid) && o.vooraan(demo.pid); }));
}

INSTANTIATE_TEST_SUITE_P(Sway, SwayApp, ::testing::Values(Client{"Wayland", "wayland"}, Client{"Xwayland", "x11"}),
                         [](const auto& p) { return std::string(p.param.naam); });

// With the guard's own loop running, a locked application the user brings
// back to the front is hidden again; sway's focus event reached the program
// as news, which ends the guard's pause early.
TEST(Sway, AnActivatedLockedAppWakesTheGuard) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    SwayOpstelling o;
    auto demo = o.sessie.start({"gtk3-demo"}, {{"GDK_BACKEND", "wayland"}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) << o.sessie.uitvoer();
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    LopendeWachter lus(o);
    ASSERT_TRUE(wacht_tot(10s, [&] { return o.verborgen(demo.pid); }));

    auto eigen = sway::Verbinding::open(o.sock);
    ASSERT_TRUE(eigen);
    for (int i = 0; i < 3; ++i) {
        auto voor = o.diensten->dienst->wissels();
        auto pid = "[pid=" + std::to_string(demo.pid) + "] ";
        ASSERT_TRUE(eigen->vraag(sway::Soort::Opdracht, pid + "scratchpad show; " + pid + "floating disable; " + pid + "focus"));
        EXPECT_TRUE(wacht_tot(5s, [&] { return o.diensten->dienst->wissels() > voor; })) << "sway's focus event as news";
        EXPECT_TRUE(wacht_tot(5s, [&] { return o.verborgen(demo.pid); }));
    }
}

// A window of the program's own comes forward over a hidden locked
// application, which stays hidden; a compositor that goes is said in the
// window system's line.
TEST(Sway, OurWindowIsRaisedOverALockedAppAndAGoneSwayIsSaid) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    SwayOpstelling o;
    // The stand-in for the program's window: another process, so the raise
    // goes the whole way through the desktop service.
    auto eigen = o.sessie.start({"gtk3-widget-factory"}, {{"GDK_BACKEND", "wayland"}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(eigen.pid); })) << o.sessie.uitvoer();
    auto slot = o.sessie.start({"gtk3-demo"}, {{"GDK_BACKEND", "wayland"}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(slot.pid); }));

    ASSERT_TRUE(o.p->werkruimte.verberg(slot.pid));
    ASSERT_TRUE(o.diensten->vensters->verhef_eigen(eigen.pid));
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(eigen.pid) && o.zichtbaar_vooraan(eigen.pid); }));
    EXPECT_TRUE(o.verborgen(slot.pid));

    o.sessie.stop(slot);
    o.sessie.stop(eigen);
    ::kill(o.sessie.compositor_pid(), SIGTERM);
    EXPECT_TRUE(wacht_tot(10s, [&] {
        (void)o.p->werkruimte.verberg(1);
        return o.p->beperking() == std::string(lb::dienst::beperking_sway_stil);
    }));
}

}  // namespace
}  // namespace zindra::app::test
