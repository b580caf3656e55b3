// The release list the update sources point to ("latest.json"): the newest
// version, its notes, its publication date and, per platform, the package's
// address and minisign signature:
//
//   {"versie": "1.2.0", "notities": "...", "datum": "2026-12-01T10:00:00Z",
//    "platformen": {"linux-x86_64": {"adres": "https://.../download/...",
//                                    "handtekening": "<minisign file, Base64>"}}}
#pragma once

#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::app::bijwerken {

struct Uitgave {
    std::string versie;
    std::string notities;
    std::string datum;
    std::string adres;         // the package
    std::string handtekening;  // its minisign signature
    bool operator==(const Uitgave&) const = default;
};

// This build's key in "platformen", e.g. "linux-x86_64".
std::string_view platform_sleutel();

// Reads a release list strictly: the four texts must be there (the notes may
// be empty), the platform must be listed, its address must be http(s), and a
// known key may not be given twice.
std::expected<Uitgave, std::string> lees_uitgave(std::string_view tekst, std::string_view platform);

// Versions are dot-separated decimal numbers ("1.10.2"); a missing part counts
// as 0, so "1.2" equals "1.2.0". None when either is no such version.
std::optional<std::strong_ordering> vergelijk_versies(std::string_view a, std::string_view b);

}  // namespace zindra::app::bijwerken
