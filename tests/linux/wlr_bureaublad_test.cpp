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

#include <filesystem>

#include "app/toestand/melding.hpp"
#include "platform/apps.hpp"
#include "kern/json.hpp"
#include "phoc_opstelling.hpp"
#include "virtueel_toetsenbord.hpp"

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
    ASSERT_EQ(o.teruggehaald, std::vector{app::toestand::BedekteApp::NaarVoren});
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(demo.pid); }));
}

// phoc says that it ignores minimise only by ignoring the first hide: from
// then on the user reads the line of Wayland desktops that cannot hide where
// the other such desktops put it from the start, on the main window (the view
// model), on the lock window that was raised over the application, and in one
// notification.
TEST(Phoc, TheLineOfADesktopThatCannotHideReachesTheUserOnceAHideWasIgnored) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    PhocOpstelling o;
    const std::string lijn(lb::beperking_wayland);
    // The window system's line as the program hands it to the view model,
    // the lock window's state and the notification.
    o.app.beperking = o.p->beperking;
    toestand::Beperkingvolger volger;
    auto melding = [&] { return volger.nieuw(o.app.gedeeld, o.p->vensterbeperking()); };
    o.app.tik();
    EXPECT_EQ(melding(), std::nullopt) << "no line before a hide was ignored";
    EXPECT_EQ(o.app.vensters.beeld().find(lijn), std::string::npos);

    // GTK's demo under a name of its own: the toplevel list names programs,
    // and another copy of the demo on this computer must not be taken for it.
    const auto programma = o.sessie.map() / "zindra-phoc-demo";
    std::filesystem::copy_file("/usr/bin/gtk3-demo", programma);
    std::filesystem::permissions(programma, std::filesystem::perms(0755));
    auto demo = o.sessie.start({programma.string()}, {{"GDK_BACKEND", "wayland"}});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) << o.sessie.uitvoer();
    auto app = platform::lopende_app(o.p->werkruimte.met_pid(demo.pid).value_or(platform::Proces{}));
    ASSERT_TRUE(app && !app->id.empty());
    o.app.zet([&](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{app->id, app->naam}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();

    // The clock's next beat: the main window's view.
    o.app.tik();
    EXPECT_NE(o.app.vensters.beeld().find("\"beperking\":\"" + lijn + "\""), std::string::npos) << o.app.vensters.beeld();
    // The lock window asks for its state.
    auto stand = o.app.roep("schild_stand");
    ASSERT_TRUE(stand);
    EXPECT_NE(kern::json_schrijf(*stand).find("\"beperking\":\"" + lijn + "\""), std::string::npos)
        << kern::json_schrijf(*stand);
    // One notification, not one a beat.
    EXPECT_EQ(melding(), lijn);
    o.app.tik();
    EXPECT_EQ(melding(), std::nullopt);
}

// A program may name its window freely (GTK's --name): a name that leads to
// no process leaves the guard, which learnt the application in front by
// another road (the accessibility bus), with no window of its process to
// minimise, and the application stays on screen as one whose minimise phoc
// ignored does: the user reads the same line, until that window goes. A
// process without any window has nothing to hide and says nothing.
TEST(Phoc, AHideThatFindsNoWindowOfTheAppWhileTheWindowInFrontLeadsNowhereSaysTheLine) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    PhocOpstelling o;
    auto& vensters = *o.diensten->vensters;
    const std::string lijn(lb::beperking_wayland);
    auto zonder_venster = o.sessie.start({"sleep", "120"});
    EXPECT_FALSE(vensters.verberg(zonder_venster.pid));
    EXPECT_EQ(vensters.beperking(), std::nullopt) << "a process without a window";

    auto demo = o.sessie.start({"gtk3-demo", "--name=zindra-nergens"}, {{"GDK_BACKEND", "wayland"}});
    // On screen, its process not known: every process may own a window.
    ASSERT_TRUE(wacht_tot(30s, [&] { return !vensters.pids_met_venster(); })) << o.sessie.uitvoer();
    EXPECT_EQ(vensters.beperking(), std::nullopt) << "no hide was asked yet";
    EXPECT_FALSE(vensters.verberg(demo.pid));
    EXPECT_EQ(vensters.beperking(), lijn);
    EXPECT_EQ(o.p->vensterbeperking(), lijn);

    // The window gone, the line goes with it.
    o.sessie.stop(demo);
    EXPECT_TRUE(wacht_tot(10s, [&] { return vensters.pids_met_venster().has_value(); }));
    EXPECT_FALSE(vensters.verberg(zonder_venster.pid));
    EXPECT_EQ(vensters.beperking(), std::nullopt);
}

// In a session with an accessibility bus the guard takes the application in
// front from its active frame, which the bus vouches for, where the window's
// name leads to no process of the session (here GTK's demo started by the
// test outside phoc's namespace, in the test desktop's environment; a
// program may also name its window freely). At the first round that sees it
// in front the hide finds no
// window of its process; the lock window is raised over it, so it is in front
// no more, and no minimise ever reaches phoc. The user still reads the line.
TEST(Phoc, TheLineComesWhenTheLockedAppInFrontWasKnownOnlyByTheAccessibilityBus) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    proef::Bureaublad bussen(false, true);
    PhocOpstelling o(PhocOpstelling::Xwayland::Uit, PhocOpstelling::Dienstomgeving::MetBureaublad);
    proef::VirtueelToetsenbord toetsenbord(o.socket);
    ASSERT_TRUE(o.diensten->tabs);
    o.app.beperking = o.p->beperking;
    auto demo = bussen.start({"gtk3-demo"}, {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", o.socket}});
    // Known in front by the bus alone; the guard has not read the front yet.
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.diensten->tabs->actieve_pid() == demo.pid; })) << bussen.verslag(demo);
    EXPECT_FALSE(o.diensten->vensters->pids_met_venster()) << "the window leads to no process";
    EXPECT_EQ(o.p->vensterbeperking(), std::nullopt);

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].app->pid, demo.pid);
    EXPECT_EQ(o.p->vensterbeperking(), std::string(lb::beperking_wayland));
    o.app.tik();
    EXPECT_NE(o.app.vensters.beeld().find("\"beperking\":\"" + std::string(lb::beperking_wayland) + "\""),
              std::string::npos);
    toestand::Beperkingvolger volger;
    EXPECT_EQ(volger.nieuw(o.app.gedeeld, o.p->vensterbeperking()), std::string(lb::beperking_wayland))
        << "the notification";
    bussen.stop(demo);
}

// An X11 client under phoc's Xwayland is in the list under its X11 class
// ("Gtk3-demo"), which leads to its program as a desktop's window classes do.
TEST(Phoc, AnXwaylandWindowIsFoundByItsClass) {
    if (!proef::WaylandSessie::mogelijk()) GTEST_SKIP() << "een eigen naamruimte vraagt root";
    PhocOpstelling o(PhocOpstelling::Xwayland::Aan);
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
