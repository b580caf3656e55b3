// The data file on disk: where it lies, writing it so that a crash or a full
// disk never leaves a half-written file, reading it back, and getting a usable
// document at start-up whatever is found (the data file, else its backup,
// else a fresh document, with an unreadable file set aside).
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "app/opslag/bestand.hpp"
#include "app/basis/context.hpp"

namespace zindra::app::opslag {

// The application identifier under which the data and state folders lie.
inline constexpr std::string_view app_id = "nl.zindra.app";

struct Paden {
    std::filesystem::path hoofdpad;
    std::optional<std::filesystem::path> reservepad;
    bool operator==(const Paden&) const = default;
};

// $XDG_DATA_HOME/<id>, else ~/.local/share/<id>; none without a home.
std::optional<std::filesystem::path> data_map(std::string_view id = app_id);
// $XDG_STATE_HOME/<id>, else ~/.local/state/<id>: where the backup lies.
std::optional<std::filesystem::path> reserve_map(std::string_view id = app_id);

// zindra.json (or zindra-<profile>.json, no backup) and zindra.reserve.json.
Paden maak_paden(const std::filesystem::path& datamap, const std::optional<std::filesystem::path>& reservemap,
                 const std::optional<std::string>& profiel);

// The file operations the safe write uses, so tests can make any step fail
// (they run as root, where permissions never do). POSIX style: -1 and errno.
class Bestandsdiensten {
public:
    virtual ~Bestandsdiensten() = default;
    virtual int maak_map(const char* pad, mode_t modus);
    virtual int open_schrijven(const char* pad);  // 0600, no links followed
    // Gathers the parts into one write (writev); may write fewer bytes.
    virtual ssize_t schrijf(int fd, const iovec* delen, int aantal);
    virtual int synchroniseer(int fd);
    virtual int sluit(int fd);
    virtual int hernoem(const char* van, const char* naar);
};
Bestandsdiensten& echte_bestandsdiensten();

// Replaces the file at the path by exactly these bytes, atomically: a
// temporary file beside it (extension "tmp"), flushed to the device, then
// renamed over it. On failure the file keeps its previous content and the
// temporary file is gone.
std::expected<void, std::error_code> schrijf_veilig(const std::filesystem::path& pad, std::string_view bytes,
                                                    Bestandsdiensten& diensten = echte_bestandsdiensten());
// The same for the bytes of `delen` one after the other, written from where
// they lie: a long document kept in parts is never joined into one text first.
std::expected<void, std::error_code> schrijf_veilig(const std::filesystem::path& pad,
                                                    std::span<const std::string_view> delen,
                                                    Bestandsdiensten& diensten = echte_bestandsdiensten());

namespace lees {
struct Gelezen {
    Bestand bestand;
};
struct Afwezig {};
struct Onleesbaar {
    std::string reden;
};
}  // namespace lees
using LeesUitslag = std::variant<lees::Gelezen, lees::Afwezig, lees::Onleesbaar>;

// Far beyond any real document: a larger file is taken as damaged rather than
// making every command parse and write it.
inline constexpr std::uintmax_t max_opslag_grootte = 64u << 20;

// Only a regular file is read; anything else counts as unreadable.
LeesUitslag lees_bestand(const std::filesystem::path& pad);

struct Geladen {
    Bestand bestand;
    Paden paden;
    bool hersteld = false;  // the document came from the backup
    bool vers = false;      // the fresh document was taken
};

// Start-up, once, before the shared state exists. A temporary file that a
// killed write left beside the data file or its backup is removed first.
Geladen laad_opslag(const std::filesystem::path& datamap, const std::optional<std::filesystem::path>& reservemap,
                    const std::optional<std::string>& profiel = std::nullopt, basis::Tijdbron& tijd = basis::systeemtijd());

// A lock-page token can be used as it stands: 32 or more lower-case hex digits.
bool slot_token_bruikbaar(std::string_view token);
// 32 lower-case hex digits from the OS random source.
std::string nieuw_slot_token();
// The computer's name as a device name: trimmed, at most 40 characters, valid UTF-8.
std::string knip_computernaam(std::string_view naam);
// Completes a loaded document: a fresh one takes the computer's name (when not
// empty), and an unusable lock-page token is made anew.
void vul_aan(Geladen& geladen, std::string_view computernaam);

}  // namespace zindra::app::opslag
