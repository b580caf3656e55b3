/*
 * Converts between JSON text and the Json tree. For reading, nlohmann's parser sends events to a
 * builder that grows one tree in place, and a failure's byte position is afterwards turned into a
 * line and column. For writing, the tree is walked recursively and everything is appended to one
 * string. Writing and UTF-8 repair share one validity check, so they agree on which bytes get
 * replaced.
 */
#include "kern/json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace zindra::kern {

Json::Json(std::uint64_t u) {
    // The parser reports non-negative integers as unsigned. Folding them into Int lets a parsed 1
    // equal Json(1); Uint is left for values above 9223372036854775807.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        w_ = static_cast<std::int64_t>(u);
    else
        w_ = u;
}

const Json* Json::zoek(std::string_view sleutel) const {
    if (!is_object()) return nullptr;
    // The first of a repeated key wins here, while json_gelijk lets the last one win.
    for (const auto& [k, v] : als_object())
        if (k == sleutel) return &v;
    return nullptr;
}

Json& Json::voeg_toe(std::string sleutel, Json waarde) {
    auto& o = als_object();
    o.emplace_back(std::move(sleutel), std::move(waarde));
    // The reference points into the vector, so a later append to the same object may invalidate
    // it.
    return o.back().second;
}

Json& Json::duw(Json waarde) {
    auto& l = als_lijst();
    l.push_back(std::move(waarde));
    return l.back();
}

namespace {

// Builds our Json from nlohmann's SAX events; keeps duplicate keys and the
// number kinds, and stops at the depth limit instead of recursing forever.
class Bouwer : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Bouwer(std::size_t max_diepte) : max_diepte_(max_diepte) {}

    bool null() override { return plaats(Json()); }
    bool boolean(bool b) override { return plaats(Json(b)); }
    bool number_integer(number_integer_t v) override { return plaats(Json(static_cast<std::int64_t>(v))); }
    bool number_unsigned(number_unsigned_t v) override { return plaats(Json(static_cast<std::uint64_t>(v))); }
    bool number_float(number_float_t v, const string_t&) override { return plaats(Json(static_cast<double>(v))); }
    bool string(string_t& s) override { return plaats(Json(std::move(s))); }
    // JSON text has no binary values; returning false would stop the parse.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        // The key waits here until the next value or container event takes it.
        sleutels_.push_back(std::move(k));
        return true;
    }
    bool end_object() override { return sluit(); }
    bool start_array(std::size_t) override { return open(Json::lijst()); }
    bool end_array() override { return sluit(); }

    bool parse_error(std::size_t positie, const std::string&, const nlohmann::detail::exception& e) override {
        // The raw byte position is parked in the column field; json_lees turns it into a real line
        // and column. The parser's own message is dropped because it can quote the input.
        fout_ = JsonFout{beschrijf(e.id), 0, positie};
        return false;
    }

    bool te_diep() const { return te_diep_; }
    std::optional<JsonFout>& fout() { return fout_; }
    // Empties the builder, so it can be called once, after a successful parse.
    Json neem() { return std::move(wortel_); }

private:
    static std::string beschrijf(int id) {
        switch (id) {
            case 101: return "ongeldige JSON-syntaxis";
            case 102: return "ongeldige \\u-reeks";
            case 103: return "ongeldig codepunt";
            default: return "ongeldige JSON";
        }
    }

    bool plaats(Json w) {
        // With no container open, the value is the whole document. Otherwise it goes into the
        // innermost open container, under the waiting key if that is an object.
        if (stapel_.empty()) {
            wortel_ = std::move(w);
            return true;
        }
        Json& ouder = *stapel_.back();
        if (ouder.is_object()) {
            ouder.voeg_toe(std::move(sleutels_.back()), std::move(w));
            sleutels_.pop_back();
        } else {
            ouder.duw(std::move(w));
        }
        return true;
    }
    bool open(Json leeg) {
        // The stack size is the number of containers already open: with a limit of 2, "[[" passes
        // and a third "[" is refused. Scalars add no depth.
        if (stapel_.size() >= max_diepte_) {
            te_diep_ = true;
            return false;
        }
        Json* nieuw;
        if (stapel_.empty()) {
            wortel_ = std::move(leeg);
            nieuw = &wortel_;
        } else {
            Json& ouder = *stapel_.back();
            if (ouder.is_object()) {
                nieuw = &ouder.voeg_toe(std::move(sleutels_.back()), std::move(leeg));
                sleutels_.pop_back();
            } else {
                nieuw = &ouder.duw(std::move(leeg));
            }
        }
        stapel_.push_back(nieuw);
        return true;
    }
    bool sluit() {
        stapel_.pop_back();
        return true;
    }

    std::size_t max_diepte_;
    Json wortel_;
    // The open containers, outermost first, as pointers into wortel_. They stay valid because only
    // the innermost one receives elements: a parent's vector cannot grow, and so move its
    // children, until the child is closed and popped.
    std::vector<Json*> stapel_;
    std::vector<std::string> sleutels_;
    std::optional<JsonFout> fout_;
    bool te_diep_ = false;
};

void zet_regel_kolom(std::string_view tekst, std::size_t positie, JsonFout& f) {
    // nlohmann counts the position past the offending character, 1-based.
    std::size_t tot = positie == 0 ? 0 : positie - 1;
    // An error at the end of the input can lie past the last byte.
    if (tot > tekst.size()) tot = tekst.size();
    std::size_t regel = 1, kolom = 1;
    for (std::size_t i = 0; i < tot; ++i) {
        if (tekst[i] == '\n') {
            ++regel;
            kolom = 1;
        } else {
            ++kolom;
        }
    }
    f.regel = regel;
    f.kolom = kolom;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
std::size_t utf8_lengte(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n = s.size() - i;
    if (c < 0x80) return 1;
    // True when byte k of the sequence exists and is a continuation byte; the bound keeps a
    // sequence cut off at the end from being read past it.
    auto volg = [&](std::size_t k) { return k < n && (b(i + k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return volg(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!volg(1) || !volg(2)) return 0;
        unsigned char c1 = b(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
        if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!volg(1) || !volg(2) || !volg(3)) return 0;
        unsigned char c1 = b(i + 1);
        // F0 followed by less than 90 is overlong; F4 followed by 90 or more lies above U+10FFFF.
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 >= 0x90) return 0;
        return 4;
    }
    // Left over are stray continuation bytes, the leads C0 and C1 that only start overlong forms,
    // and F5 and up.
    return 0;
}

void schrijf_float(double d, std::string& uit) {
    if (!std::isfinite(d)) {  // JSON has no such numbers
        uit += "null";
        return;
    }
    char buf[32];
    // Gives the shortest text that reads back as the same double, which fits well within the
    // buffer.
    auto [eind, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view t(buf, static_cast<std::size_t>(eind - buf));
    uit += t;
    // Keeps the number kind across a round trip: 3.0 comes out as "3" and would be read back as
    // Int without the suffix, while "1e+22" is already read as a float.
    if (t.find_first_of(".eE") == std::string_view::npos) uit += ".0";
}

}  // namespace

std::expected<Json, JsonFout> json_lees(std::string_view tekst, std::size_t max_diepte) {
    Bouwer b(max_diepte);
    bool goed = nlohmann::json::sax_parse(tekst.begin(), tekst.end(), &b, nlohmann::json::input_format_t::json, true);
    if (goed) return b.neem();
    // Checked before the syntax fault, because a refused container stops the parser without a
    // parse_error event.
    if (b.te_diep()) return std::unexpected(JsonFout{"JSON te diep genest", 0, 0});
    JsonFout f = b.fout().value_or(JsonFout{"ongeldige JSON", 0, 0});
    // The position is passed by value, so overwriting the same field inside the call does no harm.
    zet_regel_kolom(tekst, f.kolom, f);
    return std::unexpected(std::move(f));
}

std::string herstel_utf8(std::string_view s) {
    std::string uit;
    uit.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_lengte(s, i);
        if (n == 0) {
            // One replacement for each bad byte, then a retry at the next: the cut-off pair E2 82
            // becomes two U+FFFD.
            uit += "\xEF\xBF\xBD";
            ++i;
        } else {
            uit.append(s.substr(i, n));
            i += n;
        }
    }
    return uit;
}

std::string_view knip_utf8(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s;
    // s[eind] is the first byte cut off. While that is a continuation byte the cut falls inside a
    // character and moves back: "aé" cut to 2 bytes gives "a".
    std::size_t eind = max;
    while (eind > 0 && (static_cast<unsigned char>(s[eind]) & 0xC0) == 0x80) --eind;
    return s.substr(0, eind);
}

namespace {
template <class G>
void getal_in(G g, std::string& uit) {
    // The longest 64-bit integer, sign included, takes 20 characters.
    char buf[24];
    auto [eind, ec] = std::to_chars(buf, buf + sizeof buf, g);
    uit.append(buf, eind);
}
}  // namespace

void json_tekst_in(std::string_view s, std::string& uit) {
    static constexpr char hex[] = "0123456789abcdef";
    uit += '"';
    for (std::size_t i = 0; i < s.size();) {
        // A run of characters that stand as they are goes in at once.
        std::size_t j = i;
        while (j < s.size()) {
            unsigned char k = static_cast<unsigned char>(s[j]);
            // Stops at whatever needs an escape or a UTF-8 check; 0x7F needs neither and is copied
            // as it is.
            if (k < 0x20 || k >= 0x80 || k == '"' || k == '\\') break;
            ++j;
        }
        if (j > i) {
            uit.append(s.data() + i, j - i);
            i = j;
            if (i == s.size()) break;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8_lengte(s, i);
            if (n == 0) {
                uit += "\xEF\xBF\xBD";
                ++i;
            } else {
                uit.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': uit += "\\\""; break;
            case '\\': uit += "\\\\"; break;
            case '\n': uit += "\\n"; break;
            case '\r': uit += "\\r"; break;
            case '\t': uit += "\\t"; break;
            case '\b': uit += "\\b"; break;
            case '\f': uit += "\\f"; break;
            default:
                if (c < 0x20) {
                    uit += "\\u00";
                    uit += hex[c >> 4];
                    uit += hex[c & 0xF];
                } else {
                    uit += static_cast<char>(c);
                }
        }
        ++i;
    }
    uit += '"';
}

// Recurses once per nesting level. Parsed trees are bounded by the reader's depth limit; a tree
// built in code has no such bound. Repeated keys are all written, in the order held.
void json_schrijf_in(const Json& w, std::string& uit) {
    switch (w.soort()) {
        case Json::Soort::Null: uit += "null"; break;
        case Json::Soort::Bool: uit += w.als_bool() ? "true" : "false"; break;
        case Json::Soort::Int: getal_in(w.als_int(), uit); break;
        case Json::Soort::Uint: getal_in(w.als_uint(), uit); break;
        case Json::Soort::Float: schrijf_float(w.als_float(), uit); break;
        case Json::Soort::Tekst: json_tekst_in(w.als_tekst(), uit); break;
        case Json::Soort::Lijst: {
            uit += '[';
            bool eerste = true;
            for (const auto& e : w.als_lijst()) {
                if (!eerste) uit += ',';
                eerste = false;
                json_schrijf_in(e, uit);
            }
            uit += ']';
            break;
        }
        case Json::Soort::Object: {
            uit += '{';
            bool eerste = true;
            for (const auto& [k, v] : w.als_object()) {
                if (!eerste) uit += ',';
                eerste = false;
                json_tekst_in(k, uit);
                uit += ':';
                json_schrijf_in(v, uit);
            }
            uit += '}';
            break;
        }
    }
}

std::string json_schrijf(const Json& w) {
    std::string uit;
    json_schrijf_in(w, uit);
    return uit;
}

}  // namespace zindra::kern
