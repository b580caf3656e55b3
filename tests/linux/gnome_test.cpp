// The GNOME Shell back end on a real GNOME Shell, headless in a private
// namespace (gnome_sessie.hpp). GNOME Shell is slow to start: one set-up
// serves the whole table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bewaking.hpp"
#include "gnome_sessie.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using proef::wacht_tot;
namespace lb = platform::linuxos;
using namespace gnome;

// The guard as the program wires it, over `bureau`, with one application locked.
struct Slot : Bewaking {
    explicit Slot(platform::Platform& bureau, const std::string& app_id) {
        app.zet([&](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{app_id, app_id}}; });
        bewaak(bureau);
    }
    void open() { app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; }); }
};

// The program installs the extension and says the user must log in again;
// after that login (a new shell) the extension hides a locked application,
// natively and under Xwayland, brings it back when the lock opens, raises the
// program's window above it and keeps it there; with extensions switched off
// the line says so.
TEST(GnomeShell, TheExtensionIsInstalledThenHidesBringsBackAndRaises) {
    if (!afgezonderd_nu()) {
        EXPECT_EQ(draai_afgezonderd(), 0);
        return;
    }
    GnomeSessie g;
    // The user's own extensions stay where they are.
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl"});
    ASSERT_TRUE(g.start_shell()) << g.shell_log();

    {
        auto b = maak_gnome_diensten();
        EXPECT_EQ(b->vensters->naam(), "gnome");
        EXPECT_EQ(b->vensters->beperking(), std::string(lb::dienst::beperking_gnome_log_opnieuw_in));
        // The window system's own line, which the program says at start.
        ASSERT_TRUE(b->platform->vensterbeperking);
        EXPECT_EQ(b->platform->vensterbeperking(), std::string(lb::dienst::beperking_gnome_log_opnieuw_in));
        EXPECT_FALSE(b->platform->werkruimte.verberg(1));
        auto map = g.thuis() / ".local/share/gnome-shell/extensions" / lb::dienst::gnome::uuid;
        EXPECT_EQ(proef::lees_bestand(map / "extension.js"),
                  proef::lees_bestand(meegeleverde_uitbreiding() / "extension.js"));
        EXPECT_NE(proef::lees_bestand(map / "metadata.json").find(lb::dienst::gnome::uuid), std::string::npos);
        EXPECT_EQ(g.lees_lijst("enabled-extensions"),
                  (std::vector<std::string>{"ander@voorbeeld.nl", std::string(lb::dienst::gnome::uuid)}));
    }

    // The next login.
    g.stop_shell();
    ASSERT_TRUE(g.start_shell()) << g.shell_log();
    ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_eigenaar(lb::dienst::gnome::busnaam); })) << g.shell_log();
    auto b = maak_gnome_diensten();
    auto& p = *b->platform;
    EXPECT_FALSE(b->vensters->beperking()) << *b->vensters->beperking();

    struct Geval {
        const char* naam;
        bool x11;
    };
    for (auto geval : {Geval{"wayland", false}, Geval{"xwayland", true}}) {
        SCOPED_TRACE(geval.naam);
        auto demo = g.start_gtk("gtk3-demo", geval.x11);
        // A new window of a client without an activation token may stay
        // unfocused in a session without input: the user clicks it.
        ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(demo.pid()); })) << g.beschrijf();
        ASSERT_TRUE(g.activeer(demo.pid()));
        // The front application with its process, from the extension's signal.
        ASSERT_TRUE(wacht_tot(20s, [&] {
            auto v = p.werkruimte.voorste();
            return v && v->pid == demo.pid();
        })) << "vooraan volgens de shell: " << g.voorste() << "; vensters: " << g.beschrijf();
        auto voor = platform::lopende_app(*p.werkruimte.voorste());
        ASSERT_TRUE(voor);
        EXPECT_EQ(voor->id, "gtk3-demo");

        Slot slot(p, "gtk3-demo");
        EXPECT_TRUE(slot.rondes_tot(10s, [&] { return g.verborgen(demo.pid()) && slot.schilden_nu() > 0; }));
        ASSERT_EQ(slot.schilden_nu(), 1u);
        EXPECT_EQ(slot.schilden[0].reden, toestand::SchildReden::AppOpSlot);
        EXPECT_NE(g.voorste(), demo.pid());

        // Activated again while locked: it goes again.
        ASSERT_TRUE(g.activeer(demo.pid()));
        EXPECT_TRUE(slot.rondes_tot(10s, [&] { return g.verborgen(demo.pid()); }));

        // The lock opens: the lock window's way out brings it back, in front.
        slot.open();
        slot.ronde();
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.zichtbaar_vooraan(demo.pid()); }));
    }

    // A locked application's new window that GNOME leaves without the focus
    // (another window has it; "… is ready") is hidden all the same, with the
    // guard's own loop running, and never comes to the front. The stand-in's
    // window asks not to take the focus, as such a window stands in a user's
    // session; an X11 client can ask it (GNOME 43 focuses a new native window
    // of a session without input whatever it asks, and the extension tells of
    // both kinds alike).
    for (auto geval : {Geval{"xwayland", true}}) {
        SCOPED_TRACE(geval.naam);
        const std::vector<std::string> stand_in{"/usr/bin/python3", ZINDRA_TWEE_VENSTERS, "--zonder-focus"};
        std::string id;
        {
            auto eerst = g.start_gtk(stand_in, geval.x11);
            ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(eerst.pid()); })) << g.beschrijf();
            auto app = platform::lopende_app(p.werkruimte.met_pid(eerst.pid()).value_or(platform::Proces{}));
            ASSERT_TRUE(app && !app->id.empty());
            id = app->id;
        }
        auto ander = g.start_gtk("gtk3-widget-factory", false);
        ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(ander.pid()); })) << g.beschrijf();
        ASSERT_TRUE(g.activeer(ander.pid()));
        ASSERT_TRUE(wacht_tot(20s, [&] { return g.voorste() == ander.pid(); }));
        Slot slot(p, id);
        LopendeWachter lus(slot);
        auto nieuw = g.start_gtk(stand_in, geval.x11);
        bool vooraan_geweest = false;
        EXPECT_TRUE(wacht_tot(20s, [&] {
            vooraan_geweest = vooraan_geweest || g.voorste() == nieuw.pid();
            return g.verborgen(nieuw.pid());
        })) << id << ": " << g.beschrijf();
        EXPECT_FALSE(vooraan_geweest) << "GNOME gave the new window the focus: this case needs one without";
    }

    // The program's window (here another GTK program's) above a locked one,
    // and kept above when that one is activated again.
    {
        auto eigen = g.start_gtk("gtk3-widget-factory", false);
        auto ander = g.start_gtk("gtk3-demo", false);
        ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(eigen.pid()) && g.heeft_venster(ander.pid()); }))
            << g.beschrijf();
        ASSERT_TRUE(g.activeer(ander.pid()));
        ASSERT_TRUE(wacht_tot(20s, [&] { return g.voorste() == ander.pid(); }));
        EXPECT_TRUE(b->vensters->verhef_eigen(eigen.pid()));
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.voorste() == eigen.pid() && g.bovenste() == eigen.pid(); }));
        ASSERT_TRUE(g.activeer(ander.pid()));
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.voorste() == ander.pid(); }));
        EXPECT_EQ(g.bovenste(), eigen.pid());
    }

    // Pids no process has are refused before they reach the shell.
    EXPECT_FALSE(b->vensters->verberg(0));
    EXPECT_FALSE(b->vensters->verberg(-1));

    // The user switches the extension off: the line follows, and a new
    // start of the program leaves that choice alone. Switched on again, the
    // back end takes the extension up without a restart.
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl"});
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return b->vensters->beperking() == std::string(lb::dienst::beperking_gnome_uitgezet);
    })) << b->vensters->beperking().value_or("(geen beperking)");
    {
        auto opnieuw = maak_gnome_diensten();
        EXPECT_EQ(opnieuw->vensters->beperking(), std::string(lb::dienst::beperking_gnome_uitgezet));
        EXPECT_EQ(g.lees_lijst("enabled-extensions"), std::vector<std::string>{"ander@voorbeeld.nl"});
    }
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl", lb::dienst::gnome::uuid.data()});
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return !b->vensters->beperking();
    })) << b->vensters->beperking().value_or("(geen beperking)");

    // Extensions switched off for this user: the line says so.
    g.zet_schakelaar("disable-user-extensions", true);
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return b->vensters->beperking() == std::string(lb::dienst::beperking_gnome_uitbreidingen_uit);
    })) << b->vensters->beperking().value_or("(geen beperking)");
}

}  // namespace
}  // namespace zindra::app::test
