// The floor of the clock thread's idle second (bench/verbruik): a thread that
// only sleeps and wakes about 5 ms after every whole second, with the wait the
// program's clock thread uses (a condition variable with a stop token and a
// deadline), and does nothing else. Runs until it is ended by a signal.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <stop_token>
#include <thread>

int main() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);

    std::mutex slot;
    std::condition_variable_any wekker;
    bool gestopt = false;
    std::jthread draad([&](std::stop_token st) {
        pthread_setname_np(pthread_self(), "wekker");
        for (;;) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
            std::chrono::milliseconds duur(1005 - ms % 1000);
            std::unique_lock l(slot);
            if (wekker.wait_for(l, st, duur, [&] { return gestopt; }) || st.stop_requested()) return;
        }
    });
    int sig = 0;
    sigwait(&s, &sig);
    {
        std::lock_guard l(slot);
        gestopt = true;
    }
    wekker.notify_all();
    return 0;
}
