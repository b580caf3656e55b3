// Whether the desktop shows tray items, and whether they can carry the time.
// A StatusNotifier host makes itself known by owning the watcher's name on
// the session bus; an older desktop holds an XEmbed tray instead (the owner of
// the selection "_NET_SYSTEM_TRAY_S{screen}"), which the tray item falls back
// on. Both are followed while the program runs: panels often start after the
// programs of a session. Stock GNOME has neither: there the item shows
// nowhere, and the main window is then the user's only way back.
#pragma once

#include <functional>

namespace zindra::schil {

struct Vakstand {
    bool aanwezig = false;  // some tray shows the item
    bool tijd = false;      // the item can carry the time beside its icon (an XEmbed icon cannot)
    bool operator==(const Vakstand&) const = default;
};

class Systeemvak {
public:
    // Made on the main thread; `bij_wijziging` runs there whenever the
    // answer changes, the first time once the bus has answered.
    explicit Systeemvak(std::function<void(Vakstand)> bij_wijziging);
    ~Systeemvak();
    Systeemvak(const Systeemvak&) = delete;
    Systeemvak& operator=(const Systeemvak&) = delete;

    Vakstand stand() const { return {watcher_ || xembed_, watcher_}; }
    bool aanwezig() const { return stand().aanwezig; }
    // The bus's answer: whether a host owns the watcher's name.
    void zet(bool watcher);
    // An X event (from GDK's filter): the tray selection may have changed hands.
    void bij_x(void* gebeurtenis);

private:
    void meld(Vakstand voor);

    std::function<void(Vakstand)> bij_wijziging_;
    unsigned kijker_ = 0;
    bool watcher_ = false;
    bool xembed_ = false;
    bool gemeld_ = false;
    bool bus_antwoordde_ = false;
    bool filter_ = false;
    unsigned long selectie_ = 0;  // the tray selection's atom
    int xfixes_basis_ = -1;       // XFixes' first event number
};

}  // namespace zindra::schil
