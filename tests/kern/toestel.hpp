// One linked device in a test: its working record, lock lists and ledger.
#pragma once

#include <string>
#include <utility>

#include "kern/boek.hpp"
#include "kern/staat.hpp"

struct Toestel {
    zindra::kern::Werkstaat ws;
    zindra::kern::Bureaublad lijsten;
    zindra::kern::Boek boek;

    explicit Toestel(std::string id) {
        ws.tijdzone = zindra::kern::Tijdzone::vast(0);
        ws.gekoppeld = true;
        boek.koppeling = zindra::kern::Koppeling{"vuur", std::move(id), "token"};
    }
    zindra::kern::Staat& s() { return ws.staat; }
};
