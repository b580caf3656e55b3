/*
 * Turns the text a page sends into a typed message, carries it out and answers in JSON.
 * verwerk_brugbericht checks the calling window, lets lees_brugbericht sort the text, and then
 * hands a command to the handler or calls the shell itself; brug_antwoord writes the reply on each
 * of these paths. The address helpers and the start script stand apart from that path and work on
 * their arguments alone. No state is kept between calls: the one shared object is the flag that
 * travels with a command's answer function.
 */
#include "app/integratie/brug.hpp"

#include <atomic>
#include <memory>

namespace zindra::schil {

bool is_eigen_venster(std::string_view label) {
    return label == "hoofd" || label == "mini" || label == "schild";
}

bool is_eigen_adres(std::string_view uri) {
    constexpr std::string_view basis = "zindra-ui://app";
    if (!uri.starts_with(basis)) return false;
    auto rest = uri.substr(basis.size());
    // The host must end here: "zindra-ui://app.evil" or "zindra-ui://app:1" are not ours.
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

std::optional<std::string> ui_pad(std::string_view uri) {
    if (!is_eigen_adres(uri)) return std::nullopt;
    auto pad = uri.substr(std::string_view("zindra-ui://app").size());
    pad = pad.substr(0, pad.find_first_of("?#"));
    if (pad.empty() || pad == "/") return std::string("/index.html");
    return std::string(pad);
}

std::string voorbereid_script(std::string_view label, bool ondoorzichtig) {
    std::string s = "window.__ZINDRA__ = { venster: ";
    kern::json_tekst_in(label, s);
    // The field is left out rather than written as false, so a page finds it undefined in the
    // ordinary case.
    if (ondoorzichtig) s += ", ondoorzichtig: true";
    s += " };";
    return s;
}

BrugBericht lees_brugbericht(std::string_view tekst) {
    auto w = kern::json_lees(tekst);
    if (!w || !w->is_object()) return OnbekendBericht{};
    const auto* soort = w->zoek("soort");
    if (!soort || !soort->is_tekst()) return OnbekendBericht{};
    if (soort->als_tekst() == "opdracht") {
        const auto* naam = w->zoek("naam");
        const auto* args = w->zoek("args");
        if (!naam || !naam->is_tekst()) return OnbekendBericht{};
        // Missing or null arguments become an empty object below, so a handler is given an object
        // either way. A list, number or text here makes the whole message unknown.
        if (args && !args->is_object() && !args->is_null()) return OnbekendBericht{};
        return OpdrachtBericht{naam->als_tekst(), args && args->is_object() ? *args : kern::Json::object()};
    }
    if (soort->als_tekst() == "venster") {
        const auto* actie = w->zoek("actie");
        if (!actie || !actie->is_tekst()) return OnbekendBericht{};
        static constexpr std::pair<std::string_view, VensterActie> acties[] = {
            {"toon", VensterActie::Toon},   {"verberg", VensterActie::Verberg},
            {"minimaliseer", VensterActie::Minimaliseer}, {"focus", VensterActie::Focus},
            {"sluit", VensterActie::Sluit}, {"sleep", VensterActie::Sleep},
        };
        // A word outside the table, or one in other capitals, runs out of the loop and ends as an
        // unknown message.
        for (auto [woord, a] : acties)
            if (actie->als_tekst() == woord) return VensterBericht{a};
    }
    return OnbekendBericht{};
}

std::string brug_antwoord(const Antwoord& a) {
    kern::Json uit = kern::Json::object();
    if (a)
        uit.voeg_toe("ok", *a);
    else
        uit.voeg_toe("fout", a.error());
    return kern::json_schrijf(uit);
}

void verwerk_brugbericht(Schil& schil, const Afhandelaars& afh, std::string_view label, std::string_view tekst,
                         std::function<void(std::string)> antwoord, const std::function<void()>& sleep) {
    if (!is_eigen_venster(label)) {
        antwoord(brug_antwoord(std::unexpected(std::string("onbekend venster"))));
        return;
    }
    auto bericht = lees_brugbericht(tekst);
    if (auto* o = std::get_if<OpdrachtBericht>(&bericht)) {
        if (!afh.opdracht) {
            antwoord(brug_antwoord(std::unexpected("Command " + o->naam + " not found")));
            return;
        }
        // The handler may answer late, from another thread, and must answer once;
        // a second answer is dropped rather than resolving a promise twice.
        auto gegeven = std::make_shared<std::atomic<bool>>(false);
        // A late handler may run after the caller's label and text are gone, so the call carries
        // its own strings. Copies of the answer function share one flag through the shared
        // pointer.
        afh.opdracht(Aanroep{std::string(label), std::move(o->naam), std::move(o->args),
                             [antwoord = std::move(antwoord), gegeven](Antwoord a) {
                                 // exchange returns the old value, so of two answers that arrive
                                 // together exactly one sees false and goes through.
                                 if (!gegeven->exchange(true)) antwoord(brug_antwoord(a));
                             }});
        return;
    }
    auto* v = std::get_if<VensterBericht>(&bericht);
    if (!v) {
        antwoord(brug_antwoord(std::unexpected(std::string("onbekend bericht"))));
        return;
    }
    switch (v->actie) {
        case VensterActie::Toon: schil.toon(label); break;
        case VensterActie::Verberg: schil.verberg(label); break;
        case VensterActie::Minimaliseer: schil.minimaliseer(label); break;
        case VensterActie::Focus: schil.focus(label); break;
        case VensterActie::Sluit: schil.sluit(label); break;
        case VensterActie::Sleep:
            if (sleep) sleep();
            break;
    }
    // The shell's window calls return nothing, so this success means that the action was passed
    // on, not that it took effect. A drag without a `sleep` function gets the same answer.
    const Antwoord niets{std::in_place};
    antwoord(brug_antwoord(niets));
}

}  // namespace zindra::schil
