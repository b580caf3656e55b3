// A keyboard for a headless wlroots compositor (sway) whose seat has none:
// without one no client is told it has the focus, so no browser frame is
// active on the accessibility bus, as it is in a real session. Made through
// the compositor's virtual-keyboard protocol with the default keymap; it
// presses nothing. Lives as long as this object.
#pragma once

#include <memory>
#include <string>

namespace zindra::proef {

class VirtueelToetsenbord {
public:
    // `socket`: the compositor's Wayland socket by its path. Throws when the
    // compositor offers no seat or no virtual keyboards.
    explicit VirtueelToetsenbord(const std::string& socket);
    ~VirtueelToetsenbord();
    VirtueelToetsenbord(const VirtueelToetsenbord&) = delete;
    VirtueelToetsenbord& operator=(const VirtueelToetsenbord&) = delete;

private:
    struct Staat;
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::proef
