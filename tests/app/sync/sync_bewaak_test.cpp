// The supervisors restart a failed task every ten seconds, without limit, and
// let a task that returned rest.
#include "tests/steun/log_opname.hpp"
#include <gtest/gtest.h>

#include "app/basis/log.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

// Runs the supervisor with a task that counts its own runs, then checks that count, the waits
// asked of the sleeper and the lines logged.
struct BewaakTest : ::testing::Test {
    // Declared before t, so it is destroyed after the device that uses its sleeper.
    NepSlaap slaap;
    std::unique_ptr<Toestel> t;
    BewaakTest() {
        NetOpties o;
        o.slaper = slaap.slaper();
        t = std::make_unique<Toestel>("http://127.0.0.1:9", std::move(o));
    }
};

TEST_F(BewaakTest, AFallenTaskIsRestartedEveryTenSeconds) {
    LogOpname log;
    auto keer = std::make_shared<std::atomic<int>>(0);
    // The coroutine reaches keer through the closure, not its own frame, so taak must outlive the
    // run.
    SyncTaak taak = [keer](std::shared_ptr<Net>) -> asio::awaitable<void> {
        // Runs 1 to 3 throw and run 4 returns: four runs, with three waits between them.
        if (++*keer <= 3) throw std::runtime_error("kapot");
        co_return;
    };
    t->voer(bewaak(t->net, "de live-verbinding", taak));
    EXPECT_EQ(keer->load(), 4);
    EXPECT_EQ(slaap.lijst(), (std::vector<Duur>(3, Duur(10'000))));
    int fouten = 0;
    for (const auto& r : log.regels()) {
        if (r.doel != "zindra_lib::syncnet") continue;
        ++fouten;
        EXPECT_EQ(r.niveau, basis::Niveau::Fout);
        EXPECT_TRUE(r.bericht.starts_with("de live-verbinding is onderuit gegaan (")) << r.bericht;
        EXPECT_NE(r.bericht.find("kapot"), std::string::npos);
        EXPECT_TRUE(r.bericht.ends_with(") en begint over tien seconden opnieuw")) << r.bericht;
    }
    // Without this count the loop would also pass if no line matched the target.
    EXPECT_EQ(fouten, 3);
}

TEST_F(BewaakTest, ATaskThatEndsNormallyIsNotRestarted) {
    LogOpname log;
    auto keer = std::make_shared<std::atomic<int>>(0);
    SyncTaak taak = [keer](std::shared_ptr<Net>) -> asio::awaitable<void> {
        ++*keer;
        co_return;
    };
    t->voer(bewaak(t->net, "de sync", taak));
    EXPECT_EQ(keer->load(), 1);
    EXPECT_TRUE(slaap.lijst().empty());
    // Lines from other targets are allowed; a normal return must log nothing under this one.
    for (const auto& r : log.regels()) EXPECT_NE(r.doel, "zindra_lib::syncnet") << r.bericht;
}

}  // namespace
}  // namespace zindra::app::test
