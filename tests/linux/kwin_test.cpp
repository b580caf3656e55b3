// The KWin back end on a real, private KDE Plasma desktop (KWin on Wayland
// with Xwayland, headless): the guard hides a locked application and brings
// it back, our own window goes above the front one, and where the script
// cannot run the user reads one honest line. What KWin did is read back by a
// script of the test's own, not through the back end under test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kwin_opstelling.hpp"
#include "platform/linux/dienst/kwin/kwin_script.hpp"
#include "platform/linux/dienst/kwin/kwin_vensters.hpp"
#include "platform/linux/dienst/sessie.hpp"

namespace zindra::app::test {
namespace {

struct LosseApp {
    const char* naam;
    std::vector<std::string> argv;
    bool x11;
    const char* id;  // its desktop entry
};

void PrintTo(const LosseApp& a, std::ostream* uit) { *uit << a.naam; }

class KWinApp : public ::testing::TestWithParam<LosseApp> {};

// A locked application in front is hidden by the guard's round and comes
// back in front when the lock opens; the front application is known with its
// process all along.
TEST_P(KWinApp, ALockedAppIsHiddenAndComesBackWhenTheLockOpens) {
    const auto& a = GetParam();
    KWinOpstelling o;
    ASSERT_EQ(o.p->beperking(), std::nullopt) << o.kwin.kwin_uitvoer();
    auto app = a.x11 ? o.kwin.start_x11(a.argv) : o.kwin.start_wayland(a.argv);
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(app.pid); })) << o.kwin.kwin_uitvoer();
    auto lopend = platform::lopende_app(*o.p->werkruimte.voorste());
    ASSERT_TRUE(lopend);
    EXPECT_EQ(lopend->id, a.id);
    o.app.zet([&](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{a.id, lopend->naam}}; });

    o.ronde();
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.alle(app.pid, [](const auto& v) { return v.geminimaliseerd; }); }));
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::AppOpSlot);

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });
    o.ronde();
    ASSERT_EQ(o.teruggehaald, std::vector{app::toestand::BedekteApp::NaarVoren});
    EXPECT_TRUE(wacht_tot(5s, [&] {
        return o.alle(app.pid, [](const auto& v) { return !v.geminimaliseerd; }) && o.vooraan(app.pid);
    }));
}

INSTANTIATE_TEST_SUITE_P(Linux, KWinApp,
                         ::testing::Values(LosseApp{"GtkOpWayland", {"gtk3-demo"}, false, "gtk3-demo"},
                                           LosseApp{"GtkOnderXwayland", {"gtk3-widget-factory"}, true,
                                                    "gtk3-widget-factory"}),
                         [](const auto& p) { return std::string(p.param.naam); });

// Our window (here a stand-in of another process) goes above the front
// application and stays above when that one is activated again. When the
// desktop service goes, its script unloads itself.
TEST(KWin, OurWindowIsRaisedAboveTheFrontAppAndTheScriptGoesWithTheService) {
    KWinOpstelling o;
    auto eigen = o.kwin.start_wayland({"gtk3-widget-factory"});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(eigen.pid); })) << o.kwin.kwin_uitvoer();
    auto voor = o.kwin.start_wayland({"gtk3-demo"});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(voor.pid); }));

    EXPECT_TRUE(o.diensten->vensters->verhef_eigen(eigen.pid));
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(eigen.pid); }));
    EXPECT_TRUE(o.diensten->vensters->haal_terug(voor.pid));
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.vooraan(voor.pid); }));
    auto vensters = o.kwin.vensters().value_or(std::vector<proef::KWinVenster>{});
    auto van = [&](pid_t pid) { return std::ranges::find(vensters, pid, &proef::KWinVenster::pid); };
    ASSERT_NE(van(eigen.pid), vensters.end());
    ASSERT_NE(van(voor.pid), vensters.end());
    EXPECT_TRUE(van(eigen.pid)->boven);
    EXPECT_GT(van(eigen.pid)->stapel, van(voor.pid)->stapel) << "our window went below the front application";

    o.diensten.reset();
    EXPECT_TRUE(wacht_tot(40s, [&] { return !o.kwin.script_geladen(lb::dienst::kwin::scriptnaam); }))
        << "the script stayed loaded without its service";
}

// The program asks for its lock window to go above the moment it shows it.
// Built anew (the user closed the last one), the window is mapped by KWin a
// moment later, while the program's main window is up: the new window is
// the one that must go and stay above, not the main window.
TEST(KWin, ALockWindowBuiltAnewGoesAboveAndTheMainWindowDoesNot) {
    KWinOpstelling o;
    auto eigen = o.kwin.start_wayland({"/usr/bin/python3", ZINDRA_TWEE_VENSTERS});
    auto voor = o.kwin.start_wayland({"gtk3-demo"});
    auto venster = [&](const char* titel) -> std::optional<proef::KWinVenster> {
        for (auto& v : o.kwin.vensters_van(eigen.pid))
            if (v.titel == titel) return v;
        return std::nullopt;
    };
    ASSERT_TRUE(wacht_tot(30s, [&] { return venster("hoofd") && !o.kwin.vensters_van(voor.pid).empty(); }))
        << o.kwin.kwin_uitvoer();
    ASSERT_TRUE(o.diensten->vensters->haal_terug(voor.pid));

    EXPECT_TRUE(o.diensten->vensters->verhef_eigen(eigen.pid));
    ASSERT_EQ(::kill(eigen.pid, SIGUSR1), 0);  // the lock window is shown after the request
    EXPECT_TRUE(wacht_tot(10s, [&] {
        auto s = venster("schild");
        return s && s->boven;
    })) << "the new window did not go above";
    auto h = venster("hoofd");
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->boven) << "the main window stayed above the others";

    // Activating the other application leaves it above.
    ASSERT_TRUE(o.diensten->vensters->haal_terug(voor.pid));
    ASSERT_TRUE(wacht_tot(5s, [&] { return o.vooraan(voor.pid); }));
    auto s = venster("schild");
    auto ander = o.kwin.vensters_van(voor.pid);
    ASSERT_TRUE(s && !ander.empty());
    EXPECT_GT(s->stapel, ander.front().stapel);
}

// A user unloads our script from KWin: the service notices within a second
// or two, loads it again and says so in the program's log, and the next hide
// works.
TEST(KWin, AnUnloadedScriptIsLoadedAgainAtOnceAndLogged) {
    KWinOpstelling o;
    ASSERT_EQ(o.p->beperking(), std::nullopt) << o.kwin.kwin_uitvoer();
    auto app = o.kwin.start_wayland({"gtk3-demo"});
    ASSERT_TRUE(wacht_tot(30s, [&] { return o.vooraan(app.pid); })) << o.kwin.kwin_uitvoer();

    ASSERT_TRUE(o.kwin.ontlaad_script(lb::dienst::kwin::scriptnaam));
    // Well inside the 12 s after which a silent script counts as gone.
    EXPECT_TRUE(wacht_tot(8s, [&] {
        return o.logregels_met("uitgeladen; het is opnieuw geladen") == 1 && o.kwin.script_geladen(lb::dienst::kwin::scriptnaam);
    })) << o.kwin.kwin_uitvoer();
    EXPECT_TRUE(o.p->werkruimte.verberg(app.pid));
    EXPECT_TRUE(wacht_tot(5s, [&] { return o.alle(app.pid, [](const auto& v) { return v.geminimaliseerd; }); }));
    EXPECT_EQ(o.p->beperking(), std::nullopt);
}

// A Wayland session without KWin: the stand-in with the line of every
// Wayland session we have no back end for.
TEST(KWin, AWaylandSessionWithoutKWinGetsTheWaylandLine) {
    proef::KWinBureaublad sessie(proef::MetKWin::Nee);
    auto v = lb::dienst::kies_venstersysteem();
    EXPECT_EQ(v->naam(), "geen");
    EXPECT_EQ(v->beperking(), std::string(lb::beperking_wayland));
}

// KWin is there but our script does not run: the one honest line, and
// nothing of ours left loaded. A stale script of ours from a service before
// is replaced, and ours goes when the back end goes.
TEST(KWin, WhereTheScriptDoesNotRunTheUserReadsWhyAndNothingStaysLoaded) {
    proef::KWinBureaublad kwin;
    const auto map = kwin.runtime() / "zindra";
    struct Geval {
        const char* wat;
        std::string_view script;
        uid_t eigenaar;  // of the folder the script is written to
    };
    for (const auto& g : {Geval{"a script that never asks", "dit is geen javascript (", ::geteuid()},
                          Geval{"a folder of another user", lb::dienst::kwin_vensterscript, 65534}}) {
        SCOPED_TRACE(g.wat);
        std::filesystem::create_directories(map);
        ASSERT_EQ(::chown(map.c_str(), g.eigenaar, g.eigenaar), 0);
        auto k = lb::dienst::KWinVensters::start({.script = g.script, .opstart = 3s});
        ASSERT_FALSE(k);
        EXPECT_EQ(k.error(), lb::dienst::beperking_kwin_script);
        EXPECT_FALSE(kwin.script_geladen(lb::dienst::kwin::scriptnaam));
        std::filesystem::remove_all(map);
    }

    ASSERT_TRUE(kwin.laad_script("print('een oud script');", lb::dienst::kwin::scriptnaam));
    {
        auto k = lb::dienst::KWinVensters::start();
        ASSERT_TRUE(k) << k.error() << "\n" << kwin.kwin_uitvoer();
        EXPECT_EQ((*k)->beperking(), std::nullopt);
        auto pids = (*k)->pids_met_venster();
        ASSERT_TRUE(pids);
        EXPECT_TRUE(pids->empty());
        EXPECT_EQ((*k)->voorste_pid(), std::nullopt);
        EXPECT_TRUE((*k)->kent_voorgrond()) << "no window in front is an answer too";
        // Another client of the bus can neither name the front application nor fetch a request.
        for (const char* methode : {"Actief", "Vraag"}) {
            auto fout = kwin.roep_dienst(methode, R"({"pid": 4242, "klasse": "nep", "nr": 0})");
            EXPECT_NE(fout.find("AccessDenied"), std::string::npos) << methode << ": " << fout;
        }
        EXPECT_EQ((*k)->voorste_pid(), std::nullopt);
        struct stat st {};
        ASSERT_EQ(::stat((map / "kwin-vensters.js").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(kwin.script_geladen(lb::dienst::kwin::scriptnaam));
}

}  // namespace
}  // namespace zindra::app::test
