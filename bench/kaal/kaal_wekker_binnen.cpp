// The same bare waker as kaal_wekker.cpp, but inside the program's own process:
// bench/verbruik loads this with LD_PRELOAD into the application, where a
// thread "kaal-wekker" waits and wakes like the clock thread and does nothing
// else. Beside the clock thread it shows what waking costs in a large,
// many-threaded process with cold caches, apart from the work of a beat.
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "wekker_lus.hpp"

namespace {

// At exit the thread is stopped and joined before the waker it uses goes.
struct Binnen {
    Wekker wekker;
    std::jthread draad;
    ~Binnen() {
        if (draad.joinable()) wekker.stop();
    }
};

// Takes this library out of LD_PRELOAD, keeping whatever else was there, so
// no child of the program (watchdog, WebKit's processes) loads it.
void laat_preload_los() {
    const char* oud = std::getenv("LD_PRELOAD");
    if (!oud) return;
    std::string rest;
    std::string_view v(oud);
    while (!v.empty()) {
        auto eind = v.find_first_of(": ");
        auto deel = v.substr(0, eind);
        v = eind == std::string_view::npos ? std::string_view{} : v.substr(eind + 1);
        if (deel.empty() || deel.ends_with("kaal_wekker_binnen.so")) continue;
        if (!rest.empty()) rest += ':';
        rest += deel;
    }
    if (rest.empty())
        unsetenv("LD_PRELOAD");
    else
        setenv("LD_PRELOAD", rest.c_str(), 1);
}

// glibc passes the program's arguments to constructors.
__attribute__((constructor)) void start_kaal_wekker(int argc, char** argv, char**) {
    laat_preload_los();
    // Only in the application's role: never in the watchdog or the handover child.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--waakhond") == 0 || std::strcmp(argv[i], "--aflossing") == 0) return;
    // No signal is ever delivered to this thread: the program's own handling stays as it is.
    static Binnen binnen;  // built here, whatever the order of the library's initialisers
    sigset_t alles, oud;
    sigfillset(&alles);
    pthread_sigmask(SIG_SETMASK, &alles, &oud);
    binnen.draad = std::jthread([w = &binnen.wekker](std::stop_token st) {
        pthread_setname_np(pthread_self(), "kaal-wekker");
        w->lus(st);
    });
    pthread_sigmask(SIG_SETMASK, &oud, nullptr);
}

}  // namespace
