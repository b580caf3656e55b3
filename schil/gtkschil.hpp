// The real shell: a GtkApplication with WebKitGTK windows that load the
// embedded interface through our own scheme, and the page <-> native bridge.
#pragma once
#include "app/integratie/schil.hpp"
#include "schil/aanmelding.hpp"

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zindra::schil {

// One file of the interface: its MIME type and its bytes.
struct UiBestand {
    std::string mime;
    std::string inhoud;
};
using UiBron = std::function<std::optional<UiBestand>(std::string_view pad)>;

struct SchilOpties {
    std::string app_id = "nl.zindra.app";
    // One running instance per user; a second start is handed to the first.
    bool enkel_exemplaar = true;
    UiBron bestanden;
    std::string csp;  // sent with every file of our scheme
    bool console_naar_stdout = false;  // the pages' console messages, for tests
    std::string versie = "1.0.0";      // shown by the about entry
};

// Where GL would run on the CPU, keeps GTK and WebKit from starting GL parts
// the views never use. Sets environment variables: call it first in main,
// before any thread and before GTK starts.
void laat_ongebruikte_gl_weg();

class GtkSchil : public Schil {
public:
    GtkSchil(SchilOpties opties, Afhandelaars afhandelaars);
    ~GtkSchil() override;

    // Runs the event loop on the calling thread (the main thread) until an
    // orderly exit; `opzet` runs once, when this process turns out to be the
    // first instance, before any event is handled. A failing set-up ends the
    // loop. Gives the exit code. `aanmelding` is the first copy's registration
    // when the program took it already; without one the shell registers
    // itself, and a second instance hands its arguments to the first and
    // returns 0.
    using Opzet = std::function<std::expected<void, std::string>(GtkSchil&)>;
    int draai(int argc, char** argv, Opzet opzet, std::unique_ptr<Aanmelding> aanmelding = nullptr);

    std::expected<void, std::string> bouw_venster(const VensterInstellingen& v) override;
    bool bestaat(std::string_view label) override;
    bool is_zichtbaar(std::string_view label) override;
    void toon(std::string_view label) override;
    void verberg(std::string_view label) override;
    void focus(std::string_view label) override;
    void minimaliseer(std::string_view label) override;
    void ontminimaliseer(std::string_view label) override;
    void centreer(std::string_view label) override;
    void maximaliseer(std::string_view label) override;
    void herstel_maat(std::string_view label) override;
    std::optional<bool> is_gemaximaliseerd(std::string_view label) override;
    std::optional<bool> heeft_focus(std::string_view label) override;
    void zet_appmenu(std::vector<MenuGroep> groepen, std::function<void(std::string_view id)> bij_keuze) override;
    // The installed menu as GTK holds it: per menu its title and its entries
    // as (text, action, accelerator) (tests).
    std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> appmenu();
    // Chooses a menu entry by its id, as a click would (tests).
    void kies_menu(std::string_view id);
    void sluit(std::string_view label) override;
    void zet_vooraan(std::string_view label) override;
    void zet_positie(std::string_view label, std::int32_t x, std::int32_t y) override;
    std::optional<Monitor> primaire_monitor() override;
    void zet_voortgang(std::string_view label, std::optional<int> procent) override;
    void zend(std::string_view label, std::string_view naam, const kern::Json& payload) override;
    void zend_alle(std::string_view naam, const kern::Json& payload) override;
    void stop(int code) override;
    // The user's quit: asks the application's handler, then stops with code 0.
    void vraag_stop();

    // For tests and diagnostics; they wait for the main thread like the calls above.
    std::expected<std::string, std::string> voer_js_uit(std::string_view label, std::string_view script);
    std::expected<void, std::string> momentopname(std::string_view label, const std::string& png_pad);
    std::optional<std::string> adres(std::string_view label);
    // Where a shown window lies on the screen, in logical pixels (tests).
    std::optional<Monitor> plek(std::string_view label);
    void laad_adres(std::string_view label, std::string_view uri);

    struct Binnen;

private:
    std::unique_ptr<Binnen> b_;
};

}  // namespace zindra::schil
