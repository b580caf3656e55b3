#include "platform/linux/dienst/gnome/gnome_vensters.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <thread>

namespace zindra::platform::linuxos::dienst {

namespace {

// A call into the shell answers within this: the shell draws the whole
// desktop, so a slower answer means it is busy and the guard tries again.
constexpr int shell_termijn_ms = 2000;

struct VariantWeg {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantWeg>;

Variant roep(GDBusConnection* bus, const char* methode, GVariant* args, const char* antwoord) {
    return Variant(g_dbus_connection_call_sync(bus, gnome::busnaam, gnome::objectpad, gnome::koppelvlak, methode, args,
                                               G_VARIANT_TYPE(antwoord), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                               shell_termijn_ms, nullptr, nullptr));
}

// A pid the extension accepts: its bus type is unsigned, and 0 is no process.
bool geldig(std::int32_t pid) { return pid > 0; }

// The pid of a signal's (pid, desktop id); 0 for one past the signed range,
// none for a signal of another shape.
std::optional<std::int32_t> pid_van_signaal(GVariant* p) {
    if (!g_variant_is_of_type(p, G_VARIANT_TYPE("(us)"))) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(p, "(u&s)", &pid, nullptr);
    return pid <= 0x7fffffff ? static_cast<std::int32_t>(pid) : 0;
}

}  // namespace

std::optional<std::string> gnome_beperking(gnome::Stand stand, bool geinstalleerd) {
    using gnome::Stand;
    if (stand == Stand::Actief) return std::nullopt;
    if (!geinstalleerd) return std::string(beperking_gnome_niet_geinstalleerd);
    switch (stand) {
        case Stand::Actief: break;
        case Stand::NietGeladen: return std::string(beperking_gnome_log_opnieuw_in);
        case Stand::UitbreidingenUit: return std::string(beperking_gnome_uitbreidingen_uit);
        case Stand::Uitgezet: return std::string(beperking_gnome_uitgezet);
        case Stand::Fout: return std::string(beperking_gnome_fout);
        case Stand::Verouderd: return std::string(beperking_gnome_verouderd);
    }
    return std::string(beperking_gnome_fout);
}

GnomeVensters::GnomeVensters(GDBusConnection* bus, bool geinstalleerd) : bus_(bus), geinstalleerd_(geinstalleerd) {
    // The first answer is there before the service says hello.
    herzie();
    context_ = g_main_context_new();
    lus_ = g_main_loop_new(context_, FALSE);
    kijker_ = Draad("zindra-gnome", [this](std::stop_token) { kijk(); });
}

GnomeVensters::~GnomeVensters() {
    // Quit from inside the loop: a quit before it runs would be lost.
    g_main_context_invoke(
        context_,
        [](gpointer lus) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(lus));
            return G_SOURCE_REMOVE;
        },
        lus_);
    kijker_.wacht();
    g_main_loop_unref(lus_);
    g_main_context_unref(context_);
    g_object_unref(bus_);
}

void GnomeVensters::kijk() {
    g_main_context_push_thread_default(context_);
    // The signals are delivered to this thread's context: subscribed here.
    auto voorgrond = g_dbus_connection_signal_subscribe(
        bus_, gnome::busnaam, gnome::koppelvlak, "FrontChanged", gnome::objectpad, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer ik) {
            auto pid = pid_van_signaal(p);
            if (!pid) return;
            auto* zelf = static_cast<GnomeVensters*>(ik);
            zelf->voorste_.store(*pid);
            zelf->sein_.meld();
        },
        this, nullptr);
    auto verschenen = g_dbus_connection_signal_subscribe(
        bus_, gnome::busnaam, gnome::koppelvlak, "WindowShown", gnome::objectpad, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p, gpointer ik) {
            auto pid = pid_van_signaal(p);
            if (!pid || !geldig(*pid)) return;
            auto* zelf = static_cast<GnomeVensters*>(ik);
            {
                std::lock_guard s(zelf->slot_);
                auto& lijst = zelf->verschenen_;
                // Bounded: a guard that stopped asking does not let it grow.
                if (std::ranges::find(lijst, *pid) == lijst.end() && lijst.size() < 64) lijst.push_back(*pid);
            }
            zelf->sein_.meld();
        },
        this, nullptr);
    auto herzien = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      gpointer ik) { static_cast<GnomeVensters*>(ik)->herzie(); };
    // The user switching extensions (or ours) on and off.
    auto uitbreiding = g_dbus_connection_signal_subscribe(bus_, "org.gnome.Shell", "org.gnome.Shell.Extensions",
                                                          "ExtensionStateChanged", "/org/gnome/Shell", nullptr,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, herzien, this, nullptr);
    auto eigenschap = g_dbus_connection_signal_subscribe(
        bus_, "org.gnome.Shell", "org.freedesktop.DBus.Properties", "PropertiesChanged", "/org/gnome/Shell",
        "org.gnome.Shell.Extensions", G_DBUS_SIGNAL_FLAGS_NONE, herzien, this, nullptr);
    auto naam = g_bus_watch_name_on_connection(
        bus_, gnome::busnaam, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer ik) { static_cast<GnomeVensters*>(ik)->herzie(); },
        [](GDBusConnection*, const gchar*, gpointer ik) { static_cast<GnomeVensters*>(ik)->herzie(); }, this, nullptr);

    g_main_loop_run(lus_);

    g_bus_unwatch_name(naam);
    g_dbus_connection_signal_unsubscribe(bus_, eigenschap);
    g_dbus_connection_signal_unsubscribe(bus_, uitbreiding);
    g_dbus_connection_signal_unsubscribe(bus_, verschenen);
    g_dbus_connection_signal_unsubscribe(bus_, voorgrond);
    // Callbacks already queued for this context run no more once it is popped.
    g_main_context_pop_thread_default(context_);
}

void GnomeVensters::herzie() {
    auto stand = gnome::lees_stand(bus_);
    {
        std::lock_guard s(slot_);
        beperking_ = gnome_beperking(stand, geinstalleerd_);
    }
    actief_.store(stand == gnome::Stand::Actief);
    if (stand == gnome::Stand::Actief)
        lees_voorgrond();
    else
        voorste_.store(0);
}

void GnomeVensters::lees_voorgrond() {
    if (auto a = roep(bus_, "Front", nullptr, "(us)")) {
        guint32 pid = 0;
        g_variant_get(a.get(), "(u&s)", &pid, nullptr);
        voorste_.store(pid <= 0x7fffffff ? static_cast<std::int32_t>(pid) : 0);
    }
}

std::optional<std::int32_t> GnomeVensters::voorste_pid() {
    if (!actief_.load()) return std::nullopt;
    auto pid = voorste_.load();
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

bool GnomeVensters::roep_pid(const char* methode, GVariant* args) {
    g_variant_ref_sink(args);
    Variant eigen(args);
    if (!actief_.load()) return false;
    auto a = roep(bus_, methode, args, "(b)");
    gboolean gelukt = FALSE;
    if (a) g_variant_get(a.get(), "(b)", &gelukt);
    return gelukt;
}

Afloop GnomeVensters::verberg(std::int32_t pid) {
    return geldig(pid) && roep_pid("HidePid", g_variant_new("(u)", static_cast<guint32>(pid)));
}

Afloop GnomeVensters::haal_terug(std::int32_t pid) {
    return geldig(pid) && roep_pid("ShowPid", g_variant_new("(u)", static_cast<guint32>(pid)));
}

Afloop GnomeVensters::verhef_eigen(std::int32_t eigen_pid) {
    return geldig(eigen_pid) && roep_pid("RaisePid", g_variant_new("(ub)", static_cast<guint32>(eigen_pid), TRUE));
}

std::optional<std::vector<GnomeVensters::Venster>> GnomeVensters::vensters() {
    if (!actief_.load()) return std::nullopt;
    auto a = roep(bus_, "Windows", nullptr, "(a(usb))");
    if (!a) return std::nullopt;
    std::vector<Venster> uit;
    GVariantIter* it = nullptr;
    g_variant_get(a.get(), "(a(usb))", &it);
    guint32 pid = 0;
    const gchar* klasse = nullptr;
    gboolean klein = FALSE;
    while (g_variant_iter_loop(it, "(u&sb)", &pid, &klasse, &klein))
        if (pid > 0 && pid <= 0x7fffffff) uit.push_back({static_cast<std::int32_t>(pid), klasse});
    g_variant_iter_free(it);
    return uit;
}

std::optional<std::vector<std::int32_t>> GnomeVensters::pids_met_venster() {
    auto v = vensters();
    if (!v) return std::nullopt;
    return pids_van(*v);
}

std::optional<std::string> GnomeVensters::vensterklasse(std::int32_t pid) {
    auto v = vensters();
    if (!v) return std::nullopt;
    return klasse_van(*v, pid);
}

std::vector<std::int32_t> GnomeVensters::verschenen() {
    std::lock_guard s(slot_);
    return std::exchange(verschenen_, {});
}

std::optional<std::string> GnomeVensters::beperking() {
    std::lock_guard s(slot_);
    return beperking_;
}

std::unique_ptr<Venstersysteem> kies_gnome() {
    // A connection of its own, so nothing else in the process shares its
    // subscriptions; never an autolaunched bus (that would be no GNOME).
    gchar* adres = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!adres) return nullptr;
    GDBusConnection* bus = nullptr;
    if (!g_str_has_prefix(adres, "autolaunch:"))
        bus = g_dbus_connection_new_for_address_sync(
            adres,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    g_free(adres);
    if (!bus) return nullptr;
    Variant eigenaar(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner",
                                                 g_variant_new("(s)", "org.gnome.Shell"), G_VARIANT_TYPE("(b)"),
                                                 G_DBUS_CALL_FLAGS_NONE, shell_termijn_ms, nullptr, nullptr));
    gboolean shell = FALSE;
    if (eigenaar) g_variant_get(eigenaar.get(), "(b)", &shell);
    if (!shell) {
        g_object_unref(bus);
        return nullptr;
    }
    // The form of the extension this shell loads, by its version. A shell
    // that owns its name but is still starting answers it a moment later.
    std::string versie;
    for (auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(3);;) {
        Variant v(g_dbus_connection_call_sync(
            bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.gnome.Shell.Extensions", "ShellVersion"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, shell_termijn_ms, nullptr, nullptr));
        if (v) {
            GVariant* w = nullptr;
            g_variant_get(v.get(), "(v)", &w);
            Variant waarde(w);
            if (g_variant_is_of_type(w, G_VARIANT_TYPE_STRING)) versie = g_variant_get_string(w, nullptr);
        }
        if (!versie.empty() || std::chrono::steady_clock::now() >= einde) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (versie.empty()) return std::make_unique<GnomeVensters>(bus, false);
    // Every start: a copy that is in place and equal is left alone, and so is
    // the user's choice to switch a loaded extension off; a new copy, or one
    // this shell never loaded, is switched on.
    auto kopie = gnome::kopieer(gnome::meegeleverd(gnome::vorm_voor(versie)), gnome::gebruikersmap());
    bool aan = true;
    if (kopie.soort == gnome::Installatie::Geinstalleerd || gnome::lees_stand(bus) == gnome::Stand::NietGeladen)
        aan = gnome::zet_aan_in_instellingen();
    bool geinstalleerd = kopie.soort != gnome::Installatie::Mislukt && aan;
    return std::make_unique<GnomeVensters>(bus, geinstalleerd);
}

}  // namespace zindra::platform::linuxos::dienst
