/*
 * Collects installed applications from GIO's desktop entries and then from export folders, which
 * add only ids GIO does not know. Each entry is copied into a DesktopApp of plain strings, so
 * results outlive the GIO objects they came from. Listing and lookup share the same folder walk
 * and id rules: GIO is asked first, then the folders in the order the caller gives them.
 */
#include "platform/linux/gio_apps.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace zindra::platform::gio {

namespace {

constexpr std::string_view achtervoegsel = ".desktop";

// Drops one reference. unique_ptr skips the deleter for null, so a failed GIO constructor can be
// stored and tested directly.
template <class T>
struct GVrij {
    void operator()(T* p) const { g_object_unref(p); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, GVrij<GDesktopAppInfo>>;

// Ignores ASCII case, so "Foo.DESKTOP" gives "Foo"; a bare ".desktop" stays whole because the id
// must be longer than the suffix. The result points into the caller's text.
std::string_view zonder_achtervoegsel(std::string_view id) {
    if (id.size() > achtervoegsel.size() &&
        g_ascii_strncasecmp(id.data() + id.size() - achtervoegsel.size(), achtervoegsel.data(), achtervoegsel.size()) == 0)
        id.remove_suffix(achtervoegsel.size());
    return id;
}

std::string tekst(const char* s) { return s ? std::string(s) : std::string(); }

DesktopApp als_app(GDesktopAppInfo* info, std::string_view id) {
    GAppInfo* a = G_APP_INFO(info);
    return DesktopApp{std::string(zonder_achtervoegsel(id)), tekst(g_app_info_get_name(a)), tekst(g_desktop_app_info_get_filename(info)),
                      tekst(g_desktop_app_info_get_categories(info)),   tekst(g_app_info_get_executable(a)),
                      tekst(g_desktop_app_info_get_startup_wm_class(info))};
}

bool wordt_getoond(GDesktopAppInfo* info) {
    return !g_desktop_app_info_get_is_hidden(info) && g_app_info_should_show(G_APP_INFO(info));
}

// The export folders' entries, by desktop-file id: the file name, with the
// folders below "applications" joined by "-" as the XDG rules have it.
void lees_exportmap(const std::filesystem::path& map, const std::string& voorvoegsel,
                    std::vector<std::pair<std::string, std::string>>& uit, int diepte = 0) {
    std::error_code fout;
    std::vector<std::filesystem::path> paden;
    for (std::filesystem::directory_iterator it(map, fout), eind; !fout && it != eind; it.increment(fout))
        paden.push_back(it->path());
    // Directory order is unspecified; sorting keeps the outcome the same from run to run when two
    // files yield the same id.
    std::ranges::sort(paden);
    for (const auto& p : paden) {
        auto naam = p.filename().string();
        if (naam.starts_with('.')) continue;
        if (std::filesystem::is_directory(p, fout)) {
            // With an empty prefix, "kde/foo.desktop" becomes "kde-foo.desktop". The depth limit
            // also ends a loop of symlinked folders, since is_directory follows links.
            if (diepte < 4) lees_exportmap(p, voorvoegsel + naam + "-", uit, diepte + 1);
        } else if (naam.ends_with(achtervoegsel)) {
            uit.emplace_back(voorvoegsel + naam, p.string());
        }
    }
}

bool gio_kent(const std::string& id) {
    AppInfo info(g_desktop_app_info_new(id.c_str()));
    return info != nullptr;
}

}  // namespace

std::vector<std::string> standaard_exportmappen() {
    std::vector<std::string> mappen;
    if (const char* thuis = g_get_home_dir(); thuis && *thuis)
        mappen.push_back(std::string(thuis) + "/.local/share/flatpak/exports/share/applications");
    // The home folder goes first because the earlier folder wins when two hold the same id.
    mappen.emplace_back("/var/lib/flatpak/exports/share/applications");
    mappen.emplace_back("/var/lib/snapd/desktop/applications");
    return mappen;
}

namespace {

// The entries a menu shows, or every entry that is not hidden.
enum class Keuze : std::uint8_t { Getoond, NietVerborgen };

std::vector<DesktopApp> apps_van_bureaublad(std::span<const std::string> exportmappen, Keuze keuze) {
    auto telt = [keuze](GDesktopAppInfo* info) {
        return keuze == Keuze::Getoond ? wordt_getoond(info) : !g_desktop_app_info_get_is_hidden(info);
    };
    std::vector<DesktopApp> apps;
    std::set<std::string> gezien;
    GList* alle = g_app_info_get_all();
    for (GList* l = alle; l; l = l->next) {
        if (!G_IS_DESKTOP_APP_INFO(l->data)) continue;
        auto* info = G_DESKTOP_APP_INFO(l->data);
        const char* id = g_app_info_get_id(G_APP_INFO(info));
        if (!id) continue;
        // Recorded before the filter, so an entry GIO lists but the filter rejects cannot come
        // back through an export folder.
        gezien.insert(id);
        if (telt(info)) apps.push_back(als_app(info, id));
    }
    // Releases the list and its references; the apps gathered above hold copies.
    g_list_free_full(alle, g_object_unref);

    for (const auto& map : exportmappen) {
        std::vector<std::pair<std::string, std::string>> items;
        lees_exportmap(map, "", items);
        for (auto& [id, pad] : items) {
            // An id the data folders hold (shown or masked) is GIO's to judge.
            if (gezien.contains(id) || gio_kent(id)) continue;
            AppInfo info(g_desktop_app_info_new_from_filename(pad.c_str()));
            // Marked even when loading fails or the filter rejects it, so a later folder cannot
            // supply the same id.
            gezien.insert(id);
            if (info && telt(info.get())) apps.push_back(als_app(info.get(), id));
        }
    }
    return apps;
}

}  // namespace

std::vector<DesktopApp> zichtbare_apps(std::span<const std::string> exportmappen) {
    return apps_van_bureaublad(exportmappen, Keuze::Getoond);
}

std::vector<DesktopApp> alle_apps(std::span<const std::string> exportmappen) {
    return apps_van_bureaublad(exportmappen, Keuze::NietVerborgen);
}

// Compares whole, case-sensitive names between semicolons: "Utility;TerminalEmulator;" first
// yields "Utility", then drops 8 characters and matches "TerminalEmulator". Empty categories give
// false.
bool is_systeem_app(const DesktopApp& app) {
    static constexpr std::array<std::string_view, 6> systeem{"Settings",  "System",         "PackageManager",
                                                             "FileManager", "TerminalEmulator", "DesktopSettings"};
    std::string_view rest = app.categorieen;
    while (!rest.empty()) {
        auto p = rest.find(';');
        auto cat = rest.substr(0, p);
        if (std::ranges::find(systeem, cat) != systeem.end()) return true;
        // Without this break, npos + 1 wraps to 0, nothing is removed and the loop never ends.
        if (p == std::string_view::npos) break;
        rest.remove_prefix(p + 1);
    }
    return false;
}

bool zelfde_desktop_id(std::string_view a, std::string_view b) {
    a = zonder_achtervoegsel(a);
    b = zonder_achtervoegsel(b);
    // Equal sizes are checked first because the comparison reads a.size() bytes from both views,
    // which need not be null-terminated.
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Accepts an id with or without the suffix: "foo" and "foo.DESKTOP" both become "foo.desktop". No
// visibility filter applies here, so an entry left out of menus can still be found.
std::optional<DesktopApp> zoek_app(std::string_view id, std::span<const std::string> exportmappen) {
    std::string vol(zonder_achtervoegsel(id));
    vol += achtervoegsel;
    if (AppInfo info(g_desktop_app_info_new(vol.c_str())); info) return als_app(info.get(), vol);
    for (const auto& map : exportmappen) {
        std::vector<std::pair<std::string, std::string>> items;
        lees_exportmap(map, "", items);
        for (auto& [eigen_id, pad] : items) {
            if (!zelfde_desktop_id(eigen_id, vol)) continue;
            // A file that does not load is passed over and the search goes on.
            if (AppInfo info(g_desktop_app_info_new_from_filename(pad.c_str())); info)
                return als_app(info.get(), eigen_id);
        }
    }
    return std::nullopt;
}

}  // namespace zindra::platform::gio
