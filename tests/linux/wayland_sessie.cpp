#include "wayland_sessie.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/basis/bestandsgreep.hpp"

namespace zindra::proef {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The unprivileged user the session runs as ("nobody").
constexpr uid_t gebruiker = 65534;
constexpr gid_t groep = 65534;

// Where the child goes before its exec: namespaces of its own (the
// compositor), or those of a running process (its clients).
struct Naamruimte {
    bool eigen = false;
    int mnt = -1, net = -1;
};

// Like start_kind, with the namespace and the user changed in the child.
// Everything is prepared before the fork: the test process has threads, so
// the child makes system calls only.
Kindproces start_daarin(const std::vector<std::string>& argv, const std::vector<std::string>& omgeving,
                        const Naamruimte& ns, const fs::path& werkmap) {
    std::vector<std::string> a = argv, o = omgeving;
    std::vector<char*> ruw, env;
    for (auto& x : a) ruw.push_back(x.data());
    ruw.push_back(nullptr);
    for (auto& x : o) env.push_back(x.data());
    env.push_back(nullptr);
    std::string map = werkmap.string();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    app::Bestandsgreep lezen(fds[0]), melding(fds[1]);
    const int m = melding.fd();
    const pid_t ouder = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        auto faal = [m](int stap) {
            int fout[2] = {stap, errno};
            (void)!::write(m, fout, sizeof fout);
            ::_exit(127);
        };
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ouder) ::_exit(127);
        sigset_t leeg;
        sigemptyset(&leeg);
        ::sigprocmask(SIG_SETMASK, &leeg, nullptr);
        struct sigaction standaard {};
        standaard.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaction(sig, &standaard, nullptr);
        if (ns.eigen) {
            if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) faal(1);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) faal(2);
            if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) faal(3);
            if (::mkdir("/tmp/.X11-unix", 01777) != 0 || ::chmod("/tmp/.X11-unix", 01777) != 0) faal(4);
        } else {
            if (::setns(ns.net, CLONE_NEWNET) != 0) faal(5);
            if (::setns(ns.mnt, CLONE_NEWNS) != 0) faal(6);
        }
        if (::setgroups(0, nullptr) != 0 || ::setresgid(groep, groep, groep) != 0 ||
            ::setresuid(gebruiker, gebruiker, gebruiker) != 0)
            faal(7);
        if (::chdir(map.c_str()) != 0) faal(8);
        int leeg_fd = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            if (leeg_fd >= 0 && leeg_fd != fd) ::dup2(leeg_fd, fd);
        ::close_range(3, static_cast<unsigned>(m - 1), 0);
        ::close_range(static_cast<unsigned>(m + 1), ~0U, 0);
        ::execvpe(ruw[0], ruw.data(), env.data());
        faal(9);
    }
    melding.sluit();
    int fout[2] = {0, 0};
    ssize_t n;
    while ((n = ::read(lezen.fd(), fout, sizeof fout)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof fout)) {
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error(argv[0] + " start niet (stap " + std::to_string(fout[0]) + "): " + std::strerror(fout[1]));
    }
    return Kindproces(pid, argv[0]);
}

}  // namespace

WaylandSessie::Map::~Map() {
    std::error_code fout;
    if (!pad.empty()) fs::remove_all(pad, fout);
}

bool WaylandSessie::mogelijk() { return ::geteuid() == 0; }

WaylandSessie::WaylandSessie(std::vector<std::string> compositor, const std::map<std::string, std::string>& omgeving_extra,
                             std::string socket, std::chrono::milliseconds binnen)
    : socket_(std::move(socket)) {
    if (!mogelijk()) throw std::runtime_error("een eigen naamruimte en gebruiker vragen root");
    // Outside /tmp: the session's own /tmp hides everything below it.
    char sjabloon[] = "/var/tmp/zindra-wayland-XXXXXX";
    if (!::mkdtemp(sjabloon)) throw std::runtime_error("geen map voor de sessie");
    eigen_map_.pad = sjabloon;
    for (auto sub : {"home", "config", "cache", "data", "run"}) fs::create_directories(map_ / sub);
    ::chmod(map_.c_str(), 0755);
    ::chmod(runtime().c_str(), 0700);
    for (const auto& e : fs::recursive_directory_iterator(map_)) (void)!::chown(e.path().c_str(), gebruiker, groep);
    (void)!::chown(map_.c_str(), gebruiker, groep);

    Naamruimte eigen;
    eigen.eigen = true;
    compositor_ = start_daarin(compositor, omgeving(omgeving_extra), eigen, map_);
    auto pad = runtime() / socket_;
    if (!wacht_tot(binnen, [&] {
            std::error_code fout;
            return fs::exists(pad, fout) || ::waitpid(compositor_.pid(), nullptr, WNOHANG) != 0;
        }) ||
        !fs::exists(pad))
        throw std::runtime_error(compositor.front() + " kwam niet op (" + socket_ + ")");
}

WaylandSessie::~WaylandSessie() {
    while (!clients_.empty()) clients_.pop_back();
}

std::vector<std::string> WaylandSessie::omgeving(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> o = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                            {"HOME", (map_ / "home").string()},
                                            {"XDG_CONFIG_HOME", (map_ / "config").string()},
                                            {"XDG_CACHE_HOME", (map_ / "cache").string()},
                                            {"XDG_DATA_HOME", (map_ / "data").string()},
                                            {"XDG_RUNTIME_DIR", runtime().string()},
                                            {"LANG", "C.UTF-8"},
                                            {"GSETTINGS_BACKEND", "memory"},
                                            {"NO_AT_BRIDGE", "1"}};
    for (const auto& [k, w] : extra) {
        if (w.empty())
            o.erase(k);
        else
            o[k] = w;
    }
    std::vector<std::string> uit;
    for (const auto& [k, w] : o) uit.push_back(k + "=" + w);
    return uit;
}

Proces WaylandSessie::start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> o = {{"WAYLAND_DISPLAY", socket_}, {"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}};
    for (const auto& [k, w] : extra) o[k] = w;
    auto pid = std::to_string(compositor_.pid());
    app::Bestandsgreep mnt(::open(("/proc/" + pid + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC));
    app::Bestandsgreep net(::open(("/proc/" + pid + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC));
    if (!mnt || !net) throw std::runtime_error("de sessie is weg");
    Naamruimte daar;
    daar.mnt = mnt.fd();
    daar.net = net.fd();
    clients_.push_back(start_daarin(argv, omgeving(o), daar, map_ / "home"));
    return clients_.back().proces();
}

void WaylandSessie::stop(Proces& p) {
    for (auto it = clients_.begin(); it != clients_.end(); ++it)
        if (it->pid() == p.pid) {
            clients_.erase(it);
            break;
        }
    p.pid = 0;
}

std::optional<fs::path> WaylandSessie::zoek(std::string_view begin, std::chrono::milliseconds binnen) {
    std::optional<fs::path> gevonden;
    wacht_tot(binnen, [&] {
        std::error_code fout;
        for (fs::directory_iterator it(runtime(), fout), eind; !fout && it != eind; it.increment(fout))
            if (it->path().filename().string().starts_with(begin)) gevonden = it->path();
        return gevonden.has_value();
    });
    return gevonden;
}

}  // namespace zindra::proef
