// The background work of one owner (the shell), which must not outlive what it
// uses. Long-lived loops run on Draads of their own; one-shot and delayed work
// runs on the runtime's pool for work that waits, and a delay holds no thread.
// stop() asks everything to end, drops delayed work not yet due and waits for
// what runs; the owner calls it while everything the work touches still
// exists, and before the runtime stops.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace zindra::app::basis {

class Looptijd;

class Taken {
public:
    explicit Taken(Looptijd& looptijd);
    ~Taken();  // stop()
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;

    // A loop on a thread of its own, named `naam`, that ends when its token
    // asks. Each of these is false (and nothing started) once stop() has begun.
    bool lus(std::string naam, std::function<void(std::stop_token)> werk);
    // One piece of work, soon. An exception in it is logged.
    bool start(std::string naam, std::function<void(std::stop_token)> werk);
    // One piece of work after `duur`; dropped when stop() comes first.
    bool later(std::string naam, std::chrono::milliseconds duur, std::function<void(std::stop_token)> werk);

    void stop();

    // Waits as long as asked, or less when the work is stopped; true when the
    // whole time passed.
    bool slaap(std::stop_token st, std::chrono::milliseconds duur);

private:
    struct Binnen;
    std::unique_ptr<Binnen> binnen_;
};

}  // namespace zindra::app::basis
