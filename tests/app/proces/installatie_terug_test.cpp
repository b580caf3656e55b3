// The put-back of a removed install by the running program: it writes back
// the whole copy it holds, and never throws away a newer copy that an update
// cut short left waiting beside the folder.
#include "app/proces/installatie_terug.hpp"
#include "app/basis/installatie.hpp"
#include "app/bijwerken/pakket.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace zindra::app;
using zindra::proef::lees_bestand;
using zindra::proef::Tar;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;

namespace {

Tar kopie(const std::string& wat) {
    Tar t = zindra::proef::installatie(wat);
    t.bestand("zindra/zindra-bureaudienst", "dienst " + wat, 0755);
    t.map("zindra/gnome-uitbreiding/").map("zindra/gnome-uitbreiding/module/");
    t.bestand("zindra/gnome-uitbreiding/module/extension.js", "// " + wat, 0644);
    return t;
}

struct Installatie {
    TijdelijkeMap map;
    fs::path lib = map.pad / "lib";
    fs::path inst = lib / "zindra";
    fs::path starter = map.pad / "bin" / "zindra";

    // The old copy, as a flat install or in the layout with versions.
    bool leg_neer(bool vlak) const {
        fs::create_directories(lib);
        if (vlak) return static_cast<bool>(bijwerken::pak_uit(kopie("oud").gz(), lib));
        return static_cast<bool>(bijwerken::installeer_map(kopie("oud").gz(), inst, "zindra", ".zindra-installatie"));
    }

    // The running program's hold on the copy in use, as it takes it at start.
    std::unique_ptr<proces::Installatiewacht> wacht() const {
        auto exe = fs::canonical(inst / "zindra");
        basis::Bestandsgreep fd(::open(exe.c_str(), O_RDONLY | O_CLOEXEC));
        return proces::Installatiewacht::neem(exe, std::move(fd));
    }
};

// Two beats far enough apart for the folder to count as gone.
void twee_tikken(proces::Installatiewacht& w) {
    auto t = std::chrono::steady_clock::now();
    w.bewaak(t);
    w.bewaak(t + 3s);
}

}  // namespace

TEST(InstallatieTerug, ARemovedInstallComesBackWholeWithItsExtension) {
    for (bool vlak : {true, false}) {
        SCOPED_TRACE(vlak ? "flat" : "layout");
        Installatie i;
        ASSERT_TRUE(i.leg_neer(vlak));
        auto w = i.wacht();
        ASSERT_TRUE(w);
        fs::remove_all(i.inst);
        twee_tikken(*w);
        EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "zindra"), "#!/bin/sh\necho oud\n");
        EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "zindra-bureaudienst"), "dienst oud");
        EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "gnome-uitbreiding/module/extension.js"), "// oud");
        EXPECT_EQ(basis::zoek_installatie(fs::canonical(i.inst / "zindra")), i.inst);
        EXPECT_TRUE(fs::equivalent(i.starter, i.inst / "zindra")) << "the launcher is put back too";
        EXPECT_EQ(std::distance(fs::directory_iterator(i.lib), fs::directory_iterator()), 1);
    }
}

// An earlier install's swap, cut off between its two renames: the install
// folder missing, the old copy moved into the work folder as "oud", the new
// copy whole beside it. The put-back finishes that swap.
TEST(InstallatieTerug, AnUpdateCutBetweenItsRenamesKeepsTheNewVersion) {
    Installatie i;
    fs::create_directories(i.lib);
    ASSERT_TRUE(bijwerken::pak_uit(kopie("oud").gz(), i.lib));
    auto w = i.wacht();
    ASSERT_TRUE(w);
    auto werk = i.lib / (basis::werkmap_voorvoegsel(i.inst) + "abc123");
    fs::create_directory(werk);
    ASSERT_TRUE(bijwerken::pak_uit(kopie("nieuw").gz(), werk));
    fs::rename(i.inst, werk / "oud");
    twee_tikken(*w);
    EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "zindra"), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "gnome-uitbreiding/module/extension.js"), "// nieuw");
    // And a later recovery has nothing left to undo.
    EXPECT_TRUE(basis::herstel_installatie(i.inst));
    EXPECT_EQ(zindra::proef::lees_bestand(i.inst / "zindra"), "#!/bin/sh\necho nieuw\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(i.lib), fs::directory_iterator()), 1);
}

// A process that took the install only after the folder went holds no more
// than the program it runs. It takes the rest from a process that took it
// first, or from the folder once another holder put it back with the same
// program; and a holder of the whole copy fills in a folder put back with
// less.
TEST(InstallatieTerug, AHolderThatTookLessGetsTheRestAndWhatItLacksGoesBack) {
    for (bool vlak : {true, false}) {
        SCOPED_TRACE(vlak ? "flat" : "layout");
        Installatie i;
        ASSERT_TRUE(i.leg_neer(vlak));
        auto exe = fs::canonical(i.inst / "zindra");
        auto heel = i.wacht();
        ASSERT_TRUE(heel);
        auto programma_open = basis::Bestandsgreep(::open(exe.c_str(), O_RDONLY | O_CLOEXEC));
        auto is_heel = [&] {
            return zindra::proef::lees_bestand(i.inst / "zindra") == "#!/bin/sh\necho oud\n" &&
                   zindra::proef::lees_bestand(i.inst / "zindra-bureaudienst") == "dienst oud" &&
                   zindra::proef::lees_bestand(i.inst / "gnome-uitbreiding/module/extension.js") == "// oud";
        };
        fs::remove_all(i.inst);

        // From the process that holds it all (here: this one, through `heel`).
        {
            auto w = proces::Installatiewacht::neem(exe, basis::Bestandsgreep(::fcntl(programma_open.fd(), F_DUPFD_CLOEXEC, 3)));
            ASSERT_TRUE(w);
            basis::Bestandsgreep pidfd(static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0)));
            w->neem_van(::getpid(), pidfd.fd());
            twee_tikken(*w);
            EXPECT_TRUE(is_heel()) << "put back from what the first holder held";
            fs::remove_all(i.inst);
        }

        // From the folder another holder put back with our program.
        auto weinig = proces::Installatiewacht::neem(exe, basis::Bestandsgreep(::fcntl(programma_open.fd(), F_DUPFD_CLOEXEC, 3)));
        ASSERT_TRUE(weinig);
        heel->maak_heel();
        ASSERT_TRUE(is_heel());
        weinig->bewaak(std::chrono::steady_clock::now());
        fs::remove_all(i.inst);
        twee_tikken(*weinig);
        EXPECT_TRUE(is_heel()) << "the holder that took less put back only that";

        // A folder put back with less than the whole holder has gets the rest.
        fs::remove_all(i.inst);
        auto alleen = proces::Installatiewacht::neem(exe, basis::Bestandsgreep(::fcntl(programma_open.fd(), F_DUPFD_CLOEXEC, 3)));
        ASSERT_TRUE(alleen);
        twee_tikken(*alleen);
        ASSERT_TRUE(fs::exists(i.inst / "zindra"));
        ASSERT_FALSE(fs::exists(i.inst / "zindra-bureaudienst"));
        heel->bewaak(std::chrono::steady_clock::now());
        EXPECT_TRUE(is_heel()) << "the desktop service stays missing";
    }
}
