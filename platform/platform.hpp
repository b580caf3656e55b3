// One desktop as the program sees it: its running applications and their
// windows, the user's permission, the browsers, the clock, and the one line
// that says what this session cannot enforce. Each desktop puts its own back
// ends behind these services (platform/linux for this computer; the tests
// their simulated desktops), so one test can run two side by side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/browserdienst.hpp"
#include "platform/diensten.hpp"

namespace zindra::platform {

enum class LogNiveau : std::uint8_t { Waarschuwing, Info, Debug };

class Platform {
public:
    using Logger = std::function<void(LogNiveau, std::string_view doel, const std::string& tekst)>;

    Platform(Werkruimte& w, Vertrouwen& v, Browserdienst& b, Tijd& klok, Logger log = {})
        : werkruimte(w), vertrouwen(v), browsers(b), tijd(klok), log_(std::move(log)) {}
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Werkruimte& werkruimte;
    Vertrouwen& vertrouwen;
    Browserdienst& browsers;
    Tijd& tijd;
    // What this session cannot enforce of what the lock claims, as one line
    // for the user; none when everything works. Makes no system call.
    std::function<std::optional<std::string>()> beperking;
    // Of that, the window system's own line: locked applications are not
    // hidden here. Makes no system call.
    std::function<std::optional<std::string>()> vensterbeperking;

    void log(LogNiveau n, std::string_view doel, const std::string& tekst) const {
        if (log_) log_(n, doel, tekst);
    }

private:
    Logger log_;
};

}  // namespace zindra::platform
