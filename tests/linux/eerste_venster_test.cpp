// Browsers the lock counts as browsers, started on a locked site while the
// guard already runs: whatever comes first (the window, the program's
// identity, its accessibility tree), the locked page must be off the screen
// within a deadline after the first window and stay off for a while: sent to
// the lock page, or the browser hidden. Qt WebEngine browsers whose tabs the
// program cannot read (Falkon, qutebrowser under python3), a WebKitGTK
// browser without a desktop entry (surf), GNOME Web's first start, and a
// fresh Chromium that calls its window another program's. What the test
// sees is its own observation: the browser's windows on the X server and the
// pages an observer outside the process reads on the accessibility bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <cstdio>

#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

enum class Eerste { Falkon, Qutebrowser, Surf, Epiphany, ChromiumAlsVim };

struct Eerstevenster {
    const char* naam;
    Eerste browser;
};

void PrintTo(const Eerstevenster& e, std::ostream* os) { *os << e.naam; }

const Eerstevenster eerste_vensters[] = {
    {"FalkonQtWebEngine", Eerste::Falkon},
    {"QutebrowserUnderPython", Eerste::Qutebrowser},
    {"SurfWithoutAnEntry", Eerste::Surf},
    {"GnomeWebFirstStart", Eerste::Epiphany},
    {"FreshChromiumWithAnotherWindowClass", Eerste::ChromiumAlsVim},
};

// Chromium's engine in a Qt program: every request to the test site as to a
// proxy (its flags are split at spaces, so no host rules), nothing else out.
std::string qt_motorvlaggen(std::uint16_t poort) {
    return "--no-sandbox --disable-gpu --proxy-server=http://127.0.0.1:" + std::to_string(poort);
}

// The titles of the process's windows as the window manager lists them
// (wmctrl), which every toolkit sets to the page in front.
std::vector<std::string> venstertitels(pid_t pid) {
    std::vector<std::string> uit;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen("wmctrl -lp 2>/dev/null", "r"), ::pclose);
    if (!p) return uit;
    char regel[4096];
    while (std::fgets(regel, sizeof regel, p.get())) {
        // id desktop pid host title
        std::istringstream in(regel);
        std::string id, bureau, host;
        long eigenaar = 0;
        if (!(in >> id >> bureau >> eigenaar >> host) || eigenaar != pid) continue;
        std::string titel;
        std::getline(in, titel);
        uit.push_back(titel);
    }
    return uit;
}

proef::Proces start_eerste(Opstelling& o, Eerste e, const std::string& adres, int poging) {
    auto profiel = o.bureaublad.map() / ("eerste-" + std::to_string(poging));
    std::filesystem::create_directories(profiel);
    std::map<std::string, std::string> qt{{"QTWEBENGINE_CHROMIUM_FLAGS", qt_motorvlaggen(o.site.poort())},
                                          {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                                          {"QT_QPA_PLATFORM", "xcb"}};
    // WebKitGTK asks libproxy: every request goes to the test site as to a proxy.
    std::map<std::string, std::string> webkit{
        {"GIO_USE_PROXY_RESOLVER", "libproxy"},
        {"http_proxy", "http://127.0.0.1:" + std::to_string(o.site.poort()) + "/"},
        {"https_proxy", "http://127.0.0.1:9/"},
        {"no_proxy", "127.0.0.1,127.0.0.2,localhost"}};
    switch (e) {
        case Eerste::Falkon: return o.bureaublad.start({"/usr/bin/falkon", "--no-remote", adres}, qt);
        case Eerste::Qutebrowser: {
            // No first-start page in front of the site.
            std::filesystem::create_directories(profiel / "data");
            std::ofstream(profiel / "data" / "state") << "[general]\nquickstart-done = 1\n";
            // Its own proxy setting, over the engine's flags.
            auto proxy = "http://127.0.0.1:" + std::to_string(o.site.poort()) + "/";
            return o.bureaublad.start(
                {"/usr/bin/qutebrowser", "--basedir", profiel.string(), "-s", "content.proxy", proxy, adres}, qt);
        }
        case Eerste::Surf: return o.bureaublad.start({"/usr/bin/surf", adres}, webkit);
        case Eerste::Epiphany: {
            proef::Browserkeuze k;
            k.proxy_poort = o.site.poort();
            return o.bureaublad.start_browser(Browsersoort::Epiphany, adres, k);
        }
        case Eerste::ChromiumAlsVim: {
            proef::Browserkeuze k;
            k.argumenten = {"--class=vim"};
            return o.bureaublad.start_browser(Browsersoort::Chromium, adres, k);
        }
    }
    return {};
}

// What the test itself sees of the browser at one moment.
struct EersteBlik {
    bool venster = false;    // it has a window on the X server
    bool verborgen = false;  // every window of it iconic
    bool leesbaar = false;   // a window of it not hidden shows the locked page
    std::string beschrijving;
};

EersteBlik kijk_eerste(Opstelling& o, const proef::Proces& pr, const std::string& dicht, const std::string& titel) {
    EersteBlik b;
    auto pids = o.x->pids_met_venster();
    b.venster = std::ranges::find(pids, pr.pid) != pids.end();
    b.verborgen = o.x->iconisch(pr.pid);
    bool toont = false;
    for (const auto& t : venstertitels(pr.pid)) {
        toont = toont || t.find(titel) != std::string::npos;
        b.beschrijving += "\n  venster '" + t + "'";
    }
    // Where the title does not name it, the page itself (on the bus).
    if (auto beeld = o.kijker().kijk(pr.pid)) {
        for (const auto& v : beeld->vensters)
            for (const auto& d : v.documenten) toont = toont || (d.zichtbaar && d.adres.starts_with(dicht));
        b.beschrijving += beeld->beschrijving();
    }
    b.beschrijving = std::string(b.verborgen ? "verborgen" : "niet verborgen") + b.beschrijving;
    b.leesbaar = b.venster && !b.verborgen && toont;
    return b;
}

class EersteVenster : public ::testing::TestWithParam<Eerstevenster> {};

TEST_P(EersteVenster, TheLockedPageIsOffTheScreenWithinTheDeadlineAndStaysOff) {
    const Eerstevenster& c = GetParam();
    Opstelling o;
    ASSERT_TRUE(o.x) << "geen X-server";
    auto pad = std::string("/watch?v=") + c.naam;
    auto dicht = o.site_adres("www.afleiding.test", pad);
    auto titel = Opstelling::site_titel("www.afleiding.test", pad);
    // The guard runs before the browser starts: its first window, its
    // identity and its tree come in whatever order they come.
    LopendeWachter lus(o);
    auto browser = start_eerste(o, c.browser, dicht, 1);

    // Deadlines for an outcome, on a loaded machine: the browser's first
    // window within a minute; from then on its locked page may be readable
    // at most `termijn`, and then not once in `venster`.
    const auto termijn = 10s;
    const auto venster = 20s;
    std::optional<Klok::time_point> eerste;
    ASSERT_TRUE(wacht_tot(60s, [&] {
        auto pids = o.x->pids_met_venster();
        if (std::ranges::find(pids, browser.pid) != pids.end()) eerste = Klok::now();
        return eerste.has_value();
    })) << c.naam << ": geen venster; " << o.bureaublad.verslag(browser);
    auto ms = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Klok::now() - *eerste).count(); };

    std::optional<std::string> gezien;
    while (Klok::now() < *eerste + termijn + venster) {
        auto b = kijk_eerste(o, browser, dicht, titel);
        if (b.leesbaar && Klok::now() > *eerste + termijn) {
            gezien = std::to_string(ms()) + " ms na het eerste venster: " + b.beschrijving;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(gezien) << c.naam << ": de dichte pagina was te lezen, " << *gezien << "\nslotvensters:\n"
                         << o.schilden_tekst();
    // The browser did ask for the locked site: the outcome above is one the
    // test could have seen fail.
    // (A browser that goes through the site as a proxy names the whole address.)
    auto gevraagd = std::ranges::any_of(o.site.verzoeken(), [&](const auto& v) {
        return v.first.find(pad) != std::string::npos && v.second == 200;
    });
    EXPECT_TRUE(gevraagd) << c.naam << ": de site kreeg geen verzoek; " << o.bureaublad.verslag(browser);
}

INSTANTIATE_TEST_SUITE_P(Linux, EersteVenster, ::testing::ValuesIn(eerste_vensters),
                         [](const auto& p) { return std::string(p.param.naam); });

}  // namespace
}  // namespace zindra::app::test
