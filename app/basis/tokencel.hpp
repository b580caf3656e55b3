// A secret written once and read from many threads without a lock: the lock
// page's token. Reads give the empty text until it is written.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace zindra::app::basis {

class TokenCel {
public:
    // The first write wins; later ones are dropped.
    void zet(std::string waarde) {
        std::call_once(eenmaal_, [&] {
            waarde_ = std::move(waarde);
            gezet_.store(true, std::memory_order_release);
        });
    }
    std::string_view lees() const {
        return gezet_.load(std::memory_order_acquire) ? std::string_view(waarde_) : std::string_view();
    }

private:
    std::once_flag eenmaal_;
    std::atomic<bool> gezet_{false};
    std::string waarde_;
};

}  // namespace zindra::app::basis
