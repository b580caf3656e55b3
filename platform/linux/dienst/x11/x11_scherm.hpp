// The X11 display as the guard uses it, through xcb and the EWMH hints of the
// window manager: the active window's process, every client window of a
// process, iconifying (ICCCM WM_CHANGE_STATE) and activating. The hints are
// trusted only while a window manager announces itself
// (_NET_SUPPORTING_WM_CHECK): without one, iconify requests are ignored and
// _NET_ACTIVE_WINDOW may be stale.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zindra::platform::linuxos::dienst {

class X11Scherm {
public:
    // None when no X server answers on $DISPLAY.
    static std::unique_ptr<X11Scherm> verbind();
    ~X11Scherm();
    X11Scherm(const X11Scherm&) = delete;
    X11Scherm& operator=(const X11Scherm&) = delete;

    // Whether the server is Xwayland (it has the XWAYLAND extension): then it
    // sees only the X11 clients of a Wayland desktop.
    bool is_xwayland();
    // Whether an EWMH window manager manages the screen now.
    bool vensterbeheerder();
    // The process of the active window; none without a window manager.
    std::optional<std::int32_t> actieve_pid();
    // The process of the window that holds the X input focus (walking up to
    // the window that names its process): the front application where no
    // window manager keeps _NET_ACTIVE_WINDOW.
    std::optional<std::int32_t> focus_pid();
    // Whether the process has client windows and all of them are iconic.
    bool iconisch(std::int32_t pid);
    // Whether a window of the process is mapped and not iconic.
    bool toont(std::int32_t pid);
    // The processes that own a managed client window.
    std::vector<std::int32_t> pids_met_venster();
    // The WM_CLASS class of the first client window of the process ("Firefox-esr").
    std::optional<std::string> vensterklasse(std::int32_t pid);
    // Iconifies every client window of the process, checks WM_STATE and asks
    // once more for a window that did not follow; true when all are iconic.
    bool iconificeer(std::int32_t pid);
    // Activates the process's topmost client window (the window manager
    // de-iconifies it); false without a window manager or a window.
    bool activeer(std::int32_t pid);

private:
    struct Staat;
    explicit X11Scherm(std::unique_ptr<Staat> s);
    std::mutex slot_;  // one request sequence at a time on the connection
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::platform::linuxos::dienst
