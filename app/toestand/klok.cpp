/*
 * Gives the system time plus an offset held in the context. klok_nu lowers that offset when the
 * system clock jumps while linked, and the other functions restore, measure or replace it.
 */
#include "app/toestand/klok.hpp"

#include "kern/reken.hpp"

namespace zindra::app::toestand {

std::int64_t klok_nu(basis::AppContext& ctx) {
    std::int64_t wand = ctx.tijd().systeem_ms();
    std::int64_t mono = ctx.tijd().monotoon_ms();
    if (mono != 0) {
        std::int64_t sprong = 0;
        {
            std::lock_guard slot(ctx.klokSlot_);
            if (ctx.gezien_) {
                // Wall time passed minus monotonic time passed. If the wall clock moves 3605000 ms
                // in 5000 ms, d is 3600000; taking that from the offset lets the result advance by
                // 5000.
                std::int64_t d = kern::min_sat(kern::min_sat(wand, ctx.vorigeWand_), kern::min_sat(mono, ctx.vorigeMono_));
                if (d >= klok_sprong_grens || d <= -klok_sprong_grens) sprong = d;
            }
            // Stored without a link too, so an earlier jump is not charged to a later link.
            ctx.gezien_ = true;
            ctx.vorigeWand_ = wand;
            ctx.vorigeMono_ = mono;
        }
        if (sprong != 0 && ctx.gekoppeld.load()) {
            std::int64_t oud = ctx.klokVerschil.load();
            // Another thread may store an offset meanwhile; a failed exchange reloads `oud` and
            // subtracts again.
            while (!ctx.klokVerschil.compare_exchange_weak(oud, kern::min_sat(oud, sprong))) {
            }
            ctx.klokVersprongen.store(true);
        }
    }
    return kern::plus_sat(wand, ctx.klokVerschil.load());
}

void herstel_klok(basis::AppContext& ctx, const kern::Boek& boek) {
    bool gekoppeld = boek.koppeling.has_value();
    ctx.gekoppeld.store(gekoppeld);
    ctx.klokVerschil.store(gekoppeld ? boek.klok : 0);
}

namespace {
// Tests both signs without negating x, which would overflow for the smallest value.
bool minstens(std::int64_t x, std::int64_t grens) { return x >= grens || x <= -grens; }
}  // namespace

std::optional<std::int64_t> gemeten_klok_verschil(std::int64_t t0, std::int64_t t1, std::int64_t dienst,
                                                  std::int64_t oud) {
    if (t1 < t0 || kern::min_sat(t1, t0) > 4000 || dienst < 1) return std::nullopt;
    // The midpoint without overflow, rounded toward zero as a plain sum would be.
    auto midden = static_cast<std::int64_t>((static_cast<__int128>(t0) + t1) / 2);
    std::int64_t gemeten = kern::min_sat(dienst, midden);
    if (oud == 0) return minstens(gemeten, 2001) ? gemeten : 0;
    if (!minstens(gemeten, 1000)) return 0;
    // With 5000 stored, a measured 5800 keeps 5000, 6001 replaces it, and 900 has already given 0
    // above.
    if (minstens(kern::min_sat(gemeten, oud), 1001)) return gemeten;
    return oud;
}

void zet_klok_verschil(basis::AppContext& ctx, kern::Boek& boek, std::int64_t verschil) {
    boek.klok = verschil;
    ctx.klokVerschil.store(verschil);
}

}  // namespace zindra::app::toestand
