// Starting the program's own executable as a child: through an argument vector,
// never a shell; the child inherits no descriptor besides the three standard ones.
#pragma once
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "app/basis/bestandsgreep.hpp"
#include "platform/procbestand.hpp"

namespace zindra::app::basis {

// Records the path of the running executable (from /proc/self/exe). Called once
// at process start, before anything could replace the file (a self-update).
void onthoud_eigen_pad();
// The same with a path known otherwise (the handover child takes the one its
// parent started it by: by the time it looks, an update may have moved the
// old files away).
void onthoud_eigen_pad(std::filesystem::path pad);
std::expected<std::filesystem::path, std::string> eigen_pad();

// A child with a pipe on its standard input. Let go (not waited for) when
// dropped; the write end is closed then.
class Kind {
public:
    Kind(pid_t pid, int schrijf_fd) : pid_(pid), fd_(schrijf_fd) {}
    Kind(Kind&& o) noexcept;
    Kind& operator=(Kind&& o) noexcept;
    Kind(const Kind&) = delete;
    Kind& operator=(const Kind&) = delete;
    ~Kind();

    pid_t pid() const { return pid_; }
    // Writes one line and keeps the pipe open; false when it could not be written.
    bool schrijf(std::string_view regel);
    // Writes one line ("stop", "ga") and closes the pipe; errors are ignored.
    void schrijf_en_sluit(std::string_view regel);
    // The line that tells this child to stay away at an orderly end: "stop",
    // or the proof its starter agreed with it. zeg_stop writes it and closes.
    void zet_stopregel(std::string regel) { stopregel_ = std::move(regel); }
    void zeg_stop() { schrijf_en_sluit(stopregel_); }
    // The secret agreed with the child at its start, which lines that
    // matter carry.
    void zet_geheim(std::string geheim) { geheim_ = std::move(geheim); }
    const std::string& geheim() const { return geheim_; }
    // One line with an open file beside it (the child gets its own
    // descriptor; none for -1), without waiting: false when it could not go whole.
    bool stuur_met_bestand(std::string_view regel, int bestand);
    void sluit();
    // Has the child ended? Asks the system without waiting, and remembers the answer.
    // A failing question counts as ended.
    bool is_geeindigd();
    // The same question, also telling a child held: stopped by a signal
    // (the wait call sees it), or held by a tracer, whose stops the wait call
    // never reports to us, or merely followed by one, which can stop it at
    // the moment it must act (its /proc status says so).
    enum class Stand { Loopt, Gestopt, Geeindigd };
    Stand stand();
    // A sign of life down the line ("leeft"), without waiting: a child that has
    // stopped reading must not stop us. False when it could not be sent.
    bool klop();
    // Takes in what the child sent back, without waiting: true when it answered.
    bool lees_antwoord();
    // The child's /proc limits, read into `buf` through a descriptor kept
    // open once stand() knew the pid for this child's; none when it cannot
    // be read.
    std::optional<std::string_view> lees_grenzen(std::span<char> buf);
    // Ends the child at once (SIGKILL, which also ends a stopped one) and
    // reaps it, waiting at most `geduld`: false when it could not be reaped
    // yet (a tracer holds it), and it is left to be reaped later.
    bool dood(std::chrono::milliseconds geduld = std::chrono::seconds(2));
    std::optional<int> status() const { return status_; }

private:
    pid_t pid_ = -1;
    Bestandsgreep fd_;
    std::optional<int> status_;
    std::string stopregel_ = "stop";
    std::string geheim_;
    // Its /proc status and limits, asked every beat and every few: open
    // descriptors read again, no path looked up each time. Trusted once a
    // wait after the opening found the child not ended, so the pid was still
    // this child's (a child we have not reaped keeps its pid).
    Bestandsgreep procstatus_, procgrenzen_;
    bool proc_van_kind_ = false;
};

// Starts `exe` with the arguments (the program path is added in front): standard
// input a new line (a socket pair, so the child can answer on it), output and error the null device, leader of a process group
// of its own.
// `naam`, when given, is the child's argv[0] instead of `exe`.
std::expected<Kind, std::string> start_kind(const std::filesystem::path& exe, std::span<const std::string> args,
                                            const std::filesystem::path* naam = nullptr);
std::expected<Kind, std::string> start_kind(std::span<const std::string> args);  // our own executable

// Starts `exe` with the arguments, the three standard descriptors on the null
// device and `fd` handed over as descriptor `nummer` (above 2), leader of a
// process group of its own; not waited for. Its pid. `naam` is its argv[0]
// when given.
std::expected<pid_t, std::string> start_met_descriptor(const std::filesystem::path& exe, std::span<const std::string> args,
                                                       int fd, int nummer, const std::filesystem::path* naam = nullptr);

// Starts `exe` detached, all three standard descriptors on the null device, in a
// session of its own; not waited for.
std::expected<void, std::string> start_los(const std::filesystem::path& exe, std::span<const std::string> args);

// The same, but its standard output comes back to us through a pipe, so the
// child can report; `naam` as with start_kind. The child stays ours to reap.
struct Losgelaten {
    pid_t pid = -1;
    Bestandsgreep uitvoer;  // the read end
};
std::expected<Losgelaten, std::string> start_los_met_uitvoer(const std::filesystem::path& exe,
                                                             std::span<const std::string> args,
                                                             const std::filesystem::path& naam);

// /proc/<pid>/<naam> into a buffer, no stream or heap: the platform's one reader.
using platform::lees_procbestand;

// Is the process stopped (SIGSTOP, a debugger)? False when it cannot be read.
// Reads /proc: for a process that is not our child (Kind::stand for one that is).
bool proces_gestopt(pid_t pid);
// Stopped (state 'T' or 't') or followed by a tracer (TracerPid not 0), by
// its /proc status. False when it cannot be read.
bool proces_vastgehouden(pid_t pid);

// A message over a local socket with at most one open file beside it (-1:
// none), in one call. `vlaggen` as for sendmsg.
ssize_t stuur_met_descriptor(int lijn, std::string_view bytes, int fd, int vlaggen);
// Receives what such a line brings: the bytes, and the file that came with
// them in `fd` (replacing what it held). The receive flags in `ontvangen_vlaggen`
// (MSG_CTRUNC: more came than one file, and the rest was closed).
ssize_t ontvang_met_descriptor(int lijn, std::span<char> buf, Bestandsgreep& fd, int* ontvangen_vlaggen = nullptr);

// Ignores SIGPIPE for the whole process: a closed pipe or socket is an error
// value, never a reason to die. Every role calls it first.
void negeer_sigpipe();

}  // namespace zindra::app::basis
