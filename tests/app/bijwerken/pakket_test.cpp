#include "app/bijwerken/pakket.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

using namespace zindra::app;
using zindra::proef::lees_bestand;
using zindra::proef::Tar;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;

namespace {

Tar bundel(const std::string& wat) {
    Tar t;
    t.map("Zindra.app/").map("Zindra.app/Contents/").map("Zindra.app/Contents/MacOS/");
    t.bestand("Zindra.app/Contents/MacOS/zindra", "#!/bin/sh\necho " + wat + "\n", 0755);
    t.bestand("Zindra.app/Contents/Info.plist", wat);
    return t;
}

}  // namespace

TEST(Pakket, UnpacksFilesFoldersAndLinksThatStayInside) {
    TijdelijkeMap map;
    Tar t;
    t.map("./").map("a/").bestand("a/b.txt", "inhoud").bestand("./a/c/d.sh", "x", 04755);
    t.link("a/huidig", "c/d.sh").bestand(std::string(90, 'n') + "/lang", "l");
    ASSERT_TRUE(pak_uit(t.gz(), map.pad));
    EXPECT_EQ(lees_bestand(map.pad / "a" / "b.txt"), "inhoud");
    EXPECT_EQ(fs::read_symlink(map.pad / "a" / "huidig"), "c/d.sh");
    struct stat st {};
    ASSERT_EQ(::stat((map.pad / "a" / "c" / "d.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the set-user bit is dropped, the executable bits kept";
}

TEST(Pakket, HostileEntriesAreRefused) {
    struct Geval {
        const char* wat;
        Tar tar;
    };
    std::vector<Geval> gevallen;
    gevallen.push_back({"absolute path", Tar().bestand("/tmp/zindra-buiten", "x")});
    gevallen.push_back({"dot-dot", Tar().map("a/").bestand("a/../../buiten", "x")});
    gevallen.push_back({"absolute link", Tar().link("a", "/etc")});
    gevallen.push_back({"climbing link", Tar().map("a/").link("a/l", "../../buiten")});
    gevallen.push_back({"through a link", Tar().link("l", "a").map("a/").bestand("l/x", "x")});
    gevallen.push_back({"hard link", Tar().bestand("a", "x").soort("b", '1', "a")});
    gevallen.push_back({"character device", Tar().soort("tty", '3')});
    gevallen.push_back({"block device", Tar().soort("sda", '4')});
    gevallen.push_back({"fifo", Tar().soort("pijp", '6')});
    gevallen.push_back({"twice", Tar().bestand("a", "x").bestand("a", "y")});
    for (auto& g : gevallen) {
        TijdelijkeMap map;
        auto binnen = map.pad / "binnen";
        fs::create_directory(binnen);
        EXPECT_FALSE(pak_uit(g.tar.gz(), binnen)) << g.wat;
        EXPECT_FALSE(fs::exists(map.pad / "buiten")) << g.wat;
    }
    EXPECT_FALSE(fs::exists("/tmp/zindra-buiten"));
}

TEST(Pakket, DamagedOrOversizedPackagesAreRefused) {
    TijdelijkeMap map;
    std::string gz = Tar().bestand("a", std::string(10000, 'a')).gz();
    EXPECT_FALSE(pak_uit("geen gzip", map.pad));
    EXPECT_FALSE(pak_uit(gz.substr(0, gz.size() / 2), map.pad / "x"));
    std::string tar = Tar().bestand("b", "x").tar();
    tar[0] = 'c';  // the header's checksum no longer matches
    fs::create_directory(map.pad / "c");
    EXPECT_FALSE(pak_uit(Tar::gzip(tar), map.pad / "c"));
    fs::create_directory(map.pad / "d");
    EXPECT_FALSE(pak_uit(gz, map.pad / "d", PakGrenzen{9999, 100}));
    EXPECT_FALSE(pak_uit(Tar().bestand("e", "1").bestand("f", "2").gz(), map.pad / "d", PakGrenzen{1000, 1}));
}

TEST(Pakket, InstallSwapsTheBundleAndAFailureLeavesItAlone) {
    TijdelijkeMap map;
    auto apps = map.pad / "apps";
    auto oud = apps / "Zindra.app";
    ASSERT_TRUE(fs::create_directories(apps));
    ASSERT_TRUE(pak_uit(bundel("oud").gz(), apps));
    auto exe = oud / "Contents" / "MacOS" / "zindra";

    // Refused packages: nothing changes, nothing is left beside the bundle.
    Tar zonder_programma;
    zonder_programma.map("Zindra.app/").bestand("Zindra.app/Contents/Info.plist", "x");
    Tar twee = bundel("nieuw");
    twee.map("Ander.app/");
    for (const auto& p : {zonder_programma.gz(), twee.gz(), Tar().link("Zindra.app", "/").gz(), std::string("kapot")}) {
        EXPECT_FALSE(installeer_bundel(p, oud, "zindra"));
        EXPECT_EQ(lees_bestand(exe), "#!/bin/sh\necho oud\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(apps), fs::directory_iterator()), 1);
    }

    auto r = installeer_bundel(bundel("nieuw").gz(), oud, "zindra");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(lees_bestand(exe), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(lees_bestand(oud / "Contents" / "Info.plist"), "nieuw");
    EXPECT_EQ(std::distance(fs::directory_iterator(apps), fs::directory_iterator()), 1) << "the old bundle is gone";
}

TEST(Pakket, ReadsWhatTheSystemsTarWrites) {
    if (!fs::exists("/usr/bin/tar")) GTEST_SKIP() << "no tar here";
    TijdelijkeMap map;
    auto diep = map.pad / "bron" / "Zindra.app" / "Contents" / std::string(120, 'd');
    fs::create_directories(diep);
    std::string naam(150, 'n');
    {
        std::ofstream(diep / naam) << "lang";
    }
    fs::create_symlink(naam, diep / "kort");
    auto pakket = map.pad / "z.tar.gz";
    // Names this long need GNU's long-name entries or POSIX's extended headers.
    for (const char* formaat : {"gnu", "posix"}) {
        fs::remove(pakket);
        std::string opdracht = "tar --format=" + std::string(formaat) + " -C " + (map.pad / "bron").string() +
                               " -czf " + pakket.string() + " Zindra.app";
        ASSERT_EQ(std::system(opdracht.c_str()), 0) << opdracht;
        auto doel = map.pad / formaat;
        fs::create_directory(doel);
        auto r = pak_uit(lees_bestand(pakket), doel);
        ASSERT_TRUE(r) << formaat << ": " << r.error();
        auto uit = doel / "Zindra.app" / "Contents" / std::string(120, 'd');
        EXPECT_EQ(lees_bestand(uit / naam), "lang") << formaat;
        EXPECT_EQ(fs::read_symlink(uit / "kort"), naam) << formaat;
    }
}
