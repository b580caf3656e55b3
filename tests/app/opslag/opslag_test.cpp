/*
 * Exercises the storage code against real files in a throwaway home folder: where the data file
 * and its backup go, how they are loaded, repaired and saved. Most tests plant raw bytes on disk,
 * run laad_opslag, and then check three results together: the returned Geladen, what is left in
 * the folders, and the logged lines. vul_aan comes after loading, because it changes the document
 * by filling in a name or token. The save tests drive schrijf_veilig, sometimes through subclasses
 * of Bestandsdiensten that fail, shorten or count single system calls. The clock is replaced where
 * a set-aside file's name must be known beforehand.
 */
#include "tests/steun/log_opname.hpp"
#include "app/opslag/opslag.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/toestand/toestand.hpp"
#include "tests/app/nep_tijd.hpp"
#include "tests/app/hulp/zonder_noreplace.hpp"

using namespace zindra::app;
using namespace zindra::app::opslag;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so existence
// needs its own check where that difference matters.
std::string lees_alles(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Goes around schrijf_veilig, so the content may be broken and the modes are whatever the umask
// leaves. The stream is a temporary and closes at the end of its statement, so the bytes are in
// the file before the caller goes on.
void schrijf_ruw(const fs::path& p, std::string_view inhoud) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << inhoud;
}

// lstat looks at a link itself and not at its target. The mask drops the file type bits, so the
// result compares directly with a value such as 0600.
mode_t modus(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A temporary home folder with the data and state folders inside it.
struct OpslagTest : testing::Test {
    fs::path thuis;
    fs::path datamap, reservemap;
    OpslagTest() {
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // string literal. Only thuis exists afterwards; datamap and reservemap are just paths
        // until a test or a save makes them.
        char sjabloon[] = "/tmp/zindra-opslag-XXXXXX";
        thuis = ::mkdtemp(sjabloon);
        datamap = thuis / ".local/share/nl.zindra.app";
        reservemap = thuis / ".local/state/nl.zindra.app";
    }
    ~OpslagTest() override { fs::remove_all(thuis); }

    fs::path hoofd() const { return datamap / "zindra.json"; }
    fs::path reserve() const { return reservemap / "zindra.reserve.json"; }

    // The token is 32 lower-case hex characters, which vul_aan leaves alone. The streak of 7 and
    // the given name let a test tell this document from a standard one.
    static std::string goed_document(std::string naam) {
        opslag::Bestand b = opslag::standaard_bestand();
        b.voorkeuren.apparaatNaam = std::move(naam);
        b.voorkeuren.slotToken = "00112233445566778899aabbccddeeff";
        b.staat.streak = 7;
        return opslag::bestand_naar_tekst(b);
    }
};

TEST_F(OpslagTest, FoldersFollowTheXdgRules) {
    const char* bewaar[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    // The values are copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. nullopt records a variable that was not set, so that it is removed again at the end
    // and not left as an empty string.
    std::vector<std::optional<std::string>> oud;
    for (const char* n : bewaar) oud.push_back(std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt);

    ::setenv("HOME", thuis.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_STATE_HOME", "relatief/pad", 1);  // not absolute: ignored
    // Both fall back to HOME: the data folder because its variable is unset, the state folder
    // because its variable holds a relative path.
    EXPECT_EQ(opslag::data_map(), datamap);
    EXPECT_EQ(opslag::reserve_map(), reservemap);
    ::setenv("XDG_DATA_HOME", "/elders/data", 1);
    EXPECT_EQ(opslag::data_map(), fs::path("/elders/data/nl.zindra.app"));
    ::unsetenv("HOME");
    // Without HOME, and with only a relative XDG_STATE_HOME, there is nothing to build a path on.
    EXPECT_EQ(opslag::reserve_map(), std::nullopt);

    // The environment belongs to the whole process, so later tests would see these changes. The
    // checks above are EXPECT and not ASSERT, so a failed one does not skip this step.
    for (std::size_t i = 0; i < 3; ++i)
        oud[i] ? (void)::setenv(bewaar[i], oud[i]->c_str(), 1) : (void)::unsetenv(bewaar[i]);

    // Without a profile the backup path depends only on there being a state folder. A named
    // profile gets its own data file and no backup, even when a state folder is given.
    opslag::Paden gewoon = opslag::maak_paden(datamap, reservemap, std::nullopt);
    EXPECT_EQ(gewoon.hoofdpad, hoofd());
    EXPECT_EQ(gewoon.reservepad, reserve());
    EXPECT_EQ(opslag::maak_paden(datamap, std::nullopt, std::nullopt).reservepad, std::nullopt);
    opslag::Paden werk = opslag::maak_paden(datamap, reservemap, "werk");
    EXPECT_EQ(werk.hoofdpad, datamap / "zindra-werk.json");
    EXPECT_EQ(werk.reservepad, std::nullopt);
    // A profile name stays one plain file name inside the data folder.
    EXPECT_EQ(opslag::maak_paden(datamap, reservemap, "../../x").hoofdpad, datamap / "zindra-______x.json");
}

TEST_F(OpslagTest, NothingOnDiskGivesAFreshCompletedDocument) {
    test::NepTijd tijd;
    opslag::Geladen g = opslag::laad_opslag(datamap, reservemap, std::nullopt, tijd);
    EXPECT_TRUE(g.vers);
    EXPECT_FALSE(g.hersteld);
    // Compared before vul_aan runs, since that call puts in a name and a random token.
    EXPECT_EQ(g.bestand, opslag::standaard_bestand());
    opslag::vul_aan(g, "  Werkplek van Anna \n");
    EXPECT_EQ(g.bestand.voorkeuren.apparaatNaam, "Werkplek van Anna");
    EXPECT_TRUE(opslag::slot_token_bruikbaar(g.bestand.voorkeuren.slotToken));
    EXPECT_EQ(g.bestand.voorkeuren.slotToken.size(), 32u);

    opslag::Geladen zonder_naam = opslag::laad_opslag(datamap, reservemap, std::nullopt, tijd);
    // A name of nothing but white space counts as no name, so the standard "Mac" stays.
    opslag::vul_aan(zonder_naam, " ");
    EXPECT_EQ(zonder_naam.bestand.voorkeuren.apparaatNaam, "Mac");
    // Two fresh documents must not share a token.
    EXPECT_NE(zonder_naam.bestand.voorkeuren.slotToken, g.bestand.voorkeuren.slotToken);

    // The first write creates the folders, private, and the file, private.
    ASSERT_TRUE(opslag::schrijf_veilig(g.paden.hoofdpad, opslag::bestand_naar_tekst(g.bestand)).has_value());
    // Dereferencing is fine here: a state folder was given and no profile, so the backup path is
    // set.
    ASSERT_TRUE(opslag::schrijf_veilig(*g.paden.reservepad, opslag::bestand_naar_tekst(g.bestand)).has_value());
    EXPECT_EQ(modus(datamap), 0700u);
    EXPECT_EQ(modus(reservemap), 0700u);
    EXPECT_EQ(modus(hoofd()), 0600u);
    auto terug = opslag::lees_bestand(hoofd());
    ASSERT_TRUE(std::holds_alternative<opslag::lees::Gelezen>(terug));
    EXPECT_EQ(std::get<opslag::lees::Gelezen>(terug).bestand, g.bestand);
    // The temporary file has become the data file by renaming, so none is left.
    EXPECT_FALSE(fs::exists(datamap / "zindra.tmp"));
}

TEST_F(OpslagTest, UnreadableDataFileIsSetAsideAndTheBackupTried) {
    struct Geval {
        const char* naam;
        std::string inhoud;
        std::string reden;  // as logged, empty when any reader text will do
    };
    // Each entry breaks one thing. The last is a good document followed by as many spaces as the
    // cap allows bytes, so its size alone is the reason for refusal: 67108864 bytes is 64 MiB.
    const Geval kapot[] = {
        {"empty file", "", ""},
        {"empty object", "{}", "er staat geen opslag van Zindra in"},
        {"not UTF-8", "{\"staat\":{\"x\":\"\xff\xfe\"}}", "stream did not contain valid UTF-8"},
        {"refused by the reader", R"({"staat":{"streak":1,"streak":2}})", "duplicate field `streak`"},
        {"another program's JSON", R"([1,2,3])", ""},
        {"a section's name damaged", R"({"staat":{},"bureaublad":{},"boek":{},"voorkeurem":{"slotToken":"00112233445566778899aabbccddeeff"}})",
         "missing field `voorkeuren` beside unknown field `voorkeurem`"},
        {"beyond the size cap", goed_document("Groot") + std::string(opslag::max_opslag_grootte, ' '),
         "groter dan 67108864 bytes"},
    };
    enum class Reserve { Geen, Goed, Kapot };
    for (const auto& k : kapot) {
        for (Reserve r : {Reserve::Geen, Reserve::Goed, Reserve::Kapot}) {
            SCOPED_TRACE(testing::Message() << k.naam << ", backup " << static_cast<int>(r));
            // Every combination uses the same clock reading, so a set-aside file from the previous
            // one would hold the expected name and push this one to a name with a number.
            fs::remove_all(thuis / ".local");
            schrijf_ruw(hoofd(), k.inhoud);
            if (r == Reserve::Goed) schrijf_ruw(reserve(), goed_document("Reserve-Mac"));
            if (r == Reserve::Kapot) schrijf_ruw(reserve(), "{\"kapot");

            LogOpname log;
            test::NepTijd tijd;
            // Milliseconds. The file name takes whole seconds, cut and not rounded: 1750000000999
            // becomes 1750000000, where rounding would give 1750000001.
            tijd.wand = 1'750'000'000'999;
            opslag::Geladen g = opslag::laad_opslag(datamap, reservemap, std::nullopt, tijd);

            fs::path opzij = datamap / "zindra.kapot-1750000000.json";
            EXPECT_FALSE(fs::exists(hoofd()));
            // Has to stop the test here, because lees_alles gives "" for a missing file and that
            // would match the "empty file" case.
            ASSERT_TRUE(fs::exists(opzij));
            EXPECT_EQ(lees_alles(opzij), k.inhoud);
            if (!k.reden.empty()) {
                EXPECT_TRUE(log.bevat("opslag onleesbaar: " + k.reden));
            }
            EXPECT_TRUE(log.bevat("opzij gezet als " + opzij.string()));

            // Only a readable backup counts as a restore. hersteld and vers are then opposites:
            // with no backup or a broken one the document is the standard one and vers is set.
            if (r == Reserve::Goed) {
                EXPECT_TRUE(g.hersteld);
                EXPECT_FALSE(g.vers);
                EXPECT_EQ(g.bestand.voorkeuren.apparaatNaam, "Reserve-Mac");
                EXPECT_EQ(g.bestand.staat.streak, 7);
                EXPECT_TRUE(log.bevat("de opslag is teruggezet uit de reservekopie"));
            } else {
                EXPECT_FALSE(g.hersteld);
                EXPECT_TRUE(g.vers);
                EXPECT_EQ(g.bestand, opslag::standaard_bestand());
            }
            if (r == Reserve::Kapot) {
                // The reader's own text stands between the brackets, so only the start and the end
                // of the line are compared, along with its level.
                bool gezien = false;
                for (const auto& regel : log.regels())
                    gezien |= regel.niveau == basis::Niveau::Fout && regel.bericht.starts_with("ook de reservekopie is onleesbaar (") &&
                              regel.bericht.ends_with("); opnieuw begonnen");
                EXPECT_TRUE(gezien);
                EXPECT_TRUE(fs::exists(reserve()));  // left for the next write to replace
            }
            for (const auto& regel : log.regels()) EXPECT_EQ(regel.doel, "zindra_lib::opslag");
        }
    }
}

TEST_F(OpslagTest, OnlyARegularFileIsRead) {
    // A FIFO would block the open for ever; a folder cannot be read.
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        fs::remove_all(thuis / ".local");
        fs::create_directories(datamap);
        fs::create_directories(reservemap);
        // Both places get the same kind of object, so the load has to refuse the data file and
        // then the backup too.
        for (const fs::path& p : {hoofd(), reserve()}) {
            if (fifo) {
                ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            } else {
                fs::create_directory(p);
            }
        }
        LogOpname log;
        test::NepTijd tijd;
        tijd.wand = 1'750'000'000'000;
        opslag::Geladen g = opslag::laad_opslag(datamap, reservemap, std::nullopt, tijd);
        EXPECT_TRUE(g.vers);
        EXPECT_TRUE(log.bevat("opslag onleesbaar: geen gewoon bestand"));
        EXPECT_TRUE(log.bevat("ook de reservekopie is onleesbaar (geen gewoon bestand); opnieuw begonnen"));
        // Setting aside is a rename, which works on a FIFO or a folder without opening it.
        // symlink_status likewise only looks at the name.
        EXPECT_TRUE(fs::exists(fs::symlink_status(datamap / "zindra.kapot-1750000000.json")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(hoofd())));
    }
}

TEST_F(OpslagTest, RepairLinesReachTheLogFileInstalledAfterThem) {
    // Start-up reads the data file before the log file is installed. The
    // child is forked, so it works in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // A broken data file with a good backup makes the child log several lines before its log file
    // exists: unreadable, set aside, restored.
    schrijf_ruw(hoofd(), "{\"kapot");
    schrijf_ruw(reserve(), goed_document("Reserve-Mac"));
    // The folder name is unique to this test, so this line cannot be mistaken for one from another
    // test in the same process.
    const std::string daarna = "daarna " + thuis.string();
    // The child leaves through _Exit, which runs no destructors, so the fixture folder stays for
    // the parent to read. It also means the log lines must have reached the file before that call.
    EXPECT_EXIT(
        {
            opslag::laad_opslag(datamap, reservemap);
            basis::installeer_logboek(basis::Logboek::open(datamap));
            basis::log_info("zindra_lib", "{}", daarna);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The early lines are the process's: those of the tests before this one
    // in the same process come first (also the same texts), so this start's
    // own are found from the line naming its own set-aside file on.
    std::string log = lees_alles(datamap / "zindra.log");
    // The child runs on the default clock, so the number in the set-aside name is unknown and the
    // search stops at the part before it.
    auto opzij = log.find("opzij gezet als " + (datamap / "zindra.kapot-").string());
    ASSERT_NE(opzij, std::string::npos) << log;
    auto regel_begin = log.rfind('\n', opzij);
    ASSERT_NE(regel_begin, std::string::npos) << log;
    // Searching back from the newline before the found line gives the start of the line above it,
    // which must be the one telling why the file was unreadable.
    auto vorige_begin = log.rfind('\n', regel_begin - 1);
    // With newlines at 10 and 50 this takes 40 characters from 11, up to and including the newline
    // at 50. When there is no earlier newline, npos wraps round in the unsigned subtraction and
    // the length becomes regel_begin + 1, counted from 0.
    auto vorige = log.substr(vorige_begin == std::string::npos ? 0 : vorige_begin + 1, regel_begin - vorige_begin);
    EXPECT_NE(vorige.find("opslag onleesbaar: "), std::string::npos) << log;
    // Each search starts where the last one ended, which proves the order: set aside, restored,
    // and then the line logged after the installation.
    auto terug = log.find("teruggezet uit de reservekopie", opzij);
    ASSERT_NE(terug, std::string::npos) << log;
    EXPECT_NE(log.find(daarna, terug), std::string::npos) << log;
}

TEST_F(OpslagTest, AnEarlierSetAsideFileIsNeverReplaced) {
    // Also where the file system's rename knows no RENAME_NOREPLACE.
    for (bool zonder : {false, true}) {
        SCOPED_TRACE(zonder ? "without RENAME_NOREPLACE" : "with RENAME_NOREPLACE");
        // Filled only in the second round, and destroyed at the end of that round.
        std::optional<zindra::proef::ZonderNoreplace> fs_zonder;
        if (zonder) fs_zonder.emplace();
        test::NepTijd tijd;
        // The folder is not emptied between the rounds, so the second one needs another second to
        // get names of its own.
        tijd.wand = zonder ? 1'760'000'000'000 : 1'750'000'000'000;
        std::string s = zonder ? "1760000000" : "1750000000";
        // None of these is a valid document, so each load sets the file aside. The clock stands
        // still, so the second and third want a name already taken and get -1 and -2.
        for (const char* inhoud : {"eerste", "tweede", "derde"}) {
            schrijf_ruw(hoofd(), inhoud);
            LogOpname log;
            opslag::laad_opslag(datamap, reservemap, std::nullopt, tijd);
        }
        EXPECT_EQ(lees_alles(datamap / ("zindra.kapot-" + s + ".json")), "eerste");
        EXPECT_EQ(lees_alles(datamap / ("zindra.kapot-" + s + "-1.json")), "tweede");
        EXPECT_EQ(lees_alles(datamap / ("zindra.kapot-" + s + "-2.json")), "derde");
    }
}

TEST_F(OpslagTest, ATemporaryFileLeftByAKilledWriteGoesAtTheNextStart) {
    // What a kill on a full disk leaves: the temporary file, empty, beside
    // the data file and beside its backup.
    const std::string tekst = goed_document("Bewaard");
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), tekst).has_value());
    schrijf_ruw(datamap / "zindra.tmp", "");
    schrijf_ruw(reservemap / "zindra.reserve.tmp", "{\"staat\":");
    LogOpname log;
    // The data file is good and the backup is not needed, yet the leftovers in both folders have
    // to go.
    auto g = opslag::laad_opslag(datamap, reservemap);
    EXPECT_FALSE(g.vers);
    EXPECT_EQ(opslag::bestand_naar_tekst(g.bestand), tekst);
    EXPECT_FALSE(fs::exists(datamap / "zindra.tmp"));
    EXPECT_FALSE(fs::exists(reservemap / "zindra.reserve.tmp"));
    EXPECT_EQ(lees_alles(hoofd()), tekst);
}

TEST_F(OpslagTest, MissingDataFileWithAGoodBackupIsRestored) {
    schrijf_ruw(reserve(), goed_document("Reserve-Mac"));
    LogOpname log;
    opslag::Geladen g = opslag::laad_opslag(datamap, reservemap);
    EXPECT_TRUE(g.hersteld);
    EXPECT_EQ(g.bestand.voorkeuren.apparaatNaam, "Reserve-Mac");
    // A data file that is absent is not an unreadable one, so the restore must not report it as
    // such.
    EXPECT_FALSE(log.bevat("opslag onleesbaar: "));
    opslag::vul_aan(g, "Andere naam");  // a restored document keeps its own name and token
    EXPECT_EQ(g.bestand.voorkeuren.apparaatNaam, "Reserve-Mac");
    EXPECT_EQ(g.bestand.voorkeuren.slotToken, "00112233445566778899aabbccddeeff");
}

TEST_F(OpslagTest, UnusableTokensAreMadeAnew) {
    struct Geval {
        std::string token;
        bool blijft;
    };
    // A token may be longer than the 32 characters of a new one, but not as short as 20, and only
    // lower-case hex passes.
    const Geval gevallen[] = {
        {"0123456789abcdef0123", false},                      // 20 characters
        {"0123456789abcdef0123456789abcdef01234567", true},  // 40 characters
        {"0123456789ABCDEF0123456789ABCDEF", false},         // upper case
        {"0123456789abcdef0123456789abcdeg", false},         // not hex
        {"0123456789abcdef0123456789abcde\"", false},        // would break out of a script string
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.token);
        opslag::Bestand b = opslag::standaard_bestand();
        b.voorkeuren.slotToken = g.token;
        b.staat.streak = 3;
        schrijf_ruw(hoofd(), opslag::bestand_naar_tekst(b));
        opslag::Geladen geladen = opslag::laad_opslag(datamap, reservemap);
        // A fresh document would get a good token as well and so hide a failed load.
        ASSERT_FALSE(geladen.vers);
        // The name passed here must not be used: the document was read from disk, so only its
        // token may be replaced.
        opslag::vul_aan(geladen, "x");
        const std::string& nu = geladen.bestand.voorkeuren.slotToken;
        if (g.blijft) {
            EXPECT_EQ(nu, g.token);
        } else {
            EXPECT_EQ(nu.size(), 32u);
            EXPECT_TRUE(opslag::slot_token_bruikbaar(nu));
        }
        EXPECT_EQ(geladen.bestand.staat.streak, 3);  // the rest of the data is kept
        EXPECT_EQ(geladen.bestand.voorkeuren.apparaatNaam, "Mac");
    }
}

TEST_F(OpslagTest, StartUpRestoresTheStoredOffsetAndLink) {
    opslag::Bestand b = opslag::standaard_bestand();
    b.voorkeuren.slotToken = "00112233445566778899aabbccddeeff";
    // A stored link is what makes gekoppeld true after the start.
    b.boek.koppeling = zindra::kern::Koppeling{"v", "a", "t"};
    b.boek.klok = -2500;
    b.staat.streak = 4;
    schrijf_ruw(hoofd(), opslag::bestand_naar_tekst(b));

    test::NepTijd tijd;
    basis::AppContext ctx(tijd);
    opslag::Geladen g = opslag::laad_opslag(datamap, reservemap);
    opslag::vul_aan(g, "x");
    // The loaded document is moved into the state, so g is not used after this line.
    toestand::Toestand t = toestand::start_toestand(std::move(g), ctx);
    EXPECT_EQ(t.werkstaat.staat.streak, 4);
    EXPECT_EQ(t.paden.hoofdpad, hoofd());
    EXPECT_TRUE(ctx.gekoppeld.load());
    EXPECT_EQ(toestand::klok_nu(ctx), tijd.wand - 2500);  // the first reading already carries the offset
    // Loading, completing and starting changed nothing that would be saved, since the token was
    // already usable.
    EXPECT_EQ(toestand::opslag_tekst(t), bestand_naar_tekst(b));
}

TEST(Computernaam, TrimmedAndCutByCharacters) {
    std::string lang;
    for (int i = 0; i < 45; ++i) lang += "\xC3\xA9";  // é
    // The 45 characters take 90 bytes. The cut falls after 40 characters, which is 80 bytes here,
    // so counting bytes would give another result.
    EXPECT_EQ(opslag::knip_computernaam(lang), lang.substr(0, 80));
    EXPECT_EQ(opslag::knip_computernaam("  Werkplek\t"), "Werkplek");
    std::string afgekapt = "Mac van Jos\xC3";  // the OS cut it inside a character
    // The lone first byte of a two-byte character becomes U+FFFD, three bytes in UTF-8, so the
    // name is valid text again.
    EXPECT_EQ(opslag::knip_computernaam(afgekapt), "Mac van Jos\xEF\xBF\xBD");
}

// Fails one step of the safe write.
struct FoutOp final : Bestandsdiensten {
    enum class Stap : std::uint8_t { MaakMap, Open, Schrijf, Sync, Sluit, Hernoem, Geen };
    using enum Stap;
    // With Geen every call goes through to the real one, apart from the flushes that keer_eintr
    // interrupts.
    Stap stap = Geen;
    int keer_eintr = 0;
    // The comma expression sets errno first and then gives -1, as a failing system call would. The
    // other overrides use the same form.
    int maak_map(const char* p, mode_t m) override { return stap == MaakMap ? (errno = EACCES, -1) : opslag::Bestandsdiensten::maak_map(p, m); }
    int open_schrijven(const char* p) override { return stap == Open ? (errno = EACCES, -1) : opslag::Bestandsdiensten::open_schrijven(p); }
    ssize_t schrijf(int fd, const iovec* delen, int aantal) override {
        if (stap == Schrijf) {
            // Half of it lands, then the disk is full.
            iovec half = delen[0];
            // Real bytes go into the temporary file, so the cleanup after the failure has a partly
            // filled file to remove.
            half.iov_len /= 2;
            opslag::Bestandsdiensten::schrijf(fd, &half, 1);
            errno = ENOSPC;
            return -1;
        }
        return opslag::Bestandsdiensten::schrijf(fd, delen, aantal);
    }
    int synchroniseer(int fd) override {
        // Counts down and then lets the flush through, so a writer that tries again succeeds after
        // exactly this many interruptions.
        if (keer_eintr > 0) {
            --keer_eintr;
            errno = EINTR;
            return -1;
        }
        return stap == Sync ? (errno = EIO, -1) : opslag::Bestandsdiensten::synchroniseer(fd);
    }
    int sluit(int fd) override {
        // The descriptor is really closed before the failure is reported, so the test leaks none.
        int r = opslag::Bestandsdiensten::sluit(fd);
        return stap == Sluit ? (errno = EIO, -1) : r;
    }
    int hernoem(const char* v, const char* n) override { return stap == Hernoem ? (errno = EXDEV, -1) : opslag::Bestandsdiensten::hernoem(v, n); }
};

TEST_F(OpslagTest, AFailedWriteKeepsThePreviousFile) {
    const std::string oud = goed_document("Oud");
    const std::string nieuw = goed_document("Nieuw");
    struct Geval {
        FoutOp::Stap stap;
        int fout;
    };
    // Each step is paired with the errno FoutOp sets for it, which must come back unchanged as the
    // error of schrijf_veilig.
    const Geval gevallen[] = {{FoutOp::MaakMap, EACCES}, {FoutOp::Open, EACCES}, {FoutOp::Schrijf, ENOSPC},
                              {FoutOp::Sync, EIO},       {FoutOp::Sluit, EIO},   {FoutOp::Hernoem, EXDEV}};
    for (const auto& g : gevallen) {
        SCOPED_TRACE(static_cast<int>(g.stap));
        fs::remove_all(thuis / ".local");
        // Folders are made only when they are missing, so for this step there can be no earlier
        // save, and thus no old file to compare with.
        if (g.stap != FoutOp::MaakMap) {
            ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), oud).has_value());
        }
        FoutOp op;
        op.stap = g.stap;
        auto r = opslag::schrijf_veilig(hoofd(), nieuw, op);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().value(), g.fout);
        if (g.stap != FoutOp::MaakMap) {
            EXPECT_EQ(lees_alles(hoofd()), oud);
        }
        // Nothing of the failed write stays beside the file (a full disk
        // would keep an empty one there for good).
        EXPECT_FALSE(fs::exists(fs::symlink_status(datamap / "zindra.tmp")));
    }
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), nieuw).has_value());
    EXPECT_EQ(lees_alles(hoofd()), nieuw);
    EXPECT_FALSE(fs::exists(datamap / "zindra.tmp"));

    FoutOp onderbroken;
    onderbroken.keer_eintr = 3;  // an interrupted flush is made again
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), oud, onderbroken).has_value());
    EXPECT_EQ(lees_alles(hoofd()), oud);
}

TEST_F(OpslagTest, PartsAreWrittenWholeThroughShortAndInterruptedWrites) {
    // Each write takes at most a few bytes, often stopping inside a part, and
    // every other one is interrupted before anything lands.
    struct Druppels final : Bestandsdiensten {
        std::size_t hoogstens;
        int keer = 0;
        // The largest number of parts passed in one call, checked at the end against the system's
        // limit.
        int meeste_delen = 0;
        explicit Druppels(std::size_t h) : hoogstens(h) {}
        ssize_t schrijf(int fd, const iovec* delen, int aantal) override {
            meeste_delen = std::max(meeste_delen, aantal);
            // Calls 2, 4, 6 and so on are interrupted. The first one writes, so an interruption
            // comes after some bytes have already landed.
            if (++keer % 2 == 0) {
                errno = EINTR;
                return -1;
            }
            // Builds a shorter list that holds at most hoogstens bytes. With 4 and a first part of
            // 5 bytes, only 4 of them are passed on, so the writer has to go on at the last byte
            // of that same part.
            std::vector<iovec> kort;
            std::size_t over = hoogstens;
            for (int i = 0; i < aantal && over > 0; ++i) {
                iovec d = delen[i];
                d.iov_len = std::min(d.iov_len, over);
                over -= d.iov_len;
                kort.push_back(d);
            }
            return opslag::Bestandsdiensten::schrijf(fd, kort.data(), static_cast<int>(kort.size()));
        }
    };
    std::vector<std::string> veel;  // more parts than one write may take
    for (int i = 0; i < 3000; ++i) veel.push_back(std::to_string(i) + ",");
    struct Geval {
        std::vector<std::string> delen;
        std::size_t hoogstens;
    };
    // The cases cover empty parts between others, nothing but empty parts, and a stop inside a
    // large part: 70000 bytes with 65536 per call leaves 4464. The 3000 parts hold 13890 bytes, so
    // with 1 << 20 only their number forces several writes; with 7 bytes a call ends inside the
    // fourth part.
    const Geval gevallen[] = {
        {{"{\"a\":", "", "[1,2,3]", "", "}"}, 4},
        {{"", ""}, 3},
        {{std::string(70'000, 'x'), "y", std::string(5, 'z')}, 65'536},
        {veel, 1 << 20},
        {veel, 7},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::Message() << g.delen.size() << " delen, " << g.hoogstens << " per keer");
        // The views point into the strings of g, which outlive the call.
        std::vector<std::string_view> delen(g.delen.begin(), g.delen.end());
        std::string heel;
        for (const auto& d : g.delen) heel += d;
        Druppels druppels(g.hoogstens);
        ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), delen, druppels).has_value());
        EXPECT_EQ(lees_alles(hoofd()), heel);
        EXPECT_LE(druppels.meeste_delen, IOV_MAX);
    }
}

TEST_F(OpslagTest, FoldersAreMadeOnlyWhenMissing) {
    struct TelMappen final : Bestandsdiensten {
        int mappen = 0;
        int maak_map(const char* p, mode_t m) override {
            ++mappen;
            return opslag::Bestandsdiensten::maak_map(p, m);
        }
    } tel;
    fs::remove_all(thuis / ".local");
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), "een", tel).has_value());
    EXPECT_GT(tel.mappen, 0);
    EXPECT_EQ(modus(datamap), 0700u);
    // Counting starts again, so the second save is judged by itself: with the folder in place it
    // must not try to make one.
    tel.mappen = 0;
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), "twee", tel).has_value());
    EXPECT_EQ(tel.mappen, 0);
    EXPECT_EQ(lees_alles(hoofd()), "twee");
    EXPECT_EQ(modus(hoofd()), 0600u);
}

TEST_F(OpslagTest, WritesArePrivateAndFollowNoLinks) {
    schrijf_ruw(hoofd(), "oud");
    ::chmod(hoofd().c_str(), 0644);
    // An old temporary file that others may write to must lend neither its mode nor its content to
    // the new data file.
    schrijf_ruw(datamap / "zindra.tmp", "stray");
    ::chmod((datamap / "zindra.tmp").c_str(), 0666);
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), "nieuw").has_value());
    EXPECT_EQ(modus(hoofd()), 0600u);

    // A link planted where the temporary file goes is not followed, and
    // neither it nor a folder or FIFO there stops the saves that follow.
    fs::path doel = thuis / "elders.txt";
    schrijf_ruw(doel, "onaangeroerd");
    fs::create_directories(thuis / "elders");
    schrijf_ruw(thuis / "elders/binnen.txt", "onaangeroerd");
    // In order: a link to a file, a link to a folder, a real folder with something in it, and a
    // FIFO. schrijf_ruw makes the third by creating the parent of "inhoud"; since that folder is
    // not empty, a plain rmdir would not remove it.
    std::function<void(const fs::path&)> plant[] = {
        [&](const fs::path& p) { fs::create_symlink(doel, p); },
        [&](const fs::path& p) { fs::create_directory_symlink(thuis / "elders", p); },
        [&](const fs::path& p) { schrijf_ruw(p / "inhoud", "x"); },
        [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
    };
    for (const fs::path& map : {datamap, reservemap}) {
        fs::path pad = map == datamap ? hoofd() : reserve();
        // The temporary name replaces only the last extension, so the backup's is
        // zindra.reserve.tmp.
        fs::path tijdelijk = map == datamap ? datamap / "zindra.tmp" : reservemap / "zindra.reserve.tmp";
        int i = 0;
        for (const auto& zet : plant) {
            SCOPED_TRACE(testing::Message() << tijdelijk << " " << i++);
            fs::create_directories(map);
            zet(tijdelijk);
            std::string tekst = "versie " + std::to_string(i);
            ASSERT_TRUE(opslag::schrijf_veilig(pad, tekst).has_value());
            EXPECT_EQ(lees_alles(pad), tekst);
            // Looks at the name itself, so a link left behind would count even if its target were
            // gone.
            EXPECT_FALSE(fs::exists(fs::symlink_status(tijdelijk)));
            EXPECT_EQ(lees_alles(doel), "onaangeroerd");
            EXPECT_EQ(lees_alles(thuis / "elders/binnen.txt"), "onaangeroerd");
        }
    }
}

TEST_F(OpslagTest, DataFileSurvivesAWriterKilledMidStream) {
    // Documents of clearly different sizes, so a torn write could not pass.
    std::vector<std::string> teksten;
    for (int i = 0; i < 4; ++i) {
        opslag::Bestand b = opslag::standaard_bestand();
        b.voorkeuren.slotToken = "00112233445566778899aabbccddeeff";
        // The four documents hold 200, 400, 600 and 800 days, and i in each entry marks which
        // document it belongs to.
        for (int d = 0; d < 200 * (i + 1); ++d) b.staat.stats["dag-" + std::to_string(d)] = {d, i, 0, 0, 0, 0};
        teksten.push_back(opslag::bestand_naar_tekst(b));
    }
    // Puts a whole document in place first, so a child killed before its first rename still leaves
    // something to read.
    ASSERT_TRUE(opslag::schrijf_veilig(hoofd(), teksten[0]).has_value());
    // The fixed seed repeats the same waits in each run, though where a kill lands still depends
    // on the scheduler.
    std::mt19937 toeval(12345);
    constexpr int rondes = 100;
    for (int ronde = 0; ronde < rondes; ++ronde) {
        pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        // The child saves without end, and leaves only by the kill or, when a save fails, with
        // status 3. _exit skips destructors and exit handlers, so the child does not remove the
        // folder it shares with the parent.
        if (kind == 0) {
            for (std::size_t i = 0;; ++i)
                if (!opslag::schrijf_veilig(hoofd(), teksten[i % teksten.size()])) ::_exit(3);
        }
        // Between 100 and 20099 microseconds, to spread the kills over the different steps of a
        // save.
        std::this_thread::sleep_for(std::chrono::microseconds(100 + toeval() % 20000));
        ::kill(kind, SIGKILL);
        int status = 0;
        ::waitpid(kind, &status, 0);
        // The child has been waited for, so nothing writes during the reads below. A child that
        // stopped with status 3 is caught here, as its save failed before the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        auto uit = opslag::lees_bestand(hoofd());
        ASSERT_TRUE(std::holds_alternative<opslag::lees::Gelezen>(uit)) << "round " << ronde << ": "
                                                              << std::get<opslag::lees::Onleesbaar>(uit).reden;
        std::string inhoud = lees_alles(hoofd());
        // Being readable is not enough: the bytes must equal one of the four documents, which
        // rules out a mix of two.
        EXPECT_NE(std::find(teksten.begin(), teksten.end(), inhoud), teksten.end());
    }
}

}  // namespace
