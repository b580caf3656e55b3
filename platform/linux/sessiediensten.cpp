/*
 * Builds the guard's services in order of dependence: the channel to the desktop service first,
 * then the window and tab clients that speak through it, then the workspace, the browsers and the
 * platform on top. They refer to one another by reference or raw pointer, so the one
 * Sessiediensten object must keep them all alive together.
 */
#include "platform/linux/sessiediensten.hpp"

#include <ctime>
#include <system_error>
#include <thread>

#include "platform/linux/op_afstand.hpp"

namespace zindra::platform::linuxos {

std::chrono::nanoseconds LinuxTijd::monotoon() {
    // This clock doesn't jump when the wall time is set.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void LinuxTijd::slaap(std::chrono::milliseconds duur) { std::this_thread::sleep_for(duur); }

std::filesystem::path bureaudienst_programma() {
    std::error_code fout;
    // With an error code this doesn't throw; on failure the path is empty and the bare program
    // name remains.
    auto zelf = std::filesystem::read_symlink("/proc/self/exe", fout);
    return zelf.parent_path() / bureaudienst_naam;
}

std::unique_ptr<Sessiediensten> maak_sessiediensten(Platform::Logger log, std::filesystem::path dienst) {
    auto b = std::make_unique<Sessiediensten>();
    Dienstkanaal::Opties opties;
    opties.programma = dienst.empty() ? bureaudienst_programma() : std::move(dienst);
    // Copied, because `log` is moved into the platform further down.
    opties.log = log;
    b->dienst = std::make_unique<Dienstkanaal>(std::move(opties));
    auto feiten = b->dienst->start();
    b->vensters = std::make_unique<VenstersOpAfstand>(*b->dienst);
    // A service that did not say hello may still come: its clients are kept
    // ready and learn the session from its first hello.
    if (!feiten || feiten->tabs) b->tabs = std::make_unique<TabsOpAfstand>(*b->dienst);
    b->vertrouwen.vertrouwd(Vragen::Niet);
    b->werkruimte = std::make_unique<LinuxWerkruimte>(*b->vensters, b->tabs.get());
    // The tab client is null here when the service said it has no accessibility bus.
    b->browsers = std::make_unique<TabBrowsers>(b->tabs.get(), *b->werkruimte, b->vertrouwen, b->tijd);
    b->platform = std::make_unique<Platform>(*b->werkruimte, b->vertrouwen, *b->browsers, b->tijd, std::move(log));
    b->platform->log(LogNiveau::Info, "zindra_platform::sessie",
                     !feiten ? std::string("vensters: onbekend, de bureaudienst antwoordde niet")
                             : "vensters: " + feiten->naam +
                                   (feiten->tabs ? ", toegankelijkheidsbus aanwezig" : ", geen toegankelijkheidsbus"));
    // Evaluated afresh on each call, so a service that says hello later changes the answer. The
    // window system's limit comes first, then a missing bus, then `laatst()` being zero; none
    // means nothing is limited.
    b->platform->beperking = [v = b->vensters.get(), t = &b->vertrouwen,
                              k = b->dienst.get()]() -> std::optional<std::string> {
        if (auto r = v->beperking()) return r;
        if (auto f = k->feiten(); !f || !f->tabs) return std::string(beperking_geen_bus);
        if (t->laatst() == 0) return std::string(beperking_toegankelijkheid_uit);
        return std::nullopt;
    };
    b->platform->vensterbeperking = [v = b->vensters.get()] { return v->beperking(); };
    return b;
}

}  // namespace zindra::platform::linuxos
