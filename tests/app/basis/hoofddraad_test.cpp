/*
 * Runs a real GLib loop on a second thread, so that the test's own thread plays the worker, and
 * checks where work handed to the main thread ends up. While the loop runs, the work is carried to
 * its thread; after hoofdlus_geeindigd it runs on the calling thread. The helper's constructor
 * returns once the loop is turning and its stop() joins the thread, so a test knows which of the
 * two states it is in.
 */
#include "app/basis/hoofddraad.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <future>
#include <thread>

using namespace zindra::app;
using namespace zindra::app::basis;
using namespace std::chrono_literals;

namespace {

// GLib's main loop on a thread of its own, run as the shell runs it.
class Hoofdlus {
public:
    Hoofdlus() {
        std::promise<void> loopt;
        draad_ = std::thread([this, &loopt] {
            basis::hoofdlus_begint();
            // Waits for a callback from inside the loop, not just for the thread to start:
            // g_main_loop_run would undo a quit that came before it, and stop() would then join
            // forever.
            g_idle_add_full(G_PRIORITY_HIGH, [](gpointer p) -> gboolean {
                static_cast<std::promise<void>*>(p)->set_value();
                return G_SOURCE_REMOVE;
            }, &loopt, nullptr);
            g_main_loop_run(lus_);
            basis::hoofdlus_geeindigd();
        });
        loopt.get_future().wait();
    }
    ~Hoofdlus() { stop(); }
    void stop() {
        // After the first join the thread is no longer joinable, so a second stop() does not unref
        // the loop twice.
        if (!draad_.joinable()) return;
        g_main_loop_quit(lus_);
        draad_.join();
        g_main_loop_unref(lus_);
    }
    std::thread::id id() const { return draad_.get_id(); }

private:
    GMainLoop* lus_ = g_main_loop_new(nullptr, FALSE);
    std::thread draad_;
};

}  // namespace

TEST(Hoofddraad, WorkReachesTheMainThreadThroughItsLoopAndRunsHereWithoutOne) {
    {
        Hoofdlus lus;
        auto waar = basis::vraag_hoofddraad<std::thread::id>([] { return std::this_thread::get_id(); });
        ASSERT_TRUE(waar);
        EXPECT_EQ(*waar, lus.id());
        EXPECT_FALSE(basis::hoofddraad_klopt());
        EXPECT_EQ(basis::vraag_hoofddraad<bool>([] { return basis::hoofddraad_klopt(); }), true);

        std::promise<std::thread::id> later;
        basis::op_hoofddraad_later([&] { later.set_value(std::this_thread::get_id()); });
        EXPECT_EQ(later.get_future().get(), lus.id());
    }
    // The loop has ended: nobody else touches GTK, so the work runs right here.
    EXPECT_TRUE(basis::hoofddraad_klopt());
    auto hier = std::this_thread::get_id();
    std::thread::id waar;
    // No wait follows: without a loop the work is done before the call returns, so waar can be
    // read at once.
    basis::op_hoofddraad_later([&] { waar = std::this_thread::get_id(); });
    EXPECT_EQ(waar, hier);
}

TEST(Hoofddraad, AWaitWithoutALimitGivesUpWhenTheLoopEnds) {
    Hoofdlus lus;
    std::promise<void> los;
    auto vrij = los.get_future().share();
    // Holds the loop's thread until los is set, so the waiting call below cannot be served by the
    // loop.
    basis::op_hoofddraad_later([vrij] { vrij.wait(); });  // the loop is busy
    auto wacht = std::async(std::launch::async, [] { return basis::op_hoofddraad_wacht([] {}, basis::zonder_limiet); });
    basis::hoofdlus_geeindigd();  // as the shell says when it stops
    ASSERT_EQ(wacht.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(wacht.get());
    // Frees the loop's thread, which ~Hoofdlus has to join.
    los.set_value();
}

// Debug and sanitizer builds check; the others do not.
#if !defined(NDEBUG) || defined(ZINDRA_DRAADCONTROLE)
TEST(Hoofddraad, MainThreadOnlyCodeCalledElsewhereIsStopped) {
    // This style starts the test anew in a fresh process instead of carrying on in a fork, which
    // matters because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Hoofdlus lus;
            eis_hoofddraad();
        },
        "alleen voor de hoofddraad");
}

TEST(Hoofddraad, AMainThreadValueTouchedElsewhereIsStopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Made and read while no loop runs. Inside the statement the running loop turns this same
    // thread into a foreign one.
    Hoofddraadwaarde<int> waarde(1);
    EXPECT_EQ(waarde.hier(), 1);  // no loop runs: this thread may
    EXPECT_DEATH(
        {
            Hoofdlus lus;
            waarde.hier() = 2;
        },
        "alleen voor de hoofddraad");
}
#endif
