/*
 * Builds the answer to the help and version options as text; printing it and exiting are left to
 * the caller.
 */
#include "app/proces/opdrachtregel.hpp"

#include <algorithm>

namespace zindra::app::proces {

namespace {

constexpr std::string_view hulp =
    "Gebruik: zindra [--verborgen]\n"
    "Zindra: de vlam, het slot en de sync.\n"
    "\n"
    "  --verborgen   start zonder venster; Zindra staat dan in het systeemvak\n"
    "  -h, --help    toon deze hulp en stop\n"
    "  -V, --version toon de versie en stop\n"
    "\n"
    "Draait Zindra al, dan haalt een nieuwe start het venster naar voren.\n"
    "De opties --waakhond, --aflossing, --zichtbaar, --herstart= en --logboek= gebruikt Zindra zelf.\n";

}  // namespace

std::optional<std::string> hulp_of_versie(std::span<const std::string> args, std::string_view versie) {
    // The program's path is dropped so that it cannot match an option; an empty list is kept as it
    // is, since subspan(1) on it would be undefined.
    auto rest = args.empty() ? args : args.subspan(1);
    auto heeft = [&](std::string_view a, std::string_view b) {
        return std::ranges::any_of(rest, [&](const std::string& x) { return x == a || x == b; });
    };
    // Tested over the whole list before the version, so "-V --help" gives the help text.
    if (heeft("--help", "-h")) return std::string(hulp);
    if (heeft("--version", "-V")) return "Zindra " + std::string(versie) + "\n";
    return std::nullopt;
}

}  // namespace zindra::app::proces
