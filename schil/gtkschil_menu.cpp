// The application menu (its bar, its keys, the standard entries) and the
// about dialog.
#include "schil/gtkschil.hpp"

#include "schil/gtkschil_binnen.hpp"
#include "schil/vlam_icoon.hpp"

namespace zindra::schil {

// The decoding runs once, on the first call, and later calls share that image; a failed decoding
// is remembered too, so every caller has to be ready for null. The function keeps the reference it
// holds: callers must not unref the result.
GdkPixbuf* vlam_beeld() {
    static GdkPixbuf* beeld = [] {
        auto png = vlam_icoon();
        GdkPixbufLoader* lader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        GdkPixbuf* b = nullptr;
        if (lader && gdk_pixbuf_loader_write(lader, png.data(), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(lader, nullptr))
            b = gdk_pixbuf_loader_get_pixbuf(lader);
        // The loader owns the image it hands out. Without a reference of our own the image would
        // go away with the loader on the next step.
        if (b) g_object_ref(b);
        if (lader) g_object_unref(lader);
        return b;
    }();
    return beeld;
}

namespace {

// Null for a window that is not in the shell's map, such as the about dialog; editing commands
// then have no page to go to.
WebKitWebView* view_van(GtkSchil::Binnen& b, GtkWindow* w) {
    for (auto& [label, v] : b.vensters)
        if (GTK_WINDOW(v->venster) == w) return v->view;
    return nullptr;
}

// "CmdOrCtrl+Shift+Z" as GTK writes an accelerator: "<Primary><Shift>z".
std::string gtk_toets(std::string_view toets) {
    // The modifiers are stripped in one pass, so they must stand in the order of this list.
    // "CmdOrCtrl+," becomes "<Primary>" and then "<Primary>comma".
    std::string uit;
    for (auto [woord, gtk] : {std::pair<std::string_view, std::string_view>{"CmdOrCtrl+", "<Primary>"},
                              {"Shift+", "<Shift>"}, {"Alt+", "<Alt>"}}) {
        if (!toets.starts_with(woord)) continue;
        uit += gtk;
        toets.remove_prefix(woord.size());
    }
    // GTK wants the key's name for a comma, not the character itself. Longer names such as "F11"
    // pass through unchanged below.
    if (toets == ",") return uit + "comma";
    if (toets.size() == 1) return uit + static_cast<char>(g_ascii_tolower(toets[0]));
    return uit + std::string(toets);
}

// The about dialog in the interface's language, whatever the locale: GTK's
// own button would follow the locale.
void toon_over(GtkWindow* ouder, const std::string& versie) {
    // At most one about dialog: one that is already open is brought forward instead. The list is
    // ours to free, the windows in it are not.
    GList* open = gtk_window_list_toplevels();
    for (GList* l = open; l; l = l->next)
        if (GTK_IS_ABOUT_DIALOG(l->data)) {
            gtk_window_present(GTK_WINDOW(l->data));
            g_list_free(open);
            return;
        }
    g_list_free(open);
    GtkWidget* over = gtk_about_dialog_new();
    auto* d = GTK_ABOUT_DIALOG(over);
    gtk_about_dialog_set_program_name(d, "Zindra");
    gtk_about_dialog_set_version(d, versie.c_str());
    gtk_about_dialog_set_comments(d, "De vlam, het slot en de sync");
    if (GdkPixbuf* vlam = vlam_beeld()) gtk_about_dialog_set_logo(d, vlam);
    gtk_window_set_title(GTK_WINDOW(over), "Over Zindra");
    if (ouder) gtk_window_set_transient_for(GTK_WINDOW(over), ouder);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(over), TRUE);
    // The button is found by its response id; when there is none, the dialog simply keeps the
    // label GTK gave it.
    if (GtkWidget* knop = gtk_dialog_get_widget_for_response(GTK_DIALOG(over), GTK_RESPONSE_DELETE_EVENT);
        knop && GTK_IS_BUTTON(knop))
        gtk_button_set_label(GTK_BUTTON(knop), "Sluiten");
    // The dialog is shown without blocking, so this handler is what ends it, whichever response
    // comes in.
    g_signal_connect(over, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(over);
}

}  // namespace

// Every menu entry with the action "app.kies" ends up here, and so does kies_menu(). Ids starting
// with "standaard:" are handled by the shell itself; the others go to the handler given to
// zet_appmenu(). Editing commands go to the page of the active window, whichever of ours that is.
void GtkSchil::Binnen::kies(std::string_view id) {
    eis_hoofddraad();
    GtkWindow* w = actief_venster();
    WebKitWebView* view = w ? view_van(*this, w) : nullptr;
    auto bewerk = [view](const char* opdracht) {
        if (view) webkit_web_view_execute_editing_command(view, opdracht);
    };
    // Window keys act on the main window only: Control+W or F11 pressed in
    // the lock window must not close or enlarge it.
    Venster* hoofd = zoek("hoofd");
    // Null unless the main window is the active one, which turns the window entries below into
    // no-ops elsewhere. The about entry uses w instead, so it works from any window.
    GtkWindow* venster = hoofd && w == GTK_WINDOW(hoofd->venster) ? w : nullptr;
    if (id == "standaard:over") {
        toon_over(w, opties.versie);
    } else if (id == "standaard:stop") {
        schil->vraag_stop();
    } else if (id == "standaard:herstel") {
        bewerk(WEBKIT_EDITING_COMMAND_UNDO);
    } else if (id == "standaard:opnieuw") {
        bewerk(WEBKIT_EDITING_COMMAND_REDO);
    } else if (id == "standaard:knip") {
        bewerk(WEBKIT_EDITING_COMMAND_CUT);
    } else if (id == "standaard:kopieer") {
        bewerk(WEBKIT_EDITING_COMMAND_COPY);
    } else if (id == "standaard:plak") {
        bewerk(WEBKIT_EDITING_COMMAND_PASTE);
    } else if (id == "standaard:alles") {
        bewerk(WEBKIT_EDITING_COMMAND_SELECT_ALL);
    } else if (id == "standaard:schermvullend") {
        // The full-screen state is read from the GDK window, which exists only once the window is
        // realized. Before that the entry asks for full screen.
        GdkWindow* g = venster ? gtk_widget_get_window(GTK_WIDGET(venster)) : nullptr;
        if (g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(venster);
        else if (venster) gtk_window_fullscreen(venster);
    } else if (id == "standaard:minimaliseer") {
        if (venster) gtk_window_iconify(venster);
    } else if (id == "standaard:vergroot") {
        if (venster && gtk_window_is_maximized(venster)) gtk_window_unmaximize(venster);
        else if (venster) gtk_window_maximize(venster);
    } else if (id == "standaard:sluit") {
        // This is a close request, as from the title bar's button, so a delete-event handler still
        // gets its say.
        if (venster) gtk_window_close(venster);
    } else if (auto& bij_keuze = appmenu.hier().bij_keuze; !id.starts_with("standaard:") && bij_keuze) {
        // A "standaard:" id that matches no branch above is dropped and does not reach the
        // application's handler.
        bij_keuze(id);
    }
}

namespace {

// The action is created with a string parameter type, so the value is the entry's id; data is the
// Binnen passed when the signal was connected.
void bij_menukeuze(GSimpleAction*, GVariant* keuze, gpointer data) {
    static_cast<GtkSchil::Binnen*>(data)->kies(g_variant_get_string(keuze, nullptr));
}

}  // namespace

// Installs the menu once: when a bar exists already, a later call changes neither the entries nor
// the handler. Without an application object nothing happens either. The work may run after the
// caller has returned, so the lambda owns the groups and the handler.
void GtkSchil::zet_appmenu(std::vector<MenuGroep> groepen, std::function<void(std::string_view)> bij_keuze) {
    op_hoofddraad_later([this, groepen = std::move(groepen), bij_keuze = std::move(bij_keuze)]() mutable {
        auto& appmenu = b_->appmenu.hier();
        if (!b_->app || appmenu.balk) return;
        appmenu.bij_keuze = std::move(bij_keuze);
        GSimpleAction* kies = g_simple_action_new("kies", G_VARIANT_TYPE_STRING);
        g_signal_connect(kies, "activate", G_CALLBACK(bij_menukeuze), b_.get());
        g_action_map_add_action(G_ACTION_MAP(b_->app), G_ACTION(kies));
        // The application's action map holds its own reference, so ours can go. The same holds for
        // each menu, section and item below once it has been appended.
        g_object_unref(kies);

        appmenu.balk = g_menu_new();
        for (const auto& groep : groepen) {
            GMenu* menu = g_menu_new();
            // Entries gather in deel, the section being filled. A separator closes it and starts a
            // new one; the last is appended after the loop. Entries A, B, separator, C give the
            // sections [A, B] and [C], between which GTK draws the line.
            GMenu* deel = g_menu_new();
            for (const auto& r : groep.regels) {
                if (r.id.empty()) {  // a separator closes a section
                    g_menu_append_section(menu, nullptr, G_MENU_MODEL(deel));
                    g_object_unref(deel);
                    deel = g_menu_new();
                    continue;
                }
                // Quitting is the application's own quit action, which asks the quit guard.
                bool stop = r.id == "standaard:stop";
                // One action serves all other entries, with the id as its target: "standaard:over"
                // gives "app.kies('standaard:over')". Accelerators are registered under this full
                // name, so each entry can have its own key.
                gchar* actie = stop ? g_strdup("app.quit")
                                    : g_action_print_detailed_name("app.kies", g_variant_new_string(r.id.c_str()));
                GMenuItem* item = g_menu_item_new(r.tekst.c_str(), actie);
                if (!r.toets.empty()) {
                    std::string toets = gtk_toets(r.toets);
                    const gchar* toetsen[] = {toets.c_str(), nullptr};
                    gtk_application_set_accels_for_action(b_->app, actie, toetsen);
                }
                g_menu_append_item(deel, item);
                g_object_unref(item);
                g_free(actie);
            }
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(deel));
            g_object_unref(deel);
            g_menu_append_submenu(appmenu.balk, groep.titel.c_str(), G_MENU_MODEL(menu));
            g_object_unref(menu);
        }
        gtk_application_set_menubar(b_->app, G_MENU_MODEL(appmenu.balk));
    });
}

// Reads the menu back from GTK instead of from the groups that were passed in, so the result shows
// what was really installed. Empty when no menu is set or the loop has ended.
std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> GtkSchil::appmenu() {
    using Uit = std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>>;
    return b_->wacht<Uit>(
        [this] {
            Uit uit;
            GMenuModel* balk = b_->app ? gtk_application_get_menubar(b_->app) : nullptr;
            if (!balk) return uit;
            // A missing attribute, or one that is no string, gives an empty text.
            auto tekst = [](GMenuModel* m, int i, const char* attr) {
                gchar* t = nullptr;
                if (!g_menu_model_get_item_attribute(m, i, attr, "s", &t)) return std::string();
                std::string s = t;
                g_free(t);
                return s;
            };
            for (int i = 0; i < g_menu_model_get_n_items(balk); ++i) {
                auto& [titel, regels] = uit.emplace_back(tekst(balk, i, G_MENU_ATTRIBUTE_LABEL), std::vector<std::array<std::string, 3>>{});
                GMenuModel* menu = g_menu_model_get_item_link(balk, i, G_MENU_LINK_SUBMENU);
                for (int d = 0; menu && d < g_menu_model_get_n_items(menu); ++d) {
                    GMenuModel* deel = g_menu_model_get_item_link(menu, d, G_MENU_LINK_SECTION);
                    // A section border comes back as an entry of three empty texts, matching the
                    // separator it was made from. [A, B] and [C] give four entries.
                    if (d > 0) regels.push_back({"", "", ""});
                    for (int j = 0; deel && j < g_menu_model_get_n_items(deel); ++j) {
                        std::string actie = tekst(deel, j, G_MENU_ATTRIBUTE_ACTION);
                        GVariant* keuze = g_menu_model_get_item_attribute_value(deel, j, G_MENU_ATTRIBUTE_TARGET, nullptr);
                        // The name has to be put together from action and target exactly as
                        // zet_appmenu() did, or GTK would not find the accelerator. Only the first
                        // accelerator is reported.
                        gchar* vol = g_action_print_detailed_name(actie.c_str(), keuze);
                        gchar** toetsen = gtk_application_get_accels_for_action(b_->app, vol);
                        regels.push_back({tekst(deel, j, G_MENU_ATTRIBUTE_LABEL), vol, toetsen && toetsen[0] ? toetsen[0] : ""});
                        g_strfreev(toetsen);
                        g_free(vol);
                        if (keuze) g_variant_unref(keuze);
                    }
                    if (deel) g_object_unref(deel);
                }
                if (menu) g_object_unref(menu);
            }
            return uit;
        },
        Uit{});
}

void GtkSchil::kies_menu(std::string_view id) {
    // The id is copied because the choice may run after the caller's text is gone.
    op_hoofddraad_later([this, i = std::string(id)] { b_->kies(i); });
}

}  // namespace zindra::schil
