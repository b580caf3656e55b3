/*
 * Settles whose word about the end of the login session counts, and keeps what that word says. The
 * constructor tries the known bus names in turn, puts the owner of each through the `toets` it was
 * given and keeps the first that passes; it then subscribes to that manager's signals (GNOME kind
 * only) and to logind's. Signals reach hoor through bij_signaal and set or clear einde_; eindigt
 * reads that flag first and asks a Plasma or Xfce manager directly when it is not set. Bus
 * questions block the calling thread in roep, which gives null for every kind of failure.
 */
#include "schil/sessiebeheer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "app/basis/log.hpp"
#include "platform/linux/systeemcode.hpp"

namespace zindra::schil {

namespace fs = std::filesystem;
namespace linuxos = platform::linuxos;

namespace {

constexpr std::string_view doel = "zindra_lib::stoppen";

struct Bekende {
    std::string_view programma;
    Beheerdersoort soort;
    // How logind names the desktops this manager runs (the start of the name,
    // in lower case); empty places unused.
    std::array<std::string_view, 3> bureaubladen;
};

// Compared with the whole file name, so a manager with two executables needs a row for each.
const std::array<Bekende, 7> bekenden = {{
    {"gnome-session-binary", Beheerdersoort::Gnome, {"gnome", "ubuntu", "pop"}},
    {"gnome-session", Beheerdersoort::Gnome, {"gnome", "ubuntu", "pop"}},
    {"cinnamon-session", Beheerdersoort::Gnome, {"cinnamon", "x-cinnamon"}},
    {"cinnamon-session-binary", Beheerdersoort::Gnome, {"cinnamon", "x-cinnamon"}},
    {"mate-session", Beheerdersoort::Gnome, {"mate"}},
    {"ksmserver", Beheerdersoort::Kde, {"kde", "plasma"}},
    {"xfce4-session", Beheerdersoort::Xfce, {"xfce"}},
}};

struct Naam {
    Beheerdersoort soort;
    const char* bus;
};
// Tried in this order by the constructor, which stops at the first name whose owner passes.
constexpr std::array<Naam, 3> namen = {{
    {Beheerdersoort::Gnome, "org.gnome.SessionManager"},
    {Beheerdersoort::Kde, "org.kde.ksmserver"},
    {Beheerdersoort::Xfce, "org.xfce.SessionManager"},
}};

// Looks at the last path component only: "/tmp/ksmserver" matches too, so where the file lies is
// for systeem_sessiebeheerder to judge. The result points into the static table.
const Bekende* bekende(const fs::path& programma) {
    for (const auto& b : bekenden)
        if (programma.filename() == b.programma) return &b;
    return nullptr;
}

// One call whose answer is a single value of type `soort`; none on any failure.
GVariant* roep(GDBusConnection* bus, const char* naar, const char* pad, const char* interface, const char* methode,
               GVariant* args, const char* soort, int wacht_ms = 2000) {
    // `args` arrives as a floating reference that the call below would have consumed; without a
    // bus it has to be sunk and released here, or it leaks.
    if (!bus) {
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return nullptr;
    }
    // A reply of another type than `soort` fails as well, so callers can read the value as the
    // type they named.
    GVariant* antwoord = g_dbus_connection_call_sync(bus, naar, pad, interface, methode, args, G_VARIANT_TYPE(soort),
                                                     G_DBUS_CALL_FLAGS_NONE, wacht_ms, nullptr, nullptr);
    if (!antwoord) return nullptr;
    // The child holds its own reference, so the reply can go first; the caller has to unref what
    // it gets.
    GVariant* w = g_variant_get_child_value(antwoord, 0);
    g_variant_unref(antwoord);
    return w;
}

// The bus daemon's word about a connection, which no client can fake.
std::optional<guint32> vraag_daemon(GDBusConnection* bus, const char* methode, const std::string& naam) {
    GVariant* w = roep(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", methode,
                       g_variant_new("(s)", naam.c_str()), "(u)");
    if (!w) return std::nullopt;
    guint32 u = g_variant_get_uint32(w);
    g_variant_unref(w);
    return u;
}

// Gives the unique name behind a well-known one, such as ":1.42". The bus does not hand out a
// unique name twice, so a later call addressed to it cannot land at another process that has since
// taken the well-known name.
std::optional<std::string> eigenaar(GDBusConnection* bus, const char* naam) {
    GVariant* w = roep(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                       g_variant_new("(s)", naam), "(s)");
    if (!w) return std::nullopt;  // nobody owns the name
    std::string uit = g_variant_get_string(w, nullptr);
    g_variant_unref(w);
    return uit;
}

constexpr const char* login1 = "org.freedesktop.login1";

// The logind session a process belongs to, by its cgroup; none outside one.
std::optional<std::string> sessie_van(GDBusConnection* systeembus, pid_t pid) {
    GVariant* w = roep(systeembus, login1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(pid)), "(o)");
    if (!w) return std::nullopt;
    std::string uit = g_variant_get_string(w, nullptr);
    g_variant_unref(w);
    return uit;
}

// Two wrappings come off: roep takes the value out of the reply's tuple, and this takes it out of
// the variant that Get returns. The type inside depends on the property, so callers check it
// before reading; the result is theirs to unref.
GVariant* eigenschap(GDBusConnection* systeembus, const std::string& pad, const char* interface, const char* naam) {
    GVariant* v = roep(systeembus, login1, pad.c_str(), "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", interface, naam), "(v)");
    if (!v) return nullptr;
    GVariant* w = g_variant_get_variant(v);
    g_variant_unref(v);
    return w;
}

// This process's session, or else the user's graphical one (a program started
// by the user's service manager lies outside every session's scope).
std::optional<std::string> eigen_sessie(GDBusConnection* systeembus) {
    if (auto s = sessie_van(systeembus, ::getpid())) return s;
    GVariant* w = roep(systeembus, login1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetUser",
                       g_variant_new("(u)", static_cast<guint32>(::getuid())), "(o)");
    if (!w) return std::nullopt;
    std::string gebruiker = g_variant_get_string(w, nullptr);
    g_variant_unref(w);
    GVariant* scherm = eigenschap(systeembus, gebruiker, "org.freedesktop.login1.User", "Display");
    if (!scherm) return std::nullopt;
    std::optional<std::string> uit;
    // Display pairs a session id with its object path. An empty id means there is no graphical
    // session, and the path is then ignored.
    if (g_variant_is_of_type(scherm, G_VARIANT_TYPE("(so)"))) {
        const gchar* id = nullptr;
        const gchar* pad = nullptr;
        // The & forms borrow from `scherm`, so the path must be copied into `uit` before the unref
        // below.
        g_variant_get(scherm, "(&s&o)", &id, &pad);
        if (id && *id && pad) uit = pad;
    }
    g_variant_unref(scherm);
    return uit;
}

}  // namespace

std::optional<Beheerdersoort> systeem_sessiebeheerder(const fs::path& programma) {
    const Bekende* b = bekende(programma);
    struct stat st {};
    // The name comes first, which spares the disk for other programs. lstat does not follow a
    // link, so a symlink with a manager's name is refused even when it leads to the real file.
    if (!b || ::lstat(programma.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !linuxos::is_systeembestand(programma))
        return std::nullopt;
    return b->soort;
}

bool hoort_bij_bureaublad(const fs::path& programma, std::string_view bureaublad) {
    const Bekende* b = bekende(programma);
    if (!b) return false;
    std::string klein(bureaublad);
    // tolower is undefined for negative values, hence the unsigned char.
    std::ranges::transform(klein, klein.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A longer name may match: "ubuntu:GNOME" becomes "ubuntu:gnome" and fits "ubuntu". Unused
    // places are skipped because every string starts with the empty one.
    return std::ranges::any_of(b->bureaubladen, [&](std::string_view v) { return !v.empty() && klein.starts_with(v); });
}

GDBusConnection* open_systeembus() {
    // A new connection that the caller owns, not GLib's shared one, which heeds the environment.
    // The message bus flag makes GLib say Hello, without which the bus daemon accepts no other
    // calls.
    return g_dbus_connection_new_for_address_sync(
        "unix:path=/run/dbus/system_bus_socket",
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

std::optional<std::string> sessie_bureaublad(GDBusConnection* systeembus) {
    auto sessie = eigen_sessie(systeembus);
    if (!sessie) return std::nullopt;
    GVariant* w = eigenschap(systeembus, *sessie, "org.freedesktop.login1.Session", "Desktop");
    if (!w) return std::nullopt;
    std::optional<std::string> uit;
    if (g_variant_is_of_type(w, G_VARIANT_TYPE_STRING)) uit = g_variant_get_string(w, nullptr);
    g_variant_unref(w);
    return uit;
}

// The returned function keeps the bare `systeembus` pointer, so the connection must live as long
// as the function may be called.
Sessiebeheer::Toets Sessiebeheer::echte_toets(GDBusConnection* systeembus) {
    return [systeembus](pid_t pid, Beheerdersoort soort) {
        std::error_code fout;
        // The kernel's link names the file that really runs, whatever the process calls itself. If
        // it cannot be read, for instance because the process has gone, the answer is no.
        auto programma = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", fout);
        // An unknown program gives an empty optional, which differs from every `soort`. One
        // comparison so covers both a stranger and the wrong kind, such as ksmserver holding
        // org.gnome.SessionManager.
        if (fout || systeem_sessiebeheerder(programma) != soort) return false;
        if (!linuxos::deelt_mountruimte(pid) || linuxos::draagt_vreemde_code(pid)) return false;
        // The system's own manager started by hand on another desktop.
        auto bureaublad = sessie_bureaublad(systeembus);
        if (!bureaublad || !hoort_bij_bureaublad(programma, *bureaublad)) return false;
        // A manager started by the user's service manager has no session to compare and passes on
        // the earlier checks; one that has a session must share ours.
        auto eigen = eigen_sessie(systeembus), zijne = sessie_van(systeembus, pid);
        return !zijne || zijne == eigen;
    };
}

Sessiebeheer::Sessiebeheer(GDBusConnection* sessiebus, GDBusConnection* systeembus, Toets toets,
                           std::function<void()> bij_einde)
    : sessiebus_(sessiebus), systeembus_(systeembus), bij_einde_(std::move(bij_einde)) {
    for (const auto& n : namen) {
        auto uniek = eigenaar(sessiebus_, n.bus);
        if (!uniek || uniek->empty()) continue;
        // Both questions go by the unique name, not n.bus, so they describe the same connection
        // even if the well-known name changes hands in between.
        auto pid = vraag_daemon(sessiebus_, "GetConnectionUnixProcessID", *uniek);
        auto uid = vraag_daemon(sessiebus_, "GetConnectionUnixUser", *uniek);
        // The order matters: `toets` runs only with a known pid of our own user. A refusal moves
        // on to the next name and does not end the search.
        if (!pid || !uid || *uid != ::getuid() || !toets(static_cast<pid_t>(*pid), n.soort)) {
            app::basis::log_info(doel, "{} (pid {}) is niet de sessiebeheerder van deze sessie: zijn woord telt niet",
                                 n.bus, pid ? *pid : 0);
            continue;
        }
        soort_ = n.soort;
        beheerder_ = *uniek;
        break;
    }
    // Its word to its clients, by the unique name the bus daemon vouches for.
    if (soort_ == Beheerdersoort::Gnome)
        beheer_ = g_dbus_connection_signal_subscribe(sessiebus_, beheerder_.c_str(),
                                                     "org.gnome.SessionManager.ClientPrivate", nullptr, nullptr,
                                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, bij_signaal, this, nullptr);
    // logind announces a shutdown or restart; only root's logind may own its
    // name on the system bus.
    if (systeembus_)
        logind_ = g_dbus_connection_signal_subscribe(systeembus_, login1, "org.freedesktop.login1.Manager",
                                                     "PrepareForShutdown", "/org/freedesktop/login1", nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, bij_signaal, this, nullptr);
}

// The subscriptions carry a bare `this`, so they must end with the object; 0 means none was made.
// The buses are borrowed and have to outlive it.
Sessiebeheer::~Sessiebeheer() {
    if (beheer_) g_dbus_connection_signal_unsubscribe(sessiebus_, beheer_);
    if (logind_) g_dbus_connection_signal_unsubscribe(systeembus_, logind_);
}

void Sessiebeheer::bij_signaal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                               const gchar* naam, GVariant* waarden, gpointer data) {
    static_cast<Sessiebeheer*>(data)->hoor(interface, naam, waarden);
}

void Sessiebeheer::hoor(std::string_view interface, std::string_view naam, GVariant* waarden) {
    // Marks the words that also call bij_einde_; logind's announcement only changes the flag.
    bool zeker = false;
    if (interface == "org.freedesktop.login1.Manager") {
        // g_variant_get writes a whole gboolean (an int) for "b", so a bool would be too small
        // here. A payload of another type leaves it FALSE.
        gboolean begint = FALSE;
        if (g_variant_is_of_type(waarden, G_VARIANT_TYPE("(b)"))) g_variant_get(waarden, "(b)", &begint);
        // False: a shutdown that was announced is off again. Asked for at the
        // SIGTERM that follows, so a cancelled one counts for nothing.
        einde_ = begint;
    } else if (naam == "EndSession" || naam == "Stop") {
        // Past the query: the session ends, whatever the clients say.
        einde_ = zeker = true;
    } else if (naam == "CancelEndSession") {
        einde_ = false;
    }
    // QueryEndSession only asks whether the session may end; it can still be cancelled.
    if (zeker && bij_einde_) bij_einde_();
}

bool Sessiebeheer::eindigt() {
    if (einde_) return true;
    if (soort_ == Beheerdersoort::Kde) {
        // Asked by unique name and for at most a second, since the caller's thread waits; no
        // answer counts as not ending.
        GVariant* w = roep(sessiebus_, beheerder_.c_str(), "/KSMServer", "org.kde.KSMServerInterface",
                           "isShuttingDown", nullptr, "(b)", 1000);
        if (!w) return false;
        bool uit = g_variant_get_boolean(w);
        g_variant_unref(w);
        return uit;
    }
    if (soort_ == Beheerdersoort::Xfce) {
        GVariant* w = roep(sessiebus_, beheerder_.c_str(), "/org/xfce/SessionManager", "org.xfce.Session.Manager",
                           "GetState", nullptr, "(u)", 1000);
        if (!w) return false;
        guint32 stand = g_variant_get_uint32(w);
        g_variant_unref(w);
        return stand == 3 || stand == 4;  // shutting down, its second phase
    }
    // With a GNOME manager or none there is nothing to ask: the signals have had their say through
    // einde_.
    return false;
}

}  // namespace zindra::schil
