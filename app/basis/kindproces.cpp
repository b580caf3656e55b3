/*
 * Starts processes through one spawn helper and follows a child by its pid, a line on its standard
 * input and its /proc files. The functions that make such a line hand one end to the child and
 * close their own copy of it, so the returned object holds the other end. Once a wait has recorded
 * an end, the pid may pass to another process, so later questions are answered from that record.
 * The program's own path is process-wide state behind one mutex, and the first path recorded
 * stays.
 */
#include "app/basis/kindproces.hpp"

#include "app/basis/schrijf.hpp"
#include "platform/kindstart.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zindra::app::basis {

namespace {

// Guards the recorded path below. It is not recursive: lees_eigen_pad runs with it held and must
// not take it.
std::mutex pad_slot;

// The longest path asked for here, with an eleven-character number and "limits", takes 25 bytes
// with its end, well within the 48. An open that fails gives an empty handle, which the callers
// test for.
Bestandsgreep open_procbestand(pid_t pid, const char* naam) {
    char pad[48];
    std::snprintf(pad, sizeof pad, "/proc/%d/%s", static_cast<int>(pid), naam);
    return Bestandsgreep(::open(pad, O_RDONLY | O_CLOEXEC));
}

// One read from the start of an open /proc file: its text as it is now.
std::optional<std::string_view> lees_geopend(int fd, std::span<char> buf) {
    if (fd < 0) return std::nullopt;
    ssize_t n;
    do {
        // Reading at offset 0 makes the kernel write the text anew each time and leaves the file
        // position alone, so one descriptor serves for repeated questions.
        n = ::pread(fd, buf.data(), buf.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    return std::string_view(buf.data(), static_cast<std::size_t>(n));
}

// A value of a /proc status text ("State:", "TracerPid:"), empty when missing.
std::string_view statuswaarde(std::string_view status, std::string_view naam) {
    // Callers put a newline before the name, which ties the match to the start of a line: a
    // process that is itself called "State:" does not match. From "\nState:\tS (sleeping)\n" the
    // result is "S (sleeping)".
    auto i = status.find(naam);
    if (i == std::string_view::npos) return {};
    auto rest = status.substr(i + naam.size());
    // With nothing but blanks left the search gives npos, which the minimum turns into the whole
    // length; removing more than there is would be undefined.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    return rest.substr(0, rest.find('\n'));
}

// Stopped (state 'T' or 't') or followed by a tracer.
bool vastgehouden(std::string_view status) {
    auto toestand = statuswaarde(status, "\nState:");
    if (toestand.starts_with('T') || toestand.starts_with('t')) return true;
    auto volger = statuswaarde(status, "\nTracerPid:");
    // A missing TracerPid counts as not followed here, while loopt_vrij demands a plain "0". An
    // incomplete text therefore fails the quick test without being called held.
    return !volger.empty() && volger != "0";
}

// Running or asleep, not ended, and followed by no one: nothing to ask further.
bool loopt_vrij(std::string_view status) {
    auto toestand = statuswaarde(status, "\nState:");
    // The test for empty comes first because front() needs a character. A zombie ('Z') is not in
    // the set, so an ended child is passed on to the wait call.
    return !toestand.empty() && std::string_view("RSDI").find(toestand.front()) != std::string_view::npos &&
           statuswaarde(status, "\nTracerPid:") == "0";
}
// The outer optional says whether the path was asked for yet, the inner expected what came of it.
// A failure is kept like a path and is not tried again.
std::optional<std::expected<std::filesystem::path, std::string>> eigen;

std::string systeemfout(std::string_view wat, int fout) {
    return std::string(wat) + ": " + std::strerror(fout);
}

std::expected<std::filesystem::path, std::string> lees_eigen_pad() {
    std::error_code ec;
    auto pad = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected("het programma zelf is onvindbaar: " + ec.message());
    // A program whose file was removed while it ran (started again from the
    // copy its watchdog held) still belongs where that file was.
    constexpr std::string_view weg = " (deleted)";
    // The kernel adds this suffix to the link of a removed file: "/x/zindra (deleted)" becomes
    // "/x/zindra". The result may thus name a file that is gone or has been replaced.
    if (auto t = pad.string(); t.ends_with(weg)) pad = t.substr(0, t.size() - weg.size());
    return pad;
}

std::expected<pid_t, std::string> spawn(platform::Startopdracht opdracht) {
    auto pid = platform::start_proces(opdracht);
    if (!pid) return std::unexpected(systeemfout("starten mislukt", pid.error()));
    return *pid;
}

}  // namespace

void onthoud_eigen_pad() {
    std::lock_guard slot(pad_slot);
    if (!eigen) eigen = lees_eigen_pad();
}

// Has effect only before the first call of eigen_pad or of the form above; after that the given
// path is dropped without a sign.
void onthoud_eigen_pad(std::filesystem::path pad) {
    std::lock_guard slot(pad_slot);
    if (!eigen) eigen = std::move(pad);
}

std::expected<std::filesystem::path, std::string> eigen_pad() {
    std::lock_guard slot(pad_slot);
    if (!eigen) eigen = lees_eigen_pad();
    return *eigen;
}

// The source is left with pid -1 and no status, so it counts as ended and its dood sends no
// signal. The flag moves along with the descriptors it vouches for.
Kind::Kind(Kind&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      fd_(std::move(o.fd_)),
      status_(std::exchange(o.status_, {})),
      stopregel_(std::move(o.stopregel_)),
      geheim_(std::move(o.geheim_)),
      procstatus_(std::move(o.procstatus_)),
      procgrenzen_(std::move(o.procgrenzen_)),
      proc_van_kind_(std::exchange(o.proc_van_kind_, false)) {}

// The child held before is neither killed nor reaped here; a caller who still needs its end must
// ask for it before assigning.
Kind& Kind::operator=(Kind&& o) noexcept {
    if (this != &o) {
        pid_ = std::exchange(o.pid_, -1);
        fd_ = std::move(o.fd_);
        status_ = std::exchange(o.status_, {});
        stopregel_ = std::move(o.stopregel_);
        geheim_ = std::move(o.geheim_);
        procstatus_ = std::move(o.procstatus_);
        procgrenzen_ = std::move(o.procgrenzen_);
        proc_van_kind_ = std::exchange(o.proc_van_kind_, false);
    }
    return *this;
}

Kind::~Kind() = default;

void Kind::sluit() { fd_.sluit(); }

bool Kind::schrijf(std::string_view regel) {
    return fd_ && schrijf_alles(fd_.fd(), std::string(regel) + "\n");
}

void Kind::schrijf_en_sluit(std::string_view regel) {
    if (fd_) schrijf_alles(fd_.fd(), std::string(regel) + "\n");
    sluit();
}

bool Kind::is_geeindigd() {
    if (status_) return true;
    // A pid of -1 would make waitpid reap any child and 0 one of our own group, taking an end that
    // another owner waits for.
    if (pid_ <= 0) return true;
    int s = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &s, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // A failed wait, such as for a child already reaped elsewhere, is recorded as -1, so the pid
    // is not asked about again.
    status_ = r == pid_ ? s : -1;
    return true;
}

Kind::Stand Kind::stand() {
    if (status_ || pid_ <= 0) return Stand::Geeindigd;
    char buf[2048];
    // The common answer, once a second: running and followed by no one, in
    // one read. Anything else (ended, stopped, traced, unreadable) is asked
    // the long way below.
    if (proc_van_kind_) {
        auto tekst = lees_geopend(procstatus_.fd(), buf);
        if (tekst && loopt_vrij(*tekst)) return Stand::Loopt;
    } else if (!procstatus_) {
        // Opened before the wait below, and that order matters: only a child found unended after
        // the opening proves the descriptor is its own. The first call thus takes the long way and
        // a later one can use the quick read.
        procstatus_ = open_procbestand(pid_, "status");
    }
    // Zeroed because waitid also returns 0 when there is nothing to report; si_pid still being 0
    // is how that is told apart.
    siginfo_t info{};
    int r;
    // WNOWAIT leaves the stop to be seen again at the next question, and an
    // end for is_geeindigd to reap and record.
    do {
        r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        status_ = -1;
        return Stand::Geeindigd;
    }
    if (info.si_pid == 0) {
        // Not ended after the opening: the descriptor is this child's.
        if (procstatus_) proc_van_kind_ = true;
        // Without a descriptor the file is looked up by pid, which is sound at this point since an
        // unreaped child keeps its pid. An unreadable text counts as running.
        auto tekst = procstatus_ ? lees_geopend(procstatus_.fd(), buf) : lees_procbestand(pid_, "status", buf);
        return tekst && vastgehouden(*tekst) ? Stand::Gestopt : Stand::Loopt;
    }
    if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED) return Stand::Gestopt;
    (void)is_geeindigd();
    return Stand::Geeindigd;
}

bool Kind::klop() {
    // A full buffer or a partly sent line both give false. The flags of send work on sockets only,
    // which is why start_kind makes a socket pair and not a pipe.
    return fd_ && ::send(fd_.fd(), "leeft\n", 6, MSG_DONTWAIT | MSG_NOSIGNAL) == 6;
}

bool Kind::stuur_met_bestand(std::string_view regel, int bestand) {
    if (!fd_) return false;
    std::string tekst = std::string(regel) + "\n";
    return stuur_met_descriptor(fd_.fd(), tekst, bestand, MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(tekst.size());
}

ssize_t stuur_met_descriptor(int lijn, std::string_view bytes, int fd, int vlaggen) {
    // The cast is needed because iovec has no const form; sendmsg only reads the bytes.
    iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int))] = {};
    msghdr bericht{};
    bericht.msg_iov = &iov;
    bericht.msg_iovlen = 1;
    // Without a file the control fields stay empty and this is a plain send. A file needs at least
    // one byte beside it on a stream socket, so `bytes` should not be empty then.
    if (fd >= 0) {
        bericht.msg_control = controle;
        bericht.msg_controllen = sizeof controle;
        auto* c = CMSG_FIRSTHDR(&bericht);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do {
        n = ::sendmsg(lijn, &bericht, vlaggen);
    } while (n < 0 && errno == EINTR);
    // May be less than the whole on a stream socket; the caller compares it with the length, as
    // stuur_met_bestand does.
    return n;
}

ssize_t ontvang_met_descriptor(int lijn, std::span<char> buf, Bestandsgreep& fd, int* ontvangen_vlaggen) {
    iovec iov{buf.data(), buf.size()};
    alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int))];
    msghdr bericht{};
    bericht.msg_iov = &iov;
    bericht.msg_iovlen = 1;
    bericht.msg_control = controle;
    bericht.msg_controllen = sizeof controle;
    // A received descriptor is closed on exec from the moment it exists, so a child started by
    // another thread cannot inherit it.
    ssize_t n = ::recvmsg(lijn, &bericht, MSG_CMSG_CLOEXEC);
    if (n < 0) return n;
    for (auto* c = CMSG_FIRSTHDR(&bericht); c; c = CMSG_NXTHDR(&bericht, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
            int ontvangen;
            std::memcpy(&ontvangen, CMSG_DATA(c), sizeof ontvangen);
            fd = Bestandsgreep(ontvangen);
        }
    if (ontvangen_vlaggen) *ontvangen_vlaggen = bericht.msg_flags;
    return n;
}

// The bytes are thrown away; only their arrival counts. With 300 waiting, the first round takes
// 256 and the second 44, which ends it. A closed line gives false unless bytes came before it in
// the same call.
bool Kind::lees_antwoord() {
    if (!fd_) return false;
    bool iets = false;
    char buf[256];
    for (;;) {
        ssize_t n = ::recv(fd_.fd(), buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return iets;
        iets = true;
        // Less than a buffer full: the line is empty now, no second look for that.
        if (static_cast<std::size_t>(n) < sizeof buf) return true;
    }
}

std::optional<std::string_view> Kind::lees_grenzen(std::span<char> buf) {
    if (status_ || pid_ <= 0) return std::nullopt;
    // Until stand has vouched for the pid no descriptor is kept, and each call opens the file
    // anew.
    if (!proc_van_kind_) return lees_procbestand(pid_, "limits", buf);
    // Opened while the pid is still this child's: not reaped yet, it is.
    if (!procgrenzen_) procgrenzen_ = open_procbestand(pid_, "limits");
    return lees_geopend(procgrenzen_.fd(), buf);
}

bool Kind::dood(std::chrono::milliseconds geduld) {
    // The guard also keeps kill away from -1 and 0, which would signal every process we may reach
    // or our own group.
    if (pid_ <= 0 || status_) return true;
    ::kill(pid_, SIGKILL);
    // A child held by a tracer is ours to reap only once the tracer let it
    // go: no wait without end for that.
    auto eind = std::chrono::steady_clock::now() + geduld;
    for (;;) {
        int s = 0;
        pid_t r = ::waitpid(pid_, &s, WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        if (r != 0) {
            status_ = r == pid_ ? s : -1;
            return true;
        }
        // Checked after the wait, so even a patience of zero asks once. On false no status is
        // recorded, and a later dood or is_geeindigd can still reap the child.
        if (std::chrono::steady_clock::now() >= eind) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool proces_gestopt(pid_t pid) {
    char buf[1024];
    auto gelezen = lees_procbestand(pid, "stat", buf);
    if (!gelezen) return false;
    // The third field of /proc stat is the state letter. A tracer that follows without stopping
    // the process does not show here; proces_vastgehouden sees that too.
    auto toestand = platform::stat_veld(*gelezen, 3);
    return toestand && (toestand->starts_with('T') || toestand->starts_with('t'));
}

bool proces_vastgehouden(pid_t pid) {
    char buf[2048];
    auto gelezen = lees_procbestand(pid, "status", buf);
    return gelezen && vastgehouden(*gelezen);
}

std::expected<Kind, std::string> start_kind(const std::filesystem::path& exe, std::span<const std::string> args,
                                            const std::filesystem::path* naam) {
    int p[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) != 0)
        return std::unexpected(systeemfout("geen lijn naar het kind", errno));
    Bestandsgreep lees(p[0]), schrijf(p[1]);
    auto pid = spawn({.programma = exe, .args = args, .naam = naam, .afscheiding = platform::Afscheiding::EigenGroep,
                      .invoer = lees.fd()});
    // Kept open here, this end would hide the child's death: our writes would go on filling the
    // buffer instead of failing.
    lees.sluit();  // the child's end
    if (!pid) return std::unexpected(pid.error());
    // Ownership of the descriptor passes to the Kind; on the error return above the local handle
    // closes it.
    return Kind(*pid, schrijf.laat_los());
}

std::expected<Kind, std::string> start_kind(std::span<const std::string> args) {
    auto exe = eigen_pad();
    if (!exe) return std::unexpected(exe.error());
    return start_kind(*exe, args);
}

std::expected<pid_t, std::string> start_met_descriptor(const std::filesystem::path& exe, std::span<const std::string> args,
                                                       int fd, int nummer, const std::filesystem::path* naam) {
    return spawn({.programma = exe, .args = args, .naam = naam, .afscheiding = platform::Afscheiding::EigenGroep,
                  .extra = fd, .extra_nummer = nummer});
}

std::expected<void, std::string> start_los(const std::filesystem::path& exe, std::span<const std::string> args) {
    auto pid = spawn({.programma = exe, .args = args, .afscheiding = platform::Afscheiding::EigenSessie});
    if (!pid) return std::unexpected(pid.error());
    return {};
}

std::expected<Losgelaten, std::string> start_los_met_uitvoer(const std::filesystem::path& exe,
                                                             std::span<const std::string> args,
                                                             const std::filesystem::path& naam) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return std::unexpected(systeemfout("geen lijn van het kind", errno));
    Bestandsgreep lees(p[0]), schrijf(p[1]);
    auto pid = spawn({.programma = exe, .args = args, .naam = &naam, .afscheiding = platform::Afscheiding::EigenSessie,
                      .uitvoer = schrijf.fd()});
    // While we hold a write end, reading from the pipe would not reach its end after the child is
    // gone.
    schrijf.sluit();  // the child's end
    if (!pid) return std::unexpected(pid.error());
    return Losgelaten{*pid, std::move(lees)};
}

void negeer_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace zindra::app::basis
