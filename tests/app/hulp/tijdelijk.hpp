// Small helpers shared by the app tests.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zindra::proef {

// A fresh folder under /tmp, removed with everything in it afterwards.
struct TijdelijkeMap {
    std::filesystem::path pad;
    TijdelijkeMap() {
        char sjabloon[] = "/tmp/zindra-proef-XXXXXX";
        pad = ::mkdtemp(sjabloon);
    }
    ~TijdelijkeMap() { std::filesystem::remove_all(pad); }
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
