/*
 * Brings work to the thread that runs GLib's default main context. Work runs directly when the
 * caller is on that thread, or in the waiting call when the context is free; otherwise it is
 * queued on the context. The one Lus holds the loop's thread and its end, and its condition
 * variable wakes the waiting callers.
 */
#include "app/basis/hoofddraad.hpp"

#include <glib.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/basis/log.hpp"

namespace zindra::app::basis {

namespace {

struct Lus {
    std::mutex slot;
    std::condition_variable klaar;  // a piece of work ran, or the loop ended
    std::thread::id draad;          // the loop's thread, once it has run
    bool geeindigd = false;
};

Lus& lus() {
    static Lus l;  // the default main context is one per process, and so is this
    return l;
}

void zet_in_hoofdlus(std::function<void()> fn) {
    // GLib frees the heap copy through the last callback, after the work has run or when its
    // source is dropped.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Runs `fn` here when no loop owns the context; false when one does.
bool voer_uit_zonder_lus(const std::function<void()>& fn) {
    GMainContext* c = g_main_context_default();
    if (!g_main_context_acquire(c)) return false;
    fn();
    g_main_context_release(c);
    return true;
}

}  // namespace

bool op_hoofddraad() {
    if (g_main_context_is_owner(g_main_context_default())) return true;
    std::lock_guard l(lus().slot);
    // The loop's thread does not own the context at every moment, so its stored id counts as well.
    return lus().draad == std::this_thread::get_id();
}

void op_hoofddraad_later(std::function<void()> fn) {
    if (op_hoofddraad()) fn();
    else zet_in_hoofdlus(std::move(fn));
}

bool op_hoofddraad_wacht(std::function<void()> fn, std::chrono::milliseconds max) {
    if (op_hoofddraad()) {
        fn();
        return true;
    }
    if (voer_uit_zonder_lus(fn)) return true;
    // Shared, because the queued work may run after a timeout, when this call's frame is gone.
    auto gedaan = std::make_shared<bool>(false);
    auto& l = lus();
    std::unique_lock slot(l.slot);
    if (l.geeindigd) return false;
    // Released before queueing: GLib may run the work at once on this thread, and that work takes
    // the same lock.
    slot.unlock();
    zet_in_hoofdlus([gedaan, fn = std::move(fn)] {
        fn();
        std::lock_guard s(lus().slot);
        *gedaan = true;
        lus().klaar.notify_all();
    });
    slot.lock();
    auto klaar = [&] { return *gedaan || l.geeindigd; };
    // wait_for adds max to the current time, which would overflow for milliseconds::max().
    if (max == zonder_limiet) l.klaar.wait(slot, klaar);
    else l.klaar.wait_for(slot, max, klaar);
    return *gedaan;
}

void hoofdlus_begint() {
    std::lock_guard l(lus().slot);
    lus().draad = std::this_thread::get_id();
    lus().geeindigd = false;
}

void hoofdlus_geeindigd() {
    std::lock_guard l(lus().slot);
    lus().geeindigd = true;
    lus().klaar.notify_all();
}

bool hoofddraad_klopt() {
    if (op_hoofddraad()) return true;
    return voer_uit_zonder_lus([] {});
}

void eis_hoofddraad(std::source_location plek) {
#if !defined(NDEBUG) || defined(ZINDRA_DRAADCONTROLE)
    if (hoofddraad_klopt()) return;
    log_fout("zindra_lib::hoofddraad", "alleen voor de hoofddraad: {} ({}:{})", plek.function_name(), plek.file_name(),
             plek.line());
    std::abort();
#else
    (void)plek;
#endif
}

}  // namespace zindra::app::basis
