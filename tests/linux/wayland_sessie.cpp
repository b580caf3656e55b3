/*
 * Runs a compositor as an unprivileged user in a namespace of its own, over a throwaway folder
 * that holds its home, settings and runtime socket. The constructor prepares that folder, starts
 * the compositor and returns once its socket exists, so a finished object can take clients.
 * Clients are started inside the compositor's namespace with an environment built on the same
 * base, are owned by the session and share one log, whose tail goes into the X11 errors. The first
 * client that asks for X11 also has access arranged through xhost.
 */
#include "wayland_sessie.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zindra::proef {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The unprivileged user the compositor runs as ("nobody").
constexpr uid_t gebruiker = 65534;
constexpr gid_t groep = 65534;  // start_kind gives it the group of the same number

}  // namespace

// The error_code overload keeps a failed removal from throwing out of a destructor. An empty path
// means no folder was made.
WaylandSessie::Map::~Map() {
    std::error_code fout;
    if (!pad.empty()) fs::remove_all(pad, fout);
}

bool WaylandSessie::mogelijk() { return ::geteuid() == 0; }

WaylandSessie::WaylandSessie(std::vector<std::string> compositor, const std::map<std::string, std::string>& omgeving_extra,
                             std::string socket, std::chrono::milliseconds binnen,
                             const std::vector<std::filesystem::path>& mee)
    : socket_(std::move(socket)) {
    if (!mogelijk()) throw std::runtime_error("een eigen naamruimte en gebruiker vragen root");
    // Outside /tmp: the session's own /tmp hides everything below it.
    char sjabloon[] = "/var/tmp/zindra-wayland-XXXXXX";
    if (!::mkdtemp(sjabloon)) throw std::runtime_error("geen map voor de sessie");
    // Held by a member from here on: when a later step throws, the session's own destructor does
    // not run, but the member's does and removes the folder.
    eigen_map_.pad = sjabloon;
    for (auto sub : {"home", "config", "cache", "data", "run"}) fs::create_directories(map_ / sub);
    // Files land directly in the session folder under their bare names, so two with the same name
    // make copy_file throw.
    for (const auto& bestand : mee) fs::copy_file(bestand, map_ / bestand.filename());
    ::chmod(map_.c_str(), 0755);
    ::chmod(runtime().c_str(), 0700);
    // The walk does not yield the top folder itself, hence the separate chown after it. It must
    // follow the copying, as what is created later keeps its creator as owner.
    for (const auto& e : fs::recursive_directory_iterator(map_)) (void)!::chown(e.path().c_str(), gebruiker, groep);
    (void)!::chown(map_.c_str(), gebruiker, groep);
    clients_log_.emplace(map_ / "clients.log");

    // The build and the sources stay in sight over the fresh /tmp: the
    // compositor's settings and the clients' scripts are in the source tree.
    compositor_ = start_kind(compositor, omgeving(omgeving_extra), {},
                             {.eigen = true,
                              .gebruiker = gebruiker,
                              .werkmap = map_.string(),
                              .zichtbaar = {ZINDRA_BOUWMAP, ZINDRA_BRONMAP}});
    auto pad = runtime() / socket_;
    // A compositor that exits early ends the wait at once through waitpid; the second look for the
    // socket then tells that failure from a good start.
    if (!wacht_tot(binnen, [&] {
            std::error_code fout;
            return fs::exists(pad, fout) || ::waitpid(compositor_.pid(), nullptr, WNOHANG) != 0;
        }) ||
        !fs::exists(pad))
        throw std::runtime_error(compositor.front() + " kwam niet op (" + socket_ + ")");
}

// Newest client first, and all of them before the members, the compositor among them, are
// destroyed.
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
        // An empty value removes a variable: {"NO_AT_BRIDGE", ""} drops the default, while
        // {"NO_AT_BRIDGE", "0"} replaces it.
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
    // An empty value survives this merge and is dropped in omgeving, so {"DISPLAY", ""} gives a
    // client without DISPLAY.
    for (const auto& [k, w] : extra) o[k] = w;
    auto daar = Naamruimte::van(compositor_.pid());
    // Before the client starts, as it needs the access to connect. Only exactly "x11" counts, not
    // a list such as "x11,wayland".
    if (auto gdk = o.find("GDK_BACKEND"); gdk != o.end() && gdk->second == "x11") laat_x11_toe(daar);
    clients_.push_back(start_kind(argv, omgeving(o), clients_log_->doorgaven(),
                                  {.binnen = &daar, .werkmap = (map_ / "home").string()}));
    return clients_.back().proces();
}

void WaylandSessie::laat_x11_toe(const Naamruimte& daar) {
    if (x11_toegelaten_) return;
    const passwd* wie = ::getpwuid(::geteuid());
    if (!wie) throw std::runtime_error("geen naam voor de eigen gebruiker");
    // Asked as the compositor's user, which Xwayland lets in; the first X11
    // client starts an Xwayland that waits to be asked for.
    auto xhost = start_kind({"xhost", std::string("+si:localuser:") + wie->pw_name}, omgeving({{"DISPLAY", ":0"}}),
                            clients_log_->doorgaven(), {.binnen = &daar, .gebruiker = gebruiker, .werkmap = (map_ / "home").string()});
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 while xhost still runs, so the zeroed si_pid tells the
    // two apart. WNOWAIT leaves the exit status for wacht below to collect.
    bool klaar = wacht_tot(30s, [&] {
        info = {};
        return ::waitid(P_PID, static_cast<id_t>(xhost.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    });
    if (!klaar) throw std::runtime_error("Xwayland liet de eigen gebruiker niet binnen (xhost antwoordde niet)" + uitvoer());
    if (int status = xhost.wacht(); !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("Xwayland liet de eigen gebruiker niet binnen" + uitvoer());
    // Set only after success, so a failed attempt is made again for the next X11 client.
    x11_toegelaten_ = true;
}

std::string WaylandSessie::uitvoer() const { return "\nthe clients wrote:\n" + clients_log_->staart(); }

// Finds the owned process by pid. The caller's handle is cleared even when no client matches.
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
        // There is no break, so the last match in directory order wins: "wayland-" fits both
        // "wayland-0" and "wayland-0.lock". A folder that cannot be read counts as no match, and
        // the next round tries again.
        for (fs::directory_iterator it(runtime(), fout), eind; !fout && it != eind; it.increment(fout))
            if (it->path().filename().string().starts_with(begin)) gevonden = it->path();
        return gevonden.has_value();
    });
    return gevonden;
}

}  // namespace zindra::proef
