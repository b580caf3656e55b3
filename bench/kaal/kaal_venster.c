// The floor of the whole-process figures: a bare WebKitGTK window showing one
// static page, drawn as the program's own windows are (no GL compositing where
// GL would run on the CPU). "--verborgen" builds the window and loads the page
// without showing it. "--pagina ADRES" shows that address instead of the static
// page (bench/kaal/animatie.html draws the floor of the animated figures);
// "--maat BxH" sets the window's size. KAAL_KENMERKEN="NAAM=0|1;..." switches
// WebKit's features (webkit_settings_get_all_features) on or off. Ends on
// SIGTERM or SIGINT.
#include <glib-unix.h>
#include <stdio.h>
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean stop(gpointer data) {
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// Each "NAAM=0|1" of the list (separated by ';') switches that feature; false
// for a name WebKit does not know.
static gboolean zet_kenmerken(WebKitSettings* instellingen, const char* lijst) {
    if (lijst == NULL || *lijst == '\0') return TRUE;
    gboolean goed = TRUE;
    WebKitFeatureList* alle = webkit_settings_get_all_features();
    gchar** delen = g_strsplit(lijst, ";", -1);
    for (gchar** d = delen; *d; ++d) {
        gchar** paar = g_strsplit(*d, "=", 2);
        gboolean gevonden = FALSE;
        for (gsize i = 0; paar[0] && paar[1] && i < webkit_feature_list_get_length(alle); ++i) {
            WebKitFeature* f = webkit_feature_list_get(alle, i);
            if (strcmp(webkit_feature_get_identifier(f), paar[0]) != 0) continue;
            webkit_settings_set_feature_enabled(instellingen, f, strcmp(paar[1], "1") == 0);
            gevonden = TRUE;
        }
        if (!gevonden) {
            fprintf(stderr, "onbekend kenmerk: %s\n", *d);
            goed = FALSE;
        }
        g_strfreev(paar);
    }
    g_strfreev(delen);
    webkit_feature_list_unref(alle);
    return goed;
}

int main(int argc, char** argv) {
    gboolean verborgen = FALSE;
    const char* pagina = NULL;
    int breed = 980, hoog = 700;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--verborgen") == 0)
            verborgen = TRUE;
        else if (strcmp(argv[i], "--pagina") == 0 && i + 1 < argc)
            pagina = argv[++i];
        else if (strcmp(argv[i], "--maat") == 0 && i + 1 < argc && sscanf(argv[i + 1], "%dx%d", &breed, &hoog) == 2)
            ++i;
        else {
            fprintf(stderr, "gebruik: kaal_venster [--verborgen] [--pagina ADRES] [--maat BxH]\n");
            return 2;
        }
    }
    gtk_init(&argc, &argv);
    WebKitSettings* instellingen = webkit_settings_new();
    if (g_getenv("KAAL_MET_GL") == NULL)
        webkit_settings_set_hardware_acceleration_policy(instellingen, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (!zet_kenmerken(instellingen, g_getenv("KAAL_KENMERKEN"))) return 2;
    GtkWidget* view = webkit_web_view_new_with_settings(instellingen);
    g_object_unref(instellingen);
    GtkWidget* venster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(venster), breed, hoog);
    gtk_container_add(GTK_CONTAINER(venster), view);
    if (pagina)
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), pagina);
    else
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                                  "<!doctype html><html><body style=\"background:#140c12;color:#fff6ea;"
                                  "font-family:sans-serif\"><h1>Stil</h1><p>Een vaste pagina.</p></body></html>",
                                  "about:blank");
    if (!verborgen) gtk_widget_show_all(venster);
    g_unix_signal_add(SIGTERM, stop, NULL);
    g_unix_signal_add(SIGINT, stop, NULL);
    gtk_main();
    return 0;
}
