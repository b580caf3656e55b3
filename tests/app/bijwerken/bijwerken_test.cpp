// The update's rules on a real state, commit and data file, with the updater
// facility and the handover child replaced by recording fakes.
#include "app/toestand/beeld.hpp"
#include "app/bijwerken/bijwerk_taak.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "tests/steun/nepschil.hpp"

#include "tests/app/app_opstelling.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <latch>
#include <thread>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

using namespace zindra;
using namespace zindra::app;
using namespace zindra::app::bijwerken;
using kern::Fase;
using kern::Moment;
using kern::Staat;
namespace fs = std::filesystem;

namespace {

// Both texts are compared literally with what the update code returns and with the stored fout, so
// a change of wording there has to be made here too.
constexpr std::string_view geen_verbinding = "Geen verbinding. Probeer het zo nog eens.";
constexpr std::string_view mislukt = "Bijwerken lukte niet. Probeer het later nog eens.";

// Wraps the text as an unexpected, which compares equal to a result only when that result holds an
// error with exactly this text; a success never matches.
std::unexpected<std::string> geweigerd(std::string_view t) { return std::unexpected(std::string(t)); }

using KijkUit = std::expected<std::optional<Uitgave>, BijwerkFout>;

// The default notes carry spaces and a newline around the word on purpose: the check test expects
// them stored as "Sneller.", so trimming is tested along the way.
Uitgave versie(const std::string& v, const std::string& notities = "  Sneller.\n") {
    return Uitgave{v, notities, "2026-12-01", "https://a.example/download/z.tar.gz", "h"};
}

// Answers for the updater facility from values and functions that a test sets beforehand, and
// counts every call. The counters are atomic because one test runs two updates from two threads;
// slot guards the queue of answers and the recorded list addresses.
struct NepBijwerker final : Bijwerker {
    std::mutex slot;
    std::deque<KijkUit> kijkUit;  // empty: nothing newer
    std::function<void()> tijdensKijk;
    // Unless replaced, a download reports one piece that is the whole length and returns a package
    // named after the version, such as "pakket 1.1.0", so that a test can tell which release was
    // installed.
    std::function<std::expected<std::string, BijwerkFout>(const Uitgave&, const Ontvangen&)> haalFn =
        [](const Uitgave& u, const Ontvangen& o) -> std::expected<std::string, BijwerkFout> {
        o(10, 10);
        return "pakket " + u.versie;
    };
    std::function<std::expected<void, std::string>(std::string_view)> installFn =
        [](std::string_view) -> std::expected<void, std::string> { return {}; };
    std::atomic<int> kijkKeer{0}, haalKeer{0}, installKeer{0};
    std::vector<std::string> lijsten;
    std::vector<std::string> geinstalleerd;

    KijkUit kijk(std::span<const std::string> l, std::chrono::milliseconds termijn) override {
        ++kijkKeer;
        EXPECT_EQ(termijn, std::chrono::milliseconds(30000));
        // Runs before the answer is taken and without holding slot, so a test can look at the
        // state in the middle of a check.
        if (tijdensKijk) tijdensKijk();
        std::lock_guard s(slot);
        lijsten.assign(l.begin(), l.end());
        if (kijkUit.empty()) return std::optional<Uitgave>{};
        auto u = kijkUit.front();
        // The last answer stays in the queue and is repeated for every later check. With a failure
        // followed by "nothing newer", the first check fails and all further ones find nothing.
        if (kijkUit.size() > 1) kijkUit.pop_front();
        return u;
    }
    std::expected<std::string, BijwerkFout> haal(const Uitgave& u, const Ontvangen& o) override {
        ++haalKeer;
        return haalFn(u, o);
    }
    std::expected<void, std::string> installeer(std::string_view pakket) override {
        ++installKeer;
        geinstalleerd.emplace_back(pakket);
        return installFn(pakket);
    }
};

// The handover child stood in by a pipe we read ourselves.
struct NepKind {
    int lees = -1;
    std::vector<std::vector<std::string>> args;
    bool mislukt = false;
    // The returned function keeps a pointer to this object, so the NepKind has to outlive whoever
    // holds the starter.
    KindStarter starter() {
        return [this](std::span<const std::string> a) -> std::expected<basis::Kind, std::string> {
            // Recorded before the failure branch, so a start that fails still leaves its arguments
            // behind.
            args.emplace_back(a.begin(), a.end());
            if (mislukt) return std::unexpected("geen geheugen");
            int p[2];
            EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
            // Only the newest pipe is kept. A second start closes the previous read end, and what
            // an earlier child had not yet read is lost.
            if (lees >= 0) ::close(lees);
            lees = p[0];
            // There is no process behind this child, hence -1. The write end goes to the Kind;
            // this side keeps only the read end, otherwise reading could never come to an end.
            return basis::Kind(-1, p[1]);
        };
    }
    // What the child read until its pipe closed.
    std::string invoer() {
        // A read returns 0 only when the last write end is closed, so this blocks for as long as
        // the handover holds its pipe open. Call it after laat_gaan, or after a failure that has
        // already ended the handover.
        std::string uit;
        char buf[64];
        ssize_t n;
        while ((n = ::read(lees, buf, sizeof buf)) > 0) uit.append(buf, static_cast<std::size_t>(n));
        return uit;
    }
    ~NepKind() {
        if (lees >= 0) ::close(lees);
    }
};

// Joins the update code to a fake updater, a fake shell and a fake child on top of the shared app
// state. The members that app is built from or points to are declared before it, so they are
// destroyed after it. Tests change eig while app exists and expect the next call to notice.
struct Bijwerkproef : test::AppOpstelling, ::testing::Test {
    toestand::AppEigenschappen eig{false, true, true, "zindra.nl", {}};
    std::shared_ptr<NepBijwerker> nep = std::make_shared<NepBijwerker>();
    schil::NepSchil schil;
    schil::VasteSchil vaste_schil{&schil};
    NepKind kind;
    // The list text holds a comment line and two base addresses ending in a slash. The refusal
    // test checks that the comment is skipped and that latest.json is appended to each address.
    BijwerkApp app{gedeeld, eig, nep, "# bronnen\nhttps://a.example/\nhttps://b.example/reserve\n"};

    Bijwerkproef() {
        // Writing to a pipe whose reader is gone raises SIGPIPE, which by default would end the
        // whole test program instead of giving a write error.
        basis::negeer_sigpipe();
        app.start_kind = kind.starter();
        app.logmap = [this] { return std::optional<fs::path>(map.pad); };
        app.schil = &vaste_schil;
    }

    toestand::BijwerkStand stand() { return toestand().bijwerken.stand; }
    void zet_stand(toestand::BijwerkStand s) {
        zet([s](toestand::Toestand& t, Moment) { t.bijwerken.stand = s; });
    }
    void met_staat(const std::function<void(Staat&)>& f) {
        zet([&](toestand::Toestand& t, Moment) { f(t.werkstaat.staat); });
    }
    // Puts noon inside the round: it began 60 seconds earlier and ends ten minutes later.
    void ronde_brandt() {
        met_staat([](Staat& s) {
            s.phase = Fase::Burning;
            s.roundStartedAt = test::middag - 60'000;
            s.roundEndsAt = test::middag + 600'000;
        });
    }
    // Closes the vault through the schedule. The refusal test later changes only uitweg to Sommen
    // and leaves the schedule alone, and that is enough to lift the refusal.
    void kluis_dicht() {
        met_staat([](Staat& s) {
            s.config.slotModus = kern::SlotModus::Schema;
            s.config.uitweg = kern::Uitweg::Kluis;
            s.config.tijdvakken = {kern::Tijdvak{"di", {3}, 540, 600}};
        });
    }
    std::string data_bestand() { return proef::lees_bestand(map.pad / "zindra.json"); }
};

}  // namespace

TEST_F(Bijwerkproef, RefusalsComeInTheirOrderWithTheirTexts) {
    // Everything stands in the way at once; each rule is lifted in turn.
    ronde_brandt();
    // The test holds the claim itself, playing an update that is already running. This is the last
    // obstacle in the order, so its text shows only after the four others are gone.
    ASSERT_TRUE(app.werk.claim());
    eig.kanBijwerken = false;
    EXPECT_EQ(werk_bij(app), geweigerd("Bijwerken kan hier niet."));
    EXPECT_EQ(kijk_bijwerking(app, Aanvrager::Gebruiker), geweigerd("Bijwerken kan hier niet."));
    eig.kanBijwerken = true;
    eig.bundelSchrijfbaar = false;
    EXPECT_EQ(werk_bij(app), geweigerd("Zindra kan zichzelf op deze plek niet bijwerken. Haal de nieuwe "
                                             "versie op de downloadpagina."));
    eig.bundelSchrijfbaar = true;
    EXPECT_EQ(werk_bij(app), geweigerd("Bijwerken kan na je ronde."));
    met_staat([](Staat& s) {
        s.phase = Fase::AtHearth;
        s.roundEndsAt.reset();
    });
    kluis_dicht();
    EXPECT_EQ(werk_bij(app), geweigerd("Bijwerken kan als de kluis open is."));
    met_staat([](Staat& s) { s.config.uitweg = kern::Uitweg::Sommen; });
    EXPECT_EQ(werk_bij(app), geweigerd("Zindra is al aan het bijwerken."));
    EXPECT_EQ(kijk_bijwerking(app, Aanvrager::Gebruiker), geweigerd("Zindra is al aan het bijwerken."));
    EXPECT_TRUE(app.werk.loopt()) << "a refusal never releases someone else's claim";
    app.werk.laat_los();
    // With the claim free and no answers queued, the update gets as far as a check that finds
    // nothing. It is the only call that reaches the updater, which is why kijkKeer below is 1
    // despite all the earlier attempts.
    EXPECT_EQ(werk_bij(app), geweigerd("Je hebt de nieuwste versie al."));
    EXPECT_FALSE(app.werk.loopt());
    EXPECT_EQ(nep->kijkKeer, 1);
    EXPECT_EQ(nep->haalKeer, 0);
    EXPECT_EQ(nep->lijsten, (std::vector<std::string>{"https://a.example/latest.json",
                                                      "https://b.example/reserve/latest.json"}));
}

// Each row gives the stand before, during and after one check. Zoekt appears only when the user
// asks and no release is known yet; a failed check puts the earlier stand back, and a background
// check leaves the stand alone until it has an answer.
TEST_F(Bijwerkproef, ChecksMoveTheStandAsTheTableSays) {
    struct Geval {
        const char* wat;
        toestand::BijwerkStand voor;
        Aanvrager aanvrager;
        KijkUit uit;
        toestand::BijwerkStand tijdens, na;
    };
    const BijwerkFout weg{BijwerkFoutSoort::Verbinding, "weg"};
    const Geval gevallen[] = {
        {"asked, unknown, fails", toestand::BijwerkStand::Onbekend, Aanvrager::Gebruiker, std::unexpected(weg),
         toestand::BijwerkStand::Zoekt, toestand::BijwerkStand::Onbekend},
        {"asked, up to date, fails", toestand::BijwerkStand::Bij, Aanvrager::Gebruiker, std::unexpected(weg), toestand::BijwerkStand::Zoekt,
         toestand::BijwerkStand::Bij},
        {"asked while available", toestand::BijwerkStand::Beschikbaar, Aanvrager::Gebruiker, std::optional<Uitgave>{},
         toestand::BijwerkStand::Beschikbaar, toestand::BijwerkStand::Bij},
        {"background fails while ready", toestand::BijwerkStand::Klaar, Aanvrager::Achtergrond, std::unexpected(weg),
         toestand::BijwerkStand::Klaar, toestand::BijwerkStand::Klaar},
        {"background, unknown", toestand::BijwerkStand::Onbekend, Aanvrager::Achtergrond, std::optional(versie("1.1.0")),
         toestand::BijwerkStand::Onbekend, toestand::BijwerkStand::Beschikbaar},
    };
    std::optional<toestand::BijwerkStand> gezien;
    nep->tijdensKijk = [&] { gezien = stand(); };
    for (const auto& g : gevallen) {
        // Emptied for every row, so a check that never reached the updater shows up as a missing
        // value rather than as the stand of the previous row.
        gezien.reset();
        zet([&](toestand::Toestand& t, Moment) {
            t.bijwerken = {};
            t.bijwerken.stand = g.voor;
            t.bijwerken.fout = "oud";
        });
        nep->kijkUit = {g.uit};
        auto r = kijk_bijwerking(app, g.aanvrager);
        EXPECT_EQ(gezien, g.tijdens) << g.wat;
        auto b = toestand().bijwerken;
        EXPECT_EQ(b.stand, g.na) << g.wat;
        if (!g.uit) {
            EXPECT_EQ(r, geweigerd(geen_verbinding)) << g.wat;
            // Only a check the user asked for replaces the old error text; a failure in the
            // background leaves "oud" in place.
            EXPECT_EQ(b.fout, g.aanvrager == Aanvrager::Gebruiker ? std::optional<std::string>(geen_verbinding) : "oud") << g.wat;
            // A failure is booked as if the last check was 5.5 hours ago. Checks are due after
            // 21,600,000 ms, so 21,600,000 - 19,800,000 leaves 1,800,000 ms: the next try is due
            // in half an hour instead of six hours.
            EXPECT_EQ(app.werk.laatst.load(), tijd.wand.load() - 19'800'000) << g.wat;
        } else {
            EXPECT_TRUE(r) << g.wat;
            EXPECT_EQ(b.fout, std::nullopt) << g.wat;
            EXPECT_EQ(b.gekeken, test::middag) << g.wat;
            EXPECT_EQ(app.werk.laatst.load(), tijd.wand.load()) << g.wat;
        }
    }
    auto b = toestand().bijwerken;
    EXPECT_EQ(b.versie, "1.1.0");
    EXPECT_EQ(b.nieuw, "Sneller.");

    // Nothing newer clears what was known; an empty note is none.
    nep->kijkUit = {std::optional(versie("1.2.0", " \n"))};
    ASSERT_TRUE(kijk_bijwerking(app, Aanvrager::Gebruiker));
    EXPECT_EQ(toestand().bijwerken.nieuw, std::nullopt);
    nep->kijkUit = {std::optional<Uitgave>{}};
    ASSERT_TRUE(kijk_bijwerking(app, Aanvrager::Gebruiker));
    // Compared as a whole with a fresh value, so a version, note or error left over from the
    // earlier release would make the test fail.
    app::toestand::Bijwerken bij;
    bij.stand = toestand::BijwerkStand::Bij;
    bij.gekeken = test::middag;
    EXPECT_EQ(toestand().bijwerken, bij);
    EXPECT_FALSE(app.werk.gevonden());
}

TEST(Downloadvoortgang, StepsOfFiveAndTheFinalHundredOnly) {
    // Feeds the pieces to a new counter and collects the percentages it chose to report; with
    // bekend false every piece comes without a total.
    auto reeks = [](std::uint64_t totaal_of_0, std::vector<std::uint64_t> stukken, bool bekend = true) {
        Voortgangsteller t;
        std::vector<int> uit;
        for (auto s : stukken)
            if (auto p = t.ontvang(s, bekend ? std::optional(totaal_of_0) : std::nullopt)) uit.push_back(*p);
        return uit;
    };
    EXPECT_EQ(reeks(1000, std::vector<std::uint64_t>(100, 10)),
              (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100}));
    // The step of five counts from the last reported value, not from multiples of five. The sums
    // are 3, 6, 9, 12, 15, 105 and 110: 6 is reported, 9 is too close, 12 is reported, 15 is only
    // three further, 105 is capped to 100, and after that nothing follows.
    EXPECT_EQ(reeks(100, {3, 3, 3, 3, 3, 90, 5}), (std::vector<int>{6, 12, 100}));
    // The final 100 is reported even though it is only one percent past 99.
    EXPECT_EQ(reeks(100, {99, 1}), (std::vector<int>{99, 100}));
    EXPECT_EQ(reeks(100, {50, 60, 10}), (std::vector<int>{50, 100})) << "more than announced: 100 once";
    EXPECT_EQ(reeks(0, {10, 10}, false), std::vector<int>{}) << "unknown length";
    EXPECT_EQ(reeks(0, {10, 10}), std::vector<int>{}) << "a zero length is no length";
    // Multiplying this many bytes by 100 would wrap around in 64 bits. The first piece already
    // exceeds the total of 3, so 100 is expected once and the second piece adds nothing.
    EXPECT_EQ(reeks(3, {UINT64_MAX / 10, UINT64_MAX / 10}), (std::vector<int>{100}));
}

TEST_F(Bijwerkproef, DownloadShowsProgressAndAnUnknownLengthStaysAtZero) {
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    std::vector<std::optional<std::int64_t>> gezien;
    nep->haalFn = [&](const Uitgave&, const Ontvangen& o) -> std::expected<std::string, BijwerkFout> {
        // Read from inside the download: the percentage is already 0 before the first byte, and
        // the 100 bytes without a total leave it there. Afterwards it is cleared altogether.
        gezien.push_back(toestand().bijwerken.procent);
        o(40, std::nullopt);
        o(60, std::nullopt);
        gezien.push_back(toestand().bijwerken.procent);
        EXPECT_EQ(stand(), toestand::BijwerkStand::Ophalen);
        return std::unexpected(BijwerkFout{BijwerkFoutSoort::Verbinding, "weg"});
    };
    EXPECT_EQ(werk_bij(app), geweigerd(geen_verbinding));
    EXPECT_EQ(gezien, (std::vector<std::optional<std::int64_t>>{0, 0}));
    auto b = toestand().bijwerken;
    EXPECT_EQ(b.stand, toestand::BijwerkStand::Beschikbaar);
    EXPECT_EQ(b.procent, std::nullopt);
    EXPECT_EQ(b.fout, geen_verbinding);
    EXPECT_FALSE(app.werk.gevonden()) << "a failed download forgets the release";
}

TEST_F(Bijwerkproef, EachKindOfDownloadFailureHasItsText) {
    const std::pair<BijwerkFoutSoort, std::string_view> gevallen[] = {
        {BijwerkFoutSoort::Verbinding, geen_verbinding},
        {BijwerkFoutSoort::Onbetrouwbaar,
         "De nieuwe versie kwam niet goed binnen en is niet geïnstalleerd. Probeer het later nog eens."},
        {BijwerkFoutSoort::Overig, mislukt},
    };
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    for (const auto& [soort, tekst] : gevallen) {
        nep->haalFn = [soort](const Uitgave&, const Ontvangen&) -> std::expected<std::string, BijwerkFout> {
            return std::unexpected(BijwerkFout{soort, "oorzaak"});
        };
        EXPECT_EQ(werk_bij(app), geweigerd(tekst));
        EXPECT_EQ(toestand().bijwerken.fout, tekst);
    }
    // The release was forgotten after each failed download, so all three attempts had to ask the
    // updater anew.
    EXPECT_EQ(nep->kijkKeer, 3) << "every attempt checks again";
    EXPECT_EQ(nep->installKeer, 0);
}

TEST_F(Bijwerkproef, ARoundLitDuringTheDownloadKeepsThePackageReady) {
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    nep->haalFn = [&](const Uitgave&, const Ontvangen& o) -> std::expected<std::string, BijwerkFout> {
        o(100, 100);
        // The round starts after the first round check has passed and before the download returns,
        // so the refusal can only come from a second check made between download and install.
        ronde_brandt();
        return std::string("pakket");
    };
    EXPECT_EQ(werk_bij(app), geweigerd("Bijwerken kan na je ronde. De nieuwe versie staat klaar."));
    EXPECT_EQ(stand(), toestand::BijwerkStand::Klaar);
    EXPECT_EQ(toestand().voorkeuren.onderweg, std::nullopt);
    EXPECT_TRUE(app.werk.heeft_opgehaald("1.1.0"));
    EXPECT_FALSE(app.werk.loopt());
    EXPECT_EQ(nep->installKeer, 0);
    EXPECT_TRUE(kind.args.empty());

    // A background check that finds the same version keeps the package.
    ASSERT_TRUE(kijk_bijwerking(app, Aanvrager::Achtergrond));
    EXPECT_EQ(stand(), toestand::BijwerkStand::Klaar);
    EXPECT_TRUE(app.werk.heeft_opgehaald("1.1.0"));
}

TEST_F(Bijwerkproef, TwoUpdatesAtOnce) {
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    std::latch binnen(1), verder(1);
    nep->haalFn = [&](const Uitgave&, const Ontvangen&) -> std::expected<std::string, BijwerkFout> {
        binnen.count_down();
        verder.wait();
        return std::unexpected(BijwerkFout{BijwerkFoutSoort::Verbinding, "weg"});
    };
    std::expected<void, std::string> eerste;
    std::thread t([&] { eerste = werk_bij(app); });
    // Once this returns, the first update is inside its download and holds the claim, and it stays
    // there until verder is released. The two refusals below therefore do not depend on timing.
    binnen.wait();
    EXPECT_EQ(werk_bij(app), geweigerd("Zindra is al aan het bijwerken."));
    EXPECT_EQ(kijk_bijwerking(app, Aanvrager::Gebruiker), geweigerd("Zindra is al aan het bijwerken."));
    // Has to come before the join, which would otherwise wait forever for a thread that is itself
    // waiting on verder. After the join, eerste can be read without a lock.
    verder.count_down();
    t.join();
    EXPECT_EQ(eerste, geweigerd(geen_verbinding));
    EXPECT_EQ(nep->haalKeer, 1);
}

TEST_F(Bijwerkproef, InstallWritesOnderwegHandsOverAndExits) {
    schil::VensterInstellingen hoofd;
    hoofd.label = "hoofd";
    // The main window exists here, and that is what adds --zichtbaar to the child's arguments; the
    // failed install further down runs without it and gets two arguments.
    ASSERT_TRUE(schil.bouw_venster(hoofd));
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    std::string tijdens;
    nep->installFn = [&](std::string_view) -> std::expected<void, std::string> {
        // The data file is read while the install is going on, which proves that onderweg is on
        // disk before anything is replaced and not merely set in memory.
        tijdens = data_bestand();
        EXPECT_EQ(stand(), toestand::BijwerkStand::Installeren);
        return {};
    };
    ASSERT_TRUE(werk_bij(app));
    EXPECT_NE(tijdens.find(R"("onderweg":{"versie":"1.1.0","toon":true})"), std::string::npos) << tijdens;
    EXPECT_EQ(nep->geinstalleerd, (std::vector<std::string>{"pakket 1.1.0"}));
    ASSERT_EQ(kind.args.size(), 1u);
    EXPECT_EQ(kind.args[0], (std::vector<std::string>{"--aflossing", "--logboek=" + map.pad.string(), "--zichtbaar"}));
    EXPECT_EQ(schil.stops(), std::vector<int>{0});
    EXPECT_TRUE(app.werk.loopt()) << "nothing else starts while the process ends";
    // Stands in for the end of the process: it lets the pipe close. Without it the read below
    // would block, since a successful update keeps the pipe open.
    app.aflossing.laat_gaan();
    EXPECT_EQ(kind.invoer(), "ga\n") << "the pipe stays open until the process ends";
}

TEST_F(Bijwerkproef, AFailedInstallKeepsThePackageForTheNextAttempt) {
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    nep->installFn = [](std::string_view) -> std::expected<void, std::string> { return std::unexpected("vol"); };
    EXPECT_EQ(werk_bij(app), geweigerd(mislukt));
    // No laat_gaan is needed here: the failed install has itself told the child to stop and closed
    // the pipe.
    EXPECT_EQ(kind.invoer(), "stop\n");
    ASSERT_EQ(kind.args.size(), 1u);
    EXPECT_EQ(kind.args[0].size(), 2u) << "the main window was not up: no --zichtbaar";
    auto t = toestand();
    EXPECT_EQ(t.bijwerken.stand, toestand::BijwerkStand::Klaar);
    EXPECT_EQ(t.bijwerken.fout, mislukt);
    EXPECT_EQ(t.voorkeuren.onderweg, std::nullopt);
    // Searches for the opening brace as well, so only a filled onderweg object counts as left
    // behind.
    EXPECT_EQ(data_bestand().find("\"onderweg\":{"), std::string::npos);
    EXPECT_TRUE(schil.stops().empty());

    // The next attempt installs the kept package without a download or a check.
    nep->installFn = [](std::string_view) -> std::expected<void, std::string> { return {}; };
    ASSERT_TRUE(werk_bij(app));
    EXPECT_EQ(nep->haalKeer, 1);
    EXPECT_EQ(nep->kijkKeer, 1);
    EXPECT_EQ(nep->installKeer, 2);
}

TEST_F(Bijwerkproef, AnInstallThatBreaksOffOrCannotStartTheChild) {
    nep->kijkUit = {std::optional(versie("1.1.0"))};
    // An exception is treated differently from a returned error. The user gets the same text, but
    // the package is dropped and the stand falls back to Beschikbaar, whereas a returned error
    // keeps the package and ends in Klaar.
    nep->installFn = [](std::string_view) -> std::expected<void, std::string> { throw std::runtime_error("kapot"); };
    EXPECT_EQ(werk_bij(app), geweigerd(mislukt));
    EXPECT_EQ(stand(), toestand::BijwerkStand::Beschikbaar);
    EXPECT_FALSE(app.werk.heeft_opgehaald());

    kind.mislukt = true;
    nep->installFn = [](std::string_view) -> std::expected<void, std::string> { return {}; };
    EXPECT_EQ(werk_bij(app), geweigerd(mislukt));
    EXPECT_EQ(stand(), toestand::BijwerkStand::Klaar);
    // The one install counted is the attempt that threw. The second attempt downloaded again,
    // failed to start the child and stopped there, keeping its package.
    EXPECT_EQ(nep->installKeer, 1) << "without a handover child nothing is installed";
    EXPECT_FALSE(app.werk.loopt());
}

TEST_F(Bijwerkproef, TheBackgroundScheduleInVirtualTime) {
    // Each wait moves the clock on; the fourth failure-free hour ends the run.
    std::vector<std::int64_t> kijkmomenten;
    const std::int64_t begin = tijd.wand.load();
    int wachten = 0;
    BijwerkRooster r;
    r.wacht = [&](std::chrono::milliseconds d) -> boost::asio::awaitable<void> {
        // The schedule has no end of its own, so this exception breaks it off; detached discards
        // it and io.run returns. After the first 45 seconds, 79 ticks of ten minutes cover some 13
        // hours, well past the third check at about six and a half.
        if (++wachten > 80) throw std::runtime_error("genoeg");
        tijd.loop(d.count());
        co_return;
    };
    r.nu = [&] { return tijd.systeem_ms(); };
    r.kijk = [&]() -> boost::asio::awaitable<void> {
        kijkmomenten.push_back(tijd.systeem_ms() - begin);
        (void)kijk_bijwerking(app, Aanvrager::Achtergrond);
        co_return;
    };
    // First check fails, then every check succeeds.
    nep->kijkUit = {std::unexpected(BijwerkFout{BijwerkFoutSoort::Verbinding, "weg"}), std::optional<Uitgave>{}};
    boost::asio::io_context io;
    boost::asio::co_spawn(io, bijwerk_taak(app.werk, r), boost::asio::detached);
    io.run();
    const std::int64_t m = 60'000;
    // 45 s after start; the failure makes the next due 30 minutes later: the
    // first ten-minute tick at least that far on is 45 s + 30 min. From then
    // on, six hours after each check began.
    ASSERT_GE(kijkmomenten.size(), 3u);
    EXPECT_EQ(kijkmomenten[0], 45'000);
    EXPECT_EQ(kijkmomenten[1], 45'000 + 30 * m);
    EXPECT_EQ(kijkmomenten[2], 45'000 + 30 * m + 360 * m);
    EXPECT_FALSE(toestand().bijwerken.fout) << "a background failure is never shown";

    // A last check of 0 counts as never checked and is due at once, although only 5 ms have
    // passed.
    EXPECT_TRUE(kijk_is_nodig(0, 5));
    EXPECT_TRUE(kijk_is_nodig(1000, 999)) << "the clock went back";
    EXPECT_FALSE(kijk_is_nodig(1000, 1000 + 21'599'999));
    EXPECT_TRUE(kijk_is_nodig(1000, 1000 + 21'600'000));
    // The distance between these two does not fit in a signed 64-bit number, so a plain
    // subtraction would overflow; the answer must still be that a check is due.
    EXPECT_TRUE(kijk_is_nodig(INT64_MIN + 1, INT64_MAX));
}

TEST_F(Bijwerkproef, TheCommandsAnswerThroughTheDispatcher) {
    // Without a shell that carries the updater, both commands say it cannot be done here.
    EXPECT_EQ(roep("zoek_bijwerking"), test::weigering("Bijwerken kan hier niet."));
    // The fixture's own app does allow updating, as the other tests show, so these refusals do not
    // come from it.
    EXPECT_EQ(roep("werk_bij"), test::weigering("Bijwerken kan hier niet."));
}

TEST_F(Bijwerkproef, ARealHandoverChildHearsGaWhenThePipeCloses) {
    auto basis = map.pad / "verslag";
    ::setenv("ZINDRA_PROEF_UIT", basis.c_str(), 1);
    // The local path named basis does not get in the way: before a double colon only namespaces
    // and types are looked up, so this still finds the namespace.
    app.start_kind = [](std::span<const std::string> a) { return basis::start_kind(ZINDRA_PROEFKIND, a); };
    // The child takes over the environment when it starts, so the variable naming its report file
    // has to be set before this call.
    ASSERT_TRUE(start_aflossing(app, versie("1.1.0"), "pakket", false));
    auto pid = app.aflossing.pid();
    ASSERT_TRUE(pid);
    // The child adds its own process id to the report name, so the path is known only after the
    // start.
    auto verslag = map.pad / ("verslag." + std::to_string(*pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(verslag)) << "the child waits while this process lives";
    app.aflossing.laat_gaan();
    // Waits at most 500 times 10 ms, five seconds, for the report to appear.
    for (int i = 0; i < 500 && !fs::exists(verslag); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto tekst = proef::lees_bestand(verslag);
    EXPECT_NE(tekst.find("arg --aflossing\narg --logboek=" + map.pad.string() + "\nfd 0\nfd 1\nfd 2\n"),
              std::string::npos)
        << tekst;
    // The bar directly after the newline marks the end of the input, so the child read "ga" and
    // nothing more.
    EXPECT_NE(tekst.find("invoer ga\n|"), std::string::npos) << tekst;
    ::unsetenv("ZINDRA_PROEF_UIT");
}
