/*
 * Checks the desktop entry that starts the program at login on XDG desktops. exec_regel quotes the
 * arguments, meestart_tekst puts them into the file's text and lees_exec undoes the quoting, which
 * is how XdgMeestarten can tell an entry of its own from that of another copy. The fixture points
 * XDG_CONFIG_HOME at a temporary directory, so the user's real autostart directory stays out of
 * it. Later tests change the file from outside and watch MeestartenAan notice and repair it, and
 * one lets GIO launch a script through the entry.
 */
#include "app/integratie/xdg_meestarten.hpp"
#include "app/integratie/meestarten.hpp"

#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/steun/log_opname.hpp"

using namespace zindra::app;
using namespace zindra::app::integratie;
namespace fs = std::filesystem;
using zindra::proef::Omgevingswaarde;
using zindra::proef::TijdelijkeMap;

namespace {

// A program path and the Exec value it should give. Two tests share the table: one checks the text
// itself, the other goes through a written file.
struct ExecGeval {
    std::string pad;
    std::string regel;  // the Exec value; empty: only the round trip is checked
};
// A plain path stays bare, a space or apostrophe forces double quotes, and '%' is doubled with or
// without quotes because launchers read it as the start of a field code.
const ExecGeval exec_gevallen[] = {
    {"/usr/bin/zindra", "/usr/bin/zindra --verborgen"},
    {"/home/an/Mijn programma's/zindra", "\"/home/an/Mijn programma's/zindra\" --verborgen"},
    // In quotes '"', '`', '$' and '\\' take a backslash; '%' is doubled.
    {"/a b/$x\\y%", "\"/a b/\\$x\\\\y%%\" --verborgen"},
    {"/opt/100%/zindra", "/opt/100%%/zindra --verborgen"},
    {"/t/\"aan\"`tik`;&|<>~*?#()/z", ""},
    {"/t/tab\there/z", ""},
    {"/t/regel\nnieuw/z", ""},
    {" /t/ü €/z\\", ""},
};

}  // namespace

TEST(ExecRegel, QuotesWhatTheLauncherWouldSplitAndReadsBackTheSameArguments) {
    for (const auto& g : exec_gevallen) {
        SCOPED_TRACE(g.pad);
        auto regel = exec_regel({g.pad, "--verborgen"});
        ASSERT_TRUE(regel) << regel.error();
        if (!g.regel.empty()) {
            EXPECT_EQ(*regel, g.regel);
        }
        // Reading back has to give the exact path, since is_aan depends on that comparison.
        auto terug = lees_exec(*regel);
        ASSERT_TRUE(terug);
        EXPECT_EQ(*terug, (std::vector<std::string>{g.pad, "--verborgen"}));
    }
    // Refused rather than written in a damaged form. Tab and newline are control characters as
    // well, yet the table shows that those two are carried.
    EXPECT_FALSE(exec_regel({"/t/\xff/z"}));   // not UTF-8
    EXPECT_FALSE(exec_regel({"/t/\x01/z"}));   // a control character
    // An unclosed quote gives no arguments at all, not a guess at where the path ended.
    EXPECT_FALSE(lees_exec("\"/open/zonder/einde --verborgen"));

    // In the file the string escapes come on top of the quoting: one line,
    // each backslash doubled. A path with '%' starts through env.
    auto tekst = meestart_tekst("/a b/$x\\y%\n");
    ASSERT_TRUE(tekst);
    EXPECT_NE(tekst->find("\nExec=/usr/bin/env \"/a b/\\\\$x\\\\\\\\y%%\\n\" --verborgen\n"), std::string::npos) << *tekst;
}

// The members build on each other in this order: the directory, the variable that points to it,
// the paths inside it, then the object under test. The program path holds a space and an
// apostrophe, so the plain tests need quoting too. The program itself is not created here; writing
// an entry does not need it.
class XdgMeestartenTest : public testing::Test {
protected:
    TijdelijkeMap map;
    Omgevingswaarde xdg{"XDG_CONFIG_HOME", map.pad.c_str()};
    fs::path programma = map.pad / "Mijn Programma's" / "zindra";
    fs::path ingang = map.pad / "autostart" / "nl.zindra.app.desktop";
    XdgMeestarten f{programma};
};

TEST_F(XdgMeestartenTest, WritesAnEntryThatStartsThisProgramHiddenAndRemovesIt) {
    EXPECT_EQ(f.is_aan(), false);
    // Turning off is allowed when there is no entry: the wanted state is already there.
    EXPECT_TRUE(f.zet_uit());  // nothing to remove

    ASSERT_TRUE(f.zet_aan());
    EXPECT_EQ(f.is_aan(), true);
    std::string tekst = zindra::proef::lees_bestand(ingang);
    EXPECT_NE(tekst.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(tekst.find("\nExec=\"" + programma.string() + "\" --verborgen\n"), std::string::npos);
    // TryExec names one file and is not a command line, so the path stands there without quotes.
    EXPECT_NE(tekst.find("\nTryExec=" + programma.string() + "\n"), std::string::npos) << "skipped once the program is gone";
    struct stat st {};
    ASSERT_EQ(::stat(ingang.c_str(), &st), 0);
    // Readable for everyone and writable for the owner only, and not executable.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(ingang.parent_path()), fs::directory_iterator{}), 1);

    // Another copy of the program does not count the entry as its own.
    XdgMeestarten elders{fs::path("/opt/zindra/zindra")};
    // Both objects use the same file, because its name is fixed. Only the path in the Exec line
    // tells them apart.
    EXPECT_EQ(elders.is_aan(), false);
    ASSERT_TRUE(elders.zet_aan());  // and takes it over
    EXPECT_EQ(elders.is_aan(), true);
    EXPECT_EQ(f.is_aan(), false);

    // Removal does not ask whose entry it is: f removes the file although it now names the other
    // path.
    ASSERT_TRUE(f.zet_uit());
    EXPECT_FALSE(fs::exists(ingang));
    EXPECT_EQ(f.is_aan(), false);
}

TEST_F(XdgMeestartenTest, AnyPathAnExecLineCanCarryIsReadBackAsThisProgram) {
    for (const auto& g : exec_gevallen) {
        SCOPED_TRACE(g.pad);
        XdgMeestarten eigen{fs::path(g.pad)};
        // Each pass writes over the entry of the pass before, so replacing an existing file is
        // tested along the way.
        ASSERT_TRUE(eigen.zet_aan());
        EXPECT_EQ(eigen.is_aan(), true);
        EXPECT_EQ(f.is_aan(), false);
    }
}

TEST_F(XdgMeestartenTest, AnEntrySwitchedOffByTheDesktopIsOffAndTurningOnRestoresIt) {
    // There are two ways to switch an entry off: the standard Hidden key and GNOME's own key.
    // Either one has to count as off.
    for (std::string uit : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(uit);
        ASSERT_TRUE(f.zet_aan());
        std::string tekst = zindra::proef::lees_bestand(ingang);
        if (uit.starts_with("X-GNOME")) {
            // 30 is the length of the text being replaced, so the line is changed in place.
            tekst.replace(tekst.find("X-GNOME-Autostart-enabled=true"), 30, uit);
        } else {
            // Adding at the end works because the file ends inside its main group; the same line
            // under another group is shown below to have no effect.
            tekst += uit + "\n";
        }
        // The stream is a temporary, so the file is written and closed before the next line reads
        // it.
        std::ofstream(ingang) << tekst;
        EXPECT_EQ(f.is_aan(), false);
        ASSERT_TRUE(f.zet_aan());
        EXPECT_EQ(f.is_aan(), true);
    }
    // A key of another group does not count.
    std::ofstream(ingang, std::ios::app) << "[Desktop Action x]\nHidden=true\n";
    EXPECT_EQ(f.is_aan(), true);
}

// While a lock must survive a restart, an entry that the user removes or that
// the desktop's own switch turns off is seen at the next beat and written back.
TEST_F(XdgMeestartenTest, AnEntryChangedFromOutsideWhileNeededIsSeenAndWrittenBack) {
    // One change made from outside, with the name the trace prints. The lambdas capture nothing
    // and so fit a plain function pointer.
    struct Wijziging {
        const char* naam;
        void (*doe)(const fs::path&);
    };
    const Wijziging wijzigingen[] = {
        {"removed", [](const fs::path& p) { fs::remove(p); }},
        {"Hidden=true", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "Hidden=true\n"; }},
        {"the desktop's switch",
         [](const fs::path& p) {
             std::string t = zindra::proef::lees_bestand(p);
             t.replace(t.find("X-GNOME-Autostart-enabled=true"), 30, "X-GNOME-Autostart-enabled=false");
             std::ofstream(p, std::ios::trunc) << t;
         }},
    };
    // veranderd tells that the entry needs another look, and zet_aan takes that look and repairs
    // what is off. They are called in turn, as the beat would do.
    MeestartenAan aan{f, false};
    EXPECT_FALSE(aan.veranderd());  // nothing set yet: the start of a need writes it
    aan.zet_aan();
    ASSERT_EQ(f.is_aan(), true);
    for (const auto& w : wijzigingen) {
        SCOPED_TRACE(w.naam);
        // A fresh capture per pass, so the message found below must come from this change.
        LogOpname log;
        EXPECT_FALSE(aan.veranderd());
        w.doe(ingang);
        EXPECT_EQ(f.is_aan(), false);
        ASSERT_TRUE(aan.veranderd());
        // A change is reported once. Without that, each beat would start another repair while the
        // first is still waiting.
        EXPECT_FALSE(aan.veranderd()) << "asked again before the answer ran";
        aan.zet_aan();
        EXPECT_EQ(f.is_aan(), true);
        // The entry's own rewrite must not look like a change from outside, or the repairs would
        // never stop.
        EXPECT_FALSE(aan.veranderd());
        EXPECT_TRUE(log.bevat("start bij inloggen is van buitenaf weggehaald of uitgezet terwijl een afspraak een "
                              "herstart moet overleven; Zindra zet het weer aan"));
    }
    // A change that leaves it on is looked at and left alone, without a word.
    LogOpname log;
    std::ofstream(ingang, std::ios::app) << "# a comment\n";
    // Any change to the file asks for a look. Only the look finds that the entry still works, so
    // nothing is logged.
    ASSERT_TRUE(aan.veranderd());
    aan.zet_aan();
    EXPECT_EQ(f.is_aan(), true);
    EXPECT_TRUE(log.regels().empty());
    EXPECT_FALSE(aan.veranderd());
}

TEST_F(XdgMeestartenTest, NeverFollowsASymbolicLink) {
    fs::create_directories(ingang.parent_path());
    fs::path doel = map.pad / "elders.desktop";
    // The link leads to a fully valid entry for this very program, so the refusal can only come
    // from the link itself.
    auto eigen = meestart_tekst(programma);
    ASSERT_TRUE(eigen);
    std::ofstream(doel) << *eigen;
    fs::create_symlink(doel, ingang);

    EXPECT_EQ(f.is_aan(), false);
    auto aan = f.zet_aan();
    ASSERT_FALSE(aan);
    EXPECT_NE(aan.error().find("koppeling"), std::string::npos);
    // Turning off fails as well, and both the link and the file behind it stay as they were.
    EXPECT_FALSE(f.zet_uit());
    EXPECT_TRUE(fs::is_symlink(ingang));
    EXPECT_EQ(zindra::proef::lees_bestand(doel), *eigen);
}

TEST(AutostartMap, FollowsXdgConfigHomeThenHome) {
    Omgevingswaarde home{"HOME", "/home/an"};
    {
        Omgevingswaarde xdg{"XDG_CONFIG_HOME", "/cfg"};
        EXPECT_EQ(autostart_map(), fs::path("/cfg/autostart"));
    }
    {
        // The XDG rules call a relative path invalid, so the default below HOME is used.
        Omgevingswaarde xdg{"XDG_CONFIG_HOME", "relatief"};  // not absolute: ignored
        EXPECT_EQ(autostart_map(), fs::path("/home/an/.config/autostart"));
    }
    Omgevingswaarde xdg{"XDG_CONFIG_HOME", nullptr};
    Omgevingswaarde geen_home{"HOME", nullptr};
    // With neither variable there is no directory to name, and turning on must then fail instead
    // of writing below the working directory.
    EXPECT_EQ(autostart_map(), std::nullopt);
    XdgMeestarten f{fs::path("/usr/bin/zindra")};
    EXPECT_FALSE(f.zet_aan());
}

TEST(XdgMeestarten, WithoutAKnownProgramPathNothingIsWritten) {
    TijdelijkeMap map;
    Omgevingswaarde xdg{"XDG_CONFIG_HOME", map.pad.c_str()};
    XdgMeestarten f{std::unexpected(std::string("geen pad"))};
    EXPECT_FALSE(f.is_aan());
    EXPECT_FALSE(f.zet_aan());
    // Not even the directory is made: the missing path is noticed before anything touches the
    // disk.
    EXPECT_FALSE(fs::exists(map.pad / "autostart"));
}

// What the session does with the entry: GIO loads it and starts the program,
// with the same path, whatever characters the path holds.
TEST_F(XdgMeestartenTest, TheDesktopSessionLoadsTheEntryAndStartsThisProgram) {
    // Each name holds something that one of the layers treats specially: field codes, quotes, a
    // variable and backticks. If a layer expanded any of it, another path would be started.
    for (std::string naam : {"gewoon", "100%", "100%% en 'aanhalingen' \"dubbel\"", "$HOME`x`"}) {
        SCOPED_TRACE(naam);
        fs::path prog = map.pad / naam / "zindra";
        fs::path uit = map.pad / "gestart";
        fs::create_directories(prog.parent_path());
        std::ofstream(prog) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ZINDRA_GESTART\"\n";
        fs::permissions(prog, fs::perms::owner_all);
        Omgevingswaarde gestart{"ZINDRA_GESTART", uit.c_str()};
        // Output of the previous pass would end the wait below at once.
        fs::remove(uit);

        XdgMeestarten eigen{prog};
        ASSERT_TRUE(eigen.zet_aan());
        EXPECT_EQ(eigen.is_aan(), true);
        // GIO gives null for an entry it will not load, for example when the TryExec program is
        // missing. The script is therefore created and made executable first.
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(ingang.c_str());
        ASSERT_NE(info, nullptr) << "GIO refuses the entry";
        GError* fout = nullptr;
        bool gestart_ok = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &fout);
        g_object_unref(info);
        ASSERT_TRUE(gestart_ok) << (fout ? fout->message : "");
        auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string gelezen;
        // The launch returns without waiting for the program, so the file is polled for up to ten
        // seconds. The argument is the last line written, so finding it means the output is
        // complete.
        while ((gelezen = zindra::proef::lees_bestand(uit)).find("--verborgen\n") == std::string::npos &&
               std::chrono::steady_clock::now() < einde)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(gelezen, prog.string() + "\n--verborgen\n");
    }
    // A path env would take for a variable is refused with a reason, not written.
    XdgMeestarten onstartbaar{map.pad / "a=100%" / "zindra"};
    auto r = onstartbaar.zet_aan();
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("%"), std::string::npos);
}
