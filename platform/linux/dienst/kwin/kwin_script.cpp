/*
 * Puts a script file on disk, has KWin load and run it by path, and can query or remove it by
 * name. The loading sequence is eigenaar_kwin, schrijf_script, then laad_script, which takes the
 * path the writer returned. Requests to KWin pass through roep, while the owner lookup goes to the
 * bus daemon itself. Nothing is remembered between calls: the caller keeps the connection, and
 * small guard structs release errors, replies and descriptors on every return path.
 */
#include "platform/linux/dienst/kwin/kwin_script.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zindra::platform::linuxos::dienst::kwin {

namespace {

// Bounds each blocking call, not a whole operation: laad_script can make five (unload, load, two
// runs, unload), so about 10 seconds at worst.
constexpr int termijn_ms = 2000;
constexpr const char* scripting_pad = "/Scripting";
constexpr const char* scripting = "org.kde.kwin.Scripting";

// Owns the error GLib fills in through &e, which must be null when a call starts; hence a fresh
// one per call.
struct Fout {
    GError* e = nullptr;
    ~Fout() {
        if (e) g_error_free(e);
    }
    std::string tekst() const { return e ? e->message : "onbekende fout"; }
};

struct Antwoord {
    GVariant* v = nullptr;
    ~Antwoord() {
        if (v) g_variant_unref(v);
    }
    explicit operator bool() const { return v != nullptr; }
};

// A call to KWin's scripting interface (or a script's object under it).
Antwoord roep(GDBusConnection* bus, const char* pad, const char* koppel, const char* methode, GVariant* args,
              const char* antwoordtype, Fout& fout) {
    Antwoord a;
    // Without auto-start, an absent KWin gives an error instead of being launched by the bus. A
    // reply of another type than antwoordtype also counts as failure.
    a.v = g_dbus_connection_call_sync(bus, kwin_naam, pad, koppel, methode, args,
                                      antwoordtype ? G_VARIANT_TYPE(antwoordtype) : nullptr,
                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, termijn_ms, nullptr, &fout.e);
    return a;
}

struct Greep {
    int fd = -1;
    ~Greep() {
        if (fd >= 0) ::close(fd);
    }
};

std::string systeemfout(const char* wat) { return std::string(wat) + ": " + std::strerror(errno); }

}  // namespace

bool heeft_scripting(GDBusConnection* bus) {
    Fout fout;
    // Only the arrival of a reply counts; the boolean inside it is ignored.
    return static_cast<bool>(roep(bus, scripting_pad, scripting, "isScriptLoaded", g_variant_new("(s)", scriptnaam),
                                  "(b)", fout));
}

std::expected<std::filesystem::path, std::string> schrijf_script(std::string_view tekst, const char* bestand) {
    // KWin reads the script from a file by path: a file another user could
    // swap would run their code inside the compositor.
    // The variable first: GLib keeps the folder it saw first for good.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path map =
        std::filesystem::path(runtime && *runtime ? runtime : g_get_user_runtime_dir()) / "zindra";
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(systeemfout("map"));
    // A symlink in the folder's place is refused. Later steps work relative to this descriptor, so
    // they stay in the folder that was checked even if the path is changed.
    Greep m{::open(map.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (m.fd < 0) return std::unexpected(systeemfout("map"));
    struct stat st {};
    if (::fstat(m.fd, &st) != 0 || st.st_uid != ::geteuid())
        return std::unexpected(map.string() + " is niet van deze gebruiker");
    // Mode 0750, for example, leaves 050 under the mask and is tightened to 0700.
    if ((st.st_mode & 077) != 0 && ::fchmod(m.fd, 0700) != 0) return std::unexpected(systeemfout("map"));

    // O_EXCL below fails on an existing file, so a leftover from an interrupted write is removed
    // first.
    auto nieuw_naam = std::string(bestand) + ".nieuw";
    const char* nieuw = nieuw_naam.c_str();
    ::unlinkat(m.fd, nieuw, 0);
    Greep f{::openat(m.fd, nieuw, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (f.fd < 0) return std::unexpected(systeemfout("script"));
    // A write may be partial: if 3000 of 5000 bytes go out, the next round sends the remaining
    // 2000 from offset 3000.
    for (std::size_t gedaan = 0; gedaan < tekst.size();) {
        auto n = ::write(f.fd, tekst.data() + gedaan, tekst.size() - gedaan);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(systeemfout("script"));
        gedaan += static_cast<std::size_t>(n);
    }
    // The rename replaces the old script in one step, so a reader opening it by name never finds
    // it half written.
    if (::renameat(m.fd, nieuw, m.fd, bestand) != 0) return std::unexpected(systeemfout("script"));
    return map / bestand;
}

std::expected<void, std::string> laad_script(GDBusConnection* bus, const std::filesystem::path& pad, const char* naam) {
    ontlaad_script(bus, naam);
    Fout fout;
    auto a = roep(bus, scripting_pad, scripting, "loadScript", g_variant_new("(ss)", pad.c_str(), naam), "(i)",
                  fout);
    if (!a) return std::unexpected("KWin laadt geen script: " + fout.tekst());
    gint32 id = -1;
    g_variant_get(a.v, "(i)", &id);
    if (id < 0) return std::unexpected(std::string("KWin weigerde het script"));
    // KWin 5 puts a loaded script at /<id>, KWin 6 at /Scripting/Script<id>.
    for (const auto& plek : {"/" + std::to_string(id), "/Scripting/Script" + std::to_string(id)}) {
        // With id 3 this tries /3, then /Scripting/Script3; if both fail, the last error is the
        // one reported.
        Fout f;
        if (roep(bus, plek.c_str(), "org.kde.kwin.Script", "run", nullptr, nullptr, f)) return {};
        g_clear_error(&fout.e);
        // The exchange leaves f.e null, so the error is not freed twice.
        fout.e = std::exchange(f.e, nullptr);
    }
    // A script that loaded but would not run must not keep the name, or is_geladen would report it
    // as present.
    ontlaad_script(bus, naam);
    return std::unexpected("KWin start het script niet: " + fout.tekst());
}

std::optional<bool> is_geladen(GDBusConnection* bus, const char* naam) {
    Fout fout;
    auto a = roep(bus, scripting_pad, scripting, "isScriptLoaded", g_variant_new("(s)", naam), "(b)", fout);
    if (!a) return std::nullopt;
    gboolean geladen = FALSE;
    g_variant_get(a.v, "(b)", &geladen);
    return geladen != FALSE;
}

// False covers both a script that was not loaded and a KWin that did not answer.
bool ontlaad_script(GDBusConnection* bus, const char* naam) {
    Fout fout;
    auto a = roep(bus, scripting_pad, scripting, "unloadScript", g_variant_new("(s)", naam), "(b)", fout);
    gboolean gedaan = FALSE;
    if (a) g_variant_get(a.v, "(b)", &gedaan);
    return gedaan;
}

std::string eigenaar_kwin(GDBusConnection* bus) {
    Fout fout;
    Antwoord a;
    a.v = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetNameOwner", g_variant_new("(s)", kwin_naam), G_VARIANT_TYPE("(s)"),
                                      G_DBUS_CALL_FLAGS_NONE, termijn_ms, nullptr, &fout.e);
    if (!a) return {};
    const char* naam = nullptr;
    // The "&s" format borrows the text from the reply, so it is copied into the returned string
    // before the reply is released.
    g_variant_get(a.v, "(&s)", &naam);
    return naam ? naam : "";
}

}  // namespace zindra::platform::linuxos::dienst::kwin
