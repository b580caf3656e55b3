// The lock-page server: a small HTTP/1.1 server on the loopback interface that
// serves the lock page, its font and its state, and hands the page's actions
// to four workers through a queue of 16 places. Thread "zindra-slotpagina"
// accepts and answers; "zindra-slotpagina-werker-0" to "-3" carry out actions.
#pragma once

#include <boost/asio/ip/address_v4.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/toestand/gedeeld.hpp"

namespace zindra::app::slot {

struct SlotserverOpties {
    std::uint16_t poort = 47113;  // else a port the system picks
    boost::asio::ip::address_v4 adres = boost::asio::ip::address_v4::loopback();
    // The longest a client may take to take a reply.
    std::chrono::milliseconds tijdslimiet{10000};
    // The longest a client may take to send a request head or an action's body
    // (a browser sends either at once); also how long an open connection may idle.
    std::chrono::milliseconds koplimiet{5000};
    std::size_t max_verbindingen = 64;  // beyond it the longest-waiting one makes way
    std::size_t plaatsen = 16;
    std::size_t werkers = 4;
};

class Slotserver {
public:
    // Copies the token into the context's cell, listens, starts the workers
    // and the acceptor, logs "slotpagina op poort {}" and stores the port in the
    // Toestand. Never fails: without a server the port is 0.
    // `open_sleutel` brings the main window forward with the key action.
    static std::shared_ptr<Slotserver> start(toestand::Gedeeld gedeeld, std::function<void()> open_sleutel,
                                             SlotserverOpties opties = {});
    ~Slotserver();
    Slotserver(const Slotserver&) = delete;
    Slotserver& operator=(const Slotserver&) = delete;

    std::uint16_t poort() const;

    struct Binnen;

private:
    explicit Slotserver(std::unique_ptr<Binnen> b);
    std::unique_ptr<Binnen> binnen_;
};

}  // namespace zindra::app::slot
