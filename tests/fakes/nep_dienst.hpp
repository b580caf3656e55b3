// A sync service for tests: real HTTP and WebSocket on 127.0.0.1 (Beast), with
// the state a real service keeps per group: versions, one register per
// section, facts counted once, devices with their tokens, join codes. Knobs
// let a test make it refuse, answer garbage or stay silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "kern/json.hpp"

namespace zindra::proef {

class NepDienst {
public:
    NepDienst();
    ~NepDienst();
    NepDienst(const NepDienst&) = delete;
    NepDienst& operator=(const NepDienst&) = delete;

    std::string basis() const;  // "http://127.0.0.1:port"
    std::uint16_t poort() const { return poort_; }

    struct Verzoek {
        std::string pad;
        kern::Json lichaam;
        std::optional<std::string> token;
        std::string agent;
    };
    std::vector<Verzoek> verzoeken();
    std::vector<Verzoek> verzoeken_naar(const std::string& pad);

    // The service's clock; default: the system clock.
    std::function<std::int64_t()> nu;

    // Knobs for the next requests to a path: a status to answer, or a raw
    // body with status 200. Each is used once.
    void weiger(const std::string& pad, unsigned status);
    void antwoord_rauw(const std::string& pad, std::string lichaam);

    // Group state for assertions.
    struct Register {
        kern::Json w;
        std::int64_t v = 0;
        std::string door;
    };
    struct Apparaat {
        std::string id, naam, platform, token;
    };
    struct Vuur {
        std::string id;
        std::int64_t versie = 0;
        std::int64_t tijdperk = 1;
        std::map<std::string, Register> registers;
        std::set<std::string> feiten;
        std::int64_t tegoed = 0, rondes = 0;
        std::map<std::string, std::array<std::int64_t, 6>> dagen;
        std::vector<Apparaat> apparaten;
    };
    std::optional<Vuur> vuur_van(const std::string& token);
    std::size_t aantal_vuren();

    // A group made here directly, as if another device made it.
    struct Link {
        std::string vuur, apparaat, token;
    };
    Link maak_vuur(const std::string& naam);

    // Join codes.
    struct Code {
        std::string code, geheim;
        std::int64_t verloopt = 0;
        std::string naam, platform;
        std::optional<Link> link;  // set once approved
        std::string door;
    };
    std::optional<Code> code(const std::string& code);
    void keur_goed(const std::string& code, const std::string& door_token);
    std::int64_t codeDuur = 600'000;

    // The live channel.
    std::size_t live_sessies();
    void duw_live(const std::string& token, const std::string& tekst);  // text to that device's sessions
    void sluit_live(const std::string& token, std::uint16_t code);
    std::atomic<bool> beantwoordPing{true};

    void stop();

    struct Binnen;

private:
    std::uint16_t poort_ = 0;
    std::shared_ptr<Binnen> binnen_;
    boost::asio::io_context io_;
    std::thread draad_;
};

}  // namespace zindra::proef
