// What is kept of one Gecko browser process between guard rounds: the window
// in use with its tab panel, what each probe point found last time, the
// windows that are skipped for a while, and the blind-browser clock. The
// memory holds these per process id, behind one lock that is held only while
// a record is taken out or put back.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/apps.hpp"
#include "platform/mac/diensten.hpp"

namespace zindra::platform::mac {

// Moments on the monotonic clock that stands still in sleep.
using Moment = std::chrono::nanoseconds;

// The memory of one probe: the element the probe hit, and the page and the
// tab above it.
struct Peiling {
    std::optional<Element> raak;
    std::optional<Element> pagina;
    std::optional<Element> tabblad;
};

// A frame in screen points.
struct Kader {
    double x = 0;
    double y = 0;
    double breedte = 0;
    double hoogte = 0;
    bool operator==(const Kader&) const = default;
};

enum class Omweg : std::uint8_t { Nog, Mislukt, Gelukt };

inline constexpr std::uint8_t peiling_focus = 4;  // the slot of the walk from the focused element

struct GeckoVenster {
    Element venster;
    Element paginavlak;
    Kader kader;
    std::optional<Element> adresbalk;
    std::array<Peiling, 5> peilingen{};
    std::uint8_t volgende = 0;
    Omweg omweg = Omweg::Nog;
};

// The page the last successful read came from.
struct LaatstePagina {
    Element pagina;
    Element tabblad;
    std::uint8_t peiling = 0;
    Element paginavlak;
    Moment gelezen_op{0};
};

struct Overgeslagen {
    Element venster;
    Moment tot{0};
};

struct GeckoStaat {
    std::vector<Overgeslagen> overgeslagen;  // at most 8
    std::optional<Moment> blind_sinds;
    Moment blind_laatst{0};
    std::optional<Moment> verrijkt_op;
    std::optional<LaatstePagina> laatste_pagina;
    std::optional<GeckoVenster> venster;
    bool onleesbaar = false;
};

inline constexpr std::size_t gecko_geheugen_max = 8;

// One per desktop (Macbureaublad), so that tests stay apart.
class GeckoGeheugen {
public:
    // The record kept for this process when it still belongs to the same
    // program (bundle id under ASCII case folding); otherwise a fresh one.
    GeckoStaat neem_staat(const LopendeApp& app);
    // Puts a record back; a memory that already holds 8 processes is emptied first.
    void leg_staat_terug(const LopendeApp& app, GeckoStaat staat);
    std::size_t aantal();
    // Runs `f` once for this memory's lifetime.
    template <class F>
    void eenmaal(F&& f) {
        std::call_once(wachttijd_gezet_, std::forward<F>(f));
    }

private:
    std::mutex slot_;
    std::unordered_map<std::int32_t, std::pair<std::string, GeckoStaat>> staten_;
    std::once_flag wachttijd_gezet_;
};

}  // namespace zindra::platform::mac
