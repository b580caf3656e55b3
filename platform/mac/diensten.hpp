// The services of the macOS-shaped desktop the adapters in this folder stand
// on: events between applications and their permission, and another
// application's accessibility elements. Only the simulated desktop of the
// tests implements them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/diensten.hpp"

namespace zindra::platform::mac {

// A four-character code, the first character in the most significant byte.
using Code = std::uint32_t;
constexpr Code code(const char (&s)[5]) {
    return (Code(static_cast<unsigned char>(s[0])) << 24) | (Code(static_cast<unsigned char>(s[1])) << 16) |
           (Code(static_cast<unsigned char>(s[2])) << 8) | Code(static_cast<unsigned char>(s[3]));
}

// A descriptor of an event reply: its type and raw bytes. The text types
// 'utxt' and 'ut16' hold UTF-16 in native byte order, 'utf8' and 'TEXT' bytes.
struct Descriptor {
    Code type = 0;
    std::string data;
};

// An object specifier: `want` of `from`, by `form` with selector `seld`.
struct Objectaanwijzer;
using Selector = std::int32_t;  // an index, or a property code
struct Objectaanwijzer {
    Code want = 0;
    Code form = 0;
    Selector seld = 0;
    std::vector<Objectaanwijzer> from;  // empty: the null descriptor; else one element
};

struct AppleEvent {
    Code klasse = 0;
    Code id = 0;
    std::int32_t pid = 0;
    std::int32_t retour_id = -1;
    std::int32_t transactie = 0;
    Objectaanwijzer direct;
    std::optional<std::string> data;  // the 'data' parameter, as text
};

struct EventAntwoord {
    std::int32_t status = 0;
    bool heeft_data = false;
    std::optional<std::int32_t> fout;  // 'errn'
    std::optional<Descriptor> direct;  // '----'
};

inline constexpr std::uint32_t stuur_wacht_nooit_vragen = 0x13;
inline constexpr std::uint32_t stuur_zonder_toestemmingsvraag = 0x20000;

// Inter-application events and their permission.
class Eventdienst {
public:
    virtual ~Eventdienst() = default;
    virtual EventAntwoord stuur(const AppleEvent& e, std::uint32_t modus, int wachttijd_tikken) = 0;
    // Asks whether (and with Vragen::Mag, lets the user decide whether) events may go to `pid`.
    virtual std::int32_t bepaal_toestemming(std::int32_t pid, Vragen vragen) = 0;
    // The privacy database's change notification.
    virtual bool abonneer_privacy() = 0;
    // None when the check failed; otherwise whether it changed since the last check.
    virtual std::optional<bool> privacy_gewijzigd() = 0;
};

// An element of another application's accessibility interface. The handle is
// opaque and owns nothing: the service keeps the element alive, and an
// element whose object went away answers every request as no longer valid.
// Two handles are equal when they name the same element.
struct Element {
    std::uint64_t id = 0;
    bool operator==(const Element&) const = default;
};

// The kinds of values an accessibility attribute has.
struct Url {
    std::optional<std::string> absoluut;  // none when the URL has no absolute form
    bool operator==(const Url&) const = default;
};
struct Punt {
    double x = 0;
    double y = 0;
    bool operator==(const Punt&) const = default;
};
struct Maat {
    double breedte = 0;
    double hoogte = 0;
    bool operator==(const Maat&) const = default;
};
// The place of an attribute that could not be read in a request for several.
struct FoutWaarde {
    std::int32_t status = 0;
    bool operator==(const FoutWaarde&) const = default;
};
struct Waarde;
using Waardelijst = std::vector<Waarde>;
struct Waarde {
    std::variant<std::string, Url, bool, double, Punt, Maat, Element, Waardelijst, FoutWaarde> v;
    bool operator==(const Waarde&) const = default;
};

// The status codes of the accessibility interface that callers act on.
inline constexpr std::int32_t ax_gelukt = 0;
inline constexpr std::int32_t ax_mislukt = -25200;
inline constexpr std::int32_t ax_ongeldig = -25202;
inline constexpr std::int32_t ax_stil = -25204;
inline constexpr std::int32_t ax_geen_waarde = -25212;
inline constexpr std::int32_t ax_niet_ondersteund = -25205;
inline constexpr std::int32_t ax_geen_toegang = -25211;

struct AxKopie {
    std::int32_t status = ax_mislukt;
    std::optional<Waarde> waarde;
};
struct AxRaak {
    std::int32_t status = ax_mislukt;
    std::optional<Element> element;
};

// Accessibility: the program's trust, and the element requests other
// applications answer. Every request into an application is bounded by the
// messaging time-out; a request that takes longer answers `ax_stil`. Posting
// keys to one process belongs here too: it rests on the same permission
// kind and serves the same walks.
class Toegang : public Vertrouwen {
public:
    // The application element of a process; none when it cannot be made.
    virtual std::optional<Element> app_element(std::int32_t pid) = 0;
    // The system-wide element; none when it cannot be made.
    virtual std::optional<Element> systeem_element() = 0;
    virtual AxKopie kopieer(Element e, std::string_view attribuut) = 0;
    // One request for several attributes: an attribute that cannot be read
    // takes its place in the answer's list as a FoutWaarde.
    virtual AxKopie kopieer_meerdere(Element e, const std::vector<std::string_view>& attributen) = 0;
    // The element at a screen point, asked of an application element.
    virtual AxRaak element_op_punt(Element app, float x, float y) = 0;
    virtual std::int32_t zet_attribuut(Element e, std::string_view attribuut, const Waarde& w) = 0;
    virtual std::int32_t voer_uit(Element e, std::string_view actie) = 0;
    virtual std::int32_t zet_wachttijd(Element e, float seconden) = 0;
    // Whether key events may be posted, without asking the user.
    virtual bool mag_toetsen_sturen() = 0;
    // One key event without modifiers to one process; false when not posted.
    enum class Toetsslag : std::uint8_t { Neer, Op };
    virtual bool stuur_toets(std::int32_t pid, std::uint16_t toets, Toetsslag slag) = 0;
};

}  // namespace zindra::platform::mac
