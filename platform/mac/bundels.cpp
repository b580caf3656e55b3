/*
 * Turns bundle folders into entries for a list of installed applications. doorzoek_map gathers and
 * sorts a folder's entries and puts each candidate through lees_bundel, which settles its
 * identifier, name and background flag. Bundles without an identifier and those that run only in
 * the background are left out, and an optional list of identifiers narrows the rest.
 */
#include "platform/mac/bundels.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include <unicode/utf8.h>

#include "platform/mac/bundel.hpp"
#include "platform/tekst.hpp"

namespace zindra::platform::mac {

namespace {

constexpr std::array<std::string_view, 19> systeem{
    "com.apple.AppStore", "com.apple.Chess",  "com.apple.FaceTime",        "com.apple.GenerativePlaygroundApp",
    "com.apple.Maps",     "com.apple.MobileSMS", "com.apple.Music",        "com.apple.PhotoBooth",
    "com.apple.Photos",   "com.apple.ScreenContinuity", "com.apple.TV",    "com.apple.games",
    "com.apple.iBooksX",  "com.apple.mail",   "com.apple.mobilephone",     "com.apple.news",
    "com.apple.podcasts", "com.apple.stocks", "com.apple.weather"};

// U8_NEXT moves i past one character and sets c below zero for a malformed sequence; an empty text
// is valid.
bool geldig_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto n = static_cast<std::int32_t>(s.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

std::span<const std::string_view> systeem_apps() { return systeem; }

std::optional<BundelGegevens> lees_bundel(const std::string& pad) {
    auto b = Bundel::open(pad);
    if (!b) return std::nullopt;
    auto id = b->id();
    if (!id) return std::nullopt;
    BundelGegevens g;
    g.id = *id;

    std::filesystem::path p(pad);
    // The name on disk goes before the names in Info.plist. For "/x/Foo.app/" the filename is
    // empty and the parent path supplies "Foo.app", which becomes "Foo" once the last four
    // characters are cut.
    std::string bestand = p.filename().string();
    if (bestand.empty()) bestand = p.parent_path().filename().string();  // a trailing slash
    std::string weergave = bestand;
    if (weergave.size() >= 4 && gelijk_ascii(std::string_view(weergave).substr(weergave.size() - 4), ".app"))
        weergave.resize(weergave.size() - 4);
    std::optional<std::string> naam = schone_naam(weergave);
    if (!naam)
        if (auto s = b->info_tekst("CFBundleDisplayName")) naam = schone_naam(*s);
    if (!naam)
        if (auto s = b->info_tekst("CFBundleName")) naam = schone_naam(*s);
    // The last resort skips schone_naam, so naam holds a value when it is moved out below.
    if (!naam) naam = std::filesystem::path(bestand).stem().string();
    g.naam = std::move(*naam);

    g.achtergrond = b->info_waarheid("LSBackgroundOnly").value_or(false);
    return g;
}

void doorzoek_map(const std::string& map, Mapdiepte diepte, std::optional<std::span<const std::string_view>> toegestaan,
                  std::vector<GeinstalleerdeApp>& uit) {
    namespace fs = std::filesystem;
    // Errors come back in fout instead of as exceptions: a folder that cannot be opened adds
    // nothing, and one that fails halfway keeps the paths gathered so far.
    std::error_code fout;
    std::vector<fs::path> paden;
    fs::directory_iterator it(map, fout), eind;
    if (fout) return;
    for (; it != eind; it.increment(fout)) {
        if (fout) break;
        paden.push_back(it->path());
    }
    // A directory is listed in no particular order; sorting by bytes gives the same list on each
    // run.
    std::ranges::sort(paden, [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (const auto& pad : paden) {
        std::string naam = pad.filename().native();
        if (!geldig_utf8(naam) || naam.starts_with('.')) continue;
        auto ext = pad.extension().native();
        if (gelijk_ascii(ext, ".app")) {
            const std::string& vol = pad.native();
            // The filename passed, but a folder above it may still hold malformed bytes, and the
            // whole path goes into the result.
            if (!geldig_utf8(vol)) continue;
            auto b = lees_bundel(vol);
            if (!b || b->achtergrond) continue;
            // No list lets every identifier through; an empty list lets none through.
            if (toegestaan && std::ranges::none_of(*toegestaan, [&](std::string_view t) { return gelijk_ascii(t, b->id); }))
                continue;
            uit.push_back({b->id, b->naam, vol});
        } else if (diepte == Mapdiepte::MetSubmappen && fs::is_directory(pad, fout)) {
            // The deeper call gets AlleenDeze, which ends the descent: Tools/X.app is found,
            // Tools/Sub/X.app is not. A bundle takes the branch above, so its inside is not
            // searched.
            doorzoek_map(pad.native(), Mapdiepte::AlleenDeze, toegestaan, uit);
        }
    }
}

}  // namespace zindra::platform::mac
