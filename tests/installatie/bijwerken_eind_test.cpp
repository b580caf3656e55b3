// The self-update end to end, as a user meets it: version A installed into a
// fresh home by the install script, a release of version B made by the
// release script with minisign and served over HTTPS on the loopback. The
// installed program finds B, downloads and verifies it, swaps its folder and
// comes back as B through the handover and the stable launcher, with its data
// kept. Before that, a wrong signature, an older version and a package for
// another machine are refused while A runs on.
#include "fakes/tls_dienst.hpp"
#include "tests/app/hulp/starten.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using zindra::proef::lees_bestand;
using zindra::proef::schrijf_bestand;
using zindra::proef::TijdelijkeMap;
using zindra::proef::wacht_op_einde;
namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr std::string_view host_poort = ZINDRA_PROEF_HOST;

struct Thuis {
    TijdelijkeMap map;
    fs::path home = map.pad / "home";
    fs::path stand = map.pad / "stand";
    fs::path web = map.pad / "web";
    fs::path ca = map.pad / "ca.pem";
    fs::path lib = home / ".local" / "lib" / "zindra";
    fs::path starter = home / ".local" / "bin" / "zindra";
    fs::path data = home / ".local" / "share" / "nl.zindra.app";

    // This process's environment with the fresh home and only the test CA trusted.
    std::vector<std::string> omgeving() const {
        std::vector<std::string> uit;
        for (char** e = environ; *e; ++e) {
            std::string_view v(*e);
            if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("ZINDRA_") ||
                v.starts_with("SSL_CERT_"))
                continue;
            uit.emplace_back(v);
        }
        uit.push_back("HOME=" + home.string());
        uit.push_back("ZINDRA_PROEF_STAND=" + stand.string());
        uit.push_back("SSL_CERT_FILE=" + ca.string());
        return uit;
    }

    pid_t start(std::vector<std::string> args) const {
        std::string programma = args.front();
        args.erase(args.begin());
        return zindra::proef::start_met(programma, omgeving(), std::move(args));
    }

    // Runs a script of ours to its end; its exit code.
    int draai(std::vector<std::string> args) const {
        pid_t pid = start(std::move(args));
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> regels() const {
        std::vector<std::string> uit;
        std::istringstream in(lees_bestand(stand));
        for (std::string r; std::getline(in, r);) uit.push_back(r);
        return uit;
    }

    // The first line from line `vanaf` on that begins with `begin` and ends
    // with `eind`; empty when none comes within `max`.
    std::string wacht_op_regel(std::size_t vanaf, std::string_view begin, std::string_view eind,
                               std::chrono::milliseconds max) const {
        auto tot = std::chrono::steady_clock::now() + max;
        do {
            auto r = regels();
            for (std::size_t i = vanaf; i < r.size(); ++i)
                if (r[i].starts_with(begin) && r[i].ends_with(eind)) return r[i];
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < tot);
        return {};
    }
};

pid_t pid_uit(const std::string& startregel) {
    // "start <pid> <versie>"
    return static_cast<pid_t>(std::stol(startregel.substr(6)));
}

// Serves release `uit` (made by the release script): `web` becomes a link to
// it in one step, so no request meets a half-made folder.
void dien(const fs::path& uit, const fs::path& web) {
    auto nieuw = web.string() + ".nieuw";
    fs::remove(nieuw);
    fs::create_directory_symlink(uit, nieuw);
    fs::rename(nieuw, web);
}

}  // namespace

TEST(BijwerkenEind, TheInstalledProgramUpdatesItselfAndRefusesWhatItMustNot) {
    // The relaunched program is an orphan of the handover child: it comes to us.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Thuis t;
    fs::create_directories(t.home);
    std::string bron = ZINDRA_BRON;
    auto scheiding = host_poort.rfind(':');
    std::string host(host_poort.substr(0, scheiding));
    auto poort = static_cast<std::uint16_t>(std::stoi(std::string(host_poort.substr(scheiding + 1))));
    std::string adres = "https://" + std::string(host_poort);

    // Version A, installed as the README does it.
    ASSERT_EQ(t.draai({"/bin/bash", bron + "/scripts/plaats", ZINDRA_PROEF_A}), 0);
    ASSERT_TRUE(fs::is_symlink(t.starter));
    const std::string programma_a = lees_bestand(t.lib / "zindra");
    ASSERT_FALSE(programma_a.empty());

    // Releases of B: the good one, one signed by another key, an older version
    // and one for another machine.
    auto uitgave = [&](const std::string& naam, const std::string& sleutel, const std::string& versie,
                       const std::string& platform) {
        auto uit = t.map.pad / naam;
        EXPECT_EQ(t.draai({"/bin/bash", bron + "/scripts/uitgave", "--sleutel", sleutel, "--adres", adres, "--uit",
                           uit.string(), "--programma", ZINDRA_PROEF_B, "--versie", versie, "--platform", platform,
                           "--notities", "Proef"}),
                  0)
            << naam;
        return uit;
    };
    std::string machine = "linux-" + std::string(ZINDRA_MACHINE);
    auto vreemd = t.map.pad / "vreemd";
    ASSERT_EQ(t.draai({ZINDRA_MINISIGN, "-G", "-W", "-p", vreemd.string() + ".pub", "-s", vreemd.string() + ".key"}), 0);
    auto goed = uitgave("goed", ZINDRA_PROEF_SLEUTEL, "1.1.0", machine);
    auto vals = uitgave("vals", vreemd.string() + ".key", "1.1.0", machine);
    auto ouder = uitgave("ouder", ZINDRA_PROEF_SLEUTEL, "0.9.0", machine);
    auto ander = uitgave("ander", ZINDRA_PROEF_SLEUTEL, "1.1.0", machine == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64");

    zindra::proef::TlsDienst dienst("IP:" + host, host, poort, t.web);
    schrijf_bestand(t.ca, dienst.certificaat());

    dien(vals, t.web);
    pid_t a = t.start({t.starter.string()});
    ASSERT_GT(a, 0);
    auto start_a = t.wacht_op_regel(0, "start ", "", 20s);
    ASSERT_EQ(start_a, "start " + std::to_string(a) + " 1.0.0");
    auto token = [&] {
        auto d = lees_bestand(t.data / "zindra.json");
        auto p = d.find("\"slotToken\":\"");
        return p == std::string::npos ? std::string() : d.substr(p, 46);
    };
    std::string token_a = token();
    ASSERT_EQ(token_a.size(), 46u);

    struct Weigering {
        const char* wat;
        fs::path uitgave;
        std::string antwoord;
    };
    const Weigering weigeringen[] = {
        {"wrong signature", vals,
         "werk_bij De nieuwe versie kwam niet goed binnen en is niet geïnstalleerd. Probeer het later nog eens."},
        {"older version", ouder, "werk_bij Je hebt de nieuwste versie al."},
        {"other machine", ander, "werk_bij Geen verbinding. Probeer het zo nog eens."},
    };
    for (const auto& w : weigeringen) {
        auto vanaf = t.regels().size();
        dien(w.uitgave, t.web);
        EXPECT_EQ(t.wacht_op_regel(vanaf, w.antwoord, "", 30s), w.antwoord) << w.wat << "\n" << lees_bestand(t.stand);
        EXPECT_EQ(::kill(a, 0), 0) << w.wat << ": A runs on";
        EXPECT_TRUE(lees_bestand(t.lib / "zindra") == programma_a) << w.wat << ": A's folder stays";
    }
    auto log = lees_bestand(t.data / "zindra.log");
    EXPECT_NE(log.find("geen pakket voor " + machine), std::string::npos) << log;

    auto vanaf = t.regels().size();
    dien(goed, t.web);
    EXPECT_EQ(t.wacht_op_regel(vanaf, "werk_bij ok", "", 30s), "werk_bij ok") << lees_bestand(t.stand);
    EXPECT_TRUE(wacht_op_einde(a, 10s)) << "A makes way";
    auto regel_b = t.wacht_op_regel(vanaf, "start ", " 1.1.0", 20s);
    ASSERT_FALSE(regel_b.empty()) << lees_bestand(t.stand) << lees_bestand(t.data / "zindra.log");
    pid_t b = pid_uit(regel_b);
    EXPECT_FALSE(lees_bestand(t.lib / "zindra") == programma_a) << "B took A's place";
    EXPECT_TRUE(fs::exists(t.lib / ".zindra-installatie"));
    EXPECT_EQ(fs::read_symlink(t.starter), "../lib/zindra/zindra") << "the launcher stays as it was";
    // Relaunched by the stable launcher; A showed its main window, so B does too.
    auto cmdline = lees_bestand("/proc/" + std::to_string(b) + "/cmdline");
    EXPECT_EQ(cmdline, t.starter.string() + std::string(1, '\0'));
    log = lees_bestand(t.data / "zindra.log");
    EXPECT_NE(log.find(" INFO  aflossing: Zindra is bijgewerkt en opnieuw gestart\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" INFO  bijgewerkt van versie 1.0.0 naar 1.1.0\n"), std::string::npos) << log;
    EXPECT_EQ(token(), token_a) << "the data file came through the update";
    // Nothing is left beside the install folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.lib.parent_path()), fs::directory_iterator()), 1);

    ::kill(b, SIGTERM);
    EXPECT_TRUE(wacht_op_einde(b, 10s));
}
