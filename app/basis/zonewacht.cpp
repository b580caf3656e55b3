#include "app/basis/zonewacht.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "app/basis/bestandsgreep.hpp"
#include "kern/zonelezing.hpp"

namespace zindra::app::basis {

namespace {

// Links deeper than this end the way, as the system's own lookup gives up.
constexpr int diepste_link = 40;

constexpr std::uint32_t map_tekens =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE | IN_MODIFY | IN_DELETE_SELF |
    IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
constexpr std::uint32_t bestand_tekens = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// What a folder's watch says about the folder itself, whatever entry was asked.
constexpr std::uint32_t over_de_map = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

struct Zonewacht::Binnen {
    struct Wacht {
        int wd;
        std::string naam;  // the entry of a folder that is on the way; empty for the file at its end
    };

    std::mutex slot;
    std::filesystem::path pad;
    Bestandsgreep fd;
    std::vector<Wacht> wachten;
    bool blind = false;  // the way could not be watched: every question says "may have changed"

    // A fresh watch along the way as it is now. A new descriptor, so no event
    // of the old way is left to count twice.
    void bouw() {
        wachten.clear();
        fd = Bestandsgreep(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        blind = !fd || !volg_de_weg();
    }

    bool volg_de_weg() {
        std::filesystem::path p = pad;
        for (int stap = 0; stap < diepste_link; ++stap) {
            // The entry in its folder: replaced, removed or made, it changes the way.
            int wd = ::inotify_add_watch(fd.fd(), p.parent_path().c_str(), map_tekens);
            if (wd < 0) return false;
            wachten.push_back({wd, p.filename().string()});
            char doel[PATH_MAX];
            ssize_t n = ::readlink(p.c_str(), doel, sizeof doel);
            if (n < 0 && errno == ENOENT) return true;  // nothing there yet: its making is seen in the folder
            if (n < 0 && errno == EINVAL) {
                // The file at the end: written over in place, or removed.
                wd = ::inotify_add_watch(fd.fd(), p.c_str(), bestand_tekens);
                if (wd < 0) return false;
                wachten.push_back({wd, {}});
                return true;
            }
            if (n < 0 || n == static_cast<ssize_t>(sizeof doel)) return false;
            std::filesystem::path volgende(std::string(doel, static_cast<std::size_t>(n)));
            p = (volgende.is_absolute() ? volgende : p.parent_path() / volgende).lexically_normal();
        }
        return false;
    }

    bool telt(const inotify_event& e) const {
        if (e.mask & IN_Q_OVERFLOW) return true;
        std::string_view naam = e.len ? std::string_view(e.name) : std::string_view();
        for (const auto& w : wachten) {
            if (w.wd != e.wd) continue;
            if (w.naam.empty() || (e.mask & over_de_map) || naam == w.naam) return true;
        }
        return false;
    }
};

Zonewacht::Zonewacht(std::unique_ptr<Binnen> b) : binnen_(std::move(b)) {}
Zonewacht::~Zonewacht() = default;

std::unique_ptr<Zonewacht> Zonewacht::open(std::filesystem::path pad) {
    auto b = std::make_unique<Binnen>();
    b->pad = std::filesystem::absolute(pad).lexically_normal();
    b->bouw();
    if (!b->fd) return nullptr;
    return std::unique_ptr<Zonewacht>(new Zonewacht(std::move(b)));
}

bool Zonewacht::veranderd() {
    Binnen& b = *binnen_;
    std::lock_guard l(b.slot);
    if (b.blind) return true;
    alignas(inotify_event) char buf[4096];
    bool iets = false;
    for (;;) {
        ssize_t n = ::read(b.fd.fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            b.blind = true;
            return true;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
            iets = iets || b.telt(*e);
            i += sizeof(inotify_event) + e->len;
        }
    }
    // The watches first, then the caller looks: a change after this is seen next time.
    if (iets) b.bouw();
    return iets;
}

namespace {

Zonewacht* systeemwacht = nullptr;

bool systeemzone_veranderd() { return systeemwacht->veranderd(); }

}  // namespace

void neem_systeemzone() {
    if (!std::getenv("TZ")) return;
    ::unsetenv("TZ");
    ::tzset();
}

void bewaak_systeemzone() {
    static std::once_flag eens;
    std::call_once(eens, [] {
        if (std::getenv("TZ")) return;
        // Lives as long as the process: a thread may ask it during the exit.
        systeemwacht = Zonewacht::open("/etc/localtime").release();
        if (!systeemwacht) return;
        kern::zet_zonewacht(&systeemzone_veranderd);
        // The zone as it is now the watches stand.
        ::tzset();
    });
}

}  // namespace zindra::app::basis
