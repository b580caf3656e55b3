// Small helpers shared by the app tests.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace zindra::proef {

// A fresh folder under /tmp, removed with everything in it afterwards.
struct TijdelijkeMap {
    std::filesystem::path pad;
    TijdelijkeMap() {
        char sjabloon[] = "/tmp/zindra-proef-XXXXXX";
        pad = ::mkdtemp(sjabloon);
    }
    // Never throws: a process the test left behind may still be writing in the
    // folder (each test ends its own; this is the last line), so it is tried
    // again for a while and, if it stays, named on stderr and left.
    ~TijdelijkeMap() {
        std::error_code fout;
        for (int i = 0; i < 100; ++i) {
            std::filesystem::remove_all(pad, fout);
            if (!fout) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "tijdelijke map %s bleef staan: %s\n", pad.c_str(), fout.message().c_str());
    }
    TijdelijkeMap(const TijdelijkeMap&) = delete;
    TijdelijkeMap& operator=(const TijdelijkeMap&) = delete;
};

// Sets (or with none, clears) an environment variable for one test and puts
// the old value back.
struct Omgevingswaarde {
    std::string naam;
    std::optional<std::string> oud;
    Omgevingswaarde(std::string n, const char* waarde) : naam(std::move(n)) {
        if (const char* o = std::getenv(naam.c_str())) oud = o;
        if (waarde)
            ::setenv(naam.c_str(), waarde, 1);
        else
            ::unsetenv(naam.c_str());
    }
    ~Omgevingswaarde() {
        if (oud)
            ::setenv(naam.c_str(), oud->c_str(), 1);
        else
            ::unsetenv(naam.c_str());
    }
    Omgevingswaarde(const Omgevingswaarde&) = delete;
    Omgevingswaarde& operator=(const Omgevingswaarde&) = delete;
};

inline std::string lees_bestand(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void schrijf_bestand(const std::filesystem::path& p, const std::string& inhoud) {
    std::ofstream(p, std::ios::binary) << inhoud;
}

}  // namespace zindra::proef
