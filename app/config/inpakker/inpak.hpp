#pragma once
// Packs the built interface folder into a C++ table: every file brotli-compressed,
// with its MIME type, original size and, for scripts, the policy hash.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::app::config {

struct IngepaktBestand {
    std::string pad;   // as served: "/index.html", "/assets/…"
    std::string mime;
    std::string br;    // brotli-compressed bytes
    std::size_t grootte = 0;  // bytes served
    std::string hash;  // "'sha256-…'" for scripts, else empty
};

std::string_view mime_voor(std::string_view pad);

/// "'sha256-" + base64(SHA-256(inhoud)) + "'", the form a content-security policy takes.
std::string script_hash(std::string_view inhoud);

std::expected<std::string, std::string> comprimeer(std::string_view inhoud, std::string_view mime);

/// Every regular file under `map`, sorted by served path. Fails on unreadable files,
/// symbolic links out of the folder and paths that cannot be served as given.
std::expected<std::vector<IngepaktBestand>, std::string> pak_map_in(const std::filesystem::path& map);

/// The policy's script hashes in load order: the entry script named by index.html first,
/// then the other scripts by path.
std::vector<std::string> hashes_in_volgorde(const std::vector<IngepaktBestand>& bestanden);

/// The C++ source of the table that `ingebouwde_bestanden()` and `ingebouwde_script_hashes()` return.
std::string schrijf_tabel(const std::vector<IngepaktBestand>& bestanden);

}  // namespace zindra::app::config
