// The watchdog and handover roles, the relaunch of the application, and the
// application's record of its watchdog child.
#pragma once
#include "app/basis/kindproces.hpp"
#include "app/proces/reserve.hpp"
#include "app/proces/startopties.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::app::proces {

// The wait before relaunch attempt n: 500 ms, 500 ms, 2 s, 5 s, 15 s, 30 s, then 60 s.
std::chrono::milliseconds herstart_wachttijd(std::uint32_t poging);

// The attempt number of the next relaunch: one more than the chain's count
// (held at the top), or 1 after a quiet period of more than ten minutes.
std::uint32_t volgende_poging(Herstart vorige, std::int64_t nu);

// Reads the pipe until it closes and gives its last line, trimmed; "" when
// there was none. A line that is not valid UTF-8 ends the reading.
std::string lees_laatste_regel(int fd);

// The line between the application and its watchdog. The application first
// writes "geheim <secret>" (fresh random for each watchdog), then "leeft"
// every klop_termijn (on the clock's beat), and "stop <secret>" at an
// orderly end; the watchdog answers every "leeft" with "leeft" on the same
// line. A "stop" without the secret is no stop: anyone who takes the
// application's end of the line could write that one.
inline constexpr std::string_view teken_van_leven = "leeft";
inline constexpr std::string_view geheim_voorvoegsel = "geheim ";
// Before each write of the data file the application hands the watchdog its
// text, sealed in memory, beside the line "bewaard <secret> <path>". Brought
// back after a kill, the program then finds that text in its file, whatever
// was put there meanwhile.
inline constexpr std::string_view bewaard_voorvoegsel = "bewaard ";
// The data file's text the watchdog holds, and where it belongs.
struct Bewaard {
    std::filesystem::path pad;
    basis::Bestandsgreep inhoud;  // sealed: nobody changes it any more
};
// Puts the held text back when the file says something else (or is gone),
// atomically and readable by the user alone. The line to log when it did,
// or why it could not; none when the file was the same.
std::optional<std::string> zet_bewaard_terug(const Bewaard& bewaard);
// A sealed copy of the text in memory, to hand on.
std::expected<basis::Bestandsgreep, std::string> verzegel(std::span<const std::string_view> delen);
std::string stopregel(std::string_view geheim);
std::expected<std::string, std::string> nieuw_geheim();
// Every beat wakes the watchdog, so it comes every third second, not every
// second; a beat a second overdue makes the watchdog look whether the
// application was stopped.
inline constexpr std::chrono::seconds klop_termijn{3};
// The relaunched application writes this to its standard output once its own
// watchdog runs: until then the watchdog that brought it back stays.
inline constexpr std::string_view overgenomen = "klaar";
// Silence after which a side that beat before counts as hung. A stopped
// process (SIGSTOP) is seen at the next beat already (the application asks
// about its watchdog every second; the watchdog about the application when
// a beat is overdue). A watchdog held or followed by a tracer is seen at the
// next beat too, by its /proc status: the wait call never reports a tracer's hold.
inline constexpr std::chrono::seconds stil_termijn{60};
// The watchdog itself answers at once whatever the program does: silent this
// long after a beat (frozen, hung), it is replaced. A false alarm costs only
// a new watchdog.
inline constexpr std::chrono::seconds hond_stil_termijn{5};

// Whether the process runs with lower limits than this one: a watchdog that
// got ours at its start had them lowered from outside.
bool lager_begrensd(pid_t pid);
// The same for a child of ours, through the descriptor it keeps open.
bool lager_begrensd(basis::Kind& kind);

// Appends "<time> INFO  <text>\n" to zindra.log in the folder; every failure is
// passed over. Same shape as the application's own Info lines.
void schrijf_logregel(const std::filesystem::path& map, std::string_view tekst);

// How a child role relaunches the application: a watchdog waits until the
// new one says its own watchdog runs; the handover lets it go once started.
enum class Overname { Afwachten, NietAfwachten };
enum class Opkomst { Verborgen, Zichtbaar };

// Why the program could not show itself now: the display named in the
// environment does not answer (its server was stopped). None when it answers,
// when none is named (the copy runs without one), or when it lies on another
// machine (not checked).
std::optional<std::string> geen_beeldscherm();
// Whether the environment names a display (X or Wayland) at all.
bool beeldscherm_genoemd();

// What the child roles need of the world; tests replace it.
struct RolOmgeving {
    std::function<std::int64_t()> nu;  // the system clock, ms since the Unix epoch
    std::function<void(std::chrono::milliseconds)> slaap;
    // true: the application took over; false: it ended before it could (try again).
    std::function<std::expected<bool, std::string>(std::span<const std::string>, Opkomst)> herstart;
    // The watchdog's application: is it stopped, and ending it. Absent where
    // the parent is not the application the watchdog brings back.
    std::function<bool()> app_gestopt;
    std::function<void()> dood_app;
    std::function<std::optional<std::string>()> geen_scherm;  // unset: the display is not asked
    // Looks after the watchdog's reserve (a new one for one that ended, was
    // stopped or held short) and gives the line that tells of its end, -1
    // for none. Asked whenever the watch wakes and before each relaunch.
    std::function<int()> verzorg_reserve;
    // The watch ends in order: its reserve goes as well.
    std::function<void()> laat_reserve_gaan;
    std::chrono::milliseconds stil_na = stil_termijn;
    // The real one. What the role holds for its whole run (the application
    // it watches, the install's files, its reserve, where the program lay)
    // is taken here, once, and goes with the environment. A watchdog's
    // (Afwachten) takes over the reserve its arguments name.
    static RolOmgeving echt(Overname overname = Overname::Afwachten, std::span<const std::string> args = {});
};

// Both roles read their input first and end with exit status 0.
int waakhond_rol(std::span<const std::string> args, int invoer, const RolOmgeving& omg);
int aflossing_rol(std::span<const std::string> args, int invoer, const RolOmgeving& omg);

// Which of our executables runs: the program plays every role; the small
// watchdog plays the watchdog, or its reserve, and nothing else.
enum class Uitvoerbaar { Programma, Waakhond };

// The start of every program of ours, the one place a role is chosen: when
// the command line (argv[0] first) asks for a child role, runs it on standard
// input and gives its exit status; nothing for the application, whose own
// path is then recorded. A child relaunches the program by the path its
// parent started it by: an update may have moved the old files away, or the
// program may be gone, before it looks. The small watchdog always plays a
// child role.
std::optional<int> draai_kindrol(std::span<const std::string> args, Uitvoerbaar wie = Uitvoerbaar::Programma);

// The program's executable and the watchdog's own small one beside it.
inline constexpr std::string_view programma_naam = "zindra";
inline constexpr std::string_view waakhond_naam = "zindra-waakhond";

// The executable that runs the watchdog for the program at `exe`: the small one
// beside it when it is there, else the program itself in its "--waakhond" role.
std::filesystem::path waakhond_programma(const std::filesystem::path& exe);

// "--waakhond", "--herstart=teller:tijd", "--logboek=<map>". The child
// started gets its secret at once and holds the matching stop line.
std::vector<std::string> waakhond_args(const std::filesystem::path& logmap, Herstart h);
std::expected<basis::Kind, std::string> start_waakhond(const std::filesystem::path& logmap, Herstart h);

// The program's own reserve, started first thing (from the main thread, which
// it goes with) with the limits the program has then: a process limit put on
// the program later cannot keep it from getting a watchdog, which the
// reserve forks for it when the program cannot. Should the program end
// without a word while no watchdog of its own runs, the reserve watches in
// its place, logging in `logmap` and going on from the restart chain `h`.
void start_programma_reserve(const std::filesystem::path& logmap, Herstart h);
// The program's watchdog now, which its reserve leaves the watch to.
void wijs_programma_reserve(pid_t hond);
// The program ends in order: its reserve goes with it.
void laat_programma_reserve_gaan();
// The watchdog `programma` forked by that reserve, when there is one; else,
// or when it cannot, the error, after `eigen_fout` (why the program could not).
std::expected<basis::Kind, std::string> start_door_programma_reserve(const std::filesystem::path& programma,
                                                                     std::span<const std::string> args,
                                                                     const std::filesystem::path& naam,
                                                                     const std::string& eigen_fout);

class Waakhond;
// The application's watchdog, started first thing in main, before anything
// slow: a kill at any later moment of the start finds it there. A relaunched
// application then tells the watchdog that brought it back (through standard
// output) that it may go. None without a data folder.
std::shared_ptr<Waakhond> start_eerste_waakhond(std::span<const std::string> args);
// Tells a watchdog that relaunched this process (`args` carry its restart
// chain) that a copy with a watchdog of its own now runs: this one's, or the
// copy a second start handed its arguments to.
void meld_overname(std::span<const std::string> args);

// The application's record of its watchdog child, from the first start on,
// kept for the life of the process.
class Waakhond {
public:
    using Starter = std::function<std::expected<basis::Kind, std::string>(const std::filesystem::path&, Herstart)>;
    // The record of a running program's watchdog (`kind`, none when it could not start).
    Waakhond(std::filesystem::path logmap, Herstart herstart, std::optional<basis::Kind> kind,
             Starter starter = start_waakhond);
    // Starts the child now, for a program whose start-up takes it on later
    // (neem_aan); a failure is kept for start-up to log.
    static std::shared_ptr<Waakhond> start(std::filesystem::path logmap, Herstart herstart,
                                           Starter starter = start_waakhond);

    // Start-up takes the watchdog on: from now on the program's orderly exit
    // tells it to stay away. Gives the first start's failure, once.
    std::optional<std::string> neem_aan();
    // Whether start-up took it on. A start that ends before that says
    // nothing to its watchdog, which tries again.
    bool aangenomen() const { return aangenomen_.load(); }

    // The clock thread's check, once a second: a child that has gone, is
    // stopped, held by a tracer or stopped answering is replaced, with the
    // same restart values; after a failed start it is tried again each beat
    // (logged once for each reason) until one starts. A live child gets our
    // beat once a klop_termijn.
    void bewaak();
    // Before each write of the data file at `pad`: its text goes to the
    // watchdog (and to every watchdog after it). Never waits on the watchdog.
    void bewaar(const std::filesystem::path& pad, std::span<const std::string_view> delen);

    // The exit event, or a start that has nothing to guard (a second start,
    // no display at all): tells the child not to relaunch and lets it go.
    void meld_stop();

    std::optional<pid_t> kind_pid();
    const std::filesystem::path& logmap() const { return logmap_; }
    Herstart herstart() const { return herstart_; }

private:
    std::filesystem::path logmap_;
    Herstart herstart_;
    Starter starter_;
    std::mutex slot_;
    std::optional<basis::Kind> kind_;
    std::optional<std::string> startfout_;
    // Why the last start failed, while a new one is still to be had.
    std::optional<std::string> opnieuw_;
    std::atomic<bool> aangenomen_{true};
    // Answers are judged only from a child that has answered once.
    bool beantwoord_ = false;
    std::optional<std::chrono::steady_clock::time_point> onbeantwoord_sinds_;
    std::optional<std::chrono::steady_clock::time_point> geklopt_;
    std::vector<pid_t> nog_te_oogsten_;

    // The last text handed over, and whether the child now has it; its own
    // lock, so a commit never waits on a watchdog being replaced.
    std::mutex bewaard_slot_;
    basis::Bestandsgreep bewaard_;
    std::filesystem::path bewaard_pad_;
    bool bewaard_gestuurd_ = true;

    void neem_kind_locked(basis::Kind kind);
    void stuur_bewaard_locked();
    void probeer_opnieuw_locked();
};

}  // namespace zindra::app::proces
