/*
 * Hands addresses to the user's default handler and starts the accessibility page of the desktop's
 * settings. For the latter, XDG_CURRENT_DESKTOP decides which program is tried, and an unknown
 * desktop or a failed start both end in the same explanatory text.
 */
#include "platform/linux/gio_openen.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <vector>

namespace zindra::platform::gio {

std::expected<void, std::string> open_adres(std::string_view adres) {
    // GLib wants a terminated string, which a string_view doesn't promise.
    std::string a(adres);
    GError* fout = nullptr;
    if (g_app_info_launch_default_for_uri(a.c_str(), nullptr, &fout)) return {};
    // Copied out before the error that owns the message is freed.
    std::string tekst = fout ? fout->message : "onbekende fout";
    g_clear_error(&fout);
    return std::unexpected(tekst);
}

Bureaubladsoort bureaubladsoort(std::string_view huidig) {
    // The first known name in the list wins. With "ubuntu:GNOME", "ubuntu" matches nothing, it and
    // its colon are removed, and "GNOME" decides. An empty list gives Anders.
    while (!huidig.empty()) {
        auto p = huidig.find(':');
        auto naam = huidig.substr(0, p);
        if (naam == "GNOME" || naam == "GNOME-Classic" || naam == "GNOME-Flashback") return Bureaubladsoort::Gnome;
        if (naam == "KDE") return Bureaubladsoort::Kde;
        if (p == std::string_view::npos) break;
        huidig.remove_prefix(p + 1);
    }
    return Bureaubladsoort::Anders;
}

namespace {

// Starts a settings program by argument vector, searched in PATH; the child
// inherits no descriptors (GLib closes them).
bool start(std::vector<std::string> argv) {
    // These pointers point into `argv`'s strings, which must stay unchanged until the spawn; the
    // null closes the list.
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    gchar* pad = g_find_program_in_path(a[0]);
    if (!pad) return false;
    g_free(pad);
    GError* fout = nullptr;
    // True means only that the program was started, not that it showed the page.
    bool gelukt = g_spawn_async(nullptr, a.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                         G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, &fout);
    g_clear_error(&fout);
    return gelukt;
}

}  // namespace

std::expected<void, std::string> open_toegankelijkheid() {
    const char* huidig = std::getenv("XDG_CURRENT_DESKTOP");
    bool gestart = false;
    switch (bureaubladsoort(huidig ? huidig : "")) {
        case Bureaubladsoort::Gnome: gestart = start({"gnome-control-center", "universal-access"}); break;
        case Bureaubladsoort::Kde:
            // The second name is tried only when the first could not be started.
            gestart = start({"systemsettings", "kcm_access"}) || start({"systemsettings5", "kcm_access"});
            break;
        case Bureaubladsoort::Anders: break;
    }
    if (gestart) return {};
    return std::unexpected(std::string(toegankelijkheid_uitleg));
}

}  // namespace zindra::platform::gio
