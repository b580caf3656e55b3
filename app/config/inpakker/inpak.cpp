#include "app/config/inpakker/inpak.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zindra::app::config {

namespace fs = std::filesystem;

std::string_view mime_voor(std::string_view pad) {
    struct Soort {
        std::string_view eind, mime;
    };
    static constexpr std::array soorten{
        Soort{".html", "text/html; charset=utf-8"},  Soort{".js", "text/javascript; charset=utf-8"},
        Soort{".mjs", "text/javascript; charset=utf-8"}, Soort{".css", "text/css; charset=utf-8"},
        Soort{".json", "application/json"},         Soort{".woff2", "font/woff2"},
        Soort{".woff", "font/woff"},                Soort{".svg", "image/svg+xml"},
        Soort{".png", "image/png"},                 Soort{".ico", "image/x-icon"},
        Soort{".webp", "image/webp"},               Soort{".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& s : soorten)
        if (pad.ends_with(s.eind)) return s.mime;
    return "application/octet-stream";
}

std::string script_hash(std::string_view inhoud) {
    if (sodium_init() < 0) return {};
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(inhoud.data()), inhoud.size());
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> b64{};
    sodium_bin2base64(b64.data(), b64.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64.data()) + "'";
}

std::expected<std::string, std::string> comprimeer(std::string_view inhoud, std::string_view mime) {
    std::string uit(BrotliEncoderMaxCompressedSize(inhoud.size()), '\0');
    if (uit.empty()) uit.resize(16);  // an empty input still needs room for the empty stream
    std::size_t lengte = uit.size();
    const BrotliEncoderMode modus = mime.starts_with("font/")  ? BROTLI_MODE_FONT
                                    : mime.starts_with("text/") ? BROTLI_MODE_TEXT
                                                                : BROTLI_MODE_GENERIC;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, modus, inhoud.size(),
                               reinterpret_cast<const uint8_t*>(inhoud.data()), &lengte,
                               reinterpret_cast<uint8_t*>(uit.data())))
        return std::unexpected("brotli-compressie mislukt");
    uit.resize(lengte);
    return uit;
}

namespace {

std::expected<std::string, std::string> lees(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::unexpected("kan " + p.string() + " niet lezen");
    std::string inhoud((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected("kan " + p.string() + " niet lezen");
    return inhoud;
}

// A served path goes into C++ string literals and URLs: keep it to plain characters.
bool pad_bruikbaar(std::string_view pad) {
    return std::ranges::all_of(pad, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '.' || c == '-' || c == '_' || c == '@';
    });
}

}  // namespace

std::expected<std::vector<IngepaktBestand>, std::string> pak_map_in(const fs::path& map) {
    std::error_code fout;
    if (!fs::is_directory(map, fout)) return std::unexpected(map.string() + " is geen map");
    std::vector<IngepaktBestand> bestanden;
    for (auto it = fs::recursive_directory_iterator(map, fout); !fout && it != fs::recursive_directory_iterator();
         it.increment(fout)) {
        if (it->is_symlink()) return std::unexpected(it->path().string() + " is een symbolische koppeling");
        if (!it->is_regular_file()) continue;
        std::string pad = "/" + fs::relative(it->path(), map).generic_string();
        if (!pad_bruikbaar(pad)) return std::unexpected("ongeschikte bestandsnaam: " + pad);
        auto inhoud = lees(it->path());
        if (!inhoud) return std::unexpected(inhoud.error());
        IngepaktBestand b;
        b.mime = mime_voor(pad);
        auto br = comprimeer(*inhoud, b.mime);
        if (!br) return std::unexpected(br.error());
        b.br = std::move(*br);
        b.grootte = inhoud->size();
        if (b.mime.starts_with("text/javascript")) b.hash = script_hash(*inhoud);
        b.pad = std::move(pad);
        bestanden.push_back(std::move(b));
    }
    if (fout) return std::unexpected(map.string() + " doorlopen mislukt: " + fout.message());
    std::ranges::sort(bestanden, {}, &IngepaktBestand::pad);
    return bestanden;
}

std::vector<std::string> hashes_in_volgorde(const std::vector<IngepaktBestand>& bestanden) {
    std::vector<const IngepaktBestand*> scripts;
    for (const auto& b : bestanden)
        if (!b.hash.empty()) scripts.push_back(&b);
    // The entry script is the one whose name starts with "index-" under /assets (the bundler's naming).
    std::ranges::stable_partition(scripts,
                                  [](const IngepaktBestand* b) { return b->pad.starts_with("/assets/index-"); });
    std::vector<std::string> uit;
    for (const auto* b : scripts) uit.push_back(b->hash);
    return uit;
}

std::string schrijf_tabel(const std::vector<IngepaktBestand>& bestanden) {
    std::ostringstream o;
    o << "// Generated from the built interface files; do not edit.\n"
         "#include \"app/config/webbestanden.hpp\"\n\n"
         "namespace zindra::app::config {\nnamespace {\n";
    for (std::size_t i = 0; i < bestanden.size(); ++i) {
        o << "alignas(16) constexpr unsigned char b" << i << "[] = {";
        const std::string& br = bestanden[i].br;
        for (std::size_t j = 0; j < br.size(); ++j) {
            if (j % 24 == 0) o << "\n";
            o << static_cast<unsigned>(static_cast<unsigned char>(br[j])) << ',';
        }
        o << "};\n";
    }
    if (!bestanden.empty()) {
        o << "constexpr Webbestand tabel[] = {\n";
        for (std::size_t i = 0; i < bestanden.size(); ++i) {
            const auto& b = bestanden[i];
            o << "    {\"" << b.pad << "\", \"" << b.mime << "\", {b" << i << ", sizeof b" << i << "}, " << b.grootte
              << "u, \"" << b.hash << "\"},\n";
        }
        o << "};\n";
    }
    const auto hashes = hashes_in_volgorde(bestanden);
    if (!hashes.empty()) {
        o << "constexpr std::string_view hashes[] = {\n";
        for (const auto& h : hashes) o << "    \"" << h << "\",\n";
        o << "};\n";
    }
    o << "}  // namespace\n\n";
    o << "std::span<const Webbestand> ingebouwde_bestanden() { return " << (bestanden.empty() ? "{}" : "tabel")
      << "; }\n";
    o << "std::span<const std::string_view> ingebouwde_script_hashes() { return "
      << (hashes.empty() ? "{}" : "hashes") << "; }\n\n}  // namespace zindra::app::config\n";
    return o.str();
}

}  // namespace zindra::app::config
