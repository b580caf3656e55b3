// The sway back end against a stand-in compositor speaking sway's IPC on a
// Unix socket: the tree read into windows, the pushed front window, the
// commands it sends (numbers only), a compositor that restarts or goes, and
// the session probe. The real compositor is in tests/linux/sway_test.cpp.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/linux/dienst/sessie.hpp"
#include "platform/linux/dienst/sway/sway_boom.hpp"
#include "platform/linux/dienst/sway/sway_vensters.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::platform::linuxos::dienst {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

bool wacht_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
    auto einde = std::chrono::steady_clock::now() + binnen;
    while (!klaar()) {
        if (std::chrono::steady_clock::now() >= einde) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A compositor's tree: workspace 1 with a tiled native window (pid 10) and a
// floating X11 window (pid 11), an empty split, and the scratchpad holding a
// window of pid 10.
Json boom(std::int64_t gefocust = 2) {
    auto venster = [&](std::int64_t id, int pid, Json extra) {
        Json v = {{"id", id}, {"type", "con"}, {"pid", pid}, {"focused", id == gefocust}, {"nodes", Json::array()}};
        v.update(extra);
        return v;
    };
    Json ws1 = {{"id", 20}, {"type", "workspace"}, {"name", "1"},
                {"nodes", {venster(2, 10, {{"app_id", "org.voorbeeld.Spel"}}),
                           {{"id", 3}, {"type", "con"}, {"nodes", Json::array()}}}},
                {"floating_nodes", {venster(4, 11, {{"type", "floating_con"}, {"app_id", nullptr},
                                                    {"window_properties", {{"class", "XTerm"}}}})}}};
    Json kladblok = {{"id", 21}, {"type", "workspace"}, {"name", "__i3_scratch"},
                     {"floating_nodes", {venster(5, 10, {{"type", "floating_con"}, {"app_id", "org.voorbeeld.Spel"}})}}};
    return {{"id", 1}, {"type", "root"}, {"nodes", {{{"id", 30}, {"type", "output"}, {"name", "__i3"}, {"nodes", {kladblok}}},
                                                      {{"id", 31}, {"type", "output"}, {"nodes", {ws1}}}}}};
}

TEST(SwayBoom, WindowsAreReadWithTheirProcessFocusAndPlace) {
    auto vs = sway::vensters_van(boom());
    ASSERT_EQ(vs.size(), 3u);
    struct Verwacht {
        std::int64_t con;
        std::int32_t pid;
        const char* klasse;
        bool gefocust, verborgen, zwevend;
    };
    Verwacht verwacht[] = {{5, 10, "org.voorbeeld.Spel", false, true, true},
                           {2, 10, "org.voorbeeld.Spel", true, false, false},
                           {4, 11, "XTerm", false, false, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vs[i].con_id, verwacht[i].con);
        EXPECT_EQ(vs[i].pid, verwacht[i].pid);
        EXPECT_EQ(vs[i].klasse, verwacht[i].klasse);
        EXPECT_EQ(vs[i].gefocust, verwacht[i].gefocust);
        EXPECT_EQ(vs[i].verborgen, verwacht[i].verborgen);
        EXPECT_EQ(vs[i].zwevend, verwacht[i].zwevend);
    }
}

TEST(SwayBoom, AContainerThatNamesNoProcessIsNoWindow) {
    for (const char* c : {R"({"id": 1})", R"({"id": 1, "pid": 0})", R"({"id": 1, "pid": -5})",
                          R"({"id": 1, "pid": 4294967297})", R"({"id": 1, "pid": "12"})", R"({"pid": 12})",
                          R"({"id": 1.5, "pid": 12})", R"([1, 2])", "null"}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(sway::venster_van(Json::parse(c)));
    }
    // A tree deeper than any layout is not followed to its bottom.
    Json diep = {{"id", 1}, {"pid", 9}};
    for (int i = 0; i < 200; ++i) diep = {{"id", 100 + i}, {"nodes", {diep}}};
    EXPECT_TRUE(sway::vensters_van(diep).empty());
}

TEST(SwayIpc, AHeaderIsMagicLengthAndTypeAndNothingElse) {
    auto k = sway::kop(sway::Soort::Boom, 300);
    ASSERT_EQ(k.size(), sway::kopmaat);
    auto terug = sway::lees_kop(k);
    ASSERT_TRUE(terug);
    EXPECT_EQ(terug->lengte, 300u);
    EXPECT_EQ(terug->soort, 4u);
    auto fout = k;
    fout[0] = 'j';
    EXPECT_FALSE(sway::lees_kop(fout));
    EXPECT_FALSE(sway::lees_kop(k.substr(0, 13)));
    EXPECT_FALSE(sway::lees_kop(sway::kop(sway::Soort::Boom, std::size_t{sway::max_bericht} + 1)));
}

// A stand-in compositor: answers the version, the tree and commands on every
// connection, pushes events to the subscribed ones, and records what it was
// asked. Its framing is written here, apart from the back end's.
class NepSway {
public:
    explicit NepSway(std::string pad) : pad_(std::move(pad)) {
        luister_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, pad_.c_str(), sizeof a.sun_path - 1);
        if (::bind(luister_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(luister_, 8) != 0)
            throw std::runtime_error("nep-sway luistert niet");
        aannemer_ = std::thread([this] { neem_aan(); });
    }
    ~NepSway() {
        ::shutdown(luister_, SHUT_RDWR);
        aannemer_.join();
        verbreek();
        for (auto& t : gesprekken_) t.join();
        ::close(luister_);
        ::unlink(pad_.c_str());
    }

    void zet_boom(Json b) {
        std::lock_guard s(slot_);
        boom_ = std::move(b);
    }
    // Commands containing `stuk` fail.
    void weiger(std::string stuk) {
        std::lock_guard s(slot_);
        weiger_ = std::move(stuk);
    }
    void duw(std::uint32_t soort, const Json& e) {
        std::lock_guard s(slot_);
        for (int fd : abonnees_) schrijf(fd, 0x80000000u | soort, e.dump());
    }
    std::vector<std::string> opdrachten() {
        std::lock_guard s(slot_);
        return opdrachten_;
    }
    int boom_vragen() {
        std::lock_guard s(slot_);
        return boom_vragen_;
    }
    // Subscriptions made so far, ended ones included.
    int abonnementen() {
        std::lock_guard s(slot_);
        return abonnementen_;
    }
    // Every open connection ends, as when the compositor restarts.
    void verbreek() {
        std::lock_guard s(slot_);
        for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }

private:
    static void schrijf(int fd, std::uint32_t soort, const std::string& inhoud) {
        std::string b = "i3-ipc";
        auto n = static_cast<std::uint32_t>(inhoud.size());
        b.append(reinterpret_cast<const char*>(&n), 4).append(reinterpret_cast<const char*>(&soort), 4).append(inhoud);
        (void)!::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
    }
    static bool lees(int fd, char* d, std::size_t n) {
        while (n > 0) {
            auto r = ::recv(fd, d, n, 0);
            if (r <= 0) return false;
            d += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    void neem_aan() {
        for (;;) {
            int fd = ::accept4(luister_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard s(slot_);
            open_.push_back(fd);
            gesprekken_.emplace_back([this, fd] { spreek(fd); });
        }
    }
    void spreek(int fd) {
        char kop[14];
        while (lees(fd, kop, 14)) {
            std::uint32_t n, soort;
            std::memcpy(&n, kop + 6, 4);
            std::memcpy(&soort, kop + 10, 4);
            std::string inhoud(n, '\0');
            if (!lees(fd, inhoud.data(), n)) break;
            std::lock_guard s(slot_);
            Json antwoord;
            if (soort == 7) {
                antwoord = {{"major", 1}, {"minor", 7}};
            } else if (soort == 4) {
                ++boom_vragen_;
                antwoord = boom_;
            } else if (soort == 2) {
                abonnees_.push_back(fd);
                ++abonnementen_;
                antwoord = {{"success", true}};
            } else if (soort == 0) {
                opdrachten_.push_back(inhoud);
                antwoord = Json::array();
                bool ok = weiger_.empty() || inhoud.find(weiger_) == std::string::npos;
                for (std::size_t i = 0, van = 0; i == 0 || van != std::string::npos; ++i, van = inhoud.find(';', van + 1))
                    antwoord.push_back({{"success", ok}});
            }
            schrijf(fd, soort, antwoord.dump());
        }
        std::lock_guard s(slot_);
        std::erase(abonnees_, fd);
        std::erase(open_, fd);
        ::close(fd);
    }

    std::string pad_;
    int luister_ = -1;
    std::mutex slot_;
    Json boom_ = boom();
    std::string weiger_;
    std::vector<std::string> opdrachten_;
    int boom_vragen_ = 0, abonnementen_ = 0;
    std::vector<int> abonnees_, open_;
    std::vector<std::thread> gesprekken_;
    std::thread aannemer_;
};

struct SwayTest : testing::Test {
    proef::TijdelijkeMap map;
    std::string pad = (map.pad / "sway-ipc.sock").string();
    std::optional<NepSway> sway{std::in_place, pad};
    std::unique_ptr<SwayVensters> v = SwayVensters::verbind(pad);

    static constexpr std::uint32_t werkblad = 0, venster = 3;
    static Json focus(std::int64_t con, int pid) { return {{"change", "focus"}, {"container", {{"id", con}, {"pid", pid}}}}; }
};

TEST_F(SwayTest, TheFrontWindowFollowsPushedFocusWithoutAskingTheTree) {
    ASSERT_TRUE(v);
    // Once the events stand, the tree is read and then kept: a read asks it
    // no more.
    ASSERT_TRUE(wacht_tot(5s, [&] {
        if (v->voorste_pid() != 10) return false;
        int vragen = sway->boom_vragen();
        return v->voorste_pid() == 10 && sway->boom_vragen() == vragen;
    }));
    EXPECT_TRUE(v->kent_voorgrond());

    int vragen_nu = sway->boom_vragen();
    sway->duw(venster, focus(4, 11));
    ASSERT_TRUE(wacht_tot(5s, [&] { return v->voorste_pid() == 11; }));
    EXPECT_EQ(sway->boom_vragen(), vragen_nu);

    // Events that leave the front open send the next read to the tree.
    struct Geval {
        const char* naam;
        std::uint32_t soort;
        Json gebeurtenis;
        std::int64_t boom_focus;
        std::optional<std::int32_t> voor;
    };
    Geval gevallen[] = {
        {"the front window closes", venster, {{"change", "close"}, {"container", {{"id", 4}, {"pid", 11}}}}, 3, std::nullopt},
        {"an empty workspace comes forward", werkblad, {{"change", "focus"}}, 0, std::nullopt},
        {"the focus goes to no window", venster, {{"change", "focus"}, {"container", {{"id", 40}}}}, 2, 10},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        sway->duw(venster, focus(4, 11));
        ASSERT_TRUE(wacht_tot(5s, [&] { return v->voorste_pid() == 11; }));
        sway->zet_boom(boom(g.boom_focus));
        int vragen = sway->boom_vragen();
        sway->duw(g.soort, g.gebeurtenis);
        EXPECT_TRUE(wacht_tot(5s, [&] { return v->voorste_pid() == g.voor && sway->boom_vragen() > vragen; }));
    }
    // Another window moving (to the scratchpad) changes nothing.
    sway->duw(venster, focus(4, 11));
    ASSERT_TRUE(wacht_tot(5s, [&] { return v->voorste_pid() == 11; }));
    int vragen = sway->boom_vragen();
    sway->duw(venster, {{"change", "move"}, {"container", {{"id", 2}, {"pid", 10}}}});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(v->voorste_pid(), 11);
    EXPECT_EQ(sway->boom_vragen(), vragen);
}

TEST_F(SwayTest, HidingBringingBackAndRaisingSendOnlyNumbers) {
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->verberg(10));
    // Pid 10 has a window in the scratchpad (con 5) and one tiled (con 2):
    // only the hidden one is shown and tiled again, then the process focused.
    EXPECT_TRUE(v->haal_terug(10));
    // Our own process's windows: the floating one, the newest, is focused.
    auto b = boom();
    b["nodes"][1]["nodes"][0]["floating_nodes"].push_back(
        {{"id", 9}, {"type", "floating_con"}, {"pid", 11}, {"app_id", "zindra"}});
    sway->zet_boom(b);
    EXPECT_TRUE(v->verhef_eigen(11));
    EXPECT_EQ(sway->opdrachten(), (std::vector<std::string>{"[pid=10] move scratchpad",
                                                            "[con_id=5] scratchpad show; [con_id=5] floating disable",
                                                            "[pid=10] focus", "[con_id=9] focus"}));

    // Nothing is sent for what is no process, or has no window.
    EXPECT_FALSE(v->verberg(0));
    EXPECT_FALSE(v->verberg(-3));
    EXPECT_FALSE(v->haal_terug(77));
    EXPECT_EQ(sway->opdrachten().size(), 4u);

    EXPECT_EQ(v->pids_met_venster(), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(v->vensterklasse(11), "XTerm");
    EXPECT_EQ(v->vensterklasse(12), std::nullopt);

    // A command the compositor refuses is a failure.
    sway->weiger("move scratchpad");
    EXPECT_FALSE(v->verberg(10));
}

TEST_F(SwayTest, RaisingWaitsForTheLockWindowToAppear) {
    ASSERT_TRUE(v);
    std::jthread later([&] {
        std::this_thread::sleep_for(200ms);
        auto b = boom();
        b["nodes"][1]["nodes"][0]["floating_nodes"].push_back({{"id", 9}, {"type", "floating_con"}, {"pid", 50}});
        sway->zet_boom(b);
    });
    EXPECT_TRUE(v->verhef_eigen(50));
    EXPECT_EQ(sway->opdrachten().back(), "[con_id=9] focus");
    // One that never comes: given up after a moment.
    EXPECT_FALSE(v->verhef_eigen(51));
}

TEST_F(SwayTest, ARestartedCompositorIsReachedAgainAndAGoneOneSaysSo) {
    ASSERT_TRUE(v);
    ASSERT_TRUE(wacht_tot(5s, [&] { return sway->abonnementen() == 1; }));
    sway->verbreek();
    EXPECT_TRUE(v->verberg(10));
    EXPECT_TRUE(wacht_tot(5s, [&] { return sway->abonnementen() == 2; }));
    sway->duw(venster, focus(4, 11));
    EXPECT_TRUE(wacht_tot(5s, [&] { return v->voorste_pid() == 11; }));
    EXPECT_EQ(v->beperking(), std::nullopt);

    sway.reset();
    EXPECT_FALSE(v->verberg(10));
    EXPECT_TRUE(wacht_tot(5s, [&] { return !v->voorste_pid(); }));
    EXPECT_FALSE(v->kent_voorgrond());
    EXPECT_EQ(v->beperking(), std::string(beperking_sway_stil));
}

// The session probe: a sway socket that answers is taken, one that does not
// gets sway's own line, and a Wayland session without one is left to the
// other desktops.
TEST_F(SwayTest, TheSessionTakesSwayOnlyWhereItsSocketAnswers) {
    v.reset();
    // No X display that answers: one would name the desktop X11.
    proef::Omgevingswaarde w("WAYLAND_DISPLAY", "wayland-1"), x("DISPLAY", nullptr);
    struct Geval {
        const char* sock;
        std::string_view naam;
        std::optional<std::string> beperking;
    };
    Geval gevallen[] = {{pad.c_str(), "sway", std::nullopt},
                        {"/nergens/sway-ipc.sock", "geen", std::string(beperking_sway_stil)},
                        {nullptr, "geen", std::string(beperking_wayland)}};
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.sock ? g.sock : "(geen)");
        proef::Omgevingswaarde s("SWAYSOCK", g.sock);
        auto gekozen = kies_venstersysteem();
        EXPECT_EQ(gekozen->naam(), g.naam);
        EXPECT_TRUE(gekozen->heeft_scherm());
        EXPECT_FALSE(gekozen->bus_kan_typen());
        EXPECT_EQ(gekozen->beperking(), g.beperking);
    }
}

}  // namespace
}  // namespace zindra::platform::linuxos::dienst
