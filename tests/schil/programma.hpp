// The real program on the tests' own display and session bus: started with a
// private home, and ended for good (no watchdog brings it back afterwards).
#pragma once
#include "tests/app/hulp/starten.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/steun/processen.hpp"

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zindra::proef {

// This process's environment with a private home and data folders, and the
// windows on.
inline std::vector<std::string> eigen_omgeving(const std::filesystem::path& map) {
    std::vector<std::string> uit;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("ZINDRA_")) continue;
        uit.emplace_back(v);
    }
    for (auto [naam, sub] : {std::pair{"HOME", ""}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},
                             {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}})
        uit.push_back(std::string(naam) + "=" + (map / sub).string());
    return uit;
}

inline pid_t start_programma(const std::vector<std::string>& omgeving, std::vector<std::string> args) {
    return start_met(ZINDRA_EXE, omgeving, std::move(args));
}

// Ends every program of ours below this process (a relaunched one comes to us
// as the reaper of orphans) for good: all stopped first, so no watchdog can
// act on its program's end, then killed. The display and the bus stay.
inline void beeindig_programmas() {
    auto is_van_ons = [](pid_t p) {
        std::error_code fout;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(p) + "/exe", fout).filename().string();
        return exe.starts_with("zindra");
    };
    std::vector<pid_t> alle;
    for (pid_t p : nakomelingen(::getpid()))
        if (is_van_ons(p)) alle.push_back(p);
    for (pid_t p : alle) ::kill(p, SIGSTOP);
    for (pid_t p : alle) ::kill(p, SIGKILL);
    // Until each is gone: a program's key grab, windows and bus name go with
    // it, and the next test in this process must not meet them.
    for (pid_t p : alle) (void)wacht_op_einde(p, std::chrono::seconds(10));
}

}  // namespace zindra::proef
