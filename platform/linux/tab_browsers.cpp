#include "platform/linux/tab_browsers.hpp"

#include <algorithm>

#include "platform/browser.hpp"
#include "platform/linux/gio_apps.hpp"
#include "platform/tekst.hpp"

#include <glib.h>

namespace zindra::platform::linuxos {

namespace {

using namespace std::chrono_literals;

constexpr auto poll = 15ms;
// Typing the lock page's short address (some 33 characters) through the bus
// takes 0.3 to 0.8 s on an idle machine (the browser handles each key) and
// about twice that on a loaded one: typing gets two seconds, and the tab
// then has until three seconds to arrive.
constexpr auto typ_budget = 2000ms;
constexpr auto aankomst_budget = 3000ms;
// The road without keys: the browser's own program hands the address to the
// running browser (0.1 to 0.3 s idle, a second or more under load).
constexpr auto zonder_toetsen_budget = 4000ms;
// That program itself starts in seconds on a loaded machine: while it runs
// the address is on its way, and the lock page is waited for beyond the
// budget, up to this (well inside the 20 s after which a guard that beats no
// more counts as hung); once it ended, the running browser gets this long
// more to show the page.
constexpr auto overdracht_plafond = 12000ms;
constexpr auto na_overdracht = 2000ms;
// A locked tab that would not close is tried again this long from the first
// read of its browser after that (the service leaves a browser that did not
// answer alone for a few seconds); a browser hidden in the meantime is read
// again only once it is back in front.
constexpr auto nasluit_duur = 15000ms;
// A read of an idle browser takes 5 to 30 ms; the budgets above stretch when
// the reads take longer than this, up to two and a half times.
constexpr double vlotte_lees_ms = 60;
constexpr double max_traagheid = 2.5;

// "about:blank", "chrome://newtab/", "file:///…": a scheme (a letter, then
// letters, digits, "+", "-" or "."), a colon and more.
bool heeft_schema(std::string_view tekst) {
    auto t = trim_wit(tekst);
    auto dubbele = t.find(':');
    if (dubbele == std::string_view::npos || dubbele == 0 || dubbele + 1 >= t.size()) return false;
    if (!g_ascii_isalpha(t[0])) return false;
    return std::ranges::all_of(t.substr(0, dubbele),
                               [](char c) { return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

std::string huidig_adres(const TabLezing& l) { return schoon_adres(l.adres).value_or(l.adres); }

// A step without an answer in time is a browser (or service) that hangs, not
// one that said no.
std::unexpected<std::string> mislukt(Afloop a, std::string_view geweigerd) {
    return std::unexpected(std::string(a == Afloop::GeenAntwoord ? "de browser antwoordt niet" : geweigerd));
}

}  // namespace

TabLezing TabBrowsers::lees_getimed(const LopendeApp& app) {
    auto begin = tijd_.monotoon();
    auto l = tabs_->lees(app.pid, app.soort);
    double ms = std::chrono::duration<double, std::milli>(tijd_.monotoon() - begin).count();
    lees_ms_ = lees_ms_ == 0 ? ms : 0.7 * lees_ms_ + 0.3 * ms;
    return l;
}

double TabBrowsers::traagheid() const { return std::clamp(lees_ms_ / vlotte_lees_ms, 1.0, max_traagheid); }

std::chrono::nanoseconds TabBrowsers::budget(std::chrono::milliseconds basis) const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double, std::milli>(basis) *
                                                                traagheid());
}

// Arrived: the tab shows the address, or left the old address for another
// web address (a page load reads as empty or about:blank for a moment). On
// its way: at the deadline the old page has gone and the next one still
// loads, which on a loaded machine (the lock page comes by a redirect of its
// short way) can take seconds more.
TabBrowsers::Aankomst TabBrowsers::wacht_op_aankomst(const LopendeApp& app, std::string_view huidig,
                                                     std::string_view adres, std::chrono::nanoseconds einde) {
    bool verlaten = false;  // the last answer showed no longer the old page
    for (;;) {
        auto l = tabs_->lees(app.pid, app.soort);
        if (l.soort == TabLezing::Adres) {
            auto a = huidig_adres(l);
            if (zelfde_adres(a, adres)) return Aankomst::Aangekomen;
            if (is_webadres(a) && !zelfde_adres(a, huidig)) return Aankomst::Aangekomen;
            verlaten = !zelfde_adres(a, huidig);
        } else if (l.soort == TabLezing::Niets) {
            verlaten = true;
        }
        // A browser too busy to answer (Stil) tells nothing either way.
        if (tijd_.monotoon() >= einde) return verlaten ? Aankomst::Onderweg : Aankomst::Niet;
        tijd_.slaap(poll);
    }
}

// Whether the lock page shows anywhere in the browser by `einde`, or later
// while the browser's own program still hands the address over.
bool TabBrowsers::wacht_op_slotpagina(const LopendeApp& app, std::string_view adres, std::chrono::nanoseconds einde) {
    Tabdienst& t = *tabs_;
    auto plafond = tijd_.monotoon() + overdracht_plafond;
    bool gaf_door = false;
    for (;;) {
        if (t.toont_ergens(app.pid, app.soort, adres)) return true;
        auto nu = tijd_.monotoon();
        if (nu >= plafond) {
            if (gaf_door) (void)t.stop_overdracht(app.pid);
            return false;
        }
        if (nu >= einde) {
            if (t.geeft_door(app.pid)) {
                gaf_door = true;
                einde = nu + 250ms;
            } else if (gaf_door) {
                gaf_door = false;
                einde = nu + budget(na_overdracht);
            } else {
                return false;
            }
        }
        tijd_.slaap(poll);
    }
}

// The lock page opens in the running browser, in whichever window the
// browser picks (a private window's address opens in a normal one); once it
// shows anywhere (or the new tab stands beside it), the locked tab is closed
// and must be gone. A window without tabs (a popup a page opened) is closed
// first, while it is still the active one, and the lock page then opens
// beside the page that opened it; where it cannot be closed, the guard hides
// the browser.
std::expected<void, std::string> TabBrowsers::zonder_toetsen(const LopendeApp& app, std::string_view adres) {
    Tabdienst& t = *tabs_;
    auto einde = tijd_.monotoon() + budget(zonder_toetsen_budget);
    if (auto a = t.onthoud_tabblad(app.pid, app.soort); !a) {
        if (a == Afloop::GeenAntwoord) return mislukt(a, "");
        if (auto s = t.sluit_venster_zonder_tabs(app.pid, app.soort); !s)
            return mislukt(s, "het tabblad waar het om ging is niet te vinden");
        if (!t.toont_ergens(app.pid, app.soort, adres))
            if (auto o = t.open_in_browser(app.pid, app.soort, adres); !o)
                return mislukt(o, "de browser liet het adres niet openen");
        // The locked page went with its window; a lock page that loads slower
        // than the budget still comes.
        (void)wacht_op_slotpagina(app, adres, einde);
        return {};
    }
    if (!t.toont_ergens(app.pid, app.soort, adres))
        if (auto a = t.open_in_browser(app.pid, app.soort, adres); !a)
            return mislukt(a, "de browser liet het adres niet openen");
    bool getoond = wacht_op_slotpagina(app, adres, einde);
    // A loaded machine may take longer to load the lock page than the budget:
    // the locked tab still goes when the new tab stands beside it, but the
    // window's only tab stays until the lock page shows somewhere.
    if (t.sluit_onthouden(app.pid, app.soort, getoond ? Tabdienst::EnigeTab::OokSluiten : Tabdienst::EnigeTab::LatenStaan))
        return {};
    // The lock page is in front now (or still loading) and the locked tab
    // behind it, where the guard sees nothing locked any more: the close is
    // tried again from here on the browser's next reads, once the lock page
    // shows.
    {
        std::lock_guard s(achtergebleven_slot_);
        achtergebleven_ = Achtergebleven{app.pid, std::string(adres), std::nullopt};
    }
    if (!getoond) return std::unexpected("de slotpagina kwam niet voor in de browser");
    return std::unexpected("het oude tabblad liet zich niet sluiten");
}

// The guard hides a browser whose lock page did not come or whose locked tab
// would not close: that tab must not be there when the browser is shown
// again. It goes at the browser's next reads, beside the lock page where
// that shows, and otherwise wherever another tab stays in its window (a
// window's only tab is read as the locked page it is, and sent on again).
void TabBrowsers::sluit_achtergebleven(const LopendeApp& app) {
    std::lock_guard s(achtergebleven_slot_);
    if (!achtergebleven_ || achtergebleven_->pid != app.pid) return;
    auto nu = tijd_.monotoon();
    if (!achtergebleven_->tot) achtergebleven_->tot = nu + nasluit_duur;
    if (nu >= *achtergebleven_->tot) {
        achtergebleven_.reset();
        return;
    }
    bool getoond = tabs_->toont_ergens(app.pid, app.soort, achtergebleven_->adres);
    if (tabs_->sluit_onthouden(app.pid, app.soort,
                               getoond ? Tabdienst::EnigeTab::OokSluiten : Tabdienst::EnigeTab::LatenStaan))
        achtergebleven_.reset();
}

AdresUitslag TabBrowsers::lees(const LopendeApp& app) {
    if (app.pid <= 0) return {AdresUitslag::Niets, {}};
    if (app.ingebed) return lees_ingebed(app);
    if (!tabs_) return {AdresUitslag::Onleesbaar, {}};
    // WebKitGTK keeps its pages in a process of their own, out of the tree the
    // browser's window shows.
    if (app.soort == BrowserSoort::Safari) return {AdresUitslag::Onleesbaar, {}};
    if (!vertrouwen_.vertrouwd(Vragen::Niet)) {
        if (werkruimte_.peil(app.pid) != ProcesPeiling::Weg) return {AdresUitslag::GeenToestemming, {}};
        return {AdresUitslag::Niets, {}};
    }
    sluit_achtergebleven(app);
    auto l = lees_getimed(app);
    switch (l.soort) {
        case TabLezing::Adres:
            if (auto adres = schoon_adres(l.adres)) return AdresUitslag::met(std::move(*adres));
            // A page that is no website (about:blank, the browser's own
            // pages, a file): read all the same, and nothing to lock.
            if (heeft_schema(l.adres)) return AdresUitslag::met(std::string(trim_wit(l.adres)));
            return {AdresUitslag::Niets, {}};
        case TabLezing::GeenBoom: return {AdresUitslag::GeenToestemming, {}};
        case TabLezing::Niets:
        case TabLezing::Stil: break;
    }
    return {AdresUitslag::Niets, {}};
}

// A program built on a browser engine that cannot be read is left alone: it
// is taken for a browser only once its window shows one, and then read (or,
// for WebKit, hidden) as the browser it shows.
AdresUitslag TabBrowsers::lees_ingebed(const LopendeApp& app) {
    if (!tabs_ || !vertrouwen_.vertrouwd(Vragen::Niet)) return {AdresUitslag::Niets, {}};
    auto l = lees_getimed(app);
    if (!l.adresbalk) return {AdresUitslag::Niets, {}};
    if (app.soort == BrowserSoort::Safari) return {AdresUitslag::Onleesbaar, {}};
    if (l.soort != TabLezing::Adres) return {AdresUitslag::Niets, {}};
    if (auto adres = schoon_adres(l.adres)) return AdresUitslag::met(std::move(*adres));
    return {AdresUitslag::Niets, {}};
}

std::expected<void, std::string> TabBrowsers::verleg(const LopendeApp& app, std::string_view adres,
                                                     std::string_view kort) {
    if (app.pid <= 0 || !vind_lopende_app(werkruimte_, app)) return std::unexpected("de browser draait niet meer");
    if (!tabs_) return std::unexpected("de toegankelijkheid van deze sessie ontbreekt");
    if (!vertrouwen_.vertrouwd(Vragen::Niet))
        return std::unexpected("geen toestemming om in deze browser mee te kijken");
    Tabdienst& t = *tabs_;
    auto begin = tijd_.monotoon();
    auto voor = lees_getimed(app);
    if (voor.soort == TabLezing::Stil) return std::unexpected("de browser antwoordt niet");
    if (voor.soort != TabLezing::Adres) return std::unexpected("er is geen pagina om te verleggen");
    auto huidig = huidig_adres(voor);
    if (zelfde_adres(huidig, adres)) return {};

    // Every character is a key event through the bus: the short way, where
    // there is one, is typed.
    switch (t.typ_adres(app.pid, app.soort, kort.empty() ? adres : kort, begin + budget(typ_budget))) {
        case Typuitslag::Gezet: break;
        case Typuitslag::Stil: return std::unexpected("de browser antwoordt niet");
        case Typuitslag::GeenToetsen:
        case Typuitslag::Mislukt: return zonder_toetsen(app, adres);
    }
    if (auto a = t.bevestig(app.pid); !a)
        return mislukt(a, "het adres staat in de adresbalk maar liet zich niet bevestigen");
    switch (wacht_op_aankomst(app, huidig, adres, begin + budget(aankomst_budget))) {
        case Aankomst::Aangekomen: return {};
        // The locked page has left the screen and the browser loads what was
        // typed: hiding it now would keep the lock page out of sight. The
        // guard's next rounds judge where the tab lands, and send it again
        // should the locked page come back.
        case Aankomst::Onderweg: return {};
        case Aankomst::Niet: break;
    }
    return std::unexpected("het tabblad is niet binnen de tijd op het nieuwe adres aangekomen");
}

ToestemmingStand TabBrowsers::toestemming(const BekendeBrowser& rij, Vragen vragen) {
    // Safari's family lives only on macOS: nothing of it runs here.
    if (rij.soort == BrowserSoort::Safari) return ToestemmingStand::NietActief;
    return vertrouwen_.vertrouwd(vragen) ? ToestemmingStand::Gegeven : ToestemmingStand::NogNietGevraagd;
}

bool TabBrowsers::moet_herstarten(const BekendeBrowser& rij, bool was_gegeven) {
    // Firefox, like Chromium, looks at the switch when it starts: one that
    // ran before it went on stays off the bus (seen 3 of 3 once its page had
    // loaded; only a Firefox still starting may catch the change).
    if (!tabs_ || rij.soort == BrowserSoort::Safari) return false;
    for (const auto& proces : werkruimte_.met_app_id(rij.id))
        if (!was_gegeven || tabs_->zonder_boom(proces.pid)) return true;
    return false;
}

std::optional<GeinstalleerdeBrowser> TabBrowsers::installatie(const BekendeBrowser& rij) {
    // Its desktop entry's id and Name; the tabs are read through the
    // desktop's accessibility, which serves both engine families.
    auto app = gio::zoek_app(rij.id, gio::standaard_exportmappen());
    if (!app) return std::nullopt;
    GeinstalleerdeBrowser g;
    g.soort = rij.soort;
    g.id = app->id;
    g.naam = app->naam.empty() ? std::string(rij.naam) : app->naam;
    g.ondersteund = rij.soort != BrowserSoort::Safari;
    return g;
}

}  // namespace zindra::platform::linuxos
