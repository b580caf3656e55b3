/*
 * Runs a small loopback HTTP server in one of two roles, fixed at construction by naar_: a test
 * site that makes up its pages, or a relay that copies bytes to and from 127.0.0.2. One thread
 * accepts and gives each connection a thread of its own. Both roles log request lines in regels_
 * and statuses in statussen_, index by index, under slot_; verzoeken reads them back. Waits are
 * cut into steps of 100 ms so that stop_ is noticed and the destructor can join.
 */
#include "proefserver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zindra::proef {

namespace {

// Returns a listening socket the caller must close, or -1; gekregen is set only on success.
int luister_op(const char* ip, std::uint16_t poort, std::uint16_t& gekregen) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int een = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &een, sizeof een);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(poort);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0) {
        ::close(s);
        return -1;
    }
    // Port 0 lets bind pick a free port, so the real number is read back from the socket.
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    gekregen = ntohs(a.sin_port);
    return s;
}

// The lines that start a request or an answer in a chunk of the stream.
void vind_regels(const std::string& stuk, std::string_view begin, std::vector<std::string>& uit) {
    std::size_t p = 0;
    while ((p = stuk.find(begin, p)) != std::string::npos) {
        // A match counts only at the chunk's start or after a newline, so the same word inside a
        // URL is passed over.
        if (p == 0 || stuk[p - 1] == '\n') uit.push_back(stuk.substr(p, stuk.find("\r\n", p) - p));
        p += begin.size();
    }
}

}  // namespace

std::string paginatitel(std::string_view verzoek) {
    auto regel = verzoek.substr(0, verzoek.find("\r\n"));
    // The target lies between the first and last space: "GET /watch?v=1 HTTP/1.1" gives
    // "/watch?v=1". With fewer than two spaces it stays empty.
    auto a = regel.find(' '), b = regel.rfind(' ');
    std::string_view doel = a == std::string_view::npos || b <= a ? std::string_view() : regel.substr(a + 1, b - a - 1);
    std::string host;
    if (doel.starts_with("http://")) {  // asked as of a proxy
        doel.remove_prefix(7);
        auto slash = doel.find('/');
        host = std::string(doel.substr(0, slash));
        doel = slash == std::string_view::npos ? std::string_view("/") : doel.substr(slash);
    } else if (auto h = verzoek.find("\r\nHost: "); h != std::string_view::npos) {
        auto begin = h + 8;
        host = std::string(verzoek.substr(begin, verzoek.find("\r\n", begin) - begin));
    }
    // The port goes, so that the title does not depend on which one the system picked.
    host = host.substr(0, host.find(':'));
    std::string titel = "Proefsite " + host;
    for (char c : doel) {
        // Only what needs no escaping in HTML.
        if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/?=.-_").find(c) != std::string_view::npos)
            titel += c;
    }
    return titel;
}

ProefServer::ProefServer(std::uint16_t naar) : naar_(naar) {
    // As a relay it binds the same port number as the server behind it, which works because the
    // addresses differ. If listening fails no thread starts, and luistert() tells the caller.
    luister_ = luister_op("127.0.0.1", naar, poort_);
    if (luister_ >= 0) draad_ = std::thread([this] { accepteer(); });
}

ProefServer::~ProefServer() {
    stop_ = true;
    if (luister_ >= 0) ::shutdown(luister_, SHUT_RDWR);
    // The accept thread ends before its socket is closed and before the connections are collected,
    // so none can be added afterwards.
    if (draad_.joinable()) draad_.join();
    if (luister_ >= 0) ::close(luister_);
    std::vector<std::thread> rest;
    {
        std::lock_guard s(slot_);
        // Swapped out under the lock but joined without it: a connection thread may still need
        // slot_ to log its request, and joining while holding it would deadlock.
        rest.swap(verbindingen_);
    }
    for (auto& t : rest) t.join();
}

void ProefServer::accepteer() {
    for (;;) {
        pollfd p{luister_, POLLIN, 0};
        ::poll(&p, 1, 100);
        if (stop_) return;
        if (!(p.revents & POLLIN)) continue;
        int k = ::accept4(luister_, nullptr, nullptr, SOCK_CLOEXEC);
        if (k < 0) continue;
        std::lock_guard s(slot_);
        // The thread owns k and closes it here, so neither handler closes its klant. Finished
        // threads stay in the list until the destructor joins them.
        verbindingen_.emplace_back([this, k] {
            if (naar_)
                geef_door(k);
            else
                bedien(k);
            ::close(k);
        });
    }
}

// Answers one request per connection, once the blank line after the headers is in.
void ProefServer::bedien(int klant) {
    std::string binnen;
    char buf[4096];
    while (binnen.find("\r\n\r\n") == std::string::npos) {
        pollfd p{klant, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (stop_) return;
            continue;
        }
        auto n = ::read(klant, buf, sizeof buf);
        if (n <= 0) return;
        binnen.append(buf, static_cast<std::size_t>(n));
    }
    // A page under /traag/ answers after a while: long enough for the guard
    // to look at a tab that is still loading it.
    if (binnen.find(" /traag/") != std::string::npos) {
        // Twenty steps of 100 ms make two seconds, yet stopping need not wait for all of them.
        for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The title names the page ("Proefsite www.afleiding.test/watch?v=1"),
    // so a test can tell a browser's tabs apart by their names.
    // A page under /popup/ is one link that opens the rest of its path on
    // www.afleiding.test in a popup window.
    std::string link = "<p>proef</p>";
    // The match must lie in the request line; a header further down that holds the same text does
    // not count.
    if (auto p = binnen.find(" /popup/"); p != std::string::npos && p < binnen.find("\r\n")) {
        std::string pad;
        // Seven characters on from the space is the second slash: " /popup/watch?v=1" leaves
        // "/watch?v=1". The filter also keeps quotes out of the script string below.
        for (char c : binnen.substr(p + 7, binnen.find(' ', p + 1) - p - 7))
            if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/?=.-_").find(c) != std::string_view::npos)
                pad += c;
        link = "<a href=\"#\" onclick=\"window.open('http://www.afleiding.test:" + std::to_string(poort_) + pad +
               "', '', 'popup'); return false;\">popup</a>";
    }
    std::string lichaam = "<!doctype html><html><head><title>" + paginatitel(binnen) + "</title></head><body>" +
                          link + "</body></html>";
    std::string antwoord = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                           std::to_string(lichaam.size()) + "\r\nConnection: close\r\n\r\n" + lichaam;
    {
        // Logged before the answer is written, so a client that has its page already finds the
        // request in verzoeken().
        std::lock_guard s(slot_);
        regels_.push_back(binnen.substr(0, binnen.find("\r\n")));
        statussen_.push_back(200);
    }
    (void)::write(klant, antwoord.data(), antwoord.size());
}

void ProefServer::geef_door(int klant) {
    int boven = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(naar_);
    ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    if (::connect(boven, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(boven);
        return;
    }
    char buf[16384];
    // Holds indexes into regels_, which stay valid because the lists only grow. HTTP/1.1 answers
    // come in the order of the requests: with 4 and 7 open, the next status belongs to 4.
    std::vector<std::size_t> open;  // this connection's requests without an answer, in order
    for (;;) {
        pollfd p[2] = {{klant, POLLIN, 0}, {boven, POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0) {
            if (stop_) break;
            continue;
        }
        bool klaar = false;
        for (int i = 0; i < 2; ++i) {
            // Hang-ups and errors are read as well: the read then returns zero or less, which ends
            // the relay for both directions.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                klaar = true;
                break;
            }
            std::string stuk(buf, static_cast<std::size_t>(n));
            std::vector<std::string> gevonden;
            if (i == 0) {
                for (auto m : {"GET ", "POST "}) vind_regels(stuk, m, gevonden);
                std::lock_guard s(slot_);
                for (auto& r : gevonden) {
                    open.push_back(regels_.size());
                    regels_.push_back(r);
                    statussen_.push_back(0);
                }
            } else {
                vind_regels(stuk, "HTTP/1.1 ", gevonden);
                std::lock_guard s(slot_);
                for (auto& r : gevonden)
                    if (!open.empty()) {
                        // Nine is the length of "HTTP/1.1 "; atoi stops at the space after the
                        // number, so "HTTP/1.1 200 OK" gives 200.
                        statussen_[open.front()] = std::atoi(r.c_str() + 9);
                        open.erase(open.begin());
                    }
            }
            (void)::write(p[1 - i].fd, buf, static_cast<std::size_t>(n));
        }
        if (klaar) break;
    }
    ::close(boven);
}

std::vector<std::pair<std::string, int>> ProefServer::verzoeken() {
    std::lock_guard s(slot_);
    // A copy, so the caller can walk it while connections go on logging.
    std::vector<std::pair<std::string, int>> uit;
    for (std::size_t i = 0; i < regels_.size(); ++i) uit.emplace_back(regels_[i], statussen_[i]);
    return uit;
}

// Compares the start of the target only: "/slot" matches "GET /slot?a=1 HTTP/1.1". A request still
// waiting has status 0 and does not count.
bool ProefServer::kreeg_200(std::string_view pad) {
    for (const auto& [regel, status] : verzoeken()) {
        auto spatie = regel.find(' ');
        if (spatie != std::string::npos && std::string_view(regel).substr(spatie + 1).starts_with(pad) && status == 200)
            return true;
    }
    return false;
}

}  // namespace zindra::proef
