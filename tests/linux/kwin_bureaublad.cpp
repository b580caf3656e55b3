/*
 * Builds a throwaway Plasma session in a fixed order and then watches and steers it over D-Bus.
 * The constructor makes the folder, the environment, the namespace holder, the session bus,
 * accessibility and last KWin, since each step leans on the ones before it. Later calls open a
 * short-lived connection to the stored bus address, and what a script prints comes back through
 * `kwin.log`, the file KWin's output goes to. Clients started on the way are owned by `processen_`
 * until the desktop goes.
 */
#include "kwin_bureaublad.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/linux/dienst/kwin/kwin_script.hpp"
#include "platform/linux/toegankelijkheid.hpp"

namespace zindra::proef {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace lb = platform::linuxos;

// Opens a connection of its own instead of the process-wide one that g_bus_get_sync shares, so
// `sluit` can close it without cutting off other users. Gives null on failure; a caller must check
// before using it and must pass it to `sluit` afterwards.
GDBusConnection* verbind(const std::string& adres) {
    auto vlaggen = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    return g_dbus_connection_new_for_address_sync(adres.c_str(), vlaggen, nullptr, nullptr, nullptr);
}

void sluit(GDBusConnection* bus) {
    if (!bus) return;
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

}  // namespace

KWinBureaublad::Map::Map() {
    // Outside /tmp: the desktop's processes see their own /tmp.
    char sjabloon[] = "/var/tmp/zindra-kwin-XXXXXX";
    if (!::mkdtemp(sjabloon)) throw std::runtime_error("geen tijdelijke map");
    pad = sjabloon;
}

// The error code overload keeps a file that cannot be removed from throwing out of a destructor.
KWinBureaublad::Map::~Map() {
    std::error_code fout;
    fs::remove_all(pad, fout);
}

// If a step throws, ~KWinBureaublad does not run, but the members already built are destroyed.
// That is why each process goes straight into a member.
KWinBureaublad::KWinBureaublad(MetKWin met_kwin) {
    auto m = map_.pad;
    fs::create_directories(m / "bin");
    clients_log_.emplace(m / "clients.log");
    auto zet = [&](const char* naam, const char* waarde) {
        omgeving_.push_back(std::make_unique<Omgevingswaarde>(naam, waarde));
    };
    proef::maak_eigen_thuis(m, zet);
    for (auto weg : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
                     "XAUTHORITY"})
        zet(weg, nullptr);

    // The holder of the desktop's namespaces: every other process of the desktop enters them.
    // The build and the sources stay in sight over its fresh /tmp: its clients
    // run scripts from the source tree.
    naamruimte_ = start_kind({"/usr/bin/sleep", "infinity"}, {}, {},
                             {.eigen = true, .zichtbaar = {ZINDRA_BOUWMAP, ZINDRA_BRONMAP}});
    // Taken from the holder's pid, so the holder must be running here. `start_binnen` dereferences
    // `binnen_` unchecked: nothing may be started inside before this line.
    binnen_.emplace(Naamruimte::van(naamruimte_.pid()));

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    app::basis::Bestandsgreep lezen(fds[0]), schrijven(fds[1]);
    // A path, not an abstract socket: the test and the desktop service stay outside the namespace.
    bus_ = start_binnen({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                         "--address=unix:path=" + (m / "run" / "bus").string(), "--print-address=3"},
                        {}, {{schrijven.fd(), 3}});
    // With our copy of the write end closed, the daemon holds the last one: if it dies before
    // printing, the read ends at once instead of waiting out the 10 s.
    schrijven.sluit();
    busadres_ = lees_regel(lezen.fd(), 10s);
    zet("DBUS_SESSION_BUS_ADDRESS", busadres_.c_str());

    // Outside the namespace: the desktop service outside reaches its bus.
    processen_.push_back(start_kind({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, omgeving_met({})));
    if (!wacht_tot(10s, [] { return lb::Toegankelijkheidsschakelaar::bus_aanwezig(); }))
        throw std::runtime_error("de toegankelijkheidsbus kwam niet op");
    (void)lb::Toegankelijkheidsschakelaar::zet(true);
    // The variables describe a Wayland session, but no compositor is started for them. The bus and
    // accessibility are up in both modes.
    if (met_kwin == MetKWin::Nee) {
        zet("WAYLAND_DISPLAY", "wayland-0");
        zet("XDG_SESSION_TYPE", "wayland");
        return;
    }

    // The installed program carries a file capability (cap_sys_resource) that
    // a container's bounding set may lack: exec then fails with EPERM. A copy
    // has none; KWin wants its own file name.
    auto kwin = m / "bin" / "kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", kwin);
    fs::permissions(kwin, fs::perms::owner_all);
    // Stdout and stderr share one open file and so one offset, which keeps them from overwriting
    // each other. `vensters`, `regels_met` and `kwin_uitvoer` all read this file.
    app::basis::Bestandsgreep log(::open((m / "kwin.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    kwin_ = start_binnen({kwin.string(), "--virtual", "--xwayland", "--socket", wayland_, "--no-lockscreen",
                          "--no-global-shortcuts"},
                         {{"QT_QPA_PLATFORM", "offscreen"}}, {{log.fd(), 1}, {log.fd(), 2}});

    // Xwayland's socket lies in the namespace's private /tmp, which the test process sees only
    // through the holder's root in /proc.
    auto x11 = fs::path("/proc") / std::to_string(naamruimte_.pid()) / "root/tmp/.X11-unix";
    // Ready means three things: the Wayland socket exists, an X socket exists and KWin's scripting
    // answers on the bus. A socket file `X1` gives display `:1`. A folder that is not there yet
    // sets `fout` and counts as no display, so the next poll tries again.
    bool op = wacht_tot(60s, [&] {
        if (!fs::exists(m / "run" / wayland_)) return false;
        std::error_code fout;
        for (fs::directory_iterator it(x11, fout), eind; !fout && it != eind; it.increment(fout)) {
            auto n = it->path().filename().string();
            if (n.starts_with("X")) x_scherm_ = ":" + n.substr(1);
        }
        if (x_scherm_.empty()) return false;
        auto* bus = verbind(busadres_);
        bool scripting = bus && lb::dienst::kwin::heeft_scripting(bus);
        sluit(bus);
        return scripting;
    });
    if (!op) throw std::runtime_error("KWin kwam niet op:\n" + kwin_uitvoer());
    zet("WAYLAND_DISPLAY", wayland_.c_str());
    zet("XDG_SESSION_TYPE", "wayland");
}

// Pops from the back so that clients stop in the reverse order of their start, while KWin and the
// bus, members destroyed after this body, are still running.
KWinBureaublad::~KWinBureaublad() {
    while (!processen_.empty()) processen_.pop_back();
}

Kindproces KWinBureaublad::start_binnen(std::vector<std::string> argv, std::map<std::string, std::string> extra,
                                        const std::vector<Doorgave>& doorgaven) {
    return start_kind(argv, omgeving_met(extra), doorgaven, {.binnen = &*binnen_});
}

// DISPLAY is emptied so that the client cannot fall back to Xwayland.
Proces KWinBureaublad::start_wayland(std::vector<std::string> argv) {
    processen_.push_back(start_binnen(std::move(argv),
                                      {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", wayland_}, {"DISPLAY", ""}},
                                      clients_log_->doorgaven()));
    return processen_.back().proces();
}

Proces KWinBureaublad::start_x11(std::vector<std::string> argv) {
    processen_.push_back(start_binnen(std::move(argv),
                                      {{"GDK_BACKEND", "x11"}, {"DISPLAY", x_scherm_}, {"WAYLAND_DISPLAY", wayland_}},
                                      clients_log_->doorgaven()));
    return processen_.back().proces();
}

// Asks KWin through a script that prints one JSON line, then looks for that line in the log. The
// counter tells this answer from earlier ones in the same file, and the space after it keeps 1
// from matching 12.
std::optional<std::vector<KWinVenster>> KWinBureaublad::vensters() {
    auto teken = "zindra-waarnemer " + std::to_string(++waarnemingen_) + " ";
    auto script = "print(\"" + teken +
                  "\" + JSON.stringify(workspace.clientList().map(function (c) {\n"
                  "    return {pid: c.pid, klasse: String(c.resourceClass), titel: String(c.caption), min: c.minimized,\n"
                  "            boven: c.keepAbove,\n"
                  "            actief: c.active, stapel: c.stackingOrder};\n"
                  "})));\n";
    std::optional<std::vector<KWinVenster>> uit;
    if (laad_script(script, "zindra-waarnemer")) {
        wacht_tot(5s, [&] {
            std::ifstream log(map_.pad / "kwin.log");
            for (std::string regel; std::getline(log, regel);) {
                auto p = regel.find(teken);
                if (p == std::string::npos) continue;
                auto j = nlohmann::json::parse(regel.substr(p + teken.size()), nullptr, false);
                // A line still being written does not parse; parsing without exceptions lets the
                // next poll read it whole.
                if (!j.is_array()) return false;
                // Made only once an answer is read, so an empty list means no windows and nullopt
                // means no answer within 5 s.
                uit.emplace();
                for (const auto& v : j)
                    uit->push_back({v.value("pid", 0), v.value("klasse", ""), v.value("titel", ""), v.value("min", false),
                                    v.value("boven", false), v.value("actief", false), v.value("stapel", 0)});
                return true;
            }
            return false;
        });
        auto* bus = verbind(busadres_);
        if (bus) lb::dienst::kwin::ontlaad_script(bus, "zindra-waarnemer");
        sluit(bus);
    }
    return uit;
}

bool KWinBureaublad::script_geladen(const char* naam) {
    auto* bus = verbind(busadres_);
    if (!bus) return false;
    auto* a = g_dbus_connection_call_sync(bus, lb::dienst::kwin::kwin_naam, "/Scripting", "org.kde.kwin.Scripting",
                                          "isScriptLoaded", g_variant_new("(s)", naam), G_VARIANT_TYPE("(b)"),
                                          G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean ja = FALSE;
    if (a) {
        g_variant_get(a, "(b)", &ja);
        g_variant_unref(a);
    }
    sluit(bus);
    return ja;
}

bool KWinBureaublad::laad_script(const std::string& tekst, const char* naam) {
    auto pad = map_.pad / (std::string(naam) + ".js");
    // The temporary stream closes at the end of this statement, so the text is on disk before KWin
    // is asked to load it.
    std::ofstream(pad) << tekst;
    auto* bus = verbind(busadres_);
    bool gedaan = bus && lb::dienst::kwin::laad_script(bus, pad, naam);
    sluit(bus);
    return gedaan;
}

bool KWinBureaublad::ontlaad_script(const char* naam) {
    auto* bus = verbind(busadres_);
    bool gedaan = bus && lb::dienst::kwin::ontlaad_script(bus, naam);
    sluit(bus);
    return gedaan;
}

// Empty when the process has no window and also when KWin did not answer, so a caller cannot take
// empty as proof that a window is gone.
std::vector<KWinVenster> KWinBureaublad::vensters_van(std::int32_t pid) {
    std::vector<KWinVenster> uit;
    for (auto& v : vensters().value_or(std::vector<KWinVenster>{}))
        if (v.pid == pid) uit.push_back(v);
    return uit;
}

std::string KWinBureaublad::kwin_uitvoer() const {
    // The window observer's script prints the list every round: only its last
    // line is kept, so that KWin's own lines stay in sight.
    std::ifstream log(map_.pad / "kwin.log");
    std::string regel, t, waarnemer;
    while (std::getline(log, regel)) {
        if (regel.starts_with("js: zindra-waarnemer"))
            waarnemer = regel;
        else
            t += regel + "\n";
    }
    t += waarnemer.empty() ? "" : waarnemer + "\n";
    // Cuts from the front: the last 3000 bytes stay, with the observer's line at the very end.
    if (t.size() > 3000) t = t.substr(t.size() - 3000);
    return "KWin:\n" + t + "its clients:\n" + (clients_log_ ? clients_log_->staart() : std::string());
}

// The fresh connection has its own bus name, so the service sees a stranger. GLib puts the remote
// error's D-Bus name in the message, where a test can find `AccessDenied`.
std::string KWinBureaublad::roep_dienst(const char* methode, const std::string& tekst) {
    auto* bus = verbind(busadres_);
    if (!bus) return "geen bus";
    GError* fout = nullptr;
    auto* a = g_dbus_connection_call_sync(bus, "nl.zindra.Bureaudienst", "/nl/zindra/Bureaudienst",
                                          "nl.zindra.KWinVensters", methode, g_variant_new("(s)", tekst.c_str()),
                                          nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &fout);
    std::string uit = fout ? fout->message : "";
    if (a) g_variant_unref(a);
    g_clear_error(&fout);
    sluit(bus);
    return uit;
}

// Reads the whole log from KWin's start, so lines from earlier steps of a test count too.
std::vector<std::string> KWinBureaublad::regels_met(std::string_view teken) const {
    std::vector<std::string> uit;
    std::ifstream log(map_.pad / "kwin.log");
    for (std::string regel; std::getline(log, regel);)
        if (regel.find(teken) != std::string::npos) uit.push_back(regel);
    return uit;
}

}  // namespace zindra::proef
