// Named threads. The system keeps at most 15 bytes of a thread's name; a name
// that cannot be set is no reason for anything to fail.
#pragma once
#include <string>
#include <string_view>

namespace zindra::app {

// The name as the system can hold it: at most 15 bytes, never a cut character.
std::string draadnaam(std::string_view naam);

// Names the calling thread; failures are passed over.
void zet_draadnaam(std::string_view naam);

}  // namespace zindra::app
