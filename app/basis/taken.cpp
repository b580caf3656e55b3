/*
 * One lock guards a stop flag, the loop threads, the pending timers and a count of pool work.
 * lus() gives its work a thread, while start() and later() raise the count and hand the pool a
 * closure whose destruction lowers it again. stop() sets the flag first so that nothing new gets
 * in, then signals, joins the loops and waits for the count to reach zero.
 */
#include "app/basis/taken.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>

#include "platform/draad.hpp"
#include "app/basis/hartslag.hpp"
#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"

namespace zindra::app::basis {

struct Taken::Binnen {
    explicit Binnen(Looptijd& l) : looptijd(l) {}

    struct Lus {
        platform::Draad draad;
        std::shared_ptr<std::atomic<bool>> klaar;
    };

    Looptijd& looptijd;
    std::mutex slot;
    std::condition_variable_any wekker;  // slaap() and the wait for the last piece
    // Its token goes to the work of start() and later(); a loop gets its token from its own Draad.
    std::stop_source stop;
    bool gestopt = false;
    std::list<Lus> lussen;
    std::set<std::shared_ptr<boost::asio::steady_timer>> wekkers;
    std::size_t bezig = 0;  // pieces handed to the pool and not yet run or dropped

    // Ended loops are joined at the next start, so many short ones leave nothing behind.
    void ruim_op() {
        for (auto i = lussen.begin(); i != lussen.end();) i = i->klaar->load() ? lussen.erase(i) : std::next(i);
    }
};

namespace {

// Counts one piece of work from its hand-off until it has run, or the pool
// dropped it unrun; stop() waits for the count to reach zero.
class Bezig {
public:
    Bezig(std::mutex& slot, std::condition_variable_any& wekker, std::size_t& teller)
        : slot_(slot), wekker_(wekker), teller_(teller) {}
    ~Bezig() {
        // Notifies with the lock still held, so stop() cannot return and let wekker_ be destroyed
        // before notify_all() is done. With two pieces out the count goes 2, 1, 0, and the last
        // one wakes the waiter.
        std::lock_guard l(slot_);
        if (--teller_ == 0) wekker_.notify_all();
    }
    Bezig(const Bezig&) = delete;
    Bezig& operator=(const Bezig&) = delete;

private:
    std::mutex& slot_;
    std::condition_variable_any& wekker_;
    std::size_t& teller_;
};

// Catches everything, since an exception that leaves a function on an Asio thread_pool ends the
// process.
void voer_uit(const std::string& naam, const std::function<void(std::stop_token)>& werk, std::stop_token st) {
    if (st.stop_requested()) return;
    try {
        werk(st);
    } catch (...) {
        meld_paniek(std::current_exception());
        log_fout("zindra_lib::hartslag", "{}: deze taak is afgebroken", naam);
    }
}

}  // namespace

Taken::Taken(Looptijd& looptijd) : binnen_(std::make_unique<Binnen>(looptijd)) {}

Taken::~Taken() { stop(); }

bool Taken::lus(std::string naam, std::function<void(std::stop_token)> werk) {
    auto& b = *binnen_;
    std::lock_guard l(b.slot);
    if (b.gestopt) return false;
    b.ruim_op();
    auto klaar = std::make_shared<std::atomic<bool>>(false);
    b.lussen.push_back({platform::Draad(std::move(naam),
                              [werk = std::move(werk), klaar](std::stop_token st) {
                                  werk(st);
                                  klaar->store(true);
                              }),
                        klaar});
    return true;
}

bool Taken::start(std::string naam, std::function<void(std::stop_token)> werk) {
    auto& b = *binnen_;
    std::lock_guard l(b.slot);
    if (b.gestopt) return false;
    ++b.bezig;
    // The count's token lives in the work alone: its end takes the lock, held here.
    boost::asio::post(b.looptijd.blokkerende_uitvoerder(),
                      [teken = std::make_shared<Bezig>(b.slot, b.wekker, b.bezig), naam = std::move(naam),
                       werk = std::move(werk), st = b.stop.get_token()] {
                          voer_uit(naam, werk, st);
                      });
    return true;
}

bool Taken::later(std::string naam, std::chrono::milliseconds duur, std::function<void(std::stop_token)> werk) {
    auto& b = *binnen_;
    std::lock_guard l(b.slot);
    if (b.gestopt) return false;
    ++b.bezig;
    auto wekker = std::make_shared<boost::asio::steady_timer>(b.looptijd.blokkerende_uitvoerder(), duur);
    // The lock is held until later() returns, so even a delay of 0 cannot have its handler erase
    // the timer before it is inserted.
    b.wekkers.insert(wekker);
    wekker->async_wait([teken = std::make_shared<Bezig>(b.slot, b.wekker, b.bezig), wekker, &b, naam = std::move(naam),
                        werk = std::move(werk),
                        st = b.stop.get_token()](const boost::system::error_code& fout) {
        {
            // Released before the work runs, which may itself call start(), later() or slaap() and
            // take this lock.
            std::lock_guard l2(b.slot);
            b.wekkers.erase(wekker);
        }
        // A cancelled timer arrives here with an error. One that expired just before stop() has
        // none, and the token check in voer_uit() drops it.
        if (!fout) voer_uit(naam, werk, st);
    });
    return true;
}

// Must not be called from a piece of pool work: that piece's own count would keep the last wait
// from ending.
void Taken::stop() {
    auto& b = *binnen_;
    std::list<Binnen::Lus> weg;
    {
        std::unique_lock l(b.slot);
        b.gestopt = true;
        b.stop.request_stop();
        weg.swap(b.lussen);
        for (auto& w : b.wekkers) w->cancel();
        for (auto& lus : weg) lus.draad.vraag_stop();
        b.wekker.notify_all();
    }
    // Done without the lock, because a loop inside slaap() must take it again before it can return
    // and end.
    weg.clear();  // joins
    std::unique_lock l(b.slot);
    b.wekker.wait(l, [&b] { return b.bezig == 0; });
}

bool Taken::slaap(std::stop_token st, std::chrono::milliseconds duur) {
    auto& b = *binnen_;
    std::unique_lock l(b.slot);
    // The predicate keeps a notify from the last Bezig from ending the sleep early.
    return !b.wekker.wait_for(l, st, duur, [&b] { return b.gestopt; }) && !st.stop_requested();
}

}  // namespace zindra::app::basis
