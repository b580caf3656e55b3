// Reading a file under /proc. The process it describes may end at any moment,
// also between opening the file and reading it, and then reading fails
// (ESRCH): what was read up to there is the answer, never an exception.
// (A standard stream throws from its buffer in that case, and an
// istreambuf_iterator lets that through.)
#pragma once

#include <cstddef>
#include <string>

namespace zindra::platform::linuxos {

// At most `max` bytes of the file at `pad`; empty when it cannot be opened.
std::string lees_procbestand(const std::string& pad, std::size_t max = std::size_t{1} << 20);
// The same from a descriptor the caller opened and keeps.
std::string lees_procbestand(int fd, std::size_t max = std::size_t{1} << 20);

}  // namespace zindra::platform::linuxos
