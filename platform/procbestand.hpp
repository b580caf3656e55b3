// Reading a file under /proc: the one reader of the program, its roles and the
// desktop service. The process a file describes may end at any moment, also
// between opening the file and reading it, and then reading fails (ESRCH):
// what was read up to there is the answer, never an exception. (A standard
// stream throws from its buffer in that case, and an istreambuf_iterator lets
// that through.)
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zindra::platform {

// No bound: for files that are read whole whatever their size (a large
// program's memory map).
inline constexpr std::size_t procbestand_heel = std::numeric_limits<std::size_t>::max();

// At most `max` bytes of the file at `pad`; empty when it cannot be opened.
std::string lees_procbestand(const std::string& pad, std::size_t max = std::size_t{1} << 20);
// The same from a descriptor the caller opened and keeps.
std::string lees_procbestand(int fd, std::size_t max = std::size_t{1} << 20);
// /proc/<pid>/<naam> into `buf`, no stream or heap (the watchdog's roles read
// with it): the text read, at most the buffer's size; none when nothing could
// be read.
std::optional<std::string_view> lees_procbestand(pid_t pid, const char* naam, std::span<char> buf);

// Field `n` (counted from 1, as in proc(5)) of a /proc/<pid>/stat text, from
// the state (3) on: the name in field 2 may hold spaces and parentheses, so
// counting starts after its last ')'. None when the text has no such field.
std::optional<std::string_view> stat_veld(std::string_view stat, int n);

}  // namespace zindra::platform
