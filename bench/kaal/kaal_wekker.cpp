// The floor of the clock thread's idle second (bench/verbruik): a process whose
// one thread only sleeps and wakes about 5 ms after every whole second, the way
// the program's clock thread waits (wekker_lus.hpp), and does nothing else.
// Runs until it is ended by a signal.
//
//   kaal_wekker [MB]
//
// With MB it first writes and then keeps that much memory resident, so that
// its wake can be priced at the size of another process: on some virtual
// machines what a wake costs grows with the resident memory of the process
// that wakes.
#include <pthread.h>
#include <sys/mman.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "wekker_lus.hpp"

int main(int argc, char** argv) {
    std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (mb > 0) {
        void* geheugen = mmap(nullptr, mb << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (geheugen == MAP_FAILED) return 1;
        std::memset(geheugen, 1, mb << 20);
    }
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
