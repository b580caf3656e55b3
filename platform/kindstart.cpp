/*
 * Starts a child through posix_spawn. The signal and session settings and the list of descriptor
 * changes are gathered in one object, the argument vector is built, and the child applies the
 * changes in the order they were added before the program runs. Errors come back as errno values.
 */
#include "platform/kindstart.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zindra::platform {

namespace {

// Owns the two spawn objects, which need an explicit destroy, so every return path releases them;
// copying is off because a copy would destroy them twice.
struct Attributen {
    posix_spawnattr_t a;
    posix_spawn_file_actions_t f;
    explicit Attributen(Afscheiding afscheiding) {
        posix_spawnattr_init(&a);
        posix_spawn_file_actions_init(&f);
        sigset_t leeg, standaard;
        sigemptyset(&leeg);
        sigemptyset(&standaard);
        sigaddset(&standaard, SIGPIPE);
        posix_spawnattr_setsigmask(&a, &leeg);
        posix_spawnattr_setsigdefault(&a, &standaard);
        short vlaggen = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (afscheiding == Afscheiding::EigenSessie) {
            vlaggen |= POSIX_SPAWN_SETSID;
        } else if (afscheiding == Afscheiding::EigenGroep) {
            vlaggen |= POSIX_SPAWN_SETPGROUP;
            // Group 0 means a new group whose number is the child's own pid.
            posix_spawnattr_setpgroup(&a, 0);
        }
        posix_spawnattr_setflags(&a, vlaggen);
    }
    ~Attributen() {
        posix_spawn_file_actions_destroy(&f);
        posix_spawnattr_destroy(&a);
    }
    Attributen(const Attributen&) = delete;
    Attributen& operator=(const Attributen&) = delete;

    // The numbers below zero are tested first; what remains is a descriptor of ours, and dup2
    // gives the child a copy without close-on-exec.
    void zet(int nummer, int fd) {
        if (fd == zoals_hier) return;
        if (fd == naar_leeg)
            posix_spawn_file_actions_addopen(&f, nummer, "/dev/null", nummer == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&f, fd, nummer);
    }
};

}  // namespace

std::expected<pid_t, int> start_proces(const Startopdracht& o) {
    // Already on its number it is close-on-exec, which a dup2 onto itself keeps
    // where the C library does not clear it: it goes through another number.
    int extra = o.extra, elders = -1;
    if (extra >= 0 && extra == o.extra_nummer) {
        // Takes the lowest free number above the target. With extra and extra_nummer both 3 the
        // copy is 4 or higher, and the child's dup2 back onto 3 is a real one that clears
        // close-on-exec.
        elders = ::fcntl(extra, F_DUPFD_CLOEXEC, o.extra_nummer + 1);
        if (elders < 0) return std::unexpected(errno);
        extra = elders;
    }
    Attributen at(o.afscheiding);
    at.zet(STDIN_FILENO, o.invoer);
    at.zet(STDOUT_FILENO, o.uitvoer);
    at.zet(STDERR_FILENO, o.fouten);
    if (extra >= 0) posix_spawn_file_actions_adddup2(&at.f, extra, o.extra_nummer);
    // Whatever descriptor someone forgot to mark close-on-exec, the child gets
    // none beyond those it is given.
    posix_spawn_file_actions_addclosefrom_np(&at.f, extra >= 0 ? o.extra_nummer + 1 : 3);
    // argv wants writable char pointers, so the strings are copied here. The pointers are taken
    // once the vector is full, since growing it could move the strings, and houder must live until
    // the spawn returns.
    std::vector<std::string> houder;
    houder.reserve(o.args.size() + 1);
    houder.push_back(o.naam ? o.naam->string() : o.programma.string());
    houder.insert(houder.end(), o.args.begin(), o.args.end());
    std::vector<char*> argv;
    for (auto& s : houder) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno. The program is taken as a path,
    // without a search through PATH.
    int fout = posix_spawn(&pid, o.programma.c_str(), &at.f, &at.a, argv.data(), o.omgeving ? o.omgeving : environ);
    // Our copy has served its purpose whether or not the start succeeded.
    if (elders >= 0) ::close(elders);
    if (fout != 0) return std::unexpected(fout);
    return pid;
}

}  // namespace zindra::platform
