// The back end for wlroots compositors without sway's IPC (labwc, wayfire,
// river, phoc): their list of toplevels (the foreign-toplevel protocol,
// version 3), read on a Wayland connection of its own by a thread of its
// own. The front toplevel is the one in the `activated` state; hiding
// minimises, bringing back unminimises and activates, and the program's own
// window is raised by activating it. The list names no process, only each
// toplevel's app_id: the session bus's owner of that name where it is one
// (GApplication registers its id there), an Xwayland window's process as
// its X11 window names it (its app_id is its X11 class), else the processes
// running the program a desktop entry names for it (wlr_herkomst.hpp); by
// every road only a process of this user's session (sessieproces.hpp). A compositor that
// ignores minimise (phoc; sway, but there its IPC serves) is said in the
// line of Wayland desktops that cannot hide.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <stop_token>
#include <vector>

#include "platform/draad.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/voorgrondsein.hpp"

namespace zindra::platform::linuxos::dienst {

class WlrVensters final : public Venstersysteem {
public:
    // The back end on the compositor at WAYLAND_DISPLAY when it offers the
    // toplevel list; none when it does not (or does not answer).
    static std::unique_ptr<WlrVensters> verbind();
    ~WlrVensters() override;
    WlrVensters(const WlrVensters&) = delete;
    WlrVensters& operator=(const WlrVensters&) = delete;

    std::string_view naam() const override { return "wlr"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override { return verbonden_.load(); }
    bool raadt_voorgrond() const override { return true; }
    Afloop verberg(std::int32_t pid) override;
    Afloop verberg_voorste(std::int32_t pid) override;
    Afloop haal_terug(std::int32_t pid) override;
    Afloop verhef_eigen(std::int32_t eigen_pid) override;
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override;
    std::optional<std::string> beperking() override;
    std::vector<std::int32_t> verschenen() override;
    bool meldt_verschenen() const override { return true; }
    void bij_voorgrondwissel(std::function<void()> melder) override { sein_.zet(std::move(melder)); }
    void bij_logregel(std::function<void(std::string)> melder) override;

    // How long a minimise, an activation or the program's own window is waited for.
    static constexpr std::chrono::milliseconds geduld{1000};
    // The same once the compositor ignored a minimise: it is asked still
    // (another of its windows may follow), but the guard does not wait long.
    static constexpr std::chrono::milliseconds geduld_na_weigering{150};

    struct Staat;  // the Wayland side, in the source

private:
    explicit WlrVensters(std::unique_ptr<Staat> s);
    // Minimises the toplevels `doel` for `pid` and waits for the compositor; `s` holds s_->slot.
    Afloop minimaliseer(std::unique_lock<std::mutex>& s, std::int32_t pid, const std::vector<std::uint64_t>& doel);
    void luister(std::stop_token st);

    std::unique_ptr<Staat> s_;
    std::atomic<bool> verbonden_{true};
    Voorgrondsein sein_;
    Draad luisteraar_;
};

}  // namespace zindra::platform::linuxos::dienst
