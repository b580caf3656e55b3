/*
 * Walks a text of source lines with a view that shrinks from the front, so the caller's own view
 * marks how far the search has come. One internal step finds the next line that is usable and
 * builds its address; the public calls differ in which of the two they keep.
 */
#include "app/bijwerken/bijwerk_bronnen.hpp"

#include "app/sync/sync_http.hpp"

namespace zindra::app::bijwerken {

namespace {

bool is_blanco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The slashes go last because trailing blanks would hide them: " a/b// " becomes "a/b", and the
// path joined on later starts with a single slash.
std::string_view schoon(std::string_view regel) {
    while (!regel.empty() && is_blanco(regel.front())) regel.remove_prefix(1);
    while (!regel.empty() && is_blanco(regel.back())) regel.remove_suffix(1);
    while (!regel.empty() && regel.back() == '/') regel.remove_suffix(1);
    return regel;
}

std::string_view neem_regel(std::string_view& rest) {
    auto eind = rest.find('\n');
    std::string_view regel = rest.substr(0, eind);
    // Without a newline the rest must become empty; npos + 1 wraps to 0 and would hand out the
    // same line forever.
    rest = eind == std::string_view::npos ? std::string_view{} : rest.substr(eind + 1);
    return regel;
}

// The next usable line, trimmed, together with its release-list address.
std::optional<std::pair<std::string_view, std::string>> volgende(std::string_view& rest) {
    while (!rest.empty()) {
        std::string_view regel = schoon(neem_regel(rest));
        if (regel.empty() || regel.front() == '#') continue;
        std::string lijst = std::string(regel) + "/latest.json";
        if (!sync::ontleed_adres(lijst)) continue;
        return std::pair{regel, std::move(lijst)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> volgende_bron(std::string_view& rest) {
    auto v = volgende(rest);
    if (!v) return std::nullopt;
    return std::move(v->second);
}

std::vector<std::string> bijwerk_bronnen(std::string_view tekst) {
    std::vector<std::string> uit;
    while (auto a = volgende_bron(tekst)) uit.push_back(std::move(*a));
    return uit;
}

std::string download_adres(std::string_view tekst) {
    auto v = volgende(tekst);
    if (!v) return {};
    std::string_view regel = v->first;
    // Drops the 8 characters of the prefix; a line with another scheme keeps it.
    if (regel.starts_with("https://")) regel.remove_prefix(8);
    return std::string(regel);
}

}  // namespace zindra::app::bijwerken
