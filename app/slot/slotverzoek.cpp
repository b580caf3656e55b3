/*
 * Turns the text of an HTTP request head into a Verzoekkop, answers questions about its fields,
 * splits query strings and builds complete reply texts. Nothing here reads or writes a connection:
 * the caller passes a head up to and including its empty line, and sends the returned strings as
 * they are. Parsing gives up at the first malformed line, so the questions about a parsed head
 * only meet names and values that passed the checks. Replies with a body and redirects share one
 * set of headers.
 */
#include "app/slot/slotverzoek.hpp"

#include <boost/beast/http/status.hpp>

#include <charconv>

#include "kern/json.hpp"
#include "kern/procent.hpp"
#include "platform/tekst.hpp"

namespace zindra::app::slot {

namespace {

using platform::gelijk_ascii;

bool is_teken(char c) {  // a token character of RFC 9110
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string statusregel(unsigned status) {
    auto reden = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reden.data(), reden.size()) + "\r\n";
}

// base-uri, form-action and frame-ancestors don't fall back to default-src, so each has to be
// closed by name. 'self' leaves the page its font and its calls to this server.
constexpr std::string_view beleid =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; font-src 'self'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

const std::string* Verzoekkop::veld(std::string_view naam) const {
    // The first field of that name wins. The pointer refers into velden, so it lasts no longer
    // than the head does.
    for (const auto& [n, w] : velden)
        if (gelijk_ascii(n, naam)) return &w;
    return nullptr;
}

bool Verzoekkop::lengte_dubbelzinnig() const {
    const std::string* eerste = nullptr;
    bool overdracht = false;
    for (const auto& [n, w] : velden) {
        overdracht |= gelijk_ascii(n, "Transfer-Encoding");
        if (!gelijk_ascii(n, "Content-Length")) continue;
        // The texts are compared, not the numbers: "5" twice passes, while "5" and "05" count as
        // ambiguous.
        if (eerste && *eerste != w) return true;
        eerste = &w;
    }
    // Decided after the loop, because the two fields may come in either order.
    return eerste && overdracht;
}

bool Verzoekkop::houd_open() const {
    const std::string* c = veld("Connection");
    bool sluit = c && c->find("close") != std::string::npos;
    bool blijf = c && c->find("keep-alive") != std::string::npos;
    // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless asked to stay open, and
    // "close" wins when both words are present.
    return http11 ? !sluit : blijf && !sluit;
}

std::optional<Verzoekkop> lees_verzoekkop(std::string_view tekst) {
    if (!tekst.ends_with("\r\n\r\n")) return std::nullopt;
    // Removes only the empty line. Every line left, the last one included, still ends in CRLF, so
    // the search below always finds one and eind + 2 stays within the text.
    tekst.remove_suffix(2);
    Verzoekkop kop;
    bool eerste = true;
    while (!tekst.empty()) {
        std::size_t eind = tekst.find("\r\n");
        std::string_view regel = tekst.substr(0, eind);
        tekst.remove_prefix(eind + 2);
        // A CR or LF on its own is refused, so that one line here can't pass for two elsewhere.
        if (regel.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        if (eerste) {
            eerste = false;
            std::size_t s1 = regel.find(' ');
            std::size_t s2 = s1 == std::string_view::npos ? s1 : regel.find(' ', s1 + 1);
            // "GET /slot HTTP/1.1" gives s1 = 3 and s2 = 9, so the target is the 5 characters from
            // position 4. A third space would end up in the version and fail there.
            if (s2 == std::string_view::npos || s1 == 0) return std::nullopt;
            kop.methode = regel.substr(0, s1);
            for (char c : kop.methode)
                if (!is_teken(c)) return std::nullopt;
            kop.doel = regel.substr(s1 + 1, s2 - s1 - 1);
            if (kop.doel.empty() || kop.doel.find_first_of(" \t") != std::string::npos) return std::nullopt;
            for (char c : kop.doel)
                if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return std::nullopt;
            std::string_view versie = regel.substr(s2 + 1);
            if (versie == "HTTP/1.1") kop.http11 = true;
            else if (versie == "HTTP/1.0") kop.http11 = false;
            else return std::nullopt;
            continue;
        }
        // No folded lines, no space before the colon, a token for a name.
        std::size_t dp = regel.find(':');
        if (dp == 0 || dp == std::string_view::npos) return std::nullopt;
        std::string_view naam = regel.substr(0, dp);
        // This also refuses a folded line that holds a colon: it starts with a space or tab, which
        // is no token character.
        for (char c : naam)
            if (!is_teken(c)) return std::nullopt;
        std::string_view waarde = trim(regel.substr(dp + 1));
        // Without the cast, a byte such as 0xC3 would be negative where char is signed, and would
        // be refused as a control character.
        for (char c : waarde)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return std::nullopt;
        kop.velden.emplace_back(std::string(naam), std::string(waarde));
    }
    if (eerste) return std::nullopt;
    return kop;
}

std::optional<std::uint64_t> lees_lengte(std::string_view waarde) {
    auto isruimte = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!waarde.empty() && isruimte(waarde.front())) waarde.remove_prefix(1);
    while (!waarde.empty() && isruimte(waarde.back())) waarde.remove_suffix(1);
    // One plus sign is accepted: "+5" gives 5, but "++5" fails the digit check.
    if (waarde.starts_with('+')) waarde.remove_prefix(1);
    if (waarde.empty()) return std::nullopt;
    for (char c : waarde)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t n = 0;
    auto [p, fout] = std::from_chars(waarde.data(), waarde.data() + waarde.size(), n);
    // All digits can still be too many: 18446744073709551616 is one past the largest value and
    // gives nothing instead of a wrapped number.
    if (fout != std::errc() || p != waarde.data() + waarde.size()) return std::nullopt;
    return n;
}

// The port must be present and match exactly. A website whose name points to this machine sends
// that name in Host, and so gets no match.
bool host_klopt(const Verzoekkop& kop, std::uint16_t poort) {
    const std::string* h = kop.veld("Host");
    if (!h) return false;
    std::string p = std::to_string(poort);
    return *h == "127.0.0.1:" + p || *h == "localhost:" + p;
}

bool wacht_op_doorgaan(const Verzoekkop& kop) {
    const std::string* e = kop.veld("Expect");
    return e && gelijk_ascii(*e, "100-continue");
}

std::string decodeer_procent(std::string_view bytes) {
    // Repair has to follow decoding: one character may be spread over several escapes, as in
    // %C3%A9, and escapes can also form bytes that aren't UTF-8.
    return kern::herstel_utf8(kern::procent_decodeer(bytes, {.plus_is_spatie = true}));
}

std::vector<Parameter> lees_query(std::string_view query) {
    std::vector<Parameter> paren;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view stuk = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        if (stuk.empty()) continue;
        // Splitting comes before decoding, so an escaped & or = stays inside its value:
        // "naam=a%26b&&h" gives naam "a&b" and h with an empty value, and the empty piece between
        // is skipped.
        std::size_t is = stuk.find('=');
        if (is == std::string_view::npos) paren.push_back({decodeer_procent(stuk), ""});
        else paren.push_back({decodeer_procent(stuk.substr(0, is)), decodeer_procent(stuk.substr(is + 1))});
    }
    return paren;
}

// The first of several equal keys wins. An absent key and an empty value look the same to the
// caller.
std::string zoek_parameter(const std::vector<Parameter>& paren, std::string_view sleutel) {
    for (const auto& p : paren)
        if (p.sleutel == sleutel) return p.waarde;
    return {};
}

namespace {

// The headers every reply carries, from the caching on, up to the body's length.
void vaste_koppen(std::string& uit, Bewaren bewaren, std::size_t lengte, Verbinding verbinding) {
    uit += "Cache-Control: ";
    // The page holds the token and the state keeps changing, so neither may be stored; the server
    // asks for a year only for the font.
    uit += bewaren == Bewaren::EenJaar ? "max-age=31536000, immutable" : "no-store";
    uit += "\r\nX-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nReferrer-Policy: no-referrer\r\n"
           "Content-Security-Policy: ";
    uit += beleid;
    // On a connection that stays open, this length is what tells the client where the body ends;
    // it counts bytes, not characters.
    uit += "\r\nContent-Length: " + std::to_string(lengte) + "\r\n";
    if (verbinding == Verbinding::Sluiten) uit += "Connection: close\r\n";
    uit += "\r\n";
}

}  // namespace

std::string maak_antwoord(unsigned status, std::string_view type, std::string_view lichaam, Bewaren bewaren,
                          Verbinding verbinding) {
    std::string uit = statusregel(status);
    uit.reserve(uit.size() + 512 + lichaam.size());
    uit += "Content-Type: ";
    uit += type;
    uit += "\r\n";
    vaste_koppen(uit, bewaren, lichaam.size(), verbinding);
    uit += lichaam;
    return uit;
}

std::string maak_doorverwijzing(std::string_view naar, Verbinding verbinding) {
    std::string uit = statusregel(303);
    uit += "Location: ";
    // The address is written as it stands, so it must already be a valid header value without line
    // breaks.
    uit += naar;
    uit += "\r\n";
    // The length of 0 keeps the client from waiting for a body.
    vaste_koppen(uit, Bewaren::Niet, 0, verbinding);
    return uit;
}

std::string maak_statusantwoord(unsigned status, Verbinding verbinding) {
    // The body is the number itself: 404 sends the three bytes "404".
    return maak_antwoord(status, "text/plain; charset=utf-8", std::to_string(status), Bewaren::Niet, verbinding);
}

// Carries no Content-Length, so the connection must be closed after it to end the reply; the
// server pairs it with Verbinding::Sluiten.
std::string maak_overdracht(unsigned status) { return statusregel(status) + "Connection: upgrade\r\nUpgrade: \r\n\r\n"; }

// The reply when handling a request was cut short. It announces the close, so the caller must send
// it with Verbinding::Sluiten or close the connection itself.
std::string maak_afgebroken() {
    return statusregel(500) + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace zindra::app::slot
