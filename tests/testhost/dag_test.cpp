// A scripted day through zindra-testhost: the real dispatcher, change road,
// commit and data file, seen only through the lines the host writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kern/json.hpp"

using zindra::kern::Json;
using zindra::kern::json_lees;
using zindra::kern::json_schrijf;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t minuut = 60'000;
constexpr std::int64_t start = 1797231600000;  // Monday 14 December 2026, 08:00 in Amsterdam

// Lines stand in the order the host wrote them, so comparing two indexes compares moments.
// Searches run on the text `json_schrijf` makes of each line again, so the wanted pieces must
// follow its key order and spacing.
struct Uitvoer {
    std::vector<Json> regels;

    // Index of the first line at or after `vanaf` whose text contains `stuk`, or -1.
    long zoek(std::string_view stuk, std::size_t vanaf = 0) const {
        for (std::size_t i = vanaf; i < regels.size(); ++i)
            if (json_schrijf(regels[i]).find(stuk) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
    // Answers are counted per name from zero, in the order the script sent the commands. The
    // `gezien++` sits behind the name check, so only answers to `naam` move the count:
    // ("start_ronde", 1) is the second `start_ronde`, whatever stood between.
    const Json& antwoord(std::string_view naam, std::size_t n) const {
        std::size_t gezien = 0;
        for (const auto& r : regels)
            if (const Json* a = r.zoek("antwoord"); a && a->als_tekst() == naam && gezien++ == n) return r;
        // Static because a reference to it leaves the function. `ADD_FAILURE` marks the test as
        // failed but does not stop it.
        static Json leeg;
        ADD_FAILURE() << "no answer " << n << " for " << naam;
        return leeg;
    }
};

class Script {
public:
    // `args` is pasted in as it is and must already be valid JSON; `naam` is not escaped either.
    // Each method returns the script itself, so that calls can be chained.
    Script& opdracht(std::string_view naam, std::string_view args = "{}") {
        tekst_ << R"({"opdracht":")" << naam << R"(","args":)" << args << "}\n";
        return *this;
    }
    // Setting the clock runs nothing by itself: what is due shows at the next `tik` or command.
    Script& klok(std::int64_t ms) {
        tekst_ << R"({"klok":)" << ms << "}\n";
        return *this;
    }
    Script& tik() {
        tekst_ << R"({"tik":true})" << "\n";
        return *this;
    }
    std::string tekst() const { return tekst_.str(); }

private:
    std::ostringstream tekst_;
};

struct TijdelijkeMap {
    fs::path pad;
    TijdelijkeMap() {
        // `mkdtemp` fills in the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char sjabloon[] = "/tmp/zindra-dag-XXXXXX";
        pad = mkdtemp(sjabloon);
    }
    // Runs as well when an `ASSERT` leaves the test early.
    ~TijdelijkeMap() { fs::remove_all(pad); }
};

Uitvoer draai(const fs::path& map, const std::string& script, std::int64_t nu = start) {
    fs::path in = map / "script.jsonl", uit = map / "uit.jsonl";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the host starts reading it.
    std::ofstream(in) << script;
    // The time zone is spelled out so that the day under which the statistics are kept does not
    // depend on the machine. In this notation the sign is reversed: CET-1 is one hour ahead of
    // UTC, with summer time from the last Sunday of March to the last of October.
    std::string opdracht = std::string(ZINDRA_TESTHOST) + " --data " + map.string() + " --nu " + std::to_string(nu) +
                           " --tz CET-1CEST,M3.5.0,M10.5.0/3 <" + in.string() + " >" + uit.string();
    EXPECT_EQ(std::system(opdracht.c_str()), 0);
    Uitvoer u;
    std::ifstream f(uit);
    for (std::string regel; std::getline(f, regel);) {
        // An unreadable line fails the test but is left out of `regels`, so indexes count parsed
        // lines only.
        auto w = json_lees(regel);
        EXPECT_TRUE(w) << regel;
        if (w) u.regels.push_back(std::move(*w));
    }
    return u;
}

// Empty when the command succeeded, so comparing with an expected message fails then too.
std::string fout(const Json& antwoord) {
    const Json* f = antwoord.zoek("fout");
    return f ? f->als_tekst() : "";
}

// Looks for the key, not at its value: what a command returns does not matter here.
bool ok(const Json& antwoord) { return antwoord.zoek("ok") != nullptr; }

// Light a round, let it run out and collect it.
void ronde(Script& s, std::int64_t& t) {
    // `t` is the caller's clock and moves along with it. The tick must come before `haal_binnen`,
    // because it is the tick that ends the round.
    s.opdracht("start_ronde");
    t += 25 * minuut;
    s.klok(t).tik().opdracht("haal_binnen");
}

}  // namespace

TEST(Testhost, ScriptedDay) {
    TijdelijkeMap map;
    Script s;
    std::int64_t t = start;

    // Four rounds; the lock list is not loosened while one burns.
    s.opdracht("start_ronde").opdracht("start_ronde");
    s.opdracht("sites_erbij", R"({"invoer":["https://www.YouTube.com/watch?v=1","geen website"]})");
    s.opdracht("app_weg", R"({"id":"com.example.spel"})");
    t += 25 * minuut;
    s.klok(t).tik().opdracht("haal_binnen");
    for (int i = 0; i < 3; ++i) {
        // Each pass takes a 5 minute pause and a 25 minute round. The first round ends at 08:25,
        // the three passes at 09:55.
        t += 5 * minuut;
        s.klok(t).tik();
        ronde(s, t);
    }
    // The long pause, skipped halfway.
    t += 7 * minuut;
    s.klok(t).tik().opdracht("sla_pauze_over");

    // Spend credit: 40 minutes earned, 10 asked, stopped after two.
    s.opdracht("start_scroll", R"({"minuten":2.5})");
    // Credit goes from 40 to 30 minutes here, and stopping after two brings 8 back: 38.
    s.opdracht("start_scroll", R"({"minuten":10})");
    t += 2 * minuut;
    s.klok(t).opdracht("stop_scroll");

    // A key under each way out, in schema mode with one opening window on
    // Tuesday mornings (the vault needs one that can open).
    auto config = [](const char* uitweg) {
        // Times are minutes since midnight: 540 is 09:00 and 600 is 10:00. The script plays on a
        // Monday, so this window stays closed throughout, which is what the vault's refusals below
        // rely on.
        return std::string(R"({"config":{"slotModus":"schema","uitweg":")") + uitweg +
               R"(","sleutelMinuten":5,"tijdvakken":[{"id":"di","dagen":[3],"startMinuut":540,"eindMinuut":600}]}})";
    };
    s.opdracht("wijzig_config", config("sommen")).opdracht("start_sleutel");
    t += 5 * minuut;
    s.klok(t).tik();
    // No time passes between the two requests: the first gets a key, the second is refused.
    s.opdracht("wijzig_config", config("streng")).opdracht("start_sleutel").opdracht("start_sleutel");
    t += 5 * minuut;
    s.klok(t).tik();
    s.opdracht("wijzig_config", config("kluis")).opdracht("start_sleutel");
    // The same split as during a round: the closed vault refuses to remove a site but accepts an
    // extra app.
    s.opdracht("sites_weg", R"({"sites":["youtube.com"]})");
    s.opdracht("app_erbij", R"({"id":"com.example.Spel","naam":"Spel"})");
    s.opdracht("wijzig_config", config("sommen"));  // the vault keeps its settings
    // Command names are case-sensitive. `antwoord` compares exactly as well, so this one does not
    // count among the `start_ronde` answers.
    s.opdracht("Start_ronde");

    Uitvoer u = draai(map.pad, s.tekst());

    // Start-up sends the first view model.
    ASSERT_FALSE(u.regels.empty());
    EXPECT_EQ(json_schrijf(*u.regels[0].zoek("event")), R"("beeld")");

    EXPECT_TRUE(ok(u.antwoord("start_ronde", 0)));
    EXPECT_EQ(fout(u.antwoord("start_ronde", 1)), "Er loopt al een ronde.");
    EXPECT_EQ(json_schrijf(*u.antwoord("sites_erbij", 0).zoek("ok")), R"(["youtube.com/watch"])");
    EXPECT_EQ(fout(u.antwoord("app_weg", 0)), "Tijdens een ronde blijft je slot zoals het is.");

    // The first round: lit, ended by the tick with a notification, counted.
    long brandt = u.zoek(R"("tekst":"De vlam brandt. Ronde 1: 25 minuten focus.","stijl":"succes")");
    long klaar = u.zoek(R"("tekst":"Ronde klaar! Haal je beloning op.")");
    long melding = u.zoek(R"({"melding":{"titel":"Ronde klaar 🔥","tekst":"Haal je beloning op in Zindra."}})");
    long viering = u.zoek(
        R"({"event":"viering","payload":{"rondesVandaag":1,"doel":4,"verdiendeMinuten":10,"doelGehaald":false,"langePauze":false}})");
    // A piece that is not found gives -1 and breaks the chain, so this checks presence and order
    // at once.
    EXPECT_TRUE(brandt > 0 && brandt < klaar && klaar < melding && melding < viering)
        << brandt << " " << klaar << " " << melding << " " << viering;
    EXPECT_GT(u.zoek("Ronde geteld. Pauze: 5 minuten."), viering);

    // The fourth: the goal and the long pause.
    long vierde = u.zoek(
        R"({"rondesVandaag":4,"doel":4,"verdiendeMinuten":10,"doelGehaald":true,"langePauze":true})");
    EXPECT_GT(vierde, viering);
    // If `vierde` is -1, the cast makes it a huge index, the search finds nothing and -1 > -1
    // fails as it should.
    EXPECT_GT(u.zoek("Vier rondes! Lange pauze: 15 minuten.", static_cast<std::size_t>(vierde)), vierde);
    EXPECT_GT(u.zoek(R"("titel":"De vlam is uitgerust")"), 0);

    // Credit.
    EXPECT_EQ(fout(u.antwoord("start_scroll", 0)),
              "invalid args `minuten` for command `start_scroll`: invalid type: floating point number, expected i64");
    EXPECT_TRUE(ok(u.antwoord("start_scroll", 1)));
    EXPECT_GT(u.zoek("Het slot is 10 minuten open. Geniet ervan."), 0);
    EXPECT_GT(u.zoek("Gestopt: 8 min terug in je tegoed. Het slot is weer dicht."), 0);

    // Keys.
    EXPECT_TRUE(ok(u.antwoord("start_sleutel", 0)));
    EXPECT_GT(u.zoek(R"({"melding":{"titel":"Sleutel verlopen","tekst":"Het slot is weer dicht."}})"), 0);
    EXPECT_TRUE(ok(u.antwoord("start_sleutel", 1)));
    EXPECT_EQ(fout(u.antwoord("start_sleutel", 2)), "Er is nu geen sleutel te halen.");
    EXPECT_EQ(fout(u.antwoord("start_sleutel", 3)), "Er is nu geen sleutel te halen.");
    EXPECT_GT(u.zoek(R"({"meestarten":"aan"})"), 0);
    EXPECT_EQ(fout(u.antwoord("sites_weg", 0)), "De kluis is dicht. Aanpassen kan tijdens een openingstijd.");
    EXPECT_TRUE(ok(u.antwoord("app_erbij", 0)));
    EXPECT_EQ(fout(u.antwoord("Start_ronde", 0)), "Command Start_ronde not found");

    // The data file holds the day.
    std::ifstream f(map.pad / ".local/share/nl.zindra.app/zindra.json");
    // The extra parentheses keep this from being read as a function declaration. The host has
    // ended by now, so the file is final.
    std::string tekst((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto doc = json_lees(tekst);
    ASSERT_TRUE(doc) << tekst;
    const Json* staat = doc->zoek("staat");
    ASSERT_TRUE(staat);
    // Four rounds of 25 minutes give 100, at 10 earned each 40. The 12 spent fits 2 minutes of
    // scrolling plus two keys of 5; refused keys are not counted.
    EXPECT_EQ(json_schrijf(*staat->zoek("stats")),
              R"({"2026-12-14":{"rounds":4,"aborted":0,"focusMinutes":100,"earnedMinutes":40,"spentMinutes":12,"sleutels":2}})");
    EXPECT_EQ(json_schrijf(*staat->zoek("config")->zoek("uitweg")), R"("kluis")");
    EXPECT_EQ(json_schrijf(*doc->zoek("bureaublad")),
              R"({"sites":["youtube.com/watch"],"appsMacos":[],"appsWindows":[],"appsLinux":[{"id":"com.example.Spel","naam":"Spel"}]})");
    // 40 earned, 10 spent, 8 back.
    EXPECT_EQ(json_schrijf(*staat->zoek("tegoedSeconds")), "2280");
    // The backup follows the data file.
    std::ifstream r(map.pad / ".local/state/nl.zindra.app/zindra.reserve.json");
    std::string reserve((std::istreambuf_iterator<char>(r)), std::istreambuf_iterator<char>());
    EXPECT_EQ(reserve, tekst);
}

TEST(Testhost, TheViewModelNeverCarriesSecrets) {
    TijdelijkeMap map;
    // Start-up writes the data file holding the token; asking for `beeld` puts the answer to the
    // test beside the events.
    Uitvoer u = draai(map.pad, Script().opdracht("beeld").tekst());
    std::ifstream f(map.pad / ".local/share/nl.zindra.app/zindra.json");
    std::string tekst((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto doc = json_lees(tekst);
    ASSERT_TRUE(doc);
    std::string token = doc->zoek("voorkeuren")->zoek("slotToken")->als_tekst();
    // Stops here on a wrong length: an empty token would be "found" in every line below.
    ASSERT_EQ(token.size(), 32u);
    for (const auto& r : u.regels) EXPECT_EQ(json_schrijf(r).find(token), std::string::npos);
    EXPECT_TRUE(ok(u.antwoord("beeld", 0)));
}

// The desktop's own services answer from outside: the host's home holds a
// desktop entry with an icon and a hidden one, beside the machine's own.
TEST(Testhost, InstalledApplicationsAndIconsComeFromTheDesktop) {
    TijdelijkeMap map;
    // The host points `XDG_DATA_HOME` at `.local/share` in its folder, so entries placed here
    // before it starts count as the user's own.
    fs::path apps = map.pad / ".local/share/applications";
    fs::create_directories(apps);
    // A picture of one pixel.
    const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                                 0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47,
                                 0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    std::ofstream(map.pad / "spel.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(apps / "zindra-proefspel.desktop")
        << "[Desktop Entry]\nType=Application\nName=Proefspel\nExec=true\nIcon=" << (map.pad / "spel.png").string() << "\n";
    std::ofstream(apps / "discord.desktop") << "[Desktop Entry]\nType=Application\nName=Discord\nExec=true\n";
    std::ofstream(apps / "zindra-verstopt.desktop") << "[Desktop Entry]\nType=Application\nName=Verstopt\nExec=true\nNoDisplay=true\n";
    std::string pad = (apps / "zindra-proefspel.desktop").string();

    Script s;
    // The path goes into the JSON unescaped, which works because it holds no quotes or
    // backslashes.
    s.opdracht("apps_lijst").opdracht("app_icoon", R"({"pad":")" + pad + R"("})").opdracht("browsers");
    auto u = draai(map.pad, s.tekst());
    std::string lijst = json_schrijf(*u.antwoord("apps_lijst", 0).zoek("ok"));
    // Searched as a piece of the list, since the machine's own applications are in it too. The id
    // is the file name without `.desktop`.
    EXPECT_NE(lijst.find(R"({"id":"zindra-proefspel","naam":"Proefspel","pad":")" + pad + R"(","voorgesteld":false})"),
              std::string::npos)
        << lijst;
    EXPECT_NE(lijst.find(R"("id":"discord","naam":"Discord")"), std::string::npos);
    EXPECT_NE(lijst.find(R"("naam":"Discord","pad":")" + (apps / "discord.desktop").string() + R"(","voorgesteld":true)"),
              std::string::npos)
        << "a known distraction is suggested";
    EXPECT_EQ(lijst.find("zindra-verstopt"), std::string::npos);

    const Json* icoon = u.antwoord("app_icoon", 0).zoek("ok");
    ASSERT_TRUE(icoon && icoon->is_tekst());
    // This is how the fixed PNG signature begins in base64. Only the start is compared, so the
    // picture itself may be encoded differently from the file.
    EXPECT_TRUE(icoon->als_tekst().starts_with("data:image/png;base64,iVBORw0KGgo")) << icoon->als_tekst();
    const Json* browsers = u.antwoord("browsers", 0).zoek("ok");
    // Which browsers there are depends on the machine, so only the shape of the answer is checked.
    ASSERT_TRUE(browsers && browsers->is_lijst());
}
