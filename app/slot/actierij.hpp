// The lock page's action queue: a fixed number of places, one sender that
// never waits (a full queue is refused) and several receivers that wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace zindra::app::slot {

template <class T>
class Actierij {
public:
    explicit Actierij(std::size_t plaatsen) : plaatsen_(plaatsen) {}

    // Gives the item back when every place is taken, no receiver is left, or
    // the queue is closed.
    std::optional<T> bied_aan(T item) {
        {
            std::lock_guard slot(slot_);
            if (dicht_ || ontvangers_ == 0 || rij_.size() >= plaatsen_) return item;
            rij_.push_back(std::move(item));
        }
        wacht_.notify_one();
        return std::nullopt;
    }

    // Waits for the next item; none once the queue is closed.
    std::optional<T> neem() {
        std::unique_lock slot(slot_);
        wacht_.wait(slot, [this] { return dicht_ || !rij_.empty(); });
        if (dicht_) return std::nullopt;
        T item = std::move(rij_.front());
        rij_.pop_front();
        return item;
    }

    void meld_ontvanger() {
        std::lock_guard slot(slot_);
        ++ontvangers_;
    }
    void meld_ontvanger_af() {
        std::lock_guard slot(slot_);
        --ontvangers_;
    }

    // Wakes every receiver; items still waiting are dropped.
    void sluit() {
        std::deque<T> weg;
        {
            std::lock_guard slot(slot_);
            dicht_ = true;
            weg.swap(rij_);
        }
        wacht_.notify_all();
    }

    std::size_t wachtend() const {
        std::lock_guard slot(slot_);
        return rij_.size();
    }

private:
    const std::size_t plaatsen_;
    mutable std::mutex slot_;
    std::condition_variable wacht_;
    std::deque<T> rij_;
    std::size_t ontvangers_ = 0;
    bool dicht_ = false;
};

}  // namespace zindra::app::slot
