// Self-update: looking for a newer version, downloading and verifying it, and
// installing it with a handover child that starts the new version once this
// process has gone. An update never breaks a promise: while a round burns or
// the vault is closed it is refused, like quitting. Every step shows in the
// shared state's update record, through the normal commit.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/bijwerken/bijwerker.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/kindproces.hpp"
#include "app/bijwerken/uitgave.hpp"
#include "app/integratie/diensten.hpp"

namespace zindra::app::toestand {
struct AppEigenschappen;
}

namespace zindra::schil {
class Schil;
}

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::bijwerken {

inline constexpr std::string_view bijwerk_doel = "zindra_lib::bijwerken";

// A package that was downloaded and verified and waits to be installed.
struct Opgehaald {
    std::string versie;
    std::string pakket;
};

// The updater's shared record. Its two locks are each held only to read,
// take or store one member, never together with the state lock.
class Werk {
public:
    std::optional<Uitgave> gevonden() const;
    void zet_gevonden(std::optional<Uitgave> u);

    bool heeft_opgehaald() const;
    bool heeft_opgehaald(std::string_view versie) const;
    // Keeps a package of this version and drops any other; true when one is kept.
    bool houd_opgehaald(std::string_view versie);
    void zet_opgehaald(std::optional<Opgehaald> o);
    std::optional<Opgehaald> neem_opgehaald();

    // When the last check started (system clock, ms); 0 when none ran.
    std::atomic<std::int64_t> laatst{0};

    // A check or an update runs. Claimed from false to true, released on every way out.
    bool claim();
    void laat_los();
    bool loopt() const { return loopt_.load(); }

private:
    mutable std::mutex opgehaaldSlot_;
    std::optional<Opgehaald> opgehaald_;
    mutable std::mutex gevondenSlot_;
    std::optional<Uitgave> gevonden_;
    std::atomic<bool> loopt_{false};
};

// Keeps the pipe to the handover child open until this process ends: its
// closing tells the child that the old version is gone.
class Aflossing {
public:
    void bewaar(basis::Kind kind);
    std::optional<pid_t> pid() const;
    // Closes the pipe now (tests; the process end does it otherwise).
    void laat_gaan();

private:
    mutable std::mutex slot_;
    std::optional<basis::Kind> kind_;
};

using KindStarter = std::function<std::expected<basis::Kind, std::string>(std::span<const std::string>)>;

// Everything the updater works with, one per application, kept for the life
// of the process.
struct BijwerkApp {
    BijwerkApp(toestand::Gedeeld gedeeld, const toestand::AppEigenschappen& eig, std::shared_ptr<Bijwerker> bijwerker,
               std::string bronnen);
    BijwerkApp(const BijwerkApp&) = delete;
    BijwerkApp& operator=(const BijwerkApp&) = delete;

    toestand::Gedeeld gedeeld;
    const toestand::AppEigenschappen& eig;
    std::shared_ptr<Bijwerker> bijwerker;
    std::string bronnen;  // the update sources' text
    Werk werk;
    Aflossing aflossing;
    // Starts the handover child; by default the running executable.
    KindStarter start_kind;
    // The folder of the log file, handed to the child; by default the data folder.
    std::function<std::optional<std::filesystem::path>()> logmap;
    // The shell: whether the main window shows, and the orderly exit. None in
    // a process without windows.
    const integratie::Schiltoegang* schil = nullptr;
    // The runtime the background task runs on; none where it never starts.
    basis::Looptijd* looptijd = nullptr;
};

// The program's own updater: the configuration's sources and key, the real
// facility over the running executable's install folder.
struct BijwerkConfig {
    std::string_view bronnen;
    std::string_view publiekeSleutel;
    bool versieInHandtekening = true;
};
std::shared_ptr<BijwerkApp> maak_bijwerk_app(toestand::Gedeeld gedeeld, const toestand::AppEigenschappen& eig, const BijwerkConfig& c,
                                             basis::Looptijd& looptijd);

// Which download percentages are shown: steps of at least five points, and
// the final 100 once. Nothing while the total length is unknown.
class Voortgangsteller {
public:
    std::optional<std::uint8_t> ontvang(std::uint64_t stuk, std::optional<std::uint64_t> totaal);

private:
    std::uint64_t ontvangen_ = 0;
    std::uint8_t laatst_ = 0;
    bool honderd_ = false;
};

// Who asked for a check: the user sees it searching and its failure; the
// background check stays out of sight.
enum class Aanvrager : std::uint8_t { Achtergrond, Gebruiker };

// One check with the busy guard.
std::expected<void, std::string> kijk_bijwerking(BijwerkApp& app, Aanvrager aanvrager);
// The check itself.
std::expected<void, std::string> kijk_bij_bronnen(BijwerkApp& app, Aanvrager aanvrager);
// The command: download when needed, verify, install and exit.
std::expected<void, std::string> werk_bij(BijwerkApp& app);
// Starts the handover child, installs, and tells the child to go (or stop).
std::expected<void, std::string> start_aflossing(BijwerkApp& app, const Uitgave& uitgave, std::string_view pakket,
                                                 bool toon);

// The handover child's arguments.
std::vector<std::string> aflossing_args(const std::filesystem::path& logmap, bool toon);

}  // namespace zindra::app::bijwerken
