// zindra-waakhond: the watchdog child on its own, without the shell. It is
// started and spoken to as the program's "--waakhond" role and relaunches the
// program that lies beside it. Mapping GTK and WebKit only to read a pipe would
// cost the watchdog tens of megabytes for nothing.
#include "app/basis/kindproces.hpp"
#include "app/proces/startopties.hpp"
#include "app/proces/waakhond.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

using namespace zindra;

int main(int argc, char** argv) {
    app::basis::negeer_sigpipe();
    auto args = app::proces::args_van(argc, argv);
    if (app::proces::kies_rol(args).rol == app::proces::Rol::reserve) return app::proces::reserve_rol(args);
    // What it brings back is the program that started it, named as argv[0]
    // (the program may be gone before this runs), not itself; else the
    // program beside it.
    std::error_code fout;
    auto zelf = std::filesystem::read_symlink("/proc/self/exe", fout);
    std::filesystem::path naam = argc > 0 && argv[0] ? argv[0] : "";
    if (naam.is_absolute() && (fout || naam != zelf)) {
        app::basis::onthoud_eigen_pad(naam);
    } else if (!fout) {
        app::basis::onthoud_eigen_pad(zelf.parent_path() / app::proces::programma_naam);
    }
    return app::proces::waakhond_rol(args, STDIN_FILENO,
                                     app::proces::RolOmgeving::echt(app::proces::Overname::afwachten, args));
}
