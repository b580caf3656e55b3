/*
 * Checks that a thread name is cut to at most fifteen bytes on a character boundary, both as a
 * returned string and as the name the system reports afterwards.
 */
#include "app/basis/draad.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>

using namespace zindra::app;

TEST(Draadnaam, CutToFifteenBytesWithoutSplittingACharacter) {
    EXPECT_EQ(draadnaam("zindra-klok"), "zindra-klok");
    EXPECT_EQ(draadnaam("zindra-slotpagina-werker-3"), "zindra-slotpagi");
    EXPECT_EQ(draadnaam("zindra-wachter!"), "zindra-wachter!");
    EXPECT_EQ(draadnaam("zindra-slotpagé"), "zindra-slotpag");  // é would be bytes 15 and 16
    std::thread([] {
        zet_draadnaam("zindra-slotpagina-werker-0");  // too long for the system as given
        // Room for fifteen bytes and the closing zero, the longest name Linux keeps.
        char naam[16] = {};
        pthread_getname_np(pthread_self(), naam, sizeof naam);
        EXPECT_STREQ(naam, "zindra-slotpagi");
    }).join();
}
