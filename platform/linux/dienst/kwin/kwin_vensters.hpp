// The KWin back end (KDE Plasma on Wayland): one script of ours
// (vensterscript.js) loaded into KWin over D-Bus while the service runs. The
// script reports every activation to a name the service owns on the session
// bus and carries out the service's requests, which it fetches by keeping one
// question standing at the service (a KWin script cannot offer D-Bus methods
// itself). The service's bus traffic runs on a thread of its own; the calls
// below may come from any thread and wait for the script's answer.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos::dienst {

inline constexpr std::string_view beperking_kwin_script =
    "KWin voert het script van Zindra niet uit: geblokkeerde apps worden niet verborgen; websites gaan wel naar de "
    "slotpagina.";

// The script as it ships, built into the program.
extern const std::string_view kwin_vensterscript;

class KWinVensters final : public Venstersysteem {
public:
    struct Instellingen {
        std::string_view script = kwin_vensterscript;
        // Until the script's first question, at start.
        std::chrono::milliseconds opstart{5000};
        // Until the script's answer to one request.
        std::chrono::milliseconds termijn{1500};
    };

    // Loads the script into the session bus's KWin and waits until it runs;
    // the honest line when it does not.
    static std::expected<std::unique_ptr<KWinVensters>, std::string> start(const Instellingen& instellingen);
    static std::expected<std::unique_ptr<KWinVensters>, std::string> start() { return start(Instellingen{}); }
    // Unloads the script.
    ~KWinVensters() override;

    std::string_view naam() const override { return "kwin"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override;
    Afloop verberg(std::int32_t pid) override;
    Afloop haal_terug(std::int32_t pid) override;
    Afloop verhef_eigen(std::int32_t eigen_pid) override;
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override;
    std::optional<std::string> beperking() override;
    void bij_voorgrondwissel(std::function<void()> melder) override;
    // The script unloaded under us, noticed within a second and loaded again.
    void bij_logregel(std::function<void(std::string)> melder) override;

    // How long verhef_eigen waits for a window of its own to appear.
    static constexpr std::chrono::milliseconds eigen_geduld{1000};

    struct Binnen;

private:
    explicit KWinVensters(std::unique_ptr<Binnen> b);
    std::unique_ptr<Binnen> b_;
};

// The back end of a KDE Plasma session: none when KWin does not answer on
// the session bus; the honest stand-in when KWin is there but our script
// does not run.
std::unique_ptr<Venstersysteem> kies_kwin();

}  // namespace zindra::platform::linuxos::dienst
