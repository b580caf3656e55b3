// Fetching for the updater: one GET over HTTP or HTTPS (Beast), blocking the
// calling thread, with the body handed over in pieces as it arrives. TLS
// checks the peer's chain and host name; redirects are not followed; the body
// is size-capped; the whole request has a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::app::sync {
class Opzoeker;
}

namespace zindra::app::bijwerken {

struct HaalInstellingen {
    std::string gebruikersagent;
    std::chrono::milliseconds verbindLimiet{8000};
    std::chrono::milliseconds limiet{30000};  // the whole request
    std::uint64_t maxLengte = 8u << 20;        // bytes of the body
    std::string extraVertrouwd;                // PEM of a certificate to trust besides the system's (tests)
    sync::Opzoeker* opzoeker = nullptr;              // none: the process's own
};

struct HaalFout {
    unsigned status = 0;   // the answer's status outside 200-299; 0 when there was no answer
    std::string oorzaak;   // for the log
};

// One piece of the body, with the total length when the server gave it.
using Stukje = std::function<void(std::string_view stuk, std::optional<std::uint64_t> totaal)>;

std::expected<void, HaalFout> haal_op(std::string_view adres, const HaalInstellingen& inst, const Stukje& stuk);
// The whole body as one text.
std::expected<std::string, HaalFout> haal_tekst(std::string_view adres, const HaalInstellingen& inst);

}  // namespace zindra::app::bijwerken
