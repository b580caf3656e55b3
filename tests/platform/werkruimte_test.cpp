// The front application of a Linux session: where the window system's news
// covers every change of the front, a front read after the last news is not
// asked again; anywhere else every call asks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "platform/linux/werkruimte.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::linux_bureau;

// A window system that counts how often it is asked for the front.
class TelVensters final : public Venstersysteem {
public:
    std::optional<std::int32_t> voor = static_cast<std::int32_t>(::getpid());
    std::optional<std::uint64_t> stand;  // none: news may miss a change
    int gevraagd = 0;

    std::string_view naam() const override { return "tel"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override {
        ++gevraagd;
        return voor;
    }
    bool kent_voorgrond() override { return true; }
    Afloop verberg(std::int32_t) override { return Afloop::Gedaan; }
    Afloop haal_terug(std::int32_t) override { return Afloop::Gedaan; }
    Afloop verhef_eigen(std::int32_t) override { return Afloop::Gedaan; }
    std::optional<std::vector<std::int32_t>> pids_met_venster() override { return std::nullopt; }
    std::optional<std::string> vensterklasse(std::int32_t) override { return std::nullopt; }
    std::optional<std::string> beperking() override { return std::nullopt; }
    std::optional<std::uint64_t> voorgrondstand() override { return stand; }
};

TEST(LinuxWerkruimte, TheFrontIsAskedAgainOnlyAfterNewsWhereTheNewsCoversEveryChange) {
    TelVensters v;
    LinuxWerkruimte w(v, nullptr);
    auto eigen = static_cast<std::int32_t>(::getpid());

    // No such news: every call asks.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 3);

    // News that covers everything: one read holds until the count moves.
    v.gevraagd = 0;
    v.stand = 5;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 1);
    v.stand = 6;
    v.voor = std::nullopt;  // the desktop itself came to the front
    EXPECT_FALSE(w.voorste());
    EXPECT_FALSE(w.voorste()) << "no front is an answer that holds too";
    EXPECT_EQ(v.gevraagd, 2);

    // The news stops covering (the window manager went): every call asks again.
    v.stand = std::nullopt;
    v.voor = eigen;
    EXPECT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(w.voorste()->pid, eigen);
    EXPECT_EQ(v.gevraagd, 4);
    // Back with the count seen before: what was kept then no longer holds.
    v.stand = 6;
    v.voor = std::nullopt;
    EXPECT_FALSE(w.voorste());
    EXPECT_EQ(v.gevraagd, 5);
}

}  // namespace
}  // namespace zindra::platform
