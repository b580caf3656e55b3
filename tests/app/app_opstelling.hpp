// A whole application core in a temporary folder for tests: the real change
// road, commit, data file and dispatcher, with the outside world recorded.
#pragma once

#include "tests/steun/hand_afgifte.hpp"
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <filesystem>
#include <functional>
#include <optional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/basis/afgifte.hpp"
#include "app/toestand/buitenwereld.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachten.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/opslag/opslag.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/json.hpp"
#include "hulp/tijdelijk.hpp"
#include "tests/app/nep_tijd.hpp"

namespace zindra::app::test {

using namespace zindra::app::opslag;
using namespace zindra::app::toestand;

// Puts the members of a "beeld" payload over those of the view model a window
// holds, as the interface does: the first payload is whole, later ones hold
// what changed.
inline void houd_beeld_bij(kern::Json& gehouden, const std::string& payload) {
    auto deel = kern::json_lees(payload);
    if (!deel || !deel->is_object()) throw std::runtime_error("een beeld dat geen object is: " + payload);
    if (!gehouden.is_object()) gehouden = kern::Json::object();
    auto& leden = gehouden.als_object();
    for (const auto& [k, v] : deel->als_object()) {
        auto plek = std::lower_bound(leden.begin(), leden.end(), k, [](const auto& lid, const std::string& s) { return lid.first < s; });
        if (plek != leden.end() && plek->first == k) plek->second = v;
        else leden.insert(plek, {k, v});
    }
}

struct NepVensters final : Vensters {
    std::mutex slot;
    std::vector<std::pair<std::string, std::string>> events;
    kern::Json gehouden;  // the view model as a window holds it after every event so far
    void zend(std::string_view naam, const std::string& payload) override {
        std::lock_guard s(slot);
        events.emplace_back(naam, payload);
        if (naam == "beeld") houd_beeld_bij(gehouden, payload);
    }
    std::string beeld() {
        std::lock_guard s(slot);
        return kern::json_schrijf(gehouden);
    }
    std::vector<std::string> namen() {
        std::lock_guard s(slot);
        std::vector<std::string> n;
        for (auto& e : events) n.push_back(e.first);
        return n;
    }
};

struct NepMeldingen final : Meldingen {
    std::vector<std::pair<std::string, std::string>> getoond;
    bool toon(const std::string& titel, const std::string& tekst, std::string&) override {
        getoond.emplace_back(titel, tekst);
        return true;
    }
};

struct NepMenubalk final : Menubalk {
    std::vector<toestand::MenubalkStand> toegepast;
    void pas_toe(const toestand::MenubalkStand& nieuw, const std::optional<toestand::MenubalkStand>&) override { toegepast.push_back(nieuw); }
};

struct NepMeestarten final : Meestarten {
    int keer = 0;
    int gevraagd = 0;
    bool van_buiten_veranderd = false;
    void zet_aan() override { ++keer; }
    bool veranderd() override {
        ++gevraagd;
        return std::exchange(van_buiten_veranderd, false);
    }
};

struct NepSync final : SyncWekker {
    int keer = 0;
    void wek() override { ++keer; }
};

// Counts the files written and makes writes into a chosen folder fail.
struct TelDiensten final : Bestandsdiensten {
    int geschreven = 0;
    std::filesystem::path faal_in_map;  // empty: nothing fails
    int open_schrijven(const char* pad) override {
        if (!faal_in_map.empty() && std::filesystem::path(pad).parent_path() == faal_in_map) {
            errno = ENOSPC;
            return -1;
        }
        return opslag::Bestandsdiensten::open_schrijven(pad);
    }
    int hernoem(const char* van, const char* naar) override {
        int r = opslag::Bestandsdiensten::hernoem(van, naar);
        if (r == 0) ++geschreven;
        return r;
    }
};

// Monday 14 December 2026, 12:00 at UTC+1 (the working zone is fixed).
inline constexpr kern::Moment middag = 1'797'246'000'000;

inline toestand::Toestand verse_toestand(const std::filesystem::path& map) {
    toestand::Toestand t;
    t.paden.hoofdpad = map / "zindra.json";
    t.paden.reservepad = map / "reserve" / "zindra.reserve.json";
    t.werkstaat.tijdzone = kern::Tijdzone::vast(3600);
    t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    return t;
}

struct AppOpstelling {
    proef::TijdelijkeMap map;
    NepTijd tijd;
    basis::AppContext ctx{tijd};
    HandAfgifte afgifte;
    NepVensters vensters;
    NepMeldingen meldingen;
    NepMenubalk menubalk;
    NepMeestarten meestarten;
    NepSync sync;
    TelDiensten diensten;
    // The line of what the session cannot enforce, as the program hands its
    // desktop's to the view model; none unless a test gives it.
    std::function<std::optional<std::string>()> beperking;
    toestand::AppVastlegger vastlegger{ctx, toestand::Buitenwereld{&vensters, &meldingen, &menubalk, &meestarten, &sync, &afgifte, &afgifte},
                             eigenschappen(), diensten};
    toestand::Gedeeld gedeeld{verse_toestand(map.pad), ctx, vastlegger};
    basis::Looptijd looptijd{2, 1};
    opdrachten::Opdrachtomgeving omgeving{looptijd, gedeeld, vastlegger.eigenschappen()};

    AppOpstelling() { tijd.wand = middag; }

    toestand::AppEigenschappen eigenschappen() {
        toestand::AppEigenschappen e;
        e.beperking = [this]() -> std::optional<std::string> { return beperking ? beperking() : std::nullopt; };
        return e;
    }

    // A command through the dispatcher; what it handed off is run before the
    // answer is given back.
    opdrachten::Uitslag roep(std::string naam, std::string_view args = "{}") {
        std::promise<opdrachten::Uitslag> p;
        auto f = p.get_future();
        opdrachten::roep_aan(omgeving, opdrachten::Aanroep{std::move(naam), *kern::json_lees(args), "hoofd",
                                                           opdrachten::Antwoordgreep([&p](opdrachten::Uitslag u) {
                                                               p.set_value(std::move(u));
                                                           })});
        opdrachten::Uitslag u = f.get();
        afgifte.voer_uit();
        return u;
    }

    // The clock thread's beat.
    void tik() {
        gedeeld.tik();
        afgifte.voer_uit();
    }

    template <class F>
    void zet(F&& f) {
        gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) { f(t, nu); });
        afgifte.voer_uit();
    }

    kern::Staat staat() {
        return gedeeld.lees([](const toestand::Toestand& t) { return t.werkstaat.staat; });
    }
    toestand::Toestand toestand() {
        return gedeeld.lees([](const toestand::Toestand& t) { return t; });
    }
    void vergeet_uitvoer() {
        vensters.events.clear();
        meldingen.getoond.clear();
        menubalk.toegepast.clear();
        diensten.geschreven = 0;
        sync.keer = 0;
        meestarten.keer = 0;
    }
};

inline opdrachten::Uitslag weigering(std::string_view tekst) { return std::unexpected(std::string(tekst)); }

}  // namespace zindra::app::test
