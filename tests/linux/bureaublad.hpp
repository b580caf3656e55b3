// A private headless desktop for tests with real browsers: Xvfb on a free
// display, a private session bus, the accessibility bus, a window manager,
// and browsers with fresh profiles. Every process is started and stopped by
// its pid (each leads a process group of its own, so a browser's helpers go
// with it). Nothing reaches beyond the loopback interface: the test hosts
// resolve to 127.0.0.1 inside the browsers and everything else fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::proef {

// Polls `klaar` every 20 ms until it holds or `binnen` has passed.
bool wacht_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar);

struct Proces {
    pid_t pid = 0;
    std::string naam;
};

// The hosts the browsers resolve to 127.0.0.1.
inline constexpr const char* proef_hosts[] = {"www.afleiding.test", "rustig.test"};

enum class Browsersoort { FirefoxEsr, Chromium };

class Bureaublad {
public:
    // `beheerder`: start openbox. `toegankelijk`: the accessibility switch
    // on before any browser starts.
    explicit Bureaublad(bool beheerder = true, bool toegankelijk = true);
    ~Bureaublad();
    Bureaublad(const Bureaublad&) = delete;
    Bureaublad& operator=(const Bureaublad&) = delete;

    // Starts a program with the desktop's environment (plus `extra`).
    Proces start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra = {});
    // SIGTERM to the process group, SIGKILL after 3 s; reaps it.
    void stop(Proces& p);
    void stop_beheerder();
    bool start_beheerder();

    // A browser with a fresh profile on `adres`. `wayland`: a native client of `wayland_display`.
    Proces start_browser(Browsersoort soort, const std::string& adres, const std::string& wayland_display = {});
    // Weston (x11 backend) nested in the display; its socket name.
    std::optional<std::string> start_weston();

    const std::filesystem::path& map() const { return map_.pad; }

private:
    TijdelijkeMap map_;
    std::map<std::string, std::string> omgeving_;
    std::vector<Proces> processen_;
    Proces beheerder_;
    int profielen_ = 0;
};

}  // namespace zindra::proef
