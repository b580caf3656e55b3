/*
 * Asks a helper process what a browser's windows show and judges its answers. Each look sends a
 * numbered question over a socket, reads lines until the reply with that number comes or the time
 * is up, and turns its JSON into a Browserbeeld. The judging methods then work on that copy alone
 * and never go back to the helper. Text read past a line's end and the question counter are kept
 * between looks without a lock, so one Tabkijker serves one caller at a time.
 */
#include "tabkijker.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zindra::proef {

namespace {

using Klok = std::chrono::steady_clock;

// An empty `deel` is found nowhere; plain find would report it at position 0 of every text, so an
// empty title would count each tab.
bool bevat(std::string_view tekst, std::string_view deel) { return !deel.empty() && tekst.find(deel) != std::string_view::npos; }

// The value of one hex digit in either case, '7' as 7 and 'F' as 15, or -1 for another character,
// which callers use as the test for a digit.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Each key the reply leaves out takes its default, so a reply without windows gives a picture with
// an empty list rather than an error.
Browserbeeld lees_beeld(const nlohmann::json& j) {
    Browserbeeld b;
    b.gevonden = j.value("gevonden", false);
    b.toolkit = j.value("toolkit", "");
    for (const auto& v : j.value("vensters", nlohmann::json::array())) {
        Browservenster w;
        w.naam = v.value("naam", "");
        w.actief = v.value("actief", false);
        w.getoond = v.value("getoond", false);
        for (const auto& t : v.value("tabbladen", nlohmann::json::array()))
            w.tabbladen.push_back({t.value("naam", ""), t.value("gekozen", false)});
        for (const auto& d : v.value("documenten", nlohmann::json::array()))
            w.documenten.push_back({d.value("adres", ""), d.value("zichtbaar", false)});
        for (const auto& a : v.value("adresvelden", nlohmann::json::array())) w.adresvelden.push_back(a.get<std::string>());
        b.vensters.push_back(std::move(w));
    }
    for (const auto& a : j.value("anderen", nlohmann::json::array())) b.anderen.push_back(a.get<std::string>());
    return b;
}

}  // namespace

std::string als_veldtekst(std::string_view adres) {
    std::string uit;
    for (std::size_t i = 0; i < adres.size(); ++i) {
        // Both digits must be there, otherwise the '%' stays as text: "%41" becomes 'A' (4 * 16 +
        // 1 = 65), "%4" and "%zz" are kept. Decoded text is not decoded again, so "%2541" gives
        // "%41".
        if (adres[i] == '%' && i + 2 < adres.size() && hex(adres[i + 1]) >= 0 && hex(adres[i + 2]) >= 0) {
            uit += static_cast<char>(hex(adres[i + 1]) * 16 + hex(adres[i + 2]));
            i += 2;
        } else {
            uit += adres[i];
        }
    }
    for (std::string_view schema : {"http://", "https://"})
        if (uit.starts_with(schema)) uit.erase(0, schema.size());
    if (uit.starts_with("www.")) uit.erase(0, 4);
    while (!uit.empty() && uit.back() == '/') uit.pop_back();
    return uit;
}

// Each window is counted by one source only, so a page seen both as a tab and as a document is not
// counted twice. A window with two matching tabs and one matching document adds 2.
std::size_t Browserbeeld::paginas(std::string_view titel, std::string_view adres) const {
    std::size_t n = 0;
    for (const auto& w : vensters) {
        if (!w.tabbladen.empty()) {
            for (const auto& t : w.tabbladen) n += bevat(t.naam, titel);
        } else if (!w.documenten.empty()) {
            // Every address starts with the empty text, so an empty `adres` is ruled out first and
            // counts nothing.
            for (const auto& d : w.documenten) n += !adres.empty() && d.adres.starts_with(adres);
        } else {
            n += bevat(w.naam, titel);
        }
    }
    return n;
}

// An empty `adres` fits any showing document here, unlike in paginas().
bool Browserbeeld::toont_vooraan(std::string_view adres) const {
    for (const auto& w : vensters)
        if (w.actief)
            for (const auto& d : w.documenten)
                if (d.zichtbaar && d.adres.starts_with(adres)) return true;
    return false;
}

bool Browserbeeld::vooraan_genoemd(std::string_view titel) const {
    for (const auto& w : vensters)
        if (w.actief && bevat(w.naam, titel)) return true;
    return false;
}

// A window can show several documents at once, so a field is left out when it matches any of them,
// not just the first.
std::vector<std::string> Browserbeeld::restanten() const {
    std::vector<std::string> uit;
    for (const auto& w : vensters) {
        std::vector<std::string> getoond;
        for (const auto& d : w.documenten)
            if (d.zichtbaar && !d.adres.empty()) getoond.push_back(als_veldtekst(d.adres));
        if (getoond.empty()) continue;
        for (const auto& veld : w.adresvelden) {
            auto tekst = als_veldtekst(veld);
            if (tekst.empty() || std::ranges::find(getoond, tekst) != getoond.end()) continue;
            // The field's text is reported as it was read, the page in its shortened form; the
            // first showing document stands for the window.
            uit.push_back("'" + veld + "' in '" + w.naam + "', dat " + getoond.front() + " toont");
        }
    }
    return uit;
}

// A '*' marks a selected tab or a showing document. A browser missing from the bus gets the list
// of applications that are there instead.
std::string Browserbeeld::beschrijving() const {
    if (!gevonden) {
        std::string uit = "(niet op de toegankelijkheidsbus; daar staan:";
        for (const auto& a : anderen) uit += " '" + a + "'";
        return uit + (anderen.empty() ? " niets)" : ")");
    }
    std::string uit;
    for (const auto& w : vensters) {
        // Chromium's hidden helper windows: nameless, with an empty document at
        // most. Named by their state alone: which window the program reads
        // when none is active depends on them.
        if (w.naam.empty() && w.tabbladen.empty() &&
            std::ranges::all_of(w.documenten, [](const Webdocument& d) { return d.adres.empty(); })) {
            uit += std::string("\n  naamloos venster") + (w.actief ? " (actief)" : "") + (w.getoond ? " (getoond)" : "");
            continue;
        }
        uit += "\n  venster '" + w.naam + "'" + (w.actief ? " (actief)" : "") + (w.getoond ? " (getoond)" : "") +
               ": tabbladen [";
        for (const auto& t : w.tabbladen) uit += "'" + t.naam + "'" + (t.gekozen ? "*" : "") + " ";
        uit += "], documenten [";
        for (const auto& d : w.documenten) uit += d.adres + (d.zichtbaar ? "*" : "") + " ";
        uit += "], adresveld [";
        for (const auto& a : w.adresvelden) uit += "'" + a + "' ";
        uit += "]";
    }
    return uit.empty() ? "(geen vensters)" : uit;
}

Tabkijker::Tabkijker() {
    // A socket rather than pipes: a write to an observer that died fails
    // instead of raising SIGPIPE in the test.
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar) != 0) throw std::runtime_error("socketpair");
    lijn_ = app::basis::Bestandsgreep(paar[0]);
    app::basis::Bestandsgreep kind(paar[1]);
    // The child's end becomes both its standard input and its standard output, as one socket
    // carries questions and answers.
    proces_ = start_kind({"/usr/bin/python3", ZINDRA_TABBLADEN, "--blijf"}, omgeving_met({}),
                         {{kind.fd(), 0}, {kind.fd(), 1}, {2, 2}});  // its errors to the test's
}

// The buffer is looked at before the clock, so a line already received is returned even after
// `einde`. A half line stays in gelezen_ when time runs out, and the next call completes it.
std::optional<std::string> Tabkijker::lees_regel(Klok::time_point einde) {
    for (;;) {
        if (auto eind = gelezen_.find('\n'); eind != std::string::npos) {
            auto regel = gelezen_.substr(0, eind);
            gelezen_.erase(0, eind + 1);
            return regel;
        }
        // Rounded down to whole milliseconds: with less than one left the wait is over. A poll
        // that times out or is interrupted comes back here for a fresh remainder.
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(einde - Klok::now()).count();
        if (rest <= 0) return std::nullopt;
        pollfd p{lijn_.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(rest)) <= 0) continue;
        char buf[65536];
        auto n = ::read(lijn_.fd(), buf, sizeof buf);
        if (n <= 0) return std::nullopt;  // the observer is gone
        gelezen_.append(buf, static_cast<std::size_t>(n));
    }
}

// None also when the question cannot be sent or the observer answers with an error.
std::optional<Browserbeeld> Tabkijker::kijk(pid_t pid, std::chrono::milliseconds binnen) {
    // One deadline for the whole look: skipping late answers does not extend it.
    auto einde = Klok::now() + binnen;
    auto vraag = ++vraag_;
    auto tekst = std::to_string(vraag) + " " + std::to_string(pid) + "\n";
    if (::send(lijn_.fd(), tekst.data(), tekst.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(tekst.size()))
        return std::nullopt;
    // An answer to an earlier question that ran out of time may come first.
    while (auto regel = lees_regel(einde)) {
        auto j = nlohmann::json::parse(*regel, nullptr, false);
        // If question 4 timed out, its answer may arrive while 5 is waiting and is dropped here.
        // Numbers start at 1, so the default 0 of a reply without one never matches.
        if (j.is_discarded() || j.value("vraag", std::uint64_t{0}) != vraag) continue;
        if (j.contains("fout")) return std::nullopt;
        return lees_beeld(j);
    }
    return std::nullopt;
}

}  // namespace zindra::proef
