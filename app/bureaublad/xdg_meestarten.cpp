/*
 * Turns start at login on and off through one desktop entry in the user's autostart folder, and
 * tells whether that entry starts this program. Turning on quotes the program path and --verborgen
 * into an Exec line and renames a finished temporary file into place. Asking reads the entry back,
 * undoes the quoting and compares both arguments, so writer and reader must change together or a
 * fresh entry reads as off. The three operations hold slot_ throughout, so they do not overlap
 * within one object.
 */
#include "app/bureaublad/xdg_meestarten.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/basis/bestandsgreep.hpp"
#include "app/basis/log.hpp"
#include "kern/json.hpp"

namespace zindra::app {

namespace fs = std::filesystem;

namespace {

// One of these characters puts the whole argument in quotes. The percent sign is not among them:
// it is doubled instead, quoted or not.
constexpr std::string_view gereserveerd = " \t\n\"'\\><~|&;$*?#()`";
// A larger file is not read by is_aan and so counts as off.
constexpr std::size_t max_bestand = 64 * 1024;

std::string systeemfout(std::string_view wat, int e) { return vul("{}: {}", wat, std::strerror(e)); }

// Backslash escapes of string values, applied after the quoting.
std::string als_waarde(std::string_view s) {
    std::string uit;
    for (char c : s) {
        switch (c) {
            case '\\': uit += "\\\\"; break;
            case '\n': uit += "\\n"; break;
            case '\t': uit += "\\t"; break;
            case '\r': uit += "\\r"; break;
            default: uit += c;
        }
    }
    return uit;
}

// Undoes als_waarde, and must run before the quotes are parsed. It also reads \s as a space, which
// als_waarde does not write. A lone backslash at the end gives none.
std::optional<std::string> uit_waarde(std::string_view s) {
    std::string uit;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            uit += s[i];
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case 's': uit += ' '; break;
            case 'n': uit += '\n'; break;
            case 't': uit += '\t'; break;
            case 'r': uit += '\r'; break;
            case '\\': uit += '\\'; break;
            // Quoting escapes (\" \$ \`) are the Exec parser's: keep them.
            default:
                uit += '\\';
                uit += s[i];
        }
    }
    return uit;
}

// No exec means the key was absent; verborgen joins the two keys that can switch an entry off.
struct Entry {
    std::optional<std::string> exec;
    bool verborgen = false;
};

// The keys we need from the [Desktop Entry] group; other groups, comments and
// localised keys are passed over.
Entry lees_entry(std::string_view tekst) {
    Entry e;
    bool in_groep = false;
    while (!tekst.empty()) {
        auto eind = tekst.find('\n');
        std::string_view regel = tekst.substr(0, eind);
        tekst = eind == std::string_view::npos ? std::string_view{} : tekst.substr(eind + 1);
        if (!regel.empty() && regel.back() == '\r') regel.remove_suffix(1);
        if (regel.empty() || regel.front() == '#') continue;
        if (regel.front() == '[') {
            // Only the exact header counts, and a later group header ends the group again.
            in_groep = regel == "[Desktop Entry]";
            continue;
        }
        if (!in_groep) continue;
        auto is = regel.find('=');
        if (is == std::string_view::npos) continue;
        std::string_view sleutel = regel.substr(0, is), waarde = regel.substr(is + 1);
        while (!sleutel.empty() && (sleutel.back() == ' ' || sleutel.back() == '\t')) sleutel.remove_suffix(1);
        while (!waarde.empty() && (waarde.front() == ' ' || waarde.front() == '\t')) waarde.remove_prefix(1);
        // The last Exec line wins, while verborgen stays set once either key has set it.
        if (sleutel == "Exec")
            e.exec = std::string(waarde);
        else if (sleutel == "Hidden" && waarde == "true")
            e.verborgen = true;
        else if (sleutel == "X-GNOME-Autostart-enabled" && waarde == "false")
            e.verborgen = true;
    }
    return e;
}

}  // namespace

// A relative or empty variable is treated as unset; none when HOME is no absolute path either.
std::optional<fs::path> autostart_map() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return fs::path(xdg) / "autostart";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::expected<std::string, std::string> exec_regel(const std::vector<std::string>& args) {
    std::string regel;
    for (const auto& a : args) {
        // Text that the UTF-8 repair would change is refused, since the entry would then name
        // another path.
        if (kern::herstel_utf8(a) != a) return std::unexpected(std::string("het pad is geen geldige UTF-8"));
        for (unsigned char c : a)
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                return std::unexpected(std::string("het pad bevat een stuurteken"));
        // An empty argument needs quotes too, or it would vanish between the spaces.
        bool quote = a.empty() || a.find_first_of(gereserveerd) != std::string::npos;
        std::string arg;
        if (quote) arg += '"';
        for (char c : a) {
            // Two layers of escaping follow each other: /opt/a$b becomes "/opt/a\$b" here and
            // "/opt/a\\$b" after als_waarde.
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
            arg += c;
            // A single percent sign in an Exec line starts a field code, so a literal one is
            // doubled.
            if (c == '%') arg += '%';
        }
        if (quote) arg += '"';
        if (!regel.empty()) regel += ' ';
        regel += als_waarde(arg);
    }
    return regel;
}

// Splits an Exec value into arguments. bezig records that an argument has begun even while huidig
// is empty, which is how "" yields an empty argument.
std::optional<std::vector<std::string>> lees_exec(std::string_view waarde) {
    auto tekst = uit_waarde(waarde);
    if (!tekst) return std::nullopt;
    std::vector<std::string> args;
    std::string huidig;
    bool bezig = false, binnen = false;
    for (std::size_t i = 0; i < tekst->size(); ++i) {
        char c = (*tekst)[i];
        // Tested before the quotes, because doubling applies inside and outside them. A single
        // percent sign stays as text, so a field code such as %U is kept and not expanded.
        if (c == '%') {
            if (i + 1 < tekst->size() && (*tekst)[i + 1] == '%') ++i;
            huidig += '%';
            bezig = true;
        } else if (binnen) {
            if (c == '"') {
                binnen = false;
            } else if (c == '\\') {
                if (++i == tekst->size()) return std::nullopt;
                huidig += (*tekst)[i];
            } else {
                huidig += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (bezig) args.push_back(std::exchange(huidig, {}));
            bezig = false;
        } else if (c == '"') {
            binnen = bezig = true;
        } else {
            huidig += c;
            bezig = true;
        }
    }
    // A quote left open makes the whole value unreadable.
    if (binnen) return std::nullopt;
    if (bezig) args.push_back(std::move(huidig));
    return args;
}

std::expected<std::string, std::string> meestart_tekst(const fs::path& programma) {
    auto exec = exec_regel({programma.string(), "--verborgen"});
    if (!exec) return std::unexpected(exec.error());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zindra\n"
           "Exec=" +
           *exec +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

XdgMeestarten::XdgMeestarten(std::expected<fs::path, std::string> programma) : programma_(std::move(programma)) {}

std::expected<bool, std::string> XdgMeestarten::is_aan() {
    std::lock_guard slot(slot_);
    // Without a known program path there is nothing to compare with, so this is an error and not
    // "off".
    if (!programma_) return std::unexpected(programma_.error());
    auto map = autostart_map();
    if (!map) return false;
    fs::path pad = *map / meestart_bestandsnaam;
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps a pipe in this place from
    // blocking the open.
    Bestandsgreep fd(::open(pad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        // Absent, or a link we do not follow: not ours.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return false;
        return std::unexpected(systeemfout("de ingang voor start bij inloggen is onleesbaar", errno));
    }
    struct stat st {};
    std::string tekst;
    // Anything but a regular file of acceptable size leaves tekst empty, which reads as off. The
    // loop checks the size again, in case the file grows while it is read.
    if (::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(max_bestand)) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd.fd(), buf, sizeof buf)) > 0 && tekst.size() <= max_bestand) tekst.append(buf, static_cast<std::size_t>(n));
    }
    fd.sluit();
    Entry e = lees_entry(tekst);
    if (!e.exec || e.verborgen) return false;
    auto args = lees_exec(*e.exec);
    // An entry for another copy of the program, or with an extra argument, counts as off.
    return args && args->size() == 2 && (*args)[0] == programma_->string() && (*args)[1] == "--verborgen";
}

std::expected<void, std::string> XdgMeestarten::zet_aan() {
    std::lock_guard slot(slot_);
    if (!programma_) return std::unexpected(programma_.error());
    auto tekst = meestart_tekst(*programma_);
    if (!tekst) return std::unexpected(tekst.error());
    auto map = autostart_map();
    if (!map) return std::unexpected(std::string("de map voor start bij inloggen is onbekend: HOME ontbreekt"));
    std::error_code fout;
    fs::create_directories(*map, fout);
    if (fout) return std::unexpected(vul("{} maken mislukt: {}", map->string(), fout.message()));
    fs::path pad = *map / meestart_bestandsnaam;
    struct stat st {};
    // A missing file is fine here; a link, folder or other special file is left alone and
    // reported.
    if (::lstat(pad.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(vul("{} is geen gewoon bestand; Zindra volgt geen koppeling", pad.string()));

    // The temporary file sits in the same folder because rename replaces a file in one step only
    // within one file system. Until then the old entry stays whole.
    std::string tijdelijk = (*map / ".nl.zindra.app.desktop.XXXXXX").string();
    Bestandsgreep fd(::mkostemp(tijdelijk.data(), O_CLOEXEC));
    if (!fd) return std::unexpected(systeemfout("tijdelijk bestand maken mislukt", errno));
    auto mislukt = [&](std::string_view wat) {
        // errno is saved first, since closing and unlinking may overwrite it.
        int e = errno;
        fd.sluit();
        ::unlink(tijdelijk.c_str());
        return std::unexpected(systeemfout(wat, e));
    };
    // mkostemp creates the file readable by its owner only.
    if (::fchmod(fd.fd(), 0644) != 0) return mislukt("rechten zetten mislukt");
    std::string_view rest = *tekst;
    // write may take only part of the text, so the loop goes on with what is left.
    while (!rest.empty()) {
        ssize_t n = ::write(fd.fd(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return mislukt("schrijven mislukt");
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The contents must reach the disk before the rename, or a crash could leave the new name on
    // an empty file.
    if (::fsync(fd.fd()) != 0) return mislukt("wegschrijven mislukt");
    // Closing can still report a failed write, so its result counts as well.
    if (fd.sluit() != 0) {
        int e = errno;
        ::unlink(tijdelijk.c_str());
        return std::unexpected(systeemfout("schrijven mislukt", e));
    }
    if (::rename(tijdelijk.c_str(), pad.c_str()) != 0) {
        int e = errno;
        ::unlink(tijdelijk.c_str());
        return std::unexpected(systeemfout("vervangen mislukt", e));
    }
    // Syncing the folder makes the rename itself durable. A failure here is not reported, as the
    // entry is already in place.
    if (Bestandsgreep dfd(::open(map->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dfd) ::fsync(dfd.fd());
    return {};
}

// Works without a known program path and removes the entry whatever program it names. No folder or
// no file means it is already off, which is success.
std::expected<void, std::string> XdgMeestarten::zet_uit() {
    std::lock_guard slot(slot_);
    auto map = autostart_map();
    if (!map) return {};
    fs::path pad = *map / meestart_bestandsnaam;
    struct stat st {};
    if (::lstat(pad.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return std::unexpected(systeemfout("de ingang voor start bij inloggen is onleesbaar", errno));
    }
    if (!S_ISREG(st.st_mode))
        return std::unexpected(vul("{} is geen gewoon bestand; Zindra volgt geen koppeling", pad.string()));
    // ENOENT means the file disappeared after the lstat, which is the result wanted.
    if (::unlink(pad.c_str()) != 0 && errno != ENOENT) return std::unexpected(systeemfout("verwijderen mislukt", errno));
    return {};
}

}  // namespace zindra::app
