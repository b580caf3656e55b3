#include "platform/geinstalleerd.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include <unicode/utf8.h>

#include "platform/bundel.hpp"
#include "platform/linux/gio_apps.hpp"
#include "platform/tekst.hpp"
#include "platform/woordenboek.hpp"

namespace zindra::platform {

namespace {

constexpr std::array<std::string_view, 19> systeem{
    "com.apple.AppStore", "com.apple.Chess",  "com.apple.FaceTime",        "com.apple.GenerativePlaygroundApp",
    "com.apple.Maps",     "com.apple.MobileSMS", "com.apple.Music",        "com.apple.PhotoBooth",
    "com.apple.Photos",   "com.apple.ScreenContinuity", "com.apple.TV",    "com.apple.games",
    "com.apple.iBooksX",  "com.apple.mail",   "com.apple.mobilephone",     "com.apple.news",
    "com.apple.podcasts", "com.apple.stocks", "com.apple.weather"};

bool onzichtbaar(UChar32 c) {
    return (c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF;
}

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

std::optional<std::string> schone_naam(std::string_view tekst) {
    std::string uit;
    const auto* p = reinterpret_cast<const std::uint8_t*>(tekst.data());
    auto n = static_cast<std::int32_t>(tekst.size());
    for (std::int32_t i = 0; i < n;) {
        std::int32_t begin = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c >= 0 && onzichtbaar(c)) continue;
        uit.append(tekst.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    }
    auto schoon = trim_wit(uit);
    if (schoon.empty()) return std::nullopt;
    return std::string(schoon);
}

std::optional<BundelGegevens> lees_bundel(const std::string& pad) {
    auto b = Bundel::open(pad);
    if (!b) return std::nullopt;
    auto id = b->id();
    if (!id) return std::nullopt;
    BundelGegevens g;
    g.id = *id;

    std::filesystem::path p(pad);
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
    if (!naam) naam = std::filesystem::path(bestand).stem().string();
    g.naam = std::move(*naam);

    g.achtergrond = b->info_waarheid("LSBackgroundOnly").value_or(false);
    return g;
}

std::optional<GeinstalleerdeBrowser> vind_app(Platform& p, std::vector<std::string>& gezien, const BekendeBrowser& rij) {
    auto pad = p.werkruimte.app_pad(rij.id);
    if (!pad) return std::nullopt;
    GeinstalleerdeBrowser g;
    g.soort = rij.soort;
    if (pad->ends_with(".desktop")) {
        // A desktop entry: its id and Name; the tabs are read through the
        // desktop's accessibility, which serves both engine families.
        auto app = gio::zoek_app(rij.id, gio::standaard_exportmappen());
        g.id = app ? app->id : std::string(rij.id);
        g.naam = app && !app->naam.empty() ? app->naam : std::string(rij.naam);
        auto klein = klein_ascii(g.id);
        if (std::ranges::find(gezien, klein) != gezien.end()) return std::nullopt;
        gezien.push_back(std::move(klein));
        g.ondersteund = rij.soort != BrowserSoort::Safari;
        g.actief = !p.werkruimte.met_bundel_id(rij.id).empty();
        return g;
    }
    if (auto b = lees_bundel(*pad)) {
        g.id = b->id;
        g.naam = b->naam;
    } else {
        g.id = rij.id;
        g.naam = rij.naam;
    }
    auto klein = klein_ascii(g.id);
    if (std::ranges::find(gezien, klein) != gezien.end()) return std::nullopt;
    gezien.push_back(std::move(klein));
    g.ondersteund = rij.soort == BrowserSoort::Firefox ||
                    lees_woordenboek(p, g.id, rij.soort, *pad).soort == WoordenboekUitslag::Termen;
    g.actief = !p.werkruimte.met_bundel_id(rij.id).empty();
    return g;
}

void doorzoek_map(const std::string& map, bool dieper, std::optional<std::span<const std::string_view>> toegestaan,
                  std::vector<AppBundel>& uit) {
    namespace fs = std::filesystem;
    std::error_code fout;
    std::vector<fs::path> paden;
    fs::directory_iterator it(map, fout), eind;
    if (fout) return;
    for (; it != eind; it.increment(fout)) {
        if (fout) break;
        paden.push_back(it->path());
    }
    std::ranges::sort(paden, [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    for (const auto& pad : paden) {
        std::string naam = pad.filename().native();
        if (!geldig_utf8(naam) || naam.starts_with('.')) continue;
        auto ext = pad.extension().native();
        if (gelijk_ascii(ext, ".app")) {
            const std::string& vol = pad.native();
            if (!geldig_utf8(vol)) continue;
            auto b = lees_bundel(vol);
            if (!b || b->achtergrond) continue;
            if (toegestaan && std::ranges::none_of(*toegestaan, [&](std::string_view t) { return gelijk_ascii(t, b->id); }))
                continue;
            uit.push_back({b->id, b->naam, vol});
        } else if (dieper && fs::is_directory(pad, fout)) {
            doorzoek_map(pad.native(), false, toegestaan, uit);
        }
    }
}

}  // namespace zindra::platform
