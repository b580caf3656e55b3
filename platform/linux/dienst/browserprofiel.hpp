// The running profile of a browser, for the road without keys: when it hands
// the browser an address through the browser's own program, that program must
// reach the running instance, so it gets that instance's profile and nothing
// else of its command line. The profile is taken only from what cannot be
// mistaken: the arguments where the process kept them apart, the profile
// folder the process holds (Chromium's lock names its pid), and the process's
// environment. A process title the browser rewrote into one line is never
// split into words.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/apps.hpp"

namespace zindra::platform::linuxos::dienst {

struct Procesbeeld {
    std::int32_t pid = 0;
    std::vector<std::string> argumenten;  // /proc/<pid>/cmdline, split at its NULs
    std::vector<std::string> openPaden;   // what its descriptors lead to
    std::string werkmap;                  // its working folder
    // The variables of its environment that choose a default profile.
    std::map<std::string, std::string> omgeving;
};

Procesbeeld lees_procesbeeld(std::int32_t pid);

// The variables a default profile depends on, passed on from the browser.
inline constexpr const char* profiel_variabelen[] = {"HOME", "XDG_CONFIG_HOME"};

struct Doorgeven {
    std::vector<std::string> argumenten;             // to put between the program and the address
    std::map<std::string, std::string> omgeving;     // to set in the child's environment
};

// `als_root`: this process runs as root, where Chromium starts only without
// its sandbox.
Doorgeven profiel_doorgeven(const Procesbeeld& p, BrowserSoort soort, bool als_root);

}  // namespace zindra::platform::linuxos::dienst
