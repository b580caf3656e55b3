/*
 * Tests the bridge between the pages and the shell, from the addresses it accepts to the answers
 * it gives. Addresses, the injected script, message reading and answer writing are checked as
 * plain functions first. The later tests send whole messages through a recording shell, which
 * either acts on the calling window itself or hands a command to the installed handler. The last
 * test installs the program's real handler on a fresh state, to see what a page can and cannot
 * reach.
 */
#include "app/integratie/brug.hpp"
#include "app/basis/looptijd.hpp"
#include "app/proces/opstart.hpp"
#include "tests/app/hulp/omgeving.hpp"
#include "tests/steun/nepschil.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace zindra::schil;
using zindra::kern::Json;

TEST(Brug, OnlyOurSchemeAndHostAreOurs) {
    struct Geval {
        const char* uri;
        // The path to serve, or none when the address is not ours.
        std::optional<std::string> pad;
    } gevallen[] = {
        {"zindra-ui://app/index.html", "/index.html"},
        {"zindra-ui://app/", "/index.html"},
        {"zindra-ui://app", "/index.html"},
        {"zindra-ui://app/assets/index-1.js?v=2#x", "/assets/index-1.js"},
        {"zindra-ui://app.evil.example/index.html", std::nullopt},
        {"zindra-ui://app:8080/index.html", std::nullopt},
        {"zindra-ui://apps/index.html", std::nullopt},
        {"zindra-ui://other/index.html", std::nullopt},
        {"zindra://koppel/ABCD1234", std::nullopt},
        {"https://app/index.html", std::nullopt},
        {"about:blank", std::nullopt},
    };
    // The host must match as a whole: "apps" and "app.evil.example" begin with "app" and are still
    // refused, and so is "app" with a port. An address without a path, or with just a slash, gives
    // /index.html, and the query and fragment are dropped, so "index-1.js?v=2#x" becomes
    // "index-1.js".
    for (const auto& g : gevallen) {
        EXPECT_EQ(ui_pad(g.uri), g.pad) << g.uri;
        // Both functions must agree on every address: it is ours exactly when it has a path.
        EXPECT_EQ(is_eigen_adres(g.uri), g.pad.has_value()) << g.uri;
    }
}

TEST(Brug, InjectedScriptNamesTheWindow) {
    EXPECT_EQ(voorbereid_script("hoofd"), R"(window.__ZINDRA__ = { venster: "hoofd" };)");
    // The quote in the name comes out escaped, so the name cannot end the string literal it stands
    // in.
    EXPECT_EQ(voorbereid_script("a\"</script>"), R"(window.__ZINDRA__ = { venster: "a\"</script>" };)");
    EXPECT_EQ(voorbereid_script("schild", true), R"(window.__ZINDRA__ = { venster: "schild", ondoorzichtig: true };)");
}

TEST(Brug, MessagesAreReadStrictly) {
    auto opdracht = lees_brugbericht(R"({"soort":"opdracht","naam":"start_scroll","args":{"minuten":5}})");
    ASSERT_TRUE(std::holds_alternative<OpdrachtBericht>(opdracht));
    EXPECT_EQ(std::get<OpdrachtBericht>(opdracht).naam, "start_scroll");
    EXPECT_EQ(json_schrijf(std::get<OpdrachtBericht>(opdracht).args), R"({"minuten":5})");
    auto zonder = lees_brugbericht(R"({"soort":"opdracht","naam":"beeld"})");
    // Missing args are read as an empty object, so a handler need not tell the two apart. Args of
    // another type, such as [1] in the list below, make the whole message unknown.
    EXPECT_EQ(json_schrijf(std::get<OpdrachtBericht>(zonder).args), "{}");
    auto venster = lees_brugbericht(R"({"soort":"venster","actie":"sleep"})");
    EXPECT_EQ(std::get<VensterBericht>(venster).actie, VensterActie::Sleep);

    // Text that is no JSON, JSON that is no object, missing or mistyped fields, unknown values and
    // text after the object all end as the same unknown message, without an exception.
    for (const char* onbekend : {
             "", "null", "[]", "\"opdracht\"", "{}", R"({"soort":"opdracht"})",
             R"({"soort":"opdracht","naam":5})", R"({"soort":"opdracht","naam":"x","args":[1]})",
             R"({"soort":"venster","actie":"maximaliseer"})", R"({"soort":"venster"})", R"({"soort":"iets"})",
             R"({"soort":"opdracht","naam":"x"} trailing)",
         })
        EXPECT_TRUE(std::holds_alternative<OnbekendBericht>(lees_brugbericht(onbekend))) << onbekend;
}

TEST(Brug, AnswersOkOrFout) {
    // The first holds a default value and is written as null. It is still a success, which is why
    // it appears under "ok".
    const zindra::schil::Antwoord niets{std::in_place}, waar{std::in_place, true};
    EXPECT_EQ(brug_antwoord(niets), R"({"ok":null})");
    EXPECT_EQ(brug_antwoord(waar), R"({"ok":true})");
    EXPECT_EQ(brug_antwoord(std::unexpected(std::string("Er loopt al een ronde."))),
              R"({"fout":"Er loopt al een ronde."})");
    // Even an empty error text is written under "fout", so a failure cannot pass for a success.
    EXPECT_EQ(brug_antwoord(std::unexpected(std::string())), R"({"fout":""})");
}

TEST(Brug, CommandsReachTheHandlerWithTheirWindowAndAnswerOnce) {
    NepSchil schil;
    std::vector<Aanroep> aanroepen;
    // The handler only stores the call and returns, which shows that the answer function stays
    // usable after the handler has finished.
    schil.afhandelaars.opdracht = [&](Aanroep a) { aanroepen.push_back(std::move(a)); };
    schil.stuur_bericht("mini", R"({"soort":"opdracht","naam":"beeld","args":{}})");
    ASSERT_EQ(aanroepen.size(), 1u);
    EXPECT_EQ(aanroepen[0].venster, "mini");
    EXPECT_EQ(aanroepen[0].naam, "beeld");
    EXPECT_TRUE(schil.antwoorden().empty());  // answered later, from another thread
    const zindra::schil::Antwoord tweeenveertig{std::in_place, 42};
    const zindra::schil::Antwoord te_laat{std::unexpect, "te laat"};
    // Both answers are given in order on another thread, and the join makes sure the second has
    // been tried before the check. The first one counts: the list must hold 42 and nothing of "te
    // laat".
    std::thread([&] {
        aanroepen[0].antwoord(tweeenveertig);
        aanroepen[0].antwoord(te_laat);
    }).join();
    ASSERT_TRUE(schil.wacht_op_antwoord(1));
    EXPECT_EQ(schil.antwoorden(), std::vector<std::string>{R"({"ok":42})"});
}

TEST(Brug, WindowActionsActOnTheCallingWindowAndStrangersAreRefused) {
    NepSchil schil;
    schil.stuur_bericht("schild", R"({"soort":"venster","actie":"verberg"})");
    schil.stuur_bericht("mini", R"({"soort":"venster","actie":"sleep"})");
    schil.stuur_bericht("hoofd", R"({"soort":"venster","actie":"minimaliseer"})");
    schil.stuur_bericht("hoofd", R"({"soort":"geheim"})");
    // The sender is checked as well as the message: a window the shell does not know gets an error
    // of its own.
    schil.stuur_bericht("vreemd", R"({"soort":"venster","actie":"toon"})");
    schil.stuur_bericht("hoofd", R"({"soort":"opdracht","naam":"beeld"})");  // no handler yet
    // Only the three accepted window actions leave a trace, each on the window that sent it, while
    // all six messages are answered in the order they were sent.
    EXPECT_EQ(schil.handelingen(), (std::vector<std::string>{"verberg schild", "sleep mini", "minimaliseer hoofd"}));
    EXPECT_EQ(schil.antwoorden(), (std::vector<std::string>{
                                      R"({"ok":null})", R"({"ok":null})", R"({"ok":null})",
                                      R"({"fout":"onbekend bericht"})", R"({"fout":"onbekend venster"})",
                                      R"({"fout":"Command beeld not found"})"}));
}

// Start at login, the shortcut, notifications and the updater are the shell's
// to call, never a page's: named as a command or as a window call, each is
// refused from every one of our windows, while the program's own commands are
// answered from all three.
TEST(Brug, NoPageReachesTheShellsOwnCalls) {
    zindra::app::basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    NepSchil schil;
    schil.afhandelaars.opdracht = zindra::app::proces::opdracht_afhandelaar(proef.omgeving);
    const std::string_view schilopdrachten[] = {
        "plugin:autostart|enable",      "plugin:autostart|disable",  "plugin:global-shortcut|register",
        "plugin:global-shortcut|unregister_all", "plugin:notification|notify", "plugin:updater|check",
        "plugin:updater|download_and_install", "plugin:window|set_title", "enable", "notify", "install",
    };
    // Counts the answers over the whole test. Each window gives 11 names times two messages plus
    // one command of our own, so 23, and the three windows together 69.
    std::size_t verwacht = 0;
    for (std::string_view venster : {"hoofd", "mini", "schild"}) {
        for (std::string_view naam : schilopdrachten) {
            // The same name is tried in both forms. As a command it is well formed and reaches the
            // handler, which does not know it; as a window action it already fails when the
            // message is read. That is why the two errors differ.
            Json opdracht = Json::object(), venstercall = Json::object();
            opdracht.voeg_toe("soort", "opdracht");
            opdracht.voeg_toe("naam", std::string(naam));
            venstercall.voeg_toe("soort", "venster");
            venstercall.voeg_toe("actie", std::string(naam));
            schil.stuur_bericht(venster, json_schrijf(opdracht));
            // Waiting for the new total first makes sure that the last answer belongs to this
            // message and not to the previous one.
            ASSERT_TRUE(schil.wacht_op_antwoord(++verwacht)) << venster << " " << naam;
            EXPECT_EQ(schil.antwoorden().back(), "{\"fout\":\"Command " + std::string(naam) + " not found\"}")
                << venster;
            schil.stuur_bericht(venster, json_schrijf(venstercall));
            ASSERT_TRUE(schil.wacht_op_antwoord(++verwacht));
            EXPECT_EQ(schil.antwoorden().back(), R"({"fout":"onbekend bericht"})") << venster << " " << naam;
        }
        // The counterpart to the refusals: from the same window, through the same handler, a
        // command of the program does get an answer. Only its beginning is compared, enough to
        // show a success that carries an object.
        schil.stuur_bericht(venster, R"({"soort":"opdracht","naam":"beeld","args":{}})");
        ASSERT_TRUE(schil.wacht_op_antwoord(++verwacht));
        EXPECT_TRUE(schil.antwoorden().back().starts_with(R"({"ok":{)")) << venster;
    }
    // Besides being answered with an error, none of the refused calls may have made the shell do
    // anything.
    EXPECT_TRUE(schil.handelingen().empty());
    looptijd.wacht();
}
