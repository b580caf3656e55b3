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
    if (auto aan = f.is_aan(); aan && *aan) return;
    if (auto r = f.zet_aan(); r)
        basis::log_info(doel_meestarten, "start bij inloggen aangezet: er loopt een afspraak die een herstart moet overleven");
    else
        basis::log_waarschuwing(doel_meestarten, "start bij inloggen aanzetten mislukt: {}", r.error());
}

}  // namespace zindra::app::integratie
