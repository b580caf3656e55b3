// A private headless Wayland compositor for tests: its own folder (home,
// runtime dir), run as an unprivileged user (sway refuses root) in a private
// mount and network namespace with a tmpfs of its own on /tmp (the build
// and the sources stay in sight when they lie below it), so the Xwayland it
// starts takes display :0 there and can never see, take or
// remove another display's sockets and lock files. Its clients are started
// inside the same namespaces as the test's own user, as the desktop service
// and the guard are: the program takes a window's process only among its
// user's processes of its session (Xwayland, which lets in only its own user,
// is told to let that user in before the first X11 client, one started with
// GDK_BACKEND=x11). Every process is started and
// stopped by its pid (each leads a process group of its own); the clients
// stop before the compositor, and the folder goes last, also when the
// compositor did not come up. The test process itself stays outside: it
// reaches the compositor's sockets by their paths in the runtime dir.
//
// Needs root (for the namespaces and the change of user); `mogelijk` says
// whether this process can.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bureaublad.hpp"

namespace zindra::proef {

class WaylandSessie {
public:
    // Starts `compositor` (argv) with the session's environment plus
    // `omgeving` and waits up to `binnen` for the Wayland socket `socket` in
    // the runtime dir; throws when it does not come. The files in `mee` are
    // copied first into the session's folder, the compositor's working
    // folder, where argv names them by their file name: its user may not
    // reach the source tree (a clone in root's home).
    WaylandSessie(std::vector<std::string> compositor, const std::map<std::string, std::string>& omgeving,
                  std::string socket = "wayland-1", std::chrono::milliseconds binnen = std::chrono::seconds(20),
                  const std::vector<std::filesystem::path>& mee = {});
    ~WaylandSessie();
    WaylandSessie(const WaylandSessie&) = delete;
    WaylandSessie& operator=(const WaylandSessie&) = delete;

    static bool mogelijk();

    // A client of the session (WAYLAND_DISPLAY, and DISPLAY=:0 for Xwayland)
    // inside its namespaces, with `extra` over its environment.
    Proces start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra = {});
    void stop(Proces& p);
    // The last lines the clients wrote (stdout and stderr), for a failure's message.
    std::string uitvoer() const;

    // The file in the runtime dir whose name begins with `begin`, once there
    // (sway's IPC socket carries the compositor's pid in its name).
    std::optional<std::filesystem::path> zoek(std::string_view begin, std::chrono::milliseconds binnen);

    const std::filesystem::path& map() const { return map_; }
    std::filesystem::path runtime() const { return map_ / "run"; }
    const std::string& wayland() const { return socket_; }
    pid_t compositor_pid() const { return compositor_.pid(); }

private:
    std::vector<std::string> omgeving(const std::map<std::string, std::string>& extra) const;
    void laat_x11_toe(const Naamruimte& daar);

    // In this order: the folder outlives the compositor, which outlives its clients.
    struct Map {
        std::filesystem::path pad;
        ~Map();
    } eigen_map_;
    const std::filesystem::path& map_ = eigen_map_.pad;
    std::string socket_;
    Kindproces compositor_;
    std::optional<Uitvoerlog> clients_log_;  // made with the folder
    std::vector<Kindproces> clients_;
    bool x11_toegelaten_ = false;
};

}  // namespace zindra::proef
