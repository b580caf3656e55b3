#include "platform/linux/dienst/kwin/kwin_vensters.hpp"

#include <gio/gio.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/draad.hpp"
#include "platform/linux/geen.hpp"
#include "platform/linux/dienst/kwin/kwin_script.hpp"
#include "platform/linux/voorgrondsein.hpp"

namespace zindra::platform::linuxos::dienst {

namespace {

using Json = nlohmann::json;
using Klok = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* dienstnaam = "nl.zindra.Bureaudienst";
constexpr const char* objectpad = "/nl/zindra/Bureaudienst";
constexpr const char* koppel_xml = R"(<node><interface name="nl.zindra.KWinVensters">
  <method name="Vraag"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
  <method name="Actief"><arg type="s" direction="in"/></method>
</interface></node>)";

// A standing question left this long gets an empty answer; the script asks
// again at once, so a live script is heard from every few seconds.
constexpr auto stil_antwoord = 4s;
// Not heard from for this long: the script is gone (unloaded, KWin restarted).
constexpr auto levensteken = 12s;
// A lost script is loaded again at most this often.
constexpr auto herlaad_pauze = 10s;
// How often the script's presence is checked: an unload (by a user with
// `unloadScript`, or KWin started anew) must not leave the lock down long.
constexpr auto bewaak_elke = 1s;

bool is_ok(const std::optional<Json>& u) {
    return u && u->is_object() && u->contains("ok") && (*u)["ok"].is_boolean() && (*u)["ok"].get<bool>();
}

void beantwoord(GDBusMethodInvocation* vraag, const Json& antwoord) {
    g_dbus_method_invocation_return_value(vraag, g_variant_new("(s)", antwoord.dump().c_str()));
}

GDBusConnection* verbind_sessiebus() {
    GError* fout = nullptr;
    gchar* adres = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &fout);
    if (!adres) {
        g_clear_error(&fout);
        return nullptr;
    }
    auto vlaggen = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    auto* bus = g_dbus_connection_new_for_address_sync(adres, vlaggen, nullptr, nullptr, &fout);
    g_free(adres);
    g_clear_error(&fout);
    return bus;
}

void sluit(GDBusConnection* bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

}  // namespace

struct KWinVensters::Binnen {
    std::string script;
    std::chrono::milliseconds termijn;

    GDBusConnection* bus = nullptr;
    GMainContext* ctx = nullptr;
    GMainLoop* lus = nullptr;
    GSource* klok = nullptr;
    guint registratie = 0;
    bool geladen = false;
    Draad draad;

    std::mutex slot;
    std::condition_variable gewekt;
    std::string kwin_afzender;
    GDBusMethodInvocation* staande = nullptr;  // the script's standing question
    Klok::time_point staande_sinds;
    std::deque<Json> wachtrij;                 // requests waiting for the next question
    std::set<std::uint64_t> verwacht;          // requests someone waits on
    std::map<std::uint64_t, Json> uitslagen;
    std::uint64_t teller = 0;
    std::optional<Klok::time_point> gehoord;   // the script's last question
    Klok::time_point herlaadpoging;
    // What is in front, as the script last said: no window (-1), a window
    // of an unnamed process (0), or a window and its process.
    std::optional<std::int32_t> voor_pid;
    std::string voor_klasse;
    Voorgrondsein sein;  // told of every activation

    std::mutex laad_slot;  // one load at a time, from any thread
    std::mutex log_slot;
    std::function<void(std::string)> logregel;
    Draad bewaker;
    std::mutex bewaak_slot;
    std::condition_variable bewaak_wek;
    bool stoppen = false;

    ~Binnen() {
        if (bewaker.loopt()) {
            {
                std::lock_guard s(bewaak_slot);
                stoppen = true;
            }
            bewaak_wek.notify_all();
            bewaker.wacht();
        }
        if (geladen) kwin::ontlaad_script(bus);
        if (registratie) g_dbus_connection_unregister_object(bus, registratie);
        if (draad.loopt()) {
            // Through the loop itself: a quit before it runs would be lost.
            GSource* stop = g_idle_source_new();
            g_source_set_callback(
                stop, [](gpointer l) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, lus,
                nullptr);
            g_source_attach(stop, ctx);
            g_source_unref(stop);
            draad.wacht();
        }
        if (staande) beantwoord(std::exchange(staande, nullptr), Json{{"nr", 0}});
        if (klok) {
            g_source_destroy(klok);
            g_source_unref(klok);
        }
        if (bus) sluit(bus);
        if (lus) g_main_loop_unref(lus);
        if (ctx) g_main_context_unref(ctx);
    }

    bool levend(Klok::time_point nu) const { return gehoord && nu - *gehoord < levensteken; }

    void neem_voorkant(const Json& v) {
        if (!v.is_object() || !v.contains("pid") || !v["pid"].is_number_integer()) return;
        voor_pid = v["pid"].get<std::int32_t>();
        voor_klasse = v.contains("klasse") && v["klasse"].is_string() ? v["klasse"].get<std::string>() : "";
    }

    // On the loop's thread.
    void ontvang(std::string_view afzender, std::string_view methode, GVariant* args, GDBusMethodInvocation* inv) {
        const char* tekst = "";
        g_variant_get(args, "(&s)", &tekst);
        auto j = Json::parse(tekst, nullptr, false);
        std::unique_lock s(slot);
        // Whoever else on the bus asks learns nothing and changes nothing.
        if (afzender != kwin_afzender) {
            g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "alleen KWin vraagt hier");
            return;
        }
        if (methode == "Actief") {
            neem_voorkant(j);
            g_dbus_method_invocation_return_value(inv, nullptr);
            s.unlock();
            sein.meld();
            return;
        }
        auto nu = Klok::now();
        gehoord = nu;
        if (j.is_object()) {
            if (j.contains("voor")) neem_voorkant(j["voor"]);
            if (j.contains("nr") && j["nr"].is_number_unsigned()) {
                auto nr = j["nr"].get<std::uint64_t>();
                if (verwacht.contains(nr)) uitslagen[nr] = std::move(j);
            }
        }
        if (staande) beantwoord(std::exchange(staande, nullptr), Json{{"nr", 0}});  // one of a script since replaced
        if (!wachtrij.empty()) {
            beantwoord(inv, wachtrij.front());
            wachtrij.pop_front();
        } else {
            staande = inv;
            staande_sinds = nu;
        }
        gewekt.notify_all();
    }

    // On the loop's thread, every second.
    void tik() {
        std::lock_guard s(slot);
        if (staande && Klok::now() - staande_sinds >= stil_antwoord)
            beantwoord(std::exchange(staande, nullptr), Json{{"nr", 0}});
    }

    std::expected<void, std::string> laad() {
        std::lock_guard l(laad_slot);
        auto kwin = kwin::eigenaar_kwin(bus);
        if (kwin.empty()) return std::unexpected(std::string("KWin is niet op de sessiebus"));
        {
            std::lock_guard s(slot);
            kwin_afzender = kwin;
        }
        auto pad = kwin::schrijf_script(script);
        if (!pad) return std::unexpected(pad.error());
        auto r = kwin::laad_script(bus, *pad);
        geladen = geladen || r.has_value();
        return r;
    }

    // Loads the script again when it has gone quiet (KWin restarted, or the
    // script unloaded), at most once per pause.
    void herstel_zo_nodig() {
        {
            std::lock_guard s(slot);
            auto nu = Klok::now();
            if (levend(nu) || nu - herlaadpoging < herlaad_pauze) return;
            herlaadpoging = nu;
        }
        (void)laad();
    }

    void meld(std::string regel) {
        std::lock_guard s(log_slot);
        if (logregel) logregel(std::move(regel));
    }

    // On the watcher's thread: KWin says our script is no longer loaded.
    // The dead script's standing question takes no more requests (they
    // would be lost), and the script is loaded again at once.
    void herlaad_na_verlies() {
        {
            std::unique_lock l(laad_slot);
            // Someone else loaded it in the meantime.
            if (kwin::is_geladen(bus).value_or(true)) return;
        }
        {
            std::lock_guard s(slot);
            if (staande) beantwoord(std::exchange(staande, nullptr), Json{{"nr", 0}});
            gehoord.reset();
            herlaadpoging = Klok::now();
        }
        auto r = laad();
        meld(r ? std::string("KWin had het script van Zindra uitgeladen; het is opnieuw geladen")
               : "KWin had het script van Zindra uitgeladen; opnieuw laden mislukte: " + r.error());
    }

    void bewaak() {
        std::unique_lock s(bewaak_slot);
        while (!bewaak_wek.wait_for(s, bewaak_elke, [&] { return stoppen; })) {
            s.unlock();
            // No answer says nothing: KWin may be busy, or gone with the session.
            if (kwin::is_geladen(bus) == false) herlaad_na_verlies();
            s.lock();
        }
    }

    // Hands a request to the script and waits for its outcome.
    std::optional<Json> vraag(Json opdracht) {
        herstel_zo_nodig();
        std::unique_lock s(slot);
        auto nr = ++teller;
        opdracht["nr"] = nr;
        verwacht.insert(nr);
        if (staande)
            beantwoord(std::exchange(staande, nullptr), opdracht);
        else
            wachtrij.push_back(opdracht);
        bool klaar = gewekt.wait_for(s, termijn, [&] { return uitslagen.contains(nr); });
        verwacht.erase(nr);
        std::erase_if(wachtrij, [&](const Json& o) { return o["nr"] == nr; });
        if (!klaar) return std::nullopt;
        auto u = std::move(uitslagen[nr]);
        uitslagen.erase(nr);
        return u;
    }

    std::optional<Json> vraag_over(const char* doe, std::int32_t pid) {
        if (pid < 1) return std::nullopt;
        return vraag(Json{{"doe", doe}, {"pid", pid}});
    }
};

namespace {

void bij_aanroep(GDBusConnection*, const gchar* afzender, const gchar*, const gchar*, const gchar* methode,
                 GVariant* args, GDBusMethodInvocation* inv, gpointer binnen) {
    static_cast<KWinVensters::Binnen*>(binnen)->ontvang(afzender ? afzender : "", methode, args, inv);
}

const GDBusInterfaceVTable aanroepen{bij_aanroep, nullptr, nullptr, {}};

// Our name on the bus, taken over from a service before us that hangs.
bool neem_naam(GDBusConnection* bus) {
    constexpr guint32 vervangbaar = 1, vervang = 2, niet_wachten = 4;
    auto* a = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "RequestName",
                                          g_variant_new("(su)", dienstnaam, vervangbaar | vervang | niet_wachten),
                                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!a) return false;
    guint32 uitslag = 0;
    g_variant_get(a, "(u)", &uitslag);
    g_variant_unref(a);
    return uitslag == 1 || uitslag == 4;  // the owner now, or already
}

}  // namespace

std::expected<std::unique_ptr<KWinVensters>, std::string> KWinVensters::start(const Instellingen& instellingen) {
    auto b = std::make_unique<Binnen>();
    b->script = std::string(instellingen.script);
    b->termijn = instellingen.termijn;
    b->bus = verbind_sessiebus();
    if (!b->bus || !neem_naam(b->bus)) return std::unexpected(std::string(beperking_kwin_script));

    GError* fout = nullptr;
    auto* info = g_dbus_node_info_new_for_xml(koppel_xml, &fout);
    if (!info) {
        g_clear_error(&fout);
        return std::unexpected(std::string(beperking_kwin_script));
    }
    // Calls to the object are served on the context current where it is registered: the loop's.
    b->ctx = g_main_context_new();
    g_main_context_push_thread_default(b->ctx);
    b->registratie =
        g_dbus_connection_register_object(b->bus, objectpad, info->interfaces[0], &aanroepen, b.get(), nullptr, &fout);
    g_main_context_pop_thread_default(b->ctx);
    g_dbus_node_info_unref(info);
    g_clear_error(&fout);
    if (!b->registratie) return std::unexpected(std::string(beperking_kwin_script));

    b->klok = g_timeout_source_new(1000);
    g_source_set_callback(
        b->klok, [](gpointer binnen) -> gboolean { static_cast<Binnen*>(binnen)->tik(); return G_SOURCE_CONTINUE; }, b.get(),
        nullptr);
    g_source_attach(b->klok, b->ctx);
    b->lus = g_main_loop_new(b->ctx, FALSE);
    b->draad = Draad("zindra-kwin", [ctx = b->ctx, lus = b->lus](std::stop_token) {
        g_main_context_push_thread_default(ctx);
        g_main_loop_run(lus);
        g_main_context_pop_thread_default(ctx);
    });

    if (!b->laad()) return std::unexpected(std::string(beperking_kwin_script));
    std::unique_lock s(b->slot);
    if (!b->gewekt.wait_for(s, instellingen.opstart, [&] { return b->gehoord.has_value(); }))
        return std::unexpected(std::string(beperking_kwin_script));
    s.unlock();
    b->bewaker = Draad("zindra-kwin-wacht", [binnen = b.get()](std::stop_token) { binnen->bewaak(); });
    return std::unique_ptr<KWinVensters>(new KWinVensters(std::move(b)));
}

KWinVensters::KWinVensters(std::unique_ptr<Binnen> b) : b_(std::move(b)) {}

KWinVensters::~KWinVensters() = default;

std::optional<std::int32_t> KWinVensters::voorste_pid() {
    b_->herstel_zo_nodig();
    std::lock_guard s(b_->slot);
    if (!b_->levend(Klok::now()) || !b_->voor_pid || *b_->voor_pid < 1) return std::nullopt;
    return b_->voor_pid;
}

bool KWinVensters::kent_voorgrond() {
    std::lock_guard s(b_->slot);
    // A window whose process KWin does not know (an X11 program that does
    // not name it): the accessibility bus may still tell.
    return b_->levend(Klok::now()) && b_->voor_pid && *b_->voor_pid != 0;
}

Afloop KWinVensters::verberg(std::int32_t pid) { return is_ok(b_->vraag_over("verberg", pid)); }

Afloop KWinVensters::haal_terug(std::int32_t pid) { return is_ok(b_->vraag_over("haal_terug", pid)); }

Afloop KWinVensters::verhef_eigen(std::int32_t eigen_pid) {
    // The window asked for may be mapped a moment after the request; the
    // script raises it when it comes, and the answer waits for that.
    auto einde = Klok::now() + eigen_geduld;
    for (;;) {
        if (is_ok(b_->vraag_over("verhef", eigen_pid))) return true;
        if (Klok::now() >= einde) return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<std::vector<std::int32_t>> KWinVensters::pids_met_venster() {
    auto u = b_->vraag(Json{{"doe", "lijst"}});
    if (!u || !u->is_object() || !u->contains("pids") || !(*u)["pids"].is_array()) return std::nullopt;
    std::vector<std::int32_t> uit;
    for (const auto& p : (*u)["pids"])
        if (p.is_number_integer() && p.get<std::int64_t>() > 0 && p.get<std::int64_t>() <= INT32_MAX)
            uit.push_back(p.get<std::int32_t>());
    return uit;
}

std::optional<std::string> KWinVensters::vensterklasse(std::int32_t pid) {
    {
        std::lock_guard s(b_->slot);
        if (b_->voor_pid == pid && !b_->voor_klasse.empty()) return b_->voor_klasse;
    }
    auto u = b_->vraag_over("klasse", pid);
    if (!u || !u->is_object() || !u->contains("klasse") || !(*u)["klasse"].is_string()) return std::nullopt;
    return (*u)["klasse"].get<std::string>();
}

void KWinVensters::bij_voorgrondwissel(std::function<void()> melder) { b_->sein.zet(std::move(melder)); }

void KWinVensters::bij_logregel(std::function<void(std::string)> melder) {
    std::lock_guard s(b_->log_slot);
    b_->logregel = std::move(melder);
}

std::optional<std::string> KWinVensters::beperking() {
    std::lock_guard s(b_->slot);
    if (b_->levend(Klok::now())) return std::nullopt;
    return std::string(beperking_kwin_script);
}

std::unique_ptr<Venstersysteem> kies_kwin() {
    auto* bus = verbind_sessiebus();
    if (!bus) return nullptr;
    bool kwin = kwin::heeft_scripting(bus);
    sluit(bus);
    if (!kwin) return nullptr;
    auto k = KWinVensters::start();
    if (k) return std::move(*k);
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::Aanwezig, k.error());
}

}  // namespace zindra::platform::linuxos::dienst
