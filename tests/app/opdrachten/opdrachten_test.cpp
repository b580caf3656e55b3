/*
 * Checks how a command travels from its name to its single answer. Lookup must return the table's
 * own entry for an exact name and null otherwise; argument reading must reject bad JSON with exact
 * texts; and a call's answer handle must fire once, whether the body answers, throws or is never
 * run. The dispatcher tests share a fixture that joins gtest with the app setup, and gtest builds
 * a new one for each test, so state stored by one does not reach the next. Answers arrive through
 * lambdas that write to locals, so those locals are declared before the call that refers to them.
 */
#include "app/opdrachten/opdrachten.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <set>
#include <string>

#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "tests/app/app_opstelling.hpp"

using namespace zindra::app;
using namespace zindra::app::opdrachten;
using zindra::kern::Json;
using zindra::kern::json_lees;

namespace {


struct Dispatcher : ::testing::Test, test::AppOpstelling {};

}  // namespace

TEST(Opdrachttabel, FindsEveryNameAndNoNearMiss) {
    // Holds views, not copies, so the table's names must stay in place for the whole test.
    std::set<std::string_view> namen;
    std::size_t langste = 0;
    for (const auto& o : opdrachten::opdrachten()) {
        EXPECT_TRUE(namen.insert(o.naam).second) << "twice: " << o.naam;
        ASSERT_FALSE(o.naam.empty());
        langste = std::max(langste, o.naam.size());
        // Compares addresses, not contents: the lookup has to hand back the entry inside the same
        // table this loop walks, so a table rebuilt or copied per call would fail here.
        ASSERT_EQ(zoek_opdracht(o.naam), &o) << o.naam;
        // An entry with neither callable could be found by name but would have nothing to run.
        EXPECT_TRUE(o.lichaam || o.wachtend) << o.naam;
    }
    // Every name one step off: another length, another character at either
    // end, another case, a padding the lookup must not trim. One that happens
    // to be a name itself is skipped.
    for (std::string_view n : namen) {
        // A view cannot be changed, so the variants are built from an owned copy. For start_scroll
        // they include start_scrol, tart_scroll, ttart_scroll, start_scrolm and Start_scroll.
        std::string naam(n);
        std::string eerste = naam, laatste = naam, hoofd = naam;
        ++eerste.front();
        ++laatste.back();
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        hoofd.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(hoofd.front())));
        // The variant with '\0' is one byte longer than the name, so a lookup that compared C
        // strings would wrongly accept it.
        for (const std::string& mis : {naam.substr(0, naam.size() - 1), naam.substr(1), naam + naam.back(), naam + " ",
                                       " " + naam, naam + '\0', eerste, laatste, hoofd}) {
            // Also drops the upper-case variant when the first character has no other upper-case
            // form and the variant equals the name itself.
            if (namen.contains(mis)) continue;
            EXPECT_EQ(zoek_opdracht(mis), nullptr) << mis;
        }
    }
    EXPECT_EQ(zoek_opdracht(""), nullptr);
    // One character longer than the longest name in the table, so no entry can have this length.
    EXPECT_EQ(zoek_opdracht(std::string(langste + 1, 'a')), nullptr);
    EXPECT_EQ(zoek_opdracht(std::string(4096, '_')), nullptr);
}

// The false return leaves the answering to the caller. That only works if the call is not moved
// from when the name is unknown, in spite of the std::move at the call site.
TEST_F(Dispatcher, UnknownNameIsLeftToTheCallerAndAnsweredNotFound) {
    bool beantwoord = false;
    // The handle still answers when it is dropped at the end of the test, which writes to
    // beantwoord. Locals are destroyed in reverse order, so the flag is still alive then.
    opdrachten::Aanroep a{"Start_ronde", Json::object(), "hoofd", Antwoordgreep([&](Uitslag) { beantwoord = true; })};
    EXPECT_FALSE(verdeel_opdracht(omgeving, std::move(a)));
    EXPECT_FALSE(beantwoord);
    EXPECT_EQ(a.naam, "Start_ronde");  // still the caller's

    // The name is echoed untrimmed: its trailing space plus the one in the message gives the two
    // spaces before "not found".
    EXPECT_EQ(roep("start_ronde "), std::unexpected(std::string("Command start_ronde  not found")));
}

// Arguments are passed as JSON text so that 5.0, 1e2 and repeated keys reach the reader as
// written. Null and an array are treated like an object without the key, hence the same text for
// the first three rows. 9223372036854775808 is one above the largest i64 and gets the range error,
// not the type error.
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
        // a key twice is refused, as the data file's reader refuses it
        {"zet_autostart", R"({"aan":true,"aan":false})",
         "invalid args `aan` for command `zet_autostart`: duplicate field `aan`"},
        {"app_erbij", R"({"id":"a","naam":"A","naam":"B"})",
         "invalid args `naam` for command `app_erbij`: duplicate field `naam`"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(roep(g.opdracht, g.args), std::unexpected(std::string(g.fout))) << g.opdracht << " " << g.args;

    // Sizes no real use reaches are refused before anything is stored.
    std::string lang(max_arg_tekst + 1, 'a');
    // One byte over the limit. The expected texts spell out 4096 and 10000, so changing
    // max_arg_tekst or max_arg_lijst means changing them too.
    EXPECT_EQ(roep("app_erbij", R"({"id":")" + lang + R"(","naam":"A"})"),
              std::unexpected(std::string("invalid args `id` for command `app_erbij`: invalid length: a string of more than 4096 bytes")));
    // The byte limit holds for each string inside a list as well.
    EXPECT_EQ(roep("sites_erbij", R"({"invoer":[")" + lang + R"("]})"),
              std::unexpected(std::string("invalid args `invoer` for command `sites_erbij`: invalid length: a string of more than 4096 bytes")));
    std::string veel = R"({"sites":[)";
    // The <= makes one string too many: i runs from 0 to 10000, which gives 10001 elements. Only
    // the first goes without a comma.
    for (std::size_t i = 0; i <= max_arg_lijst; ++i) veel += i ? ",\"a\"" : "\"a\"";
    EXPECT_EQ(roep("sites_weg", veel + "]}"),
              std::unexpected(std::string("invalid args `sites` for command `sites_weg`: invalid length 10001, expected at most 10000 strings")));
    // Exactly max_arg_tekst bytes is still accepted, so the limit is inclusive.
    EXPECT_TRUE(roep("app_erbij", R"({"id":")" + std::string(max_arg_tekst, 'a') + R"(","naam":"A"})").has_value());
}

TEST_F(Dispatcher, AnExceptionInABodyIsAnsweredOnce) {
    // Built by hand and not part of the table, so it is run directly instead of being looked up by
    // name.
    Opdracht gooit{"gooit", {}, 0, [](const Opdrachtomgeving&, const Argumenten&) -> Uitslag {
                       throw std::runtime_error("kapot");
                   }};
    int antwoorden = 0;
    Uitslag laatste;
    opdrachten::Aanroep a{"gooit", Json::object(), "hoofd", Antwoordgreep([&](Uitslag u) {
                  ++antwoorden;
                  laatste = std::move(u);
              })};
    // The failure has to be answered before this returns; otherwise "tweede" below would be the
    // first answer and win.
    voer_opdracht_uit(omgeving, gooit, a);
    a.antwoord.geef(std::unexpected(std::string("tweede")));  // a second answer is dropped
    EXPECT_EQ(antwoorden, 1);
    // The caller gets the fixed failure text; "kapot" from the exception does not reach it.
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
        // Copies share one pending answer. Both handles go at the closing brace, and only together
        // may they produce the "not carried out" answer: one per handle would count 2.
        Antwoordgreep kopie = a;
    }
    EXPECT_EQ(antwoorden, 1);
    EXPECT_EQ(laatste, std::unexpected(std::string(tekst_niet_uitgevoerd)));
}
