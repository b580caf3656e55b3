// The X11 back end: the window manager's EWMH hints through X11Scherm. With a
// window manager it knows the front window and hides and brings back; without
// one (iconify requests are ignored, _NET_ACTIVE_WINDOW may be stale) it
// names the input focus's process and says it cannot hide. Changes of the
// active window are news of their own (x11_wissel.hpp).
#pragma once

#include <atomic>
#include <memory>

#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/voorgrondsein.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "platform/linux/dienst/x11/x11_wissel.hpp"

namespace zindra::platform::linuxos::dienst {

class X11Vensters final : public Venstersysteem {
public:
    explicit X11Vensters(std::unique_ptr<X11Scherm> x);

    std::string_view naam() const override { return "x11"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return true; }
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override;
    Afloop verberg(std::int32_t pid) override { return x_->iconificeer(pid); }
    Afloop haal_terug(std::int32_t pid) override { return x_->activeer(pid); }
    std::optional<bool> toont(std::int32_t pid) override { return x_->toont(pid); }
    // The shell's own present and keep-above already raise the lock window
    // under an X11 window manager; activating "a window of ours" here could
    // pick (and deiconify) the main window instead.
    Afloop verhef_eigen(std::int32_t) override { return Afloop::Gedaan; }
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override { return x_->vensterklasse(pid); }
    std::optional<std::string> beperking() override;
    void bij_voorgrondwissel(std::function<void()> melder) override { sein_.zet(std::move(melder)); }
    // With a window manager: the news of the active window covers every
    // change of the front (a window manager's coming and going included).
    std::optional<std::uint64_t> voorgrondstand() override;

private:
    std::unique_ptr<X11Scherm> x_;
    // Whether a window manager managed the screen at the last look: asked at
    // each front-application read, so the one line costs no round trip.
    std::atomic<bool> beheerder_{false};
    std::atomic<std::uint64_t> stand_{0};  // news so far
    Voorgrondsein sein_;
    std::unique_ptr<X11Wisselwacht> wissels_;  // stopped before sein_ goes
};

}  // namespace zindra::platform::linuxos::dienst
