// Which processes a toplevel of a wlroots compositor belongs to, from the
// app_id its client chose: through the desktop entries that name it, the
// processes running their program, the program's own helpers left out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "platform/linux/dienst/wlr/wlr_herkomst.hpp"
#include "tests/platform/linux/vreemd_proces.hpp"

namespace zindra::platform::linuxos::dienst::wlr {
namespace {

using gio::DesktopApp;

DesktopApp herkomst_app(const char* id, const char* programma, const char* klasse = "") {
    DesktopApp a;
    a.id = id;
    a.naam = id;
    a.programma = programma;
    a.vensterklasse = klasse;
    return a;
}

Procesbeeld herkomst_proces(std::int32_t pid, std::int32_t ouder, const char* exe, const char* arg0, const char* arg1 = "",
                            bool in_sessie = true) {
    return {pid, ouder, exe, arg0, arg1, in_sessie};
}

const std::vector<DesktopApp> herkomst_apps = {
    herkomst_app("org.mozilla.firefox", "/usr/lib/firefox-esr/firefox-esr"),
    herkomst_app("gtk3-demo", "gtk3-demo"),
    herkomst_app("com.example.Kladblok", "/opt/kladblok/bin/kladblok", "Kladje"),
};

const std::vector<Procesbeeld> herkomst_processen = {
    herkomst_proces(100, 1, "/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr/firefox-esr"),
    herkomst_proces(101, 100, "/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr/firefox-esr"),
    herkomst_proces(200, 1, "/usr/bin/gtk3-demo", "gtk3-demo"),
    herkomst_proces(210, 1, "/usr/bin/gtk3-demo (deleted)", "gtk3-demo"),
    // Another user's copy, or one in another session of ours, with a helper.
    herkomst_proces(150, 1, "/usr/bin/gtk3-demo", "gtk3-demo", "", false),
    herkomst_proces(151, 150, "/usr/bin/gtk3-demo", "gtk3-demo", "", false),
    herkomst_proces(300, 1, "/opt/kladblok/bin/kladblok", "kladblok"),
    herkomst_proces(400, 1, "/usr/bin/python3.11", "python3", "/usr/bin/rekenaar"),
    herkomst_proces(500, 1, "/usr/bin/foot", "foot"),
};

TEST(WlrHerkomst, AnAppIdLeadsToTheProcessesOfItsProgram) {
    struct Geval {
        const char* app_id;
        std::vector<std::int32_t> pids;
    } gevallen[] = {
        {"org.mozilla.firefox", {100}},   // entry id; the child is the program's own
        {"firefox-esr", {100}},           // the program's name (an X11 class in lower case)
        {"Firefox-esr", {100}},           // an X11 class as written
        {"gtk3-demo", {200, 210}},        // two instances, one of a replaced file; none of another session
        {"Kladje", {300}},                // StartupWMClass
        {"com.example.Kladblok", {300}},  // its entry's id
        {"rekenaar", {400}},              // a script: the interpreter's argument names it
        {"foot", {500}},                  // no entry: the app_id as the program's name
        {"org.example.Onbekend", {}},
        {"", {}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.app_id);
        auto namen = programmanamen(g.app_id, herkomst_apps);
        EXPECT_EQ(processen_van(namen, herkomst_processen), g.pids);
    }
}

TEST(WlrHerkomst, ThisUsersProcessesAreReadWithTheirExecutableAndParent) {
    auto alle = lees_processen(eigen_sessie());
    auto ik = std::ranges::find(alle, static_cast<std::int32_t>(::getpid()), &Procesbeeld::pid);
    ASSERT_NE(ik, alle.end());
    EXPECT_EQ(ik->ouder, static_cast<std::int32_t>(::getppid()));
    EXPECT_FALSE(ik->uitvoerbaar.empty());
    EXPECT_FALSE(ik->arg0.empty());
}

// The program runs beside the test in this session, in another session of
// this user (another compositor), and as another user on our very display:
// only the first is the toplevel's.
TEST(WlrHerkomst, AnotherSessionsCopyOfTheProgramIsNotTheToplevels) {
    proef::TijdelijkeMap runtime;
    const auto naam = "zindra-herkomst-" + std::to_string(::getpid());
    proef::Programmakopie programma(naam);
    const Sessiemerk sessie{static_cast<std::uint32_t>(::getuid()), (runtime.pad / "wayland-1").string(), std::nullopt};
    const std::string rt = "XDG_RUNTIME_DIR=" + runtime.pad.string();

    proef::VreemdProces elders(programma.pad, {rt, "WAYLAND_DISPLAY=wayland-2"});
    std::optional<proef::VreemdProces> vreemd;
    if (::geteuid() == 0) vreemd.emplace(programma.pad, std::vector<std::string>{rt, "WAYLAND_DISPLAY=wayland-1"}, proef::VreemdProces::niemand);
    proef::VreemdProces ons(programma.pad, {rt, "WAYLAND_DISPLAY=wayland-1"});

    std::vector<std::string> namen{naam};
    EXPECT_EQ(processen_van(namen, lees_processen(sessie)), std::vector<std::int32_t>{ons.pid()});
}

}  // namespace
}  // namespace zindra::platform::linuxos::dienst::wlr
