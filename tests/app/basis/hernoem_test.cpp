// A home on a file system whose rename knows no RENAME_NOREPLACE (EINVAL):
// the renames that must never replace what stands at the new name look first
// and rename plainly, so a removed install is put back, an update installs
// and an unreadable data file is set aside, as on any other file system.
#include "app/basis/hernoem.hpp"
#include "app/basis/installatie.hpp"
#include "app/bijwerken/pakket.hpp"
#include "app/proces/installatie_terug.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/zonder_noreplace.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;
using zindra::proef::ZonderNoreplace;

}  // namespace

TEST(HernoemZonderVervangen, WithOrWithoutTheFlagNothingAtTheNewNameIsReplaced) {
    struct Geval {
        const char* naam;
        std::function<void(const fs::path&)> maak_doel;  // none: the name is free
    } gevallen[] = {
        {"free", nullptr},
        {"a file", [](const fs::path& p) { std::ofstream(p) << "er stond al iets"; }},
        {"an empty folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a folder with a file", [](const fs::path& p) { fs::create_directories(p / "binnen"); }},
        {"a link to nowhere", [](const fs::path& p) { fs::create_symlink("nergens", p); }},
    };
    for (bool zonder : {false, true}) {
        for (const auto& g : gevallen) {
            SCOPED_TRACE(std::string(g.naam) + (zonder ? ", without RENAME_NOREPLACE" : ""));
            std::optional<ZonderNoreplace> fs_zonder;
            if (zonder) fs_zonder.emplace();
            TijdelijkeMap map;
            auto van = map.pad / "van", naar = map.pad / "naar";
            fs::create_directories(van / "inhoud");
            if (g.maak_doel) g.maak_doel(naar);
            int r = zindra::app::basis::hernoem_zonder_vervangen(van.c_str(), naar.c_str());
            if (!g.maak_doel) {
                EXPECT_EQ(r, 0) << std::strerror(errno);
                EXPECT_TRUE(fs::exists(naar / "inhoud"));
                EXPECT_FALSE(fs::exists(van));
            } else {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
                EXPECT_TRUE(fs::exists(van / "inhoud"));
                EXPECT_FALSE(fs::exists(naar / "inhoud"));
            }
            if (zonder) {
                EXPECT_GT(ZonderNoreplace::geweigerd(), 0) << "the flag was never asked for";
            }
        }
    }
}

TEST(HernoemZonderVervangen, AnInstallIsPutBackAndUpdatedWhereTheFlagIsRefused) {
    namespace basis = zindra::app::basis;
    namespace bijwerken = zindra::app::bijwerken;
    TijdelijkeMap map;
    auto lib = map.pad / "lib", inst = lib / "zindra";
    fs::create_directories(lib);
    auto r = bijwerken::installeer_map(zindra::proef::installatie("oud").gz(), inst, "zindra", ".zindra-installatie");
    ASSERT_TRUE(r) << r.error();
    // The running program's hold on it.
    auto exe = fs::canonical(inst / "zindra");
    auto wacht = zindra::app::proces::Installatiewacht::neem(exe, basis::Bestandsgreep(::open(exe.c_str(), O_RDONLY | O_CLOEXEC)));
    ASSERT_TRUE(wacht);

    ZonderNoreplace zonder;
    // The folder removed is put back.
    fs::remove_all(inst);
    auto terug = wacht->zet_terug();
    EXPECT_TRUE(terug) << terug.error();
    EXPECT_EQ(lees_bestand(inst / "zindra"), "#!/bin/sh\necho oud\n");
    EXPECT_EQ(basis::zoek_installatie(inst / "zindra"), inst);
    EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 1) << "no work folder left";

    // And an update installs.
    r = bijwerken::installeer_map(zindra::proef::installatie("nieuw").gz(), inst, "zindra", ".zindra-installatie");
    EXPECT_TRUE(r) << r.error();
    EXPECT_EQ(lees_bestand(inst / "zindra"), "#!/bin/sh\necho nieuw\n");
    EXPECT_GT(ZonderNoreplace::geweigerd(), 0);
}
