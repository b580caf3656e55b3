// The activation hold. While it is raised, the shell shows windows without
// taking focus from the application in front: a hidden start and the making of
// the floating flame must never pull the program forward.
#pragma once
#include <atomic>

namespace zindra::app::integratie {

// One counter for the whole process.
inline std::atomic<int>& voorgrond_pauze() {
    static std::atomic<int> teller{0};
    return teller;
}

inline bool activeren_toegestaan() { return voorgrond_pauze().load() == 0; }

// Raises the hold for as long as it lives; every raise is matched by one lowering.
class VoorgrondHouder {
public:
    VoorgrondHouder() { voorgrond_pauze().fetch_add(1); }
    ~VoorgrondHouder() { voorgrond_pauze().fetch_sub(1); }
    VoorgrondHouder(const VoorgrondHouder&) = delete;
    VoorgrondHouder& operator=(const VoorgrondHouder&) = delete;
};

}  // namespace zindra::app::integratie
