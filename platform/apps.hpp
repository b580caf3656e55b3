// Running applications and the table of the browsers the program knows.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/browsersoort.hpp"
#include "platform/diensten.hpp"

namespace zindra::platform {

// Geen only inside a LopendeApp.
using kern::BrowserSoort;

// "chromium", "safari", "firefox"; empty for Geen.
std::string_view soort_woord(BrowserSoort s);

struct BekendeBrowser {
    std::string_view id;
    std::string_view naam;
    BrowserSoort soort;
};

std::span<const BekendeBrowser> bekende_browsers();
// The first row whose identifier equals `id` under ASCII case folding.
const BekendeBrowser* zoek_browser(std::string_view id);

struct LopendeApp {
    std::string id;    // application id, else the executable's file name, else empty
    std::string naam;  // the localized name, else a copy of id
    std::int32_t pid = 0;
    BrowserSoort soort = BrowserSoort::Geen;
    // The id the executable alone gives, where it differs from `id`.
    std::string programma_id{};
    // A program built on a browser engine (Proces::ingebed): read only where
    // its window shows a browser's address field, never hidden for what
    // cannot be read.
    bool ingebed = false;
    // A browser's own build (Proces::browserbouw).
    bool browserbouw = false;
    bool operator==(const LopendeApp&) const = default;

    // Whether this is the application with that id, by either name, ASCII case folded.
    bool is(std::string_view ander) const;
};

// The browser family of an engine; Geen for none.
BrowserSoort soort_van(Webmotor m);

// The engine decides whether a process is a browser where the desktop knows
// it; the table only where it does not (and for the family of a known id).
std::optional<LopendeApp> lopende_app(const Proces& p);
// The running application that still is `app`: same pid and exactly the same id.
std::optional<Proces> vind_lopende_app(Werkruimte& w, const LopendeApp& app);
// Why hiding failed: the application went or refused, or the desktop gave no
// answer in time, which is worth asking again of its replacement.
struct Verbergfout {
    std::string tekst;
    bool geen_antwoord = false;
};
std::expected<void, Verbergfout> verberg_app(Werkruimte& w, const LopendeApp& app);

template <class T>
std::optional<T> eerste_object(const std::vector<T>& lijst) {
    if (lijst.empty()) return std::nullopt;
    return lijst.front();
}

}  // namespace zindra::platform
