// The real program started twice on one desktop: the second process hands its
// arguments to the first and ends, having started no other program; without
// "--verborgen" that brings the hidden main window up, with it nothing appears.
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/schil/programma.hpp"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;

extern char** environ;

namespace {

using zindra::proef::eigen_omgeving;

pid_t start(const std::vector<std::string>& variabelen, std::vector<std::string> args) {
    return zindra::proef::start_programma(variabelen, std::move(args));
}

// The exit code of our child, or -1 when it did not end within `max`.
int wacht_op_code(pid_t pid, std::chrono::milliseconds max) {
    auto eind = std::chrono::steady_clock::now() + max;
    while (std::chrono::steady_clock::now() < eind) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// Is the window one of the program's own notifications (shown in a window of
// its own where no notification service runs), not a window the user opens?
bool is_melding(Display* d, Window w) {
    Atom soort_atoom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", True);
    Atom melding = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NOTIFICATION", True);
    if (soort_atoom == None || melding == None) return false;
    Atom soort;
    int formaat;
    unsigned long stuks, rest;
    unsigned char* data = nullptr;
    bool ja = false;
    if (XGetWindowProperty(d, w, soort_atoom, 0, 8, False, XA_ATOM, &soort, &formaat, &stuks, &rest, &data) == Success &&
        data) {
        auto* soorten = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < stuks; ++i) ja = ja || soorten[i] == melding;
    }
    if (data) XFree(data);
    return ja;
}

// How many top-level windows of the process are on screen, its notifications
// left out: a start may tell something (that apps cannot be hidden here)
// without showing the program.
int getoonde_vensters(pid_t pid) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return -1;
    Atom wm_pid = XInternAtom(d, "_NET_WM_PID", True);
    int aantal = 0;
    Window wortel, ouder, *kinderen = nullptr;
    unsigned int n = 0;
    if (wm_pid != None && XQueryTree(d, DefaultRootWindow(d), &wortel, &ouder, &kinderen, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            Atom soort;
            int formaat;
            unsigned long stuks, rest;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, kinderen[i], wm_pid, 0, 1, False, XA_CARDINAL, &soort, &formaat, &stuks, &rest,
                                   &data) == Success &&
                data && stuks == 1) {
                long eigenaar = *reinterpret_cast<long*>(data);
                XWindowAttributes att;
                if (eigenaar == pid && XGetWindowAttributes(d, kinderen[i], &att) && att.map_state == IsViewable &&
                    !is_melding(d, kinderen[i]))
                    ++aantal;
            }
            if (data) XFree(data);
        }
        if (kinderen) XFree(kinderen);
    }
    XCloseDisplay(d);
    return aantal;
}

bool wacht_op_vensters(pid_t pid, int aantal, std::chrono::milliseconds max) {
    auto eind = std::chrono::steady_clock::now() + max;
    while (std::chrono::steady_clock::now() < eind) {
        if (getoonde_vensters(pid) == aantal) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace

TEST(TweedeStart, ShowsTheHiddenMainWindowUnlessStartedHidden) {
    TijdelijkeMap map;
    auto omgeving = eigen_omgeving(map.pad);
    auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
    pid_t eerste = start(omgeving, {"--verborgen"});
    ASSERT_GT(eerste, 0);
    // Up once the first commit has written the data file.
    auto data = map.pad / "data" / "nl.zindra.app" / "zindra.json";
    for (int i = 0; i < 300 && !std::filesystem::exists(data); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(data)) << lees_bestand(log);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(getoonde_vensters(eerste), 0);

    pid_t stil = start(omgeving, {"--verborgen"});
    ASSERT_GT(stil, 0);
    EXPECT_EQ(wacht_op_code(stil, 15s), 0);
    EXPECT_FALSE(wacht_op_vensters(eerste, 1, 1500ms)) << "een verborgen tweede start toonde een venster";

    // The shown start runs under strace: it hands over before it starts any
    // program (no watchdog, no desktop service).
    auto spoor = map.pad / "tweede.strace";
    auto begin = std::chrono::steady_clock::now();
    pid_t tweede = zindra::proef::start_met("/usr/bin/strace",
                                            omgeving, {"-f", "-qq", "-e", "trace=execve", "-o", spoor.string(), ZINDRA_EXE});
    ASSERT_GT(tweede, 0);
    EXPECT_EQ(wacht_op_code(tweede, 15s), 0);
    EXPECT_TRUE(wacht_op_vensters(eerste, 1, 10s)) << lees_bestand(log);
    std::cout << "tweede start tot getoond venster: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count()
              << " ms\n";
    EXPECT_EQ(getoonde_vensters(tweede), 0);
    // One program run: the second start itself.
    auto sporen = lees_bestand(spoor);
    std::size_t uitgevoerd = 0;
    for (std::size_t i = sporen.find("execve("); i != std::string::npos; i = sporen.find("execve(", i + 1)) ++uitgevoerd;
    EXPECT_EQ(uitgevoerd, 1u) << sporen;
    // Neither second start leaves a watchdog behind that brings a copy back.
    std::this_thread::sleep_for(1500ms);  // past the first relaunch's wait
    EXPECT_EQ(lees_bestand(log).find("verdween onverwacht"), std::string::npos) << lees_bestand(log);

    // Any kill counts as a crash and would bring the program back after the
    // test: it goes with its watchdog, both stopped first.
    zindra::proef::beeindig_programmas();
}

TEST(GeleverdProgramma, HasNoHeadlessRoadForTests) {
    // Headless running is the test-only build's; the shipped program, asked
    // for it without a display, fails to start like any GTK program and
    // writes nowhere.
    TijdelijkeMap map;
    auto omgeving = eigen_omgeving(map.pad);
    std::erase_if(omgeving, [](const std::string& v) {
        return v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=");
    });
    auto stand = map.pad / "stand";
    omgeving.push_back("ZINDRA_ZONDER_SCHIL=" + stand.string());
    pid_t pid = start(omgeving, {"--verborgen"});
    ASSERT_GT(pid, 0);
    int code = wacht_op_code(pid, 20s);
    EXPECT_GT(code, 0);
    EXPECT_FALSE(std::filesystem::exists(stand)) << lees_bestand(stand);
    zindra::proef::beeindig_programmas();  // when it still runs, with its watchdog
}
