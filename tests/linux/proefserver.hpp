// Loopback HTTP helpers for the desktop tests: a site that answers every GET
// with a small page (a page under /traag/ after two seconds; one under /popup/
// is a link that opens the rest of its path on www.afleiding.test in a popup
// window), and a pass-through in front of the lock-page server
// that records each request line with the status of its answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zindra::proef {

// The title the test site gives the page a request asks for: "Proefsite",
// the host without its port, and the path.
std::string paginatitel(std::string_view verzoek);

class ProefServer {
public:
    // `naar`: pass everything through to 127.0.0.2:naar and listen on
    // 127.0.0.1 on the same port (the lock-page server checks the port in
    // the Host header); 0: be the site, on a port the system picks.
    explicit ProefServer(std::uint16_t naar = 0);
    ~ProefServer();
    ProefServer(const ProefServer&) = delete;
    ProefServer& operator=(const ProefServer&) = delete;

    std::uint16_t poort() const { return poort_; }
    bool luistert() const { return luister_ >= 0; }
    // Request lines ("GET /slot?... HTTP/1.1") with their answer's status (0: none yet).
    std::vector<std::pair<std::string, int>> verzoeken();
    // Whether a request whose path starts with `pad` was answered with 200.
    bool kreeg_200(std::string_view pad);

private:
    void accepteer();
    void bedien(int klant);
    void geef_door(int klant);

    std::uint16_t naar_ = 0;
    std::uint16_t poort_ = 0;
    int luister_ = -1;
    std::atomic<bool> stop_{false};
    std::thread draad_;
    std::mutex slot_;
    std::vector<std::thread> verbindingen_;
    std::vector<std::string> regels_;
    std::vector<int> statussen_;
};

}  // namespace zindra::proef
