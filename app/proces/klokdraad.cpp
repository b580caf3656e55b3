/*
 * Times the beats and carries one out. klok_wachttijd gives the sleep before a beat; klok_slag
 * then runs the clock part before the guarding part, each behind its own catch, so a throw in the
 * first still lets the second run. Both work on the caller's KlokOmgeving, whose hooks may be
 * empty and whose voortgang carries over between beats.
 */
#include "app/proces/klokdraad.hpp"

#include "app/toestand/gedeeld.hpp"
#include "app/basis/hartslag.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/slot/schild.hpp"
#include "app/integratie/vensters.hpp"
#include "app/proces/waakhond.hpp"
#include "kern/zonelezing.hpp"

namespace zindra::app::proces {

std::chrono::milliseconds klok_wachttijd(std::int64_t klok_nu_ms) {
    // The second modulo lifts a negative remainder: -1 becomes 999, which gives a sleep of 6 ms.
    std::int64_t r = ((klok_nu_ms % 1000) + 1000) % 1000;
    // At 12345 the remainder is 345 and the sleep 660 ms; the result stays within 6 to 1005.
    return std::chrono::milliseconds(1005 - r);
}

bool wachter_stil(std::int64_t hartslag_ms, std::int64_t nu_ms) {
    if (hartslag_ms == 0) return false;
    // Wide arithmetic: a damaged value must not wrap into a young age.
    __int128 leeftijd = static_cast<__int128>(nu_ms) - hartslag_ms;
    if (leeftijd < 0) leeftijd = 0;
    // In whole milliseconds this is "more than 20 seconds": an age of exactly 20000 is not yet
    // silence.
    return leeftijd >= 20001;
}

namespace {

void deel_klok(KlokOmgeving& o) {
    o.gedeeld.tik();  // the road runs the tick and the commit
    // The exchange clears the flag as it reads it, so one jump is handled in one beat.
    if (o.gedeeld.context().klokVersprongen.exchange(false)) {
        basis::log_waarschuwing("zindra_lib", "de klok van de computer is versprongen; de dienst wordt gevraagd hoe laat het is");
        if (o.wek_sync) o.wek_sync();
    }
    slot::houd_mini_bij(o.schil, o.gedeeld);
    if (o.volg_beperking) o.volg_beperking();
    auto p = o.gedeeld.lees([&o](const toestand::Toestand& t) {
        return integratie::voortgang_procent(t.werkstaat.staat, toestand::klok_nu(o.gedeeld.context()));
    });
    // Only a changed percentage goes to the window; a negative one is passed on as no value.
    if (o.voortgang.exchange(p) != p && o.schil.bestaat("hoofd"))
        o.schil.zet_voortgang("hoofd", p >= 0 ? std::optional<int>(static_cast<int>(p)) : std::nullopt);
}

void deel_bewaking(KlokOmgeving& o) {
    if (o.wachter_stil_nu && o.wachter_stil_nu()) {
        basis::log_fout("zindra_lib::wachter", "de wachter gaf geen teken van leven meer; er start een nieuwe");
        if (o.start_wachter) o.start_wachter();
    }
    if (o.waakhond) o.waakhond->bewaak();
    if (o.bewaak_installatie) o.bewaak_installatie();
}

void deel(std::string_view naam, KlokOmgeving& o, void (*f)(KlokOmgeving&)) {
    try {
        f(o);
    } catch (...) {
        basis::meld_paniek(std::current_exception());
        basis::log_fout("zindra_lib::hartslag", "{}: deze slag is afgebroken; de lus loopt door", naam);
    }
}

}  // namespace

void klok_slag(KlokOmgeving& o) {
    // The zone is read once a beat, however often the beat asks for local time.
    kern::EenZonelezing zone;
    deel("klok", o, deel_klok);
    deel("bewaking", o, deel_bewaking);
}

}  // namespace zindra::app::proces
