// What the commit benchmarks share: the floor they measure the program
// against, and the program's outlets silenced, so the road's own cost is what
// is measured (the main thread's work is not the commit's).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/basis/afgifte.hpp"
#include "app/toestand/buitenwereld.hpp"

namespace zindra::bench {

// The floor: the bytes written as plainly as the system allows, through a
// temporary file and a rename like the program.
inline void kaal_schrijven(const std::filesystem::path& pad, const std::string& tekst) {
    auto tmp = std::filesystem::path(pad).replace_extension("tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, tekst.data(), tekst.size()) != static_cast<ssize_t>(tekst.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(tmp.c_str(), pad.c_str()) != 0) std::abort();
}

// Takes the bytes out of the processor's caches without reading them.
inline void uit_cache(std::string_view bytes) {
#if defined(__x86_64__)
    if (bytes.empty()) return;
    auto p = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~std::uintptr_t{63};
    auto eind = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size());
    for (; p < eind; p += 64) _mm_clflush(reinterpret_cast<const void*>(p));
    _mm_mfence();
#else
    (void)bytes;
#endif
}

// The floor's copy of the bytes the program wrote, in one buffer. The bytes
// the program keeps between two changes have left the processor's caches by
// the next change; the floor's must start the same way, not warm from being
// copied a moment before. So both sides' bytes are put out of the caches
// before each side is timed (`koel`), and copying the program's parts here
// leaves no trace in them.
class VloerTekst {
public:
    void neem(std::span<const std::string_view> delen) {
        tekst_.clear();
        for (std::string_view d : delen) tekst_ += d;
    }
    void koel(std::span<const std::string_view> programma) const {
        for (std::string_view d : programma) uit_cache(d);
        uit_cache(tekst_);
    }
    const std::string& tekst() const { return tekst_; }

private:
    std::string tekst_;
};

inline double mediaan(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program and the floor timed pair by pair; which runs first alternates
// (the program first in the first pair), so neither always meets the other's
// warm cache. The medians go out side by side with the program's added time.
class Paren {
public:
    // One pair, each side timed by its own function in microseconds.
    template <class Programma, class Vloer>
    std::pair<double, double> meet(Programma&& programma, Vloer&& vloer) {
        double p, v;
        if (programma_eerst_) {
            p = programma();
            v = vloer();
        } else {
            v = vloer();
            p = programma();
        }
        programma_eerst_ = !programma_eerst_;
        programma_.push_back(p);
        vloer_.push_back(v);
        extra_.push_back(p - v);
        return {p, v};
    }
    // `naam`_us, vloer_us, extra_us and verhouding.
    void meld(benchmark::State& state, const std::string& naam) const {
        double p = mediaan(programma_), v = mediaan(vloer_);
        state.counters[naam + "_us"] = p;
        state.counters["vloer_us"] = v;
        state.counters["extra_us"] = mediaan(extra_);
        state.counters["verhouding"] = v > 0 ? p / v : 0;
    }

private:
    bool programma_eerst_ = true;
    std::vector<double> programma_, vloer_, extra_;
};

class Weggooien final : public app::basis::Afgifte {
public:
    void geef_af(std::function<void()>) override {}
};
class StilleVensters final : public app::toestand::Vensters {
public:
    void zend(std::string_view, const std::string&) override {}
};
class StilleMenubalk final : public app::toestand::Menubalk {
public:
    void pas_toe(const app::toestand::MenubalkStand&, const std::optional<app::toestand::MenubalkStand>&) override {}
};

}  // namespace zindra::bench
