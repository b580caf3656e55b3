// The zone that governs the lock (schedules, the vault's hours) is the
// system's: a TZ set for the next start would otherwise move the lock's hours
// by as much as the user likes. The log's times are read in the same zone as
// the lock's, so they show which zone the program took.
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/programma.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zindra::proef::lees_bestand;

namespace {

// Seconds east of UTC of the system's zone now.
long systeem_verschil() {
    zindra::proef::Omgevingswaarde geen_tz("TZ", nullptr);
    ::tzset();
    std::time_t nu = std::time(nullptr);
    std::tm lok{};
    ::localtime_r(&nu, &lok);
    long uit = lok.tm_gmtoff;
    return uit;
}

// The local time of the log's last line, as seconds "as if UTC".
std::optional<std::time_t> laatste_logtijd(const std::string& log) {
    std::istringstream in(log);
    std::optional<std::time_t> uit;
    for (std::string regel; std::getline(in, regel);) {
        std::tm tm{};
        std::istringstream r(regel);
        r >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
        if (!r.fail()) uit = ::timegm(&tm);
    }
    return uit;
}

}  // namespace

TEST(Systeemzone, ATimeZoneInTheEnvironmentDoesNotMoveTheProgramsClock) {
    long systeem = systeem_verschil();
    // Nine hours from the system's zone, whichever way stays within a day.
    long ander = systeem <= 3 * 3600 ? systeem + 9 * 3600 : systeem - 9 * 3600;
    std::string tz = "XYZ" + std::to_string(-ander / 3600);  // POSIX: hours west of UTC
    zindra::proef::TijdelijkeMap map;
    auto omgeving = zindra::proef::eigen_omgeving(map.pad);
    std::erase_if(omgeving, [](const std::string& v) { return v.starts_with("TZ="); });
    omgeving.push_back("TZ=" + tz);
    auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
    auto data = map.pad / "data" / "nl.zindra.app" / "zindra.json";
    pid_t pid = zindra::proef::start_programma(omgeving, {"--verborgen"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(zindra::proef::wacht_tot([&] { return fs::exists(data) && laatste_logtijd(lees_bestand(log)); }, 20s))
        << lees_bestand(log);
    auto gelogd = laatste_logtijd(lees_bestand(log));
    zindra::proef::beeindig_programmas();
    ASSERT_TRUE(gelogd);
    std::time_t systeem_nu = std::time(nullptr) + systeem;
    // Written within the last minute, in the system's wall-clock time.
    EXPECT_LT(std::abs(static_cast<long>(systeem_nu - *gelogd)), 120L)
        << "TZ=" << tz << ": the log's last time is " << (*gelogd - systeem_nu) / 60
        << " minutes off the system's zone\n"
        << lees_bestand(log);
}
