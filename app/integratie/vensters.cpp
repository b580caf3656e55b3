/*
 * Makes, places, shows and hides the program's windows through the shell and sends events to their
 * pages. The size and settings functions only compute values, which bouw_hoofdvenster and
 * houd_mini_bij hand to the shell. What must outlast a call sits in the shell's surroundings:
 * zet_systeemvak records there whether the tray is present, which decides in bij_sluitverzoek
 * between hiding and minimising, and houd_mini_bij keeps the visibility it last applied.
 */
#include "app/integratie/vensters.hpp"

#include "app/basis/log.hpp"
#include "app/basis/taken.hpp"
#include "app/integratie/voorgrond.hpp"
#include "app/toestand/gedeeld.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace zindra::app::integratie {

using schil::Monitor;
using schil::Schil;
using schil::VensterInstellingen;

namespace {

constexpr std::string_view doel = "zindra_lib::vensters";

std::int32_t naar_i32(double w) {
    double r = std::round(w);  // half away from zero
    // Out of range values stop at the limits, because casting them would be undefined. The negated
    // test also catches NaN, which becomes the minimum.
    if (!(r > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

VensterStand& stand(Schil& s) { return s.omgeving().vensters; }

}  // namespace

Maat hoofdvenster_maat(const std::optional<Monitor>& m) {
    // A scale of zero, below zero or NaN is treated like a missing monitor, so the divisions below
    // have a usable divisor.
    if (!m || !(m->schaal > 0)) return {1080, 760};
    double b = m->breedte / m->schaal - 32;
    double h = m->hoogte / m->schaal - 32;
    // A 1920 by 1080 monitor at scale 2 gives 928 by 508 points, and the height is raised to 640.
    // At scale 1 it gives 1888 by 1048, cut to 1080 by 760.
    return {std::clamp(naar_i32(b), 440, 1080), std::clamp(naar_i32(h), 640, 760)};
}

std::pair<std::int32_t, std::int32_t> mini_plek(const Monitor& m) {
    // The bottom right corner with a margin of 20 points, in physical pixels. On a 1920 by 1080
    // monitor at 0,0 and scale 1 this is 1732,864. The 168 and 196 must stay equal to the size in
    // mini_instellingen.
    double x = double(m.x) + m.breedte - 168 * m.schaal - 20 * m.schaal;
    double y = double(m.y) + m.hoogte - 196 * m.schaal - 20 * m.schaal;
    return {naar_i32(x), naar_i32(y)};
}

VensterInstellingen hoofd_instellingen(Maat maat, bool zichtbaar) {
    VensterInstellingen v;
    v.label = "hoofd";
    v.breedte = maat.breedte;
    v.hoogte = maat.hoogte;
    // The same lower bounds as the clamps in hoofdvenster_maat; change them together.
    v.minimum = std::pair{440, 640};
    v.gecentreerd = true;
    v.zichtbaar = zichtbaar;
    v.titel_over_inhoud = true;
    v.donker = true;
    v.achtergrond = schil::Kleur{9, 7, 14, 255};  // the interface's base colour
    v.menubalk = true;
    return v;
}

VensterInstellingen mini_instellingen() {
    VensterInstellingen v;
    v.label = "mini";
    v.breedte = 168;
    v.hoogte = 196;
    v.zichtbaar = false;  // placed first, shown afterwards
    v.decoraties = false;
    v.aanpasbaar = false;
    v.doorzichtig = true;
    v.altijd_bovenop = true;
    v.schaduw = false;
    v.focus_bij_tonen = false;
    v.kan_focus = false;
    v.alle_werkbladen = true;
    v.eerste_klik = true;
    return v;
}

VensterInstellingen schild_instellingen() {
    VensterInstellingen v;
    v.label = "schild";
    v.breedte = 480;  // portrait
    v.hoogte = 640;
    v.gecentreerd = true;
    v.decoraties = false;
    v.aanpasbaar = false;
    v.doorzichtig = true;
    v.altijd_bovenop = true;
    v.schaduw = false;
    v.eerste_klik = true;
    return v;
}

std::expected<void, std::string> bouw_hoofdvenster(Schil& s, bool zichtbaar) {
    auto r = s.bouw_venster(hoofd_instellingen(hoofdvenster_maat(s.primaire_monitor()), zichtbaar));
    return r;
}

void toon_hoofdvenster(Schil& s) {
    if (!s.bestaat("hoofd")) {
        if (auto r = bouw_hoofdvenster(s, true); !r) {
            basis::log_fout(doel, "hoofdvenster maken mislukt: {}", r.error());
            return;
        }
    }
    s.ontminimaliseer("hoofd");
    s.toon("hoofd");
    s.focus("hoofd");
    s.zet_vooraan("hoofd");
}

namespace {

// Every shell owner hands the shell its tasks; without them nothing may run
// that could outlive the shell.
basis::Taken* taken_van(Schil& s, std::string_view naam) {
    basis::Taken* taken = s.omgeving().taken.get();
    if (!taken) basis::log_fout(doel, "geen takenlijst voor {}", naam);
    return taken;
}

}  // namespace

void op_achtergrond(Schil& s, std::string naam, std::function<void(std::stop_token)> werk) {
    // Without a task list the work is dropped after the logged error; it does not run on the
    // calling thread instead.
    if (auto taken = taken_van(s, naam)) taken->start(std::move(naam), std::move(werk));
}

void op_achtergrond_na(Schil& s, std::string naam, std::chrono::milliseconds duur,
                       std::function<void(std::stop_token)> werk) {
    if (auto taken = taken_van(s, naam)) taken->later(std::move(naam), duur, std::move(werk));
}

void toon_hoofdvenster_apart(Schil& s) {
    op_achtergrond(s, "zindra-venster", [&s](std::stop_token) { toon_hoofdvenster(s); });
}

void verberg_hoofdvenster(Schil& s) {
    if (s.bestaat("hoofd")) s.verberg("hoofd");
}

void zet_systeemvak(Schil& s, bool aanwezig, bool tijd) {
    // Stored before the early return, so that closing the main window follows the tray in a shell
    // without shared state too.
    stand(s).systeemvak = aanwezig;
    toestand::Gedeeld* gedeeld = s.omgeving().gedeeld.get();
    if (!gedeeld) return;
    auto& ctx = gedeeld->context();
    bool anders = ctx.systeemvak.exchange(aanwezig) != aanwezig;
    // The exchange stands left of the || because it must run each time; the other way round, a
    // changed tray would skip storing the new vakTijd.
    anders = (ctx.vakTijd.exchange(tijd) != tijd) || anders;
    if (!anders) return;
    // The function leaves the state itself alone, as the new values are already in the context. A
    // report that repeats both values does not get this far.
    gedeeld->verander([](toestand::Toestand&, kern::Moment) {});
}

bool bij_sluitverzoek(Schil& s, std::string_view label) {
    if (label != "hoofd") return false;
    if (stand(s).systeemvak) verberg_hoofdvenster(s);
    else s.minimaliseer("hoofd");
    // True prevents the close, so the main window lives on, hidden or minimised. Other windows are
    // left to close.
    return true;
}

void open_hoofdvenster_op(Schil& s, std::string_view scherm, std::optional<std::string_view> actie) {
    toon_hoofdvenster(s);
    kern::Json payload = kern::Json::object();
    payload.voeg_toe("scherm", scherm);
    payload.voeg_toe("actie", actie ? kern::Json(*actie) : kern::Json());
    s.zend("hoofd", "open", payload);
}

void toon_bericht(Schil& s, std::string_view tekst, std::string_view stijl) {
    kern::Json payload = kern::Json::object();
    payload.voeg_toe("tekst", tekst);
    payload.voeg_toe("stijl", stijl);
    s.zend_alle("bericht", payload);
}

void meld_schild(Schil& s) { s.zend("schild", "schild", kern::Json()); }

bool mini_gewenst(bool zwevende_vlam, const kern::Staat& staat, const std::function<kern::Moment()>& klok_nu) {
    if (!zwevende_vlam || staat.phase != kern::Fase::Burning || !staat.roundEndsAt) return false;
    // The end itself no longer counts: at exactly roundEndsAt the flame is unwanted.
    return klok_nu() < *staat.roundEndsAt;
}

void houd_mini_bij(Schil& s, bool gewenst) {
    auto& st = stand(s);
    // Stores the wish and compares it with the previous one in one step, so a tick that repeats it
    // makes no calls to the shell.
    if (st.mini_getoond.exchange(gewenst) == gewenst) return;
    if (!gewenst) {
        if (s.bestaat("mini")) s.verberg("mini");
        return;
    }
    if (s.bestaat("mini")) {
        s.toon("mini");
        return;
    }
    {
        VoorgrondHouder houder;  // making the window must not pull the program forward
        if (auto r = s.bouw_venster(mini_instellingen()); !r) {
            basis::log_fout(doel, "zwevende vlam maken mislukt: {}", r.error());
            st.mini_getoond.store(false);  // the next tick tries again
            return;
        }
        // The window was built invisible, so it is moved before it is shown. Without a monitor it
        // appears where the shell put it.
        if (auto m = s.primaire_monitor()) {
            auto [x, y] = mini_plek(*m);
            s.zet_positie("mini", x, y);
        }
    }
    s.toon("mini");
}

std::int64_t voortgang_procent(const kern::Staat& staat, kern::Moment nu) {
    if (staat.phase != kern::Fase::Burning || !staat.roundStartedAt || !staat.roundEndsAt) return -1;
    auto start = *staat.roundStartedAt, eind = *staat.roundEndsAt;
    // Also keeps the divisor d above zero. A round that is over gives -1, not 100.
    if (!(eind > nu) || !(eind > start)) return -1;
    // Wide arithmetic: stored times are outside input and may lie far apart.
    __int128 d = static_cast<__int128>(eind) - start;
    __int128 e = static_cast<__int128>(nu) - start;
    // A start that still lies ahead, as after the clock was set back, counts as no progress yet.
    if (e < 0) return 0;
    // Multiplying comes before dividing, or the fraction would be cut to 0. With start 1000, end
    // 5000 and now 2000 this is 1000 * 100 / 4000 = 25. It rounds down, and as the end is still
    // ahead the result is at most 99.
    return static_cast<std::int64_t>(std::min(e, d) * 100 / d);
}

}  // namespace zindra::app::integratie
