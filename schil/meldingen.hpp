// System notifications through libnotify and the desktop's notification
// daemon on the session bus. Without a daemon (a bare window manager) the
// notification shows in a small window of our own in the screen's top right
// corner, so it is never lost in the log alone.
#pragma once

#include <mutex>

#include "app/toestand/buitenwereld.hpp"

namespace zindra::schil {

class LibnotifyMeldingen final : public app::toestand::Meldingen {
public:
    // Calls may come from any thread; they are shown one at a time and each
    // waits for the daemon's answer (or for the main loop, for our own window).
    bool toon(const std::string& titel, const std::string& tekst, std::string& oorzaak) override;

private:
    std::mutex slot_;
    bool eigen_gemeld_ = false;  // the switch to our own window was logged
};

// The widget name of our own notification window (tests look for it).
inline constexpr const char* eigen_melding_naam = "zindra-melding";

}  // namespace zindra::schil
