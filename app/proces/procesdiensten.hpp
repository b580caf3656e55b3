// The process's services, owned in one place as ordered members: built in the
// order they stand on each other, ended in the reverse order by stop() (or
// the destructor). The program, the windowless program of the process-role
// tests and the update tests' program build it the same way; they differ only
// in the shell and the desktop facilities they hand in.
#pragma once
#include "app/basis/looptijd.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/integratie/diensten.hpp"
#include "app/integratie/schil.hpp"
#include "app/proces/app_hart.hpp"
#include "app/proces/installatie_terug.hpp"
#include "app/proces/waakhond.hpp"
#include "platform/linux/sessiediensten.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zindra::app::basis {
class Taken;
}

namespace zindra::app::integratie {
class Bladitem;
}

namespace zindra::app::sync {
class Net;
}

namespace zindra::app::slot {
class Slotserver;
struct Wachter;
}  // namespace zindra::app::slot

namespace zindra::app::proces {

class Procesdiensten {
public:
    using SchilMaker = std::function<std::unique_ptr<schil::Schil>(schil::Afhandelaars)>;
    using SneltoetsMaker = std::function<std::unique_ptr<integratie::Sneltoetsfaciliteit>(std::function<void()> bij_druk)>;

    // What a program hands in. The desktop facilities outlive the owner; parts
    // left empty are skipped by what would use them.
    struct Opbouw {
        toestand::AppEigenschappen eigenschappen;
        std::string_view versie;                  // empty: the default one
        std::optional<bijwerken::BijwerkConfig> bijwerken;  // none: no updater in this process
        std::shared_ptr<Waakhond> waakhond;  // started by main; none: start-up starts it
        // The install's files, taken by main before anything else; none: start-up takes them.
        std::unique_ptr<Installatiewacht> installatiewacht;
        toestand::Meldingen* meldingen = nullptr;
        integratie::Bladitem* blad = nullptr;
        integratie::Meestartfaciliteit* meestarten = nullptr;
        toestand::Meestarten* meestarten_aan = nullptr;
        SneltoetsMaker sneltoets;                 // none: no global shortcut
    };

    // Loads the data file and builds the services and the shell around it.
    // Null when the data folder is unknown (no HOME); nothing is written yet.
    static std::unique_ptr<Procesdiensten> bouw(Opbouw opbouw, const SchilMaker& maak_schil);

    Procesdiensten(const Procesdiensten&) = delete;
    Procesdiensten& operator=(const Procesdiensten&) = delete;
    ~Procesdiensten();

    // The end, in this order: the shell's tasks and loops (they wait on the
    // shell), what start-up made (the guard, the lock-page server, ...) while
    // the shell still stands, the lending of the shell and the shortcut (the
    // shell itself goes with the owner), then the runtime's queued work (the sync's
    // tasks never end by themselves), the desktop service, and last the
    // watchdog record: the exit event told a watchdog that start-up took on
    // to stay away; one it never took on takes the closing line for our end
    // and tries the start again. Runs once.
    void stop();

private:
    // What this owner lends the subsystems it built: the shell and the
    // shortcut until stop() begins, the updater for as long as it stands.
    // The one place that says when each is there: nothing is set or cleared
    // anywhere else. First in, last out.
    class Uitleen final : public integratie::Schiltoegang, public opdrachten::Bijwerktoegang {
    public:
        explicit Uitleen(const Procesdiensten& d) : d_(d) {}
        schil::Schil* schil() const override { return open.load() ? d_.schil.get() : nullptr; }
        integratie::Sneltoetsfaciliteit* sneltoets() const override { return open.load() ? d_.sneltoets.get() : nullptr; }
        // Read by commands only, which end before the updater does.
        bijwerken::BijwerkApp* bijwerken() const override { return d_.bijwerken.get(); }
        std::atomic<bool> open{true};

    private:
        const Procesdiensten& d_;
    };
    Uitleen uitleen_{*this};

public:
    // First in, last out: command tasks may still answer while the rest ends.
    basis::Looptijd looptijd;
    SchilVensters vensters{uitleen_};
    // The commit hands each new data-file text to the watchdog, once there is one.
    class NaarWaakhond final : public toestand::Bewaarkopie {
    public:
        void bewaar(const std::filesystem::path& pad, std::span<const std::string_view> delen) override {
            if (auto* h = hond.load()) h->bewaar(pad, delen);
        }
        std::atomic<Waakhond*> hond{nullptr};
    };
    NaarWaakhond bewaarkopie;
    // This computer's desktop and its service process; stop() ends the
    // service once nothing asks it any more, the rest goes last.
    std::unique_ptr<platform::linuxos::Sessiediensten> sessie;
    platform::Platform& platform() { return *sessie->platform; }
    // The loaded data, the commit's hand-off threads and the commands' environment.
    std::unique_ptr<AppHart> hart;
    std::unique_ptr<integratie::Sneltoetsfaciliteit> sneltoets;
    std::unique_ptr<schil::Schil> schil;
    // The shell's background work; stopped before the shell ends.
    std::shared_ptr<basis::Taken> taken;
    std::shared_ptr<sync::Net> net;
    std::shared_ptr<bijwerken::BijwerkApp> bijwerken;  // none where the process has no updater

    // Made by start-up, on the main thread, before the shell runs its loop.
    std::shared_ptr<slot::Slotserver> slotserver;
    std::shared_ptr<slot::Wachter> wachter;
    std::unique_ptr<Installatiewacht> installatiewacht;
    // The watchdog record, from bouw() when main started the watchdog; taken
    // on by start-up.
    std::shared_ptr<Waakhond> waakhond;

private:
    Procesdiensten() = default;
    bool gestopt_ = false;
};

}  // namespace zindra::app::proces
