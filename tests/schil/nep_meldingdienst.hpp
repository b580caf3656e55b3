// A tiny notification daemon on the test's private session bus: it owns
// org.freedesktop.Notifications and records what it is asked to show.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zindra::proef {

// Runs a message loop on a thread of its own, with a private bus connection, and answers
// notification calls there while the test thread reads back what arrived. The constructor returns
// only once the attempt to claim the bus name is over, whether it worked or not, so a test checks
// ownership before relying on it. Recorded notifications are shared between the two threads under
// a mutex, and the markup switch is atomic. Destruction stops the loop and joins the thread, which
// gives up the connection and its own GLib objects.
class NepMeldingdienst {
public:
    // Tests compare whole lists by value, and the braces that build one rely on this order:
    // program name, title, text.
    struct Melding {
        std::string app, titel, tekst;
        bool operator==(const Melding&) const = default;
    };

    explicit NepMeldingdienst(bool opmaak = false) : opmaak_(opmaak) {
        ctx_ = g_main_context_new();
        lus_ = g_main_loop_new(ctx_, FALSE);
        draad_ = std::thread([this] { draai(); });
        // Waiting on the flag rather than the bare signal also covers a thread that finished its
        // setup before this line.
        std::unique_lock l(slot_);
        cv_.wait(l, [&] { return klaar_; });
    }
    ~NepMeldingdienst() {
        // Through the loop's own context, so a quit before the loop runs is not lost.
        GSource* stop = g_idle_source_new();
        g_source_set_callback(
            stop,
            [](gpointer lus) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(lus));
                return G_SOURCE_REMOVE;
            },
            lus_, nullptr);
        g_source_attach(stop, ctx_);
        // The context holds its own reference by now. From the attach on, the loop thread may quit
        // and release the context, so ctx_ and lus_ must not be used here again.
        g_source_unref(stop);
        draad_.join();
    }
    bool eigenaar() const { return eigenaar_; }
    void zet_opmaak(bool aan) { opmaak_ = aan; }
    // Hands out a copy in order of arrival, so the caller can compare it while the loop thread
    // keeps recording.
    std::vector<Melding> meldingen() {
        std::lock_guard l(slot_);
        return meldingen_;
    }

private:
    static constexpr const char* xml = R"(<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>)";

    // Runs on the loop thread. GDBus checks the arguments against the XML above before calling, so
    // a signature changed there must change in the unpacking too.
    static void bij_aanroep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* methode,
                            GVariant* args, GDBusMethodInvocation* aanroep, gpointer data) {
        auto* self = static_cast<NepMeldingdienst*>(data);
        std::string m = methode;
        if (m == "Notify") {
            const gchar *app = nullptr, *icoon = nullptr, *titel = nullptr, *tekst = nullptr;
            guint32 vervangt = 0;
            // The & forms borrow strings from args, which stay valid only during this call; the
            // record copies them.
            g_variant_get(args, "(&su&s&s&s@as@a{sv}i)", &app, &vervangt, &icoon, &titel, &tekst, nullptr, nullptr,
                          nullptr);
            {
                // Recorded before the reply goes out, so a client that has its answer finds the
                // notification in the list.
                std::lock_guard l(self->slot_);
                self->meldingen_.push_back({app, titel, tekst});
            }
            // Ids start at 1 and need no lock, since only the loop thread counts.
            g_dbus_method_invocation_return_value(aanroep, g_variant_new("(u)", ++self->nummer_));
        } else if (m == "GetCapabilities") {
            // With markup on the reply is body and body-markup, otherwise body and actions. It is
            // read afresh on each call.
            const gchar* kunnen[] = {"body", self->opmaak_ ? "body-markup" : "actions", nullptr};
            g_dbus_method_invocation_return_value(aanroep, g_variant_new("(^as)", kunnen));
        } else if (m == "GetServerInformation") {
            g_dbus_method_invocation_return_value(aanroep, g_variant_new("(ssss)", "nep", "zindra", "1", "1.2"));
        } else {
            g_dbus_method_invocation_return_value(aanroep, nullptr);
        }
    }

    void draai() {
        GMainContext* ctx = ctx_;
        // GDBus delivers an object's calls to the context that is the thread's default at
        // registration, so this must come before the object is registered.
        g_main_context_push_thread_default(ctx);
        GDBusConnection* c = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {bij_aanroep, nullptr, nullptr, {}};
        if (c) {
            // The object is in place before the name is claimed, so whoever sees the name appear
            // can call it at once.
            g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(
                c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r) {
                guint32 antwoord = 0;
                g_variant_get(r, "(u)", &antwoord);
                // The bus answers 1 for a new primary owner; if another connection holds the name
                // it answers 3, and eigenaar_ stays false.
                eigenaar_ = antwoord == 1;
                g_variant_unref(r);
            }
        }
        {
            std::lock_guard l(slot_);
            klaar_ = true;
        }
        cv_.notify_all();
        // Runs even without a connection, so the destructor's quit works the same way in both
        // cases.
        g_main_loop_run(lus_);
        if (c) {
            // Closing the connection makes the bus release the name, so a later instance can claim
            // it.
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
        g_dbus_node_info_unref(info);
        g_main_loop_unref(lus_);
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }

    std::atomic<bool> opmaak_;
    std::mutex slot_;
    std::condition_variable cv_;
    bool klaar_ = false;
    bool eigenaar_ = false;
    guint32 nummer_ = 0;
    GMainContext* ctx_ = nullptr;
    GMainLoop* lus_ = nullptr;
    std::vector<Melding> meldingen_;
    std::thread draad_;
};

}  // namespace zindra::proef
