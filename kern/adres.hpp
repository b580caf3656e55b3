// Addresses and site rules: how a typed or browser address becomes a host and
// a path, how user input becomes a stored rule, and how a rule matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zindra::kern {

struct Adres {
    std::string host;  // lower-case, without "www.", port or user information
    std::string pad;   // begins with "/", without query or fragment
    bool operator==(const Adres&) const = default;
};

// None when the text is not an http(s) address of a named host.
std::optional<Adres> normaliseer_adres(std::string_view tekst);

// A rule is a domain, optionally followed by a path beginning with "/". Rules
// made here are lower-case in their domain and never end in "/".
std::optional<std::string> site_uit_invoer(std::string_view invoer);

// The domain matches the host or one of its subdomains; a path in the rule
// must be a prefix of the address's path (ASCII case ignored) ending at "/".
bool regel_past(std::string_view regel, const Adres& adres);

// Unicode white space trimmed from both ends; invalid UTF-8 is never trimmed.
std::string_view knip_witruimte(std::string_view s);

}  // namespace zindra::kern
