// The sway back end: sway's IPC socket ($SWAYSOCK), for sway and any wlroots
// compositor that speaks its IPC. Hiding moves every window of a process to
// the scratchpad; bringing back shows it from there, tiles it again and
// focuses it. The front window comes from focus events pushed on a
// connection of its own (its own thread), so voorste_pid costs no round trip
// while that connection stands; X11 clients under Xwayland are in the same
// tree. Commands carry only numbers (pids, container ids) formatted here,
// never text from outside.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <stop_token>
#include <vector>

#include "platform/draad.hpp"
#include "platform/linux/dienst/sway/sway_boom.hpp"
#include "platform/linux/dienst/sway/sway_ipc.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/voorgrondsein.hpp"

namespace zindra::platform::linuxos::dienst {

inline constexpr std::string_view beperking_sway_stil =
    "Zindra bereikt sway niet: geblokkeerde apps worden niet verborgen; websites gaan wel naar de slotpagina.";

class SwayVensters final : public Venstersysteem {
public:
    // The back end on the socket at `pad` when sway answers there (its
    // version); none when it does not.
    static std::unique_ptr<SwayVensters> verbind(const std::string& pad);
    ~SwayVensters() override;
    SwayVensters(const SwayVensters&) = delete;
    SwayVensters& operator=(const SwayVensters&) = delete;

    std::string_view naam() const override { return "sway"; }
    bool heeft_scherm() const override { return true; }
    // Synthesised keys reach no other Wayland client.
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override { return bereikbaar_.load(); }
    Afloop verberg(std::int32_t pid) override;
    Afloop haal_terug(std::int32_t pid) override;
    // Focuses a window of `eigen_pid`, the floating one (the fixed-size lock
    // window floats) and the newest first; waits a moment for one to appear,
    // as the shell maps the lock window on its own thread.
    Afloop verhef_eigen(std::int32_t eigen_pid) override;
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override;
    std::optional<std::string> beperking() override;
    void bij_voorgrondwissel(std::function<void()> melder) override { sein_.zet(std::move(melder)); }

    // How long verhef_eigen waits for a window of its own.
    static constexpr std::chrono::milliseconds eigen_geduld{1000};

private:
    SwayVensters(std::string pad, sway::Verbinding opdrachten);

    // A reply on the command connection, connecting anew once when it broke.
    std::optional<sway::Json> vraag(sway::Soort soort, std::string_view inhoud = {});
    std::optional<std::vector<sway::Venster>> vensters();
    // Runs a command list; true when every command in it succeeded.
    bool voer_uit(const std::string& opdracht);
    void luister(std::stop_token st);
    // True when the event may have changed the front window.
    bool verwerk(std::uint32_t soort, const sway::Json& gebeurtenis);
    void vergeet_voorgrond(bool luistert);

    const std::string pad_;
    std::mutex opdracht_slot_;
    std::optional<sway::Verbinding> opdrachten_;
    std::atomic<bool> bereikbaar_{true};

    // The front window as the last focus event named it; `bekend_` false
    // until the first event (or after a change that names no new window),
    // when the tree is asked instead. `versie_` counts events, so a tree read
    // that raced an event does not overwrite it.
    std::mutex voor_slot_;
    bool bekend_ = false;
    bool luistert_ = false;  // subscribed to the events
    std::optional<std::int32_t> voor_pid_;
    std::int64_t voor_con_ = 0;
    std::uint64_t versie_ = 0;

    Voorgrondsein sein_;
    int wek_ = -1;  // eventfd that wakes the listener to stop
    Draad luisteraar_;
};

}  // namespace zindra::platform::linuxos::dienst
