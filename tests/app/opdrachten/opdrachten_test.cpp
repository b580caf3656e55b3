#include "app/opdrachten/opdrachten.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "tests/app/app_opstelling.hpp"

using namespace zindra::app;
using zindra::kern::Json;
using zindra::kern::json_lees;

namespace {


struct Dispatcher : ::testing::Test, test::AppOpstelling {};

}  // namespace

TEST(Opdrachttabel, HoldsTheFortyEightNamesGroupedByLength) {
    std::set<std::string_view> namen;
    for (const auto& o : opdrachten()) {
        namen.insert(o.naam);
        EXPECT_GE(o.naam.size(), 4u);
        EXPECT_LE(o.naam.size(), 21u);
        EXPECT_NE(o.naam.size(), 6u);
        EXPECT_NE(o.naam.size(), 19u);
        EXPECT_NE(o.naam.size(), 20u);
        ASSERT_EQ(zoek_opdracht(o.naam), &o) << o.naam;
        EXPECT_TRUE(o.lichaam || o.wachtend) << o.naam;
    }
    EXPECT_EQ(namen.size(), 48u);
    for (std::string_view n : std::initializer_list<std::string_view>{"Start_ronde", "start_ronde ", " doof", "", "doo", "beeldje", "vangnet_uit_aanvragenx",
                               "start_rondf", std::string_view("doof\0", 5)})
        EXPECT_EQ(zoek_opdracht(n), nullptr) << n;
}

TEST_F(Dispatcher, UnknownNameIsLeftToTheCallerAndAnsweredNotFound) {
    bool beantwoord = false;
    Aanroep a{"Start_ronde", Json::object(), "hoofd", Antwoordgreep([&](Uitslag) { beantwoord = true; })};
    EXPECT_FALSE(verdeel_opdracht(omgeving, std::move(a)));
    EXPECT_FALSE(beantwoord);
    EXPECT_EQ(a.naam, "Start_ronde");  // still the caller's

    EXPECT_EQ(roep("start_ronde "), std::unexpected(std::string("Command start_ronde  not found")));
}

TEST_F(Dispatcher, ArgumentErrorsCarryTheExactRejectionText) {
    struct Geval {
        const char* opdracht;
        const char* args;
        const char* fout;
    } gevallen[] = {
        {"start_scroll", "{}",
         "invalid args `minuten` for command `start_scroll`: command start_scroll missing required key minuten"},
        {"start_scroll", "null",
         "invalid args `minuten` for command `start_scroll`: command start_scroll missing required key minuten"},
        {"start_scroll", "[5]",
         "invalid args `minuten` for command `start_scroll`: command start_scroll missing required key minuten"},
        {"start_scroll", R"({"minuten":2.5})",
         "invalid args `minuten` for command `start_scroll`: invalid type: floating point number, expected i64"},
        {"start_scroll", R"({"minuten":5.0})",
         "invalid args `minuten` for command `start_scroll`: invalid type: floating point number, expected i64"},
        {"start_scroll", R"({"minuten":1e2})",
         "invalid args `minuten` for command `start_scroll`: invalid type: floating point number, expected i64"},
        {"start_scroll", R"({"minuten":9223372036854775808})",
         "invalid args `minuten` for command `start_scroll`: invalid value: integer out of range, expected i64"},
        {"start_scroll", R"({"minuten":"5"})",
         "invalid args `minuten` for command `start_scroll`: invalid type: string, expected i64"},
        {"venster", R"({"actie":1})", "invalid args `actie` for command `venster`: invalid type: integer, expected a string"},
        {"venster", R"({"actie":null})", "invalid args `actie` for command `venster`: invalid type: null, expected a string"},
        {"zet_autostart", R"({"aan":"ja"})",
         "invalid args `aan` for command `zet_autostart`: invalid type: string, expected a boolean"},
        {"sites_erbij", R"({"invoer":"youtube.com"})",
         "invalid args `invoer` for command `sites_erbij`: invalid type: string, expected a sequence of strings"},
        {"sites_weg", R"({"sites":["a.nl",3]})",
         "invalid args `sites` for command `sites_weg`: invalid type: integer, expected a string"},
        // Two arguments are read in order: the first error ends the call.
        {"zet_voorkeur", R"({"naam":"meldingen"})",
         "invalid args `waarde` for command `zet_voorkeur`: command zet_voorkeur missing required key waarde"},
        {"zet_voorkeur", R"({"waarde":1})",
         "invalid args `naam` for command `zet_voorkeur`: command zet_voorkeur missing required key naam"},
        {"app_erbij", "{}", "invalid args `id` for command `app_erbij`: command app_erbij missing required key id"},
        {"app_erbij", R"({"id":"a","naam":{}})",
         "invalid args `naam` for command `app_erbij`: invalid type: map, expected a string"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(roep(g.opdracht, g.args), std::unexpected(std::string(g.fout))) << g.opdracht << " " << g.args;
}

TEST_F(Dispatcher, AnExceptionInABodyIsAnsweredOnce) {
    Opdracht gooit{"gooit", {}, 0, [](const Opdrachtomgeving&, const Argumenten&) -> Uitslag {
                       throw std::runtime_error("kapot");
                   }};
    int antwoorden = 0;
    Uitslag laatste;
    Aanroep a{"gooit", Json::object(), "hoofd", Antwoordgreep([&](Uitslag u) {
                  ++antwoorden;
                  laatste = std::move(u);
              })};
    voer_opdracht_uit(omgeving, gooit, a);
    a.antwoord.geef(std::unexpected(std::string("tweede")));  // a second answer is dropped
    EXPECT_EQ(antwoorden, 1);
    EXPECT_EQ(laatste, std::unexpected(std::string(tekst_mislukt)));
}

TEST(Antwoordgreep, AHandleDroppedUnansweredStillAnswersOnce) {
    int antwoorden = 0;
    Uitslag laatste;
    {
        Antwoordgreep a([&](Uitslag u) {
            ++antwoorden;
            laatste = std::move(u);
        });
        Antwoordgreep kopie = a;
    }
    EXPECT_EQ(antwoorden, 1);
    EXPECT_EQ(laatste, std::unexpected(std::string(tekst_niet_uitgevoerd)));
}
