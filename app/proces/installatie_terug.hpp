// Putting the install back. The folder PREFIX/lib/zindra is the program's
// own (app/basis/installatie.hpp); removed while the program runs, it would
// leave the launcher, the autostart entry and the watchdog pointing at
// nothing. The running program still holds its files: it keeps them open from
// the start and writes them back when the folder stays gone.
#pragma once
#include "app/basis/bestandsgreep.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zindra::app::proces {

class Installatiewacht {
public:
    // For the executable `exe` (its recorded path, even when its file is gone):
    // an install the program owns (the mark beside it), or the place of one
    // that was removed before this process could look (its own file deleted,
    // the folder missing). None for anything else: a system package, a build.
    static std::unique_ptr<Installatiewacht> neem(const std::filesystem::path& exe);

    // Once a beat: a folder missing at beats `wacht` apart or longer is put
    // back (an install swap misses it only for a moment). Logs what it did.
    void bewaak(std::chrono::steady_clock::time_point nu,
                std::chrono::milliseconds wacht = std::chrono::seconds(2));

    // The folder again, with the files held open and the mark, put in place in
    // one rename; the launcher link too when it is gone.
    std::expected<void, std::string> zet_terug();

    const std::filesystem::path& map() const { return map_; }

private:
    Installatiewacht() = default;
    std::filesystem::path map_;      // PREFIX/lib/zindra
    std::filesystem::path starter_;  // PREFIX/bin/zindra
    std::vector<std::pair<std::string, basis::Bestandsgreep>> bestanden_;  // by name, the program first
    std::optional<std::chrono::steady_clock::time_point> weg_sinds_;
};

}  // namespace zindra::app::proces
