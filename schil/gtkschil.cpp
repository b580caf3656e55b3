#include "schil/gtkschil.hpp"

#include "schil/gtkschil_binnen.hpp"

#include "app/integratie/brug.hpp"
#include "app/basis/log.hpp"
#include "app/integratie/voorgrond.hpp"
#include "platform/linux/wachter_identiteit.hpp"
#include "schil/aanmelding.hpp"
#include "schil/sessiebeheer.hpp"

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <unistd.h>

namespace zindra::schil {

namespace {

// Outside text (an address a page tried to open) made safe and short for the log.
std::string voor_log(std::string_view s) { return app::basis::ontsnap_stuurtekens(kern::knip_utf8(s, 200)); }

// True when OpenGL would be drawn by the CPU: Mesa told so, or no GPU render
// node exists (a display server without a GPU, such as Xvfb). WebKit's GL
// compositing then costs several times the CPU and memory of its own CPU
// drawing, so the views draw without it.
bool gl_in_software() {
    const char* e = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (e && *e && std::string_view(e) != "0" && std::string_view(e) != "false") return true;
    std::error_code fout;
    for (const auto& d : std::filesystem::directory_iterator("/dev/dri", fout))
        if (d.path().filename().string().starts_with("renderD")) return false;
    return true;
}

}  // namespace

// Milliseconds since this process started, by the kernel's record of its start
// (for the start-up measurement in the debug log); -1 when unknown.
std::int64_t ms_sinds_processtart() {
    auto leeftijd = platform::linuxos::leeftijd(::getpid());
    return leeftijd ? static_cast<std::int64_t>(*leeftijd * 1000) : -1;
}


// The views draw without GL here (see gl_in_software), yet at start GTK opens
// a second Mesa screen over GLX to choose its GL visuals, and WebKit probes
// for a DMA-BUF renderer: together about 1 MB of the shell process. Both are
// switched off by the libraries' own variables, a value the user set kept.
// WebKit itself needs an EGL display in the shell and the web process (it
// aborts without one), and Mesa's only driver links libLLVM: that stays.
void laat_ongebruikte_gl_weg() {
    if (!gl_in_software()) return;
    ::setenv("GDK_GL", "disable", 0);
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}


namespace {

// --- our scheme -------------------------------------------------------------

void bij_schema(WebKitURISchemeRequest* verzoek, gpointer data) {
    auto* b = static_cast<GtkSchil::Binnen*>(data);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(verzoek);
    if (!view || !b->views.contains(view)) {
        GError* fout = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "geweigerd");
        webkit_uri_scheme_request_finish_error(verzoek, fout);
        g_error_free(fout);
        return;
    }
    auto pad = ui_pad(webkit_uri_scheme_request_get_uri(verzoek));
    std::optional<UiBestand> bestand;
    if (pad && b->opties.bestanden) bestand = b->opties.bestanden(*pad);
    if (!bestand) {
        GError* fout = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "niet gevonden");
        webkit_uri_scheme_request_finish_error(verzoek, fout);
        g_error_free(fout);
        return;
    }
    GBytes* bytes = g_bytes_new(bestand->inhoud.data(), bestand->inhoud.size());
    GInputStream* stroom = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* antwoord =
        webkit_uri_scheme_response_new(stroom, static_cast<gint64>(bestand->inhoud.size()));
    webkit_uri_scheme_response_set_status(antwoord, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(antwoord, bestand->mime.c_str());
    SoupMessageHeaders* koppen = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!b->opties.csp.empty()) soup_message_headers_append(koppen, "Content-Security-Policy", b->opties.csp.c_str());
    soup_message_headers_append(koppen, "X-Content-Type-Options", "nosniff");
    // The header map replaces the response's own type: name it here too.
    soup_message_headers_append(koppen, "Content-Type", bestand->mime.c_str());
    webkit_uri_scheme_response_set_http_headers(antwoord, koppen);
    webkit_uri_scheme_request_finish_with_response(verzoek, antwoord);
    g_object_unref(antwoord);
    g_object_unref(stroom);
    g_bytes_unref(bytes);
}

// --- the bridge -------------------------------------------------------------

gboolean bij_bericht(WebKitUserContentManager*, JSCValue* waarde, WebKitScriptMessageReply* reply, gpointer data) {
    auto* v = static_cast<Venster*>(data);
    auto* b = v->b;
    const char* uri = webkit_web_view_get_uri(v->view);
    if (!uri || !is_eigen_adres(uri)) {
        webkit_script_message_reply_return_error_message(reply, "geweigerd");
        return TRUE;
    }
    std::string tekst;
    if (jsc_value_is_string(waarde)) {
        char* s = jsc_value_to_string(waarde);
        tekst = s ? s : "";
        g_free(s);
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* ctx = jsc_value_get_context(waarde);
    g_object_ref(ctx);
    bool is_beeld = false;
    if (!b->eerste_beeld_gemeld.hier() && v->label == "hoofd") {
        auto bericht = lees_brugbericht(tekst);
        auto* o = std::get_if<OpdrachtBericht>(&bericht);
        is_beeld = o && o->naam == "beeld";
    }
    auto antwoord = [b, reply, ctx, is_beeld](std::string a) {
        op_hoofddraad_later([b, reply, ctx, is_beeld, a = std::move(a)] {
            JSCValue* w = jsc_value_new_string(ctx, a.c_str());
            webkit_script_message_reply_return_value(reply, w);
            g_object_unref(w);
            webkit_script_message_reply_unref(reply);
            g_object_unref(ctx);
            if (is_beeld && a.starts_with("{\"ok\"")) b->meld_eerste_beeld("hoofd");
        });
    };
    auto sleep = [v] {
        if (v->knop == 0) return;
        gtk_window_begin_move_drag(GTK_WINDOW(v->venster), static_cast<gint>(v->knop), static_cast<gint>(v->x),
                                   static_cast<gint>(v->y), v->tijd);
    };
    verwerk_brugbericht(*b->schil, b->afh, v->label, tekst, std::move(antwoord), sleep);
    return TRUE;
}

gboolean bij_knop(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* v = static_cast<Venster*>(data);
    v->knop = e->button;
    v->x = e->x_root;
    v->y = e->y_root;
    v->tijd = e->time;
    return FALSE;
}

gboolean bij_beleid(WebKitWebView*, WebKitPolicyDecision* besluit, WebKitPolicyDecisionType soort, gpointer data) {
    auto* v = static_cast<Venster*>(data);
    if (soort == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(besluit);
        app::basis::log_waarschuwing(doel, "{}: nieuw venster geweigerd", v->label);
        return TRUE;
    }
    if (soort != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* actie = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(besluit));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(actie));
    if (uri && is_eigen_adres(uri)) {
        webkit_policy_decision_use(besluit);
    } else {
        webkit_policy_decision_ignore(besluit);
        app::basis::log_waarschuwing(doel, "{}: navigatie geweigerd naar {}", v->label, voor_log(uri ? uri : ""));
    }
    return TRUE;
}

GtkWidget* bij_maak(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean bij_contextmenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // no reload or inspector in the program's windows
}

gboolean bij_sluitverzoek(GtkWidget*, GdkEvent*, gpointer data) {
    auto* v = static_cast<Venster*>(data);
    if (v->b->afh.sluitverzoek && v->b->afh.sluitverzoek(v->label)) return TRUE;
    return FALSE;
}

void bij_weg(GtkWidget*, gpointer data) {
    auto* v = static_cast<Venster*>(data);
    auto* b = v->b;
    b->views.erase(v->view);
    auto label = v->label;
    b->vensters.erase(label);  // deletes v
}

void na_zenden(GObject* bron, GAsyncResult* res, gpointer data) {
    GError* fout = nullptr;
    JSCValue* w = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(bron), res, &fout);
    if (w) g_object_unref(w);
    if (fout) g_error_free(fout);  // a page that is not ready yet asks for its state itself
    // `data` is set only for the first view models sent to the main window.
    if (data && w) static_cast<GtkSchil::Binnen*>(data)->meld_eerste_beeld("hoofd");
}

}  // namespace

std::expected<void, std::string> GtkSchil::Binnen::bouw(const VensterInstellingen& inst) {
    eis_hoofddraad();
    if (zoek(inst.label)) return std::unexpected("a window with the label `" + inst.label + "` already exists");
    if (!app) return std::unexpected(std::string("de schil draait niet"));
    auto v = std::make_unique<Venster>();
    v->label = inst.label;
    v->b = this;

    // See-through needs a compositor; without one (a bare window manager) an
    // ARGB window shows black where it is clear: such a window is drawn opaque.
    bool doorzichtig = inst.doorzichtig && gdk_screen_is_composited(gdk_screen_get_default());
    v->manager = webkit_user_content_manager_new();
    std::string script = voorbereid_script(inst.label, inst.doorzichtig && !doorzichtig);
    WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(v->manager, us);
    webkit_user_script_unref(us);
    webkit_user_content_manager_register_script_message_handler_with_reply(v->manager, "zindra", nullptr);
    g_signal_connect(v->manager, "script-message-with-reply-received::zindra", G_CALLBACK(bij_bericht), v.get());

    WebKitSettings* instellingen = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(instellingen, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(instellingen, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(instellingen, FALSE);
    webkit_settings_set_enable_developer_extras(instellingen, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(instellingen, opties.console_naar_stdout);
    if (software_gl) webkit_settings_set_hardware_acceleration_policy(instellingen, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Every window shows our own interface: a later window joins the web process
    // of the first instead of starting a second one.
    WebKitWebView* verwant = vensters.empty() ? nullptr : vensters.begin()->second->view;
    if (auto* h = zoek("hoofd")) verwant = h->view;
    // A related view brings its web context along; naming both is refused.
    v->view = verwant ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", verwant, "user-content-manager",
                                                     v->manager, "settings", instellingen, nullptr))
                      : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                     v->manager, "settings", instellingen, nullptr));
    g_object_unref(instellingen);
    g_object_unref(v->manager);  // the view holds it
    g_signal_connect(v->view, "decide-policy", G_CALLBACK(bij_beleid), v.get());
    g_signal_connect(v->view, "create", G_CALLBACK(bij_maak), v.get());
    g_signal_connect(v->view, "context-menu", G_CALLBACK(bij_contextmenu), v.get());
    g_signal_connect(v->view, "button-press-event", G_CALLBACK(bij_knop), v.get());

    if (inst.menubalk) {
        v->venster = gtk_application_window_new(app);
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(v->venster), TRUE);
    } else {
        v->venster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    }
    GtkWindow* w = GTK_WINDOW(v->venster);
    gtk_window_set_title(w, inst.titel.c_str());
    gtk_window_set_default_size(w, inst.breedte, inst.hoogte);
    if (inst.minimum) {
        GdkGeometry g{};
        g.min_width = inst.minimum->first;
        g.min_height = inst.minimum->second;
        gtk_window_set_geometry_hints(w, nullptr, &g, GDK_HINT_MIN_SIZE);
    }
    if (inst.gecentreerd) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(w, inst.decoraties);
    gtk_window_set_resizable(w, inst.aanpasbaar);
    // A window that cannot be resized takes its content's natural size and
    // ignores the default size: the page gets the size asked for.
    if (!inst.aanpasbaar) gtk_widget_set_size_request(GTK_WIDGET(v->view), inst.breedte, inst.hoogte);
    gtk_window_set_keep_above(w, inst.altijd_bovenop);
    gtk_window_set_accept_focus(w, inst.kan_focus);
    gtk_window_set_focus_on_map(w, inst.focus_bij_tonen);
    if (!inst.aanpasbaar) gtk_window_set_skip_taskbar_hint(w, TRUE);
    if (!inst.kan_focus) {
        gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
        gtk_widget_set_can_focus(GTK_WIDGET(v->view), FALSE);
    }
    if (inst.alle_werkbladen) gtk_window_stick(w);
    if (inst.donker) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    if (doorzichtig) {
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(v->venster)))
            gtk_widget_set_visual(v->venster, rgba);
        gtk_widget_set_app_paintable(v->venster, TRUE);
        GdkRGBA leeg{0, 0, 0, 0};
        webkit_web_view_set_background_color(v->view, &leeg);
    } else if (inst.achtergrond || inst.doorzichtig) {
        // An opaque stand-in for a see-through window takes the interface's base
        // colour, so it never shows black or white while its page loads.
        Kleur a = inst.achtergrond.value_or(Kleur{9, 7, 14, 255});
        GdkRGBA k{a.r / 255.0, a.g / 255.0, a.b / 255.0, inst.achtergrond ? a.a / 255.0 : 1.0};
        webkit_web_view_set_background_color(v->view, &k);
    }
    gtk_container_add(GTK_CONTAINER(v->venster), GTK_WIDGET(v->view));
    g_signal_connect(v->venster, "delete-event", G_CALLBACK(bij_sluitverzoek), v.get());
    g_signal_connect(v->venster, "destroy", G_CALLBACK(bij_weg), v.get());
    gtk_application_add_window(app, w);

    views.insert(v->view);
    webkit_web_view_load_uri(v->view, std::string(ui_ingang).c_str());
    gtk_widget_show(GTK_WIDGET(v->view));
    Venster* ruw = v.get();
    vensters.emplace(inst.label, std::move(v));
    if (inst.zichtbaar) {
        if (!app::integratie::activeren_toegestaan()) gtk_window_set_focus_on_map(w, FALSE);
        gtk_widget_show(ruw->venster);
        gtk_window_set_focus_on_map(w, inst.focus_bij_tonen);
    }
    return {};
}

void GtkSchil::Binnen::zend_naar(Venster& v, const std::string& naam, const std::string& payload) {
    const char* uri = webkit_web_view_get_uri(v.view);
    if (!uri || !is_eigen_adres(uri)) return;
    bool meet = !eerste_beeld_gemeld.hier() && naam == "beeld" && v.label == "hoofd";
    GVariantBuilder bouwer;
    g_variant_builder_init(&bouwer, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&bouwer, "{sv}", "naam", g_variant_new_string(naam.c_str()));
    g_variant_builder_add(&bouwer, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(v.view, ontvang_script.data(),
                                                   static_cast<gssize>(ontvang_script.size()),
                                                   g_variant_builder_end(&bouwer), nullptr, nullptr, nullptr,
                                                   na_zenden, meet ? this : nullptr);
}

void GtkSchil::Binnen::stop(int c) {
    RunGebeurtenis verzoek{RunSoort::Stopverzoek, c, false};
    if (afh.run) afh.run(verzoek);
    if (verzoek.voorkomen) return;
    code = c;
    gestopt = true;
    gevraagd = true;
    if (app) g_application_quit(G_APPLICATION(app));
}

GtkWindow* GtkSchil::Binnen::actief_venster() {
    for (auto& [label, v] : vensters)
        if (gtk_window_is_active(GTK_WINDOW(v->venster))) return GTK_WINDOW(v->venster);
    auto* h = zoek("hoofd");
    return h ? GTK_WINDOW(h->venster) : nullptr;
}

GtkSchil::GtkSchil(SchilOpties opties, Afhandelaars afhandelaars) : b_(std::make_unique<Binnen>()) {
    b_->schil = this;
    b_->opties = std::move(opties);
    b_->afh = std::move(afhandelaars);
}

GtkSchil::~GtkSchil() {
    b_->eindig();
    if (auto* balk = b_->appmenu.hier().balk) g_object_unref(balk);
    // Windows go first: their handlers point into this shell. The about
    // dialog goes with them, whether or not it had a parent.
    while (!b_->vensters.empty()) gtk_widget_destroy(b_->vensters.begin()->second->venster);
    GList* open = gtk_window_list_toplevels();
    for (GList* l = open; l; l = l->next)
        if (GTK_IS_ABOUT_DIALOG(l->data)) gtk_widget_destroy(GTK_WIDGET(l->data));
    g_list_free(open);
    // The loop has ended, and with it GTK's flushing of the display: without
    // this the X server would keep showing the windows until a next shell in
    // this process runs its loop, and a window manager started meanwhile
    // would take them on as the windows it is to manage.
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_sync(d);
    if (b_->context) g_object_unref(b_->context);
    if (b_->app) g_object_unref(b_->app);
}

namespace {

void bij_stopactie(GSimpleAction*, GVariant*, gpointer data) {
    static_cast<GtkSchil::Binnen*>(data)->schil->vraag_stop();
}

int bij_opdrachtregel(GApplication* app, GApplicationCommandLine* regel, gpointer data) {
    auto* b = static_cast<GtkSchil::Binnen*>(data);
    if (g_application_command_line_get_is_remote(regel)) {
        gint argc = 0;
        gchar** argv = g_application_command_line_get_arguments(regel, &argc);
        std::vector<std::string> args(argv, argv + argc);
        g_strfreev(argv);
        const gchar* map = g_application_command_line_get_cwd(regel);
        if (b->afh.tweede_start) b->afh.tweede_start(std::move(args), map ? map : "");
        return 0;
    }
    if (b->opgezet) return 0;
    b->opgezet = true;
    // The windows carry the desktop entry's name as their class (its
    // StartupWMClass) and the flame as their icon, so a task bar groups them
    // under the program and shows its picture.
    gdk_set_program_class(b->opties.app_id.c_str());
    if (GdkPixbuf* vlam = vlam_beeld()) gtk_window_set_default_icon(vlam);
    // The user's quit (Control+Q in any of our windows, or the desktop asking
    // for the action) is put to the application first.
    GSimpleAction* stopactie = g_simple_action_new("quit", nullptr);
    g_signal_connect(stopactie, "activate", G_CALLBACK(bij_stopactie), b);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(stopactie));
    g_object_unref(stopactie);
    const gchar* stoptoetsen[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(GTK_APPLICATION(app), "app.quit", stoptoetsen);
    // The program lives in the background without windows: only an orderly
    // exit ends it.
    g_application_hold(app);
    b->vastgehouden = true;
    if (b->opzet) {
        if (auto r = b->opzet(*b->schil); !r) {
            app::basis::log_fout("zindra_lib", "Zindra kon niet starten: {}", r.error());
            b->code = 1;
            b->gestopt = true;
            b->gevraagd = true;  // a failed start is the program's own end, not a quit past its guard
            g_application_quit(app);
        }
    }
    return 0;
}

void bij_sessie_einde(gpointer data) {
    auto* b = static_cast<GtkSchil::Binnen*>(data);
    if (b->afh.sessie_eindigt) b->afh.sessie_eindigt();
}

// The application tells a session's end from a plain kill; Control+C (SIGINT)
// is a kill from outside like any other.
void beeindig(GtkSchil::Binnen* b, int signaal) {
    // Plasma and Xfce tell their clients nothing over the bus: their manager
    // is asked now whether it is logging out.
    Sessiebeheer* beheer = b->aanmelding ? b->aanmelding->sessiebeheer() : nullptr;
    if (signaal == SIGTERM && beheer && beheer->eindigt()) bij_sessie_einde(b);
    if (b->afh.beeindigd)
        b->afh.beeindigd(signaal);
    else
        b->schil->stop(0);
}

gboolean bij_beeindiging(gpointer data) {
    beeindig(static_cast<GtkSchil::Binnen*>(data), SIGTERM);
    return G_SOURCE_CONTINUE;
}

gboolean bij_onderbreking(gpointer data) {
    beeindig(static_cast<GtkSchil::Binnen*>(data), SIGINT);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int GtkSchil::draai(int argc, char** argv, Opzet opzet, std::unique_ptr<Aanmelding> aanmelding) {
    app::basis::hoofdlus_begint();
    b_->opzet = std::move(opzet);
    if (!aanmelding) {
        aanmelding = std::make_unique<Aanmelding>(b_->opties.app_id, b_->opties.enkel_exemplaar);
        switch (aanmelding->meld_aan()) {
            case Aanmelding::Uitkomst::Eerste: break;
            case Aanmelding::Uitkomst::Tweede:
                // A second start: the first instance gets our arguments.
                return aanmelding->geef_door(argc, argv);
            case Aanmelding::Uitkomst::GeenScherm:
            case Aanmelding::Uitkomst::Mislukt: return 1;
        }
    }
    b_->aanmelding = std::move(aanmelding);
    b_->app = GTK_APPLICATION(g_object_ref(b_->aanmelding->app()));
    g_signal_connect(b_->app, "command-line", G_CALLBACK(bij_opdrachtregel), b_.get());
    b_->aanmelding->bij_sessie_einde([b = b_.get()] { bij_sessie_einde(b); });

    b_->software_gl = gl_in_software();
    b_->context = webkit_web_context_new_ephemeral();
    WebKitSecurityManager* veilig = webkit_web_context_get_security_manager(b_->context);
    std::string schema(ui_schema);
    // Secure, so pages get a secure context; not "local": WebKit would then
    // refuse the page's own scripts and fetches from the same scheme.
    webkit_security_manager_register_uri_scheme_as_secure(veilig, schema.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(veilig, schema.c_str());
    webkit_web_context_register_uri_scheme(b_->context, schema.c_str(), bij_schema, b_.get(), nullptr);

    guint term = g_unix_signal_add(SIGTERM, bij_beeindiging, b_.get());
    guint intr = g_unix_signal_add(SIGINT, bij_onderbreking, b_.get());
    g_application_run(G_APPLICATION(b_->app), argc, argv);
    // An end that did not come through stop(): the session manager's word that
    // the session ends may still wait in the queue, behind GTK's own quit.
    if (!b_->gevraagd)
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    b_->eindig();
    g_source_remove(term);
    g_source_remove(intr);
    b_->aanmelding->sluit_bussen();
    RunGebeurtenis einde{RunSoort::Einde, b_->code, false, b_->gevraagd};
    if (b_->afh.run) b_->afh.run(einde);
    return b_->code;
}


void GtkSchil::zet_voortgang(std::string_view, std::optional<int> procent) {
    // One progress for the application, on its launcher entry: KDE Plasma's
    // task manager and the GNOME docks listen for this signal and match it to
    // the desktop entry the application id names.
    op_hoofddraad_later([this, procent] {
        GApplication* app = b_->app ? G_APPLICATION(b_->app) : nullptr;
        GDBusConnection* bus = app ? g_application_get_dbus_connection(app) : nullptr;
        const gchar* pad = app ? g_application_get_dbus_object_path(app) : nullptr;
        if (!bus || !pad) return;
        GVariantBuilder eigenschappen;
        g_variant_builder_init(&eigenschappen, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&eigenschappen, "{sv}", "progress",
                              g_variant_new_double(procent ? std::clamp(*procent, 0, 100) / 100.0 : 0.0));
        g_variant_builder_add(&eigenschappen, "{sv}", "progress-visible", g_variant_new_boolean(procent.has_value()));
        std::string adres = "application://" + b_->opties.app_id + ".desktop";
        std::string object = std::string(pad) + "/LauncherEntry";
        g_dbus_connection_emit_signal(bus, nullptr, object.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
                                      g_variant_new("(sa{sv})", adres.c_str(), &eigenschappen), nullptr);
    });
}

void GtkSchil::zend(std::string_view label, std::string_view naam, const kern::Json& payload) {
    b_->met_venster(label, [this, n = std::string(naam), p = kern::json_schrijf(payload)](Venster& v) {
        b_->zend_naar(v, n, p);
    });
}

void GtkSchil::zend_alle(std::string_view naam, const kern::Json& payload) {
    op_hoofddraad_later([this, n = std::string(naam), p = kern::json_schrijf(payload)] {
        for (auto& [label, v] : b_->vensters) b_->zend_naar(*v, n, p);
    });
}

void GtkSchil::vraag_stop() {
    op_hoofddraad_later([this] {
        if (b_->afh.mag_stoppen && !b_->afh.mag_stoppen()) return;
        b_->stop(0);
    });
}

void GtkSchil::stop(int code) {
    op_hoofddraad_later([this, code] { b_->stop(code); });
}

std::expected<std::string, std::string> GtkSchil::voer_js_uit(std::string_view label, std::string_view script) {
    using R = std::expected<std::string, std::string>;
    return b_->wacht_op_klaar<R>(
        [this, l = std::string(label), s = std::string(script)](std::function<void(R)> klaar) {
            auto* v = b_->zoek(l);
            if (!v) return klaar(std::unexpected(std::string("geen venster")));
            auto* taak = new std::function<void(R)>(std::move(klaar));
            webkit_web_view_evaluate_javascript(
                v->view, s.c_str(), static_cast<gssize>(s.size()), nullptr, nullptr, nullptr,
                [](GObject* bron, GAsyncResult* res, gpointer data) {
                    std::unique_ptr<std::function<void(R)>> k(static_cast<std::function<void(R)>*>(data));
                    GError* fout = nullptr;
                    JSCValue* w = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(bron), res, &fout);
                    if (!w) {
                        std::string t = fout ? fout->message : "fout";
                        if (fout) g_error_free(fout);
                        return (*k)(std::unexpected(t));
                    }
                    char* json = jsc_value_to_json(w, 0);
                    std::string t = json ? json : "undefined";
                    g_free(json);
                    g_object_unref(w);
                    (*k)(t);
                },
                taak);
        },
        std::unexpected(std::string("geen antwoord")));
}

std::expected<void, std::string> GtkSchil::momentopname(std::string_view label, const std::string& png_pad) {
    using R = std::expected<void, std::string>;
    struct Taak {
        std::function<void(R)> klaar;
        std::string pad;
    };
    return b_->wacht_op_klaar<R>(
        [this, l = std::string(label), png_pad](std::function<void(R)> klaar) {
            auto* v = b_->zoek(l);
            if (!v) return klaar(std::unexpected(std::string("geen venster")));
            webkit_web_view_get_snapshot(
                v->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                [](GObject* bron, GAsyncResult* res, gpointer data) {
                    std::unique_ptr<Taak> t(static_cast<Taak*>(data));
                    GError* fout = nullptr;
                    cairo_surface_t* beeld = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(bron), res, &fout);
                    if (!beeld) {
                        std::string tekst = fout ? fout->message : "fout";
                        if (fout) g_error_free(fout);
                        return t->klaar(std::unexpected(tekst));
                    }
                    auto st = cairo_surface_write_to_png(beeld, t->pad.c_str());
                    cairo_surface_destroy(beeld);
                    if (st != CAIRO_STATUS_SUCCESS) return t->klaar(std::unexpected(std::string("png schrijven mislukt")));
                    t->klaar({});
                },
                new Taak{std::move(klaar), png_pad});
        },
        std::unexpected(std::string("geen antwoord")));
}

std::optional<std::string> GtkSchil::adres(std::string_view label) {
    return b_->wacht<std::optional<std::string>>(
        [this, l = std::string(label)]() -> std::optional<std::string> {
            auto* v = b_->zoek(l);
            if (!v) return std::nullopt;
            const char* uri = webkit_web_view_get_uri(v->view);
            return std::string(uri ? uri : "");
        },
        std::nullopt);
}

}  // namespace zindra::schil
