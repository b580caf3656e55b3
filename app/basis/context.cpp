#include "app/basis/context.hpp"

#include <time.h>

#include <utility>

namespace zindra::app::basis {

namespace {

class Systeemtijd final : public Tijdbron {
public:
    std::int64_t systeem_ms() override {
        timespec ts{};
        if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
        // Rounded down, also before the epoch.
        std::int64_t ms = static_cast<std::int64_t>(ts.tv_sec) * 1000;
        return ms + static_cast<std::int64_t>(ts.tv_nsec / 1000000);
    }
    std::int64_t monotoon_ms() override {
        // BOOTTIME rather than a raw monotonic clock: it keeps counting while
        // the machine sleeps, so waking up is not taken for a clock jump.
        timespec ts{};
        if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
        return static_cast<std::int64_t>(ts.tv_sec) * 1000 + static_cast<std::int64_t>(ts.tv_nsec / 1000000);
    }
};

}  // namespace

Tijdbron& systeemtijd() {
    static Systeemtijd bron;
    return bron;
}

void AppContext::zet_versie(std::string versie) {
    std::call_once(versieEenmaal_, [&] {
        versie_ = std::move(versie);
        versieGezet_.store(true, std::memory_order_release);
    });
}

std::string_view AppContext::app_versie() const {
    if (!versieGezet_.load(std::memory_order_acquire)) return standaard_versie;
    return versie_;
}

}  // namespace zindra::app::basis
