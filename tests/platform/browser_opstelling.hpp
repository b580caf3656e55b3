// A simulated desktop with one installed, running browser of each kind that
// events drive.
#pragma once

#include "app/hulp/tijdelijk.hpp"
#include "fakes/nep_bureaublad.hpp"
#include "platform/apps.hpp"

namespace zindra::platform::test {

using namespace zindra::platform::mac;

// Writes a browser bundle with a scripting dictionary into a temporary folder, registers and
// starts it on the fake desktop, and gives it a fake browser that answers for its pid. Tests then
// change that browser's state or look at the events recorded in `d`. The references all point into
// `n`, which therefore has to be declared before them.
struct BrowserOpstelling {
    proef::TijdelijkeMap map;
    nep::NepPlatform n;
    Platform& p = n.platform;
    mac::Macbureaublad& mac = n.mac;
    nep::NepBureaublad& d = n.bureau;

    // Installs a browser with the usual dictionary and starts it as `pid`.
    LopendeApp start_browser(const std::string& id, std::int32_t pid, BrowserSoort soort = BrowserSoort::Chromium,
                             std::string adres = "https://example.org/") {
        bool safari = soort == BrowserSoort::Safari;
        auto pad = nep::maak_bundel(map.pad, id + ".app", {{"CFBundleIdentifier", id}, {"OSAScriptingDefinition", "b.sdef"}},
                                    {}, std::pair{"b.sdef", nep::sdef_met(safari ? "current tab" : "active tab",
                                                                          safari ? "cTab" : "acTa", safari ? "pURL" : "URL ")});
        d.installaties[id] = pad;
        d.start(pid, id, id + " naam", pad);
        nep::NepBrowser b;
        // The same codes as in the dictionary written above; change the two together.
        b.termen = {code("cwin"), code(safari ? "cTab" : "acTa"), code(safari ? "pURL" : "URL ")};
        b.adres = std::move(adres);
        d.browsers[pid] = b;
        return *lopende_app(*d.met_pid(pid));
    }
    nep::NepBrowser& browser(std::int32_t pid) { return d.browsers.at(pid); }
    std::size_t gestuurd() { return d.gestuurd.size(); }
    // Needs at least one sent event, since back() on an empty list is undefined.
    bool laatste_mocht_vragen() { return !(d.gestuurd.back().second & stuur_zonder_toestemmingsvraag); }
};

}  // namespace zindra::platform::test
