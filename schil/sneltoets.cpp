/*
 * Holds one global key on X11 and hands each press to a callback. registreer and verwijder do
 * their work on the main thread through vraag_hoofddraad and pass its outcome back, or an error
 * when the main loop gives none. geregistreerd_ records whether the key is held, which makes a
 * repeated call of either a successful no-op.
 */
#include "schil/sneltoets.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <keybinder.h>

#include "app/basis/hoofddraad.hpp"

namespace zindra::schil {

using app::basis::eis_hoofddraad;
using app::basis::vraag_hoofddraad;

namespace {

using Uitslag = std::expected<void, std::string>;

Uitslag geen_hoofddraad() { return std::unexpected(std::string("de hoofdlus van de schil antwoordt niet")); }

// Why no key can be grabbed on this display, or none when it is X11.
std::optional<std::string> geen_x11() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return "er is geen beeldscherm";
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(d)) return std::nullopt;
#endif
    return "onder Wayland kan geen programma een toets voor het hele bureaublad vastpakken";
}

}  // namespace

KeybinderSneltoets::KeybinderSneltoets(std::function<void()> bij_druk) : bij_druk_(std::move(bij_druk)) {}

KeybinderSneltoets::~KeybinderSneltoets() {
    // The grab points at this object: it must not outlive it.
    if (geregistreerd_) (void)verwijder();
}

void KeybinderSneltoets::bij_toets(const char*, void* data) {
    eis_hoofddraad();
    auto* self = static_cast<KeybinderSneltoets*>(data);
    if (self->bij_druk_) self->bij_druk_();
}

bool KeybinderSneltoets::geregistreerd() {
    // Without an answer from the main loop the atomic is read directly from this thread.
    return vraag_hoofddraad<bool>([this] { return geregistreerd_.load(); }).value_or(geregistreerd_.load());
}

Uitslag KeybinderSneltoets::registreer() {
    auto r = vraag_hoofddraad<Uitslag>([this]() -> Uitslag {
        if (geregistreerd_) return {};
        if (auto waarom = geen_x11()) return std::unexpected(*waarom);
        // Initialised once per process, however many objects register, and only after the X11
        // check, because keybinder needs an X display.
        static const bool klaar = [] {
            keybinder_init();
            return true;
        }();
        (void)klaar;
        // A failed bind leaves geregistreerd_ false, so a later call tries again.
        if (!keybinder_bind(sneltoets_toetsen, &KeybinderSneltoets::bij_toets, this))
            return std::unexpected(std::string("Control+Alt+F is al door een ander programma vastgepakt"));
        geregistreerd_ = true;
        return {};
    });
    return r ? *r : geen_hoofddraad();
}

Uitslag KeybinderSneltoets::verwijder() {
    auto r = vraag_hoofddraad<Uitslag>([this]() -> Uitslag {
        if (!geregistreerd_) return {};
        // keybinder finds the binding by key string and handler, so both must equal those given to
        // keybinder_bind.
        keybinder_unbind(sneltoets_toetsen, &KeybinderSneltoets::bij_toets);
        geregistreerd_ = false;
        return {};
    });
    return r ? *r : geen_hoofddraad();
}

}  // namespace zindra::schil
