/*
 * Turns login start on and off by writing, reading and removing one desktop entry in the user's
 * autostart folder. Writing goes from the program path to an argument list, then to a quoted Exec
 * value, then to key file text that replaces the entry through a rename. Reading runs the same
 * path backwards and compares the arguments found with those that writing would produce, so the
 * quoting and parsing functions must stay each other's inverse. Reading, writing and removing
 * share one mutex per object; the environment is consulted again on each call.
 */
#include "app/integratie/xdg_meestarten.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "app/basis/bestandsgreep.hpp"
#include "app/basis/log.hpp"
#include "kern/json.hpp"

namespace zindra::app::integratie {

namespace fs = std::filesystem;

namespace {

// A '%' is missing here on purpose: it is doubled with or without quotes, so it does not force
// them.
constexpr std::string_view gereserveerd = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::size_t max_bestand = 64 * 1024;

std::string systeemfout(std::string_view wat, int e) { return basis::vul("{}: {}", wat, std::strerror(e)); }

constexpr const char* groep = "Desktop Entry";

// Owns one GKeyFile. Copying is deleted because two owners would free the same key file.
struct Sleutelbestand {
    GKeyFile* k = g_key_file_new();
    Sleutelbestand() = default;
    Sleutelbestand(const Sleutelbestand&) = delete;
    Sleutelbestand& operator=(const Sleutelbestand&) = delete;
    ~Sleutelbestand() { g_key_file_free(k); }
};

// Off when the desktop would not start it: hidden, or switched off in the
// desktop's own settings.
bool uitgezet(GKeyFile* k) {
    return g_key_file_get_boolean(k, groep, "Hidden", nullptr) ||
           (g_key_file_has_key(k, groep, "X-GNOME-Autostart-enabled", nullptr) &&
            !g_key_file_get_boolean(k, groep, "X-GNOME-Autostart-enabled", nullptr));
}

}  // namespace

// GLib undoes the key file's own string escapes here, leaving the Exec quoting for lees_exec: a
// stored \\$ comes back as \$, which that parser then reads as a plain $.
std::optional<std::string> exec_waarde(std::string_view tekst) {
    Sleutelbestand b;
    if (!g_key_file_load_from_data(b.k, tekst.data(), tekst.size(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    if (uitgezet(b.k)) return std::nullopt;
    gchar* exec = g_key_file_get_string(b.k, groep, "Exec", nullptr);
    if (!exec) return std::nullopt;
    std::string uit = exec;
    g_free(exec);
    return uit;
}

std::optional<fs::path> autostart_map() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME counts as unset and falls through to HOME, so the result
    // never depends on the working directory.
    if (xdg && *xdg == '/') return fs::path(xdg) / "autostart";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::expected<std::string, std::string> exec_regel(const std::vector<std::string>& args) {
    std::string regel;
    for (const auto& a : args) {
        if (kern::herstel_utf8(a) != a) return std::unexpected(std::string("het pad is geen geldige UTF-8"));
        for (unsigned char c : a)
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
                return std::unexpected(std::string("het pad bevat een stuurteken"));
        // An empty argument needs the quotes too: without them it would leave only spaces, and
        // lees_exec would lose it.
        bool quote = a.empty() || a.find_first_of(gereserveerd) != std::string::npos;
        std::string arg;
        if (quote) arg += '"';
        for (char c : a) {
            // For example, /opt/a $b% holds a space, so it is quoted, its $ gets a backslash and
            // its % is doubled: "/opt/a \$b%%".
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
            arg += c;
            if (c == '%') arg += '%';
        }
        if (quote) arg += '"';
        if (!regel.empty()) regel += ' ';
        regel += arg;
    }
    return regel;
}

std::optional<std::vector<std::string>> lees_exec(std::string_view waarde) {
    std::vector<std::string> args;
    std::string huidig;
    // `bezig` says that an argument has begun, even if it is still empty, so "" yields an empty
    // argument while a run of spaces yields none. `binnen` says that the reader is between quotes,
    // where blanks do not split.
    bool bezig = false, binnen = false;
    for (std::size_t i = 0; i < waarde.size(); ++i) {
        char c = waarde[i];
        if (c == '%') {
            // "%%" becomes one '%', inside quotes as well as outside. A lone '%' is kept, so a
            // field code such as %u stays in the argument as text and makes it differ from ours.
            if (i + 1 < waarde.size() && waarde[i + 1] == '%') ++i;
            huidig += '%';
            bezig = true;
        } else if (binnen) {
            if (c == '"') {
                binnen = false;
            } else if (c == '\\') {
                // A backslash is an escape only between quotes. The character after it is taken
                // literally, so an escaped quote does not close the argument.
                if (++i == waarde.size()) return std::nullopt;
                huidig += waarde[i];
            } else {
                huidig += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (bezig) args.push_back(std::exchange(huidig, {}));
            bezig = false;
        } else if (c == '"') {
            // Quotes may open in the middle of a word: a"b c"d gives the single argument ab cd.
            binnen = bezig = true;
        } else {
            huidig += c;
            bezig = true;
        }
    }
    if (binnen) return std::nullopt;
    if (bezig) args.push_back(std::move(huidig));
    return args;
}

std::expected<std::vector<std::string>, std::string> meestart_argumenten(const fs::path& programma) {
    std::string pad = programma.string();
    if (pad.find('%') == std::string::npos) return std::vector<std::string>{pad, "--verborgen"};
    // GIO checks that the Exec line's program exists before it undoes the
    // "%%" escape, so it never loads an entry whose program path holds a '%'.
    // env, itself free of escapes, is handed the path with the escape undone
    // at launch. It would take a word with '=' for a variable, though.
    if (pad.find('=') != std::string::npos)
        return std::unexpected(std::string("het pad van Zindra bevat zowel % als =; zo'n programma start een bureaubladsessie niet"));
    return std::vector<std::string>{std::string(env_programma), pad, "--verborgen"};
}

std::expected<std::string, std::string> meestart_tekst(const fs::path& programma) {
    auto args = meestart_argumenten(programma);
    if (!args) return std::unexpected(args.error());
    auto exec = exec_regel(*args);
    if (!exec) return std::unexpected(exec.error());
    Sleutelbestand b;
    g_key_file_set_string(b.k, groep, "Type", "Application");
    g_key_file_set_string(b.k, groep, "Name", "Zindra");
    g_key_file_set_string(b.k, groep, "Exec", exec->c_str());
    // A session skips the entry once the program is gone (a removed package).
    g_key_file_set_string(b.k, groep, "TryExec", programma.c_str());
    g_key_file_set_boolean(b.k, groep, "Terminal", false);
    g_key_file_set_boolean(b.k, groep, "X-GNOME-Autostart-enabled", true);
    gsize lengte = 0;
    gchar* data = g_key_file_to_data(b.k, &lengte, nullptr);
    std::string tekst(data, lengte);
    g_free(data);
    return tekst;
}

XdgMeestarten::XdgMeestarten(std::expected<fs::path, std::string> programma) : programma_(std::move(programma)) {}

std::expected<bool, std::string> XdgMeestarten::is_aan() {
    std::lock_guard slot(slot_);
    if (!programma_) return std::unexpected(programma_.error());
    auto map = autostart_map();
    if (!map) return false;
    fs::path pad = *map / meestart_bestandsnaam;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a FIFO under this
    // name from blocking the call until a writer appears.
    basis::Bestandsgreep fd(::open(pad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        // Absent, or a link we do not follow: not ours.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return false;
        return std::unexpected(systeemfout("de ingang voor start bij inloggen is onleesbaar", errno));
    }
    struct stat st {};
    std::string tekst;
    // Anything but a plain file of at most 64 KiB leaves the text empty; that has no Exec key, so
    // the answer is off rather than an error.
    if (::fstat(fd.fd(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(max_bestand)) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd.fd(), buf, sizeof buf)) > 0 && tekst.size() <= max_bestand) tekst.append(buf, static_cast<std::size_t>(n));
    }
    fd.sluit();
    auto exec = exec_waarde(tekst);
    if (!exec) return false;
    auto args = lees_exec(*exec);
    auto verwacht = meestart_argumenten(*programma_);
    // The whole list must match: an entry for another path, or with an extra argument, reads as
    // off.
    return args && verwacht && *args == *verwacht;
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
    if (fout) return std::unexpected(basis::vul("{} maken mislukt: {}", map->string(), fout.message()));
    fs::path pad = *map / meestart_bestandsnaam;
    struct stat st {};
    // lstat looks at the link itself, not its target. An absent entry passes; a link or folder
    // stops the call before a temporary file exists.
    if (::lstat(pad.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(basis::vul("{} is geen gewoon bestand; Zindra volgt geen koppeling", pad.string()));

    // The temporary file lies in the same folder so that the rename stays within one file system
    // and replaces the entry in one step. Its name does not end in .desktop, so a session does not
    // take it for an entry.
    std::string tijdelijk = (*map / ".nl.zindra.app.desktop.XXXXXX").string();
    basis::Bestandsgreep fd(::mkostemp(tijdelijk.data(), O_CLOEXEC));
    if (!fd) return std::unexpected(systeemfout("tijdelijk bestand maken mislukt", errno));
    auto mislukt = [&](std::string_view wat) {
        // errno is saved first, since closing and unlinking may overwrite it.
        int e = errno;
        fd.sluit();
        ::unlink(tijdelijk.c_str());
        return std::unexpected(systeemfout(wat, e));
    };
    // mkostemp creates the file readable by its owner alone.
    if (::fchmod(fd.fd(), 0644) != 0) return mislukt("rechten zetten mislukt");
    std::string_view rest = *tekst;
    while (!rest.empty()) {
        ssize_t n = ::write(fd.fd(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return mislukt("schrijven mislukt");
        // A write may take only part of the text; the loop goes on with what is left.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The data must reach the disk before the rename, or a crash could leave an empty or partial
    // entry under the final name.
    if (::fsync(fd.fd()) != 0) return mislukt("wegschrijven mislukt");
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
    // Flushes the folder so that the rename itself survives a crash. The entry is already in
    // place, so a failure here is not reported.
    if (basis::Bestandsgreep dfd(::open(map->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dfd) ::fsync(dfd.fd());
    return {};
}

// Detects changes without reading the entry: zet_aan puts a new file in place, which alters the
// values joined here. It takes no lock, and any lstat failure gives the empty string.
std::string XdgMeestarten::kenmerk() {
    auto map = autostart_map();
    if (!map) return {};
    struct stat st {};
    if (::lstat((*map / meestart_bestandsnaam).c_str(), &st) != 0) return {};
    return basis::vul("{}:{}:{}:{}.{}:{}.{}", st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                      st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

std::expected<void, std::string> XdgMeestarten::zet_uit() {
    // Unlike the other two locked calls, this one does not look at programma_, so the entry can be
    // removed even when the executable is unknown.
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
        return std::unexpected(basis::vul("{} is geen gewoon bestand; Zindra volgt geen koppeling", pad.string()));
    // ENOENT here means that something else removed the entry after the lstat, which is the wanted
    // result.
    if (::unlink(pad.c_str()) != 0 && errno != ENOENT) return std::unexpected(systeemfout("verwijderen mislukt", errno));
    return {};
}

}  // namespace zindra::app::integratie
