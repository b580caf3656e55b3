// A private headless GNOME Shell session for tests: the shell under a
// private session bus (and a private stand-in for the system bus), with a
// fresh HOME. A test runs its own program again in a private mount and
// network namespace with its own /tmp (draai_afgezonderd), so the shell's
// Xwayland can never take or touch another display (X sockets, lock files
// and abstract sockets are all private there); the session lives only there.
// GNOME Shell is slow to start: one set-up serves a whole table.
#pragma once

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bureaublad.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "platform/linux/dienst/gnome/gnome_uitbreiding.hpp"
#include "platform/linux/dienst/gnome/gnome_vensters.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::app::test::gnome {

using namespace std::chrono_literals;
using proef::Kindproces;
using proef::Omgevingswaarde;
using proef::wacht_tot;
namespace lb = platform::linuxos;
namespace fs = std::filesystem;

inline constexpr const char* afgezonderd = "ZINDRA_GNOME_AFGEZONDERD";

// ---- the private namespace

// Set in the program run again inside the namespace.
inline bool afgezonderd_nu() { return std::getenv(afgezonderd) != nullptr; }

// Runs this program again with `argumenten`, in a private mount and network
// namespace with a fresh /tmp; its exit status (0: success).
inline int draai_afgezonderd(const std::vector<std::string>& argumenten) {
    std::vector<std::string> argv{"/proc/self/exe"};
    argv.insert(argv.end(), argumenten.begin(), argumenten.end());
    std::cout.flush();
    // The build (the service, the extension) and the sources stay in sight
    // there, also when the clone lies below /tmp.
    auto kind = proef::start_kind(argv, proef::omgeving_met({{afgezonderd, "1"}}), {{1, 1}, {2, 2}},
                                  {.eigen = true, .zichtbaar = {ZINDRA_BOUWMAP, ZINDRA_BRONMAP}});
    int status = kind.wacht();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The running test alone, so.
inline int draai_afgezonderd() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return draai_afgezonderd({std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name(),
                              "--gtest_also_run_disabled_tests"});
}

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

inline fs::path meegeleverde_uitbreiding() {
    return fs::path(ZINDRA_BUREAUDIENST).parent_path() / "gnome-uitbreiding" / "klassiek" / lb::dienst::gnome::uuid;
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
    // As after the login that follows the program's install: the shipped
    // extension in place and enabled, the shell started and the extension's
    // bus name owned; false when any of that failed.
    bool start_met_uitbreiding() {
        return lb::dienst::gnome::kopieer(meegeleverde_uitbreiding(), lb::dienst::gnome::gebruikersmap()).soort !=
                   lb::dienst::gnome::Installatie::Mislukt &&
               lb::dienst::gnome::zet_aan_in_instellingen() && start_shell() &&
               wacht_tot(60s, [&] { return heeft_eigenaar(lb::dienst::gnome::busnaam); });
    }
    // The Wayland socket's name in XDG_RUNTIME_DIR.
    const std::string& wayland() const { return socket_; }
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
    // shell's Xwayland (with the session's WAYLAND_DISPLAY beside DISPLAY, as
    // in a real session: GDK_BACKEND chooses).
    Kindproces start_gtk(const std::string& programma, bool x11) { return start_gtk(std::vector{programma}, x11); }
    Kindproces start_gtk(const std::vector<std::string>& argv, bool x11) {
        const auto& programma = fs::path(argv.at(0)).filename().string();
        std::map<std::string, std::string> extra{{"GDK_BACKEND", x11 ? "x11" : "wayland"}};
        if (x11) {
            auto x = xwayland();
            if (!x) throw std::runtime_error("Xwayland van de shell niet gevonden");
            extra["DISPLAY"] = x->first;
            extra["XAUTHORITY"] = x->second;
        }
        int log = ::open((map_.pad / (programma + ".log")).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        auto k = proef::start_kind(argv, proef::omgeving_met(extra), {{log, 1}, {log, 2}});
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
    // A setting of another schema of the session (org.gnome.desktop.wm.preferences, say).
    void zet_tekst(const char* schema, const char* sleutel, const char* waarde) {
        GSettings* s = g_settings_new(schema);
        g_settings_set_string(s, sleutel, waarde);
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
        return g_dbus_connection_call_sync(bus_, lb::dienst::gnome::busnaam, lb::dienst::gnome::objectpad, lb::dienst::gnome::koppelvlak, methode,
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

// The program's desktop services in this session, once their service has
// answered as GNOME Shell's. A shell just started on a busy machine can hold
// the first probe past the service's start deadline; the program then starts
// the service again at its next call, as the guard's next round would.
inline std::unique_ptr<lb::Sessiediensten> maak_gnome_diensten() {
    auto log = [](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
        std::cerr << (n == platform::LogNiveau::Debug ? "(debug) " : "") << doel << ": " << tekst << "\n";
    };
    auto b = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
    wacht_tot(90s, [&] {
        if (b->vensters->naam() == "gnome") return true;
        (void)b->platform->werkruimte.voorste();
        return false;
    });
    return b;
}

}  // namespace zindra::app::test::gnome
