/*
 * Manages the group this computer belongs to and cleans up device names. The calls that need a
 * group read the stored link first, end quietly when there is none, and send the link's token
 * along; zorg_voor_vuur does the opposite and makes a group only when no link exists. After
 * success the local state is changed or the sync task is woken. The order differs on purpose:
 * wis_vuur keeps the link when the service refuses, while verlaat_vuur drops it whatever the
 * answer.
 */
#include "app/sync/sync_groep.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <array>
#include <cstdint>

namespace zindra::app::sync {

namespace asio = boost::asio;
using kern::Json;

namespace {

// One UTF-8 character at the front or the back: its code point and length.
// Invalid bytes count as one non-space character.
std::pair<char32_t, std::size_t> eerste(std::string_view s) {
    // `s` must not be empty; the callers check that.
    auto b = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte
    // matches nothing and gives 0.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > s.size()) return {0xFFFD, 1};
    // Strips the length bits, then each further byte adds six: for C3 A9, 0xC3 & 0x1F is 3, and (3
    // << 6) | 0x29 is 0xE9.
    char32_t c = n == 1 ? b : static_cast<char32_t>(b & (0x7F >> n));
    for (std::size_t i = 1; i < n; ++i) {
        auto v = static_cast<unsigned char>(s[i]);
        if ((v & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (v & 0x3F);
    }
    return {c, n};
}

// Steps back over at most three continuation bytes to a possible lead byte. The character found
// there must end exactly at the end of `s`: in C3 A9 80 it covers two of the three bytes, so the
// last byte counts as invalid on its own.
std::pair<char32_t, std::size_t> laatste(std::string_view s) {
    std::size_t begin = s.size() - 1;
    while (begin > 0 && s.size() - begin < 4 && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
    auto [c, n] = eerste(s.substr(begin));
    if (begin + n != s.size()) return {0xFFFD, 1};
    return {c, n};
}

// The code points with Unicode's White_Space property; the zero-width space U+200B is not among
// them.
bool is_witruimte(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

Json met(std::string_view sleutel, std::string waarde) {
    auto o = Json::object();
    o.voeg_toe(std::string(sleutel), std::move(waarde));
    return o;
}

}  // namespace

// Gives a view into the caller's text, which must outlive it. Invalid bytes are not whitespace, so
// trimming stops at them.
std::string_view trim_witruimte(std::string_view s) {
    while (!s.empty()) {
        auto [c, n] = eerste(s);
        if (!is_witruimte(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        auto [c, n] = laatste(s);
        if (!is_witruimte(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

std::string schone_apparaatnaam(std::string_view naam) {
    std::string_view s = trim_witruimte(naam);
    std::size_t pos = 0;
    // Counts characters while `pos` advances in bytes, so the cut never falls inside a valid
    // multi-byte character.
    for (std::size_t tekens = 0; pos < s.size() && tekens < max_naam_tekens; ++tekens) pos += eerste(s.substr(pos)).second;
    return kern::herstel_utf8(s.substr(0, pos));
}

asio::awaitable<SyncWeigering> zorg_voor_vuur(std::shared_ptr<Net> net) {
    if (lees_koppeling(*net)) co_return std::nullopt;
    auto vraag = Json::object();
    vraag.voeg_toe("naam", lees_apparaatnaam(*net));
    vraag.voeg_toe("platform", std::string(sync_platform));
    vraag.voeg_toe("appVersie", net->versie());
    auto uit = co_await sync_verzoek(*net, "/v1/vuur", vraag);
    if (!uit) co_return fout_tekst(uit.error());
    auto k = lees_nieuwe_koppeling(*uit);
    if (!k) co_return fout_tekst(SyncFout::verbinding());
    bewaar_koppeling(*net, std::move(*k), KoppelModus::Gemaakt);
    co_return std::nullopt;
}

asio::awaitable<SyncWeigering> wis_vuur(std::shared_ptr<Net> net) {
    auto k = lees_koppeling(*net);
    if (!k) co_return std::nullopt;
    auto uit = co_await sync_verzoek(*net, "/v1/vuur/wis", Json::object(), k->token);
    // A refusal leaves the link in place, so the wipe can be tried again with the same token.
    if (!uit) co_return fout_tekst(uit.error());
    net->gedeeld.verander([](toestand::Toestand& t, kern::Moment) { maak_ontkoppeld(t); });
    deel_token(*net);
    co_return std::nullopt;
}

asio::awaitable<void> verlaat_vuur(std::shared_ptr<Net> net) {
    auto k = lees_koppeling(*net);
    if (!k) co_return;
    (void)co_await sync_verzoek(*net, "/v1/apparaat/weg", met("apparaat", k->apparaat), k->token);
    // Done even when the call failed, so this computer can also leave without a connection.
    net->gedeeld.verander([](toestand::Toestand& t, kern::Moment) { maak_ontkoppeld(t); });
    deel_token(*net);
}

asio::awaitable<SyncWeigering> verwijder_apparaat(std::shared_ptr<Net> net, std::string apparaat) {
    auto k = lees_koppeling(*net);
    if (!k) co_return std::nullopt;
    auto uit = co_await sync_verzoek(*net, "/v1/apparaat/weg", met("apparaat", std::move(apparaat)), k->token);
    if (!uit) co_return fout_tekst(uit.error());
    wek_sync(*net);
    co_return std::nullopt;
}

asio::awaitable<SyncWeigering> hernoem_apparaat(std::shared_ptr<Net> net, std::string naam) {
    std::string schoon = schone_apparaatnaam(naam);
    if (schoon.empty()) co_return std::string("Geef je computer een naam.");
    // Stored before the service is asked: the new name stays without a group, and also when the
    // call below fails.
    net->gedeeld.verander([&](toestand::Toestand& t, kern::Moment) { t.voorkeuren.apparaatNaam = schoon; });
    auto k = lees_koppeling(*net);
    if (!k) co_return std::nullopt;
    auto uit = co_await sync_verzoek(*net, "/v1/apparaat/naam", met("naam", schoon), k->token);
    if (!uit) co_return fout_tekst(uit.error());
    wek_sync(*net);
    co_return std::nullopt;
}

}  // namespace zindra::app::sync
