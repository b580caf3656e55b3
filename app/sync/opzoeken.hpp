// Looking up a host name within a deadline.
//
// getaddrinfo cannot be interrupted, and Asio's resolver neither honours a
// cancellation nor runs more than one lookup at a time per execution context:
// a name server that never answers held a request far past its time limit,
// and every lookup queued behind it. Here each lookup runs on a small pool of
// threads of its own; the caller waits until its deadline at most and then
// leaves, while the lookup ends in its own time and its answer is dropped.
// Callers asking for a name that is being looked up share that lookup, so a
// name that hangs ties up one thread, however often it is asked for.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace zindra::app::sync {

using Eindpunten = std::vector<boost::asio::ip::tcp::endpoint>;
using ZoekUitslag = std::expected<Eindpunten, boost::system::error_code>;

// The lookup itself; it blocks. `poort` is numeric.
using Zoekfunctie = std::function<ZoekUitslag(const std::string& host, const std::string& poort)>;

// The system's lookup (getaddrinfo, TCP, only families this computer has).
ZoekUitslag zoek_bij_systeem(const std::string& host, const std::string& poort);

class Opzoeker {
public:
    explicit Opzoeker(Zoekfunctie zoek = zoek_bij_systeem, std::size_t draden = 2);
    // Waits for the lookups in progress.
    ~Opzoeker();
    Opzoeker(const Opzoeker&) = delete;
    Opzoeker& operator=(const Opzoeker&) = delete;

    // The addresses of `host`; an IP address is answered at once. Still
    // looking at `einde`: timed_out.
    boost::asio::awaitable<ZoekUitslag> zoek(std::string host, std::string poort,
                                             std::chrono::steady_clock::time_point einde);

    // The process's own. It is never destroyed: a lookup may hang in the C
    // library for as long as it likes, and the process must still end.
    static Opzoeker& gedeeld();

private:
    struct Binnen;
    std::shared_ptr<Binnen> binnen_;
};

}  // namespace zindra::app::sync
