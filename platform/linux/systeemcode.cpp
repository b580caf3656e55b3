#include "platform/linux/systeemcode.hpp"

#include "platform/procbestand.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace zindra::platform::linuxos {

namespace fs = std::filesystem;

namespace {

bool buiten_bereik(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

fs::path proc(std::int32_t pid) { return fs::path("/proc") / std::to_string(pid); }

// The whole file; none when it cannot be opened (an empty environment is one).
std::optional<std::string> lees(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string uit = lees_procbestand(fd, procbestand_heel);
    ::close(fd);
    return uit;
}

}  // namespace

bool is_systeembestand(const fs::path& p) {
    if (!p.is_absolute() || !buiten_bereik(p)) return false;
    for (auto map = p.parent_path();; map = map.parent_path()) {
        if (!buiten_bereik(map)) return false;
        if (map == map.root_path()) return true;
    }
}

bool draagt_vreemde_code(std::int32_t pid) {
    auto omgeving = lees(proc(pid) / "environ");
    auto kaart = lees(proc(pid) / "maps");
    if (!omgeving || !kaart) return true;
    std::string_view rest(*omgeving);
    while (!rest.empty()) {
        auto einde = rest.find('\0');
        std::string_view v = rest.substr(0, einde);
        for (std::string_view naam : {"LD_PRELOAD=", "LD_AUDIT="})
            if (v.starts_with(naam) && v.size() > naam.size()) return true;
        if (einde == std::string_view::npos) break;
        rest.remove_prefix(einde + 1);
    }
    std::istringstream regels(*kaart);
    for (std::string regel; std::getline(regels, regel);) {
        std::istringstream velden(regel);
        std::string bereik, rechten, plek, apparaat, inode;
        if (!(velden >> bereik >> rechten >> plek >> apparaat >> inode)) continue;
        if (rechten.find('x') == std::string::npos) continue;
        std::string pad;
        std::getline(velden >> std::ws, pad);
        // The kernel's own pages; any other executable memory without a file
        // came from the process itself, not from a file a user could place.
        if (pad.empty() || pad.starts_with('[')) continue;
        // A file gone (replaced or removed) or one in memory alone cannot be checked.
        if (pad.ends_with(" (deleted)") || !is_systeembestand(pad)) return true;
    }
    return false;
}

bool deelt_mountruimte(std::int32_t pid) {
    std::error_code f1, f2;
    auto x = fs::read_symlink(proc(pid) / "ns" / "mnt", f1), y = fs::read_symlink("/proc/self/ns/mnt", f2);
    return !f1 && !f2 && x == y;
}

}  // namespace zindra::platform::linuxos
