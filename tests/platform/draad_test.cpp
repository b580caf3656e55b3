/*
 * Checks how thread names are cut to the 15 bytes Linux allows, and how a thread wrapper runs and
 * ends its work. The work runs on its own thread under the cut name and is joined by the
 * destructor or by an explicit wait. Name and stack size are read inside that thread and handed
 * out through a promise or a captured reference, the latter read after the join.
 */
#include "platform/draad.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace zindra;

TEST(Draadnaam, CutToFifteenBytesWithoutSplittingACharacter) {
    EXPECT_EQ(platform::draadnaam("zindra-klok"), "zindra-klok");
    EXPECT_EQ(platform::draadnaam("zindra-slotpagina-werker-3"), "zindra-slotpagi");
    EXPECT_EQ(platform::draadnaam("zindra-wachter!"), "zindra-wachter!");
    EXPECT_EQ(platform::draadnaam("zindra-slotpagé"), "zindra-slotpag");  // é would be bytes 15 and 16
    std::thread([] {
        platform::zet_draadnaam("zindra-slotpagina-werker-0");  // too long for the system as given
        char naam[16] = {};
        pthread_getname_np(pthread_self(), naam, sizeof naam);
        EXPECT_STREQ(naam, "zindra-slotpagi");
    }).join();
}

TEST(Draad, NamesItsThreadAndOnItsEndAsksItToStopAndJoinsIt) {
    std::promise<std::string> naam;
    std::atomic<bool> geeindigd{false};
    {
        platform::Draad d("zindra-slotpagina-werker-1", [&](std::stop_token st) {
            char n[16] = {};
            pthread_getname_np(pthread_self(), n, sizeof n);
            naam.set_value(n);
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock l(m);
            // The predicate is constantly false, so a stop request alone ends this wait; if the
            // destructor joined without asking first, the test would hang.
            cv.wait(l, st, [] { return false; });  // until asked to stop
            geeindigd = true;
        });
        EXPECT_EQ(naam.get_future().get(), "zindra-slotpagi");
        EXPECT_TRUE(d.loopt());
    }
    EXPECT_TRUE(geeindigd);
}

TEST(Draad, GetsTheStackAskedForAndDropsWhatTheWorkHeldWhenItEnds) {
    std::size_t stapel = 0;
    auto gehouden = std::make_shared<int>(0);
    // The lambda takes over the sole shared_ptr, so this weak pointer expires exactly when the
    // thread's callable is destroyed.
    std::weak_ptr<int> zwak = gehouden;
    platform::Draad d(
        "zindra-proef",
        [&stapel, g = std::move(gehouden)](std::stop_token) {
            pthread_attr_t a;
            pthread_getattr_np(pthread_self(), &a);
            pthread_attr_getstacksize(&a, &stapel);
            pthread_attr_destroy(&a);
        },
        std::size_t{8} << 20);
    d.wacht();
    EXPECT_FALSE(d.loopt());
    EXPECT_GE(stapel, std::size_t{8} << 20);
    EXPECT_TRUE(zwak.expired());  // with the thread, not with the Draad
}
