// The guard on a real wlroots compositor without sway's IPC: headless phoc
// as an unprivileged user in a namespace of its own, the desktop service
// choosing its back end as in the program, and GTK's demo as the locked
// native Wayland application, with copies of the demo beside it that are
// not the session's (another user's, another session's). phoc lists its
// toplevels and activates them but ignores minimise: the locked application
// stays on screen, the user reads the line of Wayland desktops that cannot
// hide, and our own window is raised over it. Minimise where a compositor
// follows it is in tests/platform/wlr_test.cpp.
#include <gtest/gtest.h>

#include "phoc_opstelling.hpp"

namespace zindra::app::test {
namespace {

using proef::wacht_tot;

TEST(Phoc, ALockedAppIsSaidOurWindowRaisedAndTheAppBroughtBack) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    PhocOpstelling o;
    VreemdeKopieen vreemd("gtk3-demo", o.socket);
    EXPECT_EQ(o.diensten->vensters->naam(), "wlr");
    EXPECT_EQ(o.diensten->vensters->beperking(), std::nullopt);
    // The stand-in for the program's window: another process, so the raise
    // goes the whole way through the desktop service.
    auto eigen = o.start_gtk("gtk3-widget-factory");
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(eigen.pid); })) << o.sessie.uitvoer();
    auto demo = o.start_gtk("gtk3-demo");
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(demo.pid); }))
        << "the toplevel's app_id led to its process" << o.sessie.uitvoer();
    auto proces = o.p->werkruimte.met_pid(demo.pid);
    ASSERT_TRUE(proces);
    EXPECT_EQ(proces->app_id, "gtk3-demo");

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::AppOpSlot);
    EXPECT_EQ(o.schilden[0].app->pid, demo.pid);
    EXPECT_EQ(o.p->beperking(), std::string(lb::beperking_wayland)) << "phoc ignored the minimise";

    ASSERT_TRUE(o.diensten->vensters->verhef_eigen(eigen.pid));
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(eigen.pid); }));

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });
    o.ronde();
    ASSERT_EQ(o.teruggehaald, std::vector{app::toestand::BedekteApp::naar_voren});
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(demo.pid); }));
}

// An X11 client under phoc's Xwayland is in the list under its X11 class
// ("Gtk3-demo"), which leads to its program as a desktop's window classes do.
TEST(Phoc, AnXwaylandWindowIsFoundByItsClass) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    PhocOpstelling o(PhocOpstelling::Xwayland::aan);
    VreemdeKopieen vreemd("gtk3-demo", o.socket);
    auto demo = o.sessie.start({"gtk3-demo"}, {{"GDK_BACKEND", "x11"}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) << o.sessie.uitvoer();
    EXPECT_EQ(o.diensten->vensters->vensterklasse(demo.pid), "Gtk3-demo");
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].app->pid, demo.pid);
}

}  // namespace
}  // namespace zindra::app::test
