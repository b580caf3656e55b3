// This computer's desktop. Linux has no application bundles, no events between
// applications and no accessibility trust of the kind the adapters use, so
// those services answer "not available" honestly: no frontmost application
// is known, events reach no process, and the program is not trusted. What
// Linux does have is used: processes from /proc, the signal-0 probe and the
// monotonic clock (CLOCK_MONOTONIC stands still during suspend, like the
// clock the adapters expect).
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.hpp"

namespace zindra::platform {

namespace {

class LinuxWerkruimte final : public Werkruimte {
public:
    std::optional<Proces> voorste() override { return std::nullopt; }
    std::optional<Proces> met_pid(std::int32_t pid) override {
        if (pid < 1) return std::nullopt;
        std::error_code fout;
        auto map = std::filesystem::path("/proc") / std::to_string(pid);
        if (!std::filesystem::is_directory(map, fout)) return std::nullopt;
        Proces p;
        p.pid = pid;
        auto exe = std::filesystem::read_symlink(map / "exe", fout);
        if (!fout) p.uitvoerbaar = exe.native();
        return p;
    }
    std::vector<Proces> met_bundel_id(std::string_view) override { return {}; }
    bool verberg(std::int32_t) override { return false; }
    bool haal_naar_voren(std::int32_t) override { return false; }
    std::optional<std::string> app_pad(std::string_view) override { return std::nullopt; }
    void open_url(std::string_view) override {}
    ProcesPeiling peil(std::int32_t pid) override {
        if (::kill(pid, 0) == 0) return ProcesPeiling::Leeft;
        return errno == ESRCH ? ProcesPeiling::Weg : ProcesPeiling::Onzeker;
    }
    std::optional<std::string> icoon_png(const std::string&) override { return std::nullopt; }
};

class LinuxEvents final : public Eventdienst {
public:
    EventAntwoord stuur(const AppleEvent&, std::uint32_t, int) override { return EventAntwoord{-600, false, {}, {}}; }
    std::int32_t bepaal_toestemming(std::int32_t, bool) override { return -600; }
    bool abonneer_privacy() override { return false; }
    std::optional<bool> privacy_gewijzigd() override { return std::nullopt; }
};

class LinuxToegang final : public Toegang {
public:
    bool vertrouwd(bool) override { return false; }
};

class LinuxTijd final : public Tijd {
public:
    std::chrono::nanoseconds monotoon() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
    void slaap(std::chrono::milliseconds duur) override { std::this_thread::sleep_for(duur); }
};

}  // namespace

Platform& systeem_platform(Platform::Logger log) {
    static LinuxWerkruimte werkruimte;
    static LinuxEvents events;
    static LinuxToegang toegang;
    static LinuxTijd tijd;
    static Platform p(werkruimte, events, toegang, tijd, std::move(log));
    return p;
}

}  // namespace zindra::platform
