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
#include <sys/types.h>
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
    // `programma`, when given, is that program opened for reading by another
    // process of ours (the small watchdog holds its parent's); else it must be
    // this process's own file.
    static std::unique_ptr<Installatiewacht> neem(const std::filesystem::path& exe,
                                                  basis::Bestandsgreep programma = {});

    // Once a beat: a folder missing at beats `wacht` apart or longer is put
    // back (an install swap misses it only for a moment). In the folder we
    // took, a file of ours that lost its execute bits gets them back, and one
    // replaced by another file (or removed) is written back; a folder that is
    // not the one we took (an update swapped it in) is not ours to judge.
    // Logs what it did.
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
    dev_t map_dev_ = 0;
    ino_t map_ino_ = 0;

    void herstel_bestanden();
};

}  // namespace zindra::app::proces
