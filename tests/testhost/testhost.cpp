// zindra-testhost: the core of the program without its shell, driven by JSON
// lines on standard input, for integration tests and scripting. It runs the
// real dispatcher, change road, commit and data file in a folder of its own,
// on a clock the script sets, and writes one JSON line for everything that
// leaves the program, in the order it happens:
//
//   in:  {"opdracht": NAME, "args": {...}}   out: {"antwoord": NAME, "ok": R} or {"antwoord": NAME, "fout": T}
//   in:  {"klok": MS}                        sets the system time
//   in:  {"tik": true}                       what the clock thread runs each second
//   out: {"event": NAME, "payload": ...}     every event to the windows
//   out: {"melding": {"titel": T, "tekst": T}}
//   out: {"meestarten": "aan"}               start at login turned on
//
// Usage: zindra-testhost --data DIR [--nu MS] [--tz TZ]
#include "tests/steun/hand_afgifte.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <future>
#include <iostream>
#include <string>

#include "app/basis/afgifte.hpp"
#include "app/basis/bronnen.hpp"
#include "app/toestand/buitenwereld.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/looptijd.hpp"
#include "app/integratie/sessiediensten.hpp"
#include "app/opdrachten/opdrachten.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/opslag/opslag.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/json.hpp"

using namespace zindra;
using namespace zindra::app;
using namespace zindra::app::toestand;
using opdrachten::Aanroep;
using opdrachten::Antwoordgreep;
using opdrachten::Opdrachtomgeving;
using opdrachten::roep_aan;
using opdrachten::Uitslag;
using kern::Json;
using kern::JsonObject;

namespace {

// Every line leaves in one system call, straight from its parts: a view model
// with a long history is large, and a copy of it into a stream's buffer (and
// that buffer's writes) would be counted as the program's.
void schrijf_delen(std::initializer_list<std::string_view> delen) {
    std::array<iovec, 4> v{};
    std::size_t n = 0;
    for (auto d : delen) v[n++] = iovec{const_cast<char*>(d.data()), d.size()};
    iovec* rest = v.data();
    while (n > 0) {
        ssize_t geschreven = ::writev(STDOUT_FILENO, rest, static_cast<int>(n));
        if (geschreven < 0) {
            if (errno == EINTR) continue;
            return;  // the reader is gone: the line is lost, as a stream's would be
        }
        auto over = static_cast<std::size_t>(geschreven);
        while (n > 0 && over >= rest->iov_len) {
            over -= rest->iov_len;
            ++rest;
            --n;
        }
        if (n > 0) {
            rest->iov_base = static_cast<char*>(rest->iov_base) + over;
            rest->iov_len -= over;
        }
    }
}

void schrijf_regel(const std::string& regel) { schrijf_delen({regel, "\n"}); }

// The script's clock. System and monotonic time move together, so setting it
// is never taken for a jump of the system clock.
class ScriptTijd final : public basis::Tijdbron {
public:
    explicit ScriptTijd(std::int64_t ms) : ms_(ms) {}
    std::int64_t systeem_ms() override { return ms_.load(); }
    std::int64_t monotoon_ms() override { return ms_.load(); }
    void zet(std::int64_t ms) { ms_.store(ms); }

private:
    std::atomic<std::int64_t> ms_;
};

class RegelVensters final : public Vensters {
public:
    void zend(std::string_view naam, const std::string& payload) override {
        // The payload is not copied into a line of its own: a view model with
        // a long history is large.
        std::string kop = "{\"event\":";
        kern::json_tekst_in(naam, kop);
        kop += ",\"payload\":";
        schrijf_delen({kop, payload, "}\n"});
    }
};

class RegelMeldingen final : public Meldingen {
public:
    bool toon(const std::string& titel, const std::string& tekst, std::string&) override {
        schrijf_regel(kern::json_schrijf(Json(JsonObject{{"melding", Json(JsonObject{{"titel", titel}, {"tekst", tekst}})}})));
        return true;
    }
};

class RegelMeestarten final : public Meestarten {
public:
    void zet_aan() override { schrijf_regel(R"({"meestarten":"aan"})"); }
};

// The menu bar is computed and compared like in the program, but not printed.
class StilleMenubalk final : public Menubalk {
public:
    void pas_toe(const toestand::MenubalkStand&, const std::optional<toestand::MenubalkStand>&) override {}
};

int gebruik() {
    std::cerr << "gebruik: zindra-testhost --data MAP [--nu MS] [--tz TZ]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string map;
    std::optional<std::int64_t> start;
    std::optional<std::string> tz;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return gebruik();
        std::string w = argv[++i];
        if (a == "--data")
            map = w;
        else if (a == "--nu")
            start = std::stoll(w);
        else if (a == "--tz")
            tz = w;
        else
            return gebruik();
    }
    if (map.empty()) return gebruik();

    // The folder stands in for the user's home: data and backup lie under it.
    setenv("HOME", map.c_str(), 1);
    setenv("XDG_DATA_HOME", (map + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (map + "/.local/state").c_str(), 1);
    if (tz) setenv("TZ", tz->c_str(), 1);
    tzset();

    ScriptTijd tijd(start.value_or(basis::systeemtijd().systeem_ms()));
    basis::AppContext ctx(tijd);

    auto datamap = opslag::data_map();
    if (!datamap) return gebruik();
    opslag::Geladen geladen = opslag::laad_opslag(*datamap, opslag::reserve_map(), std::nullopt, tijd);
    opslag::vul_aan(geladen, "zindra-testhost");
    toestand::herstel_klok(ctx, geladen.bestand.boek);
    toestand::Toestand toestand = toestand::toestand_uit(std::move(geladen.bestand), std::move(geladen.paden));
    toestand.werkstaat.bron = basis::maak_systeem_bron();

    HandAfgifte afgifte;
    RegelVensters vensters;
    RegelMeldingen meldingen;
    RegelMeestarten meestarten;
    StilleMenubalk menubalk;
    toestand::Buitenwereld wereld{&vensters, &meldingen, &menubalk, &meestarten, nullptr, &afgifte, &afgifte};
    toestand::AppVastlegger vastlegger(ctx, wereld);
    toestand::Gedeeld gedeeld(std::move(toestand), ctx, vastlegger);
    basis::Looptijd looptijd(2, 1);
    Opdrachtomgeving omgeving{looptijd, gedeeld, vastlegger.eigenschappen()};
    // This computer's desktop, made for the first command that asks it (an
    // application's icon, the browsers and their permission).
    std::unique_ptr<platform::linuxos::Sessiediensten> sessie;
    auto vraagt_sessie = [](std::string_view opdracht) {
        return opdracht == "app_icoon" || opdracht == "browsers" || opdracht == "toestemming" ||
               opdracht == "vraag_toestemming";
    };

    // Start-up's first tick and commit.
    gedeeld.verander([](toestand::Toestand&, kern::Moment) {});
    afgifte.voer_uit();

    std::string regel;
    while (std::getline(std::cin, regel)) {
        if (regel.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto invoer = kern::json_lees(regel);
        if (!invoer || !invoer->is_object()) {
            schrijf_regel(R"({"fout":"ongeldige regel"})");
            continue;
        }
        if (const Json* naam = invoer->zoek("opdracht"); naam && naam->is_tekst()) {
            const Json* args = invoer->zoek("args");
            const Json* venster = invoer->zoek("venster");
            if (!sessie && vraagt_sessie(naam->als_tekst())) {
                sessie = integratie::systeem_sessiediensten();
                omgeving.platform = sessie->platform.get();
            }
            std::promise<Uitslag> belofte;
            auto uitslag = belofte.get_future();
            roep_aan(omgeving, Aanroep{naam->als_tekst(), args ? *args : Json::object(),
                                       venster && venster->is_tekst() ? venster->als_tekst() : "hoofd",
                                       Antwoordgreep([&belofte](Uitslag u) { belofte.set_value(std::move(u)); })});
            Uitslag u = uitslag.get();
            afgifte.voer_uit();
            Json uit(JsonObject{{"antwoord", naam->als_tekst()}});
            if (u)
                uit.voeg_toe("ok", std::move(*u));
            else
                uit.voeg_toe("fout", std::move(u.error()));
            schrijf_regel(kern::json_schrijf(uit));
        } else if (const Json* klok = invoer->zoek("klok"); klok && klok->is_int()) {
            tijd.zet(klok->als_int());
        } else if (const Json* tik = invoer->zoek("tik"); tik && tik->is_bool() && tik->als_bool()) {
            gedeeld.tik();
            afgifte.voer_uit();
        } else {
            schrijf_regel(R"({"fout":"onbekende regel"})");
        }
    }
    looptijd.wacht();
    afgifte.voer_uit();
    return 0;
}
