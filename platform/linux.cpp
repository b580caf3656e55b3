// This computer's desktop. Installed applications, their icons and opening
// addresses come from GIO. Linux has no application bundles, no events between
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

// No accessibility interface of this kind: every element request is refused
// as "not enabled for this program", and no key may be posted.
class LinuxToegang final : public Toegang {
public:
    bool vertrouwd(bool) override { return false; }
    std::optional<Element> app_element(std::int32_t) override { return std::nullopt; }
    std::optional<Element> systeem_element() override { return std::nullopt; }
    AxKopie kopieer(Element, std::string_view) override { return {ax_geen_toegang, {}}; }
    AxKopie kopieer_meerdere(Element, const std::vector<std::string_view>&) override { return {ax_geen_toegang, {}}; }
    AxRaak element_op_punt(Element, float, float) override { return {ax_geen_toegang, {}}; }
    std::int32_t zet_attribuut(Element, std::string_view, const Waarde&) override { return ax_geen_toegang; }
    std::int32_t voer_uit(Element, std::string_view) override { return ax_geen_toegang; }
    std::int32_t zet_wachttijd(Element, float) override { return ax_geen_toegang; }
    bool mag_toetsen_sturen() override { return false; }
    bool stuur_toets(std::int32_t, std::uint16_t, bool) override { return false; }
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
