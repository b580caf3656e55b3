/*
 * Shows a tray item with a menu through AppIndicator and GTK, handing the work on its widgets to
 * the main thread. Building comes first: it makes the item with an empty menu and keeps the
 * callback, and a state applied before that is dropped. A later state is compared with its
 * predecessor, so that unchanged parts are left alone. A chosen entry passes its stored id to the
 * callback. The remaining methods inspect or operate the current menu and wait for the answer.
 */
#include "schil/blad.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "app/basis/log.hpp"
#include "app/basis/hoofddraad.hpp"
#include "schil/vlam_icoon.hpp"

namespace zindra::schil {

using app::basis::op_hoofddraad_later;
using app::basis::vraag_hoofddraad;

namespace {

constexpr const char* icoon_naam = "zindra-vlam";
// In every desktop's theme: the item still shows, and still works, without our flame.
constexpr const char* standaard_icoon = "appointment-soon";
// The key under which a menu entry carries its id; separators have none, so looking it up there
// gives null.
constexpr const char* id_sleutel = "zindra-id";

// The icon as a file in a private folder of the user's session: a tray host
// is another process and takes icons by name from a folder.
std::expected<std::string, std::string> schrijf_icoon(std::string map) {
    // An existing folder also counts as success; the mode applies to folders made here.
    if (g_mkdir_with_parents(map.c_str(), 0700) != 0) return std::unexpected("de map " + map + " kon niet worden gemaakt");
    std::string pad = map + "/" + icoon_naam + ".png";
    auto png = vlam_icoon();
    GError* fout = nullptr;
    if (!g_file_set_contents(pad.c_str(), reinterpret_cast<const char*>(png.data()), static_cast<gssize>(png.size()),
                             &fout)) {
        std::string tekst = fout ? fout->message : pad;
        g_clear_error(&fout);
        return std::unexpected("het icoon kon niet worden geschreven: " + tekst);
    }
    // The folder is returned, not the file: the indicator is given the folder and the icon's name
    // separately.
    return map;
}

// Here data is the address of bij_keuze_ in the object, not a copy, so the entries depend on that
// object. The id is copied into a string for the call.
void bij_activeer(GtkMenuItem* regel, gpointer data) {
    auto* keuze = static_cast<std::function<void(std::string)>*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(regel), id_sleutel));
    if (id && *keuze) (*keuze)(id);
}

}  // namespace

AppIndicatorBlad::~AppIndicatorBlad() {
    if (AppIndicator* item = item_.hier()) g_object_unref(item);
}

std::expected<void, std::string> AppIndicatorBlad::bouw(std::function<void(std::string)> bij_keuze) {
    using R = std::expected<void, std::string>;
    auto r = vraag_hoofddraad<R>([this, bij_keuze = std::move(bij_keuze)]() mutable -> R {
        // A reference, so the assignment below stores the new item in item_ itself.
        AppIndicator*& item = item_.hier();
        // A second call succeeds without effect: the first item and the first callback stay.
        if (item) return {};
        auto map = schrijf_icoon(icoonmap_.empty() ? std::string(g_get_user_runtime_dir()) + "/zindra"
                                                   : icoonmap_.string());
        // A missing icon file is no reason to fail: the item is then made with the standard icon.
        if (!map)
            app::basis::log_waarschuwing("zindra_lib::blad", "het menubalkitem toont een standaardicoon: {}", map.error());
        bij_keuze_ = std::move(bij_keuze);
        item = map ? app_indicator_new_with_path("zindra", icoon_naam, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 map->c_str())
                   : app_indicator_new("zindra", standaard_icoon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        // With item_ still null, later states are ignored and another call can try again.
        if (!item) return std::unexpected(std::string("het menubalkitem kon niet worden gemaakt"));
        app_indicator_set_title(item, "Zindra");
        // An indicator shows only with a menu; the first commit fills it.
        menu_ = gtk_menu_new();
        app_indicator_set_menu(item, GTK_MENU(menu_));
        app_indicator_set_status(item, APP_INDICATOR_STATUS_ACTIVE);
        return {};
    });
    // Two layers: the outer one is empty when the main loop gave no answer, the inner one holds
    // the result of building.
    return r ? *r : std::unexpected(std::string("de hoofdlus van de schil antwoordt niet"));
}

void AppIndicatorBlad::pas_toe(const app::toestand::MenubalkStand& nieuw, const std::optional<app::toestand::MenubalkStand>& oud) {
    // Both states are captured by value, because the caller's references may be gone when the main
    // thread gets to this.
    op_hoofddraad_later([this, nieuw, oud] { pas_toe_hier(nieuw, oud); });
}

void AppIndicatorBlad::pas_toe_hier(const app::toestand::MenubalkStand& nieuw, const std::optional<app::toestand::MenubalkStand>& oud) {
    AppIndicator* item = item_.hier();
    if (!item) return;
    auto w = app::integratie::blad_wijziging(nieuw, oud);
    // Without a title the label is emptied. The last argument is a width guide, so that changing
    // digits need not shift the neighbouring items.
    if (w.titel) app_indicator_set_label(item, nieuw.titel ? nieuw.titel->c_str() : "", "88:88");
    if (w.tooltip) app_indicator_set_title(item, nieuw.tooltip.c_str());
    if (!w.menu) return;
    // The menu is replaced whole, never changed in place.
    GtkWidget* menu = gtk_menu_new();
    for (const auto& r : app::integratie::bladmenu_regels(nieuw)) {
        GtkWidget* regel;
        // A row without an id stands for a separator.
        if (r.id.empty()) {
            regel = gtk_separator_menu_item_new();
        } else {
            regel = gtk_menu_item_new_with_label(r.tekst.c_str());  // no mnemonics: the text shows as it is
            // The entry owns this copy of the id and frees it with itself; the row it came from
            // ends with the loop.
            g_object_set_data_full(G_OBJECT(regel), id_sleutel, g_strdup(r.id.c_str()), g_free);
            gtk_widget_set_sensitive(regel, r.aan);
            g_signal_connect(regel, "activate", G_CALLBACK(bij_activeer), &bij_keuze_);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), regel);
    }
    // GTK widgets start hidden, so the entries must be shown or the menu would appear empty.
    gtk_widget_show_all(menu);
    // The item holds the only reference to its menu: the old one goes with it.
    app_indicator_set_menu(item, GTK_MENU(menu));
    // menu_ owns nothing. It must follow the replacement, since beeld and kies walk it and the old
    // menu may no longer exist.
    menu_ = menu;
    ++menus_gebouwd_;
}

std::optional<AppIndicatorBlad::Beeld> AppIndicatorBlad::beeld() {
    auto uit = vraag_hoofddraad<std::optional<Beeld>>([this]() -> std::optional<Beeld> {
        AppIndicator* item = item_.hier();
        if (!item) return std::nullopt;
        // GTK and the indicator may return null for a text that was not set; a std::string cannot
        // be made from that.
        auto tekst = [](const char* s) { return std::string(s ? s : ""); };
        Beeld b{tekst(app_indicator_get_label(item)), tekst(app_indicator_get_title(item)),
                tekst(app_indicator_get_icon(item)), tekst(app_indicator_get_icon_theme_path(item)), {}, menus_gebouwd_};
        GList* kinderen = gtk_container_get_children(GTK_CONTAINER(menu_));
        for (GList* k = kinderen; k; k = k->next) {
            auto* w = GTK_WIDGET(k->data);
            // Tested first because a separator is a GtkMenuItem too and would otherwise be read as
            // an ordinary entry.
            if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
                b.menu.push_back({});
                continue;
            }
            b.menu.push_back({tekst(static_cast<const char*>(g_object_get_data(G_OBJECT(w), id_sleutel))),
                              tekst(gtk_menu_item_get_label(GTK_MENU_ITEM(w))), gtk_widget_get_sensitive(w) != 0});
        }
        // Frees the list alone; the widgets in it belong to the menu.
        g_list_free(kinderen);
        return b;
    });
    return uit ? *uit : std::nullopt;
}

// Activates the entry with this id, so the choice runs through bij_activeer like a click. False
// means no such entry, no menu yet, or no answer from the main loop.
bool AppIndicatorBlad::kies(const std::string& id) {
    return vraag_hoofddraad<bool>([this, id] {
               if (!menu_) return false;
               bool gevonden = false;
               GList* kinderen = gtk_container_get_children(GTK_CONTAINER(menu_));
               // Stops at the first hit, so no further entry is touched once the callback has run.
               for (GList* k = kinderen; k && !gevonden; k = k->next) {
                   const char* eigen = static_cast<const char*>(g_object_get_data(G_OBJECT(k->data), id_sleutel));
                   if (eigen && id == eigen) {
                       gtk_menu_item_activate(GTK_MENU_ITEM(k->data));
                       gevonden = true;
                   }
               }
               g_list_free(kinderen);
               return gevonden;
           })
        .value_or(false);
}

}  // namespace zindra::schil
