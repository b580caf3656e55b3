/*
 * Carries an update from the check to the restart and shows each stage in the shared state.
 * kijk_bij_bronnen records the release it found in Werk, haal_pakket adds the verified package,
 * and werk_bij strings these together, takes the package out again and gives it to
 * start_aflossing. The check and the update exclude each other through one busy flag, which a
 * finished installation keeps claimed.
 */
#include "app/bijwerken/bijwerken.hpp"

#include <algorithm>
#include <exception>

#include "app/toestand/beeld.hpp"
#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/basis/log.hpp"
#include "app/opslag/opslag.hpp"
#include "app/integratie/schil.hpp"
#include "kern/reken.hpp"

namespace zindra::app::bijwerken {

namespace {

constexpr std::string_view tekst_kan_niet = "Bijwerken kan hier niet.";
constexpr std::string_view tekst_bezig = "Zindra is al aan het bijwerken.";
constexpr std::string_view tekst_geen_verbinding = "Geen verbinding. Probeer het zo nog eens.";
constexpr std::string_view tekst_onbetrouwbaar =
    "De nieuwe versie kwam niet goed binnen en is niet geïnstalleerd. Probeer het later nog eens.";
constexpr std::string_view tekst_mislukt = "Bijwerken lukte niet. Probeer het later nog eens.";
constexpr std::string_view tekst_niet_schrijfbaar =
    "Zindra kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op de downloadpagina.";
constexpr std::string_view tekst_nieuwste = "Je hebt de nieuwste versie al.";
constexpr std::string_view reden_ronde = "Bijwerken kan na je ronde";
constexpr std::string_view reden_kluis = "Bijwerken kan als de kluis open is";

constexpr std::chrono::milliseconds kijk_limiet{30'000};
constexpr std::int64_t half_uur_eerder = 19'800'000;  // six hours less half an hour

using Uit = std::expected<void, std::string>;

Uit faal(std::string_view t) { return std::unexpected(std::string(t)); }

// Gives none instead of an empty text, so release notes of nothing but blanks count as no notes.
std::optional<std::string> geknipt(std::string_view t) {
    auto wit = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && wit(t.front())) t.remove_prefix(1);
    while (!t.empty() && wit(t.back())) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// None means that nothing stands in the way; a value of WaaromVast not listed here counts as that
// too. The texts lack a full stop because the callers add their own ending.
std::optional<std::string_view> reden(toestand::WaaromVast vast) {
    if (vast == toestand::WaaromVast::Ronde) return reden_ronde;
    if (vast == toestand::WaaromVast::Kluis) return reden_kluis;
    return std::nullopt;
}

std::int64_t systeem_nu(BijwerkApp& app) { return app.gedeeld.context().tijd().systeem_ms(); }

// Releases the busy flag when the work ends without exiting the process.
struct Loslater {
    Werk& werk;
    // Set once the installation succeeded, so that no new check or update can start while the
    // process is on its way out.
    bool houden = false;
    ~Loslater() {
        if (!houden) werk.laat_los();
    }
};

std::string_view gebruikerstekst(BijwerkFoutSoort s) {
    switch (s) {
        case BijwerkFoutSoort::Verbinding: return tekst_geen_verbinding;
        case BijwerkFoutSoort::Onbetrouwbaar: return tekst_onbetrouwbaar;
        case BijwerkFoutSoort::Overig: break;
    }
    return tekst_mislukt;
}

// Steps 8 and 9: download and verify, with the stand following along.
Uit haal_pakket(BijwerkApp& app, const Uitgave& u) {
    app.gedeeld.verander([](toestand::Toestand& t, kern::Moment) {
        t.bijwerken.stand = toestand::BijwerkStand::Ophalen;
        t.bijwerken.procent = 0;
        t.bijwerken.fout.reset();
    });
    Voortgangsteller teller;
    auto pakket = app.bijwerker->haal(u, [&](std::size_t stuk, std::optional<std::uint64_t> totaal) {
        // Only percentages that the counter lets through cause a commit, not every piece that
        // arrives.
        if (auto p = teller.ontvang(stuk, totaal))
            app.gedeeld.verander([p](toestand::Toestand& t, kern::Moment) { t.bijwerken.procent = *p; });
    });
    if (!pakket) {
        basis::log_waarschuwing(bijwerk_doel, "bijwerken: versie {} ophalen mislukte: {}", u.versie, pakket.error().oorzaak);
        std::string tekst(gebruikerstekst(pakket.error().soort));
        // Beschikbaar stays on show with the error, but the release itself is forgotten: the next
        // werk_bij finds no package and asks the sources again.
        app.werk.zet_gevonden(std::nullopt);
        app.gedeeld.verander([&tekst](toestand::Toestand& t, kern::Moment) {
            t.bijwerken.stand = toestand::BijwerkStand::Beschikbaar;
            t.bijwerken.procent.reset();
            t.bijwerken.fout = tekst;
        });
        return faal(tekst);
    }
    basis::log_info(bijwerk_doel, "bijwerken: versie {} is opgehaald en de handtekening klopt", u.versie);
    // Stored before the stand becomes Klaar, so whoever sees Klaar can also find the package.
    app.werk.zet_opgehaald(Opgehaald{u.versie, std::move(*pakket)});
    app.gedeeld.verander([](toestand::Toestand& t, kern::Moment) {
        t.bijwerken.stand = toestand::BijwerkStand::Klaar;
        t.bijwerken.procent.reset();
    });
    return {};
}

// Takes back the `onderweg` mark that werk_bij set before installing. `stand` must match what Werk
// holds: Klaar when the package was put back, Beschikbaar when it is gone.
void na_mislukte_installatie(BijwerkApp& app, toestand::BijwerkStand stand) {
    app.gedeeld.verander([stand](toestand::Toestand& t, kern::Moment) {
        t.bijwerken.stand = stand;
        t.voorkeuren.onderweg.reset();
        t.bijwerken.fout = std::string(tekst_mislukt);
    });
}

bool hoofd_zichtbaar(BijwerkApp& app) {
    schil::Schil* s = app.schil ? app.schil->schil() : nullptr;
    return s && s->bestaat("hoofd") && s->is_zichtbaar("hoofd");
}

}  // namespace

// ---- Werk ----

std::optional<Uitgave> Werk::gevonden() const {
    std::lock_guard s(gevondenSlot_);
    return gevonden_;
}

void Werk::zet_gevonden(std::optional<Uitgave> u) {
    std::lock_guard s(gevondenSlot_);
    gevonden_ = std::move(u);
}

bool Werk::heeft_opgehaald() const {
    std::lock_guard s(opgehaaldSlot_);
    return opgehaald_.has_value();
}

bool Werk::heeft_opgehaald(std::string_view versie) const {
    std::lock_guard s(opgehaaldSlot_);
    return opgehaald_ && opgehaald_->versie == versie;
}

// Comparing and dropping happen under one lock. With "1.2" kept and "1.3" asked for, the package
// goes and the answer is false, so the new version is downloaded.
bool Werk::houd_opgehaald(std::string_view versie) {
    std::lock_guard s(opgehaaldSlot_);
    if (opgehaald_ && opgehaald_->versie == versie) return true;
    opgehaald_.reset();
    return false;
}

void Werk::zet_opgehaald(std::optional<Opgehaald> o) {
    std::lock_guard s(opgehaaldSlot_);
    opgehaald_ = std::move(o);
}

std::optional<Opgehaald> Werk::neem_opgehaald() {
    std::lock_guard s(opgehaaldSlot_);
    // A plain move would leave the optional engaged around a moved-from package; the exchange
    // really empties it.
    return std::exchange(opgehaald_, std::nullopt);
}

bool Werk::claim() {
    bool vrij = false;
    // The strong form does not fail spuriously, so false means that someone else holds the flag;
    // of two simultaneous callers one wins.
    return loopt_.compare_exchange_strong(vrij, true);
}

// Does not check who holds the flag, so only the caller whose claim succeeded may call it.
void Werk::laat_los() { loopt_.store(false); }

// ---- Aflossing ----

void Aflossing::bewaar(basis::Kind kind) {
    std::lock_guard s(slot_);
    kind_ = std::move(kind);
}

std::optional<pid_t> Aflossing::pid() const {
    std::lock_guard s(slot_);
    if (!kind_) return std::nullopt;
    return kind_->pid();
}

void Aflossing::laat_gaan() {
    // The child is swapped out under the lock but destroyed after it is released, so its
    // destructor never runs with the lock held.
    std::optional<basis::Kind> kind;
    {
        std::lock_guard s(slot_);
        kind.swap(kind_);
    }
}

// ---- BijwerkApp ----

BijwerkApp::BijwerkApp(toestand::Gedeeld g, const toestand::AppEigenschappen& e, std::shared_ptr<Bijwerker> b, std::string br)
    : gedeeld(std::move(g)),
      eig(e),
      bijwerker(std::move(b)),
      bronnen(std::move(br)),
      start_kind([](std::span<const std::string> args) { return app::basis::start_kind(args); }),
      logmap([] { return opslag::data_map(); }) {}

std::shared_ptr<BijwerkApp> maak_bijwerk_app(toestand::Gedeeld gedeeld, const toestand::AppEigenschappen& eig, const BijwerkConfig& c,
                                             basis::Looptijd& looptijd) {
    NetBijwerkerOpties o;
    o.versie = std::string(gedeeld.context().app_versie());
    o.publiekeSleutel = std::string(c.publiekeSleutel);
    o.versieInHandtekening = c.versieInHandtekening;
    if (auto exe = basis::eigen_pad()) {
        // Outside an install the folder stays an empty path.
        o.map = basis::zoek_installatie(*exe).value_or(std::filesystem::path());
        o.exeNaam = exe->filename().string();
    }
    o.platform = std::string(platform_sleutel());
    o.http.gebruikersagent = basis::vul("Zindra/{} ({})", o.versie, platform_sleutel());
    // `gedeeld` is moved away here, so the version had to be read before. `eig` is kept by
    // reference and must outlive the result.
    auto app = std::make_shared<BijwerkApp>(std::move(gedeeld), eig, maak_net_bijwerker(std::move(o)),
                                            std::string(c.bronnen));
    app->looptijd = &looptijd;
    return app;
}

// ---- progress ----

std::optional<std::uint8_t> Voortgangsteller::ontvang(std::uint64_t stuk, std::optional<std::uint64_t> totaal) {
    // Sticks at the maximum instead of wrapping, and counts even while the total is unknown.
    ontvangen_ = ontvangen_ > UINT64_MAX - stuk ? UINT64_MAX : ontvangen_ + stuk;
    if (!totaal || *totaal == 0) return std::nullopt;
    std::uint64_t maal = ontvangen_ > UINT64_MAX / 100 ? UINT64_MAX : ontvangen_ * 100;
    std::uint64_t ongeknipt = maal / *totaal;
    // Capped before narrowing: 300 would turn into 44 in a byte.
    auto procent = static_cast<std::uint8_t>(std::min<std::uint64_t>(ongeknipt, 100));
    // After 10 was shown, 14 is held back and 15 passes.
    unsigned drempel = laatst_ > 250 ? 255u : laatst_ + 5u;
    // Lets the end through when the step is too small: after 97 the threshold is 102, yet 100
    // still shows. Afterwards the threshold is 105, which a capped value cannot reach.
    bool honderd = ongeknipt >= 100 && !honderd_;
    if (procent < drempel && !honderd) return std::nullopt;
    laatst_ = procent;
    if (procent == 100) honderd_ = true;
    return procent;
}

// ---- the check ----

std::expected<void, std::string> kijk_bijwerking(BijwerkApp& app, Aanvrager aanvrager) {
    if (!app.eig.kanBijwerken) return faal(tekst_kan_niet);
    if (!app.werk.claim()) return faal(tekst_bezig);
    // Declared only after the claim succeeded, so a refused call cannot release another's flag; an
    // exception releases it too.
    Loslater los{app.werk};
    return kijk_bij_bronnen(app, aanvrager);
}

// The caller must already hold the busy flag.
std::expected<void, std::string> kijk_bij_bronnen(BijwerkApp& app, Aanvrager aanvrager) {
    bool melden = aanvrager == Aanvrager::Gebruiker;
    Werk& werk = app.werk;
    // Stored before the work, so a check that ends in an exception also waits the full interval
    // instead of returning at the next glance.
    werk.laatst.store(systeem_nu(app));
    // Gives back the stand from before the search. Only Onbekend and Bij turn into Zoekt; a
    // version already on offer stays visible while the check runs.
    toestand::BijwerkStand voor = app.gedeeld.verander([melden](toestand::Toestand& t, kern::Moment) {
        toestand::BijwerkStand s = t.bijwerken.stand;
        if (melden) {
            t.bijwerken.fout.reset();
            if (s == toestand::BijwerkStand::Onbekend || s == toestand::BijwerkStand::Bij) t.bijwerken.stand = toestand::BijwerkStand::Zoekt;
        }
        return s;
    });

    auto lijsten = bijwerk_bronnen(app.bronnen);
    // Starts out as an error, so a text without usable sources takes the same path as a failed
    // check.
    std::expected<std::optional<Uitgave>, BijwerkFout> r =
        std::unexpected(BijwerkFout{BijwerkFoutSoort::Overig, "geen bruikbare bron"});
    if (!lijsten.empty()) r = app.bijwerker->kijk(lijsten, kijk_limiet);

    if (!r) {
        basis::log_info(bijwerk_doel, "bijwerken: kijken of er een nieuwe versie is lukte niet: {}", r.error().oorzaak);
        // Makes it look as if the check began 19'800'000 ms ago; of the 21'600'000 that
        // kijk_is_nodig asks, 1'800'000 remain.
        werk.laatst.store(kern::min_sat(systeem_nu(app), half_uur_eerder));
        app.gedeeld.verander([voor, melden](toestand::Toestand& t, kern::Moment) {
            // Restores only a stand that is still Zoekt, so a change made meanwhile is not
            // overwritten.
            if (t.bijwerken.stand == toestand::BijwerkStand::Zoekt) t.bijwerken.stand = voor;
            if (melden) t.bijwerken.fout = std::string(tekst_geen_verbinding);
        });
        return faal(tekst_geen_verbinding);
    }

    // The check succeeded but holds no release: this is the newest version, and a package kept
    // from an earlier find goes as well.
    if (!*r) {
        werk.zet_gevonden(std::nullopt);
        werk.zet_opgehaald(std::nullopt);
        app.gedeeld.verander([](toestand::Toestand& t, kern::Moment nu) {
            t.bijwerken.gekeken = nu;
            t.bijwerken.versie.reset();
            t.bijwerken.nieuw.reset();
            t.bijwerken.fout.reset();
            t.bijwerken.procent.reset();
            t.bijwerken.stand = toestand::BijwerkStand::Bij;
        });
        return {};
    }

    Uitgave u = std::move(**r);
    // Done before the new release is recorded, so a package of another version never lies beside
    // it.
    bool bewaard = werk.houd_opgehaald(u.versie);
    werk.zet_gevonden(u);
    std::string hier(app.gedeeld.context().app_versie());
    app.gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) {
        // Compares with the version already shown, so repeated checks that find the same release
        // log it once.
        if (t.bijwerken.versie != u.versie)
            basis::log_info(bijwerk_doel, "bijwerken: versie {} staat klaar (hier draait {})", u.versie, hier);
        t.bijwerken.stand = bewaard ? toestand::BijwerkStand::Klaar : toestand::BijwerkStand::Beschikbaar;
        t.bijwerken.versie = u.versie;
        t.bijwerken.nieuw = geknipt(u.notities);
        t.bijwerken.procent.reset();
        t.bijwerken.fout.reset();
        t.bijwerken.gekeken = nu;
    });
    return {};
}

// ---- the update ----

std::expected<void, std::string> werk_bij(BijwerkApp& app) {
    if (!app.eig.kanBijwerken) return faal(tekst_kan_niet);
    if (!app.eig.bundelSchrijfbaar) return faal(tekst_niet_schrijfbaar);
    // Changes nothing; verander is used here to read the work state together with the matching
    // moment.
    auto vast = app.gedeeld.verander([](toestand::Toestand& t, kern::Moment nu) { return toestand::waarom_vast(t.werkstaat, nu); });
    if (auto r = reden(vast)) return faal(std::string(*r) + ".");
    if (!app.werk.claim()) return faal(tekst_bezig);
    Loslater los{app.werk};

    // A waiting package skips the check. This calls the unguarded check, since kijk_bijwerking
    // would be refused by the claim held here.
    if (!app.werk.heeft_opgehaald())
        if (auto r = kijk_bij_bronnen(app, Aanvrager::Gebruiker); !r) return r;
    auto uitgave = app.werk.gevonden();
    // The check succeeded without finding a release.
    if (!uitgave) return faal(tekst_nieuwste);
    if (!app.werk.heeft_opgehaald(uitgave->versie))
        if (auto r = haal_pakket(app, *uitgave); !r) return r;

    // Asked before the commit below, so the shell is not called from inside a state change.
    bool toon = hoofd_zichtbaar(app);
    // A round may have been lit during the download: the package waits.
    auto weer_vast = app.gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) {
        // Looking again and marking the installation happen in one commit, so no round can begin
        // between the two.
        auto v = toestand::waarom_vast(t.werkstaat, nu);
        if (v != toestand::WaaromVast::Niets) return v;
        t.voorkeuren.onderweg = opslag::Onderweg{uitgave->versie, toon};
        t.bijwerken.stand = toestand::BijwerkStand::Installeren;
        t.bijwerken.fout.reset();
        return v;
    });
    // The package stays in Werk, so a later attempt needs no download.
    if (auto r = reden(weer_vast)) return faal(std::string(*r) + ". De nieuwe versie staat klaar.");

    auto pakket = app.werk.neem_opgehaald();
    if (!pakket) {
        app.gedeeld.verander([](toestand::Toestand& t, kern::Moment) {
            t.voorkeuren.onderweg.reset();
            t.bijwerken.stand = toestand::BijwerkStand::Beschikbaar;
            t.bijwerken.fout = std::string(tekst_mislukt);
        });
        return faal(tekst_mislukt);
    }

    basis::log_info(bijwerk_doel, "bijwerken: versie {} wordt geïnstalleerd, daarna herstart Zindra", uitgave->versie);
    Uit r;
    try {
        r = start_aflossing(app, *uitgave, pakket->pakket, toon);
    } catch (const std::exception& e) {
        basis::log_fout(bijwerk_doel, "bijwerken: installeren brak af: {}", e.what());
        // After an exception the package is not put back, so the stand falls to Beschikbaar and
        // the next attempt downloads again.
        na_mislukte_installatie(app, toestand::BijwerkStand::Beschikbaar);
        return faal(tekst_mislukt);
    } catch (...) {
        basis::log_fout(bijwerk_doel, "bijwerken: installeren brak af: {}", "onbekende fout");
        na_mislukte_installatie(app, toestand::BijwerkStand::Beschikbaar);
        return faal(tekst_mislukt);
    }
    if (!r) {
        basis::log_fout(bijwerk_doel, "bijwerken: installeren mislukte: {}", r.error());
        // An error returned in the ordinary way keeps the package: it goes back first, and then
        // the stand says Klaar.
        app.werk.zet_opgehaald(std::move(pakket));
        na_mislukte_installatie(app, toestand::BijwerkStand::Klaar);
        return faal(tekst_mislukt);
    }
    // Installed: the process ends and the handover child starts the new version.
    los.houden = true;
    // Without a shell nothing ends the process here, and the busy flag stays claimed.
    if (schil::Schil* s = app.schil ? app.schil->schil() : nullptr) s->stop(0);
    return {};
}

std::vector<std::string> aflossing_args(const std::filesystem::path& logmap, bool toon) {
    std::vector<std::string> a{"--aflossing", "--logboek=" + logmap.string()};
    if (toon) a.emplace_back("--zichtbaar");
    return a;
}

// The child starts before the installation, so when it cannot start nothing has been replaced yet.
// It then waits for one word: "ga" after success, "stop" after failure.
std::expected<void, std::string> start_aflossing(BijwerkApp& app, const Uitgave&, std::string_view pakket,
                                                 bool toon) {
    auto logmap = app.logmap();
    if (!logmap) return faal("de gegevensmap is onbekend: HOME ontbreekt");
    auto kind = app.start_kind(aflossing_args(*logmap, toon));
    if (!kind) return faal(basis::vul("de aflossing kon niet starten: {}", kind.error()));
    auto r = app.bijwerker->installeer(pakket);
    if (!r) {
        kind->schrijf_en_sluit("stop");
        return faal(r.error());
    }
    // The new version is already installed, so a lost child is only logged and the result is still
    // success.
    if (!kind->schrijf("ga"))
        basis::log_waarschuwing("zindra_lib::waakhond", "de aflossing is weg: Zindra start na het bijwerken niet vanzelf opnieuw");
    // Kept beyond this function, because closing the pipe would tell the child too early that this
    // process has gone.
    app.aflossing.bewaar(std::move(*kind));
    return {};
}

}  // namespace zindra::app::bijwerken
