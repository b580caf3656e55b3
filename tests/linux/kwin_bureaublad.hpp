// A private headless KDE Plasma desktop for tests: KWin on Wayland with its
// Xwayland, on a private session bus, in a mount and network namespace of its
// own (a private /tmp and loopback), so its Xwayland can neither take nor
// touch another display. Needs root for the namespaces. Every process is
// started and stopped by its pid and owned by a member, so a desktop that
// fails half way up leaves nothing running. The test process gets the
// session's environment while the desktop lives, so the program's own choice
// of window system sees a Plasma session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bureaublad.hpp"

namespace zindra::proef {

// A window as KWin itself describes it, read by a script of the test's own.
struct KWinVenster {
    std::int32_t pid = 0;
    std::string klasse;
    std::string titel;
    bool geminimaliseerd = false;
    bool boven = false;  // kept above the others
    bool actief = false;
    int stapel = 0;      // higher is nearer the front
};

// Without KWin: a Wayland session whose compositor is none of ours.
enum class MetKWin { Ja, Nee };

class KWinBureaublad {
public:
    explicit KWinBureaublad(MetKWin kwin = MetKWin::Ja);
    ~KWinBureaublad();
    KWinBureaublad(const KWinBureaublad&) = delete;
    KWinBureaublad& operator=(const KWinBureaublad&) = delete;

    // The Wayland socket's name.
    const std::string& wayland() const { return wayland_; }
    // A native Wayland client of this KWin.
    Proces start_wayland(std::vector<std::string> argv);
    // An X11 client of this KWin's Xwayland, with the session's
    // WAYLAND_DISPLAY beside DISPLAY as in a real session (GDK_BACKEND chooses).
    Proces start_x11(std::vector<std::string> argv);
    // Every window, as KWin says; none when it did not answer.
    std::optional<std::vector<KWinVenster>> vensters();
    // The windows of one process.
    std::vector<KWinVenster> vensters_van(std::int32_t pid);
    // The last lines of KWin's output and of its clients', for a failure's message.
    std::string kwin_uitvoer() const;
    // The lines of KWin's output (a script's print among them) holding `teken`.
    std::vector<std::string> regels_met(std::string_view teken) const;

    // Whether KWin has a script of this name loaded (false when it did not answer).
    bool script_geladen(const char* naam);
    // Unloads the script of this name, as any client of the bus can.
    bool ontlaad_script(const char* naam);
    // Loads and runs `tekst` as a script of this name.
    bool laad_script(const std::string& tekst, const char* naam);
    // Calls a method of the desktop service's object on the bus as any other
    // client could, with one text; the error's text (empty when it answered).
    std::string roep_dienst(const char* methode, const std::string& tekst);
    // The session's runtime folder.
    std::filesystem::path runtime() const { return map_.pad / "run"; }

private:
    // In this order: the processes stop before the environment is put back
    // and the folder goes; the namespace's holder last of the processes.
    struct Map {
        std::filesystem::path pad;
        Map();
        ~Map();
    } map_;
    std::vector<std::unique_ptr<Omgevingswaarde>> omgeving_;
    Kindproces naamruimte_;
    std::optional<Naamruimte> binnen_;
    Kindproces bus_;
    Kindproces kwin_;
    std::vector<Kindproces> processen_;
    std::string wayland_ = "zindra-kwin";
    std::string x_scherm_;
    std::string busadres_;
    int waarnemingen_ = 0;
    std::optional<Uitvoerlog> clients_log_;  // the clients' stdout and stderr, made with the folder
    // Started inside the desktop's namespaces.
    Kindproces start_binnen(std::vector<std::string> argv, std::map<std::string, std::string> extra,
                            const std::vector<Doorgave>& doorgaven = {});
};

}  // namespace zindra::proef
