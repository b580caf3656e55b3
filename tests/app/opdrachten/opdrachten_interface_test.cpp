// The interface's typed command table (ui/src/brug/opdrachten.ts) is written
// from the program's own table: the interface's compiler then refuses a call of
// a name the program does not know, or with other arguments than it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/opdrachten/opdrachten.hpp"
#include "kern/kalender.hpp"

using namespace zindra::app;
using namespace zindra::app::opdrachten;

namespace {

std::string ts_type(ArgSoort s) {
    using zindra::kern::Bereik;
    using zindra::kern::bereik_woord;
    switch (s) {
        case ArgSoort::Tekst:
        case ArgSoort::Regel: return "string";
        case ArgSoort::Waarheid: return "boolean";
        case ArgSoort::HeelGetal: return "number";
        case ArgSoort::Teksten: return "string[]";
        case ArgSoort::Configuratie: return "Configuratie";
        case ArgSoort::Bereik:
            return std::string("'") + bereik_woord(Bereik::Altijd) + "' | '" + bereik_woord(Bereik::Ronde) + "'";
    }
    return "never";
}

std::string interface_tabel() {
    std::vector<const Opdracht*> tabel;
    for (const auto& o : opdrachten::opdrachten()) tabel.push_back(&o);
    std::ranges::sort(tabel, {}, &Opdracht::naam);
    std::ostringstream uit;
    uit << "// Written by the C++ test OpdrachtenInterface from the program's command table; do not edit.\n"
           "// After a change to that table, the test says how to refresh this file.\n"
           "import type { Configuratie } from '../typen';\n\n"
           "/** Every command the program answers, with the arguments it reads. */\n"
           "export interface Opdrachten {\n";
    for (const Opdracht* o : tabel) {
        uit << "  " << o->naam << ": {";
        for (std::size_t i = 0; i < o->aantal_args; ++i)
            uit << (i ? "; " : " ") << o->args[i].sleutel << ": " << ts_type(o->args[i].soort);
        uit << (o->aantal_args ? " };\n" : "};\n");
    }
    uit << "}\n";
    return uit.str();
}

std::string lees(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(OpdrachtenInterface, InterfaceTableIsWrittenFromTheProgramsTable) {
    const std::filesystem::path bestand = std::filesystem::path(ZINDRA_BRONMAP) / "ui/src/brug/opdrachten.ts";
    const std::string verwacht = interface_tabel();
    if (lees(bestand) == verwacht) return;
    const auto nieuw = std::filesystem::current_path() / "opdrachten.ts";
    std::ofstream(nieuw, std::ios::binary) << verwacht;
    ADD_FAILURE() << bestand << " differs from the program's command table; the current table is in " << nieuw
                  << ": cp " << nieuw << " " << bestand;
}
