// The program's logger: one process-wide facade with a level and a target (a
// module path such as "zindra_lib::opslag") per record. Until a `Logboek` is
// installed, records that pass the filter go to standard error only, so tests
// and early start-up lose nothing.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/basis/bestandsgreep.hpp"

namespace zindra::app::basis {

enum class Niveau { Fout, Waarschuwing, Info, Debug, Spoor };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view niveau_naam(Niveau n);

// Errors and warnings for every target; Info only for targets that begin with
// "zindra"; Debug for those too, but only when the environment variable
// ZINDRA_LOG is "debug" when the process starts.
bool logboek_aan(Niveau n, std::string_view doel);

// "2026-03-07 09:05:02" for a moment in ms since the Unix epoch: date, hour and
// minute in the local zone, the second taken from the epoch time itself.
std::string logregel_tijd(std::int64_t ms);
std::string logregel_tijd();  // now, by the system clock

// One whole line: time, level padded to five, message, "\n".
std::string vorm_logregel(std::string_view tijd, Niveau n, std::string_view bericht);

// Makes outside text safe for one log line: control characters (C0, DEL, C1)
// become visible escapes, invalid UTF-8 becomes U+FFFD.
std::string ontsnap_stuurtekens(std::string_view tekst);

// Fills each "{}" of a pattern with the next argument. Texts are taken as they
// are, numbers in decimal, bools as true/false.
namespace detail {
void vul_een(std::string& uit, std::string_view w);
void vul_een(std::string& uit, long long w);
void vul_een(std::string& uit, unsigned long long w);
void vul_een(std::string& uit, double w);
template <class T>
void vul_arg(std::string& uit, const T& w) {
    if constexpr (std::is_same_v<T, bool>)
        vul_een(uit, std::string_view(w ? "true" : "false"));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        vul_een(uit, static_cast<long long>(w));
    else if constexpr (std::is_integral_v<T>)
        vul_een(uit, static_cast<unsigned long long>(w));
    else if constexpr (std::is_floating_point_v<T>)
        vul_een(uit, static_cast<double>(w));
    else if constexpr (std::is_same_v<T, std::filesystem::path>)
        vul_een(uit, std::string_view(w.native()));
    else
        vul_een(uit, std::string_view(w));
}
// Copies the pattern up to the next "{}" and gives the rest after it.
std::string_view tot_plek(std::string& uit, std::string_view patroon);
}  // namespace detail

template <class... A>
std::string vul(std::string_view patroon, const A&... args) {
    std::string uit;
    uit.reserve(patroon.size() + 16 * sizeof...(A));
    ((patroon = detail::tot_plek(uit, patroon), detail::vul_arg(uit, args)), ...);
    uit.append(patroon);
    return uit;
}

// The log file "zindra.log" in one folder, opened once.
class Logboek {
public:
    // Creates the folder (errors ignored), empties the file when it is larger
    // than `max_grootte` bytes, and opens it for appending either way. A file
    // that cannot be opened leaves a logger for standard error only.
    static std::unique_ptr<Logboek> open(const std::filesystem::path& map);
    static constexpr std::uintmax_t max_grootte = 524288;

    explicit Logboek(int fd) : fd_(fd) {}
    Logboek(const Logboek&) = delete;
    Logboek& operator=(const Logboek&) = delete;

    bool heeft_bestand() const { return bool(fd_); }
    // Filter, then the line to standard error, then under the lock to the file.
    void schrijf(Niveau n, std::string_view doel, std::string_view bericht);
    // A whole line, already shown on standard error, to the file only.
    void schrijf_in_bestand(std::string_view regel);

private:
    std::mutex slot_;
    Bestandsgreep fd_;
};

// Installs the process's logger; false (and the new one dropped) when one is
// already installed. Lines logged before it (up to 200) go to its file first.
bool installeer_logboek(std::unique_ptr<Logboek> logboek);

void log(Niveau n, std::string_view doel, std::string_view bericht);

template <class... A>
void log_fout(std::string_view doel, std::string_view patroon, const A&... args) {
    log(Niveau::Fout, doel, vul(patroon, args...));
}
template <class... A>
void log_waarschuwing(std::string_view doel, std::string_view patroon, const A&... args) {
    log(Niveau::Waarschuwing, doel, vul(patroon, args...));
}
template <class... A>
void log_info(std::string_view doel, std::string_view patroon, const A&... args) {
    log(Niveau::Info, doel, vul(patroon, args...));
}
template <class... A>
void log_debug(std::string_view doel, std::string_view patroon, const A&... args) {
    if (logboek_aan(Niveau::Debug, doel)) log(Niveau::Debug, doel, vul(patroon, args...));
}

// A second receiver of every record that passes the filter, beside the log
// file and standard error. At most one at a time; called on the logging thread.
class Logluisteraar {
public:
    virtual ~Logluisteraar() = default;
    virtual void neem_op(Niveau n, std::string_view doel, std::string_view bericht) = 0;
};
// Puts `l` in place (nullptr takes the present one away); false, and nothing
// changed, when another one is in place.
bool zet_logluisteraar(Logluisteraar* l);

}  // namespace zindra::app::basis
