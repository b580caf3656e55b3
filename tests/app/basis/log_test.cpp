/*
 * Follows a log record from the text of one line to its end: format, local time, filter, file on
 * disk, escaping, and the report of an uncaught exception. The Logboek tests read the file back
 * byte for byte, while those of the log functions collect records with LogOpname. The time test
 * changes TZ for the whole process and must put it back before it returns.
 */
#include "tests/steun/log_opname.hpp"
#include "app/basis/hartslag.hpp"
#include "app/basis/log.hpp"

#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace zindra::app;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;


// ERROR, DEBUG and TRACE fill five characters, WARN and INFO get one extra space. With 19
// characters of time and a space on either side of the level, the message starts at offset 26 in
// each line.
TEST(Logregel, LevelColumnKeepsMessagesAligned) {
    struct Geval {
        basis::Niveau niveau;
        const char* regel;
    } gevallen[] = {
        {basis::Niveau::Fout, "2026-03-07 09:05:02 ERROR bericht\n"},
        {basis::Niveau::Waarschuwing, "2026-03-07 09:05:02 WARN  bericht\n"},
        {basis::Niveau::Info, "2026-03-07 09:05:02 INFO  bericht\n"},
        {basis::Niveau::Debug, "2026-03-07 09:05:02 DEBUG bericht\n"},
        {basis::Niveau::Spoor, "2026-03-07 09:05:02 TRACE bericht\n"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(basis::vorm_logregel("2026-03-07 09:05:02", g.niveau, "bericht"), g.regel);
    // A message with a line break stays as it is.
    EXPECT_EQ(basis::vorm_logregel("t", basis::Niveau::Info, "a\nb"), "t INFO  a\nb\n");
}

TEST(Logregel, TimeIsLocalDateHourMinuteAndEpochSecond) {
    const char* oud = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer that getenv gave.
    std::string bewaard = oud ? oud : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    EXPECT_EQ(basis::logregel_tijd(1772870702000), "2026-03-07 09:05:02");  // 08:05:02 UTC, winter
    EXPECT_EQ(basis::logregel_tijd(1782810000999), "2026-06-30 11:00:00");  // summer time, 999 ms cut
    // Before the epoch the time must count backwards: one second earlier is 23:59:59 UTC on 31
    // December, and the hour of winter time brings it back to 1 January.
    EXPECT_EQ(basis::logregel_tijd(-1000), "1970-01-01 00:59:59");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(basis::logregel_tijd(0), "1970-01-01 00:00:00");
    // A TZ that was not set before is removed again, so later tests find the environment as it
    // was.
    if (oud) ::setenv("TZ", bewaard.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

// For Info the target decides, case included: zindra_lib::opslag passes and Zindra does not.
// Warnings and errors pass even with an empty target, while Debug and Spoor stay out even for
// zindra_lib.
TEST(Logfilter, ErrorsAndWarningsAlwaysInfoOnlyForOurTargets) {
    struct Geval {
        basis::Niveau niveau;
        const char* doel;
        bool aan;
    } gevallen[] = {
        {basis::Niveau::Info, "zindra_lib::opslag", true},
        {basis::Niveau::Info, "zindra::venster", true},
        {basis::Niveau::Info, "zindra", true},
        {basis::Niveau::Info, "webkit::net", false},
        {basis::Niveau::Info, "", false},
        {basis::Niveau::Info, "Zindra", false},
        {basis::Niveau::Waarschuwing, "webkit::net", true},
        {basis::Niveau::Fout, "", true},
        {basis::Niveau::Debug, "zindra_lib", false},
        {basis::Niveau::Spoor, "zindra_lib", false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(basis::logboek_aan(g.niveau, g.doel), g.aan) << g.doel << " " << basis::niveau_naam(g.niveau);
}

TEST(Logboek, FileIsEmptiedOnlyAbove512KiBAndAlwaysAppended) {
    // Both sides of the limit: a file of exactly max_grootte keeps its content, one byte more and
    // it is emptied.
    for (std::uintmax_t grootte : {basis::Logboek::max_grootte, basis::Logboek::max_grootte + 1}) {
        TijdelijkeMap map;
        auto pad = map.pad / "zindra.log";
        { std::ofstream(pad) << std::string(grootte, 'x'); }
        auto boek = basis::Logboek::open(map.pad);
        ASSERT_TRUE(boek->heeft_bestand());
        // Another process (the watchdog) writes between our lines: nothing may be overwritten.
        boek->schrijf(basis::Niveau::Info, "zindra_lib", "eerste");
        { std::ofstream(pad, std::ios::app) << "kind\n"; }
        boek->schrijf(basis::Niveau::Fout, "elders", "tweede");
        // Info from a foreign target must not reach the file; the exact size checked below would
        // show it.
        boek->schrijf(basis::Niveau::Info, "elders", "weggefilterd");
        std::string tekst = lees_bestand(pad);
        bool geleegd = grootte > basis::Logboek::max_grootte;
        EXPECT_EQ(tekst.starts_with("xxx"), !geleegd) << grootte;
        // Skips the old x's if they were kept, so both sizes share the offsets below.
        auto rest = geleegd ? tekst : tekst.substr(grootte);
        // Each of our lines is 33 bytes: 20 for the time and its space, 6 for the padded level and
        // its space, 7 for the message and its line break. With the 5 bytes of "kind\n" between
        // them that makes 71.
        ASSERT_EQ(rest.size(), 20 + 6 + 7 + 5 + 20 + 6 + 7) << rest;
        EXPECT_EQ(rest.substr(19, 14), " INFO  eerste\n");
        EXPECT_EQ(rest.substr(33, 5), "kind\n");
        // The second line starts at 33 + 5 = 38, and its 19 characters of time end at 57. The time
        // itself is not compared, as it differs with each run.
        EXPECT_EQ(rest.substr(57), " ERROR tweede\n");
    }
}

TEST(Logboek, MissingFolderIsCreatedAndUnopenableFileLeavesStderrOnly) {
    TijdelijkeMap map;
    auto diep = map.pad / "a" / "b";
    EXPECT_TRUE(basis::Logboek::open(diep)->heeft_bestand());
    EXPECT_TRUE(fs::exists(diep / "zindra.log"));
    // The folder is shared with the data file and its tokens: private, new folders and file alike.
    auto rechten = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    // The open makes two folders here, and the upper one must be as private as the one that holds
    // the log.
    EXPECT_EQ(rechten(map.pad / "a"), fs::perms::owner_all);
    EXPECT_EQ(rechten(diep), fs::perms::owner_all);
    EXPECT_EQ(rechten(diep / "zindra.log"), fs::perms::owner_read | fs::perms::owner_write);
    // A folder in the place of the log file cannot be opened for writing.
    fs::create_directories(map.pad / "c" / "zindra.log");
    auto zonder = basis::Logboek::open(map.pad / "c");
    // The caller still gets a log it can write to, so a failed open needs no separate path.
    EXPECT_FALSE(zonder->heeft_bestand());
    zonder->schrijf(basis::Niveau::Fout, "zindra_lib", "alleen naar stderr");  // must not crash
}

TEST(Vul, FillsPlacesInOrder) {
    EXPECT_EQ(basis::vul("a {} b {} c", "x", 42), "a x b 42 c");
    EXPECT_EQ(basis::vul("{}{}", std::string("p"), -7LL), "p-7");
    // The largest 32-bit unsigned value must not come out as -1.
    EXPECT_EQ(basis::vul("{} {}", true, 4294967295u), "true 4294967295");
    // A value without a place is added after a space instead of being lost.
    EXPECT_EQ(basis::vul("geen plek", 1), "geen plek 1");
    EXPECT_EQ(basis::vul("{} over", std::string_view("tekst")), "tekst over");
    // Streaming a path would put quotes around it; here it must come out bare.
    EXPECT_EQ(basis::vul("{}", fs::path("/tmp/x")), "/tmp/x");
}

TEST(OntsnapStuurtekens, ControlCharactersBecomeVisible) {
    struct Geval {
        // std::string rather than const char*, so that a case can hold a zero byte: the explicit
        // length 5 keeps the x behind it.
        std::string in, uit;
    } gevallen[] = {
        {"gewoon é €", "gewoon é €"},
        {"regel\nnep 2026-01-01 00:00:00 ERROR", "regel\\nnep 2026-01-01 00:00:00 ERROR"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mrood", "\\x1b[31mrood"},
        {"del\x7f", "del\\x7f"},
        {"c1\xc2\x85", "c1\\u0085"},
        {"kapot\xff", "kapot\xef\xbf\xbd"},
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
    };
    // Characters are judged by code point, not by byte: U+0085 is a control character and is
    // written out, U+00A0 just past that range stays. A byte that is not UTF-8 becomes U+FFFD.
    for (const auto& g : gevallen) EXPECT_EQ(basis::ontsnap_stuurtekens(g.in), g.uit);
}

TEST(LogOpname, SeesOnlyRecordsThatPassTheFilter) {
    LogOpname opname;
    basis::log_info("zindra_lib::opslag", "bewaren mislukt: {}", "schijf vol");
    basis::log_info("gtk", "ruis");
    basis::log_waarschuwing("gtk", "let op");
    auto regels = opname.regels();
    // Of the three records, the Info from gtk is dropped and its warning kept.
    ASSERT_EQ(regels.size(), 2u);
    EXPECT_EQ(regels[0].doel, "zindra_lib::opslag");
    EXPECT_EQ(regels[0].bericht, "bewaren mislukt: schijf vol");
    EXPECT_EQ(regels[1].niveau, basis::Niveau::Waarschuwing);
}

TEST(Paniek, ReportNamesThePlaceAndTheText) {
    LogOpname opname;
    try {
        throw std::runtime_error("kapot");
    } catch (...) {
        basis::meld_paniek(std::current_exception());
    }
    auto regels = opname.regels();
    ASSERT_EQ(regels.size(), 1u);
    EXPECT_EQ(regels[0].doel, "zindra_lib::hartslag");
    EXPECT_TRUE(regels[0].bericht.starts_with("paniek: ")) << regels[0].bericht;
    // Just the file name and its colon are looked for, so moving code in this file does not break
    // the check.
    EXPECT_NE(regels[0].bericht.find("log_test.cpp:"), std::string::npos);
    EXPECT_TRUE(regels[0].bericht.ends_with("\nkapot"));
}

TEST(PaniekDeathTest, TerminateIsLoggedBeforeTheDefaultHandling) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The hook is installed inside the statement, so it takes effect in the child process alone.
    // The pattern is searched for in what the child wrote to stderr, so the report must be out
    // before the process ends.
    EXPECT_DEATH(
        {
            basis::installeer_paniek_haak();
            // An exception escaping a thread's body ends the process through std::terminate.
            std::thread([] { throw std::logic_error("onverwacht"); }).join();
        },
        "ERROR paniek: onopgevangen std::logic_error\nonverwacht");
}
