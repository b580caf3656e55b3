// Start at login as the program uses it: turned on when a lock must survive a
// restart, never for a copy that runs from a disk image or a moved copy.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/toestand/buitenwereld.hpp"
#include "app/integratie/diensten.hpp"

namespace zindra::app::integratie {

// True for an executable path on a mounted disk image or in a translocated
// copy: such a copy would be gone after the next log in.
bool is_schijfkopie_pad(std::string_view pad);

// The running executable's answer, computed once.
bool van_schijfkopie();

// Turns start at login on unless it is on already (or this copy must not).
void zet_meestarten_aan(Meestartfaciliteit& f, bool schijfkopie);

// The commit's start-at-login step over a facility. zet_aan runs on the slow
// worker, veranderd on the commit: it compares the entry's mark with the one
// zet_aan left, and says nothing while a zet_aan is on its way.
class MeestartenAan final : public toestand::Meestarten {
public:
    explicit MeestartenAan(Meestartfaciliteit& f, bool schijfkopie = van_schijfkopie()) : f_(f), schijfkopie_(schijfkopie) {}
    void zet_aan() override;
    bool veranderd() override;

private:
    Meestartfaciliteit& f_;
    const bool schijfkopie_;
    std::atomic<bool> bezig_{false};
    std::mutex slot_;
    std::optional<std::string> gezet_;  // the mark after the last zet_aan
};

}  // namespace zindra::app::integratie
