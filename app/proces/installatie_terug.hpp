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

    // Takes what the process `houder` holds open of our copy and this one
    // lacks: a watchdog started after the folder went still gets the desktop
    // service from the program that took it first. Only while `houder` runs
    // the program we hold (checked after the files are open).
    void neem_van(pid_t houder, int houder_pidfd);

    // Once a beat: a folder missing at beats `wacht` apart or longer is put
    // back (an install swap misses it only for a moment). In our copy, as long
    // as it is the folder we took (an update's copy is not ours to judge), a
    // file that lost its execute bits gets them back and one replaced by
    // another file (or removed) is written back; a name at the top that no
    // longer leads through "huidig" leads there again. Logs what it did.
    void bewaak(std::chrono::steady_clock::time_point nu,
                std::chrono::milliseconds wacht = std::chrono::seconds(2));

    // Before a relaunch: the folder put back when it is gone; when it stands
    // with our own program in our copy (put back by a process that held less
    // than we do, say), what it lacks of ours goes back. Logs what it did.
    void maak_heel();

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
        enum class Soort { Bestand, Map, Link } soort;
        basis::Bestandsgreep fd;    // a file's
        mode_t modus = 0755;
        std::string doel;           // a link's
    };
    std::filesystem::path map_;      // PREFIX/lib/zindra
    std::filesystem::path kopie_;    // in map_: empty (a flat install) or versies/<id>
    std::filesystem::path starter_;  // PREFIX/bin/zindra
    std::vector<Deel> delen_;        // the program first, folders before what they hold
    std::optional<std::chrono::steady_clock::time_point> weg_sinds_;
    // Our copy's folder as we took it (or put it back).
    dev_t kopie_dev_ = 0;
    ino_t kopie_ino_ = 0;

    // The folder identity last compared with ours, so a folder that is not
    // ours is read once, not at every beat.
    dev_t bekeken_dev_ = 0;
    ino_t bekeken_ino_ = 0;

    void neem_kopie_over();
    void herstel_kopie();
    // Our copy put back by another hand (same program, other folder): taken
    // as ours, with what we lacked; true when it was.
    bool neem_teruggezette_over();
    void voeg_toe_uit_map(const std::filesystem::path& kopie);
    void zet_terug_en_meld();
};

// The running program's own hold on its install, taken first thing at its
// start, before anything slow: a folder removed in the first moment of a
// start still comes back whole. None outside an install.
std::unique_ptr<Installatiewacht> neem_installatie();

}  // namespace zindra::app::proces
