// The user's copy of the GNOME Shell extension: put in place whole, left
// alone while it equals the shipped one, replaced when it does not; and the
// form a shell of each version loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/linux/dienst/gnome/gnome_uitbreiding.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::platform {
namespace {

namespace fs = std::filesystem;
namespace gnome = linuxos::dienst::gnome;
using proef::lees_bestand;
using proef::schrijf_bestand;

// Gives 0 when the file cannot be read. A file replaced by a fresh one gets another number while
// the old one exists, which shows a rewrite that equal contents would hide.
ino_t inode(const fs::path& p) {
    struct stat s {};
    return ::stat(p.c_str(), &s) == 0 ? s.st_ino : 0;
}

// A shipped extension and the place it is to be copied to, side by side in one temporary folder.
// The target is not created, so each test decides what stands there first. The temporary folder is
// declared before the two paths because they are built from it.
struct Mappen {
    proef::TijdelijkeMap t;
    fs::path bron = t.pad / "lib/gnome-uitbreiding/klassiek/zindra@zindra.nl";
    fs::path doel = t.pad / "share/gnome-shell/extensions/zindra@zindra.nl";
    Mappen() {
        fs::create_directories(bron / "schemas");
        schrijf_bestand(bron / "extension.js", "// nieuw\n");
        schrijf_bestand(bron / "metadata.json", "{\"version\": 2}\n");
        schrijf_bestand(bron / "schemas/leeg", "");
    }
    // The third file is empty, so its contents prove little; it is checked for being a regular
    // file instead.
    bool gelijk() const {
        return lees_bestand(doel / "extension.js") == "// nieuw\n" &&
               lees_bestand(doel / "metadata.json") == "{\"version\": 2}\n" && fs::is_regular_file(doel / "schemas/leeg");
    }
};

TEST(GnomeUitbreiding, AFreshCopyIsPutInPlaceAndAnEqualOneIsLeftAlone) {
    Mappen m;
    // Not even the parent folders of the target exist yet, so the copy has to make them too.
    EXPECT_EQ(gnome::kopieer(m.bron, m.doel).soort, gnome::Installatie::Geinstalleerd);
    EXPECT_TRUE(m.gelijk());
    auto voor = inode(m.doel / "extension.js");
    EXPECT_EQ(gnome::kopieer(m.bron, m.doel).soort, gnome::Installatie::AlAanwezig);
    EXPECT_EQ(inode(m.doel / "extension.js"), voor) << "an equal copy must not be written again";
    // Nothing of the work is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m.doel.parent_path()), fs::directory_iterator()), 1);
}

TEST(GnomeUitbreiding, AnOutdatedOrForeignCopyIsReplacedWhole) {
    struct Geval {
        const char* naam;
        // A plain function pointer is enough, since none of the lambdas below captures anything;
        // what they need comes in as the two paths.
        void (*maak)(const fs::path& doel, const fs::path& elders);
    };
    const Geval gevallen[] = {
        {"an older version", [](const fs::path& d, const fs::path&) {
             fs::create_directories(d);
             schrijf_bestand(d / "extension.js", "// oud\n");
             schrijf_bestand(d / "metadata.json", "{\"version\": 1}\n");
         }},
        {"a file it no longer ships", [](const fs::path& d, const fs::path&) {
             fs::create_directories(d / "schemas");
             schrijf_bestand(d / "extension.js", "// nieuw\n");
             schrijf_bestand(d / "metadata.json", "{\"version\": 2}\n");
             schrijf_bestand(d / "schemas/leeg", "");
             // The three shipped files are equal here, so only this extra one makes the copy
             // outdated. A comparison that went through the shipped files alone would miss it.
             schrijf_bestand(d / "oud.js", "");
         }},
        {"a file missing", [](const fs::path& d, const fs::path&) {
             fs::create_directories(d);
             schrijf_bestand(d / "extension.js", "// nieuw\n");
         }},
        {"a plain file in its place", [](const fs::path& d, const fs::path&) {
             fs::create_directories(d.parent_path());
             // A file stands where a folder is needed, so it has to be cleared away before the
             // folder can take its place.
             schrijf_bestand(d, "x");
         }},
        // The user's folder elsewhere stays as it is: only the link goes.
        {"a link to another folder", [](const fs::path& d, const fs::path& elders) {
             fs::create_directories(elders);
             schrijf_bestand(elders / "extension.js", "// eigen\n");
             fs::create_directories(d.parent_path());
             // Copying through the link would overwrite the files in the other folder, and
             // deleting through it would empty that folder.
             fs::create_directory_symlink(elders, d);
         }},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        // Every case starts from a new pair of folders, so nothing a former case left behind can
        // decide the outcome.
        Mappen m;
        auto elders = m.t.pad / "elders";
        g.maak(m.doel, elders);
        EXPECT_EQ(gnome::kopieer(m.bron, m.doel).soort, gnome::Installatie::Geinstalleerd);
        EXPECT_TRUE(m.gelijk());
        EXPECT_FALSE(fs::exists(m.doel / "oud.js"));
        EXPECT_FALSE(fs::is_symlink(m.doel));
        // Only the case with the link creates this folder; for the others there is nothing to
        // check.
        if (fs::exists(elders)) {
            EXPECT_EQ(lees_bestand(elders / "extension.js"), "// eigen\n");
        }
    }
}

TEST(GnomeUitbreiding, WithoutTheShippedFilesNothingIsTouched) {
    Mappen m;
    fs::create_directories(m.doel);
    schrijf_bestand(m.doel / "extension.js", "// oud\n");
    // The source goes after the old copy is in place. The failure must be noticed before that copy
    // is removed, or the user would be left with no extension at all.
    fs::remove_all(m.bron);
    auto u = gnome::kopieer(m.bron, m.doel);
    EXPECT_EQ(u.soort, gnome::Installatie::Mislukt);
    // The message names the missing source folder, so the reader can see which files were not
    // found.
    EXPECT_NE(u.fout.find(m.bron.string()), std::string::npos);
    EXPECT_EQ(lees_bestand(m.doel / "extension.js"), "// oud\n");
}

TEST(GnomeUitbreiding, TheFormFollowsTheShellsMajorVersion) {
    struct Geval {
        const char* versie;
        const char* vorm;
    };
    // The major version is compared as a number, with 45 as the first to get the module form:
    // 44.10 stays below it, and 100.1 lies above it although as text "100" would sort before "45".
    // A suffix such as .rc does not matter.
    for (auto [versie, vorm] : {Geval{"43.9", "klassiek"}, Geval{"44.10", "klassiek"}, Geval{"40", "klassiek"},
                                Geval{"45.0", "module"}, Geval{"46.rc", "module"}, Geval{"100.1", "module"},
                                // Unreadable: taken for a new shell, which loads only modules.
                                Geval{"", "module"}, Geval{"x.1", "module"}})
        EXPECT_EQ(gnome::vorm_voor(versie), vorm) << versie;
}

}  // namespace
}  // namespace zindra::platform
