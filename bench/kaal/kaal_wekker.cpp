// The floor of the clock thread's idle second (bench/verbruik): a process whose
// one thread only sleeps and wakes about 5 ms after every whole second, the way
// the program's clock thread waits (wekker_lus.hpp), and does nothing else.
// Runs until it is ended by a signal.
#include <pthread.h>

#include <csignal>
#include <thread>

#include "wekker_lus.hpp"

int main() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);

    Wekker w;
    std::jthread draad([&w](std::stop_token st) {
        pthread_setname_np(pthread_self(), "wekker");
        w.lus(st);
    });
    int sig = 0;
    sigwait(&s, &sig);
    w.stop();
    return 0;
}
