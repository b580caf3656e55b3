// The asynchronous runtime: a few worker threads for command tasks and the
// sync, and a separate pool for work that waits on the operating system, so a
// slow scan never holds up a command.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

namespace zindra::app::basis {

class Looptijd {
public:
    explicit Looptijd(std::size_t werkers = 2, std::size_t blokkerend = 2);
    ~Looptijd();
    Looptijd(const Looptijd&) = delete;
    Looptijd& operator=(const Looptijd&) = delete;

    // Starts a task on the workers; never waits.
    void start(std::function<void()> taak);
    // Starts work that may block on the system.
    void start_blokkerend(std::function<void()> taak);

    boost::asio::any_io_executor uitvoerder();
    boost::asio::any_io_executor blokkerende_uitvoerder();

    // Lets the queued tasks finish and joins every thread.
    void wacht();
    // At exit: drops what is queued (the sync's endless tasks and their
    // timers would keep `wacht` waiting forever) and joins every thread.
    void stop();

private:
    struct Binnen;
    std::unique_ptr<Binnen> binnen_;
};

}  // namespace zindra::app::basis
