// The page <-> native bridge, the part that needs no GTK: our scheme and its
// addresses, the script placed before every page, and reading and answering
// the pages' messages.
#pragma once
#include "app/integratie/schil.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zindra::schil {

inline constexpr std::string_view ui_schema = "zindra-ui";
inline constexpr std::string_view ui_ingang = "zindra-ui://app/index.html";

// The three windows of the program; the bridge answers no other.
bool is_eigen_venster(std::string_view label);

// True only for addresses of our scheme and host ("zindra-ui://app/...").
bool is_eigen_adres(std::string_view uri);

// The file path that an address of our scheme asks for, without query or
// fragment; "/" asks for "/index.html". None for any other address.
std::optional<std::string> ui_pad(std::string_view uri);

// The script that runs before any page script: `window.__ZINDRA__ = { venster: "<label>" }`,
// with `ondoorzichtig: true` when a window meant to be see-through cannot be
// (no compositor): the page then paints its whole window.
std::string voorbereid_script(std::string_view label, bool ondoorzichtig = false);

// The function body that delivers an event; `naam` and `payload` are its
// arguments, never part of the script text.
inline constexpr std::string_view ontvang_script =
    "const z = window.__ZINDRA__;\n"
    "if (z && typeof z.ontvang === 'function') z.ontvang(naam, payload);";

// What a page may ask of the native side is what this bridge reads, and no
// more: the program's own commands, which the dispatcher knows by name and
// each of our three windows may invoke, and six calls about the calling
// window (show, hide, minimise, focus, close, start dragging). No other call
// of the shell has a message here: start at login, the global shortcut,
// notifications and the updater (and the shell's menus, tray and paths) are
// reached from native code only, and a page that names one as a command gets
// the dispatcher's "not found". So no table of granted calls is looked up:
// the grant is this list, and a page outside the three windows is refused
// before its message is read.
enum class VensterActie { Toon, Verberg, Minimaliseer, Focus, Sluit, Sleep };
struct OpdrachtBericht {
    std::string naam;
    kern::Json args;
};
struct VensterBericht {
    VensterActie actie;
};
struct OnbekendBericht {};
using BrugBericht = std::variant<OpdrachtBericht, VensterBericht, OnbekendBericht>;

BrugBericht lees_brugbericht(std::string_view tekst);

// {"ok":RESULT} or {"fout":TEXT}.
std::string brug_antwoord(const Antwoord& a);

// Routes one message from a page in window `label` and answers it exactly once
// through `antwoord` (a JSON text). Window actions act on the calling window;
// `sleep` starts dragging it, which only the real shell can do.
void verwerk_brugbericht(Schil& schil, const Afhandelaars& afh, std::string_view label, std::string_view tekst,
                         std::function<void(std::string)> antwoord, const std::function<void()>& sleep);

}  // namespace zindra::schil
