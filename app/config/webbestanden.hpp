#pragma once
// The interface files built into the executable, brotli-compressed, and their lookup.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zindra::app::config {

/// One record of the embedded table.
struct Webbestand {
    std::string_view pad;   // served path, "/index.html", "/assets/…"; the table is sorted by it
    std::string_view mime;
    std::span<const unsigned char> br;  // brotli-compressed bytes
    std::size_t grootte;    // bytes after decompression
    std::string_view hash;  // policy hash of a script, else empty
};

/// A file as served: its MIME type and decompressed bytes.
struct IngebouwdBestand {
    std::string_view mime;
    std::string inhoud;
};

/// The generated table (empty in builds without the interface).
std::span<const Webbestand> ingebouwde_bestanden();
/// The scripts' policy hashes, the entry script first.
std::span<const std::string_view> ingebouwde_script_hashes();

/// Looks `pad` up in a sorted table and decompresses it anew; none for an unknown path or
/// stored bytes that do not decompress to their recorded size.
std::optional<IngebouwdBestand> zoek_in(std::span<const Webbestand> tabel, std::string_view pad);

/// `zoek_in` on the embedded table: what the shell's scheme serves.
std::optional<IngebouwdBestand> zoek_bestand(std::string_view pad);

}  // namespace zindra::app::config
