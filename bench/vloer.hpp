// What the commit benchmarks share: the floor they measure the program
// against, and the program's outlets silenced, so the road's own cost is what
// is measured (the main thread's work is not the commit's).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/basis/afgifte.hpp"
#include "app/toestand/buitenwereld.hpp"

namespace zindra::bench {

// The floor: the bytes written as plainly as the system allows, through a
// temporary file and a rename like the program.
inline void kaal_schrijven(const std::filesystem::path& pad, const std::string& tekst) {
    auto tmp = std::filesystem::path(pad).replace_extension("tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, tekst.data(), tekst.size()) != static_cast<ssize_t>(tekst.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(tmp.c_str(), pad.c_str()) != 0) std::abort();
}

class Weggooien final : public app::Afgifte {
public:
    void geef_af(std::function<void()>) override {}
};
class StilleVensters final : public app::Vensters {
public:
    void zend(std::string_view, const std::string&) override {}
};
class StilleMenubalk final : public app::Menubalk {
public:
    void pas_toe(const app::MenubalkStand&, const std::optional<app::MenubalkStand>&) override {}
};

}  // namespace zindra::bench
