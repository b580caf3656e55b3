// The floor of the whole-process figures: a bare WebKitGTK window showing one
// static page, drawn as the program's own windows are (no GL compositing where
// GL would run on the CPU). "--verborgen" builds the window and loads the page
// without showing it. Ends on SIGTERM or SIGINT.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static gboolean stop(gpointer data) {
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    gboolean verborgen = FALSE;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--verborgen") == 0) verborgen = TRUE;
    gtk_init(&argc, &argv);
    WebKitSettings* instellingen = webkit_settings_new();
    if (g_getenv("KAAL_MET_GL") == NULL)
        webkit_settings_set_hardware_acceleration_policy(instellingen, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = webkit_web_view_new_with_settings(instellingen);
    g_object_unref(instellingen);
    GtkWidget* venster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(venster), 980, 700);
    gtk_container_add(GTK_CONTAINER(venster), view);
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
