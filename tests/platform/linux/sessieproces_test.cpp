// Which processes are this user's session: the same user, and the session's
// display named in its environment as a client resolves it.
#include "platform/linux/sessieproces.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/procbestand.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/platform/linux/vreemd_proces.hpp"

namespace zindra::platform::linuxos {
namespace {

namespace fs = std::filesystem;

// An environment as /proc/PID/environ holds it.
std::string sessie_omgeving(std::initializer_list<const char*> regels) {
    std::string uit;
    // Each entry gets its own closing zero byte, so {"A=1", "B=2"} becomes eight bytes with two
    // zeros in them. The result must travel as a std::string with its length; read as a C string
    // it would end after the first variable.
    for (auto r : regels) uit.append(r).push_back('\0');
    return uit;
}

// Tries hoort_bij as a pure decision: user, environment and root are passed in, so no process has
// to run. The table keeps references to the four sessions below, which therefore must be named
// objects that outlive it.
TEST(Sessieproces, TheSameUserAndTheSessionsDisplayMakeAProcessOurs) {
    // No socket lies at these paths: the names are compared.
    const Sessiemerk wayland{1000, "/nergens/zindra/run/wayland-1", std::nullopt};
    const Sessiemerk x11{1000, std::nullopt, ":4711"};
    // Ends in wayland-0 because one row leaves WAYLAND_DISPLAY out and expects that default name
    // under the runtime folder. With two displays set, a match on either one is enough:
    // DISPLAY=:4711 counts even when the Wayland name points elsewhere.
    const Sessiemerk beide{1000, "/nergens/zindra/run/wayland-0", ":4711"};
    // With no display to compare, the user decides, but an empty environment is still refused, as
    // the last row shows.
    const Sessiemerk zonder{1000, std::nullopt, std::nullopt};
    struct Geval {
        const char* wat;
        const Sessiemerk& sessie;
        std::optional<std::uint32_t> uid;
        std::string omgeving;
        bool ons;
    } gevallen[] = {
        {"relative name in its runtime folder", wayland, 1000,
         sessie_omgeving({"XDG_RUNTIME_DIR=/nergens/zindra/run", "WAYLAND_DISPLAY=wayland-1"}), true},
        {"runtime folder written with a slash", wayland, 1000,
         sessie_omgeving({"XDG_RUNTIME_DIR=/nergens/zindra/run/", "WAYLAND_DISPLAY=wayland-1"}), true},
        {"absolute name", wayland, 1000, sessie_omgeving({"WAYLAND_DISPLAY=/nergens/zindra/run/wayland-1"}), true},
        {"no name: wayland-0", beide, 1000, sessie_omgeving({"XDG_RUNTIME_DIR=/nergens/zindra/run"}), true},
        {"another compositor of ours", wayland, 1000,
         sessie_omgeving({"XDG_RUNTIME_DIR=/nergens/zindra/run", "WAYLAND_DISPLAY=wayland-2"}), false},
        {"the same name in another runtime folder", wayland, 1000,
         sessie_omgeving({"XDG_RUNTIME_DIR=/nergens/ander/run", "WAYLAND_DISPLAY=wayland-1"}), false},
        {"a relative name without runtime folder", wayland, 1000, sessie_omgeving({"WAYLAND_DISPLAY=wayland-1"}), false},
        {"another user on our display", wayland, 1001, sessie_omgeving({"WAYLAND_DISPLAY=/nergens/zindra/run/wayland-1"}),
         false},
        {"a user that cannot be read", wayland, std::nullopt,
         sessie_omgeving({"WAYLAND_DISPLAY=/nergens/zindra/run/wayland-1"}), false},
        {"an environment that cannot be read", wayland, 1000, "", false},
        {"no display at all", wayland, 1000, sessie_omgeving({"HOME=/root", "PATH=/usr/bin"}), false},
        {"our X display", x11, 1000, sessie_omgeving({"DISPLAY=:4711"}), true},
        {"our X display, a screen of it", x11, 1000, sessie_omgeving({"DISPLAY=:4711.0"}), true},
        {"our X display by its socket's host", x11, 1000, sessie_omgeving({"DISPLAY=unix:4711"}), true},
        {"another X display", x11, 1000, sessie_omgeving({"DISPLAY=:4712"}), false},
        {"a display of another machine", x11, 1000, sessie_omgeving({"DISPLAY=elders:4711"}), false},
        {"an empty DISPLAY", x11, 1000, sessie_omgeving({"DISPLAY="}), false},
        {"X display of a session with both", beide, 1000,
         sessie_omgeving({"DISPLAY=:4711", "XDG_RUNTIME_DIR=/nergens/ander/run", "WAYLAND_DISPLAY=wayland-9"}), true},
        {"neither display of a session with both", beide, 1000,
         sessie_omgeving({"DISPLAY=:4712", "WAYLAND_DISPLAY=/nergens/ander/run/wayland-0"}), false},
        {"a name that only begins like ours", x11, 1000, sessie_omgeving({"DISPLAYX=:4711", "DISPLAY=:4712"}), false},
        {"a session without display: its user", zonder, 1000, sessie_omgeving({"HOME=/root"}), true},
        {"a session without display: another user", zonder, 0, sessie_omgeving({"HOME=/root"}), false},
        {"a session without display: no environment", zonder, 1000, "", false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.wat);
        // The empty last argument stands for the test's own root, so paths are taken as written.
        // EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(hoort_bij(g.sessie, g.uid, g.omgeving, ""), g.ons);
    }
}

// Puts a real socket file at a path for as long as a test needs one. Binding alone creates that
// file; nobody connects, since only the file's identity matters here. The folder must exist and
// the path must be free, or bind fails and the constructor throws.
struct Luistersocket {
    int fd = -1;
    explicit Luistersocket(const fs::path& pad) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un adres{};
        adres.sun_family = AF_UNIX;
        // The address was zeroed above and at most one byte less than its size is copied, so the
        // path keeps a closing zero.
        std::strncpy(adres.sun_path, pad.c_str(), sizeof adres.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0) throw std::runtime_error("bind");
    }
    // Closing the descriptor does not remove the socket file from its folder.
    ~Luistersocket() { ::close(fd); }
};

// A sandbox reaches our socket by a path of its own (its own root, another
// folder); a namespace of its own with a socket of the same path is another
// compositor.
TEST(Sessieproces, TheSocketIsComparedAsAFileSeenFromTheProcesssRoot) {
    proef::TijdelijkeMap m;
    fs::create_directories(m.pad / "run");
    Luistersocket ons(m.pad / "run" / "wayland-1");
    const Sessiemerk sessie{1000, (m.pad / "run" / "wayland-1").string(), std::nullopt};
    auto met_runtime = [](const fs::path& runtime, const char* naam) {
        // The temporary strings last until the end of this full expression, by which time
        // sessie_omgeving has copied their bytes.
        return sessie_omgeving({("XDG_RUNTIME_DIR=" + runtime.string()).c_str(), ("WAYLAND_DISPLAY=" + std::string(naam)).c_str()});
    };

    // The sandbox: our socket bound (here: linked) into a runtime folder of its own.
    const fs::path sandbox = m.pad / "sandbox";
    fs::create_directories(sandbox / "run/user/1000");
    // A hard link shares device and inode with the original, as a bind mount would. The name
    // differs on purpose (wayland-0 against wayland-1), so comparing path text could not give a
    // match. The process names /run/user/1000, which exists only below the sandbox root.
    fs::create_hard_link(m.pad / "run" / "wayland-1", sandbox / "run/user/1000/wayland-0");
    EXPECT_TRUE(hoort_bij(sessie, 1000, met_runtime("/run/user/1000", "wayland-0"), sandbox.string()));
    // A link to it in our own root.
    fs::create_directories(m.pad / "snap");
    // The link has an inode of its own, so a match requires following it to the socket.
    fs::create_symlink(m.pad / "run" / "wayland-1", m.pad / "snap" / "wayland-0");
    EXPECT_TRUE(hoort_bij(sessie, 1000, met_runtime(m.pad / "snap", "wayland-0"), ""));

    // A namespace whose socket of our path is another one.
    const fs::path ander = m.pad / "ander";
    // relative_path drops the leading slash; joining an absolute path would discard ander
    // altogether. For a folder /tmp/x this makes /tmp/x/ander/tmp/x/run.
    fs::create_directories(ander / (m.pad / "run").relative_path());
    Luistersocket zijn(ander / (m.pad / "run" / "wayland-1").relative_path());
    EXPECT_FALSE(hoort_bij(sessie, 1000, met_runtime(m.pad / "run", "wayland-1"), ander.string()));
    // And one that has no socket there at all.
    EXPECT_FALSE(hoort_bij(sessie, 1000, met_runtime(m.pad / "run", "wayland-1"), (m.pad / "leeg").string()));
    // The same environment as in the two refusals above, now with our own root: it was the root
    // that made them fail, not the names.
    EXPECT_TRUE(hoort_bij(sessie, 1000, met_runtime(m.pad / "run", "wayland-1"), ""));
}

// Read from /proc: a process of ours on our display; one on another display;
// another user's on ours.
TEST(Sessieproces, ARunningProcessIsJudgedByItsUserAndEnvironment) {
    proef::TijdelijkeMap m;
    fs::create_directories(m.pad / "run");
    Luistersocket s(m.pad / "run" / "wayland-zindra");
    const Sessiemerk sessie{static_cast<std::uint32_t>(::getuid()), (m.pad / "run" / "wayland-zindra").string(), std::nullopt};
    const std::string runtime = "XDG_RUNTIME_DIR=" + (m.pad / "run").string();
    proef::Programmakopie sleep("zindra-sessieproef");

    // The constructor returns only after the exec, so /proc already shows this environment and not
    // the test's own.
    proef::VreemdProces ons(sleep.pad, {runtime, "WAYLAND_DISPLAY=wayland-zindra"});
    proef::VreemdProces elders(sleep.pad, {runtime, "WAYLAND_DISPLAY=wayland-elders"});
    EXPECT_TRUE(van_sessie(ons.pid(), sessie));
    EXPECT_FALSE(van_sessie(elders.pid(), sessie));
    EXPECT_TRUE(van_sessie(::getpid(), Sessiemerk{sessie.uid, std::nullopt, std::nullopt}));
    // No process has pid 0 in /proc, so there is no user or environment to read.
    EXPECT_FALSE(van_sessie(0, sessie));
    // This session has no display, which leaves the user as the ground for refusal. Process 1
    // normally belongs to root, and uid + 1 differs from that: 1 for a root test, 1001 for user
    // 1000.
    EXPECT_FALSE(van_sessie(1, Sessiemerk{sessie.uid + 1, std::nullopt, std::nullopt}));

    // Taking another uid needs root. The skip comes last so that the checks above run for every
    // user.
    if (::geteuid() != 0) GTEST_SKIP() << "een proces van een andere gebruiker vraagt root";
    proef::VreemdProces vreemd(sleep.pad, {runtime, "WAYLAND_DISPLAY=wayland-zindra"}, proef::VreemdProces::niemand);
    // Program and environment equal those of the accepted process; only the user differs.
    EXPECT_FALSE(van_sessie(vreemd.pid(), sessie));
}

// Chromium writes its title over the memory its environment came in: such a
// process can no longer say its session, and its user alone tells.
TEST(Sessieproces, AProcessThatWroteOverItsEnvironmentIsTakenByItsUser) {
    EXPECT_FALSE(heeft_variabelen(std::string(64, '\0')));
    // The equals signs sit inside a command line, not after a variable's name, so they do not
    // count. In the next check one real variable, LANG, is enough.
    EXPECT_FALSE(heeft_variabelen(sessie_omgeving({"/usr/lib/chromium/chromium --type=renderer --lang=nl"})));
    EXPECT_TRUE(heeft_variabelen(sessie_omgeving({"--x=1", "LANG=C.UTF-8"})));

    proef::TijdelijkeMap m;
    fs::create_directories(m.pad / "run");
    Luistersocket s(m.pad / "run" / "wayland-zindra");
    const Sessiemerk sessie{static_cast<std::uint32_t>(::getuid()), (m.pad / "run" / "wayland-zindra").string(), std::nullopt};
    // Names a display that is not the session's. Were this still readable the process would be
    // refused, so acceptance below can only come from the user.
    const std::vector<std::string> omgeving{"XDG_RUNTIME_DIR=" + (m.pad / "run").string(), "WAYLAND_DISPLAY=wayland-elders"};
    // Python wipes its own environment's memory, as Chromium does.
    const std::vector<std::string> wis{
        "-c",
        "import ctypes, time\n"
        "velden = open('/proc/self/stat').read().rsplit(')', 1)[1].split()\n"
        "begin, eind = int(velden[47]), int(velden[48])\n"
        "ctypes.memset(begin, 0, eind - begin)\n"
        "time.sleep(60)\n"};
    // The process object is ready at the exec, before Python has run the script, so the wipe must
    // be awaited. An empty reading does not count: a wiped environment still reads as a run of
    // zero bytes, while nothing at all may mean a failed read.
    auto gewist = [](const proef::VreemdProces& p) {
        return proef::wacht_tot(
            [&] {
                auto tekst = lees_procbestand("/proc/" + std::to_string(p.pid()) + "/environ");
                return !tekst.empty() && !heeft_variabelen(tekst);
            },
            std::chrono::seconds(10));
    };
    // The script cuts the stat line after the last closing bracket, which drops pid and name.
    // Index 0 is then field 3, so 47 and 48 are fields 50 and 51, the start and end of the
    // environment's memory. Its sleep keeps the process alive for the checks.
    proef::VreemdProces ons("/usr/bin/python3", omgeving, std::nullopt, wis);
    ASSERT_TRUE(gewist(ons));
    EXPECT_TRUE(van_sessie(ons.pid(), sessie));

    if (::geteuid() != 0) GTEST_SKIP() << "een proces van een andere gebruiker vraagt root";
    proef::VreemdProces vreemd("/usr/bin/python3", omgeving, proef::VreemdProces::niemand, wis);
    ASSERT_TRUE(gewist(vreemd));
    // Losing the environment does not open the session to others: the user must still match.
    EXPECT_FALSE(van_sessie(vreemd.pid(), sessie));
}

}  // namespace
}  // namespace zindra::platform::linuxos
