#include "app/bijwerken/bijwerk_plek.hpp"

#include <unistd.h>

#include "app/bijwerken/bijwerk_bronnen.hpp"

namespace zindra::app {

namespace {

bool eindigt_op_app(const std::string& naam) {
    if (naam.size() <= 4) return false;
    std::string_view staart = std::string_view(naam).substr(naam.size() - 4);
    return staart[0] == '.' && (staart[1] | 0x20) == 'a' && (staart[2] | 0x20) == 'p' && (staart[3] | 0x20) == 'p';
}

}  // namespace

std::optional<std::filesystem::path> zoek_app_bundel(const std::filesystem::path& exe) {
    auto macos = exe.parent_path();
    auto contents = macos.parent_path();
    auto bundel = contents.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    if (!eindigt_op_app(bundel.filename().string())) return std::nullopt;
    return bundel;
}

bool kan_bijwerken(std::string_view bronnen, const std::filesystem::path& exe, bool van_schijfkopie) {
    std::string_view rest = bronnen;
    return volgende_bron(rest).has_value() && zoek_app_bundel(exe).has_value() && !van_schijfkopie;
}

bool bundel_schrijfbaar(const std::filesystem::path& exe) {
    auto bundel = zoek_app_bundel(exe);
    if (!bundel) return false;
    return ::access(bundel->c_str(), W_OK) == 0 && ::access(bundel->parent_path().c_str(), W_OK) == 0;
}

}  // namespace zindra::app
