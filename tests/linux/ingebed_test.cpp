// Programs built on a browser engine on a real desktop, while websites are
// locked: a stand-in window that maps an engine's files (Chromium's resource
// packs, WebKitGTK) and has tabs and an editable line is left on screen with
// accessibility off, with accessibility on but no tree, and with a tree whose
// line is no address field; it is a browser only when its line stands in a
// tool bar as a browser's address field does (WebKit pages cannot be read:
// it is hidden then).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

struct Ingebed {
    const char* naam;
    std::vector<const char*> bestanden;  // what it maps
    bool adresbalk;                      // its editable line stands in a tool bar
    bool toegankelijk;                   // the desktop's accessibility switch
    bool boom;                           // the program shows its tree
    bool verborgen;                      // what the guard must do
};

void PrintTo(const Ingebed& i, std::ostream* os) { *os << i.naam; }

const std::vector<const char*> chromium = {"resources.pak", "icudtl.dat"};
const std::vector<const char*> webkit = {"libwebkit2gtk-4.1.so.0"};

const Ingebed gevallen[] = {
    {"ChromiumEngineAccessibilityOff", chromium, false, false, true, false},
    {"ChromiumEngineWithoutATree", chromium, false, true, false, false},
    {"ChromiumEngineWithAnEditorLine", chromium, false, true, true, false},
    {"WebKitWithAnEditorLine", webkit, false, true, true, false},
    {"WebKitAccessibilityOff", webkit, true, false, true, false},
    {"WebKitShowingABrowserWindow", webkit, true, true, true, true},
};

class EenIngebouwdeMotor : public ::testing::TestWithParam<Ingebed> {};

TEST_P(EenIngebouwdeMotor, OnlyABrowserWindowIsHidden) {
    const Ingebed& c = GetParam();
    Opstelling o(true, c.toegankelijk);
    std::vector<std::string> argv{"/usr/bin/python3", ZINDRA_MOTORVENSTER};
    if (c.adresbalk) argv.emplace_back("--browser");
    for (const char* b : c.bestanden) {
        auto pad = o.bureaublad.map() / b;
        std::ofstream(pad) << std::string(4096, 'z');
        argv.push_back(pad.string());
    }
    std::map<std::string, std::string> extra;
    if (!c.boom) extra["NO_AT_BRIDGE"] = "1";
    auto pr = o.bureaublad.start(argv, extra);
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.vooraan(pr); })) << c.naam << ": het venster kwam niet voor";
    auto app = o.app_van(pr);
    ASSERT_NE(app.soort, platform::BrowserSoort::Geen) << c.naam << ": de motor werd niet gezien";

    LopendeWachter lus(o);
    if (c.verborgen) {
        EXPECT_TRUE(wacht_tot(20s, [&] { return o.x && o.x->iconisch(pr.pid) && o.schilden_nu() > 0; }))
            << c.naam << ": het browservenster bleef staan";
    } else {
        // Long enough for the guard's reads to give up on a tree that is not there.
        EXPECT_FALSE(wacht_tot(6s, [&] { return o.x && o.x->iconisch(pr.pid); })) << c.naam << ": verborgen";
        EXPECT_EQ(o.schilden_nu(), 0u) << c.naam;
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, EenIngebouwdeMotor, ::testing::ValuesIn(gevallen),
                         [](const auto& p) { return std::string(p.param.naam); });

}  // namespace
}  // namespace zindra::app::test
