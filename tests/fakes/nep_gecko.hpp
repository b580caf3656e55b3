// A Gecko browser on the simulated desktop: one standard window with the
// toolbar and its address field, and the tab panel with one tab that holds a
// page. The address field takes a value, the first suggestion row and the
// Return key load it into the tab.
#pragma once

#include <functional>

#include "fakes/nep_bureaublad.hpp"
#include "platform/apps.hpp"

namespace zindra::platform::nep {

using Attr = std::map<std::string, Waarde, std::less<>>;

inline Waarde tekst(std::string s) { return Waarde{std::move(s)}; }

struct GeckoOpstelling {
    NepPlatform n;
    Platform& p = n.platform;
    mac::Macbureaublad& mac = n.mac;
    NepBureaublad& d = n.bureau;
    LopendeApp app{"org.mozilla.firefox", "Firefox", 20, BrowserSoort::Firefox};
    std::uint64_t app_el = 0, venster = 0, urlbar = 0, invoer = 0, resultaten = 0, rij = 0, vlak = 0, tab = 0,
                  pagina = 0, inhoud = 0;
    // What the first suggestion row shows for a typed text; none: no row text.
    std::function<std::string(const std::string&)> rij_titel = [](const std::string& s) {
        auto k = s.find("://");
        return (k == std::string::npos ? s : s.substr(k + 3)) + " \xE2\x80\x94 Bezoeken";
    };
    bool volgt_return = true;
    std::string aanvulling;  // what the browser's completion appends once after a set

    explicit GeckoOpstelling(std::string adres = "https://www.youtube.com/watch") {
        d.vertrouwd_ = true;
        d.start(app.pid, app.id, app.naam);
        d.voor = app.pid;
        app_el = d.app_van(app.pid);
        venster = nieuw_venster(0);
        auto& a = d.element(app_el).attr;
        a["AXFocusedWindow"] = el(venster);
        a["AXMainWindow"] = el(venster);
        a["AXFrontmost"] = Waarde{true};
        a["AXHidden"] = Waarde{false};
        d.element(pagina).attr["AXURL"] = Waarde{Url{adres}};
        d.bij_toets = [this](std::int32_t, std::uint16_t toets) {
            auto focus = d.element(app_el).attr["AXFocusedUIElement"];
            if (toets == 36 && volgt_return && focus == el(invoer)) laad();
        };
    }

    static Waarde el(std::uint64_t id) { return Waarde{Element{id}}; }
    static Attr met_kader(Attr a, double x, double y, double b, double h) {
        a["AXPosition"] = Waarde{Punt{x, y}};
        a["AXSize"] = Waarde{Maat{b, h}};
        return a;
    }
    std::uint64_t nieuw(std::uint64_t ouder, std::string rol, std::string dom_id = {}, Attr a = {}) {
        a["AXRole"] = tekst(std::move(rol));
        if (!dom_id.empty()) a["AXDOMIdentifier"] = tekst(std::move(dom_id));
        return d.nieuw_element(app.pid, ouder, std::move(a));
    }

    // A window at horizontal offset `x`, with everything a browser window has.
    std::uint64_t nieuw_venster(double x) {
        auto v = nieuw(app_el, "AXWindow", {}, met_kader({{"AXSubrole", tekst("AXStandardWindow")}}, x, 0, 1000, 800));
        auto toolbox = nieuw(v, "AXToolbar", "navigator-toolbox");
        auto navbalk = nieuw(toolbox, "AXGroup", "nav-bar");
        urlbar = nieuw(navbalk, "AXGroup", "urlbar");
        invoer = nieuw(urlbar, "AXTextField", "urlbar-input", {{"AXValue", tekst("")}});
        resultaten = nieuw(urlbar, "AXList", "urlbar-results");
        rij = nieuw(resultaten, "AXRow", "", {{"AXTitle", tekst("")}});
        auto browser = nieuw(v, "AXGroup", "browser");
        auto doos = nieuw(browser, "AXGroup", "tabbrowser-tabbox");
        vlak = nieuw(doos, "AXGroup", "tabbrowser-tabpanels", met_kader({}, x, 100, 1000, 700));
        tab = nieuw(vlak, "AXGroup", "", met_kader({}, x, 100, 1000, 700));
        pagina = nieuw(tab, "AXWebArea", "", met_kader({}, x, 100, 1000, 700));
        inhoud = nieuw(pagina, "AXGroup", "", met_kader({}, x, 100, 1000, 700));

        auto invoer_id = invoer;
        d.element(invoer).bij_zet = [this, invoer_id](std::string_view attribuut, const Waarde& w) {
            auto& veld = d.element(invoer_id);
            if (attribuut != "AXValue") return -25205;
            auto s = std::get<std::string>(w.v);
            if (!aanvulling.empty()) s += std::exchange(aanvulling, "");
            veld.attr["AXValue"] = tekst(s);
            d.element(app_el).attr["AXFocusedUIElement"] = el(invoer_id);
            d.element(rij).attr["AXTitle"] = tekst(rij_titel(std::get<std::string>(w.v)));
            return 0;
        };
        d.element(rij).bij_actie = [this](std::string_view actie) {
            if (actie != "AXPress") return -25206;
            laad();
            return 0;
        };
        return v;
    }

    // The tab loads what the address field holds.
    void laad() {
        auto veld = std::get<std::string>(d.element(invoer).attr["AXValue"].v);
        d.element(pagina).attr["AXURL"] = Waarde{Url{veld}};
    }
    std::string adres() { return *std::get<Url>(d.element(pagina).attr["AXURL"].v).absoluut; }
    std::size_t keer_gezet(std::uint64_t id, std::string_view attribuut) {
        std::size_t keer = 0;
        for (auto& [e, a] : d.gezet) keer += e == id && a == attribuut;
        return keer;
    }
};

}  // namespace zindra::platform::nep
