// The updater's fetch against a server that cannot be reached: whatever kind
// of silence it meets, it ends within its limits; and its socket stays out of
// child processes.
#include "app/bijwerken/bijwerk_http.hpp"

#include <fcntl.h>

#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "fakes/dode_dienst.hpp"

using namespace zindra::app;
using namespace zindra::app::bijwerken;
using zindra::proef::DodeDienst;
using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;

namespace {

constexpr auto verbindLimiet = 400ms;
constexpr auto limiet = 1200ms;
constexpr auto speling = 3s;  // what a loaded machine may add to a limit

}  // namespace

TEST(UpdateFetch, EndsWithinItsLimitsWhenTheServerCannotBeReached) {
    using K = DodeDienst::Soort;
    struct Case {
        const char* name;
        K kind;
        std::chrono::milliseconds limit;  // the time limit that ends it
    };
    for (auto c : {Case{"the name server never answers", K::NaamHangt, verbindLimiet},
                   Case{"the port refuses", K::Weigert, 0ms}, Case{"the port drops every connection", K::Zwart, verbindLimiet},
                   Case{"the server accepts and stays silent", K::Zwijgt, limiet}}) {
        SCOPED_TRACE(c.name);
        DodeDienst server(c.kind);
        HaalInstellingen inst;
        inst.verbindLimiet = verbindLimiet;
        inst.limiet = limiet;
        inst.opzoeker = &server.opzoeker();

        auto begin = Klok::now();
        auto f = std::async(std::launch::async, [&] { return haal_tekst(server.basis() + "/latest.json", inst); });
        bool ended = f.wait_for(10s) == std::future_status::ready;
        auto took = Klok::now() - begin;
        server.laat_los();
        ASSERT_TRUE(ended);
        auto r = f.get();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, 0u);
        EXPECT_GE(took, c.limit);
        EXPECT_LT(took, c.limit + speling);
    }
}

TEST(UpdateFetch, ItsSocketIsNotInheritedByChildProcesses) {
    DodeDienst server(DodeDienst::Soort::Zwijgt);
    HaalInstellingen inst;
    inst.limiet = 1500ms;
    auto f = std::async(std::launch::async, [&] { return haal_tekst(server.basis() + "/latest.json", inst); });
    int fd = -1;
    for (auto einde = Klok::now() + 5s; Klok::now() < einde && fd < 0; std::this_thread::sleep_for(5ms))
        fd = zindra::proef::verbonden_descriptor(server.poort());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(f.get());
}
