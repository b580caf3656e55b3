// Every window of a browser process with its page tabs, its web documents
// and its address field's text, read by tabbladen.py in a process of its own:
// the program's accessibility client keeps process-wide state in libatspi
// that test code must not share. The observer is started once per desktop
// and answers one question at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/basis/bestandsgreep.hpp"
#include "bureaublad.hpp"

namespace zindra::proef {

struct Tabblad {
    std::string naam;
    bool gekozen = false;
};

struct Webdocument {
    std::string adres;
    bool zichtbaar = false;
};

struct Browservenster {
    std::string naam;
    bool actief = false;
    bool getoond = false;
    std::vector<Tabblad> tabbladen;
    std::vector<Webdocument> documenten;
    std::vector<std::string> adresvelden;
};

// The pages of a browser, as the accessibility bus shows them.
struct Browserbeeld {
    bool gevonden = false;  // the process is on the bus
    std::string toolkit;
    std::vector<Browservenster> vensters;
    std::vector<std::string> anderen;  // when not found: the applications on the bus, "name pid"

    // Pages that show `titel` (its page tab's name holds it) or the address
    // that starts with `adres`. Counted by page tab where the window has tabs
    // (a Chromium window exposes only its selected tab's document), by
    // document where it has none, and by the window's own name where neither
    // can be read (a WebKitGTK browser).
    std::size_t paginas(std::string_view titel, std::string_view adres) const;
    // Whether a showing document of the active window has an address that starts with `adres`.
    bool toont_vooraan(std::string_view adres) const;
    // Whether the active window is named with `titel` (its page's title).
    bool vooraan_genoemd(std::string_view titel) const;
    // Address fields whose text is not the page their window shows: text a
    // redirect typed and left behind. Empty fields and windows that show no
    // readable page do not count.
    std::vector<std::string> restanten() const;
    // One line per window, for a failure message.
    std::string beschrijving() const;
};

// The same address as a browser's address field shows it: without the
// scheme, a leading "www.", a trailing '/' and percent escapes.
std::string als_veldtekst(std::string_view adres);

class Tabkijker {
public:
    // Starts the observer with the test process's environment (the desktop's).
    Tabkijker();
    Tabkijker(const Tabkijker&) = delete;
    Tabkijker& operator=(const Tabkijker&) = delete;

    // One look; none when the observer did not answer within `binnen`.
    std::optional<Browserbeeld> kijk(pid_t pid, std::chrono::milliseconds binnen = std::chrono::seconds(5));

private:
    std::optional<std::string> lees_regel(std::chrono::steady_clock::time_point einde);

    app::basis::Bestandsgreep lijn_;
    Kindproces proces_;
    std::string gelezen_;
    std::uint64_t vraag_ = 0;
};

}  // namespace zindra::proef
