/*
 * Brings an invocation from its name to the function that carries it out, and its answer back to
 * the caller. roep_aan lets verdeel_opdracht look the name up in a table sorted at compile time
 * and start a task; there voer_opdracht_uit checks the arguments, then runs the body. A direct
 * body returns its answer, while a waiting body gets a copy of the reply handle and answers
 * through it. That handle's shared flag lets only the first answer through.
 */
#include "app/opdrachten/opdrachten.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachten_apps.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/vastleggen.hpp"

namespace zindra::app::opdrachten {

using kern::Json;

// ---- the reply handle ----

struct Antwoordgreep::Deel {
    Ontvanger ontvanger;
    // Atomic because copies of the handle may answer from different threads.
    std::atomic<bool> gegeven{false};

    explicit Deel(Ontvanger o) : ontvanger(std::move(o)) {}
    // Runs when the last copy of the handle goes, so no other copy can still be answering.
    ~Deel() {
        if (gegeven.load()) return;
        // A destructor is noexcept by default: an exception leaving it would end the program.
        try {
            ontvanger(std::unexpected(std::string(tekst_niet_uitgevoerd)));
        } catch (...) {
            // Nothing left to tell: the page is gone with the shell.
        }
    }
};

Antwoordgreep::Antwoordgreep(Ontvanger ontvanger) : deel_(std::make_shared<Deel>(std::move(ontvanger))) {}

void Antwoordgreep::geef(Uitslag uitslag) const {
    // exchange sets the flag and reads its old value in one step, so of two simultaneous answers
    // exactly one sees false and goes on. A separate load and store could let both through.
    if (deel_->gegeven.exchange(true)) return;
    deel_->ontvanger(std::move(uitslag));
}

bool Antwoordgreep::gegeven() const { return deel_->gegeven.load(); }

// ---- the table ----

namespace {

using S = ArgSoort;

// The op helpers build direct commands and leave wachtend null; waiting commands are written out
// as Opdracht in the table. Each entry thus sets exactly one of the two function pointers, and
// voer_opdracht_uit chooses by testing wachtend.
constexpr Opdracht op(std::string_view naam, Lichaam l) { return Opdracht{naam, {}, 0, l, nullptr}; }
constexpr Opdracht op(std::string_view naam, ArgVorm a, Lichaam l) { return Opdracht{naam, {a, {}}, 1, l, nullptr}; }
constexpr Opdracht op(std::string_view naam, ArgVorm a, ArgVorm b, Lichaam l) {
    return Opdracht{naam, {a, b}, 2, l, nullptr};
}

using namespace lichaam;

// The keys and kinds must match what each body reads: bodies dereference their readers' results
// without testing them, relying on the check made from this table. A key missing here would reach
// the body unchecked.
constexpr std::array tabel_ongesorteerd{
    // flame
    op("start_ronde", start_ronde),
    op("haal_binnen", haal_binnen),
    op("doof", doof),
    op("leg_terug", leg_terug),
    op("sla_pauze_over", sla_pauze_over),
    op("start_scroll", {"minuten", S::HeelGetal}, start_scroll),
    op("stop_scroll", stop_scroll),
    op("start_sleutel", start_sleutel),
    op("beeld", beeld),
    // lock settings
    op("wijzig_config", {"config", S::Configuratie}, wijzig_config),
    op("vangnet_aan", vangnet_aan),
    op("vangnet_uit_aanvragen", vangnet_uit_aanvragen),
    op("vangnet_uit_annuleren", vangnet_uit_annuleren),
    op("schone_lei", schone_lei),
    op("zet_bereik", {"bereik", S::Bereik}, zet_bereik),
    // preferences, windows, the application
    op("zet_voorkeur", {"naam", S::Tekst}, {"waarde", S::Waarheid}, zet_voorkeur),
    op("zet_autostart", {"aan", S::Waarheid}, zet_autostart),
    op("autostart_staat", autostart_staat),
    op("venster", {"actie", S::Tekst}, venster),
    op("stop_app", stop_app),
    Opdracht{"zoek_bijwerking", {}, 0, nullptr, zoek_bijwerking},
    op("sync_nu", sync_nu),
    Opdracht{"maak_vuur", {}, 0, nullptr, maak_vuur},
    Opdracht{"annuleer_code", {}, 0, nullptr, annuleer_code},
    op("proef", {"actie", S::Tekst}, proef),
    op("log_regel", {"regel", S::Regel}, log_regel),
    // lock lists
    op("app_weg", {"id", S::Tekst}, app_weg),
    op("app_erbij", {"id", S::Tekst}, {"naam", S::Tekst}, app_erbij),
    op("sites_weg", {"sites", S::Teksten}, sites_weg),
    op("sites_erbij", {"invoer", S::Teksten}, sites_erbij),
    op("site_catalogus", site_catalogus),
    // installed applications, browsers, permissions
    Opdracht{"apps_lijst", {}, 0, nullptr, apps_lijst},
    Opdracht{"app_icoon", {ArgVorm{"pad", S::Tekst}, {}}, 1, nullptr, app_icoon},
    Opdracht{"browsers", {}, 0, nullptr, browsers},
    op("toestemming", {"id", S::Tekst}, toestemming),
    Opdracht{"vraag_toestemming", {ArgVorm{"id", S::Tekst}, {}}, 1, nullptr, vraag_toestemming},
    op("open_toestemmingen", {"id", S::Tekst}, open_toestemmingen),
    // the lock window
    op("schild_stand", schild_stand),
    op("schild_actie", {"actie", S::Tekst}, schild_actie),
    op("toon_schild_voorbeeld", toon_schild_voorbeeld),
    // update
    Opdracht{"werk_bij", {}, 0, nullptr, werk_bij},
    // the sync group
    Opdracht{"wis_vuur", {}, 0, nullptr, wis_vuur},
    Opdracht{"verlaat_vuur", {}, 0, nullptr, verlaat_vuur},
    Opdracht{"verwijder_apparaat", {ArgVorm{"apparaat", S::Tekst}}, 1, nullptr, verwijder_apparaat},
    Opdracht{"hernoem_apparaat", {ArgVorm{"naam", S::Tekst}}, 1, nullptr, hernoem_apparaat},
    Opdracht{"keur_code", {ArgVorm{"code", S::Tekst}}, 1, nullptr, keur_code},
    Opdracht{"bekijk_code", {ArgVorm{"code", S::Tekst}}, 1, nullptr, bekijk_code},
    Opdracht{"vraag_code", {}, 0, nullptr, vraag_code},
};
static_assert(tabel_ongesorteerd.size() == 48);

// Grouped by length, so a lookup compares only names of the same length.
constexpr auto tabel = [] {
    auto t = tabel_ongesorteerd;
    // Length comes first, so names of one length form a single run. The order by name within a run
    // puts equal names side by side, which the duplicate check below needs.
    std::ranges::sort(t, [](const Opdracht& a, const Opdracht& b) {
        return a.naam.size() != b.naam.size() ? a.naam.size() < b.naam.size() : a.naam < b.naam;
    });
    return t;
}();

// The length of vangnet_uit_aanvragen, among others. A longer name stops the build until this is
// raised.
constexpr std::size_t langste = 21;
// What the lookup relies on: every name is found by its length, at most
// `langste`, and no name is there twice.
static_assert(std::ranges::all_of(tabel, [](const Opdracht& o) { return o.naam.size() <= langste; }));
static_assert(std::ranges::adjacent_find(tabel, {}, &Opdracht::naam) == tabel.end());

// begin[n] .. begin[n + 1]: the names of length n.
constexpr auto begin_per_lengte = [] {
    // Two more than the longest length, because a lookup for length 21 also reads the entry at 22
    // as its end.
    std::array<std::size_t, langste + 2> b{};
    std::size_t i = 0;
    // i only moves forward, over names shorter than n. The sorted table starts with doof (4),
    // beeld and proef (5), so b[4] is 0, b[5] is 1 and b[6] is 3: length 5 occupies indexes 1 and
    // 2. A length without names gets an equal begin and end.
    for (std::size_t n = 0; n <= langste + 1; ++n) {
        while (i < tabel.size() && tabel[i].naam.size() < n) ++i;
        b[n] = i;
    }
    return b;
}();

}  // namespace

std::span<const Opdracht> opdrachten() { return tabel; }

const Opdracht* zoek_opdracht(std::string_view naam) {
    // Must come before the index below, which has no entries beyond langste + 1. An empty name
    // passes this test but finds an empty range.
    if (naam.size() > langste) return nullptr;
    for (std::size_t i = begin_per_lengte[naam.size()]; i < begin_per_lengte[naam.size() + 1]; ++i)
        if (tabel[i].naam == naam) return &tabel[i];
    return nullptr;
}

// ---- arguments ----

std::optional<std::string> controleer_args(const Opdracht& o, const Json& args) {
    Argumenten a(o.naam, args);
    for (std::size_t i = 0; i < o.aantal_args; ++i) {
        const ArgVorm& v = o.args[i];
        std::optional<std::string> fout;
        // Generic because the readers return different value types; only the error is kept, and
        // the body reads the value again.
        auto neem = [&](const auto& r) {
            if (!r) fout = r.error();
        };
        switch (v.soort) {
            case ArgSoort::Tekst: neem(a.tekst(v.sleutel)); break;
            case ArgSoort::Regel: neem(a.regel(v.sleutel)); break;
            case ArgSoort::Waarheid: neem(a.waarheid(v.sleutel)); break;
            case ArgSoort::HeelGetal: neem(a.heel_getal(v.sleutel)); break;
            case ArgSoort::Teksten: neem(a.teksten(v.sleutel)); break;
            // For Configuratie and Bereik only a missing or duplicate key is refused here. Kind
            // and content are not looked at, so even null passes.
            case ArgSoort::Configuratie: neem(a.waarde(v.sleutel)); break;
            case ArgSoort::Bereik: neem(a.waarde(v.sleutel)); break;
        }
        // Stops at the first fault. Keys the table does not name are not looked at.
        if (fout) return fout;
    }
    return std::nullopt;
}

// ---- dispatching ----

void voer_opdracht_uit(const Opdrachtomgeving& omgeving, const Opdracht& o, Aanroep& aanroep) {
    try {
        if (auto fout = controleer_args(o, aanroep.args)) {
            aanroep.antwoord.geef(std::unexpected(std::move(*fout)));
            return;
        }
        // A view on the invocation, gone when this function returns. A waiting body must copy the
        // values it needs later, as app_icoon does with its path.
        Argumenten args(o.naam, aanroep.args);
        if (o.wachtend) {
            o.wachtend(omgeving, args, aanroep.antwoord);
        } else {
            // Made before the body and asked after it, so that it spans the body's changes.
            // Waiting bodies get no such check here.
            toestand::Bewaarwacht wacht;
            Uitslag u = o.lichaam(omgeving, args);
            // A change that is not on disk is not answered as if it were; it
            // stays in memory and the commits keep trying to save it.
            if (u && wacht.onbewaard()) u = std::unexpected(std::string(toestand::tekst_bewaren_mislukt));
            aanroep.antwoord.geef(std::move(u));
        }
    } catch (const std::exception& e) {
        // The details go to the log and the page gets a fixed sentence. If the body had already
        // answered, this second answer is dropped. Only exceptions on this thread arrive here;
        // work a waiting body hands to the pool must catch its own.
        basis::log_fout("zindra_lib::opdrachten", "opdracht {} mislukt: {}", o.naam, e.what());
        aanroep.antwoord.geef(std::unexpected(std::string(tekst_mislukt)));
    } catch (...) {
        basis::log_fout("zindra_lib::opdrachten", "opdracht {} mislukt", o.naam);
        aanroep.antwoord.geef(std::unexpected(std::string(tekst_mislukt)));
    }
}

bool verdeel_opdracht(const Opdrachtomgeving& omgeving, Aanroep&& aanroep) {
    const Opdracht* o = zoek_opdracht(aanroep.naam);
    if (!o) return false;
    // The invocation is moved only here, after the name was found; roep_aan relies on that when it
    // still reads the name of a declined one. The pointer o stays valid because the table is
    // static. If the task is destroyed without running, the handle inside it gives the refusal.
    omgeving.looptijd.start([&omgeving, o, a = std::move(aanroep)]() mutable { voer_opdracht_uit(omgeving, *o, a); });
    return true;
}

std::string opdracht_onbekend(std::string_view naam) {
    std::string t = "Command ";
    t.append(naam).append(" not found");
    return t;
}

void roep_aan(const Opdrachtomgeving& omgeving, Aanroep aanroep) {
    // A declined invocation is left untouched with us, so it can be answered.
    if (!verdeel_opdracht(omgeving, std::move(aanroep)))
        aanroep.antwoord.geef(std::unexpected(opdracht_onbekend(aanroep.naam)));
}

}  // namespace zindra::app::opdrachten
