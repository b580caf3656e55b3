// The main thread: the one that runs GLib's main loop (the shell's). GTK, the
// tray item and the shortcut grab may only be touched there; this is the
// program's one way to get work there from anywhere, through the loop's
// context (no polling), and its check for code that must run there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>

namespace zindra::app::basis {

// True on the thread that runs (or ran) the main loop, or owns its context.
bool op_hoofddraad();

// Runs `fn` on the main thread: at once when called there, else queued. While
// no loop runs, nobody else touches GTK, and it runs where it is called.
void op_hoofddraad_later(std::function<void()> fn);

inline constexpr std::chrono::milliseconds zonder_limiet = std::chrono::milliseconds::max();

// Runs `fn` on the main thread and waits for it; false when the main loop did
// not run it within `max` or ended first (it may still run later: `fn` must
// own what it uses).
bool op_hoofddraad_wacht(std::function<void()> fn, std::chrono::milliseconds max = std::chrono::seconds(5));

// The same with a value; none when the main loop did not answer.
template <class T>
std::optional<T> vraag_hoofddraad(std::function<T()> fn, std::chrono::milliseconds max = std::chrono::seconds(5)) {
    auto uit = std::make_shared<std::optional<T>>();
    if (!op_hoofddraad_wacht([uit, fn = std::move(fn)] { *uit = fn(); }, max)) return std::nullopt;
    return std::move(*uit);
}

// Said by the loop's owner on the loop's thread right before the loop runs,
// and once it has ended: every wait still open gives up then.
void hoofdlus_begint();
void hoofdlus_geeindigd();

// Whether main-thread-only code may run here: on the main thread, or while no
// loop runs.
bool hoofddraad_klopt();

// For main-thread-only code. Debug and sanitizer builds log the place and
// abort when it is reached elsewhere; other builds do not check.
void eis_hoofddraad(std::source_location plek = std::source_location::current());

// A value only main-thread code may touch: every access is checked as by
// eis_hoofddraad, at the place of the access.
template <class T>
class Hoofddraadwaarde {
public:
    Hoofddraadwaarde() = default;
    explicit Hoofddraadwaarde(T w) : waarde_(std::move(w)) {}

    T& hier(std::source_location plek = std::source_location::current()) {
        eis_hoofddraad(plek);
        return waarde_;
    }

private:
    T waarde_{};
};

}  // namespace zindra::app::basis
