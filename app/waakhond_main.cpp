// zindra-waakhond: the watchdog child on its own, without the shell. It is
// started and spoken to as the program's "--waakhond" role and relaunches the
// program that lies beside it.
#include "app/basis/kindproces.hpp"
#include "app/proces/startopties.hpp"
#include "app/proces/waakhond.hpp"

using namespace zindra;

int main(int argc, char** argv) {
    app::basis::negeer_sigpipe();
    return *app::proces::draai_kindrol(app::proces::args_van(argc, argv), app::proces::Uitvoerbaar::Waakhond);
}
