#include "platform/linux/dienst/gnome/gnome_uitbreiding.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace zindra::platform::linuxos::dienst::gnome {

namespace {

namespace fs = std::filesystem;

// A bus call answers within this, or the shell counts as not answering.
constexpr int bus_termijn_ms = 2000;

struct VariantWeg {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantWeg>;

Variant roep(GDBusConnection* bus, const char* naam, const char* pad, const char* vlak, const char* methode,
             GVariant* args, const char* antwoord) {
    return Variant(g_dbus_connection_call_sync(bus, naam, pad, vlak, methode, args, G_VARIANT_TYPE(antwoord),
                                               G_DBUS_CALL_FLAGS_NO_AUTO_START, bus_termijn_ms, nullptr, nullptr));
}

// The regular files under `map` by their path inside it, with their bytes.
std::optional<std::map<fs::path, std::string>> inhoud(const fs::path& map) {
    std::map<fs::path, std::string> uit;
    std::error_code fout;
    if (!fs::is_directory(fs::symlink_status(map, fout))) return std::nullopt;
    for (fs::recursive_directory_iterator it(map, fout), eind; !fout && it != eind; it.increment(fout)) {
        auto soort = it->symlink_status(fout);
        if (fout) return std::nullopt;
        if (fs::is_directory(soort)) continue;
        if (!fs::is_regular_file(soort)) return std::nullopt;  // a link or device: never ours
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) return std::nullopt;
        uit[fs::relative(it->path(), map)] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    if (fout) return std::nullopt;
    return uit;
}

std::string naar_tekst(const std::error_code& e) { return e.message(); }

}  // namespace

std::string_view vorm_voor(std::string_view shellversie) {
    int groot = 0;
    auto [p, fout] = std::from_chars(shellversie.data(), shellversie.data() + shellversie.size(), groot);
    (void)p;
    // An unreadable version is a new one: the old form stays what it is.
    return fout == std::errc() && groot < 45 ? "klassiek" : "module";
}

fs::path meegeleverd(std::string_view vorm) {
    std::error_code fout;
    auto exe = fs::read_symlink("/proc/self/exe", fout);
    return exe.parent_path() / "gnome-uitbreiding" / vorm / uuid;
}

fs::path gebruikersmap() { return fs::path(g_get_user_data_dir()) / "gnome-shell" / "extensions" / uuid; }

Installatieuitslag kopieer(const fs::path& bron, const fs::path& doel) {
    auto nieuw = inhoud(bron);
    if (!nieuw || nieuw->empty()) return {Installatie::Mislukt, "de uitbreiding ontbreekt in " + bron.string()};
    if (inhoud(doel) == nieuw) return {Installatie::AlAanwezig, {}};

    // Written beside the target and put in place whole, so the shell never
    // reads half a copy.
    std::error_code fout;
    fs::create_directories(doel.parent_path(), fout);
    if (fout) return {Installatie::Mislukt, naar_tekst(fout)};
    auto werk = doel.parent_path() / ("." + doel.filename().string() + ".nieuw-" + std::to_string(::getpid()));
    fs::remove_all(werk, fout);
    for (const auto& [pad, bytes] : *nieuw) {
        fs::create_directories((werk / pad).parent_path(), fout);
        std::ofstream uit(werk / pad, std::ios::binary | std::ios::trunc);
        uit.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        uit.close();
        if (fout || !uit) {
            fs::remove_all(werk, fout);
            return {Installatie::Mislukt, "schrijven in " + werk.string() + " mislukte"};
        }
    }
    fs::remove_all(doel, fout);
    if (!fout) fs::rename(werk, doel, fout);
    if (fout) {
        std::error_code weg;
        fs::remove_all(werk, weg);
        return {Installatie::Mislukt, naar_tekst(fout)};
    }
    return {Installatie::Geinstalleerd, {}};
}

bool zet_aan_in_instellingen() {
    // GSettings aborts on a schema it does not know: look it up first.
    auto* bronnen = g_settings_schema_source_get_default();
    GSettingsSchema* schema = bronnen ? g_settings_schema_source_lookup(bronnen, "org.gnome.shell", TRUE) : nullptr;
    if (!schema) return false;
    bool heeft = g_settings_schema_has_key(schema, "enabled-extensions");
    if (!heeft) {
        g_settings_schema_unref(schema);
        return false;
    }
    GSettings* instellingen = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    gchar** lijst = g_settings_get_strv(instellingen, "enabled-extensions");
    std::vector<const gchar*> nieuw;
    bool al = false;
    for (auto** e = lijst; *e; ++e) {
        al = al || uuid == *e;
        nieuw.push_back(*e);
    }
    bool goed = true;
    if (!al) {
        std::string eigen(uuid);
        nieuw.push_back(eigen.c_str());
        nieuw.push_back(nullptr);
        goed = g_settings_set_strv(instellingen, "enabled-extensions", nieuw.data());
        g_settings_sync();
    }
    g_strfreev(lijst);
    g_object_unref(instellingen);
    return goed;
}

Stand lees_stand(GDBusConnection* bus) {
    auto eigenaar = roep(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         g_variant_new("(s)", busnaam), "(b)");
    gboolean heeft = FALSE;
    if (eigenaar) g_variant_get(eigenaar.get(), "(b)", &heeft);
    if (heeft) {
        // An older copy still running (the program was updated since the
        // login) may lack calls this program makes: the next login runs ours.
        auto v = roep(bus, busnaam, objectpad, koppelvlak, "Version", nullptr, "(u)");
        guint32 draait = 0;
        if (v) g_variant_get(v.get(), "(u)", &draait);
        return draait >= versie ? Stand::Actief : Stand::NietGeladen;
    }

    auto aan = roep(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.gnome.Shell.Extensions", "UserExtensionsEnabled"), "(v)");
    if (aan) {
        GVariant* v = nullptr;
        g_variant_get(aan.get(), "(v)", &v);
        Variant waarde(v);
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(v)) return Stand::UitbreidingenUit;
    }

    std::string eigen(uuid);
    auto info = roep(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                     g_variant_new("(s)", eigen.c_str()), "(a{sv})");
    if (!info) return Stand::NietGeladen;
    GVariant* lijst = nullptr;
    g_variant_get(info.get(), "(@a{sv})", &lijst);
    Variant velden(lijst);
    double stand = 0;
    // An empty answer: the shell never read the folder (installed after it started).
    if (!g_variant_lookup(lijst, "state", "d", &stand)) return Stand::NietGeladen;
    switch (static_cast<int>(stand)) {
        case 1: return Stand::NietGeladen;  // enabled, its name not yet taken: it is starting
        case 3: return Stand::Fout;
        case 4: return Stand::Verouderd;
        case 99: return Stand::NietGeladen;  // uninstalled, our copy is back in place
        default: return Stand::Uitgezet;     // disabled, initialized, (dis)abling
    }
}

}  // namespace zindra::platform::linuxos::dienst::gnome
