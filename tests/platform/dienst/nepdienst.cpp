// A stand-in desktop service for the channel's tests: the real serving loop
// (bureaudienst.hpp) over clients that answer at once, except for a few
// process ids that make it misbehave as a hung bus or browser does:
//   666  the call hangs (a minute)
//   667  the service dies
//   668  the service stops itself (SIGSTOP), as if frozen
//   671  the call is answered, then the service's reading loop hangs for
//        good while the process runs on (no stopped state to see)
// and two that stand for the window system's focus events:
//   669  hiding it sends a thousand "front changed" events before it answers
//   670  hiding it sends one such event 100 ms later, from a thread of its own
// and one for windows that appear unfocused and the back end's log lines:
//   672  hiding it makes windows of 43 and 44 appear and writes a log line
//   673  the service dies if it is the first of its channel (see --merk)
// With "--stom" it never says hello. With "--merk PATH" the service that
// creates PATH is the first of its channel; with "--trage-bus" every later
// one takes ten seconds to reach its accessibility bus.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/dienst/bureaudienst.hpp"
#include "platform/linux/dienstberichten.hpp"
#include "platform/linux/voorgrondsein.hpp"

using namespace zindra::platform;
using namespace zindra::platform::linuxos;
using namespace zindra::platform::linuxos::dienst;

namespace {

pthread_t hoofddraad;
bool eerste = true;  // of the services of its channel

void hang_voorgoed(int) {
    for (;;) ::pause();
}

void gedrag(std::int32_t pid) {
    if (pid == 666) std::this_thread::sleep_for(std::chrono::minutes(1));
    if (pid == 667 || (pid == 673 && eerste)) _exit(3);
    if (pid == 668) ::raise(SIGSTOP);
    // The main thread runs the reading loop.
    if (pid == 671) ::pthread_kill(hoofddraad, SIGUSR1);
}

std::chrono::nanoseconds monotoon_nu() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

class NepVensters final : public Venstersysteem {
public:
    std::string_view naam() const override { return "nep"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return true; }
    std::optional<std::int32_t> voorste_pid() override { return 42; }
    bool kent_voorgrond() override { return true; }
    Afloop verberg(std::int32_t pid) override {
        gedrag(pid);
        if (pid == 669)
            for (int i = 0; i < 1000; ++i) sein_.meld();
        if (pid == 670)
            std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sein_.meld();
            }).detach();
        if (pid == 672) {
            {
                std::lock_guard s(slot_);
                verschenen_ = {43, 44};
                if (logregel_) logregel_("het script was weg en is terug");
            }
            sein_.meld();
        }
        std::lock_guard s(slot_);
        lijn_ = "na het verbergen";
        return true;
    }
    Afloop haal_terug(std::int32_t pid) override {
        gedrag(pid);
        return pid % 2 == 0;
    }
    Afloop verhef_eigen(std::int32_t) override { return Afloop::Gedaan; }
    std::optional<std::vector<std::int32_t>> pids_met_venster() override { return std::vector<std::int32_t>{1, 2, 3}; }
    std::optional<std::string> vensterklasse(std::int32_t pid) override {
        if (pid == 0) return std::nullopt;
        return "Klasse-\xc3\xab-" + std::to_string(pid);
    }
    std::optional<std::string> beperking() override {
        std::lock_guard s(slot_);
        return lijn_;
    }
    void bij_voorgrondwissel(std::function<void()> melder) override { sein_.zet(std::move(melder)); }
    std::vector<std::int32_t> verschenen() override {
        std::lock_guard s(slot_);
        return std::exchange(verschenen_, {});
    }
    bool meldt_verschenen() const override { return true; }
    void bij_logregel(std::function<void(std::string)> melder) override {
        std::lock_guard s(slot_);
        logregel_ = std::move(melder);
    }
    // Its news covers every change of the front (a fixed one here).
    std::optional<std::uint64_t> voorgrondstand() override { return 0; }

private:
    Voorgrondsein sein_;
    std::mutex slot_;
    std::optional<std::string> lijn_;
    std::vector<std::int32_t> verschenen_;
    std::function<void(std::string)> logregel_;
};

class NepTabs final : public Tabdienst {
public:
    std::optional<std::int32_t> actieve_pid() override { return 7; }
    TabLezing lees(std::int32_t pid, BrowserSoort soort) override {
        gedrag(pid);
        if (pid == 7) return {TabLezing::GeenBoom, {}};
        return {TabLezing::Adres, "https://pid" + std::to_string(pid) + ".test/\xc3\xab?" +
                                      std::to_string(static_cast<int>(soort))};
    }
    Typuitslag typ_adres(std::int32_t pid, BrowserSoort, std::string_view adres,
                         std::chrono::nanoseconds einde) override {
        gedrag(pid);
        if (adres.empty()) return Typuitslag::GeenToetsen;
        return monotoon_nu() < einde ? Typuitslag::Gezet : Typuitslag::Mislukt;
    }
    Afloop bevestig(std::int32_t pid) override {
        gedrag(pid);
        return true;
    }
    Afloop onthoud_tabblad(std::int32_t pid, BrowserSoort) override { return pid != 0; }
    Afloop open_in_browser(std::int32_t, BrowserSoort, std::string_view adres) override {
        return adres == "https://open.test/";
    }
    bool toont_ergens(std::int32_t, BrowserSoort, std::string_view adres) override { return adres == "https://open.test/"; }
    Afloop sluit_onthouden(std::int32_t pid, BrowserSoort, EnigeTab enige) override {
        return pid != 0 && enige == EnigeTab::OokSluiten;
    }
    bool zonder_boom(std::int32_t pid) override { return pid == 7; }
};

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    hoofddraad = ::pthread_self();
    std::signal(SIGUSR1, hang_voorgoed);
    auto eindwacht = eindig_met_programma(berichten::lijn);
    bool stom = false, trage_bus = false;
    for (int i = 1; i < argc; ++i) {
        stom = stom || std::strcmp(argv[i], "--stom") == 0;
        trage_bus = trage_bus || std::strcmp(argv[i], "--trage-bus") == 0;
        if (std::strcmp(argv[i], "--merk") == 0 && i + 1 < argc) {
            int fd = ::open(argv[++i], O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            eerste = fd >= 0;
            if (fd >= 0) ::close(fd);
        }
    }
    if (stom)
        for (;;) ::pause();
    NepVensters vensters;
    dien(berichten::lijn, vensters, [trage_bus]() -> std::unique_ptr<Tabdienst> {
        if (trage_bus && !eerste) std::this_thread::sleep_for(std::chrono::seconds(10));
        return std::make_unique<NepTabs>();
    });
}
