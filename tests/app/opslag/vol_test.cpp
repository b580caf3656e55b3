// A data folder that cannot be written: a command whose change is not on disk
// answers with the failure (the change stays in memory and is saved later),
// and the user is told once when saving works again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "tests/app/app_opstelling.hpp"

using namespace zindra::app;
namespace fs = std::filesystem;

namespace {

// The changes a user makes.
struct Wijziging {
    const char* args;
    const char* opgeslagen;  // what the data file holds once it is saved
};
constexpr Wijziging wijzigingen[] = {
    {R"({"naam":"ingewerkt","waarde":true})", R"("ingewerkt":true)"},
    {R"({"naam":"tijdInMenubalk","waarde":false})", R"("tijdInMenubalk":false)"},
    {R"({"naam":"zwevendeVlam","waarde":true})", R"("zwevendeVlam":true)"},
};

int berichten(test::AppOpstelling& app, std::string_view tekst) {
    std::lock_guard s(app.vensters.slot);
    int n = 0;
    for (auto& [naam, payload] : app.vensters.events) n += naam == "bericht" && payload.find(tekst) != std::string::npos;
    return n;
}

// `vol(true)` makes the data folder refuse writes, `vol(false)` gives room back.
void proef_volle_schijf(test::AppOpstelling& app, const std::function<void(bool)>& vol) {
    auto bestand = app.map.pad / "zindra.json";
    ASSERT_TRUE(app.roep("zet_voorkeur", R"({"naam":"meldingen","waarde":false})"));
    const std::string voor = zindra::proef::lees_bestand(bestand);
    ASSERT_FALSE(voor.empty());

    vol(true);
    for (const auto& w : wijzigingen) {
        auto u = app.roep("zet_voorkeur", w.args);
        EXPECT_EQ(u ? std::string("ok") : u.error(), toestand::tekst_bewaren_mislukt) << w.args;
    }
    // Asking again changes nothing in memory, but what was asked is still not
    // on disk: no ok, neither for a repeat nor for an add tried twice.
    EXPECT_FALSE(app.roep("zet_voorkeur", wijzigingen[0].args));
    for (int keer = 0; keer < 2; ++keer) {
        auto u = app.roep("sites_erbij", R"({"invoer":["afleiding.example"]})");
        EXPECT_EQ(u ? std::string("ok") : u.error(), toestand::tekst_bewaren_mislukt) << keer;
    }
    // What a kill now would leave: none of the refused changes, as answered,
    // and nothing of the failed writes beside the file.
    EXPECT_EQ(zindra::proef::lees_bestand(bestand), voor);
    EXPECT_FALSE(fs::exists(fs::symlink_status(app.map.pad / "zindra.tmp")));
    app.tik();  // the clock's retry fails too, and tells nobody it worked
    EXPECT_EQ(berichten(app, toestand::tekst_weer_bewaard), 0);

    vol(false);
    app.tik();
    std::string na = zindra::proef::lees_bestand(bestand);
    for (const auto& w : wijzigingen) EXPECT_NE(na.find(w.opgeslagen), std::string::npos) << w.opgeslagen;
    EXPECT_NE(na.find("afleiding.example"), std::string::npos);
    // With everything on disk a command that changes nothing has nothing to lose: ok.
    EXPECT_TRUE(app.roep("zet_voorkeur", R"({"naam":"meldingen","waarde":false})"));
    app.tik();
    EXPECT_TRUE(app.roep("zet_voorkeur", R"({"naam":"ingewerkt","waarde":false})"));
    EXPECT_EQ(berichten(app, toestand::tekst_weer_bewaard), 1);
}

}  // namespace

TEST(VolleSchijf, AChangeThatCannotBeWrittenIsNotAnsweredOk) {
    test::AppOpstelling app;
    proef_volle_schijf(app, [&](bool vol) { app.diensten.faal_in_map = vol ? app.map.pad : fs::path(); });
}

// The same on a real file system that runs full: a small tmpfs in a mount
// namespace of this test's own, which takes root.
TEST(VolleSchijf, OnAFullFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs only as root";
    // The threads the fixture starts below share this thread's namespace.
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace of our own: " << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    test::AppOpstelling app;
    ASSERT_EQ(::mount("zindra-vol", app.map.pad.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700"), 0)
        << std::strerror(errno);
    struct Afkoppelen {
        fs::path pad;
        ~Afkoppelen() { ::umount2(pad.c_str(), MNT_DETACH); }
    } afkoppelen{app.map.pad};

    auto vuller = app.map.pad / "vuller";
    proef_volle_schijf(app, [&](bool vol) {
        if (!vol) {
            fs::remove(vuller);
            return;
        }
        int fd = ::open(vuller.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::string blok(4096, 'x');
        while (::write(fd, blok.data(), blok.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        // Single bytes too, so not even a small file fits any more.
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    });
}
