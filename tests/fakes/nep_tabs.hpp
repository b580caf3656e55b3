// The simulated desktop as this computer's back end shows it: applications
// known by their desktop entries (a desktop-file id without ".desktop", the
// entry's path, the executable and the web engine it mapped), the desktop's
// accessibility switch as the one permission, and the browsers read and
// driven through a simulated tab service (one browser window), as on Linux.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fakes/nep_bureaublad.hpp"
#include "platform/linux/tab_browsers.hpp"

namespace zindra::platform::nep {

// One browser window: what its front tab shows and how it takes a redirect.
struct NepTabs final : linuxos::Tabdienst {
    using TabLezing = linuxos::TabLezing;
    using Typuitslag = linuxos::Typuitslag;

    TabLezing::Soort soort = TabLezing::Adres;
    std::string adres = "https://www.afleiding.test/watch";
    bool adresbalk = true;  // the window shows a browser's address field
    Typuitslag typen = Typuitslag::Gezet;
    bool return_werkt = true;
    // After Return the old page goes and the new one is still loading at
    // any deadline (a loaded machine): nothing to read.
    bool laadt_traag = false;
    bool opent = true;
    bool sluit = true;
    int sluit_weigert = 0;  // closes that fail before `sluit` decides
    bool naast = true;  // the locked tab has another beside it
    bool tabbladen = true;  // the window shows tabs (no popup)
    bool venster_sluit = true;  // a window without tabs closes on the browser's key
    std::string veld;
    std::string elders;  // what another window of the browser shows
    // The browser's own program handing an opened address over still runs
    // this many asks more; the address shows once it ended. Below zero: it never ends.
    int door_geven = 0;
    std::string onderweg;
    std::set<std::int32_t> zonder;
    std::vector<std::string> stappen;
    std::function<void()> bij_typen;  // runs while an address is typed

    std::optional<std::int32_t> actief;  // the process of the active frame, where the bus names one
    std::optional<std::int32_t> actieve_pid() override { return actief; }
    TabLezing lees(std::int32_t, BrowserSoort) override {
        return {soort, soort == TabLezing::Adres ? adres : "", adresbalk};
    }
    Typuitslag typ_adres(std::int32_t, BrowserSoort, std::string_view a, std::chrono::nanoseconds) override {
        stappen.push_back("typ");
        if (bij_typen) bij_typen();
        if (typen == Typuitslag::Gezet) veld = a;
        return typen;
    }
    Afloop bevestig(std::int32_t) override {
        stappen.push_back("return");
        if (laadt_traag)
            soort = TabLezing::Niets;
        else if (return_werkt)
            adres = veld;
        return true;
    }
    Afloop onthoud_tabblad(std::int32_t, BrowserSoort) override {
        stappen.push_back("onthoud");
        return tabbladen;
    }
    Afloop sluit_venster_zonder_tabs(std::int32_t, BrowserSoort) override {
        stappen.push_back("sluit venster");
        if (tabbladen || !venster_sluit) return false;
        adres = "https://rustig.test/opener";  // the window that opened it comes to the front
        return true;
    }
    Afloop open_in_browser(std::int32_t, BrowserSoort, std::string_view a) override {
        stappen.push_back("open");
        if (door_geven != 0)
            onderweg = a;
        else if (opent)
            elders = a;
        return true;
    }
    bool geeft_door(std::int32_t) override {
        if (door_geven > 0 && --door_geven == 0 && opent) elders = onderweg;
        return door_geven != 0;
    }
    bool stop_overdracht(std::int32_t) override {
        if (door_geven == 0) return false;
        stappen.push_back("stop overdracht");
        door_geven = 0;
        return true;
    }
    bool toont_ergens(std::int32_t, BrowserSoort, std::string_view a) override { return adres == a || elders == a; }
    Afloop sluit_onthouden(std::int32_t, BrowserSoort, EnigeTab enige) override {
        bool ook_als_enige = enige == EnigeTab::OokSluiten;
        stappen.push_back(ook_als_enige ? "sluit" : "sluit naast");
        if (sluit_weigert > 0) return --sluit_weigert, false;
        return sluit && (ook_als_enige || naast);
    }
    bool zonder_boom(std::int32_t pid) override { return zonder.contains(pid); }

    std::size_t getypt() const { return std::size_t(std::count(stappen.begin(), stappen.end(), "typ")); }
};

// The simulated desktop's processes and switch (on), its browsers behind the
// tab service.
struct NepLinuxPlatform {
    NepBureaublad bureau;
    NepTabs tabs;
    linuxos::TabBrowsers browsers{&tabs, bureau, bureau, bureau};
    Platform platform{bureau, bureau, browsers, bureau};
    NepLinuxPlatform() { bureau.vertrouwd_ = true; }
};

// An application as the Linux back end reports it, with its desktop entry
// written to `map`/applications: `id` is the desktop-file id without
// ".desktop", `exec` the executable's path.
struct DesktopApp {
    std::string id;
    std::string naam;
    std::string exec;
    std::optional<Webmotor> motor = Webmotor::Geen;
};

inline Proces linux_proces(const std::filesystem::path& map, std::int32_t pid, const DesktopApp& a) {
    auto pad = map / "applications" / (a.id + ".desktop");
    std::filesystem::create_directories(pad.parent_path());
    std::ofstream(pad) << "[Desktop Entry]\nType=Application\nName=" << a.naam << "\nExec=" << a.exec << " %U\n";
    Proces p;
    p.pid = pid;
    p.app_id = a.id;
    p.naam = a.naam;
    p.app_pad = pad.native();
    p.uitvoerbaar = a.exec;
    p.motor = a.motor;
    return p;
}

inline const DesktopApp firefox_esr{"firefox-esr", "Firefox ESR", "/usr/lib/firefox-esr/firefox-esr", Webmotor::Gecko};
inline const DesktopApp chromium{"chromium", "Chromium", "/usr/lib/chromium/chromium", Webmotor::Chromium};
// A WebKitGTK browser: its pages live out of the tree its window shows.
inline const DesktopApp epiphany{"org.gnome.Epiphany", "Web", "/usr/bin/epiphany", Webmotor::WebKit};

}  // namespace zindra::platform::nep
