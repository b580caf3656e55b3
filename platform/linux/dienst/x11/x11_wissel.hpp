// News of the active window under an X11 window manager: a connection of its
// own that listens for PropertyNotify of _NET_ACTIVE_WINDOW on the root
// window, on a thread of its own, so the back end's request connection never
// has events to sort out. A window manager that comes (the root's
// _NET_SUPPORTING_WM_CHECK changes) or goes (its check window is destroyed)
// is news too: the front is then read another way. Without a window manager
// nobody sets the property and no news comes; the guard then keeps its
// ordinary pause.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

#include "platform/draad.hpp"

namespace zindra::platform::linuxos::dienst {

class X11Wisselwacht {
public:
    // Calls `bij_wissel` on its thread at each change; none when no X server
    // answers on $DISPLAY.
    static std::unique_ptr<X11Wisselwacht> start(std::function<void()> bij_wissel);
    // Stops the thread before the connection goes.
    ~X11Wisselwacht();
    // False once the connection broke: news stops coming (the last call of
    // `bij_wissel` came after this turned false).
    bool luistert() const;
    X11Wisselwacht(const X11Wisselwacht&) = delete;
    X11Wisselwacht& operator=(const X11Wisselwacht&) = delete;

private:
    struct Staat;
    explicit X11Wisselwacht(std::unique_ptr<Staat> s);
    void luister(std::stop_token st);

    std::unique_ptr<Staat> s_;
    Draad draad_;
};

}  // namespace zindra::platform::linuxos::dienst
