// Small helpers shared by the app tests.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
