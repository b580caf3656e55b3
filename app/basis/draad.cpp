/*
 * Cuts a name to 15 bytes before setting it, because pthread_setname_np refuses a longer one
 * outright.
 */
#include "app/basis/draad.hpp"

#include "kern/json.hpp"

#include <pthread.h>

namespace zindra::app {

std::string draadnaam(std::string_view naam) { return std::string(kern::knip_utf8(naam, 15)); }

void zet_draadnaam(std::string_view naam) {
    (void)pthread_setname_np(pthread_self(), draadnaam(naam).c_str());
}

}  // namespace zindra::app
