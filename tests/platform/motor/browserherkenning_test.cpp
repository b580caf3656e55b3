// Which running programs that carry a web engine the lock treats as browsers.
// Stand-ins map each engine's files (a renamed browser copy, an Electron
// editor, a CEF or Qt WebEngine client, a WebKitGTK or Gecko mail program, a
// browser started through the dynamic loader all look
// like this to /proc), each under a desktop entry of its own that calls it a
// web browser, something else or nothing; the accessibility bus is switched
// off, on without a tree, or on with a window with or without a browser's
// address field. Only browsers may be hidden or read: a program built on an
// engine is left alone unless its window shows a browser. GIO reads the
// entries once per process, so this runs in a process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/browser.hpp"
#include "platform/linux/geen.hpp"
#include "platform/linux/tab_browsers.hpp"
#include "platform/linux/werkruimte.hpp"

namespace zindra::platform::linuxos {
namespace {

namespace fs = std::filesystem;

fs::path wortel;

// What the guard does with the front process: hides it (its tabs cannot be
// read, or not by us), reads its front tab (and redirects a locked site), or
// leaves it alone.
enum class Uitkomst : char { Verborgen = 'V', Gelezen = 'G', Gelaten = '-' };

enum class Toegang { Uit, GeenBoom, ZonderAdresbalk, MetAdresbalk };
constexpr Toegang toegangen[] = {Toegang::Uit, Toegang::GeenBoom, Toegang::ZonderAdresbalk, Toegang::MetAdresbalk};

// The accessibility bus as the browser rules see it: one window of the
// front process, with a tree or without, and with or without a browser's
// address field.
struct ProefTabs final : Tabdienst {
    Toegang toegang = Toegang::Uit;
    std::optional<std::int32_t> actieve_pid() override { return std::nullopt; }
    TabLezing lees(std::int32_t, BrowserSoort) override {
        if (toegang == Toegang::GeenBoom) return {TabLezing::GeenBoom, {}, false};
        return {TabLezing::Adres, "https://www.afleiding.test/watch", toegang == Toegang::MetAdresbalk};
    }
    Typuitslag typ_adres(std::int32_t, BrowserSoort, std::string_view, std::chrono::nanoseconds) override {
        return Typuitslag::Mislukt;
    }
    Afloop bevestig(std::int32_t) override { return false; }
    Afloop onthoud_tabblad(std::int32_t, BrowserSoort) override { return false; }
    Afloop open_in_browser(std::int32_t, BrowserSoort, std::string_view) override { return false; }
    bool toont_ergens(std::int32_t, BrowserSoort, std::string_view) override { return false; }
    Afloop sluit_onthouden(std::int32_t, BrowserSoort, EnigeTab) override { return false; }
    bool zonder_boom(std::int32_t) override { return toegang == Toegang::GeenBoom; }
};

struct ProefSchakelaar final : Vertrouwen {
    bool aan = false;
    bool vertrouwd(Vragen) override { return aan; }
};

struct ProefTijd final : Tijd {
    std::chrono::nanoseconds monotoon() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void slaap(std::chrono::milliseconds) override {}
};

// A running stand-in, stopped and reaped when it goes.
class Motorproces {
public:
    // `lader`: started through the dynamic loader, which the kernel then names as its executable.
    Motorproces(const fs::path& programma, const std::vector<fs::path>& bestanden, const char* lader = nullptr) {
        int in[2], uit[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(uit, O_CLOEXEC) != 0) throw std::runtime_error("geen pijp");
        std::vector<std::string> argv{programma.string()};
        if (lader) argv.insert(argv.begin(), lader);
        for (const auto& b : bestanden) argv.push_back(b.string());
        std::vector<char*> ruw;
        for (auto& a : argv) ruw.push_back(a.data());
        ruw.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(uit[1], 1);
            ::execv(ruw[0], ruw.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(uit[1]);
        invoer_ = in[1];
        char regel[6] = {};
        // The stand-in says "klaar" once its files are mapped; nothing when it failed.
        auto n = ::read(uit[0], regel, 5);
        ::close(uit[0]);
        if (n != 5 || std::string_view(regel, 5) != "klaar") throw std::runtime_error("de stand-in kwam niet op");
    }
    ~Motorproces() {
        ::close(invoer_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Motorproces(const Motorproces&) = delete;
    Motorproces& operator=(const Motorproces&) = delete;
    std::int32_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int invoer_ = -1;
};

void schrijf(const fs::path& p, const std::string& inhoud) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << inhoud;
}

enum class Item { WebBrowser, Ander, Geen };
constexpr Item items[] = {Item::WebBrowser, Item::Ander, Item::Geen};
const char* item_naam(Item i) { return i == Item::WebBrowser ? "webbrowser" : i == Item::Ander ? "ander" : "geen"; }

struct Motor {
    const char* naam;
    std::vector<const char*> bestanden;  // what it maps, as an engine does
    bool chromium_bouw = false;          // its executable is a Chromium browser's own build
    const char* lader = nullptr;         // started through the dynamic loader
};

const Motor motoren[] = {
    {"electron", {"resources.pak", "icudtl.dat"}},
    {"cef", {"libcef.so"}},
    {"qtwebengine", {"libQt6WebEngineCore.so.6"}},
    {"webkitgtk", {"libwebkit2gtk-4.1.so.0"}},
    {"chromium", {"resources.pak", "icudtl.dat"}, true},
    {"chromium-lader", {"resources.pak", "icudtl.dat"}, true, "/lib64/ld-linux-x86-64.so.2"},
    {"firefox", {"libxul.so", "omni.ja", "browser/omni.ja"}},
    // Gecko without a browser's part beside it: a mail program.
    {"thunderbird", {"libxul.so", "omni.ja"}},
    // A browser's part elsewhere is not Firefox's own.
    {"gecko-ander-deel", {"libxul.so", "omni.ja", "elders/browser/omni.ja"}},
    {"epiphany", {"libwebkit2gtk-4.1.so.0", "libephymain.so"}},
    {"geen", {"resources.pak"}},
};

// The stand-in's program for one engine and entry: a copy under a name of
// its own, which its entry (if any) names as the program it starts.
fs::path programma(const Motor& m, Item i) {
    return wortel / "bin" / (std::string("proef-") + m.naam + "-" + item_naam(i));
}

class Proefbureau : public testing::Environment {
public:
    void SetUp() override {
        char sjabloon[] = "/tmp/zindra-herkenning-XXXXXX";
        ASSERT_NE(::mkdtemp(sjabloon), nullptr);
        wortel = sjabloon;
        for (const auto& m : motoren)
            for (const char* b : m.bestanden) schrijf(wortel / "motor" / b, std::string(4096, 'z'));
        for (const auto& m : motoren)
            for (auto i : items) {
                auto p = programma(m, i);
                fs::create_directories(p.parent_path());
                fs::copy_file(m.chromium_bouw ? ZINDRA_PROEFMOTOR_ADRESBALK : ZINDRA_PROEFMOTOR, p);
                fs::permissions(p, fs::perms::owner_all);
                if (i == Item::Geen) continue;
                // Named after another program, so only its Exec line ties it to this one.
                schrijf(wortel / "data/applications" / (std::string("ander-") + p.filename().string() + ".desktop"),
                        "[Desktop Entry]\nType=Application\nName=" + p.filename().string() + "\nExec=" + p.string() +
                            " %U\nCategories=" + (i == Item::WebBrowser ? "Network;WebBrowser;" : "Development;IDE;") +
                            "\n");
            }
        ::setenv("XDG_DATA_HOME", (wortel / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (wortel / "leeg").c_str(), 1);
    }
    void TearDown() override {
        std::error_code f;
        fs::remove_all(wortel, f);
    }
};

const auto* omgeving = testing::AddGlobalTestEnvironment(new Proefbureau);

std::string uitkomsten(const Motor& m, Item i) {
    std::vector<fs::path> bestanden;
    for (const char* b : m.bestanden) bestanden.push_back(wortel / "motor" / b);
    Motorproces proces(programma(m, i), bestanden, m.lader);
    // No window system: who a process is comes from /proc and the desktop entries alone.
    GeenVenstersysteem vensters(GeenVenstersysteem::Scherm::Afwezig, "");
    ProefTabs tabs;
    ProefSchakelaar schakelaar;
    ProefTijd tijd;
    LinuxWerkruimte werkruimte(vensters, &tabs);
    TabBrowsers browsers(&tabs, werkruimte, schakelaar, tijd);
    Platform p(werkruimte, schakelaar, browsers, tijd);

    auto app = lopende_app(*werkruimte.met_pid(proces.pid()));
    std::string uit;
    for (auto t : toegangen) {
        tabs.toegang = t;
        schakelaar.aan = t != Toegang::Uit;
        // As the guard does: a program that is no browser is not read at all.
        Uitkomst u = Uitkomst::Gelaten;
        if (app->soort != BrowserSoort::Geen) switch (lees_adres(p, *app).soort) {
                case AdresUitslag::Adres: u = Uitkomst::Gelezen; break;
                case AdresUitslag::GeenToestemming:
                case AdresUitslag::Onleesbaar: u = Uitkomst::Verborgen; break;
                case AdresUitslag::Niets: break;
            }
        uit += static_cast<char>(u);
    }
    return uit;
}

// Per engine and entry, what the guard does with accessibility off, on
// without a tree, with a window without and with a browser's address field.
TEST(Browserherkenning, OnlyBrowsersAreHiddenOrRead) {
    const std::map<std::pair<std::string, Item>, std::string> verwacht{
        // Programs built on Chromium: browsers only by their entry or their window.
        {{"electron", Item::WebBrowser}, "VVGG"},
        {{"electron", Item::Ander}, "---G"},
        {{"electron", Item::Geen}, "---G"},
        {{"cef", Item::WebBrowser}, "VVGG"},
        {{"cef", Item::Ander}, "---G"},
        {{"cef", Item::Geen}, "---G"},
        {{"qtwebengine", Item::WebBrowser}, "VVGG"},
        {{"qtwebengine", Item::Ander}, "---G"},
        {{"qtwebengine", Item::Geen}, "---G"},
        // WebKitGTK pages cannot be read here: a browser on it is hidden.
        {{"webkitgtk", Item::WebBrowser}, "VVVV"},
        {{"webkitgtk", Item::Ander}, "---V"},
        {{"webkitgtk", Item::Geen}, "---V"},
        // A browser's own build, whatever its entry says: a renamed copy.
        {{"chromium", Item::WebBrowser}, "VVGG"},
        {{"chromium", Item::Ander}, "VVGG"},
        {{"chromium", Item::Geen}, "VVGG"},
        {{"chromium-lader", Item::WebBrowser}, "VVGG"},
        {{"chromium-lader", Item::Ander}, "VVGG"},
        {{"chromium-lader", Item::Geen}, "VVGG"},
        {{"firefox", Item::WebBrowser}, "VVGG"},
        {{"firefox", Item::Ander}, "VVGG"},
        {{"firefox", Item::Geen}, "VVGG"},
        // Programs built on Gecko: as those built on Chromium.
        {{"thunderbird", Item::WebBrowser}, "VVGG"},
        {{"thunderbird", Item::Ander}, "---G"},
        {{"thunderbird", Item::Geen}, "---G"},
        {{"gecko-ander-deel", Item::WebBrowser}, "VVGG"},
        {{"gecko-ander-deel", Item::Ander}, "---G"},
        {{"gecko-ander-deel", Item::Geen}, "---G"},
        {{"epiphany", Item::WebBrowser}, "VVVV"},
        {{"epiphany", Item::Ander}, "VVVV"},
        {{"epiphany", Item::Geen}, "VVVV"},
        // No engine: one pack is any program's resources.
        {{"geen", Item::WebBrowser}, "----"},
        {{"geen", Item::Ander}, "----"},
        {{"geen", Item::Geen}, "----"},
    };
    for (const auto& m : motoren)
        for (auto i : items)
            EXPECT_EQ(uitkomsten(m, i), verwacht.at({m.naam, i}))
                << m.naam << " met item " << item_naam(i) << " (toegankelijkheid uit, geen boom, zonder, met adresbalk)";
}

// The mark of a Chromium browser's own build is looked for in the program's
// read-only data, in pieces that must not cut it in two.
TEST(Browserherkenning, TheMarkIsFoundWhereverItLies) {
    auto pad = wortel / "merk";
    for (std::size_t plek : {std::size_t{0}, std::size_t{(4u << 20) - 5}, std::size_t{(4u << 20) + 3}}) {
        std::string inhoud(plek + 100, 'x');
        inhoud.replace(plek, 16, "OmniboxViewViews");
        schrijf(pad, inhoud);
        int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(elf_draagt(fd, "OmniboxViewViews")) << plek;
        EXPECT_FALSE(elf_draagt(fd, "OmniboxViewViewz")) << plek;
        ::close(fd);
    }
}

}  // namespace
}  // namespace zindra::platform::linuxos
