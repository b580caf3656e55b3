#include "platform/linux/dienst/atspi_tabs.hpp"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/browser.hpp"
#include "platform/linux/dienst/browserprofiel.hpp"
#include "platform/linux/sessieproces.hpp"
#include "platform/linux/wachter_identiteit.hpp"
#include "platform/procbestand.hpp"

namespace zindra::platform::linuxos::dienst {

namespace {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;

constexpr int call_wachttijd_ms = 1000;     // the least time-out of a call into a browser
constexpr int max_wachttijd_ms = 3000;      // the most a busy bus gets per call
constexpr auto rust = 3s;              // a browser that timed out is left alone about four rounds
constexpr double boom_wacht_s = 3.0;   // a process this young may still be registering its tree
// A process seen without a tree for less than this may be showing its first
// window right now, its tree still on the way (a browser that took long to start).
constexpr auto boom_gezien_wacht = 2s;
constexpr std::size_t max_browsers = 8;
constexpr auto poll = 15ms;
constexpr std::uint32_t toets_return = 0xff0d;
constexpr std::uint32_t toets_escape = 0xff1b;
constexpr std::uint32_t toets_w = 0x0077;
constexpr std::uint32_t toets_control = 1 << 2;  // the modifier mask of Control

template <class T>
struct GVrij {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
using Acc = std::unique_ptr<AtspiAccessible, GVrij<AtspiAccessible>>;
template <class T>
using GRef = std::unique_ptr<T, GVrij<T>>;

struct GTekst {
    gchar* p = nullptr;
    ~GTekst() { g_free(p); }
    std::string tekst() const { return p ? std::string(p) : std::string(); }
};

// A call ran into the time-out, or the read ran over its budget.
struct Stilte {};
// The element went away.
struct Weg {};

// How fast the bus answers: the time-out of a call follows the answers of
// the calls that succeeded (ten times their running mean, between one and
// three seconds), so a loaded machine that answers in 400 ms is not taken
// for a hung browser, and a hung browser still costs at most a few seconds.
class Busmaat {
public:
    void meet(Klok::duration d) {
        double ms = std::chrono::duration<double, std::milli>(d).count();
        gemiddeld_ms_ = 0.8 * gemiddeld_ms_ + 0.2 * ms;
    }
    // Sets the library's time-out when it moved more than a tenth.
    void stem_af() {
        int doel = std::clamp(static_cast<int>(10 * gemiddeld_ms_), call_wachttijd_ms, max_wachttijd_ms);
        if (std::abs(doel - wachttijd_ms_) * 10 > wachttijd_ms_) {
            wachttijd_ms_ = doel;
            atspi_set_timeout(doel, 3 * doel);
        }
    }
    std::chrono::milliseconds wachttijd() const { return std::chrono::milliseconds(wachttijd_ms_); }
    // A call this slow ran into the time-out.
    Klok::duration stil_grens() const { return wachttijd() * 9 / 10; }
    // One read of the front tab, all calls together.
    Klok::duration lees_budget() const { return wachttijd() * 6 / 5; }

private:
    double gemiddeld_ms_ = 5;
    int wachttijd_ms_ = call_wachttijd_ms;
};

// Runs calls into a browser: each one bounded by the bus's time-out, all of
// them together by a budget.
class Aanroep {
public:
    Aanroep(Busmaat& maat, Klok::time_point einde) : maat_(maat), einde_(einde) {}
    template <class F>
    auto operator()(F&& f) {
        auto begin = Klok::now();
        GError* fout = nullptr;
        auto r = f(&fout);
        auto duur = Klok::now() - begin;
        // An answer as late as the time-out is the time-out's, not the bus's
        // pace: it never counts towards the mean.
        if (duur >= maat_.stil_grens()) {
            if (fout) g_error_free(fout);
            throw Stilte{};
        }
        if (fout) {
            g_error_free(fout);
            throw Weg{};
        }
        maat_.meet(duur);
        if (Klok::now() > einde_) throw Stilte{};
        return r;
    }
    // A call that reports no error of its own (libatspi swallows it): only its duration tells.
    template <class F>
    auto getimed(F&& f) {
        auto begin = Klok::now();
        auto r = f();
        auto duur = Klok::now() - begin;
        if (duur >= maat_.stil_grens() || Klok::now() > einde_) throw Stilte{};
        maat_.meet(duur);
        return r;
    }

private:
    Busmaat& maat_;
    Klok::time_point einde_;
};

bool heeft_staat(Aanroep& a, AtspiAccessible* e, AtspiStateType s) {
    GRef<AtspiStateSet> set(a.getimed([&] { return atspi_accessible_get_state_set(e); }));
    return set && atspi_state_set_contains(set.get(), s);
}

bool heeft_naam(Aanroep& a, AtspiAccessible* e) {
    gchar* naam = a([&](GError** f) { return atspi_accessible_get_name(e, f); });
    bool wel = naam && *naam;
    g_free(naam);
    return wel;
}

Acc kind(Aanroep& a, AtspiAccessible* e, int i) {
    return Acc(a([&](GError** f) { return atspi_accessible_get_child_at_index(e, i, f); }));
}

int aantal_kinderen(Aanroep& a, AtspiAccessible* e) {
    return a([&](GError** f) { return atspi_accessible_get_child_count(e, f); });
}

AtspiRole rol(Aanroep& a, AtspiAccessible* e) {
    return a([&](GError** f) { return atspi_accessible_get_role(e, f); });
}

// The first `max` elements under `wortel` (document order) with the role, or
// with the one object attribute; optionally only those with a state.
std::vector<Acc> vind(Aanroep& a, AtspiAccessible* wortel, std::optional<AtspiRole> r, const char* sleutel,
                      const char* waarde, std::optional<AtspiStateType> staat, int max) {
    std::vector<Acc> uit;
    GRef<AtspiCollection> col(atspi_accessible_get_collection_iface(wortel));
    if (!col) return uit;
    GArray* rollen = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    if (r) g_array_append_val(rollen, *r);
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    if (sleutel) g_hash_table_insert(attrs, const_cast<char*>(sleutel), const_cast<char*>(waarde));
    GArray* staten = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    if (staat) g_array_append_val(staten, *staat);
    GRef<AtspiStateSet> set(atspi_state_set_new(staten));
    // One attribute with MATCH_ANY: MATCH_ALL does not filter against Gecko.
    GRef<AtspiMatchRule> regel(atspi_match_rule_new(
        set.get(), staat ? ATSPI_Collection_MATCH_ALL : ATSPI_Collection_MATCH_NONE, attrs,
        sleutel ? ATSPI_Collection_MATCH_ANY : ATSPI_Collection_MATCH_NONE, rollen,
        r ? ATSPI_Collection_MATCH_ANY : ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    g_array_free(staten, TRUE);
    g_array_free(rollen, TRUE);
    g_hash_table_unref(attrs);
    GArray* vondst = a([&](GError** f) {
        return atspi_collection_get_matches(col.get(), regel.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, max, TRUE, f);
    });
    if (vondst) {
        // The array's references become ours.
        for (guint i = 0; i < vondst->len; ++i) uit.emplace_back(g_array_index(vondst, AtspiAccessible*, i));
        g_array_free(vondst, TRUE);
    }
    return uit;
}

Acc eerste(Aanroep& a, AtspiAccessible* wortel, std::optional<AtspiRole> r, const char* sleutel, const char* waarde,
           std::optional<AtspiStateType> staat) {
    auto v = vind(a, wortel, r, sleutel, waarde, staat, 1);
    return v.empty() ? nullptr : std::move(v.front());
}

// Gone: the element left its parent (which no longer knows it) or died.
bool is_weg(AtspiAccessible* e) {
    GError* f = nullptr;
    int plek = atspi_accessible_get_index_in_parent(e, &f);
    if (f) {
        g_error_free(f);
        return true;
    }
    GRef<AtspiStateSet> set(atspi_accessible_get_state_set(e));
    return plek < 0 || (set && atspi_state_set_contains(set.get(), ATSPI_STATE_DEFUNCT));
}

// Whether `e` belongs to the window's own controls, not to a page shown in it
// (a page draws tool bars and tabs of its own).
bool buiten_pagina(Aanroep& a, AtspiAccessible* e, AtspiAccessible* venster) {
    Acc huidig(static_cast<AtspiAccessible*>(g_object_ref(e)));
    for (int stap = 0; stap < 64 && huidig && huidig.get() != venster; ++stap) {
        auto r = rol(a, huidig.get());
        if (r == ATSPI_ROLE_DOCUMENT_WEB || r == ATSPI_ROLE_DOCUMENT_FRAME || r == ATSPI_ROLE_EMBEDDED) return false;
        huidig.reset(a([&](GError** f) { return atspi_accessible_get_parent(huidig.get(), f); }));
    }
    return true;
}

// A browser's window by its shape, where its address field has no name the
// program knows: page tabs and a tool bar holding an editable line, both
// outside the page.
bool browservorm(Aanroep& a, AtspiAccessible* venster) {
    constexpr int max = 8;
    auto tabs = vind(a, venster, ATSPI_ROLE_PAGE_TAB, nullptr, nullptr, std::nullopt, max);
    if (std::ranges::none_of(tabs, [&](const Acc& t) { return buiten_pagina(a, t.get(), venster); })) return false;
    for (const auto& balk : vind(a, venster, ATSPI_ROLE_TOOL_BAR, nullptr, nullptr, std::nullopt, max)) {
        if (!buiten_pagina(a, balk.get(), venster)) continue;
        for (auto r : {ATSPI_ROLE_ENTRY, ATSPI_ROLE_TEXT})
            if (eerste(a, balk.get(), r, nullptr, nullptr, ATSPI_STATE_EDITABLE)) return true;
    }
    return false;
}

std::string document_attribuut(Aanroep& a, AtspiAccessible* doc, const char* naam) {
    GRef<AtspiDocument> d(atspi_accessible_get_document_iface(doc));
    if (!d) return {};
    GTekst t{a([&](GError** f) { return atspi_document_get_document_attribute_value(d.get(), const_cast<gchar*>(naam), f); })};
    return t.tekst();
}

// Runs the action of that name (or, without one, nothing); true when done.
bool doe_actie(Aanroep& a, AtspiAccessible* e, std::initializer_list<std::string_view> namen) {
    GRef<AtspiAction> act(atspi_accessible_get_action_iface(e));
    if (!act) return false;
    int n = a([&](GError** f) { return atspi_action_get_n_actions(act.get(), f); });
    for (auto gezocht : namen)
        for (int i = 0; i < n; ++i) {
            GTekst naam{a([&](GError** f) { return atspi_action_get_action_name(act.get(), i, f); })};
            if (naam.tekst() == gezocht)
                return a([&](GError** f) { return atspi_action_do_action(act.get(), i, f); });
        }
    return false;
}

}  // namespace

// The tab remembered for the road without keys, and whether its close
// button was pressed already.
struct OnthoudenTab {
    Acc tab;
    bool gedrukt = false;
};

struct Browser {
    Acc app;
    Acc venster;
    Acc veld;
    OnthoudenTab tabblad;
    bool gewekt = false;
    // Whether the window shows an address field; a window that showed none
    // is looked at a few times more while its tree may still be growing.
    bool balk = false;
    int balk_zoektochten = 0;
    Klok::time_point balk_weer{};
    Klok::time_point rust_tot{};
};

struct AtspiTabs::Staat {
    bool kan_typen = false;
    GMainContext* ctx = nullptr;
    Busmaat maat;
    // The active application's pid is judged by its user: the bus is the
    // user's, and this service's environment need not name the display that
    // application runs on.
    const Sessiemerk sessie = eigen_gebruiker();
    std::mutex slot;  // one request sequence at a time
    std::map<std::int32_t, Browser> browsers;
    std::mutex boom_slot;
    std::set<std::int32_t> zonder;
    std::map<std::int32_t, Klok::time_point> zonder_sinds;  // first read without a tree
    // The browser's own program handing an address over, by the browser's
    // pid; reaped here once it ended.
    std::mutex overdracht_slot;
    std::multimap<std::int32_t, GPid> overdrachten;

    ~Staat() {
        browsers.clear();
        if (ctx) g_main_context_unref(ctx);
        std::lock_guard s(overdracht_slot);
        ruim_overdrachten_op();
    }

    // Reaps the hand-overs that ended; under overdracht_slot.
    void ruim_overdrachten_op() {
        std::erase_if(overdrachten, [](const auto& o) { return ::waitpid(o.second, nullptr, WNOHANG) != 0; });
    }

    // Messages the bus delivered between rounds (cache updates of libatspi),
    // and the time-out the bus's recent answers call for.
    void pomp() {
        for (int i = 0; i < 64 && g_main_context_iteration(ctx, FALSE); ++i) {
        }
        maat.stem_af();
    }

    Aanroep aanroep(Klok::time_point einde) { return Aanroep(maat, einde); }
    Aanroep lezing() { return aanroep(Klok::now() + maat.lees_budget()); }

    Browser& browser(std::int32_t pid) {
        if (!browsers.contains(pid) && browsers.size() >= max_browsers) browsers.clear();
        return browsers[pid];
    }

    void markeer_zonder_boom(std::int32_t pid, bool zonder_boom) {
        std::lock_guard s(boom_slot);
        if (zonder_boom)
            zonder.insert(pid);
        else
            zonder.erase(pid);
    }

    Acc app_van(Aanroep& a, std::int32_t pid) {
        Acc bureau(atspi_get_desktop(0));
        if (!bureau) return nullptr;
        int n = aantal_kinderen(a, bureau.get());
        for (int i = 0; i < n; ++i) {
            Acc app = kind(a, bureau.get(), i);
            if (!app) continue;
            GError* f = nullptr;
            auto p = atspi_accessible_get_process_id(app.get(), &f);
            if (f) {
                g_error_free(f);
                continue;
            }
            if (static_cast<std::int32_t>(p) == pid) return app;
        }
        return nullptr;
    }

    // The application's active window. When none is active (a session
    // without a seat or window manager, a headless seat without a keyboard,
    // a window that opened without the focus): its only window, or else its
    // only window with a title. Chromium keeps nameless windows of its own
    // beside the browser's, which count as on screen too.
    Acc actief_venster(Aanroep& a, AtspiAccessible* app) {
        int n = aantal_kinderen(a, app);
        Acc enig;
        int benoemd = 0;
        for (int i = 0; i < n; ++i) {
            Acc w = kind(a, app, i);
            if (!w) continue;
            if (heeft_staat(a, w.get(), ATSPI_STATE_ACTIVE)) return w;
            if (n == 1) return w;
            if (heeft_naam(a, w.get()) && ++benoemd == 1) enig = std::move(w);
        }
        return benoemd == 1 ? std::move(enig) : Acc{};
    }

    // App and window of the process, kept between calls. False: no tree.
    bool zoek_venster(Aanroep& a, std::int32_t pid, Browser& b) {
        if (!b.app) {
            b.app = app_van(a, pid);
            if (!b.app) return false;
        }
        if (!b.venster || !heeft_staat(a, b.venster.get(), ATSPI_STATE_ACTIVE)) {
            auto nieuw = actief_venster(a, b.app.get());
            if (!nieuw) {
                b.venster.reset();
                return true;
            }
            if (b.venster.get() != nieuw.get()) {
                b.veld.reset();
                b.gewekt = false;
                b.balk = false;
                b.balk_zoektochten = 0;
                b.balk_weer = {};
            }
            b.venster = std::move(nieuw);
        }
        return true;
    }

    // Chromium exposes its page only after a client read the window's attributes.
    static void wek_venster(Aanroep& a, AtspiAccessible* venster) {
        GHashTable* t = a([&](GError** f) { return atspi_accessible_get_attributes(venster, f); });
        if (t) g_hash_table_unref(t);
    }

    void wek(Aanroep& a, BrowserSoort soort, Browser& b) {
        if (soort != BrowserSoort::Chromium || b.gewekt || !b.venster) return;
        wek_venster(a, b.venster.get());
        b.gewekt = true;
    }

    static std::string document_adres(Aanroep& a, BrowserSoort soort, AtspiAccessible* doc) {
        const char* eigen = soort == BrowserSoort::Chromium ? "URI" : "DocURL";
        const char* ander = soort == BrowserSoort::Chromium ? "DocURL" : "URI";
        auto url = document_attribuut(a, doc, eigen);
        if (url.empty()) url = document_attribuut(a, doc, ander);
        return url;
    }

    std::optional<std::string> lees_adres(Aanroep& a, BrowserSoort soort, Browser& b) {
        if (!b.venster) return std::nullopt;
        wek(a, soort, b);
        auto doc = eerste(a, b.venster.get(), ATSPI_ROLE_DOCUMENT_WEB, nullptr, nullptr, ATSPI_STATE_SHOWING);
        if (!doc) return std::nullopt;
        auto url = document_adres(a, soort, doc.get());
        // A Chromium tab that is still loading its first page shows a
        // document with nothing in it yet, while its address field already
        // shows the site without its scheme: the document names the page
        // exactly (the lock page's way back) a moment later.
        if (url.empty() && soort == BrowserSoort::Chromium && !document_attribuut(a, doc.get(), "MimeType").empty())
            return adres_uit_veld(a, soort, b);
        if (url.empty()) return std::nullopt;
        return url;
    }

    // A page whose document does not name its address (Chromium has kept it
    // out of incognito pages): the address field shows it, without "http://"
    // or "https://" (and while the user types in it, it shows what they type:
    // nothing to read).
    std::optional<std::string> adres_uit_veld(Aanroep& a, BrowserSoort soort, Browser& b) {
        return veldadres(a, zoek_veld(a, soort, b));
    }

    static std::optional<std::string> veldadres(Aanroep& a, const Acc& veld) {
        if (!veld || heeft_staat(a, veld.get(), ATSPI_STATE_FOCUSED)) return std::nullopt;
        GRef<AtspiText> tekst(atspi_accessible_get_text_iface(veld.get()));
        if (!tekst) return std::nullopt;
        GTekst t{a([&](GError** f) { return atspi_text_get_text(tekst.get(), 0, -1, f); })};
        auto url = t.tekst();
        if (url.empty() || url.find_first_of(" \t") != std::string::npos) return std::nullopt;
        if (url.find("://") != std::string::npos || url.starts_with("about:")) return url;
        bool lokaal = url.starts_with("127.") || url.starts_with("localhost") || url.starts_with("[::1]");
        return (lokaal ? "http://" : "https://") + url;
    }

    // Every window's shown page, for the road without keys. A window (or
    // its page) that goes while it is looked at is passed over: Chromium
    // makes and drops windows of its own beside the ones it shows, and one
    // of them must not hide the lock page in another.
    bool toont(Aanroep& a, BrowserSoort soort, Browser& b, std::string_view adres) {
        int n = aantal_kinderen(a, b.app.get());
        for (int i = 0; i < n; ++i) {
            try {
                Acc w = kind(a, b.app.get(), i);
                if (!w) continue;
                if (soort == BrowserSoort::Chromium) wek_venster(a, w.get());
                auto doc = eerste(a, w.get(), ATSPI_ROLE_DOCUMENT_WEB, nullptr, nullptr, ATSPI_STATE_SHOWING);
                auto url = doc ? document_adres(a, soort, doc.get()) : std::string();
                // A window the browser just opened may have no document yet, or
                // one that does not name its address yet: its address field
                // already shows what it loads.
                if (url.empty()) url = veldadres(a, veld_van(a, soort, w.get())).value_or("");
                if (zelfde_adres(schoon_adres(url).value_or(url), adres)) return true;
            } catch (const Weg&) {
            }
        }
        return false;
    }

    // The address field of a window: Gecko's by its id, Chromium's by its class.
    static Acc veld_van(Aanroep& a, BrowserSoort soort, AtspiAccessible* venster) {
        const std::pair<const char*, const char*> gecko{"id", "urlbar-input"};
        const std::pair<const char*, const char*> chromium{"class", "OmniboxViewViews"};
        for (auto [k, v] : soort == BrowserSoort::Chromium ? std::array{chromium, gecko} : std::array{gecko, chromium})
            if (auto veld = eerste(a, venster, std::nullopt, k, v, std::nullopt)) return veld;
        return nullptr;
    }

    bool toont_adresbalk(Aanroep& a, BrowserSoort soort, Browser& b) {
        constexpr int max_zoektochten = 3;
        if (!b.venster || b.balk) return b.balk;
        if (b.balk_zoektochten >= max_zoektochten || Klok::now() < b.balk_weer) return false;
        b.balk = zoek_veld(a, soort, b) != nullptr || browservorm(a, b.venster.get());
        ++b.balk_zoektochten;
        b.balk_weer = Klok::now() + 2s;
        return b.balk;
    }

    Acc zoek_veld(Aanroep& a, BrowserSoort soort, Browser& b) {
        if (!b.veld) b.veld = veld_van(a, soort, b.venster.get());
        if (!b.veld) return nullptr;
        return Acc(static_cast<AtspiAccessible*>(g_object_ref(b.veld.get())));
    }

    // One request about one browser: nothing while it is left alone, `nee`
    // when it did not answer or went away.
    template <class F>
    bool vraag(std::int32_t pid, F&& f) {
        std::lock_guard s(slot);
        pomp();
        auto& b = browser(pid);
        if (Klok::now() < b.rust_tot) return false;
        return veilig(pid, false, false, [&] { return f(b); });
    }

    template <class F, class R>
    R veilig(std::int32_t pid, R bij_stilte, R bij_weg, F&& f) {
        try {
            return f();
        } catch (const Stilte&) {
            auto& b = browser(pid);
            // A locked tab still to close stays known: closing it is tried
            // again once the browser answers.
            auto tabblad = std::move(b.tabblad);
            b = Browser{};
            b.tabblad = std::move(tabblad);
            b.rust_tot = Klok::now() + rust;
            return bij_stilte;
        } catch (const Weg&) {
            // A locked tab still to close stays known here too: it was an
            // element of the browser that went (a window, a page), and the
            // tab itself tells whether it is gone when it is closed.
            auto tabblad = std::move(browser(pid).tabblad);
            browsers.erase(pid);
            if (tabblad.tab) browser(pid).tabblad = std::move(tabblad);
            return bij_weg;
        }
    }
};

AtspiTabs::AtspiTabs(std::unique_ptr<Staat> s) : s_(std::move(s)) {}
AtspiTabs::~AtspiTabs() = default;

std::unique_ptr<AtspiTabs> AtspiTabs::maak(bool kan_typen) {
    // libatspi falls back to the session bus, or gives up, when the
    // accessibility bus is missing: only start it where the bus is there.
    if (!Toegankelijkheidsschakelaar::bus_aanwezig()) return nullptr;
    // The bus may be named and still be out of reach (its socket in a runtime
    // folder this process cannot see): libatspi then answers 2, and its
    // first call after that ends the process (g_error). Its first answer is
    // the only one: once tried, it says 1 whatever came of it.
    static const int begonnen = atspi_init();
    if (begonnen != 0) return nullptr;
    atspi_set_timeout(call_wachttijd_ms, 3 * call_wachttijd_ms);
    auto s = std::make_unique<Staat>();
    s->kan_typen = kan_typen;
    // Its own main context, iterated only by the service: the shell's main
    // loop must never dispatch on this connection while the guard uses it.
    s->ctx = g_main_context_new();
    atspi_set_main_context(s->ctx);
    return std::unique_ptr<AtspiTabs>(new AtspiTabs(std::move(s)));
}

std::optional<std::int32_t> AtspiTabs::actieve_pid() {
    std::lock_guard slot(s_->slot);
    s_->pomp();
    Acc bureau(atspi_get_desktop(0));
    if (!bureau) return std::nullopt;
    auto einde = Klok::now() + s_->maat.lees_budget();
    try {
        auto a = s_->aanroep(einde + 1s);
        int n = aantal_kinderen(a, bureau.get());
        for (int i = 0; i < n && Klok::now() < einde; ++i) {
            Acc app = kind(a, bureau.get(), i);
            if (!app) continue;
            auto pid = static_cast<std::int32_t>(atspi_accessible_get_process_id(app.get(), nullptr));
            if (pid <= 0 || pid == getpid() || !van_sessie(pid, s_->sessie)) continue;
            if (auto it = s_->browsers.find(pid); it != s_->browsers.end() && Klok::now() < it->second.rust_tot) continue;
            bool actief = s_->veilig(pid, false, false, [&] {
                auto per_app = s_->aanroep(einde);
                int m = aantal_kinderen(per_app, app.get());
                for (int j = 0; j < m; ++j) {
                    Acc w = kind(per_app, app.get(), j);
                    if (w && heeft_staat(per_app, w.get(), ATSPI_STATE_ACTIVE)) return true;
                }
                return false;
            });
            if (actief) return pid;
        }
    } catch (const Stilte&) {
    } catch (const Weg&) {
    }
    return std::nullopt;
}

TabLezing AtspiTabs::lees(std::int32_t pid, BrowserSoort soort) {
    std::lock_guard slot(s_->slot);
    s_->pomp();
    auto& b = s_->browser(pid);
    if (Klok::now() < b.rust_tot) return {TabLezing::Stil, {}};
    return s_->veilig(pid, TabLezing{TabLezing::Stil, {}, false}, TabLezing{TabLezing::Niets, {}, false}, [&] {
        auto a = s_->lezing();
        if (!s_->zoek_venster(a, pid, b)) {
            auto jaren = leeftijd(pid);
            if (s_->zonder_sinds.size() >= 64) s_->zonder_sinds.clear();
            auto sinds = s_->zonder_sinds.try_emplace(pid, Klok::now()).first->second;
            bool zonder = jaren && *jaren >= boom_wacht_s && Klok::now() - sinds >= boom_gezien_wacht;
            s_->markeer_zonder_boom(pid, zonder);
            s_->browsers.erase(pid);
            return TabLezing{zonder ? TabLezing::GeenBoom : TabLezing::Niets, {}, false};
        }
        s_->markeer_zonder_boom(pid, false);
        s_->zonder_sinds.erase(pid);
        bool balk = s_->toont_adresbalk(a, soort, b);
        auto adres = s_->lees_adres(a, soort, b);
        if (!adres) return TabLezing{TabLezing::Niets, {}, balk};
        return TabLezing{TabLezing::Adres, std::move(*adres), balk};
    });
}

Typuitslag AtspiTabs::typ_adres(std::int32_t pid, BrowserSoort soort, std::string_view adres,
                                std::chrono::nanoseconds einde) {
    if (!s_->kan_typen) return Typuitslag::GeenToetsen;
    std::lock_guard slot(s_->slot);
    s_->pomp();
    auto& b = s_->browser(pid);
    if (Klok::now() < b.rust_tot) return Typuitslag::Stil;
    // `einde` is on the monotonic clock, which steady_clock reads on Linux.
    auto eind = Klok::time_point(std::chrono::duration_cast<Klok::duration>(einde));
    std::string doel(adres);
    bool aangeraakt = false;
    auto uitslag = s_->veilig(pid, Typuitslag::Stil, Typuitslag::Mislukt, [&] {
        auto a = s_->aanroep(eind + 1s);
        if (!s_->zoek_venster(a, pid, b) || !b.venster) return Typuitslag::Mislukt;
        // Synthesised keys go to the input focus: only into the active window.
        if (!heeft_staat(a, b.venster.get(), ATSPI_STATE_ACTIVE)) return Typuitslag::GeenToetsen;
        // A window without an address field has nothing to type into, and an
        // app window's field is there but read-only.
        auto veld = s_->zoek_veld(a, soort, b);
        if (!veld || heeft_staat(a, veld.get(), ATSPI_STATE_READ_ONLY)) return Typuitslag::Mislukt;
        GRef<AtspiComponent> comp(atspi_accessible_get_component_iface(veld.get()));
        GRef<AtspiText> tekst(atspi_accessible_get_text_iface(veld.get()));
        if (!comp || !tekst) return Typuitslag::Mislukt;
        aangeraakt = true;
        a([&](GError** f) { return atspi_component_grab_focus(comp.get(), f); });
        int n = a([&](GError** f) { return atspi_text_get_character_count(tekst.get(), f); });
        int selecties = a([&](GError** f) { return atspi_text_get_n_selections(tekst.get(), f); });
        if (selecties > 0)
            a([&](GError** f) { return atspi_text_set_selection(tekst.get(), 0, 0, n, f); });
        else
            a([&](GError** f) { return atspi_text_add_selection(tekst.get(), 0, n, f); });
        if (!a([&](GError** f) { return atspi_generate_keyboard_event(0, doel.c_str(), ATSPI_KEY_STRING, f); }))
            return Typuitslag::GeenToetsen;
        // Right after typing the field may still hold old or partial text.
        for (;;) {
            GTekst nu{a([&](GError** f) { return atspi_text_get_text(tekst.get(), 0, -1, f); })};
            if (nu.tekst() == doel) return Typuitslag::Gezet;
            if (Klok::now() >= eind) return Typuitslag::Mislukt;
            std::this_thread::sleep_for(poll);
        }
    });
    // Typing that did not finish leaves part of the address in the user's
    // field with the suggestions open: Escape closes them, a second one puts
    // the page's own address back.
    if (aangeraakt && uitslag != Typuitslag::Gezet)
        for (int i = 0; i < 2; ++i) {
            GError* f = nullptr;
            atspi_generate_keyboard_event(toets_escape, nullptr, ATSPI_KEY_SYM, &f);
            if (f) g_error_free(f);
        }
    return uitslag;
}

Afloop AtspiTabs::bevestig(std::int32_t pid) {
    if (!s_->kan_typen) return false;
    std::lock_guard slot(s_->slot);
    (void)pid;
    GError* f = nullptr;
    bool ok = atspi_generate_keyboard_event(toets_return, nullptr, ATSPI_KEY_SYM, &f);
    if (f) g_error_free(f);
    return ok && !f;
}

Afloop AtspiTabs::onthoud_tabblad(std::int32_t pid, BrowserSoort) {
    return s_->vraag(pid, [&](Browser& b) {
        auto a = s_->lezing();
        if (!s_->zoek_venster(a, pid, b) || !b.venster) return false;
        b.tabblad = {eerste(a, b.venster.get(), ATSPI_ROLE_PAGE_TAB, nullptr, nullptr, ATSPI_STATE_SELECTED)};
        return b.tabblad.tab != nullptr;
    });
}

bool AtspiTabs::toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) {
    return s_->vraag(pid, [&](Browser& b) {
        auto a = s_->lezing();
        if (!b.app) b.app = s_->app_van(a, pid);
        return b.app && s_->toont(a, soort, b, adres);
    });
}

Afloop AtspiTabs::open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) {
    // The browser's own program against its running profile: it hands the
    // address to the running instance, which opens it as a new, selected tab.
    std::error_code fout;
    auto exe = uitvoerbaar_van(pid);
    if (exe && std::filesystem::exists(*exe, fout)) {
        // Only its running profile (and the sandbox choice without which
        // Chromium refuses to start at all), never another word of its command line.
        auto door = profiel_doorgeven(lees_procesbeeld(pid), soort, ::geteuid() == 0);
        std::vector<std::string> argv{*exe};
        argv.insert(argv.end(), door.argumenten.begin(), door.argumenten.end());
        if (soort != BrowserSoort::Chromium) argv.push_back("--new-tab");
        argv.emplace_back(adres);
        std::vector<char*> ruw;
        for (auto& a : argv) ruw.push_back(a.data());
        ruw.push_back(nullptr);
        gchar** omgeving = g_get_environ();
        for (const auto& [naam, waarde] : door.omgeving) omgeving = g_environ_setenv(omgeving, naam.c_str(), waarde.c_str(), TRUE);
        GError* f = nullptr;
        auto vlaggen = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL |
                                                G_SPAWN_DO_NOT_REAP_CHILD);
        GPid kind = 0;
        bool gestart = g_spawn_async(nullptr, ruw.data(), omgeving, vlaggen, nullptr, nullptr, &kind, &f);
        g_strfreev(omgeving);
        if (gestart) {
            std::lock_guard s(s_->overdracht_slot);
            s_->ruim_overdrachten_op();
            s_->overdrachten.emplace(pid, kind);
            return true;
        }
        if (f) g_error_free(f);
    }
    // A sandboxed browser: the desktop's default handler.
    std::string uri(adres);
    return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr) != FALSE;
}

bool AtspiTabs::geeft_door(std::int32_t pid) {
    std::lock_guard s(s_->overdracht_slot);
    s_->ruim_overdrachten_op();
    return s_->overdrachten.contains(pid);
}

bool AtspiTabs::stop_overdracht(std::int32_t pid) {
    // A browser that is gone may have been replaced by the hand-over itself
    // (it found the browser hung): that one is the browser now, and stays.
    auto stat = lees_procbestand("/proc/" + std::to_string(pid) + "/stat");
    auto toestand = stat_veld(stat, 3);
    if (!toestand || toestand->starts_with('Z') || toestand->starts_with('X')) return false;
    std::lock_guard s(s_->overdracht_slot);
    s_->ruim_overdrachten_op();
    auto [van, tot] = s_->overdrachten.equal_range(pid);
    if (van == tot) return false;
    for (auto o = van; o != tot; ++o) {
        // Only our own child, not yet reaped: its pid cannot have been reused.
        ::kill(o->second, SIGKILL);
        ::waitpid(o->second, nullptr, 0);
    }
    s_->overdrachten.erase(van, tot);
    return true;
}

Afloop AtspiTabs::sluit_onthouden(std::int32_t pid, BrowserSoort, EnigeTab enige) {
    return s_->vraag(pid, [&](Browser& b) {
        AtspiAccessible* tab = b.tabblad.tab.get();
        if (!tab) return false;
        auto einde = Klok::now() + 2 * s_->maat.lees_budget() + 1s;
        auto a = s_->aanroep(einde);
        auto weg = [&] {
            if (!is_weg(tab)) return false;
            b.tabblad = {};
            return true;
        };
        if (!b.tabblad.gedrukt) {
            if (enige == EnigeTab::LatenStaan) {
                // Its tabs only: Chromium's tab list holds a panel of its own beside them.
                GRef<AtspiAccessible> lijst(a([&](GError** f) { return atspi_accessible_get_parent(tab, f); }));
                int tabs = 0;
                for (int i = 0, n = lijst ? aantal_kinderen(a, lijst.get()) : 0; i < n && tabs < 2; ++i)
                    if (Acc k = kind(a, lijst.get(), i); k && rol(a, k.get()) == ATSPI_ROLE_PAGE_TAB) ++tabs;
                if (tabs < 2) return false;
            }
            // The close button is the tab's last button: Chromium puts its
            // mute button before it, and Gecko its sound indicator.
            auto knop = [&]() -> Acc {
                int n = aantal_kinderen(a, tab);
                for (int i = n - 1; i >= 0; --i) {
                    Acc k = kind(a, tab, i);
                    if (k && rol(a, k.get()) == ATSPI_ROLE_PUSH_BUTTON) return k;
                }
                return nullptr;
            };
            auto k = knop();
            for (int poging = 0; !k && poging < 2; ++poging) {
                // Narrow Gecko tabs drop the close button of unselected tabs:
                // select the tab again and close it then.
                doe_actie(a, tab, {"switch"});
                auto tot = Klok::now() + 500ms;
                while (!(k = knop()) && Klok::now() < tot) std::this_thread::sleep_for(poll);
            }
            if (!k) return false;
            // Pressed once, ever: Chromium keeps a closing tab in its tree
            // while it slides it away (a second or more on a loaded machine),
            // and its close button pressed then closes the tab beside it,
            // which is the lock page, or the window's last tab and with it
            // the browser. Marked before the press, which may land although
            // its answer does not come.
            b.tabblad.gedrukt = true;
            doe_actie(a, k.get(), {"press", "click", "doDefault"});
        }
        // A tab pressed before is only awaited, here and on later calls.
        while (!weg()) {
            if (Klok::now() >= einde) return false;
            std::this_thread::sleep_for(poll);
        }
        return true;
    });
}

Afloop AtspiTabs::sluit_venster_zonder_tabs(std::int32_t pid, BrowserSoort) {
    if (!s_->kan_typen) return Afloop::Geweigerd;
    return s_->vraag(pid, [&](Browser& b) {
        auto einde = Klok::now() + 2 * s_->maat.lees_budget() + 1s;
        auto a = s_->aanroep(einde);
        if (!s_->zoek_venster(a, pid, b) || !b.venster) return false;
        // The key goes to the input focus: only into the active window, and
        // never into one with tabs, where it would close a tab the user chose.
        if (!heeft_staat(a, b.venster.get(), ATSPI_STATE_ACTIVE) ||
            eerste(a, b.venster.get(), ATSPI_ROLE_PAGE_TAB, nullptr, nullptr, std::nullopt))
            return false;
        Acc venster = std::move(b.venster);
        b.veld.reset();
        GError* f = nullptr;
        bool gestuurd = atspi_generate_keyboard_event(toets_control, nullptr, ATSPI_KEY_LOCKMODIFIERS, &f) &&
                        atspi_generate_keyboard_event(toets_w, nullptr, ATSPI_KEY_SYM, &f);
        GError* los = nullptr;
        atspi_generate_keyboard_event(toets_control, nullptr, ATSPI_KEY_UNLOCKMODIFIERS, &los);
        if (los) g_error_free(los);
        if (f) {
            g_error_free(f);
            return false;
        }
        if (!gestuurd) return false;
        // A loaded browser takes a second or more to close a window.
        for (;;) {
            if (is_weg(venster.get())) return true;
            if (Klok::now() >= einde) return false;
            std::this_thread::sleep_for(poll);
        }
    });
}

bool AtspiTabs::zonder_boom(std::int32_t pid) {
    std::lock_guard s(s_->boom_slot);
    return s_->zonder.contains(pid);
}

}  // namespace zindra::platform::linuxos::dienst
