#include "app/proces/reserve.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace zindra::app::proces {

std::optional<Grenzen> lees_grenzen(std::string_view limits) {
    // "Max processes   63304   63304   processes": the soft limit after the name.
    auto zachte = [&](std::string_view naam) -> std::optional<std::uint64_t> {
        auto i = limits.find(naam);
        if (i == std::string_view::npos) return std::nullopt;
        auto rest = limits.substr(i + naam.size());
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        if (rest.starts_with("unlimited")) return UINT64_MAX;
        std::uint64_t w = 0;
        auto [eind, fout] = std::from_chars(rest.data(), rest.data() + rest.size(), w);
        if (fout != std::errc{} || eind == rest.data()) return std::nullopt;
        return w;
    };
    auto p = zachte("Max processes"), f = zachte("Max open files");
    if (!p || !f) return std::nullopt;
    return Grenzen{*p, *f};
}

Grenzen eigen_grenzen() {
    auto zacht = [](int soort) -> std::uint64_t {
        rlimit r{};
        if (::getrlimit(soort, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
        return r.rlim_cur;
    };
    return {zacht(RLIMIT_NPROC), zacht(RLIMIT_NOFILE)};
}

std::optional<Grenzen> grenzen_van(pid_t pid) {
    char buf[2048];
    auto gelezen = basis::lees_procbestand(pid, "limits", buf);
    if (!gelezen) return std::nullopt;
    return lees_grenzen(*gelezen);
}

namespace {

// What the reserve answers a request.
struct Antwoord {
    pid_t pid = 0;       // the child it forked, when it forked one
    int fout = 0;        // errno: the fork or the program's exec failed
    int begrensd = 0;    // it was held short and started nothing
};

// A request: its kind, then the program, argv[0] and the arguments, each
// ended by a NUL; one descriptor travels beside it: for a program let go,
// the write end of its output pipe; for a child on a line (a watchdog), its
// end of that line.
constexpr std::size_t verzoek_max = 64 * 1024;
constexpr std::string_view ouder_voorvoegsel = "--ouder=";
constexpr char verzoek_los = 'l', verzoek_kind = 'k';
// Messages without an answer: the parent ends in order (the reserve goes with
// it), and the process that brings the program back while the parent cannot
// (its descriptor beside it).
constexpr char bericht_einde = 'e', bericht_partner = 'p';

// Raises a soft limit lowered under the reserve back to where it stood, as
// far as the hard limit allows: false when the hard limit is lower now.
bool herstel_grens(int soort, std::uint64_t toen) {
    rlimit r{};
    if (::getrlimit(soort, &r) != 0) return false;
    auto cur = r.rlim_cur == RLIM_INFINITY ? UINT64_MAX : r.rlim_cur;
    auto max = r.rlim_max == RLIM_INFINITY ? UINT64_MAX : r.rlim_max;
    if (cur >= toen) return true;
    if (max < toen) return false;
    r.rlim_cur = toen == UINT64_MAX ? RLIM_INFINITY : toen;
    return ::setrlimit(soort, &r) == 0;
}

// Why the reserve's processes are started by hand, where everything else is
// started by platform::start_proces: a program the reserve starts must be the
// watchdog's child, not the reserve's (a clone with CLONE_PARENT), for the
// watchdog to wait for it and see it end; the watchdog's own start
// (start_met_reserve) makes two processes, the reserve before the watchdog
// runs a line, so no limit lowered on the watchdog's pid can reach the
// reserve; and a watchdog without one forks it (Reserve::maak), a copy of
// itself that runs no other program. After such a fork, in a process that may
// have threads, only system calls may run until exec: what posix_spawn sets
// up is done below by hand (zet_klaar_voor_exec), and an exec that fails
// tells its errno through a status pipe (meld_execfout, lees_execfout).

// Puts the descriptors `van[i]` on the numbers `naar[i]` (kept across exec),
// marks every other one to close at exec, and gives the signals their
// defaults. Only system calls: this runs in a fork of a process that may have
// other threads.
void zet_klaar_voor_exec(const int* van, const int* naar, int aantal) {
    int tijdelijk[4];
    for (int i = 0; i < aantal; ++i) tijdelijk[i] = ::fcntl(van[i], F_DUPFD_CLOEXEC, 10);
    for (int i = 0; i < aantal; ++i)
        if (tijdelijk[i] >= 0) ::dup2(tijdelijk[i], naar[i]);
    ::syscall(SYS_close_range, static_cast<unsigned>(naar[aantal - 1] + 1), ~0u, CLOSE_RANGE_CLOEXEC);
    struct sigaction standaard {};
    standaard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standaard, nullptr);
    sigset_t leeg;
    sigemptyset(&leeg);
    ::sigprocmask(SIG_SETMASK, &leeg, nullptr);
}

// In the child, after its exec failed: the errno to its starter, and the end.
[[noreturn]] void meld_execfout(int status) {
    int fout = errno;
    (void)!::write(status, &fout, sizeof fout);
    ::_exit(127);
}

// The starter's side, once the child's end of the pipe is closed here: the
// errno of a failed exec; 0 when the exec went through (it closed the pipe).
int lees_execfout(int status) {
    int fout = 0;
    ssize_t n;
    do {
        n = ::read(status, &fout, sizeof fout);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof fout) ? fout : 0;
}

// The forked child's way into the program: what posix_spawn would set up,
// then exec. Let go: a session of its own, `fd` its standard output. On a
// line: a process group of its own, `fd` its standard input. The null device
// for the rest.
[[noreturn]] void word_programma(const char* exe, char* const* argv, char soort, int fd, int status) {
    if (soort == verzoek_kind)
        (void)::setpgid(0, 0);
    else
        (void)::setsid();
    int leeg = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int gegeven = fd >= 0 ? fd : leeg;
    int van[] = {soort == verzoek_kind ? gegeven : leeg, soort == verzoek_kind ? leeg : gegeven, leeg};
    int naar[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    zet_klaar_voor_exec(van, naar, 3);
    ::execve(exe, argv, environ);
    meld_execfout(status);
}

// Forks the program as a child of the reserve's parent (the watchdog), with
// the reserve's limits.
Antwoord start_voor_ouder(std::string_view verzoek, int fd) {
    if (verzoek.empty() || (verzoek[0] != verzoek_los && verzoek[0] != verzoek_kind)) return {0, EINVAL, 0};
    const char soort = verzoek[0];
    verzoek.remove_prefix(1);
    std::vector<char*> delen;
    for (std::size_t i = 0; i < verzoek.size();) {
        auto eind = verzoek.find('\0', i);
        if (eind == std::string_view::npos) break;
        delen.push_back(const_cast<char*>(verzoek.data() + i));
        i = eind + 1;
    }
    if (delen.size() < 2) return {0, EINVAL, 0};
    const char* exe = delen[0];
    std::vector<char*> argv(delen.begin() + 1, delen.end());
    argv.push_back(nullptr);
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return {0, errno, 0};
    basis::Bestandsgreep status_lees(status[0]), status_schrijf(status[1]);
    // Like fork, but the child is the watchdog's: it waits for it and sees it end.
    long pid = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, nullptr, nullptr, 0);
    if (pid < 0) return {0, errno, 0};
    if (pid == 0) word_programma(exe, argv.data(), soort, fd, status_schrijf.fd());
    status_schrijf.sluit();
    return {static_cast<pid_t>(pid), lees_execfout(status_lees.fd()), 0};
}

bool geeindigd(int pidfd, int wacht_ms) {
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, wacht_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// The parent ended without a word. When the one that would bring the program
// back has ended as well (or there is none), the reserve becomes the watchdog
// itself: `overname` is that role's command line, run from this file with
// nothing on its input, which reads as a program gone unannounced.
[[noreturn]] void na_ouder(int ouder, int partner, const std::vector<std::string>& overname, Grenzen grenzen) {
    // A parent that lives on closed the line on purpose (it ends us next).
    if (overname.empty() || ouder < 0 || !geeindigd(ouder, 5000)) ::_exit(0);
    if (partner >= 0 && !geeindigd(partner, 0)) ::_exit(0);
    (void)herstel_grens(RLIMIT_NPROC, grenzen.processen);
    (void)herstel_grens(RLIMIT_NOFILE, grenzen.bestanden);
    std::vector<std::string> houder(overname);
    houder.push_back(grenzen_optie(grenzen));
    houder.emplace_back(van_reserve_optie);
    std::vector<char*> argv;
    for (auto& a : houder) argv.push_back(a.data());
    argv.push_back(nullptr);
    int leeg = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (leeg < 0) ::_exit(0);
    int van[] = {leeg, leeg, leeg};
    int naar[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    zet_klaar_voor_exec(van, naar, 3);
    ::execve("/proc/self/exe", argv.data(), environ);
    ::_exit(0);
}

// The reserve's life: a request at a time, until its parent's end of the
// line closes. Started with the limits it must keep; `ouder` is a process
// descriptor of the parent.
[[noreturn]] void reserve_lus(int lijn, Grenzen grenzen, int ouder, std::vector<std::string> overname) {
    std::vector<char> buf(verzoek_max);
    bool einde_gezegd = false;
    basis::Bestandsgreep partner;
    for (;;) {
        basis::Bestandsgreep uitvoer;
        int vlaggen = 0;
        ssize_t n = basis::ontvang_met_descriptor(lijn, buf, uitvoer, &vlaggen);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (n == 1 && buf[0] == bericht_einde) {
            einde_gezegd = true;
            continue;
        }
        if (n == 1 && buf[0] == bericht_partner) {
            if (uitvoer) partner = std::move(uitvoer);
            continue;
        }
        Antwoord a;
        if (vlaggen & (MSG_TRUNC | MSG_CTRUNC)) {
            a.fout = EINVAL;
        } else if (!herstel_grens(RLIMIT_NPROC, grenzen.processen) || !herstel_grens(RLIMIT_NOFILE, grenzen.bestanden)) {
            // Held short from outside: what it started would be held short too.
            a.begrensd = 1;
        } else {
            a = start_voor_ouder(std::string_view(buf.data(), static_cast<std::size_t>(n)), uitvoer.fd());
            // A watchdog forked for the parent is the one that brings it back.
            if (buf[0] == verzoek_kind && a.pid > 0 && a.fout == 0) {
                basis::Bestandsgreep hond(static_cast<int>(::syscall(SYS_pidfd_open, a.pid, 0)));
                if (hond) partner = std::move(hond);
            }
        }
        uitvoer.sluit();
        if (::send(lijn, &a, sizeof a, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof a)) break;
    }
    if (einde_gezegd) ::_exit(0);
    na_ouder(ouder, partner.fd(), overname, grenzen);
}

// A process descriptor of the parent `ouder`, when it is still our parent.
int neem_ouder_greep(pid_t ouder) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, ouder, 0));
    if (fd >= 0 && ::getppid() != ouder) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<Reserve> Reserve::maak(Grenzen grenzen, std::vector<std::string> overname) {
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, paar) != 0) return std::nullopt;
    basis::Bestandsgreep eigen(paar[0]), ander(paar[1]);
    pid_t ouder = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        // A parent already gone before it was asked for has left nothing to serve.
        int ouder_greep = neem_ouder_greep(ouder);
        if (ouder_greep < 0) ::_exit(0);
        ::prctl(PR_SET_NAME, "zindra-reserve");
        // It holds its line and nothing of the watchdog's: not its line to
        // the program, not the install's files.
        int leeg = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            if (leeg >= 0) ::dup2(leeg, fd);
        // Out of the way first, then on 3 and 4.
        int lijn = ::fcntl(ander.fd(), F_DUPFD_CLOEXEC, 10);
        int greep = ::fcntl(ouder_greep, F_DUPFD_CLOEXEC, 10);
        if (lijn < 0 || greep < 0) ::_exit(0);
        ::dup3(lijn, 3, O_CLOEXEC);
        ::dup3(greep, 4, O_CLOEXEC);
        lijn = 3;
        ouder_greep = 4;
        ::syscall(SYS_close_range, 5u, ~0u, 0u);
        reserve_lus(lijn, grenzen, ouder_greep, std::move(overname));
    }
    ander.sluit();
    return Reserve(pid, std::move(eigen), grenzen);
}

std::optional<Reserve> Reserve::neem(pid_t pid, int lijn, Grenzen grenzen) {
    int soort = 0;
    socklen_t l = sizeof soort;
    siginfo_t info{};
    if (pid <= 0 || ::getsockopt(lijn, SOL_SOCKET, SO_TYPE, &soort, &l) != 0 || soort != SOCK_SEQPACKET ||
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return std::nullopt;
    // Ours alone: nothing this watchdog starts inherits it.
    ::fcntl(lijn, F_SETFD, FD_CLOEXEC);
    return Reserve(pid, basis::Bestandsgreep(lijn), grenzen);
}

Reserve::Reserve(Reserve&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)), lijn_(std::move(o.lijn_)), grenzen_(o.grenzen_) {}

Reserve& Reserve::operator=(Reserve&& o) noexcept {
    if (this != &o) {
        beeindig();
        pid_ = std::exchange(o.pid_, -1);
        lijn_ = std::move(o.lijn_);
        grenzen_ = o.grenzen_;
    }
    return *this;
}

Reserve::~Reserve() { beeindig(); }

void Reserve::beeindig() {
    if (pid_ <= 0) return;
    lijn_.sluit();
    ::kill(pid_, SIGKILL);
    // Reaped when it is, else left: a tracer may hold it a while.
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::usleep(2000);
    pid_ = -1;
}

bool Reserve::in_orde() {
    if (pid_ <= 0 || !lijn_) return false;
    pollfd p{lijn_.fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) return false;  // it ended (its end closed)
    if (basis::proces_gestopt(pid_)) return false;
    // Limits that cannot be read (this watchdog held short of descriptors)
    // are no reason to give up the one process that can still start ours.
    auto nu = grenzen_van(pid_);
    return !nu || !nu->lager_dan(grenzen_);
}

void Reserve::wijs_partner(pid_t pid) {
    if (pid_ <= 0 || !lijn_) return;
    basis::Bestandsgreep greep(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (greep) (void)basis::stuur_met_descriptor(lijn_.fd(), std::string_view(&bericht_partner, 1), greep.fd(), MSG_NOSIGNAL);
}

void Reserve::laat_gaan() {
    if (pid_ <= 0 || !lijn_) return;
    (void)::send(lijn_.fd(), &bericht_einde, 1, MSG_NOSIGNAL);
}

std::expected<pid_t, std::string> Reserve::vraag(char soort, const std::filesystem::path& exe,
                                                  std::span<const std::string> args, const std::filesystem::path& naam,
                                                  int fd) {
    if (pid_ <= 0 || !lijn_) return std::unexpected(std::string("geen reserve"));
    std::string verzoek(1, soort);
    verzoek += exe.string();
    verzoek.push_back('\0');
    verzoek += naam.string();
    verzoek.push_back('\0');
    for (const auto& a : args) {
        verzoek += a;
        verzoek.push_back('\0');
    }
    if (verzoek.size() > verzoek_max) return std::unexpected(std::string("te lange opdracht"));
    ssize_t n = basis::stuur_met_descriptor(lijn_.fd(), verzoek, fd, MSG_NOSIGNAL);
    if (n != static_cast<ssize_t>(verzoek.size())) {
        beeindig();
        return std::unexpected(std::string("de reserve is weg"));
    }
    // A stopped or hung reserve must not hold the caller: it waits a while,
    // then does without it.
    Antwoord a;
    pollfd pf{lijn_.fd(), POLLIN, 0};
    int r;
    do {
        r = ::poll(&pf, 1, 10000);
    } while (r < 0 && errno == EINTR);
    if (r <= 0 || ::recv(lijn_.fd(), &a, sizeof a, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof a)) {
        beeindig();
        return std::unexpected(std::string("de reserve antwoordde niet"));
    }
    if (a.begrensd) return std::unexpected(std::string("de reserve was begrensd"));
    if (a.fout != 0) {
        // A child that could not become the program is ours to reap.
        if (a.pid > 0) {
            while (::waitpid(a.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return std::unexpected(std::string("starten mislukt: ") + std::strerror(a.fout));
    }
    // Only a child of ours counts: no other process is waited for as the program.
    siginfo_t info{};
    if (a.pid <= 0 || ::waitid(P_PID, static_cast<id_t>(a.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return std::unexpected(std::string("de reserve antwoordde onzin"));
    return a.pid;
}

std::expected<basis::Losgelaten, std::string> Reserve::start(const std::filesystem::path& exe,
                                                             std::span<const std::string> args,
                                                             const std::filesystem::path& naam) {
    // Without a descriptor to spare (a file limit put on this watchdog) the
    // program starts without its line back: it is let go, not waited for,
    // which beats not starting it at all.
    int p[2];
    basis::Bestandsgreep lees, schrijf;
    if (::pipe2(p, O_CLOEXEC) == 0) {
        lees = basis::Bestandsgreep(p[0]);
        schrijf = basis::Bestandsgreep(p[1]);
    }
    auto pid = vraag(verzoek_los, exe, args, naam, schrijf.fd());
    if (!pid) return std::unexpected(pid.error());
    return basis::Losgelaten{*pid, std::move(lees)};
}

std::expected<basis::Kind, std::string> Reserve::start_kind(const std::filesystem::path& exe,
                                                            std::span<const std::string> args,
                                                            const std::filesystem::path& naam) {
    int p[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) != 0)
        return std::unexpected(std::string("geen lijn naar het kind: ") + std::strerror(errno));
    basis::Bestandsgreep eigen(p[0]), kind(p[1]);
    auto pid = vraag(verzoek_kind, exe, args, naam, kind.fd());
    if (!pid) return std::unexpected(pid.error());
    return basis::Kind(*pid, eigen.laat_los());
}

std::optional<Reserve> Reserve::start_apart(const std::filesystem::path& exe, Grenzen grenzen,
                                            std::span<const std::string> waak, const std::filesystem::path& programma) {
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, paar) != 0) return std::nullopt;
    basis::Bestandsgreep eigen(paar[0]), ander(paar[1]);
    std::vector<std::string> args{"--reserve", grenzen_optie(grenzen), std::string(ouder_voorvoegsel) + std::to_string(::getpid())};
    args.insert(args.end(), waak.begin(), waak.end());
    // Named as the program: a watch it takes over brings that back.
    auto pid = basis::start_met_descriptor(exe, args, ander.fd(), reserve_lijn_fd, programma.empty() ? nullptr : &programma);
    if (!pid) return std::nullopt;
    return Reserve(*pid, std::move(eigen), grenzen);
}

namespace {

std::optional<std::uint64_t> lees_getal(std::string_view s) {
    std::uint64_t w = 0;
    auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), w);
    if (s.empty() || fout != std::errc{} || eind != s.data() + s.size()) return std::nullopt;
    return w;
}

std::optional<std::string_view> optie_waarde(std::span<const std::string> args, std::string_view voorvoegsel) {
    for (const auto& a : args)
        if (std::string_view(a).starts_with(voorvoegsel)) return std::string_view(a).substr(voorvoegsel.size());
    return std::nullopt;
}

constexpr std::string_view reservekind_voorvoegsel = "--reservekind=";
constexpr std::string_view herstart_voorvoegsel = "--herstart=", logboek_voorvoegsel = "--logboek=";
// Room in an argument for a pid written after the fork, where nothing may allocate.
constexpr std::size_t pid_ruimte = 12;

// Writes `getal` in decimal at `plek` (pid_ruimte bytes), ended by a NUL.
void schrijf_pid(char* plek, long getal) {
    char omgekeerd[pid_ruimte];
    std::size_t n = 0;
    unsigned long w = getal > 0 ? static_cast<unsigned long>(getal) : 0;
    do {
        omgekeerd[n++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w && n < pid_ruimte - 1);
    for (std::size_t i = 0; i < n; ++i) plek[i] = omgekeerd[n - 1 - i];
    plek[n] = '\0';
}


}  // namespace

std::string grenzen_optie(Grenzen g) {
    return "--grenzen=" + std::to_string(g.processen) + ":" + std::to_string(g.bestanden);
}

std::optional<Grenzen> lees_grenzen_optie(std::span<const std::string> args) {
    auto w = optie_waarde(args, "--grenzen=");
    if (!w) return std::nullopt;
    auto dubbelepunt = w->find(':');
    if (dubbelepunt == std::string_view::npos) return std::nullopt;
    auto p = lees_getal(w->substr(0, dubbelepunt)), f = lees_getal(w->substr(dubbelepunt + 1));
    if (!p || !f) return std::nullopt;
    return Grenzen{*p, *f};
}

std::optional<pid_t> lees_reservekind(std::span<const std::string> args) {
    auto w = optie_waarde(args, reservekind_voorvoegsel);
    auto pid = w ? lees_getal(*w) : std::nullopt;
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

std::expected<basis::Kind, std::string> start_met_reserve(const std::filesystem::path& exe,
                                                          std::span<const std::string> args,
                                                          const std::filesystem::path& naam) {
    auto fout = [](std::string_view wat) { return std::unexpected(std::string(wat) + ": " + std::strerror(errno)); };
    int p[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) != 0) return fout("geen lijn naar het kind");
    basis::Bestandsgreep lijn_kind(p[0]), lijn_eigen(p[1]);
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, p) != 0) return fout("geen lijn naar de reserve");
    basis::Bestandsgreep reserve_hond(p[0]), reserve_zelf(p[1]);
    if (::pipe2(p, O_CLOEXEC) != 0) return fout("geen lijn van het kind");
    basis::Bestandsgreep status_lees(p[0]), status_schrijf(p[1]);
    basis::Bestandsgreep leeg(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!leeg) return fout("geen /dev/null");

    // Everything the two children need, made before the fork: after it, only system calls.
    auto grenzen = grenzen_optie(eigen_grenzen());
    std::vector<std::string> hond{naam.string()};
    hond.insert(hond.end(), args.begin(), args.end());
    hond.push_back(grenzen);
    hond.push_back(std::string(reservekind_voorvoegsel) + std::string(pid_ruimte, '0'));
    std::vector<std::string> reserve{naam.string(), "--reserve", grenzen,
                                     std::string(ouder_voorvoegsel) + std::string(pid_ruimte, '0')};
    // What the reserve needs to take over the watch, should it come to that.
    for (const auto& a : args)
        if (a.starts_with(herstart_voorvoegsel) || a.starts_with(logboek_voorvoegsel)) reserve.insert(reserve.end() - 1, a);
    char* reservekind_plek = hond.back().data() + reservekind_voorvoegsel.size();
    char* ouder_plek = reserve.back().data() + ouder_voorvoegsel.size();
    auto argv_van = [](std::vector<std::string>& houder) {
        std::vector<char*> argv;
        for (auto& a : houder) argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    };
    auto hond_argv = argv_van(hond), reserve_argv = argv_van(reserve);
    const char* pad = exe.c_str();

    long pid = ::syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0);
    if (pid < 0) return fout("starten mislukt");
    if (pid == 0) {
        // The watchdog-to-be: a process group of its own, as start_kind gives.
        ::setpgid(0, 0);
        long ik = ::syscall(SYS_getpid);
        long r = ::syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0);
        if (r == 0) {
            // The reserve: holds only its line.
            if (::syscall(SYS_getppid) != ik) ::_exit(0);
            schrijf_pid(ouder_plek, ik);
            int van[] = {leeg.fd(), leeg.fd(), leeg.fd(), reserve_zelf.fd()};
            int naar[] = {0, 1, 2, reserve_lijn_fd};
            zet_klaar_voor_exec(van, naar, 4);
            ::execve(pad, reserve_argv.data(), environ);
            ::_exit(127);
        }
        schrijf_pid(reservekind_plek, r > 0 ? r : 0);
        int van[] = {lijn_kind.fd(), leeg.fd(), leeg.fd(), reserve_hond.fd()};
        int naar[] = {0, 1, 2, reserve_lijn_fd};
        zet_klaar_voor_exec(van, naar, 4);
        ::execve(pad, hond_argv.data(), environ);
        meld_execfout(status_schrijf.fd());
    }
    status_schrijf.sluit();
    if (int e = lees_execfout(status_lees.fd()); e != 0) {
        while (::waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(std::string("starten mislukt: ") + std::strerror(e));
    }
    return basis::Kind(static_cast<pid_t>(pid), lijn_eigen.laat_los());
}

int reserve_rol(std::span<const std::string> args) {
    // A watchdog that ended before this ran has left nothing to serve.
    auto ouder = optie_waarde(args, ouder_voorvoegsel);
    auto pid = ouder ? lees_getal(*ouder) : std::nullopt;
    auto grenzen = lees_grenzen_optie(args);
    if (!pid || !grenzen || static_cast<std::uint64_t>(::getppid()) != *pid) return 0;
    int soort = 0;
    socklen_t l = sizeof soort;
    if (::getsockopt(reserve_lijn_fd, SOL_SOCKET, SO_TYPE, &soort, &l) != 0 || soort != SOCK_SEQPACKET) return 0;
    ::fcntl(reserve_lijn_fd, F_SETFD, FD_CLOEXEC);
    int ouder_greep = neem_ouder_greep(static_cast<pid_t>(*pid));
    if (ouder_greep < 0) return 0;
    // Should its parent and the parent's watchdog both end unannounced, it
    // watches in their place: the program named first, with the watch's
    // restart chain and log folder.
    std::vector<std::string> overname;
    auto logboek = optie_waarde(args, logboek_voorvoegsel);
    if (logboek && !args.empty()) {
        overname = {args[0], "--waakhond", std::string(logboek_voorvoegsel) + std::string(*logboek)};
        if (auto h = optie_waarde(args, herstart_voorvoegsel)) overname.push_back(std::string(herstart_voorvoegsel) + std::string(*h));
    }
    reserve_lus(reserve_lijn_fd, *grenzen, ouder_greep, std::move(overname));
}

}  // namespace zindra::app::proces
