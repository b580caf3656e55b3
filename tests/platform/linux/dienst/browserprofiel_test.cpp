// The profile the road without keys hands a browser's own program.
#include "platform/linux/dienst/browserprofiel.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/app/hulp/tijdelijk.hpp"

using namespace zindra::platform;
using namespace zindra::platform::linuxos;
using namespace zindra::platform::linuxos::dienst;
namespace fs = std::filesystem;

namespace {

// The process the made-up images stand for. A lock made by met_slot carries this number unless
// told otherwise, so it counts as held by that process.
constexpr std::int32_t pid = 4242;

struct Profielen {
    zindra::proef::TijdelijkeMap map;
    // Chromium's lock in a profile folder names the process that holds it.
    std::string met_slot(const std::string& naam, std::int32_t van = pid) {
        fs::path p = map.pad / naam;
        fs::create_directories(p);
        // The link points at nothing; its target text is what matters, here "machine-4242", with
        // the process number after the dash.
        fs::create_symlink("machine-" + std::to_string(van), p / "SingletonLock");
        return p.string();
    }
};

}  // namespace

TEST(BrowserProfiel, ChromiumsRewrittenTitleGivesOnlyTheProfileItHolds) {
    Profielen pr;
    std::string spatie = pr.met_slot("mijn profiel");
    // The slash in this name makes two nested folders, "a --incognito --user-data-dir=" and
    // "elders b" inside it. The path therefore holds text that looks like flags, and cutting the
    // title at the first " --" would give the wrong folder.
    std::string vlag = pr.met_slot("a --incognito --user-data-dir=/elders b");
    std::string vreemd = pr.met_slot("vreemd", 99);
    // Has no lock, so only a file the process holds open can show that the profile is its own.
    std::string open = (pr.map.pad / "open map").string();
    fs::create_directories(open + "/Default");

    struct Geval {
        const char* wat;
        std::string titel;
        std::vector<std::string> open;
        std::vector<std::string> verwacht;
    } gevallen[] = {
        {"a space in the path", "/usr/lib/chromium/chromium --user-data-dir=" + spatie + " --no-sandbox --disable-gpu",
         {}, {"--user-data-dir=" + spatie}},
        {"flags inside the path stay in it", "/c/chromium --user-data-dir=" + vlag + " https://x.example/", {},
         {"--user-data-dir=" + vlag}},
        {"a lock of another process does not count", "/c/chromium --user-data-dir=" + vreemd + " --x", {}, {}},
        {"a file held open inside the folder counts", "/c/chromium --user-data-dir=" + open + " --x",
         {open + "/Default/History"}, {"--user-data-dir=" + open}},
        {"a folder that only begins like it does not", "/c/chromium --user-data-dir=" + open + " --x",
         {open + "x/Default/History"}, {}},
        {"no profile: nothing", "/c/chromium --no-sandbox --incognito", {}, {}},
    };
    for (const auto& g : gevallen) {
        Procesbeeld p;
        p.pid = pid;
        // The whole command line is one argument, as Chromium leaves it after rewriting its title;
        // where the path ends can no longer be read from the argument boundaries.
        p.argumenten = {g.titel};
        p.openPaden = g.open;
        EXPECT_EQ(profiel_doorgeven(p, BrowserSoort::Chromium, false).argumenten, g.verwacht) << g.wat;
    }
    // As root Chromium needs its sandbox off; a word of the title never decides it.
    Procesbeeld p;
    p.pid = pid;
    p.argumenten = {"/c/chromium --user-data-dir=" + spatie + " --no-sandbox"};
    // The title is the same kind as in the first case above, which lost its --no-sandbox. Here the
    // flag comes back because the last argument is true.
    EXPECT_EQ(profiel_doorgeven(p, BrowserSoort::Chromium, true).argumenten,
              (std::vector<std::string>{"--user-data-dir=" + spatie, "--no-sandbox"}));
}

TEST(BrowserProfiel, ArgumentsKeptApartArePassedOnAsTheyStand) {
    Procesbeeld p;
    p.pid = pid;
    p.werkmap = "/home/an";
    p.omgeving = {{"HOME", "/home/an"}, {"XDG_CONFIG_HOME", "/home/an/cfg"}};

    p.argumenten = {"/c/chromium", "--incognito", "--user-data-dir=rel map", "--no-sandbox", "https://x.example/"};
    auto c = profiel_doorgeven(p, BrowserSoort::Chromium, false);
    // The relative folder is resolved against the working directory of the browser, /home/an,
    // since the new process may stand elsewhere. Here --no-sandbox is an argument of its own and
    // is kept, while --incognito and the address are dropped.
    EXPECT_EQ(c.argumenten, (std::vector<std::string>{"--user-data-dir=/home/an/rel map", "--no-sandbox"}));
    EXPECT_EQ(c.omgeving, p.omgeving) << "the default profile follows the browser's own environment";

    p.argumenten = {"/usr/lib/firefox-esr/firefox-esr", "-profile", "/tmp/p q", "--kiosk"};
    // Firefox takes the folder as a separate argument, so flag and value travel as a pair and the
    // space in the path needs no care.
    EXPECT_EQ(profiel_doorgeven(p, BrowserSoort::Firefox, false).argumenten,
              (std::vector<std::string>{"-profile", "/tmp/p q"}));
    p.argumenten = {"/usr/lib/firefox-esr/firefox-esr", "-profile"};
    // A -profile with no value after it is left out altogether; passed on alone it would take
    // whatever followed as its folder.
    EXPECT_TRUE(profiel_doorgeven(p, BrowserSoort::Firefox, false).argumenten.empty());
}

TEST(BrowserProfiel, ReadsARealProcess) {
    // This test process: its arguments apart, its own open descriptors, its environment.
    zindra::proef::TijdelijkeMap map;
    auto bestand = map.pad / "open";
    FILE* f = std::fopen(bestand.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Must be read while the file is still open, because its path is found through the open
    // descriptors of the process.
    auto p = lees_procesbeeld(::getpid());
    std::fclose(f);
    EXPECT_EQ(p.pid, ::getpid());
    ASSERT_FALSE(p.argumenten.empty());
    EXPECT_NE(std::find(p.openPaden.begin(), p.openPaden.end(), bestand.string()), p.openPaden.end());
    EXPECT_EQ(p.werkmap, fs::current_path().string());
    // HOME may be absent where the tests run, and then there is nothing to compare.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(p.omgeving["HOME"], home);
    }
}
