// Start at login as the program uses it: turned on when a lock must survive a
// restart, never for a copy that runs from a disk image or a moved copy.
#pragma once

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

// The commit's start-at-login step over a facility.
class MeestartenAan final : public toestand::Meestarten {
public:
    explicit MeestartenAan(Meestartfaciliteit& f) : f_(f) {}
    void zet_aan() override { zet_meestarten_aan(f_, van_schijfkopie()); }

private:
    Meestartfaciliteit& f_;
};

}  // namespace zindra::app::integratie
