// A small JSON value that keeps what the program's formats need and generic
// libraries hide: every key of an object in document order (so a key given
// twice can be seen), and the kind of a number (1, 1.0 and 18446744073709551615
// stay different). Parsing is done by nlohmann's SAX lexer; writing is our own
// so the output is byte-exact and never throws on bad UTF-8.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zindra::kern {

class Json;
using JsonLijst = std::vector<Json>;
using JsonVeld = std::pair<std::string, Json>;
using JsonObject = std::vector<JsonVeld>;

struct JsonNull {
    bool operator==(const JsonNull&) const = default;
};

class Json {
public:
    enum class Soort { Null, Bool, Int, Uint, Float, Tekst, Lijst, Object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : w_(b) {}
    Json(int i) : w_(static_cast<std::int64_t>(i)) {}
    Json(std::int64_t i) : w_(i) {}
    Json(std::uint64_t u);  // stays Int when it fits
    Json(double d) : w_(d) {}
    Json(const char* s) : w_(std::string(s)) {}
    Json(std::string s) : w_(std::move(s)) {}
    Json(std::string_view s) : w_(std::string(s)) {}
    Json(JsonLijst l) : w_(std::move(l)) {}
    Json(JsonObject o) : w_(std::move(o)) {}

    static Json lijst() { return Json(JsonLijst{}); }
    static Json object() { return Json(JsonObject{}); }

    Soort soort() const { return static_cast<Soort>(w_.index()); }
    bool is_null() const { return soort() == Soort::Null; }
    bool is_bool() const { return soort() == Soort::Bool; }
    bool is_int() const { return soort() == Soort::Int; }
    bool is_getal() const { auto s = soort(); return s == Soort::Int || s == Soort::Uint || s == Soort::Float; }
    bool is_tekst() const { return soort() == Soort::Tekst; }
    bool is_lijst() const { return soort() == Soort::Lijst; }
    bool is_object() const { return soort() == Soort::Object; }

    bool als_bool() const { return std::get<bool>(w_); }
    std::int64_t als_int() const { return std::get<std::int64_t>(w_); }
    std::uint64_t als_uint() const { return std::get<std::uint64_t>(w_); }
    double als_float() const { return std::get<double>(w_); }
    const std::string& als_tekst() const { return std::get<std::string>(w_); }
    const JsonLijst& als_lijst() const { return std::get<JsonLijst>(w_); }
    JsonLijst& als_lijst() { return std::get<JsonLijst>(w_); }
    const JsonObject& als_object() const { return std::get<JsonObject>(w_); }
    JsonObject& als_object() { return std::get<JsonObject>(w_); }

    // First member with this key, or null when absent or not an object.
    const Json* zoek(std::string_view sleutel) const;
    // Appends a member (objects only); keeps any earlier member of that key.
    Json& voeg_toe(std::string sleutel, Json waarde);
    // Appends an element (arrays only).
    Json& duw(Json waarde);

    // Structural identity: same kinds, same numbers, same key order. For the
    // sync's notion of equality see json_gelijk.
    bool operator==(const Json&) const = default;

private:
    std::variant<JsonNull, bool, std::int64_t, std::uint64_t, double, std::string, JsonLijst, JsonObject> w_;
};

struct JsonFout {
    std::string tekst;     // what went wrong, never a quote of the input
    std::size_t regel = 0;  // 1-based, 0 when not a syntax fault
    std::size_t kolom = 0;
};

inline constexpr std::size_t json_max_diepte = 128;

// Parses exactly one JSON value; whitespace may follow it, nothing else.
std::expected<Json, JsonFout> json_lees(std::string_view tekst, std::size_t max_diepte = json_max_diepte);

// Compact text; object members in the order held. Invalid UTF-8 inside texts is
// replaced by U+FFFD so writing never fails.
std::string json_schrijf(const Json& w);
void json_schrijf_in(const Json& w, std::string& uit);
// A JSON string literal for a text (with quotes), same escaping rules.
void json_tekst_in(std::string_view s, std::string& uit);

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string herstel_utf8(std::string_view s);
// Cuts a text to at most `max` bytes without splitting a character.
std::string_view knip_utf8(std::string_view s, std::size_t max);

}  // namespace zindra::kern
