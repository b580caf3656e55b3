// The command dispatcher: the one handler the shell calls for every command
// the interface invokes. It looks the name up in the table of 48 commands,
// hands the invocation to a task on the runtime and leaves the answer to the
// command's body. Every invocation is answered exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/opdrachten/argumenten.hpp"
#include "kern/json.hpp"

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::opdrachten {

struct Opdrachtomgeving;

// A body's answer: a JSON value (null for nothing) or a Dutch sentence.
using Uitslag = std::expected<kern::Json, std::string>;

// The reply handle of one invocation. Copies share it; the first answer wins
// and later ones are dropped. When the last copy goes without an answer (a
// task that never ran because the program stops) it answers with a refusal,
// so the page never waits forever.
class Antwoordgreep {
public:
    using Ontvanger = std::function<void(Uitslag)>;
    explicit Antwoordgreep(Ontvanger ontvanger);
    void geef(Uitslag uitslag) const;
    bool gegeven() const;

private:
    struct Deel;
    std::shared_ptr<Deel> deel_;
};

struct Aanroep {
    std::string naam;
    kern::Json args;
    std::string venster;  // "hoofd", "mini" or "schild"
    Antwoordgreep antwoord;
};

// Regel: a text that is never stored (a page's log line, cut by its body), so
// of any length; every other text is held to max_arg_tekst.
enum class ArgSoort : std::uint8_t { Tekst, Waarheid, HeelGetal, Teksten, Configuratie, Bereik, Regel };

struct ArgVorm {
    std::string_view sleutel;
    ArgSoort soort = ArgSoort::Tekst;
};

// A body that answers when it returns.
using Lichaam = Uitslag (*)(const Opdrachtomgeving&, const Argumenten&);
// A body that waits on something outside the state lock and answers later
// through the handle it keeps.
using WachtendLichaam = void (*)(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);

struct Opdracht {
    std::string_view naam;
    std::array<ArgVorm, 2> args{};
    std::uint8_t aantal_args = 0;
    Lichaam lichaam = nullptr;
    WachtendLichaam wachtend = nullptr;
};

// The whole table, in no particular order.
std::span<const Opdracht> opdrachten();
// Exact, case-sensitive lookup; nothing is trimmed.
const Opdracht* zoek_opdracht(std::string_view naam);

// Checks the arguments of a command in the table's order: the rejection text
// of the first one that is missing or of the wrong kind, or nothing.
std::optional<std::string> controleer_args(const Opdracht& o, const kern::Json& args);

// For a known name: takes the invocation over, starts the body as a task and
// returns true at once. For any other name: leaves the invocation with the
// caller, unanswered, and returns false; the caller answers it with
// opdracht_onbekend. `omgeving` outlives every task.
bool verdeel_opdracht(const Opdrachtomgeving& omgeving, Aanroep&& aanroep);

// Runs one invocation of a known command on the calling thread: checks the
// arguments, runs the body, and answers; an exception becomes tekst_mislukt.
void voer_opdracht_uit(const Opdrachtomgeving& omgeving, const Opdracht& o, Aanroep& aanroep);

// "Command {} not found"
std::string opdracht_onbekend(std::string_view naam);

// The full contract for a host: verdeel_opdracht, and the not-found answer
// when it declines.
void roep_aan(const Opdrachtomgeving& omgeving, Aanroep aanroep);

inline constexpr std::string_view tekst_mislukt = "Er ging iets mis. Probeer het nog eens.";
inline constexpr std::string_view tekst_niet_uitgevoerd = "Zindra stopt; dit is niet meer uitgevoerd.";
inline constexpr std::string_view tekst_nog_niet = "Dit kan deze versie van Zindra nog niet.";

}  // namespace zindra::app::opdrachten
