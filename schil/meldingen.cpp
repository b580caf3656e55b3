#include "schil/meldingen.hpp"

#include <libnotify/notify.h>

namespace zindra::schil {

namespace {

// A daemon that reads markup in the body would take '<' or '&' in a text as
// markup: escape them there. Others show the body as it is.
std::string als_lichaam(const std::string& tekst) {
    bool opmaak = false;
    GList* kunnen = notify_get_server_caps();
    for (GList* k = kunnen; k; k = k->next)
        if (g_strcmp0(static_cast<const char*>(k->data), "body-markup") == 0) opmaak = true;
    g_list_free_full(kunnen, g_free);
    if (!opmaak) return tekst;
    char* veilig = g_markup_escape_text(tekst.c_str(), static_cast<gssize>(tekst.size()));
    std::string uit = veilig;
    g_free(veilig);
    return uit;
}

}  // namespace

bool LibnotifyMeldingen::toon(const std::string& titel, const std::string& tekst, std::string& oorzaak) {
    std::lock_guard slot(slot_);
    if (!notify_is_initted() && !notify_init("Zindra")) {
        oorzaak = "libnotify kon niet beginnen";
        return false;
    }
    std::string lichaam = als_lichaam(tekst);
    NotifyNotification* n = notify_notification_new(titel.c_str(), lichaam.c_str(), nullptr);
    GError* fout = nullptr;
    bool getoond = notify_notification_show(n, &fout);
    if (!getoond) oorzaak = fout && fout->message ? fout->message : "de meldingendienst antwoordt niet";
    g_clear_error(&fout);
    g_object_unref(n);
    return getoond;
}

}  // namespace zindra::schil
