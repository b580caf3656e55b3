/*
 * Turns start at login on and notices later that the entry was changed from outside.
 * MeestartenAan::zet_aan leaves the entry's mark in gezet_, which veranderd compares with the
 * present one; bezig_ keeps the two from overlapping.
 */
#include "app/integratie/meestarten.hpp"

#include "app/basis/kindproces.hpp"
#include "app/basis/log.hpp"

namespace zindra::app::integratie {

namespace {
constexpr std::string_view doel_meestarten = "zindra_lib::meestarten";
}

bool is_schijfkopie_pad(std::string_view pad) {
    return pad.starts_with("/Volumes/") || pad.find("/AppTranslocation/") != std::string_view::npos;
}

bool van_schijfkopie() {
    static const bool kopie = [] {
        auto pad = basis::eigen_pad();
        return pad && is_schijfkopie_pad(pad->string());
    }();
    return kopie;
}

void zet_meestarten_aan(Meestartfaciliteit& f, bool schijfkopie) {
    if (schijfkopie) return;
    // Only a certain yes stops here: when the question itself fails, turning it on is still tried.
    if (auto aan = f.is_aan(); aan && *aan) return;
    if (auto r = f.zet_aan(); r)
        basis::log_info(doel_meestarten, "start bij inloggen aangezet: er loopt een afspraak die een herstart moet overleven");
    else
        basis::log_waarschuwing(doel_meestarten, "start bij inloggen aanzetten mislukt: {}", r.error());
}

void MeestartenAan::zet_aan() {
    bezig_ = true;
    // Lowers the flag on return, after the new mark is stored, and also when something throws.
    struct Klaar {
        std::atomic<bool>& b;
        ~Klaar() { b = false; }
    } klaar{bezig_};
    bool eerder;
    {
        std::lock_guard slot(slot_);
        eerder = gezet_.has_value() && !schijfkopie_;
    }
    // A failed query counts as on, so no removal is logged that was not seen.
    if (eerder && !f_.is_aan().value_or(true))
        basis::log_waarschuwing(doel_meestarten, "start bij inloggen is van buitenaf weggehaald of uitgezet terwijl een afspraak "
                                                 "een herstart moet overleven; Zindra zet het weer aan");
    zet_meestarten_aan(f_, schijfkopie_);
    {
        std::lock_guard slot(slot_);
        gezet_ = f_.kenmerk();
    }
}

bool MeestartenAan::veranderd() {
    if (bezig_) return false;
    std::lock_guard slot(slot_);
    if (!gezet_ || schijfkopie_ || f_.kenmerk() == *gezet_) return false;
    // Raised before the caller starts zet_aan, so one change is reported once. Only zet_aan lowers
    // it: a true answer must be followed by that call.
    bezig_ = true;
    return true;
}

}  // namespace zindra::app::integratie
