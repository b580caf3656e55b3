// System notifications through libnotify and the desktop's notification
// daemon on the session bus.
#pragma once

#include <mutex>

#include "app/toestand/buitenwereld.hpp"

namespace zindra::schil {

class LibnotifyMeldingen final : public app::Meldingen {
public:
    // Calls may come from any thread; they are shown one at a time and each
    // waits for the daemon's answer.
    bool toon(const std::string& titel, const std::string& tekst, std::string& oorzaak) override;

private:
    std::mutex slot_;
};

}  // namespace zindra::schil
