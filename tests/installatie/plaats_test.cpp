// The user's install as scripts/plaats lays it down: the folder, the mark,
// the launcher, the desktop entry and the icon, and the desktop entry's Exec
// line as a desktop's launcher reads it back, for homes with awkward names.
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/integratie/xdg_meestarten.hpp"
#include "tests/app/hulp/starten.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

using zindra::proef::lees_bestand;
using zindra::proef::schrijf_bestand;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;

namespace {

int plaats(const fs::path& home, const fs::path& programma) {
    pid_t pid = zindra::proef::start_met("/bin/bash", {"HOME=" + home.string(), "PATH=/usr/bin:/bin"},
                                         {std::string(ZINDRA_BRON) + "/scripts/plaats", programma.string()});
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(Plaats, InstallsTheLayoutAndRefreshesItAsAWhole) {
    for (std::string naam : {"gewoon", "met spatie", "raar $`\"\\%'&;", "ë"}) {
        SCOPED_TRACE(naam);
        TijdelijkeMap map;
        auto home = map.pad / naam;
        fs::create_directories(home);
        auto oud = map.pad / "oud";
        schrijf_bestand(oud, "#!/bin/sh\necho oud\n");
        fs::permissions(oud, fs::perms::owner_all);
        // The desktop service built beside the program goes with it.
        schrijf_bestand(map.pad / "zindra-bureaudienst", "#!/bin/sh\necho dienst\n");
        fs::permissions(map.pad / "zindra-bureaudienst", fs::perms::owner_all);
        // So does the small watchdog: the program as its own would load the web engine.
        schrijf_bestand(map.pad / "zindra-waakhond", "#!/bin/sh\necho waakhond\n");
        fs::permissions(map.pad / "zindra-waakhond", fs::perms::owner_all);
        // And so does the GNOME Shell extension it installs.
        fs::create_directories(map.pad / "gnome-uitbreiding/klassiek/zindra@zindra.nl");
        schrijf_bestand(map.pad / "gnome-uitbreiding/klassiek/zindra@zindra.nl/extension.js", "// js\n");
        ASSERT_EQ(plaats(home, oud), 0);
        auto lib = home / ".local" / "lib" / "zindra";
        auto starter = home / ".local" / "bin" / "zindra";
        EXPECT_EQ(lees_bestand(lib / "zindra"), "#!/bin/sh\necho oud\n");
        EXPECT_EQ(lees_bestand(lib / "zindra-bureaudienst"), "#!/bin/sh\necho dienst\n");
        EXPECT_EQ(fs::status(lib / "zindra-bureaudienst").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
        EXPECT_EQ(lees_bestand(lib / "zindra-waakhond"), "#!/bin/sh\necho waakhond\n");
        EXPECT_EQ(lees_bestand(lib / "gnome-uitbreiding/klassiek/zindra@zindra.nl/extension.js"), "// js\n");
        EXPECT_EQ(zindra::app::basis::zoek_installatie(lib / "zindra"), lib);
        EXPECT_EQ(zindra::app::basis::stabiel_pad(lib / "zindra"), starter);
        auto apps = home / ".local" / "share" / "applications";
        auto entry = lees_bestand(apps / "nl.zindra.app.desktop");
        auto waarde = zindra::app::integratie::exec_waarde(entry);
        ASSERT_TRUE(waarde) << entry;
        auto exec = zindra::app::integratie::lees_exec(*waarde);
        ASSERT_TRUE(exec) << entry;
        EXPECT_EQ(*exec, std::vector<std::string>{starter.string()}) << entry;
        EXPECT_NE(entry.find("\nIcon=nl.zindra.app\n"), std::string::npos);
        // A string value: only its backslashes are escaped.
        std::string tryexec;
        for (char c : starter.string()) tryexec += c == '\\' ? std::string("\\\\") : std::string(1, c);
        EXPECT_NE(entry.find("\nTryExec=" + tryexec + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\nStartupWMClass=nl.zindra.app\n"), std::string::npos) << entry;
        EXPECT_TRUE(fs::is_regular_file(home / ".local" / "share" / "icons" / "hicolor" / "scalable" / "apps" /
                                        "nl.zindra.app.svg"));

        // A refresh replaces the folder; whatever else lay in it goes with it.
        schrijf_bestand(lib / "over", "x");
        auto nieuw = map.pad / "nieuw";
        schrijf_bestand(nieuw, "#!/bin/sh\necho nieuw\n");
        fs::permissions(nieuw, fs::perms::owner_all);
        ASSERT_EQ(plaats(home, nieuw), 0);
        EXPECT_EQ(lees_bestand(starter), "#!/bin/sh\necho nieuw\n");
        EXPECT_FALSE(fs::exists(lib / "over"));
        EXPECT_EQ(std::distance(fs::directory_iterator(lib.parent_path()), fs::directory_iterator()), 1);
    }
}

// An install from before the present layout (the copy's files in the folder
// itself) becomes the layout, and the launcher leads to the new copy whole.
TEST(Plaats, TurnsAnEarlierFlatInstallIntoTheLayout) {
    TijdelijkeMap map;
    auto home = map.pad / "home";
    auto lib = home / ".local" / "lib" / "zindra";
    auto starter = home / ".local" / "bin" / "zindra";
    fs::create_directories(lib / "gnome-uitbreiding");
    schrijf_bestand(lib / "zindra", "#!/bin/sh\necho oud\n");
    schrijf_bestand(lib / "zindra-bureaudienst", "oude dienst");
    schrijf_bestand(lib / "gnome-uitbreiding" / "extension.js", "// oud");
    schrijf_bestand(lib / ".zindra-installatie", "");
    fs::create_directories(starter.parent_path());
    fs::create_symlink("../lib/zindra/zindra", starter);

    auto nieuw = map.pad / "bouw" / "zindra";
    fs::create_directories(nieuw.parent_path());
    schrijf_bestand(nieuw, "#!/bin/sh\necho nieuw\n");
    fs::permissions(nieuw, fs::perms::owner_all);
    schrijf_bestand(map.pad / "bouw" / "zindra-bureaudienst", "nieuwe dienst");
    fs::permissions(map.pad / "bouw" / "zindra-bureaudienst", fs::perms::owner_all);
    fs::create_directories(map.pad / "bouw" / "gnome-uitbreiding");
    schrijf_bestand(map.pad / "bouw" / "gnome-uitbreiding" / "extension.js", "// nieuw");
    ASSERT_EQ(plaats(home, nieuw), 0);

    auto kopie = fs::canonical(starter).parent_path();
    EXPECT_EQ(kopie.parent_path(), lib / "versies");
    EXPECT_EQ(fs::read_symlink(lib / "huidig"), fs::path("versies") / kopie.filename());
    EXPECT_EQ(lees_bestand(starter), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(lees_bestand(kopie / "zindra-bureaudienst"), "nieuwe dienst");
    EXPECT_EQ(lees_bestand(lib / "gnome-uitbreiding" / "extension.js"), "// nieuw");
    EXPECT_EQ(zindra::app::basis::zoek_installatie(kopie / "zindra"), lib);
    EXPECT_EQ(zindra::app::basis::stabiel_pad(kopie / "zindra"), starter);
    EXPECT_EQ(std::distance(fs::directory_iterator(lib / "versies"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(lib.parent_path()), fs::directory_iterator()), 1);
}
