// A process beside the test that runs a program of a given name with an
// environment of the test's choosing, as this user or as another one
// ("nobody", for a root test): what the rest of a machine runs, another
// user's copy of a program or one in another session of ours. The program
// is a copy of sleep under that name, in a folder anyone may enter; started
// and ended by its pid.
#pragma once

#include <signal.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::proef {

// A copy of sleep named `naam`, runnable by every user.
struct Programmakopie {
    TijdelijkeMap map;
    std::filesystem::path pad;
    explicit Programmakopie(const std::string& naam) : pad(map.pad / naam) {
        std::filesystem::copy_file("/bin/sleep", pad);
        ::chmod(map.pad.c_str(), 0755);
        ::chmod(pad.c_str(), 0755);
    }
};

class VreemdProces {
public:
    static constexpr uid_t niemand = 65534;

    // Runs `programma` with `argumenten` (for the copy of sleep: a minute)
    // and exactly `omgeving` (NAME=value), as `als` (this user when none);
    // returns once it runs the program.
    VreemdProces(const std::filesystem::path& programma, std::vector<std::string> omgeving,
                 std::optional<uid_t> als = std::nullopt, std::vector<std::string> argumenten = {"60"}) {
        std::string pad = programma.string();
        std::vector<char*> argv{pad.data()};
        for (auto& a : argumenten) argv.push_back(a.data());
        argv.push_back(nullptr);
        const auto echt = std::filesystem::canonical(programma);
        std::vector<char*> envp;
        for (auto& e : omgeving) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            if (als) {
                gid_t g = static_cast<gid_t>(*als);
                if (::setgroups(0, nullptr) != 0 || ::setresgid(g, g, g) != 0 || ::setresuid(*als, *als, *als) != 0)
                    ::_exit(126);
            }
            ::execve(pad.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        // Until the exec: before it the child still has the test's environment.
        auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::error_code fout;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", fout) == echt) break;
            if (std::chrono::steady_clock::now() > einde || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                stop();
                throw std::runtime_error("het vreemde proces kwam niet op: " + pad);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~VreemdProces() { stop(); }
    VreemdProces(const VreemdProces&) = delete;
    VreemdProces& operator=(const VreemdProces&) = delete;

    pid_t pid() const { return pid_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
};

}  // namespace zindra::proef
