// Only the session manager the session really runs may end the program. Where
// none runs, any process of the user can take its bus name; the program must
// neither register with it nor take its word that the session ends.
#include "schil/sessiebeheer.hpp"
#include "platform/linux/systeemcode.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/programma.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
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

// A service on the session bus of the kind a user can run where no session
// manager is: it owns a manager's name, answers its methods (RegisterClient
// with a client path; others with what `antwoorden` gives) and sends signals.
class NepDienst {
public:
    // `xml` describes the object at `pad`; `antwoorden` maps a method's name to
    // the text of its reply (a GVariant tuple, "(true)"), none for an empty one.
    NepDienst(std::string busnaam, std::string pad, std::string xml, std::map<std::string, std::string> antwoorden = {},
              const char* adres = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        : busnaam_(std::move(busnaam)), pad_(std::move(pad)), xml_(std::move(xml)), antwoorden_(std::move(antwoorden)),
          adres_(adres ? adres : "") {
        draad_ = std::thread([this] { draai(); });
        zindra::proef::wacht_tot([this] { return klaar_.load(); }, 10s);
    }
    ~NepDienst() {
        if (lus_) g_main_loop_quit(lus_);
        draad_.join();
    }
    bool heeft_naam() const { return naam_.load(); }
    // Its connection's unique name (valid once it has its name).
    const std::string& uniek() const { return uniek_; }
    // The programs that registered as clients.
    std::vector<std::string> registranten() const {
        std::lock_guard slot(slot_);
        return registranten_;
    }

    // Sends the signal from its connection (broadcast) and waits until it left.
    void zend(std::string pad, std::string interface, std::string naam, std::string args = "") {
        struct Zending {
            NepDienst* d;
            std::string pad, interface, naam, args;
            std::atomic<bool> weg{false};
        } zending{this, std::move(pad), std::move(interface), std::move(naam), std::move(args)};
        g_main_context_invoke(context_, [](gpointer p) -> gboolean {
            auto* z = static_cast<Zending*>(p);
            GVariant* w = z->args.empty() ? nullptr : g_variant_parse(nullptr, z->args.c_str(), nullptr, nullptr, nullptr);
            g_dbus_connection_emit_signal(z->d->bus_, nullptr, z->pad.c_str(), z->interface.c_str(), z->naam.c_str(), w,
                                          nullptr);
            if (w) g_variant_unref(w);  // parsed, not floating: the connection took its own reference
            g_dbus_connection_flush_sync(z->d->bus_, nullptr, nullptr);
            z->weg = true;
            return G_SOURCE_REMOVE;
        }, &zending);
        ASSERT_TRUE(zindra::proef::wacht_tot([&] { return zending.weg.load(); }, 5s));
    }

private:
    static void bij_methode(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* methode,
                            GVariant*, GDBusMethodInvocation* aanroep, gpointer p) {
        auto* d = static_cast<NepDienst*>(p);
        if (std::string_view(methode) == "RegisterClient") {
            // Who registered, by the bus daemon's word (the desktop's own helpers may too).
            GVariant* r = g_dbus_connection_call_sync(
                d->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", g_variant_new("(s)", g_dbus_method_invocation_get_sender(aanroep)),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (r) {
                guint32 pid = 0;
                g_variant_get(r, "(u)", &pid);
                g_variant_unref(r);
                std::error_code fout;
                auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", fout).filename().string();
                std::lock_guard slot(d->slot_);
                d->registranten_.push_back(exe);
            }
            g_dbus_method_invocation_return_value(aanroep, g_variant_new("(o)", "/org/gnome/SessionManager/Client1"));
            return;
        }
        auto a = d->antwoorden_.find(methode);
        GVariant* w = a == d->antwoorden_.end()
                          ? nullptr
                          : g_variant_parse(nullptr, a->second.c_str(), nullptr, nullptr, nullptr);
        g_dbus_method_invocation_return_value(aanroep, w);
        if (w) g_variant_unref(w);
    }

    void draai() {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        lus_ = g_main_loop_new(context_, FALSE);
        bus_ = g_dbus_connection_new_for_address_sync(
            adres_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
        static const GDBusInterfaceVTable vtabel = {bij_methode, nullptr, nullptr, {}};
        if (bus_ && info) {
            g_dbus_connection_register_object(bus_, pad_.c_str(), info->interfaces[0], &vtabel, this, nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", busnaam_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            guint32 uitslag = 0;
            if (r) {
                g_variant_get(r, "(u)", &uitslag);
                g_variant_unref(r);
            }
            uniek_ = g_dbus_connection_get_unique_name(bus_);
            naam_ = uitslag == 1;  // primary owner
        }
        klaar_ = true;
        g_main_loop_run(lus_);
        if (info) g_dbus_node_info_unref(info);
        if (bus_) g_object_unref(bus_);
        g_main_loop_unref(lus_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    std::string busnaam_, pad_, xml_;
    std::map<std::string, std::string> antwoorden_;
    std::string adres_;
    std::string uniek_;
    std::thread draad_;
    GMainContext* context_ = nullptr;
    GMainLoop* lus_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::atomic<bool> klaar_{false}, naam_{false};
    mutable std::mutex slot_;
    std::vector<std::string> registranten_;
};

// The three managers' interfaces as far as the program uses them.
const char* const gnome_xml =
    "<node><interface name='org.gnome.SessionManager'>"
    "<method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<method name='UnregisterClient'><arg type='o' direction='in'/></method>"
    "</interface></node>";
const char* const kde_xml =
    "<node><interface name='org.kde.KSMServerInterface'>"
    "<method name='isShuttingDown'><arg type='b' direction='out'/></method>"
    "</interface></node>";
const char* const xfce_xml =
    "<node><interface name='org.xfce.Session.Manager'>"
    "<method name='GetState'><arg type='u' direction='out'/></method>"
    "</interface></node>";
const char* const login1_xml =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
    "</interface></node>";

std::unique_ptr<NepDienst> nep_gnome() {
    return std::make_unique<NepDienst>("org.gnome.SessionManager", "/org/gnome/SessionManager", gnome_xml);
}
std::unique_ptr<NepDienst> nep_kde(bool stopt) {
    return std::make_unique<NepDienst>("org.kde.ksmserver", "/KSMServer", kde_xml,
                                       std::map<std::string, std::string>{{"isShuttingDown", stopt ? "(true,)" : "(false,)"}});
}
std::unique_ptr<NepDienst> nep_xfce(guint32 stand) {
    return std::make_unique<NepDienst>(
        "org.xfce.SessionManager", "/org/xfce/SessionManager", xfce_xml,
        std::map<std::string, std::string>{{"GetState", "(uint32 " + std::to_string(stand) + ",)"}});
}

// GNOME's words to a client that registered, the way gnome-session sends them.
void zeg_gnome(NepDienst& d, std::initializer_list<const char*> woorden) {
    for (const char* w : woorden) {
        std::string_view v(w);
        std::string args = v == "QueryEndSession" || v == "EndSession" ? "(uint32 0,)" : "";
        d.zend("/org/gnome/SessionManager/Client1", "org.gnome.SessionManager.ClientPrivate", w, args);
    }
}

// The shell's main context, iterated while waiting: the manager's signals
// reach the program there.
struct EigenContext {
    GMainContext* context = g_main_context_new();
    EigenContext() { g_main_context_push_thread_default(context); }
    ~EigenContext() {
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    // Runs what `dienst` sent before now: a round trip to it first (its
    // messages reach us in the order it sent them, the signals queued here
    // before the answer returns), then everything queued.
    // The bus daemon has everything this connection sent before (the
    // subscriptions' match rules among it) once it answers.
    static void gezien_door_daemon(GDBusConnection* bus) {
        GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) g_variant_unref(r);
    }
    void verwerk(GDBusConnection* bus, const NepDienst& dienst) {
        GVariant* r = g_dbus_connection_call_sync(bus, dienst.uniek().c_str(), "/", "org.freedesktop.DBus.Peer", "Ping",
                                                  nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) g_variant_unref(r);
        while (g_main_context_iteration(context, FALSE)) {
        }
    }
};

GDBusConnection* eigen_sessiebus() {
    return g_dbus_connection_new_for_address_sync(
        std::getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

using zindra::schil::Beheerdersoort;
using zindra::schil::Sessiebeheer;

Sessiebeheer::Toets vertrouw(bool ja) {
    return [ja](pid_t, Beheerdersoort) { return ja; };
}

}  // namespace

// A GNOME logout that is asked and then cancelled is no end of the session;
// once past the question (EndSession, Stop) it is, and the program hears it at once.
TEST(Sessiebeheerder, AGnomeLogoutCountsOnlyPastItsQuestion) {
    struct Geval {
        std::initializer_list<const char*> woorden;
        bool eindigt;
    } gevallen[] = {
        {{"QueryEndSession"}, false},
        {{"QueryEndSession", "CancelEndSession"}, false},
        {{"QueryEndSession", "EndSession"}, true},
        {{"Stop"}, true},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(*g.woorden.begin() + std::string(" … ") + *(g.woorden.end() - 1));
        EigenContext ctx;
        auto beheerder = nep_gnome();
        ASSERT_TRUE(beheerder->heeft_naam());
        GDBusConnection* bus = eigen_sessiebus();
        ASSERT_TRUE(bus);
        int gehoord = 0;
        {
            Sessiebeheer sb(bus, nullptr, vertrouw(true), [&] { ++gehoord; });
            EXPECT_EQ(sb.soort(), Beheerdersoort::Gnome);
            EigenContext::gezien_door_daemon(bus);
            zeg_gnome(*beheerder, g.woorden);
            ctx.verwerk(bus, *beheerder);
            EXPECT_EQ(sb.eindigt(), g.eindigt);
            EXPECT_EQ(gehoord > 0, g.eindigt);
        }
        g_object_unref(bus);
    }
}

// logind's announcement counts until it is taken back. (The bus here stands in
// for the system bus, where only logind may own its name.)
TEST(Sessiebeheerder, ALogindShutdownCountsUntilItIsCalledOff) {
    EigenContext ctx;
    auto logind = std::make_unique<NepDienst>("org.freedesktop.login1", "/org/freedesktop/login1", login1_xml);
    ASSERT_TRUE(logind->heeft_naam());
    GDBusConnection* bus = eigen_sessiebus();
    ASSERT_TRUE(bus);
    {
        Sessiebeheer sb(nullptr, bus, vertrouw(false), nullptr);
        EigenContext::gezien_door_daemon(bus);
        for (bool begint : {true, false, true}) {
            SCOPED_TRACE(begint);
            logind->zend("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown",
                         begint ? "(true,)" : "(false,)");
            ctx.verwerk(bus, *logind);
            EXPECT_EQ(sb.eindigt(), begint);
        }
    }
    g_object_unref(bus);
}

// Plasma and Xfce say nothing to their clients over the bus: their manager is
// asked when the SIGTERM comes. Only a manager that passes the check is asked.
TEST(Sessiebeheerder, PlasmaAndXfceAreAskedWhetherTheyLogOut) {
    struct Geval {
        const char* naam;
        std::function<std::unique_ptr<NepDienst>()> maak;
        Beheerdersoort soort;
        bool vertrouwd;
        bool eindigt;
    } gevallen[] = {
        {"ksmserver logging out", [] { return nep_kde(true); }, Beheerdersoort::Kde, true, true},
        {"ksmserver at work", [] { return nep_kde(false); }, Beheerdersoort::Kde, true, false},
        {"xfce4-session shutting down", [] { return nep_xfce(3); }, Beheerdersoort::Xfce, true, true},
        {"xfce4-session in its second phase", [] { return nep_xfce(4); }, Beheerdersoort::Xfce, true, true},
        {"xfce4-session idle", [] { return nep_xfce(1); }, Beheerdersoort::Xfce, true, false},
        {"ksmserver that fails the check", [] { return nep_kde(true); }, Beheerdersoort::Kde, false, false},
        {"xfce4-session that fails the check", [] { return nep_xfce(3); }, Beheerdersoort::Xfce, false, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EigenContext ctx;
        auto beheerder = g.maak();
        ASSERT_TRUE(beheerder->heeft_naam());
        GDBusConnection* bus = eigen_sessiebus();
        ASSERT_TRUE(bus);
        {
            Sessiebeheer sb(bus, nullptr, vertrouw(g.vertrouwd), nullptr);
            EXPECT_EQ(sb.soort(), g.vertrouwd ? std::optional(g.soort) : std::nullopt);
            EXPECT_EQ(sb.eindigt(), g.eindigt);
        }
        g_object_unref(bus);
    }
}

// The manager's check, on what a user can run: the system's own manager on
// another desktop than its own, and any process with code of the user's in it.
TEST(Sessiebeheerder, AManagerBelongsToItsOwnDesktop) {
    struct Geval {
        const char* programma;
        const char* bureaublad;
        bool hoort;
    } gevallen[] = {
        {"/usr/libexec/gnome-session-binary", "GNOME", true},
        {"/usr/libexec/gnome-session-binary", "gnome-xorg", true},
        {"/usr/libexec/gnome-session-binary", "ubuntu", true},
        {"/usr/libexec/gnome-session-binary", "openbox", false},
        {"/usr/libexec/gnome-session-binary", "KDE", false},
        {"/usr/libexec/gnome-session-binary", "sway", false},
        {"/usr/libexec/gnome-session-binary", "", false},
        {"/usr/bin/cinnamon-session", "X-Cinnamon", true},
        {"/usr/bin/mate-session", "MATE", true},
        {"/usr/bin/mate-session", "GNOME", false},
        {"/usr/bin/ksmserver", "KDE", true},
        {"/usr/bin/ksmserver", "plasmawayland", true},
        {"/usr/bin/ksmserver", "GNOME", false},
        {"/usr/bin/xfce4-session", "XFCE", true},
        {"/usr/bin/xfce4-session", "LXDE", false},
        {"/usr/bin/python3", "GNOME", false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(zindra::schil::hoort_bij_bureaublad(g.programma, g.bureaublad), g.hoort)
            << g.programma << " op " << g.bureaublad;
}

namespace {

// A library this process has loaded from the system (zlib, which the tests link).
std::optional<fs::path> systeembibliotheek() {
    std::istringstream kaart(lees_bestand("/proc/self/maps"));
    for (std::string regel; std::getline(kaart, regel);) {
        auto p = regel.find('/');
        if (p != std::string::npos && regel.find("libz.so") != std::string::npos) return regel.substr(p);
    }
    return std::nullopt;
}

}  // namespace

TEST(Sessiebeheerder, CodeFromTheUsersReachIsSeenInAProcess) {
    auto bieb = systeembibliotheek();
    ASSERT_TRUE(bieb) << "zlib is not loaded";
    TijdelijkeMap map;
    // A folder a user can write to, also where the tests' temporary folder is root's alone.
    fs::permissions(map.pad, fs::perms::all);
    auto kopie_bieb = map.pad / "libz.so.1";
    auto kopie_slaap = map.pad / "sleep";
    fs::copy_file(*bieb, kopie_bieb);
    fs::copy_file("/usr/bin/sleep", kopie_slaap);
    struct Geval {
        const char* naam;
        fs::path programma;
        std::optional<std::string> voorlaad;
        bool vreemd;
    } gevallen[] = {
        {"the system's program alone", "/usr/bin/sleep", std::nullopt, false},
        {"a library of the user's injected", "/usr/bin/sleep", kopie_bieb.string(), true},
        {"a system library injected (the variable tells)", "/usr/bin/sleep", bieb->string(), true},
        {"a copy of the program in the user's reach", kopie_slaap, std::nullopt, true},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        std::vector<std::string> omgeving = {"PATH=/usr/bin:/bin"};
        if (g.voorlaad) omgeving.push_back("LD_PRELOAD=" + *g.voorlaad);
        pid_t pid = zindra::proef::start_met(g.programma, omgeving, {"30"});
        ASSERT_GT(pid, 0);
        // Loaded once libc is mapped: the loader maps what is injected before it.
        EXPECT_TRUE(zindra::proef::wacht_tot(
            [&] { return lees_bestand("/proc/" + std::to_string(pid) + "/maps").find("libc.so") != std::string::npos; },
            10s));
        EXPECT_EQ(zindra::platform::linuxos::draagt_vreemde_code(pid), g.vreemd);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(zindra::platform::linuxos::draagt_vreemde_code(-1)) << "a process that cannot be read";
}

namespace {

// What a user can run where the desktop has no such manager, or put on a bus
// of the user's: each says the session ends, in its own way.
struct Nep {
    const char* naam;
    std::function<std::unique_ptr<NepDienst>()> maak;
    std::function<void(NepDienst&)> zeg;
    bool systeembus_van_gebruiker = false;  // DBUS_SYSTEM_BUS_ADDRESS names the session bus
};

void PrintTo(const Nep& n, std::ostream* os) { *os << n.naam; }

class NepSessiebeheer : public ::testing::TestWithParam<Nep> {};

const Nep neppers[] = {
    {"GnomeSession", nep_gnome, [](NepDienst& d) { zeg_gnome(d, {"QueryEndSession", "EndSession", "Stop"}); }},
    {"Ksmserver", [] { return nep_kde(true); }, [](NepDienst&) {}},
    {"Xfce4Session", [] { return nep_xfce(3); }, [](NepDienst&) {}},
    {"Login1OnTheUsersBus",
     [] { return std::make_unique<NepDienst>("org.freedesktop.login1", "/org/freedesktop/login1", login1_xml); },
     [](NepDienst& d) {
         d.zend("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", "(true,)");
     },
     true},
};

}  // namespace

TEST_P(NepSessiebeheer, NeitherEndsTheProgramNorMakesAKillOrderly) {
    const Nep& n = GetParam();
    // The relaunched program comes to us once its watchdog parent ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TijdelijkeMap map;
    auto beheerder = n.maak();
    ASSERT_TRUE(beheerder->heeft_naam());
    auto omgeving = zindra::proef::eigen_omgeving(map.pad);
    if (n.systeembus_van_gebruiker) {
        std::erase_if(omgeving, [](const std::string& v) { return v.starts_with("DBUS_SYSTEM_BUS_ADDRESS="); });
        omgeving.push_back(std::string("DBUS_SYSTEM_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    }
    auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
    auto data = map.pad / "data" / "nl.zindra.app" / "zindra.json";
    pid_t eerste = zindra::proef::start_programma(omgeving, {"--verborgen"});
    ASSERT_GT(eerste, 0);
    // Up once the first commit has written the data file.
    ASSERT_TRUE(zindra::proef::wacht_tot([&] { return fs::exists(data); }, 20s)) << lees_bestand(log);

    // "The session ends", then a kill: with a real manager an orderly end; here a crash.
    n.zeg(*beheerder);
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
    for (const auto& r : beheerder->registranten()) EXPECT_FALSE(r.starts_with("zindra")) << r;
    zindra::proef::beeindig_programmas();
}

INSTANTIATE_TEST_SUITE_P(Sessiebeheerder, NepSessiebeheer, ::testing::ValuesIn(neppers),
                         [](const auto& p) { return std::string(p.param.naam); });
