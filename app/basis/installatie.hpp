// Where the running copy lies. The program owns one folder, PREFIX/lib/zindra,
// which stays where it is; every version gets a folder of its own inside it,
// and one link says which is in use:
//
//   PREFIX/lib/zindra/.zindra-installatie   the mark: this folder is Zindra's own
//   PREFIX/lib/zindra/versies/<id>/         a whole copy: the program, its desktop
//                                           service, the GNOME Shell extension, its mark
//   PREFIX/lib/zindra/huidig -> versies/<id>   the copy in use
//   PREFIX/lib/zindra/zindra -> huidig/zindra  (and so for each name of the copy)
//   PREFIX/bin/zindra -> ../lib/zindra/zindra  the stable launcher
//
// An update swaps "huidig" with one rename, which every POSIX file system does
// atomically: whenever it is cut off, PREFIX/lib/zindra/zindra leads to one
// whole copy, so the launcher and the autostart entry keep starting the
// program. Installs made before this layout hold the copy's files in the
// folder itself; the next install turns them into the layout above, one
// rename at a time, the program's name first.
//
// For a user PREFIX is ~/.local. A system package uses the flat shape under
// /usr without the mark: the package manager owns those files. The watchdog
// needs this as much as the update does, so it stands on nothing else.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/basis/bestandsgreep.hpp"

namespace zindra::app::basis {

inline constexpr std::string_view installatie_naam = "zindra";
inline constexpr std::string_view installatie_merk = ".zindra-installatie";
inline constexpr std::string_view versies_naam = "versies";
inline constexpr std::string_view huidig_naam = "huidig";

// Where an executable lies in an install, by its path alone: the install
// folder, and the copy's folder that holds the program (the install folder
// itself for an earlier flat install, else versies/<id>).
struct Ligging {
    std::filesystem::path map;
    std::filesystem::path kopie;
};
std::optional<Ligging> ligging_van(const std::filesystem::path& exe);

// The install folder that holds the executable, when it is an install the
// program owns (the mark in the install folder, a plain file).
std::optional<std::filesystem::path> zoek_installatie(const std::filesystem::path& exe);

// The path to start the program by: the launcher PREFIX/bin/zindra when it
// leads to the install's program, else PREFIX/lib/zindra/zindra; the
// executable itself outside an install. Both survive an update, which the
// executable's own path (a copy that an update removes) does not.
std::filesystem::path stabiel_pad(const std::filesystem::path& exe);

// Earlier installs unpacked into a work folder ".zindra.nieuw-XXXXXX" beside
// the install folder and, where the file system cannot exchange two folders,
// moved the old folder into it as "oud" before the new one took its place.
// The put-back of a removed install builds its folder in such a work folder too.
inline constexpr std::string_view werkmap_oud = "oud";
// ".<name>.nieuw-" for the install folder `map`.
std::string werkmap_voorvoegsel(const std::filesystem::path& map);

// The install folder an executable belongs to: as ligging_van, and also for a
// copy left in such a work folder by a swap cut short
// (PREFIX/lib/.zindra.nieuw-XXXXXX/{oud,zindra}/zindra).
std::optional<std::filesystem::path> installatiemap_van(const std::filesystem::path& exe);

// Held by whoever changes the layout of an install folder; the kernel lets go
// when the process ends, killed or not.
class Installatieslot {
public:
    // Without waiting: none when another process holds it or `map` is no folder.
    static std::optional<Installatieslot> probeer(const std::filesystem::path& map);

private:
    explicit Installatieslot(Bestandsgreep fd) : fd_(std::move(fd)) {}
    Bestandsgreep fd_;
};

// The moments between an install's steps, for tests that end the process there.
enum class InstallatieStap : std::uint8_t {
    Uitgepakt,    // the new copy unpacked in a work folder
    Klaargezet,   // the new copy whole under versies/
    Gewisseld,    // "huidig" leads to it
    OpzijGezet,  // an earlier flat install's folder moved aside for its link
    Gekoppeld,    // a name at the top leads through "huidig"
};
using NaStap = std::function<void(InstallatieStap)>;

// Makes versies/<id> (whole and on disk) the copy in use: "huidig" replaced
// by one rename, then each of the copy's names at the top of the folder made
// a link through it, the program's first. Ends with the tidy-up below.
std::expected<void, std::string> neem_in_gebruik(const std::filesystem::path& map, std::string_view id,
                                                 const Installatieslot& slot, const NaStap& na_stap = {});

// With the slot held: what a cut-off step left is finished or removed. In the
// layout above the top links are completed and every other copy, work folder
// and foreign name goes; in a flat folder only a half-made versies/ goes.
void ruim_installatie_op(const std::filesystem::path& map, const Installatieslot& slot);

// Completes what an install cut short and removes its leftovers: an earlier
// install's swap between its two renames (the install folder missing, the old
// copy as "oud" in a work folder) is finished with the new copy beside it
// when that is whole, else undone; work folders no running process holds go;
// and, when no other process holds the slot, ruim_installatie_op. True when
// `map` exists afterwards.
bool herstel_installatie(const std::filesystem::path& map);

}  // namespace zindra::app::basis
