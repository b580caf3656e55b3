// The one shared state of the running application and the road every change
// takes: lock, read the clock once, run the operation, refresh the link flag,
// tick, commit, unlock. Commands, the clock thread, the guard, the lock-page
// workers and the sync tasks all change the state only through `verander`.
// Every change raises the state's change count (`wijziging`) and wakes those
// that wait for one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/basis/context.hpp"
#include "app/toestand/klok.hpp"
#include "app/toestand/toestand.hpp"

namespace zindra::app::toestand {

// The commit that ends every change, under the lock, with the change's moment.
// It reports its own failures and never undoes the change.
class Vastlegger {
public:
    virtual ~Vastlegger() = default;
    virtual void leg_vast(Toestand& toestand, kern::Moment nu) = 0;
};

// Collects, for the thread that holds it, whether a change that thread made on
// the road could not be saved, so a command can answer with the failure
// instead of ok. Nests: an inner watch does not hide a failure from the outer.
class Bewaarwacht {
public:
    Bewaarwacht();
    ~Bewaarwacht();
    Bewaarwacht(const Bewaarwacht&) = delete;
    Bewaarwacht& operator=(const Bewaarwacht&) = delete;
    bool onbewaard() const { return onbewaard_; }
    // The road reports a pass whose change was not saved.
    static void meld_onbewaard();

private:
    Bewaarwacht* buiten_;
    bool onbewaard_ = false;
};

// A cloneable handle to one lock around one Toestand. An exception inside an
// operation leaves through `verander` with the lock released (the state as the
// operation left it, and usable); it is caught and logged at the top of the
// thread or task that took the road.
class Gedeeld {
public:
    Gedeeld(Toestand toestand, basis::AppContext& ctx, Vastlegger& vastlegger)
        : inhoud_(std::make_shared<Inhoud>(std::move(toestand), ctx, vastlegger)) {}

    basis::AppContext& context() const { return inhoud_->ctx; }

    // The change road. `op(Toestand&, Moment nu)`; its result is handed back
    // after the lock is released. A refusal is a result like any other: the
    // tick and the commit still run.
    template <class Op>
    auto verander(Op&& op) -> std::invoke_result_t<Op&, Toestand&, kern::Moment> {
        using R = std::invoke_result_t<Op&, Toestand&, kern::Moment>;
        std::unique_lock slot(inhoud_->slot);
        Gemeld gemeld{*inhoud_, slot};
        kern::Moment nu = klok_nu(inhoud_->ctx);
        ++inhoud_->toestand.wijziging;
        if constexpr (std::is_void_v<R>) {
            op(inhoud_->toestand, nu);
            rond_af(nu);
        } else {
            R uit = op(inhoud_->toestand, nu);
            rond_af(nu);
            return uit;
        }
    }

    // The clock's pass: the road without an operation. It counts as a change
    // only when the tick finds something due.
    void tik();

    // Reading without changing: only the lock.
    template <class F>
    auto lees(F&& f) const -> std::invoke_result_t<F&, const Toestand&> {
        std::lock_guard slot(inhoud_->slot);
        return f(static_cast<const Toestand&>(inhoud_->toestand));
    }

    // A change that is not saved, shown or synced (the lock window's target):
    // under the lock, without tick or commit.
    template <class F>
    auto zonder_vastleggen(F&& f) -> std::invoke_result_t<F&, Toestand&> {
        std::unique_lock slot(inhoud_->slot);
        Gemeld gemeld{*inhoud_, slot};
        ++inhoud_->toestand.wijziging;
        return f(inhoud_->toestand);
    }

    // Waits until the change count differs from `gezien` (a `wijziging` read
    // earlier, so a change made since is never missed), the token asks to
    // stop, or `duur` has passed. True when the state changed.
    bool wacht_op_wijziging(std::uint64_t gezien, std::stop_token st, std::chrono::milliseconds duur) const;

private:
    struct Inhoud {
        Inhoud(Toestand t, basis::AppContext& c, Vastlegger& v) : toestand(std::move(t)), ctx(c), vastlegger(v) {}
        mutable std::mutex slot;
        mutable std::condition_variable_any gewijzigd;
        Toestand toestand;
        basis::AppContext& ctx;
        Vastlegger& vastlegger;
    };

    // Releases the lock at the end of a pass, also one that throws, and then
    // wakes the waiters: a change made partly is still a change.
    struct Gemeld {
        Inhoud& inhoud;
        std::unique_lock<std::mutex>& slot;
        Gemeld(Inhoud& k, std::unique_lock<std::mutex>& s) : inhoud(k), slot(s) {}
        Gemeld(const Gemeld&) = delete;
        Gemeld& operator=(const Gemeld&) = delete;
        ~Gemeld() {
            if (slot.owns_lock()) slot.unlock();
            inhoud.gewijzigd.notify_all();
        }
    };

    // Steps after the operation: link flag, tick, commit.
    void rond_af(kern::Moment nu);

    std::shared_ptr<Inhoud> inhoud_;
};

// Why a loosening step must wait. Callers word their own refusal.
enum class WaaromVast : std::uint8_t { Ronde = 0, Kluis = 1, Niets = 2 };
WaaromVast waarom_vast(const kern::Werkstaat& ws, kern::Moment nu);

// Small operations that take the road on behalf of other threads.
bool verzilver_plak_nu(Gedeeld& g);
// True when it lit the flame.
bool ontsteek_nu(Gedeeld& g);
bool annuleer_verzoek_bij_kluis(Gedeeld& g);
void zet_live_stand(Gedeeld& g, bool verbonden);
// Forgets browsers that lacked permission; commits nothing when none of the
// names is known.
void vergeet_browsers(Gedeeld& g, const std::vector<std::string>& namen);

}  // namespace zindra::app::toestand
