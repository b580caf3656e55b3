/*
 * Computes application time as the system clock plus a shared offset, comparing successive
 * readings of the wall and monotonic clocks to notice jumps. The previous readings sit behind a
 * mutex; the offset and flags are atomics.
 */
#include "app/klok.hpp"

#include "kern/reken.hpp"

namespace zindra::app {

std::int64_t klok_nu(AppContext& ctx) {
    std::int64_t wand = ctx.tijd().systeem_ms();
    std::int64_t mono = ctx.tijd().monotoon_ms();
    if (mono != 0) {
        std::int64_t sprong = 0;
        {
            std::lock_guard slot(ctx.klokSlot_);
            if (ctx.gezien_) {
                // If the wall clock moved 10000 ms and the monotonic one 4000, d is 6000; taking
                // that off the offset lets the result advance by 4000.
                std::int64_t d = kern::min_sat(kern::min_sat(wand, ctx.vorigeWand_), kern::min_sat(mono, ctx.vorigeMono_));
                if (d >= klok_sprong_grens || d <= -klok_sprong_grens) sprong = d;
            }
            ctx.gezien_ = true;
            ctx.vorigeWand_ = wand;
            ctx.vorigeMono_ = mono;
        }
        if (sprong != 0 && ctx.gekoppeld.load()) {
            std::int64_t oud = ctx.klokVerschil.load();
            while (!ctx.klokVerschil.compare_exchange_weak(oud, kern::min_sat(oud, sprong))) {
            }
            ctx.klokVersprongen.store(true);
        }
    }
    return kern::plus_sat(wand, ctx.klokVerschil.load());
}

void herstel_klok(AppContext& ctx, const kern::Boek& boek) {
    bool gekoppeld = boek.koppeling.has_value();
    ctx.gekoppeld.store(gekoppeld);
    ctx.klokVerschil.store(gekoppeld ? boek.klok : 0);
}

}  // namespace zindra::app
