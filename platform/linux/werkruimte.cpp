#include "platform/linux/werkruimte.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <filesystem>

#include "platform/linux/gio_apps.hpp"
#include "platform/linux/gio_iconen.hpp"
#include "platform/linux/gio_openen.hpp"

namespace zindra::platform::linuxos {

namespace {

namespace fs = std::filesystem;

std::vector<std::int32_t> alle_pids() {
    std::vector<std::int32_t> uit;
    std::error_code fout;
    for (fs::directory_iterator it("/proc", fout), eind; !fout && it != eind; it.increment(fout)) {
        auto naam = it->path().filename().string();
        if (naam.empty() || naam.find_first_not_of("0123456789") != std::string::npos) continue;
        try {
            uit.push_back(std::stoi(naam));
        } catch (...) {
        }
    }
    return uit;
}

}  // namespace

LinuxWerkruimte::LinuxWerkruimte(Venstersysteem& vensters, Tabdienst* tabs, Sessiemerk sessie)
    : vensters_(vensters), tabs_(tabs), sessie_(std::move(sessie)), register_(gio::standaard_exportmappen()) {}

std::optional<Proces> LinuxWerkruimte::voorste() {
    // Where the window system's news covers every change of the front, a
    // front read after the last news still holds: no round trip. Who the
    // process is, is still judged from /proc every time (met_pid).
    auto stand = vensters_.voorgrondstand();
    std::optional<std::int32_t> pid;
    bool bekend = false;
    {
        std::lock_guard s(slot_);
        if (stand && voorgrond_ && voorgrond_->stand == *stand) {
            pid = voorgrond_->pid;
            bekend = true;
        }
    }
    if (!bekend) {
        pid = vensters_.voorste_pid();
        bool gedekt = stand && vensters_.voorgrondstand();
        std::optional<BusVoor> bus_voor;
        if (!gedekt && tabs_) {
            if (vensters_.raadt_voorgrond()) {
                if (auto actief = tabs_->actieve_pid(); actief && actief != pid) {
                    bus_voor = BusVoor{*actief, pid, 1};
                    pid = actief;
                }
            } else if (!pid && !vensters_.kent_voorgrond()) {
                pid = tabs_->actieve_pid();
            }
        }
        std::lock_guard s(slot_);
        if (bus_voor && bus_voor_ && bus_voor_->bus == bus_voor->bus && bus_voor_->gok == bus_voor->gok)
            bus_voor->keer = bus_voor_->keer + 1;
        bus_voor_ = bus_voor;
        // Kept with the count from before the read: news during it makes the next call read again.
        if (gedekt)
            voorgrond_ = Voorgrond{*stand, pid};
        else
            voorgrond_.reset();
    }
    return pid ? met_pid(*pid) : std::nullopt;
}

std::optional<Proces> LinuxWerkruimte::met_pid(std::int32_t pid) {
    if (pid < 1 || !van_sessie(pid, sessie_)) return std::nullopt;
    auto start = starttijd(pid);
    if (!start) return std::nullopt;
    // The same start and executable: the same process (an exec keeps the start).
    auto exe = uitvoerbaar_van(pid);
    {
        std::lock_guard s(slot_);
        if (auto it = gekend_.find(pid); it != gekend_.end() && it->second.start == *start &&
                                         it->second.proces.uitvoerbaar == exe && !it->second.voorlopig)
            return it->second.proces;
    }
    Proces p;
    p.pid = pid;
    p.uitvoerbaar = exe;
    auto klasse = vensters_.vensterklasse(pid);
    auto item = register_.van_proces(pid, p.uitvoerbaar, klasse);
    if (item) {
        p.app_id = item->id;
        p.naam = item->naam;
        if (!item->pad.empty()) p.app_pad = item->pad;
    }
    std::optional<Bureaubladitem> eigen;
    if (p.uitvoerbaar) eigen = register_.van_programma(*p.uitvoerbaar);
    if (eigen && eigen->id != p.app_id) p.programma_id = eigen->id;
    auto vondst = motor_van(pid);
    if (vondst) p.motor = vondst->motor;
    // Editors, chat, mail and help programs carry the engines too. Only a
    // browser's own build is a browser whatever it is called; any other
    // carrier is one where an entry that names it says so, or the system's
    // list of web browsers holds it (which a user can only add to, not take
    // from a browser's own build), and otherwise only where its window shows
    // a browser (TabBrowsers).
    if (vondst && vondst->motor != Webmotor::Geen) {
        bool eigen_bouw = vondst->browserbouw || (vondst->motor == Webmotor::Chromium && bouw_.is_chromium_browser(pid));
        bool genoemd = (eigen && is_webbrowser(*eigen)) || (item && is_webbrowser(*item)) ||
                       (!eigen_bouw && systeembrowsers_.draait_een(pid, p.uitvoerbaar));
        p.ingebed = !eigen_bouw && !genoemd;
        p.browserbouw = eigen_bouw;
    }
    // Not final while the window may still name its class, or while a young
    // process may still map its engine (a browser loads it after its start).
    constexpr double jong_s = 20;
    auto jaren = leeftijd(pid);
    bool jong = jaren && *jaren < jong_s;
    bool voorlopig = jong && (!klasse || !vondst || vondst->motor == Webmotor::Geen || p.ingebed);
    std::lock_guard s(slot_);
    if (gekend_.size() >= 64) gekend_.clear();
    gekend_[pid] = Gekend{*start, p, voorlopig};
    return p;
}

std::vector<Proces> LinuxWerkruimte::met_app_id(std::string_view id) {
    auto met_venster = vensters_.pids_met_venster();
    auto kandidaten = met_venster ? std::move(*met_venster) : alle_pids();
    std::vector<std::pair<std::uint64_t, Proces>> gevonden;
    for (auto pid : kandidaten) {
        auto p = met_pid(pid);  // none for a process of another session, or a kernel thread
        if (!p || !p->app_id || *p->app_id != id) continue;
        gevonden.emplace_back(starttijd(pid).value_or(0), std::move(*p));
    }
    std::erase_if(gevonden, [&](const auto& g) {
        auto ouder = ouder_van(g.second.pid);
        return ouder && std::ranges::any_of(gevonden, [&](const auto& h) { return h.second.pid == *ouder; });
    });
    std::ranges::sort(gevonden, {}, [](const auto& g) { return g.first; });
    std::vector<Proces> uit;
    for (auto& g : gevonden) uit.push_back(std::move(g.second));
    return uit;
}

std::vector<Proces> LinuxWerkruimte::verschenen() {
    std::vector<Proces> uit;
    for (auto pid : vensters_.verschenen())
        if (auto p = met_pid(pid)) uit.push_back(std::move(*p));
    return uit;
}

Afloop LinuxWerkruimte::verberg(std::int32_t pid) {
    bool bus_voor;
    {
        std::lock_guard s(slot_);
        bus_voor = bus_voor_ && bus_voor_->bus == pid && bus_voor_->keer >= 2;
    }
    if (!bus_voor) return vensters_.verberg(pid);
    // Its window in front carries another program's name (or one that leads
    // nowhere): that window, and any the process has under its own name.
    auto voorste = vensters_.verberg_voorste(pid);
    auto eigen = vensters_.verberg(pid);
    return voorste.soort == Afloop::Gedaan ? voorste : eigen;
}

Afloop LinuxWerkruimte::verhef_eigen() { return vensters_.verhef_eigen(static_cast<std::int32_t>(::getpid())); }

std::optional<std::string> LinuxWerkruimte::app_pad(std::string_view id) {
    auto app = gio::zoek_app(id, gio::standaard_exportmappen());
    if (!app) return std::nullopt;
    return app->pad;
}

void LinuxWerkruimte::open_url(std::string_view adres) { (void)gio::open_adres(adres); }

ProcesPeiling LinuxWerkruimte::peil(std::int32_t pid) {
    if (::kill(pid, 0) == 0) return ProcesPeiling::Leeft;
    return errno == ESRCH ? ProcesPeiling::Weg : ProcesPeiling::Onzeker;
}

std::optional<std::string> LinuxWerkruimte::icoon_png(const std::string& pad) { return gio::icoon_png(pad); }

}  // namespace zindra::platform::linuxos
