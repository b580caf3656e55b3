// The lock window's commands: what it shows, the button the user pressed, and
// a preview of a locked application for the settings.
#include "app/toestand/beeld.hpp"
#include "app/toestand/beeld_cijfers.hpp"
#include "app/integratie/diensten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/slot/schild.hpp"
#include "app/integratie/vensters.hpp"
#include "kern/adres.hpp"
#include "kern/slottekst.hpp"

namespace zindra::app::opdrachten::lichaam {

using kern::Json;
using kern::Moment;
using kern::SlotWeergave;

namespace {

// Only a label for the shield: the preview consults no lock list, so it also works when nothing is
// on the lock.
constexpr std::string_view voorbeeld_doelwit = "Instagram";

// Each pattern passed here holds exactly one {}; a text with two gaps calls basis::vul itself, as
// schild_tekst does.
std::string met_naam(std::string_view patroon, std::string_view naam) { return basis::vul(patroon, naam); }

// The browser shields: the program may not, or cannot, read the browser.
SlotWeergave browser_tekst(const toestand::SchildDoel& d) {
    // A name of only spaces counts as no name. The title then opens with "Deze browser", while the
    // sentences below, where the name stands in the middle, use the lower-case form.
    std::string_view kaal = kern::knip_witruimte(d.doelwit);
    std::string_view Naam = kaal.empty() ? "Deze browser" : kaal;
    std::string_view naam = kaal.empty() ? "deze browser" : kaal;
    SlotWeergave w;
    w.titel = met_naam("{} staat op slot", Naam);
    w.primair = "Oké";
    // Closed whatever the round or the credit says, so "verder" in schild_actie does not bring
    // such a browser to the front.
    w.open = false;
    // Only missing permission gets a button, since the user can do something about it. A browser
    // that cannot be read leaves nothing to grant, so that text only explains why the whole
    // browser is shut.
    if (d.reden == toestand::SchildReden::GeenToestemming) {
        w.ondertitel = d.vangnet
                           ? met_naam("Zindra mag nog niet meekijken in {} en kan je vangnet er dus niet bewaken. "
                                      "Daarom is nu de hele browser dicht. Geef toestemming, dan gaan alleen 18+ "
                                      "websites dicht.",
                                      naam)
                           : met_naam("Zindra mag nog niet meekijken in {} en kan er dus geen websites in op slot "
                                      "zetten. Daarom is nu de hele browser dicht. Geef toestemming, dan gaan alleen "
                                      "je gekozen websites dicht.",
                                      naam);
        w.actie = kern::SlotKnop{kern::SlotActie::Toestemming, "Geef toestemming"};
    } else {
        w.ondertitel = d.vangnet ? met_naam("Zindra kan in {} geen websites lezen. Zolang je vangnet aan staat, blijft "
                                            "deze browser daarom in zijn geheel dicht.",
                                            naam)
                                 : met_naam("Zindra kan in {} geen websites lezen. Zolang je websites op slot staan, "
                                            "blijft deze browser daarom in zijn geheel dicht.",
                                            naam);
    }
    return w;
}

// Used twice: schild_stand shows this view, and schild_actie asks it again whether the lock is
// open. Keep both on this one method, or the window could promise something the button then
// refuses.
SlotWeergave schild_tekst(const toestand::Toestand& t, const toestand::SchildDoel& d, Moment nu) {
    const kern::Werkstaat& ws = t.werkstaat;
    SlotWeergave w;
    // These two reasons skip slot_tekst altogether, so credit or a finished round does not open a
    // browser the program cannot look into.
    if (d.reden == toestand::SchildReden::GeenToestemming || d.reden == toestand::SchildReden::Onleesbaar) {
        w = browser_tekst(d);
    } else {
        w = kern::slot_tekst(ws.staat, d.doelwit, d.vangnet, t.voorkeuren.bereik, kern::mag_ontsteken(ws.staat), nu,
                             ws.tijdzone);
        // The extra sentence explains why the browser left the screen, so it is added only while
        // the lock is closed. It follows the normal subtitle instead of replacing it, and a target
        // without an application, or with a blank name, is called "Je browser".
        if (d.reden == toestand::SchildReden::PaginaBleef && !w.open) {
            std::string_view browser = d.app ? kern::knip_witruimte(d.app->naam) : std::string_view();
            if (browser.empty()) browser = "Je browser";
            w.ondertitel = basis::vul("{} {} liet de slotpagina niet zien en is daarom van het scherm.", w.ondertitel, browser);
        }
    }
    // A preview always shows a closed lock.
    if (d.voorbeeld && w.open) {
        // Starts from a fresh view instead of editing the open one, so no button or text of an
        // open lock stays behind in the preview.
        w = SlotWeergave{};
        w.titel = met_naam("{} staat op slot", d.doelwit);
        w.ondertitel = "Zo ziet het eruit als je iets opent dat op slot staat.";
        w.primair = "Oké";
    }
    return w;
}

// A missing moment becomes an explicit null, so rondeStart and rondeEinde are present in the
// answer even without a round.
Json moment_of_null(const kern::OptMoment& m) { return m ? Json(*m) : Json(); }

}  // namespace

// Answers null when no shield is up. Otherwise the texts, the round's times and the flame's size
// come from one read of the state, so they belong together.
Uitslag schild_stand(const Opdrachtomgeving& o, const Argumenten&) {
    const toestand::Gedeeld& g = o.gedeeld;
    // What this session cannot enforce: the lock window is where the user
    // looks when a locked application stays in sight (read without the lock).
    std::optional<std::string> beperking;
    if (o.eigenschappen.beperking) beperking = o.eigenschappen.beperking();
    return g.lees([&g, &beperking](const toestand::Toestand& t) -> Uitslag {
        if (!t.schild) return Uitslag(std::in_place);  // null
        const toestand::SchildDoel& d = *t.schild;
        Moment nu = toestand::klok_nu(g.context());
        const kern::Staat& s = t.werkstaat.staat;
        // The phase alone is not enough: a round past its end may still stand as Burning until the
        // state is next worked out. With an end of 5000, a nu of 4999 burns and a nu of 5000 no
        // longer does.
        bool brandt = s.phase == kern::Fase::Burning && s.roundEndsAt && *s.roundEndsAt > nu;
        Json uit = Json::object();
        uit.voeg_toe("doelwit", d.doelwit);
        uit.voeg_toe("soort", d.vangnet ? "vangnet" : "slot");
        kern::slotweergave_naar_json(uit, schild_tekst(t, d, nu));
        uit.voeg_toe("voorbeeld", d.voorbeeld);
        uit.voeg_toe("brandt", brandt);
        uit.voeg_toe("rondeStart", moment_of_null(s.roundStartedAt));
        uit.voeg_toe("rondeEinde", moment_of_null(s.roundEndsAt));
        uit.voeg_toe("vlamSchaal", toestand::vlam_schaal(s.streak));
        uit.voeg_toe("klokVerschil", g.context().klokVerschil.load());
        uit.voeg_toe("beperking", beperking ? Json(*beperking) : Json());
        return uit;
    });
}

// Carries out the button pressed on the shield. Without a shell there is no window to act on, and
// the command answers as if it were done.
Uitslag schild_actie(const Opdrachtomgeving& o, const Argumenten& args) {
    std::string actie = *args.tekst("actie");
    schil::Schil* s = o.diensten && o.diensten->schil ? o.diensten->schil->schil() : nullptr;
    if (!s) return niets();
    const toestand::AppTerughaler& terug = o.diensten->terughaler;
    toestand::Gedeeld& g = o.gedeeld;
    // Read in a separate step, because haal_app_terug is handed g itself and so runs after this
    // read has ended. In a preview every button only closes the shield: none lights a round,
    // spends credit or opens the settings.
    bool voorbeeld = g.lees([](const toestand::Toestand& t) { return t.schild && t.schild->voorbeeld; });
    if (voorbeeld) {
        slot::haal_app_terug(*s, g, toestand::BedekteApp::Blijft, terug);
        return niets();
    }
    if (actie == "verder") {
        // Only an open lock gives the covered application back.
        bool open = g.lees([&g](const toestand::Toestand& t) {
            // Worked out at the moment of the press, not taken from what the window last showed,
            // since credit can run out in between. Without a shield nothing is held back, so that
            // counts as open.
            return !t.schild || schild_tekst(t, *t.schild, toestand::klok_nu(g.context())).open;
        });
        slot::haal_app_terug(*s, g, open ? toestand::BedekteApp::NaarVoren : toestand::BedekteApp::Blijft, terug);
    } else if (actie == "sleutel") {
        slot::haal_app_terug(*s, g, toestand::BedekteApp::Blijft, terug);
        integratie::open_hoofdvenster_op(*s, "vlam", "sleutel");
    } else if (actie == "ontsteek") {
        ontsteek_nu(g);
        slot::haal_app_terug(*s, g, toestand::BedekteApp::Blijft, terug);
    } else if (actie == "ontgrendel") {
        // The covered application comes forward only when the credit was really spent. On a
        // refusal the shield stays where it is and is notified instead.
        if (verzilver_plak_nu(g))
            slot::haal_app_terug(*s, g, toestand::BedekteApp::NaarVoren, terug);
        else
            integratie::meld_schild(*s);
    } else if (actie == "toestemming") {
        slot::haal_app_terug(*s, g, toestand::BedekteApp::Blijft, terug);
        integratie::open_hoofdvenster_op(*s, "slot", "browsers");
    } else {
        // An action not named above also ends here: the shield closes and the application stays
        // covered, so an unknown word never opens the lock.
        slot::haal_app_terug(*s, g, toestand::BedekteApp::Blijft, terug);
    }
    return niets();
}

Uitslag toon_schild_voorbeeld(const Opdrachtomgeving& o, const Argumenten&) {
    schil::Schil* s = o.diensten && o.diensten->schil ? o.diensten->schil->schil() : nullptr;
    if (!s) return niets();
    toestand::SchildDoel d;
    d.doelwit = std::string(voorbeeld_doelwit);
    d.sinds = toestand::klok_nu(o.gedeeld.context());
    // This flag does two things: schild_tekst shows a closed lock even when the real one is open,
    // and schild_actie lets the buttons do nothing but close.
    d.voorbeeld = true;
    // An ordinary application lock, so the text comes from slot_tekst and not from the browser
    // texts.
    d.reden = toestand::SchildReden::AppOpSlot;
    slot::toon_schild(*s, o.gedeeld, std::move(d));
    return niets();
}

}  // namespace zindra::app::opdrachten::lichaam
