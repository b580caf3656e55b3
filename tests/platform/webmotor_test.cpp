// Which web engine a process carries, from the files it mapped: what a user
// cannot change with a flag or a window class.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/wachter_identiteit.hpp"

namespace zindra::platform::linux_bureau {
namespace {

std::string regel(std::string_view pad) {
    return "7f0000000000-7f0000001000 r--p 00000000 08:01 1234    " + std::string(pad) + "\n";
}

TEST(Webmotor, TheMappedFilesNameTheEngine) {
    struct Geval {
        std::vector<std::string_view> paden;
        Webmotor motor;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {{"/usr/lib/firefox-esr/libxul.so", "/usr/lib/x86_64-linux-gnu/libc.so.6"}, Webmotor::Gecko},
             // A renamed copy still maps its engine, wherever it lies.
             {{"/home/a/vim-map/vim", "/usr/lib/firefox-esr/libxul.so"}, Webmotor::Gecko},
             {{"/usr/lib/chromium/chromium", "/usr/lib/chromium/resources.pak", "/usr/lib/chromium/icudtl.dat"},
              Webmotor::Chromium},
             {{"/usr/share/code/code", "/usr/share/code/resources.pak", "/usr/share/code/icudtl.dat"}, Webmotor::Chromium},
             {{"/usr/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6.4.2"}, Webmotor::Chromium},
             {{"/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0.13.7"}, Webmotor::WebKit},
             // One pack alone is any program's resources.
             {{"/opt/spel/resources.pak"}, Webmotor::Geen},
             {{"/usr/bin/gedit", "/usr/lib/x86_64-linux-gnu/libgtk-3.so.0"}, Webmotor::Geen},
             {{"[heap]", "[vdso]"}, Webmotor::Geen},
         }) {
        std::string maps;
        for (auto p : g.paden) maps += regel(p);
        EXPECT_EQ(webmotor_uit_maps(maps), g.motor) << maps;
    }
}

TEST(Webmotor, AProcessThatIsGoneHasNoneAndThisOneHasNoEngine) {
    EXPECT_EQ(webmotor_van(getpid()), Webmotor::Geen);
    EXPECT_FALSE(webmotor_van(0x3ffffffe));
}

}  // namespace
}  // namespace zindra::platform::linux_bureau
