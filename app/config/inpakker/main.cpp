// zindra-inpakker MAP UIT.cpp  — writes the embedded table of the built interface in MAP.
// zindra-inpakker --leeg UIT.cpp — writes an empty table (builds without the interface).
#include <cstdio>
#include <fstream>
#include <string_view>

#include "app/config/inpakker/inpak.hpp"

using namespace zindra::app::config;

namespace {

int schrijf(const char* pad, const std::string& tekst) {
    // Write beside and rename, so an interrupted build never leaves half a table behind.
    const std::string tijdelijk = std::string(pad) + ".nieuw";
    {
        std::ofstream uit(tijdelijk, std::ios::binary | std::ios::trunc);
        uit << tekst;
        if (!uit.flush()) {
            std::fprintf(stderr, "zindra-inpakker: kan %s niet schrijven\n", tijdelijk.c_str());
            return 1;
        }
    }
    if (std::rename(tijdelijk.c_str(), pad) != 0) {
        std::fprintf(stderr, "zindra-inpakker: kan %s niet vervangen\n", pad);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "gebruik: zindra-inpakker MAP|--leeg UIT.cpp\n");
        return 2;
    }
    if (std::string_view(argv[1]) == "--leeg") return schrijf(argv[2], schrijf_tabel({}));
    auto bestanden = pak_map_in(argv[1]);
    if (!bestanden) {
        std::fprintf(stderr, "zindra-inpakker: %s\n", bestanden.error().c_str());
        return 1;
    }
    if (bestanden->empty()) {
        std::fprintf(stderr, "zindra-inpakker: %s is leeg\n", argv[1]);
        return 1;
    }
    return schrijf(argv[2], schrijf_tabel(*bestanden));
}
