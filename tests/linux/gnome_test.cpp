// The GNOME Shell back end on a real GNOME Shell: headless, under a private
// session bus (and a private stand-in for the system bus), with a fresh HOME.
// Each test runs this test program again in a private mount and network
// namespace with its own /tmp, so the shell's Xwayland can never take or touch
// another display (X sockets, lock files and abstract sockets are all private
// there). GNOME Shell is slow to start: one set-up serves the whole table.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/bureaublad/bureau.hpp"
#include "app/slot/wachter.hpp"
#include "bureaublad.hpp"
#include "platform/linux/bureau.hpp"
#include "platform/linux/gnome/gnome_uitbreiding.hpp"
#include "platform/linux/gnome/gnome_vensters.hpp"
#include "tests/app/app_opstelling.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
using proef::Kindproces;
using proef::Omgevingswaarde;
using proef::wacht_tot;
namespace lb = platform::linux_bureau;
namespace fs = std::filesystem;

constexpr const char* afgezonderd = "ZINDRA_GNOME_AFGEZONDERD";

// ---- the private namespace

// Runs this test program again for the running test only, in a private mount
// and network namespace with a fresh /tmp; its exit status (0: passed).
int draai_afgezonderd() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> a{"linux_tests", std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
                               "--gtest_also_run_disabled_tests"};
    std::vector<std::string> o{std::string(afgezonderd) + "=1"};
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with(std::string(afgezonderd) + "=")) o.emplace_back(*e);
    // Made before the fork: the child only makes system calls.
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : o) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::cout.flush();

    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) ::_exit(90);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(91);
        if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) ::_exit(92);
        ::mkdir("/tmp/.X11-unix", 01777);
        ::chmod("/tmp/.X11-unix", 01777);
        // The loopback interface of the new network namespace starts down.
        int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strncpy(lo.ifr_name, "lo", IFNAMSIZ - 1);
        if (s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0) {
            lo.ifr_flags |= IFF_UP;
            ::ioctl(s, SIOCSIFFLAGS, &lo);
        }
        ::close_range(3, ~0U, 0);
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(93);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the exit statuses of the namespace's own failures mean.
constexpr const char* buiten_afzondering =
    "90-92: no private namespace (unshare and mount need CAP_SYS_ADMIN: run as root), 93: exec failed";

// ---- the GNOME session

struct VariantWeg {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantWeg>;

struct Venster {
    std::int32_t pid;
    std::string klasse;
    bool klein;
};

fs::path meegeleverde_uitbreiding() {
    return fs::path(ZINDRA_BUREAUDIENST).parent_path() / "gnome-uitbreiding" / "klassiek" / lb::gnome::uuid;
}

// A private headless GNOME Shell session. Lives only in the private namespace.
class GnomeSessie {
public:
    GnomeSessie() {
        run_ = map_.pad / "run";
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
        auto thuis = map_.pad / "thuis";
        fs::create_directories(thuis / ".config");
        zet("HOME", thuis.string());
        zet("XDG_RUNTIME_DIR", run_.string());
        zet("XDG_CONFIG_HOME", (thuis / ".config").string());
        zet("XDG_DATA_HOME", (thuis / ".local/share").string());
        zet("XDG_CACHE_HOME", (thuis / ".cache").string());
        zet("XDG_SESSION_TYPE", "wayland");
        zet("XDG_CURRENT_DESKTOP", "GNOME");
        zet("WAYLAND_DISPLAY", socket_);
        zet("GDK_BACKEND", nullptr);
        zet("DISPLAY", nullptr);
        zet("XAUTHORITY", nullptr);
        zet("LANG", "C.UTF-8");
        // Settings of a session of its own, not written to disk by another process.
        zet("GSETTINGS_BACKEND", "dconf");

        sessiebus_ = start_bus("bus");
        zet("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (run_ / "bus").string());
        systeembus_ = start_bus("system_bus");
        zet("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (run_ / "system_bus").string());
        bus_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus_) throw std::runtime_error("geen verbinding met de eigen sessiebus");
        blijf_bij_busverlies();
    }
    ~GnomeSessie() {
        shell_.stop();
        blijf_bij_busverlies();
        if (bus_) g_object_unref(bus_);
    }

    // Starts GNOME Shell; true once it answers on the bus. A shell that does
    // not come up at all is started once more, with a note in the output:
    // on a loaded machine its start has been seen to stall.
    bool start_shell() {
        for (int poging = 0; poging < 2; ++poging) {
            // As a new login: the mark of a shell that did not live long
            // (which would switch the extensions off at the next start) goes.
            fs::remove(run_ / "gnome-shell-disable-extensions");
            int log = ::open((map_.pad / "shell.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            // Line-buffered, so that its log tells how far a stalled start got.
            shell_ = proef::start_kind({"stdbuf", "-oL", "-eL", "gnome-shell", "--headless", "--wayland",
                                        "--virtual-monitor", "1280x800", "--wayland-display", socket_},
                                       proef::omgeving_met({}), {{log, 1}, {log, 2}});
            ::close(log);
            if (wacht_tot(90s, [&] { return !shell_versie().empty() && fs::exists(run_ / socket_); })) return true;
            std::cout << "GNOME Shell kwam niet op binnen 90 s; het einde van zijn log:\n" << shell_log() << "\n";
            shell_.stop();
        }
        return false;
    }
    void stop_shell() { shell_.stop(); }
    std::string shell_log() {
        auto alles = proef::lees_bestand(map_.pad / "shell.log");
        return alles.size() > 4000 ? alles.substr(alles.size() - 4000) : alles;
    }

    bool heeft_eigenaar(const char* naam) {
        Variant a(g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "NameHasOwner", g_variant_new("(s)", naam), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        gboolean ja = FALSE;
        if (a) g_variant_get(a.get(), "(b)", &ja);
        return ja;
    }

    // Read once the shell's JavaScript runs.
    std::string shell_versie() {
        Variant a(g_dbus_connection_call_sync(bus_, "org.gnome.Shell", "/org/gnome/Shell",
                                              "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", "org.gnome.Shell.Extensions", "ShellVersion"),
                                              G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        if (!a) return {};
        GVariant* v = nullptr;
        g_variant_get(a.get(), "(v)", &v);
        Variant waarde(v);
        return g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ? g_variant_get_string(v, nullptr) : "";
    }

    // The extension's own account, bottom to top.
    std::vector<Venster> vensters() {
        std::vector<Venster> uit;
        Variant a(roep("Windows", nullptr, "(a(usb))"));
        if (!a) return uit;
        GVariantIter* it = nullptr;
        g_variant_get(a.get(), "(a(usb))", &it);
        guint32 pid = 0;
        const gchar* klasse = nullptr;
        gboolean klein = FALSE;
        while (g_variant_iter_loop(it, "(u&sb)", &pid, &klasse, &klein))
            uit.push_back({static_cast<std::int32_t>(pid), klasse, klein != FALSE});
        g_variant_iter_free(it);
        return uit;
    }
    std::int32_t voorste() {
        Variant a(roep("Front", nullptr, "(us)"));
        guint32 pid = 0;
        if (a) g_variant_get(a.get(), "(u&s)", &pid, nullptr);
        return static_cast<std::int32_t>(pid);
    }
    // Activates the process's windows as a click on them would.
    bool activeer(std::int32_t pid) {
        Variant a(roep("ShowPid", g_variant_new("(u)", static_cast<guint32>(pid)), "(b)"));
        return a != nullptr;
    }
    bool verborgen(std::int32_t pid) {
        auto v = vensters();
        return std::ranges::any_of(v, [&](const Venster& w) { return w.pid == pid; }) &&
               std::ranges::all_of(v, [&](const Venster& w) { return w.pid != pid || w.klein; });
    }
    bool zichtbaar_vooraan(std::int32_t pid) {
        auto v = vensters();
        return voorste() == pid && std::ranges::any_of(v, [&](const Venster& w) { return w.pid == pid; }) &&
               std::ranges::none_of(v, [&](const Venster& w) { return w.pid == pid && w.klein; });
    }
    bool heeft_venster(std::int32_t pid) {
        return std::ranges::any_of(vensters(), [&](const Venster& w) { return w.pid == pid; });
    }
    std::string beschrijf() {
        std::string uit;
        for (const auto& w : vensters()) uit += std::to_string(w.pid) + " " + w.klasse + (w.klein ? " klein" : "") + "; ";
        return uit;
    }
    std::int32_t bovenste() {
        auto v = vensters();
        return v.empty() ? 0 : v.back().pid;
    }

    // A GTK program as a native Wayland client, or as an X11 client of the
    // shell's Xwayland.
    Kindproces start_gtk(const std::string& programma, bool x11) {
        std::map<std::string, std::string> extra{{"GDK_BACKEND", x11 ? "x11" : "wayland"}};
        if (x11) {
            auto x = xwayland();
            if (!x) throw std::runtime_error("Xwayland van de shell niet gevonden");
            extra["DISPLAY"] = x->first;
            extra["XAUTHORITY"] = x->second;
            extra["WAYLAND_DISPLAY"] = "";
        }
        int log = ::open((map_.pad / (programma + ".log")).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        auto k = proef::start_kind({programma}, proef::omgeving_met(extra), {{log, 1}, {log, 2}});
        ::close(log);
        return k;
    }

    // The settings the shell reads (org.gnome.shell), written and read here.
    std::vector<std::string> lees_lijst(const char* sleutel) {
        GSettings* s = g_settings_new("org.gnome.shell");
        gchar** lijst = g_settings_get_strv(s, sleutel);
        std::vector<std::string> uit;
        for (auto** e = lijst; *e; ++e) uit.emplace_back(*e);
        g_strfreev(lijst);
        g_object_unref(s);
        return uit;
    }
    void zet_lijst(const char* sleutel, const std::vector<const char*>& waarden) {
        GSettings* s = g_settings_new("org.gnome.shell");
        auto v = waarden;
        v.push_back(nullptr);
        g_settings_set_strv(s, sleutel, v.data());
        g_settings_sync();
        g_object_unref(s);
    }
    void zet_schakelaar(const char* sleutel, bool aan) {
        GSettings* s = g_settings_new("org.gnome.shell");
        g_settings_set_boolean(s, sleutel, aan);
        g_settings_sync();
        g_object_unref(s);
    }

    fs::path thuis() const { return fs::path(std::getenv("HOME")); }

private:
    // GSettings here speaks over the shared connections, which by default end
    // the process when their bus goes: the buses go first at the end.
    static void blijf_bij_busverlies() {
        for (auto soort : {G_BUS_TYPE_SESSION, G_BUS_TYPE_SYSTEM})
            if (GDBusConnection* gedeeld = g_bus_get_sync(soort, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(gedeeld, FALSE);
                g_object_unref(gedeeld);
            }
    }
    GVariant* roep(const char* methode, GVariant* args, const char* type) {
        return g_dbus_connection_call_sync(bus_, lb::gnome::busnaam, lb::gnome::objectpad, lb::gnome::koppelvlak, methode,
                                           args, G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
                                           nullptr);
    }
    void zet(const std::string& naam, const std::string& waarde) {
        omgeving_.push_back(std::make_unique<Omgevingswaarde>(naam, waarde.c_str()));
    }
    void zet(const std::string& naam, const char* waarde) {
        omgeving_.push_back(std::make_unique<Omgevingswaarde>(naam, waarde));
    }
    Kindproces start_bus(const char* naam) {
        auto k = proef::start_kind({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=unix:path=" + (run_ / naam).string()},
                                   proef::omgeving_met({}));
        if (!wacht_tot(20s, [&] { return fs::exists(run_ / naam); })) throw std::runtime_error("dbus-daemon start niet");
        return k;
    }
    // The display of the shell's Xwayland and its cookie. This /tmp is the
    // namespace's own: the shell's sockets are the only ones, the lower one
    // its public display (the other serves its own services). Xwayland
    // itself starts when the first X11 client connects.
    std::optional<std::pair<std::string, std::string>> xwayland() {
        std::optional<std::pair<std::string, std::string>> uit;
        wacht_tot(30s, [&] {
            std::optional<int> laagste;
            for (const auto& e : fs::directory_iterator("/tmp/.X11-unix")) {
                auto naam = e.path().filename().string();
                if (naam.size() > 1 && naam[0] == 'X' && naam.find_first_not_of("0123456789", 1) == std::string::npos)
                    laagste = std::min(laagste.value_or(INT32_MAX), std::stoi(naam.substr(1)));
            }
            fs::path koekje;
            auto jongste = fs::file_time_type::min();
            for (const auto& e : fs::directory_iterator(run_))
                if (e.path().filename().string().starts_with(".mutter-Xwaylandauth.") && e.last_write_time() >= jongste) {
                    jongste = e.last_write_time();
                    koekje = e.path();
                }
            if (!laagste || koekje.empty()) return false;
            uit.emplace(":" + std::to_string(*laagste), koekje.string());
            return true;
        });
        return uit;
    }

    proef::TijdelijkeMap map_;
    fs::path run_;
    std::string socket_ = "wayland-zindra";
    std::vector<std::unique_ptr<Omgevingswaarde>> omgeving_;
    Kindproces sessiebus_, systeembus_;
    GDBusConnection* bus_ = nullptr;
    Kindproces shell_;
};

// The guard as the program wires it, over the desktop of `p`: what it raised
// and brought back is recorded.
struct Slot {
    AppOpstelling app;
    std::shared_ptr<Wachter> w;
    Wachtergeheugen m;
    std::mutex opname;
    std::vector<SchildDoel> schilden;

    explicit Slot(platform::Platform& p, const std::string& app_id) {
        app.zet([&](Toestand& t, kern::Moment) { t.bureaublad.linux = {{app_id, app_id}}; });
        m.eigen_pid = static_cast<std::int32_t>(::getpid());
        w = std::make_shared<Wachter>(app.gedeeld, p);
        w->toon_schild = [this](SchildDoel d) {
            {
                std::lock_guard s(opname);
                schilden.push_back(d);
            }
            app.gedeeld.zonder_vastleggen([&](Toestand& t) { t.schild = d; });
        };
        w->haal_app_terug = [this, terug = terughaler_van(p)](bool terughalen) {
            auto doel = app.gedeeld.lees([](const Toestand& t) { return t.schild; });
            app.gedeeld.zonder_vastleggen([](Toestand& t) { t.schild.reset(); });
            if (terughalen && doel && doel->app) (void)terug(*doel->app);
        };
    }
    void ronde() {
        wachter_ronde(*w, m);
        app.afgifte.voer_uit();
    }
    bool rondes_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
        auto einde = Klok::now() + binnen;
        for (;;) {
            ronde();
            if (klaar()) return true;
            if (Klok::now() >= einde) return false;
            std::this_thread::sleep_for(wachter_pauze);
        }
    }
    std::size_t aantal_schilden() {
        std::lock_guard s(opname);
        return schilden.size();
    }
    void open() { app.zet([](Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; }); }
};

std::unique_ptr<lb::LinuxBureau> maak_diensten() {
    auto log = [](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
        std::cerr << (n == platform::LogNiveau::Debug ? "(debug) " : "") << doel << ": " << tekst << "\n";
    };
    return lb::maak_bureau(log, ZINDRA_BUREAUDIENST);
}

// The program installs the extension and says the user must log in again;
// after that login (a new shell) the extension hides a locked application,
// natively and under Xwayland, brings it back when the lock opens, raises the
// program's window above it and keeps it there; with extensions switched off
// the line says so.
TEST(GnomeShell, TheExtensionIsInstalledThenHidesBringsBackAndRaises) {
    if (!std::getenv(afgezonderd)) {
        EXPECT_EQ(draai_afgezonderd(), 0) << buiten_afzondering;
        return;
    }
    GnomeSessie g;
    // The user's own extensions stay where they are.
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl"});
    ASSERT_TRUE(g.start_shell()) << g.shell_log();

    {
        auto b = maak_diensten();
        EXPECT_EQ(b->vensters->naam(), "gnome");
        EXPECT_EQ(b->vensters->beperking(), std::string(lb::beperking_gnome_log_opnieuw_in));
        EXPECT_FALSE(b->platform->werkruimte.verberg(1));
        auto map = g.thuis() / ".local/share/gnome-shell/extensions" / lb::gnome::uuid;
        EXPECT_EQ(proef::lees_bestand(map / "extension.js"),
                  proef::lees_bestand(meegeleverde_uitbreiding() / "extension.js"));
        EXPECT_NE(proef::lees_bestand(map / "metadata.json").find(lb::gnome::uuid), std::string::npos);
        EXPECT_EQ(g.lees_lijst("enabled-extensions"),
                  (std::vector<std::string>{"ander@voorbeeld.nl", std::string(lb::gnome::uuid)}));
    }

    // The next login.
    g.stop_shell();
    ASSERT_TRUE(g.start_shell()) << g.shell_log();
    ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_eigenaar(lb::gnome::busnaam); })) << g.shell_log();
    auto b = maak_diensten();
    auto& p = *b->platform;
    EXPECT_FALSE(b->vensters->beperking()) << *b->vensters->beperking();

    struct Geval {
        const char* naam;
        bool x11;
    };
    for (auto geval : {Geval{"wayland", false}, Geval{"xwayland", true}}) {
        SCOPED_TRACE(geval.naam);
        auto demo = g.start_gtk("gtk3-demo", geval.x11);
        // A new window of a client without an activation token may stay
        // unfocused in a session without input: the user clicks it.
        ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(demo.pid()); })) << g.beschrijf();
        ASSERT_TRUE(g.activeer(demo.pid()));
        // The front application with its process, from the extension's signal.
        ASSERT_TRUE(wacht_tot(20s, [&] {
            auto v = p.werkruimte.voorste();
            return v && v->pid == demo.pid();
        })) << "vooraan volgens de shell: " << g.voorste() << "; vensters: " << g.beschrijf();
        auto voor = platform::lopende_app(*p.werkruimte.voorste());
        ASSERT_TRUE(voor);
        EXPECT_EQ(voor->id, "gtk3-demo");

        Slot slot(p, "gtk3-demo");
        EXPECT_TRUE(slot.rondes_tot(10s, [&] { return g.verborgen(demo.pid()) && slot.aantal_schilden() > 0; }));
        ASSERT_EQ(slot.aantal_schilden(), 1u);
        EXPECT_EQ(slot.schilden[0].reden, SchildReden::AppOpSlot);
        EXPECT_NE(g.voorste(), demo.pid());

        // Activated again while locked: it goes again.
        ASSERT_TRUE(g.activeer(demo.pid()));
        EXPECT_TRUE(slot.rondes_tot(10s, [&] { return g.verborgen(demo.pid()); }));

        // The lock opens: the lock window's way out brings it back, in front.
        slot.open();
        slot.ronde();
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.zichtbaar_vooraan(demo.pid()); }));
    }

    // The program's window (here another GTK program's) above a locked one,
    // and kept above when that one is activated again.
    {
        auto eigen = g.start_gtk("gtk3-widget-factory", false);
        auto ander = g.start_gtk("gtk3-demo", false);
        ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(eigen.pid()) && g.heeft_venster(ander.pid()); }))
            << g.beschrijf();
        ASSERT_TRUE(g.activeer(ander.pid()));
        ASSERT_TRUE(wacht_tot(20s, [&] { return g.voorste() == ander.pid(); }));
        EXPECT_TRUE(b->vensters->verhef_eigen(eigen.pid()));
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.voorste() == eigen.pid() && g.bovenste() == eigen.pid(); }));
        ASSERT_TRUE(g.activeer(ander.pid()));
        EXPECT_TRUE(wacht_tot(10s, [&] { return g.voorste() == ander.pid(); }));
        EXPECT_EQ(g.bovenste(), eigen.pid());
    }

    // Pids no process has are refused before they reach the shell.
    EXPECT_FALSE(b->vensters->verberg(0));
    EXPECT_FALSE(b->vensters->verberg(-1));

    // The user switches the extension off: the line follows, and a new
    // start of the program leaves that choice alone. Switched on again, the
    // back end takes the extension up without a restart.
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl"});
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return b->vensters->beperking() == std::string(lb::beperking_gnome_uitgezet);
    })) << b->vensters->beperking().value_or("(geen beperking)");
    {
        auto opnieuw = maak_diensten();
        EXPECT_EQ(opnieuw->vensters->beperking(), std::string(lb::beperking_gnome_uitgezet));
        EXPECT_EQ(g.lees_lijst("enabled-extensions"), std::vector<std::string>{"ander@voorbeeld.nl"});
    }
    g.zet_lijst("enabled-extensions", {"ander@voorbeeld.nl", lb::gnome::uuid.data()});
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return !b->vensters->beperking();
    })) << b->vensters->beperking().value_or("(geen beperking)");

    // Extensions switched off for this user: the line says so.
    g.zet_schakelaar("disable-user-extensions", true);
    EXPECT_TRUE(wacht_tot(20s, [&] {
        (void)p.werkruimte.voorste();
        return b->vensters->beperking() == std::string(lb::beperking_gnome_uitbreidingen_uit);
    })) << b->vensters->beperking().value_or("(geen beperking)");
}


// The figure, run by hand (--gtest_also_run_disabled_tests): a locked
// application activated 20 times under the guard's own loop, each time until
// the shell reports it minimised again; median and worst.
TEST(GnomeShell, DISABLED_Meting) {
    if (!std::getenv(afgezonderd)) {
        EXPECT_EQ(draai_afgezonderd(), 0) << buiten_afzondering;
        return;
    }
    GnomeSessie g;
    ASSERT_NE(lb::gnome::kopieer(meegeleverde_uitbreiding(), lb::gnome::gebruikersmap()).soort,
              lb::gnome::Installatie::Mislukt);
    ASSERT_TRUE(lb::gnome::zet_aan_in_instellingen());
    ASSERT_TRUE(g.start_shell()) << g.shell_log();
    ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_eigenaar(lb::gnome::busnaam); })) << g.shell_log();
    auto b = maak_diensten();
    auto& p = *b->platform;
    auto demo = g.start_gtk("gtk3-demo", false);
    ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(demo.pid()); }));
    ASSERT_TRUE(g.activeer(demo.pid()));

    Slot slot(p, "gtk3-demo");
    std::vector<double> ms;
    {
        std::jthread lus([w = slot.w](std::stop_token st) { wachter_lus(w, w->generatie.load(), st); });
        ASSERT_TRUE(wacht_tot(20s, [&] { return g.verborgen(demo.pid()); }));
        for (int i = 0; i < 20; ++i) {
            auto t0 = Klok::now();
            ASSERT_TRUE(g.activeer(demo.pid()));
            bool weg = wacht_tot(20s, [&] { return g.verborgen(demo.pid()); });
            ms.push_back(std::chrono::duration<double, std::milli>(Klok::now() - t0).count());
            ASSERT_TRUE(weg);
            // A pause that is no multiple of the guard's, so activations fall anywhere in its round.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + 97 * (i % 7)));
        }
    }
    std::ranges::sort(ms);
    // The back end alone, without the guard's round: activated, seen in
    // front through the signal, hidden by one call.
    std::vector<double> kaal;
    for (int i = 0; i < 20; ++i) {
        auto t0 = Klok::now();
        ASSERT_TRUE(g.activeer(demo.pid()));
        ASSERT_TRUE(wacht_tot(20s, [&] { return b->vensters->voorste_pid() == demo.pid(); }));
        ASSERT_TRUE(b->vensters->verberg(demo.pid()));
        kaal.push_back(std::chrono::duration<double, std::milli>(Klok::now() - t0).count());
        ASSERT_TRUE(g.verborgen(demo.pid()));
    }
    std::ranges::sort(kaal);
    auto eigen = g.start_gtk("gtk3-widget-factory", false);
    ASSERT_TRUE(wacht_tot(60s, [&] { return g.heeft_venster(eigen.pid()); }));
    ASSERT_TRUE(g.activeer(demo.pid()));
    ASSERT_TRUE(wacht_tot(10s, [&] { return g.voorste() == demo.pid(); }));
    bool verheven = b->vensters->verhef_eigen(eigen.pid()) &&
                    wacht_tot(10s, [&] { return g.voorste() == eigen.pid() && g.bovenste() == eigen.pid(); });
    std::cout << "geactiveerd tot verborgen (20x): mediaan " << (ms[9] + ms[10]) / 2 << " ms, slechtste " << ms.back()
              << " ms; zonder de ronde van de wachter: mediaan " << (kaal[9] + kaal[10]) / 2 << " ms, slechtste "
              << kaal.back() << " ms; eigen venster verheven: " << (verheven ? "ja" : "nee") << "\n";
}

}  // namespace
}  // namespace zindra::app::test
