// The lock-page server's reading and writing of HTTP/1.1: the request head,
// the query, the body length, and the replies with their fixed security
// headers. Our own small reader, because the body length follows our own
// rule (an optional "+", surrounding spaces) and a refusal must still be
// answered when the length is odd.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zindra::app::slot {

// A request head is read up to this many bytes; a longer one is dropped.
inline constexpr std::size_t max_kop_bytes = 8192;

struct Verzoekkop {
    std::string methode;
    std::string doel;  // the target as sent: path and query, undecoded
    bool http11 = true;
    std::vector<std::pair<std::string, std::string>> velden;  // in order; values without surrounding spaces

    // The first field of this name (ASCII case ignored), or none.
    const std::string* veld(std::string_view naam) const;
    // Two differing Content-Length fields, or one beside Transfer-Encoding:
    // a proxy in front could take the body to end elsewhere than we do.
    bool lengte_dubbelzinnig() const;
    // The connection may carry a next request after the reply.
    bool houd_open() const;
};

// `tekst` is the head up to and including the empty line. None for anything
// that is not a well-formed HTTP/1.0 or 1.1 request head.
std::optional<Verzoekkop> lees_verzoekkop(std::string_view tekst);

// A Content-Length value: spaces around it, an optional "+", then only digits
// that fit in 64 bits.
std::optional<std::uint64_t> lees_lengte(std::string_view waarde);

// The Host names the loopback address with our port, byte for byte.
bool host_klopt(const Verzoekkop& kop, std::uint16_t poort);

// The client waits for "100 Continue" before it sends the body.
bool wacht_op_doorgaan(const Verzoekkop& kop);

// "+" becomes a space, "%" with two hex digits the byte they name; anything
// else stays. Invalid UTF-8 in the result becomes U+FFFD.
std::string decodeer_procent(std::string_view bytes);

struct Parameter {
    std::string sleutel;
    std::string waarde;
    bool operator==(const Parameter&) const = default;
};
// The query split on "&" (empty pieces skipped), each piece at its first "=".
std::vector<Parameter> lees_query(std::string_view query);
// The value of the first pair with this key, or the empty text.
std::string zoek_parameter(const std::vector<Parameter>& paren, std::string_view sleutel);

// How long a browser may keep a reply: "no-store", or a year (the font).
enum class Bewaren : std::uint8_t { Niet, EenJaar };
// Whether the connection ends with the reply ("Connection: close").
enum class Verbinding : std::uint8_t { OpenHouden, Sluiten };

// A whole reply with the fixed header set.
std::string maak_antwoord(unsigned status, std::string_view type, std::string_view lichaam, Bewaren bewaren,
                          Verbinding verbinding);
// 303 to `naar`, an address the program built (no control characters).
std::string maak_doorverwijzing(std::string_view naar, Verbinding verbinding);
// A reply that carries only its status: the code as plain text.
std::string maak_statusantwoord(unsigned status, Verbinding verbinding);
// The status for a request whose body stays unread: the status line with
// "Connection: upgrade" and an empty "Upgrade", nothing else; the connection
// is dropped after it.
std::string maak_overdracht(unsigned status);
// A dropped request: 500 without a body.
std::string maak_afgebroken();

}  // namespace zindra::app::slot
