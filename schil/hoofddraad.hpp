// Work for the GTK main thread from anywhere: GTK, the tray item and the
// shortcut grab may only be touched there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zindra::schil {

// True on the thread that runs the main loop (or owns its context).
bool op_hoofddraad();

// Queues `fn` on the main loop, wherever it is called from.
void zet_in_hoofdlus(std::function<void()> fn);

// Runs `fn` on the main thread: at once when called there, else queued.
void op_hoofddraad_later(std::function<void()> fn);

// Runs `fn` on the main thread and waits for it; false when the main loop did
// not run it within `max` (it may still run later: `fn` must own what it uses).
bool op_hoofddraad_wacht(std::function<void()> fn, std::chrono::milliseconds max = std::chrono::seconds(5));

// The same with a value; none when the main loop did not answer in time.
template <class T>
std::optional<T> vraag_hoofddraad(std::function<T()> fn, std::chrono::milliseconds max = std::chrono::seconds(5)) {
    auto uit = std::make_shared<std::optional<T>>();
    if (!op_hoofddraad_wacht([uit, fn = std::move(fn)] { *uit = fn(); }, max)) return std::nullopt;
    return std::move(*uit);
}

}  // namespace zindra::schil
