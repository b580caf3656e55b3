#include "platform/linux/dienstkanaal.hpp"

#include "platform/kindstart.hpp"
#include "platform/procbestand.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/draad.hpp"

extern char** environ;

namespace zindra::platform::linuxos {

using namespace std::chrono_literals;
using berichten::Json;

namespace {

constexpr std::string_view doel = "zindra_platform::bureaudienst";
// How often a caller waiting for the service looks whether it was stopped:
// a stopped service answers nothing, and must be known within 2 s whatever
// the deadline of the call that waits (8 s for a read).
constexpr auto stilstand_blik = std::chrono::milliseconds(250);
// A warning at most this often; the failures between go to the debug log.
constexpr auto waarschuw_hooguit = std::chrono::minutes(10);

// The wait before the next start after `mislukt` failures in a row: the first
// is replaced at once; one that keeps failing is started at most every ten
// seconds, so the guard is never without it for long once it can run again.
std::chrono::seconds wachttijd(int mislukt) {
    switch (mislukt) {
        case 0:
        case 1: return 0s;
        case 2: return 1s;
        case 3: return 2s;
        case 4: return 5s;
        default: return 10s;
    }
}

long long ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

std::string systeemfout(std::string_view wat, int fout) { return std::string(wat) + ": " + std::strerror(fout); }

// Stopped by a signal (or a tracer): it answers nothing until someone lets
// it go on, which the program cannot wait for.
bool staat_stil(pid_t pid) {
    std::string regel = lees_procbestand("/proc/" + std::to_string(pid) + "/stat", 4096);
    auto toestand = stat_veld(regel, 3);
    return toestand && (toestand->starts_with('T') || toestand->starts_with('t'));
}

// Ended by a signal someone sent it, rather than by a fault of its own.
bool van_buiten_beeindigd(int status) {
    if (!WIFSIGNALED(status)) return false;
    switch (WTERMSIG(status)) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGSYS:
        case SIGTRAP: return false;
        default: return true;
    }
}

std::optional<Dienstfeiten> feiten_van(const Json& h) {
    try {
        Dienstfeiten f;
        f.naam = h.at("naam").get<std::string>();
        f.heeft_scherm = h.at("scherm").get<bool>();
        f.bus_kan_typen = h.at("typen").get<bool>();
        if (auto t = h.find("tabs"); t != h.end()) f.tabs = t->get<bool>();
        f.beperking = berichten::Waarde<std::optional<std::string>>::van(h.at("beperking"));
        f.verschijnt = h.value("verschijnt", false);
        f.raadt = h.value("raadt", false);
        return f;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// One started service: its process, the program's end of the socket, and
// the thread that reads the answers.
struct Dienstkanaal::Lopend {
    pid_t pid = -1;
    int fd = -1;
    Klok::time_point gestart;
    Klok::time_point gehoord;  // its last message
    bool gegroet = false;
    // Its hello's facts while its word on the accessibility bus is to come.
    std::optional<Dienstfeiten> voorlopig;
    bool binnen = false;  // reaped
    // Stopped or killed by someone else: its end is no failure to start.
    bool van_buiten = false;
    Draad lezer;

    ~Lopend() {
        if (fd >= 0) ::close(fd);
    }
};

struct Dienstkanaal::Wachtend {
    const Lopend* bij = nullptr;
    std::optional<Json> antwoord;
    bool klaar = false;
    bool beantwoord = false;  // the service answered, if only with an error
};

Dienstkanaal::Dienstkanaal(Opties opties) : opties_(std::move(opties)) {
    for (char** e = environ; e && *e; ++e) omgeving_.emplace_back(*e);
}

Dienstkanaal::~Dienstkanaal() { stop(); }

void Dienstkanaal::stop() {
    std::vector<std::shared_ptr<Lopend>> alle;
    {
        std::lock_guard s(slot_);
        stoppen_ = true;
        if (huidig_) alle.push_back(std::move(huidig_));
        for (auto& l : op_te_ruimen_) alle.push_back(std::move(l));
        op_te_ruimen_.clear();
    }
    // Its end closing ends the service; one that does not (stopped) is killed.
    for (auto& l : alle) ::shutdown(l->fd, SHUT_RDWR);
    for (auto& l : alle)
        l->lezer.wacht();
    auto einde = Klok::now() + 500ms;
    for (auto& l : alle) {
        while (!l->binnen) {
            bool laat = Klok::now() >= einde;
            if (laat) ::kill(l->pid, SIGKILL);
            int st = 0;
            auto r = ::waitpid(l->pid, &st, laat ? 0 : WNOHANG);
            if (r < 0 && errno == EINTR) continue;
            if (r == l->pid || r < 0) {
                l->binnen = true;
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
}

void Dienstkanaal::log(LogNiveau n, const std::string& tekst) const {
    if (opties_.log) opties_.log(n, doel, tekst);
}

std::optional<pid_t> Dienstkanaal::pid() const {
    std::lock_guard s(slot_);
    if (!huidig_) return std::nullopt;
    return huidig_->pid;
}

std::uint64_t Dienstkanaal::wissels() const {
    std::lock_guard s(slot_);
    return wissels_;
}

std::uint64_t Dienstkanaal::voorgrondnieuws() const {
    std::lock_guard s(slot_);
    return wissels_ + diensten_;
}

std::uint64_t Dienstkanaal::wacht_op_wissel(std::uint64_t gezien, Klok::duration termijn) {
    std::unique_lock s(slot_);
    wissel_.wait_for(s, termijn, [&] { return wissels_ > gezien; });
    return wissels_;
}

void Dienstkanaal::stel_feiten_locked(Dienstfeiten f) {
    feiten_houder_ = std::make_unique<Dienstfeiten>(std::move(f));
    feiten_.store(feiten_houder_.get(), std::memory_order_release);
}

void Dienstkanaal::storing_locked(const std::string& wat) {
    ++mislukt_;
    auto nu = Klok::now();
    niet_voor_ = nu + wachttijd(mislukt_);
    std::string tekst = wat;
    if (mislukt_ > 1)
        tekst += " (" + std::to_string(mislukt_) + " keer op rij; volgende poging over " +
                 std::to_string(wachttijd(mislukt_).count()) + " s)";
    bool waarschuw = laatste_waarschuwing_ == Klok::time_point{} || nu - laatste_waarschuwing_ >= waarschuw_hooguit;
    if (waarschuw) laatste_waarschuwing_ = nu;
    log(waarschuw ? LogNiveau::Waarschuwing : LogNiveau::Debug, tekst);
}

bool Dienstkanaal::start_locked() {
    if (stoppen_) return false;
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, paar) != 0) {
        storing_locked(systeemfout("de bureaudienst kon niet starten: geen socket", errno));
        return false;
    }
    int eigen = paar[0], kind = paar[1];
    std::vector<char*> envp;
    for (auto& e : omgeving_) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Standard error stays, for what its libraries report.
    auto gestart = start_proces({.programma = opties_.programma, .args = opties_.args, .fouten = zoals_hier, .extra = kind,
                                 .extra_nummer = berichten::lijn, .omgeving = envp.data()});
    ::close(kind);
    if (!gestart) {
        ::close(eigen);
        storing_locked(
            systeemfout("de bureaudienst kon niet starten (" + opties_.programma.string() + ")", gestart.error()));
        return false;
    }
    pid_t pid = *gestart;

    auto l = std::make_shared<Lopend>();
    l->pid = pid;
    l->fd = eigen;
    l->gestart = Klok::now();
    l->gehoord = l->gestart;
    l->lezer = Draad("zindra-dienst-in", [this, p = l.get()](std::stop_token) { lees(p); });
    huidig_ = std::move(l);
    log(mislukt_ <= 1 ? LogNiveau::Info : LogNiveau::Debug,
        std::string(ooit_gestart_ ? "bureaudienst opnieuw gestart" : "bureaudienst gestart") + " (pid " +
            std::to_string(pid) + ")");
    ooit_gestart_ = true;
    return true;
}

void Dienstkanaal::lees(Lopend* l) {
    std::vector<char> buf(berichten::max_bericht + 1);
    for (;;) {
        auto n = ::recv(l->fd, buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (static_cast<std::size_t>(n) > berichten::max_bericht) continue;
        auto bericht = Json::parse(buf.data(), buf.data() + n, nullptr, false);
        if (!bericht.is_object()) continue;
        std::lock_guard s(slot_);
        l->gehoord = Klok::now();
        if (auto h = bericht.find("hallo"); h != bericht.end()) {
            l->gegroet = true;
            log(LogNiveau::Debug, "bureaudienst " + std::to_string(l->pid) + " zei hallo na " +
                                      std::to_string(ms(l->gehoord - l->gestart)) + " ms");
            if (!feiten_houder_ && h->is_object())
                if (auto f = feiten_van(*h)) {
                    if (h->contains("tabs"))
                        stel_feiten_locked(std::move(*f));
                    else
                        l->voorlopig = std::move(*f);
                }
            ++diensten_;
            antwoord_.notify_all();
            continue;
        }
        if (auto t = bericht.find("tabs"); t != bericht.end()) {
            if (l->voorlopig && t->is_boolean()) {
                l->voorlopig->tabs = t->get<bool>();
                if (!feiten_houder_) stel_feiten_locked(std::move(*l->voorlopig));
                antwoord_.notify_all();
            }
            l->voorlopig.reset();
            continue;
        }
        if (auto r = bericht.find("log"); r != bericht.end()) {
            if (r->is_string()) log(LogNiveau::Waarschuwing, "bureaudienst: " + r->get<std::string>());
            continue;
        }
        if (bericht.contains("wissel")) {
            ++wissels_;
            wissel_.notify_all();
            continue;
        }
        auto id = bericht.find("id");
        if (id == bericht.end() || !id->is_number_unsigned()) continue;
        auto w = wachtend_.find(id->get<std::uint64_t>());
        if (w == wachtend_.end() || w->second->bij != l) continue;  // its caller gave up
        w->second->klaar = true;
        w->second->beantwoord = true;
        if (bericht.contains("fout")) {
            if (bericht["fout"].is_string()) log(LogNiveau::Debug, "bureaudienst: " + bericht["fout"].get<std::string>());
        } else if (bericht.contains("r")) {
            w->second->antwoord = std::move(bericht);
        }
        antwoord_.notify_all();
    }
    // Its end of the socket closed: it ended, or was taken back. How it
    // ended tells a service killed from outside from one that failed. Only
    // looked at here; it is reaped under the lock, so no one kills its pid
    // once it may belong to another process.
    auto einde = Klok::now() + 500ms;
    for (;;) {
        siginfo_t info{};
        auto r = ::waitid(P_PID, static_cast<id_t>(l->pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || info.si_pid == l->pid || Klok::now() >= einde) break;
        std::this_thread::sleep_for(1ms);
    }
    std::lock_guard s(slot_);
    int status = 0;
    bool binnen = !l->binnen && ::waitpid(l->pid, &status, WNOHANG) == l->pid;
    if (binnen) {
        l->binnen = true;
        l->van_buiten = l->van_buiten || van_buiten_beeindigd(status);
    }
    if (huidig_.get() == l) {
        std::string waarom = "de bureaudienst stopte onverwacht";
        if (binnen && WIFSIGNALED(status)) waarom += " (signaal " + std::to_string(WTERMSIG(status)) + ")";
        trek_terug_locked(huidig_, waarom + " en wordt vervangen");
    }
}

void Dienstkanaal::trek_terug_locked(const std::shared_ptr<Lopend>& l, const std::string& waarom) {
    auto houder = l;  // `l` may be huidig_ itself
    ++diensten_;
    // The front may have changed unseen: whoever waits for news reads it anew.
    ++wissels_;
    for (auto& [id, w] : wachtend_)
        if (w->bij == houder.get()) w->klaar = true;
    if (huidig_ == houder) huidig_.reset();
    // Not reaped yet, so the pid is still this process's.
    if (!houder->binnen) ::kill(houder->pid, SIGKILL);
    ::shutdown(houder->fd, SHUT_RDWR);  // wakes its reader
    op_te_ruimen_.push_back(houder);
    // One that ran, or that someone stopped or killed, is replaced at once and
    // each time said; only one that failed to start by itself makes the next
    // start wait.
    if (houder->gegroet || houder->van_buiten) {
        mislukt_ = 0;
        niet_voor_ = {};
        log(LogNiveau::Waarschuwing, waarom);
        // Its successor starts now, not at the next request: its start
        // overlaps the guard's pause, and whoever kills it again and again
        // wins that much less time.
        if (!stoppen_) start_locked();
    } else {
        storing_locked(waarom);
    }
    antwoord_.notify_all();
    wissel_.notify_all();
}

bool Dienstkanaal::stopt_locked(const std::shared_ptr<Lopend>& l) {
    if (l->binnen || !staat_stil(l->pid)) return false;
    l->van_buiten = true;
    trek_terug_locked(l, "de bureaudienst stond stil (gestopt) en wordt vervangen");
    return true;
}

bool Dienstkanaal::wacht_locked(std::unique_lock<std::mutex>& s, const std::shared_ptr<Lopend>& l,
                                Klok::time_point einde, const std::function<bool()>& klaar) {
    while (!klaar()) {
        auto nu = Klok::now();
        if (nu >= einde) return false;
        if (antwoord_.wait_until(s, std::min(einde, nu + stilstand_blik), klaar)) return true;
        // Whoever took it back woke the waiters already.
        if (huidig_ == l) stopt_locked(l);
    }
    return true;
}

bool Dienstkanaal::leeft(Klok::duration vers, Klok::duration termijn) {
    {
        std::unique_lock s(slot_);
        auto l = huidig_;
        if (!l) return false;
        if (stopt_locked(l)) {
            s.unlock();
            ruim_op(100ms);
            return false;
        }
        if (!l->gegroet) return false;
        if (Klok::now() - l->gehoord < vers) return true;
    }
    // A miss replaces it.
    return vraag(berichten::levensteken, Json::array(), termijn).has_value();
}

void Dienstkanaal::ruim_op(Klok::duration geduld) {
    std::vector<std::shared_ptr<Lopend>> lijst;
    {
        std::lock_guard s(slot_);
        lijst.swap(op_te_ruimen_);
    }
    if (lijst.empty()) return;
    auto einde = Klok::now() + geduld;
    std::vector<std::shared_ptr<Lopend>> blijft;
    for (auto& l : lijst) {
        // Its socket is shut down: the reader is on its way out.
        l->lezer.wacht();
        for (;;) {
            int st = 0;
            auto r = ::waitpid(l->pid, &st, WNOHANG);
            if (r < 0 && errno == EINTR) continue;
            if (r == l->pid || r < 0) {
                l->binnen = true;
                break;
            }
            if (Klok::now() >= einde) break;
            std::this_thread::sleep_for(2ms);
        }
        if (!l->binnen) blijft.push_back(std::move(l));
    }
    if (blijft.empty()) return;
    std::lock_guard s(slot_);
    for (auto& l : blijft) op_te_ruimen_.push_back(std::move(l));
}

const Dienstfeiten* Dienstkanaal::start() {
    ruim_op({});
    std::unique_lock s(slot_);
    if (!huidig_ && (Klok::now() < niet_voor_ || !start_locked())) return feiten();
    auto l = huidig_;
    wacht_locked(s, l, l->gestart + opties_.start_termijn, [&] { return (l->gegroet && feiten_houder_) || huidig_ != l; });
    if (huidig_ == l && l->gegroet && !feiten_houder_ && l->voorlopig) {
        // A bus that is there but slow: its calls wait for it, or run into their deadlines.
        log(LogNiveau::Debug, "de bureaudienst is nog met de toegankelijkheidsbus bezig");
        l->voorlopig->tabs = true;
        stel_feiten_locked(std::move(*l->voorlopig));
        l->voorlopig.reset();
    }
    if (huidig_ == l && !l->gegroet) {
        trek_terug_locked(l, "de bureaudienst zei binnen " + std::to_string(opties_.start_termijn.count()) +
                                 " ms niets en is gestopt");
        s.unlock();
        ruim_op(100ms);
    }
    return feiten();
}

std::optional<Json> Dienstkanaal::vraag(std::string_view methode, Json args, Klok::duration termijn,
                                        Opnieuw opnieuw) {
    auto einde = Klok::now() + termijn;
    // Its successor has started already: it answers within what is left.
    auto nog_eens = [&]() -> std::optional<Json> {
        auto rest = einde - Klok::now();
        if (opnieuw == Opnieuw::Niet || rest <= Klok::duration::zero()) return std::nullopt;
        return vraag(methode, std::move(args), rest, Opnieuw::Niet);
    };
    ruim_op({});
    std::unique_lock s(slot_);
    // A stopped service would only let the deadline pass.
    if (huidig_ && stopt_locked(huidig_)) {
        s.unlock();
        ruim_op(100ms);
        s.lock();
    }
    if (!huidig_ && (Klok::now() < niet_voor_ || !start_locked())) return std::nullopt;
    auto l = huidig_;
    auto id = ++volgende_id_;
    Json bericht = {{"id", id}, {"m", methode}, {"a", opnieuw == Opnieuw::Niet ? std::move(args) : args}};
    auto tekst = bericht.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Never blocks: a service that stopped reading is one that does not answer.
    ssize_t n;
    do {
        n = ::send(l->fd, tekst.data(), tekst.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    Wachtend w;
    w.bij = l.get();
    if (n >= 0) {
        wachtend_[id] = &w;
        wacht_locked(s, l, einde, [&] { return w.klaar; });
        wachtend_.erase(id);
        if (w.klaar && w.beantwoord) {
            if (mislukt_ > 1) log(LogNiveau::Info, "de bureaudienst antwoordt weer");
            mislukt_ = 0;
            return std::move(w.antwoord);
        }
        if (w.klaar) {
            // It went away (or another caller gave up on it) while this one waited.
            s.unlock();
            ruim_op(100ms);
            return nog_eens();
        }
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        if (huidig_ == l) trek_terug_locked(l, systeemfout("de bureaudienst is onbereikbaar", errno));
        s.unlock();
        ruim_op(100ms);
        return nog_eens();
    }
    // A fresh service still connecting gets its start deadline before its
    // silence counts.
    bool vervangen = huidig_ == l && (l->gegroet || Klok::now() >= l->gestart + opties_.start_termijn);
    if (vervangen)
        trek_terug_locked(l, "de bureaudienst antwoordde niet binnen " + std::to_string(ms(termijn)) + " ms op " +
                                 std::string(methode) + " en wordt vervangen");
    s.unlock();
    if (vervangen) ruim_op(100ms);
    return std::nullopt;
}

}  // namespace zindra::platform::linuxos
