// A simulated desktop for tests: running applications and a frontmost one,
// installed bundles on disk, browsers that answer events about their front
// tab, accessibility trees of applications, the program's permissions, and a
// virtual monotonic clock.
#pragma once

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/diensten.hpp"
#include "platform/mac/browsers.hpp"
#include "platform/mac/macbureaublad.hpp"
#include "platform/mac/diensten.hpp"
#include "platform/platform.hpp"

namespace zindra::platform::nep {

using namespace zindra::platform::mac;

// One browser's behaviour towards events.
struct NepBrowser {
    TabTermen termen;                     // the terms it understands
    std::string adres;                    // what its front tab shows
    std::int32_t automatisering = 0;      // 0 allowed, -1744 never asked, -1743 refused
    // Takes the place of automatisering once a question is put; the default 0 means consent is
    // given.
    std::int32_t na_vraag = 0;            // what the consent dialog turns into
    // Reported before permission is looked at, so no question is recorded for it.
    std::int32_t status = 0;              // a transport failure to report instead
    // Comes back inside a delivered reply, for reads and redirects alike, once permission holds.
    std::optional<std::int32_t> errn;     // an error of its own to answer with
    Code tekst_type = code("utf8");
    // The redirect is counted and reports success, but adres stays as it was.
    bool negeert_verleggen = false;
    std::optional<std::int32_t> verleg_fout;  // an error of its own for a redirect only
    // Counts the reads that were answered with the address, not those refused earlier.
    int gelezen = 0;
    // Counts redirects that reached the browser, also those that then fail or are ignored.
    int verlegd = 0;
};

// One accessibility element. Attributes set here are answered as they are;
// "AXChildren" and "AXParent" follow the tree unless set, and an
// application's "AXWindows" are its children unless set.
struct NepElement {
    std::int32_t pid = 0;
    // ouder and kinderen hold the same link from both ends. nieuw_element fills in both; a test
    // that changes one by hand must change the other too.
    std::optional<std::uint64_t> ouder;
    std::vector<std::uint64_t> kinderen;
    std::map<std::string, Waarde, std::less<>> attr;
    // The element stays in the map, so its id is not given out again, but lists of children leave
    // it out.
    bool weg = false;  // its object went away: every request answers "no longer valid"
    // Its result becomes the status of the action.
    std::function<std::int32_t(std::string_view actie)> bij_actie;
    // When set it replaces the storing of the value, so the hook itself must write attr if a later
    // read is to see it.
    std::function<std::int32_t(std::string_view attribuut, const Waarde&)> bij_zet;
};

// One object plays the workspace, the event service, accessibility and the clock, so a change to a
// process shows in all of them. Tests set the public fields directly and read the recorded calls
// from them; with other threads running they need to hold slot for that.
class NepBureaublad final : public Werkruimte, public Eventdienst, public Toegang, public Tijd {
public:
    // Recursive because methods call each other with the lock held, as app_element calls app_van
    // and that nieuw_element. Most hooks run under it too and may call back on the same thread,
    // but must not wait for another thread that needs it.
    std::recursive_mutex slot;
    std::map<std::int32_t, Proces> processen;
    // May name a pid that is not in processen; voorste then finds nothing.
    std::optional<std::int32_t> voor;
    std::map<std::string, std::string> installaties;  // bundle id -> path
    std::map<std::int32_t, NepBrowser> browsers;
    std::set<std::int32_t> weigert_verbergen;
    // Hiding these gets no answer, as from a desktop service that hung; the
    // count of such hides left, then they are done.
    std::map<std::int32_t, int> verbergen_zonder_antwoord;
    // Attempts to hide, including refused ones but not those left without an answer.
    std::vector<std::int32_t> verborgen;
    // Processes with a window on screen again after a hide (the window
    // showed itself again); a hide takes a process out.
    std::set<std::int32_t> weer_getoond;
    std::vector<std::int32_t> naar_voren;
    int eigen_verheven = 0;
    std::vector<std::string> geopend;
    std::map<std::string, std::string> iconen;  // canonical path -> PNG bytes
    int iconen_getekend = 0;
    // Holds each event with its mode, whatever the answer was.
    std::vector<std::pair<AppleEvent, std::uint32_t>> gestuurd;
    std::vector<std::int32_t> toestemming_gevraagd;
    std::function<void()> bij_verleggen;  // runs while a redirect is under way
    bool privacy_veranderd = false;
    // False at the start, so element requests are refused until a test grants access.
    bool vertrouwd_ = false;
    int toegang_gevraagd = 0;
    int voorste_gevraagd = 0;
    // Starting at one hour leaves room to subtract shorter spans without going below zero.
    std::chrono::nanoseconds klok{std::chrono::hours(1)};
    // Adds up slaap alone; verstrijk moves the clock without counting here.
    std::chrono::nanoseconds geslapen{0};
    // Accessibility.
    std::map<std::uint64_t, NepElement> elementen;
    std::map<std::int32_t, std::uint64_t> app_ids;
    std::set<std::int32_t> stil;  // applications that do not answer in time
    std::optional<std::uint64_t> systeem;
    std::vector<float> wachttijden;
    std::size_t ax_vragen = 0;
    // Records attempts to set, so also the ones bij_zet refuses.
    std::vector<std::pair<std::uint64_t, std::string>> gezet;  // element, attribute
    bool toetsen_toegestaan = true;
    std::vector<std::pair<std::int32_t, bool>> toetsen;  // pid, down
    std::function<void(std::int32_t pid, std::uint16_t toets)> bij_toets;

    // A running application; with `pad` for a bundle installed there.
    void start(std::int32_t pid, std::optional<std::string> id, std::optional<std::string> naam,
               std::optional<std::string> pad = std::nullopt) {
        std::lock_guard s(slot);
        Proces p;
        p.pid = pid;
        p.app_id = std::move(id);
        p.naam = std::move(naam);
        p.app_pad = std::move(pad);
        // A process without an id gets an executable path instead, "/usr/bin/tool" when it has no
        // name either.
        if (!p.app_id) p.uitvoerbaar = "/usr/bin/" + p.naam.value_or("tool");
        // Starting a pid that is in use replaces the old process.
        processen[pid] = p;
    }
    // The browser and the front position go with the process. Its elements and app_ids entry stay,
    // so the same pid started again gets its old tree back.
    void stop(std::int32_t pid) {
        std::lock_guard s(slot);
        processen.erase(pid);
        browsers.erase(pid);
        if (voor == pid) voor.reset();
    }

    // Werkruimte
    std::optional<Proces> voorste() override {
        std::lock_guard s(slot);
        ++voorste_gevraagd;
        if (!voor) return std::nullopt;
        return met_pid(*voor);
    }
    std::optional<Proces> met_pid(std::int32_t pid) override {
        std::lock_guard s(slot);
        auto it = processen.find(pid);
        if (it == processen.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Proces> met_app_id(std::string_view id) override {
        std::lock_guard s(slot);
        std::vector<Proces> uit;
        // A process without an id matches nothing, not even an empty one. The result is in order
        // of pid.
        for (auto& [pid, p] : processen)
            if (p.app_id == id) uit.push_back(p);
        return uit;
    }
    Afloop verberg(std::int32_t pid) override {
        std::lock_guard s(slot);
        // With a count of 2, the first two calls get no answer and leave no trace in verborgen;
        // the third is handled as usual.
        if (auto it = verbergen_zonder_antwoord.find(pid); it != verbergen_zonder_antwoord.end() && it->second > 0) {
            --it->second;
            return Afloop::GeenAntwoord;
        }
        verborgen.push_back(pid);
        if (!weigert_verbergen.contains(pid)) weer_getoond.erase(pid);
        // The pid is not checked against processen, so hiding an unknown process succeeds unless
        // it is set to refuse.
        return !weigert_verbergen.contains(pid);
    }
    // The answer is never empty here; a pid counts as hidden unless it is in weer_getoond.
    std::optional<bool> toont(std::int32_t pid) override {
        std::lock_guard s(slot);
        return weer_getoond.contains(pid);
    }
    Afloop haal_naar_voren(std::int32_t pid) override {
        std::lock_guard s(slot);
        // The request is noted but voor does not change; a test that wants a new front application
        // sets it.
        naar_voren.push_back(pid);
        return processen.contains(pid);
    }
    Afloop verhef_eigen() override {
        std::lock_guard s(slot);
        ++eigen_verheven;
        return Afloop::Gedaan;
    }
    std::optional<std::string> app_pad(std::string_view id) override {
        std::lock_guard s(slot);
        auto it = installaties.find(std::string(id));
        if (it == installaties.end()) return std::nullopt;
        return it->second;
    }
    void open_url(std::string_view adres) override {
        std::lock_guard s(slot);
        geopend.emplace_back(adres);
    }
    ProcesPeiling peil(std::int32_t pid) override {
        std::lock_guard s(slot);
        return processen.contains(pid) ? ProcesPeiling::Leeft : ProcesPeiling::Weg;
    }
    std::optional<std::string> icoon_png(const std::string& pad) override {
        std::lock_guard s(slot);
        // Counted before the lookup, so requests for an icon that does not exist count too.
        ++iconen_getekend;
        auto it = iconen.find(pad);
        if (it == iconen.end()) return std::nullopt;
        return it->second;
    }
    // Windows that appeared since the last round: none unless a test gives them.
    std::vector<std::int32_t> nieuwe_vensters;
    std::vector<Proces> verschenen() override {
        std::lock_guard s(slot);
        std::vector<Proces> uit;
        // The exchange empties the list, so a window is reported once; pids that no longer run are
        // dropped.
        for (auto pid : std::exchange(nieuwe_vensters, {}))
            if (auto p = met_pid(pid)) uit.push_back(std::move(*p));
        return uit;
    }
    // News of the front application: none unless a test gives it.
    std::function<Wekking(std::chrono::milliseconds)> bij_wachten;
    // Takes no lock, so a hook that really waits does not hold up other threads. Without a hook it
    // returns at once and leaves the clock alone.
    Wekking wacht_op_verandering(std::chrono::milliseconds duur) override {
        return bij_wachten ? bij_wachten(duur) : Wekking::Onbekend;
    }

    // Eventdienst
    EventAntwoord stuur(const AppleEvent& e, std::uint32_t modus, int) override {
        // The checks run from the outside in: the process, the transport, permission, the
        // browser's own error, its terms, and then the read or redirect. The first that fails
        // decides the answer, so a browser with both status and errn set reports status.
        std::lock_guard s(slot);
        gestuurd.emplace_back(e, modus);
        auto it = browsers.find(e.pid);
        if (it == browsers.end() || !processen.contains(e.pid)) return {-600, false, {}, {}};
        auto& b = it->second;
        if (b.status != 0) return {b.status, false, {}, {}};
        // After the question the same event goes on with the new state. With na_vraag at 0 it is
        // answered normally; with -1743 it is refused on the next line. When the mode forbids the
        // question, -1744 goes back and nothing is recorded.
        if (b.automatisering == -1744 && !(modus & stuur_zonder_toestemmingsvraag)) {
            toestemming_gevraagd.push_back(e.pid);
            b.automatisering = b.na_vraag;
        }
        if (b.automatisering != 0) return {b.automatisering, false, {}, {}};
        if (b.errn) return {0, true, b.errn, {}};
        if (!begrijpt(b, e.direct)) return {0, true, -1728, {}};
        // A "setd" event is a redirect; an event with another id is treated as a read.
        if (e.id == code("setd")) {
            ++b.verlegd;
            // Runs with slot held and before the address changes, so it can still set verleg_fout
            // or negeert_verleggen for this very redirect.
            if (bij_verleggen) bij_verleggen();
            if (b.verleg_fout) return {0, true, b.verleg_fout, {}};
            if (!b.negeert_verleggen && e.data) b.adres = *e.data;
            return {0, true, {}, {}};
        }
        ++b.gelezen;
        return {0, true, {}, tekst(b.tekst_type, b.adres)};
    }
    std::int32_t bepaal_toestemming(std::int32_t pid, Vragen vragen) override {
        std::lock_guard s(slot);
        auto it = browsers.find(pid);
        if (it == browsers.end()) return -600;
        // Stores the outcome as stuur does, so a later event does not ask again.
        if (it->second.automatisering == -1744 && vragen == Vragen::Mag) {
            toestemming_gevraagd.push_back(pid);
            it->second.automatisering = it->second.na_vraag;
        }
        return it->second.automatisering;
    }
    bool abonneer_privacy() override { return true; }
    std::optional<bool> privacy_gewijzigd() override {
        std::lock_guard s(slot);
        // Reading clears the flag, so one change is reported once.
        return std::exchange(privacy_veranderd, false);
    }

    // Toegang
    bool vertrouwd(Vragen vraag) override {
        std::lock_guard s(slot);
        // Counts calls that may ask the user; asking does not change vertrouwd_.
        if (vraag == Vragen::Mag) ++toegang_gevraagd;
        return vertrouwd_;
    }

    // Toegang: elements
    std::optional<Element> app_element(std::int32_t pid) override {
        std::lock_guard s(slot);
        // Handing out the element does not need vertrouwd_; the refusal comes when the element is
        // used.
        if (!processen.contains(pid)) return std::nullopt;
        return Element{app_van(pid)};
    }
    std::optional<Element> systeem_element() override {
        std::lock_guard s(slot);
        // Made on first use and then kept, with pid 0 and no parent.
        if (!systeem) systeem = nieuw_element(0, std::nullopt, {});
        return Element{*systeem};
    }
    AxKopie kopieer(Element e, std::string_view attribuut) override {
        std::lock_guard s(slot);
        auto [status, el] = vraag(e);
        if (!el) return {status, {}};
        auto w = lees(*el, e.id, attribuut);
        if (!w) return {ax_niet_ondersteund, {}};
        return {ax_gelukt, std::move(w)};
    }
    AxKopie kopieer_meerdere(Element e, const std::vector<std::string_view>& attributen) override {
        std::lock_guard s(slot);
        auto [status, el] = vraag(e);
        if (!el) return {status, {}};
        Waardelijst uit;
        // An attribute that is missing gets an error value in its own place, so the list lines up
        // with the names asked for. The call as a whole succeeds even if all are missing.
        for (auto a : attributen) uit.push_back(lees(*el, e.id, a).value_or(Waarde{FoutWaarde{ax_niet_ondersteund}}));
        return {ax_gelukt, Waarde{std::move(uit)}};
    }
    // The deepest element whose frame holds the point.
    AxRaak element_op_punt(Element app, float x, float y) override {
        std::lock_guard s(slot);
        auto [status, el] = vraag(app);
        if (!el) return {status, {}};
        std::optional<std::uint64_t> beste;
        std::size_t beste_diepte = 0;
        // Walks the whole tree below. An element that is gone hides its descendants, but one
        // without a frame, or with a frame beside the point, does not, so a child outside its
        // parent is still found.
        std::function<void(std::uint64_t, std::size_t)> daal = [&](std::uint64_t id, std::size_t diepte) {
            auto& e = elementen.at(id);
            if (e.weg) return;
            auto p = e.attr.find("AXPosition");
            auto m = e.attr.find("AXSize");
            if (p != e.attr.end() && m != e.attr.end()) {
                // Where both attributes are set, AXPosition must hold a Punt and AXSize a Maat;
                // std::get throws on another kind.
                auto pt = std::get<Punt>(p->second.v);
                auto mt = std::get<Maat>(m->second.v);
                // The right and lower edges do not belong to the frame: x 10 with width 5 covers
                // 10 up to but not including 15. At equal depth the later element wins, because of
                // the >= on depth.
                if (x >= pt.x && y >= pt.y && x < pt.x + mt.breedte && y < pt.y + mt.hoogte && diepte >= beste_diepte) {
                    beste = id;
                    beste_diepte = diepte;
                }
            }
            for (auto k : e.kinderen) daal(k, diepte + 1);
        };
        // The search starts at the children, so the application element itself is never the hit.
        for (auto k : el->kinderen) daal(k, 1);
        if (!beste) return {ax_geen_waarde, {}};
        return {ax_gelukt, Element{*beste}};
    }
    std::int32_t zet_attribuut(Element e, std::string_view attribuut, const Waarde& w) override {
        std::lock_guard s(slot);
        auto [status, el] = vraag(e);
        if (!el) return status;
        // Noted before the hook runs, so a test also sees attempts that were refused.
        gezet.emplace_back(e.id, std::string(attribuut));
        if (el->bij_zet) return el->bij_zet(attribuut, w);
        el->attr[std::string(attribuut)] = w;
        return ax_gelukt;
    }
    std::int32_t voer_uit(Element e, std::string_view actie) override {
        std::lock_guard s(slot);
        auto [status, el] = vraag(e);
        if (!el) return status;
        return el->bij_actie ? el->bij_actie(actie) : -25206;
    }
    std::int32_t zet_wachttijd(Element, float seconden) override {
        std::lock_guard s(slot);
        // The element is not looked up, so this works without access and does not add to
        // ax_vragen.
        wachttijden.push_back(seconden);
        return ax_gelukt;
    }
    bool mag_toetsen_sturen() override {
        std::lock_guard s(slot);
        return toetsen_toegestaan;
    }
    bool stuur_toets(std::int32_t pid, std::uint16_t toets, Toetsslag slag) override {
        bool neer = slag == Toetsslag::Neer;
        std::lock_guard s(slot);
        // A key for a process that is gone fails without being recorded. toetsen_toegestaan plays
        // no part here; mag_toetsen_sturen is what reports it.
        if (!processen.contains(pid)) return false;
        toetsen.emplace_back(pid, neer);
        // The hook runs for the key going down, not for its release, and with slot held.
        if (neer && bij_toets) bij_toets(pid, toets);
        return true;
    }

    // Building trees.
    std::uint64_t app_van(std::int32_t pid) {
        std::lock_guard s(slot);
        // One root per pid, made when first asked for, so a test can hang elements under it before
        // the program looks.
        auto it = app_ids.find(pid);
        if (it != app_ids.end()) return it->second;
        auto id = nieuw_element(pid, std::nullopt, {{"AXRole", Waarde{std::string("AXApplication")}}});
        app_ids[pid] = id;
        return id;
    }
    std::uint64_t nieuw_element(std::int32_t pid, std::optional<std::uint64_t> ouder,
                                std::map<std::string, Waarde, std::less<>> attr) {
        std::lock_guard s(slot);
        // Ids start at 1. Should a test have erased element 1 of three, size + 1 gives 3, which is
        // taken, and the loop moves on to 4.
        std::uint64_t id = elementen.size() + 1;
        while (elementen.contains(id)) ++id;
        elementen[id] = NepElement{pid, ouder, {}, std::move(attr), false, {}, {}};
        // The parent has to exist already, as at() throws for an unknown id.
        if (ouder) elementen.at(*ouder).kinderen.push_back(id);
        return id;
    }
    // The reference stays good when elements are added, since a map does not move its nodes. The
    // lock is released on return, so it does not cover changes made through the reference.
    NepElement& element(std::uint64_t id) {
        std::lock_guard s(slot);
        return elementen.at(id);
    }

    // Tijd
    std::chrono::nanoseconds monotoon() override {
        std::lock_guard s(slot);
        return klok;
    }
    void slaap(std::chrono::milliseconds duur) override {
        std::lock_guard s(slot);
        // Returns at once; time passes on the virtual clock alone.
        klok += duur;
        geslapen += duur;
    }
    void verstrijk(std::chrono::nanoseconds d) {
        std::lock_guard s(slot);
        klok += d;
    }

    static Descriptor tekst(Code type, const std::string& s) {
        if (type == code("utxt") || type == code("ut16")) {
            std::string data;
            for (char c : s) {  // ASCII is enough for the tests
                // The cast through unsigned char keeps a byte above 127 from turning into a large
                // 16-bit value.
                char16_t u = static_cast<unsigned char>(c);
                char b[2];
                // Copies the unit in the machine's own byte order: on a little-endian one 'A'
                // becomes 0x41 0x00.
                std::memcpy(b, &u, 2);
                data.append(b, 2);
            }
            return {type, data};
        }
        return {type, s};
    }

private:
    // The element behind a request, or the status that refuses it.
    std::pair<std::int32_t, NepElement*> vraag(Element e) {
        // Counted before the checks, so refused requests count too. Access comes first: without it
        // even an unknown id gets ax_geen_toegang.
        ++ax_vragen;
        if (!vertrouwd_) return {ax_geen_toegang, nullptr};
        auto it = elementen.find(e.id);
        if (it == elementen.end() || it->second.weg) return {ax_ongeldig, nullptr};
        // A silent application still answers ax_ongeldig for an element that is gone, because that
        // is tested earlier.
        if (stil.contains(it->second.pid)) return {ax_stil, nullptr};
        return {ax_gelukt, &it->second};
    }
    std::optional<Waarde> lees(const NepElement& e, std::uint64_t id, std::string_view attribuut) {
        // A value set by a test goes before one derived from the tree, so AXChildren can be made
        // to differ from kinderen.
        if (auto it = e.attr.find(attribuut); it != e.attr.end()) return it->second;
        auto lijst = [this](const std::vector<std::uint64_t>& ids) {
            Waardelijst l;
            for (auto k : ids)
                if (!elementen.at(k).weg) l.push_back(Waarde{Element{k}});
            return Waarde{std::move(l)};
        };
        // Compares ids and not just pids: a window shares its application's pid but does not
        // answer AXWindows by itself.
        bool is_app = app_ids.contains(e.pid) && app_ids.at(e.pid) == id;
        if (attribuut == "AXChildren" || (is_app && attribuut == "AXWindows")) return lijst(e.kinderen);
        // A root has no parent, so the request falls through and counts as unsupported.
        if (attribuut == "AXParent" && e.ouder) return Waarde{Element{*e.ouder}};
        return std::nullopt;
    }

    // The URL of the front tab of window 1, in this browser's own terms.
    static bool begrijpt(const NepBrowser& b, const Objectaanwijzer& a) {
        // Follows the reference outwards: the address term, of the tab term, of the window with
        // index 1, with nothing around it. The same reference to window 2 is not understood, nor
        // is one in another browser's terms.
        if (a.want != code("prop") || static_cast<Code>(a.seld) != b.termen.adresterm || a.from.size() != 1) return false;
        const auto& tab = a.from[0];
        if (static_cast<Code>(tab.seld) != b.termen.tabbladterm || tab.from.size() != 1) return false;
        const auto& venster = tab.from[0];
        return venster.want == b.termen.vensterklasse && venster.form == code("indx") && venster.seld == 1 &&
               venster.from.empty();
    }
};

// A platform over the simulated desktop, its browsers read and driven by the
// macOS-shaped adapters, that keeps what they log.
struct NepPlatform {
    // The order of the members matters. The desktop and the log come first because the adapters
    // below are built on them, and members are destroyed in reverse order.
    NepBureaublad bureau;
    std::mutex log_slot;
    std::vector<std::pair<LogNiveau, std::string>> log;
    // The one simulated desktop fills all four places, so the adapters share its state. The logger
    // takes its own lock, apart from the desktop's, and drops the second argument.
    mac::Macbureaublad mac{bureau, bureau, bureau, bureau, [this](LogNiveau n, std::string_view, const std::string& t) {
                        std::lock_guard s(log_slot);
                        log.emplace_back(n, t);
                    }};
    mac::Browsers browsers{mac};
    Platform platform{bureau, bureau, browsers, bureau};
    std::size_t gelogd(std::string_view tekst) {
        std::lock_guard s(log_slot);
        std::size_t n = 0;
        // Counts messages equal to the whole text, at whatever level they were logged.
        for (auto& [niveau, t] : log) n += t == tekst;
        return n;
    }
};

// Writes an application bundle: Contents/Info.plist with the given string
// entries (and raw XML entries), and Contents/Resources/<sdef_naam> when given.
inline std::string maak_bundel(const std::filesystem::path& map, const std::string& naam,
                               std::vector<std::pair<std::string, std::string>> teksten,
                               const std::string& rauw = {}, std::optional<std::pair<std::string, std::string>> sdef = {}) {
    auto pad = map / naam;
    std::filesystem::create_directories(pad / "Contents" / "Resources");
    std::ofstream info(pad / "Contents" / "Info.plist");
    info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // Names and values are written without escaping, so they must already be valid as XML text.
    for (auto& [k, v] : teksten) info << "<key>" << k << "</key><string>" << v << "</string>\n";
    info << rauw << "</dict>\n</plist>\n";
    // Writes the file and nothing more; Info.plist does not mention it unless teksten or rauw
    // does.
    if (sdef) std::ofstream(pad / "Contents" / "Resources" / sdef->first) << sdef->second;
    return pad.native();
}

// A dictionary in the usual shape: a window class with the tab property and a
// tab class with the URL property.
inline std::string sdef_met(std::string_view tab_naam, std::string_view tab_code, std::string_view url_code) {
    // The codes given here should equal those in the termen of the NepBrowser for the same
    // application, or it will not understand the events. For example, "active tab" with "acTa"
    // gives the window a property of that name and code.
    return std::string("<?xml version=\"1.0\"?>\n<dictionary>\n<suite name=\"Browser\" code=\"brws\">\n"
                       "<class name=\"window\" code=\"cwin\">\n  <property name=\"") +
           std::string(tab_naam) + "\" code=\"" + std::string(tab_code) +
           "\" type=\"tab\"/>\n</class>\n<class name=\"tab\" code=\"CrTb\">\n  <property name=\"URL\" code=\"" +
           std::string(url_code) + "\" type=\"text\"/>\n</class>\n</suite>\n</dictionary>\n";
}

}  // namespace zindra::platform::nep
