#include "schil/sessiebeheer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <system_error>

namespace zindra::schil {

namespace {

// The managers that speak org.gnome.SessionManager to their clients.
constexpr std::array<std::string_view, 5> beheerders = {"gnome-session-binary", "gnome-session", "cinnamon-session",
                                                        "cinnamon-session-binary", "mate-session"};

bool buiten_bereik(const std::filesystem::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// One call to the bus daemon about a connection; its answer is the daemon's
// own, which no client can fake.
std::optional<guint32> vraag_daemon(GDBusConnection* bus, const char* methode, const std::string& naam) {
    GVariant* antwoord = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", methode,
        g_variant_new("(s)", naam.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!antwoord) return std::nullopt;
    guint32 w = 0;
    g_variant_get(antwoord, "(u)", &w);
    g_variant_unref(antwoord);
    return w;
}

}  // namespace

bool is_systeem_sessiebeheerder(const std::filesystem::path& programma) {
    if (!programma.is_absolute()) return false;
    bool bekend = false;
    for (auto n : beheerders) bekend = bekend || programma.filename() == n;
    if (!bekend) return false;
    struct stat st {};
    if (::lstat(programma.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !buiten_bereik(programma)) return false;
    for (auto map = programma.parent_path();; map = map.parent_path()) {
        if (!buiten_bereik(map)) return false;
        if (map == map.root_path()) return true;
    }
}

std::optional<std::string> echte_sessiebeheerder(GDBusConnection* bus) {
    if (!bus) return std::nullopt;
    GVariant* antwoord = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", "org.gnome.SessionManager"), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    if (!antwoord) return std::nullopt;  // nobody owns the name
    const gchar* eigenaar = nullptr;
    g_variant_get(antwoord, "(&s)", &eigenaar);
    std::string uniek = eigenaar ? eigenaar : "";
    g_variant_unref(antwoord);
    auto pid = vraag_daemon(bus, "GetConnectionUnixProcessID", uniek);
    auto uid = vraag_daemon(bus, "GetConnectionUnixUser", uniek);
    if (uniek.empty() || !pid || !uid || *uid != ::getuid()) return std::nullopt;
    std::error_code fout;
    auto programma = std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe", fout);
    if (fout || !is_systeem_sessiebeheerder(programma)) return std::nullopt;
    return uniek;
}

}  // namespace zindra::schil
