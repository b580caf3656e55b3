// Every test here gets its own display server and session bus, so the tests
// run on machines without a display and never touch the user's session.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Starts a helper that reports on descriptor 3 (a display number, a bus
// address) and gives its pid and the first line it wrote.
std::pair<pid_t, std::string> start_met_melding(std::vector<std::string> args) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return {-1, ""};
    posix_spawn_file_actions_t f;
    posix_spawn_file_actions_init(&f);
    posix_spawn_file_actions_adddup2(&f, p[1], 3);
    posix_spawn_file_actions_addopen(&f, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&f, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int fout = posix_spawnp(&pid, argv[0], &f, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&f);
    ::close(p[1]);
    std::string regel;
    char c;
    while (fout == 0 && ::read(p[0], &c, 1) == 1 && c != '\n') regel.push_back(c);
    ::close(p[0]);
    return {fout == 0 ? pid : -1, regel};
}

class SchermOmgeving : public testing::Environment {
public:
    void SetUp() override {
        auto [x, scherm] = start_met_melding({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                                              "tcp", "-noreset"});
        xvfb_ = x;
        ASSERT_GT(xvfb_, 0) << "Xvfb kon niet starten";
        ASSERT_FALSE(scherm.empty());
        ::setenv("DISPLAY", (":" + scherm).c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        auto [d, adres] = start_met_melding({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"});
        dbus_ = d;
        ASSERT_GT(dbus_, 0) << "dbus-daemon kon niet starten";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", adres.c_str(), 1);
        // Software drawing: the display server has no GPU behind it.
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
        ::setenv("GDK_BACKEND", "x11", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
    }
    void TearDown() override {
        for (pid_t p : {dbus_, xvfb_}) {
            if (p <= 0) continue;
            ::kill(p, SIGTERM);
            ::waitpid(p, nullptr, 0);
        }
    }

private:
    pid_t xvfb_ = -1, dbus_ = -1;
};

[[maybe_unused]] auto* const omgeving = testing::AddGlobalTestEnvironment(new SchermOmgeving);

}  // namespace
