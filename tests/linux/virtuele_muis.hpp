// A pointer for a headless wlroots compositor that makes its seat only when
// an input device comes (phoc): without a seat GTK's Wayland clients end at
// start. Made through the compositor's virtual-pointer protocol without
// naming a seat, so the compositor makes its own; it moves nothing. Lives as
// long as this object.
#pragma once

#include <memory>
#include <string>

namespace zindra::proef {

class VirtueleMuis {
public:
    // `socket`: the compositor's Wayland socket by its path. Throws when the
    // compositor offers no virtual pointers or no seat comes.
    explicit VirtueleMuis(const std::string& socket);
    ~VirtueleMuis();
    VirtueleMuis(const VirtueleMuis&) = delete;
    VirtueleMuis& operator=(const VirtueleMuis&) = delete;

private:
    struct Staat;
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::proef
