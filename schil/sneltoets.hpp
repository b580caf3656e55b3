// The global shortcut Control+Alt+F through keybinder: a key grab on the X11
// root window. Under Wayland no program may grab keys, and registering fails
// with that as its cause.
#pragma once

#include <atomic>
#include <functional>

#include "app/integratie/diensten.hpp"

namespace zindra::schil {

inline constexpr const char* sneltoets_toetsen = "<Control><Alt>f";

class KeybinderSneltoets final : public app::integratie::Sneltoetsfaciliteit {
public:
    // `bij_druk` runs on the main thread on every press (never on release); it
    // must only start work elsewhere.
    explicit KeybinderSneltoets(std::function<void()> bij_druk);
    ~KeybinderSneltoets() override;

    bool geregistreerd() override;
    std::expected<void, std::string> registreer() override;
    std::expected<void, std::string> verwijder() override;

private:
    static void bij_toets(const char* toetsen, void* data);
    std::function<void()> bij_druk_;
    // Changed on the main thread only; read from any, also when the main loop
    // does not answer.
    std::atomic<bool> geregistreerd_{false};
};

}  // namespace zindra::schil
