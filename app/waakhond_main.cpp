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
    app::negeer_sigpipe();
    // What it brings back is the program that started it, not itself; the
    // program beside it when that cannot be read.
    std::error_code fout;
    auto ouder = std::filesystem::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", fout);
    if (!fout) {
        app::onthoud_eigen_pad(ouder);
    } else if (auto zelf = std::filesystem::read_symlink("/proc/self/exe", fout); !fout) {
        app::onthoud_eigen_pad(zelf.parent_path() / app::programma_naam);
    }
    auto args = app::args_van(argc, argv);
    return app::waakhond_rol(args, STDIN_FILENO, app::RolOmgeving::echt());
}
