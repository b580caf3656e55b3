// The desktop's session manager and logind, as far as they may end the
// program: only the manager this login session really runs, and logind on the
// system bus, may say the session ends. Where no manager runs (openbox, sway,
// or a desktop of another maker) its bus name is free for any process of the
// user to take, also one that runs the system's own manager binary by hand or
// with a library of its own injected; such a process is no session manager.
#pragma once
#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zindra::schil {

// The managers whose word is taken, by the interface they speak.
enum class Beheerdersoort {
    Gnome,  // org.gnome.SessionManager: gnome-session, cinnamon-session, mate-session
    Kde,    // org.kde.ksmserver: ksmserver
    Xfce,   // org.xfce.SessionManager: xfce4-session
};

// Which manager a program file is, when it is one the system installed: one of
// the known managers' executables, owned by root and out of the user's reach
// (neither the file nor any folder above it writable by anyone but root).
std::optional<Beheerdersoort> systeem_sessiebeheerder(const std::filesystem::path& programma);
inline bool is_systeem_sessiebeheerder(const std::filesystem::path& programma) {
    return systeem_sessiebeheerder(programma).has_value();
}

// Whether that manager belongs to the desktop logind records for the login
// session (its "Desktop", set by the display manager at login and out of the
// user's hands): gnome-session to GNOME, ksmserver to Plasma, and so on.
bool hoort_bij_bureaublad(const std::filesystem::path& programma, std::string_view bureaublad);

// The system bus at its fixed place: DBUS_SYSTEM_BUS_ADDRESS is the user's to
// set, and a bus of the user's can carry any "logind". None without a system bus.
GDBusConnection* open_systeembus();

// The desktop logind records for this process's login session (or, for a
// process outside any session's scope, the user's graphical session).
std::optional<std::string> sessie_bureaublad(GDBusConnection* systeembus);

// Whether the session ends, from those who may say so: the session manager
// that owned its name when this was made, if it passes `toets`, and logind.
// Lives on the thread of the main context it was made on.
class Sessiebeheer {
public:
    // May the process `pid` (of this user, by the bus daemon's word) that owns
    // a manager's name speak for the session?
    using Toets = std::function<bool(pid_t pid, Beheerdersoort soort)>;
    // The real one: a system-installed manager of that kind, in this process's
    // mount namespace, without foreign code, belonging to the session's desktop.
    static Toets echte_toets(GDBusConnection* systeembus);

    // `bij_einde` is called, on this thread, when a word arrives that ends the
    // session for certain (a GNOME manager's EndSession or Stop, after which
    // GTK may end the application by itself). Either bus may be null.
    Sessiebeheer(GDBusConnection* sessiebus, GDBusConnection* systeembus, Toets toets, std::function<void()> bij_einde);
    ~Sessiebeheer();
    Sessiebeheer(const Sessiebeheer&) = delete;
    Sessiebeheer& operator=(const Sessiebeheer&) = delete;

    // The manager whose word is taken, if any; GTK registers with a GNOME one.
    std::optional<Beheerdersoort> soort() const { return soort_; }
    // Whether the session ends now: an ending word was heard and not taken
    // back since (a logout asked and cancelled is no end), or the manager,
    // asked now, says it is logging out (Plasma, Xfce).
    bool eindigt();

private:
    static void bij_signaal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                            gpointer);
    void hoor(std::string_view interface, std::string_view naam, GVariant* waarden);

    GDBusConnection* sessiebus_ = nullptr;
    GDBusConnection* systeembus_ = nullptr;
    std::optional<Beheerdersoort> soort_;
    std::string beheerder_;  // its unique name, which the bus daemon vouches for
    guint beheer_ = 0, logind_ = 0;
    bool einde_ = false;
    std::function<void()> bij_einde_;
};

}  // namespace zindra::schil
