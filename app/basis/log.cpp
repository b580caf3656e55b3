#include "app/basis/log.hpp"

#include "app/basis/schrijf.hpp"
#include "kern/json.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace zindra::app::basis {

std::string_view niveau_naam(Niveau n) {
    switch (n) {
        case Niveau::Fout: return "ERROR";
        case Niveau::Waarschuwing: return "WARN";
        case Niveau::Info: return "INFO";
        case Niveau::Debug: return "DEBUG";
        case Niveau::Spoor: return "TRACE";
    }
    return "INFO";
}

bool logboek_aan(Niveau n, std::string_view doel) {
    if (n == Niveau::Fout || n == Niveau::Waarschuwing) return true;
    // The facade's maximum level is Info: finer records are written only when
    // a developer asks for them with ZINDRA_LOG=debug (measurements).
    static const bool debug = [] {
        const char* e = std::getenv("ZINDRA_LOG");
        return e && std::string_view(e) == "debug";
    }();
    if (n == Niveau::Debug && debug) return doel.starts_with("zindra");
    return n == Niveau::Info && doel.starts_with("zindra");
}

std::string logregel_tijd(std::int64_t ms) {
    std::int64_t sec = ms / 1000;
    if (ms % 1000 < 0) --sec;
    std::time_t t = static_cast<std::time_t>(sec);
    std::tm lok{};
    if (!localtime_r(&t, &lok)) lok = std::tm{};
    int seconde = static_cast<int>(((sec % 60) + 60) % 60);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", lok.tm_year + 1900, lok.tm_mon + 1,
                  lok.tm_mday, lok.tm_hour, lok.tm_min, seconde);
    return buf;
}

std::string logregel_tijd() {
    auto nu = std::chrono::system_clock::now().time_since_epoch();
    return logregel_tijd(std::chrono::duration_cast<std::chrono::milliseconds>(nu).count());
}

std::string vorm_logregel(std::string_view tijd, Niveau n, std::string_view bericht) {
    std::string regel;
    regel.reserve(tijd.size() + bericht.size() + 8);
    regel.append(tijd);
    regel.push_back(' ');
    auto naam = niveau_naam(n);
    regel.append(naam);
    regel.append(5 - naam.size(), ' ');
    regel.push_back(' ');
    regel.append(bericht);
    regel.push_back('\n');
    return regel;
}

std::string ontsnap_stuurtekens(std::string_view tekst) {
    std::string heel = kern::herstel_utf8(tekst);
    std::string uit;
    uit.reserve(heel.size());
    char buf[16];
    for (std::size_t i = 0; i < heel.size(); ++i) {
        auto c = static_cast<unsigned char>(heel[i]);
        if (c == '\n') {
            uit += "\\n";
        } else if (c == '\r') {
            uit += "\\r";
        } else if (c == '\t') {
            uit += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            uit += buf;
        } else if (c == 0xc2 && i + 1 < heel.size() && static_cast<unsigned char>(heel[i + 1]) <= 0x9f) {
            // U+0080..U+009F: C1 controls, which some terminals obey.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(heel[i + 1]));
            uit += buf;
            ++i;
        } else {
            uit.push_back(static_cast<char>(c));
        }
    }
    return uit;
}

namespace detail {
void vul_een(std::string& uit, std::string_view w) { uit.append(w); }
void vul_een(std::string& uit, long long w) { uit += std::to_string(w); }
void vul_een(std::string& uit, unsigned long long w) { uit += std::to_string(w); }
void vul_een(std::string& uit, double w) {
    char buf[64];
    auto [eind, fout] = std::to_chars(buf, buf + sizeof buf, w);
    if (fout == std::errc{}) uit.append(buf, eind);
}
std::string_view tot_plek(std::string& uit, std::string_view patroon) {
    auto plek = patroon.find("{}");
    if (plek == std::string_view::npos) {
        // More arguments than places: they follow the text, so nothing is lost.
        uit.append(patroon);
        uit.push_back(' ');
        return {};
    }
    uit.append(patroon.substr(0, plek));
    return patroon.substr(plek + 2);
}
}  // namespace detail

namespace {

std::atomic<Logboek*> geinstalleerd{nullptr};
std::atomic<Logluisteraar*> luisteraar{nullptr};

// Lines written before the log file exists (start-up reads the data file
// first), kept for it; bounded (the newest), since a process may never
// install one.
constexpr std::size_t max_vroeg = 200;
std::mutex vroeg_slot;
std::vector<std::string> vroeg;

}  // namespace

std::unique_ptr<Logboek> Logboek::open(const std::filesystem::path& map) {
    std::error_code ec;
    // The log shares its folder with the data file, which holds tokens: new
    // folders are made 0700, as the storage makes them.
    std::filesystem::path deel;
    for (const auto& stuk : map) {
        deel /= stuk;
        if (::mkdir(deel.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    auto pad = map / "zindra.log";
    bool legen = false;
    auto grootte = std::filesystem::file_size(pad, ec);
    if (!ec && grootte > max_grootte) legen = true;
    // Always append, also right after emptying: the watchdog and handover
    // children write into the same file and must never be overwritten.
    int vlaggen = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (legen ? O_TRUNC : 0);
    int fd = ::open(pad.c_str(), vlaggen, 0600);
    return std::make_unique<Logboek>(fd);
}

void Logboek::schrijf(Niveau n, std::string_view doel, std::string_view bericht) {
    if (!logboek_aan(n, doel)) return;
    std::string regel = vorm_logregel(logregel_tijd(), n, bericht);
    schrijf_alles(STDERR_FILENO, regel);
    std::lock_guard slot(slot_);
    if (fd_) schrijf_alles(fd_.fd(), regel);  // a failed write is passed over; the next record tries again
}

void Logboek::schrijf_in_bestand(std::string_view regel) {
    std::lock_guard slot(slot_);
    if (fd_) schrijf_alles(fd_.fd(), regel);
}

bool installeer_logboek(std::unique_ptr<Logboek> logboek) {
    Logboek* verwacht = nullptr;
    Logboek* nieuw = logboek.get();
    std::lock_guard slot(vroeg_slot);  // no early line slips between the two
    if (!geinstalleerd.compare_exchange_strong(verwacht, nieuw)) return false;
    logboek.release();  // lives for the rest of the process, like the facade
    for (const auto& regel : vroeg) nieuw->schrijf_in_bestand(regel);
    vroeg.clear();
    vroeg.shrink_to_fit();
    return true;
}

void log(Niveau n, std::string_view doel, std::string_view bericht) {
    if (!logboek_aan(n, doel)) return;
    if (auto* o = luisteraar.load()) o->neem_op(n, doel, bericht);
    if (auto* l = geinstalleerd.load()) {
        l->schrijf(n, doel, bericht);
        return;
    }
    std::string regel = vorm_logregel(logregel_tijd(), n, bericht);
    schrijf_alles(STDERR_FILENO, regel);
    std::lock_guard slot(vroeg_slot);
    if (auto* l = geinstalleerd.load())
        l->schrijf_in_bestand(regel);  // installed meanwhile
    else {
        // The newest lines are kept: those just before the log starts explain the start.
        if (vroeg.size() == max_vroeg) vroeg.erase(vroeg.begin());
        vroeg.push_back(std::move(regel));
    }
}

bool zet_logluisteraar(Logluisteraar* l) {
    if (!l) {
        luisteraar.store(nullptr);
        return true;
    }
    Logluisteraar* verwacht = nullptr;
    return luisteraar.compare_exchange_strong(verwacht, l);
}

}  // namespace zindra::app::basis
