/*
 * Builds the events that address a browser's tab, sends them and interprets the replies, and
 * remembers by pid what the last answer said about the permission. An address read looks up the
 * dictionary terms, consults that memory to decide whether the user may be asked, sends the
 * question and stores what the outcome proves. The memory is guarded by geheugen.slot:
 * onthoud_antwoord takes the lock itself, while vergeet_antwoorden and tcc_gewijzigd leave that to
 * their caller.
 */
#include "platform/mac/events.hpp"

#include <chrono>
#include <cstring>

#include "platform/tekst.hpp"
#include "platform/mac/woordenboek.hpp"

namespace zindra::platform::mac {

namespace {

constexpr int wachttijd_tikken = 60;  // one second

// The text of a reply's text descriptor.
std::optional<std::string> als_tekst(const Descriptor& d) {
    if (d.type == code("utf8") || d.type == code("TEXT")) return d.data;
    if (d.type != code("utxt") && d.type != code("ut16")) return std::nullopt;
    // Two bytes make one unit, so an odd last byte is dropped: 7 bytes give 3 units. memcpy is
    // used because the bytes need not be aligned for char16_t.
    std::u16string u(d.data.size() / 2, u'\0');
    for (std::size_t i = 0; i < u.size(); ++i) {
        char16_t c;
        std::memcpy(&c, d.data.data() + 2 * i, 2);
        u[i] = c;
    }
    return utf8_uit_utf16(u);
}

bool toestemmingsfout(const EventFout& f) { return f.code == fout_geweigerd || f.code == fout_nooit_gevraagd; }

}  // namespace

std::string beschrijf(const EventFout& f) {
    return std::string(f.soort == EventFout::Onbeantwoord ? "Onbeantwoord(" : "Afgewezen(") + std::to_string(f.code) + ")";
}

std::optional<Objectaanwijzer> maak_objectaanwijzer(Code want, Code form, Selector seld,
                                                    std::optional<Objectaanwijzer> from) {
    Objectaanwijzer a{want, form, seld, {}};
    if (from) a.from.push_back(std::move(*from));
    return a;
}

std::optional<Objectaanwijzer> eigenschap_van(Code eigenschap, std::optional<Objectaanwijzer> from) {
    // A missing container ends the chain here; passed on, it would turn into the null descriptor
    // and the property would be asked of the application itself.
    if (!from) return std::nullopt;
    return maak_objectaanwijzer(code("prop"), code("prop"), static_cast<Selector>(eigenschap), std::move(from));
}

std::optional<AppleEvent> maak_event(std::int32_t pid, Code id, const TabTermen& termen) {
    // Built from the outside in: window 1, then its tab property, then that tab's address
    // property. Index 1 is the first window, as these indexes do not start at 0.
    auto venster = maak_objectaanwijzer(termen.vensterklasse, code("indx"), 1, std::nullopt);
    auto adres = eigenschap_van(termen.adresterm, eigenschap_van(termen.tabbladterm, std::move(venster)));
    if (!adres) return std::nullopt;
    AppleEvent e;
    e.klasse = code("core");
    e.id = id;
    e.pid = pid;
    e.direct = std::move(*adres);
    return e;
}

EventUitkomst stuur_event(Macbureaublad& p, const std::optional<AppleEvent>& e, Vragen vragen) {
    // Code 1 is a local mark for an event that could not be built; nothing is sent.
    if (!e) return std::unexpected(EventFout{EventFout::Onbeantwoord, 1});
    // With asking allowed the mode stays 0x13; otherwise the extra bit makes it 0x20013.
    std::uint32_t modus = stuur_wacht_nooit_vragen | (vragen == Vragen::Mag ? 0u : stuur_zonder_toestemmingsvraag);
    auto a = p.events.stuur(*e, modus, wachttijd_tikken);
    // The order matters: a failed send goes first, then a reply without data counts as success
    // with no value, and only a reply with data is searched for the application's own error.
    if (a.status != 0) return std::unexpected(EventFout{EventFout::Onbeantwoord, a.status});
    if (!a.heeft_data) return std::optional<Descriptor>();
    if (a.fout && *a.fout != 0) return std::unexpected(EventFout{EventFout::Afgewezen, *a.fout});
    return a.direct;
}

std::expected<std::optional<std::string>, EventFout> stuur_leesvraag(Macbureaublad& p, std::int32_t pid,
                                                                     const TabTermen& termen, Vragen vragen) {
    auto e = maak_event(pid, code("getd"), termen);
    if (!e) return std::unexpected(EventFout{EventFout::Onbeantwoord, 1});
    auto antwoord = stuur_event(p, e, vragen);
    if (!antwoord) return std::unexpected(antwoord.error());
    // Success without a value is kept apart from an error, because it still proves that events are
    // allowed. Text of nothing but white space counts as no value; other text is returned
    // untrimmed.
    if (!*antwoord) return std::optional<std::string>();
    auto tekst = als_tekst(**antwoord);
    if (!tekst || trim_wit(*tekst).empty()) return std::optional<std::string>();
    return tekst;
}

// Takes the slot itself, so it must not be called while holding it.
void onthoud_antwoord(Macbureaublad& p, const LopendeApp& app, AntwoordWijziging w) {
    if (w == AntwoordWijziging::Laat) return;
    auto nu = p.tijd.monotoon();
    std::lock_guard slot(p.geheugen.slot);
    if (w == AntwoordWijziging::Vergeet) {
        p.geheugen.antwoorden.erase(app.pid);
        return;
    }
    // The id is stored with the answer because a pid can be reused: a reader accepts the entry
    // only when the id matches too.
    p.geheugen.antwoorden[app.pid] = LaatsteAntwoord{klein_ascii(app.id), nu, w == AntwoordWijziging::Ja};
}

void vergeet_antwoorden(BrowserGeheugen& g, std::string_view id_klein) {
    std::erase_if(g.antwoorden, [&](const auto& e) { return e.second.id == id_klein; });
}

bool tcc_gewijzigd(Macbureaublad& p) {
    auto& g = p.geheugen;
    if (!g.privacy_bekeken) {
        // The first call subscribes and uses up one check, so that the initial state does not pass
        // for a change. If the subscription fails it is not tried again, and this and later calls
        // report no change.
        g.privacy_bekeken = true;
        g.privacy_geabonneerd = p.events.abonneer_privacy();
        if (g.privacy_geabonneerd) (void)p.events.privacy_gewijzigd();  // the initial state
    }
    if (!g.privacy_geabonneerd) return false;
    auto r = p.events.privacy_gewijzigd();
    return r.value_or(false);
}

AdresUitslag lees_adres_per_event(Macbureaublad& p, const LopendeApp& app) {
    auto termen = zoek_codes(p, app.id, app.soort, app.pid);
    if (termen.soort == WoordenboekUitslag::GeenTermen) return {AdresUitslag::Onleesbaar, {}};
    if (termen.soort == WoordenboekUitslag::GeenBundel) return {AdresUitslag::Niets, {}};
    if (app.pid < 0) return {AdresUitslag::Niets, {}};

    Vragen vragen = Vragen::Niet;
    {
        // The lock covers this block alone: the send below may wait a second for the browser, and
        // onthoud_antwoord needs the lock afterwards.
        std::lock_guard slot(p.geheugen.slot);
        // A changed privacy database may have overturned any stored answer, so all of them go
        // before the lookup.
        if (tcc_gewijzigd(p)) p.geheugen.antwoorden.clear();
        auto it = p.geheugen.antwoorden.find(app.pid);
        if (it != p.geheugen.antwoorden.end() && it->second.id == klein_ascii(app.id)) {
            auto verschil = p.tijd.monotoon() - it->second.sinds;
            // Whole seconds, rounded down; a clock that seems to run backwards gives age 0. A
            // "yes" younger than 30 seconds lets this read ask the user, an older one does not. A
            // "no" of 1.9 seconds counts as 1 and ends the read without an event; from 2 seconds
            // on the browser is tried again without asking.
            auto leeftijd = verschil.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(verschil).count();
            if (it->second.toegestaan)
                vragen = leeftijd < 30 ? Vragen::Mag : Vragen::Niet;
            else if (leeftijd < 2)
                return {AdresUitslag::GeenToestemming, {}};
        }
    }

    auto r = stuur_leesvraag(p, app.pid, termen.termen, vragen);
    // A read that was allowed to ask does not renew the "yes", or steady reading would keep that
    // period open forever. With a "yes" at second 0, reads at 10 and 20 leave it alone; the one at
    // 30 goes without asking, and its success starts a new period.
    auto na_antwoord = vragen == Vragen::Mag ? AntwoordWijziging::Laat : AntwoordWijziging::Ja;
    if (r) {
        onthoud_antwoord(p, app, na_antwoord);
        if (*r) return AdresUitslag::met(std::move(**r));
        return {AdresUitslag::Niets, {}};
    }
    const auto& f = r.error();
    // A refusal by the browser counts like a success, since the event arrived; a vanished process
    // clears its entry; a time-out or other failure proves nothing and changes nothing.
    AntwoordWijziging w;
    if (toestemmingsfout(f))
        w = AntwoordWijziging::Nee;
    else if (f.soort == EventFout::Afgewezen)
        w = na_antwoord;
    else if (f.code == fout_geen_proces || f.code == fout_verbinding_weg)
        w = AntwoordWijziging::Vergeet;
    else
        w = AntwoordWijziging::Laat;
    onthoud_antwoord(p, app, w);
    p.log(LogNiveau::Debug, doel_browser, app.id + ": adres lezen gaf " + beschrijf(f));
    if (toestemmingsfout(f)) return {AdresUitslag::GeenToestemming, {}};
    return {AdresUitslag::Niets, {}};
}

}  // namespace zindra::platform::mac
