// The real program started where the display refuses it: a display that is
// there but takes no client (all its connection slots taken) is tried again
// by the watchdog for as long as it answers; with no display named at all
// there is nothing to lock, and the watchdog stays away.
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/programma.hpp"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;

namespace {

// An X display that accepts a connection and closes it at once, as a server
// whose client slots are all taken does; on the abstract name Xlib tries first.
struct VolBeeldscherm {
    int fd = -1;
    int nummer = 0;
    std::atomic<bool> klaar{false};
    std::thread lus;
    VolBeeldscherm() {
        for (nummer = 900 + ::getpid() % 500; nummer < 2000; ++nummer) {
            fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::string naam = "/tmp/.X11-unix/X" + std::to_string(nummer);
            std::memcpy(a.sun_path + 1, naam.data(), naam.size());
            auto lengte = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + naam.size());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), lengte) == 0 && ::listen(fd, 16) == 0) break;
            ::close(fd);
            fd = -1;
        }
        lus = std::thread([this] {
            while (!klaar) {
                int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) ::close(c);
            }
        });
    }
    // Gone, as when the session ends.
    void stop() {
        if (klaar.exchange(true)) return;
        ::shutdown(fd, SHUT_RDWR);
        lus.join();
        ::close(fd);
    }
    ~VolBeeldscherm() { stop(); }
};

std::size_t tel(const std::string& tekst, std::string_view wat) {
    std::size_t n = 0;
    for (auto i = tekst.find(wat); i != std::string::npos; i = tekst.find(wat, i + 1)) ++n;
    return n;
}

std::vector<std::string> met(std::vector<std::string> omgeving, const std::string& display) {
    std::erase_if(omgeving, [](const std::string& v) { return v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY="); });
    if (!display.empty()) omgeving.push_back("DISPLAY=" + display);
    return omgeving;
}

}  // namespace

TEST(BeeldschermStart, ARefusingDisplayIsTriedAgainWhileItAnswersAndNoDisplayIsNot) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    {
        TijdelijkeMap map;
        auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
        // The folder of a program that ran here before: the watchdogs' lines
        // land there while no start gets as far as its own log.
        std::filesystem::create_directories(log.parent_path());
        VolBeeldscherm vol;
        ASSERT_GE(vol.fd, 0);
        pid_t eerste = zindra::proef::start_programma(met(zindra::proef::eigen_omgeving(map.pad), ":" + std::to_string(vol.nummer)), {"--verborgen"});
        ASSERT_GT(eerste, 0);
        EXPECT_TRUE(zindra::proef::wacht_tot(
            [&] { return tel(lees_bestand(log), "waakhond: Zindra verdween onverwacht en is teruggebracht") >= 2; }, 30s))
            << lees_bestand(log);
        // The display gone: the chain ends by itself.
        vol.stop();
        EXPECT_TRUE(zindra::proef::wacht_tot([&] { return lees_bestand(log).find("Zindra komt niet terug") != std::string::npos; },
                                             30s))
            << lees_bestand(log);
        zindra::proef::beeindig_programmas();
    }
    {
        TijdelijkeMap map;
        auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
        std::filesystem::create_directories(log.parent_path());
        pid_t eerste = zindra::proef::start_programma(met(zindra::proef::eigen_omgeving(map.pad), ""), {"--verborgen"});
        ASSERT_GT(eerste, 0);
        EXPECT_TRUE(zindra::proef::wacht_op_einde(eerste, 15s));
        std::this_thread::sleep_for(1500ms);  // past the first relaunch's wait
        EXPECT_EQ(lees_bestand(log).find("verdween onverwacht"), std::string::npos) << lees_bestand(log);
        zindra::proef::beeindig_programmas();
    }
}
