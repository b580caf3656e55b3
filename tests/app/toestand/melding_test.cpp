/*
 * Checks which texts reach the user as desktop notifications and what the log says when one does
 * not. toon_melding hands a text to a Meldingen service and logs a refusal, while
 * terugkeer_melding and beperking_melding only decide, from the shared state, whether there is a
 * text to show. Beperkingvolger adds a memory to that decision, so a line already told stays
 * quiet. The table tests build a new environment for each row, so no preference or phase carries
 * over to the next.
 */
#include "tests/steun/log_opname.hpp"
#include "app/toestand/melding.hpp"

#include <gtest/gtest.h>

#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "tests/app/hulp/omgeving.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
namespace kern = zindra::kern;

namespace {

// Refuses each notification with a fixed cause and counts the attempts, so a test can tell a
// refused notification from one that was never offered.
struct WeigerendeMeldingen final : Meldingen {
    int keer = 0;
    bool toon(const std::string&, const std::string&, std::string& oorzaak) override {
        ++keer;
        oorzaak = "geen meldingendienst op de sessiebus";
        return false;
    }
};

}  // namespace

TEST(ToonMelding, AFailureIsLoggedWithItsCauseAndATestCopyShowsNothing) {
    WeigerendeMeldingen m;
    LogOpname log;
    toestand::toon_melding(&m, "Ronde klaar", "Haal je beloning op.");
    toestand::toon_melding(&m, "Ronde klaar", "Haal je beloning op.", true);
    // Without a service the call returns quietly: it adds no log line, which is why three calls
    // leave two lines below.
    toestand::toon_melding(nullptr, "Ronde klaar", "Haal je beloning op.");
    // The test copy logs title and text instead of calling the service, so the count comes from
    // the first call alone.
    EXPECT_EQ(m.keer, 1);
    auto regels = log.regels();
    // Must be an ASSERT: the lines below index into the list, which would be out of range after a
    // mere EXPECT failed.
    ASSERT_EQ(regels.size(), 2u);
    EXPECT_EQ(regels[0].niveau, basis::Niveau::Waarschuwing);
    EXPECT_EQ(regels[0].doel, "zindra_lib::kern");
    EXPECT_EQ(regels[0].bericht, "melding tonen mislukt: geen meldingendienst op de sessiebus");
    EXPECT_EQ(regels[1].niveau, basis::Niveau::Info);
    EXPECT_EQ(regels[1].bericht, "melding (niet getoond, proefexemplaar): Ronde klaar: Haal je beloning op.");
}

TEST(TerugkeerMelding, OnlyWhileARoundBurnsOrTheVaultIsClosedAndTheUserWantsNotifications) {
    struct Geval {
        const char* naam;
        bool ronde, kluis, meldingen;
        std::optional<std::string> tekst;
    };
    const Geval gevallen[] = {
        {"niets", false, false, true, std::nullopt},
        {"ronde", true, false, true, "Stoppen kan na je ronde."},
        {"ronde zonder meldingen", true, false, false, std::nullopt},
        {"kluis", false, true, true, "Stoppen kan als de kluis open is."},
        {"ronde en kluis", true, true, true, "Stoppen kan na je ronde."},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        basis::Looptijd looptijd;
        // Built on looptijd and declared after it, so it is destroyed first, while looptijd still
        // exists.
        zindra::proef::ProefOmgeving proef(looptijd);
        proef.gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) {
            t.voorkeuren.meldingen = g.meldingen;
            if (g.ronde) {
                t.werkstaat.staat.phase = kern::Fase::Burning;
                // The end lies ten minutes ahead of the state's own time, so the round is still
                // burning when the text is asked for.
                t.werkstaat.staat.roundEndsAt = nu + 10 * 60'000;
            }
            if (g.kluis) {
                t.werkstaat.staat.config.slotModus = kern::SlotModus::Schema;
                t.werkstaat.staat.config.uitweg = kern::Uitweg::Kluis;
                // With a schedule and no opening windows at all, the vault is closed at whatever
                // time the test runs. When a round burns as well, the round's text wins, as the
                // last row shows.
                t.werkstaat.staat.config.tijdvakken.clear();
            }
        });
        EXPECT_EQ(terugkeer_melding(proef.gedeeld), g.tekst);
        looptijd.wacht();
    }
}

TEST(BeperkingMelding, TheWindowSystemsLineOnlyWhenThereIsOneAndTheUserWantsNotifications) {
    const std::string lijn = "Log opnieuw in om Zindra apps te laten verbergen: de GNOME-uitbreiding is geïnstalleerd maar nog niet actief.";
    struct Geval {
        const char* naam;
        std::optional<std::string> lijn;
        bool meldingen;
        std::optional<std::string> tekst;
    };
    // An empty line counts as no line, so a window system that reports an empty text causes no
    // blank notification.
    const Geval gevallen[] = {
        {"lijn", lijn, true, lijn},
        {"lijn zonder meldingen", lijn, false, std::nullopt},
        {"geen lijn", std::nullopt, true, std::nullopt},
        {"lege lijn", "", true, std::nullopt},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        basis::Looptijd looptijd;
        zindra::proef::ProefOmgeving proef(looptijd);
        proef.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) { t.voorkeuren.meldingen = g.meldingen; });
        EXPECT_EQ(beperking_melding(proef.gedeeld, g.lijn), g.tekst);
        looptijd.wacht();
    }
}

// A window system's line that comes after start (a compositor that ignores
// the first hide) is told then, and each line only once, however often it
// goes and comes back.
TEST(BeperkingMelding, EachLineThatComesIsToldOnce) {
    basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    proef.gedeeld.verander([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.meldingen = true; });
    Beperkingvolger v;
    const std::string wayland = "In een Wayland-sessie kan Zindra geblokkeerde apps niet verbergen.";
    const std::string uit = "De uitbreiding staat uit.";
    EXPECT_EQ(v.nieuw(proef.gedeeld, std::nullopt), std::nullopt);
    EXPECT_EQ(v.nieuw(proef.gedeeld, wayland), wayland);
    EXPECT_EQ(v.nieuw(proef.gedeeld, wayland), std::nullopt);
    EXPECT_EQ(v.nieuw(proef.gedeeld, std::nullopt), std::nullopt);
    EXPECT_EQ(v.nieuw(proef.gedeeld, uit), uit);
    // The first line returns after another one was told, and still stays quiet. Remembering just
    // the latest line would not be enough: the follower has to keep every line it has told.
    EXPECT_EQ(v.nieuw(proef.gedeeld, wayland), std::nullopt);
    looptijd.wacht();
}
