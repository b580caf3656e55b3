// The command line: which role this process plays (the application, its
// watchdog, the watchdog's reserve, the handover), and the options the
// application role hands to its start-up.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::app::proces {

enum class Rol { App, Waakhond, Aflossing, Reserve };

struct RolKeuze {
    Rol rol = Rol::App;
    bool zichtbaar = false;  // handover only: the main window was up when the update began
};

// Every option is compared as a whole argument, wherever it stands (the
// program path included); "--aflossing" wins over "--waakhond", which wins
// over "--reserve" (the watchdog's reserve).
RolKeuze kies_rol(std::span<const std::string> args);

// The restart chain carried by "--herstart=teller:tijd".
struct Herstart {
    std::int64_t tijd = 0;      // ms since the Unix epoch of the last relaunch
    std::uint32_t teller = 0;   // relaunches in a row
    bool operator==(const Herstart&) const = default;
};

// Only the first "--herstart=" counts; a malformed one gives (0, 0).
Herstart lees_herstart(std::span<const std::string> args);
std::string herstart_optie(Herstart h);  // "--herstart=teller:tijd"

// The text after the first "--logboek=", verbatim (it may be empty).
std::optional<std::string> lees_logmap(std::span<const std::string> args);

bool heeft_optie(std::span<const std::string> args, std::string_view optie);

// What the application role hands to start-up. A hidden start holds activation
// back from before the shell starts until start-up has finished: the options
// own that hold and release it exactly once, also when they are dropped unused.
class StartOpties {
public:
    StartOpties() = default;
    // Raises the activation hold when "--verborgen" is given.
    static StartOpties uit_args(std::span<const std::string> args);
    StartOpties(StartOpties&& o) noexcept;
    StartOpties& operator=(StartOpties&& o) noexcept;
    StartOpties(const StartOpties&) = delete;
    StartOpties& operator=(const StartOpties&) = delete;
    ~StartOpties();

    std::optional<std::string> profiel;  // never set from the command line
    std::int64_t herstart_tijd = 0;
    std::uint32_t herstart_teller = 0;
    bool verborgen = false;

    bool houdt_voorgrond() const { return houdt_voorgrond_; }
    void laat_voorgrond_los();

private:
    bool houdt_voorgrond_ = false;
};

std::vector<std::string> args_van(int argc, char** argv);

}  // namespace zindra::app::proces
