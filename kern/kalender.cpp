/*
 * Turns moments in milliseconds into local dates and times, and derives from those which weekly
 * window runs and how the lock stands. A moment is floored to seconds, shifted by the zone's
 * offset and split into a day number and a rest; tijdvak_op_dag goes the other way, from a date
 * back to moments. The lock functions build on the window searches, and sleutel_blokkade on
 * slot_stand. The lock functions keep no state; what is shared is the per-thread note that the
 * system's zone has been looked up, which lasts as long as an EenZonelezing lives.
 */
#include "kern/kalender.hpp"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "kern/reken.hpp"
#include "kern/zonelezing.hpp"
#include "kern/vul.hpp"

namespace zindra::kern {

namespace {

constexpr std::int64_t dag_seconden = 86'400;
// Far beyond any moment an i64 of ms can name, small enough that the date
// arithmetic below never overflows.
constexpr std::int64_t verste_dag = std::int64_t{1} << 40;

// For a positive b the result lies in 0..b-1, also for negative a: rest_omlaag(-1, 7) is 6, where
// % gives -1. Weekdays and times before 1970 depend on this.
constexpr std::int64_t rest_omlaag(std::int64_t a, std::int64_t b) { return a - deel_omlaag(a, b) * b; }

// Counts the EenZonelezing objects alive on this thread, so that nested ones share a single look
// at the zone.
thread_local int lezing_diepte = 0;
thread_local bool zone_gelezen = false;
// Shared by all threads, unlike the two above. While it is null, each look at the zone calls
// tzset.
std::atomic<ZoneVeranderd> zonewacht{nullptr};

// Offset of the system's zone at an instant; 0 where glibc cannot say.
std::int64_t systeem_verschil(std::int64_t seconden) {
    // Outside an EenZonelezing the flag stays false and every call looks again; inside one, only
    // the first call does, so a whole calculation sees the same zone.
    if (!zone_gelezen) {
        // glibc keeps the zone it read last; localtime_r alone does not look again.
        if (ZoneVeranderd w = zonewacht.load(std::memory_order_acquire); !w || w()) tzset();
        zone_gelezen = lezing_diepte > 0;
    }
    std::time_t t = static_cast<std::time_t>(seconden);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

std::int64_t verschil_op(const Tijdzone& tz, std::int64_t seconden) {
    if (tz.modus == Tijdzone::Modus::VastVerschil) return tz.verschil;
    return systeem_verschil(seconden);
}

// Local seconds since the epoch, as if the local wall clock were UTC.
std::int64_t lokale_seconden(const Tijdzone& tz, Moment nu) {
    // Rounding down keeps moments before 1970 in the right second: -1 ms belongs to second -1, not
    // to second 0.
    std::int64_t s = deel_omlaag(nu, 1000);
    return plus_sat(s, verschil_op(tz, s));
}

// The earliest instant at which the local wall clock reads `lokaal`, none when
// it never does (skipped by a clock change). Zones change their offset at most
// once in a day and a half, so the offsets found 36 hours either side, and at
// the wall-clock value itself, are the only candidates.
std::optional<std::int64_t> instant_van_lokaal(std::int64_t lokaal) {
    std::optional<std::int64_t> beste;
    // Each offset found gives a candidate, which counts only if converting it back yields
    // `lokaal`. When the clock goes back from +7200 to +3600, a repeated time passes with both
    // offsets and the +7200 one is 3600 s earlier, so it wins. For a skipped time neither converts
    // back, and the result is none.
    for (std::int64_t proef : {min_sat(lokaal, 129'600), lokaal, plus_sat(lokaal, 129'600)}) {
        std::int64_t kandidaat = min_sat(lokaal, systeem_verschil(proef));
        if (plus_sat(kandidaat, systeem_verschil(kandidaat)) != lokaal) continue;
        if (!beste || kandidaat < *beste) beste = kandidaat;
    }
    return beste;
}

}  // namespace

EenZonelezing::EenZonelezing() { ++lezing_diepte; }

// Only the outermost object clears the flag. The counter is per thread, so an object must be
// destroyed on the thread that made it.
EenZonelezing::~EenZonelezing() {
    if (--lezing_diepte == 0) zone_gelezen = false;
}

// The release store pairs with the acquire load in systeem_verschil: whatever was written before
// the guard was set is visible to the thread that calls it.
void zet_zonewacht(ZoneVeranderd wacht) { zonewacht.store(wacht, std::memory_order_release); }

const char* bereik_woord(Bereik b) { return b == Bereik::Ronde ? "ronde" : "altijd"; }

std::optional<Bereik> bereik_uit_woord(std::string_view w) {
    if (w == "altijd") return Bereik::Altijd;
    if (w == "ronde") return Bereik::Ronde;
    return std::nullopt;
}

// Counts years from March, so the leap day falls at the end, and groups them in eras of 400 years
// or 146,097 days. For 1 January 1970 the year becomes 1969: era 4, year 369 of it, day 306 of
// that year, together 719,468 days, and subtracting that same number gives 0.
std::int64_t dagen_sinds_epoch(const Datum& d) {
    std::int64_t j = std::clamp<std::int64_t>(d.jaar, -(verste_dag / 365), verste_dag / 365);
    std::int64_t m = d.maand;
    j -= m <= 2;
    std::int64_t era = deel_omlaag(j, 400);
    std::int64_t jve = j - era * 400;
    std::int64_t dvj = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d.dag - 1;
    std::int64_t dve = jve * 365 + jve / 4 - jve / 100 + dvj;
    return era * 146'097 + dve - 719'468;
}

// The inverse of dagen_sinds_epoch, by the same March years. Day 59 gives era 4, year 370, day 0,
// so 1 March 1970; day 58 gives day 364 of year 369, and the last line adds 1 to the year because
// February belongs to the next calendar year.
Datum datum_uit_dagen(std::int64_t dagen) {
    std::int64_t z = std::clamp(dagen, -verste_dag, verste_dag) + 719'468;
    std::int64_t era = deel_omlaag(z, 146'097);
    std::int64_t dve = z - era * 146'097;
    std::int64_t jve = (dve - dve / 1460 + dve / 36'524 - dve / 146'096) / 365;
    std::int64_t dvj = dve - (365 * jve + jve / 4 - jve / 100);
    std::int64_t mp = (5 * dvj + 2) / 153;
    int dag = static_cast<int>(dvj - (153 * mp + 2) / 5 + 1);
    int maand = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {jve + era * 400 + (maand <= 2), maand, dag};
}

Datum plus_dagen(const Datum& d, std::int64_t n) { return datum_uit_dagen(plus_sat(dagen_sinds_epoch(d), n)); }

int weekdag_index(const Datum& d) {
    // 1 January 1970 was a Thursday.
    return static_cast<int>(rest_omlaag(plus_sat(dagen_sinds_epoch(d), 4), 7));
}

std::int64_t utc_verschil(const Tijdzone& tz, Moment nu) { return verschil_op(tz, deel_omlaag(nu, 1000)); }

Datum lokale_datum(const Tijdzone& tz, Moment nu) {
    return datum_uit_dagen(deel_omlaag(lokale_seconden(tz, nu), dag_seconden));
}

UurMinuut uur_minuut(const Tijdzone& tz, Moment nu) {
    std::int64_t s = rest_omlaag(lokale_seconden(tz, nu), dag_seconden);
    return {static_cast<int>(s / 3600), static_cast<int>(s % 3600 / 60)};
}

std::string dag_sleutel(const Datum& d) {
    return met_nullen(d.jaar, 4) + "-" + met_nullen(d.maand, 2) + "-" + met_nullen(d.dag, 2);
}

std::string dag_sleutel(Moment nu, const Tijdzone& tz) { return dag_sleutel(lokale_datum(tz, nu)); }

Moment lokale_middernacht(const Tijdzone& tz, const Datum& d) {
    // The clamps in the date arithmetic keep this product near 10^17 at most, so neither it nor
    // the 3600 added below can overflow.
    std::int64_t lokaal = dagen_sinds_epoch(d) * dag_seconden;
    std::int64_t seconden = lokaal;  // 00:00 UTC when nothing else works
    if (tz.modus == Tijdzone::Modus::VastVerschil) {
        seconden = min_exact(lokaal, tz.verschil).value_or(lokaal);
    } else if (auto t = instant_van_lokaal(lokaal)) {
        seconden = *t;
    } else if (auto een_uur = instant_van_lokaal(lokaal + 3600)) {
        seconden = *een_uur;
    }
    return maal_sat(seconden, 1000);
}

DagStats dag_som_op(const std::map<std::string, DagStats>& stats, Moment nu, const Tijdzone& tz) {
    auto it = stats.find(dag_sleutel(nu, tz));
    return it == stats.end() ? DagStats{} : it->second;
}

// No keys yet asks 3 sums, four or more ask 17; a negative count is treated as 0.
std::int64_t sommen_voor_sleutel(std::int64_t sleutels_vandaag) {
    static constexpr std::int64_t sommen[] = {3, 5, 8, 12, 17};
    return sommen[std::clamp<std::int64_t>(sleutels_vandaag, 0, 4)];
}

std::optional<Instantie> tijdvak_op_dag(const Tijdvak& t, std::int64_t n, Moment nu, const Tijdzone& tz) {
    Datum datum = plus_dagen(lokale_datum(tz, nu), n);
    // The set numbers the days 1 (Sunday) to 7 (Saturday), one above weekdag_index. Only the day
    // on which the window starts is tested, even if it runs past midnight.
    if (!t.dagen.contains(static_cast<std::uint8_t>(weekdag_index(datum) + 1))) return std::nullopt;
    auto lengte = tijdvak_lengte(t);
    if (!lengte) return std::nullopt;
    Moment middernacht = lokale_middernacht(tz, datum);
    // Minutes count as elapsed time from midnight, so a clock change inside the
    // window leaves its length as set.
    auto start = maal_exact(t.startMinuut, minuut_ms).and_then([&](auto ms) { return plus_exact(middernacht, ms); });
    if (!start) return std::nullopt;
    auto eind = maal_exact(*lengte, minuut_ms).and_then([&](auto ms) { return plus_exact(*start, ms); });
    if (!eind) return std::nullopt;
    return Instantie{*start, *eind};
}

OptMoment lopend_tijdvak(const Tijdvak& t, Moment nu, const Tijdzone& tz) {
    // Yesterday's occurrence matters for a window that passes midnight: one that starts at 22:00
    // and lasts eight hours is found at 03:00 through n = -1.
    for (std::int64_t n : {0, -1}) {
        auto inst = tijdvak_op_dag(t, n, nu, tz);
        if (inst && inst->start <= nu && nu < inst->eind) return inst->eind;
    }
    return std::nullopt;
}

OptMoment volgend_tijdvak(const Tijdvak& t, Moment nu, const Tijdzone& tz) {
    // Day 7 is needed for a window on a single weekday whose start has already passed today: its
    // next start is a week away. A start equal to `nu` is not upcoming, since lopend_tijdvak
    // already counts it as running.
    for (std::int64_t n = 0; n <= 7; ++n) {
        auto inst = tijdvak_op_dag(t, n, nu, tz);
        if (inst && inst->start > nu) return inst->start;
    }
    return std::nullopt;
}

OptMoment lopend_tijdvak_einde(const std::vector<Tijdvak>& lijst, Moment nu, const Tijdzone& tz) {
    OptMoment beste;
    for (const auto& t : lijst) {
        if (!tijdvak_geldig(t)) continue;
        // The latest end wins, so of two running windows ending at 12:00 and 14:00 the answer is
        // 14:00.
        if (auto eind = lopend_tijdvak(t, nu, tz); eind && (!beste || *eind > *beste)) beste = eind;
    }
    return beste;
}

OptMoment volgend_tijdvak_start(const std::vector<Tijdvak>& lijst, Moment nu, const Tijdzone& tz) {
    OptMoment beste;
    for (const auto& t : lijst) {
        if (!tijdvak_geldig(t)) continue;
        if (auto start = volgend_tijdvak(t, nu, tz); start && (!beste || *start < *beste)) beste = start;
    }
    return beste;
}

bool scroll_open(const Staat& s, Moment nu) { return s.scrollEndsAt && *s.scrollEndsAt > nu; }

bool ronde_brandt(const Staat& s, Moment nu) {
    return s.phase == Fase::Burning && s.roundEndsAt && *s.roundEndsAt > nu;
}

// The order decides. An open scroll session beats everything, SlotModus::Verdienen ignores rounds
// and windows, and a burning round outranks a window that would otherwise open the lock.
SlotStand slot_stand(const Staat& s, Moment nu, const Tijdzone& tz) {
    if (scroll_open(s, nu)) return slotstand::Open{};
    if (s.config.slotModus == SlotModus::Verdienen) return slotstand::Altijd{};
    if (ronde_brandt(s, nu)) return slotstand::Ronde{*s.roundEndsAt};
    if (lopend_tijdvak_einde(s.config.tijdvakken, nu, tz)) return slotstand::Open{};
    return slotstand::Gesloten{volgend_tijdvak_start(s.config.tijdvakken, nu, tz)};
}

// With Bereik::Ronde slot_stand is not consulted, so scroll sessions, windows and the lock mode
// play no part: a burning round alone decides.
SlotStand slot_stand_hier(const Staat& s, Bereik bereik, Moment nu, const Tijdzone& tz) {
    if (bereik == Bereik::Altijd) return slot_stand(s, nu, tz);
    if (ronde_brandt(s, nu)) return slotstand::Ronde{*s.roundEndsAt};
    return slotstand::Open{};
}

// Anything but Open counts as shut, so a burning round shuts the vault even inside a window.
bool kluis_is_dicht(const Staat& s, Moment nu, const Tijdzone& tz) {
    return s.config.slotModus == SlotModus::Schema && s.config.uitweg == Uitweg::Kluis &&
           !std::holds_alternative<slotstand::Open>(slot_stand(s, nu, tz));
}

// Reasons are tested from the outside in: first whether a key is needed, then whether a round
// burns, and only then the chosen way out. Under Uitweg::Streng the wait is over at
// volgendeSleutelVanaf itself, as only a later moment still blocks.
SleutelBlokkade sleutel_blokkade(const Staat& s, Moment nu, const Tijdzone& tz) {
    if (s.config.slotModus == SlotModus::Verdienen) return blokkade::NietNodig{};
    SlotStand stand = slot_stand(s, nu, tz);
    if (std::holds_alternative<slotstand::Open>(stand)) return blokkade::NietNodig{};
    if (std::holds_alternative<slotstand::Ronde>(stand)) return blokkade::VlamBrandt{};
    switch (s.config.uitweg) {
        case Uitweg::Streng:
            if (s.volgendeSleutelVanaf && *s.volgendeSleutelVanaf > nu) return blokkade::Wachten{*s.volgendeSleutelVanaf};
            return blokkade::Geen{};
        case Uitweg::Kluis: return blokkade::Kluis{};
        case Uitweg::Sommen: return blokkade::Geen{};
    }
    return blokkade::Geen{};
}

}  // namespace zindra::kern
