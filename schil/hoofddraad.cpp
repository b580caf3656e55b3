/*
 * Brings work to the thread that owns GLib's default main context. A function travels as a heap
 * copy that GLib deletes after running it. A caller that wants to wait runs the work itself when
 * it owns the context or can acquire it, and otherwise sleeps on a condition variable until the
 * loop has run it or the time is up.
 */
#include "schil/hoofddraad.hpp"

#include <glib.h>

#include <condition_variable>
#include <mutex>

namespace zindra::schil {

bool op_hoofddraad() { return g_main_context_is_owner(g_main_context_default()); }

void zet_in_hoofdlus(std::function<void()> fn) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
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
    // No loop runs (before the shell starts or after it ended): nobody else
    // touches GTK, so the work runs here.
    if (GMainContext* c = g_main_context_default(); g_main_context_acquire(c)) {
        fn();
        g_main_context_release(c);
        return true;
    }
    struct Klaar {
        std::mutex slot;
        std::condition_variable cv;
        bool klaar = false;
    };
    // Shared with the queued function, because that may still run after the wait below has timed
    // out and this call has returned.
    auto k = std::make_shared<Klaar>();
    op_hoofddraad_later([k, fn = std::move(fn)] {
        fn();
        std::lock_guard l(k->slot);
        k->klaar = true;
        k->cv.notify_all();
    });
    std::unique_lock l(k->slot);
    return k->cv.wait_for(l, max, [&] { return k->klaar; });
}

}  // namespace zindra::schil
