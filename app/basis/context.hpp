// The process-wide values of one running application, kept in one object that
// is handed around instead of living in statics, so one test process can run
// two devices side by side.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "app/basis/kortadressen.hpp"
#include "app/basis/tokencel.hpp"

namespace zindra::app::basis {
class AppContext;
}

// The application clock reads and moves the offset kept here.
namespace zindra::app::toestand {
std::int64_t klok_nu(basis::AppContext& ctx);
}

namespace zindra::app::basis {

// Where the application reads time. Tests inject their own.
class Tijdbron {
public:
    virtual ~Tijdbron() = default;
    // The system clock: ms since the Unix epoch (whole ms, rounded down).
    virtual std::int64_t systeem_ms() = 0;
    // A monotonic clock in ms that settings of the system time do not move and
    // that keeps counting through suspend; 0 when it cannot be read.
    virtual std::int64_t monotoon_ms() = 0;
};

// CLOCK_REALTIME and CLOCK_BOOTTIME.
Tijdbron& systeemtijd();

inline constexpr std::string_view standaard_versie = "1.0.0";

class AppContext {
public:
    explicit AppContext(Tijdbron& tijd = systeemtijd()) : tijd_(&tijd) {}
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Tijdbron& tijd() const { return *tijd_; }

    // ms the sync service's clock runs ahead of the system clock.
    std::atomic<std::int64_t> klokVerschil{0};
    // Copy of the link flag for the clock; the change road keeps it equal to
    // "the ledger holds a link".
    std::atomic<bool> gekoppeld{false};
    // A jump was taken out of the offset and not yet reported.
    std::atomic<bool> klokVersprongen{false};
    // The guard's last heartbeat on the monotonic clock; 0 = never stored.
    std::atomic<std::int64_t> hartslag{0};
    // The lock page's token, copied once at start-up before the lock-page
    // server and the guard start; both read it without the state lock.
    TokenCel slotTokenCel;
    // The lock page's addresses under the short keys the guard types.
    Kortadressen slotKort;
    // A failed backup write has been reported and no successful one followed.
    std::atomic<bool> reserveWaarschuwing{false};
    // The desktop shows tray items; without them the menu-bar item is nowhere
    // and closing the main window minimises it instead of hiding it.
    std::atomic<bool> systeemvak{true};
    // The tray item can carry the round's time beside its icon (an XEmbed
    // tray icon cannot: there the time is in its tooltip and its menu).
    std::atomic<bool> vakTijd{true};

    // Set once at start-up; later calls are ignored. Readers get "1.0.0"
    // while it is unset.
    void zet_versie(std::string versie);
    std::string_view app_versie() const;

private:
    friend std::int64_t toestand::klok_nu(AppContext& ctx);

    Tijdbron* tijd_;

    // The clock's last reading; guarded by klokSlot_, which is held only for a
    // few comparisons and never while taking another lock.
    std::mutex klokSlot_;
    bool gezien_ = false;
    std::int64_t vorigeWand_ = 0;
    std::int64_t vorigeMono_ = 0;

    std::once_flag versieEenmaal_;
    std::atomic<bool> versieGezet_{false};
    std::string versie_;
};

}  // namespace zindra::app::basis
