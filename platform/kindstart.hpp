// Starting a program as a child process: the one way the program, its roles
// and the desktop service start one. Through an argument vector, never a
// shell; the child gets an empty signal mask and SIGPIPE at its default (an
// ignored SIGPIPE here does not leak into it), and no descriptor beyond those
// it is given. Only the watchdog's reserve starts its children otherwise:
// app/proces/reserve.cpp says why.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <sys/types.h>

namespace zindra::platform {

// Where the child stands: in our process group and session, in a process
// group of its own, or in a session of its own (out of our terminal's and our
// group's signals).
enum class Afscheiding : std::uint8_t { Geen, EigenGroep, EigenSessie };

// What a standard descriptor of the child gets: the null device, ours as it
// is, or (any other value) that descriptor of ours.
inline constexpr int naar_leeg = -1;
inline constexpr int zoals_hier = -2;

struct Startopdracht {
    std::filesystem::path programma;
    std::span<const std::string> args;              // after argv[0]
    const std::filesystem::path* naam = nullptr;    // argv[0]; the program's path when none
    Afscheiding afscheiding = Afscheiding::Geen;
    int invoer = naar_leeg, uitvoer = naar_leeg, fouten = naar_leeg;
    // One descriptor more, handed over as number `extra_nummer` (above 2); none for -1.
    int extra = -1, extra_nummer = -1;
    char* const* omgeving = nullptr;                // ours when none
};

// Starts the program, not waited for: its pid, or the errno of why it could not.
std::expected<pid_t, int> start_proces(const Startopdracht& opdracht);

}  // namespace zindra::platform
