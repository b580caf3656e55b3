// Starting a child process: what it gets of ours, and where it stands.
#include "platform/kindstart.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zindra::platform::Afscheiding;
using zindra::platform::start_proces;
using zindra::platform::Startopdracht;

// Owns both ends of a pipe and closes what is still open when it goes. An end of -1 is closed or
// was never opened, so closing twice does no harm.
struct Pijp {
    int lees = -1, schrijf = -1;
    Pijp() {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) == 0) lees = p[0], schrijf = p[1];
    }
    ~Pijp() {
        sluit_lees();
        sluit_schrijf();
    }
    void sluit_lees() {
        if (lees >= 0) ::close(lees);
        lees = -1;
    }
    void sluit_schrijf() {
        if (schrijf >= 0) ::close(schrijf);
        schrijf = -1;
    }
    // Reads until end of file, which comes once every copy of the write end is closed, in this
    // process and in the child; until then it blocks.
    std::string alles() {
        std::string uit;
        char buf[256];
        ssize_t n;
        while ((n = ::read(lees, buf, sizeof buf)) > 0) uit.append(buf, static_cast<std::size_t>(n));
        return uit;
    }
};

int wacht(pid_t pid) {
    int status = -1;
    // A signal may interrupt the wait, which is then taken up again. After any other failure
    // status stays -1, which no test takes for a clean exit.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(Kindstart, TheChildGetsTheDescriptorsItIsGivenAndNoOther) {
    // The extra descriptor already on the number it is to have, close-on-exec
    // as all of ours are; beside it one that someone forgot to mark.
    Pijp verslag;
    ASSERT_GE(verslag.schrijf, 0);
    int nummer = ::fcntl(verslag.schrijf, F_DUPFD_CLOEXEC, 100);
    // F_DUPFD leaves close-on-exec off, so a plain exec would pass this one on. Starting the
    // search at nummer + 1 keeps the two numbers apart.
    int vergeten = ::fcntl(verslag.lees, F_DUPFD, nummer + 1);
    ASSERT_GE(nummer, 0);
    ASSERT_GE(vergeten, 0);
    // The shell looks for the forgotten number among its own descriptors and writes the answer to
    // the one it was given, so a single line proves both halves.
    std::vector<std::string> args{"-c", "{ [ -e /proc/self/fd/" + std::to_string(vergeten) +
                                            " ] && echo open || echo dicht; } > /proc/self/fd/" + std::to_string(nummer)};
    auto pid = start_proces({.programma = "/bin/sh", .args = args, .extra = nummer, .extra_nummer = nummer});
    ::close(nummer);
    ::close(vergeten);
    ASSERT_TRUE(pid.has_value()) << pid.error();
    // Our own write end has to go before reading, or alles() would never see the end of the file.
    verslag.sluit_schrijf();
    EXPECT_EQ(verslag.alles(), "dicht\n");
    EXPECT_EQ(wacht(*pid), 0);
}

TEST(Kindstart, TheChildStandsWhereItIsToldWithSigpipeAtItsDefault) {
    // An ignored signal stays ignored across exec, so ignoring it here means the child has the
    // default only if start_proces restores it.
    auto* vorig = std::signal(SIGPIPE, SIG_IGN);
    struct Geval {
        Afscheiding afscheiding;
        bool eigen_groep, eigen_sessie;
    };
    for (auto g : {Geval{Afscheiding::Geen, false, false}, Geval{Afscheiding::EigenGroep, true, false},
                   Geval{Afscheiding::EigenSessie, true, true}}) {
        SCOPED_TRACE(static_cast<int>(g.afscheiding));
        // It waits on its standard input until we have looked.
        Pijp invoer;
        std::vector<std::string> args{"-c", "read regel || true"};
        auto pid = start_proces({.programma = "/bin/sh", .args = args, .afscheiding = g.afscheiding,
                                 .invoer = invoer.lees});
        ASSERT_TRUE(pid.has_value()) << pid.error();
        EXPECT_EQ(::getpgid(*pid) == *pid, g.eigen_groep);
        EXPECT_EQ(::getsid(*pid) == *pid, g.eigen_sessie);
        // Without a group of its own the child stays in the group of this test process.
        if (!g.eigen_groep) {
            EXPECT_EQ(::getpgid(*pid), ::getpgrp());
        }
        std::string status;
        char buf[4096];
        int fd = ::open(("/proc/" + std::to_string(*pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        ASSERT_GT(n, 0);
        status.assign(buf, static_cast<std::size_t>(n));
        auto i = status.find("SigIgn:\t");
        ASSERT_NE(i, std::string::npos);
        // The label "SigIgn:\t" is 8 characters long, and the mask behind it has 16 hex digits.
        // Signal n is bit n - 1, so SIGPIPE, 13 on Linux, is mask 0x1000.
        auto genegeerd = std::stoull(status.substr(i + 8, 16), nullptr, 16);
        EXPECT_EQ(genegeerd & (1ull << (SIGPIPE - 1)), 0u);
        invoer.sluit_lees();
        // With the write end closed the child's read meets end of file, and "|| true" turns that
        // into exit status 0.
        invoer.sluit_schrijf();
        EXPECT_EQ(wacht(*pid), 0);
    }
    std::signal(SIGPIPE, vorig);
}

TEST(Kindstart, AProgramThatCannotRunGivesItsErrno) {
    std::vector<std::string> args;
    auto pid = start_proces({.programma = "/bestaat/niet", .args = args});
    ASSERT_FALSE(pid.has_value());
    // The failed exec comes back as the error of the call itself, so there is no child to wait
    // for.
    EXPECT_EQ(pid.error(), ENOENT);
}

}  // namespace
