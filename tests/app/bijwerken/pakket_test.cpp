#include "app/bijwerken/pakket.hpp"
#include "app/basis/installatie.hpp"
#include "app/integratie/xdg_meestarten.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>
#include <gio/gdesktopappinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

extern char** environ;

using namespace zindra::app;
using namespace zindra::app::bijwerken;
using zindra::app::basis::InstallatieStap;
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
        EXPECT_EQ(std::distance(fs::directory_iterator(oud), fs::directory_iterator()), 2) << "the flat folder as it was";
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

namespace {

// A copy of version `wat`: the program, its desktop service and the GNOME
// Shell extension, each saying which version it is.
Tar kopie(const std::string& wat) {
    Tar t = installatie(wat);
    t.bestand("zindra/zindra-bureaudienst", "dienst " + wat, 0755);
    t.map("zindra/gnome-uitbreiding/").map("zindra/gnome-uitbreiding/klassiek/");
    t.bestand("zindra/gnome-uitbreiding/klassiek/extension.js", "// " + wat);
    return t;
}

// Runs `args` to its end: how it ended and what it printed; nothing when it
// could not start.
struct Afloop {
    int status = 0;
    std::string uit;
};
std::optional<Afloop> voer_uit(const std::vector<std::string>& args) {
    int pijp[2];
    if (::pipe2(pijp, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t f;
    posix_spawn_file_actions_init(&f);
    posix_spawn_file_actions_adddup2(&f, pijp[1], 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int r = ::posix_spawn(&pid, argv[0], &f, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&f);
    ::close(pijp[1]);
    Afloop a;
    char buf[256];
    for (ssize_t n; r == 0 && (n = ::read(pijp[0], buf, sizeof buf)) > 0;) a.uit.append(buf, static_cast<std::size_t>(n));
    ::close(pijp[0]);
    if (r != 0 || ::waitpid(pid, &a.status, 0) != pid) return std::nullopt;
    return a;
}

// What `args` printed when it ran to a good end, else "".
std::string draai(const std::vector<std::string>& args) {
    auto a = voer_uit(args);
    return a && WIFEXITED(a->status) && WEXITSTATUS(a->status) == 0 ? a->uit : std::string();
}

// The version the launcher starts, when the program it reaches and the files
// beside it are one whole copy; else what was wrong.
std::string versie_achter(const fs::path& starter) {
    auto uit = draai({starter.string()});
    if (!uit.starts_with("oud") && !uit.starts_with("nieuw")) return "het programma start niet: '" + uit + "'";
    std::string wat = uit.substr(0, uit.find('\n'));
    auto kopie = fs::canonical(starter).parent_path();
    if (lees_bestand(kopie / "zindra-bureaudienst") != "dienst " + wat ||
        lees_bestand(kopie / "gnome-uitbreiding/klassiek/extension.js") != "// " + wat)
        return "een mengsel rond versie " + wat;
    return wat;
}

// What a session does with the autostart entry: GIO skips it when its TryExec
// is gone; else its Exec line runs.
std::string start_bij_inloggen(const fs::path& ingang) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(ingang.c_str());
    if (!info) return "de sessie slaat de ingang over";
    g_object_unref(info);
    auto waarde = integratie::exec_waarde(lees_bestand(ingang));
    auto args = waarde ? integratie::lees_exec(*waarde) : std::nullopt;
    if (!args) return "geen Exec-regel";
    auto uit = draai(*args);
    return uit.substr(0, uit.find('\n'));
}

}  // namespace

// An install killed at each of its steps, from an earlier flat install and
// from the present layout: whatever the moment, the launcher and the autostart
// entry start one whole copy, old or new, with nothing run to repair it first.
// The next install's tidy-up then leaves the layout with the new copy in use
// once "huidig" was swapped, else the old one.
TEST(Pakket, AnInstallKilledAtAnyStepLeavesAStartableInstall) {
    struct Geval {
        InstallatieStap stap;
        int keer;  // killed the keer-th time the install gets there
    } gevallen[] = {
        {InstallatieStap::Uitgepakt, 1},   {InstallatieStap::Klaargezet, 1}, {InstallatieStap::Gewisseld, 1},
        {InstallatieStap::Gekoppeld, 1},   {InstallatieStap::OpzijGezet, 1}, {InstallatieStap::Gekoppeld, 2},
        {InstallatieStap::Gekoppeld, 3},
    };
    const std::string oud_pakket = kopie("oud").gz();
    TijdelijkeMap pakketten;
    const auto nieuw_bestand = pakketten.pad / "nieuw.tar.gz";
    zindra::proef::schrijf_bestand(nieuw_bestand, kopie("nieuw").gz());
    for (bool vlak : {true, false}) {
        int gedood = 0;
        for (const auto& g : gevallen) {
            SCOPED_TRACE(std::string(vlak ? "flat" : "layout") + ", step " + std::to_string(static_cast<int>(g.stap)) +
                         " #" + std::to_string(g.keer));
            TijdelijkeMap map;
            auto lib = map.pad / "lib";
            auto inst = lib / "zindra";
            auto starter = map.pad / "bin" / "zindra";
            ASSERT_TRUE(fs::create_directories(lib));
            fs::create_directories(starter.parent_path());
            fs::create_symlink("../lib/zindra/zindra", starter);
            if (vlak) {
                ASSERT_TRUE(pak_uit(oud_pakket, lib));
            } else {
                ASSERT_TRUE(installeer_map(oud_pakket, inst, "zindra", ".zindra-installatie"));
            }
            auto ingang = map.pad / "nl.zindra.app.desktop";
            auto tekst = integratie::meestart_tekst(basis::stabiel_pad(inst / "zindra"));
            ASSERT_TRUE(tekst);
            zindra::proef::schrijf_bestand(ingang, *tekst);
            ASSERT_EQ(start_bij_inloggen(ingang), "oud");

            // The install runs in a program of its own: this process has
            // GLib's worker thread by now, and a child forked from it could
            // wait for ever on a lock that thread held.
            auto afloop = voer_uit({ZINDRA_AFGEBROKEN_INSTALLATIE, nieuw_bestand.string(), inst.string(),
                                    std::to_string(static_cast<int>(g.stap)), std::to_string(g.keer)});
            ASSERT_TRUE(afloop) << "the install could not be started";
            const int status = afloop->status;
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3)) << status;
            if (!WIFSIGNALED(status)) continue;  // this road has no such step
            ++gedood;
            bool gewisseld = g.stap != InstallatieStap::Uitgepakt && g.stap != InstallatieStap::Klaargezet;

            auto versie = versie_achter(starter);
            EXPECT_TRUE(versie == "oud" || versie == "nieuw") << versie;
            EXPECT_EQ(start_bij_inloggen(ingang), versie);

            EXPECT_TRUE(basis::herstel_installatie(inst));
            EXPECT_EQ(versie_achter(starter), gewisseld ? "nieuw" : "oud");
            std::set<std::string> namen;
            for (const auto& e : fs::directory_iterator(inst)) namen.insert(e.path().filename().string());
            // A flat install stays flat until a new copy is in use.
            std::set<std::string> verwacht{".zindra-installatie", "zindra", "zindra-bureaudienst", "gnome-uitbreiding"};
            if (gewisseld || !vlak) {
                verwacht.insert({"versies", "huidig"});
                EXPECT_EQ(std::distance(fs::directory_iterator(inst / "versies"), fs::directory_iterator()), 1);
            }
            EXPECT_EQ(namen, verwacht);
            EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1);
        }
        // The flat road passes every step; the layout's links already stand.
        EXPECT_EQ(gedood, vlak ? 7 : 3);
    }
}

// Two installs at once: the second one leaves the first alone.
TEST(Pakket, AnInstallUnderWayKeepsTheFolder) {
    TijdelijkeMap map;
    auto lib = map.pad / "lib";
    auto inst = lib / "zindra";
    ASSERT_TRUE(fs::create_directories(lib));
    ASSERT_TRUE(installeer_map(kopie("oud").gz(), inst, "zindra", ".zindra-installatie"));
    bool gezien = false;
    InstallatieOpties o;
    o.na_stap = [&](InstallatieStap s) {
        if (s != InstallatieStap::Klaargezet) return;
        EXPECT_FALSE(installeer_map(kopie("ander").gz(), inst, "zindra", ".zindra-installatie"));
        EXPECT_TRUE(basis::herstel_installatie(inst));
        gezien = true;
    };
    ASSERT_TRUE(installeer_map(kopie("nieuw").gz(), inst, "zindra", ".zindra-installatie", o));
    EXPECT_TRUE(gezien);
    EXPECT_EQ(lees_bestand(inst / "zindra"), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(inst / "versies"), fs::directory_iterator()), 1);
}
