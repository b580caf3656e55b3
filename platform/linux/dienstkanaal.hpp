// The program's side of its desktop service (bureaudienst.hpp): starts the
// service, sends it requests over one socket and hands each caller its
// answer, or none when it did not come within the caller's deadline. A
// service that let a deadline pass, was stopped or went away is killed by its
// pid and reaped, and the next request starts a fresh one; every such
// replacement is logged. Only a service that fails to start (it cannot be
// run, or ends by itself before its hello) makes the next start wait, longer
// with each failure in a row, and those failures are logged once.
//
// Any thread may ask. The socket is shared, not held: requests of several
// threads are in flight together, and a hung request costs no other caller
// more than its own deadline.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/dienstberichten.hpp"
#include "platform/platform.hpp"

namespace zindra::platform::linuxos {

// What the first service said in its hello and its word on the
// accessibility bus after it: facts of the session that do not change while
// it lasts.
struct Dienstfeiten {
    std::string naam;  // the window system's back end
    bool heeft_scherm = false;
    bool bus_kan_typen = false;
    bool tabs = false;  // whether it reaches the accessibility bus
    std::optional<std::string> beperking;
    bool verschijnt = false;  // the window system tells of windows that appear
    bool raadt = false;       // its front process is guessed from a name (raadt_voorgrond)
};

class Dienstkanaal {
public:
    using Klok = std::chrono::steady_clock;

    struct Opties {
        std::filesystem::path programma;
        std::vector<std::string> args;  // after the program's path
        // A fresh service may take this long to say hello before its
        // silence counts: it connects to the display and the buses first,
        // and under GNOME puts the shell extension in place (over 5 s seen
        // on a loaded machine; killing it then only starts the wait anew).
        std::chrono::milliseconds start_termijn{15000};
        Platform::Logger log;
    };

    // Takes the environment as it is now for every service it starts.
    explicit Dienstkanaal(Opties opties);
    // Stops the service, as stop() does.
    ~Dienstkanaal();
    Dienstkanaal(const Dienstkanaal&) = delete;
    Dienstkanaal& operator=(const Dienstkanaal&) = delete;

    // Starts the service when none runs and waits for its hello and its word
    // on the accessibility bus, at most the start deadline: the session's
    // facts, or none. A service that said hello but is still connecting to
    // the bus then is taken to reach it.
    const Dienstfeiten* start();
    // Sends one request; the answer object (with "r"), or none when the
    // service could not be asked, did not answer within `termijn`, or could
    // not run the call.
    // `opnieuw`: whether a request whose service went while it waited
    // (killed, crashed, or taken back on another caller's deadline) is asked
    // once more of its successor, within the same deadline; only for calls
    // that may run twice. A service that lets the deadline pass is not asked
    // again.
    enum class Opnieuw : std::uint8_t { Niet, Eenmaal };
    std::optional<berichten::Json> vraag(std::string_view methode, berichten::Json args, Klok::duration termijn,
                                      Opnieuw opnieuw = Opnieuw::Niet);
    // The session's facts, from the first service that told them all; set
    // once, then never changed. None before.
    const Dienstfeiten* feiten() const { return feiten_.load(std::memory_order_acquire); }
    // The process of the running service, if one runs.
    std::optional<pid_t> pid() const;
    // Whether the running service is known to be alive now: its process is
    // not stopped (its state in /proc), and it was heard from within `vers`
    // or answers a ping within `termijn`. One that is not is replaced, and
    // false is the answer; false too while none runs or before its hello.
    bool leeft(Klok::duration vers, Klok::duration termijn);

    // How many notices of a change of the front application the services
    // sent so far (any service, this channel's whole life), and the services
    // taken back: a waiter learns at once that the front must be read anew.
    std::uint64_t wissels() const;
    // Those notices plus every service's hello and its end: a service that
    // went knows nothing any more, a fresh one nothing of what the last one
    // told, so both are news of the front too.
    std::uint64_t voorgrondnieuws() const;
    // Waits until that count exceeds `gezien`, at most `termijn`; the count
    // then. A notice is only a hint: the service sends one, then none until
    // the program asks it a window call again.
    std::uint64_t wacht_op_wissel(std::uint64_t gezien, Klok::duration termijn);
    // Closes the socket (the service ends itself), kills what did not end,
    // and starts no service any more: later calls are answered with none.
    void stop();

private:
    struct Lopend;
    struct Wachtend;

    bool start_locked();
    void lees(Lopend* l);
    void trek_terug_locked(const std::shared_ptr<Lopend>& l, const std::string& waarom);
    // Takes back a stopped service; whether it was.
    bool stopt_locked(const std::shared_ptr<Lopend>& l);
    // Waits until `klaar` holds or `einde` passes, looking every beat whether
    // `l` was stopped meanwhile (which takes it back and wakes every waiter);
    // whether `klaar` held.
    bool wacht_locked(std::unique_lock<std::mutex>& s, const std::shared_ptr<Lopend>& l, Klok::time_point einde,
                      const std::function<bool()>& klaar);
    void storing_locked(const std::string& wat);
    // Joins the readers of services taken back and reaps them, waiting at most `geduld`.
    void ruim_op(Klok::duration geduld);
    void log(LogNiveau n, const std::string& tekst) const;
    void stel_feiten_locked(Dienstfeiten f);

    Opties opties_;
    std::vector<std::string> omgeving_;
    mutable std::mutex slot_;
    std::condition_variable antwoord_;
    std::condition_variable wissel_;
    std::uint64_t wissels_ = 0;
    std::uint64_t diensten_ = 0;  // hellos and services taken back
    std::shared_ptr<Lopend> huidig_;
    std::vector<std::shared_ptr<Lopend>> op_te_ruimen_;
    std::map<std::uint64_t, Wachtend*> wachtend_;
    std::uint64_t volgende_id_ = 0;
    int mislukt_ = 0;  // failures to start in a row
    bool ooit_gestart_ = false;
    bool stoppen_ = false;  // the channel is going: nothing starts any more
    Klok::time_point niet_voor_{};
    Klok::time_point laatste_waarschuwing_{};
    std::unique_ptr<Dienstfeiten> feiten_houder_;
    std::atomic<const Dienstfeiten*> feiten_{nullptr};
};

}  // namespace zindra::platform::linuxos
