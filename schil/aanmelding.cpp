#include "schil/aanmelding.hpp"

#include "app/basis/log.hpp"
#include "schil/sessiebeheer.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace zindra::schil {

struct Aanmelding::Bussen {
    GDBusConnection* sessie = nullptr;
    GDBusConnection* systeem = nullptr;
    ~Bussen() {
        if (systeem) g_object_unref(systeem);
        if (sessie) g_object_unref(sessie);
    }
};

Aanmelding::Aanmelding(std::string app_id, bool enkel_exemplaar)
    : app_id_(std::move(app_id)), enkel_exemplaar_(enkel_exemplaar) {}

Aanmelding::~Aanmelding() {
    sluit_bussen();
    if (app_) g_object_unref(app_);
}

void Aanmelding::sluit_bussen() {
    sessiebeheer_.reset();
    bussen_.reset();
}

Aanmelding::Uitkomst Aanmelding::meld_aan() {
    // Without a display GTK would end the process with a line on standard
    // error, which nobody reads when the watchdog started us: say it in the log.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* scherm = std::getenv("WAYLAND_DISPLAY");
        if (!scherm || !*scherm) scherm = std::getenv("DISPLAY");
        app::basis::log_fout("zindra_lib", "Zindra kon niet starten: het beeldscherm {} antwoordt niet",
                             scherm && *scherm ? scherm : "(geen)");
        return Uitkomst::GeenScherm;
    }
    int vlaggen = G_APPLICATION_HANDLES_COMMAND_LINE;
    if (!enkel_exemplaar_) vlaggen |= G_APPLICATION_NON_UNIQUE;
    app_ = gtk_application_new(app_id_.c_str(), static_cast<GApplicationFlags>(vlaggen));
    // The session manager and logind say when the session ends, so a SIGTERM
    // that follows is told from a plain kill. Only a manager the session
    // really runs is registered with (GTK would quit on any owner's "Stop")
    // and listened to. Set before the registration, which starts the
    // application up; logind without a system bus (containers, tests) is none.
    bussen_ = std::make_unique<Bussen>();
    bussen_->sessie = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bussen_->systeem = open_systeembus();
    sessiebeheer_ = std::make_unique<Sessiebeheer>(bussen_->sessie, bussen_->systeem,
                                                   Sessiebeheer::echte_toets(bussen_->systeem), [this] {
                                                       if (bij_einde_) bij_einde_();
                                                   });
    if (sessiebeheer_->soort() == Beheerdersoort::Gnome) g_object_set(app_, "register-session", TRUE, nullptr);

    GError* fout = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &fout)) {
        // Without a session bus there is no second instance to find: run alone.
        app::basis::log_waarschuwing("zindra_lib::schil", "geen enkel-exemplaar mogelijk: {}", fout ? fout->message : "");
        g_clear_error(&fout);
        g_application_set_flags(G_APPLICATION(app_), static_cast<GApplicationFlags>(vlaggen | G_APPLICATION_NON_UNIQUE));
        if (!g_application_register(G_APPLICATION(app_), nullptr, &fout)) {
            app::basis::log_fout("zindra_lib", "Zindra kon niet starten: {}", fout ? fout->message : "");
            g_clear_error(&fout);
            sluit_bussen();
            return Uitkomst::Mislukt;
        }
    }
    if (g_application_get_is_remote(G_APPLICATION(app_))) {
        sluit_bussen();
        return Uitkomst::Tweede;
    }
    return Uitkomst::Eerste;
}

int Aanmelding::geef_door(int argc, char** argv) {
    // The first copy's command-line handler gets our arguments and working folder.
    return g_application_run(G_APPLICATION(app_), argc, argv);
}

}  // namespace zindra::schil
