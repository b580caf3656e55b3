/*
 * Turns the installed applications into a sorted pick list and fetches the icon of a single one.
 * maak_desktop_appslijst gathers the desktop entries and leaves out system entries and the program
 * itself; sorteer_regels then removes duplicates, sorts, and lets maak_app_regel filter once more
 * and mark known distractions, after which appregels_json can export the rows. Matching works on
 * lower-cased ids, while the rows keep the original spelling. maak_app_icoon stands apart and
 * needs only a path.
 */
#include "app/integratie/appslijst.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <sodium.h>

#include "app/opslag/opslag.hpp"
#include "platform/linux/gio_apps.hpp"
#include "platform/tekst.hpp"

namespace zindra::app::integratie {

namespace {

// Entries here and in the Linux list below must be written in lower case: is_afleider compares
// them exactly with an id that is already lower-cased, so a capital letter would never match.
constexpr std::array<std::string_view, 41> bekende_afleiders{
    "com.hnc.discord", "com.valvesoftware.steam", "net.whatsapp.whatsapp", "ru.keepcoder.telegram",
    "org.telegram.desktop", "com.apple.mobilesms", "com.apple.tv", "com.facebook.archon",
    "com.tinyspeck.slackmacgap", "com.epicgames.epicgameslauncher", "net.battle.app",
    "com.riotgames.leagueoflegends.leagueclient", "com.riotgames.riotclient", "com.mojang.minecraftlauncher",
    "com.spotify.client", "com.netflix.netflix", "com.zhiliaoapp.musically", "com.burbn.instagram",
    "com.atebits.tweetie2", "com.reddit.reddit", "tv.twitch.studio", "com.apple.news", "com.apple.stocks",
    "discord.exe", "steam.exe", "whatsapp.exe", "whatsapp.root.exe", "telegram.exe", "slack.exe",
    "epicgameslauncher.exe", "battle.net.exe", "leagueclient.exe", "riotclientservices.exe",
    "minecraftlauncher.exe", "spotify.exe", "netflix.exe", "tiktok.exe", "instagram.exe", "twitch.exe",
    "roblox.exe", "robloxplayerbeta.exe"};

// Their counterparts on Linux, by desktop-file id: the distribution's package,
// the Flatpak and the Snap of each, where they exist.
constexpr std::array<std::string_view, 22> bekende_afleiders_linux{
    "discord", "com.discordapp.discord", "discord_discord", "steam", "com.valvesoftware.steam", "steam_steam",
    "org.telegram.desktop", "telegramdesktop", "telegram-desktop_telegram-desktop", "spotify",
    "com.spotify.client", "spotify_spotify", "slack", "com.slack.slack", "slack_slack", "minecraft-launcher",
    "com.mojang.minecraft", "com.heroicgameslauncher.hgl", "net.lutris.lutris", "org.vinegarhq.sober",
    "whatsapp-for-linux", "com.github.eneshecan.whatsappforlinux"};

bool is_afleider(const std::string& klein) {
    return std::ranges::find(bekende_afleiders, klein) != bekende_afleiders.end() ||
           std::ranges::find(bekende_afleiders_linux, klein) != bekende_afleiders_linux.end();
}

// A string counts as valid when the repair leaves it unchanged.
bool geldig_utf8(const std::string& s) { return kern::herstel_utf8(s) == s; }

}  // namespace

std::optional<std::string> eigen_naam() {
    std::error_code fout;
    // The link points at the running binary, so "/usr/bin/Zindra" yields "zindra". When it cannot
    // be read the result is none, and callers then skip the comparison with the own file name.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", fout);
    if (fout || exe.filename().empty()) return std::nullopt;
    return platform::klein_unicode(exe.filename().native());
}

std::optional<AppRegel> maak_app_regel(const platform::GeinstalleerdeApp& app, const std::optional<std::string>& eigen) {
    auto klein = platform::klein_unicode(app.id);
    // eigen is compared as it stands, so it must already be lower-cased, as eigen_naam delivers
    // it.
    if (klein == platform::klein_unicode(opslag::app_id) || (eigen && klein == *eigen)) return std::nullopt;
    bool voorgesteld = is_afleider(klein);
    return AppRegel{app.id, app.naam, app.pad, voorgesteld};
}

// Duplicates go before sorting, so among ids that differ only in case the first in the input
// survives, whatever its name.
std::vector<AppRegel> sorteer_regels(std::vector<platform::GeinstalleerdeApp> apps, const std::optional<std::string>& eigen) {
    struct Rij {
        platform::GeinstalleerdeApp b;
        std::string naam_klein, id_klein;
    };
    std::vector<Rij> rijen;
    std::set<std::string> gezien;
    for (auto& b : apps) {
        if (platform::gelijk_ascii(b.id, opslag::app_id) || platform::gelijk_ascii(b.id, vorige_app_id)) continue;
        auto id_klein = platform::klein_unicode(b.id);
        // insert reports false for an id seen before: after "Slack", a later "slack" is skipped.
        if (!gezien.insert(id_klein).second) continue;
        // Both lower-cased keys must exist before b is moved into the row, as the move may leave
        // its strings empty. Storing them also spares the sort from lower-casing at every
        // comparison.
        auto naam_klein = platform::klein_unicode(b.naam);
        rijen.push_back({std::move(b), std::move(naam_klein), std::move(id_klein)});
    }
    // Equal names are ordered by id, and since ids are unique by now, the outcome does not depend
    // on the input order.
    std::ranges::stable_sort(rijen, [](const Rij& a, const Rij& b) {
        return std::tie(a.naam_klein, a.id_klein) < std::tie(b.naam_klein, b.id_klein);
    });
    std::vector<AppRegel> uit;
    // Filtering after the sort keeps the order; a row for which maak_app_regel returns none is
    // simply left out.
    for (const auto& r : rijen)
        if (auto regel = maak_app_regel(r.b, eigen)) uit.push_back(std::move(*regel));
    return uit;
}

std::vector<AppRegel> maak_desktop_appslijst(std::span<const std::string> exportmappen,
                                             const std::optional<std::string>& eigen) {
    std::vector<platform::GeinstalleerdeApp> apps;
    for (auto& a : platform::gio::zichtbare_apps(exportmappen)) {
        if (platform::gio::is_systeem_app(a)) continue;
        // The program's own entry, under either of its identities or its file name.
        if (platform::gio::zelfde_desktop_id(a.id, opslag::app_id) || platform::gio::zelfde_desktop_id(a.id, vorige_app_id) ||
            (eigen && platform::gio::zelfde_desktop_id(platform::klein_unicode(a.id), *eigen)))
            continue;
        // The strings are moved out of the entry, so this must stay the last use of a in the loop.
        apps.push_back({std::move(a.id), std::move(a.naam), std::move(a.pad)});
    }
    return sorteer_regels(std::move(apps), eigen);
}

kern::Json appregels_json(const std::vector<AppRegel>& regels) {
    auto lijst = kern::Json::lijst();
    for (const auto& r : regels) {
        auto o = kern::Json::object();
        o.voeg_toe("id", r.id);
        o.voeg_toe("naam", r.naam);
        o.voeg_toe("pad", r.pad);
        o.voeg_toe("voorgesteld", r.voorgesteld);
        lijst.duw(std::move(o));
    }
    return lijst;
}

// Gives none when the path does not resolve, when the resolved path is not valid UTF-8, or when no
// icon is found.
std::optional<std::string> maak_app_icoon(platform::Platform& p, const std::string& pad) {
    char canoniek[PATH_MAX];
    // realpath follows symbolic links and fails on a path that does not exist; with a caller's
    // buffer it needs room for PATH_MAX bytes.
    if (!::realpath(pad.c_str(), canoniek)) return std::nullopt;
    std::string c(canoniek);
    if (!geldig_utf8(c)) return std::nullopt;
    auto png = p.werkruimte.icoon_png(c);
    if (!png) return std::nullopt;
    // The encoded length includes the closing NUL: 3 bytes of input give 4 characters and a length
    // of 5.
    std::string b64(sodium_base64_encoded_len(png->size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(png->data()), png->size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // Cuts off that NUL, which would otherwise end up inside the data URL.
    b64.resize(std::strlen(b64.c_str()));
    return "data:image/png;base64," + b64;
}

}  // namespace zindra::app::integratie
