// Threads. Every thread of the program's own code, the application's and the
// desktop back ends', is a Draad: it is started, named, asked to stop and
// joined here. The shell's background work (Taken) runs its loops on them; a
// service whose threads must outlive that work, or come before it, holds its
// Draads itself. The system keeps at most 15 bytes of a thread's name; a name
// that cannot be set is no reason for anything to fail.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace zindra::platform {

// The name as the system can hold it: at most 15 bytes, never a cut character.
std::string draadnaam(std::string_view naam);

// Names the calling thread; failures are passed over.
void zet_draadnaam(std::string_view naam);

// One thread, named `naam`, running `werk` with a token that asks it to end.
// Its destruction asks that and joins. An exception that leaves `werk` ends
// the process, as with std::thread.
class Draad {
public:
    Draad() noexcept;
    // `stapel`: the stack's size in bytes; 0 is the system's default.
    // Throws std::system_error when the system gives no thread.
    Draad(std::string naam, std::function<void(std::stop_token)> werk, std::size_t stapel = 0);
    ~Draad();  // vraag_stop() and wacht()
    Draad(Draad&&) noexcept;
    Draad& operator=(Draad&&) noexcept;  // ends the thread it held first

    void vraag_stop();
    // Joins the thread; at once when there is none (any more).
    void wacht();
    // Whether it holds a thread not yet joined.
    bool loopt() const;

private:
    struct Binnen;
    std::unique_ptr<Binnen> binnen_;
};

}  // namespace zindra::platform
