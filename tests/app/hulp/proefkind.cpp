// A stand-in child for the process tests: reports how it was started (its
// arguments, open descriptors, process group, session, a few variables and what
// arrived on standard input) into "$ZINDRA_PROEF_UIT.<pid>".
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* uit = std::getenv("ZINDRA_PROEF_UIT");
    if (!uit) return 2;
    std::string tekst = "pid " + std::to_string(getpid()) + "\npgrp " + std::to_string(getpgrp()) + "\nsid " +
                        std::to_string(getsid(0)) + "\n";
    for (int i = 1; i < argc; ++i) tekst += std::string("arg ") + argv[i] + "\n";
    if (DIR* d = opendir("/proc/self/fd")) {
        int eigen = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == eigen) continue;
            tekst += std::string("fd ") + e->d_name + "\n";
        }
        closedir(d);
    }
    if (const char* h = std::getenv("HOME")) tekst += std::string("HOME ") + h + "\n";
    if (const char* z = std::getenv("ZINDRA_PROEF_X")) tekst += std::string("ZINDRA_PROEF_X ") + z + "\n";
    std::string invoer;
    char buf[256];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) invoer.append(buf, static_cast<size_t>(n));
    tekst += "invoer " + invoer + "|\n";
    std::string pad = std::string(uit) + "." + std::to_string(getpid());
    std::string tijdelijk = pad + ".tmp";
    if (FILE* f = std::fopen(tijdelijk.c_str(), "w")) {
        std::fputs(tekst.c_str(), f);
        std::fclose(f);
        std::rename(tijdelijk.c_str(), pad.c_str());
    }
    return 0;
}
