// Knowing, without looking at the files, whether the system's time zone may
// have changed: glibc learns the zone from /etc/localtime and looks at it again
// (a stat through its links) on every tzset, which costs more than the rest of
// an idle second's work together. The files are watched instead.
#pragma once
#include <filesystem>
#include <memory>

namespace zindra::app::basis {

class Zonewacht {
public:
    // Watches the zone file at `pad` (normally /etc/localtime): its entry in
    // its folder, every link on the way to the file it names, and that file.
    // None when the system cannot watch files.
    static std::unique_ptr<Zonewacht> open(std::filesystem::path pad);
    ~Zonewacht();
    Zonewacht(const Zonewacht&) = delete;
    Zonewacht& operator=(const Zonewacht&) = delete;

    // True when something on the way to the zone changed since the last call
    // (and the watches then follow the way as it is now), or when the watch
    // cannot say; false when nothing changed. One read of the watch; any thread.
    bool veranderd();

private:
    struct Binnen;
    explicit Zonewacht(std::unique_ptr<Binnen> b);
    std::unique_ptr<Binnen> binnen_;
};

// The zone that governs the lock is the system's (/etc/localtime), not one a
// user names for the next start: TZ is taken out of this process's
// environment, and so out of everything it starts. Before any thread starts.
void neem_systeemzone();

// For the application: the zone's readings (kern/zonelezing.hpp) look at the
// system's zone only when /etc/localtime or what it names changed. Nothing is
// installed when TZ is set (glibc then reads no file, and reading is cheap) or
// when the files cannot be watched: every reading then looks, as without it.
void bewaak_systeemzone();

}  // namespace zindra::app::basis
