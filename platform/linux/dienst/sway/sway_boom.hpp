// The windows in sway's tree (get_tree) and in its window events, read into
// what the back end needs: the process, the container to address, the
// focus, and whether the window sits in the scratchpad (hidden).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/dienst/sway/sway_ipc.hpp"

namespace zindra::platform::linuxos::dienst::sway {

struct Venster {
    std::int64_t con_id = 0;
    std::int32_t pid = 0;
    // The Wayland app_id, or an X11 client's class: for display only.
    std::string klasse;
    bool gefocust = false;
    bool verborgen = false;  // in the scratchpad
    bool zwevend = false;
};

// One container as a window; none when it holds no client (a split, a
// workspace) or names no process.
std::optional<Venster> venster_van(const Json& container);
// Every window of the tree, in the tree's order (tiled before floating per
// workspace).
std::vector<Venster> vensters_van(const Json& boom);

}  // namespace zindra::platform::linuxos::dienst::sway
