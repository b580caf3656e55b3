#include "app/bijwerken/pakket.hpp"
#include "app/basis/installatie.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <fstream>

using namespace zindra::app;
using namespace zindra::app::bijwerken;
using zindra::proef::installatie;
using zindra::proef::lees_bestand;
using zindra::proef::Tar;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;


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

TEST(Pakket, APackagePastTheSizeCapWritesNothing) {
    TijdelijkeMap map;
    // Each entry fits; together they pass the cap, and the first must not be written either.
    std::string gz = Tar().bestand("a", std::string(600, 'a')).map("m/").bestand("m/b", std::string(600, 'b')).gz();
    EXPECT_FALSE(pak_uit(gz, map.pad, PakGrenzen{1000, 100}));
    EXPECT_TRUE(fs::is_empty(map.pad));
    ASSERT_TRUE(pak_uit(gz, map.pad, PakGrenzen{1200, 100}));
    EXPECT_EQ(lees_bestand(map.pad / "m" / "b"), std::string(600, 'b'));
}

TEST(Pakket, InstallSwapsTheFolderAndAFailureLeavesItAlone) {
    TijdelijkeMap map;
    auto lib = map.pad / "lib";
    auto oud = lib / "zindra";
    ASSERT_TRUE(fs::create_directories(lib));
    ASSERT_TRUE(pak_uit(installatie("oud").gz(), lib));
    auto exe = oud / "zindra";
    auto installeer = [&](const std::string& pakket) { return installeer_map(pakket, oud, "zindra", ".zindra-installatie"); };

    // Refused packages: nothing changes, nothing is left beside the folder.
    Tar zonder_programma, zonder_merk, twee = installatie("nieuw"), andere_naam;
    zonder_programma.map("zindra/").bestand("zindra/.zindra-installatie", "");
    zonder_merk.map("zindra/").bestand("zindra/zindra", "#!/bin/sh\n", 0755);
    twee.map("ander/");
    andere_naam.map("zindra-2/").bestand("zindra-2/zindra", "#!/bin/sh\n", 0755).bestand("zindra-2/.zindra-installatie", "");
    Tar niet_uitvoerbaar;
    niet_uitvoerbaar.map("zindra/").bestand("zindra/zindra", "x", 0644).bestand("zindra/.zindra-installatie", "");
    for (const auto& p : {zonder_programma.gz(), zonder_merk.gz(), twee.gz(), andere_naam.gz(), niet_uitvoerbaar.gz(),
                          Tar().link("zindra", "/").gz(), installatie("nieuw").tar(), std::string("kapot")}) {
        EXPECT_FALSE(installeer(p));
        EXPECT_EQ(lees_bestand(exe), "#!/bin/sh\necho oud\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1);
    }

    auto r = installeer(installatie("nieuw").gz());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(lees_bestand(exe), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1) << "the old folder is gone";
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

TEST(Pakket, ANulInsideAnExtendedNameOrLinkNeverReachesOutside) {
    // The name and the link target as the system calls would see them differ
    // from the whole text: whatever the reader makes of them, nothing may land
    // outside the folder and no link may point out of it.
    TijdelijkeMap map;
    auto binnen = map.pad / "a" / "b" / "binnen";
    fs::create_directories(binnen);
    std::string op(std::string("..\0/", 4));
    std::string klim = op + op + op + "buiten";
    std::vector<std::pair<const char*, Tar>> gevallen;
    gevallen.push_back({"path", Tar().pax("path", klim).bestand("onschuldig", "x")});
    gevallen.push_back({"path after a folder", Tar().map("d/").pax("path", "d/" + klim).bestand("d/onschuldig", "x")});
    gevallen.push_back({"linkpath", Tar().pax("linkpath", op + op).link("l", "ok")});
    for (auto& [wat, tar] : gevallen) {
        auto r = pak_uit(tar.gz(), binnen);
        EXPECT_FALSE(fs::exists(map.pad / "buiten")) << wat;
        EXPECT_FALSE(fs::exists(map.pad / "a" / "buiten")) << wat;
        EXPECT_FALSE(fs::exists(map.pad / "a" / "b" / "buiten")) << wat;
        for (const auto& e : fs::recursive_directory_iterator(binnen)) {
            if (!fs::is_symlink(e.symlink_status())) continue;
            auto doel = fs::read_symlink(e.path()).string();
            EXPECT_EQ(doel.find(".."), std::string::npos) << wat << ": " << e.path() << " -> " << doel;
        }
        fs::remove_all(binnen);
        fs::create_directories(binnen);
    }
}

// An install killed at each of its steps, on the two-rename road a file system
// without exchange takes: whatever the moment, the recovery leaves one whole
// install folder (the new one once the old one was moved aside) and no work
// folder beside it.
TEST(Pakket, AnInstallKilledBetweenItsStepsIsRecovered) {
    struct Geval {
        InstallatieStap stap;
        const char* dan;
    } gevallen[] = {
        {InstallatieStap::uitgepakt, "oud"},
        {InstallatieStap::oud_opzij, "nieuw"},
        {InstallatieStap::gewisseld, "nieuw"},
    };
    for (const auto& g : gevallen) {
        TijdelijkeMap map;
        auto lib = map.pad / "lib";
        auto inst = lib / "zindra";
        ASSERT_TRUE(fs::create_directories(lib));
        ASSERT_TRUE(pak_uit(installatie("oud").gz(), lib));
        std::string pakket = installatie("nieuw").gz();
        pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            InstallatieOpties o;
            o.wissel = Wissel::twee_stappen;
            o.na_stap = [&](InstallatieStap s) {
                if (s == g.stap) ::raise(SIGKILL);
            };
            (void)installeer_map(pakket, inst, "zindra", ".zindra-installatie", o);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(kind, &status, 0), kind);
        ASSERT_TRUE(WIFSIGNALED(status)) << g.dan;
        // What the watchdog's relaunch does first, from the copy it runs.
        auto exe = (fs::exists(inst) ? inst : fs::directory_iterator(lib)->path() / "oud") / "zindra";
        auto gevonden = basis::installatiemap_van(exe);
        ASSERT_EQ(gevonden, inst) << exe;
        EXPECT_TRUE(basis::herstel_installatie(inst));
        EXPECT_EQ(lees_bestand(inst / "zindra"), std::string("#!/bin/sh\necho ") + g.dan + "\n") << static_cast<int>(g.stap);
        EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1) << static_cast<int>(g.stap);
    }
}

TEST(Pakket, RecoveryLeavesARunningInstallAlone) {
    TijdelijkeMap map;
    auto lib = map.pad / "lib";
    auto inst = lib / "zindra";
    ASSERT_TRUE(fs::create_directories(lib));
    ASSERT_TRUE(pak_uit(installatie("oud").gz(), lib));
    bool gezien = false;
    InstallatieOpties o;
    o.wissel = Wissel::twee_stappen;
    o.na_stap = [&](InstallatieStap s) {
        if (s != InstallatieStap::oud_opzij) return;
        // The folder is missing right now, but the swap is under way: hands off.
        EXPECT_FALSE(basis::herstel_installatie(inst));
        gezien = true;
    };
    ASSERT_TRUE(installeer_map(installatie("nieuw").gz(), inst, "zindra", ".zindra-installatie", o));
    EXPECT_TRUE(gezien);
    EXPECT_EQ(lees_bestand(inst / "zindra"), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1);
}
