/*
 * Stands in for a real shell with an in-memory table of windows, and writes window actions down as
 * short texts that a test can compare. Calls from the program change the table and the log; the
 * test sets up monitor, focus and build failure, sends page messages, and reads the results back
 * as copies. One mutex guards this state. The handlers in afhandelaars are called with it free,
 * because they may call back into the shell.
 */
#include "tests/steun/nepschil.hpp"

#include "app/basis/taken.hpp"
#include "app/integratie/brug.hpp"
#include "app/integratie/voorgrond.hpp"

#include <chrono>

namespace zindra::schil {

NepSchil::NepSchil() : looptijd_(std::make_unique<app::basis::Looptijd>(1, 2)) {
    omgeving().taken = std::make_shared<app::basis::Taken>(*looptijd_);
}

NepSchil::~NepSchil() {
    // Gone before the runtime they run on, which goes before the base.
    if (auto& taken = omgeving().taken) taken->stop();
    omgeving().taken.reset();
}

void NepSchil::noteer(std::string h) {
    std::lock_guard slot(slot_);
    handelingen_.push_back(std::move(h));
}

std::expected<void, std::string> NepSchil::bouw_venster(const VensterInstellingen& v) {
    std::lock_guard slot(slot_);
    // Checked before the label, and nothing clears it: once set, each later build fails with this
    // text and leaves no trace in the table or the log.
    if (bouwfout_) return std::unexpected(*bouwfout_);
    if (vensters_.contains(v.label)) return std::unexpected("a window with the label `" + v.label + "` already exists");
    vensters_[v.label] = Venster{v, v.zichtbaar};
    // The suffix shows whether activating was allowed at the moment of building: "bouw mini" if it
    // was, "bouw mini zonder activeren" if not.
    handelingen_.push_back("bouw " + v.label + (app::integratie::activeren_toegestaan() ? "" : " zonder activeren"));
    return {};
}

bool NepSchil::bestaat(std::string_view label) {
    std::lock_guard slot(slot_);
    return vensters_.contains(label);
}

bool NepSchil::is_zichtbaar(std::string_view label) {
    std::lock_guard slot(slot_);
    auto it = vensters_.find(label);
    return it != vensters_.end() && it->second.zichtbaar;
}

void NepSchil::toon(std::string_view label) {
    std::lock_guard slot(slot_);
    // An unknown label changes no window, yet the request is still logged below; verberg,
    // maximaliseer and herstel_maat work the same way.
    if (auto it = vensters_.find(label); it != vensters_.end()) it->second.zichtbaar = true;
    handelingen_.push_back("toon " + std::string(label));
}

void NepSchil::verberg(std::string_view label) {
    std::lock_guard slot(slot_);
    if (auto it = vensters_.find(label); it != vensters_.end()) it->second.zichtbaar = false;
    handelingen_.push_back("verberg " + std::string(label));
}

// Only logged: the flag behind heeft_focus changes through zet_focus alone, so the test decides
// when a window has the focus.
void NepSchil::focus(std::string_view label) { noteer("focus " + std::string(label)); }
void NepSchil::minimaliseer(std::string_view label) { noteer("minimaliseer " + std::string(label)); }
void NepSchil::ontminimaliseer(std::string_view label) { noteer("ontminimaliseer " + std::string(label)); }
void NepSchil::centreer(std::string_view label) { noteer("centreer " + std::string(label)); }
void NepSchil::zet_vooraan(std::string_view label) { noteer("vooraan " + std::string(label)); }

void NepSchil::maximaliseer(std::string_view label) {
    std::lock_guard slot(slot_);
    if (auto it = vensters_.find(label); it != vensters_.end()) it->second.gemaximaliseerd = true;
    handelingen_.push_back("maximaliseer " + std::string(label));
}

void NepSchil::herstel_maat(std::string_view label) {
    std::lock_guard slot(slot_);
    if (auto it = vensters_.find(label); it != vensters_.end()) it->second.gemaximaliseerd = false;
    handelingen_.push_back("herstel " + std::string(label));
}

std::optional<bool> NepSchil::is_gemaximaliseerd(std::string_view label) {
    std::lock_guard slot(slot_);
    auto it = vensters_.find(label);
    if (it == vensters_.end()) return std::nullopt;
    return it->second.gemaximaliseerd;
}

std::optional<bool> NepSchil::heeft_focus(std::string_view label) {
    std::lock_guard slot(slot_);
    auto it = vensters_.find(label);
    if (it == vensters_.end()) return std::nullopt;
    // A hidden window never reports focus, but its flag survives verberg: after toon it reports
    // true again without a new zet_focus.
    return it->second.zichtbaar && it->second.focus;
}

void NepSchil::zet_focus(std::string_view label, bool focus) {
    std::lock_guard slot(slot_);
    if (auto it = vensters_.find(label); it != vensters_.end()) it->second.focus = focus;
}

void NepSchil::sluit(std::string_view label) {
    noteer("sluit " + std::string(label));
    // A handler that returns true keeps the window; with false, or without a handler, it is
    // removed. The lock is taken only afterwards, so the handler may call verberg on this shell.
    if (afhandelaars.sluitverzoek && afhandelaars.sluitverzoek(label)) return;
    std::lock_guard slot(slot_);
    vensters_.erase(std::string(label));
}

void NepSchil::zet_positie(std::string_view label, std::int32_t x, std::int32_t y) {
    noteer("positie " + std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
}

std::optional<Monitor> NepSchil::primaire_monitor() {
    std::lock_guard slot(slot_);
    return monitor_;
}

void NepSchil::zet_voortgang(std::string_view label, std::optional<int> procent) {
    noteer("voortgang " + std::string(label) + " " + (procent ? std::to_string(*procent) : "geen"));
}


void NepSchil::zend(std::string_view label, std::string_view naam, const kern::Json& payload) {
    std::lock_guard slot(slot_);
    // Written out as text at once, so the stored event is independent of the payload. Events stay
    // out of handelingen().
    gebeurtenissen_.push_back({std::string(label), std::string(naam), kern::json_schrijf(payload)});
}

void NepSchil::zend_alle(std::string_view naam, const kern::Json& payload) { zend("*", naam, payload); }

// Logs the code first, so stops() also holds requests that were then prevented. The run handler
// gets a Stopverzoek, and an Einde with the same code follows only if voorkomen is still false
// after it. Nothing here ends a loop or the process.
void NepSchil::stop(int code) {
    {
        std::lock_guard slot(slot_);
        stops_.push_back(code);
    }
    if (afhandelaars.run) {
        RunGebeurtenis verzoek{RunSoort::Stopverzoek, code, false};
        afhandelaars.run(verzoek);
        if (verzoek.voorkomen) return;
        RunGebeurtenis einde{RunSoort::Einde, code, false};
        afhandelaars.run(einde);
    }
}

void NepSchil::zet_monitor(std::optional<Monitor> m) {
    std::lock_guard slot(slot_);
    monitor_ = m;
}

void NepSchil::laat_bouwen_mislukken(std::string fout) {
    std::lock_guard slot(slot_);
    bouwfout_ = std::move(fout);
}

void NepSchil::stuur_bericht(std::string_view label, std::string_view tekst) {
    // The answer callback may run later and on another thread. It captures this, so the shell must
    // still exist when the answer comes.
    verwerk_brugbericht(
        *this, afhandelaars, label, tekst,
        [this](std::string a) {
            std::lock_guard slot(slot_);
            antwoorden_.push_back(std::move(a));
            veranderd_.notify_all();
        },
        [this, l = std::string(label)] { noteer("sleep " + l); });
}

std::vector<std::string> NepSchil::antwoorden() const {
    std::lock_guard slot(slot_);
    return antwoorden_;
}

bool NepSchil::wacht_op_antwoord(std::size_t aantal, int ms) const {
    std::unique_lock slot(slot_);
    // Counts all answers since construction, which nothing resets: after one answer, waiting for
    // the next means asking for 2. False means the time ran out first.
    return veranderd_.wait_for(slot, std::chrono::milliseconds(ms), [&] { return antwoorden_.size() >= aantal; });
}

std::vector<std::string> NepSchil::handelingen() const {
    std::lock_guard slot(slot_);
    return handelingen_;
}

void NepSchil::wis_handelingen() {
    std::lock_guard slot(slot_);
    handelingen_.clear();
}

std::vector<NepSchil::Gebeurtenis> NepSchil::gebeurtenissen() const {
    std::lock_guard slot(slot_);
    return gebeurtenissen_;
}

std::optional<VensterInstellingen> NepSchil::venster(std::string_view label) const {
    std::lock_guard slot(slot_);
    auto it = vensters_.find(label);
    if (it == vensters_.end()) return std::nullopt;
    // These are the settings as given to bouw_venster; toon and verberg do not change them, so
    // is_zichtbaar is the one to ask for the current state.
    return it->second.instellingen;
}

std::vector<int> NepSchil::stops() const {
    std::lock_guard slot(slot_);
    return stops_;
}

}  // namespace zindra::schil
