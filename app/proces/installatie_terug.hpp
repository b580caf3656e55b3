// Putting the install back. The folder PREFIX/lib/zindra is the program's
// own (app/basis/installatie.hpp); removed while the program runs, it would
// leave the launcher, the autostart entry and the watchdog pointing at
// nothing. The running program still holds its files: it keeps its copy open
// from the start (the program, its desktop service, the GNOME Shell extension)
// and writes it back when the folder stays gone.
#pragma once
#include "app/basis/bestandsgreep.hpp"

#include <sys/types.h>

#include <chrono>
#include <iterator>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zindra::app::proces {

class Installatiewacht {
public:
    // For the executable `exe` (its recorded path, even when its file is gone):
    // an install the program owns (the mark in its folder), or the place of one
    // that was removed before this process could look (its own file deleted,
    // the folder missing). None for anything else: a system package, a build.
    static std::unique_ptr<Installatiewacht> neem(const std::filesystem::path& exe);

    // The same for a program file the caller opened itself, which stands for
    // the executable at `exe`.
    static std::unique_ptr<Installatiewacht> neem(const std::filesystem::path& exe, basis::Bestandsgreep programma);

    // Once a beat: a folder missing at beats `wacht` apart or longer is put
    // back (an install swap misses it only for a moment). Logs what it did.
    void bewaak(std::chrono::steady_clock::time_point nu,
                std::chrono::milliseconds wacht = std::chrono::seconds(2));

    // The folder again. An update cut short between its renames is finished
    // first, so a newer copy waiting beside the folder wins over ours.
    // Otherwise our copy, with the layout around it, goes in place in one
    // rename; the launcher link too when it is gone.
    std::expected<void, std::string> zet_terug();

    const std::filesystem::path& map() const { return map_; }

private:
    Installatiewacht() = default;
    struct Deel {
        std::filesystem::path pad;  // in the copy
        enum class Soort { bestand, map, link } soort;
        basis::Bestandsgreep fd;    // a file's
        mode_t modus = 0755;
        std::string doel;           // a link's
    };
    std::filesystem::path map_;      // PREFIX/lib/zindra
    std::filesystem::path kopie_;    // in map_: empty (a flat install) or versies/<id>
    std::filesystem::path starter_;  // PREFIX/bin/zindra
    std::vector<Deel> delen_;        // the program first, folders before what they hold
    std::optional<std::chrono::steady_clock::time_point> weg_sinds_;
};

}  // namespace zindra::app::proces
