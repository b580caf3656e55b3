#include "platform/linux/dienst/browserprofiel.hpp"

#include "platform/procbestand.hpp"

#include <dirent.h>
#include <unistd.h>

#include <optional>
#include <string_view>

namespace zindra::platform::linuxos::dienst {

namespace {

std::optional<std::string> lees_link(const std::string& pad) {
    char buf[4096];
    ssize_t n = ::readlink(pad.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

std::vector<std::string> splits_nul(const std::string& tekst) {
    std::vector<std::string> uit;
    std::size_t i = 0;
    while (i < tekst.size()) {
        std::size_t j = tekst.find('\0', i);
        if (j == std::string::npos) j = tekst.size();
        uit.push_back(tekst.substr(i, j - i));
        i = j + 1;
    }
    return uit;
}

std::string lees_alles(const std::string& pad) { return lees_procbestand(pad); }

// Chromium rewrites its process title into one line joined by spaces, where
// an argument's own spaces can no longer be told from the separators.
bool herschreven(const std::vector<std::string>& args) {
    return args.size() == 1 && args[0].find(' ') != std::string::npos;
}

std::string absoluut(const std::string& pad, const std::string& werkmap) {
    if (pad.starts_with('/') || werkmap.empty()) return pad;
    return werkmap + "/" + pad;
}

// The folder is this process's profile: Chromium's lock in it names the
// process ("host-<pid>"), or the process holds a file open inside it.
bool houdt_profiel(const Procesbeeld& p, const std::string& map) {
    if (map.empty() || !map.starts_with('/')) return false;
    if (auto slot = lees_link(map + "/SingletonLock"); slot && slot->ends_with("-" + std::to_string(p.pid)))
        return true;
    std::string binnen = map.ends_with('/') ? map : map + "/";
    for (const auto& o : p.openPaden)
        if (o.starts_with(binnen)) return true;
    return false;
}

// In a rewritten title every space after "--user-data-dir=" may end the
// folder's path: the longest one the process really holds is it.
std::optional<std::string> profiel_uit_titel(const Procesbeeld& p, const std::string& titel) {
    constexpr std::string_view sleutel = "--user-data-dir=";
    std::optional<std::string> gevonden;
    for (std::size_t i = titel.find(sleutel); i != std::string::npos; i = titel.find(sleutel, i + 1)) {
        if (i != 0 && titel[i - 1] != ' ') continue;
        std::size_t begin = i + sleutel.size();
        for (std::size_t eind = titel.size(); eind > begin; eind = titel.rfind(' ', eind - 1)) {
            if (eind == std::string::npos || eind <= begin) break;
            std::string kandidaat = titel.substr(begin, eind - begin);
            if (houdt_profiel(p, kandidaat)) {
                gevonden = std::move(kandidaat);  // a later flag overrides an earlier one
                break;
            }
        }
    }
    return gevonden;
}

}  // namespace

Procesbeeld lees_procesbeeld(std::int32_t pid) {
    Procesbeeld p;
    p.pid = pid;
    std::string proc = "/proc/" + std::to_string(pid);
    p.argumenten = splits_nul(lees_alles(proc + "/cmdline"));
    p.werkmap = lees_link(proc + "/cwd").value_or("");
    if (DIR* d = ::opendir((proc + "/fd").c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            if (auto doel = lees_link(proc + "/fd/" + e->d_name); doel && doel->starts_with('/')) p.openPaden.push_back(*doel);
        }
        ::closedir(d);
    }
    for (const auto& v : splits_nul(lees_alles(proc + "/environ"))) {
        auto is = v.find('=');
        if (is == std::string::npos) continue;
        std::string naam = v.substr(0, is);
        for (const char* gezocht : profiel_variabelen)
            if (naam == gezocht) p.omgeving[naam] = v.substr(is + 1);
    }
    return p;
}

Doorgeven profiel_doorgeven(const Procesbeeld& p, BrowserSoort soort, bool als_root) {
    Doorgeven uit;
    // Without a profile argument the default one counts, found from these.
    uit.omgeving = p.omgeving;
    const auto& args = p.argumenten;
    if (soort == BrowserSoort::Chromium) {
        std::optional<std::string> profiel;
        bool zonder_sandbox = als_root;  // Chromium refuses to run as root otherwise
        if (herschreven(args)) {
            profiel = profiel_uit_titel(p, args[0]);
        } else {
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (args[i].starts_with("--user-data-dir=")) profiel = absoluut(args[i].substr(16), p.werkmap);
                if (args[i] == "--no-sandbox") zonder_sandbox = true;
            }
        }
        if (profiel) uit.argumenten.push_back("--user-data-dir=" + *profiel);
        if (zonder_sandbox) uit.argumenten.push_back("--no-sandbox");
        return uit;
    }
    // Gecko keeps its arguments apart.
    if (!herschreven(args))
        for (std::size_t i = 1; i + 1 < args.size(); ++i)
            if (args[i] == "-profile" || args[i] == "--profile") {
                uit.argumenten = {"-profile", absoluut(args[i + 1], p.werkmap)};
                break;
            }
    return uit;
}

}  // namespace zindra::platform::linuxos::dienst
