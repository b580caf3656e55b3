// The window system where no back end can reach one (a Wayland compositor
// without a back end of ours, or no display at all): it hides nothing and
// says so in its one line; the front application then comes from the
// accessibility bus alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos {

class GeenVenstersysteem final : public Venstersysteem {
public:
    // Aanwezig: a display is there (a Wayland session), only not one of ours.
    enum class Scherm : std::uint8_t { Afwezig, Aanwezig };
    GeenVenstersysteem(Scherm scherm, std::string beperking)
        : scherm_(scherm == Scherm::Aanwezig), beperking_(std::move(beperking)) {}

    std::string_view naam() const override { return "geen"; }
    bool heeft_scherm() const override { return scherm_; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override { return std::nullopt; }
    bool kent_voorgrond() override { return false; }
    Afloop verberg(std::int32_t) override { return Afloop::Geweigerd; }
    Afloop haal_terug(std::int32_t) override { return Afloop::Geweigerd; }
    Afloop verhef_eigen(std::int32_t) override { return Afloop::Geweigerd; }
    std::optional<std::vector<std::int32_t>> pids_met_venster() override { return std::nullopt; }
    std::optional<std::string> vensterklasse(std::int32_t) override { return std::nullopt; }
    std::optional<std::string> beperking() override { return beperking_; }

private:
    bool scherm_;
    std::string beperking_;
};

}  // namespace zindra::platform::linuxos
