/*
 * Reads and sets the desktop's accessibility switch with blocking D-Bus calls, and turns it into a
 * yes or no answer for the permission check. The calls share one helper that finds or makes the
 * session bus connection for the current environment. A missing connection, failed call or
 * unexpected reply yields no value, which the permission check takes as off. That check keeps its
 * last answer and the time of asking in atomics, so another thread can read the answer without
 * touching the bus.
 */
#include "platform/linux/toegankelijkheid.hpp"

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace zindra::platform::linuxos {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;

// In milliseconds, per call. A permission check that may switch the setting on makes up to three
// calls (read, set, read back), so it can block for about 3 s besides the time to connect.
constexpr int call_wachttijd_ms = 1000;

constexpr const char* bus_naam = "org.a11y.Bus";
constexpr const char* bus_pad = "/org/a11y/bus";
constexpr const char* status_iface = "org.a11y.Status";

// The session bus of the environment as it is now: a test desktop, or a
// session that replaced its bus, gets its own connection, not the first one
// the process ever made.
GDBusConnection* sessiebus() {
    // The map owns one reference to each connection. The lock is held while connecting, so two
    // threads cannot both open a connection for the same address.
    static std::mutex slot;
    static std::map<std::string, GDBusConnection*> bussen;
    const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string sleutel = adres ? adres : "";
    std::lock_guard s(slot);
    auto& bus = bussen[sleutel];
    // A closed connection does not reopen itself; it is dropped here so that the block below
    // connects again.
    if (bus && g_dbus_connection_is_closed(bus)) {
        g_object_unref(bus);
        bus = nullptr;
    }
    if (!bus) {
        // A failed connection leaves null in the map, so the next call tries again.
        if (adres && *adres)
            bus = g_dbus_connection_new_for_address_sync(
                adres,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
        else
            bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    return bus;
}

// None means that the question failed, which differs from a switch that answered false.
std::optional<bool> lees_status(const char* eigenschap) {
    auto* bus = sessiebus();
    if (!bus) return std::nullopt;
    GVariant* r = g_dbus_connection_call_sync(bus, bus_naam, bus_pad, "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", status_iface, eigenschap), G_VARIANT_TYPE("(v)"),
                                              G_DBUS_CALL_FLAGS_NONE, call_wachttijd_ms, nullptr, nullptr);
    if (!r) return std::nullopt;
    GVariant* v = nullptr;
    // Unpacking the variant hands over a new reference, so both the inner value and the reply are
    // released below.
    g_variant_get(r, "(v)", &v);
    std::optional<bool> uit;
    if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) uit = g_variant_get_boolean(v);
    if (v) g_variant_unref(v);
    g_variant_unref(r);
    return uit;
}

}  // namespace

bool Toegankelijkheidsschakelaar::bus_aanwezig() {
    auto* bus = sessiebus();
    if (!bus) return false;
    GVariant* r = g_dbus_connection_call_sync(bus, bus_naam, bus_pad, bus_naam, "GetAddress", nullptr,
                                              G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, call_wachttijd_ms, nullptr,
                                              nullptr);
    if (!r) return false;
    g_variant_unref(r);
    return true;
}

std::optional<bool> Toegankelijkheidsschakelaar::lees() { return lees_status("IsEnabled"); }

bool Toegankelijkheidsschakelaar::zet(bool aan) {
    auto* bus = sessiebus();
    if (!bus) return false;
    GVariant* r = g_dbus_connection_call_sync(bus, bus_naam, bus_pad, "org.freedesktop.DBus.Properties", "Set",
                                              g_variant_new("(ssv)", status_iface, "IsEnabled", g_variant_new_boolean(aan)),
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, call_wachttijd_ms, nullptr, nullptr);
    if (r) g_variant_unref(r);
    // Success is judged by reading back, not by the reply. An unreadable switch equals neither
    // true nor false, so it gives false for both.
    return lees() == aan;
}

bool SchakelaarVertrouwen::vertrouwd(Vragen vraag) {
    // The guard asks every round, twice when it redirects: an answer younger
    // than a second stands, so the bus is asked about once a round at most.
    auto nu = Klok::now().time_since_epoch().count();
    // A call that may switch the setting on skips the stored answer. Otherwise an answer of 400 ms
    // ago is returned as it stands, and one of 1 s or older is asked again.
    if (vraag == Vragen::Niet && laatst_.load() >= 0 && nu - gevraagd_op_.load() < std::chrono::nanoseconds(1s).count())
        return laatst_.load() == 1;
    bool aan = Toegankelijkheidsschakelaar::lees().value_or(false);
    gevraagd_op_.store(nu);
    if (!aan && vraag == Vragen::Mag) aan = Toegankelijkheidsschakelaar::zet_aan();
    laatst_.store(aan ? 1 : 0);
    return aan;
}

}  // namespace zindra::platform::linuxos
