// Only the session manager the session really runs may end the program. Where
// none runs, any process of the user can take its bus name; the program must
// neither register with it nor take its word that the session ends.
#include "schil/sessiebeheer.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/programma.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <vector>
#include <sys/prctl.h>
#include <thread>

using namespace std::chrono_literals;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;

TEST(Sessiebeheerder, OnlyASystemInstalledManagerCounts) {
    TijdelijkeMap map;
    auto nep = map.pad / "gnome-session-binary";
    fs::copy_file("/bin/true", nep);
    struct Geval {
        fs::path programma;
        bool echt;
    } gevallen[] = {
        {"/usr/bin/python3", false},                 // a script's interpreter: the usual fake
        {nep, false},                                // the right name, in the user's reach
        {"/tmp/gnome-session-binary", false},        // a folder anyone may write to
        {"gnome-session-binary", false},             // no place at all
        {"/usr/libexec/gnome-session-binary-x", false},
    };
    for (const auto& g : gevallen) EXPECT_EQ(zindra::schil::is_systeem_sessiebeheerder(g.programma), g.echt) << g.programma;
}

namespace {

// A session manager of the kind a user can run where none is: it owns the
// name, registers clients and tells them the session ends.
class NepBeheerder {
public:
    NepBeheerder() {
        draad_ = std::thread([this] { draai(); });
        zindra::proef::wacht_tot([this] { return klaar_.load(); }, 10s);
    }
    ~NepBeheerder() {
        if (lus_) g_main_loop_quit(lus_);
        draad_.join();
    }
    bool heeft_naam() const { return naam_.load(); }
    // The programs that registered as clients.
    std::vector<std::string> registranten() const {
        std::lock_guard slot(slot_);
        return registranten_;
    }

    // QueryEndSession, EndSession and Stop, to every client: as a broadcast,
    // and to the client that registered, if any.
    void beeindig_sessie() {
        g_main_context_invoke(context_, [](gpointer p) -> gboolean {
            auto* b = static_cast<NepBeheerder*>(p);
            for (const char* pad : {"/org/gnome/SessionManager/Client1", "/org/gnome/SessionManager/Client2"}) {
                g_dbus_connection_emit_signal(b->bus_, nullptr, pad, "org.gnome.SessionManager.ClientPrivate",
                                              "QueryEndSession", g_variant_new("(u)", 0u), nullptr);
                g_dbus_connection_emit_signal(b->bus_, nullptr, pad, "org.gnome.SessionManager.ClientPrivate",
                                              "EndSession", g_variant_new("(u)", 0u), nullptr);
                g_dbus_connection_emit_signal(b->bus_, nullptr, pad, "org.gnome.SessionManager.ClientPrivate", "Stop",
                                              nullptr, nullptr);
            }
            g_dbus_connection_flush_sync(b->bus_, nullptr, nullptr);
            b->verzonden_ = true;
            return G_SOURCE_REMOVE;
        }, this);
        zindra::proef::wacht_tot([this] { return verzonden_.load(); }, 5s);
    }

private:
    static void bij_methode(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* methode,
                            GVariant*, GDBusMethodInvocation* aanroep, gpointer p) {
        auto* b = static_cast<NepBeheerder*>(p);
        if (std::string_view(methode) == "RegisterClient") {
            // Who registered, by the bus daemon's word (the desktop's own helpers may too).
            GVariant* r = g_dbus_connection_call_sync(
                b->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", g_variant_new("(s)", g_dbus_method_invocation_get_sender(aanroep)),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (r) {
                guint32 pid = 0;
                g_variant_get(r, "(u)", &pid);
                g_variant_unref(r);
                std::error_code fout;
                auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", fout).filename().string();
                std::lock_guard slot(b->slot_);
                b->registranten_.push_back(exe);
            }
            g_dbus_method_invocation_return_value(aanroep, g_variant_new("(o)", "/org/gnome/SessionManager/Client1"));
            return;
        }
        g_dbus_method_invocation_return_value(aanroep, nullptr);
    }

    void draai() {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        lus_ = g_main_loop_new(context_, FALSE);
        bus_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        static const char xml[] =
            "<node><interface name='org.gnome.SessionManager'>"
            "<method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='o' direction='out'/></method>"
            "<method name='UnregisterClient'><arg type='o' direction='in'/></method>"
            "</interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtabel = {bij_methode, nullptr, nullptr, {}};
        if (bus_) {
            g_dbus_connection_register_object(bus_, "/org/gnome/SessionManager", info->interfaces[0], &vtabel, this,
                                              nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.gnome.SessionManager", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            guint32 uitslag = 0;
            if (r) {
                g_variant_get(r, "(u)", &uitslag);
                g_variant_unref(r);
            }
            naam_ = uitslag == 1;  // primary owner
        }
        klaar_ = true;
        g_main_loop_run(lus_);
        g_dbus_node_info_unref(info);
        if (bus_) g_object_unref(bus_);
        g_main_loop_unref(lus_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    std::thread draad_;
    GMainContext* context_ = nullptr;
    GMainLoop* lus_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::atomic<bool> klaar_{false}, naam_{false}, verzonden_{false};
    mutable std::mutex slot_;
    std::vector<std::string> registranten_;
};

}  // namespace

TEST(Sessiebeheerder, AFakeManagerNeitherEndsTheProgramNorMakesAKillOrderly) {
    // The relaunched program comes to us once its watchdog parent ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TijdelijkeMap map;
    NepBeheerder beheerder;
    ASSERT_TRUE(beheerder.heeft_naam());
    auto omgeving = zindra::proef::eigen_omgeving(map.pad);
    auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
    auto data = map.pad / "data" / "nl.zindra.app" / "zindra.json";
    pid_t eerste = zindra::proef::start_programma(omgeving, {"--verborgen"});
    ASSERT_GT(eerste, 0);
    // Up once the first commit has written the data file.
    ASSERT_TRUE(zindra::proef::wacht_tot([&] { return fs::exists(data); }, 20s)) << lees_bestand(log);

    // "The session ends", then a kill: with a real manager an orderly end; here a crash.
    beheerder.beeindig_sessie();
    std::this_thread::sleep_for(500ms);
    ::kill(eerste, SIGTERM);
    EXPECT_TRUE(zindra::proef::wacht_op_einde(eerste, 10s));
    EXPECT_TRUE(zindra::proef::wacht_tot(
        [&] { return lees_bestand(log).find("waakhond: Zindra verdween onverwacht en is teruggebracht (poging 1)") !=
                     std::string::npos; },
        20s))
        << lees_bestand(log);
    auto tekst = lees_bestand(log);
    EXPECT_EQ(tekst.find("de sessie eindigt"), std::string::npos) << tekst;
    EXPECT_NE(tekst.find("SIGTERM buiten het einde van de sessie"), std::string::npos) << tekst;
    for (const auto& r : beheerder.registranten()) EXPECT_FALSE(r.starts_with("zindra")) << r;
    zindra::proef::beeindig_programmas();
}
