/*
 * Finds the processes behind an app_id by name. programmanamen turns the id into program names,
 * lees_processen takes a snapshot of /proc, and processen_van matches the two and keeps the
 * topmost process of each family. The matching itself touches no file, so names and snapshot can
 * come from anywhere. Names are compared without their folder and without regard to ASCII case.
 */
#include "platform/linux/dienst/wlr/wlr_herkomst.hpp"

#include "platform/procbestand.hpp"

#include <algorithm>
#include <filesystem>

namespace zindra::platform::linuxos::dienst::wlr {

namespace {

namespace fs = std::filesystem;

// Folds A to Z by hand, independent of the locale; bytes of multi-byte UTF-8 characters pass
// unchanged.
std::string klein(std::string_view s) {
    std::string uit(s);
    std::ranges::transform(uit, uit.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return uit;
}

// A path ending in a slash gives an empty name, which voeg_toe drops and zelfde_naam does not
// match.
std::string_view bestandsnaam(std::string_view pad) {
    auto streep = pad.rfind('/');
    return streep == std::string_view::npos ? pad : pad.substr(streep + 1);
}

// An executable link of a replaced file reads "… (deleted)".
std::string_view zonder_verwijderd(std::string_view pad) {
    constexpr std::string_view weg = " (deleted)";
    if (pad.ends_with(weg)) pad.remove_suffix(weg.size());
    return pad;
}

// Program names compare as the desktop's window classes do with them: an
// X11 class "Firefox-esr" is the program firefox-esr.
bool zelfde_naam(std::string_view a, std::string_view b) { return !a.empty() && klein(a) == klein(b); }

}  // namespace

// Duplicates are dropped by exact spelling, so "Firefox" and "firefox" can both be listed;
// processen_van ignores case anyway. An empty app_id gives no names.
std::vector<std::string> programmanamen(std::string_view app_id, std::span<const gio::DesktopApp> apps) {
    std::vector<std::string> uit;
    auto voeg_toe = [&](std::string_view programma) {
        auto naam = std::string(bestandsnaam(programma));
        if (naam.empty() || std::ranges::find(uit, naam) != uit.end()) return;
        uit.push_back(std::move(naam));
    };
    if (app_id.empty()) return uit;
    for (const auto& app : apps)
        if (gio::zelfde_desktop_id(app.id, app_id) || zelfde_naam(app.vensterklasse, app_id)) voeg_toe(app.programma);
    // GTK's own app_id is the program's name where no application id is set.
    voeg_toe(app_id);
    return uit;
}

std::vector<std::int32_t> processen_van(std::span<const std::string> namen, std::span<const Procesbeeld> processen) {
    auto draait = [&](const Procesbeeld& p) {
        // Three places are tried because a script's executable is its interpreter: with python3
        // running /usr/bin/app, the name app is found in arg1.
        auto exe = bestandsnaam(zonder_verwijderd(p.uitvoerbaar));
        return std::ranges::any_of(namen, [&](const std::string& n) {
            return zelfde_naam(exe, n) || zelfde_naam(bestandsnaam(p.arg0), n) || zelfde_naam(bestandsnaam(p.arg1), n);
        });
    };
    std::vector<std::int32_t> gevonden;
    for (const auto& p : processen)
        if (p.pid > 0 && p.in_sessie && draait(p)) gevonden.push_back(p.pid);
    // A second pass, since a child may stand before its parent in the list. If 100, its child 101
    // and grandchild 102 all match, 100 remains; if 101 does not match, 102 remains as well.
    std::vector<std::int32_t> uit;
    for (const auto& p : processen) {
        if (std::ranges::find(gevonden, p.pid) == gevonden.end()) continue;
        if (std::ranges::find(gevonden, p.ouder) != gevonden.end()) continue;
        uit.push_back(p.pid);
    }
    std::ranges::sort(uit);
    return uit;
}

std::vector<Procesbeeld> lees_processen(const Sessiemerk& sessie) {
    std::vector<Procesbeeld> uit;
    std::error_code fout;
    // The error_code forms keep a failing directory read from throwing; the loop ends and what was
    // read so far is returned.
    for (fs::directory_iterator it("/proc", fout), eind; !fout && it != eind; it.increment(fout)) {
        auto naam = it->path().filename().string();
        if (naam.empty() || naam.find_first_not_of("0123456789") != std::string::npos) continue;
        Procesbeeld p;
        try {
            // All digits, but a number too large for int still throws; that entry is skipped.
            p.pid = std::stoi(naam);
        } catch (...) {
            continue;
        }
        std::error_code f2;
        auto exe = fs::read_symlink(it->path() / "exe", f2);
        if (f2) continue;  // a kernel thread, gone, or another user's
        p.uitvoerbaar = exe.string();
        p.in_sessie = van_sessie(p.pid, sessie);
        std::string args = lees_procbestand((it->path() / "cmdline").string());
        auto nul = args.find('\0');
        p.arg0 = args.substr(0, nul);
        // For "python3", nul, "/usr/bin/app", nul, the first nul is at 7 and the next at 20, so 12
        // characters are taken from 8. Without a second nul the count is huge and substr stops at
        // the end.
        if (nul != std::string::npos) p.arg1 = args.substr(nul + 1, args.find('\0', nul + 1) - nul - 1);
        std::string regel = lees_procbestand((it->path() / "stat").string(), 4096);
        // An unreadable parent leaves ouder 0, which equals no matched pid, so the process counts
        // as topmost.
        if (auto ppid = stat_veld(regel, 4)) {
            try {
                p.ouder = std::stoi(std::string(*ppid));
            } catch (...) {
            }
        }
        uit.push_back(std::move(p));
    }
    return uit;
}

}  // namespace zindra::platform::linuxos::dienst::wlr
