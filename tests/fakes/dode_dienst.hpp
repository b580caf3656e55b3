// Services that cannot be reached, each on the loopback: a port that refuses,
// a port whose listen queue is full so that a new connection hangs in the
// handshake (as behind a host that drops packets), and a port that accepts and
// then never answers; and a name server that never answers.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/sync/opzoeken.hpp"

namespace zindra::proef {

// Every lookup hangs, as getaddrinfo does while the name server is silent,
// until the test ends; it counts the lookups that reached it.
class HangendeNaamdienst {
public:
    ~HangendeNaamdienst() { laat_los(); }
    // From now on every lookup fails at once.
    void laat_los() {
        {
            std::lock_guard s(slot_);
            los_ = true;
        }
        wek_.notify_all();
    }
    app::sync::Opzoeker& opzoeker() { return opzoeker_; }
    int vragen() const { return vragen_; }

private:
    std::mutex slot_;
    std::condition_variable wek_;
    bool los_ = false;
    std::atomic<int> vragen_{0};
    app::sync::Opzoeker opzoeker_{[this](const std::string&, const std::string&) -> app::sync::ZoekUitslag {
        ++vragen_;
        std::unique_lock s(slot_);
        wek_.wait(s, [&] { return los_; });
        return std::unexpected(boost::system::error_code(boost::asio::error::host_not_found_try_again));
    }};
};

class DodeDienst {
public:
    enum class Soort { NaamHangt, Weigert, Zwart, Zwijgt };

    explicit DodeDienst(Soort s) {
        if (s == Soort::NaamHangt) return;
        // Bound but not listening, the port is held and refuses.
        int fd = bind_lus();
        fds_.push_back(fd);
        poort_ = poort_van(fd);
        if (s == Soort::Weigert) return;
        if (::listen(fd, s == Soort::Zwart ? 0 : 16) != 0) throw std::runtime_error("dode dienst: luisteren");
        if (s == Soort::Zwart) {
            // A queue of length 0 holds one waiting connection; fill it (and a
            // spare), so the kernel drops every later handshake.
            for (int i = 0; i < 2; ++i) {
                int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                sockaddr_in a = lus(poort_);
                (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
                fds_.push_back(c);
            }
            ::usleep(50'000);
        }
    }
    ~DodeDienst() {
        for (int fd : fds_) ::close(fd);
    }
    DodeDienst(const DodeDienst&) = delete;
    DodeDienst& operator=(const DodeDienst&) = delete;

    std::uint16_t poort() const { return poort_; }
    // NaamHangt: a name that only the opzoeker below knows.
    std::string basis() const {
        return poort_ ? "http://127.0.0.1:" + std::to_string(poort_) : "https://dienst.zindra.test";
    }
    app::sync::Opzoeker& opzoeker() { return naamdienst_.opzoeker(); }
    // Lets a client that never ended (a fault) end, so the test does.
    void laat_los() { naamdienst_.laat_los(); }

private:
    static sockaddr_in lus(std::uint16_t poort) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(poort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static int bind_lus() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = lus(0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("dode dienst: geen poort");
        return fd;
    }
    static std::uint16_t poort_van(int fd) {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }

    std::uint16_t poort_ = 0;
    std::vector<int> fds_;
    HangendeNaamdienst naamdienst_;
};

// The descriptor of this process that is connected to 127.0.0.1:`poort`, or -1.
inline int verbonden_descriptor(std::uint16_t poort) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && a.sin_family == AF_INET &&
            ntohs(a.sin_port) == poort && a.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            return fd;
    }
    return -1;
}

}  // namespace zindra::proef
