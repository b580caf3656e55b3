/*
 * Decides once, from the session's environment variables and an X11 connection, which sources can
 * answer who is in front, and builds the services on them. Questions about the front process go to
 * X11 first and then to the accessibility bus; the resulting pid is turned into a Proces through
 * /proc and the desktop entries, and remembered. Paths, icons, opening an address and polling a
 * pid go straight to the given basis. The restriction callback shares the workspace's window
 * manager flag, so its answer can change while the session runs.
 */
#include "platform/linux/wachter_sessie.hpp"

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/linux/atspi_tabs.hpp"
#include "platform/linux/wachter_identiteit.hpp"
#include "platform/linux/x11_scherm.hpp"

namespace zindra::platform::linux_bureau {

namespace {

namespace fs = std::filesystem;

// A variable that is set but empty counts as absent.
bool heeft(const char* naam) {
    const char* w = std::getenv(naam);
    return w && *w;
}

// Either sign is enough. A Wayland session can have DISPLAY set as well, through XWayland, so this
// is asked before X11 is tried.
bool is_wayland() {
    const char* soort = std::getenv("XDG_SESSION_TYPE");
    return heeft("WAYLAND_DISPLAY") || (soort && std::string_view(soort) == "wayland");
}

std::optional<std::string> uitvoerbaar_van(std::int32_t pid) {
    std::error_code fout;
    // With the error_code overload a vanished process or a forbidden link gives none instead of an
    // exception.
    auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", fout);
    if (fout) return std::nullopt;
    return exe.string();
}

std::optional<std::int32_t> ouder_van(std::int32_t pid) {
    std::error_code fout;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string tekst((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the last
    // one is sought. In "12 (a) b) S 345" it is the one after b, and the parent's pid starts four
    // characters further on, at 345.
    auto haak = tekst.rfind(')');
    if (haak == std::string::npos || haak + 4 >= tekst.size()) return std::nullopt;
    try {
        return std::stoi(tekst.substr(haak + 4));  // ") S PPID"
    } catch (...) {
        return std::nullopt;
    }
}

class BureauWerkruimte final : public Werkruimte {
public:
    BureauWerkruimte(Werkruimte& basis, std::unique_ptr<X11Scherm> x, Tabdienst* tabs)
        : basis_(basis), x_(std::move(x)), tabs_(tabs), register_(gio::standaard_exportmappen()) {
        // Reads the member, since the parameter x has been moved from by now.
        if (x_) beheerder_.store(x_->vensterbeheerder());
    }

    bool heeft_x() const { return x_ != nullptr; }
    bool beheerder() const { return beheerder_.load(); }

    std::optional<Proces> voorste() override {
        std::optional<std::int32_t> pid;
        if (x_) {
            bool wm = x_->vensterbeheerder();
            // Refreshed at each call under X11, so that met_bundel_id and the restriction line
            // follow a window manager that starts or stops later.
            beheerder_.store(wm);
            if (wm) {
                pid = x_->actieve_pid();
                // With a window manager its answer is final: no active window means none, without
                // falling back to the focus or the bus.
                return pid ? met_pid(*pid) : std::nullopt;
            }
            pid = x_->focus_pid();
            if (pid) return met_pid(*pid);
        }
        // No window manager, or Wayland: the accessibility bus knows the active window.
        if (tabs_) pid = tabs_->actieve_pid();
        return pid ? met_pid(*pid) : std::nullopt;
    }

    std::optional<Proces> met_pid(std::int32_t pid) override {
        if (pid < 1) return std::nullopt;
        auto start = starttijd(pid);
        if (!start) return std::nullopt;
        {
            std::lock_guard s(slot_);
            // The pid alone is not enough, as the kernel reuses it. An entry stored with start
            // 5000 is not returned for a process with the same pid that started at 9000.
            if (auto it = gekend_.find(pid); it != gekend_.end() && it->second.first == *start) return it->second.second;
        }
        Proces p;
        p.pid = pid;
        p.uitvoerbaar = uitvoerbaar_van(pid);
        auto klasse = x_ ? x_->vensterklasse(pid) : std::nullopt;
        if (auto item = register_.van_proces(pid, p.uitvoerbaar, klasse)) {
            p.bundel_id = item->id;
            p.naam = item->naam;
            if (!item->pad.empty()) p.bundel_pad = item->pad;
        }
        // The lock was free during the slow lookups, so two threads may both work out the same
        // pid; the later one overwrites the entry.
        std::lock_guard s(slot_);
        // Keeps the map at 64 entries at the most; what is dropped is simply looked up again.
        if (gekend_.size() >= 64) gekend_.clear();
        gekend_[pid] = {*start, p};
        return p;
    }

    // The running copies with this id, oldest first; a child process of a
    // copy (a browser's content processes) is no copy of its own.
    std::vector<Proces> met_bundel_id(std::string_view id) override {
        std::vector<std::int32_t> kandidaten;
        // The flag dates from the last voorste call, or from construction. Without a window
        // manager every numeric name in /proc is a candidate, with or without a window.
        if (x_ && beheerder()) {
            kandidaten = x_->pids_met_venster();
        } else {
            std::error_code fout;
            for (fs::directory_iterator it("/proc", fout), eind; !fout && it != eind; it.increment(fout)) {
                auto naam = it->path().filename().string();
                if (naam.empty() || naam.find_first_not_of("0123456789") != std::string::npos) continue;
                kandidaten.push_back(std::stoi(naam));
            }
        }
        std::vector<std::pair<std::uint64_t, Proces>> gevonden;
        for (auto pid : kandidaten) {
            if (!uitvoerbaar_van(pid)) continue;  // not ours, or a kernel thread
            auto p = met_pid(pid);
            if (!p || !p->bundel_id || *p->bundel_id != id) continue;
            gevonden.emplace_back(starttijd(pid).value_or(0), std::move(*p));
        }
        std::erase_if(gevonden, [&](const auto& g) {
            auto ouder = ouder_van(g.second.pid);
            return ouder && std::ranges::any_of(gevonden, [&](const auto& h) { return h.second.pid == *ouder; });
        });
        // Start ticks rise with time, so ascending order puts the oldest first. A process that
        // ended after met_pid has 0 here and comes before the others.
        std::ranges::sort(gevonden, {}, [](const auto& g) { return g.first; });
        std::vector<Proces> uit;
        for (auto& g : gevonden) uit.push_back(std::move(g.second));
        return uit;
    }

    bool verberg(std::int32_t pid) override { return x_ && x_->iconificeer(pid); }
    bool haal_naar_voren(std::int32_t pid) override { return x_ && x_->activeer(pid); }
    std::optional<std::string> app_pad(std::string_view id) override { return basis_.app_pad(id); }
    void open_url(std::string_view adres) override { basis_.open_url(adres); }
    ProcesPeiling peil(std::int32_t pid) override { return basis_.peil(pid); }
    std::optional<std::string> icoon_png(const std::string& pad) override { return basis_.icoon_png(pad); }

private:
    Werkruimte& basis_;
    std::unique_ptr<X11Scherm> x_;
    // Not owned: the Wachterbureau holds it beside this object. Null where there is no bus.
    Tabdienst* tabs_;
    Bureaubladregister register_;
    // Atomic because it is read and written without slot_.
    std::atomic<bool> beheerder_{false};
    std::mutex slot_;
    // By pid, the start ticks and the Proces found for them; guarded by slot_.
    std::map<std::int32_t, std::pair<std::uint64_t, Proces>> gekend_;
};

}  // namespace

Wachterbureau kies_wachterbureau(Werkruimte& basis) {
    bool wayland = is_wayland();
    auto x = (!wayland && heeft("DISPLAY")) ? X11Scherm::verbind() : nullptr;
    bool scherm = wayland || x;
    // Keys typed through the bus reach other clients only under X11.
    std::unique_ptr<AtspiTabs> tabs = scherm ? AtspiTabs::maak(x != nullptr) : nullptr;
    auto toegang = std::make_unique<SchakelaarToegang>();
    toegang->vertrouwd(false);
    auto werkruimte = std::make_unique<BureauWerkruimte>(basis, std::move(x), tabs.get());

    Wachterbureau b;
    // The raw pointers stay good after the moves below, because moving a unique_ptr leaves its
    // object in place. The callback may therefore be called only while the workspace and toegang
    // of this result live. The first restriction that applies is returned, and only the window
    // manager flag and laatst() are read anew at each call.
    b.beperking = [w = werkruimte.get(), t = toegang.get(), wayland, scherm,
                   bus = tabs != nullptr]() -> std::optional<std::string> {
        if (!scherm) return std::string(beperking_geen_scherm);
        if (wayland) return std::string(beperking_wayland);
        if (w->heeft_x() && !w->beheerder()) return std::string(beperking_geen_beheerder);
        if (!bus) return std::string(beperking_geen_bus);
        if (t->laatst() == 0) return std::string(beperking_toegankelijkheid_uit);
        return std::nullopt;
    };
    b.werkruimte = std::move(werkruimte);
    b.toegang = std::move(toegang);
    b.tabs = std::move(tabs);
    return b;
}

}  // namespace zindra::platform::linux_bureau
