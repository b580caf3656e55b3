/*
 * Frames, sends and receives IPC messages over a Unix stream socket. A question goes out through
 * zend, after which ontvang is called until a message of the same type arrives. A failure that
 * leaves the position in the stream unknown ends in breek; fd_ is then -1 and further calls return
 * at once. A payload that arrived whole but does not parse leaves the connection open.
 */
#include "platform/linux/dienst/sway/sway_ipc.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zindra::platform::linuxos::dienst::sway {

namespace {

bool schrijf_alles(int fd, std::string_view s) {
    while (!s.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; without it SIGPIPE could
        // end the process. A send may take part of the bytes, so the loop goes on with the rest.
        ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool lees_alles(int fd, char* doel, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::recv(fd, doel, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;  // closed, or stalled past the time-out
        doel += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

std::string kop(Soort soort, std::size_t lengte) {
    std::string k(magie);
    auto l = static_cast<std::uint32_t>(lengte);
    auto t = static_cast<std::uint32_t>(soort);
    k.append(reinterpret_cast<const char*>(&l), 4);
    k.append(reinterpret_cast<const char*>(&t), 4);
    return k;
}

std::optional<Kop> lees_kop(std::string_view bytes) {
    if (bytes.size() != kopmaat || bytes.substr(0, magie.size()) != magie) return std::nullopt;
    Kop k;
    // Six bytes of magic put the length at 6 and the type at 10. Copied with memcpy because the
    // buffer need not be aligned for a 32-bit read.
    std::memcpy(&k.lengte, bytes.data() + 6, 4);
    std::memcpy(&k.soort, bytes.data() + 10, 4);
    // Refused here, before ontvang allocates a buffer of this size.
    if (k.lengte > max_bericht) return std::nullopt;
    return k;
}

std::optional<Verbinding> Verbinding::open(const std::string& pad, std::chrono::milliseconds geduld) {
    sockaddr_un adres{};
    // A path exactly as long as sun_path is refused too, so the zeroed struct keeps a terminating
    // nul after the copy.
    if (pad.empty() || pad.size() >= sizeof(adres.sun_path)) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // Owns the descriptor from here on, so a failed connect below closes it on return.
    Verbinding v(fd);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(geduld.count() / 1000);
    // 2500 ms becomes 2 s and 500000 µs; tv_usec must stay below one million.
    tv.tv_usec = static_cast<suseconds_t>((geduld.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    adres.sun_family = AF_UNIX;
    std::memcpy(adres.sun_path, pad.data(), pad.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0) return std::nullopt;
    return v;
}

Verbinding::Verbinding(Verbinding&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

Verbinding& Verbinding::operator=(Verbinding&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

Verbinding::~Verbinding() { breek(); }

void Verbinding::breek() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Verbinding::zend(Soort soort, std::string_view inhoud) {
    if (fd_ < 0) return false;
    std::string bericht = kop(soort, inhoud.size());
    bericht.append(inhoud);
    if (schrijf_alles(fd_, bericht)) return true;
    breek();
    return false;
}

std::optional<Bericht> Verbinding::ontvang() {
    if (fd_ < 0) return std::nullopt;
    char k[kopmaat];
    auto kp = lees_alles(fd_, k, kopmaat) ? lees_kop(std::string_view(k, kopmaat)) : std::nullopt;
    // Without a valid header the buffer is empty and the stream is given up below, as the start of
    // the next message can no longer be found.
    std::string inhoud(kp ? kp->lengte : 0, '\0');
    if (!kp || !lees_alles(fd_, inhoud.data(), inhoud.size())) {
        breek();
        return std::nullopt;
    }
    auto j = Json::parse(inhoud, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return Bericht{kp->soort, std::move(j)};
}

std::optional<Json> Verbinding::vraag(Soort soort, std::string_view inhoud) {
    if (!zend(soort, inhoud)) return std::nullopt;
    for (;;) {
        auto b = ontvang();
        if (!b) return std::nullopt;
        // Events carry the high bit and so cannot equal a request's type.
        if (b->soort == static_cast<std::uint32_t>(soort)) return std::move(b->inhoud);
    }
}

}  // namespace zindra::platform::linuxos::dienst::sway
