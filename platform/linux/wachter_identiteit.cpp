#include "platform/linux/wachter_identiteit.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zindra::platform::linux_bureau {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto register_geldig = 30s;
constexpr std::string_view achtervoegsel = ".desktop";

std::string lees_bestand(const fs::path& pad, std::size_t max = 1 << 20) {
    std::ifstream in(pad, std::ios::binary);
    std::string uit;
    if (!in) return uit;
    uit.resize(max);
    in.read(uit.data(), static_cast<std::streamsize>(max));
    uit.resize(static_cast<std::size_t>(in.gcount()));
    return uit;
}

bool gelijk_klein(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto k = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return k(x) == k(y);
           });
}

std::string_view basisnaam(std::string_view pad) {
    auto p = pad.rfind('/');
    return p == std::string_view::npos ? pad : pad.substr(p + 1);
}

// Exec's first word, without the quotes the desktop-entry rules allow.
std::string programma_van(std::string_view exec) {
    while (!exec.empty() && exec.front() == ' ') exec.remove_prefix(1);
    if (exec.starts_with('"')) {
        auto eind = exec.find('"', 1);
        return std::string(exec.substr(1, eind == std::string_view::npos ? std::string_view::npos : eind - 1));
    }
    return std::string(exec.substr(0, exec.find(' ')));
}

std::string echt_pad(const std::string& pad) {
    std::error_code fout;
    auto p = fs::canonical(pad, fout);
    return fout ? pad : p.string();
}

// The value of one NAME=value entry of /proc/PID/environ.
std::optional<std::string> omgeving(std::int32_t pid, std::string_view naam) {
    auto tekst = lees_bestand("/proc/" + std::to_string(pid) + "/environ");
    std::size_t begin = 0;
    while (begin < tekst.size()) {
        auto eind = tekst.find('\0', begin);
        if (eind == std::string::npos) eind = tekst.size();
        std::string_view regel(tekst.data() + begin, eind - begin);
        if (regel.size() > naam.size() && regel.starts_with(naam) && regel[naam.size()] == '=')
            return std::string(regel.substr(naam.size() + 1));
        begin = eind + 1;
    }
    return std::nullopt;
}

// The application id of a Flatpak sandbox, from the file Flatpak puts in its root.
std::optional<std::string> flatpak_id(std::int32_t pid) {
    auto tekst = lees_bestand("/proc/" + std::to_string(pid) + "/root/.flatpak-info", 64 * 1024);
    std::istringstream in(tekst);
    std::string regel;
    bool in_app = false;
    while (std::getline(in, regel)) {
        if (regel.starts_with('[')) {
            in_app = regel == "[Application]";
            continue;
        }
        if (in_app && regel.starts_with("name=")) return regel.substr(5);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Bureaubladitem> lees_bureaubladitem(std::string_view tekst, std::string id, std::string pad) {
    Bureaubladitem item{std::move(id), {}, std::move(pad), {}, {}};
    bool in_groep = false;
    bool toepassing = false;
    std::size_t begin = 0;
    while (begin < tekst.size()) {
        auto eind = tekst.find('\n', begin);
        if (eind == std::string_view::npos) eind = tekst.size();
        auto regel = tekst.substr(begin, eind - begin);
        begin = eind + 1;
        if (regel.ends_with('\r')) regel.remove_suffix(1);
        if (regel.starts_with('[')) {
            if (in_groep) break;  // only the first group counts
            in_groep = regel == "[Desktop Entry]";
            continue;
        }
        if (!in_groep) continue;
        auto is = regel.find('=');
        if (is == std::string_view::npos) continue;
        auto sleutel = regel.substr(0, is);
        while (sleutel.ends_with(' ')) sleutel.remove_suffix(1);
        auto waarde = regel.substr(is + 1);
        while (waarde.starts_with(' ')) waarde.remove_prefix(1);
        if (sleutel == "Name") item.naam = waarde;
        else if (sleutel == "Exec") item.programma = programma_van(waarde);
        else if (sleutel == "StartupWMClass") item.vensterklasse = waarde;
        else if (sleutel == "Type") toepassing = waarde == "Application";
        else if (sleutel == "Hidden" && waarde == "true") return std::nullopt;
    }
    if (!toepassing || item.naam.empty()) return std::nullopt;
    return item;
}

Bureaubladregister::Bureaubladregister(std::vector<std::string> mappen) : mappen_(std::move(mappen)) {}

std::vector<std::string> Bureaubladregister::standaard_mappen() {
    std::vector<std::string> uit;
    const char* thuis = std::getenv("HOME");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home)
        uit.push_back(std::string(data_home) + "/applications");
    else if (thuis && *thuis)
        uit.push_back(std::string(thuis) + "/.local/share/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        auto dubbel = rest.find(':');
        auto stuk = rest.substr(0, dubbel);
        if (!stuk.empty()) uit.push_back(std::string(stuk) + "/applications");
        if (dubbel == std::string_view::npos) break;
        rest.remove_prefix(dubbel + 1);
    }
    return uit;
}

// The desktop-file ids: the path below "applications" with "/" as "-"; the
// first folder that holds an id wins.
void Bureaubladregister::ververs() {
    auto nu = std::chrono::steady_clock::now();
    if (gelezen_ && nu - *gelezen_ < register_geldig) return;
    gelezen_ = nu;
    items_.clear();
    std::set<std::string> gezien;
    for (const auto& map : mappen_) {
        std::error_code fout;
        fs::recursive_directory_iterator it(map, fs::directory_options::skip_permission_denied, fout), eind;
        for (; !fout && it != eind; it.increment(fout)) {
            if (it.depth() > 3) it.disable_recursion_pending();
            const auto& pad = it->path();
            auto naam = pad.filename().string();
            if (!naam.ends_with(achtervoegsel) || !it->is_regular_file(fout)) continue;
            auto relatief = pad.lexically_relative(map).string();
            std::replace(relatief.begin(), relatief.end(), '/', '-');
            auto id = relatief.substr(0, relatief.size() - achtervoegsel.size());
            if (!gezien.insert(id).second) continue;
            if (auto item = lees_bureaubladitem(lees_bestand(pad, 256 * 1024), id, pad.string()))
                items_.push_back(std::move(*item));
        }
    }
}

std::optional<Bureaubladitem> Bureaubladregister::zoek(std::string_view id) {
    std::lock_guard slot(slot_);
    ververs();
    for (const auto& i : items_)
        if (i.id == id) return i;
    return std::nullopt;
}

std::optional<Bureaubladitem> Bureaubladregister::van_proces(std::int32_t pid,
                                                              const std::optional<std::string>& uitvoerbaar,
                                                              const std::optional<std::string>& vensterklasse) {
    // Launched by GIO: the record names the entry, but children inherit it,
    // so it counts only for the process that was launched.
    auto gio_pad = omgeving(pid, "GIO_LAUNCHED_DESKTOP_FILE");
    auto gio_pid = omgeving(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    auto flatpak = flatpak_id(pid);

    std::lock_guard slot(slot_);
    ververs();
    if (gio_pad && gio_pid && *gio_pid == std::to_string(pid))
        for (const auto& i : items_)
            if (i.pad == *gio_pad) return i;
    if (flatpak) {
        for (const auto& i : items_)
            if (i.id == *flatpak) return i;
        return Bureaubladitem{*flatpak, *flatpak, {}, {}, {}};
    }
    if (vensterklasse && !vensterklasse->empty()) {
        for (const auto& i : items_)
            if (!i.vensterklasse.empty() && gelijk_klein(i.vensterklasse, *vensterklasse)) return i;
        for (const auto& i : items_)
            if (gelijk_klein(i.id, *vensterklasse)) return i;
    }
    if (uitvoerbaar) {
        auto naam = basisnaam(*uitvoerbaar);
        for (const auto& i : items_)
            if (i.id == naam) return i;
        auto echt = echt_pad(*uitvoerbaar);
        for (const auto& i : items_)
            if (!i.programma.empty() && i.programma.starts_with('/') && echt_pad(i.programma) == echt) return i;
        for (const auto& i : items_)
            if (!i.programma.empty() && basisnaam(i.programma) == naam) return i;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> starttijd(std::int32_t pid) {
    auto tekst = lees_bestand("/proc/" + std::to_string(pid) + "/stat", 4096);
    auto haak = tekst.rfind(')');
    if (haak == std::string::npos) return std::nullopt;
    std::istringstream in(tekst.substr(haak + 2));
    std::string veld;
    // Field 22 (starttime); the text after ") " starts at field 3.
    for (int i = 3; i <= 22; ++i)
        if (!(in >> veld)) return std::nullopt;
    try {
        return std::stoull(veld);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<double> leeftijd(std::int32_t pid) {
    auto start = starttijd(pid);
    if (!start) return std::nullopt;
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    double nu = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    return nu - static_cast<double>(*start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace zindra::platform::linux_bureau
