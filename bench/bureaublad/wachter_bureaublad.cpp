// The guard on a private desktop with real Firefox ESR and Chromium:
//  1. one guard round with a browser in front (after the first read) against
//     the bare accessibility calls that read the same address (the floor);
//  2. the time from a locked site in the front tab to the lock page loaded,
//     median and worst of 20, per browser;
//  3. the guard's CPU over 60 s with a browser in front.
// Usage: bench_wachter_bureaublad [firefox|chromium] [seconds for 3, default 60]
#include <atspi/atspi.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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
        std::this_thread::sleep_for(wachter_pauze);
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

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    using zindra::proef::Browsersoort;
    int seconden = argc > 2 ? std::atoi(argv[2]) : 60;
    std::string welke = argc > 1 ? argv[1] : "firefox";
    return zindra::app::test::meet(welke == "chromium" ? Browsersoort::Chromium : Browsersoort::FirefoxEsr, seconden);
}
