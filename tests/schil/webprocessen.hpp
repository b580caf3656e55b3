// Counting the WebKit web processes a test process started.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace zindra::proef {

// The WebKit web processes among this process's descendants.
inline std::set<int> webprocessen() {
    std::map<int, int> ouder;
    std::map<int, std::string> naam;
    for (const auto& d : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(d.path() / "stat");
        std::string regel;
        if (!std::getline(in, regel)) continue;
        auto open = regel.find('('), dicht = regel.rfind(')');
        if (open == std::string::npos || dicht == std::string::npos) continue;
        std::istringstream rest(regel.substr(dicht + 2));
        char toestand = 0;
        int pp = 0;
        rest >> toestand >> pp;
        int pid = std::atoi(d.path().filename().c_str());
        ouder[pid] = pp;
        naam[pid] = regel.substr(open + 1, dicht - open - 1);
    }
    std::set<int> uit;
    for (const auto& [pid, comm] : naam) {
        if (!comm.starts_with("WebKitWebProces")) continue;
        for (int p = ouder[pid], i = 0; p > 1 && i < 16; p = ouder[p], ++i)
            if (p == ::getpid()) {
                uit.insert(pid);
                break;
            }
    }
    return uit;
}

// Those not among `eerder` (the ones of shells that ended before: WebKit lets
// them go in its own time).
inline std::size_t nieuwe_webprocessen(const std::set<int>& eerder) {
    std::size_t n = 0;
    for (int pid : webprocessen()) n += !eerder.contains(pid);
    return n;
}

}  // namespace zindra::proef
