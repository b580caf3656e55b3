// The test desktop itself: when it goes, whether it came up or failed half
// way, nothing it started runs on and the process's environment is as before,
// so the next desktop in the same process starts from a clean slate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "bureaublad.hpp"
#include "platform/procbestand.hpp"

namespace zindra::proef {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The processes whose environment holds `merk` (inherited, so a helper's
// helpers count too).
std::vector<int> met_merk(const std::string& merk) {
    std::vector<int> uit;
    std::error_code fout;
    for (fs::directory_iterator it("/proc", fout), eind; !fout && it != eind; it.increment(fout)) {
        auto naam = it->path().filename().string();
        if (naam.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string tekst = platform::lees_procbestand((it->path() / "environ").string());
        if (tekst.find(merk) != std::string::npos && std::stoi(naam) != ::getpid()) uit.push_back(std::stoi(naam));
    }
    return uit;
}

std::optional<std::string> omgeving(const char* naam) {
    const char* w = std::getenv(naam);
    return w ? std::optional<std::string>(w) : std::nullopt;
}

TEST(Bureaublad, WhenItGoesNothingItStartedRunsAndTheEnvironmentIsAsBefore) {
    const char* namen[] = {"HOME", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "PATH"};
    std::vector<std::optional<std::string>> voor;
    for (auto n : namen) voor.push_back(omgeving(n));
    auto merk = "ZINDRA_PROEF_MERK=" + std::to_string(::getpid());
    Omgevingswaarde gemerkt("ZINDRA_PROEF_MERK", std::to_string(::getpid()).c_str());

    // One that comes up, with a browser's worth of helpers under it.
    {
        Bureaublad b;
        ASSERT_FALSE(met_merk(merk).empty());
    }
    EXPECT_TRUE(wacht_tot(3s, [&] { return met_merk(merk).empty(); })) << met_merk(merk).size() << " over";
    for (std::size_t i = 0; i < voor.size(); ++i) EXPECT_EQ(omgeving(namen[i]), voor[i]) << namen[i];

    // One whose session bus cannot start: the display is up by then.
    TijdelijkeMap bin;
    fs::create_symlink("/usr/bin/Xvfb", bin.pad / "Xvfb");
    {
        Omgevingswaarde pad("PATH", bin.pad.c_str());
        EXPECT_THROW(Bureaublad b, std::runtime_error);
    }
    EXPECT_TRUE(wacht_tot(3s, [&] { return met_merk(merk).empty(); })) << met_merk(merk).size() << " over";
    for (std::size_t i = 0; i < voor.size(); ++i) EXPECT_EQ(omgeving(namen[i]), voor[i]) << namen[i];
}

}  // namespace
}  // namespace zindra::proef
