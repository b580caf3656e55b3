// Which web engine a process carries, from the files it mapped, and whether
// they are a browser's own build of it: what a user cannot change with a
// flag, a window class or a new name.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/wachter_identiteit.hpp"

namespace zindra::platform::linuxos {
namespace {

std::string regel(std::string_view pad) {
    return "7f0000000000-7f0000001000 r--p 00000000 08:01 1234    " + std::string(pad) + "\n";
}

TEST(Webmotor, TheMappedFilesNameTheEngineAndABrowsersOwnBuild) {
    struct Geval {
        std::vector<std::string_view> paden;
        Motorvondst vondst;
    };
    for (const auto& g : std::initializer_list<Geval>{
             // Firefox: Gecko with its browser part beside it.
             {{"/usr/lib/firefox-esr/libxul.so", "/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/firefox-esr/omni.ja",
               "/usr/lib/firefox-esr/browser/omni.ja"},
              {Webmotor::Gecko, true}},
             // A renamed copy still maps its engine and that part, wherever it lies.
             {{"/home/a/vim-map/vim", "/usr/lib/firefox-esr/libxul.so", "/usr/lib/firefox-esr/browser/omni.ja"},
              {Webmotor::Gecko, true}},
             // A mail program on Gecko has no browser part; one elsewhere is not its own.
             {{"/usr/lib/thunderbird/libxul.so", "/usr/lib/thunderbird/omni.ja"}, {Webmotor::Gecko, false}},
             {{"/usr/lib/thunderbird/libxul.so", "/home/a/browser/omni.ja"}, {Webmotor::Gecko, false}},
             // Chromium's packs and libraries are mapped alike by the browser and
             // by programs built on it: the executable decides.
             {{"/usr/lib/chromium/chromium", "/usr/lib/chromium/resources.pak", "/usr/lib/chromium/icudtl.dat"},
              {Webmotor::Chromium, false}},
             {{"/usr/share/code/code", "/usr/share/code/resources.pak", "/usr/share/code/icudtl.dat"},
              {Webmotor::Chromium, false}},
             {{"/usr/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6.4.2"}, {Webmotor::Chromium, false}},
             {{"/opt/spotify/libcef.so"}, {Webmotor::Chromium, false}},
             {{"/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.13.7"}, {Webmotor::WebKit, false}},
             // Epiphany's own library, under whatever name its program runs.
             {{"/home/a/kopie/vim", "/usr/lib/x86_64-linux-gnu/epiphany-browser/libephymain.so",
               "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.13.7"},
              {Webmotor::WebKit, true}},
             // One pack alone is any program's resources.
             {{"/opt/spel/resources.pak"}, {}},
             {{"/usr/bin/gedit", "/usr/lib/x86_64-linux-gnu/libgtk-3.so.0"}, {}},
             {{"[heap]", "[vdso]"}, {}},
         }) {
        std::string maps;
        for (auto p : g.paden) maps += regel(p);
        EXPECT_EQ(motor_uit_maps(maps), g.vondst) << maps;
    }
}

// The system's list of web browsers: each candidate's path with its
// priority, never the link itself nor a follower's path (a manual page).
TEST(Webmotor, TheSystemsBrowserListNamesItsCandidatesOnly) {
    const std::string lijst =
        "auto\n/usr/bin/x-www-browser\nx-www-browser.1.gz\n/usr/share/man/man1/x-www-browser.1.gz\n\n"
        "/usr/bin/chromium\n40\n\n/usr/bin/epiphany-browser\n85\n/usr/share/man/man1/epiphany-browser.1.gz\n"
        "/usr/bin/surf\n30\n/usr/share/man/man1/surf.1.gz\n\n";
    EXPECT_EQ(alternatieven_uit(lijst),
              (std::vector<std::string>{"/usr/bin/chromium", "/usr/bin/epiphany-browser", "/usr/bin/surf"}));
    EXPECT_TRUE(alternatieven_uit("").empty());
    EXPECT_TRUE(alternatieven_uit("auto\n/usr/bin/x-www-browser\n").empty());
}

TEST(Webmotor, AProcessThatIsGoneHasNoneAndThisOneHasNoEngine) {
    EXPECT_EQ(motor_van(getpid()), Motorvondst{});
    EXPECT_FALSE(motor_van(0x3ffffffe));
}

}  // namespace
}  // namespace zindra::platform::linuxos
