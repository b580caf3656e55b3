// The commit that ends every change on the road, under the state lock: the
// core's effects become messages, celebrations and notifications, new facts
// move into the sync queue, the view model goes out when its text changed,
// the data file and its backup are written when their text changed, the menu
// bar is brought up to date, start at login is turned on when a lock must
// survive a restart, and the sync is woken when there is something to send.
// Everything that may wait is handed off; only the file writes happen under
// the lock.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "app/toestand/beeld.hpp"
#include "app/toestand/buitenwereld.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/menubalk_stand.hpp"
#include "app/opslag/opslag.hpp"

namespace zindra::app::toestand {

class AppVastlegger final : public Vastlegger {
public:
    AppVastlegger(basis::AppContext& ctx, Buitenwereld wereld, AppEigenschappen eigenschappen = {},
                  opslag::Bestandsdiensten& diensten = opslag::echte_bestandsdiensten());

    void leg_vast(Toestand& t, kern::Moment nu) override;

    const AppEigenschappen& eigenschappen() const { return eig_; }
    const MenubalkGeheugen& menubalk() const { return menubalk_; }
    // The data file's text as last built (written, unless its write failed),
    // joined into one text.
    std::string opslag_tekst() { return opslag_.tekst(); }
    // The same as the pieces it was written from (valid until the next commit).
    std::span<const std::string_view> opslag_delen() { return opslag_.delen(); }

private:
    void zend(std::string_view naam, std::string payload);
    void zend(std::string_view naam, std::shared_ptr<const std::string> payload);
    void schrijf_opslag(Toestand& t, kern::Moment nu);
    // Whether the data file on disk is no longer the one the last write left.
    bool van_buiten_veranderd(const Toestand& t) const;
    void wek_sync_als_nodig(Toestand& t, kern::Moment nu);

    basis::AppContext& ctx_;
    Buitenwereld wereld_;
    AppEigenschappen eig_;
    opslag::Bestandsdiensten& diensten_;
    MenubalkGeheugen menubalk_;
    bool menubalkTelt_ = true;  // the last menu-bar state counted down
    BeeldTekst beeld_;
    OpslagTekst opslag_;
    // The text last built is on disk.
    bool opslagBewaard_ = false;
    // The change counter of the last data-file text written (or found equal).
    std::optional<std::uint64_t> opgeslagen_;
    // What the data file looked like after the last write: another hand on it
    // (an editor, a copy put back) changes one of these.
    struct Kenmerk {
        dev_t apparaat = 0;
        ino_t inode = 0;
        off_t grootte = 0;
        timespec gewijzigd{}, veranderd{};
    };
    std::optional<Kenmerk> geschreven_;
    // The change count at which every section but the session's equalled its base.
    std::optional<std::uint64_t> secties_gelijk_;
    // A failing data-file write is retried by every commit but logged only
    // when its cause changes or a minute has passed. Touched under the lock.
    std::string laatsteSchrijfFout_;
    kern::Moment laatsteSchrijfLog_ = 0;
};

// Shown in every window while saving fails, as often as the failure is
// logged; also the answer of a command whose change could not be saved.
inline constexpr std::string_view tekst_bewaren_mislukt =
    "Zindra kan je gegevens niet bewaren. Wat je nu verandert, gaat verloren als Zindra stopt.";
// Shown once when a write succeeds after failing: everything is on disk again.
inline constexpr std::string_view tekst_weer_bewaard = "Zindra kan je gegevens weer bewaren. Alles is bewaard.";

inline constexpr std::int64_t vangnet_wek_afstand = 20'000;  // ms

}  // namespace zindra::app::toestand
