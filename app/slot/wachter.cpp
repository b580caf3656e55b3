#include "app/slot/wachter.hpp"

#include <unistd.h>

#include <ctime>
#include <system_error>

#include "app/integratie/sessiediensten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/hartslag.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/slot/schild.hpp"
#include "app/slot/slotadres.hpp"
#include "app/basis/eigen_platform.hpp"
#include "kern/kalender.hpp"
#include "kern/site_oordeel.hpp"
#include "platform/browser.hpp"
#include "platform/tekst.hpp"

namespace zindra::app::slot {

namespace {

using namespace std::chrono_literals;
using platform::AdresUitslag;
using platform::LopendeApp;

constexpr std::string_view doel = "zindra_lib::wachter";

toestand::SchildDoel::App als_doel(const LopendeApp& a) { return {a.id, a.naam, a.pid, a.soort}; }

LopendeApp als_app(const toestand::SchildDoel::App& a) { return {a.id, a.naam, a.pid, a.soort}; }

enum class Schildsoort { Slot, Vangnet };
Schildsoort schildsoort(bool vangnet) { return vangnet ? Schildsoort::Vangnet : Schildsoort::Slot; }

toestand::SchildDoel schild_voor(std::string doelwit, const LopendeApp& app, kern::Moment nu, Schildsoort soort, toestand::SchildReden reden) {
    return toestand::SchildDoel{std::move(doelwit), als_doel(app), nu, soort == Schildsoort::Vangnet, false, reden};
}

void verberg(Wachter& w, Wachtergeheugen& m, const LopendeApp& app) {
    auto r = platform::verberg_app(w.platform.werkruimte, app);
    // Behind the lock window it would stay on screen: the next rounds ask
    // the desktop's replacement again.
    m.onbeantwoord.reset();
    if (!r && r.error().geen_antwoord) m.onbeantwoord = app;
    if (!r) meld_wachter(w, m, app.naam + " verbergen mislukt: " + r.error().tekst);
}

// A browser taken off the screen for what was read in it stays remembered
// until a reading says its page is allowed.
void verberg_browser(Wachter& w, Wachtergeheugen& m, const LopendeApp& browser) {
    if (m.verborgen.size() >= 16 && !m.verborgen.contains(browser.pid)) m.verborgen.erase(m.verborgen.begin());
    m.verborgen[browser.pid] = browser;
    verberg(w, m, browser);
}

// A hide that got no answer is asked again while the lock window still
// covers that application; once answered (or the window went) it is done.
void verberg_alsnog(Wachter& w, Wachtergeheugen& m, const std::optional<toestand::SchildDoel>& schild) {
    auto app = *m.onbeantwoord;
    bool bedekt = schild && schild->app && schild->app->pid == app.pid && schild->app->id == app.id;
    if (!bedekt) {
        m.onbeantwoord.reset();
        return;
    }
    verberg(w, m, app);
}

// Whether the lock window stays; when it goes, the application it covers
// comes back. A browser it covers that now shows a locked page is sent to the
// lock page from behind it.
struct Schildoordeel {
    enum class Soort { Blijft, Weg, Verleg };
    using enum Soort;
    Soort soort = Blijft;
    Oordeel oordeel{};
};

// Is the lock window's reason still there? A browser hidden because its tabs
// could not be read, or not without permission, comes back only once a fresh
// reading shows an allowed page: while it shows nothing to read it stays
// hidden, and a locked page goes to the lock page.
Schildoordeel schild_oordeel(Wachter& w, const Slotbeeld& b, const toestand::SchildDoel& s) {
    auto zo = [](bool blijft) { return Schildoordeel{blijft ? Schildoordeel::Blijft : Schildoordeel::Weg}; };
    switch (s.reden) {
        case toestand::SchildReden::AppOpSlot: return zo(b.dicht);
        case toestand::SchildReden::PaginaBleef: return zo(s.vangnet ? b.vangnet : (b.dicht && !b.sites.empty()));
        case toestand::SchildReden::GeenToestemming:
        case toestand::SchildReden::Onleesbaar: break;
    }
    if (!b.websites_bewaakt() || !s.app) return zo(false);
    auto browser = als_app(*s.app);
    if (w.platform.werkruimte.peil(browser.pid) == platform::ProcesPeiling::Weg) return zo(false);
    auto u = platform::lees_adres(w.platform, browser);
    if (u.soort != AdresUitslag::Adres) return zo(true);
    Oordeel oordeel = w.beoordeel ? w.beoordeel(u.adres, b) : Oordeel{};
    if (!oordeel.dicht) return zo(false);
    return {Schildoordeel::Verleg, std::move(oordeel)};
}

// The browsers whose tabs may not be read follow the last read; a commit
// only when the map changes.
void houd_toestemming_bij(Wachter& w, const LopendeApp& app, bool geen_toestemming) {
    auto sleutel = platform::klein_unicode(app.id);
    bool aanwezig = w.gedeeld.lees([&](const toestand::Toestand& t) { return t.toestemmingNodig.contains(sleutel); });
    if (aanwezig == geen_toestemming) return;
    w.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
        if (geen_toestemming)
            t.toestemmingNodig[sleutel] = app.naam;
        else
            t.toestemmingNodig.erase(sleutel);
    });
}

// The browser leaves the screen behind the lock window; the next return of
// the site costs one more redirect before the next hiding.
void haal_van_scherm(Wachter& w, Wachtergeheugen& m, const LopendeApp& browser, const Oordeel& oordeel,
                     kern::Moment nu) {
    m.omleiding->aantal = 2;
    verberg_browser(w, m, browser);
    w.toon_schild(schild_voor(oordeel.naam, browser, nu, schildsoort(oordeel.vangnet), toestand::SchildReden::PaginaBleef));
}

void stuur_naar_slotpagina(Wachter& w, Wachtergeheugen& m, const Slotbeeld& b, const LopendeApp& browser,
                           const Oordeel& oordeel, kern::Moment nu) {
    auto lezing = w.platform.tijd.monotoon();
    auto& o = m.omleiding;
    if (o && o->pid == browser.pid) {
        if (lezing - o->tijd < 1500ms) return;
        o->tijd = lezing;
        if (o->aantal >= 3) {
            meld_wachter(w, m, browser.naam + " laat " + oordeel.naam +
                                   " staan terwijl die dicht hoort; de browser gaat van het scherm");
            haal_van_scherm(w, m, browser, oordeel, nu);
            return;
        }
        ++o->aantal;
    } else {
        o = Omleiding{lezing, browser.pid, 1};
    }
    auto adres = w.slotpagina_adres ? w.slotpagina_adres(b, oordeel) : std::string();
    auto kort = w.kort_adres && !adres.empty() ? w.kort_adres(b, adres) : std::string();
    auto r = platform::verleg_tabblad(w.platform, browser, adres, kort);
    o->tijd = w.platform.tijd.monotoon();  // a failed redirect counts as one too
    if (r) return;
    meld_wachter(w, m, browser.naam + " naar de slotpagina sturen mislukt: " + r.error());
    // A road that failed leaves the site on screen: waiting for two more
    // attempts would show it for seconds more, so the browser goes now.
    if (w.platform.werkruimte.peil(browser.pid) != platform::ProcesPeiling::Weg)
        haal_van_scherm(w, m, browser, oordeel, nu);
}

}  // namespace

std::int64_t systeemtijd_ms() {
    auto lees = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    };
    static const std::int64_t begin = lees();
    return lees() - begin;
}

Slotbeeld neem_slotbeeld(const toestand::Toestand& t, kern::Moment nu) {
    Slotbeeld b;
    const auto& staat = t.werkstaat.staat;
    b.dicht = !std::holds_alternative<kern::slotstand::Open>(
        kern::slot_stand_hier(staat, t.voorkeuren.bereik, nu, t.werkstaat.tijdzone));
    b.vangnet = staat.config.vangnet;
    b.sites = t.bureaublad.sites;
    for (const auto& a : basis::eigen_apps(t.bureaublad)) b.appIds.push_back(a.id);
    b.poort = t.slotPoort;
    b.sleutel = t.voorkeuren.slotToken;
    if (t.schild && !t.schild->voorbeeld) b.schild = t.schild;
    b.wijziging = t.wijziging;
    b.sluit_vanzelf = !b.dicht && t.voorkeuren.bereik == kern::Bereik::Altijd;
    return b;
}

void meld_wachter(Wachter& w, Wachtergeheugen& m, const std::string& tekst) {
    auto nu = w.platform.tijd.monotoon();
    std::erase_if(m.gemeld, [&](const auto& e) { return nu - e.second >= 60s; });
    if (m.gemeld.contains(tekst)) return;
    basis::log_waarschuwing(doel, "{}", tekst);
    m.gemeld[tekst] = nu;
}

namespace {

// Where the application being judged stands: in front, or a window of it
// that just appeared without the focus.
enum class Plaats { Vooraan, Verschenen };

// A browser whose tabs are not read goes behind the lock window.
void verberg_ongelezen(Wachter& w, Wachtergeheugen& m, const Slotbeeld& b, const LopendeApp& app, kern::Moment nu,
                       toestand::SchildReden reden) {
    bool alleen_vangnet = !b.dicht || b.sites.empty();
    verberg_browser(w, m, app);
    w.toon_schild(schild_voor(app.naam, app, nu, schildsoort(alleen_vangnet), reden));
}

// What judging an application came to: done, or a browser that showed
// nothing to read yet, or (in a window that just appeared) a page that is no
// website, which a page still loading shows as well.
enum class Uitkomst { Klaar, Niets, GeenSite };

// Judges one application of the round: hides a locked one behind the lock
// window, reads a browser's tab and sends a locked site to the lock page.
Uitkomst beoordeel_app(Wachter& w, Wachtergeheugen& m, const Slotbeeld& b, const LopendeApp& app, kern::Moment nu,
                       Plaats plaats) {
    if (b.apps_bewaakt()) {
        for (const auto& id : b.appIds) {
            if (!app.is(id)) continue;
            verberg(w, m, app);
            w.toon_schild(schild_voor(app.naam, app, nu, Schildsoort::Slot, toestand::SchildReden::AppOpSlot));
            return Uitkomst::Klaar;
        }
    }
    // A lock window left over another application in front goes.
    if (plaats == Plaats::Vooraan && b.schild && nu - b.schild->sinds >= 3001)
        w.haal_app_terug(toestand::BedekteApp::Blijft);
    if (app.soort == platform::BrowserSoort::Geen || !b.websites_bewaakt()) return Uitkomst::Klaar;

    auto uitslag = platform::lees_adres(w.platform, app);
    houd_toestemming_bij(w, app, uitslag.soort == AdresUitslag::GeenToestemming);
    auto klok = w.platform.tijd.monotoon();
    if (uitslag.soort != AdresUitslag::Niets) m.niets_sinds.erase(app.pid);
    switch (uitslag.soort) {
        case AdresUitslag::Niets: {
            if (plaats != Plaats::Vooraan || app.ingebed) return Uitkomst::Niets;
            // Hidden for what it showed, and back without a page to judge: away again.
            if (m.verborgen.contains(app.pid)) {
                verberg_browser(w, m, app);
                return Uitkomst::Klaar;
            }
            // A browser's own build is read here: nothing to read is a page
            // still loading or a browser that hangs.
            if (app.browserbouw) return Uitkomst::Niets;
            if (m.niets_sinds.size() >= 16 && !m.niets_sinds.contains(app.pid)) m.niets_sinds.clear();
            auto sinds = m.niets_sinds.try_emplace(app.pid, klok).first->second;
            if (klok - sinds < onleesbaar_na) return Uitkomst::Niets;
            meld_wachter(w, m, app.naam + " laat niet zien welke pagina vooraan staat; de browser gaat van het scherm");
            verberg_ongelezen(w, m, b, app, nu, toestand::SchildReden::Onleesbaar);
            return Uitkomst::Klaar;
        }
        case AdresUitslag::GeenToestemming:
        case AdresUitslag::Onleesbaar:
            // Said as every other hide is: the lock window names the reason,
            // the log keeps when it came.
            meld_wachter(w, m, app.naam + (uitslag.soort == AdresUitslag::GeenToestemming
                                               ? " mag niet gelezen worden (geen toestemming)"
                                               : " is niet te lezen") +
                                   "; de browser gaat van het scherm");
            verberg_ongelezen(w, m, b, app, nu,
                              uitslag.soort == AdresUitslag::GeenToestemming ? toestand::SchildReden::GeenToestemming
                                                                             : toestand::SchildReden::Onleesbaar);
            return Uitkomst::Klaar;
        case AdresUitslag::Adres: break;
    }
    Oordeel oordeel = w.beoordeel ? w.beoordeel(uitslag.adres, b) : Oordeel{};
    if (!oordeel.dicht) {
        if (m.omleiding && m.omleiding->pid == app.pid) m.omleiding.reset();
        if (plaats == Plaats::Vooraan) m.verborgen.erase(app.pid);
        if (plaats == Plaats::Verschenen && !platform::is_webadres(uitslag.adres)) return Uitkomst::GeenSite;
        return Uitkomst::Klaar;
    }
    stuur_naar_slotpagina(w, m, b, app, oordeel, nu);
    return Uitkomst::Klaar;
}

// A browser the guard hid that shows again (it showed its window once more
// by itself, or the window manager did) without a reading in front that
// allowed its page goes again; the one in front was judged this round.
void houd_verborgen(Wachter& w, Wachtergeheugen& m, std::int32_t voorste) {
    for (auto it = m.verborgen.begin(); it != m.verborgen.end();) {
        const auto& app = it->second;
        if (app.pid == voorste) {
            ++it;
            continue;
        }
        if (w.platform.werkruimte.peil(app.pid) == platform::ProcesPeiling::Weg) {
            it = m.verborgen.erase(it);
            continue;
        }
        if (!w.platform.werkruimte.toont(app.pid).value_or(false)) {
            ++it;
            continue;
        }
        // Who it is may have been judged anew since (its window named its class).
        auto nu = w.platform.werkruimte.met_pid(app.pid);
        auto als = nu ? platform::lopende_app(*nu) : std::nullopt;
        if (!als) {
            it = m.verborgen.erase(it);
            continue;
        }
        it->second = *als;
        verberg(w, m, *als);
        ++it;
    }
}

// Never judged: the login window, and the program's own windows (the lock window among them).
bool buiten_beschouwing(const Wachtergeheugen& m, const LopendeApp& app) {
    return platform::gelijk_ascii(app.id, "com.apple.loginwindow") || app.pid == m.eigen_pid;
}

}  // namespace

std::optional<std::uint64_t> wachter_ronde(Wachter& w, Wachtergeheugen& m) {
    auto nu = toestand::klok_nu(w.gedeeld.context());
    auto b = w.gedeeld.lees([nu](const toestand::Toestand& t) { return neem_slotbeeld(t, nu); });
    if (b.rust_tot_wijziging()) return b.wijziging;

    auto schild = b.schild ? schild_oordeel(w, b, *b.schild) : Schildoordeel{};
    bool schild_weg = schild.soort == Schildoordeel::Weg;
    if (schild_weg) {
        if (b.schild->app) m.verborgen.erase(b.schild->app->pid);
        w.haal_app_terug(toestand::BedekteApp::NaarVoren);
    }
    if (m.onbeantwoord) verberg_alsnog(w, m, schild_weg ? std::nullopt : b.schild);
    if (!b.websites_bewaakt()) {
        m.verborgen.clear();
        m.niets_sinds.clear();
    }
    if (!b.websites_bewaakt() && !b.apps_bewaakt()) return std::nullopt;

    // Windows that opened without the focus: what they show is in sight as
    // much as the front window's.
    if (schild.soort == Schildoordeel::Verleg)
        stuur_naar_slotpagina(w, m, b, als_app(*b.schild->app), schild.oordeel, nu);
    auto klok = w.platform.tijd.monotoon();
    for (const auto& p : w.platform.werkruimte.verschenen()) m.verschenen.try_emplace(p.pid, Wachtergeheugen::Verschenen{klok});
    auto proces = w.platform.werkruimte.voorste();
    auto voor = proces ? platform::lopende_app(*proces) : std::nullopt;
    if (voor && !buiten_beschouwing(m, *voor)) beoordeel_app(w, m, b, *voor, nu, Plaats::Vooraan);
    for (auto it = m.verschenen.begin(); it != m.verschenen.end();) {
        auto& v = it->second;
        auto app = !(voor && it->first == voor->pid)
                       ? platform::lopende_app(w.platform.werkruimte.met_pid(it->first).value_or(platform::Proces{}))
                       : std::nullopt;
        bool klaar = !app || buiten_beschouwing(m, *app);
        if (!klaar && klok - v.sinds < (v.geen_site ? verschenen_leeg_duur : verschenen_duur)) {
            // A page that is no website is no judgement yet: the window's
            // first page may still be on its way.
            auto uitkomst = beoordeel_app(w, m, b, *app, nu, Plaats::Verschenen);
            v.laatst_geen_site = uitkomst == Uitkomst::GeenSite;
            v.geen_site = v.geen_site || v.laatst_geen_site;
            klaar = uitkomst == Uitkomst::Klaar;
        } else if (!klaar && v.laatst_geen_site) {
            // It still shows such a page: a page to read, nothing locked.
            klaar = true;
        } else if (!klaar) {
            // Still nothing to read in a window beside the one in front (a
            // browser that opened without the focus, whose page another
            // window keeps from being read): what it shows stays in sight,
            // so it goes behind the lock window until it is read in front.
            // A program built on a browser engine shows nothing to read
            // unless its window is a browser's, and is left alone.
            klaar = true;
            if (app->soort != platform::BrowserSoort::Geen && !app->ingebed && b.websites_bewaakt()) {
                meld_wachter(w, m, app->naam + " toont in een venster zonder focus niets om te lezen; de browser gaat van het scherm");
                verberg_ongelezen(w, m, b, *app, nu, toestand::SchildReden::Onleesbaar);
            }
        }
        it = klaar ? m.verschenen.erase(it) : std::next(it);
    }
    houd_verborgen(w, m, voor ? voor->pid : 0);
    return std::nullopt;
}

void wachter_rust(platform::Platform& p) {
    auto begin = p.tijd.monotoon();
    switch (p.werkruimte.wacht_op_verandering(wachter_pauze)) {
        case platform::Wekking::Onbekend: p.tijd.slaap(wachter_pauze); return;
        case platform::Wekking::Verstreken: return;
        case platform::Wekking::Verandering: break;
    }
    auto gewacht = p.tijd.monotoon() - begin;
    if (gewacht < wachter_vloer)
        p.tijd.slaap(std::chrono::ceil<std::chrono::milliseconds>(wachter_vloer - gewacht));
}

void wachter_lus(const std::shared_ptr<Wachter>& w, std::uint64_t generatie, std::stop_token st) {
    Wachtergeheugen m;
    m.eigen_pid = static_cast<std::int32_t>(::getpid());
    while (!st.stop_requested()) {
        if (w->generatie.load() != generatie) {
            basis::log_info(doel, "een oudere wachter maakt plaats voor de nieuwe");
            return;
        }
        w->gedeeld.context().hartslag.store(std::max<std::int64_t>(w->hartslag_klok(), 1));
        std::optional<std::uint64_t> stil;
        try {
            stil = wachter_ronde(*w, m);
        } catch (...) {
            basis::meld_paniek(std::current_exception());
            basis::log_fout("zindra_lib::hartslag", "{}: deze slag is afgebroken; de lus loopt door", "wachter");
        }
        // Nothing to watch: no timed rounds, only the heartbeat, until a
        // change of state (a lock that closes, a rule added) wakes it at once.
        if (stil)
            w->gedeeld.wacht_op_wijziging(*stil, st, w->stille_slag);
        else
            wachter_rust(w->platform);
    }
}

bool start_wachter(basis::Taken& taken, const std::shared_ptr<Wachter>& w) {
    auto generatie = w->generatie.fetch_add(1) + 1;
    w->gedeeld.context().hartslag.store(std::max<std::int64_t>(w->hartslag_klok(), 1));
    try {
        return taken.lus("zindra-wachter", [w, generatie](std::stop_token st) { wachter_lus(w, generatie, st); });
    } catch (const std::system_error& e) {
        basis::log_fout(doel, "de wachter kon niet starten: {}", e.what());
        return false;
    }
}

void koppel_slotpagina(Wachter& w) {
    w.beoordeel = [](std::string_view adres, const Slotbeeld& b) {
        auto o = kern::beoordeel_adres(adres, b.poort, b.vangnet, b.dicht, b.sites);
        return Oordeel{o.dicht, o.soort == kern::BlokSoort::Vangnet, std::move(o.naam), std::move(o.terug)};
    };
    // The token comes from the context's cell, the one the server compares
    // against, so a signed address is always one the running server accepts.
    w.slotpagina_adres = [&ctx = w.gedeeld.context()](const Slotbeeld& b, const Oordeel& o) {
        kern::SiteOordeel s{o.dicht, o.vangnet ? kern::BlokSoort::Vangnet : kern::BlokSoort::Slot, o.naam, o.terug};
        return slotpagina_adres(ctx.slotTokenCel.lees(), b.poort, s);
    };
    w.kort_adres = [&ctx = w.gedeeld.context()](const Slotbeeld& b, const std::string& adres) {
        return "http://127.0.0.1:" + std::to_string(b.poort) + std::string(basis::Kortadressen::pad) + ctx.slotKort.bewaar(adres);
    };
}

std::shared_ptr<Wachter> maak_wachter(schil::Schil& s, toestand::Gedeeld& g, platform::Platform& p) {
    auto w = std::make_shared<Wachter>(g, p);
    w->toon_schild = [&s, &g, &p](toestand::SchildDoel d) {
        toon_schild(s, g, std::move(d));
        // The shell's raise reaches no window on Wayland: the window system
        // brings the lock window forward, also when it was already shown.
        if (!p.werkruimte.verhef_eigen()) basis::log_debug(doel, "het slotvenster naar voren halen mislukte");
    };
    w->haal_app_terug = [&s, &g, terug = integratie::terughaler_van(p)](toestand::BedekteApp bedekt) {
        haal_app_terug(s, g, bedekt, terug);
    };
    koppel_slotpagina(*w);
    return w;
}

}  // namespace zindra::app::slot
