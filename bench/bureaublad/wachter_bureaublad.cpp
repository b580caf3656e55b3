// The guard on a private desktop with real Firefox ESR and Chromium:
//  1. one guard round with a browser in front (after the first read) against
//     the bare accessibility calls that read the same address (the floor);
//  2. the time from a locked site in the front tab to the lock page loaded,
//     median and worst of 20, per browser;
//  3. the guard's CPU over 60 s with a browser in front;
//  4. ("afscherming") per browser, on X11 and under Weston, idle and with
//     every core busy: the time from a locked site in the front tab to the
//     lock page served or the browser hidden, median and worst of 20, with
//     the guard's own loop running; and, read by the tab observer three
//     rounds later, the locked tabs left, the lock pages beyond the one
//     expected, and the address fields holding typed text.
// Usage: bench_wachter_bureaublad [firefox|chromium] [seconds for 3, default 60]
//        bench_wachter_bureaublad afscherming [firefox|chromium|beide] [times, default 20]
#include <atspi/atspi.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/basis/bestandsgreep.hpp"
#include "drukte.hpp"
#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

double ms(Klok::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mediaan(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor: with the application and its active window already found, one
// collection match for the showing page and one document attribute.
struct KaleLezing {
    AtspiAccessible* venster = nullptr;
    const char* attribuut;
    explicit KaleLezing(std::int32_t pid, Browsersoort s)
        : attribuut(s == Browsersoort::FirefoxEsr ? "DocURL" : "URI") {
        AtspiAccessible* bureau = atspi_get_desktop(0);
        for (int i = 0; i < atspi_accessible_get_child_count(bureau, nullptr) && !venster; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(bureau, i, nullptr);
            if (!app) continue;
            if (static_cast<std::int32_t>(atspi_accessible_get_process_id(app, nullptr)) == pid)
                for (int j = 0; j < atspi_accessible_get_child_count(app, nullptr) && !venster; ++j) {
                    AtspiAccessible* w = atspi_accessible_get_child_at_index(app, j, nullptr);
                    AtspiStateSet* st = atspi_accessible_get_state_set(w);
                    if (atspi_state_set_contains(st, ATSPI_STATE_ACTIVE)) venster = w;
                    else g_object_unref(w);
                    g_object_unref(st);
                }
            g_object_unref(app);
        }
        g_object_unref(bureau);
    }
    std::string lees() {
        GArray* rollen = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
        AtspiRole r = ATSPI_ROLE_DOCUMENT_WEB;
        g_array_append_val(rollen, r);
        GArray* staten = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
        AtspiStateType s = ATSPI_STATE_SHOWING;
        g_array_append_val(staten, s);
        AtspiStateSet* set = atspi_state_set_new(staten);
        AtspiMatchRule* regel = atspi_match_rule_new(set, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE,
                                                     rollen, ATSPI_Collection_MATCH_ANY, nullptr,
                                                     ATSPI_Collection_MATCH_NONE, FALSE);
        AtspiCollection* col = atspi_accessible_get_collection_iface(venster);
        GArray* v = atspi_collection_get_matches(col, regel, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, nullptr);
        std::string uit;
        if (v && v->len) {
            AtspiDocument* d = atspi_accessible_get_document_iface(g_array_index(v, AtspiAccessible*, 0));
            gchar* u = atspi_document_get_document_attribute_value(d, const_cast<gchar*>(attribuut), nullptr);
            if (u) uit = u;
            g_free(u);
            g_object_unref(d);
        }
        if (v) {
            for (guint i = 0; i < v->len; ++i) g_object_unref(g_array_index(v, AtspiAccessible*, i));
            g_array_free(v, TRUE);
        }
        g_object_unref(col);
        g_object_unref(regel);
        g_object_unref(set);
        g_array_free(staten, TRUE);
        g_array_free(rollen, TRUE);
        return uit;
    }
};

double draad_cpu_s() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

int meet(Browsersoort soort, int cpu_seconden) {
    const char* naam = naam_van(soort);
    Opstelling o;
    auto open = o.site_adres("rustig.test", "/open");
    auto browser = o.bureaublad.start_browser(soort, open);
    if (!o.wacht_op_browser(browser, open)) {
        std::fprintf(stderr, "%s kwam niet voor\n", naam);
        return 1;
    }

    // 1. A round against the floor, 200 of each, interleaved.
    KaleLezing kaal(browser.pid, soort);
    if (!kaal.venster || kaal.lees() != open) {
        std::fprintf(stderr, "de kale lezing vindt de pagina niet\n");
        return 1;
    }
    o.ronde();
    std::vector<double> rondes, vloer;
    for (int i = 0; i < 200; ++i) {
        auto t0 = Klok::now();
        o.ronde();
        auto t1 = Klok::now();
        kaal.lees();
        auto t2 = Klok::now();
        rondes.push_back(ms(t1 - t0));
        vloer.push_back(ms(t2 - t1));
    }
    double r = mediaan(rondes), v = mediaan(vloer);
    std::printf("%s: ronde %.3f ms, kale lezing %.3f ms, verhouding %.2f\n", naam, r, v, r / v);

    // 3. CPU of the guard's thread over the period, rounds in the loop's rhythm.
    auto cpu0 = draad_cpu_s();
    auto t0 = Klok::now();
    while (Klok::now() - t0 < std::chrono::seconds(cpu_seconden)) {
        o.ronde();
        std::this_thread::sleep_for(slot::wachter_pauze);
    }
    double cpu = draad_cpu_s() - cpu0, wand = std::chrono::duration<double>(Klok::now() - t0).count();
    std::printf("%s: CPU van de wachter %.3f s over %.0f s = %.2f %% van een kern\n", naam, cpu, wand, 100 * cpu / wand);

    // 2. Locked site to lock page, 20 times; each time a new tab.
    std::vector<double> tijden;
    for (int i = 0; i < 20; ++i) {
        auto dicht = o.site_adres("www.afleiding.test", "/watch?v=" + std::to_string(i));
        auto begin_slot = o.slot->verzoeken().size();
        o.diensten->tabs->open_in_browser(browser.pid, familie(soort), dicht);
        if (!wacht_tot(20s, [&] { return o.adres(browser) == dicht; })) continue;
        auto gezien = Klok::now();
        bool aan = o.rondes_tot(15s, [&] {
            auto v2 = o.slot->verzoeken();
            bool gediend = false;
            for (std::size_t j = begin_slot; j < v2.size(); ++j)
                gediend |= v2[j].first.starts_with("GET /slot?") && v2[j].second == 200;
            return gediend && o.adres(browser).starts_with(o.slot_begin());
        });
        if (aan) tijden.push_back(ms(Klok::now() - gezien));
        o.m.omleiding.reset();
    }
    std::printf("%s: slotsite tot slotpagina, %zu van 20: mediaan %.0f ms, slechtste %.0f ms\n", naam, tijden.size(),
                mediaan(tijden), tijden.empty() ? 0 : *std::ranges::max_element(tijden));
    return 0;
}

// One line of the table in 4.
struct Afschermingsregel {
    std::string browser, bureaublad, belasting;
    std::size_t keer = 0, gezien = 0;
    std::vector<double> tijden;  // ms, of the runs where the site went
    std::size_t verborgen = 0, dicht_over = 0, dubbel = 0, restanten = 0;
};

// `keer` runs on one browser: each opens a locked site in a new tab, waits
// until it shows in front, and starts the guard's loop.
void meet_afscherming(Opstelling& o, const proef::Proces& browser, Browsersoort soort, Afschermingsregel& r,
                      const std::string& voorvoegsel) {
    for (std::size_t i = 0; i < r.keer; ++i) {
        // Back in front, without a lock window, for the next site.
        o.app.gedeeld.zonder_vastleggen([](Toestand& t) { t.schild.reset(); });
        {
            std::lock_guard s(o.opname);
            o.schilden.clear();
        }
        if (o.x && o.x->iconisch(browser.pid)) o.x->activeer(browser.pid);
        auto pad = "/watch?v=" + voorvoegsel + std::to_string(i);
        auto dicht = o.site_adres("www.afleiding.test", pad);
        auto titel = Opstelling::site_titel("www.afleiding.test", pad);
        auto voor = o.kijker().kijk(browser.pid);
        std::size_t slot_voor = voor ? voor->paginas("Zindra", o.slot_begin()) : 0;
        auto verzoeken_voor = o.slot->verzoeken().size();
        o.diensten->tabs->open_in_browser(browser.pid, familie(soort), dicht);
        if (!o.wacht_op_site(browser, dicht, titel, 20s)) continue;
        ++r.gezien;

        LopendeWachter lus(o);
        auto gezien = Klok::now();
        bool verborgen = false;
        bool weg = wacht_tot(15s, [&] {
            verborgen = o.x && o.x->iconisch(browser.pid) && o.schilden_nu() > 0;
            if (verborgen) return true;
            auto v = o.slot->verzoeken();
            for (std::size_t j = verzoeken_voor; j < v.size(); ++j)
                if (v[j].first.starts_with("GET /slot?") && v[j].second == 200) return true;
            return false;
        });
        if (weg) r.tijden.push_back(ms(Klok::now() - gezien));
        r.verborgen += verborgen;
        std::this_thread::sleep_for(3 * slot::wachter_pauze);
        auto a = o.afscherming(browser, dicht, titel);
        if (a.beeld) {
            r.dicht_over += a.dichte_paginas;
            std::size_t verwacht = a.verborgen ? 0 : 1;
            std::size_t nieuw = a.slotpaginas > slot_voor ? a.slotpaginas - slot_voor : 0;
            r.dubbel += nieuw > verwacht ? nieuw - verwacht : 0;
            r.restanten += !a.restanten.empty();
        }
    }
}

// One browser on one desktop, idle and then busy; the rows go to stdout as
// tab-separated lines for the process that prints the table.
int afscherming_een(Browsersoort soort, bool weston, std::size_t keer) {
    Opstelling o(true, true, weston);
    if (weston && o.wayland.empty()) {
        std::fprintf(stderr, "weston kwam niet op\n");
        return 1;
    }
    proef::Browserkeuze keuze;
    keuze.wayland_display = o.wayland;
    auto open = o.site_adres("rustig.test", "/open");
    auto browser = o.bureaublad.start_browser(soort, open, keuze);
    if (!o.wacht_op_site(browser, open, Opstelling::site_titel("rustig.test", "/open"))) {
        std::fprintf(stderr, "%s kwam niet voor\n", naam_van(soort));
        return 1;
    }
    for (bool druk : {false, true}) {
        Afschermingsregel r;
        r.browser = naam_van(soort);
        r.bureaublad = weston ? "Weston" : "X11";
        r.belasting = druk ? "druk" : "rustig";
        r.keer = keer;
        {
            std::optional<proef::Drukte> drukte;
            if (druk) drukte.emplace();
            meet_afscherming(o, browser, soort, r, druk ? "druk-" : "rustig-");
        }
        std::printf("regel\t%s\t%s\t%s\t%zu\t%zu\t%zu\t%zu\t%zu\t%zu\t", r.browser.c_str(), r.bureaublad.c_str(),
                    r.belasting.c_str(), r.keer, r.gezien, r.verborgen, r.dicht_over, r.dubbel, r.restanten);
        for (double t : r.tijden) std::printf("%.0f,", t);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

// Each desktop in a process of its own: the program keeps its session's bus
// connections for the life of the process.
std::vector<Afschermingsregel> afscherming(const std::string& welke, std::size_t keer) {
    std::vector<Afschermingsregel> uit;
    for (const char* browser : {"firefox", "chromium"}) {
        if (welke != "beide" && welke != browser) continue;
        for (const char* scherm : {"x11", "weston"}) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) continue;
            app::basis::Bestandsgreep lezen(fds[0]), schrijven(fds[1]);
            auto kind = proef::start_kind({"/proc/self/exe", "afscherming-een", browser, scherm, std::to_string(keer)},
                                          proef::omgeving_met({}), {{schrijven.fd(), 1}, {2, 2}});
            schrijven.sluit();
            std::string tekst;
            char buf[4096];
            for (ssize_t n; (n = ::read(lezen.fd(), buf, sizeof buf)) > 0;) tekst.append(buf, static_cast<std::size_t>(n));
            std::istringstream regels(tekst);
            for (std::string regel; std::getline(regels, regel);) {
                std::istringstream in(regel);
                std::string soort, tijden;
                Afschermingsregel r;
                std::getline(in, soort, '\t');
                if (soort != "regel") continue;
                std::getline(in, r.browser, '\t');
                std::getline(in, r.bureaublad, '\t');
                std::getline(in, r.belasting, '\t');
                for (auto* veld : {&r.keer, &r.gezien, &r.verborgen, &r.dicht_over, &r.dubbel, &r.restanten}) {
                    std::string w;
                    std::getline(in, w, '\t');
                    *veld = static_cast<std::size_t>(std::stoul(w));
                }
                std::getline(in, tijden);
                std::istringstream t(tijden);
                for (std::string w; std::getline(t, w, ',');)
                    if (!w.empty()) r.tijden.push_back(std::stod(w));
                uit.push_back(std::move(r));
            }
        }
    }
    return uit;
}

void druk_af(const std::vector<Afschermingsregel>& regels) {
    std::printf("%-12s %-7s %-7s %7s %8s %10s %9s %6s %7s %9s\n", "browser", "scherm", "cpu", "gehaald", "mediaan",
                "slechtste", "verborgen", "dicht", "dubbel", "restanten");
    for (const auto& r : regels) {
        auto gehaald = std::to_string(r.tijden.size()) + "/" + std::to_string(r.keer);
        double slechtste = r.tijden.empty() ? 0 : *std::ranges::max_element(r.tijden);
        std::printf("%-12s %-7s %-7s %7s %6.0f ms %7.0f ms %9zu %6zu %7zu %9zu\n", r.browser.c_str(),
                    r.bureaublad.c_str(), r.belasting.c_str(), gehaald.c_str(), mediaan(r.tijden), slechtste,
                    r.verborgen, r.dicht_over, r.dubbel, r.restanten);
    }
    std::printf("gehaald: lock page served or browser hidden within 15 s of the site showing in front "
                "(of the runs; a run whose site never showed counts as missed)\n"
                "dicht: tabs left on the locked site; dubbel: lock pages beyond the one expected; "
                "restanten: runs with typed text left in an address field\n");
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    using zindra::proef::Browsersoort;
    std::string eerste = argc > 1 ? argv[1] : "firefox";
    auto soort_van = [](const std::string& w) { return w == "chromium" ? Browsersoort::Chromium : Browsersoort::FirefoxEsr; };
    if (eerste == "afscherming") {
        std::string welke = argc > 2 ? argv[2] : "beide";
        std::size_t keer = argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : 20;
        zindra::app::test::druk_af(zindra::app::test::afscherming(welke, keer));
        return 0;
    }
    if (eerste == "afscherming-een" && argc > 4)
        return zindra::app::test::afscherming_een(soort_van(argv[2]), std::string(argv[3]) == "weston",
                                                  static_cast<std::size_t>(std::atoi(argv[4])));
    int seconden = argc > 2 ? std::atoi(argv[2]) : 60;
    return zindra::app::test::meet(soort_van(eerste), seconden);
}
