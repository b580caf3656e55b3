// One open file descriptor with one owner: closed exactly once, when the owner
// goes or by sluit(), which reports the close's error (the last moment a write
// can still fail). Move-only; opening stays with the caller, so the open flags
// (close-on-exec among them) stand where the descriptor is made.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zindra::app::basis {

class Bestandsgreep {
public:
    Bestandsgreep() noexcept = default;
    explicit Bestandsgreep(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    Bestandsgreep(Bestandsgreep&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Bestandsgreep& operator=(Bestandsgreep&& o) noexcept {
        if (this != &o) vervang(std::exchange(o.fd_, -1));
        return *this;
    }
    Bestandsgreep(const Bestandsgreep&) = delete;
    Bestandsgreep& operator=(const Bestandsgreep&) = delete;
    ~Bestandsgreep() { vervang(-1); }

    int fd() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // Hands the descriptor to the caller, who closes it from now on.
    int laat_los() noexcept { return std::exchange(fd_, -1); }

    // Closes now: 0, or -1 with errno as close(2) left it. The descriptor is
    // gone either way (Linux never keeps it open after a failed close).
    int sluit() noexcept {
        if (fd_ < 0) return 0;
        return ::close(std::exchange(fd_, -1));
    }

private:
    // A close error here has no one to tell; errno is left as it was.
    void vervang(int nieuw) noexcept {
        if (fd_ >= 0) {
            int e = errno;
            ::close(fd_);
            errno = e;
        }
        fd_ = nieuw;
    }

    int fd_ = -1;
};

}  // namespace zindra::app::basis
