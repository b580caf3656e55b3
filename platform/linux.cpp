// This computer's desktop. The guard's services (front application, hiding,
// reading and redirecting browsers, the accessibility switch) are the
// session's own, chosen in platform/linux; installed applications, their icons
// and opening addresses come from GIO. Linux has no application bundles and no
// events between applications: that service answers "not available"
// honestly, and every browser goes through the accessibility bus. What else
// Linux has is used: processes from /proc, the signal-0 probe and the
// monotonic clock (CLOCK_MONOTONIC stands still during suspend, like the
// clock the adapters expect).
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/linux/wachter_sessie.hpp"
#include "platform/linux/gio_apps.hpp"
#include "platform/linux/gio_iconen.hpp"
#include "platform/linux/gio_openen.hpp"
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
    // The desktop entry of an installed application, by desktop-file id.
    std::optional<std::string> app_pad(std::string_view id) override {
        auto app = gio::zoek_app(id, gio::standaard_exportmappen());
        if (!app) return std::nullopt;
        return app->pad;
    }
    void open_url(std::string_view adres) override { (void)gio::open_adres(adres); }
    ProcesPeiling peil(std::int32_t pid) override {
        if (::kill(pid, 0) == 0) return ProcesPeiling::Leeft;
        return errno == ESRCH ? ProcesPeiling::Weg : ProcesPeiling::Onzeker;
    }
    std::optional<std::string> icoon_png(const std::string& pad) override { return gio::icoon_png(pad); }
};

class LinuxEvents final : public Eventdienst {
public:
    EventAntwoord stuur(const AppleEvent&, std::uint32_t, int) override { return EventAntwoord{-600, false, {}, {}}; }
    std::int32_t bepaal_toestemming(std::int32_t, bool) override { return -600; }
    bool abonneer_privacy() override { return false; }
    std::optional<bool> privacy_gewijzigd() override { return std::nullopt; }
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
    static LinuxWerkruimte basis;
    static LinuxEvents events;
    static LinuxTijd tijd;
    static auto bureau = linux_bureau::kies_wachterbureau(basis);
    static Platform& p = [&]() -> Platform& {
        static Platform q(*bureau.werkruimte, events, *bureau.toegang, tijd, std::move(log));
        q.tabs = bureau.tabs.get();
        q.beperking = bureau.beperking;
        return q;
    }();
    return p;
}

}  // namespace zindra::platform
