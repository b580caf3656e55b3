// A stand-in for a program that carries a web engine: it maps the files named
// on its command line, as an engine maps its libraries and resource packs,
// writes "klaar" once it has, and lives until its standard input closes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#ifdef ZINDRA_PROEF_ADRESBALK
// What a Chromium browser's own build carries in its read-only data: the
// class name of its address field.
extern "C" __attribute__((used)) const char zindra_proef_merk[] = "OmniboxViewViews";
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 2;
        if (::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED) return 3;
        ::close(fd);
    }
    std::puts("klaar");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
