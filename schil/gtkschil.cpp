#include "schil/gtkschil.hpp"

#include "app/basis/hoofddraad.hpp"

#include "app/bureaublad/brug.hpp"
#include "app/basis/log.hpp"
#include "app/bureaublad/voorgrond.hpp"
#include "schil/aanmelding.hpp"
#include "schil/sessiebeheer.hpp"
#include "schil/vlam_icoon.hpp"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <malloc.h>
#include <unistd.h>

namespace zindra::schil {

using app::basis::eis_hoofddraad;
using app::basis::op_hoofddraad_later;
using app::basis::vraag_hoofddraad;

namespace {

constexpr std::string_view doel = "zindra_lib::schil";

// Outside text (an address a page tried to open) made safe and short for the log.
std::string voor_log(std::string_view s) { return app::basis::ontsnap_stuurtekens(kern::knip_utf8(s, 200)); }

// Milliseconds since this process started, by the kernel's record of its start
// (for the start-up measurement in the debug log); -1 when unknown.
std::int64_t ms_sinds_processtart() {
    std::ifstream in("/proc/self/stat");
    std::string regel;
    std::getline(in, regel);
    auto haak = regel.rfind(')');
    if (haak == std::string::npos) return -1;
    std::istringstream velden(regel.substr(haak + 1));
    std::string veld;
    for (int i = 0; i < 20 && velden >> veld; ++i) {}  // fields 3 to 22: the last is the start time
    long tikken = ::sysconf(_SC_CLK_TCK);
    timespec nu{};
    if (!velden || tikken <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &nu) != 0) return -1;
    auto start_ms = static_cast<std::int64_t>(std::stoull(veld) * 1000 / static_cast<unsigned long long>(tikken));
    return static_cast<std::int64_t>(nu.tv_sec) * 1000 + nu.tv_nsec / 1'000'000 - start_ms;
}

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

// Whether the X input focus lies in this toplevel. GTK's own notion of an
// active window follows focus moves that key grabs announce: while the global
// shortcut's key is held the window counts as inactive, although the user
// still has it in front. The input focus itself does not move with a grab.
// None when the display is no X display or the focus is no window of ours to judge.
std::optional<bool> heeft_x_focus(GtkWidget* venster) {
    GdkWindow* g = gtk_widget_get_window(venster);
    GdkDisplay* d = gtk_widget_get_display(venster);
    if (!g || !GDK_IS_X11_DISPLAY(d) || !gtk_widget_get_visible(venster)) return std::nullopt;
    if (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(d);
    ::Window focus = None;
    int terugval = 0;
    XGetInputFocus(x, &focus, &terugval);
    if (focus == None || focus == PointerRoot) return std::nullopt;
    ::Window eigen = GDK_WINDOW_XID(g);
    gdk_x11_display_error_trap_push(d);
    // The focus may lie on a child of the toplevel: walk up to the root.
    for (int i = 0; i < 32 && focus != None; ++i) {
        if (focus == eigen) {
            gdk_x11_display_error_trap_pop_ignored(d);
            return true;
        }
        ::Window wortel = None, ouder = None, *kinderen = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(x, focus, &wortel, &ouder, &kinderen, &n)) break;
        if (kinderen) XFree(kinderen);
        if (ouder == wortel) break;
        focus = ouder;
    }
    gdk_x11_display_error_trap_pop_ignored(d);
    return false;
}

}  // namespace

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
        if (!app::bureaublad::activeren_toegestaan()) gtk_window_set_focus_on_map(w, FALSE);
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
    RunGebeurtenis verzoek{RunSoort::stopverzoek, c, false};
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

namespace {

WebKitWebView* view_van(GtkSchil::Binnen& b, GtkWindow* w) {
    for (auto& [label, v] : b.vensters)
        if (GTK_WINDOW(v->venster) == w) return v->view;
    return nullptr;
}

// "CmdOrCtrl+Shift+Z" as GTK writes an accelerator: "<Primary><Shift>z".
std::string gtk_toets(std::string_view toets) {
    std::string uit;
    for (auto [woord, gtk] : {std::pair<std::string_view, std::string_view>{"CmdOrCtrl+", "<Primary>"},
                              {"Shift+", "<Shift>"}, {"Alt+", "<Alt>"}}) {
        if (!toets.starts_with(woord)) continue;
        uit += gtk;
        toets.remove_prefix(woord.size());
    }
    if (toets == ",") return uit + "comma";
    if (toets.size() == 1) return uit + static_cast<char>(g_ascii_tolower(toets[0]));
    return uit + std::string(toets);
}

// The flame, for the about dialog and as every window's icon.
GdkPixbuf* vlam_beeld() {
    static GdkPixbuf* beeld = [] {
        auto png = vlam_icoon();
        GdkPixbufLoader* lader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        GdkPixbuf* b = nullptr;
        if (lader && gdk_pixbuf_loader_write(lader, png.data(), png.size(), nullptr) &&
            gdk_pixbuf_loader_close(lader, nullptr))
            b = gdk_pixbuf_loader_get_pixbuf(lader);
        if (b) g_object_ref(b);
        if (lader) g_object_unref(lader);
        return b;
    }();
    return beeld;
}

// The about dialog in the interface's language, whatever the locale: GTK's
// own button would follow the locale.
void toon_over(GtkWindow* ouder, const std::string& versie) {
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
    if (GtkWidget* knop = gtk_dialog_get_widget_for_response(GTK_DIALOG(over), GTK_RESPONSE_DELETE_EVENT);
        knop && GTK_IS_BUTTON(knop))
        gtk_button_set_label(GTK_BUTTON(knop), "Sluiten");
    g_signal_connect(over, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(over);
}

}  // namespace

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
        GdkWindow* g = venster ? gtk_widget_get_window(GTK_WIDGET(venster)) : nullptr;
        if (g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(venster);
        else if (venster) gtk_window_fullscreen(venster);
    } else if (id == "standaard:minimaliseer") {
        if (venster) gtk_window_iconify(venster);
    } else if (id == "standaard:vergroot") {
        if (venster && gtk_window_is_maximized(venster)) gtk_window_unmaximize(venster);
        else if (venster) gtk_window_maximize(venster);
    } else if (id == "standaard:sluit") {
        if (venster) gtk_window_close(venster);
    } else if (auto& bij_keuze = appmenu.hier().bij_keuze; !id.starts_with("standaard:") && bij_keuze) {
        bij_keuze(id);
    }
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
            case Aanmelding::Uitkomst::eerste: break;
            case Aanmelding::Uitkomst::tweede:
                // A second start: the first instance gets our arguments.
                return aanmelding->geef_door(argc, argv);
            case Aanmelding::Uitkomst::geen_scherm:
            case Aanmelding::Uitkomst::mislukt: return 1;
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
    RunGebeurtenis einde{RunSoort::einde, b_->code, false, b_->gevraagd};
    if (b_->afh.run) b_->afh.run(einde);
    return b_->code;
}

std::expected<void, std::string> GtkSchil::bouw_venster(const VensterInstellingen& v) {
    using R = std::expected<void, std::string>;
    return b_->wacht<R>([this, v] { return b_->bouw(v); }, std::unexpected(std::string("de schil is gestopt")));
}

bool GtkSchil::bestaat(std::string_view label) {
    return b_->wacht<bool>([this, l = std::string(label)] { return b_->zoek(l) != nullptr; }, false);
}

bool GtkSchil::is_zichtbaar(std::string_view label) {
    return b_->wacht<bool>(
        [this, l = std::string(label)] {
            auto* v = b_->zoek(l);
            return v && gtk_widget_get_visible(v->venster);
        },
        false);
}

void GtkSchil::toon(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        GtkWindow* w = GTK_WINDOW(v.venster);
        bool focus = gtk_window_get_focus_on_map(w);
        if (!app::bureaublad::activeren_toegestaan()) gtk_window_set_focus_on_map(w, FALSE);
        gtk_widget_show(v.venster);
        gtk_window_set_focus_on_map(w, focus);
    });
}

void GtkSchil::verberg(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_widget_hide(v.venster); });
}

void GtkSchil::focus(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        if (app::bureaublad::activeren_toegestaan() && gtk_window_get_accept_focus(GTK_WINDOW(v.venster)))
            gtk_window_present(GTK_WINDOW(v.venster));
    });
}

void GtkSchil::minimaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_iconify(GTK_WINDOW(v.venster)); });
}

void GtkSchil::ontminimaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_deiconify(GTK_WINDOW(v.venster)); });
}

void GtkSchil::maximaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_maximize(GTK_WINDOW(v.venster)); });
}

void GtkSchil::herstel_maat(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_unmaximize(GTK_WINDOW(v.venster)); });
}

std::optional<bool> GtkSchil::is_gemaximaliseerd(std::string_view label) {
    return b_->wacht<std::optional<bool>>(
        [this, l = std::string(label)]() -> std::optional<bool> {
            auto* v = b_->zoek(l);
            if (!v) return std::nullopt;
            return gtk_window_is_maximized(GTK_WINDOW(v->venster)) != FALSE;
        },
        std::nullopt);
}

std::optional<bool> GtkSchil::heeft_focus(std::string_view label) {
    return b_->wacht<std::optional<bool>>(
        [this, l = std::string(label)]() -> std::optional<bool> {
            auto* v = b_->zoek(l);
            if (!v) return std::nullopt;
            if (auto x = heeft_x_focus(v->venster)) return *x;
            return gtk_window_is_active(GTK_WINDOW(v->venster)) != FALSE;
        },
        std::nullopt);
}

void GtkSchil::centreer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        GdkDisplay* d = gtk_widget_get_display(v.venster);
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
        if (!m) return;
        GdkRectangle g;
        gdk_monitor_get_workarea(m, &g);
        int b = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(v.venster), &b, &h);
        gtk_window_move(GTK_WINDOW(v.venster), g.x + (g.width - b) / 2, g.y + (g.height - h) / 2);
    });
}

void GtkSchil::sluit(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_close(GTK_WINDOW(v.venster)); });
}

void GtkSchil::zet_vooraan(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        if (GdkWindow* g = gtk_widget_get_window(v.venster)) gdk_window_raise(g);
    });
}

void GtkSchil::zet_positie(std::string_view label, std::int32_t x, std::int32_t y) {
    b_->met_venster(label, [x, y](Venster& v) {
        int schaal = std::max(1, gtk_widget_get_scale_factor(v.venster));
        gtk_window_move(GTK_WINDOW(v.venster), x / schaal, y / schaal);
    });
}

std::optional<Monitor> GtkSchil::primaire_monitor() {
    return b_->wacht<std::optional<Monitor>>(
        []() -> std::optional<Monitor> {
            GdkDisplay* d = gdk_display_get_default();
            if (!d) return std::nullopt;
            // X11 without a monitor marked primary: the first one is the main screen.
            GdkMonitor* m = gdk_display_get_primary_monitor(d);
            if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
            if (!m) return std::nullopt;
            GdkRectangle g;
            gdk_monitor_get_geometry(m, &g);
            int s = gdk_monitor_get_scale_factor(m);
            return Monitor{g.x * s, g.y * s, g.width * s, g.height * s, static_cast<double>(s)};
        },
        std::nullopt);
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

void GtkSchil::zet_dockbeleid(bool) {
    // A hidden GTK window has no taskbar entry, and the shown main window has
    // one: the policy follows the window by itself here.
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

namespace {

void bij_menukeuze(GSimpleAction*, GVariant* keuze, gpointer data) {
    static_cast<GtkSchil::Binnen*>(data)->kies(g_variant_get_string(keuze, nullptr));
}

}  // namespace

void GtkSchil::zet_appmenu(std::vector<MenuGroep> groepen, std::function<void(std::string_view)> bij_keuze) {
    op_hoofddraad_later([this, groepen = std::move(groepen), bij_keuze = std::move(bij_keuze)]() mutable {
        auto& appmenu = b_->appmenu.hier();
        if (!b_->app || appmenu.balk) return;
        appmenu.bij_keuze = std::move(bij_keuze);
        GSimpleAction* kies = g_simple_action_new("kies", G_VARIANT_TYPE_STRING);
        g_signal_connect(kies, "activate", G_CALLBACK(bij_menukeuze), b_.get());
        g_action_map_add_action(G_ACTION_MAP(b_->app), G_ACTION(kies));
        g_object_unref(kies);

        appmenu.balk = g_menu_new();
        for (const auto& groep : groepen) {
            GMenu* menu = g_menu_new();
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

std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>> GtkSchil::appmenu() {
    using Uit = std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>>;
    return b_->wacht<Uit>(
        [this] {
            Uit uit;
            GMenuModel* balk = b_->app ? gtk_application_get_menubar(b_->app) : nullptr;
            if (!balk) return uit;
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
                    if (d > 0) regels.push_back({"", "", ""});
                    for (int j = 0; deel && j < g_menu_model_get_n_items(deel); ++j) {
                        std::string actie = tekst(deel, j, G_MENU_ATTRIBUTE_ACTION);
                        GVariant* keuze = g_menu_model_get_item_attribute_value(deel, j, G_MENU_ATTRIBUTE_TARGET, nullptr);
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
    op_hoofddraad_later([this, i = std::string(id)] { b_->kies(i); });
}

std::optional<Monitor> GtkSchil::plek(std::string_view label) {
    return b_->wacht<std::optional<Monitor>>(
        [this, l = std::string(label)]() -> std::optional<Monitor> {
            auto* v = b_->zoek(l);
            GdkWindow* g = v ? gtk_widget_get_window(v->venster) : nullptr;
            if (!g || !gtk_widget_get_visible(v->venster)) return std::nullopt;
            int x = 0, y = 0;
            gdk_window_get_origin(g, &x, &y);
            return Monitor{x, y, gdk_window_get_width(g), gdk_window_get_height(g), 1.0};
        },
        std::nullopt);
}

void GtkSchil::laad_adres(std::string_view label, std::string_view uri) {
    b_->met_venster(label, [u = std::string(uri)](Venster& v) { webkit_web_view_load_uri(v.view, u.c_str()); });
}

}  // namespace zindra::schil
