// The webview application shell as the rest of the program sees it: windows
// with the embedded interface, events to their pages, commands from them, what
// the program keeps beside it (app::integratie::Schilomgeving) and the run events. The
// real shell is GTK + WebKit (schil/); tests use the recording `NepSchil`.
// Every call may come from any thread; the shell carries window work over to
// its own main thread.
#pragma once
#include "app/integratie/schilomgeving.hpp"
#include "kern/json.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::schil {

// A monitor in physical pixels, with its scale factor.
struct Monitor {
    std::int32_t x = 0, y = 0;
    std::int32_t breedte = 0, hoogte = 0;
    double schaal = 1.0;
};

struct Kleur {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Kleur&) const = default;
};

// How a window is made. Sizes in logical points.
struct VensterInstellingen {
    std::string label;
    std::string titel = "Zindra";
    int breedte = 800, hoogte = 600;
    std::optional<std::pair<int, int>> minimum;
    bool gecentreerd = false;
    bool zichtbaar = true;
    bool decoraties = true;
    bool titel_over_inhoud = false;  // transparent title bar over full-size content
    bool aanpasbaar = true;          // resizable, minimisable, maximisable
    bool doorzichtig = false;        // window and web view
    bool altijd_bovenop = false;
    bool schaduw = true;
    bool focus_bij_tonen = true;
    bool kan_focus = true;
    bool alle_werkbladen = false;
    bool eerste_klik = false;
    bool donker = false;
    std::optional<Kleur> achtergrond;
    bool menubalk = false;  // shows the application menu
    bool operator==(const VensterInstellingen&) const = default;
};

// One entry of the application menu; an empty id is a separator. Ids that
// begin with "standaard:" name the shell's ready-made entries (about, quit,
// editing, full screen, window); the shell answers those itself. `toets` is
// written as "CmdOrCtrl+1".
struct MenuRegel {
    std::string id;
    std::string tekst;
    std::string toets;
    bool operator==(const MenuRegel&) const = default;
};
struct MenuGroep {
    std::string titel;
    std::vector<MenuRegel> regels;
    bool operator==(const MenuGroep&) const = default;
};

// One command from a page. `antwoord` must be called exactly once, from any
// thread: the result (null for nothing) or the refusal text.
using Antwoord = std::expected<kern::Json, std::string>;
struct Aanroep {
    std::string venster;
    std::string naam;
    kern::Json args;
    std::function<void(Antwoord)> antwoord;
};

enum class RunSoort { Einde, Stopverzoek, Heropen };
struct RunGebeurtenis {
    RunSoort soort = RunSoort::Einde;
    std::optional<int> code;   // stopverzoek: the exit code asked for, none when the shell asked itself
    bool voorkomen = false;    // stopverzoek: the handler sets it to keep running
    // einde: the loop ended through stop(); false when something else ended it
    // (a session manager the shell obeyed by itself, a failed start).
    bool gevraagd = true;
};

// What the application hands the shell before it runs.
struct Afhandelaars {
    std::function<void(Aanroep)> opdracht;
    std::function<void(RunGebeurtenis&)> run;
    // A close request on a window; true prevents the close.
    std::function<bool(std::string_view label)> sluitverzoek;
    // A second start of the program: its arguments and working folder.
    std::function<void(std::vector<std::string> args, std::string map)> tweede_start;
    // The user quits the application (its quit action, Control+Q): true lets
    // the quit through. The end of the session (log out, shut down) is never
    // asked. Without a handler every quit goes through.
    std::function<bool()> mag_stoppen;
    // SIGTERM or SIGINT reached the process; without a handler the shell stops in order.
    std::function<void(int signaal)> beeindigd;
    // The desktop announced the end of the session (log out, shut down).
    std::function<void()> sessie_eindigt;
};

class Schil {
public:
    virtual ~Schil() = default;

    virtual std::expected<void, std::string> bouw_venster(const VensterInstellingen& v) = 0;
    virtual bool bestaat(std::string_view label) = 0;
    virtual bool is_zichtbaar(std::string_view label) = 0;
    // Failures of these are passed over: a missing window is nothing to do.
    virtual void toon(std::string_view label) = 0;
    virtual void verberg(std::string_view label) = 0;
    virtual void focus(std::string_view label) = 0;
    virtual void minimaliseer(std::string_view label) = 0;
    virtual void ontminimaliseer(std::string_view label) = 0;
    virtual void centreer(std::string_view label) = 0;
    virtual void maximaliseer(std::string_view label) = 0;
    virtual void herstel_maat(std::string_view label) = 0;  // undoes a maximise
    // None when the window is missing or cannot tell.
    virtual std::optional<bool> is_gemaximaliseerd(std::string_view label) = 0;
    virtual std::optional<bool> heeft_focus(std::string_view label) = 0;
    virtual void sluit(std::string_view label) = 0;   // as if the user closed it
    virtual void zet_vooraan(std::string_view label) = 0;
    virtual void zet_positie(std::string_view label, std::int32_t x, std::int32_t y) = 0;  // physical pixels
    virtual std::optional<Monitor> primaire_monitor() = 0;
    // Progress shown for the application (its launcher entry): 0..100, or none to remove it.
    virtual void zet_voortgang(std::string_view label, std::optional<int> procent) = 0;

    // An event to one window's page, or to all; the payload goes as data.
    virtual void zend(std::string_view label, std::string_view naam, const kern::Json& payload) = 0;
    virtual void zend_alle(std::string_view naam, const kern::Json& payload) = 0;

    // An orderly exit with this code; the run events follow.
    virtual void stop(int code) = 0;

    // The application menu, installed once; `bij_keuze` gets the id of every
    // chosen entry that is not the shell's own, on the main thread.
    virtual void zet_appmenu(std::vector<MenuGroep>, std::function<void(std::string_view id)>) {}

    app::integratie::Schilomgeving& omgeving() { return omgeving_; }

private:
    app::integratie::Schilomgeving omgeving_;
};

}  // namespace zindra::schil
