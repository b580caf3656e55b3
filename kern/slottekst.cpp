/*
 * Builds the Dutch texts and buttons for a closed or reopened lock from a Staat, a moment and a
 * time zone, and changes none of them. The main path, slot_tekst, tests its cases in a fixed order
 * (safety net, open lock, burning round, schedule, credit) and returns at the first that applies.
 * A closed case starts from one plain closed view and then adds a button where the user has a way
 * out. Durations and moments go through the shared helpers, and the finished view can be written
 * as JSON.
 */
#include "kern/slottekst.hpp"

#include <array>

#include "kern/reken.hpp"
#include "kern/vul.hpp"

namespace zindra::kern {

namespace {

// Length in bytes of the Unicode white-space character at the start of s, or 0.
std::size_t wit_aan_begin(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // Matched as whole encoded characters, so in UTF-8 the result is 2 bytes for the first two
    // entries and 3 for the others.
    static constexpr std::array<std::string_view, 19> breed{
        "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
    for (auto w : breed)
        if (s.starts_with(w)) return w.size();
    return 0;
}

// Finds the start of the last character by stepping back over at most three continuation bytes,
// then reuses the test for the front.
std::size_t wit_aan_eind(std::string_view s) {
    if (s.empty()) return 0;
    // Step back to the start of the last character.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80 && s.size() - i < 4) --i;
    std::size_t n = wit_aan_begin(s.substr(i));
    // The white space must fill the tail exactly. A space followed by a stray continuation byte
    // gives n = 1 against a tail of 2, so nothing is cut.
    return n == s.size() - i ? n : 0;
}

// Both loops end on an empty view, for which the helpers return 0. A blank name becomes "Dit", so
// that the sentences keep a subject: "Dit staat op slot".
std::string toon_naam(std::string_view naam) {
    while (std::size_t n = wit_aan_begin(naam)) naam.remove_prefix(n);
    while (std::size_t n = wit_aan_eind(naam)) naam.remove_suffix(n);
    return naam.empty() ? std::string("Dit") : std::string(naam);
}

std::string klok_tekst(const Tijdzone& tz, Moment m) {
    UurMinuut um = uur_minuut(tz, m);
    return met_nullen(um.uur, 2) + ":" + met_nullen(um.minuut, 2);
}

// The values follow the field order of SlotWeergave. Three of them are strings, so swapping those
// fields there would still compile and mix up the texts.
SlotWeergave dicht(std::string titel, std::string ondertitel) {
    return {std::nullopt, std::move(titel), std::move(ondertitel), "Oké", false};
}

}  // namespace

const char* slotactie_woord(SlotActie a) {
    switch (a) {
        case SlotActie::Ontgrendel: return "ontgrendel";
        case SlotActie::Sleutel: return "sleutel";
        case SlotActie::Verder: return "verder";
        case SlotActie::Ontsteek: return "ontsteek";
        case SlotActie::Toestemming: return "toestemming";
    }
    return "verder";
}

// With strict chips on, an empty knownRoles still allows lighting; the restriction starts with the
// first known role.
bool mag_ontsteken(const Staat& s) { return !s.config.strictChips || s.knownRoles.empty(); }

std::string duur_tekst(std::int64_t seconden, Afronden afronden) {
    // Rounding comes before the split into hours: 3541 seconds rounded up is 60 minutes and reads
    // "1 u", while rounded down it reads "59 min". 3900 seconds gives 65 minutes, so "1 u 05 m".
    std::int64_t minuten = afronden == Afronden::Omhoog ? deel_omhoog(seconden, 60) : deel_omlaag(seconden, 60);
    if (minuten < 60) return vul("{} min", std::max<std::int64_t>(minuten, 1));
    std::int64_t uren = minuten / 60, rest = minuten % 60;
    if (rest == 0) return vul("{} u", uren);
    return vul("{} u {} m", uren, met_nullen(rest, 2));
}

// Compares local calendar dates, not elapsed hours: at 23:50 a moment twenty minutes later already
// reads "morgen 00:10".
std::string moment_tekst(Moment moment, Moment nu, const Tijdzone& tz) {
    std::string klok = klok_tekst(tz, moment);
    Datum dag = lokale_datum(tz, moment);
    Datum vandaag = lokale_datum(tz, nu);
    if (dag == vandaag) return klok;
    if (dag == plus_dagen(vandaag, 1)) return "morgen " + klok;
    // Two letters a day with Sunday first, so index 3 starts at offset 6 and gives "wo". The index
    // must stay within 0 to 6.
    static constexpr std::string_view dagen = "zomadiwodovrza";
    return std::string(dagen.substr(static_cast<std::size_t>(weekdag_index(dag)) * 2, 2)) + " " + klok;
}

std::string tegoed_op_ronde_klaar() {
    return "Je scroll-tegoed is op, maar je ronde is klaar: haal je beloning op in Zindra.";
}

std::string tegoed_op_tekst(std::int64_t focusMinutes, std::int64_t earnMinutes) {
    return vul("Je scroll-tegoed is op. Eén focusronde van {} min levert {} min op. De vlam wacht op je.", focusMinutes,
               earnMinutes);
}

SlotWeergave verder_tekst(std::string_view naam) {
    return {SlotKnop{SlotActie::Verder, "Ga verder"}, "Het slot is open",
            vul("Je kunt verder naar {}.", toon_naam(naam)), "Blijf hier", true};
}

// The order of the cases matters: a safety net block is answered before the lock's own state is
// looked at, and a burning round hides both the key and the credit offers.
SlotWeergave slot_tekst(const Staat& s, std::string_view naam, bool vangnetBlok, Bereik bereik, bool magOntsteken,
                        Moment nu, const Tijdzone& tz) {
    std::string wie = toon_naam(naam);

    if (vangnetBlok) {
        // The block was reported for the safety net, but the net is off in this state, so the user
        // may go on.
        if (!s.config.vangnet) return verder_tekst(naam);
        // The sentence brings its own leading space, so the text ends cleanly when no switch-off
        // moment is set.
        std::string uit = s.vangnetUitVanaf ? vul(" Het gaat uit op {}.", moment_tekst(*s.vangnetUitVanaf, nu, tz)) : "";
        return dicht(vul("{} blijft dicht", wie),
                     vul("Je vangnet houdt 18+ websites afgesloten. Dat heb je zelf zo ingesteld; uitzetten kan alleen "
                         "met 24 uur bedenktijd.{}",
                         uit));
    }

    SlotStand stand = slot_stand_hier(s, bereik, nu, tz);
    if (std::holds_alternative<slotstand::Open>(stand)) return verder_tekst(naam);

    if (ronde_brandt(s, nu)) {
        // Relies on ronde_brandt being true only when roundEndsAt is set. Milliseconds round up to
        // seconds and then to minutes: 90500 ms becomes 91 seconds and shows "2 min".
        std::int64_t over = std::max<std::int64_t>(deel_omhoog(min_sat(*s.roundEndsAt, nu), 1000), 60);
        SlotWeergave w = dicht("De vlam brandt", vul("Nog {} focus. {} wacht wel tot je ronde klaar is.",
                                                     duur_tekst(over, Afronden::Omhoog), wie));
        w.primair = "Terug naar focus";
        return w;
    }

    std::string titel = vul("{} staat op slot", wie);

    if (s.config.slotModus == SlotModus::Schema) {
        // Any closed state without a next opening, whichever alternative it holds, gets the
        // sentence that no opening time is set.
        const auto* gesloten = std::get_if<slotstand::Gesloten>(&stand);
        std::string eerst = gesloten && gesloten->open ? vul("Open om {}.", moment_tekst(*gesloten->open, nu, tz))
                                                       : std::string("Geen openingstijd ingesteld.");
        SleutelBlokkade blok = sleutel_blokkade(s, nu, tz);
        if (std::holds_alternative<blokkade::Kluis>(blok))
            return dicht(titel, vul("{} Kluis: geen sleutel. Dat was de afspraak.", eerst));
        if (const auto* wacht = std::get_if<blokkade::Wachten>(&blok))
            return dicht(titel, vul("{} Volgende sleutel vanaf {}.", eerst, moment_tekst(wacht->tot, nu, tz)));
        // The number of sums depends on the keys counted for today. Blockades other than Kluis and
        // Wachten also reach this offer.
        std::int64_t sommen = sommen_voor_sleutel(dag_som_op(s.stats, nu, tz).sleutels);
        SlotWeergave w = dicht(titel, vul("{} Eerder erbij? Los {} sommen op voor een sleutel.", eerst, sommen));
        w.actie = SlotKnop{SlotActie::Sleutel, vul("Haal een sleutel · {} sommen", sommen)};
        return w;
    }

    bool wacht_op_haard = s.phase == Fase::AwaitingHearth;
    // Less than a whole minute counts as no credit, because duur_tekst would show it as "1 min".
    if (s.tegoedSeconds >= 60) {
        SlotWeergave w = dicht(titel, vul("{}Je hebt {} scroll-tegoed. Verzilver het hier, of laat het staan.",
                                          wacht_op_haard ? "Je ronde is klaar; er wacht nog een beloning op je. " : "",
                                          duur_tekst(s.tegoedSeconds, Afronden::Omlaag)));
        // One press offers at most 300 seconds: with 720 seconds of credit the sentence says "12
        // min" and the button "5 min". Rounding down keeps the label from promising more than
        // there is.
        w.actie =
            SlotKnop{SlotActie::Ontgrendel,
                     vul("Ontgrendel {}", duur_tekst(std::min<std::int64_t>(s.tegoedSeconds, 300), Afronden::Omlaag))};
        return w;
    }
    SlotWeergave w = dicht(titel, wacht_op_haard ? tegoed_op_ronde_klaar()
                                                 : tegoed_op_tekst(s.config.focusMinutes, s.config.earnMinutes));
    // Lighting is offered only in the two resting phases, so a finished round that still waits for
    // its reward gets no button here.
    if (magOntsteken && (s.phase == Fase::AtHearth || s.phase == Fase::Carried))
        w.actie = SlotKnop{SlotActie::Ontsteek, vul("Ontsteek de vlam · {} min", s.config.focusMinutes)};
    return w;
}

Json slotweergave_json(const SlotWeergave& w) {
    Json o = Json::object();
    o.voeg_toe("titel", w.titel);
    o.voeg_toe("ondertitel", w.ondertitel);
    o.voeg_toe("primair", w.primair);
    if (w.actie) {
        Json actie = Json::object();
        actie.voeg_toe("soort", slotactie_woord(w.actie->soort));
        actie.voeg_toe("label", w.actie->label);
        o.voeg_toe("actie", std::move(actie));
    } else {
        // The key is written as null when there is no button, so the object has the same keys
        // either way.
        o.voeg_toe("actie", nullptr);
    }
    o.voeg_toe("open", w.open);
    return o;
}

void slotweergave_naar_json(Json& object, const SlotWeergave& w) { object.voeg_toe("tekst", slotweergave_json(w)); }

}  // namespace zindra::kern
