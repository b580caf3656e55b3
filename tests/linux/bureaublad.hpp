// A private headless desktop for tests with real browsers: Xvfb on a free
// display, a private session bus, the accessibility bus, a window manager,
// and browsers with fresh profiles. Every process is started and stopped by
// its pid (each leads a process group of its own, so a browser's helpers go
// with it) and owned by a member that stops it, so a desktop that fails half
// way up leaves nothing running. The environment it sets in the test process
// is put back when it goes, so desktops can follow each other in one process.
// Nothing reaches beyond the loopback interface: the test hosts resolve to
// 127.0.0.1 inside the browsers and everything else fails (or, for a browser
// that cannot map host names, goes to the test site as to a proxy).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/basis/bestandsgreep.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::proef {

// Reads one line that a starting program writes to `fd`, within `binnen`;
// throws when none comes.
std::string lees_regel(int fd, std::chrono::milliseconds binnen);

// Polls `klaar` every 20 ms until it holds or `binnen` has passed.
bool wacht_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar);

// A started process as a test refers to it; its owner stops it.
struct Proces {
    pid_t pid = 0;
    std::string naam;
};

// The one owner of a child process that leads its own process group: SIGTERM
// to the group when the owner goes (SIGKILL after 3 s), then reaped.
// Move-only.
class Kindproces {
public:
    Kindproces() noexcept = default;
    Kindproces(pid_t pid, std::string naam) noexcept : p_{pid, std::move(naam)} {}
    Kindproces(Kindproces&& o) noexcept : p_(std::exchange(o.p_, {})) {}
    Kindproces& operator=(Kindproces&& o) noexcept;
    Kindproces(const Kindproces&) = delete;
    Kindproces& operator=(const Kindproces&) = delete;
    ~Kindproces() { stop(); }

    const Proces& proces() const noexcept { return p_; }
    pid_t pid() const noexcept { return p_.pid; }
    void stop() noexcept;
    // Waits until the process ends on its own; its wait status. What is
    // left of its group then goes.
    int wacht() noexcept;

private:
    Proces p_;
};

// How a child's descriptors are set: `naar` becomes the child's descriptor
// `als`. Everything else above 2 is closed in the child; 0 to 2 not named
// here go to /dev/null.
struct Doorgave {
    int naar;
    int als;
};

// A file in a test desktop's folder that its children write their stdout and
// stderr into, for a failure's message.
class Uitvoerlog {
public:
    explicit Uitvoerlog(std::filesystem::path pad);
    // Stdout and stderr into the file (none when it could not be opened).
    std::vector<Doorgave> doorgaven() const;
    // Its last `max` characters.
    std::string staart(std::size_t max = 3000) const;
    // For a failure's message: whether `p` still runs, and the last 6,000
    // characters that `wie` (its writers) wrote.
    std::string verslag(const Proces& p, std::string_view wie) const;

private:
    std::filesystem::path pad_;
    app::basis::Bestandsgreep greep_;
};

// The mount and network namespaces of a running process, held open for its
// neighbours to enter.
class Naamruimte {
public:
    // Throws when the process is gone.
    static Naamruimte van(pid_t pid);
    int mnt() const { return mnt_.fd(); }
    int net() const { return net_.fd(); }

private:
    app::basis::Bestandsgreep mnt_, net_;
};

// Where a child goes before its exec (root only, but for `werkmap`).
struct Afzondering {
    // A mount and network namespace of its own: nothing it mounts reaches
    // the machine, /tmp is an empty tmpfs (with /tmp/.X11-unix), so an X
    // server started there takes display :0 and can never see, take or
    // remove another display's sockets and lock files, and its loopback is
    // its own (up).
    bool eigen = false;
    // Or the namespaces of a running process.
    const Naamruimte* binnen = nullptr;
    // The user (and its group of the same number) it runs as.
    std::optional<uid_t> gebruiker{};
    std::string werkmap{};
    // With `eigen`: folders that stay in sight when they lie below /tmp (a
    // clone or build there), bound at their own path over the fresh /tmp.
    std::vector<std::filesystem::path> zichtbaar{};
};

// Starts `argv` (a path or a name on PATH) as the leader of a new process
// group with environment `omgeving`, set apart as `afzondering` says; throws
// when it cannot start. The child is killed by the kernel when the test
// process dies without running its destructors (a crash).
Kindproces start_kind(const std::vector<std::string>& argv, const std::vector<std::string>& omgeving,
                      const std::vector<Doorgave>& doorgaven = {}, const Afzondering& afzondering = {});
// A private home below `map` for a test desktop: its folders made (the runtime
// folder 0700), and HOME, the XDG folders, the settings kept in memory (so no
// switch reaches the user's settings) and the accessibility bridge on, each
// set through `zet`.
void maak_eigen_thuis(const std::filesystem::path& map, const std::function<void(const char*, const char*)>& zet);
// The test process's environment with `extra` over it (an empty value leaves the name out).
std::vector<std::string> omgeving_met(const std::map<std::string, std::string>& extra);

// The hosts the browsers resolve to 127.0.0.1.
inline constexpr const char* proef_hosts[] = {"www.afleiding.test", "rustig.test"};

enum class Browsersoort { FirefoxEsr, Chromium, Epiphany };

// How a browser is started beyond its fresh profile.
struct Browserkeuze {
    std::vector<std::string> argumenten;          // before the address
    std::map<std::string, std::string> omgeving;  // an empty value leaves the name out
    // Another program than the installed one (a renamed copy).
    std::filesystem::path programma;
    // The variable that gets the browser's own pid, as a launcher that
    // records what it started sets it (GIO's launch record).
    std::string eigen_pid_in;
    // A native client of this Wayland display (a name in XDG_RUNTIME_DIR, or a path).
    std::string wayland_display;
    // Epiphany cannot map host names: its requests go to this port on
    // 127.0.0.1 as to a proxy (the test site answers them all).
    std::uint16_t proxy_poort = 0;
};

// A browser with a fresh profile in `profiel` (made here) on `adres` (none
// when empty), with the test process's environment and its descriptors set
// as `doorgaven` says.
Kindproces start_browser(const std::filesystem::path& profiel, Browsersoort soort, const std::string& adres,
                         const Browserkeuze& keuze = {}, const std::vector<Doorgave>& doorgaven = {});

class Bureaublad {
public:
    // `beheerder`: start openbox. `toegankelijk`: the accessibility switch
    // on before any browser starts.
    explicit Bureaublad(bool beheerder = true, bool toegankelijk = true);
    ~Bureaublad();
    Bureaublad(const Bureaublad&) = delete;
    Bureaublad& operator=(const Bureaublad&) = delete;

    // Starts a program with the desktop's environment (plus `extra`).
    Proces start(std::vector<std::string> argv, const std::map<std::string, std::string>& extra = {});
    // SIGTERM to the process group, SIGKILL after 3 s; reaps it.
    void stop(Proces& p);
    void stop_beheerder();
    bool start_beheerder();

    // A browser with a fresh profile on `adres` (none when empty).
    Proces start_browser(Browsersoort soort, const std::string& adres, const Browserkeuze& keuze = {});
    // A folder whose files are links to the installed browser's files but for
    // its main program, copied there under `naam`; its path. The copy runs as
    // the browser and names itself `naam` in /proc.
    std::filesystem::path hernoemde_kopie(Browsersoort soort, const std::string& naam);
    // Weston (x11 backend) nested in the display; its socket name.
    std::optional<std::string> start_weston();
    // For a failure's message: whether `p` still runs, and the last lines
    // the programs started here (browsers, Weston) wrote.
    std::string verslag(const Proces& p) const;

    const std::filesystem::path& map() const { return map_.pad; }

private:
    // Ends its elements the last first: the browsers before the display, and
    // each variable put back to what it was before this desktop.
    template <class T>
    struct Achterstevoren {
        std::vector<T> lijst;
        ~Achterstevoren() {
            while (!lijst.empty()) lijst.pop_back();
        }
    };

    // In this order: the processes stop before the environment is put back
    // and the folder (their profiles) goes.
    TijdelijkeMap map_;
    Uitvoerlog uitvoer_{map_.pad / "uitvoer.log"};
    Achterstevoren<std::unique_ptr<Omgevingswaarde>> omgeving_;
    Achterstevoren<Kindproces> processen_;
    Kindproces beheerder_;
    int profielen_ = 0;

    void zet_omgeving(const std::string& naam, const char* waarde) {
        omgeving_.lijst.push_back(std::make_unique<Omgevingswaarde>(naam, waarde));
    }
};

}  // namespace zindra::proef
