// The real shell's inner state, shared by its sources: gtkschil.cpp (the
// process's life and signals, our scheme and the page bridge),
// gtkschil_vensters.cpp (the window operations) and gtkschil_menu.cpp (the
// application menu and its keys).
#pragma once
#include "schil/gtkschil.hpp"

#include "app/basis/hoofddraad.hpp"
#include "app/basis/log.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <malloc.h>

namespace zindra::schil {

using app::basis::eis_hoofddraad;
using app::basis::op_hoofddraad_later;
using app::basis::vraag_hoofddraad;

inline constexpr std::string_view doel = "zindra_lib::schil";

// Milliseconds since this process started, by the kernel's record of its start
// (for the start-up measurement in the debug log); -1 when unknown.
std::int64_t ms_sinds_processtart();
// The flame, for the about dialog and as every window's icon.
GdkPixbuf* vlam_beeld();

struct Venster {
    std::string label;
    GtkWidget* venster = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    GtkSchil::Binnen* b = nullptr;
    // The last mouse press on the page, for dragging the window by it.
    guint knop = 0;
    double x = 0, y = 0;
    guint32 tijd = 0;
};

struct GtkSchil::Binnen {
    GtkSchil* schil = nullptr;
    SchilOpties opties;
    Afhandelaars afh;
    std::atomic<bool> gestopt{false};
    bool gevraagd = false;  // the loop ends through stop(), nothing else
    GtkApplication* app = nullptr;
    WebKitWebContext* context = nullptr;
    std::map<std::string, std::unique_ptr<Venster>, std::less<>> vensters;
    std::set<WebKitWebView*> views;
    int code = 0;
    bool vastgehouden = false;
    GtkSchil::Opzet opzet;
    bool opgezet = false;
    // The application's registration and the session manager, from draai() on.
    std::unique_ptr<Aanmelding> aanmelding;
    bool software_gl = false;
    app::basis::Hoofddraadwaarde<bool> eerste_beeld_gemeld;

    // Debug log: how long after the process started the main window's page
    // first got a view model, by event or by its own question.
    void meld_eerste_beeld(std::string_view label) {
        eis_hoofddraad();
        if (eerste_beeld_gemeld.hier() || label != "hoofd") return;
        eerste_beeld_gemeld.hier() = true;
        // The start's parsing and building is over a little after the first
        // view: give the heap pages it freed back once (about 1.5 MB).
        g_timeout_add_seconds(5, [](gpointer) -> gboolean {
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        }, nullptr);
        app::basis::log_debug(doel, "eerste beeld in hoofd na {} ms", ms_sinds_processtart());
    }

    // Runs `fn` on the main thread and waits for its value; `standaard` when
    // the event loop has ended and can no longer answer.
    template <class T>
    T wacht(std::function<T()> fn, T standaard) {
        if (app::basis::op_hoofddraad()) return fn();
        if (gestopt) return standaard;
        auto uit = vraag_hoofddraad<T>(std::move(fn), app::basis::zonder_limiet);
        return uit ? std::move(*uit) : std::move(standaard);
    }

    // The loop will not answer any more: waits give up.
    void eindig() {
        gestopt = true;
        app::basis::hoofdlus_geeindigd();
    }

    // For work that finishes in a callback of the main loop: `start` gets the
    // function that delivers the result.
    template <class T>
    T wacht_op_klaar(std::function<void(std::function<void(T)>)> start, T standaard) {
        if (app::basis::op_hoofddraad() || gestopt) return standaard;
        auto p = std::make_shared<std::promise<T>>();
        auto f = p->get_future();
        op_hoofddraad_later([p, start = std::move(start)] {
            auto gezet = std::make_shared<bool>(false);
            start([p, gezet](T w) {
                if (!std::exchange(*gezet, true)) p->set_value(std::move(w));
            });
        });
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return standaard;
        return f.get();
    }

    Venster* zoek(std::string_view label) {
        auto it = vensters.find(label);
        return it == vensters.end() ? nullptr : it->second.get();
    }

    void met_venster(std::string_view label, std::function<void(Venster&)> fn) {
        op_hoofddraad_later([this, l = std::string(label), fn = std::move(fn)] {
            if (auto* v = zoek(l)) fn(*v);
        });
    }

    // The application menu and its handler, touched on the main thread.
    struct Appmenu {
        GMenu* balk = nullptr;
        std::function<void(std::string_view)> bij_keuze;
    };
    app::basis::Hoofddraadwaarde<Appmenu> appmenu;
    void kies(std::string_view id);
    GtkWindow* actief_venster();

    std::expected<void, std::string> bouw(const VensterInstellingen& inst);
    void zend_naar(Venster& v, const std::string& naam, const std::string& payload);
    void stop(int c);
};

}  // namespace zindra::schil
