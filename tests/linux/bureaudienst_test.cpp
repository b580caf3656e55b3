// The guard's desktop clients live in a process of their own (the desktop
// service), so a hung accessibility bus can freeze neither the program's main
// loop nor its lock. On a private desktop with real Chromium, while a second
// reader hammers the same accessibility bus from another process, the
// service is frozen mid-work (SIGSTOP, as a deadlock inside libatspi froze
// it): the program's GLib main loop keeps running, the guard's rounds stay
// short, the service is replaced, and the locked site still goes to the lock
// page.
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <glib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/linux/op_afstand.hpp"
#include "platform/linux/toegankelijkheid.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;

// Far below the guard's heartbeat limit of 20 s: a frozen service costs one
// call's deadline (at most 4 s) and the start of a fresh one.
constexpr auto ronde_grens = 10s;
// The main loop ticks every 50 ms; a pause this long would be a freeze, not
// a busy machine.
constexpr auto lus_grens = 2s;
constexpr auto slot_binnen = 30s;

// The default main context run on a thread of its own, as the shell runs it:
// the longest pause between two ticks of a 50 ms timeout.
class Hoofdlus {
public:
    Hoofdlus() : lus_(g_main_loop_new(nullptr, FALSE)) {
        g_timeout_add(50, &Hoofdlus::tik, this);
        draad_ = std::thread([this] { g_main_loop_run(lus_); });
    }
    ~Hoofdlus() {
        g_main_loop_quit(lus_);
        draad_.join();
        g_main_loop_unref(lus_);
    }
    std::chrono::nanoseconds langste_pauze() {
        std::lock_guard s(slot_);
        return std::max(langste_, Klok::now() - vorige_);
    }
    int tikken() { return tikken_.load(); }

private:
    static gboolean tik(gpointer zelf) {
        auto* h = static_cast<Hoofdlus*>(zelf);
        std::lock_guard s(h->slot_);
        auto nu = Klok::now();
        h->langste_ = std::max(h->langste_, nu - h->vorige_);
        h->vorige_ = nu;
        ++h->tikken_;
        return G_SOURCE_CONTINUE;
    }

    GMainLoop* lus_;
    std::mutex slot_;
    Klok::time_point vorige_ = Klok::now();
    std::chrono::nanoseconds langste_{0};
    std::atomic<int> tikken_{0};
    std::thread draad_;
};

TEST(Bureaudienst, AFrozenServiceFreezesNeitherTheMainLoopNorTheLock) {
    Opstelling o;
    Hoofdlus lus;
    auto dicht = o.site_adres("www.afleiding.test", "/watch?v=5");
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });  // lock open: only read
    auto browser = o.bureaublad.start_browser(Browsersoort::Chromium, dicht);
    ASSERT_TRUE(o.wacht_op_browser(browser, dicht)) << "gelezen: " << o.adres(browser);

    // Another reader on the same bus, from a process of its own.
    lb::Dienstkanaal ander_kanaal({ZINDRA_BUREAUDIENST, {}, 5000ms, {}});
    ASSERT_TRUE(ander_kanaal.start());
    lb::TabsOpAfstand ander(ander_kanaal);
    // jthreads: an ASSERT below that returns early stops and joins them too.
    std::atomic<int> gelezen{0};
    std::jthread hamer([&](std::stop_token st) {
        while (!st.stop_requested()) {
            if (ander.lees(browser.pid, platform::BrowserSoort::Chromium).soort == lb::TabLezing::Adres) ++gelezen;
            (void)ander.actieve_pid();
        }
    });

    // The guard's thread, in the loop's rhythm.
    std::mutex slot;
    std::chrono::nanoseconds langste_ronde{0};
    std::atomic<int> rondes{0};
    std::jthread wachter([&](std::stop_token st) {
        while (!st.stop_requested()) {
            auto begin = Klok::now();
            o.ronde();
            {
                std::lock_guard s(slot);
                langste_ronde = std::max(langste_ronde, Klok::now() - begin);
            }
            ++rondes;
            std::this_thread::sleep_for(slot::wachter_pauze);
        }
    });
    ASSERT_TRUE(wacht_tot(20s, [&] { return rondes >= 3 && gelezen >= 3; }));

    auto bevroren = o.diensten->dienst->pid();
    ASSERT_TRUE(bevroren);
    ASSERT_EQ(::kill(*bevroren, SIGSTOP), 0);
    auto gestopt = Klok::now();
    int gelezen_bij_stop = gelezen;
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Altijd; });

    bool op_slot = wacht_tot(std::chrono::duration_cast<std::chrono::milliseconds>(slot_binnen), [&] {
        return o.slot->kreeg_200("/slot?") && o.adres(browser).starts_with(o.slot_begin());
    });
    auto duur = Klok::now() - gestopt;
    wachter.request_stop();
    hamer.request_stop();
    wachter.join();
    hamer.join();
    auto vervangen = o.diensten->dienst->pid();

    EXPECT_TRUE(op_slot) << "gelezen: " << o.adres(browser) << "; "
                         << o.afscherming(browser, dicht, Opstelling::site_titel("www.afleiding.test", "/watch?v=5")).beschrijving()
                         << "\n" << o.schilden_tekst();
    std::cout << "op de slotpagina " << std::chrono::duration_cast<std::chrono::milliseconds>(duur).count()
              << " ms na het bevriezen; langste ronde "
              << std::chrono::duration_cast<std::chrono::milliseconds>(langste_ronde).count() << " ms, langste pauze van de lus "
              << std::chrono::duration_cast<std::chrono::milliseconds>(lus.langste_pauze()).count() << " ms\n";
    EXPECT_LT(langste_ronde, ronde_grens);
    EXPECT_LT(lus.langste_pauze(), lus_grens);
    EXPECT_GT(lus.tikken(), 0);
    ASSERT_TRUE(vervangen);
    EXPECT_NE(*vervangen, *bevroren);
    EXPECT_TRUE(::kill(*bevroren, 0) != 0 && errno == ESRCH) << "the frozen service is killed and reaped";
    EXPECT_GT(gelezen.load(), gelezen_bij_stop) << "the other reader kept reading";
}

// With an allowed application in front the guard trusts the window system's
// news and asks the service nothing; the service is then stopped (or killed)
// and a locked application brought forward. The service is known dead,
// replaced, and the application hidden, with the guard's own loop running.
class DienstWeg : public ::testing::TestWithParam<int> {};

TEST_P(DienstWeg, TheServiceIsReplacedAndALockedAppBroughtForwardIsHidden) {
    // A deadline for a busy machine, not a measure (bench_dienst_weg gives the figure).
    constexpr auto verborgen_binnen = 15s;
    Opstelling o;
    auto x = lb::dienst::X11Scherm::verbind();
    ASSERT_TRUE(x);
    auto toegestaan = o.bureaublad.start({"gtk3-widget-factory"}, {{"GDK_BACKEND", "x11"}});
    ASSERT_TRUE(wacht_tot(60s, [&] { return x->actieve_pid() == toegestaan.pid; }));
    auto dicht = o.bureaublad.start({"gtk3-demo"}, {{"GDK_BACKEND", "x11"}});
    ASSERT_TRUE(wacht_tot(60s, [&] { return x->actieve_pid() == dicht.pid; }));
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });

    LopendeWachter lus(o);
    ASSERT_TRUE(wacht_tot(30s, [&] { return x->iconisch(dicht.pid); }));
    ASSERT_TRUE(x->activeer(toegestaan.pid));
    ASSERT_TRUE(wacht_tot(30s, [&] { return x->actieve_pid() == toegestaan.pid; }));
    // A few rounds that find the same front and trust it.
    std::this_thread::sleep_for(3 * slot::wachter_pauze);

    auto oud = o.diensten->dienst->pid();
    ASSERT_TRUE(oud);
    auto schilden = o.schilden_nu();
    ASSERT_EQ(::kill(*oud, GetParam()), 0);
    ASSERT_TRUE(x->activeer(dicht.pid));
    // Covered again: the guard saw it in front and hid it.
    EXPECT_TRUE(wacht_tot(verborgen_binnen, [&] { return o.schilden_nu() > schilden && x->iconisch(dicht.pid); }))
        << "vooraan: " << x->actieve_pid().value_or(0) << ", de bureaudienst " << o.diensten->dienst->pid().value_or(0)
        << " (was " << *oud << ")";
    auto nieuw = o.diensten->dienst->pid();
    ASSERT_TRUE(nieuw);
    EXPECT_NE(*nieuw, *oud);
    EXPECT_TRUE(wacht_tot(10s, [&] { return ::kill(*oud, 0) != 0 && errno == ESRCH; })) << "killed and reaped";
}

TEST(Bureaudienst, AnAccessibilityBusOutOfReachIsSaidOnceAndWindowsAreStillHidden) {
    // The bus's name answers on the session bus, but its socket lies in a
    // runtime folder the service cannot see: without tabs, not in a crash loop.
    proef::Bureaublad bureau(true, true);
    // Where the bus's socket lies, as the session bus tells it.
    std::string adres;
    if (GDBusConnection* sessie = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr)) {
        if (GVariant* r = g_dbus_connection_call_sync(sessie, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                      nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                      nullptr)) {
            const char* a = nullptr;
            g_variant_get(r, "(&s)", &a);
            adres = a ? a : "";
            g_variant_unref(r);
        }
        g_object_unref(sessie);
    }
    auto begin = adres.find("unix:path=");
    ASSERT_NE(begin, std::string::npos) << adres;
    begin += std::string_view("unix:path=").size();
    std::filesystem::path socket = adres.substr(begin, adres.find(',', begin) - begin);
    ASSERT_TRUE(std::filesystem::exists(socket)) << adres;
    std::filesystem::rename(socket, socket.string() + ".verborgen");
    ASSERT_TRUE(lb::Toegankelijkheidsschakelaar::bus_aanwezig());

    std::mutex slot;
    std::vector<std::string> regels;
    auto log = [&](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
        if (n == platform::LogNiveau::Debug) return;
        std::lock_guard s(slot);
        regels.push_back(std::string(doel) + ": " + tekst);
    };
    auto d = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
    auto verslag = [&] {
        std::lock_guard s(slot);
        std::string uit;
        for (const auto& r : regels) uit += r + "\n";
        return uit;
    };
    auto f = d->dienst->feiten();
    ASSERT_TRUE(f) << verslag();
    EXPECT_FALSE(f->tabs);
    EXPECT_FALSE(d->tabs);
    auto pid = d->dienst->pid();
    ASSERT_TRUE(pid);

    // Windows are still hidden by the same service.
    auto x = lb::dienst::X11Scherm::verbind();
    ASSERT_TRUE(x);
    auto dicht = bureau.start({"gtk3-demo"}, {{"GDK_BACKEND", "x11"}});
    ASSERT_TRUE(wacht_tot(60s, [&] { return x->actieve_pid() == dicht.pid; }));
    EXPECT_TRUE(d->vensters->verberg(dicht.pid)) << verslag();
    EXPECT_TRUE(wacht_tot(10s, [&] { return x->iconisch(dicht.pid); }));
    // And it stays: a crash would show as another service within a second.
    auto tot = Klok::now() + 3s;
    while (Klok::now() < tot) {
        EXPECT_TRUE(d->dienst->leeft(1s, 2s)) << verslag();
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(d->dienst->pid(), pid) << verslag();
    d->stop();
    auto tekst = verslag();
    std::size_t gezegd = 0;
    for (auto i = tekst.find("geen toegankelijkheidsbus"); i != std::string::npos;
         i = tekst.find("geen toegankelijkheidsbus", i + 1))
        ++gezegd;
    EXPECT_EQ(gezegd, 1u) << tekst;
}

INSTANTIATE_TEST_SUITE_P(Linux, DienstWeg, ::testing::Values(SIGSTOP, SIGKILL),
                         [](const auto& p) { return std::string(p.param == SIGSTOP ? "Gestopt" : "Gedood"); });

}  // namespace
}  // namespace zindra::app::test
