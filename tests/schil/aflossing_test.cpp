// The handover end to end: the real program in its handover role, started
// from an install in a temporary folder, sees the install folder replaced by
// an update and, once the updating process lets go, starts the new version by
// the stable launcher.
#include "app/bijwerken/bijwerken.hpp"
#include "app/toestand/beeld.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/vastleggen.hpp"

#include "tests/app/hulp/bijwerk_hulp.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/prctl.h>
#include <thread>

using namespace zindra::app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using zindra::proef::Tar;
using zindra::proef::TijdelijkeMap;

TEST(Aflossing, TheHandoverStartsTheInstalledVersionOnceTheOldOneLetsGo) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    basis::negeer_sigpipe();
    TijdelijkeMap map;
    auto lib = map.pad / ".local" / "lib" / "zindra";
    auto starter = map.pad / ".local" / "bin" / "zindra";
    fs::create_directories(lib);
    fs::create_directories(starter.parent_path());
    // The old version is the program itself, reached through the install's path.
    fs::create_symlink(ZINDRA_EXE, lib / "zindra");
    fs::create_symlink("../lib/zindra/zindra", starter);
    auto logmap = map.pad / "log";
    fs::create_directories(logmap);
    auto gestart = map.pad / "nieuw-gestart";
    ::setenv("ZINDRA_PROEF_NIEUW", gestart.c_str(), 1);

    // The new version only tells how it was started.
    Tar t;
    t.map("zindra/").bestand("zindra/zindra", "#!/bin/sh\necho \"$0\" \"$@\" > \"$ZINDRA_PROEF_NIEUW\"\n", 0755);
    t.bestand("zindra/.zindra-installatie", "");

    basis::AppContext ctx;
    toestand::AppVastlegger vastlegger{ctx, {}};
    toestand::Toestand toestand;
    toestand.paden.hoofdpad = map.pad / "zindra.json";
    toestand::Gedeeld gedeeld(std::move(toestand), ctx, vastlegger);
    toestand::AppEigenschappen eig{false, true, true, "", {}};
    bijwerken::NetBijwerkerOpties o;
    o.map = lib;
    o.exeNaam = "zindra";
    bijwerken::BijwerkApp app(gedeeld, eig, maak_net_bijwerker(o), "");
    app.logmap = [&] { return std::optional<fs::path>(logmap); };
    app.start_kind = [&](std::span<const std::string> a) { return basis::start_kind(lib / "zindra", a); };

    auto r = bijwerken::start_aflossing(app, bijwerken::Uitgave{"1.1.0", "", "", "", ""}, t.gz(), false);
    ASSERT_TRUE(r) << r.error();
    // The install's path leads to the new version's copy, no longer to the old program.
    std::error_code fout;
    auto nieuw = fs::canonical(lib / "zindra", fout);
    EXPECT_FALSE(fout) << fout.message();
    EXPECT_TRUE(fs::is_regular_file(nieuw)) << "the new version is in place";
    EXPECT_NE(nieuw, fs::canonical(ZINDRA_EXE)) << "the new version is in place";
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(fs::exists(gestart)) << "nothing starts while the old version lives";

    app.aflossing.laat_gaan();  // what the end of this process does
    for (int i = 0; i < 500 && zindra::proef::lees_bestand(gestart).empty(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(zindra::proef::lees_bestand(gestart), starter.string() + " --verborgen\n");
    // The handover logs once the new version is on its way: it may come just after.
    const std::string regel = " INFO  aflossing: Zindra is bijgewerkt en opnieuw gestart\n";
    std::string log;
    for (int i = 0; i < 500; ++i) {
        log = zindra::proef::lees_bestand(logmap / "zindra.log");
        if (log.find(regel) != std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(log.find(regel), std::string::npos) << log;
    ::unsetenv("ZINDRA_PROEF_NIEUW");
}
