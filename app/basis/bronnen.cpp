#include "app/basis/bronnen.hpp"

#include <sodium.h>

#include <ctime>
#include <stdexcept>

namespace zindra::app::basis {

SysteemBron::SysteemBron() {
    // Idempotent and thread-safe; fails only when the OS has no random source.
    if (sodium_init() < 0) throw std::runtime_error("libsodium kon niet starten");
}

kern::Moment SysteemBron::utc_nu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<kern::Moment>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::uint64_t SysteemBron::toeval() {
    std::uint64_t x = 0;
    randombytes_buf(&x, sizeof x);
    return x;
}

std::shared_ptr<kern::Bron> maak_systeem_bron() { return std::make_shared<SysteemBron>(); }

}  // namespace zindra::app::basis
