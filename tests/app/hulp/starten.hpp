// Starting a program for a test with exactly the environment it is given: an
// argument vector, never a shell.
#pragma once
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zindra::proef {

// Starts `programma` with exactly this environment; its pid, -1 when it could not.
inline pid_t start_met(const std::string& programma, const std::vector<std::string>& omgeving,
                       std::vector<std::string> args) {
    args.insert(args.begin(), programma);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : omgeving) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, programma.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

}  // namespace zindra::proef
