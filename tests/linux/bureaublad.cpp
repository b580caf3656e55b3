/*
 * Brings up a private X11 desktop for tests and runs browsers and other programs on it. The
 * Bureaublad constructor starts the screen, the session bus, the accessibility bus and, if asked,
 * a window manager, in that order, because the later ones find the screen and bus through the
 * environment. Programs start through start_kind, which prepares its memory before the fork,
 * applies namespaces and user in the child and learns of a failed exec over a pipe. A Kindproces
 * owns the child and ends its whole process group.
 */
#include "bureaublad.hpp"

#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <thread>

#include "app/basis/bestandsgreep.hpp"
#include "platform/linux/dienst/atspi_tabs.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "tests/steun/beheert.hpp"
#include "tests/steun/processen.hpp"

extern char** environ;

namespace zindra::proef {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
namespace lb = platform::linuxos;

void schrijf(const std::filesystem::path& p, const std::string& tekst) {
    std::ofstream(p) << tekst;
}

// Builds the text of a user.js, one user_pref line per setting. Values go in as raw JavaScript, so
// a string has to bring its own quotes.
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

// Returns the text before the first newline and throws on a timeout, a read error or end of file.
// Bytes read past the newline are dropped, so use it on a descriptor that brings a single line.
std::string lees_regel(int fd, std::chrono::milliseconds binnen) {
    std::string uit;
    auto einde = std::chrono::steady_clock::now() + binnen;
    while (uit.find('\n') == std::string::npos) {
        // Worked out again each turn, so output that trickles in cannot stretch the total wait:
        // with 10 s allowed and 4 s gone, poll gets at most 6000.
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(einde - std::chrono::steady_clock::now()).count();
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


// Tests the condition before the clock, so klaar runs at least once even with a zero wait, and
// once more after the last sleep. The wait can overrun binnen by a sleep and the time klaar takes.
bool wacht_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
    auto einde = Klok::now() + binnen;
    for (;;) {
        if (klaar()) return true;
        if (Klok::now() >= einde) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Ends the process it already holds before taking over the other one, so assigning over a running
// child leaves no stray behind.
Kindproces& Kindproces::operator=(Kindproces&& o) noexcept {
    if (this != &o) {
        stop();
        p_ = std::exchange(o.p_, {});
    }
    return *this;
}

// Signals the group through the negative pid, which works because start_kind makes each child a
// group leader. The leader gets three seconds after SIGTERM, then SIGKILL and a blocking reap.
// Giving up the pid first makes a second call do nothing, so a reused pid is not signalled.
void Kindproces::stop() noexcept {
    pid_t pid = std::exchange(p_.pid, 0);
    if (pid <= 0) return;
    ::kill(-pid, SIGCONT);  // a stopped process cannot act on SIGTERM
    ::kill(-pid, SIGTERM);
    auto einde = Klok::now() + 3s;
    bool weg = false;
    while (!weg && Klok::now() < einde) {
        pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        weg = r == pid || (r < 0 && errno == ECHILD);
        if (!weg) std::this_thread::sleep_for(20ms);
    }
    if (!weg) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::kill(-pid, SIGKILL);  // helpers that outlived their leader
}

// Blocks until the leader ends and returns the raw waitpid status, to be read with WIFEXITED and
// the like; without a process it returns 0. The pid is given up, so a later stop does nothing.
int Kindproces::wacht() noexcept {
    pid_t pid = std::exchange(p_.pid, 0);
    if (pid <= 0) return 0;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);  // helpers that outlived their leader
    return status;
}

// Open descriptors keep both namespaces alive and joinable through setns, even after the process
// itself has ended. Throws if either cannot be opened.
Naamruimte Naamruimte::van(pid_t pid) {
    auto ns = "/proc/" + std::to_string(pid) + "/ns/";
    Naamruimte n;
    n.mnt_ = app::basis::Bestandsgreep(::open((ns + "mnt").c_str(), O_RDONLY | O_CLOEXEC));
    n.net_ = app::basis::Bestandsgreep(::open((ns + "net").c_str(), O_RDONLY | O_CLOEXEC));
    if (!n.mnt_ || !n.net_) throw std::runtime_error("de naamruimte van " + std::to_string(pid) + " is weg");
    return n;
}

namespace {

// A folder below /tmp kept in sight in a private namespace: opened in the new
// namespace before the fresh /tmp covers it (a bind from a mount of another
// namespace is refused), then bound at its own path again.
struct InZicht {
    std::string doel;                 // its path
    std::vector<std::string> mappen;  // the folders to make below /tmp, outermost first
};

// "/proc/self/fd/N" without allocating (between fork and exec).
void fd_pad(int fd, char (&uit)[32]) {
    constexpr char begin[] = "/proc/self/fd/";
    std::memcpy(uit, begin, sizeof begin - 1);
    char cijfers[12];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 42 is stored as 2, 4. Testing
    // at the end gives descriptor 0 its one digit.
    do {
        cijfers[n++] = static_cast<char>('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    char* p = uit + sizeof begin - 1;
    while (n > 0) *p++ = cijfers[--n];
    *p = '\0';
}

// Works out which folders the fresh /tmp would hide: resolves symbolic links, then drops paths
// outside /tmp, /tmp itself and folders nested in another one listed. It allocates, so it has to
// run before the fork.
std::vector<InZicht> houd_in_zicht(const std::vector<std::filesystem::path>& zichtbaar) {
    namespace fs = std::filesystem;
    std::vector<fs::path> echt;
    for (const auto& p : zichtbaar) {
        auto e = fs::weakly_canonical(p);
        auto rel = e.lexically_relative("/tmp");
        if (!rel.empty() && *rel.begin() != ".." && *rel.begin() != ".") echt.push_back(e);
    }
    // A folder inside another one listed comes along with that one.
    std::ranges::sort(echt);
    std::vector<InZicht> uit;
    for (std::size_t i = 0; i < echt.size(); ++i) {
        // Sorted, a parent comes before what it holds, so looking back is enough. For /tmp/a/b
        // after /tmp/a the relative path is b, and for a duplicate it is a single dot; both are
        // skipped.
        bool binnen = std::ranges::any_of(std::span(echt).first(i), [&](const fs::path& buiten) {
            auto rel = echt[i].lexically_relative(buiten);
            return !rel.empty() && *rel.begin() != "..";
        });
        if (binnen) continue;
        InZicht z;
        z.doel = echt[i].string();
        fs::path stap = "/tmp";
        // Grows the path in place: a/b gives /tmp/a and then /tmp/a/b, the order mkdir needs.
        for (const auto& deel : echt[i].lexically_relative("/tmp")) z.mappen.push_back((stap /= deel).string());
        uit.push_back(std::move(z));
    }
    return uit;
}

// In the child, between fork and exec: system calls only. The failing step
// (errno kept), or 0.
int zonder_af(const Afzondering& a, const char* werkmap, const std::vector<InZicht>& in_zicht) {
    if (a.eigen) {
        // Needs CAP_SYS_ADMIN, so it has to come before the change of user below.
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return 1;
        // Without this, the mounts below could propagate to the namespace of the test process and
        // cover its own /tmp.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 2;
        int open_in_zicht[8];
        if (in_zicht.size() > std::size(open_in_zicht)) return 10;
        for (std::size_t i = 0; i < in_zicht.size(); ++i)
            if ((open_in_zicht[i] = ::open(in_zicht[i].doel.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0) return 10;
        if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return 3;
        if (::mkdir("/tmp/.X11-unix", 01777) != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0) return 4;
        for (std::size_t i = 0; i < in_zicht.size(); ++i) {
            // Two folders may share a parent: /tmp/a/b and /tmp/a/c both ask for /tmp/a, so EEXIST
            // is no failure.
            for (const auto& m : in_zicht[i].mappen)
                if (::mkdir(m.c_str(), 0755) != 0 && errno != EEXIST) return 11;
            char bron[32];
            fd_pad(open_in_zicht[i], bron);
            // The source goes by descriptor because the old path now leads into the new tmpfs.
            if (::mount(bron, in_zicht[i].doel.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return 12;
            ::close(open_in_zicht[i]);
        }
        // A new network namespace's loopback starts down.
        int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::memcpy(lo.ifr_name, "lo", 3);
        if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &lo) != 0) return 5;
        lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
        if (::ioctl(s, SIOCSIFFLAGS, &lo) != 0) return 5;
        ::close(s);
    } else if (a.binnen) {
        // Joins namespaces that a Naamruimte already holds open, so no /proc path has to be looked
        // up here. When eigen is set, binnen is ignored.
        if (::setns(a.binnen->net(), CLONE_NEWNET) != 0) return 6;
        if (::setns(a.binnen->mnt(), CLONE_NEWNS) != 0) return 7;
    }
    if (a.gebruiker) {
        // Groups go before the user id, since a process that has given up root may no longer
        // change them. Setting the real, effective and saved ids together leaves no way back. The
        // user's number serves as group number too.
        auto g = static_cast<gid_t>(*a.gebruiker);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(g, g, g) != 0 ||
            ::setresuid(*a.gebruiker, *a.gebruiker, *a.gebruiker) != 0)
            return 8;
        // A change of user clears the death signal: set it again.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    // Comes last, so the path is looked up in the new mount namespace and with the new user's
    // rights.
    if (werkmap && ::chdir(werkmap) != 0) return 9;
    return 0;
}

}  // namespace

// Makes the folders below m and passes each variable to zet, which decides where it goes. The path
// pointers last until this returns, so zet must copy what it keeps. XDG demands mode 0700 for the
// runtime folder.
void maak_eigen_thuis(const std::filesystem::path& m, const std::function<void(const char*, const char*)>& zet) {
    for (auto sub : {"home", "config", "cache", "data", "run"}) std::filesystem::create_directories(m / sub);
    ::chmod((m / "run").c_str(), 0700);
    const std::pair<const char*, std::filesystem::path> mappen[] = {{"HOME", m / "home"},
                                                                    {"XDG_CONFIG_HOME", m / "config"},
                                                                    {"XDG_CACHE_HOME", m / "cache"},
                                                                    {"XDG_DATA_HOME", m / "data"},
                                                                    {"XDG_RUNTIME_DIR", m / "run"}};
    for (const auto& [naam, pad] : mappen) zet(naam, pad.c_str());
    zet("GSETTINGS_BACKEND", "memory");
    zet("NO_AT_BRIDGE", "0");
}

// Merges the environment of this process with extra, where extra wins. An empty value removes the
// variable: DISPLAY set to an empty string is left out of the inherited entries and not added
// again, so the child has no DISPLAY at all.
std::vector<std::string> omgeving_met(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> uit;
    for (char** e = environ; *e; ++e) {
        std::string_view regel(*e);
        auto naam = regel.substr(0, regel.find('='));
        if (!extra.contains(std::string(naam))) uit.emplace_back(regel);
    }
    for (const auto& [k, v] : extra)
        if (!v.empty()) uit.push_back(k + "=" + v);
    return uit;
}

// Returns once the child has executed argv[0], looked up in PATH, and throws when a step before
// that or the exec itself fails. In a Doorgave, naar is the descriptor held here and als the
// number the child sees.
Kindproces start_kind(const std::vector<std::string>& argv, const std::vector<std::string>& omgeving,
                      const std::vector<Doorgave>& doorgaven, const Afzondering& afzondering) {
    if (argv.empty()) throw std::invalid_argument("geen programma");
    const std::string werkmap = afzondering.werkmap;
    const char* naar_werkmap = werkmap.empty() ? nullptr : werkmap.c_str();
    const auto in_zicht = afzondering.eigen ? houd_in_zicht(afzondering.zichtbaar) : std::vector<InZicht>{};
    // Everything the child needs is made before the fork: the test process
    // has threads, so the child may only make async-signal-safe calls.
    std::vector<std::string> a = argv, o = omgeving;
    // The pointers lead into the strings of a and o, so neither vector may change from here on.
    // The exec needs both arrays to end in a null.
    std::vector<char*> ruw, env;
    for (auto& x : a) ruw.push_back(x.data());
    ruw.push_back(nullptr);
    for (auto& x : o) env.push_back(x.data());
    env.push_back(nullptr);
    bool gezet[3] = {false, false, false};
    int hoogste = 2;
    for (const auto& d : doorgaven) {
        if (d.als < 3) gezet[d.als] = true;
        hoogste = std::max(hoogste, d.als);
    }
    // The exec's error comes back over a pipe that the exec closes; kept
    // above the descriptors the child is given.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    app::basis::Bestandsgreep lezen(fds[0]), tijdelijk(fds[1]);
    // Moves the write end out of reach of the dup2 calls in the child. If descriptor 3 is the
    // highest handed over, hoogste is 3 and the copy gets 4 or more.
    app::basis::Bestandsgreep melding(::fcntl(tijdelijk.fd(), F_DUPFD_CLOEXEC, hoogste + 1));
    tijdelijk.sluit();
    if (!melding) throw std::runtime_error("fcntl");
    const int m = melding.fd();
    const pid_t ouder = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::setpgid(0, 0);
        // Goes with the test process even when that crashes, which skips
        // every destructor (the death signal follows the thread that forked:
        // the tests start processes from their own thread only).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the test process died before prctl took effect, the death signal would not come; a
        // changed parent gives that away.
        if (::getppid() != ouder) ::_exit(127);
        // Blocked and ignored signals stay so across an exec. A program that inherited a blocked
        // SIGTERM would cost stop its full three seconds.
        sigset_t leeg;
        sigemptyset(&leeg);
        ::sigprocmask(SIG_SETMASK, &leeg, nullptr);
        struct sigaction standaard {};
        standaard.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaction(sig, &standaard, nullptr);
        // Sends step and errno in one small write, which a pipe delivers whole. Step 0 stands for
        // the exec. _exit skips the destructors and exit handlers copied from the test process.
        auto faal = [m](int stap) {
            int fout[2] = {stap, errno};
            (void)!::write(m, fout, sizeof fout);
            ::_exit(127);
        };
        // First: the namespaces' descriptors may sit where the ones handed over go.
        if (int stap = zonder_af(afzondering, naar_werkmap, in_zicht)) faal(stap);
        for (const auto& d : doorgaven) {
            // A copy made by dup2 survives the exec, but dup2 onto the same number changes
            // nothing, so there the close-on-exec flag is cleared by hand.
            if (d.naar == d.als)
                ::fcntl(d.als, F_SETFD, 0);
            else
                ::dup2(d.naar, d.als);
        }
        for (int fd = 0; fd < 3; ++fd) {
            if (gezet[fd]) continue;
            int n = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (n >= 0 && n != fd) {
                ::dup2(n, fd);
                ::close(n);
            }
        }
        // Whatever else the test process holds open stays with it.
        if (m > hoogste + 1) ::close_range(static_cast<unsigned>(hoogste + 1), static_cast<unsigned>(m - 1), 0);
        ::close_range(static_cast<unsigned>(m + 1), ~0U, 0);
        ::execvpe(ruw[0], ruw.data(), env.data());
        faal(0);
    }
    // While this end stays open the read below cannot reach end of file, and a successful start
    // would hang.
    melding.sluit();
    int fout[2] = {0, 0};
    ssize_t n;
    // A successful exec closes the pipe and the read gives 0 bytes; a failing child sends both
    // ints. Waiting for this also means that the child has made its process group before stop can
    // signal it.
    while ((n = ::read(lezen.fd(), fout, sizeof fout)) < 0 && errno == EINTR) {
    }
    // The failed child is reaped here, as no Kindproces owns it yet.
    if (n == static_cast<ssize_t>(sizeof fout)) {
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error(argv[0] + " start niet" +
                                 (fout[0] ? " (afzondering, stap " + std::to_string(fout[0]) + ")" : std::string()) +
                                 ": " + std::strerror(fout[1]));
    }
    return Kindproces(pid, argv[0]);
}

Bureaublad::Bureaublad(bool beheerder, bool toegankelijk) {
    namespace fs = std::filesystem;
    auto m = map_.pad;
    maak_eigen_thuis(m, [&](const char* naam, const char* waarde) { zet_omgeving(naam, waarde); });
    for (auto weg : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
        zet_omgeving(weg, nullptr);

    // A program that writes one line to descriptor 3 once it is ready.
    auto met_regel = [&](std::vector<std::string> argv) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        app::basis::Bestandsgreep lezen(fds[0]), schrijven(fds[1]);
        processen_.lijst.push_back(start_kind(argv, omgeving_met({}), {{schrijven.fd(), 3}}));
        // Closed before the read, so a program that dies early shows up as end of file and not as
        // a ten-second wait.
        schrijven.sluit();
        return lees_regel(lezen.fd(), 10s);
    };
    // Xvfb picks a free display and writes its number: a line holding 99 becomes DISPLAY :99.
    auto scherm = met_regel({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    zet_omgeving("DISPLAY", (":" + scherm).c_str());
    auto bus = met_regel({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"});
    zet_omgeving("DBUS_SESSION_BUS_ADDRESS", bus.c_str());

    start({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    if (!wacht_tot(10s, [] { return lb::Toegankelijkheidsschakelaar::bus_aanwezig(); }))
        throw std::runtime_error("de toegankelijkheidsbus kwam niet op");
    if (!lb::Toegankelijkheidsschakelaar::zet(toegankelijk)) throw std::runtime_error("de schakelaar liet zich niet zetten");
    if (beheerder && !start_beheerder()) throw std::runtime_error("openbox kwam niet op");
}

// Stops the window manager while its screen still runs: members, among them the list holding Xvfb,
// are destroyed after this body.
Bureaublad::~Bureaublad() { beheerder_.stop(); }

Proces Bureaublad::start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra) {
    auto k = start_kind(argv, omgeving_met(extra), uitvoer_.doorgaven());
    Proces p = k.proces();
    processen_.lijst.push_back(std::move(k));
    return p;
}

// Finds the owner by pid, either the window manager or an entry in the list. The caller's pid
// becomes 0 even when no owner matches, so a second call returns at once.
void Bureaublad::stop(Proces& p) {
    if (p.pid <= 0) return;
    if (p.pid == beheerder_.pid()) {
        beheerder_.stop();
    } else {
        auto& l = processen_.lijst;
        std::erase_if(l, [&](const Kindproces& k) { return k.pid() == p.pid; });  // each stops as it goes
    }
    p.pid = 0;
}

bool Bureaublad::start_beheerder() {
    beheerder_ = start_kind({"openbox", "--sm-disable"}, omgeving_met({}));
    // A window manager that is not yet managing ignores iconify requests, and
    // may lose a window mapped while it starts.
    return proef::beheerder_beheert(10s);
}

// The X server may notice the lost connection a little after the process is gone, so this waits
// until no window manager is reported. Running out of time is not passed on to the caller.
void Bureaublad::stop_beheerder() {
    beheerder_.stop();
    auto x = lb::dienst::X11Scherm::verbind();
    wacht_tot(5s, [&] { return !x->vensterbeheerder(); });
}

Proces Bureaublad::start_browser(Browsersoort soort, const std::string& adres, const Browserkeuze& keuze) {
    auto k = proef::start_browser(map_.pad / ("profiel-" + std::to_string(++profielen_)), soort, adres, keuze,
                                  uitvoer_.doorgaven());
    Proces p = k.proces();
    processen_.lijst.push_back(std::move(k));
    return p;
}

// Turns the choices into arguments and environment for one browser. The variables in
// keuze.omgeving are applied last, so they override those set here, or remove them when empty; the
// address ends up as the last argument.
Kindproces start_browser(const std::filesystem::path& profiel, Browsersoort soort, const std::string& adres,
                         const Browserkeuze& keuze, const std::vector<Doorgave>& doorgaven) {
    std::filesystem::create_directories(profiel);
    const bool wayland = !keuze.wayland_display.empty();
    std::map<std::string, std::string> extra;
    if (wayland) {
        extra["WAYLAND_DISPLAY"] = keuze.wayland_display;
        extra["DISPLAY"] = "";
        extra["XDG_SESSION_TYPE"] = "wayland";
    }
    std::vector<std::string> argv;
    auto programma = [&](const char* standaard) {
        return keuze.programma.empty() ? std::string(standaard) : keuze.programma.string();
    };
    switch (soort) {
        case Browsersoort::FirefoxEsr:
            schrijf(profiel / "user.js", firefox_voorkeuren());
            extra["MOZ_ENABLE_WAYLAND"] = wayland ? "1" : "0";
            argv = {programma("/usr/bin/firefox-esr"), "-profile", profiel.string()};
            break;
        case Browsersoort::Chromium: {
            std::string regels;
            for (const char* h : proef_hosts) regels += std::string("MAP ") + h + " 127.0.0.1,";
            regels += "MAP * ~NOTFOUND,EXCLUDE 127.0.0.1";
            argv = {programma("/usr/lib/chromium/chromium"),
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
            if (wayland) {
                argv.push_back("--ozone-platform=wayland");
                argv.push_back("--force-renderer-accessibility");
            }
            break;
        }
        case Browsersoort::Epiphany:
            // WebKitGTK asks libproxy, which reads these; the lock page on
            // 127.0.0.2 and 127.0.0.1 is reached directly.
            extra["GIO_USE_PROXY_RESOLVER"] = "libproxy";
            extra["http_proxy"] = keuze.proxy_poort ? "http://127.0.0.1:" + std::to_string(keuze.proxy_poort) + "/"
                                                    : "http://127.0.0.1:9/";
            extra["https_proxy"] = "http://127.0.0.1:9/";
            extra["no_proxy"] = "127.0.0.1,127.0.0.2,localhost";
            argv = {programma("/usr/bin/epiphany-browser"), "--profile=" + profiel.string()};
            break;
    }
    argv.insert(argv.end(), keuze.argumenten.begin(), keuze.argumenten.end());
    if (!adres.empty()) argv.push_back(adres);
    for (const auto& [k, v] : keuze.omgeving) extra[k] = v;
    if (!keuze.eigen_pid_in.empty()) {
        // Sets the variable to its own pid and becomes the browser: exec keeps the pid.
        std::vector<std::string> voor{"/usr/bin/python3", "-c",
                                      "import os, sys\n"
                                      "os.environ[sys.argv[1]] = str(os.getpid())\n"
                                      "os.execv(sys.argv[2], sys.argv[2:])\n",
                                      keuze.eigen_pid_in};
        // Python keeps -c and its script to itself, so sys.argv[1] is the variable's name and
        // sys.argv[2] the browser. execv does not search PATH, so the program needs a path here.
        argv.insert(argv.begin(), voor.begin(), voor.end());
    }
    return start_kind(argv, omgeving_met(extra), doorgaven);
}

// Builds a folder where the browser's program has the name naam, with symbolic links to its other
// files beside it, and returns the new path. The program itself cannot be a symbolic link, since
// /proc/PID/exe would show the target's name.
std::filesystem::path Bureaublad::hernoemde_kopie(Browsersoort soort, const std::string& naam) {
    namespace fs = std::filesystem;
    // Epiphany's program finds its own libraries by an absolute path: it
    // runs from anywhere alone.
    bool epiphany = soort == Browsersoort::Epiphany;
    fs::path bron = soort == Browsersoort::FirefoxEsr ? "/usr/lib/firefox-esr" : epiphany ? "/usr/bin" : "/usr/lib/chromium";
    std::string hoofd = soort == Browsersoort::FirefoxEsr ? "firefox-esr" : epiphany ? "epiphany" : "chromium";
    auto doel = map_.pad / ("kopie-" + hoofd);
    fs::create_directories(doel);
    for (const auto& e : fs::directory_iterator(bron)) {
        auto n = e.path().filename().string();
        if (epiphany || n == hoofd || n == "firefox-bin" || n == naam) continue;
        fs::create_symlink(e.path(), doel / n);
    }
    // A hard link is a copy as far as /proc can tell, without writing 300 MB.
    std::error_code fout;
    // Fails across file systems, for instance with the temporary folder on a tmpfs; the file is
    // then copied in full.
    fs::create_hard_link(bron / hoofd, doel / naam, fout);
    if (fout) fs::copy_file(bron / hoofd, doel / naam, fs::copy_options::overwrite_existing);
    return doel / naam;
}

// Runs weston as a window on the X screen and waits for its socket in the runtime folder that
// maak_eigen_thuis made. The returned name fits Browserkeuze's wayland_display; nullopt means no
// socket appeared in ten seconds.
std::optional<std::string> Bureaublad::start_weston() {
    std::string naam = "zindra-weston";
    start({"weston", "--backend=x11-backend.so", "--socket=" + naam, "--width=1280", "--height=900", "--idle-time=0"});
    auto sok = map_.pad / "run" / naam;
    if (!wacht_tot(10s, [&] { return std::filesystem::exists(sok); })) return std::nullopt;
    return naam;
}

std::string Bureaublad::verslag(const Proces& p) const { return uitvoer_.verslag(p, "de programma's van het bureaublad"); }

// Opening uses pad_, so the class has to declare pad_ before greep_. O_APPEND keeps programs that
// share the log from overwriting each other's lines.
Uitvoerlog::Uitvoerlog(std::filesystem::path pad)
    : pad_(std::move(pad)), greep_(::open(pad_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}

std::vector<Doorgave> Uitvoerlog::doorgaven() const {
    // Without a log the list is empty, and start_kind gives the child /dev/null for both outputs.
    if (!greep_) return {};
    return {{greep_.fd(), 1}, {greep_.fd(), 2}};
}

std::string Uitvoerlog::verslag(const Proces& p, std::string_view wie) const {
    // A child that ended stays a zombie until its owner reaps it.
    return p.naam + " (pid " + std::to_string(p.pid) + ") " + (proef::loopt(p.pid) ? "loopt nog" : "is gestopt") + "; " +
           std::string(wie) + " schreven:\n" + staart(6000);
}

// Reads the whole log and cuts by bytes, so the result may begin in the middle of a line. A log
// that cannot be read gives an empty string.
std::string Uitvoerlog::staart(std::size_t max) const {
    std::ifstream log(pad_);
    std::string t{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    return t.size() > max ? t.substr(t.size() - max) : t;
}

}  // namespace zindra::proef
