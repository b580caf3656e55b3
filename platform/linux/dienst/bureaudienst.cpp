#include "platform/linux/dienst/bureaudienst.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <stop_token>
#include <vector>

#include "platform/linux/dienstberichten.hpp"

namespace zindra::platform::linuxos::dienst {

namespace {

using namespace berichten;

// Runs the calls of one client in order, on a thread of its own. Never
// stopped while the service serves: the process ends with _exit, also when a
// call hangs.
class Werker {
public:
    explicit Werker(std::string naam) : draad_(std::move(naam), [this](std::stop_token st) { loop(st); }) {}

    void voeg_toe(std::function<void()> taak) {
        {
            std::lock_guard s(slot_);
            taken_.push_back(std::move(taak));
        }
        wacht_.notify_one();
    }

private:
    void loop(std::stop_token st) {
        for (;;) {
            std::function<void()> taak;
            {
                std::unique_lock s(slot_);
                if (!wacht_.wait(s, st, [&] { return !taken_.empty(); })) return;
                taak = std::move(taken_.front());
                taken_.pop_front();
            }
            taak();
        }
    }

    std::mutex slot_;
    std::condition_variable_any wacht_;
    std::deque<std::function<void()>> taken_;
    Draad draad_;  // last: started once the rest exists
};

class Zender {
public:
    explicit Zender(int fd) : fd_(fd) {}
    void zend(const Json& bericht) {
        // Window classes and addresses come from other programs: text that is
        // not UTF-8 is replaced, never a reason to drop the answer.
        auto tekst = bericht.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::lock_guard s(slot_);
        for (;;) {
            auto n = ::send(fd_, tekst.data(), tekst.size(), MSG_NOSIGNAL);
            if (n >= 0) return;
            if (errno == EINTR) continue;
            if (errno == EMSGSIZE) return;  // the program's deadline covers it
            _exit(0);                       // the program went away
        }
    }
    // Never waits: a hint that does not fit now is dropped. False then.
    bool zend_als_het_kan(const Json& bericht) {
        auto tekst = bericht.dump();
        std::lock_guard s(slot_);
        ssize_t n;
        do {
            n = ::send(fd_, tekst.data(), tekst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        return n >= 0;
    }

private:
    int fd_;
    std::mutex slot_;
};

struct Aanbod {
    Werker* werker = nullptr;
    std::function<Json(const Json&)> doe;
};

}  // namespace

Draad eindig_met_programma(int fd) {
    return Draad("zindra-eindwacht", [fd](std::stop_token st) {
        int wek = ::eventfd(0, EFD_CLOEXEC);
        std::stop_callback bij_stop(st, [wek] {
            std::uint64_t een = 1;
            (void)!::write(wek, &een, sizeof een);
        });
        while (!st.stop_requested()) {
            // Asked for the hang-up only: requests waiting to be read do not wake it.
            pollfd p[2] = {{fd, POLLRDHUP, 0}, {wek, POLLIN, 0}};
            int r = ::poll(p, 2, -1);  // a descriptor below 0 is passed over
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (p[0].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))) _exit(0);
        }
        if (wek >= 0) ::close(wek);
    });
}

void dien(int fd, Venstersysteem& vensters, Tabbron tabbron) {
    Zender zender(fd);
    auto beperking = [&] { return Waarde<std::optional<std::string>>::naar(vensters.beperking()); };
    // Said as soon as the window system answers: a service the program
    // replaced can hide a window from here on, while connecting to the
    // accessibility bus (a few round trips on the session bus, slow on a
    // loaded machine) follows on the tab thread, whose calls wait for it.
    zender.zend({{"hallo",
                  {{"versie", protocolversie},
                   {"naam", std::string(vensters.naam())},
                   {"scherm", vensters.heeft_scherm()},
                   {"typen", vensters.bus_kan_typen()},
                   {"beperking", beperking()},
                   {"verschijnt", vensters.meldt_verschenen()},
                   {"raadt", vensters.raadt_voorgrond()}}}});

    // At most one notice in flight: the next window call the program asks
    // (its guard's round reads the front first) opens the way for another.
    // Where the notices cover every change, the program trusts their silence
    // (an unchanged front is not asked again), so none may be lost: one that
    // does not fit at once is sent by a thread of its own, which may wait,
    // while the back end's event thread never does.
    std::atomic<bool> wissel_onderweg{false};
    Werker bericht_werker("zindra-berichten");
    vensters.bij_voorgrondwissel([&zender, &wissel_onderweg, &bericht_werker] {
        if (wissel_onderweg.exchange(true)) return;
        if (!zender.zend_als_het_kan({{"wissel", true}}))
            bericht_werker.voeg_toe([&zender] { zender.zend({{"wissel", true}}); });
    });

    // The back end's lines for the program's log; rare, so sent as they come.
    vensters.bij_logregel([&zender](std::string regel) { zender.zend({{"log", std::move(regel)}}); });

    Werker venster_werker("zindra-vensters");
    Werker tab_werker("zindra-tabs");
    // Only the tab thread touches it: set by its first task, before any tab call.
    std::unique_ptr<Tabdienst> tabs;
    tab_werker.voeg_toe([&zender, &tabs, bron = std::move(tabbron)] {
        tabs = bron();
        zender.zend({{"tabs", tabs != nullptr}});
    });
    std::map<std::string, Aanbod, std::less<>> aanbod;
    auto bied_venster = [&]<auto F>(Methode<F> m) {
        aanbod[std::string(m.naam)] = {&venster_werker, [&vensters, &wissel_onderweg, beperking](const Json& a) {
                                           wissel_onderweg.store(false);
                                           auto args = args_van<typename Lid<decltype(F)>::Args>(a);
                                           Json uit;
                                           uit["r"] = voer_uit<F>(vensters, args);
                                           uit["beperking"] = beperking();
                                           uit["dekt"] = vensters.voorgrondstand().has_value();
                                           return uit;
                                       }};
    };
    auto bied_tab = [&]<auto F>(Methode<F> m) {
        aanbod[std::string(m.naam)] = {&tab_werker, [&tabs](const Json& a) {
                                           // The program asks none where the service said so; an early one gets no.
                                           if (!tabs) throw std::runtime_error("geen toegankelijkheidsbus");
                                           using Args = typename Lid<decltype(F)>::Args;
                                           auto args = args_van<Args>(a);
                                           Json uit;
                                           uit["r"] = voer_uit<F>(*tabs, args);
                                           if constexpr (std::tuple_size_v<Args> > 0) {
                                               if constexpr (std::is_same_v<std::tuple_element_t<0, Args>, std::int32_t>)
                                                   uit["zb"] = tabs->zonder_boom(std::get<0>(args));
                                           }
                                           return uit;
                                       }};
    };
    std::apply([&](auto... m) { (bied_venster(m), ...); }, venster_methoden);
    std::apply([&](auto... m) { (bied_tab(m), ...); }, tab_methoden);

    std::vector<char> buf(max_bericht + 1);
    for (;;) {
        auto n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        if (static_cast<std::size_t>(n) > max_bericht) continue;  // cut off: the program's deadline covers it
        auto vraag = Json::parse(buf.data(), buf.data() + n, nullptr, false);
        if (!vraag.is_object() || !vraag.contains("id") || !vraag["id"].is_number_unsigned()) continue;
        auto id = vraag["id"];
        auto m = vraag.contains("m") && vraag["m"].is_string() ? vraag["m"].get<std::string>() : std::string();
        if (m == levensteken) {
            zender.zend({{"id", id}, {"r", true}});
            continue;
        }
        auto it = aanbod.find(m);
        if (it == aanbod.end()) {
            zender.zend({{"id", id}, {"fout", "onbekende vraag: " + m}});
            continue;
        }
        it->second.werker->voeg_toe([&zender, doe = it->second.doe, id, args = vraag.value("a", Json::array())] {
            Json uit;
            try {
                uit = doe(args);
            } catch (const std::exception& e) {
                uit = {{"fout", e.what()}};
            }
            uit["id"] = id;
            zender.zend(uit);
        });
    }
}

}  // namespace zindra::platform::linuxos::dienst
