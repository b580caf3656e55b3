/*
 * Wraps one pthread with a stop token and a join. The constructor fills a heap block and hands its
 * address to the new thread, which names itself, takes the work out and runs it. Stopping is a
 * request through the token: the work has to look at it, and a join waits until the work returns.
 */
#include "platform/draad.hpp"

#include "kern/json.hpp"

#include <pthread.h>

#include <system_error>

namespace zindra::platform {

// pthread_setname_np refuses a name that is too long rather than cutting it, hence the cut here.
std::string draadnaam(std::string_view naam) { return std::string(kern::knip_utf8(naam, 15)); }

void zet_draadnaam(std::string_view naam) {
    (void)pthread_setname_np(pthread_self(), draadnaam(naam).c_str());
}

// Lives on the heap so that its address stays the same when the Draad is moved; the running thread
// keeps using it.
struct Draad::Binnen {
    std::string naam;
    std::function<void(std::stop_token)> werk;
    std::stop_source stop;
    pthread_t id{};
    bool gestart = false;

    static void* begin(void* p) noexcept {
        auto& b = *static_cast<Binnen*>(p);
        zet_draadnaam(b.naam);
        // What the work holds goes when it ends, not when the Draad does.
        auto werk = std::move(b.werk);
        werk(b.stop.get_token());
        return nullptr;
    }
};

// pthreads rather than std::thread: a stack of a chosen size.
Draad::Draad(std::string naam, std::function<void(std::stop_token)> werk, std::size_t stapel)
    : binnen_(std::make_unique<Binnen>()) {
    binnen_->naam = std::move(naam);
    binnen_->werk = std::move(werk);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int fout = stapel ? pthread_attr_setstacksize(&attr, stapel) : 0;
    if (fout == 0) fout = pthread_create(&binnen_->id, &attr, &Binnen::begin, binnen_.get());
    pthread_attr_destroy(&attr);
    if (fout != 0) throw std::system_error(fout, std::generic_category(), "draad " + binnen_->naam);
    // Set after the thread exists, so that wacht() joins nothing that was not created.
    binnen_->gestart = true;
}

Draad::Draad() noexcept = default;

Draad::~Draad() {
    vraag_stop();
    wacht();
}

Draad::Draad(Draad&&) noexcept = default;

Draad& Draad::operator=(Draad&& o) noexcept {
    if (this != &o) {
        // The old thread must have ended before its block is replaced, since it still reads from
        // it.
        vraag_stop();
        wacht();
        binnen_ = std::move(o.binnen_);
    }
    return *this;
}

void Draad::vraag_stop() {
    if (binnen_) binnen_->stop.request_stop();
}

void Draad::wacht() {
    if (!binnen_ || !binnen_->gestart) return;
    pthread_join(binnen_->id, nullptr);
    // A thread may be joined once; clearing this makes a second wacht() return at once.
    binnen_->gestart = false;
}

bool Draad::loopt() const { return binnen_ && binnen_->gestart; }

}  // namespace zindra::platform
