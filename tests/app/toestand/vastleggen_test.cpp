/*
 * Tests the commit that follows each change of the shared state and each beat of the clock: it
 * saves the data and its backup, sends view changes to the windows, updates the menu bar, hands
 * out queued effects, and wakes the sync and start at login. The fixture replaces the outside
 * world by fakes that record what reaches them. zet changes the state, tik lets the clock's pass
 * run, and vergeet_uitvoer clears the records, so a test first settles, then forgets, then acts.
 * Several tests compare the kept results with a view and a file text built afresh from the same
 * state.
 */
#include "tests/steun/log_opname.hpp"
#include "app/toestand/vastleggen.hpp"

#include <gtest/gtest.h>

#include <latch>

#include "app/basis/log.hpp"
#include "tests/app/app_opstelling.hpp"
#include "kern/secties.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::app::test;
using namespace zindra::kern;

namespace {

// Each test gets its own state, fake clock and recorders from AppOpstelling. It starts unlinked,
// so tests about the sync call koppel first and then alles_afgesproken.
struct Commit : ::testing::Test, AppOpstelling {
    void koppel() {
        zet([](toestand::Toestand& t, Moment) { t.boek.koppeling = Koppeling{"vuur", "apparaat", "geheim-token"}; });
    }
    // Records every section as agreed, so only real changes wake the sync.
    void alles_afgesproken() {
        zet([](toestand::Toestand& t, Moment nu) {
            // sectie_json may give nothing for a section, which then gets no agreed copy. The rest
            // are stored as they read at this moment, so any later change to one of them differs
            // from its copy and wakes the sync.
            for (const char* s : {"sessie", "scroll", "config", "sleutel", "vangnet", "bureaublad"})
                if (auto w = sectie_json(s, t.werkstaat.staat, t.bureaublad, nu)) t.boek.basis[s] = Basis{1, *w};
        });
    }
};

}  // namespace

TEST_F(Commit, NothingChangedNothingLeaves) {
    tik();
    EXPECT_EQ(vensters.namen(), std::vector<std::string>{"beeld"});
    EXPECT_EQ(diensten.geschreven, 2);  // the data file and its backup
    EXPECT_EQ(menubalk.toegepast.size(), 1u);

    // The first pass has to send and save everything once. Forgetting it here makes the checks
    // below cover the two idle beats alone, one of them with the clock moved a second.
    vergeet_uitvoer();
    tik();
    tijd.loop(1000);
    tik();
    EXPECT_TRUE(vensters.events.empty());
    EXPECT_EQ(diensten.geschreven, 0);
    EXPECT_TRUE(menubalk.toegepast.empty());
    EXPECT_EQ(sync.keer, 0);
    EXPECT_EQ(meestarten.keer, 0);
}

// With the state unchanged the menu bar still moves with the clock: every
// second of a countdown, when the local date turns, and when a pause ends.
TEST_F(Commit, TheMenuBarMovesWithTheClockAlone) {
    auto status = [&] { return menubalk.toegepast.back().status; };
    // Noon plus 21 hours is 09:00 the next day, hence the word for tomorrow in the text.
    zet([](toestand::Toestand& t, Moment nu) { t.werkstaat.staat.pauseEndsAt = nu + 21 * 3'600'000; });
    EXPECT_EQ(status(), "Pauze tot morgen 09:00");
    // One second before midnight the text still holds and nothing is applied. The next second
    // turns the date, and the same end time loses its word for tomorrow.
    tijd.loop(12 * 3'600'000 - 1000);
    vergeet_uitvoer();
    tik();
    EXPECT_TRUE(menubalk.toegepast.empty());
    tijd.loop(1000);
    tik();
    ASSERT_EQ(menubalk.toegepast.size(), 1u);
    EXPECT_EQ(status(), "Pauze tot 09:00");
    // Twelve hours to midnight and nine more reach the end of the pause exactly, and the status
    // falls back to waiting.
    tijd.loop(9 * 3'600'000);
    tik();
    EXPECT_EQ(status(), "De vlam wacht op jou");

    zet([](toestand::Toestand& t, Moment nu) {
        auto& s = t.werkstaat.staat;
        s.phase = Fase::Burning;
        s.roundStartedAt = nu;
        s.roundEndsAt = nu + 61'000;
    });
    EXPECT_EQ(menubalk.toegepast.back().titel, "1:01");
    for (const char* titel : {"1:00", "0:59"}) {
        tijd.loop(1000);
        tik();
        EXPECT_EQ(menubalk.toegepast.back().titel, titel);
    }
}

TEST_F(Commit, EffectsLeaveInQueueOrder) {
    tik();
    vergeet_uitvoer();
    zet([](toestand::Toestand& t, Moment) {
        auto& g = t.werkstaat.gevolgen;
        // Two celebrations with different counts stand on either side of a notification, so a swap
        // in the order would show. The notification goes to its own service, which leaves three
        // events for the windows.
        g.push_back(Feest{1, 4, 10, false, false});
        g.push_back(Melding{"Ronde klaar 🔥", "Haal je beloning op in Zindra.", MeldingSoort::Ronde});
        g.push_back(Feest{2, 4, 10, false, false});
        g.push_back(Bericht{"Hallo", BerichtStijl::Waarschuwing});
    });
    ASSERT_EQ(vensters.events.size(), 3u);  // nothing in the view model changed
    EXPECT_EQ(vensters.events[0].second,
              R"({"rondesVandaag":1,"doel":4,"verdiendeMinuten":10,"doelGehaald":false,"langePauze":false})");
    EXPECT_EQ(vensters.events[1].second,
              R"({"rondesVandaag":2,"doel":4,"verdiendeMinuten":10,"doelGehaald":false,"langePauze":false})");
    EXPECT_EQ(vensters.events[2], (std::pair<std::string, std::string>{"bericht", R"({"tekst":"Hallo","stijl":"waarschuwing"})"}));
    EXPECT_EQ(meldingen.getoond.size(), 1u);

    // With notifications off a notification is dropped without a trace.
    zet([](toestand::Toestand& t, Moment) {
        // The preference goes off in the same change that queues the notification, so the commit
        // must go by the state after the change, not before it.
        t.voorkeuren.meldingen = false;
        t.werkstaat.gevolgen.push_back(Melding{"x", "y", MeldingSoort::Pauze});
    });
    EXPECT_EQ(meldingen.getoond.size(), 1u);
}

TEST_F(Commit, FactsAreQueuedOnlyWhileLinked) {
    Feit f{"r:1", "2026-12-14", {1, 0, 25, 10, 0, 0}, 600, 1};
    // Without a link the fact is not queued, and it must not linger either: after linking, the
    // queue holds one entry, the one added then.
    zet([&](toestand::Toestand& t, Moment) { t.werkstaat.feiten.push_back(f); });
    EXPECT_TRUE(toestand().boek.wachtrij.empty());
    EXPECT_EQ(sync.keer, 0);

    koppel();
    alles_afgesproken();
    // Linking and recording the agreed sections are changes too and may have woken the sync
    // already, so the count restarts before the change under test.
    sync.keer = 0;
    zet([&](toestand::Toestand& t, Moment) { t.werkstaat.feiten.push_back(f); });
    EXPECT_EQ(toestand().boek.wachtrij, std::vector<Feit>{f});
    // The commit moves facts from the working state to the queue; left behind, they would be
    // queued again by the next commit.
    EXPECT_TRUE(toestand().werkstaat.feiten.empty());
    EXPECT_EQ(sync.keer, 1);
}

TEST_F(Commit, ACleanSlateWipesTheGroupOnlyWhileLinked) {
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.gevolgen.push_back(SchoneLei{}); });
    EXPECT_FALSE(toestand().boek.wisGepland);

    koppel();
    alles_afgesproken();
    zet([](toestand::Toestand& t, Moment) {
        // Fills the queue and the server's figures first, so that the checks below prove they were
        // emptied rather than empty all along.
        t.boek.wachtrij.push_back(Feit{"r:1", std::nullopt, {}, 0, 1});
        t.boek.server.totalen = Totalen{600, 3};
        t.boek.server.dagen["2026-12-13"] = DagStats{3};
    });
    sync.keer = 0;
    // Unlinked, the same effect plans nothing for the group. Linked, it drops the waiting facts
    // and the server's figures, marks the wipe and wakes the sync once to carry it out.
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.gevolgen.push_back(SchoneLei{}); });
    toestand::Toestand t = toestand();
    EXPECT_TRUE(t.boek.wisGepland);
    EXPECT_TRUE(t.boek.wachtrij.empty());
    EXPECT_EQ(t.boek.server, ServerStand{});
    EXPECT_EQ(sync.keer, 1);
}

TEST_F(Commit, TheSyncIsWokenOnlyWhenSomethingWaits) {
    koppel();
    alles_afgesproken();
    sync.keer = 0;
    tik();
    EXPECT_EQ(sync.keer, 0);
    // The list of sites now differs from the agreed copy of the desktop section, and that
    // difference alone is reason to wake the sync.
    zet([](toestand::Toestand& t, Moment) { t.bureaublad.sites.push_back("youtube.com"); });
    EXPECT_EQ(sync.keer, 1);

    // A due switch-off of the safety net wakes it at most once per 20 seconds.
    alles_afgesproken();
    zet([](toestand::Toestand& t, Moment nu) {
        t.werkstaat.staat.config.vangnet = true;
        t.werkstaat.staat.vangnetUitVanaf = nu + 1000;
    });
    // The change above altered sections as well. Without agreeing to them again, that difference
    // would wake the sync and hide whether the due time does.
    alles_afgesproken();
    sync.keer = 0;
    tijd.loop(1000);
    tik();
    EXPECT_EQ(sync.keer, 1);
    // Counted from the first wake, 19,999 ms is still too early and 20,000 ms is enough. The
    // switch-off stays due throughout, since no sync round handles it here.
    tijd.loop(19'999);
    tik();
    EXPECT_EQ(sync.keer, 1);
    tijd.loop(1);
    tik();
    EXPECT_EQ(sync.keer, 2);
}

TEST_F(Commit, StartAtLoginIsTurnedOnOncePerNeed) {
    tik();
    EXPECT_EQ(meestarten.keer, 0);
    // The safety net is one need, and the schedule with the vault further down is another. The
    // extra beat after this change shows that a need already met does not turn start at login on
    // again.
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.config.vangnet = true; });
    tik();
    EXPECT_EQ(meestarten.keer, 1);
    // The need must lapse first: the count rises to 2 because a need arises anew, not because the
    // configuration changed.
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.config.vangnet = false; });
    zet([](toestand::Toestand& t, Moment) {
        t.werkstaat.staat.config.slotModus = SlotModus::Schema;
        t.werkstaat.staat.config.uitweg = Uitweg::Kluis;
    });
    EXPECT_EQ(meestarten.keer, 2);
}

TEST_F(Commit, StartAtLoginChangedFromOutsideIsTurnedOnAgainWhileTheNeedLasts) {
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.config.vangnet = true; });
    EXPECT_EQ(meestarten.keer, 1);
    // Stands for someone switching start at login off outside the program. The next beat turns it
    // on again, and the beat after that leaves it alone.
    meestarten.van_buiten_veranderd = true;
    tijd.loop(1000);
    tik();
    EXPECT_EQ(meestarten.keer, 2);
    tijd.loop(1000);
    tik();
    EXPECT_EQ(meestarten.keer, 2);
    // Without a need nothing is looked at.
    zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.config.vangnet = false; });
    // Counts the questions as well as the switching: without a need the commit must not even ask
    // for the setting, so this number has to stay the same.
    int gevraagd = meestarten.gevraagd;
    meestarten.van_buiten_veranderd = true;
    tijd.loop(1000);
    tik();
    EXPECT_EQ(meestarten.keer, 2);
    EXPECT_EQ(meestarten.gevraagd, gevraagd);
}

TEST_F(Commit, AFailingWriteIsRetriedAndLoggedOncePerCause) {
    LogOpname log;
    // A good commit first, so the failures below are the first of their kind and the files exist
    // already.
    tik();
    diensten.geschreven = 0;
    // Failing in the whole data folder stops the backup in its subfolder too, so the number of
    // writes stays 0.
    diensten.faal_in_map = map.pad;
    for (int i = 0; i < 3; ++i) {
        tijd.loop(1000);
        zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.streak += 1; });
    }
    EXPECT_EQ(diensten.geschreven, 0);
    auto fouten = [&] {
        int n = 0;
        // starts_with gives a bool, which adds 1 for each matching line.
        for (auto& r : log.regels()) n += r.bericht.starts_with("bewaren mislukt: ");
        return n;
    };
    // Three changes a second apart fail three times with the same cause, yet give one line in the
    // log and one message in the windows.
    EXPECT_EQ(fouten(), 1);
    // The windows are told as often as the log: every command answered ok.
    auto meldingen_bewaren = [&] {
        std::lock_guard s(vensters.slot);
        int n = 0;
        for (auto& [naam, payload] : vensters.events)
            n += naam == "bericht" && payload.find(toestand::tekst_bewaren_mislukt) != std::string::npos &&
                 payload.find(R"("stijl":"waarschuwing")") != std::string::npos;
        return n;
    };
    EXPECT_EQ(meldingen_bewaren(), 1);
    tijd.loop(60'000);  // a minute later the same failure is logged again
    // A beat without any change still retries the write, because the last text never reached the
    // disk.
    tik();
    EXPECT_EQ(fouten(), 2);
    EXPECT_EQ(meldingen_bewaren(), 2);

    // The next good commit writes the newest text, backup included.
    diensten.faal_in_map.clear();
    tik();
    EXPECT_EQ(diensten.geschreven, 2);
    // The streak went from 0 to 3 during the failures; the file must hold the newest state and not
    // the text of the first failed write.
    EXPECT_NE(zindra::proef::lees_bestand(map.pad / "zindra.json").find(R"("streak":3)"), std::string::npos);
    EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "zindra.json"), zindra::proef::lees_bestand(map.pad / "reserve/zindra.reserve.json"));
}

TEST_F(Commit, AFailingBackupWarnsOncePerRunOfFailures) {
    LogOpname log;
    tik();
    auto waarschuwingen = [&] {
        int n = 0;
        for (auto& r : log.regels()) n += r.bericht.starts_with("de reservekopie bijwerken mislukt: ");
        return n;
    };
    auto verander = [&] { zet([](toestand::Toestand& t, Moment) { t.werkstaat.staat.streak += 1; }); };
    // Only the backup's folder fails, so the data file keeps up with each change, as the check for
    // a streak of 3 shows.
    diensten.faal_in_map = map.pad / "reserve";
    verander();
    verander();
    verander();
    EXPECT_EQ(waarschuwingen(), 1);
    EXPECT_NE(zindra::proef::lees_bestand(map.pad / "zindra.json").find(R"("streak":3)"), std::string::npos);
    diensten.faal_in_map.clear();
    // One good backup ends the run of failures, so the next failure warns again. The clock stands
    // still in this test, which rules out elapsed time as the reason.
    verander();
    diensten.faal_in_map = map.pad / "reserve";
    verander();
    EXPECT_EQ(waarschuwingen(), 2);
}

TEST(CommitHandOff, NotificationsRunAfterTheLockIsReleased) {
    // A notification daemon that hangs must not hold up the change road.
    struct HangendeMeldingen final : Meldingen {
        std::latch los{1};
        // Atomic because toon runs on the slow delivery thread while the test thread reads the
        // count.
        std::atomic<int> getoond{0};
        bool toon(const std::string&, const std::string&, std::string&) override {
            los.wait();
            ++getoond;
            return true;
        }
    } meldingen;
    NepTijd tijd;
    basis::AppContext ctx{tijd};
    zindra::proef::TijdelijkeMap map;
    {
        // Declared before the committer and the shared state that use them, so the threads are
        // destroyed last.
        basis::AfgifteDraad snel("zindra-snel"), traag("zindra-traag");
        toestand::AppVastlegger v(ctx, toestand::Buitenwereld{nullptr, &meldingen, nullptr, nullptr, nullptr, &snel, &traag});
        toestand::Gedeeld g(verse_toestand(map.pad), ctx, v);
        g.verander([](toestand::Toestand& t, Moment) { t.werkstaat.gevolgen.push_back(Melding{"a", "b", MeldingSoort::Ronde}); });
        // If the commit ran the notification while holding the lock, this second change would wait
        // for a latch that opens only further down, and the test would hang.
        g.verander([](toestand::Toestand& t, Moment) { t.werkstaat.staat.streak = 1; });  // the lock is free again
        EXPECT_EQ(meldingen.getoond.load(), 0);
        // Has to come before waiting for the slow thread: its queue cannot run empty while toon
        // still waits on the latch.
        meldingen.los.count_down();
        traag.wacht_tot_leeg();
        EXPECT_EQ(meldingen.getoond.load(), 1);
    }
}

namespace {

// N days of history up to the day before `nu`, and N locked sites.
void vul_geschiedenis(toestand::Toestand& t, int n, Moment nu) {
    for (int d = 1; d <= n; ++d) {
        // The cast comes before the multiplication because 1000 days are 86,400,000,000 ms, more
        // than a 32-bit int holds. Starting at one day back leaves today without an entry, so
        // tests can add today's round as a new day.
        auto dag = dag_sleutel(nu - static_cast<Moment>(d) * 86'400'000, t.werkstaat.tijdzone);
        t.werkstaat.staat.stats[dag] = {d % 9, d % 2, 25 * (d % 9), 10 * (d % 9), d % 30, d % 3};
        // Days are set by key but sites are appended, so filling a second time without clearing
        // the sites would list them twice.
        t.bureaublad.sites.push_back("site" + std::to_string(d) + ".example");
    }
    t.werkstaat.staat.streak = n % 8;
}

}  // namespace

TEST_F(Commit, KeptPartsGiveTheBytesOfAFreshBuildAtEveryHistorySize) {
    // Whatever the commit sent last and wrote last must be what building
    // everything afresh gives now.
    auto vergelijk = [&](std::string_view wanneer) {
        SCOPED_TRACE(wanneer);
        // View and file text are built within one read, so both describe the same state. The
        // windows' side is the view as put together from the parts sent so far.
        auto [beeld, opslag] = gedeeld.lees([&](const toestand::Toestand& t) {
            return std::pair{json_schrijf(toestand::beeld_naar_json(maak_beeld(t, toestand::klok_nu(ctx), ctx, vastlegger.eigenschappen()))),
                             opslag_tekst(t)};
        });
        EXPECT_EQ(vensters.beeld(), beeld);
        EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "zindra.json"), opslag);
        EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "reserve" / "zindra.reserve.json"), opslag);
    };
    for (int n : {0, 1, 100, 1000}) {
        SCOPED_TRACE(n);
        zet([n](toestand::Toestand& t, Moment nu) {
            // Each size starts from an empty history; without this the days and sites of the
            // previous size would be counted in.
            t.werkstaat.staat.stats.clear();
            t.bureaublad.sites.clear();
            vul_geschiedenis(t, n, nu);
        });
        vergelijk("na het vullen");
        // A second and a day later, without a change: the day's figures move on.
        tijd.loop(1000);
        tik();
        vergelijk("een seconde later");
        tijd.loop(86'400'000);
        tik();
        vergelijk("een dag later");
        // Changes to each kept part.
        zet([](toestand::Toestand& t, Moment nu) { t.werkstaat.staat.stats[dag_sleutel(nu, t.werkstaat.tijdzone)].rounds += 1; });
        vergelijk("een ronde erbij");
        zet([](toestand::Toestand& t, Moment) { t.bureaublad.sites.push_back("nieuw.example"); });
        vergelijk("een site erbij");
        zet([](toestand::Toestand& t, Moment) { t.bureaublad.macos.push_back({"com.example.spel", "Spel"}); });
        vergelijk("een app erbij");
        // A round that ends by the tick alone is a change too.
        zet([](toestand::Toestand& t, Moment nu) {
            t.werkstaat.staat.phase = Fase::Burning;
            t.werkstaat.staat.roundStartedAt = nu;
            t.werkstaat.staat.roundEndsAt = nu + 1500;
        });
        // The round had 1500 ms left, so this beat ends it without any change from a command, and
        // the result must be saved and sent all the same.
        tijd.loop(2000);
        tik();
        vergelijk("ronde voorbij door de tik");
        vergeet_uitvoer();
        tik();
        EXPECT_EQ(diensten.geschreven, 0);
        EXPECT_TRUE(vensters.events.empty());
    }
}

TEST_F(Commit, AChangeSendsOnlyTheMembersOfTheViewItChanged) {
    // With a long history a switched preference must not send every stored
    // day and site again: only what reads otherwise goes out.
    zet([](toestand::Toestand& t, Moment nu) { vul_geschiedenis(t, 1000, nu); });
    // Gathers the member names from each view event since the last vergeet_uitvoer. A member sent
    // twice would appear twice and fail the comparison.
    auto sleutels = [&] {
        std::vector<std::string> k;
        for (const auto& [naam, payload] : vensters.events)
            if (naam == "beeld") {
                auto deel = json_lees(payload);
                for (const auto& [sleutel, w] : deel->als_object()) k.push_back(sleutel);
            }
        return k;
    };
    using Sleutels = std::vector<std::string>;
    struct Geval {
        const char* wat;
        std::function<void(toestand::Toestand&, Moment)> verander;
        Sleutels verwacht;
    } gevallen[] = {
        {"a preference", [](toestand::Toestand& t, Moment) { t.voorkeuren.meldingen = !t.voorkeuren.meldingen; }, Sleutels{"voorkeuren"}},
        {"a site", [](toestand::Toestand& t, Moment) { t.bureaublad.sites.push_back("nieuw.example"); }, Sleutels{"bureaublad"}},
        {"an application of this desktop", [](toestand::Toestand& t, Moment) { t.bureaublad.linux.push_back({"spel", "Spel"}); },
         Sleutels{"apps", "bureaublad"}},
        {"the credit", [](toestand::Toestand& t, Moment) { t.werkstaat.staat.tegoedSeconds += 600; }, Sleutels{"staat", "tegoedMinuten"}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.wat);
        vergeet_uitvoer();
        zet(g.verander);
        EXPECT_EQ(sleutels(), g.verwacht);
        // Although only some members went out, the windows' view must equal a full one: no member
        // may have changed without being sent.
        EXPECT_EQ(vensters.beeld(), gedeeld.lees([&](const toestand::Toestand& t) {
            return json_schrijf(beeld_naar_json(maak_beeld(t, klok_nu(ctx), ctx, vastlegger.eigenschappen())));
        }));
    }
}

TEST_F(Commit, TextsBuiltFromWhatChangedEqualAFreshBuildAfterEveryKindOfChange) {
    // Two seconds before New Year (local time, UTC+1): the day and the month
    // roll over during the table.
    tijd.wand = 1'798'757'998'000;
    zet([](toestand::Toestand& t, Moment nu) {
        vul_geschiedenis(t, 40, nu);
        t.boek.koppeling = Koppeling{"vuur", "apparaat", "geheim-token"};
        t.boek.server.dagen = t.werkstaat.staat.stats;
        t.boek.basis["bureaublad"] = Basis{1, *sectie_json("bureaublad", t.werkstaat.staat, t.bureaublad, nu)};
    });
    auto vandaag = [](const toestand::Toestand& t, Moment nu) { return dag_sleutel(nu, t.werkstaat.tijdzone); };
    struct Geval {
        const char* wat;
        std::function<void(toestand::Toestand&, Moment)> verander;
        Moment later = 0;  // the clock moves on first, and the clock's pass runs
    } gevallen[] = {
        {"a round counted today", [&](toestand::Toestand& t, Moment nu) { t.werkstaat.staat.stats[vandaag(t, nu)].rounds += 1; }},
        {"the day and the month roll over", nullptr, 3'000},
        {"a round on the new day", [&](toestand::Toestand& t, Moment nu) { t.werkstaat.staat.stats[vandaag(t, nu)].rounds += 1; }},
        {"a day long past changed", [](toestand::Toestand& t, Moment) {
             auto& s = t.werkstaat.staat.stats;
             // The first key is the oldest day, 2026-11-21, forty days back. A change there must
             // reach the text although newer days are the usual ones to move.
             s[s.begin()->first].aborted += 7;
         }},
        {"a day removed", [](toestand::Toestand& t, Moment) { t.werkstaat.staat.stats.erase(t.werkstaat.staat.stats.begin()->first); }},
        {"keys that are no dates", [](toestand::Toestand& t, Moment) {
             auto& s = t.werkstaat.staat.stats;
             s["2026-1"].rounds = 1;  // shorter than a month, before the month's days
             // Sorts after 2026-12-31, since x comes after the digits, and so lands at the very
             // end of the month. The quotes and the newline in the last key must come out escaped
             // in the JSON.
             s["2026-12-3x"].rounds = 2;
             s[""].rounds = 3;
             s["dag \"één\"\n"].rounds = 4;
         }},
        {"a site added", [](toestand::Toestand& t, Moment) { t.bureaublad.sites.push_back("nieuw.example"); }},
        {"a site removed", [](toestand::Toestand& t, Moment) { t.bureaublad.sites.erase(t.bureaublad.sites.begin()); }},
        {"an application added", [](toestand::Toestand& t, Moment) { t.bureaublad.linux.push_back({"spel", "Spel"}); }},
        {"the server's days and the agreed lists", [](toestand::Toestand& t, Moment nu) {
             t.boek.server.dagen["2026-12-30"].rounds += 1;
             // Agrees to the list as it is now, so both the server's days and the stored copy of
             // the section change in one commit.
             t.boek.basis["bureaublad"] = Basis{2, *sectie_json("bureaublad", t.werkstaat.staat, t.bureaublad, nu)};
         }},
        {"more days changed than the journal holds", [](toestand::Toestand& t, Moment) {
             // The loop walks a copy of the map, so writing to the real one cannot disturb it.
             // With 45 days by now, two passes make 90 changes.
             for (int keer = 0; keer < 2; ++keer)  // some 90 changes
                 for (auto& [dag, d] : Dagen::Kaart(t.werkstaat.staat.stats)) t.werkstaat.staat.stats[dag].focusMinutes += 1;
         }},
        {"the state put back from a copy, as the sync round does", [](toestand::Toestand& t, Moment) {
             // The whole state is replaced, not edited in place. The copy also gains a day that
             // was not in the history, so parts kept from the old days would miss it.
             Staat kopie = t.werkstaat.staat;
             kopie.stats["2026-11-11"].sleutels = 5;
             kopie.tegoedSeconds += 60;
             t.werkstaat.staat = kopie;
         }},
        {"the days replaced by a merge", [](toestand::Toestand& t, Moment) {
             // Starts from the server's days, so the local history is swapped as a whole: the odd
             // keys added above disappear, and the oldest day comes back.
             Dagen::Kaart samen = t.boek.server.dagen.kaart();
             samen["2026-12-29"].rounds += 2;
             t.werkstaat.staat.stats = std::move(samen);
         }},
        {"a clean slate", [](toestand::Toestand& t, Moment) {
             t.werkstaat.staat.stats.clear();
             t.bureaublad.sites.clear();
             t.boek.server.dagen.clear();
         }},
        {"the first day of an empty history", [&](toestand::Toestand& t, Moment nu) { t.werkstaat.staat.stats[vandaag(t, nu)].rounds = 1; }},
    };
    auto vergelijk = [&] {
        auto [beeld, opslag] = gedeeld.lees([&](const toestand::Toestand& t) {
            return std::pair{json_schrijf(toestand::beeld_naar_json(maak_beeld(t, toestand::klok_nu(ctx), ctx, vastlegger.eigenschappen()))),
                             opslag_tekst(t)};
        });
        EXPECT_EQ(vensters.beeld(), beeld);
        EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "zindra.json"), opslag);
        EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "reserve" / "zindra.reserve.json"), opslag);
    };
    vergelijk();
    // The cases build on one another in this order; the state is not reset in between, and later
    // ones rely on days that earlier ones left.
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.wat);
        // The clock's pass runs before any change, so the case without a change function shows
        // that a beat alone carries the texts over midnight into January.
        if (g.later) {
            tijd.loop(g.later);
            tik();
        }
        if (g.verander) zet(g.verander);
        vergelijk();
        // Nothing further changes nothing further.
        vergeet_uitvoer();
        // An empty change runs a full commit. Finding every text the same, it must neither write
        // nor send.
        zet([](toestand::Toestand&, Moment) {});
        EXPECT_EQ(diensten.geschreven, 0);
        EXPECT_TRUE(vensters.events.empty());
    }
}

TEST_F(Commit, BetweenChangesTheViewTurnsWhereAFreshBuildWould) {
    // Nothing in the state changes while the clock walks, minute by minute,
    // from Monday noon past midnight: a key wait ends between two beats,
    // overlapping opening windows start and end, one across midnight, and the
    // date turns. Each beat's view must be what building afresh gives, and a
    // view goes out exactly when that changes.
    zet([](Toestand& t, Moment nu) {
        vul_geschiedenis(t, 10, nu);
        auto& c = t.werkstaat.staat.config;
        c.slotModus = SlotModus::Schema;
        c.uitweg = Uitweg::Streng;
        // Day 2 is the Monday on which the walk starts. The night window ends at minute 30, before
        // its start at 23:30, and so runs into the next day.
        c.tijdvakken = {Tijdvak{"a", {2}, 12 * 60 + 30, 13 * 60}, Tijdvak{"b", {2}, 12 * 60 + 45, 14 * 60},
                        Tijdvak{"nacht", {1, 2, 3, 4, 5, 6, 7}, 23 * 60 + 30, 30}};
        // Ninety and a half seconds fall between the first beat and the second, so the turn must
        // show at the beat of 12:02 and not be lost.
        t.werkstaat.staat.volgendeSleutelVanaf = nu + 90'500;
    });
    auto vers = [&] {
        return gedeeld.lees([&](const Toestand& t) {
            return json_schrijf(beeld_naar_json(maak_beeld(t, klok_nu(ctx), ctx, vastlegger.eigenschappen())));
        });
    };
    std::string verwacht = vers();
    int wendingen = 0;
    vergeet_uitvoer();
    // Thirteen hours from noon reach 01:00, half an hour past the end of the night window.
    for (int minuut = 1; minuut <= 13 * 60; ++minuut) {
        tijd.loop(60'000);
        tik();
        std::string nu = vers();
        if (nu != verwacht) ++wendingen;
        verwacht = nu;
        // The events are not cleared inside the loop, so from the first turn on each beat is
        // compared, also those at which nothing was sent.
        if (!vensters.events.empty()) {
            ASSERT_EQ(vensters.beeld(), verwacht) << "minuut " << minuut;
        }
    }
    // Key wait, a (starts, b within it), a ends, b ends, night starts, the date, night ends.
    EXPECT_GE(wendingen, 7);
    // Equal counts mean no turn was missed and no view was sent that reads the same as the one
    // before.
    EXPECT_EQ(static_cast<int>(vensters.namen().size()), wendingen);
}

TEST_F(Commit, AZoneChangedUnderTheProgramIsSeenAtTheNextBeat) {
    // Sets TZ for the length of the test and puts the old value back, or removes it, when the test
    // ends, so later tests in the same process keep their zone.
    struct MetTz {
        std::optional<std::string> oud;
        explicit MetTz(const char* tz) {
            // Copied into a string because the pointer from getenv may no longer be valid once
            // setenv has run.
            if (const char* o = std::getenv("TZ")) oud = o;
            zet(tz);
        }
        static void zet(const char* tz) {
            ::setenv("TZ", tz, 1);
            ::tzset();
        }
        ~MetTz() {
            if (oud) ::setenv("TZ", oud->c_str(), 1);
            else ::unsetenv("TZ");
            ::tzset();
        }
    } tz("UTC0");
    // Replaces the fixture's zone with one that follows TZ; with a fixed zone the switch below
    // would have no effect.
    zet([](Toestand& t, Moment) { t.werkstaat.tijdzone = Tijdzone::lokaal(); });
    tik();
    vergeet_uitvoer();
    // Fourteen hours ahead, on Tuesday already: the date in the view moves on.
    MetTz::zet("<+14>-14");
    tijd.loop(1000);
    tik();
    auto vers = gedeeld.lees([&](const Toestand& t) {
        return json_schrijf(beeld_naar_json(maak_beeld(t, klok_nu(ctx), ctx, vastlegger.eigenschappen())));
    });
    // One view goes out although no command touched the state: the beat itself has to notice that
    // the zone, and with it the date, is different.
    ASSERT_EQ(vensters.namen(), std::vector<std::string>{"beeld"});
    EXPECT_EQ(vensters.beeld(), vers);
    EXPECT_NE(vers.find(R"("dagSleutel":"2026-12-15")"), std::string::npos);
}
