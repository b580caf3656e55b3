// Writing a whole text to a descriptor, through short writes and interruptions.
#pragma once
#include <string_view>

namespace zindra::app::basis {

// False on the first failing write; what was written stays written.
bool schrijf_alles(int fd, std::string_view tekst);

}  // namespace zindra::app::basis
