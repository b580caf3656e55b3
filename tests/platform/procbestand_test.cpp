// Reading /proc while the process it describes ends.
#include "platform/procbestand.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>

using zindra::platform::lees_procbestand;

// The child only waits to be killed, so its files can be opened while it lives and read once it is
// gone.
TEST(Procbestand, AProcessThatEndsBetweenOpeningAndReadingGivesNothingAndNoException) {
    pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::pause();
        ::_exit(0);
    }
    std::string map = "/proc/" + std::to_string(kind);
    // Both must be opened before the kill. Afterwards the open itself would fail and the failing
    // read would not be reached.
    int cmdline = ::open((map + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    int stat = ::open((map + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    ::kill(kind, SIGKILL);
    // Reaping is needed as well as killing: until then the child is a zombie whose stat can still
    // be read.
    ASSERT_EQ(::waitpid(kind, nullptr, 0), kind);
    // Checked only now, so that a failure here leaves no child behind.
    ASSERT_GE(cmdline, 0);
    ASSERT_GE(stat, 0);
    // The reads now fail with ESRCH, which a standard stream turns into an exception.
    EXPECT_EQ(lees_procbestand(cmdline), "");
    EXPECT_EQ(lees_procbestand(stat), "");
    // By path it is the open that fails, with the same empty answer.
    EXPECT_EQ(lees_procbestand(map + "/cmdline"), "");
    ::close(cmdline);
    ::close(stat);
}

TEST(Procbestand, ReadsTheWholeFileUpToItsLimit) {
    // The pid in the name keeps simultaneous runs apart.
    auto pad = std::filesystem::temp_directory_path() / ("procbestand-" + std::to_string(::getpid()));
    std::string inhoud;
    for (int i = 0; i < 10000; ++i) inhoud.push_back(static_cast<char>('a' + i % 26));
    // A zero byte, like those between the arguments in cmdline, must not end the text; a reader
    // that stopped there would return 20 characters.
    inhoud[20] = '\0';
    // The temporary stream closes at the end of this statement, so the contents are on file before
    // the first read.
    std::ofstream(pad, std::ios::binary) << inhoud;
    struct Geval {
        std::size_t max;
        std::size_t verwacht;
    };
    // Limits above, at and below the length of 10000, and zero, which gives an empty text.
    for (auto g : {Geval{1 << 20, 10000}, Geval{10000, 10000}, Geval{5000, 5000}, Geval{0, 0}}) {
        SCOPED_TRACE(g.max);
        EXPECT_EQ(lees_procbestand(pad.string(), g.max), inhoud.substr(0, g.verwacht));
    }
    EXPECT_EQ(lees_procbestand(pad.string() + "-bestaat-niet"), "");
    std::filesystem::remove(pad);
    // Files in /proc report a size of 0, so the reader must go on until the end instead of
    // trusting the size.
    EXPECT_TRUE(lees_procbestand("/proc/self/stat").starts_with(std::to_string(::getpid()) + " ("));
}

// This form returns a view into the caller's buffer, valid only as long as that buffer is.
TEST(Procbestand, AProcessFileFillsTheCallersBufferAtMost) {
    char klein[8], groot[4096];
    auto g = lees_procbestand(::getpid(), "stat", groot);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data(), groot);
    EXPECT_TRUE(g->starts_with(std::to_string(::getpid()) + " ("));
    EXPECT_TRUE(g->ends_with('\n')) << "the whole line";
    // The pid and the program's name lead the line and do not change.
    auto k = lees_procbestand(::getpid(), "stat", klein);
    ASSERT_TRUE(k);
    // A full buffer cuts the text short without an error, and all eight bytes are content: pid
    // 12345 running "proef" would give "12345 (p".
    EXPECT_EQ(*k, g->substr(0, sizeof klein));

    // Here failure is an empty optional, where the forms that return a string give "".
    EXPECT_FALSE(lees_procbestand(::getpid(), "bestaat-niet", groot));
    pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) ::_exit(0);
    // A zombie would still have a readable stat, so the child is reaped first.
    ASSERT_EQ(::waitpid(kind, nullptr, 0), kind);
    EXPECT_FALSE(lees_procbestand(kind, "stat", groot)) << "a process that is gone";
}

// Fields are numbered over the whole line, with the pid as 1 and the name as 2, so the first one
// that can be asked for is 3, the state.
TEST(Procbestand, AStatFieldIsCountedAfterTheNamesLastParenthesis) {
    using zindra::platform::stat_veld;
    struct Geval {
        std::string_view stat;
        int n;
        std::optional<std::string_view> verwacht;
    };
    // In "77 (a) T (b) ) t 42 7" the last parenthesis stands just before " t", so field 3 is "t"
    // and field 4 is "42". Counting from the first one would give "T".
    const Geval gevallen[] = {
        {"123 (zindra) S 1 123 123 0\n", 3, "S"},
        {"123 (zindra) S 1 123 123 0\n", 4, "1"},
        {"123 (zindra) S 1 123 123 0\n", 7, "0"},  // the line's end is no part of the field
        {"77 (a) T (b) ) t 42 7", 3, "t"},        // a name that holds ") " and parentheses
        {"77 (a) T (b) ) t 42 7", 4, "42"},
        {"77 (a b c) R 5", 5, std::nullopt},      // no such field
        {"5 (x)", 3, std::nullopt},
        {"5 (x) ", 3, std::nullopt},
        {"5 x S 1", 3, std::nullopt},              // no name
        {"", 3, std::nullopt},
        {"5 (x) S 1", 2, std::nullopt},            // the fields up to the name are not counted here
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::string(g.stat) + " / " + std::to_string(g.n));
        EXPECT_EQ(stat_veld(g.stat, g.n), g.verwacht);
    }
    auto eigen = lees_procbestand("/proc/self/stat");
    // Field 4 is the parent's pid, which the system can confirm for a real line.
    EXPECT_EQ(stat_veld(eigen, 4), std::to_string(::getppid()));
}
