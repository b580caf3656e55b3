/*
 * Identifies running applications and browsers, and hides an application on request. lopende_app
 * turns a process record into a LopendeApp, taking the browser kind from the reported engine or,
 * failing that, from the fixed table of known ids. A LopendeApp is a snapshot that may be stale by
 * the time it is used, so verberg_app goes through vind_lopende_app to find the process again
 * before it asks the workspace to hide it. Its failures come back as values carrying a text.
 */
#include "platform/apps.hpp"

#include <array>

#include "platform/tekst.hpp"

namespace zindra::platform {

namespace {

using enum BrowserSoort;

// The macOS bundle identifiers first, then the Linux desktop-file ids (Debian
// and vendor packages) and Flatpak ids that differ from them; several Flatpak
// ids ("com.google.Chrome", "org.mozilla.firefox", "org.chromium.Chromium",
// "com.brave.Browser", "com.vivaldi.Vivaldi") are the macOS ones already.
constexpr std::array<BekendeBrowser, 54> tabel{{
    {"com.apple.Safari", "Safari", Safari},
    {"com.google.Chrome", "Google Chrome", Chromium},
    {"org.mozilla.firefox", "Firefox", Firefox},
    {"com.microsoft.edgemac", "Microsoft Edge", Chromium},
    {"com.brave.Browser", "Brave Browser", Chromium},
    {"company.thebrowser.Browser", "Arc", Chromium},
    {"company.thebrowser.dia", "Dia", Chromium},
    {"com.operasoftware.Opera", "Opera", Chromium},
    {"com.operasoftware.OperaGX", "Opera GX", Chromium},
    {"com.vivaldi.Vivaldi", "Vivaldi", Chromium},
    {"com.openai.atlas", "ChatGPT Atlas", Chromium},
    {"ai.perplexity.comet", "Comet", Chromium},
    {"app.zen-browser.zen", "Zen", Firefox},
    {"org.chromium.Chromium", "Chromium", Chromium},
    {"com.apple.SafariTechnologyPreview", "Safari Technology Preview", Safari},
    {"com.google.Chrome.beta", "Google Chrome Beta", Chromium},
    {"com.google.Chrome.dev", "Google Chrome Dev", Chromium},
    {"com.google.Chrome.canary", "Google Chrome Canary", Chromium},
    {"com.google.chrome.for.testing", "Google Chrome for Testing", Chromium},
    {"com.microsoft.edgemac.Beta", "Microsoft Edge Beta", Chromium},
    {"com.microsoft.edgemac.Dev", "Microsoft Edge Dev", Chromium},
    {"com.microsoft.edgemac.Canary", "Microsoft Edge Canary", Chromium},
    {"com.brave.Browser.beta", "Brave Browser Beta", Chromium},
    {"com.brave.Browser.nightly", "Brave Browser Nightly", Chromium},
    {"com.operasoftware.OperaNext", "Opera Beta", Chromium},
    {"com.operasoftware.OperaDeveloper", "Opera Developer", Chromium},
    {"com.vivaldi.Vivaldi.snapshot", "Vivaldi Snapshot", Chromium},
    {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition", Firefox},
    {"org.mozilla.nightly", "Firefox Nightly", Firefox},
    {"app.zen-browser.twilight", "Zen Twilight", Firefox},
    {"com.duckduckgo.macos.browser", "DuckDuckGo", Safari},
    {"com.kagi.kagimacOS", "Orion", Safari},
    {"ru.yandex.desktop.yandex-browser", "Yandex", Chromium},
    {"com.naver.Whale", "Naver Whale", Chromium},
    {"net.imput.helium", "Helium", Chromium},
    {"io.gitlab.librewolf-community.librewolf", "LibreWolf", Firefox},
    {"org.mozilla.librewolf", "LibreWolf", Firefox},
    {"net.waterfox.waterfox", "Waterfox", Firefox},
    {"one.ablaze.floorp", "Floorp", Firefox},
    {"net.mullvad.mullvadbrowser", "Mullvad Browser", Firefox},
    {"org.torproject.torbrowser", "Tor Browser", Firefox},
    {"firefox", "Firefox", Firefox},
    {"firefox-esr", "Firefox ESR", Firefox},
    {"librewolf", "LibreWolf", Firefox},
    {"io.gitlab.librewolf-community", "LibreWolf", Firefox},
    {"chromium", "Chromium", Chromium},
    {"chromium-browser", "Chromium", Chromium},
    {"google-chrome", "Google Chrome", Chromium},
    {"brave-browser", "Brave Browser", Chromium},
    {"microsoft-edge", "Microsoft Edge", Chromium},
    {"com.microsoft.Edge", "Microsoft Edge", Chromium},
    {"vivaldi-stable", "Vivaldi", Chromium},
    {"opera", "Opera", Chromium},
    {"com.opera.Opera", "Opera", Chromium},
}};

// Trailing slashes go first, so "/opt/app/" gives "app"; the path "/" alone gives an empty name.
std::string bestandsnaam(std::string_view pad) {
    while (pad.size() > 1 && pad.back() == '/') pad.remove_suffix(1);
    auto p = pad.rfind('/');
    return std::string(p == std::string_view::npos ? pad : pad.substr(p + 1));
}

}  // namespace

std::string_view soort_woord(BrowserSoort s) {
    switch (s) {
        case Chromium: return "chromium";
        case Safari: return "safari";
        case Firefox: return "firefox";
        case Geen: break;
    }
    // Reached for Geen and for a value outside the enum: an empty word stands for no browser.
    return {};
}

std::span<const BekendeBrowser> bekende_browsers() { return tabel; }

// The pointer refers to the static table, so it stays valid for the whole run and must not be
// freed. nullptr means the id is not in the table.
const BekendeBrowser* zoek_browser(std::string_view id) {
    for (const auto& rij : tabel)
        if (gelijk_ascii(rij.id, id)) return &rij;  // compares lengths first
    return nullptr;
}

BrowserSoort soort_van(Webmotor m) {
    switch (m) {
        case Webmotor::Gecko: return Firefox;
        case Webmotor::Chromium: return Chromium;
        case Webmotor::WebKit: return Safari;
        case Webmotor::Geen: break;
    }
    return Geen;
}

bool LopendeApp::is(std::string_view ander) const {
    // Without the emptiness check, an app that has no programma_id would match an empty ander.
    return gelijk_ascii(id, ander) || (!programma_id.empty() && gelijk_ascii(programma_id, ander));
}

std::optional<LopendeApp> lopende_app(const Proces& p) {
    if (p.pid < 1) return std::nullopt;
    LopendeApp app;
    app.pid = p.pid;
    // A process without an app id whose executable is /usr/lib/firefox/firefox gets the id
    // "firefox", which is a row in the table; with neither source the id stays empty.
    if (p.app_id)
        app.id = *p.app_id;
    else if (p.uitvoerbaar)
        app.id = bestandsnaam(*p.uitvoerbaar);
    app.naam = (p.naam && !p.naam->empty()) ? *p.naam : app.id;
    // Left empty when it equals the id, where a second comparison in is() would add nothing.
    if (p.programma_id && *p.programma_id != app.id) app.programma_id = *p.programma_id;
    // A reported engine decides, even when it is Geen: the table is then not consulted, so a known
    // id can still end up as no browser. The two flags are kept only beside an engine, so they
    // turn false when there is none.
    if (p.motor) {
        app.soort = soort_van(*p.motor);
        app.ingebed = p.ingebed && app.soort != Geen;
        app.browserbouw = p.browserbouw && app.soort != Geen;
    } else {
        const auto* rij = zoek_browser(app.id);
        app.soort = rij ? rij->soort : Geen;
    }
    return app;
}

std::optional<Proces> vind_lopende_app(Werkruimte& w, const LopendeApp& app) {
    if (app.pid < 0) return std::nullopt;
    auto p = w.met_pid(app.pid);
    if (!p) return std::nullopt;
    // The system can reuse a process id after its owner exits, so the app's id is derived afresh
    // from the live process and must match exactly; otherwise another app could be hidden in its
    // place.
    auto nu = lopende_app(*p);
    if (!nu || nu->id != app.id) return std::nullopt;
    return p;
}

std::expected<void, Verbergfout> verberg_app(Werkruimte& w, const LopendeApp& app) {
    auto p = vind_lopende_app(w, app);
    if (!p) return std::unexpected(Verbergfout{app.naam + " draait niet meer"});
    // A refusal breaks out to the general error below, while a timeout also sets the error's
    // second field, so callers can tell the two apart without reading the text.
    switch (w.verberg(p->pid).soort) {
        case Afloop::Gedaan: return {};
        case Afloop::Geweigerd: break;
        case Afloop::GeenAntwoord: return std::unexpected(Verbergfout{"het bureaublad antwoordde niet op tijd", true});
    }
    return std::unexpected(Verbergfout{app.naam + " laat zich niet verbergen"});
}

}  // namespace zindra::platform
