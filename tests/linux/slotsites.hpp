// The sites a test locks and visits (one loopback server for every test
// host), the real lock-page server behind a recording pass-through, and the
// observer of every tab: what a desktop test with real browsers needs beside
// its desktop and the guard.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/ip/address_v4.hpp>

#include "app/slot/slotserver.hpp"
#include "bewaking.hpp"
#include "proefserver.hpp"
#include "tabkijker.hpp"

namespace zindra::app::test {

struct Slotsites {
    proef::ProefServer site;
    std::shared_ptr<slot::Slotserver> slotserver;
    std::unique_ptr<proef::ProefServer> slot;
    std::unique_ptr<proef::Tabkijker> kijker_;

    // Locks afleiding.test in the guard's application and gives it the lock
    // page, on 127.0.0.2 behind the pass-through on 127.0.0.1.
    void sluit_sites(Bewaking& b) {
        b.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"afleiding.test"}; });
        for (int poging = 0; poging < 5 && !(slot && slot->luistert()); ++poging) {
            slot::SlotserverOpties opties;
            opties.poort = 0;
            opties.adres = boost::asio::ip::make_address_v4("127.0.0.2");
            slotserver = slot::Slotserver::start(b.app.gedeeld, {}, opties);
            slot = std::make_unique<proef::ProefServer>(slotserver->poort());
        }
        slot::koppel_slotpagina(*b.w);
    }

    std::string site_adres(const char* host, const std::string& pad) {
        return std::string("http://") + host + ":" + std::to_string(site.poort()) + pad;
    }
    // The title the site gives that page.
    static std::string site_titel(const char* host, const std::string& pad) {
        return proef::paginatitel("GET " + pad + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    std::string slot_begin() { return "http://127.0.0.1:" + std::to_string(slot->poort()) + "/slot?"; }

    // The observer of every tab, started on first use with the test
    // process's environment (the desktop's).
    proef::Tabkijker& kijker() {
        if (!kijker_) kijker_ = std::make_unique<proef::Tabkijker>();
        return *kijker_;
    }
    // The observer sees `adres` in the browser's active window (by the
    // window's title where its pages cannot be read). Asked of the observer
    // alone: the program's own accessibility client is what is under test.
    bool wacht_op_site(const proef::Proces& pr, const std::string& adres, const std::string& titel,
                       std::chrono::milliseconds binnen = std::chrono::seconds(60)) {
        return proef::wacht_tot(binnen, [&] {
            auto b = kijker().kijk(pr.pid);
            return b && (b->toont_vooraan(adres) || b->vooraan_genoemd(titel));
        });
    }
};

}  // namespace zindra::app::test
