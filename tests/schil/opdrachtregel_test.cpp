// The program's own answers at a terminal: usage and version on standard
// output, exit status 0, without a display and without starting anything.
#include "app/config/context.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Each test has draai spawn the built program, drain its standard output and reap it, then checks
// the outcome collected here. If the pipe or spawn fails, status stays -1, which WIFEXITED
// rejects, so the test fails.
struct Uitkomst {
    int status = -1;
    std::string uit;
};

// The program with one argument, in an environment without any display or bus.
Uitkomst draai(const std::string& arg) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t f;
    posix_spawn_file_actions_init(&f);
    // The copy on descriptor 1 loses the close-on-exec flag, so it alone survives into the
    // program.
    posix_spawn_file_actions_adddup2(&f, p[1], 1);
    posix_spawn_file_actions_addopen(&f, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = ZINDRA_EXE;
    std::vector<char*> argv{exe.data(), const_cast<char*>(arg.c_str()), nullptr};
    std::string home = "HOME=/nonexistent-zindra-home";
    std::vector<char*> env{home.data(), nullptr};
    pid_t pid = -1;
    int fout = posix_spawn(&pid, exe.c_str(), &f, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&f);
    ::close(p[1]);
    Uitkomst u;
    char buf[512];
    // Reading ends at 0, which needs the parent's own write end closed first.
    ssize_t n;
    while (fout == 0 && (n = ::read(p[0], buf, sizeof buf)) > 0) u.uit.append(buf, static_cast<std::size_t>(n));
    ::close(p[0]);
    // Waiting before draining could hang on a full pipe. The status is raw: exit code 1 arrives as
    // 256.
    if (fout == 0) ::waitpid(pid, &u.status, 0);
    return u;
}

}  // namespace

TEST(Opdrachtregel, HelpAndVersionArePrintedWithoutADisplay) {
    std::string versie(zindra::app::config::bouw_context().identiteit.versie);
    for (std::string arg : {"--help", "-h"}) {
        auto u = draai(arg);
        EXPECT_TRUE(WIFEXITED(u.status) && WEXITSTATUS(u.status) == 0) << arg << ": " << u.status;
        EXPECT_TRUE(u.uit.starts_with("Gebruik: zindra")) << arg << ": " << u.uit;
        EXPECT_NE(u.uit.find("--version"), std::string::npos) << u.uit;
    }
    for (std::string arg : {"--version", "-V"}) {
        auto u = draai(arg);
        EXPECT_TRUE(WIFEXITED(u.status) && WEXITSTATUS(u.status) == 0) << arg << ": " << u.status;
        // The whole output must match: for version 1.2, exactly "Zindra 1.2" and a newline.
        EXPECT_EQ(u.uit, "Zindra " + versie + "\n") << arg;
    }
}
