// Driving a running shell (or another main loop) from a thread of its own.
//
// A failed ASSERT_* returns from the function it stands in, and an exception
// ends a thread with std::terminate: on a driver thread either would leave the
// main loop running, and the test would hang until the time-out of the whole
// program. A Bestuurder stops the loop however the driving ends, so a failing
// test ends at once with its message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <utility>

namespace zindra::proef {

// How the loop ends once the driving got to its end: stopped by the
// Bestuurder (code 0), or in the driving's own way (a quit the test checks).
// After a fatal failure or an exception it is stopped either way.
enum class Einde : std::uint8_t { Stoppen, Eigen };

class Bestuurder {
public:
    Bestuurder() = default;
    Bestuurder(const Bestuurder&) = delete;
    Bestuurder& operator=(const Bestuurder&) = delete;
    ~Bestuurder() { wacht(); }

    // Runs `werk` on a thread of its own; `loop` needs a thread-safe stop(int).
    template <class Loop, class Werk>
    void start(Loop& loop, Werk werk, Einde einde = Einde::Stoppen) {
        draad_ = std::thread([this, &loop, werk = std::move(werk), einde]() mutable {
            bool af = false;
            try {
                werk();
                af = !::testing::Test::HasFatalFailure();
            } catch (const std::exception& e) {
                fout_ = e.what();
            } catch (...) {
                fout_ = "een onbekende uitzondering";
            }
            if (!af || einde == Einde::Stoppen) loop.stop(0);
        });
    }

    // Waits for the driver, on the test's own thread, and reports an exception
    // that ended it there.
    void wacht() {
        if (!draad_.joinable()) return;
        draad_.join();
        if (!fout_.empty()) ADD_FAILURE() << "de bestuurder stopte met " << std::exchange(fout_, {});
    }

private:
    std::thread draad_;
    std::string fout_;
};

}  // namespace zindra::proef
