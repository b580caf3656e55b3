#include "bureaublad.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/linux/atspi_tabs.hpp"
#include "platform/linux/x11/x11_scherm.hpp"

extern char** environ;

namespace zindra::proef {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
namespace lb = platform::linux_bureau;

// Reads one line that a starting program writes to `fd`, within `binnen`.
std::string lees_regel(int fd, std::chrono::milliseconds binnen) {
    std::string uit;
    auto einde = Klok::now() + binnen;
    while (uit.find('\n') == std::string::npos) {
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(einde - Klok::now()).count();
        if (rest <= 0) throw std::runtime_error("geen antwoord binnen de tijd");
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(rest)) <= 0) continue;
        char buf[256];
        auto n = ::read(fd, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("het programma sloot zijn uitvoer");
        uit.append(buf, static_cast<std::size_t>(n));
    }
    return uit.substr(0, uit.find('\n'));
}

void schrijf(const std::filesystem::path& p, const std::string& tekst) {
    std::ofstream(p) << tekst;
}

std::string firefox_voorkeuren() {
    std::string hosts;
    for (const char* h : proef_hosts) hosts += std::string(hosts.empty() ? "" : ",") + h;
    std::string uit;
    auto zet = [&](const std::string& naam, const std::string& waarde) {
        uit += "user_pref(\"" + naam + "\", " + waarde + ");\n";
    };
    zet("browser.shell.checkDefaultBrowser", "false");
    zet("browser.startup.homepage_override.mstone", "\"ignore\"");
    zet("startup.homepage_welcome_url", "\"\"");
    zet("startup.homepage_welcome_url.additional", "\"\"");
    zet("browser.aboutwelcome.enabled", "false");
    zet("datareporting.policy.dataSubmissionEnabled", "false");
    zet("datareporting.policy.firstRunURL", "\"\"");
    zet("toolkit.telemetry.reportingpolicy.firstRun", "false");
    zet("browser.tabs.warnOnClose", "false");
    zet("browser.sessionstore.resume_from_crash", "false");
    zet("browser.newtabpage.enabled", "false");
    zet("browser.search.suggest.enabled", "false");
    zet("app.normandy.enabled", "false");
    zet("extensions.update.enabled", "false");
    zet("browser.safebrowsing.malware.enabled", "false");
    zet("browser.safebrowsing.phishing.enabled", "false");
    zet("browser.safebrowsing.downloads.enabled", "false");
    zet("network.captive-portal-service.enabled", "false");
    zet("network.connectivity-service.enabled", "false");
    zet("services.settings.server", "\"http://127.0.0.1:9/\"");
    // The test hosts resolve here; every other request goes to a proxy
    // that does not exist, so nothing leaves the machine.
    zet("network.dns.localDomains", "\"" + hosts + "\"");
    zet("network.proxy.type", "1");
    zet("network.proxy.http", "\"127.0.0.1\"");
    zet("network.proxy.http_port", "9");
    zet("network.proxy.ssl", "\"127.0.0.1\"");
    zet("network.proxy.ssl_port", "9");
    zet("network.proxy.no_proxies_on", "\"" + hosts + ",127.0.0.1,localhost\"");
    return uit;
}

}  // namespace

bool wacht_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
    auto einde = Klok::now() + binnen;
    for (;;) {
        if (klaar()) return true;
        if (Klok::now() >= einde) return false;
        std::this_thread::sleep_for(20ms);
    }
}

Bureaublad::Bureaublad(bool beheerder, bool toegankelijk) {
    namespace fs = std::filesystem;
    auto m = map_.pad;
    for (auto sub : {"home", "config", "cache", "data", "run"}) fs::create_directories(m / sub);
    ::chmod((m / "run").c_str(), 0700);
    omgeving_ = {{"HOME", (m / "home").string()},
                 {"XDG_CONFIG_HOME", (m / "config").string()},
                 {"XDG_CACHE_HOME", (m / "cache").string()},
                 {"XDG_DATA_HOME", (m / "data").string()},
                 {"XDG_RUNTIME_DIR", (m / "run").string()},
                 {"GSETTINGS_BACKEND", "memory"},  // the switch never reaches the user's settings
                 {"NO_AT_BRIDGE", "0"}};
    for (const auto& [k, v] : omgeving_) ::setenv(k.c_str(), v.c_str(), 1);
    for (auto weg : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
        ::unsetenv(weg);

    auto met_regel = [&](std::vector<std::string> argv, const char* wat) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        posix_spawnattr_t at;
        posix_spawnattr_init(&at);
        posix_spawnattr_setpgroup(&at, 0);
        posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
        std::vector<char*> ruw;
        for (auto& a : argv) ruw.push_back(a.data());
        ruw.push_back(nullptr);
        pid_t pid = 0;
        int r = posix_spawnp(&pid, ruw[0], &fa, &at, ruw.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&at);
        ::close(fds[1]);
        if (r != 0) throw std::runtime_error(std::string(wat) + " start niet");
        processen_.push_back({pid, wat});
        auto regel = lees_regel(fds[0], 10s);
        ::close(fds[0]);
        return regel;
    };
    auto scherm = met_regel({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"}, "Xvfb");
    omgeving_["DISPLAY"] = ":" + scherm;
    ::setenv("DISPLAY", omgeving_["DISPLAY"].c_str(), 1);
    auto bus = met_regel({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}, "dbus-daemon");
    omgeving_["DBUS_SESSION_BUS_ADDRESS"] = bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);

    start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    if (!wacht_tot(10s, [] { return lb::Toegankelijkheidsschakelaar::bus_aanwezig(); }))
        throw std::runtime_error("de toegankelijkheidsbus kwam niet op");
    if (!lb::Toegankelijkheidsschakelaar::zet(toegankelijk)) throw std::runtime_error("de schakelaar liet zich niet zetten");
    if (beheerder && !start_beheerder()) throw std::runtime_error("openbox kwam niet op");
}

Bureaublad::~Bureaublad() {
    stop(beheerder_);
    // The browsers first, the display last.
    for (auto it = processen_.rbegin(); it != processen_.rend(); ++it) stop(*it);
}

Proces Bureaublad::start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra) {
    std::vector<std::string> omgeving;
    for (char** e = environ; *e; ++e) {
        std::string_view regel(*e);
        auto naam = regel.substr(0, regel.find('='));
        if (!extra.contains(std::string(naam))) omgeving.emplace_back(regel);
    }
    for (const auto& [k, v] : extra)
        if (!v.empty()) omgeving.push_back(k + "=" + v);  // empty: left out
    std::vector<char*> env;
    for (auto& e : omgeving) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<char*> ruw;
    for (auto& a : argv) ruw.push_back(a.data());
    ruw.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setpgroup(&at, 0);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, ruw[0], &fa, &at, ruw.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    if (r != 0) throw std::runtime_error(argv[0] + " start niet: " + std::strerror(r));
    Proces p{pid, argv[0]};
    processen_.push_back(p);
    return p;
}

void Bureaublad::stop(Proces& p) {
    if (p.pid <= 0) return;
    ::kill(-p.pid, SIGCONT);  // a stopped process cannot act on SIGTERM
    ::kill(-p.pid, SIGTERM);
    bool weg = wacht_tot(3s, [&] { return ::waitpid(p.pid, nullptr, WNOHANG) == p.pid; });
    if (!weg) {
        ::kill(-p.pid, SIGKILL);
        ::waitpid(p.pid, nullptr, 0);
    }
    ::kill(-p.pid, SIGKILL);  // helpers that outlived their leader
    std::erase_if(processen_, [&](const Proces& q) { return q.pid == p.pid; });
    p.pid = 0;
}

bool Bureaublad::start_beheerder() {
    beheerder_ = start({"openbox", "--sm-disable"});
    std::erase_if(processen_, [&](const Proces& q) { return q.pid == beheerder_.pid; });
    auto x = lb::X11Scherm::verbind();
    // A window manager that is not yet managing ignores iconify requests.
    return x && wacht_tot(10s, [&] { return x->vensterbeheerder(); });
}

void Bureaublad::stop_beheerder() {
    stop(beheerder_);
    auto x = lb::X11Scherm::verbind();
    wacht_tot(5s, [&] { return !x->vensterbeheerder(); });
}

Proces Bureaublad::start_browser(Browsersoort soort, const std::string& adres, const std::string& wayland_display) {
    auto profiel = map_.pad / ("profiel-" + std::to_string(++profielen_));
    std::filesystem::create_directories(profiel);
    std::map<std::string, std::string> extra;
    if (!wayland_display.empty()) {
        extra["WAYLAND_DISPLAY"] = wayland_display;
        extra["DISPLAY"] = "";
        extra["XDG_SESSION_TYPE"] = "wayland";
    }
    if (soort == Browsersoort::FirefoxEsr) {
        schrijf(profiel / "user.js", firefox_voorkeuren());
        extra["MOZ_ENABLE_WAYLAND"] = wayland_display.empty() ? "0" : "1";
        return start({"/usr/bin/firefox-esr", "-profile", profiel.string(), adres}, extra);
    }
    std::string regels;
    for (const char* h : proef_hosts) regels += std::string("MAP ") + h + " 127.0.0.1,";
    regels += "MAP * ~NOTFOUND,EXCLUDE 127.0.0.1";
    std::vector<std::string> argv{"/usr/lib/chromium/chromium",
                                  "--user-data-dir=" + profiel.string(),
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-gpu",
                                  "--password-store=basic",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-features=Translate,MediaRouter",
                                  "--host-resolver-rules=" + regels};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");  // Chromium refuses to run as root otherwise
    if (!wayland_display.empty()) {
        argv.push_back("--ozone-platform=wayland");
        argv.push_back("--force-renderer-accessibility");
    }
    argv.push_back(adres);
    return start(argv, extra);
}

std::optional<std::string> Bureaublad::start_weston() {
    std::string naam = "zindra-weston";
    start({"weston", "--backend=x11-backend.so", "--socket=" + naam, "--width=1280", "--height=900", "--idle-time=0"});
    auto sok = map_.pad / "run" / naam;
    if (!wacht_tot(10s, [&] { return std::filesystem::exists(sok); })) return std::nullopt;
    return naam;
}

}  // namespace zindra::proef
