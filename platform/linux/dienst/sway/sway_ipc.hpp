// One connection to sway's IPC socket (the i3 IPC framing: "i3-ipc", the
// payload's length and the message type as native 32-bit integers, then a
// JSON payload). Any wlroots compositor that speaks this IPC is reached the
// same way. Move-only; not shared between threads (its owner locks).
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::platform::linuxos::dienst::sway {

using Json = nlohmann::json;

enum class Soort : std::uint32_t { Opdracht = 0, Abonneer = 2, Boom = 4, Versie = 7 };

// Events carry the high bit on their type.
inline constexpr std::uint32_t gebeurtenis_bit = 0x80000000u;
inline constexpr std::string_view magie = "i3-ipc";
inline constexpr std::size_t kopmaat = 14;
// A tree with hundreds of windows is a few MB; anything larger is not sway.
inline constexpr std::uint32_t max_bericht = 32u << 20;

// The 14 bytes before a payload.
std::string kop(Soort soort, std::size_t lengte);
// Length and type from a received header; none when it is not one.
struct Kop {
    std::uint32_t lengte = 0;
    std::uint32_t soort = 0;
};
std::optional<Kop> lees_kop(std::string_view bytes);

struct Bericht {
    std::uint32_t soort = 0;
    Json inhoud;
};

class Verbinding {
public:
    // Connects to the socket at `pad`; none when nothing answers there. A
    // read or write that stalls longer than `geduld` ends the connection.
    static std::optional<Verbinding> open(const std::string& pad,
                                          std::chrono::milliseconds geduld = std::chrono::milliseconds(2000));
    Verbinding(Verbinding&& o) noexcept;
    Verbinding& operator=(Verbinding&& o) noexcept;
    Verbinding(const Verbinding&) = delete;
    Verbinding& operator=(const Verbinding&) = delete;
    ~Verbinding();

    int fd() const { return fd_; }
    // False once a read or write failed or a header was no header: the
    // stream is then out of step and the owner connects anew.
    bool open() const { return fd_ >= 0; }
    bool zend(Soort soort, std::string_view inhoud);
    // The next message, reply or event; none when the connection broke or
    // the message is no JSON.
    std::optional<Bericht> ontvang();
    // Sends and waits for the reply of the same type (events in between,
    // on a subscribed connection, are passed over).
    std::optional<Json> vraag(Soort soort, std::string_view inhoud = {});

private:
    explicit Verbinding(int fd) : fd_(fd) {}
    void breek();
    int fd_ = -1;
};

}  // namespace zindra::platform::linuxos::dienst::sway
