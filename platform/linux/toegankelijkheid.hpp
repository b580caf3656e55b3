// The session's accessibility switch, org.a11y.Status.IsEnabled on the bus
// launcher (kept by it in GSettings, so it survives), and the program's
// "trust" on it. Plain D-Bus through GIO, no accessibility client: the
// program itself asks it, while the clients that read the browsers run in a
// process of their own (bureaudienst.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/diensten.hpp"

namespace zindra::platform::linuxos {

class Toegankelijkheidsschakelaar {
public:
    // Whether the session bus offers the accessibility bus at all.
    static bool bus_aanwezig();
    // The switch; none when it cannot be read.
    static std::optional<bool> lees();
    // Switches it on; true when it is on afterwards.
    static bool zet_aan() { return zet(true); }
    // Sets it; true when it holds that value afterwards.
    static bool zet(bool aan);
};

// The user's permission on Linux: the accessibility switch.
class SchakelaarVertrouwen final : public Vertrouwen {
public:
    // With `vraag` it switches accessibility on.
    bool vertrouwd(Vragen vraag) override;
    // The last answer of vertrouwd, without asking the bus: -1 unknown, 0 off, 1 on.
    int laatst() const { return laatst_.load(); }

private:
    std::atomic<int> laatst_{-1};
    std::atomic<std::int64_t> gevraagd_op_{0};  // steady clock, nanoseconds
};

}  // namespace zindra::platform::linuxos
